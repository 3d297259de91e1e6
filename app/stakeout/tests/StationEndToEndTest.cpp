// End to end on the instrument simulator: a robotic GeoCOM total station on a pseudo-terminal,
// set up on two job points in the survey manager, reached by stake-out through the program's
// station and instrument seams. A job point is staked through the bar: the stake info screen
// turns the telescope to it, the rod is measured and stored, and the stored point and its
// records are read back from the raw file. In robotic mode the start skips the info screen and
// the instrument's tracked readings drive the bar, with the rows on the observation bar's
// stake-out page. On the sample road a station and offset is staked from the alignment screen
// and a slope stake walks a level ground; the cut sheet of both stakes is read back. Tracked
// positions take the program's route through the map's live position.
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/ProgramLandXMLFactory.h"
#include "app/measure/ObservationScreens.h"
#include "app/measure/tests/MeasureDoubles.h"
#include "app/stakeout/AlignStakeDlg.h"
#include "app/stakeout/InstrumentCalls.h"
#include "app/stakeout/StakeDialogs.h"
#include "app/stakeout/StakeSurveyStation.h"
#include "app/stakeout/tests/RoadSections.h"
#include "app/stakeout/HostCalls.h"
#include "app/stakeout/tests/EndToEndFixture.h"
#include "app/totalstation/T2Host.h"
#include "testing/instruments/PortTestClock.h"
#include "testing/PeerTool.h"
#include "testing/ScriptedDialog.h"
#include "testing/instruments/GeoComSimulator.h"
#include "testing/instruments/PseudoTerminal.h"
#include "tools/calc/TsCalc.h"

using namespace stakeout_test;

namespace {

constexpr uint32_t kGeoComRobot = 0x10001;
constexpr double kHi = 1.5;

// The total station's host as the program's: the survey manager's station for reducing tracked
// readings, and the tracked positions handed on to the map's live position from the status
// thread.
class TrackingHost : public T2Host {
 public:
  bool CurrentStation(T2Station& out) override {
    std::lock_guard<std::mutex> g(lock);
    if (!station.Ready()) return false;
    out = station;
    return true;
  }
  // A tracked reading is the bar's observation of the prism, as the program's survey side hands
  // it on while tracking.
  void PostObservation(const TSObservation& current, const TSObservation&) override {
    StkManager* m = manager.load();
    if (!m || !(current.SlopeDist > 0.0)) return;
    TSObservation obs = current;
    obs.TargetHeight = 0.0;
    m->OnObservation(obs);
  }
  void PostLivePosition(double n, double e, double z, double speed, double course, bool) override {
    if (manager.load()) live(n, e, z, speed, course);
    ++positions;
  }
  std::mutex lock;
  T2Station station;
  std::atomic<StkManager*> manager{nullptr};
  std::function<void(double, double, double, double, double)> live;
  std::atomic<int> positions{0};
};

// The roads seam as the program's: the alignment stake screen on the manager.
class ScreenRoads : public StakeRoadsSeam {
 public:
  explicit ScreenRoads(StkManager& m) : m_(m) {}
  int StartAlignmentStake(AlignmentLQ* a, int arg) override { return m_.OpenAlignStakeScreen(a, arg); }

