#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/shell/tests/SurveyUtilityTestSupport.h"
#include "tools/calc/AngleText.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// ---------------------------------------------------------------------------------------------
// Unit setup

TEST(SurveyUnits, JobLengthUnitSetsAreaVolumeAndTheLibraryDistanceUnit) {
  struct Case {
    int unit, area, volume, calc;
  };
  const Case cases[] = {{1, 13, 19, 2}, {2, 15, 20, 0}, {3, 15, 20, 0}, {4, 17, 21, 1}, {5, 17, 21, 1}};
  for (const Case& c : cases) {
    CSurveyUtility u;
    crds_setUnits(7);
    u.SetLengthUnit(c.unit, 0);
    EXPECT_EQ(u.m_nLengthUnit, c.unit);
    EXPECT_EQ(u.m_nAreaUnit, c.area) << c.unit;
    EXPECT_EQ(u.m_nVolumeUnit, c.volume) << c.unit;
    EXPECT_EQ(crds_distUnits(), c.calc) << c.unit;
    EXPECT_EQ(u.GetDefaultAreaUnit(), c.area);
  }
  // Millimetres leave the derived units and the library alone; the defaults flag stores only
  // the default.
  CSurveyUtility u;
  u.SetLengthUnit(2, 0);
  u.SetLengthUnit(23, 0);
  EXPECT_EQ(u.m_nAreaUnit, 15);
  EXPECT_EQ(crds_distUnits(), 0);
  u.SetLengthUnit(1, 1);
  EXPECT_EQ(u.m_nDefaultLengthUnit, 1);
  EXPECT_EQ(u.m_nLengthUnit, 23);
  EXPECT_EQ(u.m_nAreaUnit, 15);
}

TEST(SurveyUnits, DirectionFormatSetsTheLibraryDisplayAndInputCodes) {
  const int display[] = {1, 2, 0}, input[] = {2, 3, 1};
  for (int format = 0; format <= 2; ++format) {
    CSurveyUtility u;
    u.SetDirectionFormat(format, 0);
    EXPECT_EQ(u.m_nDirectionFormat, format);
    EXPECT_EQ(cogoAngcvt_getDisplayFormat(), display[format]);
    EXPECT_EQ(dangcvt_getDirInputFormat(), input[format]);
  }
  CSurveyUtility u;
  u.SetDirectionFormat(0, 0);
  u.SetDirectionFormat(2, 1);
  EXPECT_EQ(u.m_nDefaultDirectionFormat, 2);
  EXPECT_EQ(u.m_nDirectionFormat, 0);
  EXPECT_EQ(cogoAngcvt_getDisplayFormat(), 1);
}

TEST(SurveyUnits, ConstructionGivesTheProgramDefaults) {
  CSurveyUtility u;
  EXPECT_EQ(u.m_nLengthUnit, 5);
  EXPECT_EQ(u.m_nAngleUnit, 8);
  EXPECT_EQ(u.m_nAreaUnit, 13);
  EXPECT_EQ(u.m_nVolumeUnit, 19);
  EXPECT_EQ(u.m_nStationFormat, 1);
  EXPECT_EQ(u.m_nLengthPrecision, 3);
  EXPECT_EQ(u.m_nAnglePrecision, 0);
  EXPECT_EQ(u.m_nCoordinateOrder, 1);
  EXPECT_EQ(u.m_nModelCode, 0);
}

