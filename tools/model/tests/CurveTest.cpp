// The circular curve solver: every method word reproduces the same arc from its known pair,
// the placement and three-point rules, the chord test and the distance/offset queries.

#include <gtest/gtest.h>

#include <cmath>

#include "tools/model/Curve.h"
#include "tools/model/FStream.h"
#include "tools/model/PointType.h"
#include "tools/model/tests/TestCalc.h"

namespace {

using tw::model::testing::BlankPnt;
using tw::model::testing::TestCalc;

Object* const kNoParent = nullptr;
constexpr double kTol = 1e-9;

// R = 100, L = 50 clockwise from north at the origin (the published example values).
constexpr double kDelta = 28.647889756541097;
constexpr double kChord = 49.48079185090459;
constexpr double kTangent = 25.534192122103626;
constexpr double kDa = 57.295779513082195;
constexpr double kDc = 59.99999999999987;

struct CurveFixture : ::testing::Test {
  TestCalc calc;
  Curve curve{kNoParent};
  void SetUp() override {
    curve.Init();
    curve.setDirStart(0.0);
  }
};

TEST_F(CurveFixture, RadiusAndLengthGiveTheWorkedValuesAndPlaceCentrePiAndEnd) {
  curve.setRadius(100.0);
  curve.setLength(50.0);
  curve.SetCalcMethod(2105);
  ASSERT_EQ(curve.CalcCurv(), 1);
  EXPECT_NEAR(curve.getDelta(), kDelta, kTol);
  EXPECT_NEAR(curve.getChord(), kChord, kTol);
  EXPECT_NEAR(curve.getTangent(), kTangent, kTol);
  EXPECT_NEAR(curve.getDegreeOfCurveArc(), kDa, kTol);
  EXPECT_NEAR(curve.getDegreeOfCurveChord(), kDc, 1e-12);
  EXPECT_NE(curve.getDegreeOfCurveChord(), 60.0);  // the solver's own circle constant
  EXPECT_NEAR(curve.getCenter()->getEasting(), 100.0, kTol);
  EXPECT_NEAR(curve.getCenter()->getNorthing(), 0.0, kTol);
  EXPECT_NEAR(curve.getPI()->getEasting(), 0.0, kTol);
  EXPECT_NEAR(curve.getPI()->getNorthing(), kTangent, kTol);
  EXPECT_NEAR(curve.getDirEnd(), kDelta, kTol);
  EXPECT_NEAR(curve.getDirChord(), kDelta / 2, kTol);
  // The end lies on the circle, a chord away from the start.
  EXPECT_NEAR(std::hypot(curve.getEnd()->getEasting() - 100.0, curve.getEnd()->getNorthing()), 100.0, 1e-9);
  EXPECT_NEAR(std::hypot(curve.getEnd()->getEasting(), curve.getEnd()->getNorthing()), kChord, 1e-9);
}

// Every method that knows a pair of this arc's quantities derives the same arc.
TEST_F(CurveFixture, EveryMethodWordSolvesTheSameArcFromItsKnownPair) {
  struct Case {
    unsigned method;
    void (*give)(Curve&);
  };
  const Case cases[] = {
      {2105,
       [](Curve& c) {
         c.setRadius(100);
         c.setLength(50);
       }},
      {2137,
       [](Curve& c) {
         c.setRadius(100);
         c.setChord(kChord);
       }},
      {3097,
       [](Curve& c) {
         c.setRadius(100);
         c.setDelta(kDelta);
       }},
      {3337,
       [](Curve& c) {
         c.setDegreeOfCurveArc(kDa);
         c.setDelta(kDelta);
       }},
      {2377,
       [](Curve& c) {
         c.setDegreeOfCurveArc(kDa);
         c.setChord(kChord);
       }},
      {2345,
       [](Curve& c) {
         c.setDegreeOfCurveArc(kDa);
         c.setLength(50);
       }},
      {3593,
       [](Curve& c) {
         c.setDegreeOfCurveChord(kDc);
         c.setDelta(kDelta);
       }},
      {2633,
       [](Curve& c) {
         c.setDegreeOfCurveChord(kDc);
         c.setChord(kChord);
       }},
      {2601,
       [](Curve& c) {
         c.setDegreeOfCurveChord(kDc);
         c.setLength(50);
       }},
      {3145,
       [](Curve& c) {
         c.setChord(kChord);
         c.setDelta(kDelta);
       }},
      {3113,
       [](Curve& c) {
         c.setLength(50);
         c.setDelta(kDelta);
       }},
      {3083,
       [](Curve& c) {
         c.getCenter()->setEasting(100);
         c.getCenter()->setNorthing(0);
         c.setDelta(kDelta);
       }},
      {2123,
       [](Curve& c) {
         c.getCenter()->setEasting(100);
         c.getCenter()->setNorthing(0);
         c.setChord(kChord);
       }},
      {2091,
       [](Curve& c) {
         c.getCenter()->setEasting(100);
         c.getCenter()->setNorthing(0);
         c.setLength(50);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.method);
    TestCalc localCalc;
    Curve c(kNoParent);
    c.Init();
    c.setDirStart(0.0);
    k.give(c);
    c.SetCalcMethod(k.method);
    ASSERT_EQ(c.CalcCurv(), 1);
    EXPECT_NEAR(c.getRadius(), 100.0, 1e-7);
    EXPECT_NEAR(c.getDelta(), kDelta, 1e-7);
    EXPECT_NEAR(c.getLength(), 50.0, 1e-7);
    EXPECT_NEAR(c.getChord(), kChord, 1e-7);
    EXPECT_NEAR(c.getTangent(), kTangent, 1e-7);
    EXPECT_NEAR(c.getDegreeOfCurveArc(), kDa, 1e-7);
    EXPECT_NEAR(c.getDegreeOfCurveChord(), kDc, 1e-7);
    EXPECT_NEAR(c.getCenter()->getEasting(), 100.0, 1e-7);
    EXPECT_NEAR(c.getPI()->getNorthing(), kTangent, 1e-7);
    EXPECT_TRUE(c.hasValue_Length());
    EXPECT_TRUE(c.hasValue_StaStart());
  }
}

TEST_F(CurveFixture, EndDirectionsAreBroughtIntoAFullCircle) {
  struct Case {
    double dirStart, delta;
    int rot;
    double dirEnd, dirChord;
  };
  const Case cases[] = {{350, 20, 1, 10, 0}, {10, 30, 2, 340, 355}};
  for (const Case& k : cases) {
    curve.setDirStart(k.dirStart);
    curve.setRadius(100);
    curve.setDelta(k.delta);
    curve.setRot(k.rot);
    curve.SetCalcMethod(3097);
    ASSERT_EQ(curve.CalcCurv(), 1);
    EXPECT_NEAR(curve.getDirEnd(), k.dirEnd, 1e-9);
    EXPECT_NEAR(curve.getDirChord(), k.dirChord, 1e-9);
  }
}

TEST_F(CurveFixture, ThreePointMethodKeepsTheLongerArcAndMovesNoPoint) {
  struct Case {
    int rot;
    double delta, dirStart, dirEnd;
  };
  const Case cases[] = {{2, 270, 180, 270}, {1, 90, 0, 90}};
  for (const Case& k : cases) {
    curve.getStart()->setEasting(0);
    curve.getStart()->setNorthing(0);
    curve.getCenter()->setEasting(100);
    curve.getCenter()->setNorthing(0);
    curve.getEnd()->setEasting(100);
    curve.getEnd()->setNorthing(100);
    curve.getPI()->setEasting(7);
    curve.getPI()->setNorthing(8);
    curve.setRot(k.rot);
    curve.SetCalcMethod(15);
    ASSERT_EQ(curve.CalcCurv(), 1);
    EXPECT_NEAR(curve.getDelta(), k.delta, 1e-9);
    // Directions compare round the circle: the library's rounded pi may give 359.999...
    EXPECT_NEAR(std::remainder(curve.getDirStart() - k.dirStart, 360.0), 0.0, 1e-9);
    EXPECT_NEAR(std::remainder(curve.getDirEnd() - k.dirEnd, 360.0), 0.0, 1e-9);
    EXPECT_NEAR(curve.getDirChord(), 45, 1e-9);
    EXPECT_EQ(curve.getPI()->getEasting(), 7);
    EXPECT_EQ(curve.getEnd()->getNorthing(), 100);
  }
}

// A chord longer than the diameter fits no circle: every method given a chord fails alike.
TEST_F(CurveFixture, AChordLongerThanTheDiameterFailsEveryChordMethod) {
  for (unsigned method : {2137u, 2377u, 2633u, 2123u}) {
    SCOPED_TRACE(method);
    for (double extra : {0.0, 1e-6}) {
      TestCalc localCalc;
      Curve c(kNoParent);
      c.Init();
      c.setDirStart(0);
      c.setRadius(100);
      c.setDegreeOfCurveArc(kDa);
      c.setDegreeOfCurveChord(2.0 * std::asin(50.0 / 100.0) * 180.0 / 3.1415926535898);
      c.getCenter()->setEasting(100);
      c.getCenter()->setNorthing(0);
      c.setChord(200.0 + extra);
      c.SetCalcMethod(method);
      if (extra == 0.0) {
        ASSERT_EQ(c.CalcCurv(), 1);
        EXPECT_NEAR(c.getDelta(), 180.0, 1e-6);
      } else {
        EXPECT_EQ(c.CalcCurv(), 0);
        EXPECT_FALSE(c.hasValue_Delta());
        EXPECT_FALSE(std::isnan(c.getDelta()));
        EXPECT_FALSE(std::isnan(c.getLength()));
      }
    }
  }
}

TEST_F(CurveFixture, UnknownMethodsAndBadRotationChangeNothing) {
  curve.setRadius(100);
  curve.setLength(50);
  for (unsigned method : {2153u, 0u, 2104u}) {
    curve.SetCalcMethod(method);
    EXPECT_EQ(curve.CalcCurv(), 0);
  }
  curve.SetCalcMethod(2105);
  curve.setRot(0);
  EXPECT_EQ(curve.CalcCurv(), 0);
  EXPECT_EQ(curve.getEnd()->getEasting(), 0.0);
  EXPECT_FALSE(curve.hasValue_Delta());
  Curve bare(kNoParent);
  bare.setRadius(100);
  bare.setLength(50);
  EXPECT_EQ(bare.CalcCurv(), 0);
}

TEST_F(CurveFixture, SolvedCurveWritesItsAttributesInOrderWithStaStart) {
  FStream s;
  Curve c(kNoParent);
  c.setLength(50);
  c.setRadius(100);
  c.toXml(s);
  // Without a sense the curve is taken counter-clockwise, and the schema requires one.
  EXPECT_EQ(s.Bytes(), "<Curve rot=\"ccw\" length=\"50.00000000 \" radius=\"100.00000000 \"></Curve>");

  curve.setRadius(100);
  curve.setLength(50);
  ASSERT_EQ(curve.CalcCurv(), 1);
  FStream w;
  curve.toXml(w);
  EXPECT_NE(w.Bytes().find(" staStart=\"0.00000000 \""), std::string::npos);
  EXPECT_NE(w.Bytes().find("<Start>0.00000000 0.00000000 </Start><Center>"), std::string::npos);
}

TEST_F(CurveFixture, ObjectIdentifierIsReadInAnyCaseAndWrittenAsOID) {
  for (const wchar_t* name : {L"OID", L"oid", L"oID"}) {
    Curve c(kNoParent);
    const wchar_t* attrs[] = {name, L"A7", L"radius", L"12.5", L"rot", L"ccw", L"delta", L"x", nullptr};
    c.OnStartElement(attrs);
    EXPECT_EQ(c.getOID(), L"A7");
    EXPECT_EQ(c.getRot(), 2);
    EXPECT_FALSE(c.hasValue_Delta());
    FStream s;
    c.toXml(s);
    EXPECT_EQ(s.Bytes(), "<Curve rot=\"ccw\" radius=\"12.50000000 \" oID=\"A7\"></Curve>");
  }
}

TEST_F(CurveFixture, PointAtDistanceAnswersOnTheArcUpToTheLengthAndAFraction) {
  curve.setRadius(100);
  curve.setLength(50);
  ASSERT_EQ(curve.CalcCurv(), 1);
  PNT out = BlankPnt();
  EXPECT_EQ(curve.getPntAtDistanceOffset(&out, 50.0009, 0), 1);
  EXPECT_EQ(curve.getPntAtDistanceOffset(&out, 50.001, 0), 0);
  EXPECT_EQ(curve.getPntAtDistanceOffset(&out, -5, 0), 1);
  EXPECT_EQ(curve.getPntAtDistanceOffset(&out, 50, 0), 1);
  EXPECT_NEAR(out.E, curve.getEnd()->getEasting(), 1e-9);
  EXPECT_NEAR(out.N, curve.getEnd()->getNorthing(), 1e-9);
  EXPECT_EQ(calc.lastKind, 1);
  EXPECT_EQ(calc.lastLongArc, 0);

  double d = 0, o = 0;
  ASSERT_EQ(curve.getDistanceOffsetAtPnt(&d, &o, 5, 20), 1);
  PNT back = BlankPnt();
  curve.getPntAtDistanceOffset(&back, d, o);
  EXPECT_NEAR(back.E, 5, 1e-9);
  EXPECT_NEAR(back.N, 20, 1e-9);
}

TEST_F(CurveFixture, ALongerArcIsAskedForWhenTheRotationDisagreesWithTheShorterOne) {
  curve.getStart()->setEasting(0);
  curve.getStart()->setNorthing(0);
  curve.getCenter()->setEasting(100);
  curve.getCenter()->setNorthing(0);
  curve.getEnd()->setEasting(100);
  curve.getEnd()->setNorthing(100);
  curve.setRot(2);
  PNT out = BlankPnt();
  curve.getPntAtDistanceOffset(&out, 10, 0);
  EXPECT_EQ(calc.lastLongArc, 1);
  curve.setRot(1);
  curve.getPntAtDistanceOffset(&out, 10, 0);
  EXPECT_EQ(calc.lastLongArc, 0);
}

TEST_F(CurveFixture, RayIntersectionMeetsTheFullCircle) {
  curve.setRadius(100);
  curve.setLength(50);
  ASSERT_EQ(curve.CalcCurv(), 1);
  PNT from = BlankPnt(), a = BlankPnt(), b = BlankPnt();
  from.E = 100;
  from.N = -200;
  ASSERT_EQ(curve.getIntersect(&from, 0.0, &a, &b), 2);
  EXPECT_NEAR(a.N, 100, 1e-9);
  EXPECT_NEAR(b.N, -100, 1e-9);
  Curve bare(kNoParent);
  EXPECT_EQ(bare.getIntersect(&from, 0, &a, &b), 0);
}

TEST_F(CurveFixture, CopyTakesValuesAndPointsButNoIdentifier) {
  curve.setRadius(100);
  curve.setLength(50);
  curve.setOID(L"X");
  ASSERT_EQ(curve.CalcCurv(), 1);
  Curve target(kNoParent);
  target.setExternal(5);
  target.Copy(&curve);
  EXPECT_FALSE(target.hasValue_OID());
  EXPECT_FALSE(target.hasValue_External());
  EXPECT_EQ(target.GetCalcMethod(), curve.GetCalcMethod());
  EXPECT_DOUBLE_EQ(target.getDegreeOfCurveArc(), curve.getDegreeOfCurveArc());
  ASSERT_NE(target.getEnd(), nullptr);
  EXPECT_NE(target.getEnd(), curve.getEnd());
  EXPECT_DOUBLE_EQ(target.getEnd()->getEasting(), curve.getEnd()->getEasting());
  Curve made(&curve);
  EXPECT_DOUBLE_EQ(made.getRadius(), 100);
  EXPECT_EQ(made.getFeature(), nullptr);
}

}  // namespace
