// The file-name prompt in both forms, base names of paths, the colour map and the shading
// keywords.
#include "surface/contour/FileName.h"
#include "surface/contour/ShadeMode.h"
#include "surface/tin/tests/EngineFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Drives the prompt, path, colour and shading functions through engine globals: g_file_dialog
// selects the prompt form, g_engine_hooks supplies the host's answer, and console collects the
// messages that the tests search.
class FileNameTest : public EngineTest {
 protected:
  void TearDown() override {
    // The command-form test sets this global to 0, while the dialog test relies on 1 without
    // setting it, so it is put back after each test.
    g_file_dialog = 1;
    EngineTest::TearDown();
  }
};

TEST_F(FileNameTest, CommandFormCompletesTheExtension) {
  g_file_dialog = 0;
  struct Case {
    const char* name;
    const char* ext;
    // Capacity passed to the call, terminator included: "site.kvb" is 8 characters, so 9 is just
    // enough and 8 fails. The real buffer stays at 260.
    int size;
    int result;
    const char* after;
  };
  const Case cases[] = {
      {"site", "kvb", 260, 0, "site.kvb"},
      {"site.old", "kvb", 260, 0, "site.old"},
      {"site", nullptr, 260, 0, "site"},
      {"C:\\jobs.2024\\site", "kvb", 260, 0, "C:\\jobs.2024\\site"},  // a dot anywhere: no extension
      {"", "kvb", 260, -1, ""},
      {"site", "kvb", 9, 0, "site.kvb"},
      {"site", "kvb", 8, -1, "site"},  // does not fit with its extension: unchanged
  };
  for (const Case& c : cases) {
    char buf[260] = {};
    std::strcpy(buf, c.name);
    // Without this, the message from the empty-name case would still be found in the cases after
    // it.
    console.clear();
    EXPECT_EQ(c.result, GetFileName(buf, c.size, c.ext, "Write KVB File", 1)) << c.name;
    EXPECT_STREQ(c.after, buf) << c.name;
    // Compares two truths: the message must appear for the empty name and be absent otherwise,
    // even when the name fails for lack of room.
    EXPECT_EQ(c.name[0] == '\0', console.find("File name needed") != std::string::npos) << c.name;
  }
}

TEST_F(FileNameTest, DialogFormTakesTheHostsAnswerWhenItFits) {
  char buf[16] = "old";
  EXPECT_EQ(-1, GetFileName(buf, sizeof buf, "kvb", "Write KVB File", 1));  // no dialog
  std::string answer = "/data/site.kvb", title;
  // Captures by reference, so assigning answer later changes the host's reply without setting the
  // hook again.
  g_engine_hooks.file_name = [&](char* b, int size, const char*, const std::string& t) {
    title = t;
    // Equality is refused too, leaving room for the terminator: 14 characters fit in 16, the later
    // 23 do not.
    if (int(answer.size()) >= size) return -1;
    std::strcpy(b, answer.c_str());
    return 0;
  };
  EXPECT_EQ(0, GetFileName(buf, sizeof buf, "kvb", "Write KVB File", 1));
  EXPECT_STREQ("/data/site.kvb", buf);
  EXPECT_EQ("Write KVB File", title);
  answer = "/a/much/longer/name.kvb";
  EXPECT_EQ(-1, GetFileName(buf, sizeof buf, "kvb", "Write KVB File", 1));
  EXPECT_STREQ("/data/site.kvb", buf);  // unchanged
}

TEST_F(FileNameTest, BaseNames) {
  // Only the last extension goes, a leading dot does not start one, and a drive colon ends the
  // directory part.
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\Jobs\\North\\site.kvb", "site"}, {"site.v2.kvb", "site.v2"}, {".profile", "profile"},
      {"C:\\Jobs\\site.kvb   ", "site"},     {"C:site", "site"},         {"plain", "plain"},
  };
  for (auto [path, base] : cases) {
    char out[64];
    EXPECT_EQ(0, path_base_name(path, out)) << path;
    EXPECT_STREQ(base, out) << path;
  }
  char out[8];
  EXPECT_EQ(1, path_base_name("   ", out));
  EXPECT_EQ(1, path_base_name("", out));
  EXPECT_EQ(1, path_base_name(nullptr, out));
}

// The colour map after engine start, by 1-based index; loading it again changes nothing.
TEST_F(FileNameTest, ColourMapAfterEngineStart) {
  const std::pair<int, int> cases[] = {{1, 200},  {5, 240},  {6, 20},  {23, 190}, {24, 202},
                                       {47, 204}, {69, 194}, {70, 70}, {255, 255}};
  for (int round = 0; round < 2; ++round) {
    for (auto [index, colour] : cases) EXPECT_EQ(colour, g_engine.colour_index_table[index - 1]) << index;
    LoadColorMapHardcoded();
  }
}

TEST_F(FileNameTest, ShadeModeFromKeyword) {
  EXPECT_EQ(1, g_engine.shade_mode);
  EXPECT_EQ("Elevation", g_engine.shade_keyword);
  struct Case {
    const char* keyword;
    const char* unit;
    int mode;
  };
  // Case is ignored, and the unit decides between 2 and 3 for slope. "slopes" gives 0, so a
  // matching prefix is not enough.
  const Case cases[] = {{"elevation", "", 1}, {"SLope", "percent", 2}, {"slope", "", 3},  {"slopes", "Percent", 0},
                        {"", "", 0},          {"NONE", "", 0},         {"shadow", "", 8}, {"Another", "", 7}};
  for (const Case& c : cases) {
    g_engine.shade_keyword = c.keyword;
    g_engine.slope_unit = c.unit;
    // No case expects 99, so a call that left the mode untouched would fail, even where 0 is
    // wanted.
    g_engine.shade_mode = 99;
    shade_mode_from_keyword();
    EXPECT_EQ(c.mode, g_engine.shade_mode) << c.keyword;
  }
}

}  // namespace