TEST(SurveyUnits, DefaultDecimalsAndGroupsFollowTheUnitTable) {
  CSurveyUtility u;
  const int lengths[][3] = {{1, 3, 1}, {2, 2, 2}, {3, 0, 2}, {4, 2, 4}, {5, 0, 4}, {23, 2, 0}, {99, 3, 0}};
  for (auto& c : lengths) {
    EXPECT_EQ(u.GetDefaultLengthPrecision(c[0]), c[1]) << c[0];
    EXPECT_EQ(CSurveyUtility::GetLengthUnitGroup(c[0]), c[2]) << c[0];
  }
  const int angles[][3] = {{6, 4, 8},   {7, 2, 8},   {8, 0, 8},  {9, 5, 0}, {10, 5, 0},
                           {11, 7, 11}, {12, 4, 12}, {22, 4, 0}, {99, 4, 0}};
  for (auto& c : angles) {
    EXPECT_EQ(u.GetDefaultAnglePrecision(c[0]), c[1]) << c[0];
    EXPECT_EQ(CSurveyUtility::GetAngleUnitGroup(c[0]), c[2]) << c[0];
  }
  // Below 0 the decimals become the default of the job's unit.
  u.SetLengthUnit(2, 0);
  u.SetLengthPrecision(-1, 0);
  EXPECT_EQ(u.m_nLengthPrecision, 2);
  u.SetLengthPrecision(4, 1);
  EXPECT_EQ(u.m_nDefaultLengthPrecision, 4);
  EXPECT_EQ(u.m_nLengthPrecision, 2);
  u.m_nAngleUnit = 7;
  u.SetAnglePrecision(-1, 0);
  EXPECT_EQ(u.m_nAnglePrecision, 2);
}

// ---------------------------------------------------------------------------------------------
// Conversions

TEST(SurveyUnits, ConversionsUseTheExactFootDefinitions) {
  CSurveyUtility u;
  u.SetLengthUnit(1, 0);
  EXPECT_DOUBLE_EQ(u.ConvertLength(1.0, 2, 1), 0.3048);
  EXPECT_DOUBLE_EQ(u.ConvertLength(1.0, 5, 1), 1200.0 / 3937.0);
  EXPECT_DOUBLE_EQ(u.ConvertLength(1.0, 1, 23), 1000.0);
  EXPECT_DOUBLE_EQ(u.ConvertLength(100.0, 1, 4), 328.08333333333337);
  EXPECT_DOUBLE_EQ(u.ConvertLength(12.5, 0, 2), 41.010498687664037);  // 0: the job unit
  EXPECT_EQ(u.ConvertLength(12.345, 2, 3), 12.345);                   // same base: untouched

  EXPECT_DOUBLE_EQ(u.ConvertAngle(180.0, 6, 11), 3.1415926535898);
  EXPECT_DOUBLE_EQ(u.ConvertAngle(100.0, 12, 8), 90.0);
  EXPECT_NEAR(u.ConvertAngle(1.0, 11, 12), 63.66197723675813, 1e-12);
  EXPECT_EQ(u.ConvertAngle(45.5, 8, 22), 45.5);

  EXPECT_DOUBLE_EQ(u.ConvertArea(1.0, 16, 13), 4046.8564224);
  EXPECT_DOUBLE_EQ(u.ConvertArea(1.0, 14, 13), 10000.0);
  EXPECT_DOUBLE_EQ(u.ConvertArea(4046.8564224, 13, 16), 1.0);
  EXPECT_NEAR(u.ConvertArea(1.0, 18, 16), 1.000004, 1e-6);
  EXPECT_DOUBLE_EQ(u.ConvertVolume(1.0, 20, 19), 0.028316846592);
  EXPECT_NEAR(u.ConvertVolume(1.0, 19, 21), 35.3144548339, 1e-9);
}

TEST(SurveyUnits, AnglesNormaliseIntoOneCircleOfTheirUnit) {
  CSurveyUtility u;
  struct Case {
    double in;
    int unit;
    double out;
  };
  const Case cases[] = {
      {-30.0, 6, 330.0}, {725.0, 8, 5.0}, {360.0, 9, 0.0}, {450.0, 12, 50.0}, {-1.0, 11, 6.283185307179586 - 1.0},
      {725.0, 22, 725.0}};
  for (const Case& c : cases) EXPECT_NEAR(u.NormalizeAngle(c.in, c.unit), c.out, 1e-12) << c.in << " " << c.unit;
  EXPECT_DOUBLE_EQ(u.NormalizeAngleSigned(270.0, 6), -90.0);
  EXPECT_DOUBLE_EQ(u.NormalizeAngleSigned(180.0, 6), 180.0);
  EXPECT_DOUBLE_EQ(u.NormalizeAngleSigned(300.0, 12), -100.0);
  // Huge and infinite values come back at once instead of stepping forever.
  const double huge = u.NormalizeAngle(1e300, 6);
  EXPECT_TRUE(huge >= 0.0 && huge < 360.0);
  EXPECT_EQ(u.NormalizeAngle(kInf, 6), kInf);
  EXPECT_TRUE(std::isnan(u.NormalizeAngle(std::nan(""), 6)));
}

