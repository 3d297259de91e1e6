/*
 * Checks the text helpers that split replies into fields, read numbers from them, and complete or
 * edit commands. The readers return 1 or 0 and deliver the value through a reference, while the
 * checksum and replacement helpers change the string in place.
 */
#include "app/totalstation/T2Fields.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace t2fields;

TEST(T2Fields, FieldsOfAReply) {
  EXPECT_EQ(CountFields("%R1P,0,0:0,1.2,3", ','), 5);
  EXPECT_EQ(CountFields("", ','), 0);
  EXPECT_EQ(CountFields(std::string(2000, 'a').c_str(), ','), 0);
  std::string f;
  EXPECT_EQ(GetField("a,,c", ',', 1, f), 1);
  EXPECT_EQ(f, "");
  EXPECT_EQ(GetField("a,,c", ',', 2, f), 1);
  EXPECT_EQ(f, "c");
  EXPECT_EQ(GetField("a,,c", ',', 3, f), 0);  // n equal to the count
  EXPECT_EQ(GetField("a,,c", ',', -1, f), 0);
}

TEST(T2Fields, NumbersAcceptOnlyDigitsSignsAndPoint) {
  struct Case {
    const char* text;
    int ok;
    double value;
  };
  const Case cases[] = {
      {"-0.5", 1, -0.5}, {"1.2E3", 0, 0}, {" 12", 0, 0},         {"", 0, 0},
      {"+-", 0, 0},      {".", 0, 0},     {"0012.500", 1, 12.5}, {"1e400", 0, 0},
  };
  for (const Case& c : cases) {
    double v = 99.0;
    EXPECT_EQ(GetFieldDouble(c.text, ',', 0, v), c.ok) << c.text;
    // The 99.0 shows that a refused text leaves the caller's variable untouched.
    EXPECT_EQ(v, c.ok ? c.value : 99.0) << c.text;
  }
  int i = 7;
  EXPECT_EQ(GetFieldInt("x,-3.9", ',', 1, i), 1);
  // The fraction is cut off toward zero, not rounded.
  EXPECT_EQ(i, -3);
  EXPECT_EQ(GetFieldInt("99999999999", ',', 0, i), 0);
  double d = 0;
  // Both indexes count from zero and are inclusive, so 5 to 9 starts after the plus sign.
  EXPECT_EQ(GetSubstringDouble("WI21+12345", 5, 9, d), 1);
  EXPECT_EQ(d, 12345);
  std::string s;
  EXPECT_EQ(GetSubstring("abc", 1, 3, s), 0);
  EXPECT_EQ(GetSubstring("abc", 2, 1, s), 0);
  EXPECT_EQ(GetSubstring("abc", 1, 2, s), 1);
  EXPECT_EQ(s, "bc");
}

TEST(T2Fields, Checksums) {
  std::string c = "C";
  AppendXorChecksum(c);
  EXPECT_EQ(c, "C067\x03");
  std::string y = "\x02Y";
  AppendSumChecksum(y);
  EXPECT_EQ(y, "\x02Y91\x03");
  std::string s250 = "}}";  // 125 + 125
  // The sum 250 keeps only its last two digits, 50.
  AppendSumChecksum(s250);
  EXPECT_EQ(s250, "}}50\x03");
  std::string cmd = "ZP1+00016\x03";
  ReplaceCommandPart(cmd, "016", "123");
  EXPECT_EQ(cmd, "ZP1+00123\x03");
  // "00" does occur, but a replacement of another length changes nothing.
  ReplaceCommandPart(cmd, "00", "x");
  EXPECT_EQ(cmd, "ZP1+00123\x03");
}

}  // namespace
