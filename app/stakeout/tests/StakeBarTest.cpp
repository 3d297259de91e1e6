// The stake bar: pages by mode and instrument, the start-up half second, reference-mode repair,
// where ending returns to, the tolerance sounds and the sketch, storing (report choices, record
// sequences per kind, naming), and the mailbox between the instruments' threads and the bar.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <sstream>
#include <thread>

#include "app/jobdata/CrossSectsLQ.h"
#include "app/rawdata/RawReader.h"
#include "app/rawdata/tests/FakeRawHost.h"
#include "app/stakeout/StkPntDlg.h"
#include "testing/PeerTool.h"
#include "app/jobdata/ZonesLQ.h"
#include "app/measure/tests/MainFrameHarness.h"
#include "app/shell/SettingsDlg.h"
#include "app/stakeout/tests/StakeTestSupport.h"
#include "platform/graphics/db/HC.h"
#include "tools/calc/SlopeStake.h"
#include "tools/model/PntList2D.h"

using namespace stakeout_test;

namespace {

struct RecordingRoads : StakeRoadsSeam {
  int StartAlignmentStake(AlignmentLQ* a, int) override { return started.push_back(a), 1; }
  int StakeLine(int mode, figure_rec*) override { return lines.push_back(mode), 1; }
  int OpenAlignmentList(int owner, const CString&) override { return lists.push_back(owner), 1; }
  std::vector<AlignmentLQ*> started;
  std::vector<int> lines, lists;
};

class StakeBarTest : public StakeTest {
 protected:
  void SetUp() override {
    StakeTest::SetUp();
    mgr->SetRoads(&roads);
    Bar().runInfoDialog = [this](const CString&, TSObservation& obs, int& turned) {
      ++infoDialogs;
      turned = infoTurned;
      obs.HorizAngle = infoAngle;
      return infoAnswer;
    };
  }
  RecordingRoads roads;
  int infoDialogs = 0, infoAnswer = IDOK, infoTurned = 0;
  double infoAngle = 12.5;
};

}  // namespace