TEST(SurveyUnits, SouthAzimuthIsAppliedOnlyByToDisplayAzimuth) {
  CSurveyUtility u;
  u.SetDirectionFormat(1, 0);
  EXPECT_DOUBLE_EQ(u.ToDisplayAzimuth(10.0), 190.0);
  EXPECT_DOUBLE_EQ(u.ToDisplayAzimuth(200.0), 20.0);
  EXPECT_EQ(u.FormatAngle(10.0, 1), CString(L"10\u00B000'00\""));
  u.SetDirectionFormat(0, 0);
  EXPECT_DOUBLE_EQ(u.ToDisplayAzimuth(200.0), 200.0);
}

// ---------------------------------------------------------------------------------------------
// Distances

TEST(FormatDistance, ShowsEveryLengthUnit) {
  struct Case {
    int job;
    double value;
    int from, to, decimals;
    const wchar_t* text;
  };
  const Case cases[] = {
      {1, 12.3456, 1, 1, 2, L"12.35m"},
      {1, -0.0004, 1, 1, 3, L"0.000m"},  // rounds to zero: no sign
      {1, -0.0006, 1, 1, 3, L"-0.001m"},
      {1, 100.0, 1, 2, 3, L"328.084'"},
      {1, 100.0, 1, 4, 3, L"328.083'"},
      {1, 0.0123, 1, 23, 1, L"12.3mm"},
      {1, 0.3048, 1, 3, -1, L"1'0\""},
      {2, 2.999, 2, 3, -1, L"3'0\""},           // 11.988 inches carry to a foot
      {2, 1.03125, 2, 3, -1, L"1'0 3/8\""},     // 6/16 reduced
      {2, 2.0859375, 2, 3, -1, L"2'1 1/16\""},  // half way between 0/16 and 1/16: the larger
      {2, 1.53125, 2, 5, -1, L"1'6 3/8\""},
      {2, -1.5, 2, 3, -1, L"-1'6\""},
      {2, -1.53125, 2, 3, -1, L"-1'6 3/8\""},
      {2, -0.001, 2, 3, -1, L"0'0\""},
      {2, 1.0, 2, 99, 3, L""},   // unknown unit
      {2, 1e12, 2, 3, -1, L""},  // beyond any foot count
  };
  for (const Case& c : cases) {
    UnitsFixture f(c.job);
    EXPECT_EQ(f.units.FormatDistance(c.value, c.from, c.to, c.decimals), CString(c.text))
        << c.value << " " << c.from << "->" << c.to;
  }
}

TEST(FormatDistance, DefaultsAreTheJobUnitAndDecimals) {
  UnitsFixture f(2);
  f.units.SetLengthPrecision(-1, 0);
  EXPECT_EQ(f.units.FormatDistance(12.3456), CString(L"12.35'"));
  // Metres into the job unit, with the job's decimals even for another unit.
  EXPECT_EQ(f.units.FormatDistance(3.81, 1), CString(L"12.50'"));
  EXPECT_EQ(f.units.FormatDistance(3.81, 2, 1), CString(L"1.16m"));
  // Stations are distances: a station of 1234.567 in a metre job.
  UnitsFixture m(1);
  EXPECT_EQ(m.units.FormatDistance(1234.567), CString(L"1234.567m"));
}

