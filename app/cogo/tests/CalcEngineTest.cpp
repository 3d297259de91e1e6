// The stack calculator's arithmetic: keys by code, units, DD.MMSS, the number text, errors and
// the stack file.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "app/cogo/CalcEngine.h"
#include "testing/TempDeviceRoot.h"

namespace {

// Types a number as the keys would and pushes it.
void Enter(CalcEngine& c, const wchar_t* text) {
  for (const wchar_t* p = text; *p; ++p) c.TypeChar(*p);
  c.RunKey(18);
}

CString Top(const CalcEngine& c) { return c.ResultText(); }

}  // namespace

TEST(CalcNumbers, NumberTextHasTenSignificantDigitsWithoutTrailingZeros) {
  const struct {
    double v;
    const char* text;
  } cases[] = {{0.5, "0.5"},         {3.0, "3"},       {1.0 / 3.0, "0.3333333333"},
               {12.5, "12.5"},       {-2.25, "-2.25"}, {1e20, "1E+20"},
               {1.5e-12, "1.5E-12"}, {0.0, "0"},       {3.280839895013123, "3.280839895"},
               {100.0, "100"}};
  for (const auto& c : cases) EXPECT_EQ(CalcEngine::FormatValue(c.v), CString(c.text)) << c.text;
}

TEST(CalcNumbers, DdMmSsConversionsRoundTripAndCarry) {
  EXPECT_NEAR(CalcEngine::DmsToDegrees(99.1024), 99.17333333333, 1e-9);
  EXPECT_NEAR(CalcEngine::DmsToDegrees(1.5), 1.8333333333, 1e-9);
  EXPECT_NEAR(CalcEngine::DegreesToDms(10.3), 10.18, 1e-12);
  EXPECT_NEAR(CalcEngine::DmsToDegrees(-10.3), -10.5, 1e-12);
  // Minutes of 59.999999999999 count as 60.
  EXPECT_NEAR(CalcEngine::DmsToDegrees(0.59999999999999), 1.0, 1e-9);
  // Seconds above 59.999 carry into the minutes and the degrees.
  EXPECT_NEAR(CalcEngine::DegreesToDms(29.99999999), 30.0, 1e-9);
  for (double d : {0.0, 12.3456789, 187.883611, 359.999}) {
    EXPECT_NEAR(CalcEngine::DmsToDegrees(CalcEngine::DegreesToDms(d)), d, 2e-6) << d;
  }
}

TEST(CalcNumbers, UnitFactorsFollowTheirDefinitions) {
  double out = 0.0;
  ASSERT_TRUE(CalcEngine::ConvertUnits(3, 1.0, 2, out));
  EXPECT_DOUBLE_EQ(out, 0.3048);
  ASSERT_TRUE(CalcEngine::ConvertUnits(4, 1.0, 2, out));
  EXPECT_NEAR(out, 1200.0 / 3937.0, 1e-15);
  ASSERT_TRUE(CalcEngine::ConvertUnits(2, 1.0, 3, out));
  EXPECT_NEAR(out, 1.0 / 0.3048, 1e-12);
  ASSERT_TRUE(CalcEngine::ConvertUnits(2, 1.0, 4, out));
  EXPECT_NEAR(out, 3937.0 / 1200.0, 1e-12);
  ASSERT_TRUE(CalcEngine::ConvertUnits(7, 100.0, 6, out));
  EXPECT_NEAR(out, 90.0, 1e-12);
  ASSERT_TRUE(CalcEngine::ConvertUnits(6, 180.0, 5, out));
  EXPECT_NEAR(out, M_PI, 1e-15);
  EXPECT_FALSE(CalcEngine::ConvertUnits(2, 1.0, 6, out));
  EXPECT_FALSE(CalcEngine::ConvertUnits(5, 1.0, 3, out));
  EXPECT_TRUE(CalcEngine::ConvertUnits(1, 1.0, 5, out));
}

