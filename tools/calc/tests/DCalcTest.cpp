// Directions, distances, angle arithmetic, the scale factor and the angle texts.

#include <cmath>

#include "tools/calc/tests/CalcTestSupport.h"

namespace {

using DCalc = CalcTest;

// Pins down the sign and rounding rules of the direction, distance and angle-text functions.
// Angles are decimal degrees counted clockwise from north, and kNullValue passes through the
// arithmetic or comes out as an empty text. The scale factor is shared state: inverses divide by
// it and layouts multiply by it, so a layout followed by an inverse returns the distance it began
// with. The text tests go both ways, from degrees to packed, dashed and symbol forms and back
// again.
TEST_F(DCalc, AzimuthRunsClockwiseFromNorth) {
  const PNT o = Pnt(0, 0);
  const struct {
    double e, n, az;
  } cases[] = {
      {0, 0, 0.0}, {0, 10, 0.0}, {10, 0, 90.0}, {0, -10, 180.0}, {-10, 0, 270.0}, {10, 10, 45.0}, {-10, -10, 225.0},
  };
  for (const auto& c : cases) {
    const PNT q = Pnt(c.e, c.n);
    EXPECT_NEAR(azm(&o, &q), c.az, 1e-9) << c.e << "," << c.n;
  }
  const PNT justWest = Pnt(-0.001, 100);
  // A point a hair west of north must read just under 360, here about 359.9994, and not a small
  // negative angle.
  EXPECT_GT(azm(&o, &justWest), 359.99);
  EXPECT_LT(azm(&o, &justWest), 360.0);
  EXPECT_EQ(azm(nullptr, &o), 0.0);
}

TEST_F(DCalc, AngleArithmeticFollowsItsFoldingRules) {
  EXPECT_DOUBLE_EQ(difazm(350, 10), 20.0);
  EXPECT_DOUBLE_EQ(difazm(10, 350), -20.0);
  EXPECT_EQ(difazm(0, 180), 180.0);
  // A half turn comes out as +180 whichever way it is taken, so -180 never appears here. The next
  // case lies 0.00005 short of a half turn and is snapped to exactly 180.
  EXPECT_EQ(difazm(180, 0), 180.0);
  EXPECT_EQ(difazm(0, 179.99995), 180.0);
  EXPECT_EQ(difazm(kNullValue, 10), kNullValue);
  EXPECT_EQ(normang(720), 0.0);
  EXPECT_DOUBLE_EQ(normang(-0.5), 359.5);
  // Several turns are folded in one call: -720.25 + 3 * 360 = 359.75.
  EXPECT_DOUBLE_EQ(normang(-720.25), 359.75);
  EXPECT_EQ(normang(kNullValue), kNullValue);
  double a = 90.0;
  EXPECT_EQ(rvrs_azm(&a), 270.0);
  a = 270.0;
  EXPECT_EQ(rvrs_azm(&a), 90.0);
  double r = kCalcPi;
  EXPECT_DOUBLE_EQ(r2d(&r), 180.0);
}

TEST_F(DCalc, AngleAtAPointFoldsAStraightLineToPlusOrMinus180) {
  const PNT a = Pnt(0, 0), b = Pnt(0, 10), beyond = Pnt(0, 20), back = Pnt(0, 5), right = Pnt(10, 10);
  // The sign of an exactly straight angle is left open, so the size alone is compared.
  EXPECT_EQ(std::fabs(shrtang(&a, &b, &beyond)), 180.0);
  EXPECT_EQ(shrtang(&a, &b, &back), 0.0);
  // From B->A (south, 180) to B->C (east, 90): 90 - 180 = -90.
  EXPECT_DOUBLE_EQ(shrtang(&a, &b, &right), -90.0);
  // Two equal points have no direction between them, so the angle is undefined rather than 0.
  EXPECT_EQ(shrtang(&a, &a, &right), kNullValue);
}

TEST_F(DCalc, ScaleFactorDividesInversesAndMultipliesLayouts) {
  UseScaleFactor(0.9996);
  const PNT p = Pnt(0, 0, 10), q = Pnt(0, 1000);
  // The inverse turns grid into ground distance: 1000 / 0.9996 = 1000.40016. The layout below goes
  // the other way, 1000 * 0.9996 = 999.6.
  EXPECT_DOUBLE_EQ(dist(&p, &q), 1000.4001600640256);
  PNT r = Pnt(5, 5, 99);
  EXPECT_EQ(dcalc_trav(&p, 0.0, 1000.0, &r), 1);
  EXPECT_NEAR(r.N, 999.6, 1e-9);
  EXPECT_NEAR(r.E, 0.0, 1e-9);
  EXPECT_EQ(r.Z, 10.0);
  double zero = 0.0;
  // A factor of zero would make the inverse divide by zero. It is replaced by 1.0, in the caller's
  // variable as well as in the stored state.
  cogoCalc_setScaleFactor(&zero);
  EXPECT_EQ(zero, 1.0);
  EXPECT_EQ(cogoCalc_getScaleFactor(), 1.0);
  dcalc_applyScaleFactor(0);
  UseScaleFactor(2.0);
  // Once switched off, the factor reads as 1.0, although 2.0 was handed over just before.
  dcalc_applyScaleFactor(0);
  EXPECT_EQ(cogoCalc_getScaleFactor(), 1.0);
}

TEST_F(DCalc, TraverseLegKeepsTargetElevationWhenStartHasNone) {
  const PNT p = Pnt(100, 100);
  PNT r = Pnt(0, 0, 42);
  dcalc_trav(&p, 450.0, 10.0, &r);  // 450 is east
  EXPECT_NEAR(r.E, 110.0, 1e-9);
  EXPECT_NEAR(r.N, 100.0, 1e-9);
  EXPECT_EQ(r.Z, 42.0);
  PNT self = Pnt(0, 0, 1);
  // Start and target are the same record, so the start coordinates must be read before the result
  // is written over them.
  dcalc_trav(&self, 90.0, 5.0, &self);
  EXPECT_NEAR(self.E, 5.0, 1e-12);

  PNT keepOwner = Pnt(1, 1);
  // The owner is just a non-null address to compare afterwards. A leg without azimuth and distance
  // clears the coordinates but must leave this link alone.
  keepOwner.owner = reinterpret_cast<CgPoint*>(&keepOwner);
  trav(&p, nullptr, nullptr, &keepOwner);
  EXPECT_EQ(keepOwner.E, kNullValue);
  EXPECT_EQ(keepOwner.owner, reinterpret_cast<CgPoint*>(&keepOwner));
}

TEST_F(DCalc, SamePointsDistinguishesMissingCoordinates) {
  const PNT a = Pnt(1, 1), near = Pnt(1.00003, 1), far = Pnt(1.0001, 1), none = Pnt(kNullValue, 1);
  // The tolerance lies between the two samples: 0.00003 apart is the same point, 0.0001 apart is
  // not. A missing coordinate gives -1 for the first point and -2 for the second, so a plain truth
  // test on the result would take both for a match.
  EXPECT_EQ(cogoCalc_samePnts(&a, &near), 1);
  EXPECT_EQ(cogoCalc_samePnts(&a, &far), 0);
  EXPECT_EQ(cogoCalc_samePnts(&none, &a), -1);
  EXPECT_EQ(cogoCalc_samePnts(&a, &none), -2);
  EXPECT_EQ(cogoCalc_samePnts(nullptr, &a), 0);
}

TEST_F(DCalc, AlongAndOffsetRoundTripsThroughTheLine) {
  const PNT a = Pnt(100, 200, 50), b = Pnt(160, 280);
  // The line runs 60 east and 80 north, so its length is 100 and its unit direction (0.6, 0.8).
  // Along 30 with offset 4 therefore lands at E = 100 + 18 + 3.2 = 121.2 and N = 200 + 24 - 2.4 =
  // 221.6. The rows also cover a point before the start and points exactly on the line.
  const struct { double along, offset; } cases[] = {{30, 4}, {30, -4}, {-12, 7}, {0, 5}, {0, -5}, {55, 0}};
  for (const bool scaled : {false, true}) {
    if (scaled) UseScaleFactor(0.9996);
    for (const auto& c : cases) {
      PNT r;
      crds_initPnt(&r);
      stacalc_lineXYZ(c.along, c.offset, &a, &b, &r);
      EXPECT_EQ(r.Z, 50.0);
      double s = 0, o = 0;
      stacalc_lineDistOff(&a, &b, &r, &s, &o);
      EXPECT_NEAR(s, c.along, 1e-9);
      EXPECT_NEAR(o, c.offset, 1e-9);
    }
  }
  // Right of the line seen from A towards B is positive.
  const PNT right = Pnt(200, 0);
  double o = 0;
  stacalc_lineDistOff(&a, &b, &right, nullptr, &o);
  EXPECT_GT(o, 0.0);
}

TEST_F(DCalc, PackedAngleTexts) {
  const struct {
    double v;
    int decimals;
    const wchar_t* packed;
    const wchar_t* dashed;
    const wchar_t* symbol;
  } cases[] = {
      {12.5, 0, L"12.3000", L"12-30-00", L"12\u00B030'00\""},
      {12.5, 2, L"12.300000", L"12-30-00.00", L"12\u00B030'00.00\""},
      {12.50001, 2, L"12.300004", L"12-30-00.04", L"12\u00B030'00.04\""},
      {12.999999, 0, L"13.0000", L"13-00-00", L"13\u00B000'00\""},
      {-0.5, 1, L"-0.30000", L"-0-30-00.0", L"-0\u00B030'00.0\""},
      {359.9999999, 0, L"0.0000", L"0-00-00", L"0\u00B000'00\""},
  };
  // Rounding happens on the seconds and carries upwards: 12.999999 is 12-59-59.9964, which becomes
  // 13-00-00, and 359.9999999 wraps to 0. 12.50001 is 0.036 seconds past 12-30, hence .04 with two
  // decimals. For -0.5 the sign has to be written separately, since the whole degrees are 0.
  for (const auto& c : cases) {
    wchar_t out[40];
    d2dms(c.v, c.decimals, out);
    EXPECT_STREQ(out, c.packed) << c.v;
    d2str(c.v, c.decimals, out);
    EXPECT_STREQ(out, c.dashed) << c.v;
    d2vstr(c.v, c.decimals, out);
    EXPECT_STREQ(out, c.symbol) << c.v;
  }
  wchar_t out[8] = L"x";
  d2dms(kNullValue, 0, out);
  EXPECT_STREQ(out, L"");
  // Five characters hold four and the terminator, so the text is cut off after "123." instead of
  // running past the array.
  wchar_t tiny[5];
  d2dms(123.5, 4, tiny);
  EXPECT_STREQ(tiny, L"123.");
}

TEST_F(DCalc, PackedAngleParsing) {
  const struct {
    const wchar_t* text;
    double degrees;
  } cases[] = {
      {L"12.3000", 12.5},
      {L"-12.3", -12.5},
      {L".3", 0.5},
      {L"12.3", 12.5},
      {L"12.345", Dms(12, 34, 50)},
      {L"  45.1530  ", Dms(45, 15, 30)},
      {L"10.203045", Dms(10, 20, 30.45)},
      {L"7", 7.0},
      {L"12\u00B030'00\"", 12.5},
      {L"   ", kNullValue},
      {L"", kNullValue},
  };
  // Digits after the point are read in pairs and a missing digit counts as zero: 12.345 is
  // 12-34-50, and 10.203045 is 10-20-30.45.
  for (const auto& c : cases) EXPECT_NEAR(dms2d(c.text), c.degrees, 1e-12) << c.text;
  EXPECT_EQ(dms2d(nullptr), kNullValue);
}

TEST_F(DCalc, SymbolTextParsing) {
  EXPECT_DOUBLE_EQ(str2d(L"12\u00B030'00\""), 12.5);
  EXPECT_DOUBLE_EQ(str2d(L"-12 30"), -12.5);
  EXPECT_DOUBLE_EQ(str2d(L"12^30^36"), Dms(12, 30, 36));
  EXPECT_EQ(str2d(L""), kNullValue);
}

TEST_F(DCalc, PackedNumberToDegreesKeepsTheSign) {
  EXPECT_NEAR(ddms2d(12.3), 12.5, 1e-9);
  // Negative angles stay negative, while 370.3 below is 370-30 and loses a full turn to give 10.5.
  EXPECT_NEAR(ddms2d(-12.3), -12.5, 1e-9);
  EXPECT_NEAR(ddms2d(370.3), 10.5, 1e-9);
  // No whole degrees: -0.30 is minus half a degree, not a turn and a half degree.
  EXPECT_NEAR(ddms2d(-0.3), -0.5, 1e-9);
  EXPECT_EQ(ddms2d(kNullValue), kNullValue);
}

TEST_F(DCalc, DistanceTextCarriesTheUnitLetter) {
  wchar_t out[32];
  crds_setUnits(2);
  // With 0 as the second argument the current unit sets the precision: three decimals in unit 2,
  // two in unit 0. The -2 further down brings 12.6 to a whole 13.
  dcalc_d2display(out, 0, 12.3456);
  EXPECT_STREQ(out, L"12.346m");
  crds_setUnits(0);
  dcalc_d2display(out, 0, 12.3456);
  EXPECT_STREQ(out, L"12.35'");
  dcalc_d2display(out, -2, 12.6);
  EXPECT_STREQ(out, L"13'");
  dcalc_d2display(out, 0, kNullValue);
  EXPECT_STREQ(out, L"");
}

TEST_F(DCalc, FormatCodesAreKeptForTheApplication) {
  EXPECT_EQ(cogoAngcvt_setDisplayFormat(2), 2);
  EXPECT_EQ(cogoAngcvt_getDisplayFormat(), 2);
  EXPECT_EQ(cogoAngcvt_setDisplayFormat(5), 5);
  // The setter hands back the 5 it was given, yet the getter then reports 0, so the return value
  // does not tell which format is in force.
  EXPECT_EQ(cogoAngcvt_getDisplayFormat(), 0);
  dangcvt_setDirInputFormat(3);
  EXPECT_EQ(dangcvt_getDirInputFormat(), 3);
  dangcvt_setDirInputFormat(0);
  EXPECT_EQ(dangcvt_getDirInputFormat(), 0);
}

}  // namespace
