#pragma once
// The program's screens stake-out opens answered by their keys (the text viewer, the file
// browser, the report viewer), the main frame's return to the menus and the settings file as
// the tests read them; a recording double of the station set-up; the program's instruments on
// the instrument simulators; and a fixture with a stake-out manager on them, over the job
// model's fixture (real alignments) and the test application with that job open (real points
// and stake list), with the test application's units, texts, raw file, prompts, store point
// dialog and sounds.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/jobdata/DlgEditPnts.h"
#include "app/jobdata/GradeModelLQ.h"
#include "app/jobdata/ProfileLQ.h"
#include "app/jobdata/tests/JobModelFixture.h"
#include "app/mapview/TextDlg.h"
#include "app/rawdata/CSVViewerDlg.h"
#include "app/shell/FileBrowseDlg.h"
#include "app/shell/MainFrm.h"
#include "app/shell/SurveyServices.h"
#include "app/measure/tests/MapHarness.h"
#include "app/rawdata/RawReader.h"
#include "app/rawdata/TDSRaw.h"
#include "app/rawdata/tests/FakeRawHost.h"
#include "app/shell/RawFileServices.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "platform/system/Files.h"
#include "platform/system/Sound.h"
#include "platform/system/Threads.h"
#include "testing/instruments/PortTestClock.h"
#include "testing/ScriptedDialog.h"
#include "app/shell/SurveyUtility.h"
#include "app/shell/SurveyUtilityCalls.h"
#include "app/shell/JobServices.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "app/stakeout/StakeBar.h"
#include "app/stakeout/StkManager.h"
#include "app/gnss/G2.h"
#include "app/gnss/G2ShellServices.h"
#include "app/gnssui/GPSPosition.h"
#include "app/shell/TotalStationServices.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "app/totalstation/T2.h"
#include "platform/framework/Wnd.h"
#include "testing/gnss/FakeG2Host.h"
#include "testing/gnss/NmeaSimulator.h"
#include "testing/gnss/NmeaText.h"
#include "testing/instruments/GeoComSimulator.h"
#include "testing/instruments/PseudoTerminal.h"

namespace stakeout_test {

// The program's own texts, as the screens and the stake rows show them.
inline CString Caption(int id) { return tw::shell::units::Text(static_cast<UINT>(id)); }

inline PNT Pt(double e, double n, double z = kNullValue, const wchar_t* name = L"", const wchar_t* code = L"") {
  PNT p;
  crds_initPnt(&p);
  p.E = e, p.N = n, p.Z = z;
  std::wcsncpy(p.name, name, 32);
  std::wcsncpy(p.code, code, 65);
  return p;
}

// The program's screens stake-out opens, answered by their keys from a timer of their own
// window (testing/ScriptedDialog.h ScreenAnswers), which ticks inside every modal loop: the
// text viewer (its titles and texts as shown, line ends as given; then the key textAnswer names:
// 1 the left key, 2 the right key, 2624 the middle key), the file browser (its titles and whether
// it took a typed name; then the path browseAnswer names, its folder chosen and its name typed or
// picked from the list; cancelled when that is empty) and the report viewer (the rows it shows;
// then closed).
class ScreenKeys {
 public:
  ScreenKeys() = default;
  ScreenKeys(const ScreenKeys&) = delete;
  ScreenKeys& operator=(const ScreenKeys&) = delete;
  ~ScreenKeys() { Stop(); }

