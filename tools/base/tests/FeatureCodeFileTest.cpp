#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <tuple>

#include "tools/base/FeatureCodeFile.h"
#include "testing/TempDeviceRoot.h"

using tw::testing::TempDeviceRoot;
#include "tools/calc/CalcHooks.h"

namespace {

class RecordingHooks : public CalcAppHooks {
 public:
  void ErrorBox(const CString& text) override { shown += text.ToUtf8(); }
  std::string shown;
};

class FeatureCodeFile : public TempDeviceRoot {
 protected:
  void SetUp() override {
    TempDeviceRoot::SetUp();
    calc_setAppHooks(&hooks_);
    fcf_done();
  }
  void TearDown() override {
    fcf_done();
    calc_setAppHooks(nullptr);
    TempDeviceRoot::TearDown();
  }
  int Load(const std::string& bytes) {
    Write("codes.fcf", bytes);
    return fcf_load(L"\\codes.fcf");
  }
  RecordingHooks hooks_;
};

std::string S(const wchar_t* w) { return CString(w).ToUtf8(); }

// Two features in the current form.
const std::string kTree =
    "1 TREE\n"
    "Tree trunk\n"
    "T3 1.5 2 -3 4.5 6.0\n"
    "SYM 0.5 7 8 X1 X2\n"
    "y TREES 3 4 L5\n"
    "L6 1.0 1 2 A B 0.1 0.2 0.3\n"
    "seventh\n";
const std::string kFence =
    "0 FENCE\n"
    "Fence line\n"
    "T 1.0 0 0 0.0 0.0\n"
    "S 0.5 1 0 P Q\n"
    "n FENCES 1 0 R\n"
    "U 1.0 0 0 V W 0.0 0.0 0.0\n"
    "\n";

// The same features in the older six-line form.
std::string SixLines(const std::string& record) { return record.substr(0, record.rfind('\n', record.size() - 2) + 1); }

}  // namespace

TEST_F(FeatureCodeFile, CurrentFormLoadsEveryFieldAndWritesTheSameFileBack) {
  ASSERT_EQ(Load("FCF Version 2.0\n" + kTree + kFence), 2);
  EXPECT_EQ(fcf_numFeats(), 2);
  const FEATURE_CONTROL* f = fcf_getFirstFeat();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(S(f->featNum), "1");
  EXPECT_EQ(S(f->code), "TREE");
  EXPECT_EQ(S(f->desc), "Tree trunk");
  EXPECT_EQ(S(f->l3Text), "T3");
  EXPECT_FLOAT_EQ(f->l3Real1, 1.5f);
  EXPECT_EQ(f->l3Int2, -3);
  EXPECT_FLOAT_EQ(f->l3Real3, 6.0f);
  EXPECT_EQ(f->pntColor, 7);
  EXPECT_EQ(S(f->l4Text3), "X2");
  EXPECT_EQ(f->connect, L'y');
  EXPECT_EQ(S(f->lineLayer), "TREES");
  EXPECT_EQ(f->color, 3);
  EXPECT_EQ(S(f->l5Text2), "L5");
  EXPECT_EQ(S(f->l6Text3), "B");
  EXPECT_FLOAT_EQ(f->l6Real4, 0.3f);
  EXPECT_EQ(S(f->l7Text), "seventh");
  EXPECT_EQ(S(f->next->code), "FENCE");
  EXPECT_EQ(f->next->prev, f);

  ASSERT_EQ(fcf_writefcf(L"\\out.fcf"), 1);
  std::string expected = "FCF Version 2.0\n" + kTree + kFence;
  for (std::size_t at = expected.find('\n'); at != std::string::npos; at = expected.find('\n', at + 2))
    expected.insert(at, "\r");
  EXPECT_EQ(Read("out.fcf"), expected);
}

