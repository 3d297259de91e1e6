// The area accumulator and the three-point curve.

#include <cmath>
#include <array>
#include <vector>

#include "tools/calc/tests/CalcTestSupport.h"

namespace {

using CogoArea = CalcTest;

struct Closed {
  double area = 0, perimeter = 0, centroid = 0;
  int clockwise = -1;
};

Closed closeArea() {
  Closed c;
  area_closeArea(&c.area, &c.perimeter, &c.centroid, &c.clockwise);
  return c;
}

Closed walk(const std::vector<PNT>& corners) {
  cogoArea_init(&corners[0]);
  for (std::size_t i = 1; i < corners.size(); ++i) cogoArea_addLine(&corners[i]);
  return closeArea();
}

// Shoelace area and length of a closed polyline, computed here without the library.
struct Polyline {
  void add(double e, double n) { pts.push_back({e, n}); }
  void addArc(double ce, double cn, double r, double fromDeg, double sweepDeg, int steps = 20000) {
    for (int i = 1; i <= steps; ++i) {
      const double a = (fromDeg + sweepDeg * i / steps) * M_PI / 180.0;
      add(ce + r * std::sin(a), cn + r * std::cos(a));
    }
  }
  double area() const {
    double s = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
      const auto& p = pts[i];
      const auto& q = pts[(i + 1) % pts.size()];
      s += p[0] * q[1] - q[0] * p[1];
    }
    return std::fabs(s) / 2;
  }
  double length() const {
    double s = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
      const auto& p = pts[i];
      const auto& q = pts[(i + 1) % pts.size()];
      s += std::hypot(q[0] - p[0], q[1] - p[1]);
    }
    return s;
  }
  std::vector<std::array<double, 2>> pts;
};

TEST_F(CogoArea, UnitSquareBothWays) {
  const Closed cw = walk({Pnt(0, 0), Pnt(0, 1), Pnt(1, 1), Pnt(1, 0)});
  EXPECT_DOUBLE_EQ(cw.area, 1.0);
  EXPECT_DOUBLE_EQ(cw.perimeter, 4.0);
  EXPECT_EQ(cw.clockwise, 1);
  EXPECT_DOUBLE_EQ(cw.centroid, 0.5);
  const Closed ccw = walk({Pnt(0, 0), Pnt(1, 0), Pnt(1, 1), Pnt(0, 1)});
  EXPECT_DOUBLE_EQ(ccw.area, 1.0);
  EXPECT_EQ(ccw.clockwise, 0);
  EXPECT_DOUBLE_EQ(ccw.centroid, 0.5);
}

TEST_F(CogoArea, ScaleFactorShrinksGridAreaToGround) {
  UseScaleFactor(2.0);
  const Closed c = walk({Pnt(0, 0), Pnt(0, 1), Pnt(1, 1), Pnt(1, 0)});
  EXPECT_DOUBLE_EQ(c.area, 0.25);
  EXPECT_DOUBLE_EQ(c.perimeter, 2.0);
}

TEST_F(CogoArea, CentroidEastingOfShapesAcrossTheAxis) {
  // Triangle straddling N = 0 (courses cross the axis): centroid easting (0 + 6 + 3) / 3.
  const Closed t = walk({Pnt(0, -2), Pnt(3, 4), Pnt(6, -2)});
  EXPECT_NEAR(t.area, 18.0, 1e-12);
  EXPECT_NEAR(t.centroid, 3.0, 1e-9);
  // L-shaped lot away from the origin: two rectangles 10x4 at E 15 and 4x6 at E 12.
  const Closed l = walk({Pnt(10, 100), Pnt(10, 110), Pnt(14, 110), Pnt(14, 104), Pnt(20, 104), Pnt(20, 100)});
  EXPECT_NEAR(l.area, 64.0, 1e-9);
  EXPECT_NEAR(l.centroid, (40.0 * 15.0 + 24.0 * 12.0) / 64.0, 1e-9);
  const Closed flat = walk({Pnt(0, 0), Pnt(1, 1), Pnt(2, 2)});
  EXPECT_EQ(flat.centroid, kNullValue);
}

