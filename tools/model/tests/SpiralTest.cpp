// The clothoid solver: placing End and PI from the start (entering and leaving spirals,
// both rotations), solving back from the three points, and the distance/offset search.

#include <gtest/gtest.h>

#include "tools/model/FStream.h"
#include "tools/model/PointType.h"
#include "tools/model/Spiral.h"
#include "tools/model/tests/TestCalc.h"

namespace {

using tw::model::testing::BlankPnt;
using tw::model::testing::TestCalc;
// A typed null, used as the constructor argument for spirals that stand alone. A bare nullptr
// would not say which pointer type is meant, and the constructor also takes a Spiral, as the
// three-point test shows.
Object* const kNoParent = nullptr;
constexpr double kTol = 1e-8;

// L = 100, finite radius 200, from the origin heading north.
void MakeSpiral(Spiral& s, bool entering, int rot) {
  // Init puts its own values in place (start radius infinite, length 0, clockwise), so it has to
  // run before the setters or it would overwrite them.
  s.Init();
  // Exactly one end is infinite: the start for an entering spiral, the end for a leaving one.
  // CalcSpiral returns 0 for the other two combinations.
  s.setRadiusStartInfinite(entering);
  s.setRadiusEndInfinite(!entering);
  if (entering) s.setRadiusEnd(200.0);
  else s.setRadiusStart(200.0);
  s.setLength(100.0);
  s.setRot(rot);
  s.setDirStart(0.0);
}

TEST(Spiral, MethodFromStartPlacesEndAndPiForEachKindAndRotation) {
  struct Case {
    bool entering;
    int rot;
    // Angles are in degrees. Theta is L / (2R) = 100 / 400 = 0.25 rad = 14.32394488. Its sign
    // follows the rotation when entering and is reversed when leaving, while dirEnd turns right
    // for clockwise in both kinds.
    double theta, dirEnd, endE, endN, piE, piN;
  };
  // The PI lies due north because the start direction is 0. Entering, it is the long tangent away:
  // 99.3768 - 8.2962 / tan(theta) = 66.886. Leaving, the start is the curved end, so it is the
  // short tangent away: 8.2962 / sin(theta) = 33.533.
  const Case cases[] = {
      {true, 1, 14.32394488, 14.32394488, 8.29620485, 99.37680584, 0.0, 66.88623471},
      {true, 2, -14.32394488, -14.32394488, -8.29620485, 99.37680584, 0.0, 66.88623471},
      {false, 1, -14.32394488, 14.32394488, 16.54791929, 98.33993554, 0.0, 33.53303188},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.entering ? (k.rot == 1 ? "entering cw" : "entering ccw") : "leaving cw");
    TestCalc calc;
    Spiral s(kNoParent);
    MakeSpiral(s, k.entering, k.rot);
    ASSERT_EQ(s.CalcSpiral(), 1);
    EXPECT_NEAR(s.getTheta(), k.theta, kTol);
    EXPECT_NEAR(s.getDirEnd(), k.dirEnd, kTol);
    // The chord is the same for all cases, since rotation and travel direction only mirror or
    // reverse the curve: sqrt(8.2962² + 99.3768²) = 99.7225.
    EXPECT_NEAR(s.getChord(), 99.72249774, kTol);
    EXPECT_NEAR(s.getEnd()->getEasting(), k.endE, kTol);
    EXPECT_NEAR(s.getEnd()->getNorthing(), k.endN, kTol);
    EXPECT_NEAR(s.getPI()->getEasting(), k.piE, kTol);
    EXPECT_NEAR(s.getPI()->getNorthing(), k.piN, kTol);
    EXPECT_TRUE(s.hasValue_Theta());
    EXPECT_TRUE(s.hasValue_StaStart());
  }
}

TEST(Spiral, SeriesGiveTheTangentOffsetsOfTheWorkedExample) {
  const double theta = 14.32394488;
  // With theta = 0.25 rad, x = 100 (1 - theta²/10 + theta⁴/216 - ...) = 99.3768 along the tangent
  // and y = 100 (theta/3 - theta³/42 + ...) = 8.2962 away from it. The functions take theta in
  // degrees, and the results equal the end point of the entering clockwise case.
  EXPECT_NEAR(Spiral::SpiralStationX(100, theta, 8), 99.37680584, kTol);
  EXPECT_NEAR(Spiral::SpiralStationY(100, theta, 8), 8.29620485, kTol);
  EXPECT_EQ(Spiral::Factorial(0), 1);
  EXPECT_EQ(Spiral::Factorial(5), 120);
}

