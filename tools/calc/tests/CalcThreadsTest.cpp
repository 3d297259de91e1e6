// The library used from two threads at once: a worker computing stations and measured points
// while the user-interface thread changes the modes and sets up station elements of its own.
// Meant to be run under ThreadSanitizer as well: a build folder configured with
// -DCMAKE_CXX_FLAGS=-fsanitize=thread (and the same linker flags), then tw_calc_tests there.

#include <array>
#include <atomic>
#include <cmath>
#include <thread>

#include "tools/calc/tests/CalcTestSupport.h"

namespace {

class CalcThreads : public CalcTest {
 protected:
  void SetUp() override {
    CalcTest::SetUp();
    saved_ = calc_getModes();
  }
  void TearDown() override {
    calc_setModes(saved_);
    CalcTest::TearDown();
  }
  CalcModes saved_;
};

constexpr int kRounds = 3000;

// The scale factors the user-interface thread switches between (1.0: not in use).
constexpr std::array<double, 3> kFactors = {0.9996, 1.0004, 1.0};

// Where the worker's arc (centre 1000,1000, grid radius 200, from north clockwise, station
// 500 at its start) puts a station and offset when one factor f is used throughout: the
// ground radius is 200 / f and every leg laid out is f times its ground length.
PNT ArcPointWithOneFactor(double station, double offset, double f) {
  const double groundRadius = 200.0 / f;
  const double angle = (station - 500.0) / groundRadius;
  const double gridDistance = (groundRadius - offset) * f;
  return Pnt(1000.0 + gridDistance * std::sin(angle), 1000.0 + gridDistance * std::cos(angle));
}

TEST_F(CalcThreads, StationCalculatorWhileTheScaleFactorChanges) {
  UseScaleFactor(kFactors[0]);
  std::atomic<bool> uiDone{false};
  int mixed = 0;
  int roundTrips = 0;
  int elementLost = 0;
  int rounds = 0;

  std::thread worker([&] {
    const PNT start = Pnt(1000, 1200, 50), centre = Pnt(1000, 1000), end = Pnt(1200, 1000, 60);
    while (rounds < kRounds || !uiDone.load()) {
      ++rounds;
      // Set-up and queries computed with one setting of the modes.
      const CalcModesScope hold;
      if (stacalc_initWithPnts(1, 0, 500, &start, nullptr, &centre, nullptr, &end) != 1) {
        ++elementLost;
        continue;
      }
      const double length = stacalc_getArclen();
      for (int k = 0; k <= 4; ++k) {
        const double station = 500.0 + length * k / 4.0;
        PNT p = Pnt(0, 0);
        if (stacalc_xy(station, 2.5, &p) != 1 || stacalc_getType() != 1) {
          ++elementLost;
          continue;
        }
        bool oneFactor = false;
        for (double f : kFactors) {
          const PNT q = ArcPointWithOneFactor(station, 2.5, f);
          oneFactor = oneFactor || (std::fabs(p.E - q.E) < 1e-7 && std::fabs(p.N - q.N) < 1e-7);
        }
        if (!oneFactor) ++mixed;
        double s = 0.0, o = 0.0;
        if (stacalc_staoff(&p, &s, &o) != 1 || std::fabs(s - station) > 1e-7 || std::fabs(o - 2.5) > 1e-7) {
          ++roundTrips;
        }
      }
    }
  });

  // The user-interface thread: job settings change the factor and whether it is in use, and
  // stake-out sets up its own line element in between.
  int uiLost = 0;
  const PNT a = Pnt(0, 0, 10), b = Pnt(0, 100, 20);
  for (int i = 0; i < kRounds; ++i) {
    double f = kFactors[i % 2];
    cogoCalc_setScaleFactor(&f);
    dcalc_applyScaleFactor(i % 3 != 0);
    if (stacalc_initWithPnts(0, 0, 0, &a, nullptr, nullptr, nullptr, &b) != 1) ++uiLost;
    PNT p = Pnt(0, 0);
    const double expected = 50.0 * cogoCalc_getScaleFactor();
    if (stacalc_xy(50.0, 0.0, &p) != 1 || stacalc_getType() != 0 || std::fabs(p.N - expected) > 1e-9) ++uiLost;
  }
  uiDone = true;
  worker.join();

  EXPECT_GE(rounds, kRounds);
  EXPECT_EQ(mixed, 0) << "a position computed with two scale factors";
  EXPECT_EQ(roundTrips, 0) << "station and offset of a computed position disagree";
  EXPECT_EQ(elementLost, 0) << "the worker's element changed under it";
  EXPECT_EQ(uiLost, 0) << "the user-interface thread's element changed under it";
}

// A measured point depends on the curvature correction, the distance unit and the scale
// factor. Published whole, the modes reach a computation whole: every answer is the one of
// one record or of the other, never of a mixture.
TEST_F(CalcThreads, OneMeasuredPointOneSettingOfTheModes) {
  CalcModes metric;
  metric.distUnits = 2;
  metric.scaleFactor = 0.9996;
  metric.scaleInUse = 1;
  metric.curvatureCorrection = 1;
  const CalcModes feet;  // international foot, no factor, no correction

  const TSObservation obs = Obs(Dms(37, 15, 20), Dms(88, 30, 0), 2400.0, 1.8);
  const PNT occupied = Pnt(500000.0, 4000000.0, 120.0);
  auto measure = [&] {
    PNT r = Pnt(0, 0);
    EXPECT_EQ(calc_pt(&obs, 45.0, 0.0, &occupied, 1.6, &r), 1);
    return r;
  };
  calc_setModes(metric);
  const PNT withMetric = measure();
  calc_setModes(feet);
  const PNT withFeet = measure();
  ASSERT_GT(std::fabs(withMetric.Z - withFeet.Z), 0.01);  // the correction tells the two apart
  ASSERT_GT(std::fabs(withMetric.N - withFeet.N), 0.1);   // and so does the factor

  std::atomic<bool> uiDone{false};
  int mixtures = 0;
  int rounds = 0;
  std::thread worker([&] {
    while (rounds < kRounds || !uiDone.load()) {
      ++rounds;
      const PNT r = measure();
      const bool metricAnswer = r.E == withMetric.E && r.N == withMetric.N && r.Z == withMetric.Z;
      const bool feetAnswer = r.E == withFeet.E && r.N == withFeet.N && r.Z == withFeet.Z;
      if (!metricAnswer && !feetAnswer) ++mixtures;
    }
  });
  for (int i = 0; i < kRounds; ++i) calc_setModes(i % 2 ? metric : feet);
  uiDone = true;
  worker.join();
  EXPECT_EQ(mixtures, 0);
}

}  // namespace
