// The field program's start: the application object, its services and the framework's entry,
// shared by both builds of the program.

#include <array>
#include <cwchar>
#include <memory>

#include "app/gnss/G2.h"
#include "app/gnss/G2Host.h"
#include "app/gnss/G2ShellServices.h"
#include "app/gnssui/ConverterG2Services.h"
#include "app/gnssui/GPSConfig.h"
#include "app/gnssui/GPSConfigBridge.h"
#include "app/gnssui/GPSDlgMeas.h"
#include "app/gnssui/GPSDlgNTRIP.h"
#include "app/gnssui/GPSPosition.h"
#include "app/gnssui/GPSDlgLog.h"
#include "app/gnssui/GPSDlgRef.h"
#include "app/gnssui/GPSDlgSkyPlot.h"
#include "app/gnssui/GPSDlgTerminal.h"
#include "app/gnssui/GPSStatusDialogs.h"
#include "app/gnssui/GnssSeam.h"
#include "app/gnssui/GeoSelectDlg.h"
#include "app/gnssui/RawFileConverter.h"
#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/DlgEditPnts.h"
#include "app/jobdata/JobDataScreens.h"
#include "app/mapview/FigureTools.h"
#include "app/mapview/JobNeighbours.h"
#include "app/mapview/MapScreensProgram.h"
#include "app/mapview/MapToolsProgram.h"
#include "app/mapview/NDCView.h"
#include "app/mapview/ProgramMap.h"
#include "app/measure/GnssProgram.h"
#include "app/measure/MeasureProgram.h"
#include "app/measure/TravDefineDlg.h"
#include "app/measure/ObservationScreens.h"
#include "app/measure/TopoToolbar1.h"
#include "app/measure/Orientate.h"
#include "app/measure/SurveyManager.h"
#include "app/rawdata/FigureProgram.h"
#include "app/rawdata/Figures.h"
#include "app/rawdata/RawProgram.h"
#include "app/rawdata/TDSRaw.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/shell/Prompt.h"
#include "app/ProgramMain.h"
#include "app/cogo/CogoProgram.h"
#include "app/cogo/LTPairsDlg.h"
#include "app/cogo/LTParamDlg.h"
#include "app/cogo/LtCalls.h"
#include "app/roads/RoadsProgram.h"
#include "app/stakeout/StakeProgram.h"
#include "app/stakeout/StakeBar.h"
#include "app/stakeout/StakeSurveyStation.h"
#include "app/stakeout/StkManager.h"
#include "platform/deviceport/GPSSerial.h"
#include "app/totalstation/T2.h"
#include "app/totalstation/T2DialogBar.h"
#include "app/totalstation/T2Program.h"
#include "tools/calc/SurveyState.h"
#include "tools/model/CgPoint.h"
#include "platform/framework/UiThread.h"
#include "platform/system/TextCodec.h"

