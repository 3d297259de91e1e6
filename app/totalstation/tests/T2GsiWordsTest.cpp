#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "app/totalstation/T2.h"
#include "app/totalstation/T2Gsi.h"

namespace {

std::string DataDir() { return std::string(TW_SHARED_DATA_DIR) + "/totalstation/gsi"; }

// Every word of every recorded GSI file reads at its line's width; angles and distances decode in
// their units.
TEST(GsiWords, EveryWordOfTheRecordedFilesReads) {
  int files = 0, wideLines = 0;
  for (const auto& entry : std::filesystem::directory_iterator(DataDir())) {
    if (entry.path().extension() != ".gsi") continue;
    ++files;
    std::ifstream in(entry.path());
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
      ++lineNo;
      const int digits = t2gsi::BlockDigits(line);
      if (digits == 16) ++wideLines;
      std::istringstream words(line);
      std::string w;
      while (words >> w) {
        SCOPED_TRACE(entry.path().filename().string() + ":" + std::to_string(lineNo) + " " + w);
        t2gsi::Word word;
        ASSERT_TRUE(t2gsi::ReadWord(w, digits, word));
        EXPECT_EQ(word.data.size(), static_cast<size_t>(digits));
        double v = 0;
        // Angles in gon, decimal or sexagesimal degrees or mil: every angle word reads.
        if (word.index == 21 || word.index == 22) { EXPECT_TRUE(t2gsi::Angle(word, v)); }
        if (word.index == 31 || word.index == 32) { EXPECT_TRUE(t2gsi::Distance(word, v)); }
      }
    }
  }
  EXPECT_GE(files, 4);
  EXPECT_GT(wideLines, 0);
}

// The words of one block (a line), by word index, read at the block's width; false when a word
// does not read.
bool ReadBlock(const std::string& block, std::map<int, t2gsi::Word>& words) {
  const int digits = t2gsi::BlockDigits(block);
  std::istringstream in(block);
  std::string w;
  while (in >> w) {
    t2gsi::Word word;
    if (!t2gsi::ReadWord(w, digits, word)) return false;
    words[word.index] = word;
  }
  return true;
}

// In this GSI-16 file the same target was recorded with its angles in sexagesimal degrees (P0001),
// gon (P0002), mil (P0003) and decimal degrees (P0004), its distance in 1/10 mm and 1/10000 ft:
// every unit gives the same angles, to a second, and the same distance, to the foot reading's last
// digit.
TEST(GsiWords, OneTargetReadsAlikeInEveryUnitOfAGsi16File) {
  std::ifstream in(DataDir() + "/geocompy_tps_data.gsi");
  ASSERT_TRUE(in.good());
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    if (line.find("P0001") == std::string::npos && line.find("P0002") == std::string::npos &&
        line.find("P0003") == std::string::npos && line.find("P0004") == std::string::npos)
      continue;
    SCOPED_TRACE(line);
    std::map<int, t2gsi::Word> words;
    ASSERT_TRUE(ReadBlock(line, words));
    double hz = 0, zenith = 0, slope = 0;
    ASSERT_TRUE(t2gsi::Angle(words[21], hz));
    ASSERT_TRUE(t2gsi::Angle(words[22], zenith));
    ASSERT_TRUE(t2gsi::Distance(words[31], slope));
    EXPECT_NEAR(hz, 249 + 43 / 60.0 + 3.0 / 3600, 1 / 3600.0);
    EXPECT_NEAR(zenith, 83 + 36 / 60.0 + 23.7 / 3600, 1 / 3600.0);
    EXPECT_NEAR(slope, 7.3493, 0.00003048);
    ++checked;
  }
  EXPECT_EQ(checked, 4);
}