  void Start() {
    window_ = new CFrameWnd;
    window_->Create(nullptr, L"Screen keys", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 100));
    text_ = [this](CTextDlg& d) { AnswerText(d); };
    browse_ = [this](CFileBrowse& d) { AnswerBrowse(d); };
    report_ = [this](CCSVViewerDlg& d) { AnswerReport(d); };
    ScreenAnswers<CTextDlg>::handler = &text_;
    ScreenAnswers<CFileBrowse>::handler = &browse_;
    ScreenAnswers<CCSVViewerDlg>::handler = &report_;
    window_->SetTimer(kTextTimer, 5, ScreenAnswers<CTextDlg>::Answer);
    window_->SetTimer(kBrowseTimer, 5, ScreenAnswers<CFileBrowse>::Answer);
    window_->SetTimer(kReportTimer, 5, ScreenAnswers<CCSVViewerDlg>::Answer);
  }
  void Stop() {
    if (ScreenAnswers<CTextDlg>::handler == &text_) ScreenAnswers<CTextDlg>::handler = nullptr;
    if (ScreenAnswers<CFileBrowse>::handler == &browse_) ScreenAnswers<CFileBrowse>::handler = nullptr;
    if (ScreenAnswers<CCSVViewerDlg>::handler == &report_) ScreenAnswers<CCSVViewerDlg>::handler = nullptr;
    if (window_ && window_->GetSafeHwnd()) {
      for (UINT_PTR t : {kTextTimer, kBrowseTimer, kReportTimer}) window_->KillTimer(t);
      window_->DestroyWindow();
    }
    window_ = nullptr;
  }

  std::vector<CString> shownTitles, shownTexts;
  std::vector<std::vector<CString>> shownKeys;  // the captions of its left, right and middle keys
  int textAnswer = 2;
  struct Browse {
    CString title, folder;  // the folder it opened in
    bool typed;             // the browser had its name field (a name may be typed)
  };
  std::vector<Browse> browses;
  CString browseAnswer;
  std::vector<std::vector<std::vector<CString>>> reports;

 private:
  static constexpr UINT_PTR kTextTimer = 0x57D2, kBrowseTimer = 0x57D3, kReportTimer = 0x57D4;
  static constexpr UINT kBrowseName = 2822;
  void AnswerText(CTextDlg& d) {
    shownTitles.push_back(d.GetTitle());
    CString text;
    d.GetDlgItemText(CTextDlg::kEdit, text);
    text.Replace(L"\r\n", L"\n");
    shownTexts.push_back(text);
    std::vector<CString> keys(3);
    for (int i = 0; i < 3; ++i)
      if (CWnd* k = d.GetKey(i); k && k->IsWindowVisible()) k->GetWindowText(keys[i]);
    shownKeys.push_back(keys);
    // Only a key the viewer shows can be pressed (left 0, right 1, middle 2).
    CWnd* key = d.GetKey(textAnswer == 1 ? 0 : textAnswer == 2 ? 1 : 2);
    if (key && key->IsWindowVisible() && key->IsWindowEnabled())
      d.SendMessage(WM_COMMAND, static_cast<WPARAM>(textAnswer), 0);
    if (d.GetModalResult() == -1) d.SendMessage(WM_COMMAND, IDCANCEL, 0);
  }
  void AnswerBrowse(CFileBrowse& d) {
    CWnd* name = d.GetDlgItem(kBrowseName);
    browses.push_back({d.GetTitle(), d.GetPathName(), name && name->IsWindowVisible()});
    const int slash = browseAnswer.ReverseFind(L'\\');
    if (!browseAnswer.IsEmpty() && d.SelectFolder(browseAnswer.Left(slash + 1))) {
      const CString file = browseAnswer.Mid(slash + 1);
      if (!d.SelectFile(file) && name) d.SetDlgItemText(kBrowseName, file);
      d.SendMessage(WM_COMMAND, IDOK, 0);
    }
    if (d.GetModalResult() == -1) d.SendMessage(WM_COMMAND, IDCANCEL, 0);
  }
  void AnswerReport(CCSVViewerDlg& d) {
    reports.push_back(d.Rows());
    d.SendMessage(WM_COMMAND, IDCANCEL, 0);
  }
  CFrameWnd* window_ = nullptr;
  std::function<void(CTextDlg&)> text_;
  std::function<void(CFileBrowse&)> browse_;
  std::function<void(CCSVViewerDlg&)> report_;
};

// The main frame's return to the menus, as a screen started from the menus meets it: the menus'
// return flag set (armed); MenuReturned() runs the frame's posted commands and answers whether
// it brought the menus back (which takes the flag), and arms it again.
inline void ArmMenuReturn() { TestApp().GetMenuApp().m_bReturnToMenu = 1; }
inline bool MenuReturned() {
  tw::PumpMessages();
  const bool returned = TestApp().GetMenuApp().m_bReturnToMenu == 0;
  ArmMenuReturn();
  return returned;
}

