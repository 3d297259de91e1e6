#pragma once
// Recording doubles of stake-out's neighbours: the host's map, job-points and screens calls,
// the instruments and the station set-up; and a fixture with a stake-out manager on them, over
// the job model's fixture (real alignments), with the test application's units, texts, raw
// file, prompts, store point dialog and sounds.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/jobdata/DlgEditPnts.h"
#include "app/jobdata/GradeModelLQ.h"
#include "app/jobdata/ProfileLQ.h"
#include "app/jobdata/tests/JobModelFixture.h"
#include "app/rawdata/RawReader.h"
#include "app/rawdata/TDSRaw.h"
#include "app/rawdata/tests/FakeRawHost.h"
#include "app/shell/RawFileServices.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "platform/system/Files.h"
#include "platform/system/Sound.h"
#include "testing/ScriptedDialog.h"
#include "app/shell/SurveyUtility.h"
#include "app/shell/SurveyUtilityCalls.h"
#include "app/stakeout/StakeBar.h"
#include "app/stakeout/StkManager.h"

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

class RecordingHost : public StakeHost {
 public:
  int ShowText(const CString& title, const CString& text, int keys) override {
    shownTitles.push_back(title);
    shownTexts.push_back(text);
    (void)keys;
    return textAnswer;
  }
  void ShowSettings(int group) override { settingsOpened.push_back(group); }
  void SetStakeMode(int on) override { stakeModes.push_back(on); }
  void ReturnToMenu() override { ++menuReturns; }
  void SaveSettings() override { ++settingsSaves; }
  void PickLine(CWnd* requester) override { lineRequests.push_back(requester); }
  void ClearStakeLineGraphics() override { ++stakeLineClears; }
  CString CurrentCode() override { return currentCode; }
  void SetMapUpdates(int on) override { mapUpdates = on; }
  void SetMapRotation(double azimuth, const CString& label) override { rotations.push_back({azimuth, label}); }
  void BeginSketch() override {
    markers.clear();
    lines.clear();
    circles.clear();
    ++sketches;
  }
  void ClearSketch() override { ++sketchClears; }
  void SketchMarker(const PNT& p, int colour, const char*, double, double, int) override {
    markers.push_back({p, colour});
  }
  void SketchLine(const PNT& a, const PNT& b, int colour, const char*, double, int) override {
    lines.push_back({a, b, colour});
  }
  void SketchCircle(const PNT& c, double r, int, const char*, double, int filled, int) override {
    circles.push_back({c, r, filled});
  }
  bool ResolvePnt(const CString& name, PNT* out) override {
    auto it = points.find(name.ToUtf8());
    if (it == points.end()) return false;
    *out = it->second;
    return true;
  }
  bool PointExists(const CString& name) override { return points.count(name.ToUtf8()) != 0; }
  int NextPoint(PNT* inOut) override { return Walk(inOut, true); }
  int PrevPoint(PNT* inOut) override { return Walk(inOut, false); }
  int NearestPoint(double n, double e, PNT* out) override {
    nearestAsked.push_back({e, n});
    const PNT* best = nullptr;
    double d = 1e300;
    for (const auto& [name, p] : points)
      if (std::hypot(p.E - e, p.N - n) < d) d = std::hypot(p.E - e, p.N - n), best = &p;
    if (!best) return 0;
    *out = *best;
    return 1;
  }
  int BrowseSelect(PNT* out) override {
    if (!browsePick) return 0;
    *out = *browsePick;
    return 1;
  }
  int ListOrder() override { return listOrder; }
  void SetListOrder(int on) override { listOrder = on; }
  void ResetStakeOrder() override { ++orderResets; }
  void MarkStaked(const PNT& design) override { listStaked.push_back(design.name); }
  void MarkPointStaked(const CString& name) override { pointsStaked.push_back(name); }
  // A fixed surface elevation when set, else the surface engine's on surfaceName.
  bool SurfaceZ(double e, double n, double* z) override {
    if (!IsDefinedValue(surfaceZ)) return StakeHost::SurfaceZ(e, n, z);
    *z = surfaceZ;
    return true;
  }
  std::string CurrentSurfaceName() override { return surfaceName; }
  long ShowSectionView(int on) override {
    sectionShows.push_back(on);
    return on ? sectionKey : 0;
  }
  void FitSectionView(double minX, double maxX, double minY, double maxY) override {
    sectionFits.push_back({minX, maxX, minY, maxY});
  }

