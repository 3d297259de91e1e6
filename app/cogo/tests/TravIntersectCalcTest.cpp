// The traverse and intersection computation: the five methods against a line and circle
// computation solved here, carry-over after a store, south azimuths, and the failures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <random>
#include <vector>

#include "app/cogo/TravIntersectCalc.h"
#include "tools/calc/DCalc.h"

namespace {
constexpr double kNull = -99999999.0;

PNT P(double e, double n, double z = kNull) {
  PNT p;
  crds_initPnt(&p);
  p.E = e, p.N = n, p.Z = z;
  return p;
}

struct XY {
  double e, n;
};

// A line from p along an azimuth cut by a circle about c.
std::vector<XY> LineCircle(XY p, double az, XY c, double r) {
  const double ue = std::sin(az * M_PI / 180), un = std::cos(az * M_PI / 180);
  const double de = p.e - c.e, dn = p.n - c.n;
  const double b = ue * de + un * dn, q = b * b - (de * de + dn * dn - r * r);
  // Near tangency the two candidates meet and either answer is right: left out.
  if (std::fabs(q) < 1e-6 * r * r) return {{NAN, NAN}};
  if (q < 0) return {};
  return {{p.e + (-b + std::sqrt(q)) * ue, p.n + (-b + std::sqrt(q)) * un},
          {p.e + (-b - std::sqrt(q)) * ue, p.n + (-b - std::sqrt(q)) * un}};
}

std::vector<XY> CircleCircle(XY a, double ra, XY b, double rb) {
  const double d = std::hypot(b.e - a.e, b.n - a.n);
  if (d > 0 && (std::fabs(d - (ra + rb)) < 1e-6 * d || std::fabs(d - std::fabs(ra - rb)) < 1e-6 * d))
    return {{NAN, NAN}};
  if (d == 0 || d > ra + rb || d < std::fabs(ra - rb)) return {};
  const double x = (d * d + ra * ra - rb * rb) / (2 * d), h = std::sqrt(std::max(0.0, ra * ra - x * x));
  const double ue = (b.e - a.e) / d, un = (b.n - a.n) / d;
  return {{a.e + x * ue + h * un, a.n + x * un - h * ue}, {a.e + x * ue - h * un, a.n + x * un + h * ue}};
}

bool LineLine(XY p, double a1, XY q, double a2, XY& out) {
  const double u1e = std::sin(a1 * M_PI / 180), u1n = std::cos(a1 * M_PI / 180);
  const double u2e = std::sin(a2 * M_PI / 180), u2n = std::cos(a2 * M_PI / 180);
  const double det = u1e * (-u2n) - u1n * (-u2e);
  if (std::fabs(det) < 1e-12) return false;
  const double de = q.e - p.e, dn = q.n - p.n;
  const double t = (de * (-u2n) - dn * (-u2e)) / det;
  out = {p.e + t * u1e, p.n + t * u1n};
  return true;
}

// Both candidates match the expected pair, in either order.
void ExpectPair(const CTravIntersectCalc& c, const std::vector<XY>& want, double tol) {
  ASSERT_EQ(want.size(), 2u);
  const bool straight = std::hypot(c.solution1.E - want[0].e, c.solution1.N - want[0].n) < tol;
  const XY& w1 = straight ? want[0] : want[1];
  const XY& w2 = straight ? want[1] : want[0];
  EXPECT_NEAR(c.solution1.E, w1.e, tol);
  EXPECT_NEAR(c.solution1.N, w1.n, tol);
  EXPECT_NEAR(c.solution2.E, w2.e, tol);
  EXPECT_NEAR(c.solution2.N, w2.n, tol);
}

class TravIntersect : public ::testing::Test {
 protected:
  void SetUp() override {
    double one = 1.0;
    cogoCalc_setScaleFactor(&one);
  }
};
}  // namespace

