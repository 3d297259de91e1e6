// The traverse: its station list, the nearest-point search, the closure and the three
// adjustments on small fixtures; the published traverse written through the real raw-file
// writers, re-read and adjusted; a real raw file without a traverse; the reciprocal step.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "app/measure/MeasureProgram.h"
#include "app/measure/Resection.h"
#include "app/measure/TravCloseDlg.h"
#include "app/measure/TravDefineDlg.h"
#include "app/measure/tests/JobRawHost.h"
#include "app/measure/tests/MainFrameHarness.h"
#include "app/measure/tests/MeasureDoubles.h"
#include "app/measure/tests/WorkedData.h"
#include "app/rawdata/TDSRaw.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "testing/TempDeviceRoot.h"

using namespace mt;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSecond = 1.0 / 3600.0;

PNT Pnt(const wchar_t* name, double n, double e, double z = 0.0) {
  PNT p;
  crds_initPnt(&p);
  std::wcsncpy(p.name, name, 32);
  p.N = n, p.E = e, p.Z = z;
  return p;
}

class TraverseTest : public MeasureTest {
 protected:
  void SetUp() override {
    TestApp().GetSurveyUtility().SetLengthUnit(1, 0);
    TestApp().GetSurveyUtility().m_nAngleUnit = 6;
    MeasureTest::SetUp();
  }
  CTravDefineDlg& Define() { return *mgr->GetTravDefineDlg(); }
  TSC_STAT& St() { return *mgr->GetState(); }
  std::vector<int> Kinds() {
    std::vector<int> k;
    for (auto& r : Define().GetStations()) k.push_back(r->kind);
    return k;
  }
  // A list as the re-reading leaves it: start (with its backsight) and the traverse stations,
  // each a job point; the last one is the occupied end, the foresight beyond it the last shot.
  void Build(const std::vector<PNT>& stations, const PNT* backsight, const PNT& lastForesight) {
    for (const PNT& p : stations) points.Add(p.name, p.N, p.E, p.Z);
    if (backsight) points.Add(backsight->name, backsight->N, backsight->E, backsight->Z);
    points.Add(lastForesight.name, lastForesight.N, lastForesight.E, lastForesight.Z);
    Define().StartFromSetup(stations[0], backsight);
    for (size_t i = 1; i < stations.size(); ++i) Define().AddStation(stations[i], nullptr, 2);
    St().TravOccupied = stations.back();
    St().TravForesight = lastForesight;
  }
};

TEST_F(TraverseTest, NearestPointSkipsItselfKeepsTheLimitAndTakesTheNearer) {
  const PNT start = Pnt(L"S", 100.0, 100.0);
  struct Case {
    std::vector<PNT> others;
    double limit;
    const wchar_t* expected;  // empty: none
  } cases[] = {
      {{Pnt(L"S", 100.0, 100.0), Pnt(L"A", 103.0, 100.0)}, 3.0, L"A"},  // itself skipped, exactly 3 m kept
      {{Pnt(L"B", 100.0, 103.0001)}, 3.0, L""},                         // just beyond
      {{Pnt(L"A", 103.0, 100.0), Pnt(L"D", 100.0, 101.0)}, 3.0, L"D"},  // the nearer
      {{}, 3.0, L""},
      {{Pnt(L"F", 100.0, 109.0)}, 3.0 / 0.3048, L"F"},  // 3 m in a feet job is 9.84 ft
  };
  for (const Case& c : cases) {
    points.Clear();
    for (const PNT& p : c.others) points.Add(p.name, p.N, p.E, p.Z);
    PNT r;
    EXPECT_EQ(CTravDefineDlg::FindNearestPoint(&r, &start, c.limit), &r);
    EXPECT_STREQ(r.name, c.expected);
    if (!*c.expected) EXPECT_FALSE(crds_xyDefined(&r));
  }
}

TEST_F(TraverseTest, StartingAndResettingTheTraverse) {
  // With and without a backsight point.
  Define().StartFromSetup(Pnt(L"1", 0, 0), nullptr);
  EXPECT_EQ(Kinds(), (std::vector<int>{1}));
  const PNT bs = Pnt(L"9", 100, 0);
  Define().StartFromSetup(Pnt(L"1", 0, 0), &bs);
  EXPECT_EQ(Kinds(), (std::vector<int>{0, 1}));
  EXPECT_STREQ(St().TravStart.name, L"1");
  // The current setup must be ready with its backsight.
  Define().StartFromCurrentSetup();
  EXPECT_TRUE(Kinds().empty());
  // The closing records are cleared by the first reset only.
  St().TravClosingStation = Pnt(L"7", 1, 1);
  Define().ResetTraverseState();
  EXPECT_FALSE(TravIsPresent(St().TravClosingStation));
  St().TravClosingStation = Pnt(L"7", 1, 1);
  St().TravForesight = Pnt(L"8", 2, 2);
  Define().ResetTraverseState();
  EXPECT_TRUE(TravIsPresent(St().TravClosingStation));
  EXPECT_FALSE(TravIsPresent(St().TravForesight));
}