// Key sequences and the top of the stack after them (text with unit suffix), or the message.
TEST(CalcKeys, SequencesGiveTheirResultsOrMessages) {
  struct Step {
    const wchar_t* entry;  // typed and pushed first, may be null
    int key;
    int shifted;
  };
  const struct Case {
    const char* name;
    std::vector<Step> steps;
    const wchar_t* top;
    int message;
  } cases[] = {
      {"add", {{L"2", 18, 0}, {L"3", 14, 0}}, L"5", 0},
      {"subtract", {{L"2", 18, 0}, {L"3", 15, 0}}, L"-1", 0},
      {"divide", {{L"1", 18, 0}, {L"8", 16, 0}}, L"0.125", 0},
      {"divide by zero", {{L"1", 18, 0}, {L"0", 16, 0}}, L"0", 20685},
      {"zero by zero", {{L"0", 18, 0}, {L"0", 16, 0}}, L"0", 20686},
      {"too few values", {{L"2", 14, 0}}, L"2", 20684},
      {"empty stack", {{nullptr, 17, 0}}, L"", 20684},
      {"metres plus feet drop the units", {{L"2", 33, 0}, {L"3", 34, 0}, {nullptr, 14, 0}}, L"5", 0},
      {"sine of 30 degrees", {{L"30", 36, 0}, {nullptr, 28, 0}}, L"0.5", 0},
      {"sine of plain 30", {{L"30", 28, 0}}, L"0.5", 0},
      {"sine of 180 is zero", {{L"180", 28, 0}}, L"0", 0},
      {"cosine of 100 grads", {{L"100", 38, 0}, {nullptr, 29, 0}}, L"0", 0},
      {"tangent of 90 refused", {{L"90", 30, 0}}, L"90", 20685},
      {"sine of a length", {{L"1", 33, 0}, {nullptr, 28, 0}}, L"1_m", 20687},
      {"arc sine", {{L"0.5", 28, 1}}, L"30_\u00B0", 0},
      {"arc sine beyond 1", {{L"2", 28, 1}}, L"2", 20686},
      {"logarithm", {{L"1000", 26, 0}}, L"3", 0},
      {"ten to the x", {{L"3", 26, 1}}, L"1000", 0},
      {"ln of zero", {{L"0", 27, 0}}, L"0", 20685},
      {"square root of -1", {{L"-1", 32, 0}}, L"-1", 20686},
      {"y to the x", {{L"2", 18, 0}, {L"10", 31, 1}}, L"1024", 0},
      {"x-th root", {{L"27", 18, 0}, {L"3", 32, 1}}, L"3", 0},
      {"reciprocal of 0", {{L"0", 24, 0}}, L"0", 20685},
      {"pi", {{nullptr, 24, 1}}, L"3.141592654", 0},
      {"metre to feet", {{L"1", 33, 0}, {nullptr, 34, 0}}, L"3.280839895_ft", 0},
      {"metre to US feet", {{L"1", 33, 0}, {nullptr, 35, 0}}, L"3.280833333_ftUS", 0},
      {"foot to metres", {{L"1", 34, 0}, {nullptr, 33, 0}}, L"0.3048_m", 0},
      {"metres to degrees refused", {{L"1", 33, 0}, {nullptr, 36, 0}}, L"1_m", 20687},
      {"1.5 as DD.MMSS", {{L"1.5", 40, 0}}, L"1.833333333_\u00B0", 0},
      {"DD.MMSS of a tagged value refused", {{L"1.5", 33, 0}, {nullptr, 40, 0}}, L"1.5_m", 20687},
      {"10.3 degrees to DD.MMSS", {{L"10.3", 36, 0}, {nullptr, 40, 1}}, L"10.18", 0},
      {"0.59999999999999 gives 1", {{L"0.59999999999999", 40, 0}}, L"1_\u00B0", 0},
      {"DD.MMSS addition", {{L"10.303", 18, 0}, {L"0.303", 41, 0}}, L"11.01", 0},
      {"published direction", {{L"99.1024", 40, 0}}, L"99.17333333_\u00B0", 0},
      {"published difference", {{L"187.5301", 18, 0}, {L"99.1024", 41, 1}}, L"88.4237", 0},
      {"polar to rectangular", {{L"10", 18, 0}, {L"90", 39, 0}}, L"10", 0},
      {"rectangular to polar", {{L"-3", 18, 0}, {L"-4", 39, 1}}, L"-126.8698976_\u00B0", 0},
  };
  for (const Case& c : cases) {
    CalcEngine e;
    int message = 0;
    for (const Step& s : c.steps) {
      if (s.entry)
        for (const wchar_t* p = s.entry; *p; ++p) e.TypeChar(*p);
      e.shift = s.shifted;
      message = e.RunKey(s.key);
    }
    EXPECT_EQ(Top(e), CString(c.top)) << c.name;
    EXPECT_EQ(message, c.message) << c.name;
  }
}