TEST(Spiral, ThreePointMethodGivesBackTheSolvedValues) {
  for (bool entering : {true, false}) {
    TestCalc calc;
    Spiral s(kNoParent);
    MakeSpiral(s, entering, 1);
    ASSERT_EQ(s.CalcSpiral(), 1);
    Spiral back(&s);
    // Chord and theta are cleared so that the values checked below must come from Validate and not
    // from the solved source.
    back.setChord(0);
    back.setTheta(0);
    back.Validate();
    EXPECT_EQ(back.GetCalcMethod(), 369u);
    EXPECT_NEAR(back.getChord(), 99.72249774, kTol);
    EXPECT_NEAR(back.getDirStart(), 0.0, kTol);
    EXPECT_NEAR(back.getDirEnd(), 14.32394488, kTol);
    // Theta comes back with its sign: a clockwise leaving spiral gives -14.32 although its
    // direction still turns by +14.32.
    EXPECT_NEAR(back.getTheta(), entering ? 14.32394488 : -14.32394488, kTol);
  }
}

TEST(Spiral, UnsolvableSpiralsChangeNothing) {
  TestCalc calc;
  struct Case {
    const char* why;
    void (*spoil)(Spiral&);
  };
  // Each case breaks one condition of an entering spiral that would otherwise solve, so a result
  // of 0 can be put down to that condition alone. The lambdas capture nothing, which lets them
  // convert to plain function pointers.
  const Case cases[] = {
      {"both infinite", [](Spiral& s) { s.setRadiusEndInfinite(true); }},
      {"both finite", [](Spiral& s) { s.setRadiusStartInfinite(false); }},
      {"cubic", [](Spiral& s) { s.setSpiType(5); }},
      {"method 0", [](Spiral& s) { s.SetCalcMethod(0); }},
      {"zero radius", [](Spiral& s) { s.setRadiusEnd(0.0); }},
      {"zero length", [](Spiral& s) { s.setLength(0.0); }},
      {"no rotation", [](Spiral& s) { s.setRot(0); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    Spiral s(kNoParent);
    MakeSpiral(s, true, 1);
    k.spoil(s);
    EXPECT_EQ(s.CalcSpiral(), 0);
    // A refused spiral must not be left half solved: theta stays unmarked, and the end point and
    // chord keep their zeros.
    EXPECT_FALSE(s.hasValue_Theta());
    EXPECT_EQ(s.getEnd()->getEasting(), 0.0);
    EXPECT_EQ(s.getChord(), 0.0);
  }
}

TEST(Spiral, DistanceAndOffsetSearchFindsPointsBesideTheSpiral) {
  TestCalc calc;
  Spiral s(kNoParent);
  MakeSpiral(s, true, 1);
  ASSERT_EQ(s.CalcSpiral(), 1);
  struct Case {
    double e, n, distance, offset, tol;
  };
  // Offsets are positive to the right. At 50 along, the curve is about 50³ / (6 · 200 · 100) =
  // 1.04 east, so a point at east 5 lies 3.95 to its right. The heading there is 0.0625 rad, which
  // moves the foot of the perpendicular forward by about 0.25 for that point and back for the one
  // at -5. The two ends are found only to within the search step, hence their wider tolerances.
  const Case cases[] = {
      {5, 50, 50.269, 3.950, 0.001},
      {-5, 50, 49.647, -6.031, 0.001},
      {0, 0, 0.0001, 0.0, 1.01e-4},
      {8.29620485, 99.37680584, 99.9999, 0.0, 1e-4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.e << "," << k.n);
    double d = 0, o = 0;
    ASSERT_EQ(s.getDistanceOffsetAtPnt(&d, &o, k.e, k.n), 1);
    EXPECT_NEAR(d, k.distance, k.tol);
    EXPECT_NEAR(o, k.offset, k.tol);
  }
  // The outputs start at 7 so that a failed search can be seen to leave the distance alone.
  double d = 7, o = 7;
  EXPECT_EQ(s.getDistanceOffsetAtPnt(&d, &o, 500, -300), 0);  // outside the wedge
  EXPECT_EQ(d, 7);
  s.setSpiType(5);  // answered as a clothoid whatever the type
  EXPECT_EQ(s.getDistanceOffsetAtPnt(&d, &o, 5, 50), 1);
}

TEST(Spiral, PointAtDistanceGoesThroughTheLibrarySpiralUpToTheLength) {
  TestCalc calc;
  Spiral s(kNoParent);
  MakeSpiral(s, true, 1);
  ASSERT_EQ(s.CalcSpiral(), 1);
  PNT out = BlankPnt();
  // The upper limit is the length plus 0.001, itself excluded: 100.0009 passes and 100.001 does
  // not. A negative distance such as -5 is accepted.
  EXPECT_EQ(s.getPntAtDistanceOffset(&out, 100.0009, 0), 1);
  EXPECT_EQ(s.getPntAtDistanceOffset(&out, 100.001, 0), 0);
  EXPECT_DOUBLE_EQ(out.E, 100.001);  // written all the same
  EXPECT_EQ(s.getPntAtDistanceOffset(&out, -5, 0), 1);
  EXPECT_EQ(calc.lastClockwise, 1);
  s.setSpiType(5);
  PNT untouched = BlankPnt();
  EXPECT_EQ(s.getPntAtDistanceOffset(&untouched, 10, 0), 0);
  // Unlike a distance past the end, a type other than clothoid is refused before the point is
  // written, so it still holds its blank value.
  EXPECT_EQ(untouched.E, -99999999.0);
}

TEST(Spiral, WritesInfiniteRadiiAsINFAndReadsThemBack) {
  FStream empty;
  Spiral fresh(kNoParent);
  fresh.toXml(empty);
  EXPECT_EQ(empty.Bytes(), "");  // no length nor radii: nothing the schema takes
  EXPECT_EQ(empty.LeftOut(), std::vector<std::wstring>{L"Spiral (length)"});

  Spiral s(kNoParent);
  s.Init();
  FStream w;
  s.toXml(w);
  // Only the opening tag is compared, up to and including the first '>', so the points written
  // inside the element play no part.
  EXPECT_EQ(w.Bytes().substr(0, w.Bytes().find('>') + 1),
            "<Spiral length=\"0.00000000 \" radiusEnd=\"0.00000000 \" radiusStart=\"INF\" "
            "rot=\"cw\" spiType=\"clothoid\" staStart=\"0.00000000 \">");

  Spiral r(kNoParent);
  const wchar_t* attrs[] = {L"radiusStart", L"-INF", L"radiusEnd", L"abc", L"oid", L"9", nullptr};
  // The end radius begins as 12 and marked infinite. The unreadable "abc" clears the infinite mark
  // but keeps the 12, which is why 12 is written again below, while -INF is read as infinite and
  // written as INF.
  r.setRadiusEnd(12.0);
  r.setRadiusEndInfinite(true);
  r.OnStartElement(attrs);
  EXPECT_TRUE(r.radiusStartIsInfinite());
  EXPECT_FALSE(r.radiusEndIsInfinite());
  EXPECT_TRUE(r.hasValue_RadiusEnd());
  EXPECT_EQ(r.getOID(), L"9");
  r.setLength(20.0);
  FStream rw;
  r.toXml(rw);
  EXPECT_EQ(rw.Bytes(),
            "<Spiral length=\"20.00000000 \" radiusEnd=\"12.00000000 \" radiusStart=\"INF\" rot=\"ccw\" "
            "spiType=\"clothoid\" oID=\"9\"></Spiral>");
}

TEST(Spiral, CopyTakesMethodMarksValuesAndPointsButNoFeatures) {
  TestCalc calc;
  Spiral s(kNoParent);
  MakeSpiral(s, false, 2);
  s.SetCalcMethod(15);
  Spiral c(kNoParent);
  c.Copy(&s);
  EXPECT_EQ(c.GetCalcMethod(), 15u);
  EXPECT_FALSE(c.radiusStartIsInfinite());
  EXPECT_TRUE(c.radiusEndIsInfinite());
  EXPECT_EQ(c.getRot(), 2);
  EXPECT_DOUBLE_EQ(c.getRadiusStart(), 200.0);
  ASSERT_NE(c.getPI(), nullptr);
  // The copy has a PI object of its own, so changing or destroying one spiral leaves the other's
  // point alone.
  EXPECT_NE(c.getPI(), s.getPI());
  EXPECT_TRUE(c.Feature().IsEmpty());
}

}  // namespace