// Whether the application saved its program settings (wrote its settings file) since the last
// call; the file is taken away (its folder is made when missing).
inline bool TakeSettingsSave() {
  const CString path = TestApp().GetSettingsPath();
  tw::CreateFolders(path.Left(path.ReverseFind(L'\\')).GetString());
  const bool saved = tw::FileExists(path.GetString());
  ::DeleteFile(path);
  return saved;
}

// The test application's survey services with the measure bar's current code.
struct CodeServices : CSurveyServices {
  explicit CodeServices(const CString& c) : code(c) {}
  int GetCurrentCode(CString& out) override { return out = code, 1; }
  CString code;
};

// The test application's total-station object: the one given (none: null).
class GivenTotalStation : public CTotalStationServices {
 public:
  explicit GivenTotalStation(T2* t2) : t2_(t2) {}
  T2* TotalStation() override { return t2_; }

 private:
  T2* t2_;
};

// The program's instruments as stake-out finds them through the application: the test
// application's total-station object and the GNSS manager behind its GNSS services, on the
// instrument simulators. Neither is connected at first. The total station is a motorised one
// without tracking (it turns and sets its circle) with a prism height of 1.8 m, an instrument
// height of 1.5 m and a horizontal-angle tolerance of 10"; connected, it is a GeoCOM model (the
// tracking robot unless told) on the GeoCOM simulator. The receiver is a generic NMEA receiver
// on the NMEA simulator.
class SimulatedInstruments {
 public:
  static constexpr uint32_t kMotorised = 0x10002;       // turns, sets the circle, no tracking
  static constexpr uint32_t kGeoComRobot = 0x10001;     // tracking as well
  static constexpr uint32_t kGeoComFlexLine = 0x10010;  // sets the circle; no turning or tracking
  static constexpr int kStationPort = 11;
  static constexpr int kReceiverPort = 48;

  SimulatedInstruments() {
    t2.SelectModel(kMotorised);
    Defaults();
    g2.Config().Profile().Port = kReceiverPort;
    g2.Config().Profile().Baud = 9600;
    g2.Config().Profile().GNSSModel = 0x400001;  // a generic NMEA receiver
  }
  ~SimulatedInstruments() {
    Remove();
    t2.Disconnect();
    g2.DisconnectReceiver(0);
    tw::PumpMessages();  // the manager's last posts run while it still stands
  }
  SimulatedInstruments(const SimulatedInstruments&) = delete;
  SimulatedInstruments& operator=(const SimulatedInstruments&) = delete;

  // The test application's instruments are these (and none once removed).
  void Install() { Install(&t2, &g2); }
  static void Install(T2* totalStation, G2* receiver) {
    TestApp().SetTotalStationServices(std::make_unique<GivenTotalStation>(totalStation));
    if (receiver) TestApp().SetGnssServices(std::make_unique<CG2ShellServices>(*receiver));
    else TestApp().SetGnssServices(std::make_unique<CGnssServices>());
  }
  static void Remove() { Install(nullptr, nullptr); }

  // The model's own settings the stake-out screens read.
  void Defaults() {
    t2.SetTargetHeight(1.8, 1);
    t2.SetTargetHeight(1.5, 4);
    t2.SetTolerance(10.0, 4);
  }
  // Another model, not connected.
  void SelectModel(uint32_t code) {
    t2.SelectModel(code);
    Defaults();
  }