TEST_F(CogoArea, LineReportsClosingOnTheFirstPoint) {
  const PNT a = Pnt(0, 0), b = Pnt(0, 5), c = Pnt(5, 5);
  cogoArea_init(&a);
  EXPECT_EQ(cogoArea_addLine(&b), 0);
  EXPECT_EQ(cogoArea_addLine(&c), 0);
  EXPECT_EQ(cogoArea_addLine(&a), 1);
}

TEST_F(CogoArea, HalfCircleAboutItsCentre) {
  const PNT start = Pnt(-1, 0), centre = Pnt(0, 0), end = Pnt(1, 0);
  cogoArea_init(&start);
  EXPECT_EQ(cogoArea_addArc(&centre, &end, 0), 0);
  const Closed c = closeArea();
  EXPECT_NEAR(c.area, 180 * kCalcDegToRad / 2, 1e-12);
  EXPECT_NEAR(c.perimeter, 180 * kCalcDegToRad + 2.0, 1e-12);
}

TEST_F(CogoArea, ArcFromItsOwnCentreAddsNothing) {
  const PNT start = Pnt(5, 5), end = Pnt(10, 5);
  cogoArea_init(&start);
  EXPECT_EQ(cogoArea_addArc(&start, &end, 0), 0);
  const PNT q = Pnt(5, 10);
  EXPECT_EQ(cogoArea_addArc(&q, &q, 0), 0);
  const Closed c = closeArea();
  EXPECT_EQ(c.area, 0.0);
  EXPECT_EQ(c.perimeter, 0.0);
}

// A lot with a curved front (outward, by its centre) and a curved back (inward, through a
// point), against the same lot traced as a dense polyline.
TEST_F(CogoArea, LotWithArcsMatchesDensePolyline) {
  const double r = std::sqrt(5000.0);
  Polyline ref;
  ref.add(0, 0);
  ref.add(0, 100);
  ref.addArc(50, 50, r, 315, 90);  // to (100, 100) over the top
  ref.add(100, 0);
  // back from (100, 0) to (0, 0) bowing in through (50, 20): circle centre (50, -52.5), R 72.5
  const double back = std::atan2(50.0, 52.5) * 180 / M_PI;
  ref.addArc(50, -52.5, 72.5, back, -2 * back);

  const PNT p0 = Pnt(0, 0), p1 = Pnt(0, 100), c1 = Pnt(50, 50), p2 = Pnt(100, 100), p3 = Pnt(100, 0);
  const PNT mid = Pnt(50, 20), top = Pnt(50, 50 + r);

  // Front arc by its centre, back arc through a point.
  cogoArea_init(&p0);
  cogoArea_addLine(&p1);
  cogoArea_addArc(&c1, &p2, 0);
  cogoArea_addLine(&p3);
  EXPECT_EQ(cogoArea_add3ptArc(&mid, &p0), 1);
  Closed a = closeArea();
  EXPECT_NEAR(a.area, ref.area(), 1e-4);
  EXPECT_NEAR(a.perimeter, ref.length(), 1e-4);
  EXPECT_EQ(a.clockwise, 1);

  // Both arcs through a point.
  cogoArea_init(&p0);
  cogoArea_addLine(&p1);
  cogoArea_add3ptArc(&top, &p2);
  cogoArea_addLine(&p3);
  cogoArea_add3ptArc(&mid, &p0);
  a = closeArea();
  EXPECT_NEAR(a.area, ref.area(), 1e-4);
  EXPECT_NEAR(a.perimeter, ref.length(), 1e-4);
}

TEST_F(CogoArea, ThreePointArcThroughColinearPointAddsNothing) {
  const PNT a = Pnt(0, 0), b = Pnt(5, 0), c = Pnt(10, 0);
  cogoArea_init(&a);
  EXPECT_EQ(cogoArea_add3ptArc(&b, &c), 0);
  EXPECT_TRUE(hooks.boxes.empty());
}