TEST_F(StakeBarTest, PagesFollowTheModeAndTheInstrument) {
  struct {
    const char* what;
    int type, robotic, tracking;
    std::vector<int> pages;
    int dialogs;
  } cases[] = {
      {"total station", 2, 0, 0, {0, 1, 2}, 1},
      {"robotic with tracking", 2, 1, 1, {1, 2}, 0},
      {"robotic without tracking", 2, 1, 0, {0, 1, 2}, 1},
      {"receiver", 4, 0, 0, {1, 2}, 0},
      {"receiver 16", 16, 1, 1, {1, 2}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestApp().SetInstType(c.type);
    S().roboticMode = c.robotic;
    inst.SelectModel(c.tracking ? SimulatedInstruments::kGeoComRobot : SimulatedInstruments::kMotorised);
    infoDialogs = 0;
    Bar().Nav().turnTo.HorizAngle = kNullValue;
    StakePoint(Pt(10, 10, 1, L"1"));
    EXPECT_EQ(Bar().Pages(), c.pages);
    EXPECT_EQ(infoDialogs, c.dialogs);
    EXPECT_EQ(IsDefinedValue(Bar().Nav().turnTo.HorizAngle), c.type == 2);
    Bar().EndNavigation();
  }
  std::vector<PNT> v = {Pt(0, 0), Pt(0, 100)};
  AlignmentLQ* a = Lines(v);
  TestApp().SetInstType(2);
  S().roboticMode = 0;
  const PNT target = Pt(2, 50, 1);
  mgr->ActivateStakeBar(1, &target, a, 0, 0, 50.0, 2.0);
  EXPECT_EQ(Bar().Pages(), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(Bar().TargetCaption(), L"50.000m " + Caption(24592) + L" 2.000m");
  Bar().EndNavigation();
  mgr->ActivateStakeBarLine(1, a, -1);
  EXPECT_EQ(Bar().Pages(), (std::vector<int>{1, 3, 4}));
  Bar().EndNavigation();
  mgr->ActivateStakeBarValue(1, 100.0);
  EXPECT_EQ(Bar().Pages(), (std::vector<int>{5}));
  Bar().EndNavigation();
}

// An alignment start draws the staked alignment, element by element, in the work area.
TEST_F(StakeBarTest, AnAlignmentStartDrawsTheStakedAlignment) {
  TestApp().SetInstType(4);
  AlignmentLQ* a = Lines({Pt(0, 0), Pt(0, 100), Pt(50, 150)});
  draw.lines.clear();
  mgr->ActivateStakeBarLine(1, a, -1);
  ASSERT_EQ(draw.lines.size(), 2u);
  EXPECT_NEAR(draw.lines[1][1].E, 50.0, 1e-9);
  EXPECT_NEAR(draw.lines[1][1].N, 150.0, 1e-9);
  Bar().EndNavigation();
  // A plain point stake draws no alignment.
  draw.lines.clear();
  StakePoint(Pt(10, 10, 1, L"1"));
  EXPECT_TRUE(draw.lines.empty());
  Bar().EndNavigation();
}

TEST_F(StakeBarTest, PositionsBeforeTheHalfSecondAreDroppedAndCancelEndsTheStart) {
  TestApp().SetInstType(4);
  const PNT target = Pt(10, 10, 1, L"1");
  mgr->ActivateStakeBar(1, &target, nullptr, 1, 0, 0, 0);
  Bar().UpdateNavigation(10, 10.5, 1);
  EXPECT_FALSE(IsDefinedValue(Bar().Nav().distance));
  Bar().GoLive();
  Bar().UpdateNavigation(10, 10.5, 1);
  EXPECT_NEAR(Bar().Nav().distance, 0.5, 1e-12);
  EXPECT_EQ(station.captions[0], Caption(24681));  // reset to north: along 0 reads "go north"
  EXPECT_EQ(station.captions[1], Caption(24683));  // the target lies west
  // Without an observation bar the rows show under the bar's caption.
  EXPECT_NE(Bar().RowsText().Find(Caption(24683) + L"  0.500m"), -1);
  // Cancelling the stake information dialog at a total-station start ends navigation and
  // goes back to the stake points dialog.
  Bar().EndNavigation();
  TestApp().SetInstType(2);
  ASSERT_TRUE(inst.ConnectTotalStation(SimulatedInstruments::kGeoComFlexLine));
  infoAnswer = IDCANCEL;
  // The main frame went into its stake-out mode and back: the mode it had, and the model in its
  // own colours again (which only the way out of the stake-out mode gives it).
  MainFrameHarness frame;
  ASSERT_TRUE(frame.Start());
  ArmMenuReturn();
  RealMap map;
  const int mode = frame->GetUIMode();
  ASSERT_NE(mode, 7);
  map.View()->SetModelDisplayMode(0, 0);
  mgr->ActivateStakeBar(1, &target, nullptr, 1, 0, 0, 0);
  EXPECT_FALSE(Bar().IsActive());
  EXPECT_EQ(frame->GetUIMode(), mode);
  EXPECT_EQ(map.View()->GetModelDisplayMode(), 1);
  ASSERT_NE(mgr->PointsDialog(), nullptr);
  frame.Stop();
}

TEST_F(StakeBarTest, ReferenceModesTheStakeOutCannotUseAreResetAtSetUp) {
  struct {
    int type, mode, expect;
  } cases[] = {{2, 6, 0}, {4, 1, 0}, {32, 2, 0}, {16, 1, 1}, {4, 4, 4}, {32, 7, 7}, {2, 2, 2}, {4, 3, 3}};
  infoAnswer = IDOK;
  for (const auto& c : cases) {
    TestApp().SetInstType(c.type);
    S().refMode = c.mode;
    StakePoint(Pt(10, 10, 1, L"1"));
    EXPECT_EQ(S().refMode, c.expect) << c.type << " " << c.mode;
    Bar().EndNavigation();
  }
}

// A total-station start reckons the turn from the instrument's own heights (its prism height
// and instrument height), and the turn angle row is green only within the instrument's
// horizontal-angle tolerance.
TEST_F(StakeBarTest, TheTurnTakesTheInstrumentsHeightsAndTheAngleRowItsTolerance) {
  TestApp().SetInstType(2);
  S().roboticMode = 0;
  inst.t2.SetTargetHeight(2.0, 1);
  inst.t2.SetTargetHeight(1.6, 4);
  infoAngle = 36.0;  // the info screen's turn angle, kept by the bar
  // From the station (0, 0, 100) to 30 east, 40 north at 90: level 50 m, 9.6 m down from the
  // telescope to the prism.
  StakePoint(Pt(30, 40, 90, L"1"));
  Bar().SetPage(0);  // the turn angle page
  EXPECT_NEAR(Bar().Nav().turnTo.Zenith, std::atan2(50.0, -9.6) * 180.0 / M_PI, 1e-6);
  // 5" off the turn angle: within the profile's 10", outside 3".
  const double off = 36.0 + 5.0 / 3600.0;
  Bar().OnObservation(TSObservation{off, 90.0, 50.0, 0.0});
  EXPECT_EQ(station.colours[1], StakeRows::kGreen);
  inst.t2.SetTolerance(3.0, 4);
  Bar().OnObservation(TSObservation{off, 90.0, 50.0, 0.0});
  EXPECT_EQ(station.colours[1], StakeRows::kRed);
  Bar().EndNavigation();
}

// Where ending goes back to. A station-and-offset stake and an alignment stake relative to an
// alignment go back to the alignment screen; only a start from the line dialog goes there.
TEST_F(StakeBarTest, EndingReturnsToTheScreenThatStartedIt) {
  TestApp().SetInstType(4);
  std::vector<PNT> v = {Pt(0, 0), Pt(0, 100)};
  AlignmentLQ* a = Road(v);
  const PNT target = Pt(10, 10, 1, L"1");

  ASSERT_TRUE(inst.ConnectReceiver());
  ASSERT_EQ(mgr->StakePoint(&target), 1);
  mgr->PointsDialog()->OnOK();
  ASSERT_TRUE(Bar().IsActive());
  EXPECT_FALSE(mgr->PointsDialog()->IsWindowVisible());
  Bar().EndNavigation();
  EXPECT_TRUE(mgr->PointsDialog()->IsWindowVisible());
  EXPECT_EQ(CString(mgr->PointsDialog()->DesignPoint().name), L"1");

  mgr->ActivateStakeBar(1, &target, a, 0, 0, 10.0, 10.0);
  Bar().EndNavigation();
  ASSERT_EQ(roads.started.size(), 1u);
  EXPECT_EQ(roads.started[0], a);

  Bar().StartAlignmentStake(a, -1, 1);
  Bar().EndNavigation();
  EXPECT_EQ(roads.started.size(), 2u);
  EXPECT_TRUE(roads.lines.empty());

  mgr->ActivateStakeBarLine(1, a, -1);
  Bar().EndNavigation();
  EXPECT_EQ(roads.lines, std::vector<int>{0});

  // The main frame in its stake-out mode while the height is staked, and back after.
  MainFrameHarness frame;
  ASSERT_TRUE(frame.Start());
  ArmMenuReturn();
  RealMap map;
  const int mode = frame->GetUIMode();
  ASSERT_NE(mode, 7);
  map.View()->SetModelDisplayMode(0, 0);
  mgr->ActivateStakeBarValue(1, 12.0);
  EXPECT_EQ(frame->GetUIMode(), 7);
  map.View()->SetMapRotation(30.0, L"#24726");
  Bar().EndNavigation();
  EXPECT_EQ(frame->GetUIMode(), mode);
  EXPECT_EQ(map.View()->GetModelDisplayMode(), 1);
  EXPECT_TRUE(MenuReturned());  // a height stake has no screen to go back to
  EXPECT_EQ(roads.started.size(), 2u);
  EXPECT_EQ(roads.lines.size(), 1u);
  // The end also leaves the bars' stake-out pages and the map turned back north.
  EXPECT_EQ(station.measureMode, -1);
  EXPECT_EQ(station.stakePage, 0);
  EXPECT_EQ(map.View()->GetMapRotation(), 0.0);
  EXPECT_TRUE(map.View()->GetRotationLabel().empty());
  frame.Stop();
}

TEST_F(StakeBarTest, SoundsOnceOnEnteringAndOnceOnLeavingTheTolerance) {
  TestApp().SetInstType(4);
  RealMap map;
  StakePoint(Pt(100, 100, 10, L"1"));
  ASSERT_EQ(waves, std::vector<UINT>{CLindquayApp::SoundWave(6)});  // the first drawing always plays one
  auto at = [&](double e) { Bar().UpdateNavigation(100, e, 10); };
  at(101);
  at(100.02);
  at(100.01);
  at(100.5);
  at(100.6);
  at(100.029);
  const UINT off = CLindquayApp::SoundWave(6), on = CLindquayApp::SoundWave(5);
  EXPECT_EQ(waves, (std::vector<UINT>{off, on, off, on}));
  // The map's sketch: the target marker and the target circle (36 chords) with the tolerance as
  // radius, filled while on target (a fan of 36 lines); the dotted guide line from the position
  // goes at ten tolerances or closer.
  const auto solid = [&] {
    const std::vector<std::string> p = map.SketchLinePatterns("staking");
    return std::count(p.begin(), p.end(), std::string("----"));
  };
  const auto dotted = [&] {
    const std::vector<std::string> p = map.SketchLinePatterns("staking");
    return std::count(p.begin(), p.end(), std::string("..."));
  };
  ASSERT_EQ(map.SketchMarkers("staking").size(), 1u);
  EXPECT_NEAR(map.SketchMarkers("staking")[0].first, 100.0, 1e-9);
  EXPECT_NEAR(map.SketchMarkers("staking")[0].second, 100.0, 1e-9);
  EXPECT_NEAR(map.SketchWidth("staking"), 0.06, 1e-6);
  EXPECT_EQ(solid(), 72);
  EXPECT_EQ(dotted(), 0);
  at(100.31);
  EXPECT_EQ(solid(), 36);
  EXPECT_EQ(dotted(), 1);
  at(100.3);
  EXPECT_EQ(dotted(), 0);
  // The end takes the sketch away.
  Bar().EndNavigation();
  EXPECT_LE(map.SketchItems("staking"), 0);
}

// The map during a point stake: the model greyed, the zoom to the position and the target,
// and at the end the message gone and the map's refreshes on again.
TEST_F(StakeBarTest, TheMapFollowsTheStakeAndIsGivenBackAtTheEnd) {
  TestApp().SetInstType(4);
  MainFrameHarness frame;  // the application draws its map while it has a main frame
  ASSERT_TRUE(frame.Start());
  RealMap map;
  map.View()->SetMapMessage(L"before", 0);
  StakePoint(Pt(100, 100, 10, L"1"));
  EXPECT_EQ(map.View()->GetModelDisplayMode(), 0);
  Bar().UpdateNavigation(100, 104, 10);
  const float wide = map.CameraWidth();
  Bar().Zoom();
  EXPECT_NEAR(map.CameraTarget().first, 100.0, 1e-6);
  EXPECT_NEAR(map.CameraTarget().second, 102.0, 1e-6);  // between the position and the target
  EXPECT_NE(map.CameraWidth(), wide);
  const long drawn = map.Drawn();
  TestApp().SetMapUpdateEnabled(0);
  Bar().EndNavigation();
  EXPECT_TRUE(map.Message().IsEmpty());
  EXPECT_EQ(TestApp().GetMapUpdateFlag(), 1);
  EXPECT_GT(map.Drawn(), drawn);
  frame.Stop();
}

TEST_F(StakeBarTest, StoreRecordsPerChoiceAndKind) {
  TestApp().SetInstType(4);
  AddPoint(L"100", 100, 100, 10, L"PEG");
  S().addToId = L"1000";
  struct {
    const char* what;
    int report, dialog;
    std::vector<std::string> raw;
    size_t stored;
  } cases[] = {
      {"store", 1, 1, {"CF", "DE", "SD", "SK 1100"}, 1},
      {"record only", 2624, 1, {"CF", "DE", "SD", "SK -"}, 0},
      {"report cancelled", 2, 1, {}, 0},
      {"store dialog cancelled", 1, 2, {}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    rawFile.Clear();
    storeKeys.Clear();
    host.textAnswer = c.report;
    storeKeys.answer = c.dialog;
    StakePoint(JobPnt(L"100"));
    Bar().UpdateNavigation(100.01, 100.0, 10.02);
    Bar().StorePoint(Bar().Nav().position);
    EXPECT_EQ(rawFile.StakeRecords(), c.raw);
    ASSERT_EQ(storeKeys.names.size(), c.stored);
    if (c.stored) {
      EXPECT_EQ(storeKeys.names[0], L"1100");
      EXPECT_EQ(storeKeys.flags.back(), 0x811u);
    }
    // The job holds the staked point only when the store dialog stored it.
    PNT job;
    const bool inJob = JobPoint(L"1100", &job);
    EXPECT_EQ(inJob, c.stored && c.dialog == 1);
    if (inJob) {
      EXPECT_NEAR(job.N, 100.01, 1e-9);
      EXPECT_NEAR(job.Z, 10.02, 1e-9);
      EXPECT_EQ(CString(job.code), L"");
      tw::jobdata::CurrentPointAccess()->DeletePoint(tw::jobdata::CurrentPointAccess()->NameLookup(L"1100"));
    }
    const TSC_STAKE& k = rawFile.State().Stake;
    EXPECT_EQ(k.Kind, 2011);
    EXPECT_EQ(CString(k.DesignPoint.name), L"100");
    EXPECT_NEAR(k.StakedPoint.N, 100.01, 1e-12);
    // A stored or recorded stake goes back to the stake points dialog; otherwise the bar stays.
    EXPECT_EQ(Bar().IsActive(), c.raw.empty());
    if (Bar().IsActive()) Bar().EndNavigation();
  }
  // The report of a point stake: title and the differences.
  EXPECT_EQ(host.shownTitles.back(), Caption(24780));
  EXPECT_NE(host.shownTexts.back().Find(Caption(24786) + L"-0.010m"), -1);
  // Its keys: store on the left, record only in the middle.
  EXPECT_EQ(host.shownKeys.back()[0], Caption(24717));
  EXPECT_EQ(host.shownKeys.back()[2], Caption(24716));
}

TEST_F(StakeBarTest, StakedPointNames) {
  TestApp().SetInstType(4);
  struct {
    const wchar_t* target;
    bool jobPoint;
    const wchar_t* add;
    const wchar_t* expect;
  } cases[] = {
      {L"100", true, L"1000", L"1100"}, {L"100", true, L"", L"5000"}, {L"100", false, L"1000", L"5000"},
      {L"A7", true, L"5", L"5"},        {L"12B", true, L"3", L"15"},  {L"2147483647", true, L"1", L"5000"},
      {L"-5", true, L"2", L"-3"},
  };
  TestApp().SetSurveyServices(std::make_unique<CodeServices>(L"STK"));  // the measure bar's code
  for (const auto& c : cases) {
    PNT t = Pt(1, 1, 1, c.target);
    if (c.jobPoint) t.owner = reinterpret_cast<CgPoint*>(&host);
    S().addToId = c.add;
    Bar().Nav().target = t;
    PNT out = Pt(5, 6, 7, L"old", L"old");
    Bar().MakeStakedPointName(&out);
    EXPECT_EQ(CString(out.name), c.expect) << CString(c.target).ToUtf8() << " + " << CString(c.add).ToUtf8();
    EXPECT_EQ(CString(out.code), L"STK");
    EXPECT_EQ(out.E, 5.0);
    EXPECT_EQ(out.owner, nullptr);
  }
  TestApp().SetSurveyServices(std::make_unique<CSurveyServices>());
}

TEST_F(StakeBarTest, StakesFromTheListMarkThePointStaked) {
  TestApp().SetInstType(4);
  host.textAnswer = 1;
  // The job point's role after its stake from the stake points screen: a point of the stake
  // list (stepped in list order or not) and one to be staked out become staked out (3), and so
  // does any point staked while the screen steps in list order; any other point keeps its role.
  struct {
    const wchar_t* name;
    bool listed;
    int role, listOrder, after;
  } cases[] = {
      {L"7", true, 0, 1, 3},   {L"8", true, 0, 0, 3},   {L"9", false, 2, 0, 3},
      {L"10", false, 0, 0, 0}, {L"11", false, 6, 0, 6}, {L"12", false, 0, 1, 3},
  };
  int stakes = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.name).ToUtf8());
    AddPoint(c.name, 50, 50, 5, L"", c.role);
    station.nextId.Format(L"%d", 5000 + ++stakes);  // each staked point a name of its own
    if (c.listed) {
      PNT p = JobPnt(c.name);
      ASSERT_EQ(doc().stakingList().AddPoint(&p, nullptr), 1);
    }
    mgr->SetListOrder(c.listOrder);
    const PNT design = JobPnt(c.name);
    mgr->ActivateStakeBar(1, &design, nullptr, 1, 0, 0.0, 0.0);
    Bar().GoLive();
    Bar().UpdateNavigation(50, 50, 5);
    Bar().StorePoint(Bar().Nav().position);
    EXPECT_EQ(points->NameLookup(c.name)->getRole(), c.after);
    if (Bar().IsActive()) Bar().EndNavigation();
  }
}