namespace {
// The raw file converts GNSS points again through the application's converter; made before
// the application object, so it outlives the raw file the application holds.
CRawFileConverter rawFileConverter;
CLindquayApp theApp;
// The GNSS manager: made in main, after the application object, so it goes first; the shell
// disconnects the receiver at shut-down.
// Station setup and measuring: the survey manager and its seams on the program's objects.
CMeasureProgram measuring;
G2& TheG2() {
  static G2 manager;
  return manager;
}

// The GNSS profiles, until the GNSS manager takes them over: made after the manager, so they
// go first; the manager's own copy is filled from them.
gnssui::CGPSConfig& TheGnssConfig() {
  static gnssui::CGPSConfig config;
  return config;
}

// Hands a job to the user-interface thread (the GNSS manager's services' queue).
void PostToUserInterface(std::function<void()> job);

// The configuration's view of the GNSS manager and its driver.
class CProgramGnssSeam : public gnssui::GnssSeam {
 public:
  void PostToUi(std::function<void()> job) override { PostToUserInterface(std::move(job)); }
  int IsConnected() override { return TheG2().IsConnected(); }
  int ConnectReceiver() override {
    PublishProfile();
    return TheG2().ConnectReceiver();
  }
  int DisconnectReceiver(int powerOff) override { return TheG2().DisconnectReceiver(powerOff); }
  // The sensor page's device search: the same Bluetooth flow as every port (inquiry, device
  // list, PIN), on a port object of its own that binds nothing.
  int SelectBluetoothDevice(int inquiry, gnssui::BluetoothDevice& device) override {
    CGPSSerial port;
    std::wstring name, address, pin, inquiryData;
    if (port.SelectBluetoothDevice(name, address, pin, inquiryData, inquiry) != 1) return 0;
    wchar_t* end = nullptr;
    const unsigned long long value = address.size() > 2 ? std::wcstoull(address.c_str() + 2, &end, 16) : 0;
    if (address.rfind(L"0x", 0) != 0 || !end || *end) return 0;
    device.name = name.c_str();
    device.address = value;
    device.pin = pin.c_str();
    return 1;
  }
  CString GetSolutionTypeText(int type, int forLists) override { return TheG2().GetSolutionTypeText(type, forLists); }
  int HasDriver() override { return TheG2().Driver() ? 1 : 0; }
  int StartTask(int code) override { return Driver() ? Driver()->StartTask(code) : 0; }
  int ApplyProfile() override { return Driver() ? Driver()->ApplyProfile() : 0; }
  int SetAntennaHeight() override {
    if (!Driver()) return 0;
    // The driver reads its own copy: the new height goes there first.
    TheG2().Config().Profile().AntennaHeight = TheGnssConfig().Current().AntennaHeight;
    return Driver()->SetAntennaHeight();
  }
  int StartLBand() override { return Driver() ? Driver()->StartLBand() : 0; }
  int StartLBandRecord(int request, G2RadioInfo* record) override {
    G2Base* d = Driver();
    if (!d) return 0;
    return gnssui::ExchangeLBandRecord(TheGnssConfig(), TheG2().Config(), request, record,
                                       [d](int kind, G2RadioInfo* r) { return d->StartLBand(kind, r); });
  }
  int SetMountpoint(const char* mountpoint, int format, int sendNmea) override {
    return Driver() ? Driver()->SetMountpoint(mountpoint, format, sendNmea) : 0;
  }
  int ConfirmSourcetable() override { return Driver() ? Driver()->ConfirmSourcetable() : 0; }
  int LinkKind() override { return Driver() ? Driver()->m_LinkKind : 0; }
  int LinkActive() override { return Driver() ? Driver()->m_LinkActive.load() : 0; }
  void ClearLinkActive() override {
    if (Driver()) Driver()->m_LinkActive = 0;
  }
  void SetLink(int kind, void* arg) override {
    if (!Driver()) return;
    Driver()->m_LinkKind = kind;
    Driver()->m_LinkArg = arg;
  }
  int ReferenceSet() override { return Driver() ? Driver()->m_ReferenceSet : 0; }
  int SourcetableArg() override { return Driver() ? Driver()->m_SourcetableArg : 0; }
  void SetSourcetableArg(int value) override {
    if (Driver()) Driver()->m_SourcetableArg = value;
  }
  // Measuring.
  int GetLatestData(G2Data& out) override { return TheG2().GetLatestData(out) == 1 ? 1 : 0; }
  void SetDynamics(int staticMode) override {
    if (Driver()) Driver()->SetDynamics(staticMode ? 0 : 1, 1);
  }
  int IsRawLogging() override { return Driver() ? Driver()->IsRawLogging() : 0; }
  void AnnotateRawLog(int kind, const CString& name, const CString& code) override {
    if (Driver()) Driver()->AnnotateRawLog(kind, name, code);
  }
  void SetMeasureForwarding(CWnd* window, int on) override {
    if (on) TheG2().RegisterMeasureWindow(window ? window->GetSafeHwnd() : nullptr);
    TheG2().m_MeasDlgWantsData = on ? 1 : 0;
  }
  void SetAutoRecord(int on) override { TheG2().SetAutoRecord(on); }
  int AutoStats() override { return TheG2().m_AutoStats; }
  int AutoStore() override { return TheG2().m_AutoStore; }
  int PozTagging() override { return TheG2().m_PozTagging; }
  unsigned GetGpsWeek(int64_t time) override { return G2::GetGpsWeek(time); }
  double GetGpsSecondsOfWeek(int64_t time) override { return G2::GetGpsSecondsOfWeek(time); }
  double MaxCorrectionAge() override { return TheG2().m_MaxCorrectionAge; }
  // Status dialogs.
  int RequestHardwareInfo() override { return Driver() ? Driver()->RequestHardwareInfo() : 0; }
  int RequestCorrectionInfo() override { return Driver() ? Driver()->RequestCorrectionInfo() : 0; }
  int RequestSatelliteInfo() override { return Driver() ? Driver()->RequestSatelliteInfo() : 0; }
  int GetCapabilities() override { return Driver() ? Driver()->GetCapabilities() : 0; }
  int SupportsGlonass() override { return Driver() ? Driver()->SupportsGlonass() : 0; }
  int SetGlonass(int on) override { return Driver() ? Driver()->SetGlonass(on) : 0; }
  int GlonassOn() override { return Driver() ? Driver()->m_GlonassOn : 0; }
  int ElevationMask() override { return Driver() ? Driver()->m_ElevationMask : 0; }
  int StartOutput() override { return Driver() ? Driver()->StartOutput() : 0; }
  int StopOutput() override { return Driver() ? Driver()->StopOutput() : 0; }
  void OnSkyPlotOpened() override {
    if (Driver()) Driver()->OnSkyPlotOpened();
  }
  // The terminal: the port reads lines and hands them to the terminal; the driver's output and
  // the network corrections rest meanwhile.
  int BeginTerminal(std::function<void(const char*, int)> receive) override {
    G2Base* d = Driver();
    if (!d) return 0;
    d->StopOutput();
    d->m_Internet.SetPaused(1);
    if (CGPSSerial* port = d->Port()) {
      m_terminalReadMode = port->GetReadMode();
      port->SetReadMode(1);
    }
    d->SetTerminalSink(std::move(receive));
    m_terminalDriver = d;
    return 1;
  }
  void EndTerminal() override {
    G2Base* d = Driver();
    if (!d || d != m_terminalDriver) return;  // the driver went: nothing of the terminal is left
    d->SetTerminalSink(nullptr);
    if (CGPSSerial* port = d->Port()) port->SetReadMode(m_terminalReadMode);
    d->m_Internet.SetPaused(0);
    d->StopOutput();
    d->StartOutput();
    m_terminalDriver = nullptr;
  }
  // Reference set-up.
  int SetRover(int format) override { return Driver() ? Driver()->SetRover(format) : 0; }
  int StopLink() override { return Driver() ? Driver()->StopLink() : 0; }
  void SetReferenceForwarding(CWnd* window, int on) override {
    if (on) TheG2().RegisterRefAutoWindow(window ? window->GetSafeHwnd() : nullptr);
    TheG2().m_RefAutoDlgWantsData = on ? 1 : 0;
  }
  void SetReferencePositionSet() override {
    if (Driver()) Driver()->m_ReferenceSet = 1;
  }
  // Receiver logging.
  int RequestFileList() override { return Driver() ? Driver()->RequestFileList() : 0; }
  int RequestMemoryInfo() override { return Driver() ? Driver()->RequestMemoryInfo() : 0; }
  int QueryLogFile(char* buffer, int size) override { return Driver() ? Driver()->QueryLogFile(buffer, size) : 0; }
  int DeleteFile(const char* name) override { return Driver() ? Driver()->DeleteFile(name) : 0; }
  int StartRawLogging(const CString& name, int rateMs) override {
    return Driver() ? Driver()->StartRawLogging(name, rateMs) : 0;
  }
  int StopRawLogging(const CString& name) override { return Driver() ? Driver()->StopRawLogging(name) : 0; }
  int SendData(const char* bytes, int length) override { return Driver() ? Driver()->SendData(bytes, length) : 0; }

