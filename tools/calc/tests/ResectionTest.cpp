// Two-point and three-point resection.

#include <cmath>

#include "tools/calc/tests/CalcTestSupport.h"

namespace {

using Resection = CalcTest;

// Recovers a station from sights to known points, using two points with angles and distances or
// three points with directions alone. Most cases build readings from a chosen station and expect
// to get it back, while one compares with a published example. Circle readings have an arbitrary
// zero, so the differences between them carry the geometry. A failed solution returns 0 and leaves
// the caller's station record as it was, and the three-point version also tells the user why
// through a message box that the hooks record.
TEST_F(Resection, TwoPointFromEitherPointAndTheMean) {
  const PNT p1 = Pnt(0, 10), p2 = Pnt(10, 0);
  const TSObservation o1 = Obs(30, 90, 10), o2 = Obs(120, 90, 10);
  for (const int choice : {0, 1, 2}) {
    PNT s = Pnt(-1, -1);
    double az = 0, known = 0, measured = 0, check = 0;
    ASSERT_EQ(resect_twoPnt(&s, &az, &known, &measured, &check, &o1, &o2, &p1, &p2, choice, 0), 1);
    EXPECT_NEAR(s.E, 0.0, 1e-9) << choice;
    EXPECT_NEAR(s.N, 0.0, 1e-9) << choice;
    // The azimuth is that of the known line from p1 to p2, 10 east and 10 south. Known and
    // measured are two lengths for that same line, one from the coordinates and one from the
    // sights: two legs of 10 at a right angle give sqrt(200).
    EXPECT_NEAR(az, 135.0, 1e-9);
    EXPECT_NEAR(known, std::sqrt(200.0), 1e-9);
    EXPECT_NEAR(measured, std::sqrt(200.0), 1e-9);
    EXPECT_EQ(check, kNullValue);
    EXPECT_EQ(s.Z, kNullValue);
  }
  // Readings the other way round put the station on the other side of P1-P2.
  const TSObservation m2 = Obs(300, 90, 10);
  PNT s;
  crds_initPnt(&s);
  // From 30 clockwise to 300 is 270, or 90 the other way, so p2 now lies to the left of p1 as seen
  // from the station. That moves the solution from (0, 0) to its mirror image (10, 10).
  ASSERT_EQ(resect_twoPnt(&s, nullptr, nullptr, nullptr, nullptr, &o1, &m2, &p1, &p2, 0, 0), 1);
  EXPECT_NEAR(s.E, 10.0, 1e-9);
  EXPECT_NEAR(s.N, 10.0, 1e-9);
}

TEST_F(Resection, TwoPointRecoversAGeneralStation) {
  const PNT station = Pnt(512.3, 288.9), p1 = Pnt(700.0, 610.0), p2 = Pnt(180.0, 460.0);
  const double orientation = 73.4;  // circle zero direction
  // Subtracting the orientation turns true azimuths into circle readings. The solver is not told
  // the 73.4, so it can succeed only by working from the angle between the sights.
  const TSObservation o1 = Obs(normang(azm(&station, &p1) - orientation), 90, dist(&station, &p1));
  const TSObservation o2 = Obs(normang(azm(&station, &p2) - orientation), 90, dist(&station, &p2));
  PNT s;
  crds_initPnt(&s);
  ASSERT_EQ(resect_twoPnt(&s, nullptr, nullptr, nullptr, nullptr, &o1, &o2, &p1, &p2, 0, 0), 1);
  EXPECT_NEAR(s.E, station.E, 1e-8);
  EXPECT_NEAR(s.N, station.N, 1e-8);
}

TEST_F(Resection, TwoPointElevationsFromTheKnownPoints) {
  const TSObservation o1 = Obs(30, 90, 10), o2 = Obs(120, 90, 10);
  const struct {
    double z1, z2;
    int choice;
    double z, check;
  } cases[] = {
      {100, 102, 0, 101, -1},
      {kNullValue, 102, 0, 102, kNullValue},
      {100, kNullValue, 0, 100, kNullValue},
      {100, 102, 1, 100, -1},
      {100, 102, 2, 102, -1},
      {kNullValue, kNullValue, 0, kNullValue, kNullValue},
      {kNullValue, 102, 1, 102, kNullValue},
      // A forced choice of a point without elevation gives none, not a bogus one.
      {100, kNullValue, 2, kNullValue, kNullValue},
  };
  for (const auto& c : cases) {
    const PNT p1 = Pnt(0, 10, c.z1), p2 = Pnt(10, 0, c.z2);
    PNT s;
    crds_initPnt(&s);
    double check = 0;
    // The sights are horizontal, so each known point passes its own elevation to the station.
    // Choice 0 takes the mean where both exist, (100 + 102) / 2 = 101, or else the one that is
    // known. The check is half the difference, (100 - 102) / 2 = -1, and stays undefined unless
    // both elevations are there.
    ASSERT_EQ(resect_twoPnt(&s, nullptr, nullptr, nullptr, &check, &o1, &o2, &p1, &p2, 0, c.choice), 1);
    EXPECT_EQ(s.Z, c.z) << c.z1 << " " << c.z2 << " " << c.choice;
    EXPECT_EQ(check, c.check);
  }
}

TEST_F(Resection, TwoPointDegenerateTriangleWritesNothing) {
  const PNT p1 = Pnt(0, 10), p2 = Pnt(10, 0);
  const struct {
    TSObservation o1, o2;
  } cases[] = {
      {Obs(30, 90, 0.0005), Obs(120, 90, 10)},
      {Obs(30, 90, 10), Obs(30.0005, 90, 10)},
      {Obs(30, 0, 10), Obs(120, 90, 10)},  // vertical sight: no horizontal distance
  };
  // The triangle collapses in a different way in each row: a leg of 0.0005, an angle of 0.0005
  // degrees, and a zenith angle of 0 that leaves no horizontal leg. The 7 and the 5 are markers
  // showing that neither the station nor the azimuth was written.
  for (const auto& c : cases) {
    PNT s = Pnt(7, 7);
    double az = 5;
    EXPECT_EQ(resect_twoPnt(&s, &az, nullptr, nullptr, nullptr, &c.o1, &c.o2, &p1, &p2, 0, 0), 0);
    EXPECT_EQ(s.E, 7.0);
    EXPECT_EQ(az, 5.0);
  }
}

// Worked example "Resection" of the GeoEasy step-by-step guide (zsiki/GeoEasy,
// doc/step_by_step.rst, data demodata/test1.coo; transcribed in worked/published-examples.txt):
// station 5003 from directions to 14, 12 and 13 is E 89398.550, N 2775.210.
TEST_F(Resection, ThreePointReproducesThePublishedExample) {
  const PNT p14 = Pnt(91164.160, 4415.080), p12 = Pnt(90661.580, 1475.280), p13 = Pnt(84862.540, 3865.360);
  const double d14 = Dms(99, 10, 24), d12 = Dms(187, 53, 1), d13 = Dms(335, 34, 21);
  const struct {
    const char* what;
    TSObservation obs[6];
  } cases[] = {
      {"face one only",
       {Obs(d14, 90, 0), Obs(d12, 90, 0), Obs(d13, 90, 0), Obs(0, 90, 0), Obs(0, 90, 0), Obs(0, 90, 0)}},
      {"both faces",
       // face errors of 1.4" that the mean of the two faces cancels
       {Obs(d14, 88, 0), Obs(d12 + 0.0004, 89, 0), Obs(d13 - 0.0004, 91, 0), Obs(d13 - 180 + 0.0004, 269, 0),
        Obs(d12 - 180 - 0.0004, 271, 0), Obs(d14 + 180, 272, 0)}},
      {"points given in the other order",
       {Obs(d13, 90, 0), Obs(d12, 90, 0), Obs(d14, 90, 0), Obs(0, 90, 0), Obs(0, 90, 0), Obs(0, 90, 0)}},
  };
  for (const auto& c : cases) {
    PNT s = Pnt(0, 0, 7);
    // The row is recognised by the first letter of its label, so rewording a label can change
    // which points are passed. The known points must be swapped together with the readings, since
    // they are matched by position.
    const bool reversed = c.what[0] == 'p';
    // The six readings run through the targets in face one and back again in face two: 1, 2, 3, 3,
    // 2, 1. For target 2 the errors of +0.0004 and -0.0004 cancel once the half turn is removed.
    // Rows with zeros in the last three places stand for a set without face two.
    ASSERT_EQ(cogoResect_3ptResect2d(c.obs, reversed ? &p13 : &p14, &p12, reversed ? &p14 : &p13, &s), 1) << c.what;
    EXPECT_NEAR(s.E, 89398.550, 0.002) << c.what;
    EXPECT_NEAR(s.N, 2775.210, 0.002) << c.what;
  }
  EXPECT_TRUE(hooks.boxes.empty());
}

TEST_F(Resection, ThreePointMeansFacesAcrossZero) {
  const PNT station = Pnt(0, 0), a = Pnt(0.5, 100), b = Pnt(120, -40), c = Pnt(-90, -60);
  // Circle oriented so that the first target reads just below 360 in face one and just above
  // 180 in face two: the meaned direction must stay near 0, not jump to 180.
  const double zero = azm(&station, &a) + 0.001;
  // The first target reads 359.999 in face one and 180.001 in face two, which is 0.001 after the
  // half turn. A plain average of 359.999 and 0.001 would be 180, whereas the right mean is 0.
  TSObservation obs[6] = {
      Obs(normang(azm(&station, &a) - zero), 90, 0),        Obs(normang(azm(&station, &b) - zero), 90, 0),
      Obs(normang(azm(&station, &c) - zero), 90, 0),        Obs(normang(azm(&station, &c) - zero + 180), 270, 0),
      Obs(normang(azm(&station, &b) - zero + 180), 270, 0), Obs(normang(azm(&station, &a) - zero + 180.002), 270, 0),
  };
  // These two checks guard the setup itself: if the readings did not straddle zero, the test would
  // pass without touching the case it is meant for.
  ASSERT_GT(obs[0].HorizAngle, 359.0);
  ASSERT_LT(obs[5].HorizAngle, 181.0);
  PNT s;
  crds_initPnt(&s);
  ASSERT_EQ(cogoResect_3ptResect2d(obs, &a, &b, &c, &s), 1);
  // The mean differs from the true direction by 0.001 degrees, about 0.002 at a distance of 100,
  // so the station cannot be expected back exactly.
  EXPECT_NEAR(s.E, 0.0, 0.01);
  EXPECT_NEAR(s.N, 0.0, 0.01);
}

TEST_F(Resection, ThreePointBadConfigurationsAreReported) {
  const PNT a = Pnt(0, 100), b = Pnt(100, 0), c = Pnt(0, -100), d = Pnt(-100, 0);
  const TSObservation flat = Obs(0, 90, 0);
  // Two equal directions.
  TSObservation same[6] = {Obs(10, 90, 0), Obs(10, 90, 0), Obs(50, 90, 0), flat, flat, flat};
  // Station (-100, 0) on the circle through a, b, c.
  const PNT st = d;
  // The station and the three targets lie on a circle of radius 100 about the origin. From other
  // points on the same arc the targets appear under the same angles, so the directions cannot fix
  // a position.
  TSObservation circle[6] = {
      Obs(azm(&st, &a), 90, 0), Obs(azm(&st, &b), 90, 0), Obs(azm(&st, &c), 90, 0), flat, flat, flat};
  // Two known points on one spot.
  TSObservation twin[6] = {Obs(10, 90, 0), Obs(80, 90, 0), Obs(200, 90, 0), flat, flat, flat};
  // One record serves the three failing calls, so a single check of (3, 4) afterwards covers them
  // together.
  PNT s = Pnt(3, 4);
  EXPECT_EQ(cogoResect_3ptResect2d(same, &a, &b, &c, &s), 0);
  EXPECT_EQ(cogoResect_3ptResect2d(circle, &a, &b, &c, &s), 0);
  EXPECT_EQ(cogoResect_3ptResect2d(twin, &a, &a, &c, &s), 0);
  EXPECT_EQ(s.E, 3.0);
  EXPECT_EQ(s.N, 4.0);
  // Each failure shows one box, in call order, which ties the texts below to equal directions, the
  // common circle and the repeated point.
  ASSERT_EQ(hooks.boxes.size(), 3u);
  EXPECT_EQ(hooks.boxes[0], CString(L"No Solution\nBad Sequence\n"));
  EXPECT_EQ(hooks.boxes[1], CString(L"No Solution\nPoints Lie on\nOne Circle"));
  EXPECT_EQ(hooks.boxes[2], CString(L"No Solution\nBad Geometry\n"));
}

TEST_F(Resection, ThreePointStationTakesTheMiddlePointsElevation) {
  const PNT station = Pnt(10, 20), a = Pnt(10, 220, 31.5), b = Pnt(260, -30, 44.25), c = Pnt(-180, -90, 12.0);
  // The readings are the azimuths themselves, so the circle zero points north, and the empty
  // second half leaves face two out.
  TSObservation obs[6] = {Obs(azm(&station, &a), 90, 0),
                          Obs(azm(&station, &b), 90, 0),
                          Obs(azm(&station, &c), 90, 0),
                          Obs(0, 90, 0),
                          Obs(0, 90, 0),
                          Obs(0, 90, 0)};
  PNT s;
  crds_initPnt(&s);
  ASSERT_EQ(cogoResect_3ptResect2d(obs, &a, &b, &c, &s), 1);
  EXPECT_NEAR(s.E, 10.0, 1e-6);
  EXPECT_NEAR(s.N, 20.0, 1e-6);
  // The elevation is copied from one point and not averaged, since the mean of the three would be
  // 29.25.
  EXPECT_EQ(s.Z, 44.25);  // B of the clockwise order a, b, c
}

}  // namespace
