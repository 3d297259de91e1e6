/*
 * Checks the unit object's small helpers one by one: point look-ups in a job, 8-bit text
 * conversion, number reading and rounding, plane intersections, and path searches on the device.
 * The look-up tests run against a test job whose fixture counts look-ups and collects messages, so
 * they can tell a silent failure from a reported one. The text, number and geometry helpers are
 * static and need no job. The path tests build a real folder tree and point the process-wide
 * device root at it while they run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/shell/tests/SurveyUtilityTestSupport.h"
#include "platform/system/DevicePath.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Point look-ups

struct LookupFixture : UnitsFixture {
  // Owned by the base fixture, which holds each point through its own pointer: both stay valid
  // when a test adds further points.
  CgPoint* p101;
  CgPoint* p102;
  LookupFixture() {
    p101 = AddPoint(L"101", 10.0, 20.0, 30.0);
    p102 = AddPoint(L"102", 11.0, 21.0, 31.0);
  }
  // Counts over the fixture's whole life, so a true result also proves that the calls before the
  // failing one showed nothing.
  bool NotFoundShown() const { return ShownOnce(25072, 25073); }
};

TEST(PointLookup, PointExistsWarnsOnlyForAnUnknownNonEmptyName) {
  LookupFixture f;
  EXPECT_TRUE(f.units.PointExists(L"101", 1));
  EXPECT_FALSE(f.units.PointExists(L"", 1));
  EXPECT_FALSE(f.units.PointExists(L"999", 0));
  // Has to stand before the next call: messages pile up in the fixture and are not cleared between
  // calls.
  EXPECT_TRUE(f.messages.empty());
  EXPECT_FALSE(f.units.PointExists(L"999", 1));
  EXPECT_TRUE(f.NotFoundShown());
}

TEST(PointLookup, NamesAreComparedExactly) {
  LookupFixture f;
  f.AddPoint(L"A1", 0.0, 0.0);
  // The test job compares names with plain equality, so a change of case or a trailing blank makes
  // another name.
  EXPECT_FALSE(f.units.PointExists(L"a1", 0));
  EXPECT_FALSE(f.units.PointExists(L"101 ", 0));
}

TEST(PointLookup, ResolvePointKeepsAMatchingPointWithoutALookup) {
  LookupFixture f;
  CgPoint* p = f.p101;
  EXPECT_TRUE(f.units.ResolvePoint(L"101", &p, 1));
  EXPECT_EQ(p, f.p101);
  // The counter goes up on each search of the job, so zero means the name was compared with the
  // point already held.
  EXPECT_EQ(f.lookups, 0);

  EXPECT_TRUE(f.units.ResolvePoint(L"102", &p, 1));  // another name: replaced
  EXPECT_EQ(p, f.p102);

  EXPECT_FALSE(f.units.ResolvePoint(L"999", &p, 1));  // unknown: left as it was
  EXPECT_EQ(p, f.p102);
  EXPECT_TRUE(f.NotFoundShown());

  EXPECT_FALSE(f.units.ResolvePoint(L"101", nullptr, 1));
  // A null point is a valid start and gets filled; only a null address for the result is refused.
  CgPoint* none = nullptr;
  EXPECT_TRUE(f.units.ResolvePoint(L"101", &none, 0));
  EXPECT_EQ(none, f.p101);
}

TEST(PointLookup, ResolvePntFillsTheRecordFromTheJobPoint) {
  LookupFixture f;
  PNT r;
  crds_initPnt(&r);
  // Only the name is set. The coordinates keep their initial null value, so an unwanted refill
  // would show as N = 11.
  crds_copyText(r.name, L"102", 33);
  EXPECT_TRUE(f.units.ResolvePnt(L"102", &r, 1));
  EXPECT_EQ(f.lookups, 0);
  EXPECT_EQ(r.N, -99999999.0);  // already that point's record: untouched

  EXPECT_TRUE(f.units.ResolvePnt(L"101", &r, 1));
  EXPECT_EQ(r.N, 10.0);
  EXPECT_EQ(r.E, 20.0);
  EXPECT_EQ(r.owner, f.p101);
  EXPECT_EQ(CString(r.name), CString(L"101"));

  EXPECT_FALSE(f.units.ResolvePnt(L"999", &r, 1));
  EXPECT_EQ(CString(r.name), CString(L"101"));
  EXPECT_TRUE(f.NotFoundShown());
  EXPECT_FALSE(f.units.ResolvePnt(L"101", nullptr, 1));
}

// ---------------------------------------------------------------------------------------------
// 8-bit texts

TEST(AnsiText, EachCharacterIsItsLowByteAndBack) {
  char buf[8];
  // No size is passed: the limit comes from the array's type, so the argument must be a real
  // array. The count returned leaves out the terminator.
  EXPECT_EQ(CSurveyUtility::WideToAnsi(CString(L"Ab\u00E9\u0141"), buf), 4);
  EXPECT_EQ(static_cast<unsigned char>(buf[2]), 0xE9);
  EXPECT_EQ(static_cast<unsigned char>(buf[3]), 0x41);  // low byte of U+0141
  EXPECT_EQ(buf[4], '\0');

  char small[4];  // never past the caller's buffer
  EXPECT_EQ(CSurveyUtility::WideToAnsi(CString(L"123456"), small), 3);
  EXPECT_STREQ(small, "123");

  // Bytes from 0x80 up must widen without their sign, and 0x80 becomes U+0080, not the euro sign
  // of the Windows code page.
  EXPECT_EQ(CSurveyUtility::AnsiToCString("\xE9"), CString(L"\u00E9"));
  EXPECT_EQ(CSurveyUtility::AnsiToCString("\x80\xFF"), CString(L"\u0080\u00FF"));
  EXPECT_EQ(CSurveyUtility::AnsiToCString(nullptr), CString());
  CString text(L"old");
  CSurveyUtility::AnsiToWide("N45", text);
  EXPECT_EQ(text, CString(L"N45"));
}

// ---------------------------------------------------------------------------------------------
// Numbers

TEST(Numbers, ParseNumberReadsTheLeadingRunOfNumberCharacters) {
  struct Case {
    const wchar_t* text;
    double value;
  };
  // Reading stops at the first character that cannot continue the number, and a leading blank
  // already stops it. Text without a number gives 0, the same as a typed zero.
  const Case cases[] = {{L"12.5m", 12.5}, {L" 12", 0.0}, {L"--3", 0.0}, {L"-3.5x", -3.5},
                        {L"", 0.0},       {L"abc", 0.0}, {L"7", 7.0},   {L"1.2.3", 1.2}};
  for (const Case& c : cases) EXPECT_EQ(CSurveyUtility::ParseNumber(c.text), c.value) << CString(c.text).ToUtf8();
}

TEST(Numbers, RoundToSendsHalvesUp) {
  // Halves go towards plus infinity: -2.5 becomes -2, where the standard round() would give -3.
  EXPECT_EQ(CSurveyUtility::RoundTo(-2.5, 0), -2.0);
  EXPECT_EQ(CSurveyUtility::RoundTo(2.5, 0), 3.0);
  EXPECT_DOUBLE_EQ(CSurveyUtility::RoundTo(1.2345, 2), 1.23);
  // Negative digits round to the left of the decimal point: 1234.5 is 12.345 hundreds, which
  // rounds to 12 and gives 1200.
  EXPECT_DOUBLE_EQ(CSurveyUtility::RoundTo(1234.5, -2), 1200.0);
}

// ---------------------------------------------------------------------------------------------
// Plane constructions

TEST(Geometry, CircleThroughThreePoints) {
  double x = 7.0, y = 7.0;
  // Three points on one line have no circle: the result is 0 and the outputs keep their 7.
  EXPECT_EQ(CSurveyUtility::CircleCentre3Points(0, 0, 1, 1, 2, 2, &x, &y), 0);
  EXPECT_EQ(x, 7.0);
  // The right angle is at the origin, so the centre is the middle of the side from (2, 0) to (0,
  // 2).
  EXPECT_EQ(CSurveyUtility::CircleCentre3Points(0, 0, 2, 0, 0, 2, &x, &y), 1);
  EXPECT_DOUBLE_EQ(x, 1.0);
  EXPECT_DOUBLE_EQ(y, 1.0);
  EXPECT_EQ(CSurveyUtility::CircleCentre3Points(0, 0, 2, 0, 0, 2), 1);
}

TEST(Geometry, IntersectionOfTwoLines) {
  double x = 7.0, y = 7.0;
  EXPECT_EQ(CSurveyUtility::IntersectLines(0, 0, 2, 2, 0, 2, 2, 0, &x, &y), 1);
  EXPECT_DOUBLE_EQ(x, 1.0);
  EXPECT_DOUBLE_EQ(y, 1.0);
  EXPECT_EQ(CSurveyUtility::IntersectLines(0, 0, 1, 0, 5, 5, 9, 5, &x, &y), 0);  // parallel
  EXPECT_DOUBLE_EQ(x, 1.0);
  // A vertical line has no slope, yet must work. The second pair ends at x = 4 while the crossing
  // is at x = 10: the points define endless lines, not segments.
  EXPECT_EQ(CSurveyUtility::IntersectLines(10, 0, 10, 5, 0, 3, 4, 3, &x, &y), 1);
  EXPECT_DOUBLE_EQ(x, 10.0);
  EXPECT_DOUBLE_EQ(y, 3.0);
}

TEST(Geometry, IntersectionOfALineWithACircle) {
  double xa = 9, ya = 9, xb = 9, yb = 9;
  // The crossing further along the direction from the first point to the second comes first, here
  // x = 1 before x = -1.
  EXPECT_EQ(CSurveyUtility::IntersectLineCircle(-2, 0, 2, 0, 0, 0, 1, &xa, &ya, &xb, &yb), 1);
  EXPECT_DOUBLE_EQ(xa, 1.0);
  EXPECT_DOUBLE_EQ(ya, 0.0);
  EXPECT_DOUBLE_EQ(xb, -1.0);
  EXPECT_DOUBLE_EQ(yb, 0.0);
  // A tangent gives the same point twice.
  EXPECT_EQ(CSurveyUtility::IntersectLineCircle(-2, 1, 2, 1, 0, 0, 1, &xa, &ya, &xb, &yb), 1);
  // A tolerance is needed because EXPECT_DOUBLE_EQ allows next to no rounding error around zero.
  EXPECT_NEAR(xa, 0.0, 1e-12);
  EXPECT_DOUBLE_EQ(ya, 1.0);
  EXPECT_NEAR(xb, 0.0, 1e-12);
  EXPECT_DOUBLE_EQ(yb, 1.0);
  // A vertical line through the centre of a circle of radius 5 about (10, 10).
  EXPECT_EQ(CSurveyUtility::IntersectLineCircle(10, 0, 10, 1, 10, 10, 5, &xa, &ya, &xb, &yb), 1);
  EXPECT_DOUBLE_EQ(xa, 10.0);
  // Both crossings lie beyond the two given points, at 10 + 5 and 10 - 5, the one further along
  // first.
  EXPECT_DOUBLE_EQ(ya, 15.0);
  EXPECT_DOUBLE_EQ(yb, 5.0);
  // A miss, and two equal points that name no line, leave the outputs alone.
  xa = 9;
  EXPECT_EQ(CSurveyUtility::IntersectLineCircle(-2, 3, 2, 3, 0, 0, 1, &xa, &ya, &xb, &yb), 0);
  EXPECT_EQ(CSurveyUtility::IntersectLineCircle(1, 1, 1, 1, 0, 0, 5, &xa, &ya, &xb, &yb), 0);
  EXPECT_EQ(xa, 9.0);
}

// ---------------------------------------------------------------------------------------------
// Folders and files on the device

class FoundPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("tw_shell_found_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted earlier run may have left under the same name.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "Programs" / "HelpEN");
    std::filesystem::create_directories(root_ / "Programs" / "Help.txt.d");
    std::ofstream(root_ / "Programs" / "Help.txt") << "x";
    std::ofstream(root_ / "Programs" / "ResDE.dll") << "x";
    tw::SetDeviceRoot(root_.string());
  }
  void TearDown() override {
    // The device root outlives the test, so it is reset before the folder it names is deleted.
    tw::SetDeviceRoot("");
    std::filesystem::remove_all(root_);
  }
  std::filesystem::path root_;
  CSurveyUtility units_;
};

TEST_F(FoundPaths, FolderExistsNamesTheFolderAsStored) {
  EXPECT_TRUE(units_.FolderExists(L"\\Programs\\help*"));
  // Help.txt sorts first but is a file: the first folder that matches is taken.
  EXPECT_EQ(units_.GetFoundFolder(), CString(L"\\Programs\\Help.txt.d\\"));
  // Case and a closing backslash in the request do not matter; the answer has the stored spelling
  // and ends in a backslash.
  EXPECT_TRUE(units_.FolderExists(L"\\Programs\\helpen\\"));
  EXPECT_EQ(units_.GetFoundFolder(), CString(L"\\Programs\\HelpEN\\"));
  EXPECT_FALSE(units_.FolderExists(L"\\Programs\\ResDE.dll"));
  // A failed search also clears the path found by the one before.
  EXPECT_EQ(units_.GetFoundFolder(), CString());
  EXPECT_FALSE(units_.FolderExists(L""));
  EXPECT_FALSE(units_.FolderExists(L"\\Programs\\Missing*"));
}

TEST_F(FoundPaths, FileExistsNamesTheFileAsStoredAndRefusesFolders) {
  EXPECT_TRUE(units_.FileExists(L"\\Programs\\Res*.dll"));
  EXPECT_EQ(units_.GetFoundFile(), CString(L"\\Programs\\ResDE.dll"));
  EXPECT_FALSE(units_.FileExists(L"\\Programs\\HelpEN"));
  EXPECT_EQ(units_.GetFoundFile(), CString());
  EXPECT_FALSE(units_.FileExists(L""));
  EXPECT_FALSE(units_.FileExists(L"\\Programs\\nothing.dll"));
}

TEST_F(FoundPaths, APathWithoutABackslashLeavesTheFoundPathEmpty) {
  std::filesystem::create_directories(root_ / "Data");
  tw::SetDeviceRoot(root_.string());
  EXPECT_TRUE(units_.FolderExists(L"Data"));
  // The folder was found all the same, so an empty path alone does not mean a failed search.
  EXPECT_EQ(units_.GetFoundFolder(), CString());
}

}  // namespace
