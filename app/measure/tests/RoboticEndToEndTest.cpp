// On the robotic instrument simulator, with the real raw file where the run needs one:
// - the check backsight turns the telescope back to the backsight, whose servo lands a little
//   off, and the prism search (its mode put to 32 for the search only) brings it onto the prism;
// - a traverse of three set-ups moved up with the move-instrument steps (the instrument carried
//   and reconnected, the first connection refused), each leg stored with the store dialog's
//   traverse key, closed by a shot onto a known point, its closure and compass adjustment, the
//   job and the raw file agreeing after a re-computation.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <deque>
#include <functional>
#include <initializer_list>

#include "app/measure/CheckDlgs.h"
#include "app/measure/MeasureProgram.h"
#include "app/measure/TravCloseDlg.h"
#include "app/measure/TravDefineDlg.h"
#include "app/measure/tests/JobRawHost.h"
#include "app/measure/tests/RoboticRun.h"
#include "app/rawdata/RawReader.h"
#include "testing/TempDeviceRoot.h"

using namespace mt;

namespace {

constexpr double kHi = 1.55, kTh = 1.8;
constexpr double kArcSecond = 1.0 / 3600.0;

class RoboticEndToEnd : public RoboticRun {
 protected:
  void Stand(const Xyz& at, std::initializer_list<Xyz> targets, double circle, double edm = 0.0) {
    RoboticRun::Stand(at, targets, circle, kHi, kTh, edm);
  }
};

TEST_F(RoboticEndToEnd, CheckBacksightTurnsBackAndSearchesOntoTheBacksight) {
  const Xyz station{1000.0, 1000.0, 100.0}, backsight{1100.0, 1000.0, 101.0}, other{1050.0, 1030.0, 99.2};
  points.Add(L"1", station.n, station.e, station.z);
  points.Add(L"2", backsight.n, backsight.e, backsight.z);
  Stand(station, {backsight, other}, 47.25);
  sim_.SetTurnError(0.05, -0.03);  // the servo lands 3' off
  ASSERT_EQ(t2().Connect(), 1) << t2().LastErrorText() << Requests();
  SetSearchMode(4096);

  sim_.AimAtTarget(0);
  const TSObservation bsObs = Measure(kTh);
  SetUpOn(L"1", L"2", kHi, bsObs.HorizAngle, 0.0);
  mgr->CurrentSetup().m_backsightObs = bsObs;
  sim_.AimAtTarget(1);  // measuring elsewhere since

  prompts.answers = {1};  // turn to the backsight
  ASSERT_EQ(mgr->StartMode(22), 1);
  EXPECT_TRUE(prompts.Questions().back() == T(15103));
  const auto p = sim_.Pointed();
  EXPECT_NEAR(std::remainder(p.hz - bsObs.HorizAngle, 360.0), 0.0, kArcSecond);
  EXPECT_NEAR(p.zenith, bsObs.Zenith, kArcSecond);
  EXPECT_EQ(sim_.Searches(), 1);
  EXPECT_TRUE(sim_.Locked());
  EXPECT_EQ(t2().CurrentProfile().search.mode, 4096);  // searched with 32, then put back
  EXPECT_EQ(bar.Mode(), 22);
  EXPECT_TRUE(map.Message() == T(25999));

  // The backsight measured again: no difference to the stored reading or the coordinates.
  CString difference, distances[2];
  Drive();
  steps.push_back([&](CMeasureDialog& d) {
    auto& c = static_cast<CDlgCheckBs&>(d);
    difference = c.TextOf(CDlgCheckBs::kDifference);
    distances[0] = c.TextOf(CDlgCheckBs::kComputedDist);
    distances[1] = c.TextOf(CDlgCheckBs::kNewDist);
    d.Command(IDCANCEL);
  });
  TSObservation again = Measure(kTh);
  ASSERT_EQ(mgr->MeasureInMode(22, again), 1);
  EXPECT_TRUE(steps.empty());
  EXPECT_TRUE(difference == host::FormatAngle(0.0)) << difference.GetString();
  EXPECT_TRUE(distances[0] == distances[1]) << distances[0].GetString() << " " << distances[1].GetString();
  EXPECT_EQ(raw.Count(L"--" + std::wstring((T(21167) + T(21163)).GetString())), 1);
}

// Measuring the backsight drops the prism lock (the setup searches again afterwards), except on
// the remote-control link (radio connection 3), whose instrument keeps its lock.
TEST_F(RoboticEndToEnd, TheBacksightShotDropsTheLockUnlessOnTheRemoteControlLink) {
  const Xyz station{1000.0, 1000.0, 100.0}, backsight{1100.0, 1000.0, 101.0};
  Stand(station, {backsight}, 0.0);
  ASSERT_EQ(t2().Connect(), 1) << t2().LastErrorText() << Requests();
  sim_.AimAtTarget(0);
  instrument::SearchPrism();
  ASSERT_TRUE(sim_.Locked()) << Requests();
  ASSERT_EQ(instrument::PrismLocked(), 1);
  // The remote-control link first: the lock it keeps is there for the direct link's shot.
  for (const int link : {3, 1}) {
    SCOPED_TRACE(link);
    structProfileT2 profile = t2().CurrentProfile();
    profile.radioConnection = link;  // set once connected: the link itself stays direct
    t2().SetCurrentProfile(profile);
    mgr->PrepareBacksightShot();
    EXPECT_EQ(sim_.Locked(), link == 3);
    EXPECT_EQ(mgr->LockMemory(), link == 3 ? 0 : 1);
  }
}

// The rounds' choice of target picks the prism constant of the next reading.
TEST_F(RoboticEndToEnd, ThePrismTargetPicksTheConstantOfTheNextReading) {
  structProfileT2 profile = t2().CurrentProfile();
  profile.prismOffsetFS = 0.01, profile.prismOffsetBS = -0.03;
  t2().SetCurrentProfile(profile);
  instrument::SetPrismTarget(2);
  EXPECT_DOUBLE_EQ(t2().GetPrismOffset(4), -0.03);
  instrument::SetPrismTarget(1);
  EXPECT_DOUBLE_EQ(t2().GetPrismOffset(4), 0.01);
}

// The traverse writes through the real raw file.
class TraverseRun : public RoboticEndToEnd {
 protected:
  void SetUp() override {
    RoboticEndToEnd::SetUp();
    folder_ = tw::testing::MakeTempFolder();
    tds_.SetFilePath(CString((folder_ / "job.rw5").wstring().c_str()));
    rawHost_.hi = kHi;
    SetRawFileSeam(&seam_);
  }
  void TearDown() override {
    RoboticEndToEnd::TearDown();
    std::filesystem::remove_all(folder_);
  }
  PNT Job(const wchar_t* name) {
    PNT p;
    crds_initPnt(&p);
    CgPoint* c = points.Lookup(name);
    EXPECT_NE(c, nullptr) << CString(name).GetString();
    if (c) points.GetPnt(c, &p);
    return p;
  }
  // The setup in progress finished: its height, the backsight measured and the result taken.
  void FinishSetup(const wchar_t* occupied, const wchar_t* backsight) {
    SetupRecord& r = mgr->SetupInProgress();
    ASSERT_TRUE(r.m_orientate.GetOccupiedPnt() && r.m_orientate.GetBacksightPnt());
    EXPECT_STREQ(r.m_orientate.GetOccupiedPnt()->name, occupied);
    EXPECT_STREQ(r.m_orientate.GetBacksightPnt()->name, backsight);
    r.m_orientate.m_dInstrumentHeight = kHi;
    r.m_orientate.UpdateBacksightAzimuth();  // as the setup dialog shows it
    mgr->StationSetup(2);
    sim_.AimAtTarget(0);
    TSObservation bs = Measure(kTh);
    mgr->resultAnswers = {1};
    ASSERT_EQ(mgr->MeasureInMode(18, bs), 1);
    ASSERT_EQ(mgr->IsStationReady(), 1);
    EXPECT_NEAR(sim_.Pointed().hz, 0.0, kArcSecond);  // the circle set to zero on the backsight
  }
  // Mode 24: the next station measured and stored as a traverse shot, the instrument carried
  // there and reconnected (answering no one the first time when `refused`), the setup on it
  // started with the old station as backsight.
  void MoveUp(bool refused) {
    prompts.answers = {1};  // move the instrument?
    ASSERT_EQ(mgr->StartMode(24), 1);
    EXPECT_EQ(bar.Mode(), 24);
    sim_.AimAtTarget(1);
    TSObservation fs = Measure(kTh);
    using Fault = tw::testing::LineInstrumentSimulator::Fault;
    int tries = 0;
    prompts.onQuestion = [&](const CString& text) {
      if (text == T(26004) && refused) sim_.SetFault(Fault::Silent);  // carried, not yet listening
      if (text == T(26005)) ++tries, sim_.SetFault(Fault::None);
    };
    // Stored: go on; carried: reconnect; (no answer: try again;) set up on it.
    prompts.answers = refused ? std::deque<int>{1, 1, 1, 1} : std::deque<int>{1, 1, 1};
    points.dialogAnswer = CXGDialog::kMiddleKey;  // stored with the traverse key
    ASSERT_EQ(mgr->MeasureInMode(24, fs), 1);
    points.dialogAnswer = 1;
    mgr->SetNextPointIdStr(mgr->GetNextPointIdStr(), 0);  // the store dialog moves the next name on
    prompts.onQuestion = nullptr;
    EXPECT_TRUE(prompts.answers.empty());
    EXPECT_EQ(tries, refused ? 1 : 0);
    EXPECT_EQ(t2().IsConnected(), 1);
  }
  std::filesystem::path folder_;
  JobRawHost rawHost_{mgr, points};
  CTDSRaw tds_{&rawHost_};
  TDSRawSeam seam_{[this] { return &tds_; }};
};

TEST_F(TraverseRun, ThreeSetupsMovedUpCloseOnAKnownPointAndAdjust) {
  const Xyz back{1000.0, 900.0, 99.0}, start{1000.0, 1000.0, 100.0}, p1{1080.0, 1050.0, 101.2},
      p2{1150.0, 1130.0, 102.5}, known{1260.0, 1150.0, 101.9};
  constexpr double kEdm = 0.004;  // every distance read 4 mm long: the traverse misses the end
  points.Add(L"2", back.n, back.e, back.z);
  points.Add(L"1", start.n, start.e, start.z);
  points.Add(L"9", known.n, known.e, known.z);
  ASSERT_EQ(t2().Connect(), 1) << t2().LastErrorText() << Requests();
  mgr->SetNextPointIdStr(L"101", 0);

  // Set up on 1 with backsight 2.
  Stand(start, {back, p1}, 123.4, kEdm);
  ASSERT_EQ(mgr->StartMode(18), 1);
  SetupRecord& r = mgr->SetupInProgress();
  r.m_nKind = 0;
  r.m_orientate.SetOccupiedPoint(L"1");
  r.m_orientate.SetBacksightPoint(L"2");
  FinishSetup(L"1", L"2");

  // Moved up to 101: the instrument answers no one on the first connection after the carry.
  MoveUp(true);
  Stand(p1, {start, p2}, 301.7, kEdm);
  FinishSetup(L"101", L"1");

  // Moved up to 102, then the closing shot onto the known point 9, stored as 103.
  MoveUp(false);
  Stand(p2, {p1, known}, 15.05, kEdm);
  FinishSetup(L"102", L"101");
  sim_.AimAtTarget(1);
  TSObservation closing = Measure(kTh);
  points.dialogAnswer = CXGDialog::kMiddleKey;
  ASSERT_EQ(mgr->MeasureInMode(2, closing), 1);
  points.dialogAnswer = 1;

  // What the traverse must show: each leg read kEdm long along its own line of sight.
  const Xyz chain[4] = {start, p1, p2, known};
  double missN = 0, missE = 0, missZ = 0, length = 0;
  for (int i = 0; i < 3; ++i) {
    const Sight t = SightOf(chain[i], chain[i + 1], kHi, kTh);
    const double z = t.zenith * kCalcDegToRad, az = t.hz * kCalcDegToRad;
    missN += kEdm * std::sin(z) * std::cos(az);
    missE += kEdm * std::sin(z) * std::sin(az);
    missZ += kEdm * std::cos(z);
    length += (t.slope + kEdm) * std::sin(z);
  }
  const PNT end = Job(L"103");
  EXPECT_NEAR(end.N - known.n, missN, 3e-4);
  EXPECT_NEAR(end.E - known.e, missE, 3e-4);
  EXPECT_NEAR(end.Z - known.z, missZ, 3e-4);
  EXPECT_EQ(points.Stored(), (std::vector<CString>{L"101", L"102", L"103"}));

  // The definition re-reads the raw file: 2 the start backsight, 1, 101 and 102 the stations;
  // the closing point found near the last foresight; closing method 1 (foresight on 9).
  CTravDefineDlg& def = *mgr->GetTravDefineDlg();
  def.Prepare();
  TSC_STAT& st = *mgr->GetState();
  EXPECT_STREQ(st.TravOccupied.name, L"102");
  EXPECT_STREQ(st.TravForesight.name, L"103");
  EXPECT_STREQ(st.TravClosingPoint.name, L"9");
  def.SetClosingMethod(1);
  CTravCloseDlg close(def);
  close.Start();
  std::vector<int> kinds;
  std::vector<std::wstring> names;
  for (auto& rec : def.GetStations()) kinds.push_back(rec->kind), names.push_back(rec->point.name);
  EXPECT_EQ(kinds, (std::vector<int>{0, 1, 2, 2, 3}));
  EXPECT_EQ(names, (std::vector<std::wstring>{L"2", L"1", L"101", L"102", L"103"}));
  EXPECT_EQ(st.TravLegCount, 3);
  EXPECT_NEAR(st.TravLength, length, 1e-3);
  EXPECT_NEAR(close.m_dMisclosure, std::hypot(missN, missE), 3e-4);
  EXPECT_NEAR(close.m_dElevation, -missZ, 3e-4);

  // The compass rule by hand from the stored stations, then the adjustment through the raw file.
  const PNT before[4] = {Job(L"1"), Job(L"101"), Job(L"102"), Job(L"103")};
  double legs[4] = {0, 0, 0, 0};
  for (int i = 1; i < 4; ++i)
    legs[i] = legs[i - 1] + std::hypot(before[i].N - before[i - 1].N, before[i].E - before[i - 1].E);
  ASSERT_EQ(close.CompassAdjust(0), 1);
  const wchar_t* adjusted[3] = {L"101", L"102", L"103"};
  for (int i = 0; i < 3; ++i) {
    const double share = legs[i + 1] / legs[3];
    const PNT a = Job(adjusted[i]);
    EXPECT_NEAR(a.N, before[i + 1].N + (known.n - before[3].N) * share, 1e-4) << i;
    EXPECT_NEAR(a.E, before[i + 1].E + (known.e - before[3].E) * share, 1e-4) << i;
    EXPECT_NEAR(a.Z, before[i + 1].Z, 1e-4) << i;  // the compass rule leaves heights
  }
  EXPECT_NEAR(close.m_dMisclosure, 0.0, 1e-4);
  EXPECT_LT(std::hypot(Job(L"101").N - p1.n, Job(L"101").E - p1.e), std::hypot(before[1].N - p1.n, before[1].E - p1.e));

  // The job and the raw file agree: a re-computation of the whole file changes no station.
  PNT kept[3];
  for (int i = 0; i < 3; ++i) kept[i] = Job(adjusted[i]);
  ASSERT_EQ(tds_.ProcessFile(CTDSRaw::kRecompute, CString(), 0), 1);
  for (int i = 0; i < 3; ++i) {
    const PNT a = Job(adjusted[i]);
    EXPECT_NEAR(a.N, kept[i].N, 1e-4) << i;
    EXPECT_NEAR(a.E, kept[i].E, 1e-4) << i;
    EXPECT_NEAR(a.Z, kept[i].Z, 1e-4) << i;
  }

  // The raw file read back: three set-ups, each on the last station with the one before as
  // backsight, and the three traverse shots.
  std::vector<tw::rawdata::RawLine> lines;
  CTDSRaw::ProcessReport report;
  ASSERT_TRUE(tw::rawdata::raw_readFile(tds_.GetFilePath(), lines, report));
  std::vector<std::wstring> setups, shots;
  for (const auto& l : lines) {
    if (l.kind != tw::rawdata::RawLineKind::kRecord) continue;
    const auto& rec = l.record;
    if (rec.code == L"BK")
      setups.push_back(std::wstring(rec.Text(L"OP").GetString()) + L"<" + rec.Text(L"BP").GetString());
    if (rec.code == L"SS" || rec.code == L"TR")
      shots.push_back(std::wstring(rec.code.GetString()) + L" " + rec.Text(L"OP").GetString() + L">" +
                      rec.Text(L"FP").GetString());
  }
  EXPECT_EQ(setups, (std::vector<std::wstring>{L"1<2", L"101<1", L"102<101"}));
  EXPECT_EQ(shots, (std::vector<std::wstring>{L"TR 1>101", L"TR 101>102", L"TR 102>103"}));
}

}  // namespace