TEST(CalcKeys, TrigonometryMatchesTheMathLibrary) {
  for (double deg : {1.0, 17.5, 45.0, 123.456, 271.0, -33.0}) {
    for (int key : {28, 29, 30}) {
      CalcEngine e;
      e.PushValue(deg, 6);
      ASSERT_EQ(e.RunKey(key), 0);
      const double rad = deg * M_PI / 180.0;
      const double expect = key == 28 ? std::sin(rad) : key == 29 ? std::cos(rad) : std::tan(rad);
      EXPECT_NEAR(e.slot[0].value, expect, 1e-14 * std::max(1.0, std::fabs(expect))) << deg << " key " << key;
    }
  }
}

TEST(CalcKeys, PushDropSwapRollAndTheTwentiethSlot) {
  CalcEngine e;
  for (int i = 1; i <= 21; ++i) e.PushValue(i, 1);
  EXPECT_EQ(e.slot[0].value, 21);
  EXPECT_EQ(e.slot[19].value, 2);  // the value 1 fell off
  e.RunKey(20);                    // drop
  EXPECT_EQ(e.slot[0].value, 20);
  EXPECT_EQ(e.slot[19].tag, 0);
  e.RunKey(22);  // swap
  EXPECT_EQ(e.slot[0].value, 19);
  EXPECT_EQ(e.slot[1].value, 20);
  e.RunKey(22, 19 - 3);  // roll slot 3 (value 17) to the top
  EXPECT_EQ(e.slot[0].value, 17);
  EXPECT_EQ(e.slot[1].value, 19);
  EXPECT_EQ(e.slot[3].value, 18);
  e.RunKey(22, 0);  // the empty slot 19 leaves the stack
  EXPECT_EQ(e.slot[0].value, 17);

  CalcEngine d;
  EXPECT_EQ(d.Push(), 0);  // Enter on nothing does nothing
  d.PushValue(4, 2);
  d.RunKey(18);  // Enter with no entry duplicates the top
  EXPECT_EQ(d.Count(), 2);
  EXPECT_EQ(d.slot[1].tag, 2);
  d.RunKey(23);  // change sign keeps the tag
  EXPECT_EQ(d.ResultText(), CString(L"-4_m"));
  d.RunKey(19);  // edit the top
  EXPECT_EQ(d.entry, CString(L"-4"));
  EXPECT_EQ(d.Count(), 1);
  d.RunKey(20);  // drop in entry mode only ends the entry
  EXPECT_EQ(d.entryMode, 0);
  EXPECT_EQ(d.Count(), 1);
  d.RunKey(21);
  EXPECT_EQ(d.Count(), 0);
}