TEST_F(StakeBarTest, StationAndOffsetAndElevationStakesRecordTheirKinds) {
  TestApp().SetInstType(4);
  host.textAnswer = 2624;
  std::vector<PNT> v = {Pt(0, 0), Pt(0, 100)};
  AlignmentLQ* a = Road(v);
  const PNT target = Pt(2, 40, 10);
  mgr->ActivateStakeBar(1, &target, a, 0, 0, 40.0, 2.0);
  Bar().GoLive();
  Bar().UpdateNavigation(40.5, 2.2, 10.1);
  Bar().StorePoint(Bar().Nav().position);
  EXPECT_EQ(rawFile.StakeRecords(), (std::vector<std::string>{"CF", "OE", "DE", "SD", "SK -"}));
  const TSC_STAKE& k = rawFile.State().Stake;
  EXPECT_NEAR(k.Station, 40.0, 1e-9);
  EXPECT_NEAR(k.StationDiff, 0.5, 1e-9);
  EXPECT_EQ(k.Side, 1);
  EXPECT_NEAR(k.Offset, 2.2, 1e-9);
  EXPECT_NEAR(k.OffsetDiff, 0.2, 1e-9);
  EXPECT_EQ(roads.started.size(), 1u);  // back to the alignment screen

  rawFile.Clear();
  mgr->ActivateStakeBarValue(1, 100.0);
  Bar().GoLive();
  Bar().UpdateNavigation(5, 5, 101.5);
  EXPECT_NEAR(Bar().Nav().cutFill, 1.5, 1e-12);
  Bar().StorePoint(Bar().Nav().position);
  EXPECT_EQ(rawFile.StakeRecords(), (std::vector<std::string>{"CF", "DE", "SD", "SK -"}));
  EXPECT_NEAR(k.DesignPoint.Z, 100.0, 1e-12);
  EXPECT_EQ(CString(k.DesignPoint.code), Caption(15071) + L"100.000m");
  Bar().EndNavigation();

  // An alignment stake without slope staking writes no detail records.
  rawFile.Clear();
  mgr->ActivateStakeBarLine(1, a, -1);
  Bar().GoLive();
  Bar().UpdateNavigation(50, 1, 10);
  Bar().StorePoint(Bar().Nav().position);
  EXPECT_EQ(rawFile.StakeRecords(), (std::vector<std::string>{"SK -"}));
  EXPECT_EQ(k.Kind, 2012);
  Bar().EndNavigation();
}