 private:
  StkManager& m_;
};

class StationEndToEnd : public EndToEndStake {
 protected:
  void SetUp() override {
    EndToEndStake::SetUp();
    ASSERT_TRUE(points_.Open());
    survey_ = std::make_unique<SurveyManager>();
    // The survey's next point name, which names the staked points the store dialog stores.
    survey_->SetNextPointIdStr(L"5000", 0);
    ASSERT_TRUE(pty_.ok());
    pty_.MapTo(L"COM9:");
    tracking_.live = [this](double n, double e, double z, double speed, double course) {
      LivePosition(n, e, z, speed, course);
    };
    tracking_.manager = mgr.get();
    t2_.SetHost(&tracking_);
    ASSERT_EQ(t2_.SelectModel(kGeoComRobot), 1);
    T2PortSettings s;
    s.port = 9;
    s.baud = 115200;
    t2_.SetPortSettings(s);
    ASSERT_EQ(t2_.Connect(), 1);
    t2_.SetTargetHeight(0.0, 1);
    SimulatedInstruments::Install(&t2_, nullptr);  // the program's total station
    // The observation bar's read-out, its page following the connected total station.
    screens_.SetPage(1);
    station_.SetObservationBar([this] { return &screens_; }, [this](int on) { screens_.SetStakeMode(on, 0); });
    mgr->SetStation(&station_);
  }
  void TearDown() override {
    tracking_.manager = nullptr;
    t2_.Disconnect();
    mgr->SetRoads(nullptr);
    inst.Install();
    mgr->SetStation(&station);
    survey_.reset();
    points_.Close();
    EndToEndStake::TearDown();
  }

  // The set-up as applied: occupied and backsight job points, the backsight read at 30 degrees
  // on the circle; the total station's host gets the same station.
  void SetUpStation(const PNT& occ, const PNT& bs) {
    points_.Add(occ.name, occ.N, occ.E, occ.Z);
    points_.Add(bs.name, bs.N, bs.E, bs.Z);
    COrientate& o = survey_->CurrentSetup();
    o.SetOccupiedPoint(occ.name);
    o.SetBacksightPoint(bs.name);
    o.m_dInstrumentHeight = kHi;
    o.m_backsightObs = TSObservation{30.0, 90.0, dist(&occ, &bs), 0.0};
    o.m_bOriented = o.m_bBacksight = o.m_bHeight = 1;
    o.UpdateBacksightAzimuth();
    ASSERT_EQ(survey_->IsStationReady(), 1);
    t2_.SetTargetHeight(kHi, 4);  // the instrument height the link reduces tracked readings with
    std::lock_guard<std::mutex> g(tracking_.lock);
    tracking_.station.occupied = occ;
    tracking_.station.backsight = bs;
    tracking_.station.backsightAzimuth = azm(&occ, &bs);
    tracking_.station.backsightHz = 30.0;
    tracking_.station.instrumentHeight = kHi;
    tracking_.station.occupiedSet = tracking_.station.heightSet = tracking_.station.backsightObserved = true;
  }
  // The reading the telescope must show to point at a target from the station.
  static double ReadingTo(const PNT& occ, const PNT& bs, const PNT& target) {
    return std::fmod(30.0 + (azm(&occ, &target) - azm(&occ, &bs)) + 720.0, 360.0);
  }
  // The rod seen by the simulator, measured through the link and reduced from the station.
  PNT MeasureRod(const PNT& occ, const PNT& bs, const PNT& rod, TSObservation* obsOut) {
    TSObservation aim;
    shotcalc_shotToPnt(&aim, 30.0, azm(&occ, &bs), &occ, kHi, 0.0, &rod);
    sim_.Aim(aim.HorizAngle, aim.Zenith, aim.SlopeDist);
    TSObservation obs{};
    EXPECT_EQ(tw::stakeout::instrument::Measure(&obs, 1), 1);
    PNT measured;
    crds_initPnt(&measured);
    EXPECT_EQ(calc_pt(&obs, normang(azm(&occ, &bs) + 180.0), 30.0, &occ, kHi, &measured), 1);
    *obsOut = obs;
    return measured;
  }
  // The stake info screen run for real, closed with OK (it turns the telescope).
  void RunInfoScreenWithOk(int* runs) {
    Bar().runInfoDialog = [this, runs](const CString&, TSObservation& obs, int& turned) {
      ++*runs;
      Scripted<CStakeInfoDlg> dlg(*mgr);
      dlg.m_obs = obs;
      dlg.script = [](Scripted<CStakeInfoDlg>& d) { d.SendMessage(WM_COMMAND, IDOK, 0); };
      const int r = dlg.DoModal();
      obs = dlg.m_obs;
      turned = dlg.m_bTurn;
      return r;
    };
  }
  mt::Points points_;
  std::unique_ptr<SurveyManager> survey_;
  tw::testing::PortTestClock clock_;  // the link's pauses pass at once
  tw::testing::PseudoTerminal pty_;
  tw::testing::GeoComSimulator sim_{pty_};
  TrackingHost tracking_;
  ObservationScreens screens_;
  T2 t2_;
  StakeSurveyStation station_{[this]() -> SurveyManager& { return *survey_; }, [this] { return &t2_; }};
};

}  // namespace