  // The total station connected: the GeoCOM robot (or another GeoCOM model) on the simulator.
  bool ConnectTotalStation(uint32_t model = kGeoComRobot) {
    if (!station_) {
      station_ = std::make_unique<Station>();
      if (!station_->pty.ok()) return false;
      station_->pty.MapTo(L"COM" + std::to_wstring(kStationPort) + L":");
    }
    SelectModel(model);
    T2PortSettings s;
    s.port = kStationPort;
    s.baud = 115200;
    t2.SetPortSettings(s);
    return t2.Connect() == 1;
  }
  void DisconnectTotalStation() { t2.Disconnect(); }
  tw::testing::GeoComSimulator& TotalStationSimulator() { return station_->sim; }
  // The requests the simulator saw that began with prefix ("%R1Q,<rpc>,").
  std::vector<std::string> Requests(const std::string& prefix) const {
    std::vector<std::string> out;
    if (station_)
      for (const std::string& r : station_->sim.Requests())
        if (r.rfind(prefix, 0) == 0) out.push_back(r);
    return out;
  }
  // The total station's measurement of a point seen from a station (occupied, circle reading 0
  // due north, no instrument or target height), reduced as the survey side does: its last point.
  bool MeasurePoint(const PNT& occupied, const PNT& point) {
    const double dE = point.E - occupied.E, dN = point.N - occupied.N, dZ = point.Z - occupied.Z;
    const double h = std::hypot(dE, dN);
    double hz = std::atan2(dE, dN) * 180.0 / M_PI;
    if (hz < 0) hz += 360.0;
    TotalStationSimulator().Aim(hz, std::atan2(h, dZ) * 180.0 / M_PI, std::hypot(h, dZ));
    TSObservation obs{};
    if (t2.Measure(obs, 1) != 1) return false;
    obs.TargetHeight = 0.0;
    T2Station s;
    s.occupied = occupied;
    s.backsightAzimuth = s.backsightHz = 0.0;
    s.instrumentHeight = 0.0;
    s.occupiedSet = s.heightSet = s.backsightObserved = true;
    PNT out;
    crds_initPnt(&out);
    return t2.CalcPointFromObservation(obs, &out, 0, &s) == 1;
  }

  // The receiver connected with the simulator repeating a GGA sentence at a latitude and
  // longitude (degrees north and east) with an NMEA fix quality (4 RTK fixed, 0 none); true
  // once the manager holds a position from it.
  bool ConnectReceiver(double latitude = 0.0, double longitude = 0.0, int quality = 4) {
    if (!receiver_) {
      receiver_ = std::make_unique<Receiver>();
      if (!receiver_->sim.ok()) return false;
      receiver_->sim.MapTo(L"COM" + std::to_wstring(kReceiverPort) + L":");
    }
    receiver_->sim.SetScript({tw::testing::Gga(latitude, longitude, 0.0, quality)}, 100);
    if (g2.IsConnected() != 1 && g2.ConnectReceiver() != 1) return false;
    return WaitForPosition(latitude, quality != 0);
  }
  void DisconnectReceiver() {
    g2.DisconnectReceiver(0);
    tw::PumpMessages();
  }
  tw::testing::PortTestClock clock;  // the links' pauses pass at once
  T2 t2;
  G2 g2;

 private:
  struct Station {
    tw::testing::PseudoTerminal pty;
    tw::testing::GeoComSimulator sim{pty};
  };
  struct Receiver {
    tw::testing::FakeG2Host host;
    tw::testing::NmeaSimulator sim{9600};
  };
  bool WaitForPosition(double latitude, bool withSolution) {
    wantedLatitude_ = latitude;
    wanted_ = withSolution;
    return tw::PumpUntil(
        [](void* self) {
          auto* r = static_cast<SimulatedInstruments*>(self);
          G2Data data;
          return r->g2.GetLatestData(data) == 1 && data.Kind == 1 &&
                 (data.Position.SolutionType != gnss::kSolNone) == r->wanted_ &&
                 (!r->wanted_ || std::fabs(data.Position.Latitude - r->wantedLatitude_) < 1e-6);
        },
        this, 20000);
  }
  double wantedLatitude_ = 0.0;
  bool wanted_ = true;
  std::unique_ptr<Station> station_;
  std::unique_ptr<Receiver> receiver_;
};

class RecordingStation : public StakeStationSeam {
 public:
  int RequireStationSetup() override { return setup; }
  bool OccupiedPnt(PNT* out) override {
    if (!hasStation) return false;
    *out = station;
    return true;
  }
  bool BacksightPnt(PNT* out) override {
    *out = backsight;
    return true;
  }
  double BacksightReading() override { return bsReading; }
  double BacksightAzimuth() override { return bsAzimuth; }
  TSObservation BacksightObservation() override { return bsObs; }
  void SetBacksightObservation(const TSObservation& obs) override { bsObs = obs, ++setupChanges; }
  CString NextPointId() override { return nextId; }
  void SetStakeMode(int on) override { stakePage = on; }
  void ShowStakeValues(const CString* c, const CString* v, const int* col) override {
    for (int i = 0; i < 3; ++i) captions[i] = c[i], values[i] = v[i], colours[i] = col[i];
  }
  void SetMeasureMode(int mode) override { measureMode = mode; }
  void RestoreMeasureMode() override { measureMode = -1; }

