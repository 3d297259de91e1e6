// Bearing, distance and tangent intersections, and offset-line crossings.

#include <cmath>
#include <utility>

#include "tools/calc/tests/CalcTestSupport.h"

namespace {

using Intersect = CalcTest;

// Checks the points where two lines, two circles, or a line and a circle meet, and where tangents
// touch a circle. Each case goes through a helper that clears two result records, calls intersect
// with a type code and two measures, and returns the count with both records. The count tells
// whether the records mean anything, and the order of the two solutions is part of what is
// checked. Offset-line crossings use a separate function that writes into the caller's own record.
struct Result {
  int n;
  PNT r1, r2;
};

// The type decides what the two measures mean, the first belonging to p1 and the second to p2: 1
// is azimuth and azimuth, 2 azimuth and distance, 3 distance and distance, 4 distance and azimuth.
// For 5 the first is the radius of a circle about p1 that is touched from p2. Clearing both
// records beforehand lets a test see that a failed call wrote no coordinates.
Result run(const PNT& p1, const PNT& p2, int type, double first, double second) {
  Result r;
  crds_initPnt(&r.r1);
  crds_initPnt(&r.r2);
  r.n = intersect(&p1, &p2, type, &r.r1, &r.r2, first, second);
  return r;
}

// Direction-direction intersections of the worked COGO problem "Solution: COGO Intersect and
// Transformations", problem (1), J. Mahun, Open Access Surveying Library (jerrymahun.com):
// point 1 N 1000.00 E 2000.00, point 2 N 480.951 E 1811.082.
TEST_F(Intersect, DirectionDirectionReproducesThePublishedSolution) {
  // Pnt takes east before north, the reverse of the order in which the source quotes its points.
  const PNT p1 = Pnt(2000.00, 1000.00), p2 = Pnt(1811.082, 480.951);
  const struct {
    const char* point;
    double a1, a2, e, n, d1;
  } cases[] = {
      {"LR", Dms(253, 26, 15), Dms(314, 33, 26), 1450.051, 836.445, 573.754},
      {"FP", Dms(140, 54, 25), Dms(91, 34, 8), 2435.613, 463.846, 690.811},
  };
  for (const auto& c : cases) {
    const Result r = run(p1, p2, 1, c.a1, c.a2);
    ASSERT_EQ(r.n, 1) << c.point;
    // The directions are given to whole seconds. Half a second over the 690.811 leg is already
    // about 0.0017, so a tighter tolerance would fail on the input's own rounding.
    EXPECT_NEAR(r.r1.E, c.e, 0.003) << c.point;
    EXPECT_NEAR(r.r1.N, c.n, 0.003) << c.point;
    EXPECT_NEAR(dist(&p1, &r.r1), c.d1, 0.003) << c.point;
  }
}

TEST_F(Intersect, TwoAzimuthsCrossEvenWhenPointingAway) {
  const PNT p1 = Pnt(0, 0), p2 = Pnt(100, 0);
  // Azimuths act as full lines, not rays: 225 from p1 is the line of 45 run backwards, so the
  // three pairs share the crossing (50, 50).
  for (const auto& a : {std::pair{45.0, 315.0}, std::pair{225.0, 135.0}, std::pair{45.0, 135.0}}) {
    const Result r = run(p1, p2, 1, a.first, a.second);
    ASSERT_EQ(r.n, 1);
    EXPECT_NEAR(r.r1.E, 50.0, 1e-9);
    EXPECT_NEAR(r.r1.N, 50.0, 1e-9);
    EXPECT_EQ(r.r1.Z, 0.0);
    EXPECT_STREQ(r.r1.code, L"Inter Pt");
  }
}

TEST_F(Intersect, ParallelOrUnknownGivesNoPoint) {
  const PNT p1 = Pnt(0, 0), p2 = Pnt(100, 0);
  const struct {
    int type;
    double first, second;
  } cases[] = {
      {1, 10, 190}, {1, 10, 10}, {1, 10, 10.00000001}, {1, 10.00000001, 10}, {3, 40, 40},
      {2, 0, 20},   {5, 120, 0}, {0, 10, 20},          {6, 10, 20},          {1, kNullValue, 20},
  };
  // Azimuths 10 and 190 are parallel, and so is a pair 0.00000001 degrees apart. Circles of 40 and
  // 40 cannot bridge a base of 100, the line north passes 100 away from a circle of 20, and a
  // radius of 120 leaves p2 inside the circle, where no tangent exists. Types 0 and 6 are not
  // handled.
  for (const auto& c : cases) {
    const Result r = run(p1, p2, c.type, c.first, c.second);
    EXPECT_EQ(r.n, 0) << c.type << " " << c.first << " " << c.second;
    EXPECT_EQ(r.r1.E, kNullValue);
    EXPECT_EQ(r.r2.E, kNullValue);
  }
  const PNT none = Pnt(kNullValue, 5);
  const Result r = run(none, p2, 2, 10, 10);
  EXPECT_EQ(r.n, 0);
}

TEST_F(Intersect, CoincidentBaseGivesTheFirstPointForAzimuthsAndNothingForCircles) {
  PNT p1 = Pnt(5, 5, 12);
  crds_copyText(p1.name, L"BM1", 33);
  // Lines through one shared point meet there whatever their azimuths, so the result is p1 with
  // its name and elevation.
  const Result r = run(p1, Pnt(5, 5), 1, 10, 80);
  EXPECT_EQ(r.n, 1);
  EXPECT_STREQ(r.r1.name, L"BM1");
  EXPECT_EQ(r.r1.Z, 12.0);
  // Equal circles about one centre share infinitely many points, so none is reported.
  EXPECT_EQ(run(p1, Pnt(5, 5), 3, 3, 3).n, 0);
  EXPECT_EQ(run(p1, Pnt(5, 5), 5, 0, 0).n, 0);
}

TEST_F(Intersect, CirclesAndLines) {
  const PNT p1 = Pnt(0, 0), p2 = Pnt(10, 0);
  Result r = run(p1, p2, 3, 5, 5);
  ASSERT_EQ(r.n, 2);
  EXPECT_NEAR(r.r1.E, 5, 1e-9);
  // The circles just touch, yet two equal points are returned. The offset from the base is a
  // square root of nearly zero, which blows a rounding error of 1e-15 up to about 3e-8, hence the
  // looser tolerance.
  EXPECT_NEAR(r.r1.N, 0, 1e-6);
  EXPECT_NEAR(r.r2.E, 5, 1e-9);
  r = run(p1, p2, 3, 6, 8);  // 6-8-10 triangle: right of P1->P2 is south
  ASSERT_EQ(r.n, 2);
  // Along the base: (36 - 64 + 100) / 20 = 3.6. Across it: sqrt(36 - 12.96) = 4.8.
  EXPECT_NEAR(r.r1.E, 3.6, 1e-9);
  EXPECT_NEAR(r.r1.N, -4.8, 1e-9);
  EXPECT_NEAR(r.r2.N, 4.8, 1e-9);
  EXPECT_EQ(run(p1, p2, 3, 4, 4).n, 0);
  // A zero radius is refused, although the circle of 10 about p2 does pass through p1.
  EXPECT_EQ(run(p1, p2, 3, 0, 10).n, 0);

  // The line north from P1 touches the circle of radius 10 about P2.
  r = run(p1, p2, 2, 0, 10);
  ASSERT_EQ(r.n, 2);
  EXPECT_NEAR(r.r1.E, 0, 1e-9);
  EXPECT_NEAR(r.r1.N, r.r2.N, 1e-6);
  r = run(p1, p2, 2, 90, 3);
  EXPECT_NEAR(r.r1.E, 13, 1e-9);
  EXPECT_NEAR(r.r2.E, 7, 1e-9);
  r = run(p1, p2, 4, 3, 270);  // from P2 west, 3 from P1
  ASSERT_EQ(r.n, 2);
  EXPECT_NEAR(r.r1.E, -3, 1e-9);  // the far point first
  EXPECT_NEAR(r.r2.E, 3, 1e-9);
}

TEST_F(Intersect, TangentsFromAPointToACircle) {
  const PNT p1 = Pnt(0, 0), p2 = Pnt(10, 0);
  Result r = run(p1, p2, 5, 6, 0);
  ASSERT_EQ(r.n, 2);
  for (const PNT* t : {&r.r1, &r.r2}) {
    EXPECT_NEAR(dist(t, &p1), 6, 1e-9);
    EXPECT_NEAR(dist(t, &p2), 8, 1e-9);
  }
  EXPECT_GT(r.r1.N, 0);  // turned clockwise from P2 towards P1 (west) is north
  // With the radius equal to the base, p2 lies on the circle and both tangent points fall together
  // on it.
  r = run(p1, p2, 5, 10, 0);
  EXPECT_NEAR(r.r1.E, 10, 1e-6);
  EXPECT_NEAR(r.r2.E, 10, 1e-6);
  r = run(p1, p2, 5, 0, 0);
  EXPECT_NEAR(r.r1.E, 0, 1e-9);
  EXPECT_NEAR(r.r2.E, 0, 1e-9);
}

TEST_F(Intersect, ScaleFactorMakesGridPositions) {
  UseScaleFactor(0.9996);
  const PNT p1 = Pnt(0, 0), p2 = Pnt(10, 0);
  Result r = run(p1, p2, 3, 6, 8);
  // On the grid the radius is 6 * 0.9996 = 5.9976, and dist divides the factor out again.
  EXPECT_NEAR(dist(&r.r1, &p1), 6, 1e-9);  // ground distances as given
  r = run(p1, p2, 2, 90, 3);
  EXPECT_NEAR(r.r1.E, 10 + 3 * 0.9996, 1e-9);
  r = run(p1, p2, 1, 45, 315);
  EXPECT_NEAR(r.r1.E, 5, 1e-9);
  EXPECT_NEAR(r.r1.N, 5, 1e-9);
}

TEST_F(Intersect, OffsetLinesCrossAndKeepTheResultsCode) {
  const PNT p1 = Pnt(0, 0), p2 = Pnt(100, 0);
  PNT r = Pnt(0, 0);
  ASSERT_EQ(intersect_offx(&r, &p1, 45, 0, &p2, 315, 0), 1);
  EXPECT_NEAR(r.E, 50, 1e-9);
  EXPECT_NEAR(r.N, 50, 1e-9);
  EXPECT_STREQ(r.code, L"Inter Pt");
  // The record's existing code survives the next call, whereas the empty one above was filled with
  // the default.
  crds_copyText(r.code, L"KERB", 66);
  // Both lines moved 10 to their right: north-east line to the south-east, the other north-east.
  ASSERT_EQ(intersect_offx(&r, &p1, 0, 10, &p2, 270, 10), 1);
  EXPECT_NEAR(r.E, 10, 1e-9);
  EXPECT_NEAR(r.N, 10, 1e-9);
  EXPECT_STREQ(r.code, L"KERB");
  // An undefined offset counts as 0, but an undefined azimuth, as below, makes the call fail.
  EXPECT_EQ(intersect_offx(&r, &p1, 0, kNullValue, &p2, 270, 0), 1);
  EXPECT_NEAR(r.N, 0, 1e-9);
  EXPECT_EQ(intersect_offx(&r, &p1, kNullValue, 0, &p2, 270, 0), 0);
  const PNT none = Pnt(kNullValue, 0);
  EXPECT_EQ(intersect_offx(&r, &none, 0, 0, &p2, 270, 0), 0);
}

}  // namespace
