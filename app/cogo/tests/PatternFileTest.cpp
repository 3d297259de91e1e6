// Point pattern files: the reader's rules, what is written (complete entries only), and our
// files read back by Python's csv module.

#include <filesystem>
#include <fstream>

#include "app/cogo/PatternFile.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "testing/PeerTool.h"
#include "testing/Require.h"

using PatternFileTest = ShellTest;

// Each table row goes through pattern_parseLine alone, then a small file goes through
// pattern_read. A comma or a blank may part the two numbers and text after the second is ignored,
// but in "1.5x,2" the x touching the first number rejects the line.
TEST_F(PatternFileTest, ReaderRules) {
  const struct {
    const char* line;
    bool ok;
    double x, y;
  } lines[] = {
      {"1.5,2.25", true, 1.5, 2.25},
      {"-3, 4", true, -3, 4},
      {"5 6 trailing", true, 5, 6},
      {"7,8,9", true, 7, 8},
      {"1e2,-2.5E-1", true, 100, -0.25},
      {"1.5,2.25\r", true, 1.5, 2.25},
      {"nan,1", false, 0, 0},
      {"1,inf", false, 0, 0},
      {"0x10,1", false, 0, 0},
      {"1", false, 0, 0},
      {",2", false, 0, 0},
      {"", false, 0, 0},
      {"abc,def", false, 0, 0},
      {"1.5x,2", false, 0, 0},
  };
  for (const auto& l : lines) {
    double x = 0, y = 0;
    const bool ok = pattern_parseLine(l.line, x, y);
    EXPECT_EQ(ok, l.ok) << l.line;
    // The zeros in the rejected rows are only fillers, so x and y are compared only after a
    // successful parse.
    if (ok && l.ok) {
      EXPECT_EQ(x, l.x) << l.line;
      EXPECT_EQ(y, l.y) << l.line;
    }
  }
  // The first line is skipped whatever it holds; either line end; a missing file reads nothing.
  Write("Projects/a.pattern", "1,2\n3,4\r\n\r\nbad\n5.5,6.5");
  // Starting with an entry proves that reading replaces the list: only 3,4 and 5.5,6.5 remain, and
  // the blank and bad lines are dropped without failing the read.
  std::vector<Pattern> e{{9, 9, 1, 1}};
  ASSERT_TRUE(pattern_read(L"\\Projects\\a.pattern", e));
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].X, 3);
  EXPECT_EQ(e[1].Y, 6.5);
  EXPECT_FALSE(pattern_read(L"\\Projects\\missing.pattern", e));
  EXPECT_TRUE(e.empty());
  EXPECT_FALSE(pattern_read(L"", e));
}

TEST_F(PatternFileTest, WritesCompleteEntriesReadableByCsv) {
  // The last two values say whether X and Y are set, so the two middle entries are left out.
  const std::vector<Pattern> entries = {{1.23456, -2, 1, 1}, {5, 0, 1, 0}, {0, 7, 0, 1}, {-0.5, 1000.0004, 1, 1}};
  ASSERT_TRUE(pattern_write(L"\\Projects\\b.pattern", entries));
  // Binary mode keeps each \r\n visible to the byte comparison.
  std::ifstream in(Host("Projects/b.pattern"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "Point pattern version=1\r\n1.235,-2.000\r\n-0.500,1000.000\r\n");
  std::vector<Pattern> back;
  ASSERT_TRUE(pattern_read(L"\\Projects\\b.pattern", back));
  ASSERT_EQ(back.size(), 2u);
  // Exact, because 1000.0004 was already rounded to three decimals in the file.
  EXPECT_EQ(back[1].Y, 1000.0);
  TW_REQUIRE_TOOL("python3", "python3");
  const std::string py = tw::testing::RunTool(
      "python3 -c \"import csv,sys; r=list(csv.reader(open(sys.argv[1], newline=''))); "
      "print(len(r)); print(';'.join(','.join(x) for x in r[1:]))\" '" +
      Host("Projects/b.pattern") + "'");
  // The count of 3 includes the version line, which r[1:] leaves out of the joined rows.
  EXPECT_EQ(py, "3\n1.235,-2.000;-0.500,1000.000\n");
  // A file that cannot be made: false.
  EXPECT_FALSE(pattern_write(L"\\NoSuchFolder\\c.pattern", entries));
}