TEST(CalcKeys, EntryEditingAndTheExponentSign) {
  CalcEngine e;
  for (const wchar_t* p = L"1.5E-3"; *p; ++p) e.TypeChar(*p);
  e.caret = e.selStart = e.selEnd = 5;  // after the minus sign
  e.RunKey(23);
  EXPECT_EQ(e.entry, CString(L"1.5E+3"));
  e.caret = e.selStart = e.selEnd = 3;  // before the E
  e.RunKey(23);
  EXPECT_EQ(e.entry, CString(L"-1.5E+3"));
  EXPECT_EQ(e.caret, 4);
  e.caret = e.selStart = e.selEnd = 0;
  e.RunKey(13);  // backspace at the start changes nothing
  EXPECT_EQ(e.entry, CString(L"-1.5E+3"));
  e.selStart = 1;
  e.selEnd = e.caret = 4;
  e.RunKey(13);  // with a selection it goes
  EXPECT_EQ(e.entry, CString(L"-E+3"));
  for (int i = 0; i < 30; ++i) e.TypeChar(L'9');
  EXPECT_EQ(e.entry.GetLength(), CalcEngine::kMaxEntry);
  // A text that is not a number pushes its leading number, or 0.
  CalcEngine f;
  Enter(f, L"12.5x");
  EXPECT_EQ(f.slot[0].value, 12.5);
  Enter(f, L"E");
  EXPECT_EQ(f.slot[0].value, 0.0);
  // Shift ends after the keys that use it, and stays after the others.
  f.shift = 1;
  f.RunKey(14);
  EXPECT_EQ(f.shift, 1);
  f.RunKey(40);
  EXPECT_EQ(f.shift, 0);
}

using CalcStackFile = tw::testing::TempDeviceRoot;

TEST_F(CalcStackFile, RoundTripShortAndBadFiles) {
  CalcEngine e;
  e.PushValue(1.25, 3);
  e.PushValue(-7.5, 6);
  ASSERT_EQ(e.SaveStack(L"\\CalcStack.bin"), 1);
  const std::string bytes = Read("CalcStack.bin");
  ASSERT_EQ(bytes.size(), 240u);
  double v0 = 0;
  int32_t t0 = 0;
  std::memcpy(&v0, bytes.data(), 8);
  std::memcpy(&t0, bytes.data() + 8, 4);
  EXPECT_EQ(v0, -7.5);
  EXPECT_EQ(t0, 6);
  CalcEngine back;
  ASSERT_EQ(back.LoadStack(L"\\CalcStack.bin"), 1);
  EXPECT_EQ(back.ResultText(), CString(L"-7.5_\u00B0"));
  EXPECT_EQ(back.slot[1].value, 1.25);
  EXPECT_EQ(back.slot[1].tag, 3);
  EXPECT_EQ(back.Count(), 2);

  // A short file fills the whole records it covers; the rest stays as it was.
  CalcEngine partial;
  for (int i = 0; i < 20; ++i) partial.PushValue(100 + i, 1);
  Write("short.bin", bytes.substr(0, 12 + 7));
  ASSERT_EQ(partial.LoadStack(L"\\short.bin"), 1);
  EXPECT_EQ(partial.slot[0].value, -7.5);
  EXPECT_EQ(partial.slot[1].value, 118);

  // Tags outside 0 to 7 and values that are not finite become empty slots.
  std::string bad = bytes;
  const int32_t badTag = 99;
  std::memcpy(bad.data() + 8, &badTag, 4);
  const double nan = std::nan("");
  std::memcpy(bad.data() + 12, &nan, 8);
  Write("bad.bin", bad);
  CalcEngine b;
  ASSERT_EQ(b.LoadStack(L"\\bad.bin"), 1);
  EXPECT_EQ(b.slot[0].tag, 0);
  EXPECT_EQ(b.slot[1].tag, 0);
  EXPECT_EQ(b.ResultText(), CString());

  // A missing file leaves the stack as it was.
  CalcEngine kept;
  kept.PushValue(5, 2);
  EXPECT_EQ(kept.LoadStack(L"\\none.bin"), 0);
  EXPECT_EQ(kept.ResultText(), CString(L"5_m"));
}