TEST_F(FeatureCodeFile, TheHeaderChoosesBetweenSevenAndSixLineRecords) {
  const std::tuple<const char*, bool> cases[] = {
      {"FCF Version 2.0\n", true},  {"FCF Version 1.5\n", true},  {"FCF Version 10\n", true},
      {"FCF Version 1.0\n", false}, {"FCF Version 0.9\n", false}, {"", false},
  };
  for (const auto& [header, sevenLines] : cases) {
    SCOPED_TRACE(header);
    const std::string body = sevenLines ? kTree + kFence : SixLines(kTree) + SixLines(kFence) + "EOF\n";
    ASSERT_EQ(Load(header + body), 2) << hooks_.shown;
    EXPECT_EQ(S(fcf_getFirstFeat()->code), "TREE");
    EXPECT_EQ(S(fcf_getFirstFeat()->next->code), "FENCE");
  }
  // The current form needs no line feed after its last line.
  ASSERT_EQ(Load("FCF Version 2.0\n" + kTree + kFence.substr(0, kFence.size() - 2) + "\nlast"), 2);
  EXPECT_EQ(S(fcf_getFirstFeat()->next->l7Text), "last");
  // Older form: a short last line and optional last texts.
  ASSERT_EQ(Load("1 A\nd\nT 1 0 0 0 0\nS 0.5 1 0 P\nn L 1 0\nU 1 0 0 V W 0 0 0\neof"), 1);
  EXPECT_EQ(S(fcf_getFirstFeat()->l4Text3), "");
  EXPECT_EQ(S(fcf_getFirstFeat()->l5Text2), "");
}

