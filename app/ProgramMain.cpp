// The field program's start: the application object, its services and the framework's entry,
// shared by both builds of the program.

#include <memory>

#include "app/gnss/G2.h"
#include "app/gnss/G2ShellServices.h"
#include "app/gnssui/GPSConfig.h"
#include "app/gnssui/GPSConfigBridge.h"
#include "app/gnssui/GPSDlgMeas.h"
#include "app/gnssui/GPSDlgNTRIP.h"
#include "app/gnssui/GPSPosition.h"
#include "app/gnssui/GnssSeam.h"
#include "app/gnssui/GeoSelectDlg.h"
#include "app/gnssui/RawFileConverter.h"
#include "app/jobdata/DlgEditPnts.h"
#include "app/jobdata/JobDataScreens.h"
#include "app/mapview/FigureTools.h"
#include "app/mapview/JobNeighbours.h"
#include "app/mapview/MapScreensProgram.h"
#include "app/mapview/MapToolsProgram.h"
#include "app/mapview/ProgramMap.h"
#include "app/measure/MeasureProgram.h"
#include "app/measure/ObservationScreens.h"
#include "app/rawdata/FigureProgram.h"
#include "app/rawdata/Figures.h"
#include "app/rawdata/RawProgram.h"
#include "app/rawdata/TDSRaw.h"
#include "app/shell/LindquayApp.h"
#include "app/ProgramMain.h"
#include "app/cogo/CogoProgram.h"
#include "app/roads/RoadsProgram.h"
#include "app/stakeout/StakeProgram.h"
#include "app/stakeout/StkManager.h"
#include "app/totalstation/T2Program.h"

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

// The configuration's view of the GNSS manager and its driver.
class CProgramGnssSeam : public gnssui::GnssSeam {
 public:
  int IsConnected() override { return TheG2().IsConnected(); }
  int ConnectReceiver() override {
    PublishProfile();
    return TheG2().ConnectReceiver();
  }
  int DisconnectReceiver(int powerOff) override { return TheG2().DisconnectReceiver(powerOff); }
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
};
CProgramGnssSeam gnssSeam;

// What a GNSS point measured on the measurement dialog needs of the job and the raw file.
// Stake-out, check shots, the local transformation and the survey's next point name come with
// their modules; until then the defaults answer "none".
class CProgramMeasureNeighbours : public gnssui::MeasureNeighbours {
 public:
  int StorePointDialog(PNT& point, int flags) override {
    CDlgEditPnts dialog;
    return dialog.StorePoint(&point, static_cast<unsigned>(flags), nullptr, nullptr, CString()) == 1 ? 1 : 0;
  }
  int AskNameAndCode(PNT& point) override { return StorePointDialog(point, 0x4060); }
  int WriteNote(const CString& text) override {
    CTDSRaw* raw = theApp.GetRawFile();
    return raw ? raw->WriteNote(text) : 0;
  }
  int WriteGnssRover(const RoverRecords& r) override {
    CTDSRaw* raw = theApp.GetRawFile();
    if (!raw) return 0;
    gnssui::CGPSConfig& cfg = TheGnssConfig();
    GnssRoverRaw out;
    out.pnt = r.point;
    out.measuredHeight = MetresToJob(cfg.GetAntennaHeight(0));
    out.antennaL1Height = MetresToJob(cfg.GetAntennaHeight(1));
    out.timeHhmmss = r.timeHhmmss;
    out.latitude = r.mean.Latitude;
    out.longitude = r.mean.Longitude;
    out.height = r.mean.Height;
    out.sigmaN = MetresToJob(r.mean.SigmaNorth);
    out.sigmaE = MetresToJob(r.mean.SigmaEast);
    out.sigmaH = MetresToJob(r.mean.SigmaUp);
    out.satellites = r.mean.FewestSatellites;
    out.hdop = r.mean.WorstHdop;
    out.vdop = r.mean.WorstVdop;
    out.solutionCode = cfg.SolutionCodeText(r.mean.LowestSolution).IsEmpty()
                           ? 0
                           : std::wcstol(cfg.SolutionCodeText(r.mean.LowestSolution).GetString(), nullptr, 10);
    out.epochs = r.mean.Epochs;
    out.obs = {r.azimuth, r.zenith, r.slope, 0.0};
    out.stake = r.stake;
    out.toleranceNote = cfg.BuildToleranceNote();
    return raw->WriteGnssRover(out);
  }
};
CProgramMeasureNeighbours measureNeighbours;