TEST(SurveyFormatters, NullAndNonFiniteValuesGiveTheEmptyText) {
  UnitsFixture f;
  for (double v : {-99999999.0, kInf, -kInf, std::nan("")}) {
    EXPECT_EQ(f.units.FormatDistance(v), CString());
    EXPECT_EQ(f.units.FormatAngle(v), CString());
    EXPECT_EQ(f.units.FormatAngle(v, 1), CString());
    EXPECT_EQ(f.units.FormatArea(v), CString());
    EXPECT_EQ(f.units.FormatVolume(v), CString());
  }
  EXPECT_FALSE(CSurveyUtility::IsFiniteNumber(kInf));
  EXPECT_FALSE(CSurveyUtility::IsFiniteNumber(std::nan("")));
  EXPECT_TRUE(CSurveyUtility::IsFiniteNumber(-99999999.0));
}

TEST(SplitFeetInches, RoundsToSixteenthsAndCarries) {
  struct Case {
    double value;
    int sign, feet, inches, num, den;
  };
  const Case cases[] = {
      {2.999, 1, 3, 0, 0, 16},     {1.03125, 1, 1, 0, 3, 8},    {-1.5, -1, 1, 6, 0, 16},
      {0.0859375, 1, 0, 1, 1, 16}, {11.99999, 1, 12, 0, 0, 16}, {0.5 + 0.5 / 12.0, 1, 0, 6, 1, 2},
  };
  for (const Case& c : cases) {
    int s, ft, in, n, d;
    CSurveyUtility::SplitFeetInches(c.value, &s, &ft, &in, &n, &d);
    EXPECT_EQ(s, c.sign) << c.value;
    EXPECT_EQ(ft, c.feet) << c.value;
    EXPECT_EQ(in, c.inches) << c.value;
    EXPECT_EQ(n, c.num) << c.value;
    EXPECT_EQ(d, c.den) << c.value;
  }
}

// ---------------------------------------------------------------------------------------------
// Angles

TEST(FormatAngle, ShowsEveryAngleUnit) {
  struct Case {
    int job;
    double value;
    int from, to, decimals;
    const wchar_t* text;
  };
  const double dms = 12.0 + 34.0 / 60.0 + 56.7 / 3600.0;
  const Case cases[] = {
      {8, 359.99999999, 0, 8, 0, L"0\u00B000'00\""},  // seconds, minutes and degrees all carry
      {8, 45.50416666666667, 0, 0, -1, L"45\u00B030'15\""},
      {8, dms, 0, 8, 1, L"12\u00B034'56.7\""},
      {8, 10.0 + 59.9996 / 3600.0, 0, 8, 2, L"10\u00B001'00.00\""},  // never 60.00 seconds
      {8, -12.5, 0, 8, 0, L"-12\u00B030'00\""},
      {8, 45.5, 0, 7, 2, L"45\u00B030.00'"},
      {8, -45.75, 0, 7, 0, L"-45\u00B045'"},
      {8, 45.123456, 0, 6, 4, L"45.1235\u00B0"},
      {8, -45.5, 0, 9, -1, L"S45\u00B030'00.00000\""},  // letter, no minus
      {8, 45.5, 0, 9, 1, L"N45\u00B030'00.0\""},
      {8, 120.25, 0, 10, 2, L"E120\u00B015'00.00\""},
      {8, -120.25, 0, 10, 2, L"W120\u00B015'00.00\""},
      {8, 180.0, 0, 11, 7, L"3.1415927rad"},
      {8, 90.0, 6, 12, 4, L"100.0000gon"},
      {8, 1.0, 11, 6, 4, L"57.2958\u00B0"},
      {8, dms, 0, 22, 1, L"12.34567"},
      {8, -dms, 0, 22, 1, L"-12.34567"},
      {12, 90.0, 0, 0, 4, L"100.0000gon"},  // from 0 is decimal degrees even in a gon job
      {8, 45.0, 0, 99, 0, L""},
  };
  for (const Case& c : cases) {
    UnitsFixture f(1, c.job);
    EXPECT_EQ(f.units.FormatAngle(c.value, 0, c.from, c.to, c.decimals), CString(c.text)) << c.value << " -> " << c.to;
  }
}