TEST_F(TraverseTest, ClosingRecordAddedOncePerComputationAndOneSetupHasNoLegs) {
  const PNT bs = Pnt(L"B", 0, -100);
  Build({Pnt(L"S", 0, 0), Pnt(L"P1", 100, 0), Pnt(L"E", 200, 0)}, &bs, Pnt(L"F", 300, 0.01));
  points.Add(L"K", 200.02, 0.0, 0.0);
  points.Add(L"C", 300.0, 0.0, 0.0);
  St().TravClosingStation = Pnt(L"K", 200.02, 0.0);
  St().TravClosingPoint = Pnt(L"C", 300.0, 0.0);
  St().TravRefAzimuth = 0.0;
  St().TravClosingKind = 4;
  CTravCloseDlg close(Define());
  close.Start();
  close.ComputeClosure();
  EXPECT_EQ(Kinds(), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(St().TravLegCount, 2);
  EXPECT_NEAR(St().TravLength, 200.0, 1e-9);
  // Method 0: the end station against the closing station.
  EXPECT_STREQ(close.m_pKnown->name, L"K");
  EXPECT_STREQ(close.m_pComputed->name, L"E");
  EXPECT_NEAR(close.m_dMisclosure, 0.02, 1e-9);
  EXPECT_TRUE(close.TextOf(CTravCloseDlg::kHorizontalPrecision) == L"1:10000");
  // A closing direction 0.5" off shows as 0.
  St().TravRefAzimuth = azm(&St().TravOccupied, &St().TravForesight) - 0.5 * kSecond;
  close.ComputeClosure();
  EXPECT_EQ(close.m_dAngular, 0.0);
  EXPECT_EQ(Kinds(), (std::vector<int>{0, 1, 2, 3, 4}));

  // Method 1 with a known station but no closing point: no closing.
  St().TravClosingKind = 5;
  crds_initPnt(&St().TravClosingPoint);
  close.Start();
  EXPECT_FALSE(close.m_bClosingDefined);
  EXPECT_TRUE(close.TextOf(CTravCloseDlg::kLinear) == T(25860));
  EXPECT_EQ(close.CompassAdjust(0), 0);

  // One setup: the start backsight and start station only.
  Define().StartFromSetup(Pnt(L"S", 0, 0), &bs);
  close.ComputeClosure();
  EXPECT_EQ(Kinds(), (std::vector<int>{0, 1}));
  EXPECT_EQ(St().TravLegCount, 0);
}

TEST_F(TraverseTest, AngularMisclosureOfEightSecondsTurnsTheLegsByTwoFourAndSix) {
  // Start backsight, start, two traverse stations, end station and the closing backsight.
  const PNT bs = Pnt(L"B", -100, 0);
  Build({Pnt(L"S", 0, 0), Pnt(L"P1", 100, 20), Pnt(L"P2", 190, 90), Pnt(L"E", 300, 120)}, &bs, Pnt(L"F", 400, 200));
  points.Add(L"K", 300.0, 120.0, 0.0);
  points.Add(L"C", 400.0, 200.0, 0.0);
  St().TravClosingStation = Pnt(L"K", 300.0, 120.0);
  St().TravClosingPoint = Pnt(L"C", 400.0, 200.0);
  St().TravClosingKind = 4;
  St().TravRefAzimuth = azm(&St().TravOccupied, &St().TravForesight) - 8.0 * kSecond;
  CTravCloseDlg close(Define());
  close.Start();
  EXPECT_NEAR(close.m_dAngular, 8.0 * kSecond, 1e-9);
  // The original legs.
  std::vector<PNT> before;
  for (auto& r : Define().GetStations()) before.push_back(r->point);
  ASSERT_EQ(close.AngularAdjust(0), 1);
  ASSERT_EQ(raw.adjusted.size(), 4u);  // P1, P2, E and the closing backsight
  PNT prevBefore = before[1], prevAfter = before[1];
  const double turns[3] = {-2.0, -4.0, -6.0};
  for (int i = 0; i < 3; ++i) {
    const double turned = difazm(azm(&prevBefore, &before[2 + i]), azm(&prevAfter, &raw.adjusted[i]));
    EXPECT_NEAR(turned / kSecond, turns[i], 1e-6) << i;
    EXPECT_NEAR(dist(&prevAfter, &raw.adjusted[i]), dist(&prevBefore, &before[2 + i]), 1e-9);
    prevBefore = before[2 + i], prevAfter = raw.adjusted[i];
  }
  EXPECT_NEAR(difazm(St().TravRefAzimuth, azm(&raw.adjusted[2], &raw.adjusted[3])), 0.0, 1e-9);
  // The job was asked to recompute; it could not, so the list stays as adjusted.
  EXPECT_EQ(raw.processed, (std::vector<int>{3}));
  EXPECT_NEAR(Define().GetStations()[2]->point.N, raw.adjusted[0].N, 1e-12);
}

TEST_F(TraverseTest, CompassRuleOnThePublishedFourCourseTraverse) {
  // A -> B -> C -> D -> back near A, latitudes and departures as published.
  const double lat[4] = {19.451, -37.457, -35.294, 53.585}, dep[4] = {78.012, 27.214, -63.672, -41.865};
  std::vector<PNT> st{Pnt(L"A", 1000.0, 1000.0, 10.0)};
  const wchar_t* names[4] = {L"B", L"C", L"D", L"A2"};
  PNT p = st[0];
  for (int i = 0; i < 4; ++i) {
    p = Pnt(names[i], p.N + lat[i], p.E + dep[i], 10.0 + i + 1);
    if (i < 3) st.push_back(p);
  }
  Build(st, nullptr, p);
  St().TravClosingPoint = st[0];
  St().TravClosingKind = 5;  // a foresight onto A
  CTravCloseDlg close(Define());
  close.Start();
  EXPECT_TRUE(close.m_bClosingDefined);
  EXPECT_FALSE(close.m_bClosingStationKnown);
  EXPECT_TRUE(close.TextOf(CTravCloseDlg::kAngular) == T(25864));
  EXPECT_EQ(St().TravLegCount, 4);
  EXPECT_NEAR(St().TravLength, 267.50, 0.01);
  ASSERT_EQ(close.CompassAdjust(0), 1);
  ASSERT_EQ(raw.adjusted.size(), 4u);
  EXPECT_NEAR(raw.adjusted[0].N - 1000.0, 19.3653, 0.0005);
  EXPECT_NEAR(raw.adjusted[0].E - 1000.0, 78.1055, 0.0005);
  // The end closes on A; the compass rule leaves elevations as they were.
  EXPECT_NEAR(raw.adjusted[3].N, 1000.0, 1e-9);
  EXPECT_NEAR(raw.adjusted[3].E, 1000.0, 1e-9);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(raw.adjusted[i].Z, 10.0 + i + 1);
  // The elevation adjustment leaves northing and easting.
  raw.adjusted.clear();
  ASSERT_EQ(close.ElevationAdjust(0), 1);
  ASSERT_EQ(raw.adjusted.size(), 4u);
  EXPECT_NEAR(raw.adjusted[3].Z, 10.0, 1e-9);
  EXPECT_NEAR(raw.adjusted[0].N - 1000.0, 19.451, 1e-9);
  // Declined: nothing written.
  raw.lines.clear();
  EXPECT_EQ(close.CompassAdjust(1), 0);
  EXPECT_TRUE(raw.lines.empty());
}

TEST_F(TraverseTest, ReciprocalStepWritesFourRecordsAndHalvesTheResidualOnlyAfterAStore) {
  points.Add(L"10", 1000.0, 1000.0, 50.0);
  points.Add(L"11", 1100.0, 1000.0, 51.0);
  points.Add(L"9", 900.0, 1000.0, 49.0);
  PNT o, f, b;
  points.GetPnt(points.Lookup(L"10"), &o);
  points.GetPnt(points.Lookup(L"11"), &f);
  points.GetPnt(points.Lookup(L"9"), &b);
  St().TravOccupied = o, St().TravForesight = f, St().TravSetupBsPnt = b;
  St().TravSetupBsAzimuth = 180.0;
  St().TravSetupBsObs = TSObservation{0.0, 90.0, 100.0, 1.5};
  St().TravSetupHI = 1.5;
  SetupRecord r;
  r.m_reciprocalObs = TSObservation{180.0, 89.9, 100.0, 1.5};
  r.m_dElevationResidual = 0.02;
  points.SetControl(L"11", true);  // the foresight is a control point: its store is refused
  EXPECT_EQ(mgr->ReciprocateTraverse(r), 0);
  EXPECT_TRUE(raw.lines.empty());
  EXPECT_EQ(r.m_dElevationResidual, 0.02);
  points.SetControl(L"11", false);
  EXPECT_EQ(mgr->ReciprocateTraverse(r), 1);
  ASSERT_EQ(raw.lines.size(), 4u);
  EXPECT_TRUE(raw.lines[0] == L"--" + std::wstring(T(15102).GetString()));
  EXPECT_TRUE(raw.lines[1] == L"LS! 1.500 1.500");
  EXPECT_TRUE(raw.lines[2] == L"BK1 10 9");
  EXPECT_TRUE(raw.lines[3] == L"TR 10 11");
  EXPECT_EQ(r.m_dElevationResidual, 0.01);
  // Without the previous station nothing happens.
  crds_initPnt(&St().TravOccupied);
  EXPECT_EQ(mgr->ReciprocateTraverse(r), 0);
  EXPECT_EQ(raw.lines.size(), 4u);
}

// --- the real raw file ------------------------------------------------------------------------------------

class RawTraverseTest : public TraverseTest {
 protected:
  void SetUp() override {
    TraverseTest::SetUp();
    folder_ = tw::testing::MakeTempFolder();
    tds_.SetFilePath(CString((folder_ / "job.rw5").wstring().c_str()));
    SetRawFileSeam(&seam_);
  }
  void TearDown() override {
    SetRawFileSeam(nullptr);
    std::filesystem::remove_all(folder_);
    TraverseTest::TearDown();
  }
  std::filesystem::path folder_;
  JobRawHost host_{mgr, points};
  CTDSRaw tds_{&host_};
  TDSRawSeam seam_{[this] { return &tds_; }};
};

TEST_F(RawTraverseTest, PublishedTraverseClosesAndAdjustsNearThePublishedStations) {
  const std::string dir = std::string(TW_SHARED_DATA_DIR) + "/worked/";
  for (auto& g : ReadGroups(dir + "test1.coo"))
    if (g.count(37) && g.count(38))
      points.Add(CString(std::wstring(g[5].begin(), g[5].end()).c_str()), std::stod(g[37]), std::stod(g[38]),
                 g.count(39) ? std::stod(g[39]) : 0.0);
  points.Add(L"5002", 2590.110, 90587.628, 138.80);  // the published closing station
  // 5001 from the six directions of its first setup.
  struct Sight {
    std::string station, target;
    double hz, zenith, hd, ht;
  };
  std::vector<Sight> sights;
  std::string station;
  int setup5001 = 0;
  for (auto& g : ReadGroups(dir + "test1.geo")) {
    if (g.count(2)) {
      station = g[2];
      if (station == "5001") ++setup5001;
      continue;
    }
    if (!g.count(5) || !g.count(7)) continue;
    sights.push_back({station + (station == "5001" ? std::to_string(setup5001) : ""), g[5],
                      std::stod(g[7]) * 180.0 / kPi, g.count(8) ? std::stod(g[8]) * 180.0 / kPi : 90.0,
                      g.count(11) ? std::stod(g[11]) : 0.0, g.count(6) ? std::stod(g[6]) : 0.0});
  }
  tw::measure::CResection res;
  for (const Sight& s : sights) {
    if (s.station != "50011") continue;
    CgPoint* k = points.Lookup(CString(std::wstring(s.target.begin(), s.target.end()).c_str()));
    ASSERT_TRUE(k);
    res.AddObservation(k->getName(), k->getEasting(), k->getNorthing(), k->getElevation(),
                       TSObservation{s.hz, 90.0, kNull, 0.0});
  }
  ASSERT_EQ(res.Solve(), 1);
  PNT s5001;
  res.GetStationPnt(&s5001);
  points.Add(L"5001", s5001.N, s5001.E, 100.0);

  auto find = [&](const std::string& st, const std::string& target) {
    for (const Sight& s : sights)
      if (s.station == st && s.target == target) return s;
    ADD_FAILURE() << st << " " << target;
    return Sight{};
  };
  auto get = [&](const wchar_t* name) {
    PNT p;
    points.GetPnt(points.Lookup(name), &p);
    return p;
  };
  // Each leg: the setup, the traverse shot, then the job recomputed so the next setup stands
  // on the new point. The end station is measured as 5002_sp, the closing sight onto 11 as 11_sp.
  struct Leg {
    std::string geoStation;
    const wchar_t *occ, *bs;
    std::string bsTarget, fsTarget;
    const wchar_t* fs;
  } legs[] = {
      {"50012", L"5001", L"14", "14", "1_sp", L"1_sp"},      {"1_sp", L"1_sp", L"5001", "5001", "2_sp", L"2_sp"},
      {"2_sp", L"2_sp", L"1_sp", "1_sp", "3_sp", L"3_sp"},   {"3_sp", L"3_sp", L"2_sp", "2_sp", "5002", L"5002_sp"},
      {"5002", L"5002_sp", L"3_sp", "3_sp", "11", L"11_sp"},
  };
  for (const Leg& l : legs) {
    const PNT occ = get(l.occ), bs = get(l.bs);
    const Sight b = find(l.geoStation, l.bsTarget), f = find(l.geoStation, l.fsTarget);
    host_.hi = 1.64;
    ASSERT_EQ(tds_.WriteLineOfSight(1.64, 1.20, 1), 1);
    ASSERT_EQ(tds_.WriteOccupyBacksight(occ, &bs, azm(&occ, &bs), TSObservation{b.hz, 90.0, 0.0, 1.2}, 0), 1);
    double hd = f.hd;
    if (f.target == "11") {
      const PNT eleven = get(L"11");  // no distance was measured to it: the known one
      hd = dist(&occ, &eleven);
    }
    const double zenith = f.zenith;
    const TSObservation shot{f.hz, zenith, hd / std::sin(zenith * kPi / 180.0), 1.2};
    PNT fs = Pnt(l.fs, 0, 0);
    ASSERT_EQ(tds_.WriteTraverse(occ, fs, shot, 1), 1);
    ASSERT_EQ(tds_.ProcessFile(3, CString(), 0), 1);
    ASSERT_TRUE(points.Lookup(l.fs)) << CString(l.fs).GetString();
  }
  // The definition (method 0) finds 5002 and 11 near the ends.
  CTravDefineDlg& def = Define();
  def.Prepare();
  def.SetClosingMethod(0);
  EXPECT_STREQ(St().TravClosingStation.name, L"5002");
  EXPECT_STREQ(St().TravClosingPoint.name, L"11");
  CTravCloseDlg close(def);
  close.Start();
  EXPECT_EQ(Kinds(), (std::vector<int>{0, 1, 2, 2, 2, 3, 4}));
  EXPECT_EQ(St().TravLegCount, 4);
  EXPECT_NEAR(St().TravLength, 1642.820, 0.001);
  ASSERT_EQ(close.AngularAdjust(0), 1);
  ASSERT_EQ(close.CompassAdjust(0), 1);
  const struct {
    const wchar_t* name;
    double e, n;
  } published[] = {{L"1_sp", 89929.872, 3250.011},
                   {L"2_sp", 90260.032, 3267.535},
                   {L"3_sp", 90589.913, 2934.936},
                   {L"5002_sp", 90587.628, 2590.110}};
  for (const auto& p : published) {
    const PNT a = get(p.name);
    EXPECT_NEAR(a.E, p.e, 0.01) << CString(p.name).GetString();
    EXPECT_NEAR(a.N, p.n, 0.01) << CString(p.name).GetString();
  }
  // After the adjustment the end station sits on 5002: the linear misclosure is gone.
  EXPECT_NEAR(close.m_dMisclosure, 0.0, 1e-3);
}

TEST_F(RawTraverseTest, RealRawFileWithoutTraverseRecordsOpensWithAnEmptyTraverse) {
  const std::filesystem::path real = std::filesystem::path(TW_SHARED_DATA_DIR) / "rawfile" / "tops_Trav_19leg.rw5";
  tds_.SetFilePath(CString(real.wstring().c_str()));  // read in place: opening only reads
  Define().Prepare();
  EXPECT_TRUE(Define().GetStations().empty());
  EXPECT_FALSE(Define().m_bCanClose);
  EXPECT_GT(tds_.LastReport().records, 0);
}

}  // namespace