  int setup = 1;
  int hasStation = 1;
  PNT station = Pt(0, 0, 100, L"OCC");
  PNT backsight = Pt(0, 100, 100, L"BS");
  double bsReading = 0.0, bsAzimuth = 0.0;
  TSObservation bsObs{0, 90, 100, 0};
  int setupChanges = 0;
  CString nextId = L"5000";
  int stakePage = 0, measureMode = 0;
  CString captions[3], values[3];
  int colours[3] = {0, 0, 0};
};

// The program's map for the tests that look at it (the measuring tests' harness: the test
// application's map view and model, as the program has them), with the extent of a sketch.
struct RealMap : MapHarness {
  RealMap() { Start(); }
  ~RealMap() { Stop(); }
  RealMap(const RealMap&) = delete;
  RealMap& operator=(const RealMap&) = delete;
  // The width east-west of what a named sketch holds (-1 when it holds nothing).
  double SketchWidth(const char* name) const {
    const std::string path = gk::scene::PathOf(Model()->GetViewSceneKey()) + "/workarea/sketch/" + name;
    HPoint lo, hi;
    return HC_QShow_Existence(path.c_str(), "self") && HC_Compute_Circumcuboid(path.c_str(), &lo, &hi) ? hi.x - lo.x
                                                                                                       : -1.0;
  }
};

// The test application's open job is the fixture's: its points table in the temporary device
// folder, handed to the application as the program's job services hand on theirs.
class FixtureJob : public CJobServices {
 public:
  explicit FixtureJob(CSvPnts& points) : points_(points) {}
  CSvPnts_LQBase* PointsBase() override { return &points_; }
  CgPoint* FindPoint(const CString& name) override { return points_.NameLookup(name); }

 private:
  CSvPnts& points_;
};

// The test application's raw observation file: the job's raw file in the test's device folder,
// written by the raw file's own writers and read back by its reader. The application's survey
// state starts afresh.
struct AppRawFile {
  struct Services : CRawFileServices {
    explicit Services(CTDSRaw& file) : raw(file) {}
    CTDSRaw* RawFile() override { return &raw; }
    CTDSRaw& raw;
  };
  static constexpr const wchar_t* kPath = L"\\Job\\Job.raw";

  void Open() {
    raw.SetFilePath(kPath);
    TestApp().SetRawFileServices(std::make_unique<Services>(raw));
    *TestApp().GetState() = TSC_STAT{};
  }
  void Close() { TestApp().SetRawFileServices(std::make_unique<CRawFileServices>()); }
  // The file's records so far (none without a file).
  std::vector<tw::rawdata::RawRecord> Records(const wchar_t* code = nullptr) const {
    std::vector<tw::rawdata::RawLine> lines;
    CTDSRaw::ProcessReport report;
    std::vector<tw::rawdata::RawRecord> out;
    if (!tw::rawdata::raw_readFile(kPath, lines, report)) return out;
    EXPECT_EQ(report.skipped, 0);
    for (const auto& l : lines)
      if (l.kind == tw::rawdata::RawLineKind::kRecord && (!code || l.record.code == code)) out.push_back(l.record);
    return out;
  }
  // The stake records written since the last Clear: the detail records by their codes and the
  // stake record as "SK" and its staked point's name ("-" for none). The line-of-sight record the
  // file adds when the heights change is left out.
  std::vector<std::string> StakeRecords() const {
    std::vector<std::string> out;
    for (const auto& r : Records()) {
      if (r.code == L"LS") continue;
      if (r.code != L"SK") {
        out.push_back(r.code.ToUtf8());
        continue;
      }
      const CString fp = r.Text(L"FP");
      out.push_back("SK " + (fp.IsEmpty() ? std::string("-") : fp.ToUtf8()));
    }
    return out;
  }
  void Clear() { ::DeleteFile(kPath); }
  TSC_STAT& State() { return *TestApp().GetState(); }