// A block's first word sets the width of all its words: in a GSI-16 block only that word carries
// the '*'. A word of the other width, or cut short, is refused rather than read from its first
// digits.
TEST(GsiWords, ABlocksFirstWordSetsTheWidthOfItsWords) {
  struct Case {
    const char* block;
    bool reads;
    double hz, slope;  // degrees, metres
  };
  const Case cases[] = {
      {"*11....+00000000000P0001 21.324+0000000024943030 31..06+0000000000073493 ", true, 249 + 43 / 60.0 + 3.0 / 3600,
       7.3493},
      {"*110002+0000000000000002 21.322+0000000027746405 31..07+0000000000241118", true, 277.46405 * 0.9,
       24.1118 * 0.3048},
      {"*110004+0000000000000004 21.323+0000000024971751 31..08-0000000000734930", true, 249.71751, -7.3493},
      {"110001+00000001 21.322+03496940 31..00+00030485 ", true, 34.9694 * 0.9, 30.485},
      {"*110001+0000000000000001 21.324+24943030 31..06+0000000000073493", false, 0, 0},  // GSI-8 word
      {"110001+00000001 21.324+0000000024943030 31..00+00030485", false, 0, 0},           // GSI-16 word
      {"110001+00000001 *21.324+0000000024943030 31..00+00030485", false, 0, 0},
      {"*110001+0000000000000001 21.324+000000002494303 31..06+0000000000073493", false, 0, 0},  // 15 digits
      {"110001+00000001 21.322+0349694 31..00+00030485", false, 0, 0},                           // 7 digits
      {"110001+00000001 21.322+034969400 31..00+00030485", false, 0, 0},                         // 9 digits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    std::map<int, t2gsi::Word> words;
    ASSERT_EQ(ReadBlock(c.block, words), c.reads);
    if (!c.reads) continue;
    double hz = 0, slope = 0;
    ASSERT_TRUE(t2gsi::Angle(words[21], hz));
    ASSERT_TRUE(t2gsi::Distance(words[31], slope));
    EXPECT_NEAR(hz, c.hz, 1e-9);
    EXPECT_NEAR(slope, c.slope, 1e-9);
  }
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
      if (word.index == 22) t2gsi::Angle(word, zenith);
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
      {"21.105+16000000", true, 90.0},                 // 1600 mil
      {"*21.325+0000000044394205", true, 4439.4205 * 360 / 6400},
      {"*31..00+0000000000012345", false, 12.345},  // mm
      {"31..01+00010000", false, 3.048},            // 1/1000 ft
      {"31..06+00012345", false, 1.2345},           // 1/10 mm
      {"31..08-00012345", false, -0.12345},         // 1/100 mm
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    t2gsi::Word w;
    ASSERT_TRUE(t2gsi::ReadWord(c.word, w));
    double v = 0;
    ASSERT_TRUE(c.angle ? t2gsi::Angle(w, v) : t2gsi::Distance(w, v));
    EXPECT_NEAR(v, c.value, 1e-9);
  }
  t2gsi::Word w;
  EXPECT_FALSE(t2gsi::ReadWord("21.10", w));
  EXPECT_FALSE(t2gsi::ReadWord("2x.102+12345678", w));
  ASSERT_TRUE(t2gsi::ReadWord("31..05+00012345", w));
  double v;
  EXPECT_FALSE(t2gsi::Distance(w, v));  // unknown unit
  ASSERT_TRUE(t2gsi::ReadWord("21.101+12345678", w));
  EXPECT_FALSE(t2gsi::Angle(w, v));  // feet are no angle
}

// A reply as the port hands it over: the line end already cut off.
int Answer(T2& t2, const char* pending, const std::string& reply) {
  t2.SetPendingCommand(pending);
  return t2.DispatchReply(reply.c_str(), static_cast<int>(reply.size()), 0);
}

// The GSI Online instrument answers its angle words in the unit it is set to: each is read; a
// unit that is no angle unit answers the command at once (no wait for a reply that never comes)
// with the failure that names it.
TEST(GsiOnlineReplies, AnglesAreReadInTheUnitTheirWordNames) {
  struct Case {
    const char* hz;
    const char* zenith;
    double hzDeg, zenithDeg;  // -1: refused
    const wchar_t* named;
  };
  const Case cases[] = {
      {"*21.324+0000000024943030 ", "*22.324+0000000008336237 ", 249 + 43 / 60.0 + 3.0 / 3600,
       83 + 36 / 60.0 + 23.7 / 3600, nullptr},
      {"*21.322+0000000027746405 ", "*22.322+0000000009289624 ", 277.46405 * 0.9, 92.89624 * 0.9, nullptr},
      {"*21.323+0000000024971751 ", "*22.323+0000000008360658 ", 249.71751, 83.60658, nullptr},
      {"*21.325+0000000044394205 ", "*22.325+0000000014863404 ", 4439.4205 * 0.05625, 1486.3404 * 0.05625, nullptr},
      {"*21.321+0000000024971751 ", "*22.321+0000000008360658 ", -1, -1, L"unit code 1 (feet, 1/1000 ft)"},
      {"*21.329+0000000024971751 ", "*22.329+0000000008360658 ", -1, -1, L"unit code 9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hz);
    T2 t2;
    ASSERT_EQ(t2.SelectModel(0x10002), 1);
    t2.SetReplyStatus(kT2StatusAnglesPending);
    EXPECT_EQ(Answer(t2, "GET/M/WI21\r\n", c.hz), 1);
    EXPECT_EQ(Answer(t2, "GET/M/WI22\r\n", c.zenith), 1);
    const T2ReplyData r = t2.Reply();
    if (c.hzDeg < 0) {
      EXPECT_EQ(r.status, kT2StatusAngleUnit);
      EXPECT_EQ(r.hz, kT2Unset);
      EXPECT_NE(t2gsi::UnitName(r.angleUnit).find(c.named), std::wstring::npos);
      continue;
    }
    EXPECT_EQ(r.status, kT2StatusOk);
    EXPECT_NEAR(r.hz, c.hzDeg, 1e-9);
    EXPECT_NEAR(r.zenith, c.zenithDeg, 1e-9);
  }
}

// The GSI-8 instrument's measurement line in an unread angle unit is answered as refused too.
TEST(GsiOnlineReplies, AGsi8LineInAnUnreadUnitIsRefusedAtOnce) {
  T2 t2;
  ASSERT_EQ(t2.SelectModel(0x10004), 1);
  EXPECT_EQ(Answer(t2, "p\r\n", "21.105+16000000 22.105+16000000 "), 1);
  EXPECT_EQ(t2.Reply().status, kT2StatusOk);
  EXPECT_NEAR(t2.Reply().hz, 90.0, 1e-9);
  EXPECT_EQ(Answer(t2, "u\r\n", "21.107+16000000 22.107+16000000 31..00+00012345 "), 1);
  EXPECT_EQ(t2.Reply().status, kT2StatusAngleUnit);
  EXPECT_EQ(t2.Reply().angleUnit, '7');
}

}  // namespace