TEST_F(CogoArea, ThreePointCurveDescriptions) {
  const double h = 10 / std::sqrt(2.0);
  const struct {
    PNT pc, poc, pt;
    double e, n, radius, length;
    int direction, large;
  } cases[] = {
      {Pnt(0, 10), Pnt(h, h), Pnt(10, 0), 0, 0, 10, 10 * M_PI / 2, 1, 0},         // quarter, right
      {Pnt(0, 10), Pnt(-h, -h), Pnt(10, 0), 0, 0, 10, 10 * 3 * M_PI / 2, -1, 1},  // three quarters, left
      {Pnt(0, 0), Pnt(10, 0), Pnt(0, 0), 5, 0, 5, 10 * M_PI, 1, 1},               // full circle
  };
  for (const auto& c : cases) {
    PNT centre;
    crds_initPnt(&centre);
    ASSERT_EQ(tsc3ptc_calc3PntCurve(1, &c.pc, &c.poc, &c.pt, &centre), 1);
    EXPECT_NEAR(centre.E, c.e, 1e-9);
    EXPECT_NEAR(centre.N, c.n, 1e-9);
    double radius = 0, length = 0;
    int direction = 0, large = -1;
    ASSERT_EQ(c3ptc_getCurveInfo(&radius, &length, &direction, &large), 1);
    EXPECT_NEAR(radius, c.radius, 1e-9);
    EXPECT_NEAR(length, c.length, 1e-6);
    EXPECT_EQ(direction, c.direction);
    EXPECT_EQ(large, c.large);
  }
  EXPECT_TRUE(hooks.boxes.empty());
}