TEST(FormatAngle, DirectionsNormaliseAndShowQuadrantBearings) {
  UnitsFixture f(1, 8);
  EXPECT_EQ(f.units.FormatAngle(-90.0, 1), CString(L"270\u00B000'00\""));
  EXPECT_EQ(f.units.FormatAngle(-90.0, 0), CString(L"-90\u00B000'00\""));
  f.units.SetDirectionFormat(2, 0);
  struct Case {
    double azimuth;
    const wchar_t* text;
  };
  const Case cases[] = {
      {45.0, L"N45\u00B000'00\"E"},  {90.0, L"S90\u00B000'00\"E"},  {135.5, L"S44\u00B030'00\"E"},
      {180.0, L"S0\u00B000'00\"W"},  {200.0, L"S20\u00B000'00\"W"}, {270.0, L"N90\u00B000'00\"W"},
      {300.0, L"N60\u00B000'00\"W"}, {-45.0, L"N45\u00B000'00\"W"},
  };
  for (const Case& c : cases) EXPECT_EQ(f.units.FormatAngle(c.azimuth, 1), CString(c.text)) << c.azimuth;
  // A bearing in gons: the quadrant is found in degrees, the angle shown in gons.
  EXPECT_EQ(f.units.FormatAngle(150.0, 1, 12, 12, 1), CString(L"S50.0gonE"));
  // Plain angles are never bearings.
  EXPECT_EQ(f.units.FormatAngle(200.0, 0), CString(L"200\u00B000'00\""));
}

TEST(SplitDMS, UnroundedWhenDecimalsAreNegative) {
  double s, d, m, sec;
  CSurveyUtility::SplitDMS(-45.50416666666667, -1, &s, &d, &m, &sec);
  EXPECT_EQ(s, -1.0);
  EXPECT_EQ(d, 45.0);
  EXPECT_EQ(m, 30.0);
  EXPECT_NEAR(sec, 15.0, 1e-9);
  CSurveyUtility::SplitDMS(45.99999, 1, &s, &d, &m);
  EXPECT_EQ(d, 46.0);
  EXPECT_EQ(m, 0.0);
}

// ---------------------------------------------------------------------------------------------
// Areas and volumes

TEST(FormatAreaVolume, FixedDecimalsAndUnitTexts) {
  UnitsFixture f(1);
  f.units.SetLengthPrecision(0, 0);
  EXPECT_EQ(f.units.FormatArea(1234.5678), CString(L"1234.568m\u00B2"));
  EXPECT_EQ(f.units.FormatArea(10000.0, 13, 14), CString(L"1.000ha"));
  EXPECT_EQ(f.units.FormatArea(1.0, 13, 15), CString(L"10.764SqFt"));
  EXPECT_EQ(f.units.FormatArea(1.0, 13, 17), CString(L"10.764SqFt"));
  EXPECT_EQ(f.units.FormatArea(4046.8564224, 13, 16), CString(L"1.000Acre"));
  EXPECT_EQ(f.units.FormatArea(-5.0), CString(L"-5.000m\u00B2"));
  EXPECT_EQ(f.units.FormatArea(1.0, 13, 12), CString());
  EXPECT_EQ(f.units.FormatVolume(12.34), CString(L"12.3 m\u00B3"));
  EXPECT_EQ(f.units.FormatVolume(1.0, 19, 20), CString(L"35.3 CubeFt(Intl)"));
  EXPECT_EQ(f.units.FormatVolume(1.0, 19, 21), CString(L"35.3 CubeFt(US)"));
  EXPECT_EQ(f.units.FormatVolume(-0.01), CString(L"-0.0 m\u00B3"));  // no minus cleanup here
  // A US-foot job shows its areas and volumes in US feet.
  UnitsFixture us(4);
  EXPECT_EQ(us.units.FormatArea(43560.0), CString(L"43560.000SqFt"));
  EXPECT_EQ(us.units.FormatArea(43560.0, 0, 18), CString(L"1.000Acre"));
  EXPECT_EQ(us.units.FormatVolume(27.0), CString(L"27.0 CubeFt(US)"));
}

// ---------------------------------------------------------------------------------------------
// Coordinate order