namespace {

TEST_F(RawTraverseTest, ATraverseRecordNeitherContinuingNorRestartingAppendsNothing) {
  points.Add(L"B", 0.0, -100.0, 10.0);
  points.Add(L"A", 0.0, 0.0, 10.0);
  PNT a, b;
  points.GetPnt(points.Lookup(L"A"), &a);
  points.GetPnt(points.Lookup(L"B"), &b);
  host_.hi = 1.5;
  ASSERT_EQ(tds_.WriteOccupyBacksight(a, &b, azm(&a, &b), TSObservation{0.0, 90.0, 100.0, 1.5}, 0), 1);
  // Two shots from A to different foresights, then one from the second foresight.
  ASSERT_EQ(tds_.WriteTraverse(a, Pnt(L"F1", 0, 0), TSObservation{90.0, 90.0, 50.0, 1.5}, 1), 1);
  ASSERT_EQ(tds_.WriteTraverse(a, Pnt(L"F2", 0, 0), TSObservation{180.0, 90.0, 60.0, 1.5}, 1), 1);
  Define().Prepare();
  EXPECT_EQ(Kinds(), (std::vector<int>{0, 1}));
  EXPECT_STREQ(St().TravForesight.name, L"F2");
  EXPECT_TRUE(Define().m_bCanClose);
  // Re-opening keeps the closing names chosen before.
  points.Add(L"K", 0.0, 60.0, 10.0);
  St().TravClosingPoint = Pnt(L"K", 0.0, 60.0);
  Define().Prepare();
  EXPECT_STREQ(St().TravClosingPoint.name, L"K");
}

}  // namespace