TEST_F(StationEndToEnd, StakeAJobPointTurnMeasureStoreAndReadBack) {
  const PNT occ = Pt(1000.0, 1000.0, 100.0, L"1"), bs = Pt(1200.0, 1100.0, 101.0, L"2");
  points_.Add(L"1", occ.N, occ.E, occ.Z);
  points_.Add(L"2", bs.N, bs.E, bs.Z);
  // The set-up as applied: occupied 1, backsight 2 read at 30 degrees on the circle.
  COrientate& o = survey_->CurrentSetup();
  o.SetOccupiedPoint(L"1");
  o.SetBacksightPoint(L"2");
  o.m_dInstrumentHeight = kHi;
  o.m_backsightObs = TSObservation{30.0, 90.0, 223.6, 0.0};
  o.m_bOriented = o.m_bBacksight = o.m_bHeight = 1;
  o.UpdateBacksightAzimuth();
  ASSERT_EQ(survey_->IsStationReady(), 1);

  UseRawFile(L"\\stake.raw", 2);
  host.textAnswer = 1;  // the report's store key
  AddPoint(L"DP7", 1040.0, 1030.0, 99.25, L"PEG");
  ASSERT_EQ(station_.RequireStationSetup(), 1);
  PNT seen;
  ASSERT_TRUE(station_.OccupiedPnt(&seen));
  EXPECT_EQ(CString(seen.name), L"1");

  // The stake info screen, run for real (not the robotic mode, which follows the prism itself),
  // turns the telescope to the design point.
  S().roboticMode = 0;
  int infoRuns = 0;
  RunInfoScreenWithOk(&infoRuns);
  const PNT design = JobPnt(L"DP7");
  mgr->ActivateStakeBar(1, &design, nullptr, 0, 0, 0, 0);
  ASSERT_EQ(Bar().IsActive(), 1);
  EXPECT_EQ(infoRuns, 1);
  const double bsAz = azm(&occ, &bs), targetAz = azm(&occ, &design);
  const double expectHz = std::fmod(30.0 + (targetAz - bsAz) + 720.0, 360.0);
  EXPECT_NEAR(sim_.Pointed().hz, expectHz, 1e-4);

  // The rod a little beside the design point; the simulator sees it from the station.
  const PNT rod = Pt(1040.012, 1029.991, 99.31);
  TSObservation aim;
  shotcalc_shotToPnt(&aim, 30.0, bsAz, &occ, kHi, 0.0, &rod);
  sim_.Aim(aim.HorizAngle, aim.Zenith, aim.SlopeDist);
  TSObservation obs{};
  ASSERT_EQ(tw::stakeout::instrument::Measure(&obs, 1), 1);
  EXPECT_NEAR(obs.HorizAngle, aim.HorizAngle, 1e-6) << aim.Zenith << " " << obs.Zenith;
  PNT measured;
  ASSERT_EQ(calc_pt(&obs, normang(bsAz + 180.0), 30.0, &occ, kHi, &measured), 1);
  EXPECT_NEAR(measured.N, rod.N, 1e-3);
  EXPECT_NEAR(measured.E, rod.E, 1e-3);
  Bar().GoLive();
  // As the instrument bar hands on a complete shot: the observation, then its point.
  mgr->OnObservation(obs);
  mgr->UpdateNavigation(measured.N, measured.E, measured.Z);
  EXPECT_NEAR(Bar().Nav().position.N, rod.N, 1e-3);
  Bar().StorePoint(Bar().Nav().position);

  // The stored point takes the next name after the design's; the raw file holds the stake.
  ASSERT_EQ(points_.Stored().size(), 1u);
  PNT stored;
  ASSERT_TRUE(JobPoint(points_.Stored()[0], &stored));
  EXPECT_NEAR(stored.N, rod.N, 1e-3);
  EXPECT_NEAR(stored.E, rod.E, 1e-3);
  std::vector<tw::rawdata::RawLine> lines;
  CTDSRaw::ProcessReport report;
  ASSERT_TRUE(tw::rawdata::raw_readFile(L"\\stake.raw", lines, report));
  EXPECT_EQ(report.skipped, 0);
  const tw::rawdata::RawRecord* sk = nullptr;
  for (const auto& l : lines)
    if (l.kind == tw::rawdata::RawLineKind::kRecord && l.record.code == L"SK") sk = &l.record;
  ASSERT_NE(sk, nullptr);
  EXPECT_EQ(sk->Text(L"OP"), L"1");
  EXPECT_EQ(sk->Text(L"FP"), points_.Stored()[0]);
  double v = 0;
  ASSERT_TRUE(sk->Number(L"SD", v));
  EXPECT_NEAR(v, obs.SlopeDist, 5e-4);
}