TEST_F(StakeBarTest, FixesFromOtherThreadsAreCoalescedIntoOneDelivery) {
  TestApp().SetInstType(4);
  StakePoint(Pt(100, 100, 10, L"1"));
  std::thread worker([&] {
    for (int i = 0; i < 200; ++i) Bar().UpdateNavigation(100.0 + i * 0.001, 100.0, 10.0);
    TSObservation o{33.0, 90.0, 10.0, 0.0};
    Bar().OnObservation(o);
  });
  worker.join();
  EXPECT_EQ(Bar().MailPending(), 1);
  EXPECT_EQ(Bar().Coalesced(), 199);
  Bar().DeliverMail();
  EXPECT_EQ(Bar().MailPending(), 0);
  EXPECT_NEAR(Bar().Nav().position.N, 100.199, 1e-9);
  EXPECT_EQ(Bar().Nav().lastObs.HorizAngle, 33.0);
  // Not live: a delivered fix is dropped.
  Bar().Nav().live = 0;
  std::thread late([&] { Bar().UpdateNavigation(50, 50, 1); });
  late.join();
  Bar().DeliverMail();
  EXPECT_NEAR(Bar().Nav().position.N, 100.199, 1e-9);
}

// A design point whose code holds a comma and a line break: the raw file reads back exactly
// the records written (CF, DE, SD, the station heights and SK), with the values of the stake.
TEST_F(StakeBarTest, AStakeWithAnAwkwardCodeReadsBackFromTheRawFile) {
  TestApp().SetInstType(4);
  host.textAnswer = 1;
  AddPoint(L"DP1", 500.0, 1000.0, 20.0, L"KERB, TOP\nLEFT");
  station.station = Pt(0, 0, 0, L"BASE");
  const PNT design = JobPnt(L"DP1");
  mgr->ActivateStakeBar(1, &design, nullptr, 0, 0, 0, 0);
  Bar().GoLive();
  Bar().UpdateNavigation(1000.012, 499.995, 20.031);
  Bar().StorePoint(Bar().Nav().position);
  ASSERT_EQ(storeKeys.names.size(), 1u);
  PNT job;
  ASSERT_TRUE(JobPoint(L"5000", &job));
  EXPECT_NEAR(job.N, 1000.012, 1e-9);
  std::vector<tw::rawdata::RawLine> lines;
  CTDSRaw::ProcessReport report;
  ASSERT_TRUE(tw::rawdata::raw_readFile(AppRawFile::kPath, lines, report));
  std::vector<std::string> codes;
  for (const auto& l : lines)
    if (l.kind == tw::rawdata::RawLineKind::kRecord) codes.push_back(l.record.code.ToUtf8());
  // The detail records, the station heights (first stake of the file) and the stake record.
  EXPECT_EQ(codes, (std::vector<std::string>{"CF", "DE", "SD", "LS", "SK"}));
  double v = 0;
  for (const auto& l : lines) {
    const tw::rawdata::RawRecord& r = l.record;
    if (r.code == L"CF") {
      ASSERT_TRUE(r.Number(L"EL", v));
      EXPECT_NEAR(v, 20.031, 1e-4);
      ASSERT_TRUE(r.Number(L"GD", v));
      EXPECT_NEAR(v, 20.0, 1e-4);
    } else if (r.code == L"DE") {
      EXPECT_EQ(r.Text(L"PN"), L"DP1");
      EXPECT_EQ(r.Note(), L"KERB, TOP LEFT");
    } else if (r.code == L"SD") {
      ASSERT_TRUE(r.Number(L"ND", v));
      EXPECT_NEAR(v, -0.012, 1e-9);
      ASSERT_TRUE(r.Number(L"ED", v));
      EXPECT_NEAR(v, 0.005, 1e-9);
      ASSERT_TRUE(r.Number(L"LD", v));
      EXPECT_NEAR(v, -0.031, 1e-9);
    } else if (r.code == L"SK") {
      EXPECT_EQ(r.Text(L"OP"), L"BASE");
      EXPECT_EQ(r.Text(L"FP"), L"5000");
    }
  }
  // The raw file's independent parser reads the same records.
  const std::string peer = tw::testing::RunTool("PYTHONIOENCODING=utf-8 /usr/bin/python3 " TW_SOURCE_DIR
                                                "/app/rawdata/tests/data/raw_peer_parse.py " +
                                                Host("Job/Job.raw"));
  std::vector<std::string> peerLines;
  std::istringstream in(peer);
  for (std::string line; std::getline(in, line);) peerLines.push_back(line);
  ASSERT_EQ(peerLines.size(), 5u) << peer;
  EXPECT_EQ(peerLines[1].rfind("DE\tPN=DP1\t", 0), 0u) << peerLines[1];
  EXPECT_NE(peerLines[1].find("\t--=KERB, TOP LEFT"), std::string::npos) << peerLines[1];
  EXPECT_EQ(peerLines[2], "SD\tND=-0.012\tED=0.005\tLD=-0.031");
  EXPECT_EQ(peerLines[4].rfind("SK\tOP=BASE\tFP=5000\t", 0), 0u) << peerLines[4];
}

