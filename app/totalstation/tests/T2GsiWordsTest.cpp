#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/totalstation/T2Gsi.h"

namespace {

std::string DataDir() { return std::string(TW_SHARED_DATA_DIR) + "/totalstation/gsi"; }

// Every word of every recorded GSI file reads; angles and distances decode in their units.
TEST(GsiWords, EveryWordOfTheRecordedFilesReads) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(DataDir())) {
    if (entry.path().extension() != ".gsi") continue;
    ++files;
    std::ifstream in(entry.path());
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
      ++lineNo;
      std::istringstream words(line);
      std::string w;
      while (words >> w) {
        SCOPED_TRACE(entry.path().filename().string() + ":" + std::to_string(lineNo) + " " + w);
        t2gsi::Word word;
        ASSERT_TRUE(t2gsi::ReadWord(w, word));
        double v = 0;
        // Angles in gon, decimal or sexagesimal degrees; mil (unit 5) is not read.
        if (word.index == 21 || word.index == 22) {
          EXPECT_EQ(t2gsi::Angle(word, false, v), word.unit >= '2' && word.unit <= '4');
        }
        if (word.index == 31 || word.index == 32) { EXPECT_TRUE(t2gsi::Distance(word, v)); }
      }
    }
  }
  EXPECT_GE(files, 4);
}

// In this GSI-8 file word 32 (horizontal distance) is word 31 times the sine of word 22, to one
// unit of the last digit (the instrument reduces its unrounded readings).
TEST(GsiWords, HorizontalDistanceIsSlopeTimesSineOfZenith) {
  std::ifstream in(DataDir() + "/tops_leica_gsi8_ertola.gsi");
  ASSERT_TRUE(in.good());
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string w;
    double zenith = -1, slope = -1, horizontal = -1;
    while (words >> w) {
      t2gsi::Word word;
      if (!t2gsi::ReadWord(w, word)) continue;
      if (word.index == 22) t2gsi::Angle(word, false, zenith);
      if (word.index == 31) t2gsi::Distance(word, slope);
      if (word.index == 32) t2gsi::Distance(word, horizontal);
    }
    if (zenith < 0 || slope < 0 || horizontal < 0) continue;
    SCOPED_TRACE(line);
    // To the last digit: millimetres.
    EXPECT_LE(std::labs(std::lround(slope * std::fabs(std::sin(zenith * M_PI / 180.0)) * 1000) -
                        std::lround(horizontal * 1000)),
              1);
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

TEST(GsiWords, UnitsOfTheWords) {
  struct Case {
    const char* word;
    bool angle;
    double value;
  };
  const Case cases[] = {
      {"21.102+12345678", true, 111.111102},           // gon
      {"22..04+09000000", true, 90.0},                 // sexagesimal
      {"21.104+12330305", true, 123.5 + 30.5 / 3600},  // 123 30 30.5
      {"21.103+12345678", true, 123.45678},            // decimal degrees
      {"*31..00+0000000000012345", false, 12.345},     // mm
      {"31..01+00010000", false, 3.048},               // 1/1000 ft
      {"31..06+00012345", false, 1.2345},              // 1/10 mm
      {"31..08-00012345", false, -0.12345},            // 1/100 mm
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    t2gsi::Word w;
    ASSERT_TRUE(t2gsi::ReadWord(c.word, w));
    double v = 0;
    ASSERT_TRUE(c.angle ? t2gsi::Angle(w, false, v) : t2gsi::Distance(w, v));
    EXPECT_NEAR(v, c.value, 1e-9);
  }
  t2gsi::Word w;
  EXPECT_FALSE(t2gsi::ReadWord("21.10", w));
  EXPECT_FALSE(t2gsi::ReadWord("2x.102+12345678", w));
  ASSERT_TRUE(t2gsi::ReadWord("31..05+00012345", w));
  double v;
  EXPECT_FALSE(t2gsi::Distance(w, v));  // unknown unit
}

}  // namespace