// Robotic mode with a tracking instrument: the start neither shows the stake info screen nor
// turns the telescope, tracking is switched on, and the status thread's tracked readings of the
// locked prism move the bar; the observation bar shows the bar's rows on its stake-out page.
TEST_F(StationEndToEnd, RoboticStartSkipsTheInfoScreenAndTrackedReadingsDriveTheBar) {
  const PNT occ = Pt(1000.0, 1000.0, 100.0, L"1"), bs = Pt(1200.0, 1100.0, 101.0, L"2");
  SetUpStation(occ, bs);
  UseRawFile(L"\\robot.raw", 2);
  AddPoint(L"DP9", 1040.0, 1030.0, 99.25, L"PEG");
  S().roboticMode = 1;
  S().refMode = 0;
  int infoRuns = 0;
  RunInfoScreenWithOk(&infoRuns);
  const std::size_t before = sim_.Requests().size();
  const PNT design = JobPnt(L"DP9");
  mgr->ActivateStakeBar(1, &design, nullptr, 0, 0, 0, 0);
  ASSERT_EQ(Bar().IsActive(), 1);
  EXPECT_EQ(infoRuns, 0);
  EXPECT_EQ(Bar().Pages(), (std::vector<int>{1, 2}));  // no turn-angle page
  EXPECT_EQ(t2_.TrackingOn(), 1);
  EXPECT_NEAR(Bar().Nav().turnTo.HorizAngle, ReadingTo(occ, bs, design), 1e-9);
  const std::vector<std::string> requests = sim_.Requests();
  for (std::size_t i = before; i < requests.size(); ++i) EXPECT_NE(requests[i].rfind("%R1Q,9027,", 0), 0u);
  EXPECT_EQ(screens_.Page(), 2);
  Bar().GoLive();

  // The prism locked 0.3 m east of the design point and 0.1 m above it.
  const PNT rod = Pt(1040.3, 1030.0, 99.35);
  TSObservation aim;
  shotcalc_shotToPnt(&aim, 30.0, azm(&occ, &bs), &occ, kHi, 0.0, &rod);
  sim_.Aim(aim.HorizAngle, aim.Zenith, aim.SlopeDist);
  t2_.SetLiveUpdate(1);  // the observation bar is shown
  sim_.SetLocked(true);
  const int seen = tracking_.positions;
  for (int i = 0; i < 1000 && tracking_.positions == seen; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_GT(tracking_.positions.load(), seen);
  RunUserInterface();
  EXPECT_NEAR(Bar().Nav().position.E, rod.E, 1e-3);
  EXPECT_NEAR(Bar().Nav().position.N, rod.N, 1e-3);
  EXPECT_NEAR(Bar().Nav().distance, 0.3, 1e-3);
  EXPECT_NEAR(Bar().Nav().cutFill, 0.1, 1e-3);

  // The read-out's stake-out screen holds the bar's rows: north within the tolerance (green),
  // east outside it (red).
  const ObservationScreens::Shown shown = screens_.TakeForDisplay();
  const StakeRows rows = Bar().ComputeDeltas();
  EXPECT_EQ(shown.page, 2);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(shown.screen.caption[i], rows.caption[i]);
    EXPECT_EQ(shown.screen.value[i], rows.value[i]);
  }
  EXPECT_EQ(shown.screen.value[1], L"0.300m");
  EXPECT_EQ(shown.screen.colour[0], 0x8000u);
  EXPECT_EQ(shown.screen.colour[1], 255u);
  EXPECT_TRUE(Bar().RowsText().IsEmpty());  // the bar leaves the rows to the read-out

  // Stored: the stake record carries the tracked shot of the prism.
  host.textAnswer = 1;
  Bar().StorePoint(Bar().Nav().position);
  ASSERT_EQ(points_.Stored().size(), 1u);
  const std::vector<tw::rawdata::RawRecord> sk = Records(L"\\robot.raw", L"SK");
  ASSERT_EQ(sk.size(), 1u);
  double sd = 0;
  ASSERT_TRUE(sk[0].Number(L"SD", sd));
  EXPECT_NEAR(sd, aim.SlopeDist, 5e-4);
  Bar().EndNavigation();
  EXPECT_EQ(screens_.Page(), 1);
}