// The offset stake beside a slope stake: slope stake stored, the offset stake offered and
// started on the alignment point at the offset distance beyond the catch point, stored as a
// slope-stake record against the saved alignment, and back to the alignment screen.
TEST_F(StakeBarTest, AnOffsetStakeFollowsASlopeStakeAndReturnsToTheAlignment) {
  TestApp().SetInstType(4);
  host.textAnswer = 2624;  // record only
  prompts.otherwise = 1;
  std::vector<PNT> v = {Pt(1000, 0), Pt(1000, 200)};
  AlignmentLQ* a = Road(v);
  S().cutSlope = 2.0;
  S().fillSlope = 2.0;
  // The hinge 5 right or left of the alignment, the ground falling away from it.
  for (const double side : {1.0, -1.0}) {
    SCOPED_TRACE(side);
    rawFile.Clear();
    prompts.Clear();
    roads.started.clear();
    auto e = [&](double x) { return 1000.0 + side * x; };
    Bar().Nav().alignStake = AlignmentStake{};
    Bar().Nav().alignStake.slopeStaking = 1;
    Bar().Nav().alignStake.stakeStation = 50.0;
    Bar().Nav().alignStake.offsetStake = 3.0;
    Bar().Nav().hinge = Pt(e(5.0), 50, 100);
    Bar().StartAlignmentStake(a, -1, 1);
    Bar().GoLive();
    for (double x : {12.0, 8.0, 6.5, 5.0 + 4.0 / 3.0}) Bar().UpdateNavigation(50.0, e(x), 102.0 - (x - 5.0));
    ASSERT_NEAR(Bar().Nav().target.E, e(5.0 + 4.0 / 3.0), 0.01);
    Bar().StorePoint(Bar().Nav().position);
    EXPECT_EQ(rawFile.StakeRecords(), (std::vector<std::string>{"SR", "DE", "SD", "SK -"}));
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(prompts.Questions()[0], Caption(24673));
    // Now staking the offset point: 3 beyond the catch point, on the catch point's side.
    ASSERT_TRUE(Bar().IsActive());
    EXPECT_EQ(Bar().Mode(), StakeNavState::kPoint);
    EXPECT_EQ(Bar().OffsetStakePending(), 1);
    EXPECT_NEAR(Bar().Nav().target.E, e(5.0 + 4.0 / 3.0 + 3.0), 0.01);
    EXPECT_NEAR(Bar().Nav().target.N, 50.0, 1e-6);
    EXPECT_EQ(CString(Bar().Nav().target.name), Caption(24675));
    EXPECT_TRUE(roads.started.empty());
    rawFile.Clear();
    Bar().GoLive();
    Bar().UpdateNavigation(50.0, e(9.3), 98.0);
    Bar().StorePoint(Bar().Nav().position);
    EXPECT_EQ(rawFile.StakeRecords(), (std::vector<std::string>{"SL", "SK -"}));
    EXPECT_NEAR(rawFile.State().Stake.DistToCentreline, 9.3, 1e-9);
    EXPECT_EQ(rawFile.State().Stake.Side, side > 0 ? 1 : 2);
    ASSERT_EQ(roads.started.size(), 1u);
    EXPECT_EQ(roads.started[0], a);
    EXPECT_FALSE(Bar().IsActive());
    slopestk_done();
  }
}

