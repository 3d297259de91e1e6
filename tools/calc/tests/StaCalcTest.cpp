// Stationing on lines, arcs and spiral-curve-spirals, and station texts.

#include <cmath>

#include "tools/calc/tests/CalcTestSupport.h"

namespace {

using StaCalc = CalcTest;

PNT at(double station, double offset) {
  PNT p;
  crds_initPnt(&p);
  EXPECT_EQ(stacalc_xy(station, offset, &p), 1);
  return p;
}

TEST_F(StaCalc, LineStationsAndOffsets) {
  const PNT a = Pnt(0, 0, 100), b = Pnt(0, 100, 110);
  ASSERT_EQ(stacalc_initWithPnts(0, 0, 1000, &a, nullptr, nullptr, nullptr, &b), 1);
  PNT p = at(1050, 5);
  EXPECT_NEAR(p.E, 5, 1e-9);
  EXPECT_NEAR(p.N, 50, 1e-9);
  EXPECT_NEAR(p.Z, 105, 1e-9);
  EXPECT_EQ(at(1000.00005, 0).Z, 100.0);
  EXPECT_EQ(at(1099.99995, 0).Z, 110.0);
  double s = 0, o = 0;
  const PNT q = Pnt(-3, 20);
  ASSERT_EQ(stacalc_staoff(&q, &s, &o), 1);
  EXPECT_NEAR(s, 1020, 1e-9);
  EXPECT_NEAR(o, -3, 1e-9);
  const PNT behind = Pnt(1, -7);
  stacalc_staoff(&behind, &s, &o);
  EXPECT_NEAR(s, 993, 1e-9);
  p = at(990, -2);
  EXPECT_NEAR(p.E, -2, 1e-9);
  EXPECT_NEAR(p.N, -10, 1e-9);
  EXPECT_EQ(stacalc_getEndStation(), 1100.0);
  EXPECT_EQ(stacalc_getTotallen(), 100.0);
}

TEST_F(StaCalc, ArcStationsAndOffsets) {
  const PNT start = Pnt(0, 10, 0), centre = Pnt(0, 0), end = Pnt(10, 0, 10);
  ASSERT_EQ(stacalc_initWithPnts(1, 0, 0, &start, nullptr, &centre, nullptr, &end), 1);
  EXPECT_EQ(stacalc_getDir(), 1);
  EXPECT_NEAR(stacalc_getRadius(), 10, 1e-12);
  EXPECT_NEAR(stacalc_getArclen(), 5 * M_PI, 1e-6);
  const double mid = stacalc_getArclen() / 2;
  const PNT p = at(mid, 1);
  EXPECT_NEAR(dist(&p, &centre), 9, 1e-9);
  EXPECT_NEAR(p.E, p.N, 1e-9);
  EXPECT_NEAR(p.Z, 5, 1e-9);
  double s = 0, o = 0;
  stacalc_staoff(&p, &s, &o);
  EXPECT_NEAR(s, mid, 1e-9);
  EXPECT_NEAR(o, 1, 1e-9);
  stacalc_staoff(&centre, &s, &o);
  EXPECT_NEAR(o, 10, 1e-9);
  stacalc_staoff(&end, &s, &o);
  EXPECT_NEAR(s, stacalc_getArclen(), 1e-9);

  ASSERT_EQ(stacalc_initWithPnts(1, 1, 0, &start, nullptr, &centre, nullptr, &end), 1);
  EXPECT_EQ(stacalc_getDir(), -1);
  EXPECT_NEAR(stacalc_getArclen(), 15 * M_PI, 1e-5);
  const PNT far = at(stacalc_getArclen() / 2, 0);  // half way round the long way: south-west
  EXPECT_NEAR(far.E, -10 / std::sqrt(2.0), 1e-5);
  EXPECT_NEAR(far.N, -10 / std::sqrt(2.0), 1e-5);
}

TEST_F(StaCalc, ThreePointElementIsAnArcThroughItsPoint) {
  const double h = 10 / std::sqrt(2.0);
  const PNT start = Pnt(0, 10, 100), poc = Pnt(h, h, 120), end = Pnt(10, 0, 100);
  ASSERT_EQ(stacalc_initWithPnts(2, 0, 500, &start, nullptr, &poc, nullptr, &end), 1);
  EXPECT_EQ(stacalc_getType(), 1);
  EXPECT_NEAR(stacalc_getRadius(), 10, 1e-9);
  double s = 0, o = 0;
  stacalc_staoff(&poc, &s, &o);
  EXPECT_NEAR(s, 500 + 5 * M_PI / 2, 1e-5);
  EXPECT_NEAR(at(s, 0).Z, 120, 1e-6);  // elevations run through the point on the curve
  EXPECT_NEAR(at(500 + 5 * M_PI / 4, 0).Z, 110, 1e-3);
}

TEST_F(StaCalc, ColinearThreePointElementFallsBackToALine) {
  const PNT start = Pnt(0, 0, 100), poc = Pnt(0, 30, 130), end = Pnt(0, 100, 100);
  ASSERT_EQ(stacalc_initWithPnts(2, 0, 0, &start, nullptr, &poc, nullptr, &end), 1);
  EXPECT_EQ(stacalc_getType(), 0);
  EXPECT_EQ(stacalc_getDir(), 1);
  EXPECT_EQ(stacalc_getRadius(), kNullValue);
  EXPECT_NEAR(at(15, 0).Z, 115, 1e-9);
  EXPECT_NEAR(at(65, 0).Z, 115, 1e-9);
}

TEST_F(StaCalc, SpiralCurveSpiralThroughAllThreeParts) {
  const PNT pi = Pnt(1000, 1000, 50);
  ASSERT_EQ(spiral_calcFromDesignPars(&pi, 180.0, 60.0, 10.0, 60.0), 1);
  PNT ts, sc, centre, cs, st;
  spiral_getKeyPoints(&ts, &sc, &centre, &cs, &st, nullptr);
  ts.Z = 10, sc.Z = 16, cs.Z = 70, st.Z = 76;
  ASSERT_EQ(stacalc_initWithPnts(3, 0, 2000, &ts, &sc, &centre, &cs, &st), 1);
  const double ls = stacalc_getSpirallen(), lc = stacalc_getArclen();
  EXPECT_NEAR(ls, 60, 0.01);
  EXPECT_NEAR(lc, 540, 0.02);
  EXPECT_NEAR(stacalc_getEndStation(), 2000 + 2 * ls + lc, 1e-9);
  EXPECT_EQ(stacalc_getDir(), 1);
  EXPECT_NEAR(at(2000, 0).E, ts.E, 1e-6);
  EXPECT_NEAR(at(2000 + ls / 2, 0).Z, 13, 1e-9);
  for (const double station : {2010.0, 2045.0, 2200.0, 2500.0, 2640.0, 2655.0}) {
    for (const double offset : {-4.0, 0.0, 3.0}) {
      const PNT p = at(station, offset);
      double s = 0, o = 0;
      ASSERT_EQ(stacalc_staoff(&p, &s, &o), 1);
      EXPECT_NEAR(s, station, 0.01) << station << " " << offset;
      EXPECT_NEAR(o, offset, 0.01) << station << " " << offset;
    }
  }
}

TEST_F(StaCalc, FailedSetupLeavesNothingToConvert) {
  const PNT a = Pnt(0, 0), b = Pnt(0, 100);
  ASSERT_EQ(stacalc_initWithPnts(0, 0, 0, &a, nullptr, nullptr, nullptr, &b), 1);
  EXPECT_EQ(stacalc_initWithPnts(1, 0, 0, &a, nullptr, nullptr, nullptr, &b), 0);  // arc without centre
  PNT out;
  crds_initPnt(&out);
  EXPECT_EQ(stacalc_xy(10, 0, &out), 0);
  EXPECT_EQ(stacalc_staoff(&a, nullptr, nullptr), 0);
  EXPECT_EQ(stacalc_initWithPnts(7, 0, 0, &a, nullptr, nullptr, nullptr, &b), 0);
  EXPECT_EQ(stacalc_initWithPnts(0, 0, 0, nullptr, nullptr, nullptr, nullptr, &b), 0);
  EXPECT_EQ(out.E, kNullValue);
}

TEST_F(StaCalc, ElementOfNoLengthInterpolatesWithoutNaN) {
  const PNT a = Pnt(5, 5, 100), b = Pnt(5, 5, 110);
  ASSERT_EQ(stacalc_initWithPnts(0, 0, 0, &a, nullptr, nullptr, nullptr, &b), 1);
  const PNT p = at(3, 0);
  EXPECT_TRUE(std::isfinite(p.Z));
  const PNT c = Pnt(0, 0, kNullValue), d = Pnt(0, 10, 50);
  ASSERT_EQ(stacalc_initWithPnts(0, 0, 0, &c, nullptr, nullptr, nullptr, &d), 1);
  EXPECT_EQ(at(5, 0).Z, kNullValue);
  EXPECT_EQ(at(10, 0).Z, 50.0);
}

TEST_F(StaCalc, StationTexts) {
  const struct {
    double station;
    const wchar_t* text;
  } cases[] = {
      {0.0004, L"0+00.00"}, {99.996, L"1+00.00"}, {1234.567, L"12+34.57"}, {-1234.567, L"-12+34.57"},
      {5.5, L"0+05.50"},    {kNullValue, L""},    {199.999, L"2+00.00"},
  };
  for (const auto& c : cases) {
    wchar_t out[24] = L"x";
    d2sta(c.station, out);
    EXPECT_STREQ(out, c.text) << c.station;
  }
}

}  // namespace
