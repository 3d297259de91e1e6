// The survey manager on recording doubles and the program's map: setup records and readiness, the setup question,
// the ray of a setup by azimuth, the next point ID, storing measured points (coordinates
// against hand-worked survey arithmetic, raw-record order, refusals) and the setup work flow.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "app/measure/MapCalls.h"
#include "app/measure/MeasureDialog.h"
#include "app/measure/OrientateDlgs.h"
#include "app/measure/tests/MainFrameHarness.h"
#include "app/measure/tests/MeasureDoubles.h"
#include "app/measure/tests/SimulatedRobotic.h"
#include "tools/calc/TsCalc.h"

using namespace mt;

namespace {

TEST_F(MeasureTest, IsReadyNeedsStationOrientationHeightAndWhenAskedTheBacksight) {
  points.Add(L"1", 1000, 2000, 100);
  struct Case {
    bool occupied;
    int oriented, height, backsight, required, ready;
  } cases[] = {
      {true, 1, 1, 1, 1, 1},  {true, 1, 1, 0, 1, 0}, {true, 1, 1, 0, 0, 1},
      {false, 1, 1, 1, 1, 0}, {true, 0, 1, 1, 1, 0}, {true, 1, 0, 1, 1, 0},
  };
  for (const Case& c : cases) {
    COrientate o;
    if (c.occupied) o.SetOccupiedPoint(L"1");
    o.m_bOriented = c.oriented, o.m_bHeight = c.height, o.m_bBacksight = c.backsight;
    o.m_dBacksightAzimuth = 123.0;  // by azimuth: no backsight point, the azimuth is kept
    EXPECT_EQ(o.IsReady(c.required), c.ready);
    EXPECT_EQ(o.m_dBacksightAzimuth, 123.0);
    o.Clear();
    EXPECT_EQ(o.IsReady(0), 0) << "cleared, though azimuth and height stay";
    EXPECT_EQ(o.m_dBacksightAzimuth, 123.0);
  }
  // A backsight due north: azimuth 0, or 180 in a south azimuth job.
  points.Add(L"2", 1100, 2000, 100);
  for (int south : {0, 1}) {
    TestApp().GetSurveyUtility().SetDirectionFormat(south, 0);
    COrientate o;
    o.SetOccupiedPoint(L"1");
    o.SetBacksightPoint(L"2");
    o.m_bOriented = o.m_bHeight = o.m_bBacksight = 1;
    ASSERT_EQ(o.IsReady(1), 1);
    EXPECT_DOUBLE_EQ(o.m_dBacksightAzimuth, south ? 180.0 : 0.0);
    EXPECT_DOUBLE_EQ(o.Station().backsightAzimuth, 0.0) << "the reduction takes the grid azimuth";
  }
  // A name the job no longer has gives no point.
  COrientate gone;
  gone.SetOccupiedPoint(L"99");
  EXPECT_EQ(gone.GetOccupiedPnt(), nullptr);
  // Copies take every field.
  COrientate a;
  a.SetOccupiedPoint(L"1");
  a.m_dInstrumentHeight = 1.6, a.m_bHeight = 1;
  SetupRecord r;
  r.m_orientate = a;
  r.m_dElevationResidual = 0.01;
  SetupRecord copy = r;
  EXPECT_EQ(copy.m_orientate.m_pOccupied, a.m_pOccupied);
  EXPECT_EQ(copy.m_orientate.m_dInstrumentHeight, 1.6);
  EXPECT_EQ(copy.m_dElevationResidual, 0.01);
}

TEST_F(MeasureTest, RequireStationSetupByInstrumentType) {
  // A connected instrument: the setup the question starts opens.
  SimulatedRobotic robotic;
  ASSERT_TRUE(robotic.Attach(t2()));
  ASSERT_EQ(robotic.Connect(), 1) << t2().LastErrorText() << robotic.Requests();
  for (int type : {4, 16, 32}) {
    TestApp().SetInstType(type);
    EXPECT_EQ(mgr->RequireStationSetup(1), 1) << type;
  }
  TestApp().SetInstType(3);  // the demonstration total station needs a setup like a real one
  EXPECT_EQ(mgr->RequireStationSetup(1), 0);
  ASSERT_EQ(prompts.Messages().size(), 1u);
  EXPECT_EQ(prompts.Messages()[0], T(25990));
  EXPECT_EQ(mgr->RequireStationSetup(0), 0) << "answered no";
  EXPECT_EQ(prompts.Questions().size(), 1u);
  prompts.answers = {1};
  EXPECT_EQ(mgr->RequireStationSetup(0), 0) << "the setup is started but not yet made";
  EXPECT_EQ(mgr->setupShown, 1);
  points.Add(L"1", 0, 0, 0);
  points.Add(L"2", 10, 0, 0);
  SetUpOn(L"1", L"2", 1.5);
  EXPECT_EQ(mgr->RequireStationSetup(1), 1);
  mgr->Init();  // a second job opened
  EXPECT_EQ(mgr->RequireStationSetup(1), 0);
}

TEST_F(MeasureTest, SetupByAzimuthDrawsARayToTheDrawingEdgeNeverShorterThanTwentyMetres) {
  PNT occ;
  crds_initPnt(&occ);
  occ.E = 100, occ.N = 200, occ.Z = 5;
  map.DrawExtent(300, 150, 50, 180);  // north, south, west, east
  struct Case {
    double az, e, n;
  } cases[] = {
      {90, 180, 200},   // east edge
      {0, 100, 300},    // north edge
      {180, 100, 150},  // south edge
      {270, 50, 200},   // west edge 50 m away
      {45, 180, 280},   // north-east corner
  };
  for (const Case& c : cases) {
    const PNT end = mgr->SetupRayEnd(occ, c.az);
    EXPECT_NEAR(end.E, c.e, 1e-9) << c.az;
    EXPECT_NEAR(end.N, c.n, 1e-9) << c.az;
    EXPECT_EQ(end.Z, 5);
  }
  map.DrawExtent(300, 195, 50, 180);  // 5 m to the edge: 20 m instead
  EXPECT_NEAR(mgr->SetupRayEnd(occ, 180).N, 180, 1e-9);
  TestApp().GetSurveyUtility().SetLengthUnit(2, 0);  // feet: 65.62 ft
  EXPECT_NEAR(200 - mgr->SetupRayEnd(occ, 180).N, 65.6168, 1e-4);
  map.ClearExtent();  // no drawing
  EXPECT_NEAR(mgr->SetupRayEnd(occ, 90).E - 100, 65.6168, 1e-4);
  // Drawn for the setup: points and, without a backsight point, the ray.
  points.Add(L"1", 200, 100, 5);
  mgr->CurrentSetup().SetOccupiedPoint(L"1");
  mgr->CurrentSetup().m_dBacksightAzimuth = 90;
  mgr->DrawSetup(nullptr);
  EXPECT_EQ(map.SetupNames(), std::vector<std::string>{"1"});
  EXPECT_EQ(map.SetupLines(), 1) << "the ray";
}

TEST_F(MeasureTest, NextPointId) {
  for (const char* n : {"18", "19"}) points.Add(CString(n), 0, 0, 0);
  mgr->SetNextPointIdStr(L"17", 0);
  EXPECT_EQ(mgr->GetNextPointIdStr(), L"17");
  points.Add(L"17", 0, 0, 0);
  mgr->SetNextPointIdStr(L"17", 0);  // the name just stored advances it
  EXPECT_EQ(mgr->GetNextPointIdStr(), L"20");
  mgr->SetNextPointIdStr(L"A12", 0);  // not a whole number: unchanged
  EXPECT_EQ(mgr->GetNextPointIdStr(), L"20");
  mgr->SetNextPointIdStr(L"", 0);
  EXPECT_EQ(mgr->GetNextPointIdStr(), L"20");
  TestApp().Settings().alphaNumericIds = 1;
  const CString forty = L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789WXYZ";
  mgr->SetNextPointIdStr(forty, 0);
  EXPECT_EQ(mgr->GetNextPointIdStr(), forty.Left(32));
  mgr->SetNextPointIdStr(L"A9", 0);
  EXPECT_EQ(mgr->GetNextPointIdStr(), L"A9");
  points.Add(L"A9", 0, 0, 0);
  mgr->SetNextPointIdStr(L"A9", 0);
  EXPECT_EQ(mgr->GetNextPointIdStr(), L"A10");
  TestApp().Settings().alphaNumericIds = 0;
  // After a job opens: the first number at or above the range minimum that is free.
  points.Clear();
  for (int i = 1; i <= 50; ++i)
    if (i != 7) points.Add(CString(std::to_wstring(i).c_str()), 0, 0, 0);
  mgr->ResetNextPointId();
  EXPECT_EQ(mgr->GetNextPointIdStr(), L"7");
  points.Clear();
  mgr->ResetNextPointId();
  EXPECT_EQ(mgr->GetNextPointIdStr(), L"1");
  points.Add(L"5", 0, 0, 0);
  points.CloseJob();  // no job: taken without the uniqueness step
  mgr->SetNextPointIdStr(L"5", 0);
  EXPECT_EQ(mgr->GetNextPointIdStr(), L"5");
}

// Station 1 at N 1000, E 2000, Z 100, instrument height 1.5; backsight azimuth 45 with the
// circle reading 10 there; the shot reads 100 / 80 / 50 with target height 1.8; scale 0.9996.
// Azimuth 45 - 10 + 100 = 135; HD = 50 sin 80 = 49.2403876506; V = 50 cos 80 = 8.6824088833;
// E = 2000 + 0.9996 HD sin 135 = 2034.8042847312, N = 1000 + 0.9996 HD cos 135 = 965.1957152688,
// Z = 100 + 1.5 + 8.6824088833 - 1.8 = 108.3824088833.
TEST_F(MeasureTest, SideShotStoresTheHandReducedPointAndAdvancesTheId) {
  points.Add(L"1", 1000, 2000, 100);
  SetUpOn(L"1", L"", 1.5, 10.0, 45.0);
  double scale = 0.9996;
  cogoCalc_setScaleFactor(&scale);
  mgr->SetNextPointIdStr(L"100", 0);
  TestApp().SetLineworkMode(0);
  bar.SetFollow(1);
  TSObservation obs{100.0, 80.0, 50.0, 1.8};
  ASSERT_EQ(mgr->StoreSideShot(obs), 1);
  CgPoint* p = points.Lookup(L"100");
  ASSERT_NE(p, nullptr);
  EXPECT_NEAR(p->getEasting(), 2034.8042847312, 1e-9);
  EXPECT_NEAR(p->getNorthing(), 965.1957152688, 1e-9);
  EXPECT_NEAR(p->getElevation(), 108.3824088833, 1e-9);
  // The job's record: a measured point on the surface.
  ASSERT_NE(points.Record(L"100"), nullptr);
  EXPECT_EQ(static_cast<int>(points.Record(L"100")->getRole()), 1);
  EXPECT_EQ(static_cast<int>(points.Record(L"100")->getDTMAttribute()), 12);
  EXPECT_EQ(mgr->GetNextPointIdStr(), L"101");
  EXPECT_EQ(raw.lines, std::vector<std::wstring>{L"SS 1 100"});
  const auto centred = [&](double n, double e) {
    const auto [tn, te] = map.CameraTarget();
    return std::fabs(tn - n) < 1e-3 && std::fabs(te - e) < 1e-3;
  };
  EXPECT_TRUE(centred(965.1957152688, 2034.8042847312)) << "centred on 100";
  EXPECT_EQ(map.Requested(), 1) << "the map is refreshed after the centring";
  // Without follow the map stays where it is, but still shows the new point.
  bar.SetFollow(0);
  PNT away;
  crds_initPnt(&away);
  away.N = 500, away.E = 1500, away.Z = 0;
  map.View()->CenterOnPnt(&away, 0);
  ASSERT_EQ(mgr->StoreSideShot(obs), 1);
  EXPECT_TRUE(centred(500, 1500));
  EXPECT_EQ(map.Requested(), 2);
  // Through the store dialog (which refreshed the map as it closed) only a followed camera
  // asks again.
  ASSERT_EQ(mgr->StoreObservation(obs, 120, CString()), 1);
  EXPECT_EQ(map.Requested(), 2);
  EXPECT_TRUE(centred(500, 1500));
  bar.SetFollow(1);
  ASSERT_EQ(mgr->StoreObservation(obs, 120, CString()), 1);
  EXPECT_TRUE(centred(965.1957152688, 2034.8042847312));
  EXPECT_EQ(map.Requested(), 3);
}

TEST_F(MeasureTest, SideShotRangeRefusalAndArcLineCommand) {
  points.Add(L"1", 0, 0, 0);
  SetUpOn(L"1", L"", 1.5);
  TestApp().Settings().pointIdRangeMax = 999999;
  mgr->SetNextPointIdStr(L"1000000", 0);
  TSObservation obs{0.0, 90.0, 10.0, 0.0};
  EXPECT_EQ(mgr->StoreSideShot(obs), 0);
  ASSERT_EQ(prompts.Messages().size(), 1u);
  EXPECT_NE(prompts.Messages()[0].Find(L"1000000"), -1);
  EXPECT_TRUE(points.Stored().empty() && raw.lines.empty());
  EXPECT_EQ(mgr->GetNextPointIdStr(), L"1000000");
  // The store dialog checks the range itself: its message, and nothing stored.
  EXPECT_EQ(mgr->StoreObservation(obs, 120, CString()), 0);
  EXPECT_EQ(points.dialogMessages.size(), 1u);
  EXPECT_TRUE(points.Stored().empty());
  // Alphanumeric names skip the check.
  TestApp().Settings().alphaNumericIds = 1;
  mgr->SetNextPointIdStr(L"2000000", 0);
  EXPECT_EQ(mgr->StoreSideShot(obs), 1);
  // An arc through the next point: the point joins the figure, then the line command is 2332.
  mgr->SetNextPointIdStr(L"50", 0);
  TestApp().SetLineworkMode(2334);
  ASSERT_EQ(mgr->StoreSideShot(obs), 1);
  // The job keeps the arc's line command as a line point.
  ASSERT_NE(points.Record(L"50"), nullptr);
  EXPECT_EQ(static_cast<int>(points.Record(L"50")->getPointGeometry()), 2);
  EXPECT_EQ(figures.added, std::vector<int>{2334});
  EXPECT_EQ(figures.current, 7);
  EXPECT_EQ(mgr->GetState()->FigureNumber, 7);
  EXPECT_EQ(host::LineworkMode(), 2332);
}

// Faults mended: without a ready setup (or a reduction) nothing is stored, written or advanced.
TEST_F(MeasureTest, StoresRefuseWithoutAStationSetup) {
  points.Add(L"1", 0, 0, 0);
  mgr->SetNextPointIdStr(L"5", 0);
  TSObservation obs{0.0, 90.0, 10.0, 0.0};
  EXPECT_EQ(mgr->StoreSideShot(obs), 0);
  EXPECT_EQ(mgr->StoreObservation(obs, 120, CString()), 0);
  EXPECT_EQ(prompts.Messages(), (std::vector<CString>{T(25990), T(25990)}));
  EXPECT_TRUE(points.Stored().empty() && points.dialogFlags.empty() && raw.lines.empty());
  EXPECT_EQ(mgr->GetNextPointIdStr(), L"5");
  SetUpOn(L"1", L"", 1.5);
  bar.Stop();  // no total station: no reduction
  EXPECT_EQ(mgr->StoreSideShot(obs), 0);
  EXPECT_TRUE(points.Stored().empty());
}

TEST_F(MeasureTest, StoreObservationRecordsByKindInOrder) {
  points.Add(L"1", 0, 0, 0);
  SetUpOn(L"1", L"", 1.5);
  struct Case {
    int kind;
    unsigned flags;
    std::vector<std::wstring> lines;
  } cases[] = {
      {120, 0x10011, {L"SS 1 10"}},
      {2006, 0x10011, {L"OF 2006", L"SS 1 10"}},
      {2007, 0x10111, {L"OF 2007", L"SS 1 10"}},
      {2009, 0x10111, {L"OF 2009", L"SS 1 10"}},
      {2015, 0x10011, {L"--" + std::wstring(T(25985).GetString()), L"SS 1 10"}},
      {2005, 0x10011, {L"SS 1 10"}},
  };
  for (const Case& c : cases) {
    raw.lines.clear();
    points.dialogFlags.clear();
    TSObservation obs{30.0, 90.0, 10.0, 1.2};
    ASSERT_EQ(mgr->StoreObservation(obs, c.kind, L"10"), 1);
    EXPECT_EQ(raw.lines, c.lines) << c.kind;
    EXPECT_EQ(points.dialogFlags, std::vector<unsigned>{c.flags});
    EXPECT_EQ(mgr->GetState()->LastObsKind, c.kind);
    EXPECT_EQ(mgr->GetState()->LastObs.HorizAngle, 30.0);
  }
  // Cancelled: nothing recorded, the target height left alone.
  double heights[5];
  for (int kind = 1; kind <= 4; ++kind) heights[kind] = t2().GetTargetHeight(kind);
  raw.lines.clear();
  points.dialogAnswer = 2;
  mgr->GetState()->LastObsKind = 0;
  TSObservation obs{30.0, 90.0, 10.0, 1.2};
  EXPECT_EQ(mgr->StoreObservation(obs, 2006, CString()), 0);
  EXPECT_TRUE(raw.lines.empty());
  EXPECT_EQ(mgr->GetState()->LastObsKind, 0);
  for (int kind = 1; kind <= 4; ++kind) EXPECT_EQ(t2().GetTargetHeight(kind), heights[kind]) << kind;
}

// The store dialog offers the traverse key for a shot: its store key stores a side shot, its
// traverse key a traverse shot whose leg is remembered; the target height the surveyor changed
// in it reaches the shot's record and the instrument.
TEST_F(MeasureTest, TraverseShotRemembersTheLegAndTargetHeightChangeReachesTheInstrument) {
  points.Add(L"1", 0, 0, 0);
  SetUpOn(L"1", L"", 1.5, 0.0, 30.0);  // by azimuth: no backsight point
  t2().SetTargetHeight(1.5, 4);
  t2().SetTargetHeight(1.8, 1), t2().SetTargetHeight(1.8, 3);
  t2().SetTargetKind(3);                             // the temporary target in use
  TestApp().GetSurveyUtility().SetLengthUnit(2, 0);  // a feet job
  TSObservation side{40.0, 90.0, 50.0, 1.5};
  ASSERT_EQ(mgr->StoreObservation(side, 120, L"3"), 1);  // the store key: a side shot
  EXPECT_EQ(raw.lines, std::vector<std::wstring>{L"SS 1 3"});
  EXPECT_STREQ(mgr->GetState()->TravForesight.name, L"");
  raw.lines.clear();
  points.dialogAnswer = CXGDialog::kMiddleKey;  // the traverse key
  points.dialogTargetHeight = 5.0;              // the surveyor changed it in the dialog
  TSObservation obs{30.0, 90.0, 100.0, 4.0};
  ASSERT_EQ(mgr->StoreObservation(obs, 120, L"2"), 1);
  EXPECT_EQ(raw.lines, std::vector<std::wstring>{L"TR 1 2"});
  EXPECT_EQ(points.Stored(), (std::vector<CString>{L"3", L"2"}));
  const TSC_STAT& st = *mgr->GetState();
  EXPECT_STREQ(st.TravOccupied.name, L"1");
  EXPECT_STREQ(st.TravForesight.name, L"2");
  EXPECT_STREQ(st.TravSetupBsPnt.name, L"");
  EXPECT_NEAR(st.TravSetupHI, 1.5 / 0.3048, 1e-9);
  EXPECT_EQ(st.TravSetupBsAzimuth, 30.0);
  EXPECT_EQ(st.TravForesightObs.TargetHeight, 5.0);
  EXPECT_EQ(st.LastObs.TargetHeight, 5.0);
  // The new height reached the instrument's current target kind only.
  EXPECT_NEAR(t2().GetTargetHeight(3), 5.0 * 0.3048, 1e-12);
  EXPECT_EQ(t2().GetTargetHeight(1), 1.8);
  EXPECT_EQ(t2().GetTargetHeight(4), 1.5);
}

TEST_F(MeasureTest, BarModesStartOrGoBackToThePersistentMode) {
  // A connected instrument: the setup mode opens the setup.
  SimulatedRobotic robotic;
  ASSERT_TRUE(robotic.Attach(t2()));
  ASSERT_EQ(robotic.Connect(), 1) << t2().LastErrorText() << robotic.Requests();
  for (int mode : {0, 1, 2, 7, 8, 9, 16}) {
    bar.PutInMode(22);  // another mode before
    EXPECT_EQ(mgr->StartMode(mode), 1);
    EXPECT_EQ(bar.Mode(), mode);
  }
  for (int mode : {4}) {
    bar.PutInMode(mode);  // chosen from the bar's menu
    EXPECT_EQ(mgr->StartMode(mode), 0) << mode;
    EXPECT_TRUE(bar.InPersistentMode()) << mode;
  }
  // The plane and line modes open their dialog; cancelling it goes back as well.
  CMeasureDialog::SetScript([](CMeasureDialog& d) { d.Command(IDCANCEL); });
  for (int mode : {10, 11, 12, 13, 14, 19}) {
    bar.PutInMode(mode);
    EXPECT_EQ(mgr->StartMode(mode), 0) << mode;
    EXPECT_TRUE(bar.InPersistentMode()) << mode;
  }
  CMeasureDialog::SetScript(nullptr);
  EXPECT_EQ(mgr->StartMode(18), 1);
  EXPECT_EQ(mgr->setupShown, 1);
}

// The bar's options menu hands its survey choices over by mode and text: each reaches its
// workflow's end or its dialog again; a choice that is not the mode's does nothing.
TEST_F(MeasureTest, BarModeOptionsReachTheirWorkflow) {
  MainFrameHarness frame;
  ASSERT_TRUE(frame.Start());
  struct Stake : StakeOutSeam {
    int ended = 0;
    void EndNavigation() override { ++ended; }
  } stake;
  SetStakeOutSeam(&stake);
  int dialogs = 0;
  CMeasureDialog::SetScript([&](CMeasureDialog& d) {
    ++dialogs;
    d.Command(IDCANCEL);
  });
  struct Case {
    int mode, text, result;
    std::vector<int> resection;
    int measureBarShown, stakeEnded, persistent, messages, dialogs;
  };
  const Case cases[] = {
      {4, 28356, 1, {0}, 0, 0, 0, 0, 0},  // the resection tool off
      {17, 28403, 1, {}, 0, 1, 0, 0, 0},  // stake-out navigation ended
      {28, 28329, 1, {}, 1, 0, 0, 1, 0},  // reference line left: map message cleared
      {21, 28391, 1, {}, 0, 0, 1, 1, 0},  // benchmark, check backsight, check shot and move
      {22, 28395, 1, {}, 0, 0, 1, 1, 0},  //   end their mode without an observation
      {23, 28398, 1, {}, 0, 0, 1, 1, 0},   {24, 28401, 1, {}, 0, 0, 1, 1, 0},
      {11, 28363, 1, {}, 0, 0, -1, -1, 1},  // the line mode's dialog shown again
      {5, 28354, 0, {}, 0, 0, 0, 0, 0},     // a state item, and another mode's choice
      {3, 28363, 0, {}, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    frame.ClearSwitches(), frame->ShowMeasureToolbar(0), map::SetMessage(L"before");
    stake.ended = dialogs = 0;
    bar.PutInMode(c.mode);  // the mode whose option is chosen
    EXPECT_EQ(mgr->ModeOption(c.mode, c.text), c.result) << c.mode;
    EXPECT_EQ(frame.ResectionSwitches(), c.resection) << c.mode;
    EXPECT_EQ(frame.MeasureBarShown(), c.measureBarShown) << c.mode;
    EXPECT_EQ(stake.ended, c.stakeEnded) << c.mode;
    if (c.persistent >= 0) { EXPECT_EQ(bar.InPersistentMode() ? 1 : 0, c.persistent) << c.mode; }
    if (c.messages >= 0) { EXPECT_EQ(map.Message(), c.messages ? CString() : CString(L"before")) << c.mode; }
    EXPECT_EQ(dialogs, c.dialogs) << c.mode;
  }
  CMeasureDialog::SetScript(nullptr);
  frame.Stop();
  SetStakeOutSeam(nullptr);
}

// --- station setup ---------------------------------------------------------------------------------------

TEST_F(MeasureTest, SetupStartsOnlyWithAConnectedInstrumentAndMovesUpATraverse) {
  SimulatedRobotic robotic;
  ASSERT_TRUE(robotic.Attach(t2()));  // on its port, not connected
  mgr->StationSetup(0);
  EXPECT_EQ(prompts.Messages(), std::vector<CString>{T(25944)});
  EXPECT_EQ(mgr->setupShown, 0);
  ASSERT_EQ(robotic.Connect(), 1) << t2().LastErrorText() << robotic.Requests();
  points.Add(L"1", 0, 0, 0);
  points.Add(L"2", 100, 0, 0);
  points.Add(L"3", 100, 100, 0);
  SetUpOn(L"1", L"2", 1.5);
  t2().SetTargetHeight(1.6, 4);
  mgr->StationSetup(0);
  EXPECT_EQ(mgr->setupShown, 1);
  SetupRecord& r = mgr->SetupInProgress();
  EXPECT_EQ(r.m_nKind, 0);
  EXPECT_EQ(r.m_orientate.m_pOccupied, points.Lookup(L"1"));
  EXPECT_EQ(r.m_orientate.m_pBacksight, points.Lookup(L"2"));
  EXPECT_DOUBLE_EQ(r.m_orientate.m_dInstrumentHeight, 1.6);
  // The last traverse shot went from 1 to 3: the next setup proposes 3 with backsight 1.
  wcscpy(mgr->GetState()->TravOccupied.name, L"1");
  wcscpy(mgr->GetState()->TravForesight.name, L"3");
  mgr->StationSetup(0);
  EXPECT_EQ(r.m_orientate.m_pOccupied, points.Lookup(L"3"));
  EXPECT_EQ(r.m_orientate.m_pBacksight, points.Lookup(L"1"));
}

TEST_F(MeasureTest, AcceptedSetupBecomesCurrentAndIsLoggedInOrder) {
  // The instrument locked on the backsight prism; the result dialog sees whether it still is.
  SimulatedRobotic robotic;
  ASSERT_TRUE(robotic.Attach(t2()));
  // The surveyor reads the result a while: the instrument's status poll reports the lock gone.
  struct LockSeen : Manager {
    tw::testing::LineInstrumentSimulator* sim = nullptr;
    T2* t2 = nullptr;
    int lockedAtDialog = -1;
    int RunResultDialog(SetupRecord& r) override {
      lockedAtDialog = sim->Locked() ? 1 : 0;
      for (int i = 0; i < 1000 && t2->PrismLocked() != 0; ++i) {
        tw::PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      return Manager::RunResultDialog(r);
    }
  };
  auto lockSeen = std::make_unique<LockSeen>();
  lockSeen->sim = &robotic.sim;
  lockSeen->t2 = &t2();
  LockSeen& seenLock = *lockSeen;
  mgr = std::move(lockSeen);
  t2().SetTargetHeight(kNull, 4);
  points.Add(L"1", 1000, 1000, 50);
  points.Add(L"2", 1100, 1000, 51);  // 100 m due north, 1 m higher
  mgr->StationSetup(0);
  SetupRecord& r = mgr->SetupInProgress();
  r.m_nKind = 0;
  r.m_orientate.SetOccupiedPoint(L"1");
  r.m_orientate.SetBacksightPoint(L"2");
  r.m_orientate.m_dInstrumentHeight = 1.5;
  mgr->StationSetup(2);
  EXPECT_EQ(bar.Mode(), 18);
  EXPECT_EQ(map.Message(), T(25953));
  mgr->resultAnswers = {1};
  // Backsight 100.02 m away, zenith so that the height difference is +1.0 with target 1.5.
  const double sd = std::hypot(100.02, 1.0);
  TSObservation obs{0.0, std::atan2(100.02, 1.0) / kCalcDegToRad, sd, 1.5};
  robotic.sim.PlaceTarget(obs.HorizAngle, obs.Zenith, sd);
  ASSERT_EQ(robotic.Connect(), 1) << t2().LastErrorText() << robotic.Requests();
  robotic.sim.AimAtTarget(0);
  instrument::SearchPrism();
  ASSERT_TRUE(robotic.sim.Locked()) << robotic.Requests();
  robotic.sim.ClearRequests();
  ASSERT_EQ(mgr->MeasureInMode(18, obs), 1);
  EXPECT_EQ(seenLock.lockedAtDialog, 0) << "the lock goes off for the result dialog";
  EXPECT_EQ(robotic.Count("T30087"), 1) << robotic.Requests();
  EXPECT_NEAR(mgr->seen.m_dComputedDistance, 100.0, 1e-9);
  EXPECT_NEAR(mgr->seen.m_dDistanceResidual, 0.02, 1e-9);
  EXPECT_NEAR(mgr->seen.m_dMeasuredElevation, 51.0, 1e-9);
  EXPECT_NEAR(mgr->seen.m_dElevationResidual, 0.0, 1e-9);
  EXPECT_EQ(mgr->IsStationReady(), 1);
  // Searched again after acceptance: the telescope still on the prism, the lock-on request.
  EXPECT_EQ(robotic.Count("T34083"), 1) << robotic.Requests();
  EXPECT_TRUE(robotic.sim.Locked()) << robotic.Requests();
  EXPECT_EQ(bar.Mode(), 2) << "the default measure mode";
  ASSERT_GE(raw.lines.size(), 7u);
  const std::vector<std::wstring> head(raw.lines.begin(), raw.lines.begin() + 3);
  EXPECT_EQ(head, (std::vector<std::wstring>{L"--" + std::wstring(T(15101).GetString()), L"SETUP 1 2",
                                             L"--" + std::wstring(T(25959).GetString())}));
  EXPECT_EQ(raw.lines[4], L"--" + std::wstring((T(25969) + T(25968)).GetString()));
  EXPECT_EQ(raw.lines[5].rfind(L"--" + std::wstring(T(25970).GetString()), 0), 0u);
  EXPECT_EQ(raw.lines[7].rfind(L"--" + std::wstring(T(25972).GetString()), 0), 0u);
  EXPECT_EQ(t2().GetTargetHeight(4), 1.5) << "the instrument height";
  // A store after it goes from the new station.
  TSObservation shot{90.0, 90.0, 10.0, 1.5};
  mgr->SetNextPointIdStr(L"3", 0);
  ASSERT_EQ(mgr->StoreSideShot(shot), 1);
  EXPECT_NEAR(points.Lookup(L"3")->getEasting(), 1010.0, 1e-9);
  EXPECT_NEAR(points.Lookup(L"3")->getElevation(), 50.0, 1e-9);
}

// A job opened again takes the setup its raw file ends with: ready at once, drawn, the
// instrument told its height, nothing written; a setup on points the job does not hold leaves
// none.
TEST_F(MeasureTest, ARestoredSetupIsCurrentAndReducesTheNextShot) {
  t2().SetTargetHeight(kNull, 4);
  points.Add(L"1", 1000, 1000, 50);
  points.Add(L"2", 1100, 1000, 51);
  const TSObservation bs{10.0, 90.0, 100.0, 1.5};
  EXPECT_EQ(mgr->RestoreSetup(L"1", L"9", 0.0, bs, 1.5), 0) << "backsight not a job point";
  EXPECT_EQ(mgr->RestoreSetup(L"7", L"", 45.0, bs, 1.5), 0) << "occupied point not a job point";
  EXPECT_EQ(mgr->IsStationReady(), 0);
  ASSERT_EQ(mgr->RestoreSetup(L"1", L"2", 0.0, bs, 1.5), 1);
  EXPECT_EQ(mgr->IsStationReady(), 1);
  EXPECT_TRUE(raw.lines.empty()) << "the raw file holds the setup already";
  EXPECT_EQ(map.SetupNames(), (std::vector<std::string>{"1", "2"})) << "the map shows the station";
  EXPECT_EQ(map.SetupLines(), 1) << "and the line to the backsight";
  EXPECT_EQ(t2().GetTargetHeight(4), 1.5) << "the instrument told its height";
  // The circle read 10 on the backsight (due north): a reading of 100 points due east.
  TSObservation shot{100.0, 90.0, 10.0, 1.5};
  mgr->SetNextPointIdStr(L"3", 0);
  ASSERT_EQ(mgr->StoreSideShot(shot), 1);
  EXPECT_NEAR(points.Lookup(L"3")->getNorthing(), 1000.0, 1e-9);
  EXPECT_NEAR(points.Lookup(L"3")->getEasting(), 1010.0, 1e-9);
  EXPECT_NEAR(points.Lookup(L"3")->getElevation(), 50.0, 1e-9);
}

TEST_F(MeasureTest, ResultDialogAnswersCancelAndMeasureAgain) {
  points.Add(L"1", 0, 0, 0);
  mgr->StationSetup(0);
  mgr->SetupInProgress().m_orientate.SetOccupiedPoint(L"1");
  TSObservation obs{0.0, 90.0, kNull, 0.0};
  mgr->resultAnswers = {COrientateResultDlg::kRemeasure};
  mgr->StationSetup(4, nullptr, &obs);
  EXPECT_EQ(bar.Mode(), 18) << "the backsight is measured again";
  EXPECT_EQ(mgr->IsStationReady(), 0);
  mgr->resultAnswers = {2};
  mgr->StationSetup(4, nullptr, &obs);
  EXPECT_EQ(mgr->IsStationReady(), 0);
  EXPECT_TRUE(map.Message().IsEmpty());
}

TEST_F(MeasureTest, RoboticCircleCheckAndFaceTwoBacksight) {
  SimulatedRobotic robotic;
  ASSERT_TRUE(robotic.Attach(t2()));
  ASSERT_EQ(robotic.Connect(), 1) << t2().LastErrorText() << robotic.Requests();
  points.Add(L"1", 0, 0, 0);
  struct Case {
    double reading;
    int applied;
  } cases[] = {{10.019, 1}, {9.981, 1}, {10.02, 0}, {9.98, 0}};
  for (const Case& c : cases) {
    mgr = std::make_unique<Manager>();
    prompts.Clear();
    robotic.sim.Aim(c.reading, 90.0, 50.0);  // where the circle reads when the setup checks it
    SetupRecord& r = mgr->SetupInProgress();
    r.m_nKind = 1;
    r.m_nCircleMode = 0;
    r.m_orientate.SetOccupiedPoint(L"1");
    r.m_orientate.m_dBacksightAzimuth = 45.0;
    r.m_orientate.m_bOriented = r.m_orientate.m_bHeight = 1;
    r.m_orientate.m_backsightObs = TSObservation{10.0, 90.0, kNull, 0.0};
    EXPECT_EQ(mgr->ApplySetup(), c.applied) << c.reading;
    EXPECT_EQ(mgr->IsStationReady(), c.applied);
    if (c.applied) EXPECT_EQ(mgr->CurrentSetup().m_backsightObs.HorizAngle, 45.0);
    else EXPECT_EQ(prompts.Messages(), std::vector<CString>{T(25956)});
  }
  // Demonstration instrument: no circle is read or set.
  TestApp().SetInstType(3);
  robotic.sim.ClearRequests();
  mgr = std::make_unique<Manager>();
  SetupRecord& r = mgr->SetupInProgress();
  r.m_nKind = 1;
  r.m_orientate.SetOccupiedPoint(L"1");
  r.m_orientate.m_bOriented = r.m_orientate.m_bHeight = 1;
  // Measured in face 2: stored as face 1.
  r.m_orientate.m_backsightObs = TSObservation{200.0, 270.0, kNull, 0.0};
  ASSERT_EQ(mgr->ApplySetup(), 1);
  EXPECT_EQ(robotic.Count("ZB1+"), 0) << robotic.Requests();
  EXPECT_EQ(robotic.Count("C32066"), 0) << robotic.Requests();
  EXPECT_DOUBLE_EQ(mgr->CurrentSetup().m_backsightObs.HorizAngle, 20.0);
  EXPECT_DOUBLE_EQ(mgr->CurrentSetup().m_backsightObs.Zenith, 90.0);
  // A setup by azimuth without a measured distance never asks to store the backsight.
  EXPECT_TRUE(prompts.Questions().empty());
}

TEST_F(MeasureTest, ResidualsInFaceTwoAndTheReciprocalObservation) {
  points.Add(L"A", 0, 0, 10);
  points.Add(L"B", 100, 0, 12);
  SetupRecord r;
  r.m_orientate.SetOccupiedPoint(L"A");
  r.m_orientate.SetBacksightPoint(L"B");
  r.m_orientate.m_dInstrumentHeight = 1.5;
  // Angles only, 2 m up over 100 m with target 1.5: zenith atan2(100, 2) in face 1, 360 - that in face 2.
  const double z1 = std::atan2(100.0, 2.0) / kCalcDegToRad;
  for (double z : {z1, 360.0 - z1}) {
    r.m_orientate.m_backsightObs = TSObservation{0.0, z, kNull, 1.5};
    mgr->CheckBacksightResiduals(r);
    EXPECT_NEAR(r.m_dHeightDifference, 2.0, 1e-9) << z;
    EXPECT_NEAR(r.m_dElevationResidual, 0.0, 1e-9) << z;
    EXPECT_EQ(r.m_dComputedDistance, kNull) << "no slope distance";
  }
  // A was the last traverse foresight: the reciprocal observation. Heights cancel to h = 0:
  // a level line, zenith 90 (no division by zero).
  wcscpy(mgr->GetState()->TravForesight.name, L"A");
  mgr->GetState()->TravSetupHI = 1.5;
  mgr->GetState()->TravForesightObs = TSObservation{33.0, 90.0, 100.0, 3.5};
  r.m_orientate.m_backsightObs = TSObservation{0.0, z1, kNull, 1.5};
  mgr->CheckBacksightResiduals(r);
  ASSERT_EQ(r.m_bReciprocalValid, 1);
  EXPECT_NEAR(r.m_reciprocalObs.Zenith, 90.0, 1e-9);
  EXPECT_NEAR(r.m_reciprocalObs.SlopeDist, 100.0, 1e-9);
  EXPECT_EQ(r.m_reciprocalObs.HorizAngle, 33.0);
}

TEST_F(MeasureTest, ResultColoursByTolerance) {
  points.Add(L"A", 0, 0, 10);
  points.Add(L"B", 100, 0, 10);
  SetupRecord r;
  r.m_orientate.SetOccupiedPoint(L"A");
  r.m_orientate.SetBacksightPoint(L"B");
  r.m_dComputedDistance = 100.0;
  struct Case {
    double distanceResidual, elevationResidual;
    bool distanceRed, elevationRed;
  } cases[] = {
      {-0.5, 0.0, true, false},    {0.5, 0.0, true, false},
      {0.09, 0.0, false, false},   {0.0, 0.0096, false, false},  // 20 arc seconds is 0.009696 m at 100 m
      {0.0, -0.0098, false, true}, {0.0, kNull, false, false},
  };
  for (const Case& c : cases) {
    r.m_dDistanceResidual = c.distanceResidual;
    r.m_dElevationResidual = c.elevationResidual;
    const ResidualCheck k = CheckResiduals(r, 0.1, 20.0);
    EXPECT_EQ(k.distanceRed, c.distanceRed) << c.distanceResidual;
    EXPECT_EQ(k.elevationRed, c.elevationRed) << c.elevationResidual;
  }
}

}  // namespace