// The configuration dialogs the GNSS manager's task menu opens.
class CProgramG2Services : public G2Services {
 public:
  void ShowConfigurationMenu() override { TheGnssConfig().ShowConfigurationMenu(); }
  void RunAntennaPage(int mode) override { TheGnssConfig().ShowAntennaPage(mode); }
  void ValidateProfile() override { TheGnssConfig().ValidateProfile(); }
  void SelectToleranceMode() override { TheGnssConfig().SelectToleranceMode(); }
  void ShowLinkPage() override { TheGnssConfig().ShowLinkPage(); }
  void RunMeasureDialog(int value) override {
    gnssui::CGPSDlgMeas dialog(&TheGnssConfig(), &TheConverter());
    dialog.Run(value);
  }
  int CheckAutoRecord(const G2Data& data, double* northing, double* easting, double* elevation) override {
    return TheConverter().CheckAutoRecord(data, northing, easting, elevation);
  }
  void RunNtripDialog() override {
    gnssui::CGPSDlgNTRIP dialog(&TheGnssConfig());
    dialog.DoModal();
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

// The map tools reach the job's figure model through this.
class ProgramFigureTools : public tw::mapview::FigureTools {
 public:
  explicit ProgramFigureTools(CFigureJobServices* services) : services_(services) {}
  int HasSpline(const figure_rec* fig) override { return CFigures::HasSpline(fig); }
  int ArcSweep(const PNT* s, const PNT* c, const PNT* e, int dir) override { return CFigures::ArcSweep(s, c, e, dir); }
  double SegmentLength(const segment_pnt* node) override { return CFigures::SegmentLength(node, 1); }
  double FigureLength(const figure_rec* fig) override { return CFigures::FigureLength(fig, 1); }
  figure_rec* NewFigureRecord() override {
    CFigures* f = services_->Figures();
    return f ? f->NewFigureRecord() : FigureTools::NewFigureRecord();
  }
  void DeleteFigure(figure_rec* fig, int fromTable) override {
    if (CFigures* f = services_->Figures()) f->DeleteFigure(fig, fromTable);
    else FigureTools::DeleteFigure(fig, fromTable);
  }
  segment_pnt* ReverseFigure(figure_rec* fig, segment_pnt* node) override {
    CFigures* f = services_->Figures();
    return f ? f->ReverseFigure(fig, node) : node;
  }
  int GetArcRadius(const segment_pnt* node, double* radius) override { return CFigures::GetArcRadius(node, radius); }
  int ArcDirection(const PNT* s, const PNT* c, const PNT* e, int longArc) override {
    return CFigures::ArcDirection(s, c, e, longArc);
  }
  int SegmentXY(const segment_pnt* node, double station, PNT* out) override {
    return CFigures::SegmentXY(node, station, 0.0, out);
  }
  figure_rec* AddPoint(PNT* record, int lineCommand, FEATURE_CONTROL* feature, figure_rec* fig, int longArc) override {
    CFigures* f = services_->Figures();
    return f ? f->AddPoint(record, lineCommand, feature, fig, 0, longArc) : nullptr;
  }
  void DrawAll() override {
    if (CFigures* f = services_->Figures()) f->DrawAll();
  }
  void DrawFigure(figure_rec* fig, long segment, int arrow) override {
    if (CFigures* f = services_->Figures()) f->DrawFigure(fig, segment, arrow);
  }
  void DrawSegment(segment_pnt* node, long segment, int arrows) override {
    if (CFigures* f = services_->Figures()) f->DrawSegment(node, segment, arrows);
  }

 private:
  CFigureJobServices* services_;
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
  theApp.SetGnssServices(std::make_unique<CG2ShellServices>(TheG2()));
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
  static ProgramFigureTools figureTools(figureServices);
  tw::mapview::SetFigureTools(&figureTools);
  // The figures draw, highlight and erase through the map's model, and the map asks the figure
  // model about nodes (picks by key, the current node, arcs and spline runs).
  figureServices->SetMapModel(map->Model());
  // The job model (alignments, parcels, surfaces, templates) draws on the same map.
  map->SetFigureNeighbours(figureServices->FigureNeighbours());
  // The survey manager holds the survey state and the next point ID from here on; it answers
  // the map's questions about the station too, so it comes after the map.
  measuring.Install(theApp);
  // Stake-out: its manager owns the stake-out settings, the stake bar and the stake screens.
  StkManager& stakeout = InstallStakeout(theApp, &TheG2());
  map->SetNavigation([&stakeout](double n, double e, double z) { stakeout.UpdateNavigation(n, e, z); });
  // The COGO tools: the stack calculator and the results text viewer.
  InstallCogo(theApp);
  InstallRoads(theApp);
  return AfxWinMain(argc, argv);
}