namespace {

TEST_F(TraverseTest, TheKeptDefinitionOpensAgainAndItsPickButtonsStartAMapPick) {
  MainFrameHarness frame;
  frame.tools.makeBar = &MapHarness::MakeSelectPointBar;
  ASSERT_TRUE(frame.Start());
  std::vector<int> results;
  int shown = 0;
  CMeasureDialog::SetScript([&](CMeasureDialog& d) {
    ++shown;
    EXPECT_FALSE(d.Key(0)->IsWindowEnabled());  // no traverse: no closure
    d.Command(shown == 1 ? CTravDefineDlg::kClosingStationButton : IDCANCEL);
  });
  mgr->RunTraverseDefinition();
  EXPECT_TRUE(MapHarness::PickRequested(frame.operator->()));
  EXPECT_TRUE(map.Message() == T(21821)) << "the closing station's prompt";
  // The pick fills the closing station and the definition opens again.
  points.Add(L"K", 10.0, 10.0, 0.0);
  MapHarness::Pick(frame.operator->(), points.Lookup(L"K"));
  EXPECT_EQ(shown, 2);
  EXPECT_STREQ(St().TravClosingStation.name, L"K");
  EXPECT_EQ(raw.processed, (std::vector<int>{1, 1}));
  CMeasureDialog::SetScript(nullptr);
  frame.Stop();
}

}  // namespace