  int Walk(PNT* inOut, bool next) {
    const std::string now = CString(inOut->name).ToUtf8();
    if (points.empty()) return 0;
    auto it = now.empty() ? points.begin() : points.find(now);
    if (it == points.end()) return 0;
    if (!now.empty()) {
      if (next) {
        if (++it == points.end()) return 0;
      } else {
        if (it == points.begin()) return 0;
        --it;
      }
    }
    *inOut = it->second;
    return 1;
  }
  void AddPoint(const wchar_t* name, double e, double n, double z = kNullValue, const wchar_t* code = L"") {
    PNT p = Pt(e, n, z, name, code);
    p.flag = 1;
    p.owner = reinterpret_cast<CgPoint*>(this);  // a job point's handle (never followed)
    points[CString(name).ToUtf8()] = p;
  }

  struct Rotation {
    double azimuth;
    CString label;
  };
  struct Marker {
    PNT at;
    int colour;
  };
  struct Line {
    PNT a, b;
    int colour;
  };
  struct Circle {
    PNT c;
    double r;
    int filled;
  };

  std::vector<CString> shownTitles, shownTexts;
  int textAnswer = 2;
  std::vector<int> settingsOpened, stakeModes;
  int menuReturns = 0;
  int settingsSaves = 0, stakeLineClears = 0;
  std::vector<CWnd*> lineRequests;
  CString currentCode;
  int mapUpdates = 0;
  std::vector<Rotation> rotations;
  int sketches = 0, sketchClears = 0;
  std::vector<Marker> markers;
  std::vector<Line> lines;
  std::vector<Circle> circles;
  std::map<std::string, PNT> points;
  std::vector<std::pair<double, double>> nearestAsked;
  const PNT* browsePick = nullptr;
  int listOrder = 0, orderResets = 0;
  std::vector<CString> listStaked, pointsStaked;
  double surfaceZ = kNullValue;
  std::string surfaceName;
  long sectionKey = 0;
  std::vector<int> sectionShows;
  std::vector<std::vector<double>> sectionFits;
};

class RecordingInstrument : public StakeInstrumentSeam {
 public:
  int TotalStationConnected() override { return ts; }
  int ReceiverConnected() override { return receiver; }
  int HasTracking() override { return tracking; }
  int SetTracking(int on) override {
    trackingCalls.push_back(on);
    return 1;
  }
  int SetLock(int on) override {
    lockCalls.push_back(on);
    return 1;
  }
  double TargetHeight(int kind) override { return kind == 4 ? instrumentHeight : targetHeight; }
  int CanTurn() override { return canTurn; }
  int CanSetHorizontalAngle() override { return canSet; }
  int Measure(TSObservation* obs, int kind) override {
    measureKinds.push_back(kind);
    if (!measureOk) return 0;
    *obs = measured;
    return 1;
  }
  int TurnTo(double hz, double v) override {
    turns.push_back({hz, v});
    return 1;
  }
  int SetHorizontalAngle(double reading) override {
    circleSets.push_back(reading);
    return setAnswer;
  }
  double HorizontalAngleTolerance() override { return angleTolerance; }
  int LastPoint(PNT* out) override {
    if (!hasLast) return 0;
    *out = last;
    return 1;
  }
  int LatestGridPosition(double* n, double* e) override {
    if (!hasGrid) return 0;
    *n = gridN, *e = gridE;
    return 1;
  }

  int ts = 1, receiver = 0, tracking = 0, canTurn = 1, canSet = 1, measureOk = 1, setAnswer = 1;
  double instrumentHeight = 1.5, targetHeight = 1.8, angleTolerance = 10.0;
  TSObservation measured{0, 90, 0, 0};
  std::vector<int> trackingCalls, lockCalls, measureKinds;
  std::vector<std::pair<double, double>> turns;
  std::vector<double> circleSets;
  int hasLast = 0, hasGrid = 0;
  PNT last = Pt(0, 0);
  double gridN = 0, gridE = 0;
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

// A manager on the doubles, over the job model (real alignments from the job model's builders),
// with the test application's raw file.
class StakeTest : public jobdata_test::JobModelTest {
 protected:
  void SetUp() override {
    JobModelTest::SetUp();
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
    mgr->SetHost(&host);
    mgr->SetInstrument(&inst);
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
    rawFile.Close();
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

  RecordingHost host;
  RecordingInstrument inst;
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
