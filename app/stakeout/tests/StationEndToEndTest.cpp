// End to end on the instrument simulator: a robotic GeoCOM total station on a pseudo-terminal,
// set up on two job points in the survey manager, reached by stake-out through the program's
// station and instrument seams. A job point is staked through the bar: the stake info screen
// turns the telescope to it, the rod is measured and stored, and the stored point and its
// records are read back from the raw file.
#include <cmath>

#include "app/measure/tests/MeasureDoubles.h"
#include "app/rawdata/RawReader.h"
#include "app/rawdata/tests/FakeRawHost.h"
#include "app/stakeout/StakeDialogs.h"
#include "app/stakeout/StakeProgram.h"
#include "app/stakeout/StakeSurveyStation.h"
#include "app/stakeout/tests/StakeTestSupport.h"
#include "platform/system/DevicePath.h"
#include "testing/ScriptedDialog.h"
#include "testing/TempDeviceRoot.h"
#include "testing/instruments/GeoComSimulator.h"
#include "testing/instruments/PseudoTerminal.h"
#include "tools/calc/TsCalc.h"

using namespace stakeout_test;

namespace {

constexpr uint32_t kGeoComRobot = 0x10001;
constexpr double kHi = 1.5;

class StationEndToEnd : public StakeTest {
 protected:
  void SetUp() override {
    StakeTest::SetUp();
    root_ = tw::testing::MakeTempFolder().string();
    ASSERT_FALSE(root_.empty());
    tw::SetDeviceRoot(root_);
    tw::measure::SetJobPointsSeam(&points_);
    survey_ = std::make_unique<SurveyManager>();
    ASSERT_TRUE(pty_.ok());
    pty_.MapTo(L"COM9:");
    ASSERT_EQ(t2_.SelectModel(kGeoComRobot), 1);
    T2PortSettings s;
    s.port = 9;
    s.baud = 115200;
    t2_.SetPortSettings(s);
    ASSERT_EQ(t2_.Connect(), 1);
    t2_.SetTargetHeight(0.0, 1);
    mgr->SetInstrument(instrument_.get());
    mgr->SetStation(&station_);
  }
  void TearDown() override {
    t2_.Disconnect();
    mgr->SetInstrument(&inst);
    mgr->SetStation(&station);
    survey_.reset();
    tw::measure::SetJobPointsSeam(nullptr);
    StakeTest::TearDown();
    tw::SetDeviceRoot("");
    std::filesystem::remove_all(root_);
  }

  std::string root_;
  mt::Points points_;
  std::unique_ptr<SurveyManager> survey_;
  tw::testing::PseudoTerminal pty_;
  tw::testing::GeoComSimulator sim_{pty_};
  T2 t2_;
  std::unique_ptr<StakeInstrumentSeam> instrument_ = MakeStakeInstrument([this] { return &t2_; }, nullptr);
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

  tw::rawdata::testing::FakeRawHost rawHost;
  CTDSRaw raw(&rawHost);
  raw.SetFilePath(L"\\stake.raw");
  RawFileHost fileHost(raw);
  fileHost.instType = 2;
  fileHost.textAnswer = 1;  // the report's store key
  fileHost.AddPoint(L"DP7", 1040.0, 1030.0, 99.25, L"PEG");
  mgr->SetHost(&fileHost);
  ASSERT_EQ(station_.RequireStationSetup(), 1);
  PNT seen;
  ASSERT_TRUE(station_.OccupiedPnt(&seen));
  EXPECT_EQ(CString(seen.name), L"1");

  // The stake info screen, run for real (not the robotic mode, which follows the prism itself),, turns the telescope to the design point.
  S().roboticMode = 0;
  int infoRuns = 0;
  Bar().runInfoDialog = [&](const CString&, TSObservation& obs, int& turned) {
    ++infoRuns;
    Scripted<CStakeInfoDlg> dlg(*mgr);
    dlg.m_obs = obs;
    dlg.script = [](Scripted<CStakeInfoDlg>& d) { d.SendMessage(WM_COMMAND, IDOK, 0); };
    const int r = dlg.DoModal();
    obs = dlg.m_obs;
    turned = dlg.m_bTurn;
    return r;
  };
  const PNT design = fileHost.points["DP7"];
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
  ASSERT_EQ(instrument_->Measure(&obs, 1), 1);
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
  ASSERT_EQ(fileHost.stored.size(), 1u);
  EXPECT_NEAR(fileHost.stored[0].N, rod.N, 1e-3);
  EXPECT_NEAR(fileHost.stored[0].E, rod.E, 1e-3);
  std::vector<tw::rawdata::RawLine> lines;
  CTDSRaw::ProcessReport report;
  ASSERT_TRUE(tw::rawdata::raw_readFile(L"\\stake.raw", lines, report));
  EXPECT_EQ(report.skipped, 0);
  const tw::rawdata::RawRecord* sk = nullptr;
  for (const auto& l : lines)
    if (l.kind == tw::rawdata::RawLineKind::kRecord && l.record.code == L"SK") sk = &l.record;
  ASSERT_NE(sk, nullptr);
  EXPECT_EQ(sk->Text(L"OP"), L"1");
  EXPECT_EQ(sk->Text(L"FP"), CString(fileHost.stored[0].name));
  double v = 0;
  ASSERT_TRUE(sk->Number(L"SD", v));
  EXPECT_NEAR(v, obs.SlopeDist, 5e-4);
  mgr->SetHost(&host);
}