// The sample road (its first tangent runs at 30 degrees from 5000 E, 4500 N) with sections at 100
// and 120 (level 20.5 at 3.5 right). A station and offset is staked from the alignment screen:
// the info screen turns the telescope, the rod is measured and stored, and the stake ends back
// on the screen. A slope stake from the same section point then walks a level ground to its
// catch point. The cut sheet of both stakes is read by Python's csv module and GDAL.
TEST_F(StationEndToEnd, RoadStationOffsetAndSlopeStakeFromTheAlignmentScreen) {
  AlignmentLQ* road = ImportSampleRoad(doc());
  ASSERT_NE(road, nullptr);
  const wchar_t* section = L"-5 20 -3.5 20.5 0 21 3.5 20.5 5 19";
  AddDesignSections(road, {{100.0, section}, {120.0, section}});
  const double a0 = 30.0 * M_PI / 180.0;
  auto at = [&](double station, double offset, double z) {
    return Pt(5000.0 + station * std::sin(a0) + offset * std::cos(a0),
              4500.0 + station * std::cos(a0) - offset * std::sin(a0), z);
  };
  const PNT occ = Pt(5080.0, 4560.0, 20.0, L"S1"), bs = Pt(5080.0, 4700.0, 20.0, L"S2");
  SetUpStation(occ, bs);

  UseRawFile(L"\\road.raw", 2);
  host.textAnswer = 1;  // the report's store key
  ScreenRoads roads(*mgr);
  mgr->SetRoads(&roads);
  S().roboticMode = 0;
  int infoRuns = 0;
  RunInfoScreenWithOk(&infoRuns);

  // The screen opens on the first section; a typed 3.5 selects its point 3.5 right.
  ASSERT_EQ(mgr->StakeAlignmentStation(road, 1), 1);
  CAlignStakeDlg* dlg = mgr->AlignStakeScreen();
  ASSERT_NE(dlg, nullptr);
  EXPECT_DOUBLE_EQ(dlg->Calc().station, 100.0);
  dlg->SetDlgItemText(CAlignStakeDlg::kSectionOffset, L"3.5");
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(CAlignStakeDlg::kSectionOffset, EN_KILLFOCUS), 0);
  EXPECT_NEAR(dlg->Calc().designElev, 20.5, 1e-9);
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(CAlignStakeDlg::kStakePoint, BN_CLICKED), 0);
  ASSERT_EQ(Bar().IsActive(), 1);
  const PNT target = at(100.0, 3.5, 20.5);
  EXPECT_NEAR(Bar().Nav().target.E, target.E, 1e-3);
  EXPECT_NEAR(Bar().Nav().target.N, target.N, 1e-3);
  EXPECT_EQ(infoRuns, 1);
  EXPECT_NEAR(sim_.Pointed().hz, ReadingTo(occ, bs, target), 1e-4);

  // The rod 0.2 before the station and 0.1 further right, 0.3 above the design: the station and
  // offset page tells the surveyor to go 0.2 ahead and 0.1 left, with a cut of 0.3.
  Bar().GoLive();
  Bar().Nav().page = 4;
  TSObservation obs;
  PNT measured = MeasureRod(occ, bs, at(99.8, 3.6, 20.8), &obs);
  mgr->OnObservation(obs);
  mgr->UpdateNavigation(measured.N, measured.E, measured.Z);
  EXPECT_NEAR(Bar().Nav().cutFill, 0.3, 1e-3);
  ObservationScreens::Shown shown = screens_.TakeForDisplay();
  EXPECT_EQ(shown.screen.caption[0], Caption(24710));
  EXPECT_EQ(shown.screen.value[0], L"0.200m");
  EXPECT_EQ(shown.screen.caption[1], Caption(24688));
  EXPECT_EQ(shown.screen.value[1], L"0.100m");
  // Storing ends the stake and goes back to the screen, on the same station and offset.
  Bar().StorePoint(Bar().Nav().position);
  ASSERT_EQ(points_.Stored().size(), 1u);
  EXPECT_FALSE(Bar().IsActive());
  dlg = mgr->AlignStakeScreen();
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(dlg->IsWindowVisible());
  EXPECT_DOUBLE_EQ(dlg->Calc().station, 100.0);
  EXPECT_DOUBLE_EQ(dlg->Calc().stakeOffset, 3.5);
  EXPECT_EQ(dlg->Calc().side, -1.0);  // the side is not remembered

  // A slope stake from the section point 3.5 right (the hinge, at 20.5), cut slope 2:1, over a
  // level ground 1.0 above the hinge: the catch point lies 2.0 beyond the hinge on the normal.
  // The extra offset of 1.0 does not apply to a slope stake.
  dlg->SetDlgItemText(CAlignStakeDlg::kSectionOffset, L"3.5");
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(CAlignStakeDlg::kSectionOffset, EN_KILLFOCUS), 0);
  dlg->SetDlgItemText(CAlignStakeDlg::kExtraOffset, L"1.0");
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(CAlignStakeDlg::kExtraOffset, EN_KILLFOCUS), 0);
  S().cutSlope = 2.0;
  S().fillSlope = 3.0;
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(CAlignStakeDlg::kSlopeStake, BN_CLICKED), 0);
  ASSERT_EQ(Bar().IsActive(), 1);
  EXPECT_EQ(Bar().Nav().slopeStaking, 1);
  Bar().GoLive();
  for (double off : {8.0, 6.5, 5.7}) {
    const PNT walk = at(100.0, off, 21.5);
    mgr->UpdateNavigation(walk.N, walk.E, walk.Z);
    double s = 0, o = 0;
    ASSERT_TRUE(road->getStationOffset(&s, &o, &Bar().Nav().target, 0)) << off;
    EXPECT_NEAR(s, 100.0, 1e-3) << off;
    EXPECT_NEAR(o, 5.5, 1e-3) << off;
  }
  measured = MeasureRod(occ, bs, at(100.0, 5.5, 21.5), &obs);
  mgr->OnObservation(obs);
  mgr->UpdateNavigation(measured.N, measured.E, measured.Z);
  EXPECT_NEAR(Bar().Nav().cutFill, 0.0, 2e-3);
  // Storing the catch point offers the offset stake: the section offset (3.5) beyond the catch
  // point, at the catch point's elevation.
  prompts.otherwise = 1;
  Bar().StorePoint(Bar().Nav().position);
  ASSERT_EQ(points_.Stored().size(), 2u);
  ASSERT_EQ(prompts.Questions().size(), 1u);
  EXPECT_EQ(prompts.Questions()[0], Caption(24673));
  const TSC_STAKE slope = rawFile.State().Stake;
  EXPECT_EQ(slope.Kind, 2014);
  EXPECT_DOUBLE_EQ(slope.Offset, 3.5);
  EXPECT_NEAR(slope.DistToHinge, 2.0, 2e-3);  // horizontal
  EXPECT_NEAR(slope.HeightAboveHinge, 1.0, 2e-3);
  EXPECT_NEAR(slope.HeightAboveCentre, 0.5, 2e-3);  // against the centre line at 21.0
  ASSERT_EQ(Bar().IsActive(), 1);
  EXPECT_EQ(Bar().Mode(), StakeNavState::kPoint);
  EXPECT_EQ(Bar().OffsetStakePending(), 1);
  EXPECT_EQ(CString(Bar().Nav().target.name), Caption(24675));
  const PNT offsetStake = at(100.0, 9.0, 21.5);
  EXPECT_NEAR(Bar().Nav().target.E, offsetStake.E, 2e-3);
  EXPECT_NEAR(Bar().Nav().target.N, offsetStake.N, 2e-3);
  EXPECT_NEAR(Bar().Nav().target.Z, 21.5, 2e-3);
  Bar().GoLive();
  measured = MeasureRod(occ, bs, at(100.0, 9.0, 21.5), &obs);
  mgr->OnObservation(obs);
  mgr->UpdateNavigation(measured.N, measured.E, measured.Z);
  EXPECT_NEAR(Bar().Nav().distance, 0.0, 2e-3);
  Bar().StorePoint(Bar().Nav().position);
  ASSERT_EQ(points_.Stored().size(), 3u);
  EXPECT_EQ(prompts.Questions().size(), 1u);  // an offset stake offers no further one
  EXPECT_EQ(rawFile.State().Stake.Kind, 2014);
  EXPECT_NEAR(rawFile.State().Stake.DistToCentreline, 9.0, 2e-3);
  // Ending the offset stake goes back to the alignment screen (mode 0), on the station with the
  // section offset as the stake offset and the extra offset kept.
  EXPECT_FALSE(Bar().IsActive());
  EXPECT_EQ(Bar().OffsetStakePending(), 0);
  dlg = mgr->AlignStakeScreen();
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(dlg->IsWindowVisible());
  EXPECT_DOUBLE_EQ(dlg->Calc().station, 100.0);
  EXPECT_DOUBLE_EQ(dlg->Calc().stakeOffset, 3.5);
  EXPECT_DOUBLE_EQ(dlg->Calc().extraOffset, 1.0);

  // The cut sheet: one row per stake with its station and its offset as staked (the offset
  // stake's record carries neither), read by Python's csv module and GDAL.
  ASSERT_EQ(Records(L"\\road.raw", L"SK").size(), 3u);
  ASSERT_EQ(tw::stakeout::host::MakeCutSheet(L"\\cut.csv", 1), 1);
  const std::string csv = root_ + "/cut.csv";
  EXPECT_EQ(tw::testing::RunTool("/usr/bin/python3 -c \"import csv,sys; r=list(csv.DictReader(open(sys.argv[1],"
                                 "newline=''))); print(len(r), [x['Station'] for x in r], r[0]['Offset'])\" " +
                                 csv),
            "3 ['100.000', '100.000', ''] 3.600\n");  // the offset as staked
  EXPECT_NE(tw::testing::RunTool("ogrinfo -ro -so -al " + csv).find("Feature Count: 3"), std::string::npos);
}
