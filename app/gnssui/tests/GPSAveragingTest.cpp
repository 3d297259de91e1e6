// The tolerance tests of one fix, the weighted mean of a window of epochs (worked by hand, and
// against the literal normal equations through the calculation library's matrices), the
// auto-record rule and the tolerance note.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include "app/gnss/drivers/G2Novatel5.h"
#include "app/gnssui/GPSConfig.h"
#include "app/gnssui/GPSPosition.h"
#include "app/gnssui/GnssSeam.h"
#include "app/gnssui/tests/ConverterTestSupport.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "platform/framework/values/NullValue.h"
#include "testing/PeerTool.h"
#include "testing/gnss/FakeG2Host.h"
#include "testing/gnss/NovatelText.h"
#include "tools/calc/Matrix.h"

using namespace gnssui;

namespace {

// UTM zone 33 north; grid positions are given as offsets from a point near 45.2 N 15.5 E.
class GPSAveragingTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    std::filesystem::create_directories(Host("Programs/mapping"));
    ASSERT_EQ(conv_.SetMappingDirectory(L"GNSS"), 1);
    ASSERT_EQ(conv_.SetJobSystem("EPSG:32633", NoGeoid().c_str()), 1);
    ASSERT_NE(conv_.LlhToGrid(45.2, 15.5, 100.0, &n0_, &e0_, &u0_), 4);
    CGPSPosition::SetTickSource([this] { return tick_; });
    CGPSPosition::SetClockSource([] { return int64_t{1'700'000'000}; });
  }
  void TearDown() override {
    CGPSPosition::SetTickSource(nullptr);
    CGPSPosition::SetClockSource(nullptr);
    ShellTest::TearDown();
  }
  // A good RTK fixed fix from base 7 at the grid offset (dn, de, du).
  G2Data Fix(double dn = 0, double de = 0, double du = 0, double sigma = 0.01) {
    G2Data f;
    f.Kind = 1;
    EXPECT_NE(
        conv_.GridToLlh(n0_ + dn, e0_ + de, u0_ + du, &f.Position.Latitude, &f.Position.Longitude, &f.Position.Height),
        4);
    f.Position.SigmaNorth = f.Position.SigmaEast = f.Position.SigmaHeight = sigma;
    f.Position.SolutionType = gnss::kSolRtkFixed;
    f.Position.AntennaHeight = 1.8;
    f.Position.AntennaApplied = 1;
    f.Correction.StationId = L"7";
    f.Correction.Age = 1.0;
    f.Satellites.SatellitesUsed = 9;
    f.Satellites.PDOP = 1.8;
    f.Satellites.HDOP = 0.9;
    f.Satellites.VDOP = 1.5;
    return f;
  }
  structObservation Obs(double dn, double de, double du, double sn, double se, double su) {
    G2Data f = Fix(dn, de, du);
    return {f.Position.Latitude, f.Position.Longitude, f.Position.Height, sn, se, su};
  }
  CGPSPosition conv_;
  double n0_ = 0, e0_ = 0, u0_ = 0;
  uint32_t tick_ = 5000;
};

TEST_F(GPSAveragingTest, EachToleranceTestRefusesWithItsText) {
  struct {
    const char* what;
    int solution;  // least solution of the tolerance
    std::function<void(G2Data&)> change;
    int result;
    UINT text;
  } cases[] = {
      {"a good fix", gnss::kSolRtkFloat, [](G2Data&) {}, 1, 27056},
      {"too few satellites", gnss::kSolRtkFloat, [](G2Data& f) { f.Satellites.SatellitesUsed = 4; }, 4, 27044},
      {"corrections 6 s old", gnss::kSolRtkFloat, [](G2Data& f) { f.Correction.Age = 6.0; }, 4, 27045},
      {"old corrections do not matter to an autonomous tolerance", gnss::kSolAutonomous,
       [](G2Data& f) { f.Correction.Age = 60.0; }, 1, 27056},
      {"RTK fixed from base 12 against 7", gnss::kSolRtkFloat, [](G2Data& f) { f.Correction.StationId = L"12"; }, 4,
       27046},
      {"the identifier is read as a number", gnss::kSolRtkFloat, [](G2Data& f) { f.Correction.StationId = L"7.9"; }, 1,
       27056},
      {"an autonomous fix from base 12 is not asked for its base", gnss::kSolAutonomous,
       [](G2Data& f) {
         f.Correction.StationId = L"12";
         f.Position.SolutionType = gnss::kSolAutonomous;
       },
       1, 27056},
      {"DGPS below RTK float", gnss::kSolRtkFloat, [](G2Data& f) { f.Position.SolutionType = gnss::kSolDgps; }, 4,
       27047},
      {"PDOP 4.5", gnss::kSolRtkFloat, [](G2Data& f) { f.Satellites.PDOP = 4.5; }, 4, 27048},
      {"north sigma 6 cm", gnss::kSolRtkFloat, [](G2Data& f) { f.Position.SigmaNorth = 0.06; }, 4, 27049},
      {"up sigma 9 cm", gnss::kSolRtkFloat, [](G2Data& f) { f.Position.SigmaHeight = 0.09; }, 4, 27049},
      {"a position no system takes", gnss::kSolRtkFloat, [](G2Data& f) { f.Position.Latitude = 91.0; }, 4, 27051},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    conv_.BeginAveraging(c.solution, 5, 4.0, 7, 0.05, 0.08, 0, 1);
    G2Data f = Fix();
    c.change(f);
    GnssPositionRecord r;
    EXPECT_EQ(conv_.AddEpoch(f, &r), c.result);
    EXPECT_EQ(r.Text[1], Text(c.text));
    EXPECT_EQ(r.Epochs, c.result == 1 ? 1 : 0) << "a refused epoch leaves the mean unchanged";
    if (c.text == 27049) { EXPECT_EQ(r.SigmaNorth, f.Position.SigmaNorth) << "the fix's precision is shown"; }
  }
}

TEST_F(GPSAveragingTest, LBandStationsMustBeTracked) {
  struct Tracking : GnssSeam {
    int reports = 1, asked = 0, answers = 0;
    int GetTrackedLBandStations(const G2Data&, int ids[6]) override {
      ids[0] = 101;
      ids[3] = 303;
      return reports;
    }
    int RequestCorrectionInfo() override { return ++asked, answers; }
  } seam;
  SetGnssSeam(&seam);
  G2Data f = Fix();
  f.Position.SolutionType = 1024;
  struct {
    int wanted[6];
    bool check;
    int reports;
    int result;
    UINT text;
  } cases[] = {
      {{101, 303}, true, 1, 1, 27056},
      {{101, 202}, true, 1, 4, 27046},   // 202 is not tracked
      {{101, 202}, false, 1, 1, 27056},  // the receiver's correction modes ask for no test
      {{101, 202}, true, 0, 1, 27067},   // the receiver cannot be asked for them: said so
  };
  for (const auto& c : cases) {
    seam.reports = c.reports;
    conv_.SetLBandStations(c.wanted, c.check);
    conv_.BeginAveraging(1024, 5, 4.0, -1, 1.0, 1.0, 0, 1);
    GnssPositionRecord r;
    EXPECT_EQ(conv_.AddEpoch(f, &r), c.result) << c.wanted[1] << c.check << c.reports;
    EXPECT_EQ(r.Text[1], Text(c.text)) << c.wanted[1] << c.check << c.reports;
  }

  // Not reported yet: the first fix asks the receiver, the fixes wait for its report, which is
  // then taken; without one within the wait the test is left out, and said to be.
  const int wanted[6] = {101, 202};
  for (const bool reportComes : {true, false}) {
    SCOPED_TRACE(reportComes ? "the report comes" : "no report comes");
    seam.reports = 0;
    seam.asked = 0;
    seam.answers = 1;
    conv_.SetLBandStations(wanted, true);
    conv_.BeginAveraging(1024, 5, 4.0, -1, 1.0, 1.0, 0, 1);
    GnssPositionRecord r;
    EXPECT_EQ(conv_.AddEpoch(f, &r), 4);
    EXPECT_EQ(r.Text[1], Text(27066));
    tick_ += CGPSPosition::kLBandReportWaitMs - 1;
    EXPECT_EQ(conv_.AddEpoch(f, &r), 4);
    EXPECT_EQ(r.Text[1], Text(27066));
    EXPECT_EQ(seam.asked, 1) << "asked once";
    if (reportComes) seam.reports = 1;
    tick_ += 1;
    EXPECT_EQ(conv_.AddEpoch(f, &r), reportComes ? 4 : 1);
    EXPECT_EQ(r.Text[1], Text(reportComes ? 27046 : 27067));  // 202 is not tracked
  }
  SetGnssSeam(nullptr);
}

// The program's seam reads the tracked stations from the record: a NovAtel receiver's HP debug
// report parsed by its driver, then the fix checked against the profile's L-band stations.
TEST_F(GPSAveragingTest, LBandStationsFromTheReceiversReport) {
  tw::testing::FakeG2Host host;
  ::CGPSConfig config;
  G2Novatel5 driver{&config, nullptr};
  auto reported = [&](const char* body) {
    const std::string line = tw::testing::novatel::Ascii("HPDEBUGA", body);
    driver.ParseData(line.data(), static_cast<int>(line.size()) - 2);
    G2Data d;
    driver.GetLatestData(d);
    return d.LBand;
  };
  const G2DataLBand none = G2Data().LBand, two = reported("1,0,0,0,2,101,40,303,41"), zero = reported("1,0,0,0,0");
  struct {
    int wanted[6];
    const G2DataLBand* lband;
    int result;
  } cases[] = {
      {{101, 303}, &two, 1},  {{303}, &two, 1}, {{101, 202}, &two, 4},  // 202 is not tracked
      {{101}, &zero, 4},                                                // the receiver tracks none
      {{101, 202}, &none, 1},  // no report and no receiver to ask: left out, and said so
      {{}, &zero, 1},          // no station asked for
  };
  G2Data f = Fix();
  f.Position.SolutionType = 1024;
  for (const auto& c : cases) {
    f.LBand = *c.lband;
    conv_.SetLBandStations(c.wanted, true);
    conv_.BeginAveraging(1024, 5, 4.0, -1, 1.0, 1.0, 0, 1);
    GnssPositionRecord r;
    EXPECT_EQ(conv_.AddEpoch(f, &r), c.result)
        << c.wanted[0] << "," << c.wanted[1] << " count " << c.lband->TrackedStationCount;
    if (c.result == 4) { EXPECT_EQ(r.Text[1], Text(27046)); }
    if (c.lband == &none) { EXPECT_EQ(r.Text[1], Text(27067)); }
  }
}

TEST_F(GPSAveragingTest, LeastTimeThenLeastEpochsThenComplete) {
  // Least time 3 s, least 5 epochs, one epoch a second.
  conv_.BeginAveraging(gnss::kSolAutonomous, 5, 4.0, -1, 1.0, 1.0, 3, 5);
  CString wait, need;
  struct {
    int result;
    UINT text;
    double arg;
  } expected[] = {{4, 27053, 3.0}, {4, 27053, 2.0}, {4, 27053, 1.0}, {4, 27054, 1}, {1, 27056, 0}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    GnssPositionRecord r;
    EXPECT_EQ(conv_.AddEpoch(Fix(0.001 * i), &r), expected[i].result);
    CString text;
    if (expected[i].text == 27053) text.Format(Text(27053).GetString(), expected[i].arg);
    else if (expected[i].text == 27054) text.Format(Text(27054).GetString(), static_cast<int>(expected[i].arg));
    else text = Text(expected[i].text);
    EXPECT_EQ(r.Text[1], text);
    EXPECT_EQ(r.Epochs, i + 1);
    tick_ += 1000;
  }
  // A least time of 1 s is no time limit; the record starts afresh.
  conv_.BeginAveraging(gnss::kSolAutonomous, 5, 4.0, -1, 1.0, 1.0, 1, 1);
  EXPECT_EQ(conv_.GetAveragingTolerance().Time, 0);
  EXPECT_EQ(conv_.GetAverage().Epochs, 0);
  EXPECT_EQ(conv_.GetAverage().SigmaNorth, 99.0);
  GnssPositionRecord r;
  EXPECT_EQ(conv_.AddEpoch(Fix(), &r), 1);
  EXPECT_EQ(r.StartTime, 1'700'000'000);
  EXPECT_EQ(r.AntennaHeight, 1.8);
  EXPECT_EQ(r.LowestSolution, 0x8000);
  // The tick's wrap costs nothing: differences are unsigned.
  tick_ = 0xFFFFFC18u;  // 1 s before the wrap
  conv_.BeginAveraging(gnss::kSolAutonomous, 5, 4.0, -1, 1.0, 1.0, 2, 1);
  EXPECT_EQ(conv_.AddEpoch(Fix(), &r), 4);
  tick_ += 2000;
  EXPECT_EQ(conv_.AddEpoch(Fix(), &r), 1);
}

TEST_F(GPSAveragingTest, WeightedMeanWorkedByHand) {
  struct Ep {
    double dn, de, du, sn, se, su;
  };
  struct {
    const char* what;
    std::vector<Ep> epochs;
    double mean[3];   // offsets
    double sigma[3];  // of the mean
  } cases[] = {
      // vᵀPv = 0: the variance factor is raised to 1.
      {"two equal epochs",
       {{0, 0, 0, .01, .01, .01}, {0, 0, 0, .01, .01, .01}},
       {0, 0, 0},
       {0.01 / std::sqrt(2.0), 0.01 / std::sqrt(2.0), 0.01 / std::sqrt(2.0)}},
      {"all sigmas 0 count as 1 mm", {{0, 0, 0, 0, 0, 0}}, {0, 0, 0}, {0.001, 0.001, 0.001}},
      {"one sigma 0 counts as 1 mm", {{0, 0, 0, .02, 0, .03}}, {0, 0, 0}, {0.02, 0.001, 0.03}},
      // w = 10000 and 2500: mean 0.1 * 2500 / 12500.
      {"weights",
       {{0, 0, 0, .01, .01, .01}, {.1, 0, 0, .02, .01, .01}},
       {0.02, 0, 0},
       {1.0 / std::sqrt(12500.0) * std::sqrt(20.0 / 3.0), 0.01 / std::sqrt(2.0) * std::sqrt(20.0 / 3.0),
        0.01 / std::sqrt(2.0) * std::sqrt(20.0 / 3.0)}},
      // v = -3, 0, 3 cm north: vᵀPv = 18, redundancy 3 (n - 1) = 6, s0² = 3; σ = √(3 · 1e-4 / 3).
      {"redundancy of all three axes",
       {{0, 0, 0, .01, .01, .01}, {.03, 0, 0, .01, .01, .01}, {.06, 0, 0, .01, .01, .01}},
       {0.03, 0, 0},
       {0.01, 0.01, 0.01}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    conv_.BeginAveraging(gnss::kSolAutonomous, 0, 99, -1, 1000, 1000, 0, 1);
    for (const Ep& e : c.epochs) ASSERT_EQ(conv_.AddToAverage(Obs(e.dn, e.de, e.du, e.sn, e.se, e.su)), 1);
    const GnssPositionRecord& r = conv_.GetAverage();
    EXPECT_EQ(r.Epochs, static_cast<int>(c.epochs.size()));
    EXPECT_NEAR(r.Northing - n0_, c.mean[0], 1e-6);
    EXPECT_NEAR(r.Easting - e0_, c.mean[1], 1e-6);
    EXPECT_NEAR(r.Elevation - u0_, c.mean[2], 1e-6);
    EXPECT_NEAR(r.SigmaNorth, c.sigma[0], 1e-9);
    EXPECT_NEAR(r.SigmaEast, c.sigma[1], 1e-9);
    EXPECT_NEAR(r.SigmaUp, c.sigma[2], 1e-9);
    double n = 0, e = 0, u = 0;
    ASSERT_NE(conv_.LlhToGrid(r.Latitude, r.Longitude, r.Height, &n, &e, &u), 4);
    EXPECT_NEAR(n, r.Northing, 1e-6) << "the geodetic mean is the grid mean";
  }
  // A sigma no weight can be made of refuses the epoch and keeps the mean.
  EXPECT_EQ(conv_.AddToAverage(Obs(0, 0, 0, NAN, .01, .01)), 0);
  EXPECT_EQ(conv_.GetAverage().Epochs, 3);
}

// Fixes without a height average to a point without an elevation: the horizontal mean as ever,
// its variance factor of the two horizontal axes (v = -3, 0, 3 cm north: vᵀPv = 18 over 2 (n - 1)
// = 4). A fix with a height after them starts a mean of its own, and one without after that too.
TEST_F(GPSAveragingTest, FixesWithoutAHeightGiveAPointWithoutAnElevation) {
  conv_.BeginAveraging(8, 0, 99, -1, 1000, 1000, 0, 1);
  for (double dn : {0.0, 0.03, 0.06}) {
    structObservation o = Obs(dn, 0, 0, .01, .01, .01);
    o.Height = kNullValue;
    ASSERT_EQ(conv_.AddToAverage(o), 1);
  }
  GnssPositionRecord r = conv_.GetAverage();
  EXPECT_EQ(r.Epochs, 3);
  EXPECT_NEAR(r.Northing - n0_, 0.03, 1e-6);
  EXPECT_EQ(r.Elevation, kNullValue);
  EXPECT_EQ(r.Height, kNullValue);
  EXPECT_NEAR(r.SigmaNorth, std::sqrt(18.0 / 4.0 * 1e-4 / 3.0), 1e-9);
  ASSERT_EQ(conv_.AddToAverage(Obs(0, 0, 0.5, .01, .01, .01)), 1);
  r = conv_.GetAverage();
  EXPECT_EQ(r.Epochs, 1);
  EXPECT_NEAR(r.Elevation - u0_, 0.5, 1e-6);
  G2Data f = Fix(0.01);
  f.Position.Height = kNullValue;
  EXPECT_EQ(conv_.AddEpoch(f, &r), 1);
  EXPECT_EQ(r.Epochs, 1);
  EXPECT_EQ(r.Elevation, kNullValue);
  EXPECT_NEAR(r.Northing - n0_, 0.01, 1e-6);
}

// The window against AᵀPA built literally: 3n unit rows, P diagonal, through Matrix.h.
TEST_F(GPSAveragingTest, WindowKeepsFifteenAndTheFirstAndAgreesWithTheNormalEquations) {
  std::mt19937 rng(36);
  std::uniform_real_distribution<double> off(-0.05, 0.05), sig(0.003, 0.04);
  for (int run = 0; run < 3; ++run) {
    conv_.BeginAveraging(gnss::kSolAutonomous, 0, 99, -1, 1000, 1000, 0, 1);
    std::vector<structObservation> given;
    for (int i = 0; i < 40; ++i) {
      given.push_back(Obs(off(rng), off(rng), off(rng), sig(rng), sig(rng), sig(rng)));
      ASSERT_EQ(conv_.AddToAverage(given.back()), 1);
      int count = conv_.GetEpochCount();
      ASSERT_EQ(count, i < 15 ? i + 1 : 15);
      EXPECT_EQ(conv_.GetEpoch(0).Latitude, given[0].Latitude) << "the first epoch stays";
      EXPECT_EQ(conv_.GetEpoch(count - 1).Latitude, given.back().Latitude) << "the newest stays";
      if (i == 15) { EXPECT_EQ(conv_.GetEpoch(1).Latitude, given[2].Latitude) << "the second went first"; }

      const int rows = 3 * count;
      DMatrix A = dalloc2d(rows, 3), P = dalloc2d(rows, rows), L = dalloc2d(rows, 1);
      DMatrix AtP = dalloc2d(3, rows), N = dalloc2d(3, 3), AtPL = dalloc2d(3, 1), X = dalloc2d(3, 1);
      dclear2d(A, rows, 3);
      dclear2d(P, rows, rows);
      double origin[3];
      ASSERT_NE(conv_.LlhToGrid(conv_.GetEpoch(0).Latitude, conv_.GetEpoch(0).Longitude, conv_.GetEpoch(0).Height,
                                &origin[0], &origin[1], &origin[2]),
                4);
      for (int k = 0; k < count; ++k) {
        const structObservation& o = conv_.GetEpoch(k);
        double g[3];
        ASSERT_NE(conv_.LlhToGrid(o.Latitude, o.Longitude, o.Height, &g[0], &g[1], &g[2]), 4);
        double s[3] = {o.SigmaNorth, o.SigmaEast, o.SigmaUp};
        for (int a = 0; a < 3; ++a) {
          A[3 * k + a][a] = 1.0;
          P[3 * k + a][3 * k + a] = 1.0 / (s[a] * s[a]);
          L[3 * k + a][0] = g[a] - origin[a];
        }
      }
      ASSERT_EQ(dmult2d(A, rows, 3, P, rows, rows, AtP, 1), 0);
      ASSERT_EQ(dmult2d(AtP, 3, rows, A, rows, 3, N, 0), 0);
      ASSERT_EQ(dmult2d(AtP, 3, rows, L, rows, 1, AtPL, 0), 0);
      ASSERT_EQ(dinvert2d(N, 3), 0);
      ASSERT_EQ(dmult2d(N, 3, 3, AtPL, 3, 1, X, 0), 0);
      double vPv = 0;
      for (int r = 0; r < rows; ++r) {
        double v = L[r][0] - X[r % 3][0];
        vPv += v * P[r][r] * v;
      }
      double s0 = count > 1 ? std::max(1.0, vPv / (rows - 3)) : 1.0;
      const GnssPositionRecord& rec = conv_.GetAverage();
      EXPECT_NEAR(rec.Northing - origin[0], X[0][0], 1e-9);
      EXPECT_NEAR(rec.Easting - origin[1], X[1][0], 1e-9);
      EXPECT_NEAR(rec.Elevation - origin[2], X[2][0], 1e-9);
      EXPECT_NEAR(rec.SigmaNorth, std::sqrt(N[0][0] * s0), 1e-12);
      EXPECT_NEAR(rec.SigmaEast, std::sqrt(N[1][1] * s0), 1e-12);
      EXPECT_NEAR(rec.SigmaUp, std::sqrt(N[2][2] * s0), 1e-12);
      for (DMatrix m : {A, P, L, AtP, N, AtPL, X}) dfree2d(m);
    }
  }
}

// A real receiver's positions (a Javad log as decoded by gpsd) against an independent weighted
// least squares in Python, projected by cs2cs.
TEST_F(GPSAveragingTest, RealLogAgreesWithAnIndependentAdjustment) {
  const std::string chk = std::string(TW_SHARED_DATA_DIR) + "/gnss/nmea-and-receiver-logs/greis-reset.log.chk";
  std::ifstream in(chk);
  ASSERT_TRUE(in) << chk;
  auto field = [](const std::string& line, const char* key, double& out) {
    size_t at = line.find(std::string("\"") + key + "\":");
    if (at == std::string::npos) return false;
    out = std::strtod(line.c_str() + at + std::strlen(key) + 3, nullptr);
    return true;
  };
  ASSERT_EQ(conv_.SetJobSystem("EPSG:32610", NoGeoid().c_str()), 1);
  conv_.BeginAveraging(gnss::kSolAutonomous, 0, 99, -1, 1000, 1000, 0, 1);
  std::vector<std::array<double, 6>> ours;
  for (std::string line; std::getline(in, line);) {
    if (line.find("\"class\":\"TPV\"") == std::string::npos) continue;
    structObservation o;
    double eph = 0, epv = 0;
    if (!field(line, "lat", o.Latitude) || !field(line, "lon", o.Longitude) || !field(line, "altHAE", o.Height) ||
        !field(line, "eph", eph) || !field(line, "epv", epv))
      continue;
    o.SigmaNorth = o.SigmaEast = eph;
    o.SigmaUp = epv;
    ASSERT_EQ(conv_.AddToAverage(o), 1);
    const GnssPositionRecord& r = conv_.GetAverage();
    ours.push_back({r.Easting, r.Northing, r.Elevation, r.SigmaNorth, r.SigmaEast, r.SigmaUp});
  }
  auto peer = tw::testing::PeerNumbers(
      tw::testing::RunPeerTool("/usr/bin/python3 '" TW_GNSSUI_TEST_DIR "/averaging_peer.py' '" + chk + "' EPSG:32610"));
  ASSERT_EQ(ours.size(), 89u);
  ASSERT_EQ(peer.size(), ours.size());
  for (size_t k = 16; k < ours.size(); ++k) {
    SCOPED_TRACE(k);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(ours[k][i], peer[k][i], 1e-9);
  }
}

// An epoch whose mean fails (weights beyond the doubles' range) leaves the full window as it
// was: what follows averages exactly as if it had never come.
TEST_F(GPSAveragingTest, RefusedMeanLeavesTheFullWindowAsItWas) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> off(-0.05, 0.05), sig(0.003, 0.04);
  std::vector<structObservation> good;
  for (int i = 0; i < 40; ++i) good.push_back(Obs(off(rng), off(rng), off(rng), sig(rng), sig(rng), sig(rng)));
  const structObservation bad = Obs(0, 0, 0, 1e-200, 1e-200, 1e-200);
  auto run = [&](bool withBad) {
    std::vector<GnssPositionRecord> means;
    conv_.BeginAveraging(gnss::kSolAutonomous, 0, 99, -1, 1000, 1000, 0, 1);
    for (size_t i = 0; i < good.size(); ++i) {
      if (withBad && (i == 3 || i == 20 || i == 21 || i == 33)) { EXPECT_EQ(conv_.AddToAverage(bad), 0) << i; }
      EXPECT_EQ(conv_.AddToAverage(good[i]), 1);
      means.push_back(conv_.GetAverage());
    }
    std::vector<double> window;
    for (int k = 0; k < conv_.GetEpochCount(); ++k) window.push_back(conv_.GetEpoch(k).Latitude);
    return std::make_pair(means, window);
  };
  const auto [plain, plainWindow] = run(false);
  const auto [refused, refusedWindow] = run(true);
  EXPECT_EQ(refusedWindow, plainWindow);
  ASSERT_EQ(refused.size(), plain.size());
  for (size_t i = 0; i < plain.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(refused[i].Epochs, plain[i].Epochs);
    for (auto field : {&GnssPositionRecord::Northing, &GnssPositionRecord::Easting, &GnssPositionRecord::Elevation,
                       &GnssPositionRecord::SigmaNorth, &GnssPositionRecord::SigmaEast, &GnssPositionRecord::SigmaUp,
                       &GnssPositionRecord::Latitude, &GnssPositionRecord::Longitude, &GnssPositionRecord::Height})
      EXPECT_EQ(refused[i].*field, plain[i].*field);
  }
}

TEST_F(GPSAveragingTest, AnotherJobSystemConvertsTheWindowAgain) {
  conv_.BeginAveraging(gnss::kSolAutonomous, 0, 99, -1, 1000, 1000, 0, 1);
  structObservation same = Obs(0, 0, 0, .01, .01, .01);
  ASSERT_EQ(conv_.AddToAverage(same), 1);
  ASSERT_EQ(conv_.SetJobSystem("EPSG:32634", NoGeoid().c_str()), 1);
  ASSERT_EQ(conv_.AddToAverage(same), 1);
  double n = 0, e = 0;
  ASSERT_NE(conv_.LlhToGrid(conv_.GetEpoch(0).Latitude, conv_.GetEpoch(0).Longitude, 0, &n, &e, nullptr), 4);
  EXPECT_NEAR(conv_.GetAverage().Northing, n, 1e-6);
  EXPECT_NEAR(conv_.GetAverage().Easting, e, 1e-6);
}

TEST_F(GPSAveragingTest, AutoRecordByDistanceAndByTime) {
  CString msg, want;
  double n = 0, e = 0, u = 0;
  conv_.SetAutoRecordRule(2048, 5, 4.0, 7, 1, 5.0);
  EXPECT_EQ(conv_.CheckAutoRecord(Fix(), &n, &e, &u, &msg), 1) << "the first good fix records";
  EXPECT_EQ(msg, Text(27062));
  EXPECT_NEAR(n, n0_, 1e-6);
  EXPECT_EQ(conv_.CheckAutoRecord(Fix(3.2), &n, &e, &u, &msg), 4);
  want.Format(Text(27064).GetString(), 1.8);
  EXPECT_EQ(msg, want);
  EXPECT_EQ(conv_.CheckAutoRecord(Fix(3.0, 4.0), &n, &e, &u, &msg), 1) << "5.0 m away records";
  EXPECT_EQ(conv_.CheckAutoRecord(Fix(3.0, 4.0), &n, &e, &u), 4) << "without a message the result is the same";

  G2Data base12 = Fix(50);
  base12.Correction.StationId = L"12";
  EXPECT_EQ(conv_.CheckAutoRecord(base12, &n, &e, &u, &msg), 4);
  EXPECT_EQ(msg, Text(27046));
  base12.Position.SolutionType = gnss::kSolAutonomous;
  conv_.SetAutoRecordRule(8, 5, 4.0, 7, 1, 5.0);
  EXPECT_EQ(conv_.CheckAutoRecord(base12, &n, &e, &u, &msg), 1) << "an autonomous fix is not asked for its base";
  G2Data few = Fix(100);
  few.Satellites.SatellitesUsed = 3;
  EXPECT_EQ(conv_.CheckAutoRecord(few, &n, &e, &u, &msg), 4);
  EXPECT_EQ(msg, Text(27044));

  conv_.SetAutoRecordRule(8, 5, 4.0, -1, 0, 3.0);
  EXPECT_EQ(conv_.CheckAutoRecord(Fix(), &n, &e, &u, &msg), 1);
  tick_ += 1000;
  EXPECT_EQ(conv_.CheckAutoRecord(Fix(), &n, &e, &u, &msg), 4);
  want.Format(Text(27063).GetString(), 2.0);
  EXPECT_EQ(msg, want);
  tick_ += 2000;
  EXPECT_EQ(conv_.CheckAutoRecord(Fix(), &n, &e, &u, &msg), 1);
  // A new rule starts afresh: the next good fix records at once.
  conv_.SetAutoRecordRule(8, 5, 4.0, -1, 0, 3.0);
  EXPECT_EQ(conv_.CheckAutoRecord(Fix(), &n, &e, &u, &msg), 1);
}

// Distances about the threshold (5 m, with 1 µm of slack for the projection's round trips),
// asked with and without a message: the same answer either way, the message with the distance
// still to go.
TEST_F(GPSAveragingTest, AutoRecordDistanceAboutTheThreshold) {
  struct Case {
    double de;
    int result;
  };
  const Case cases[] = {{0.5, 4}, {4.9, 4},    {4.99999, 4}, {4.999998, 4}, {4.9999995, 1},
                        {5.0, 1}, {5.0001, 1}, {7.0, 1},     {-4.99999, 4}, {-5.0, 1}};
  for (const Case& c : cases) {
    for (bool withMessage : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.de << (withMessage ? " with message" : ""));
      conv_.SetAutoRecordRule(2048, 5, 4.0, -1, 1, 5.0);
      double n = 0, e = 0, u = 0;
      ASSERT_EQ(conv_.CheckAutoRecord(Fix(), &n, &e, &u), 1);
      double n1 = 0, e1 = 0, u1 = 0;
      CString msg;
      const G2Data away = Fix(0, c.de);
      EXPECT_EQ(
          withMessage ? conv_.CheckAutoRecord(away, &n1, &e1, &u1, &msg) : conv_.CheckAutoRecord(away, &n1, &e1, &u1),
          c.result);
      if (withMessage && c.result == 4) {
        CString want;
        want.Format(Text(27064).GetString(), 5.0 - std::hypot(n1 - n, e1 - e));
        EXPECT_EQ(msg, want);
      }
    }
  }
}

// A new rule that comes while a fix is being tested (here from the tick the time rule reads):
// the fix records as the first of the new rule, and the next ones are measured from it by the
// new rule's distance.
TEST_F(GPSAveragingTest, AutoRecordRuleChangedDuringATest) {
  double n = 0, e = 0, u = 0;
  conv_.SetAutoRecordRule(8, 5, 4.0, -1, 0, 3.0);
  ASSERT_EQ(conv_.CheckAutoRecord(Fix(), &n, &e, &u), 1);
  tick_ += 5000;  // the time rule would record the next fix
  bool changed = false;
  CGPSPosition::SetTickSource([&] {
    if (!changed) conv_.SetAutoRecordRule(8, 5, 4.0, -1, 1, 5.0), changed = true;
    return tick_;
  });
  CString msg;
  EXPECT_EQ(conv_.CheckAutoRecord(Fix(1.0), &n, &e, &u, &msg), 1) << "the first fix of the new rule";
  EXPECT_TRUE(changed);
  EXPECT_EQ(msg, Text(27062));
  tick_ += 5000;
  EXPECT_EQ(conv_.CheckAutoRecord(Fix(3.0), &n, &e, &u, &msg), 4) << "2 m from the fix noted, not 3 m from the first";
  CString want;
  want.Format(Text(27064).GetString(), 3.0);
  EXPECT_EQ(msg, want);
  EXPECT_EQ(conv_.CheckAutoRecord(Fix(6.0), &n, &e, &u, &msg), 1);
}

// The GNSS manager's thread tests fixes for auto-record while the user-interface thread averages
// and changes the rule: the two tolerances stay apart (run it under ThreadSanitizer too).
TEST_F(GPSAveragingTest, AutoRecordOnAnotherThreadWhileAveraging) {
  CGPSPosition::SetTickSource(nullptr);
  conv_.SetAutoRecordRule(8, 5, 4.0, -1, 1, 0.5);
  std::atomic<bool> stop{false};
  std::atomic<int> records{0}, refusals{0};
  G2Data moving = Fix();
  // Converted before the other thread starts: a conversion that has waited its 200 ms for the
  // converter is told busy (4), which on a loaded machine these could be.
  std::vector<structObservation> epochs;
  for (int i = 0; i < 5; ++i) epochs.push_back(Obs(0.01 * i, 0, 0, .01, .01, .01));
  std::thread gnss([&] {
    int k = 0;
    while (!stop) {
      G2Data f = moving;
      f.Position.Latitude += 1e-5 * (k++ % 100);
      double n, e, u;
      CString msg;
      (conv_.CheckAutoRecord(f, &n, &e, &u, &msg) == 1 ? records : refusals)++;
    }
  });
  for (int round = 0; round < 20; ++round) {
    // A reference-style averaging asks for nothing: it must not loosen the rule's 5 satellites.
    conv_.BeginAveraging(gnss::kSolAutonomous, 0, 99, 0, 1000, 1000, 1, 1);
    for (const structObservation& epoch : epochs) {
      // A busy converter refuses the epoch (0), as it costs the receiver one position, and the
      // averaging takes the next: here the same one again.
      int added = 0;
      for (int tries = 0; tries < 50 && added != 1; ++tries) added = conv_.AddToAverage(epoch);
      EXPECT_EQ(added, 1);
    }
    conv_.SetAutoRecordRule(8, 5, 4.0, -1, round % 2, 0.5);
  }
  while (records.load() + refusals.load() < 200) std::this_thread::yield();
  stop = true;
  gnss.join();
  EXPECT_GT(records.load(), 0);
  EXPECT_EQ(conv_.GetAverage().Epochs, 5);
  G2Data few = Fix();
  few.Satellites.SatellitesUsed = 3;
  double n, e, u;
  EXPECT_EQ(conv_.CheckAutoRecord(few, &n, &e, &u), 4) << "the rule's satellites still hold";
}

TEST_F(GPSAveragingTest, ToleranceNoteOncePerChange) {
  gnssui::CGPSConfig cfg;
  std::vector<CString> notes;
  cfg.SetNoteWriter([&](const CString& note) {
    notes.push_back(note);
    return 1;
  });
  cfg.Edit([](gnssui::structProfileG2& p) {
    p.Tolerance = 1;
    p.Tol[1].Solution = gnss::kSolRtkFixed;
    p.Tol[1].SVMask = 10;
    p.Tol[1].PDOP = 4.0;
    p.Tol[1].SVs = 5;
    p.Tol[1].ReferenceID = -1;
    p.Tol[1].StdDevHorz = 0.02;
    p.Tol[1].StdDevVert = 0.03;
    p.Tol[1].Observations = 5;
    p.Tol[1].Time = 5;
  });
  EXPECT_EQ(cfg.WriteToleranceNote(), 1);
  EXPECT_EQ(cfg.WriteToleranceNote(), 0);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], CString(L"GPS Tolerance: Sol=4,Elev=10,PDOP=4.0,SVs=5,RefID=-1,HRMS=0.020,VRMS=0.030,Obs=5,"
                              L"Time=5"));
  cfg.SetLengthToJob([](double m) { return m / 0.3048; });  // international feet
  EXPECT_EQ(cfg.WriteToleranceNote(), 1);
  EXPECT_NE(notes.back().Find(L"HRMS=0.066,VRMS=0.098"), -1) << notes.back().GetString();
  cfg.Edit([](gnssui::structProfileG2& p) { p.Tolerance = 0; });
  EXPECT_EQ(cfg.WriteToleranceNote(), 1) << "another tolerance mode";
  EXPECT_EQ(notes.size(), 3u);
  // A writer that fails leaves the note to be written again.
  cfg.Edit([](gnssui::structProfileG2& p) { p.Tol[0].PDOP = 6.0; });
  cfg.SetNoteWriter([](const CString&) { return 0; });
  EXPECT_EQ(cfg.WriteToleranceNote(), 0);
  EXPECT_NE(cfg.GetLastToleranceNote().Find(L"PDOP=4.0"), -1);

  struct {
    int solution;
    const wchar_t* code;
  } codes[] = {{8, L"2"}, {32, L"6"}, {128, L"6"}, {64, L"7"}, {2048, L"3"}, {0x8000, L"4"}, {2, L""}, {16, L""}};
  for (const auto& c : codes) EXPECT_EQ(cfg.SolutionCodeText(c.solution), CString(c.code)) << c.solution;
}

}  // namespace
