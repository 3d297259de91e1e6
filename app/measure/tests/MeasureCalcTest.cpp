// The measuring modes' arithmetic against hand-worked cases and closed forms written here:
// offsets, the line-point elevation, line offsets, intersections, the perpendicular foot,
// planar projection, reference line, trilateration and occupy by room, with their refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "app/measure/MeasureCalc.h"
#include "app/measure/tests/MeasureDoubles.h"
#include "tools/calc/TsCalc.h"

using namespace mt;

namespace {

// Angles here are in degrees, as the observations hold them: multiply by kRad before a sine or
// cosine, divide by it after an arc function.
constexpr double kRad = 3.14159265358979323846 / 180.0;

// Leaving z out gives a point without elevation (kNull), which the refusal checks rely on. The
// initialiser runs first so that the fields not set here hold defined values.
PNT P(double n, double e, double z = kNull) {
  PNT p;
  crds_initPnt(&p);
  p.N = n, p.E = e, p.Z = z;
  return p;
}
// The easting difference goes first into atan2, so zero is north and angles grow clockwise.
// Negative results are lifted into 0 to 360: from (0, 0) to (10, -5) gives -26.565, returned as
// 333.435.
double Az(double fromN, double fromE, double toN, double toE) {
  double a = std::atan2(toE - fromE, toN - fromN) / kRad;
  return a < 0 ? a + 360 : a;
}
// A sighting from (n, e, z) with instrument height hi to a target at (n, e, z) with height ht.
TSObservation Sight(const PNT& s, double hi, const PNT& t, double ht, double orientation) {
  // The height difference runs from the instrument's axis to the target's centre, so both heights
  // count: a mark at 100 with 1.3 on it, seen from 98 with 1.55, gives 101.3 - 99.55 = 1.75.
  const double hd = std::hypot(t.E - s.E, t.N - s.N), dz = (t.Z + ht) - (s.Z + hi);
  // Adding 720 keeps fmod's operand positive, since fmod keeps the sign: azimuth 0 with
  // orientation 123 becomes 597, then 237.
  double h = std::fmod(Az(s.N, s.E, t.N, t.E) - orientation + 720.0, 360.0);
  // With hd never negative the zenith stays within 0 to 180, so these sightings are face one; a
  // face-two case has to be written out by hand.
  return {h, std::atan2(hd, dz) / kRad, std::hypot(hd, dz), ht};
}

using MeasureCalcTest = MeasureTest;

// The first sighting gives only a direction, the second the distance. Angle offset keeps the
// first's horizontal angle and the second's zenith and target height; remote height does the
// reverse with the angles and drops the target height.
TEST_F(MeasureCalcTest, AngleOffsetAndRemoteHeight) {
  // The prism 30 degrees right or left of the object: the same shortened distance.
  const TSObservation d{100.0, 90.0, kNull, 0.0};
  for (double side : {30.0, -30.0}) {
    // The prism's distance is shortened by the cosine of the angle between the sightings: 50 x cos
    // 30 = 43.301 on either side.
    const TSObservation r = AngleOffsetReduce(d, {100.0 + side, 88.0, 50.0, 1.5});
    EXPECT_EQ(r.HorizAngle, 100.0);
    EXPECT_NEAR(r.SlopeDist, 50.0 * std::cos(30.0 * kRad), 1e-9);
    EXPECT_EQ(r.Zenith, 88.0);
    EXPECT_EQ(r.TargetHeight, 1.5);
  }
  // Across the circle's zero the angle between the sightings is still 2 degrees.
  EXPECT_NEAR(AngleOffsetReduce({359.0, 90, kNull, 0}, {1.0, 90, 10.0, 0}).SlopeDist, 10.0 * std::cos(2 * kRad), 1e-9);

  // z1 is the zenith to the object, z2 and sd2 belong to the prism below or above it. With z1 = 60
  // and a level 20 m the result is 20 / sin 60 = 23.094; zeniths 0.05 degrees from the vertical
  // are refused, on either face.
  struct Case {
    double z1, z2, sd2;
    int ok;
    double sd;
  } cases[] = {
      {85.0, 85.0, 40.0, 1, 40.0},                              // Z1 = Z2: the prism centre
      {60.0, 90.0, 20.0, 1, 20.0 / std::sin(60.0 * kRad)},      // keeps the horizontal distance
      {300.0, 270.0, 20.0, 1, -20.0 / std::sin(300.0 * kRad)},  // face two
      {0.05, 90.0, 20.0, 0, 0},
      {179.95, 90.0, 20.0, 0, 0},
      {359.95, 270.0, 20.0, 0, 0},
      {kNull, 90.0, 20.0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.z1);
    // Filled with -1, a value no valid case yields, so that a refusal that writes to its output
    // shows.
    TSObservation r{-1, -1, -1, -1};
    ASSERT_EQ(RemoteHeightReduce({10.0, c.z1, kNull, 0}, {20.0, c.z2, c.sd2, 1.7}, &r), c.ok);
    if (!c.ok) {
      EXPECT_EQ(r.SlopeDist, -1) << "left as it was";
      continue;
    }
    EXPECT_EQ(r.HorizAngle, 20.0);
    EXPECT_EQ(r.Zenith, c.z1);
    EXPECT_NEAR(r.SlopeDist, c.sd, 1e-9);
    EXPECT_EQ(r.TargetHeight, 0.0);
    // Object and prism stand on one plumb line, so both must have the same horizontal distance.
    // The absolute values are needed because the sine is negative on face two.
    EXPECT_NEAR(std::fabs(r.SlopeDist * std::sin(r.Zenith * kRad)), std::fabs(c.sd2 * std::sin(c.z2 * kRad)), 1e-9);
  }
}

TEST_F(MeasureCalcTest, DistanceOffset) {
  // dH lengthens the horizontal distance, dL moves square to the sight (right positive) and dV
  // moves up. One metre right at 10 m turns the circle by atan(1/10) = 5.7106 degrees, and one
  // metre left of a reading of 2 wraps to 356.2894.
  struct Case {
    const char* what;
    TSObservation o;
    double dH, dL, dV;
    int ok;
    double ha, za, sd;
  } cases[] = {
      {"one to the right of 10 m", {20.0, 90.0, 10.0, 1.5}, 0, 1, 0, 1, 20.0 + 5.7106, 90.0, std::sqrt(101.0)},
      {"one to the left", {2.0, 90.0, 10.0, 1.5}, 0, -1, 0, 1, 360.0 + 2.0 - 5.7106, 90.0, std::sqrt(101.0)},
      {"further and up", {20.0, 90.0, 10.0, 1.5}, 5, 0, 15, 1, 20.0, 45.0, std::sqrt(450.0)},
      {"face two keeps its face", {200.0, 270.0, 10.0, 1.5}, 0, 0, 10, 1, 200.0, 315.0, std::sqrt(200.0)},
      {"back to the plumb line: the reading stays", {20.0, 45.0, std::sqrt(200.0), 0}, -10, 0, 0, 1, 20.0, 0.0, 10.0},
      {"onto the instrument: nothing", {20.0, 90.0, 10.0, 0}, -10, 0, 0, 0, 20.0, 90.0, 10.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The reduction works in place, so it gets a copy and the case keeps the input for the target
    // height check. The refused case lists its own input as the expected result, which proves it
    // unchanged.
    TSObservation o = c.o;
    EXPECT_EQ(DistanceOffsetReduce(&o, c.dH, c.dL, c.dV), c.ok);
    EXPECT_NEAR(o.HorizAngle, c.ha, 1e-4);
    EXPECT_NEAR(o.Zenith, c.za, 1e-6);
    EXPECT_NEAR(o.SlopeDist, c.sd, 1e-6);
    EXPECT_EQ(o.TargetHeight, c.o.TargetHeight);
  }
}

TEST_F(MeasureCalcTest, LinePointElevationBetweenAndBeyondThePoints) {
  // The line rises 1 m over 10 m, so each expected elevation is 100 + 0.1 x easting: 102 at 20 and
  // 99 at -10.
  const PNT a = P(0, 0, 100.0), b = P(0, 10, 101.0);
  struct Case {
    double e, z;
  } cases[] = {
      {20.0, 102.0},  // 20 m and 10 m away, beyond the nearer: the hand-worked 102.00
      {5.0, 100.5},   // equidistant
      {4.0, 100.4},   // between, nearer the first
      {-10.0, 99.0},  // beyond the first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.e);
    EXPECT_NEAR(LinePointElevation(a, b, P(0, c.e)), c.z, 1e-12);
    EXPECT_NEAR(LinePointElevation(b, a, P(0, c.e)), c.z, 1e-12) << "whichever is row 1";
    EXPECT_NEAR(LinePointElevation(a, b, P(3, c.e)), c.z, 1e-12) << "off the line: its foot";
  }
  EXPECT_EQ(LinePointElevation(a, P(0, 0, 105), P(0, 1)), kNull) << "one plan position";
  EXPECT_EQ(LinePointElevation(a, P(0, 10), P(0, 1)), kNull) << "no elevation";
}

TEST_F(MeasureCalcTest, IntersectionsAndPerpendicularFootAgainstClosedForms) {
  // Closed forms: the crossing of p + s u and q + t v by Cramer's rule, the foot by projection.
  auto crossing = [](PNT p, PNT p2, PNT q, PNT q2, double* n, double* e) {
    // Nothing guards a zero determinant, so parallel lines must not be added to the cases below;
    // their refusal is checked separately.
    const double ue = p2.E - p.E, un = p2.N - p.N, ve = q2.E - q.E, vn = q2.N - q.N;
    const double det = ue * (-vn) - un * (-ve);
    const double s = ((q.E - p.E) * (-vn) - (q.N - p.N) * (-ve)) / det;
    *e = p.E + s * ue, *n = p.N + s * un;
  };
  struct Case {
    PNT r[4];
  } cases[] = {
      {{P(0, 0, 10), P(10, 10, 20), P(0, 10, 30), P(10, 0, 30)}},
      {{P(1234.5, 567.8, 50), P(1300.1, 640.2, 52), P(1210.0, 700.0, 48), P(1290.0, 560.0, 47)}},
      {{P(-5, 3, 0), P(-4, 8, 1), P(20, -7, 2), P(21, 30, 3)}},
  };
  for (const Case& c : cases) {
    double n, e;
    crossing(c.r[0], c.r[1], c.r[3], c.r[2], &n, &e);
    PNT x;
    ASSERT_EQ(TwoLineIntersection(c.r, &x), 1);
    EXPECT_NEAR(x.N, n, 1e-6);
    EXPECT_NEAR(x.E, e, 1e-6);
    // The two lines may pass over each other at different heights; the corner takes the mean. In
    // the first case that is (15 + 30) / 2 = 22.5.
    EXPECT_NEAR(x.Z, (LinePointElevation(c.r[0], c.r[1], x) + LinePointElevation(c.r[2], c.r[3], x)) / 2, 1e-9);
    // The foot from row 3 onto line 1.
    const double ue = c.r[1].E - c.r[0].E, un = c.r[1].N - c.r[0].N;
    const double t = ((c.r[2].E - c.r[0].E) * ue + (c.r[2].N - c.r[0].N) * un) / (ue * ue + un * un);
    ASSERT_EQ(PerpendicularPoint(c.r[0], c.r[1], c.r[2], &x), 1);
    EXPECT_NEAR(x.E, c.r[0].E + t * ue, 1e-6);
    EXPECT_NEAR(x.N, c.r[0].N + t * un, 1e-6);
    EXPECT_NEAR(x.Z, c.r[0].Z + t * (c.r[1].Z - c.r[0].Z), 1e-9);
  }
  // Refusals: parallel lines, a line of one point.
  PNT x = P(7, 7, 7);
  // Both lines run at 45 degrees, 5 m apart in easting. x is not reset between the refusals, so
  // the check after them covers all three calls.
  const PNT par[4] = {P(0, 0), P(10, 10), P(0, 5), P(10, 15)};
  EXPECT_EQ(TwoLineIntersection(par, &x), 0);
  const PNT same[4] = {P(0, 0), P(0, 0), P(0, 5), P(10, 15)};
  EXPECT_EQ(TwoLineIntersection(same, &x), 0);
  EXPECT_EQ(PerpendicularPoint(P(1, 1), P(1, 1), P(5, 5), &x), 0);
  EXPECT_EQ(x.N, 7.0) << "left as it was";
  // A third point on the line is its own foot.
  ASSERT_EQ(PerpendicularPoint(P(0, 0, 0), P(10, 0, 10), P(4, 0), &x), 1);
  EXPECT_NEAR(x.N, 4.0, 1e-9);
  EXPECT_NEAR(x.Z, 4.0, 1e-9);
}

TEST_F(MeasureCalcTest, LineOffsets) {
  // Station at the origin; the line 10 m north, running east-west.
  const PNT st = P(0, 0, 0), left = P(10, -5, 100), right = P(10, 5, 101);
  PNT x;
  // A sight at 45 degrees meets the line at easting 10, which is 15 m from the left point: 100 +
  // 15 x 0.1 = 101.5.
  ASSERT_EQ(LineAngleOffsetPoint(left, right, st, 45.0, &x), 1);
  EXPECT_NEAR(x.N, 10.0, 1e-9);
  EXPECT_NEAR(x.E, 10.0, 1e-9);
  EXPECT_NEAR(x.Z, 101.5, 1e-9) << "beyond the right point";
  EXPECT_EQ(LineAngleOffsetPoint(left, right, st, 90.0, &x), 0) << "a sight along the line";
  EXPECT_EQ(LineAngleOffsetPoint(left, left, st, 45.0, &x), 0);

  // The circle readings to the two points, 333.435 and 26.565. They must be passed in the same
  // order as the points they belong to.
  const double hzL = Az(0, 0, 10, -5), hzR = Az(0, 0, 10, 5);
  // A positive along sign means to the right as seen from the station, whichever point comes
  // first: from the right point +2 gives easting 7, from the left -3. A positive square sign leads
  // away from the station, to northing 12.
  struct Case {
    bool rightFirst;
    double alongSign, squareSign, n, e;
  } cases[] = {
      {false, 1, 1, 12, -3}, {false, -1, 1, 12, -7}, {false, 1, -1, 8, -3},
      {true, 1, 1, 12, 7},   {true, -1, 1, 12, 3},   {true, -1, -1, 8, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rightFirst << c.alongSign << c.squareSign);
    LineOffsets off;
    off.along = 2, off.square = 2, off.height = 0.5;
    off.alongSign = c.alongSign, off.squareSign = c.squareSign, off.heightSign = -1;
    const PNT& p1 = c.rightFirst ? right : left;
    const PNT& p2 = c.rightFirst ? left : right;
    ASSERT_EQ(LineDistanceOffsetPoint(p1, p2, c.rightFirst ? hzR : hzL, c.rightFirst ? hzL : hzR, off, &x), 1);
    EXPECT_NEAR(x.N, c.n, 1e-9);
    EXPECT_NEAR(x.E, c.e, 1e-9);
    // 100.5 + 0.1 x easting is the line's own elevation there; the last term is the height offset
    // with its negative sign. At easting -3 that makes 100.2 - 0.5 = 99.7.
    EXPECT_NEAR(x.Z, 100.5 + 0.1 * c.e - 0.5, 1e-9);
  }
}

TEST_F(MeasureCalcTest, PlanarProjection) {
  // A wall 10 m north of the station, running east-west; circle zero to the north.
  const PNT st = P(0, 0, 0), a = P(10, -5), b = P(10, 5);
  // Zenith 80 over 10 m rises 10 / tan 80 = 1.7633. Reading plus orientation gives the azimuth, so
  // 350 with 10 looks due north, yet the result stays a circle reading of 350. A face-two sighting
  // comes back turned to face one.
  struct Case {
    const char* what;
    double h, z, orientation;
    int ok;
    double ha, vd;
  } cases[] = {
      {"square on", 0.0, 80.0, 0.0, 1, 0.0, 1.7633},
      {"face two", 180.0, 280.0, 0.0, 1, 0.0, 1.7633},
      {"circle turned", 350.0, 100.0, 10.0, 1, 350.0, -1.7633},
      {"the wall behind", 180.0, 80.0, 0.0, 0, 0, 0},
      {"along the wall", 90.0, 80.0, 0.0, 0, 0, 0},
      {"straight up", 0.0, 0.05, 0.0, 0, 0, 0},
      {"straight down", 0.0, 179.95, 0.0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the angles are measured: the distance starts as kNull for the projection to fill in,
    // and a refusal must leave it so.
    TSObservation o{c.h, c.z, kNull, 1.5};
    ASSERT_EQ(ProjectToPlane(a, b, st, c.orientation, &o), c.ok);
    if (!c.ok) {
      EXPECT_EQ(o.SlopeDist, kNull);
      continue;
    }
    EXPECT_NEAR(o.HorizAngle, c.ha, 1e-9);
    EXPECT_NEAR(hdist(&o), 10.0, 1e-6);
    EXPECT_NEAR(vdist(&o), c.vd, 1e-4);
    EXPECT_LT(o.Zenith, 180.0) << "face one";
    EXPECT_EQ(o.TargetHeight, 0.0);
  }
}

TEST_F(MeasureCalcTest, ReferenceLine) {
  // The line on bearing 30 from A (5000, 5000, 100): marks 3 and 7 m along, B at 10.
  const PNT A = P(5000, 5000, 100);
  // A point at distance d from A on bearing az; z is the elevation itself, not a difference.
  auto along = [&](double az, double d, double z) {
    return P(A.N + d * std::cos(az * kRad), A.E + d * std::sin(az * kRad), z);
  };
  const PNT B = along(30, 10, 99.2);
  for (double side : {1.0, -1.0}) {
    SCOPED_TRACE(side);
    // The station stands 8 m from A, 70 degrees to either side of the line. Distances alone fit
    // both mirrored positions, so running both sides proves that the angles choose the right one.
    const PNT S = along(30 + side * 70, 8, 98.0);
    ReferenceLine r;
    r.bearing = 30, r.first = 3, r.separation = 4, r.last = 3, r.instrumentHeight = 1.55;
    // The circle's orientation of 123 is not passed on, and the two target heights differ, so the
    // solution must find the one and allow for the other.
    r.obsA = Sight(S, 1.55, A, 1.3, 123.0);
    r.obsB = Sight(S, 1.55, B, 1.6, 123.0);
    ASSERT_EQ(ReferenceLineCompute(&r), 1);
    EXPECT_EQ(r.stationSolved, 1);
    EXPECT_NEAR(r.misfit, 0.0, 1e-9);
    // The test never sets r.A; the line is expected to start at (5000, 5000, 100) by itself, while
    // S and B get their elevations from the sightings.
    for (auto [got, want] : {std::pair{&r.S, &S}, {&r.A, &A}, {&r.B, &B}}) {
      EXPECT_NEAR(got->N, want->N, 1e-6);
      EXPECT_NEAR(got->E, want->E, 1e-6);
      EXPECT_NEAR(got->Z, want->Z, 1e-6);
    }
    const PNT C = along(30, 3, 0), D = along(30, 7, 0);
    EXPECT_NEAR(r.C.N, C.N, 1e-9);
    EXPECT_NEAR(r.D.E, D.E, 1e-9);
    // The line 1 cm longer than the marks say.
    r.last = 2.99;
    ASSERT_EQ(ReferenceLineCompute(&r), 1);
    EXPECT_NEAR(r.misfit, -0.01, 1e-9);
  }
  // Without measurements only the line; without the distances nothing.
  ReferenceLine r;
  r.bearing = 90, r.first = 3, r.separation = 4, r.last = 3;
  ASSERT_EQ(ReferenceLineCompute(&r), 1);
  EXPECT_EQ(r.stationSolved, 0);
  EXPECT_NEAR(r.B.E, 5010.0, 1e-9);
  // The same structure was solved just before, so the refusal has to clear the computed flag, not
  // merely leave it.
  r.separation = 0;
  EXPECT_EQ(ReferenceLineCompute(&r), 0);
  EXPECT_EQ(r.pointsComputed, 0);
}

TEST_F(MeasureCalcTest, TrilaterationAndOccupyRoom) {
  const PNT a = P(0, 0), b = P(0, 10);
  PNT x;
  // 6 and 8 from the ends of a 10 m line: 3.6 along, 4.8 off; side 1 right of A->B.
  for (auto [side, n] : {std::pair{1, -4.8}, {0, 4.8}}) {
    // Along the line (36 - 64 + 100) / 20 = 3.6, off it sqrt(36 - 12.96) = 4.8. A to B runs east,
    // so its right-hand side is south and the northing is negative.
    ASSERT_EQ(Trilaterate(a, b, 6, 8, side, &x), 1);
    EXPECT_NEAR(x.E, 3.6, 1e-9);
    EXPECT_NEAR(x.N, n, 1e-9);
  }
  EXPECT_EQ(Trilaterate(a, b, 2, 3, 1, &x), 0) << "circles apart";
  EXPECT_EQ(Trilaterate(a, b, 2, 30, 1, &x), 0) << "one inside the other";
  EXPECT_EQ(Trilaterate(a, a, 6, 8, 1, &x), 0) << "one centre";
  EXPECT_EQ(Trilaterate(a, b, kNull, 8, 1, &x), 0);

  // Occupy by room: the station at (2, 6) from the origin, the baseline point 10 m north;
  // the circle turned 30 degrees.
  const PNT o = P(0, 0, 0), st = P(2, 6, 0), base = P(10, 0, 0);
  const TSObservation first = Sight(st, 1.5, o, 1.5, 30.0), second = Sight(st, 1.5, base, 1.5, 30.0);
  // Each step of dir turns the baseline a further 90 degrees clockwise about the origin, and the
  // station with it: (2, 6) for 0, (-6, 2) for 1. Values from 4 up have no direction and 4 is
  // refused below.
  for (int dir = 0; dir < 4; ++dir) {
    SCOPED_TRACE(dir);
    ASSERT_EQ(OccupyRoomStation(o, first, second, dir, 1.5, &x), 1);
    const double az = Az(0, 0, 2, 6) + dir * 90.0, d = std::hypot(2.0, 6.0);
    EXPECT_NEAR(x.N, d * std::cos(az * kRad), 1e-9);
    EXPECT_NEAR(x.E, d * std::sin(az * kRad), 1e-9);
    EXPECT_NEAR(x.Z, 0.0, 1e-9) << "level sights, equal heights: elevation 0";
  }
  const TSObservation onOrigin = Sight(st, 1.5, o, 1.5, 30.0);
  EXPECT_EQ(OccupyRoomStation(o, first, onOrigin, 0, 1.5, &x), 0) << "no baseline";
  EXPECT_EQ(OccupyRoomStation(o, first, second, 4, 1.5, &x), 0);
}

// The offset and projection modes through the survey manager on its doubles: the point as
// stored, the survey state the raw file's offset records read, and the refusals.
TEST_F(MeasureCalcTest, OffsetModesStoreThroughTheManager) {
  points.Add(L"1", 0, 0, 0);
  SetUpOn(L"1", L"", 1.5);
  // kind is both the number in the OF record and the state's last kind; 0 marks a case that must
  // be refused and store nothing.
  struct Case {
    const char* what;
    std::function<int()> run;
    int kind;
    double n, e, z;
  } cases[] = {
      {"angle offset",
       [&] {
         return mgr->StoreAngleOffset({90, 90, kNull, 0}, {120, 90, 20, 0}, 0);
       },
       2006, 0, 20 * std::cos(30 * kRad), 1.5},
      {"remote height",
       [&] {
         // The last argument picks the reduction: 0 for angle offset, 1 for remote height. Here
         // the point lies 10 / tan 60 = 5.7735 above the axis at 1.5, so at 7.2735.
         return mgr->StoreAngleOffset({0, 60, kNull, 0}, {0, 90, 10, 1.2}, 1);
       },
       2007, 10, 0, 1.5 + 10 / std::tan(60 * kRad)},
      {"remote height straight up",
       [&] {
         return mgr->StoreAngleOffset({0, 0.05, kNull, 0}, {0, 90, 10, 1.2}, 1);
       },
       0, 0, 0, 0},
      {"distance offset",
       [&] {
         TSObservation o{0, 90, 10, 1.5};
         return mgr->StoreDistanceOffset(o, 0, 1, 0);
       },
       2008, 10, 1, 0},
      {"distance offset onto the instrument",
       [&] {
         TSObservation o{0, 90, 10, 1.5};
         return mgr->StoreDistanceOffset(o, -10, 0, 0);
       },
       0, 0, 0, 0},
      {"planar projection",
       [&] {
         // The plane stays set in the manager and the next case relies on it, so these two must
         // keep their order.
         mgr->SetPlanePoints(P(10, -5), P(10, 5));
         TSObservation o{0, 80, kNull, 1.5};
         return mgr->MeasureInMode(10, o);
       },
       2009, 10, 0, 1.5 + 1.7633},
      {"planar projection behind",
       [&] {
         TSObservation o{180, 80, kNull, 1.5};
         return mgr->MeasureInMode(10, o);
       },
       0, 0, 0, 0},
  };
  int id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case, so that the comparison below sees just this case's records, the
    // offset record ahead of the sighting.
    raw.lines.clear();
    mgr->SetNextPointIdStr(CString(std::to_wstring(id).c_str()), 0);
    ASSERT_EQ(c.run(), c.kind ? 1 : 0);
    if (!c.kind) {
      EXPECT_TRUE(raw.lines.empty());
      continue;
    }
    // The number moves on only after a stored point; after a refusal the next case is given the
    // same name again.
    const std::wstring name = std::to_wstring(id++);
    EXPECT_EQ(raw.lines, (std::vector<std::wstring>{L"OF " + std::to_wstring(c.kind), L"SS 1 " + name}));
    CgPoint* p = points.Lookup(name.c_str());
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->getNorthing(), c.n, 1e-4);
    EXPECT_NEAR(p->getEasting(), c.e, 1e-4);
    EXPECT_NEAR(p->getElevation(), c.z, 1e-4);
    EXPECT_EQ(mgr->GetState()->LastObsKind, c.kind);
  }
  // What the offset records read.
  const TSC_STAT& st = *mgr->GetState();
  // These values come from different cases: 90 from the angle offset, 60 from the remote height, 1
  // from the distance offset. The refused runs used 0.05 and 0, so they would show here had they
  // overwritten the state.
  EXPECT_EQ(st.OffsetHorizAngle, 90.0);
  EXPECT_EQ(st.OffsetZenith, 60.0);
  EXPECT_EQ(st.OffsetLeftRight, 1.0);
  EXPECT_EQ(st.OffsetObs.SlopeDist, 10.0) << "the measured sighting, not the reduced one";
}

TEST_F(MeasureCalcTest, TwoLineIntersectionStoresTheCornerAndItsRecords) {
  const PNT st = P(0, 0, 0);
  const PNT line[4] = {P(10, -5, 100), P(10, 5, 101), P(5, 20, 99), P(15, 20, 99)};
  SurveyManager::LineRow rows[4];
  for (int i = 0; i < 4; ++i) rows[i] = {Sight(st, 1.5, line[i], 1.3, 0.0), 1.5};
  // Without a setup: the setup message, nothing stored.
  EXPECT_EQ(mgr->StoreLineIntersection(rows), 0);
  EXPECT_EQ(prompts.Messages(), std::vector<CString>{T(25990)});
  points.Add(L"1", 0, 0, 0);
  SetUpOn(L"1", L"", 1.5);
  mgr->SetNextPointIdStr(L"700", 0);
  ASSERT_EQ(mgr->StoreLineIntersection(rows), 1);
  CgPoint* x = points.Lookup(L"700");
  ASSERT_TRUE(x);
  EXPECT_NEAR(x->getNorthing(), 10.0, 1e-6);
  EXPECT_NEAR(x->getEasting(), 20.0, 1e-6);
  EXPECT_NEAR(x->getElevation(), (102.5 + 99.0) / 2, 1e-6) << "line 1 carried beyond its second point";
  std::vector<std::wstring> want = {L"--" + std::wstring(T(22906).GetString())};
  for (int i = 0; i < 4; ++i) {
    CString t;
    t.Format(L"--HI1.500,HR1.300,AR%.4f,ZE%.4f,SD%.4f,--Pnt %d of Line %d", rows[i].obs.HorizAngle, rows[i].obs.Zenith,
             rows[i].obs.SlopeDist, i % 2 + 1, i / 2 + 1);
    want.push_back(t.GetString());
  }
  want.push_back(L"SP 700");
  EXPECT_EQ(raw.lines, want);
  EXPECT_EQ(points.dialogFlags.back(), 1u);
  // Parallel lines: a message, nothing stored.
  raw.lines.clear();
  // Drops the setup message of the first call, since the check below compares the whole list.
  prompts.Clear();
  rows[2] = {Sight(st, 1.5, P(20, -5, 99), 1.3, 0.0), 1.5};
  rows[3] = {Sight(st, 1.5, P(20, 5, 99), 1.3, 0.0), 1.5};
  EXPECT_EQ(mgr->StoreLineIntersection(rows), 0);
  EXPECT_EQ(prompts.Messages(), std::vector<CString>{T(22907)});
  EXPECT_TRUE(raw.lines.empty());
}

}  // namespace