  tw::rawdata::testing::FakeRawHost host;
  CTDSRaw raw{&host};
};

// The store point dialog as it comes up, answered by its keys as a surveyor taps them: its store
// key when `answer` is 1 (a store the dialog refuses is then cancelled), else its cancel key.
// The name and the flag word (without the compact layout the dialog always adds) each dialog
// came up with are kept; what it stored is in the job.
struct StoreDialogKeys {
  int answer = 1;
  std::vector<CString> names;
  std::vector<unsigned> flags;

  StoreDialogKeys() = default;
  StoreDialogKeys(const StoreDialogKeys&) = delete;
  StoreDialogKeys& operator=(const StoreDialogKeys&) = delete;
  ~StoreDialogKeys() { Stop(); }

  void Start() {
    window_ = new CFrameWnd;
    window_->Create(nullptr, L"Store keys", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 100));
    handler_ = [this](CDlgEditPnts& d) { Answer(d); };
    ScreenAnswers<CDlgEditPnts>::handler = &handler_;
    window_->SetTimer(kTimer, 5, ScreenAnswers<CDlgEditPnts>::Answer);
  }
  void Stop() {
    if (ScreenAnswers<CDlgEditPnts>::handler == &handler_) ScreenAnswers<CDlgEditPnts>::handler = nullptr;
    if (window_ && window_->GetSafeHwnd()) {
      window_->KillTimer(kTimer);
      window_->DestroyWindow();
    }
    window_ = nullptr;
  }
  void Clear() { names.clear(), flags.clear(); }

 private:
  static constexpr UINT_PTR kTimer = 0x57D1;
  void Answer(CDlgEditPnts& d) {
    // Another answerer (the measure fixture's) may have ended it already.
    if (d.GetModalResult() != -1) return;
    CString name;
    d.GetDlgItemText(CDlgEditPnts::kName, name);
    names.push_back(name);
    flags.push_back(d.Flags() & ~static_cast<unsigned>(CDlgEditPnts::kCompact));
    if (answer == 1) d.SendMessage(WM_COMMAND, IDOK, 0);
    if (d.GetModalResult() == -1) d.SendMessage(WM_COMMAND, IDCANCEL, 0);
  }
  CFrameWnd* window_ = nullptr;
  std::function<void(CDlgEditPnts&)> handler_;
};

