#include "platform/system/TextCodec.h"

#include <gtest/gtest.h>

using namespace tw;

TEST(TextCodec, EveryAnsiByteSurvivesARoundTrip) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(WideToAnsi(AnsiToWide(all)), all);
}

TEST(TextCodec, HighBytesAreWindows1252NotSignExtended) {
  struct Case {
    unsigned char byte;
    wchar_t wide;
  } cases[] = {{0x80, L'\x20AC'}, {0x96, L'\x2013'}, {0x9F, L'\x0178'}, {0xB0, L'\x00B0'},
               {0xE9, L'\x00E9'}, {0xFF, L'\x00FF'}, {0x81, L'\x0081'}};
  for (const auto& c : cases) {
    EXPECT_EQ(WideCharFromAnsi(c.byte), c.wide) << int(c.byte);
    EXPECT_EQ(static_cast<unsigned char>(AnsiCharFromWide(c.wide)), c.byte) << int(c.byte);
  }
}

TEST(TextCodec, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  EXPECT_EQ(WideToAnsi(L"a\x4E2D"
                       L"b"),
            "a?b");
}

TEST(TextCodec, Utf8RoundTripAndMalformedInput) {
  const std::wstring text = L"N\x00B0 caf\x00E9 \x20AC \x4E2D \x1F600";
  EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text);
  EXPECT_EQ(WideToUtf8(L"\x00E9"), "\xC3\xA9");
  // Truncated sequence, overlong encoding and a stray continuation byte.
  EXPECT_EQ(Utf8ToWide("a\xE2\x82"), L"a\xFFFD\xFFFD");
  EXPECT_EQ(Utf8ToWide("\xC0\xAF"), L"\xFFFD\xFFFD");
  EXPECT_EQ(Utf8ToWide("\x80x"), L"\xFFFDx");
}