// Two feeders at a high rate while the user-interface thread delivers, pages, zooms, opens and
// closes the settings and stores: the workers only touch the mailbox (also run in a
// ThreadSanitizer build).
TEST_F(StakeBarTest, FeedersAndTheUserInterfaceThreadShareOnlyTheMailbox) {
  TestApp().SetInstType(4);
  host.textAnswer = 2;  // the report is closed: navigation goes on
  StakePoint(Pt(100, 100, 10, L"1"));
  std::atomic<bool> stop{false};
  auto feeder = [&](double offset) {
    for (int i = 0; !stop && i < 20000; ++i) {
      Bar().UpdateNavigation(100.0 + offset + (i % 100) * 0.001, 100.0, 10.0);
      Bar().OnObservation(TSObservation{offset, 90.0, 1.0, 0.0});
      std::this_thread::yield();
    }
  };
  std::vector<int> settingsOpened;  // the groups the program settings dialog came up on
  std::thread a(feeder, 0.0), b(feeder, 0.5);
  for (int round = 0; round < 200; ++round) {
    Bar().DeliverMail();
    Bar().SetPage(round % 2 ? 1 : 2);
    if (round % 50 == 10) Bar().Zoom();
    if (round % 50 == 20) {
      Bar().OpenSettings();
      if (CSettingsDlg* settings = TestApp().GetSettingsDlg(); settings && settings->GetSafeHwnd()) {
        if (settings->IsWindowVisible()) settingsOpened.push_back(settings->GetGroup());
        settings->SendMessage(WM_COMMAND, IDCANCEL, 0);
        if (settings->GetSafeHwnd()) settings->CloseModeless();
      }
      Bar().OnSettingsChanged(1);
    }
    if (round % 50 == 30) Bar().StorePoint(Bar().Nav().position);
  }
  stop = true;
  a.join();
  b.join();
  Bar().DeliverMail();
  EXPECT_EQ(Bar().MailPending(), 0);
  EXPECT_TRUE(Bar().IsActive());
  EXPECT_EQ(settingsOpened, (std::vector<int>{1, 1, 1, 1}));
}