  int GetSourcetable(G2DataNTRIPSourcetable& table) override {
    G2Data data;
    if (TheG2().GetLatestData(data) != 1) return 0;
    table = data.Sourcetable;
    return 1;
  }

  // The manager's copy of the current profile, while no driver reads it.
  static void PublishProfile() {
    if (TheG2().IsConnected()) return;
    gnssui::CopyToReceiverConfig(TheGnssConfig().Current(), TheGnssConfig().Model(), TheG2().Config());
  }

 private:
  static G2Base* Driver() { return TheG2().Driver(); }
  G2Base* m_terminalDriver = nullptr;
  int m_terminalReadMode = 0;
};
CProgramGnssSeam gnssSeam;

// The instrument selection's view of the receiver and its profiles.
class CProgramMeasureGnss : public ConverterGnssSeam {
 public:
  CProgramMeasureGnss() : ConverterGnssSeam(TheConverter()) {}
  int Connect() override { return gnssSeam.ConnectReceiver() == 1 ? 1 : 0; }
  CString ProfileName() override { return CString(TheGnssConfig().Current().GNSSProfile); }
  CString ModelName() override { return CString(TheGnssConfig().Model().Name); }
  void FillProfileCombo(CComboBox* combo, int mode) override { TheGnssConfig().FillProfileCombo(combo, mode); }
  void SelectProfile(int index) override { TheGnssConfig().SelectProfile(index); }
  void AddProfile(const CString& name, int mode) override { TheGnssConfig().AddProfile(name, mode); }
  void DeleteProfile(int index) override { TheGnssConfig().DeleteProfile(index); }
  void ShowConfigurationMenu() override { TheGnssConfig().ShowConfigurationMenu(); }
};
CProgramMeasureGnss measureGnss;

// What a GNSS point measured on the measurement dialog needs of the job, the raw file, the
// survey (next point name, check shots), stake-out and the local transformation.
class CProgramMeasureNeighbours : public gnssui::MeasureNeighbours {
 public:
  // The direct store takes the route of the manager's automatic records.
  int NextPointName(CString& name, CString& code) override { return GnssPointStore::NextPointName(name, code); }
  int PointNameRange(double& minimum, double& maximum) override {
    return GnssPointStore::PointNameRange(minimum, maximum);
  }
  int StorePointDirect(PNT& point) override { return GnssPointStore::StoreDirect(point); }
  // Stake-out with the receiver: the stake bar's report, staked name, details and next target.
  int ShowStakeReport(const PNT& point) override { return s_stakeout ? s_stakeout->Bar().ShowStakeReport(point) : 3; }
  void MakeStakedPointName(PNT& point) override {
    if (s_stakeout) s_stakeout->Bar().MakeStakedPointName(&point);
  }
  void RecordStakeDetails(const PNT& point) override {
    if (s_stakeout) s_stakeout->Bar().RecordStakeDetails(point, 1);
  }
  void NextTarget() override {
    if (s_stakeout) s_stakeout->Bar().NextTarget();
  }
  static StkManager* s_stakeout;
  int StorePointDialog(PNT& point, int flags) override {
    CDlgEditPnts dialog;
    return dialog.StorePoint(&point, static_cast<unsigned>(flags), nullptr, nullptr, CString()) == 1 ? 1 : 0;
  }
  int AskNameAndCode(PNT& point) override { return StorePointDialog(point, 0x4060); }
  int CheckShot(const PNT& point) override {
    SurveyManager* m = SurveyManager::Instance();
    return m ? m->CheckShotPosition(point) : 0;
  }
  void EndCheckShotMode() override {
    if (SurveyManager* m = SurveyManager::Instance()) m->CheckShot(nullptr);
  }
  void SetGeodetic(const PNT& point, const GnssPositionRecord& mean) override {
    // Degrees and metres, as the receiver gives them.
    if (CgPoint* stored = theApp.NameLookup(point.name))
      stored->SetGeodetic(mean.Latitude, mean.Longitude, mean.Height, mean.SigmaNorth, mean.SigmaEast, mean.SigmaUp);
  }
  void SetPointGeodetic(const CString& name, double latitude, double longitude, double height) override {
    if (CgPoint* stored = theApp.NameLookup(name)) stored->SetGeodetic(latitude, longitude, height, 0.0, 0.0, 0.0);
  }
  int LocalHorizontalInUse() override {
    const TSC_STAT* state = theApp.GetState();
    return state && state->LocalTransform.OriginEasting != 0.0 ? 1 : 0;
  }
  int LookupPoint(const CString& name, PNT& point) override {
    CgPoint* found = theApp.NameLookup(name);
    if (!found) return 0;
    crds_initPnt(&point);
    found->getPnt(&point);
    return 1;
  }
  int WriteGnssBase(const BaseRecords& r) override {
    CTDSRaw* raw = theApp.GetRawFile();
    if (!raw) return 0;
    gnssui::CGPSConfig& cfg = TheGnssConfig();
    const gnssui::G2Antenna* antenna = cfg.FindAntenna();
    const CString code = antenna ? CString(antenna->NgsRecord).Left(20) : CString();
    return raw->WriteGnssBase(r.hasPoint ? &r.point : nullptr, r.l1Height, r.measuredHeight, 0, code,
                              cfg.Current().AntennaModel, r.latitude, r.longitude, r.height);
  }
  int WriteTransformPair(const ControlPair& pair) override {
    CTDSRaw* raw = theApp.GetRawFile();
    return raw ? raw->WriteTransformPair(pair.jobPoint.name, pair.dimension, pair.residualH, pair.residualV) : 0;
  }
  int WriteTransformRefPoint(const ControlPair& pair) override {
    CTDSRaw* raw = theApp.GetRawFile();
    return raw ? raw->WriteTransformRefPoint(pair.jobPoint.name, pair.measured.N, pair.measured.E, pair.measured.Z) : 0;
  }
  // A job point picked with the map's select-point tool: the tool calls a plain function, which
  // hands the point to the waiting dialog.
  void PickPoint(const CString& prompt, std::function<void(const PickedPoint*)> done) override {
    CMainFrame* frame = theApp.GetMainFrame();
    if (!frame) return done(nullptr);
    s_pickDone = std::move(done);
    frame->ActivateSelectPointTool(1, prompt, L"", &OnPointPicked, 0, nullptr);
  }
  static void OnPointPicked(int, CgPointLQ* point) {
    if (CMainFrame* frame = theApp.GetMainFrame())
      frame->ActivateSelectPointTool(0, nullptr, nullptr, nullptr, 1, nullptr);
    std::function<void(const PickedPoint*)> done = std::move(s_pickDone);
    s_pickDone = nullptr;
    if (!done) return;
    if (!point) return done(nullptr);
    PickedPoint picked;
    crds_initPnt(&picked.point);
    point->getPnt(&picked.point);
    picked.hasGeodetic = point->HasGeodetic();
    picked.latitude = point->GetLat();
    picked.longitude = point->GetLon();
    picked.height = point->GetHgt();
    done(&picked);
  }
  static std::function<void(const PickedPoint*)> s_pickDone;
  int LocalTransformActive() override { return cogo_transformActive(); }
  // A reference tied to a job point: the raw file is replayed and the transformation computed
  // again, its scale set to the combined factor at the reference, and the note and the
  // transformation records written.
  int RecomputeLocalTransform(double latitude, double longitude, double height) override {
    CLTParamDlg* lt = theApp.GetLTParamDlg();
    if (!lt) return 0;
    lt->WritePending();
    tw::cogo::lt::RecomputeJob();
    const CString note = lt->SetCombinedScaleFactor(latitude, longitude, height);
    if (!note.IsEmpty()) tw::cogo::lt::WriteNote(note);
    const TSC_STAT* state = theApp.GetState();
    tw::cogo::lt::WriteHorizTransform(state);
    tw::cogo::lt::WriteVertTransform(state);
    lt->FillGrid();
    return 1;
  }
  void Transform(double& easting, double& northing, double& elevation) override {
    cogo_transform(easting, northing, elevation);
  }
  // A measurement for the local transformation opens the pairs on a new pair with it, once the
  // measurement screen has gone: a window opened while that modal screen is up would belong to
  // it and go with it.
  void StartPair(double easting, double northing, double elevation) override {
    s_pendingPair = {easting, northing, elevation};
    s_pairPending = true;
  }
  static void OpenPendingPair() {
    if (!s_pairPending) return;
    s_pairPending = false;
    // Posted, so that the measurement screen has finished going first.
    tw::PostToUiThread([pair = s_pendingPair] {
      if (CLTPairsDlg* pairs = theApp.GetLTPairsDlg()) {
        pairs->ShowModeless(1);
        pairs->RefreshAndAddPair(1, pair[1], pair[0], pair[2]);
      }
    });
  }
  static inline bool s_pairPending = false;
  static inline std::array<double, 3> s_pendingPair{};  // easting, northing, elevation
  int WriteNote(const CString& text) override {
    CTDSRaw* raw = theApp.GetRawFile();
    return raw ? raw->WriteNote(text) : 0;
  }
  int WriteGnssRover(const RoverRecords& r) override {
    gnssui::CGPSConfig& cfg = TheGnssConfig();
    GnssPointStore::Rover rover;
    rover.records = r;
    rover.measuredHeight = cfg.GetAntennaHeight(0);
    rover.l1Height = cfg.GetAntennaHeight(1);
    return GnssPointStore::WriteRover(cfg, rover);
  }
};
std::function<void(const gnssui::MeasureNeighbours::PickedPoint*)> CProgramMeasureNeighbours::s_pickDone;
StkManager* CProgramMeasureNeighbours::s_stakeout = nullptr;
CProgramMeasureNeighbours measureNeighbours;

// The instrument bar's side of the program's total-station services (none before start-up).
CT2ProgramServices* ProgramTotalStation() {
  return dynamic_cast<CT2ProgramServices*>(&theApp.GetTotalStationServices());
}
// The program's instrument bar once its window exists (user-interface thread).
CT2DialogBar* ProgramInstrumentBar() {
  CT2ProgramServices* ts = ProgramTotalStation();
  CT2DialogBar* bar = ts ? ts->InstrumentBar() : nullptr;
  return bar && bar->GetSafeHwnd() ? bar : nullptr;
}

// The configuration dialogs the GNSS manager's task menu opens; the converter, the job's
// points, the raw file, the map and the posts to the user-interface thread come with the base.
class CProgramG2Services : public GnssProgramServices {
 public:
  CProgramG2Services() : GnssProgramServices(TheGnssConfig, TheConverter) {}
  // The manager's prompts, bar rebuilds and follow state reach the instrument bar.
  void ShowToolbarMessage(const CString& title, const CString& text, int flag) override {
    if (CT2ProgramServices* ts = ProgramTotalStation()) ts->ShowBarMessage(title, text, flag);
  }
  void RebuildToolbarButtons() override {
    if (CT2DialogBar* bar = ProgramInstrumentBar()) bar->RebuildButtons(static_cast<int>(theApp.GetInstType()));
  }
  void CheckPositionButton(int checked) override {
    if (CT2DialogBar* bar = ProgramInstrumentBar()) bar->CheckFollowButton(checked);
  }
  void ShowConfigurationMenu() override { TheGnssConfig().ShowConfigurationMenu(); }
  void StoreFoundBaud(int baud) override { gnssui::StoreFoundBaud(TheGnssConfig(), baud); }
  void StoreCorrectionPort(int baud, int flow) override { gnssui::StoreCorrectionPort(TheGnssConfig(), baud, flow); }
  void StoreBluetoothDevice(const CString& name, const CString& address, const CString& pin) override {
    gnssui::StoreBluetoothDevice(TheGnssConfig(), name, address, pin);
  }
  void RunAntennaPage(int mode) override { TheGnssConfig().ShowAntennaPage(mode); }
  void ValidateProfile() override { TheGnssConfig().ValidateProfile(); }
  void SelectToleranceMode() override { TheGnssConfig().SelectToleranceMode(); }
  void ShowLinkPage() override { TheGnssConfig().ShowLinkPage(); }
  void ShowRadioPage(int kind) override { TheGnssConfig().ShowRadioPage(kind); }
  void RunMeasureDialog(int value) override {
    {
      gnssui::CGPSDlgMeas dialog(&TheGnssConfig(), &TheConverter());
      dialog.Run(value);
    }
    CProgramMeasureNeighbours::OpenPendingPair();
  }
  // A job point with a geodetic position from the point list; height and deviations in the
  // job's unit.
  int PickGeodeticPoint(const CString& prompt, double* latitude, double* longitude, double* height,
                        double sigmas[3]) override {
    CgPointsLQ* points = tw::jobdata::theJobPoints();
    CgPointLQ* chosen = nullptr;
    if (!points || points->PickPoint(&chosen, 1, prompt) != 1 || !chosen) return 0;
    const CSurveyUtility& units = theApp.GetSurveyUtility();
    *latitude = chosen->GetLat(), *longitude = chosen->GetLon();
    *height = units.ConvertLength(chosen->GetHgt(), 1, 0);
    sigmas[0] = units.ConvertLength(chosen->GetLatStdDev(), 1, 0);
    sigmas[1] = units.ConvertLength(chosen->GetLonStdDev(), 1, 0);
    sigmas[2] = units.ConvertLength(chosen->GetHgtStdDev(), 1, 0);
    return 1;
  }
  int CheckAutoRecord(const G2Data& data, double* northing, double* easting, double* elevation) override {
    // Nothing is recorded while the local transformation is being rebuilt.
    if (cogo_transformUpdating()) return 4;
    return GnssProgramServices::CheckAutoRecord(data, northing, easting, elevation);
  }
  void RunDatumInfoDialog() override {
    gnssui::CGPSDlgDatumInfo dialog(&TheGnssConfig(), &TheConverter());
    dialog.DoModal();
  }
  void RunSensorInfoDialog() override {
    gnssui::CGPSDlgInfo dialog(&TheGnssConfig());
    dialog.DoModal();
  }
  void RunLinkInfoDialog(int correctionMode) override {
    gnssui::CGPSDlgLinkInfo dialog(&TheGnssConfig());
    dialog.RunModal(correctionMode);
  }
  // The reference set-up dialogs: made on first use, kept for the run (never destroyed after
  // the framework), shown modeless and started.
  void StartReferenceKnown() override {
    static auto* known = new gnssui::CGPSDlgRefKnown(&TheGnssConfig(), &TheConverter());
    if (known->ShowModeless(1)) known->Start();
  }
  void StartReferenceAuto(int averaging) override {
    static auto* automatic = new gnssui::CGPSDlgRefAuto(&TheGnssConfig(), &TheConverter());
    if (automatic->ShowModeless(1)) automatic->Start(averaging);
  }
  void RunRawLoggingDialog() override {
    gnssui::CGPSDlgLogCtrl dialog(&TheGnssConfig());
    dialog.DoModal();
  }
  void RunTerminalDialog() override {
    // Made once and kept to the end of the run (never destroyed after the framework): the
    // command history lasts the program run.
    static gnssui::CGPSDlgTerminal* terminal = new gnssui::CGPSDlgTerminal;
    terminal->DoModal();
  }
  void Transform(double* easting, double* northing, double* elevation) override {
    if (easting && northing && elevation) cogo_transform(*easting, *northing, *elevation);
  }
  void RunNtripDialog() override {
    gnssui::CGPSDlgNTRIP dialog(&TheGnssConfig());
    dialog.DoModal();
  }
  // The receiver's grid positions move the map's live position and, through it, the stake bar
  // (the map takes them from any thread).
  void UpdateLivePosition(double northing, double easting, double elevation, double speed, double course) override {
    if (NDCView* view = theApp.GetNDCView()) view->UpdateLivePosition(northing, easting, elevation, speed, course);
  }
  // The live read-out over the map shows the receiver's fixes.
  void SetObservationPage(int page) override { measuring.SetObservationPage(page); }
  void ShowGnssPosition(const G2Data& data) override {
    const G2DataPosition& p = data.Position;
    GnssFix fix;
    fix.time = static_cast<std::time_t>(p.Time);
    fix.latitude = p.Latitude, fix.longitude = p.Longitude, fix.height = p.Height;
    fix.hPrecision1 = p.SigmaNorth, fix.hPrecision2 = p.SigmaEast, fix.vPrecision = p.SigmaHeight;
    fix.speed = p.Speed, fix.heading = p.Course;
    // Below 8 (but a manual position) the record holds no position.
    fix.solution = p.SolutionType > 7 || p.SolutionType == gnss::kSolManual ? p.SolutionType : 2;
    fix.pdop = data.Satellites.PDOP;
    measuring.ShowGnssPosition(fix);
  }
};
CProgramG2Services g2Services;
void PostToUserInterface(std::function<void()> job) { g2Services.PostToUi(std::move(job)); }

// The local transformation for stake-out and the survey's measurements.
class CProgramStakeTransform : public StakeTransformSeam {
 public:
  void Transform(double* easting, double* northing, double* elevation) override {
    if (easting && northing && elevation) cogo_transform(*easting, *northing, *elevation);
  }
};
// The instrument bar's measurements reach the stake bar: the shot first, then its point.
class CProgramMeasureStake : public tw::measure::StakeOutSeam {
 public:
  explicit CProgramMeasureStake(StkManager& stakeout) : stakeout_(stakeout) {}
  void StakeObservation(const TSObservation& obs) override { stakeout_.OnObservation(obs); }
  // A measured prism position is the map's live position: the map marks it and hands it on to
  // the stake bar.
  void LivePosition(double n, double e, double z) override {
    if (NDCView* view = theApp.GetNDCView()) view->UpdateLivePosition(n, e, z, 0.0, 0.0);
    else stakeout_.UpdateNavigation(n, e, z);
  }
  void EndNavigation() override { stakeout_.Bar().EndNavigation(); }