TEST_F(FeatureCodeFile, MalformedFilesGiveTheFormatErrorAndKeepWhatWasRead) {
  const std::string longCode(40, 'C');
  const struct {
    const char* what;
    std::string file;
    std::string badLine;
  } cases[] = {
      {"current form ends inside a record", "FCF Version 2.0\n" + kTree + "0 FENCE\nFence\n", ""},
      {"older form without eof", SixLines(kTree) + SixLines(kFence), ""},
      {"line 3 with five values", kTree + "0 F\nd\nT 1.0 0 0 0.0\nS 0.5 1 0 P Q\nn L 1 0\nU 1 0 0 V W 0 0 0\n\n",
       "T 1.0 0 0 0.0"},
      {"line 4 with four values", kTree + "0 F\nd\nT 1 0 0 0 0\nS 0.5 1 0\nn L 1 0\nU 1 0 0 V W 0 0 0\n\n",
       "S 0.5 1 0"},
      {"line 5 with three values", kTree + "0 F\nd\nT 1 0 0 0 0\nS 0.5 1 0 P\nn L 1\nU 1 0 0 V W 0 0 0\n\n", "n L 1"},
      {"line 6 with eight values", kTree + "0 F\nd\nT 1 0 0 0 0\nS 0.5 1 0 P\nn L 1 0\nU 1 0 0 V W 0 0\n\n",
       "U 1 0 0 V W 0 0"},
      {"a word where a number belongs", kTree + "0 F\nd\nT x 0 0 0 0\nS 0.5 1 0 P\nn L 1 0\nU 1 0 0 V W 0 0 0\n\n",
       "T x 0 0 0 0"},
      {"a code longer than its field",
       kTree + "0 " + longCode + "\nd\nT 1 0 0 0 0\nS 0.5 1 0 P\nn L 1 0\nU 1 0 0 V W 0 0 0\n\n", "0 " + longCode},
      {"a layer longer than its field",
       kTree + "0 F\nd\nT 1 0 0 0 0\nS 0.5 1 0 P\nn " + longCode + " 1 0\nU 1 0 0 V W 0 0 0\n\n",
       "n " + longCode + " 1 0"},
      {"a colour beyond 16 bits", kTree + "0 F\nd\nT 1 0 0 0 0\nS 0.5 70000 0 P\nn L 1 0\nU 1 0 0 V W 0 0 0\n\n",
       "S 0.5 70000 0 P"},
      {"a line longer than the form allows",
       kTree + "0 F\n" + std::string(200, 'd') + "\nT 1 0 0 0 0\nS 0.5 1 0 P\nn L 1 0\nU 1 0 0 V W 0 0 0\n\n",
       std::string(200, 'd')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    hooks_.shown.clear();
    const bool current = c.file.compare(0, 3, "FCF") == 0 || c.file.compare(0, kTree.size(), kTree) == 0;
    EXPECT_EQ(Load(current && c.file.compare(0, 3, "FCF") != 0 ? "FCF Version 2.0\n" + c.file : c.file), 0);
    EXPECT_EQ(fcf_numFeats(), 0);
    ASSERT_NE(fcf_getFirstFeat(), nullptr);  // the good feature before the bad one stays
    EXPECT_EQ(S(fcf_getFirstFeat()->code), "TREE");
    EXPECT_EQ(hooks_.shown.rfind("Feature File error in feature; ", 0), 0u) << hooks_.shown;
    EXPECT_NE(hooks_.shown.find("\nLine:  " + c.badLine), std::string::npos) << hooks_.shown;
    EXPECT_EQ(S(fcf_lastError()) + "\n", hooks_.shown);  // the box adds a line break after the message
  }
  EXPECT_EQ(fcf_load(L""), 0);
  EXPECT_EQ(fcf_getFirstFeat()->code, std::wstring(L"TREE"));  // an empty path changes nothing
  EXPECT_EQ(fcf_load(L"\\missing.fcf"), 0);
  EXPECT_EQ(fcf_getFirstFeat(), nullptr);
}

TEST_F(FeatureCodeFile, FieldsTheLinesCannotCarryPlainlyStillComeBack) {
  FEATURE_CONTROL* f = fcf_insertFeat(nullptr, nullptr);  // texts empty, flag unset
  ASSERT_NE(f, nullptr);
  FEATURE_CONTROL* g = fcf_insertFeat(f, nullptr);
  std::wcscpy(g->code, L"WALL");
  std::wcscpy(g->desc, L"two\nlines");
  std::wcscpy(g->lineLayer, L"MY LAYER");
  std::wcscpy(g->l4Text2, L"\"q\" x");
  std::wcscpy(g->l6Text3, L"caf\u00e9");
  g->connect = L'Y';
  g->l3Real2 = 0.25f;
  g->l6Int2 = -32768;
  ASSERT_EQ(fcf_writefcf(L"\\round.fcf"), 1);
  const std::string written = Read("round.fcf");
  EXPECT_NE(written.find("\r\n\"\" 1.0 0 0 0.0 0.0\r\n"), std::string::npos) << written;  // 0.25 has one decimal
  EXPECT_NE(written.find("\r\nY \"MY LAYER\" 0 0 \r\n"), std::string::npos) << written;
  EXPECT_NE(written.find("\r\nn \"\" 0 0 \r\n"), std::string::npos) << written;

  ASSERT_EQ(fcf_load(L"\\round.fcf"), 2) << hooks_.shown;
  const FEATURE_CONTROL* a = fcf_getFirstFeat();
  EXPECT_EQ(S(a->code), "NEW");
  EXPECT_EQ(S(a->l3Text), "");
  EXPECT_EQ(a->connect, L'n');
  const FEATURE_CONTROL* b = a->next;
  EXPECT_EQ(S(b->desc), "two lines");
  EXPECT_EQ(S(b->lineLayer), "MY LAYER");
  EXPECT_EQ(S(b->l4Text2), "\"q\" x");
  EXPECT_EQ(std::wstring(b->l6Text3), L"caf\u00e9");
  EXPECT_TRUE(b->l3Real2 == 0.2f || b->l3Real2 == 0.3f);
  EXPECT_EQ(b->l6Int2, -32768);
  EXPECT_EQ(b->connect, L'Y');
}

TEST_F(FeatureCodeFile, RealsOfAnyMagnitudeAreWrittenSoThatTheyReadBack) {
  struct Case {
    float value;
    const char* text;  // as written, where the form is fixed
  } cases[] = {
      {1e38f, "1e+38"},        {-3.4028235e38f, "-3.4028235e+38"},
      {2.5e9f, "2.5e+09"},     {-5e20f, "-5e+20"},
      {123456.0f, "123456.0"}, {0.5f, "0.5"},
  };
  FEATURE_CONTROL* f = fcf_insertFeat(nullptr, nullptr);
  ASSERT_NE(f, nullptr);
  for (std::size_t i = 0; i + 1 < std::size(cases); ++i) fcf_insertFeat(f, nullptr);
  int k = 0;
  for (FEATURE_CONTROL* g = fcf_getFirstFeat(); g; g = g->next, ++k) {
    g->l3Real1 = g->l3Real2 = g->l3Real3 = g->l4Real = cases[k].value;
    g->l6Real1 = g->l6Real2 = g->l6Real3 = g->l6Real4 = cases[k].value;
  }
  ASSERT_EQ(fcf_writefcf(L"\\big.fcf"), 1);
  const std::string written = Read("big.fcf");
  std::size_t longest = 0;
  for (std::size_t at = 0, next; at < written.size(); at = next + 1) {
    next = written.find('\n', at);
    if (next == std::string::npos) next = written.size();
    longest = std::max(longest, next - at);
  }
  EXPECT_LE(longest, 133u) << written;
  for (const Case& c : cases) EXPECT_NE(written.find(std::string(" ") + c.text + " "), std::string::npos) << c.text;

  ASSERT_EQ(fcf_load(L"\\big.fcf"), static_cast<int>(std::size(cases))) << hooks_.shown;
  k = 0;
  for (const FEATURE_CONTROL* g = fcf_getFirstFeat(); g; g = g->next, ++k) {
    for (float v : {g->l3Real1, g->l3Real2, g->l3Real3, g->l4Real, g->l6Real1, g->l6Real2, g->l6Real3, g->l6Real4})
      EXPECT_EQ(v, cases[k].value) << k;
  }
  EXPECT_EQ(k, static_cast<int>(std::size(cases)));
}

TEST_F(FeatureCodeFile, DescriptionsAreReadAsTheirFirstSeventeenCharacters) {
  ASSERT_EQ(Load("FCF Version 2.0\n1 A\nA description of 19\nT 1 0 0 0 0\nS 0.5 1 0 P\nn L 1 0\nU 1 0 0 V W 0 0 0\n\n"),
            1);
  EXPECT_EQ(S(fcf_getFirstFeat()->desc), "A description of ");
}

TEST_F(FeatureCodeFile, LookUpsFallBackToTheDefaultFeature) {
  ASSERT_EQ(Load("FCF Version 2.0\n" + kTree + kFence), 2);
  FEATURE_CONTROL* tree = fcf_getFirstFeat();
  FEATURE_CONTROL* fence = tree->next;
  EXPECT_EQ(fcf_findFeat(L"fence"), fence);
  EXPECT_EQ(fcf_findFeat(L"POST"), tree);
  EXPECT_EQ(fcf_findFeatNotDefault(L"POST"), nullptr);
  EXPECT_EQ(fcf_findFeatNotDefault(L""), tree);
  EXPECT_EQ(fcf_findFeatNotDefault(nullptr), tree);

  FEATURE_CONTROL* added = fcf_insertFeat(tree, nullptr);
  EXPECT_EQ(S(added->code), "NEW");
  EXPECT_EQ(S(added->featNum), "0");
  EXPECT_EQ(S(added->desc), "");
  EXPECT_EQ(S(added->lineLayer), "TREES");  // copied from the feature it follows
  EXPECT_FLOAT_EQ(added->l3Real1, 1.0f);
  EXPECT_FLOAT_EQ(added->l4Real, 0.5f);
  EXPECT_EQ(added->appInt[5], 1);
  EXPECT_EQ(added->appInt[6], 1);
  EXPECT_EQ(fcf_numFeats(), 3);
  EXPECT_EQ(tree->next, added);
  EXPECT_EQ(added->next, fence);

  EXPECT_EQ(fcf_delFeat(tree), added);
  EXPECT_EQ(fcf_findFeat(L"POST"), added);  // the second became the default
  EXPECT_EQ(fcf_delFeat(fence), added);     // the last: its predecessor comes back
  EXPECT_EQ(fcf_delFeat(added), nullptr);
  EXPECT_EQ(fcf_getFirstFeat(), nullptr);
  EXPECT_EQ(fcf_numFeats(), 0);
  EXPECT_EQ(fcf_delFeat(nullptr), nullptr);
  EXPECT_EQ(fcf_writefcf(L"\\empty.fcf"), 0);
}

TEST(FeatureCodes, DescriptionsSplitIntoCodeNumberAndRest) {
  const struct {
    const wchar_t* desc;
    wchar_t codeSep;
    wchar_t numSep;
    const char* code;
    int number;
    const char* rest;
  } cases[] = {
      {L"TREE~5:oak 12in", 0, 0, "TREE", 5, "oak 12in"},
      {L"TREE:oak", 0, 0, "TREE", 0, "oak"},
      {L"oak", 0, 0, "", 0, "oak"},
      {L"~5:x", 0, 0, "", 5, "x"},
      {L":x", 0, 0, "", 0, ":x"},
      {L"FN~:a:b", 0, 0, "FN", 0, "a:b"},
      {L"EP:", 0, 0, "EP", 0, ""},
      {L"CL#3/curb", L'/', L'#', "CL", 3, "curb"},
  };
  for (const auto& c : cases) {
    CString code, rest;
    int number = -1;
    fcode_brkDesc(c.desc, c.codeSep, c.numSep, &code, &number, &rest);
    EXPECT_EQ(code.ToUtf8(), c.code) << CString(c.desc).ToUtf8();
    EXPECT_EQ(number, c.number) << CString(c.desc).ToUtf8();
    EXPECT_EQ(rest.ToUtf8(), c.rest) << CString(c.desc).ToUtf8();
  }
  fcode_brkDesc(L"A~1:b", 0, 0, nullptr, nullptr, nullptr);  // nothing wanted
}