// A manager on the doubles, over the job model (real alignments from the job model's builders)
// and the test application with the job open (real points, the job's stake list) and its raw
// file.
class StakeTest : public jobdata_test::JobModelTest {
 protected:
  void SetUp() override {
    JobModelTest::SetUp();
    TestApp().SetJobServices(std::make_unique<FixtureJob>(*points));
    TestApp().OnJobOpened();
    TestApp().m_pCurrentSurface = nullptr;
    TestApp();
    rawFile.Open();
    storeKeys.Start();
    // The program's prompts are answered by their keys: questions "no" unless a test says.
    prompts.otherwise = 0;
    prompts.Clear();
    // A total station unless a test says; the application's sounds are taken by their waves.
    instType_ = TestApp().GetInstType();
    TestApp().SetInstType(2);
    // A portrait screen (the screens' upright layout).
    screenWidth_ = TestApp().GetScreenWidth(), screenHeight_ = TestApp().GetScreenHeight();
    TestApp().SetScreenSize(480, 640);
    tw::SetWavePlayer([this](UINT id, const std::string*) { waves.push_back(id); });
    mgr = std::make_unique<StkManager>();
    host.Start();
    inst.Install();
    mgr->SetStation(&station);
    // The application's units: metres to the millimetre.
    lengthUnit_ = TestApp().GetSurveyUtility().m_nLengthUnit;
    lengthPrecision_ = TestApp().GetSurveyUtility().m_nLengthPrecision;
    TestApp().GetSurveyUtility().m_nLengthUnit = 1;
    TestApp().GetSurveyUtility().m_nLengthPrecision = 3;
  }
  void TearDown() override {
    mgr.reset();
    tw::SetWavePlayer(nullptr);
    TestApp().SetInstType(instType_);
    TestApp().SetScreenSize(screenWidth_, screenHeight_);
    TestApp().GetSurveyUtility().m_nLengthUnit = lengthUnit_;
    TestApp().GetSurveyUtility().m_nLengthPrecision = lengthPrecision_;
    storeKeys.Stop();
    host.Stop();
    TestApp().GetMenuApp().m_bReturnToMenu = 0;
    rawFile.Close();
    TestApp().m_pCurrentSurface = nullptr;
    TestApp().SetJobServices(std::make_unique<CJobServices>());
    JobModelTest::TearDown();
  }
  StakeoutSettings& S() { return mgr->Settings(); }
  // The messages the program's prompts showed, as "title|text".
  std::vector<CString> Messages() const {
    std::vector<CString> out;
    for (const auto& s : prompts.shown)
      if (!s.question) out.push_back(s.title + L"|" + s.text);
    return out;
  }
  // The open job's point of that name (as the store point dialog stored it); false for none.
  static bool JobPoint(const CString& name, PNT* out) {
    CSvPnts* access = tw::jobdata::CurrentPointAccess();
    CgPointLQ* p = access ? access->NameLookup(name.GetString()) : nullptr;
    if (p) p->getPnt(out);
    return p != nullptr;
  }
  // A point stored in the job (role 0 unless given), and a job point as the job gives it.
  void AddPoint(const wchar_t* name, double e, double n, double z = kNullValue, const wchar_t* code = L"",
                int role = 0) {
    ASSERT_EQ(Store(name, n, e, z, code, 1, role), 1) << CString(name).ToUtf8();
  }
  PNT JobPnt(const wchar_t* name) {
    PNT p = Pt(0, 0);
    CgPointLQ* point = points->NameLookup(name);
    EXPECT_NE(point, nullptr) << CString(name).ToUtf8();
    if (point) point->getPnt(&p);
    return p;
  }
  CStakeBar& Bar() { return mgr->Bar(); }
  // A point stake-out started and live.
  CStakeBar& StakePoint(const PNT& target) {
    mgr->ActivateStakeBar(1, &target, nullptr, 1, 0, 0.0, 0.0);
    Bar().GoLive();
    return Bar();
  }

  // A road as the road settings leave it for stake-out: straight lines through the vertices, a
  // vertical profile (level at 100) and a template, both chosen for staking.
  AlignmentLQ* Road(const std::vector<PNT>& vertices) {
    AlignmentLQ* a = Lines(vertices);
    auto* profile = new Profile(&a->profiles());
    a->profiles().SetAt(L"P", profile);
    auto* v = new ProfAlignLQ(&profile->profAligns());
    profile->profAligns().SetAt(L"V", v);
    for (double station : {a->getStaStart(), a->getStaStart() + a->getLength()}) {
      auto* pvi = new PVILQ(v);
      pvi->setStation(station);
      pvi->setElevation(100.0);
      v->PVIElements().AddTail(pvi);
    }
    a->SetCurrentProfAlign(v, L"V");
    auto* model = new GradeModelLQ(&doc().gradeModels());
    model->setName(L"M");
    doc().gradeModels().AddTail(model);
    auto* grade = new GradeSurfaceLQ(&model->surfaces());
    grade->setName(L"T");
    grade->setAlignmentRef(a->getName());
    model->surfaces().SetAt(L"T", grade);
    a->stakeTemplate = grade;
    a->templateLabel = L"T";
    return a;
  }

  ScreenKeys host;  // the text viewer, the file browser and the report viewer
  SimulatedInstruments inst;
  RecordingStation station;
  AppRawFile rawFile;
  StoreDialogKeys storeKeys;
  std::vector<UINT> waves;  // the waves the application played
  std::unique_ptr<StkManager> mgr;

 private:
  unsigned instType_ = 64;
  int lengthUnit_ = 1, lengthPrecision_ = 3;
  int screenWidth_ = 320, screenHeight_ = 240;
};

}  // namespace stakeout_test
