// Point records, the undefined value, unit conversions and point-id lookups.

#include <cstring>
#include <cwchar>

#include "tools/calc/tests/CalcTestSupport.h"

namespace {

using Crds = CalcTest;

// Exercises the base layer of the calculations: point records whose coordinates may be undefined,
// the test for such values, distance units, and the lookups that the application answers. The
// current unit, the file-open mode and the installed hooks are state kept between calls, so a test
// sets the unit first and then converts or checks a value against it. The fixture's hooks object
// plays the application: it supplies point names and the range answer, and it records the range
// calls it receives.
TEST_F(Crds, FreshRecordIsEmptyAndNotPositioned) {
  PNT p;
  // The record starts as 0x5A bytes, so a field that crds_initPnt forgets shows up as garbage
  // instead of passing as a lucky zero.
  std::memset(static_cast<void*>(&p), 0x5A, sizeof p);
  EXPECT_EQ(crds_initPnt(&p), &p);
  EXPECT_EQ(p.owner, nullptr);
  EXPECT_EQ(p.E, kNullValue);
  EXPECT_EQ(p.N, kNullValue);
  EXPECT_EQ(p.Z, kNullValue);
  EXPECT_STREQ(p.code, L"");
  EXPECT_STREQ(p.note, L"");
  EXPECT_STREQ(p.name, L"");
  EXPECT_EQ(p.flag, 0);
  EXPECT_EQ(crds_xyDefined(&p), 0);
}

TEST_F(Crds, DefinedFollowsTheUndefinedBand) {
  const struct {
    double v;
    int expected;
  } cases[] = {
      {-99999999.0, 0}, {-99999998.95, 0}, {-99999998.8, 1}, {0.0, 1}, {99999999.0, 0}, {99999998.9, 1},
  };
  // The undefined value is a band, not a single number: -99999998.95 lies 0.05 from -99999999 and
  // is still undefined, while -99999998.8 lies 0.2 away and counts as a coordinate. The positive
  // side has such a band too.
  for (const auto& c : cases) EXPECT_EQ(defined(c.v), c.expected) << c.v;
}

TEST_F(Crds, PlanPositionNeedsBothCoordinatesButNotElevation) {
  PNT p = Pnt(1.0, kNullValue, 5.0);
  EXPECT_EQ(crds_xyDefined(&p), 0);
  p = Pnt(1.0, 2.0);
  EXPECT_EQ(crds_xyDefined(&p), 1);
}

TEST_F(Crds, DistanceUnitConversionsUseTheExactFactors) {
  const struct {
    int current;
    int from;
    double in;
    double out;
  } cases[] = {
      {0, 2, 1.0, 3.280839895013123},   // metre to international foot
      {1, 2, 1.0, 3.2808333333333333},  // metre to survey foot
      {2, 0, 1.0, 0.3048},
      {2, 1, 1.0, 1200.0 / 3937.0},
      {1, 0, 1.0, 0.999998},
      {0, 1, 1.0, 1.0000020000040002},
      {0, 5, 1.0, 1.0},  // unknown source unit: unchanged
      {2, 2, 7.5, 7.5},  // same unit: unchanged
  };
  for (const auto& c : cases) {
    // The current unit is the target of the conversion and the argument below is the source, so
    // the row {0, 2} turns a value from unit 2 into unit 0.
    crds_setUnits(c.current);
    double v = c.in;
    crds_convDistUnits(c.from, &v);
    EXPECT_DOUBLE_EQ(v, c.out) << c.from << " -> " << c.current;
  }
  // An unknown current unit such as 7 is stored as given, but conversions into it leave the value
  // alone.
  crds_setUnits(7);
  double v = 1.0;
  crds_convDistUnits(2, &v);
  EXPECT_EQ(v, 1.0);
  EXPECT_EQ(crds_distUnits(), 7);
}

TEST_F(Crds, ElevationCheckUsesTheRangeOfTheCurrentUnit) {
  const struct {
    int unit;
    double z;
    int ok;
  } cases[] = {
      {2, 35000.0, 1},  {2, -17000.0, 1}, {2, 35000.01, 0}, {2, -17000.01, 0},  {0, 100000.0, 1},
      {0, 35000.01, 1}, {1, -50000.0, 1}, {1, -50000.5, 0}, {2, kNullValue, 0},
  };
  for (const auto& c : cases) {
    crds_setUnits(c.unit);
    double z = c.z;
    EXPECT_EQ(crds_checkZ(&z), c.ok) << c.unit << " " << c.z;
    // A refused elevation is overwritten with kNullValue in the caller's variable, which is why
    // the check works on a copy of the table value.
    EXPECT_EQ(z, c.ok ? c.z : kNullValue);
  }
}

TEST_F(Crds, CodeFamiliesHaveTheirNumbers) {
  EXPECT_EQ(crds_typeNull(), 0);
  EXPECT_EQ(crds_typeSideshot(), 3);
  EXPECT_EQ(crds_roleMeas(), 1);
  EXPECT_EQ(crds_roleAssistPnt(), 5);
  EXPECT_EQ(crds_roleControl(), 7);
  EXPECT_EQ(crds_dtmDeterminebyfeature(), 1);
  EXPECT_EQ(crds_incrementIdNum(-3), 1);
  EXPECT_EQ(crds_incrementIdNum(0), 0);
  crds_leaveFileOpen();
  EXPECT_EQ(crds_fileOpenMode(), 1);
  crds_resetFileOpenMode();
  EXPECT_EQ(crds_fileOpenMode(), 0);
}

TEST_F(Crds, UnknownIdLeavesTheTextAndPrintTextKeepsThePreviousName) {
  hooks.points[12] = L"CP12";
  const long known = 12;
  const long unknown = 99;
  wchar_t out[33] = L"before";
  crds_idToStr(&unknown, out);
  EXPECT_STREQ(out, L"before");
  crds_idToStr(&known, out);
  EXPECT_STREQ(out, L"CP12");
  EXPECT_STREQ(crds_idToPrintStr(&known), L"CP12");
  // The returned text outlives the call: the unknown id 99 still yields CP12 because the lookup
  // just before it succeeded. Swapping these two checks would break the second.
  EXPECT_STREQ(crds_idToPrintStr(&unknown), L"CP12");
  EXPECT_EQ(crds_pntExists(&known), 1);
  EXPECT_EQ(crds_pntExists(&unknown), 0);
}

TEST_F(Crds, OverlongNameFromTheApplicationCannotOverrunTheBuffer) {
  hooks.points[1] = CString(L'X', 60);
  const long id = 1;
  wchar_t out[34];
  // The marker sits just past 33 characters. Of the 60 supplied, 32 are kept, the terminator goes
  // to out[32], and out[33] must survive.
  out[33] = L'#';
  crds_idToStr(&id, out);
  EXPECT_EQ(std::wcslen(out), 32u);
  EXPECT_EQ(out[33], L'#');
}

TEST_F(Crds, NameRangeTestIsTheApplications) {
  hooks.rangeAnswer = 1;
  EXPECT_EQ(crds_nameIsInList(L"5", L"1", L"10"), 1);
  ASSERT_EQ(hooks.rangeCalls.size(), 1u);
  EXPECT_EQ(hooks.rangeCalls[0], CString(L"5|1|10"));
  // With no hooks installed the answer is 0, even though rangeAnswer still holds 1.
  calc_setAppHooks(nullptr);
  EXPECT_EQ(crds_nameIsInList(L"5", L"1", L"10"), 0);
}

}  // namespace