TEST(CoordinateOrder, FormatsAndLabelsFollowTheOrder) {
  UnitsFixture f(1);
  f.units.SetCoordinates(5000.0, 2000.0, 100.0);
  struct Case {
    int order;
    const wchar_t* first;
    const wchar_t* second;
    const wchar_t* label0;
    const wchar_t* letter1;
  };
  const Case cases[] = {{1, L"5000.000m", L"2000.000m", L"Northing", L"E"},
                        {2, L"2000.000m", L"5000.000m", L"Easting", L"N"},
                        {3, L"2000.000m", L"5000.000m", L"X", L"Y"}};
  for (const Case& c : cases) {
    f.units.m_nCoordinateOrder = c.order;
    EXPECT_EQ(f.units.FormatCoordinate(0), CString(c.first));
    EXPECT_EQ(f.units.FormatCoordinate(1), CString(c.second));
    EXPECT_EQ(f.units.FormatCoordinate(2), CString(L"100.000m"));
    EXPECT_EQ(f.units.GetCoordinateLabel(0, 0), CString(c.label0));
    EXPECT_EQ(f.units.GetCoordinateLabel(1, 2), CString(c.letter1));
  }
  f.units.m_nCoordinateOrder = 1;
  EXPECT_EQ(f.units.GetCoordinateLabel(2, 1, 1, 8), CString(L"Elev:   "));
  EXPECT_EQ(f.units.GetCoordinateLabel(0, 0, 0, 3), CString(L"Northing"));  // never cut
  EXPECT_EQ(f.units.GetCoordinateLabel(2, 2), CString(L"Z"));
  EXPECT_EQ(f.units.GetCoordinateLabel(3, 0), CString());
  EXPECT_EQ(f.units.GetCoordinateLabel(0, 3), CString());
  EXPECT_EQ(f.units.FormatCoordinate(0, 1, 2, 1), CString(L"16404.2'"));

  PNT p;
  crds_initPnt(&p);
  p.N = 1.0;
  p.E = 2.0;
  p.Z = -99999999.0;
  f.units.SetCoordinatesFromPnt(&p);
  EXPECT_EQ(f.units.FormatCoordinate(1), CString(L"2.000m"));
  EXPECT_EQ(f.units.FormatCoordinate(2), CString());

  CgPoint* q = f.AddPoint(L"7", 11.0, 22.0, 33.0);
  f.units.SetCoordinatesFromPoint(q);
  EXPECT_EQ(f.units.FormatCoordinate(0), CString(L"11.000m"));
}

TEST(CoordinateOrder, TypedCoordinatesLandInTheRightField) {
  UnitsFixture f(1);
  for (int order = 1; order <= 3; ++order) {
    f.units.m_nCoordinateOrder = order;
    PNT p;
    crds_initPnt(&p);
    f.units.PutFirstCoordinate(1.0, &p);
    f.units.PutSecondCoordinate(2.0, &p);
    f.units.PutElevation(3.0, &p);
    EXPECT_EQ(p.N, order == 1 ? 1.0 : 2.0);
    EXPECT_EQ(p.E, order == 1 ? 2.0 : 1.0);
    EXPECT_EQ(p.Z, 3.0);

    double n = 0.0, e = 0.0, z = 0.0;
    f.units.PutFirstCoordinate(1.0, nullptr, &n, &e);
    f.units.PutSecondCoordinate(2.0, nullptr, &n, nullptr);  // a missing target is skipped
    f.units.PutElevation(3.0, nullptr, &z);
    EXPECT_EQ(n, order == 1 ? 1.0 : 2.0);
    EXPECT_EQ(e, order == 1 ? 0.0 : 1.0);
    EXPECT_EQ(z, 3.0);
  }
  f.units.m_nCoordinateOrder = 4;
  double n = 0.0, e = 0.0, z = 0.0;
  f.units.PutFirstCoordinate(1.0, nullptr, &n, &e);
  f.units.PutElevation(1.0, nullptr, &z);
  EXPECT_EQ(n + e + z, 0.0);
}

}  // namespace