TEST_F(CogoArea, ThreePointCurveRefusesCoincidentAndColinearPoints) {
  const PNT a = Pnt(0, 0, 5), b = Pnt(5, 0), c = Pnt(10, 0);
  PNT centre = Pnt(1, 1, 1);
  EXPECT_EQ(tsc3ptc_calc3PntCurve(1, &a, &a, &c, &centre), 0);
  EXPECT_EQ(centre.E, kNullValue);
  EXPECT_EQ(centre.Z, kNullValue);
  EXPECT_EQ(tsc3ptc_calc3PntCurve(1, &a, &c, &c, &centre), 0);
  EXPECT_EQ(tsc3ptc_calc3PntCurve(1, &a, &b, &c, &centre), 0);
  EXPECT_EQ(tsc3ptc_calc3PntCurve(0, &a, &b, &c, &centre), 0);
  ASSERT_EQ(hooks.boxes.size(), 3u);
  EXPECT_EQ(hooks.boxes[0], CString(L"PC and POC\nARE SAME POINTS\n"));
  EXPECT_EQ(hooks.boxes[1], CString(L"POC and PT\nARE SAME POINTS\n"));
  EXPECT_EQ(hooks.boxes[2], CString(L"3-Pt Arc\nPnts are colinear.\n"));
  EXPECT_EQ(hooks.beeps, 3);
  EXPECT_EQ(c3ptc_getCurveInfo(nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(CogoArea, ErrorBoxJoinsOnlyTheTextsGiven) {
  EXPECT_EQ(err_box(L"", L"", L""), 0);
  EXPECT_TRUE(hooks.boxes.empty());
  EXPECT_EQ(hooks.beeps, 0);
  EXPECT_EQ(err_box(L"", L"Only", L""), 1);
  EXPECT_EQ(err_box(L"T", L"", L"D"), 1);
  ASSERT_EQ(hooks.boxes.size(), 2u);
  EXPECT_EQ(hooks.boxes[0], CString(L"Only\n"));
  EXPECT_EQ(hooks.boxes[1], CString(L"T\nD"));
  EXPECT_EQ(proc_box(7, nullptr), 7);
}

}  // namespace

// One course of the boundary is an arc of radius 10 about the centre (3, 4), from A to B; the
// boundary closes through a far point P on one side of the chord. Each arc, walked both ways,
// bulging out of or into the boundary, short or long, by its centre or through its middle,
// against the same boundary traced with 10^5 vertices on the arc (signed shoelace here).
TEST_F(CogoArea, ArcsAreSignedByTheirSideInEveryDirection) {
  const double ce = 3, cn = 4, r = 10;
  struct ArcCase {
    double fromDeg, toDeg;  // math angles of A and B about the centre
    int longArc;
    double apexSide;  // P at this many metres along the chord's left normal
  };
  const ArcCase cases[] = {{10, 80, 0, 60},   {10, 80, 0, -60},   {10, 80, 1, 60},   {10, 80, 1, -60},
                           {200, 330, 0, 60}, {200, 330, 1, -90}, {-20, 150, 0, 45}, {-20, 150, 1, -45}};
  for (const ArcCase& c : cases) {
    const double a0 = c.fromDeg * M_PI / 180, a1 = c.toDeg * M_PI / 180;
    double delta = std::remainder(a1 - a0, 2 * M_PI);
    if (c.longArc) delta -= std::copysign(2 * M_PI, delta);
    const PNT A = Pnt(ce + r * std::cos(a0), cn + r * std::sin(a0));
    const PNT B = Pnt(ce + r * std::cos(a1), cn + r * std::sin(a1));
    const double mid = a0 + delta / 2;
    const PNT M = Pnt(ce + r * std::cos(mid), cn + r * std::sin(mid));
    const double le = -(B.N - A.N), ln = B.E - A.E, len = std::hypot(le, ln);
    const PNT P = Pnt((A.E + B.E) / 2 + c.apexSide * le / len, (A.N + B.N) / 2 + c.apexSide * ln / len);
    const PNT C = Pnt(ce, cn);

    // Signed shoelace (clockwise positive, as the accumulator counts) of A, arc, B, P.
    std::vector<std::array<double, 2>> ring{{A.E, A.N}};
    const int steps = 100000;
    for (int i = 1; i <= steps; ++i) {
      const double t = a0 + delta * i / steps;
      ring.push_back({ce + r * std::cos(t), cn + r * std::sin(t)});
    }
    ring.push_back({P.E, P.N});
    double twice = 0, length = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const auto& p = ring[i];
      const auto& q = ring[(i + 1) % ring.size()];
      twice += (q[0] - p[0]) * (q[1] + p[1]);
      length += std::hypot(q[0] - p[0], q[1] - p[1]);
    }
    const double expectArea = std::fabs(twice / 2);
    const std::string name = std::to_string(c.fromDeg) + "-" + std::to_string(c.toDeg) + " long " +
                             std::to_string(c.longArc) + " apex " + std::to_string(c.apexSide);

    for (int by = 0; by < 2; ++by) {
      // Forward: A, arc to B, P.  Backward: A, P, B, arc back to A.
      cogoArea_init(&A);
      if (by == 0) cogoArea_addArc(&C, &B, c.longArc);
      else cogoArea_add3ptArc(&M, &B);
      cogoArea_addLine(&P);
      Closed f = closeArea();
      EXPECT_NEAR(f.area, expectArea, 1e-6 * expectArea) << name << " forward by " << by;
      EXPECT_NEAR(f.perimeter, length, 1e-6 * length) << name << " forward by " << by;

      cogoArea_init(&A);
      cogoArea_addLine(&P);
      cogoArea_addLine(&B);
      if (by == 0) cogoArea_addArc(&C, &A, c.longArc);
      else cogoArea_add3ptArc(&M, &A);
      Closed b = closeArea();
      EXPECT_NEAR(b.area, expectArea, 1e-6 * expectArea) << name << " backward by " << by;
      EXPECT_NEAR(b.perimeter, length, 1e-6 * length) << name << " backward by " << by;
      EXPECT_NE(b.clockwise, f.clockwise) << name;
    }
  }
  // Grid areas come back to ground by the square of the scale factor.
  UseScaleFactor(2.0);
  const PNT A = Pnt(13, 4), B = Pnt(3, 14), C = Pnt(3, 4), M = Pnt(3 - 10 / std::sqrt(2.0), 4 - 10 / std::sqrt(2.0));
  cogoArea_init(&A);
  cogoArea_add3ptArc(&M, &B);  // three quarters of the circle, then the chord back
  const Closed q = closeArea();
  EXPECT_NEAR(q.area, (0.75 * M_PI * 100 + 50) / 4, 1e-6 * q.area);
}
