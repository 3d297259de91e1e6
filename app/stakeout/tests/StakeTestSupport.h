#pragma once
// Recording doubles of stake-out's neighbours: the host (texts come back as "#<number>" so
// tests read captions by their text numbers; the unit object's are the program's), the
// instruments and the station set-up; and a fixture with a stake-out manager on them, over the
// job model's fixture (real alignments) and the test application with that job open (real
// points and stake list).

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/jobdata/GradeModelLQ.h"
#include "app/jobdata/ProfileLQ.h"
#include "app/jobdata/tests/JobModelFixture.h"
#include "app/measure/tests/MapHarness.h"
#include "app/rawdata/TDSRaw.h"
#include "app/shell/SurveyUtility.h"
#include "app/shell/SurveyUtilityCalls.h"
#include "app/shell/JobServices.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "app/stakeout/StakeBar.h"
#include "app/stakeout/StkManager.h"

namespace stakeout_test {

inline CString Id(int id) {
  CString s;
  s.Format(L"#%d", id);
  return s;
}

// The program's own texts, as the stake rows show them (the host's texts stay "#<number>").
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
  CSurveyUtility* Unit() override { return &unit; }
  int InstrumentType() override { return instType; }
  CString Text(int id) override { return Id(id); }
  void PlaySound(int kind) override { sounds.push_back(kind); }
  int ShowText(const CString& title, const CString& text, int keys) override {
    shownTitles.push_back(title);
    shownTexts.push_back(text);
    (void)keys;
    return textAnswer;
  }
  int AskYesNo(const CString&, const CString& text) override {
    questions.push_back(text);
    return yesNo;
  }
  void ShowMessage(const CString& title, const CString& text) override { messages.push_back(title + L"|" + text); }
  void ShowSettings(int group) override { settingsOpened.push_back(group); }
  void SetStakeMode(int on) override { stakeModes.push_back(on); }
  void ReturnToMenu() override { ++menuReturns; }
  void SaveSettings() override { ++settingsSaves; }
  CString CurrentCode() override { return currentCode; }
  int StorePointDialog(PNT* record, unsigned flags, TSObservation*) override {
    storeFlags.push_back(flags);
    stored.push_back(*record);
    return storeAnswer;
  }
  TSC_STAT* State() override { return &state; }
  int WriteOffsetDetails(int kind) override {
    raw.push_back("details " + std::to_string(kind));
    return 1;
  }
  int WriteStake(const PNT*, const PNT* staked, const TSObservation&) override {
    raw.push_back(std::string("SK ") + (staked ? CString(staked->name).ToUtf8() : std::string("-")));
    return 1;
  }
  int WriteOccupyBacksight(const PNT&, const PNT*, double, const TSObservation& obs) override {
    backsights.push_back(obs.HorizAngle);
    return 1;
  }

  CSurveyUtility unit;
  int instType = 2;
  std::vector<int> sounds;
  std::vector<CString> shownTitles, shownTexts, questions, messages;
  int textAnswer = 2, yesNo = 2;
  std::vector<int> settingsOpened, stakeModes;
  int menuReturns = 0;
  int settingsSaves = 0;
  CString currentCode;
  std::vector<unsigned> storeFlags;
  std::vector<PNT> stored;
  int storeAnswer = 1;
  TSC_STAT state{};
  std::vector<std::string> raw;
  std::vector<double> backsights;
};

// The stake records go through the raw file's own writers into a file.
class RawFileHost : public RecordingHost {
 public:
  explicit RawFileHost(CTDSRaw& raw) : raw_(raw) {}
  int WriteOffsetDetails(int kind) override { return raw_.WriteOffsetDetails(&state, kind); }
  int WriteStake(const PNT* occupied, const PNT* staked, const TSObservation& obs) override {
    return raw_.WriteStake(occupied, staked, obs);
  }

 private:
  CTDSRaw& raw_;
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

// A manager on the doubles, over the job model (real alignments from the job model's builders)
// and the test application with the job open (real points, the job's stake list).
class StakeTest : public jobdata_test::JobModelTest {
 protected:
  void SetUp() override {
    JobModelTest::SetUp();
    TestApp().SetJobServices(std::make_unique<FixtureJob>(*points));
    TestApp().OnJobOpened();
    TestApp().m_pCurrentSurface = nullptr;
    mgr = std::make_unique<StkManager>();
    mgr->SetHost(&host);
    mgr->SetInstrument(&inst);
    mgr->SetStation(&station);
    host.unit.m_nLengthUnit = 1;
    host.unit.m_nLengthPrecision = 3;
  }
  void TearDown() override {
    mgr.reset();
    TestApp().m_pCurrentSurface = nullptr;
    TestApp().SetJobServices(std::make_unique<CJobServices>());
    JobModelTest::TearDown();
  }
  StakeoutSettings& S() { return mgr->Settings(); }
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

  RecordingHost host;
  RecordingInstrument inst;
  RecordingStation station;
  std::unique_ptr<StkManager> mgr;
};

}  // namespace stakeout_test