// The slope stake's section view: shown by the section button, fitted to the section at first,
// then grown to the rod and started at the hinge once the rod is beyond it, with the cut and
// fill lines from the hinge and the rod's marker; hidden when navigation ends.
TEST_F(StakeBarTest, TheSectionViewFollowsTheRodAndClosesWithNavigation) {
  TestApp().SetInstType(4);
  AlignmentLQ* a = Lines({Pt(1000, 0), Pt(1000, 200)});
  auto* section = new CrossSectLQ(a->crossSects());
  section->setSta(50.0);
  auto* surface = new CrossSectSurfLQ(section);
  auto* list = new PntList2D(surface);
  list->OnEndElement(L"-5 99 0 100 5 99");
  surface->getPntList2D().AddTail(list);
  section->surfaces().AddTail(surface);
  a->crossSects()->crossSections().AddTail(section);
  S().cutSlope = 2.0;
  S().fillSlope = 3.0;
  StakeNavState& nav = Bar().Nav();
  nav.alignStake.slopeStaking = 1;
  nav.alignStake.stakeStation = 50.0;
  nav.alignStake.sectionSurface = surface;
  nav.hinge = Pt(1005, 50, 99);
  // The main frame's section view bar, its drawing taken over by the map.
  MainFrameHarness frame;
  ASSERT_TRUE(frame.Start());
  const int mode = frame->GetUIMode();
  RealMap map;
  Bar().StartAlignmentStake(a, -1, 1);
  Bar().GoLive();
  Bar().ShowSectionView(1);
  EXPECT_EQ(frame->GetUIMode(), 22);
  const long key = Bar().SectionView();
  ASSERT_NE(key, 0);
  ASSERT_EQ(key, frame->GetSectionViewBar()->Show());
  const std::string drawing = gk::scene::PathOf(static_cast<HC_KEY>(key));
  // The box the view's camera was fitted to (a margin of 5 % each side).
  auto fitted = [&] {
    HPoint target;
    float w = 0, h = 0;
    HC_Open_Segment_By_Key(static_cast<HC_KEY>(key));
    HC_Show_Net_Camera_Target(&target);
    HC_Show_Net_Camera_Field(&w, &h);
    HC_Close_Segment();
    const double hw = w / 2.2, hh = h / 2.2;
    return std::vector<double>{target.x - hw, target.x + hw, target.y - hh, target.y + hh};
  };
  const std::vector<double> first = fitted();
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(first[i], (std::vector<double>{-5, 5, 99, 100})[i], 1e-4) << i;

  struct Case {
    double east, elev;
    std::vector<double> box;
  } cases[] = {
      {1003.0, 99.5, {-5, 5, 99, 100}},  // between the alignment and the hinge: the section's box
      {1012.0, 97.0, {5, 12, 97, 100}},  // beyond the hinge: from the hinge out to the rod
  };
  for (const Case& c : cases) {
    Bar().UpdateNavigation(50.0, c.east, c.elev);
    const std::vector<double> box = fitted();
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(box[i], c.box[i], 1e-4) << c.east << " " << i;
    const StakeSectionView v = stake_sectionView(Bar().Nav(), S());
    EXPECT_NEAR(v.positionOffset, c.east - 1000.0, 1e-9);
    EXPECT_NEAR(v.hingeOffset, 5.0, 1e-9);
    EXPECT_NEAR(v.cutEnd[0], 5.0 + 2.0 * 5000.0, 1e-9);
    EXPECT_NEAR(v.cutEnd[1], 99.0 + 5000.0, 1e-9);
    EXPECT_NEAR(v.fillEnd[0], 5.0 + 3.0 * 5000.0, 1e-9);
    EXPECT_NEAR(v.fillEnd[1], 99.0 - 5000.0, 1e-9);
    EXPECT_NEAR(v.clHigh - v.clLow, 41.0 * (c.box[3] - c.box[2]), 1e-9);
  }
  EXPECT_EQ(HC_Count_Tree_Geometry((drawing + "/position").c_str()), 1);
  EXPECT_EQ(HC_Count_Tree_Geometry((drawing + "/cutfill").c_str()), 2);
  EXPECT_EQ(HC_Count_Tree_Geometry((drawing + "/cl").c_str()), 1);

  // The section view gives the frame its stake-out mode back, which the end of navigation then
  // leaves for the mode the frame had.
  Bar().EndNavigation();
  EXPECT_EQ(frame->GetUIMode(), mode);
  EXPECT_EQ(Bar().SectionView(), 0);
  frame.Stop();
}