namespace {

// After a setup by azimuth the list has no start backsight: the measured angles are still
// those at the start, the traverse stations and the end (not the records less two).
TEST_F(TraverseTest, AngularAdjustmentAfterASetupByAzimuthCountsTheMeasuredAngles) {
  Build({Pnt(L"S", 0, 0), Pnt(L"P1", 100, 20), Pnt(L"P2", 190, 90), Pnt(L"E", 300, 120)}, nullptr, Pnt(L"F", 400, 200));
  points.Add(L"K", 300.0, 120.0, 0.0);
  points.Add(L"C", 400.0, 200.0, 0.0);
  St().TravClosingStation = Pnt(L"K", 300.0, 120.0);
  St().TravClosingPoint = Pnt(L"C", 400.0, 200.0);
  St().TravClosingKind = 4;
  St().TravRefAzimuth = azm(&St().TravOccupied, &St().TravForesight) - 8.0 * kSecond;
  CTravCloseDlg close(Define());
  close.Start();
  EXPECT_EQ(Kinds(), (std::vector<int>{1, 2, 2, 3, 4}));
  std::vector<PNT> before;
  for (auto& r : Define().GetStations()) before.push_back(r->point);
  ASSERT_EQ(close.AngularAdjust(0), 1);
  ASSERT_EQ(raw.adjusted.size(), 4u);
  PNT prevBefore = before[0], prevAfter = before[0];
  for (int i = 0; i < 3; ++i) {
    const double turned = difazm(azm(&prevBefore, &before[1 + i]), azm(&prevAfter, &raw.adjusted[i]));
    EXPECT_NEAR(turned / kSecond, -2.0 * (i + 1), 1e-6) << i;
    prevBefore = before[1 + i], prevAfter = raw.adjusted[i];
  }
}

}  // namespace