TEST_F(TravIntersect, TraverseLegsAndCarryOver) {
  CTravIntersectCalc c;
  c.method = CTravIntersectCalc::kTraverse;
  c.point1 = P(100, 200, 5), c.point1Given = 1;
  c.SetValue(1, 90);
  EXPECT_EQ(c.Calculate(), CTravIntersectCalc::kIncomplete);
  c.SetValue(2, 10);
  ASSERT_EQ(c.Calculate(), CTravIntersectCalc::kComputed);
  EXPECT_NEAR(c.result.E, 110, 1e-9);
  EXPECT_NEAR(c.result.N, 200, 1e-9);
  EXPECT_EQ(c.result.Z, 5);
  EXPECT_EQ(c.twoSolutions, 0);
  // After a store the leg runs on from the stored point.
  c.Reset(1);
  EXPECT_EQ(c.point1Given, 1);
  EXPECT_NEAR(c.point1.E, 110, 1e-9);
  EXPECT_EQ(c.Value(1), kNull);
  // Under the south-azimuth convention a typed 0 points south.
  c.SetToNorth([](double a) { return normang(a + 180.0); });
  c.SetValue(1, 0);
  c.SetValue(2, 10);
  ASSERT_EQ(c.Calculate(), CTravIntersectCalc::kComputed);
  EXPECT_NEAR(c.result.E, 110, 1e-9);
  EXPECT_NEAR(c.result.N, 190, 1e-9);

  // Angle and distance: 90 from the backsight north of the station runs east, under every
  // convention; the next station carries the old one as backsight.
  CTravIntersectCalc t;
  t.SetToNorth([](double a) { return normang(a + 180.0); });
  t.method = CTravIntersectCalc::kAngleDistance;
  t.point1 = P(0, 0), t.point2 = P(0, 10);
  t.point1Given = t.point2Given = 1;
  t.SetValue(1, 90);
  t.SetValue(2, 25);
  ASSERT_EQ(t.Calculate(), CTravIntersectCalc::kComputed);
  EXPECT_NEAR(t.result.E, 25, 1e-9);
  EXPECT_NEAR(t.result.N, 0, 1e-9);
  std::wcscpy(t.result.name, L"101");
  t.Reset(1);
  EXPECT_STREQ(t.point1.name, L"101");
  EXPECT_NEAR(t.point2.E, 0, 1e-12);
  EXPECT_EQ(t.point2Given, 1);
}

TEST_F(TravIntersect, IntersectionsMatchALineAndCircleComputation) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> coord(-500, 500), angle(0, 360);
  int pairs = 0;
  for (int i = 0; i < 300; ++i) {
    const XY a{coord(rng), coord(rng)}, b{coord(rng), coord(rng)};
    const double base = std::hypot(b.e - a.e, b.n - a.n);
    // Azimuth from point 1, distance from point 2.
    {
      CTravIntersectCalc c;
      c.method = CTravIntersectCalc::kAzimuthDistance;
      c.point1 = P(a.e, a.n, 7), c.point2 = P(b.e, b.n);
      c.point1Given = c.point2Given = 1;
      const double az = angle(rng), r = base * (0.2 + (i % 5) * 0.3);
      c.SetValue(1, az);
      c.SetValue(2, r);
      const auto want = LineCircle(a, az, b, r);
      const int got = c.Calculate();
      if (want.size() == 1) {
        // near tangency: either answer
      } else if (want.empty()) {
        EXPECT_EQ(got, CTravIntersectCalc::kNoSolution);
      } else if (got == CTravIntersectCalc::kComputed) {
        ++pairs;
        EXPECT_EQ(c.twoSolutions, 1);
        ExpectPair(c, want, 1e-6);
        EXPECT_EQ(c.solution2.Z, 7);
      }
    }
    // Two distances.
    {
      CTravIntersectCalc c;
      c.method = CTravIntersectCalc::kDistanceDistance;
      c.point1 = P(a.e, a.n), c.point2 = P(b.e, b.n);
      c.point1Given = c.point2Given = 1;
      const double r1 = base * (0.3 + (i % 4) * 0.25), r2 = base * (0.4 + (i % 3) * 0.3);
      c.SetValue(1, r1);
      c.SetValue(2, r2);
      const auto want = CircleCircle(a, r1, b, r2);
      const int got = c.Calculate();
      if (want.size() == 1) {
        // near tangency: either answer
      } else if (want.empty()) {
        EXPECT_EQ(got, CTravIntersectCalc::kNoSolution)
            << base << " " << r1 << " " << r2 << " -> " << c.solution1.E << " " << c.solution1.N;
      } else {
        ASSERT_EQ(got, CTravIntersectCalc::kComputed);
        ExpectPair(c, want, 1e-6);
      }
    }
    // Two azimuths.
    {
      CTravIntersectCalc c;
      c.method = CTravIntersectCalc::kAzimuthAzimuth;
      c.point1 = P(a.e, a.n, 3), c.point2 = P(b.e, b.n);
      c.point1Given = c.point2Given = 1;
      const double a1 = angle(rng), a2 = angle(rng);
      c.SetValue(1, a1);
      c.SetValue(2, a2);
      XY want{};
      if (LineLine(a, a1, b, a2, want) && c.Calculate() == CTravIntersectCalc::kComputed) {
        EXPECT_NEAR(c.result.E, want.e, 1e-5 * std::max(1.0, std::hypot(want.e, want.n) / 100));
        EXPECT_NEAR(c.result.N, want.n, 1e-5 * std::max(1.0, std::hypot(want.e, want.n) / 100));
        EXPECT_EQ(c.result.Z, 3);
      }
    }
  }
  EXPECT_GT(pairs, 50);
}