 private:
  StkManager& stakeout_;
};
class CProgramMeasureCogo : public tw::measure::CogoSeam {
 public:
  bool Transform(double& northing, double& easting, double& elevation) override {
    return cogo_transform(easting, northing, elevation);
  }
};

// The instrument bar's GNSS buttons on the GNSS manager.
class CProgramBarGnss : public T2GnssSide {
 public:
  int IsConnected() override { return TheG2().IsConnected(); }
  int HasPositionFix() override { return TheG2().HasPositionFix(); }
  int IsMeasuring() override { return TheG2().m_Recording.load(); }
  CString SatelliteCountText() override { return TheG2().GetSatelliteCountText(); }
  CString DopText() override { return TheG2().GetDopText(); }
  CString CurrentSolutionText() override { return TheG2().GetCurrentSolutionText(); }
  void ShowTaskMenu() override { TheG2().ShowTaskMenu(); }
  void NextDopDisplay() override { TheG2().NextDopDisplay(); }
  void OnFollowPosition() override { TheG2().OnFollowPosition(); }
  void Measure(int measureMode) override { TheG2().Measure(measureMode); }
  void ShowSkyPlot() override { theApp.GetGnssServices().ShowSkyPlot(); }
  void ChooseCoordinateSystem() override {
    CGeoSelectDlg dialog;
    dialog.DoModal(0);
  }
};

// The shell's GNSS entries: the manager's task menu and measure entry, and the sky plot.
class CProgramShellGnss : public CG2ShellServices {
 public:
  using CG2ShellServices::CG2ShellServices;
  int ShowTaskMenu() override {
    TheG2().ShowTaskMenu();
    return 1;
  }
  int Measure() override {
    TheG2().Measure(0);
    return 1;
  }
  int ShowSkyPlot() override {
    gnssui::CGPSDlgSkyPlot dialog;
    dialog.DoModal();
    return 1;
  }
};
}  // namespace

