/*
 * Runs the pattern check over accepted and refused patterns, then the formatting helpers, which
 * fall back to their second pattern when the first does not suit.
 */
#include <gtest/gtest.h>

#include "app/totalstation/T2Texts.h"

namespace {

// Patterns from the language library are used only when their one conversion suits the value.
TEST(T2Texts, PatternsFromOutsideAreCheckedAgainstTheirArgument) {
  struct Case {
    const wchar_t* pattern;
    char kind;
    bool suits;
  };
  // A doubled percent sign is literal text and does not count as a conversion, while wide text
  // needs %ls, so %s is refused.
  const Case cases[] = {
      {L"Serial: %ls", 's', true},  {L"Serial: %d", 's', false}, {L"Serial: %s", 's', false},
      {L"%d%% charged", 'd', true}, {L"%s%d", 'd', false},       {L"%n", 'd', false},
      {L"%.3f m", 'f', true},       {L"%.3f %f", 'f', false},    {L"no value", 'f', false},
      {L"trailing %", 'd', false},  {L"%ls", 'd', false},        {L"%5.1g", 'f', true},
  };
  for (const Case& c : cases) EXPECT_EQ(t2texts::Suits(c.pattern, c.kind), c.suits) << c.kind;
  EXPECT_EQ(t2texts::WithText(L"Serial: %d", L"S/N %ls", L"A12"), L"S/N A12");
  EXPECT_EQ(t2texts::WithText(L"Serial: %ls", L"S/N %ls", L"A12"), L"Serial: A12");
  // 7.25 is exact in binary, so the tie rounds to the even digit, 7.2.
  EXPECT_EQ(t2texts::WithDouble(L"", L"%.1f V", 7.25), L"7.2 V");
  EXPECT_EQ(t2texts::WithInt(L"%s", L"%d%%", 80), L"80%");
}

}  // namespace