TEST_F(TravIntersect, ChoosingAndFailing) {
  CTravIntersectCalc c;
  c.method = CTravIntersectCalc::kDistanceDistance;
  c.point1 = P(0, 0), c.point2 = P(10, 0);
  c.point1Given = c.point2Given = 1;
  c.SetValue(1, 6);
  c.SetValue(2, 8);
  ASSERT_EQ(c.Calculate(), CTravIntersectCalc::kComputed);
  // A dismissed question keeps neither solution: the store is cancelled, not made with the
  // second one.
  EXPECT_FALSE(c.ChooseSolution(0));
  EXPECT_FALSE(c.ChooseSolution(3));
  EXPECT_EQ(c.result.E, kNull);
  ASSERT_TRUE(c.ChooseSolution(1));
  EXPECT_EQ(c.result.E, c.solution1.E);
  ASSERT_TRUE(c.ChooseSolution(2));
  EXPECT_EQ(c.result.N, c.solution2.N);
  // After a store the same two points stay; switching the method (Reset 0) clears them.
  c.Reset(1);
  EXPECT_EQ(c.point2.E, 10);
  EXPECT_EQ(c.point2Given, 1);
  c.Reset(0);
  EXPECT_EQ(c.point1Given, 0);
  EXPECT_EQ(c.point2.E, kNull);
  // Circles that do not meet, identical points, parallel azimuths: no solution.
  const struct {
    int method;
    PNT p1, p2;
    double v1, v2;
  } none[] = {{CTravIntersectCalc::kDistanceDistance, P(0, 0), P(100, 0), 10, 20},
              {CTravIntersectCalc::kDistanceDistance, P(5, 5), P(5, 5), 10, 10},
              {CTravIntersectCalc::kAzimuthAzimuth, P(0, 0), P(10, 0), 45, 45},
              {CTravIntersectCalc::kAzimuthAzimuth, P(0, 0), P(10, 0), 45, 225},
              {CTravIntersectCalc::kAzimuthDistance, P(0, 0), P(100, 0), 0, 10}};
  for (const auto& n : none) {
    CTravIntersectCalc f;
    f.method = n.method;
    f.point1 = n.p1, f.point2 = n.p2;
    f.point1Given = f.point2Given = 1;
    f.SetValue(1, n.v1);
    f.SetValue(2, n.v2);
    EXPECT_EQ(f.Calculate(), CTravIntersectCalc::kNoSolution) << n.method;
    EXPECT_EQ(f.computed, 0);
  }
  // A point not given, a value cleared: nothing computed.
  CTravIntersectCalc g;
  g.method = CTravIntersectCalc::kAzimuthAzimuth;
  g.point1 = P(0, 0), g.point1Given = 1;
  g.point2 = P(10, 0);
  g.SetValue(1, 10), g.SetValue(2, 300);
  EXPECT_EQ(g.Calculate(), CTravIntersectCalc::kIncomplete);
  g.point2Given = 1;
  EXPECT_EQ(g.Calculate(), CTravIntersectCalc::kComputed);
  g.SetValue(2, kNull);
  EXPECT_EQ(g.Calculate(), CTravIntersectCalc::kIncomplete);
}