int RunFieldProgram(int argc, char** argv) {
  // The job's data answers the shell's job services; opening a job also opens its raw file,
  // its automap list and its figures. An ASCII import puts the job's coordinate system in force.
  // The background maps are restored, stored and removed with the job by their manager.
  auto jobServices = std::make_unique<tw::mapview::WithBackgroundMaps<CFigureJobServices>>();
  // The background layers are filed in the job's document and the DXF export reads the job's
  // points, figures and feature codes.
  CFigures* figures = jobServices->Figures();
  tw::mapview::InstallJobNeighbours([figures]() -> const figure_rec* { return figures->GetFirstFigure(); });
  CFigureJobServices* figureServices = jobServices.get();
  jobServices->SetLoadJobSystem([] {
    CString reason;
    rawFileConverter.LoadJobSystem(reason);
  });
  theApp.SetJobServices(std::move(jobServices));
  theApp.SetMapScreens(std::make_unique<tw::mapview::ProgramMapScreens>());
  theApp.SetGnssServices(std::make_unique<CProgramShellGnss>(TheG2()));
  // The GNSS profiles are read and written with the program settings; the configuration
  // reaches the manager through the seam, and the manager's task menu reaches the configuration.
  TheGnssConfig().InstallSettings(theApp);
  TheGnssConfig().SetChangeListener([] { CProgramGnssSeam::PublishProfile(); });
  gnssui::SetGnssSeam(&gnssSeam);
  gnssui::SetMeasureNeighbours(&measureNeighbours);
  TheGnssConfig().SetLengthToJob([](double metres) { return theApp.GetSurveyUtility().ConvertLength(metres, 1, 0); });
  TheG2().SetServices(&g2Services);
  // The raw observation file, made at start-up, takes the shell's records.
  auto rawFile = std::make_unique<CRawFileProgramServices>();
  rawFile->SetConverter(&rawFileConverter);
  theApp.SetRawFileServices(std::move(rawFile));
  // A coordinate system chosen for the job is recorded in its raw file (with the survey's
  // vertical adjustment as it stands).
  CGeoSelectDlg::SetRawRecordWriter({[](const CString& group, const CString& key) {
                                       if (CTDSRaw* raw = theApp.GetRawFile()) raw->WriteCoordSystem(group, key);
                                     },
                                     [](int, const CString& geoid) {
                                       if (CTDSRaw* raw = theApp.GetRawFile())
                                         raw->WriteVertTransform(theApp.GetState(), geoid);
                                     }});
  // The total-station object and its profiles in the program settings.
  theApp.SetTotalStationServices(std::make_unique<CT2ProgramServices>(theApp));
  // The bar's GNSS buttons and the manager's refresh posts.
  static CProgramBarGnss barGnss;
  ProgramTotalStation()->SetGnssSide(&barGnss);
  ProgramTotalStation()->SetBarListener(
      [](CT2DialogBar* bar) { SetG2ToolbarWindow(bar ? bar->GetSafeHwnd() : nullptr); });
  // Each distance's corrections are in the raw file before its record.
  ProgramTotalStation()->SetPpmNoteWriter([] {
    if (CTDSRaw* raw = theApp.GetRawFile()) raw->WritePpmNoteIfChanged();
  });
  // The coordinate database and the point pick of the main frame.
  theApp.SetPointScreens(std::make_unique<CJobDataScreens>());
  // The map: the map window's view, the map's host and the job's markers. It lives until the
  // process ends (the graphics kit's renderer outlives no static destructor order).
  auto* map = new tw::mapview::ProgramMap;
  map->Install();
  tw::mapview::SetProgramMapModel(map->Model());
  // The map tool bars the main frame docks over the map, drawing in the map's model.
  static tw::mapview::ProgramMapTools mapTools;
  tw::shell::SetMapTools(&mapTools);
  tw::mapview::SetToolsMap(map->Model(), nullptr);
  static tw::rawdata::ProgramFigureTools figureTools(figureServices);
  tw::mapview::SetFigureTools(&figureTools);
  // The figures draw, highlight and erase through the map's model, and the map asks the figure
  // model about nodes (picks by key, the current node, arcs and spline runs).
  figureServices->SetMapModel(map->Model());
  // The job model (alignments, parcels, surfaces, templates) draws on the same map.
  map->SetFigureNeighbours(figureServices->FigureNeighbours());
  // A figure segment tapped on the map becomes the current node; over the survey screens the
  // figure-line command bar opens on it.
  figureServices->SetCurrentNodeListener([](segment_pnt* node) {
    if (CMainFrame* frame = theApp.GetMainFrame()) frame->ActivateLineCmdBar(1, node);
  });
  // The survey manager holds the survey state and the next point ID from here on; it answers
  // the map's questions about the station too, so it comes after the map.
  measuring.Install(theApp);
  tw::measure::SetGnssSeam(&measureGnss);
  // The measure tool bar keeps the current figure's last node and draws the highlight from it.
  figureServices->SetCurrentFigureListener([](segment_pnt* end) { measuring.TopoBar().SetCurrentFigure(end); });
  figureTools.SetContinueListener([](segment_pnt* node) { measuring.TopoBar().SelectFigureFromPick(node); });
  // Stake-out: its manager owns the stake-out settings, the stake bar and the stake screens.
  StkManager& stakeout = InstallStakeout(theApp);
  CProgramMeasureNeighbours::s_stakeout = &stakeout;
  map->SetNavigation([&stakeout](double n, double e, double z) { stakeout.UpdateNavigation(n, e, z); });
  map->SetReceiverState([] { return TheG2().IsConnected() == 1 ? 1 : 0; },
                        [] { return TheConverter().IsSouthOriented(); });
  // The COGO tools: the stack calculator, the results text viewer and the local
  // transformation, which every GNSS position, staked point and transformed job point passes.
  InstallCogo(theApp);
  static CProgramStakeTransform stakeTransform;
  stakeout.SetTransform(&stakeTransform);
  static StakeSurveyStation stakeStation([]() -> SurveyManager& { return measuring.Manager(); },
                                         [] { return theApp.GetT2(); });
  stakeStation.SetObservationBar([] { return measuring.ObservationScreensOrNull(); },
                                 [](int on) { measuring.SetStakeMode(on); });
  stakeout.SetStation(&stakeStation);
  static CProgramMeasureStake measureStake(stakeout);
  tw::measure::SetStakeOutSeam(&measureStake);
  static CProgramMeasureCogo measureCogo;
  tw::measure::SetCogoSeam(&measureCogo);
  InstallRoads(theApp);
  // Messages and questions of the framework's boxes come in the program's own prompt.
  InstallPromptMessageBoxes();
  return AfxWinMain(argc, argv);
}
