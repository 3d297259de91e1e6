// End to end on the instrument simulator: a GeoCOM total station on a pseudo-terminal is
// connected through the instrument selection, set up on two job points, and measures in modes
// 1 and 2. The stored points are checked against the targets the simulator was told to
// observe and against an independent reduction; the raw file, written by the real raw-file
// writers, is read back record by record through the raw file's own reader.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "app/measure/InstProfDlg.h"
#include "app/measure/MeasureProgram.h"
#include "app/measure/tests/MeasureDoubles.h"
#include "app/measure/tests/ScriptedRuns.h"
#include "app/measure/tests/SimulatedRobotic.h"
#include "app/rawdata/RawReader.h"
#include "app/rawdata/TDSRaw.h"
#include "platform/system/DevicePath.h"
#include "testing/TempDeviceRoot.h"
#include "testing/instruments/PortTestClock.h"
#include "testing/instruments/GeoComSimulator.h"
#include "testing/instruments/PseudoTerminal.h"

using namespace mt;

namespace {

constexpr uint32_t kFlexLine = 0x10010;
constexpr double kHi = 1.5, kTh = 1.5;

// What the instrument on station s, with its circle reading 0 towards grid north, sees of p.
void Aim(tw::testing::GeoComSimulator& sim, const Xyz& s, const Xyz& p) {
  const Sight t = SightOf(s, p, kHi, kTh);
  sim.Aim(t.hz, t.zenith, t.slope);
}

// The raw file's host: the instrument height, and for the re-processing the job's points (read
// from the test's job, re-stored points kept apart) and the survey state.
struct RawHostHi : tw::rawdata::RawHost {
  Points* job = nullptr;
  TSC_STAT* state = nullptr;
  std::map<CString, PNT> restored;
  double InstrumentHeight() override { return kHi; }
  TSC_STAT* State() override { return state; }
  bool GetPoint(const CString& name, PNT& out) override {
    CgPoint* p = job->Lookup(name);
    if (!p) return false;
    job->GetPnt(p, &out);
    return true;
  }
  bool StorePoint(const PNT& pnt) override {
    restored[CString(pnt.name)] = pnt;
    return true;
  }
};

class EndToEnd : public MeasureTest {
 protected:
  void SetUp() override {
    MeasureTest::SetUp();
    root_ = tw::testing::MakeTempFolder().string();
    ASSERT_FALSE(root_.empty());
    tw::SetDeviceRoot(root_);
    raw_.SetFilePath(L"\\job.raw");
    SetRawFileSeam(&rawSeam_);
    ASSERT_TRUE(OnPseudoTerminal(t2(), pty_, 9, kFlexLine));
    t2().SetTargetHeight(0.0, 1);
    levelKeys_.Start();
    rawHost_.job = &points;
    rawHost_.state = mgr->GetState();
  }
  void TearDown() override {
    t2().Disconnect();
    levelKeys_.Stop();
    MeasureTest::TearDown();
    tw::SetDeviceRoot("");
    std::filesystem::remove_all(root_);
  }
  TSObservation MeasureOn(const Xyz& station, const Xyz& target) {
    Aim(sim_, station, target);
    TSObservation obs{};
    EXPECT_EQ(t2().Measure(obs, 1), 1);
    obs.TargetHeight = kTh;
    return obs;
  }
  std::string root_;
  RawHostHi rawHost_;
  CTDSRaw raw_{&rawHost_};
  TDSRawSeam rawSeam_{[this] { return &raw_; }};
  tw::testing::PortTestClock clock_;  // the link's pauses pass at once
  tw::testing::PseudoTerminal pty_;
  tw::testing::GeoComSimulator sim_{pty_};
  LevelKeys levelKeys_;  // the level window of each connection closed
};

TEST_F(EndToEnd, ConnectSetUpOnTwoPointsAndMeasureInModesOneAndTwo) {
  const Xyz s1{1000.0, 1000.0, 100.0}, s2{1100.0, 1000.0, 101.0};
  const Xyz targets[2] = {{1050.0, 1030.0, 99.2}, {980.0, 960.0, 102.7}};
  points.Add(L"1", s1.n, s1.e, s1.z);
  points.Add(L"2", s2.n, s2.e, s2.z);
  TestApp().SetInstType(2);
  ASSERT_EQ(CInstProfDlg::Connect(1), 1);
  ASSERT_EQ(CInstProfDlg::IsConnected(), 1);

  // Setup: station 1, backsight on 2, then the backsight measured and the result accepted.
  ASSERT_EQ(mgr->StartMode(18), 1);
  ASSERT_EQ(mgr->setupShown, 1);
  SetupRecord& r = mgr->SetupInProgress();
  r.m_nKind = 0;
  r.m_orientate.SetOccupiedPoint(L"1");
  r.m_orientate.SetBacksightPoint(L"2");
  r.m_orientate.m_dInstrumentHeight = kHi;
  mgr->StationSetup(2);
  ASSERT_EQ(bar.Mode(), 18);
  TSObservation bs = MeasureOn(s1, s2);
  mgr->resultAnswers = {1};
  ASSERT_EQ(mgr->MeasureInMode(18, bs), 1);
  EXPECT_NEAR(mgr->seen.m_dDistanceResidual, 0.0, 0.002);
  EXPECT_NEAR(mgr->seen.m_dElevationResidual, 0.0, 0.002);
  ASSERT_EQ(mgr->IsStationReady(), 1);

  // Mode 1 stores target 0 as 3; mode 2 target 1 through the store dialog as 4.
  mgr->SetNextPointIdStr(L"3", 0);
  TSObservation o1 = MeasureOn(s1, targets[0]);
  ASSERT_EQ(mgr->MeasureInMode(1, o1), 1);
  TSObservation o2 = MeasureOn(s1, targets[1]);
  ASSERT_EQ(mgr->MeasureInMode(2, o2), 1);
  const TSObservation* obs[2] = {&o1, &o2};
  const wchar_t* names[2] = {L"3", L"4"};
  for (int i = 0; i < 2; ++i) {
    CgPoint* p = points.Lookup(names[i]);
    ASSERT_NE(p, nullptr) << i;
    EXPECT_NEAR(p->getNorthing(), targets[i].n, 0.002);
    EXPECT_NEAR(p->getEasting(), targets[i].e, 0.002);
    EXPECT_NEAR(p->getElevation(), targets[i].z, 0.002);
    // An independent reduction of the measured observation (backsight azimuth 0 at reading
    // of the backsight).
    const TSObservation& o = *obs[i];
    const double a = (o.HorizAngle - bs.HorizAngle) * kCalcDegToRad, z = o.Zenith * kCalcDegToRad;
    EXPECT_NEAR(p->getNorthing(), s1.n + o.SlopeDist * std::sin(z) * std::cos(a), 1e-9);
    EXPECT_NEAR(p->getEasting(), s1.e + o.SlopeDist * std::sin(z) * std::sin(a), 1e-9);
    EXPECT_NEAR(p->getElevation(), s1.z + kHi + o.SlopeDist * std::cos(z) - kTh, 1e-9);
  }

  // The raw file read back through the raw file's own reader: the setup note, LS, OC, BK, BR,
  // the setup notes, then the two side shots.
  std::vector<tw::rawdata::RawLine> lines;
  CTDSRaw::ProcessReport report;
  ASSERT_TRUE(tw::rawdata::raw_readFile(raw_.GetFilePath(), lines, report));
  EXPECT_EQ(report.skipped, 0);
  std::vector<std::wstring> codes;
  for (const auto& l : lines)
    codes.push_back(l.kind == tw::rawdata::RawLineKind::kRecord ? std::wstring(l.record.code.GetString()) : L"--");
  const std::vector<std::wstring> head(codes.begin(), codes.begin() + 5);
  EXPECT_EQ(head, (std::vector<std::wstring>{L"--", L"LS", L"OC", L"BK", L"BR"}));
  EXPECT_EQ(lines[0].text, L"--" + T(15101));
  const std::vector<std::wstring> tail(codes.end() - 2, codes.end());
  EXPECT_EQ(tail, (std::vector<std::wstring>{L"SS", L"SS"}));
  for (std::size_t i = 5; i + 2 < codes.size(); ++i) EXPECT_EQ(codes[i], L"--") << i;
  const auto& ss = lines[lines.size() - 2].record;
  EXPECT_EQ(ss.Text(L"OP"), L"1");
  EXPECT_EQ(ss.Text(L"FP"), L"3");
  double sd = 0;
  ASSERT_TRUE(ss.Number(L"SD", sd));
  EXPECT_NEAR(sd, o1.SlopeDist, 5e-5);
  // Re-processing the file (mode 3) recomputes the two points from the written records: the same
  // points to the written precision (angles to 0.1 arc second, distances to 0.1 mm).
  ASSERT_EQ(raw_.ProcessFile(CTDSRaw::kRecompute, CString(), 0), 1);
  for (const wchar_t* name : names) {
    ASSERT_TRUE(rawHost_.restored.count(name)) << name;
    const PNT& again = rawHost_.restored[name];
    CgPoint* p = points.Lookup(name);
    EXPECT_NEAR(again.N, p->getNorthing(), 5e-4) << name;
    EXPECT_NEAR(again.E, p->getEasting(), 5e-4) << name;
    EXPECT_NEAR(again.Z, p->getElevation(), 5e-4) << name;
  }
  CInstProfDlg::Connect(0);
  EXPECT_EQ(t2().IsConnected(), 0);
}

// Applying a setup on a robotic instrument sets its circle: to the backsight azimuth (mode 0) or
// to zero (mode 1). The simulator's circle then reads that value, and side shots reduce from it.
TEST_F(EndToEnd, ApplyingTheSetupSetsTheInstrumentsCircle) {
  const Xyz s1{1000.0, 1000.0, 100.0}, s2{1100.0, 1200.0, 101.0}, target{1020.0, 950.0, 99.0};
  const double bsAzimuth = std::atan2(200.0, 100.0) / kCalcDegToRad;
  points.Add(L"1", s1.n, s1.e, s1.z);
  points.Add(L"2", s2.n, s2.e, s2.z);
  TestApp().SetInstType(2);
  ASSERT_EQ(CInstProfDlg::Connect(1), 1);
  ASSERT_EQ(instrument::CanSetHorizontalAngle(), 1);
  for (int mode : {0, 1}) {
    ASSERT_EQ(mgr->StartMode(18), 1);
    SetupRecord& r = mgr->SetupInProgress();
    r.m_nKind = 0;
    r.m_nCircleMode = mode;
    r.m_orientate.SetOccupiedPoint(L"1");
    r.m_orientate.SetBacksightPoint(L"2");
    r.m_orientate.UpdateBacksightAzimuth();  // as the setup dialog's OK leaves it
    r.m_orientate.m_dInstrumentHeight = kHi;
    mgr->StationSetup(2);
    // The circle reads 10 degrees on the backsight before the setup.
    const double hd = std::hypot(100.0, 200.0), dv = (s2.z + kTh) - (s1.z + kHi);
    sim_.Aim(10.0, std::atan2(hd, dv) / kCalcDegToRad, std::hypot(hd, dv));
    TSObservation bs{};
    ASSERT_EQ(t2().Measure(bs, 1), 1);
    bs.TargetHeight = kTh;
    mgr->resultAnswers = {1};
    ASSERT_EQ(mgr->MeasureInMode(18, bs), 1);
    ASSERT_EQ(mgr->IsStationReady(), 1) << mode;
    const double expected = mode == 0 ? bsAzimuth : 0.0;
    TSObservation now{};
    ASSERT_EQ(t2().ReadAngles(now), 1);
    // The angle crosses the link as radians to six places.
    EXPECT_NEAR(now.HorizAngle, expected, 1e-4) << "the instrument's circle, mode " << mode;
    EXPECT_NEAR(mgr->CurrentSetup().m_backsightObs.HorizAngle, expected, 1e-6) << mode;
    // A side shot with the circle as set: the circle reads the azimuth less the backsight's.
    const double dn = target.n - s1.n, de = target.e - s1.e, tv = (target.z + kTh) - (s1.z + kHi);
    const double th = std::hypot(dn, de);
    double hz = std::atan2(de, dn) / kCalcDegToRad - bsAzimuth + expected;
    if (hz < 0) hz += 360.0;
    sim_.Aim(hz, std::atan2(th, tv) / kCalcDegToRad, std::hypot(th, tv));
    TSObservation shot{};
    ASSERT_EQ(t2().Measure(shot, 1), 1);
    shot.TargetHeight = kTh;
    const CString name = mode == 0 ? L"10" : L"11";
    mgr->SetNextPointIdStr(name, 0);
    ASSERT_EQ(mgr->MeasureInMode(1, shot), 1);
    CgPoint* p = points.Lookup(name);
    ASSERT_NE(p, nullptr);
    EXPECT_NEAR(p->getNorthing(), target.n, 0.002) << mode;
    EXPECT_NEAR(p->getEasting(), target.e, 0.002) << mode;
    EXPECT_NEAR(p->getElevation(), target.z, 0.002) << mode;
  }
  CInstProfDlg::Connect(0);
}

}  // namespace
