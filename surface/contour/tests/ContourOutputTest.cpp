// The contour polyline output in both forms.
#include "surface/contour/ContourOutput.h"
#include "surface/tin/tests/EngineFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// What the map form hands over: restart opens a new line and insert appends to the last one, so a
// restart has to come before the first vertex.
struct Ink {
  std::vector<std::vector<RPOINT>> lines;
};

class ContourOutputTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    g_contour_out = {};
    // Both hooks hold a pointer to this fixture, so TearDown has to clear them before the fixture
    // and its ink are gone.
    g_contour_ink.restart = [this] { ink.lines.emplace_back(); };
    g_contour_ink.insert = [this](double x, double y, double z) { ink.lines.back().push_back({x, y, z}); };
  }
  void TearDown() override {
    g_contour_ink = {};
    g_contour_out = {};
    EngineTest::TearDown();
  }
  // Runs the calls in DXF form with short templates and returns what was printed.
  std::string dxf(const std::function<void()>& calls) {
    std::FILE* f = std::tmpfile();
    // Header with the level, one line per vertex and an end mark: the whole call sequence can then
    // be compared as one text.
    EXPECT_EQ(0, contour_define_dxf(f, "H %g\n", "E\n", "V %g %g %g\n"));
    g_contour_out.dxf_output = 1;
    calls();
    // C requires a repositioning between writing to a stream and reading it back.
    std::rewind(f);
    std::string text;
    char buf[256];
    while (std::fgets(buf, sizeof buf, f)) text += buf;
    std::fclose(f);
    return text;
  }
  Ink ink;
};

TEST_F(ContourOutputTest, DxfSequences) {
  struct Case {
    const char* name;
    // The level given at the start is 5 in all cases, so the case with z = 0 shows that the header
    // prints that level while the vertex lines print the z of the vertex.
    std::vector<std::pair<int, std::vector<RPOINT>>> plines;  // closed flag, vertices
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"open contour", {{0, {{1, 2, 5}, {3, 4, 5}}}}, "H 5\nV 1 2 5\nV 3 4 5\nE\n"},
      {"closed contour repeats its first vertex",
       {{1, {{1, 2, 5}, {3, 4, 5}, {1, 6, 5}}}},
       "H 5\nV 1 2 5\nV 3 4 5\nV 1 6 5\nV 1 2 5\nE\n"},
      {"summit at the level: one vertex and its repeat",
       {{1, {{7, 8, 5}, {7, 8, 5}, {7, 8, 5}}}},
       "H 5\nV 7 8 5\nV 7 8 5\nE\n"},
      {"first vertex (0,0,0) is kept", {{0, {{0, 0, 0}, {1, 0, 0}}}}, "H 5\nV 0 0 0\nV 1 0 0\nE\n"},
      {"a contour starting where the previous ended keeps its first vertex",
       {{0, {{1, 1, 5}, {2, 2, 5}}}, {1, {{2, 2, 5}, {3, 2, 5}, {3, 3, 5}}}},
       "H 5\nV 1 1 5\nV 2 2 5\nE\nH 5\nV 2 2 5\nV 3 2 5\nV 3 3 5\nV 2 2 5\nE\n"},
  };
  for (const Case& c : cases) {
    std::string out = dxf([&] {
      for (const auto& [closed, verts] : c.plines) {
        // The closing repeat is not passed in, it comes from the closed flag. Successive equal
        // vertices shrink to one, but that comparison must not reach back into the contour before.
        contour_pline_start(closed, 0, 5.0);
        for (const RPOINT& v : verts) contour_pline_vertex(&v);
        contour_pline_end();
      }
    });
    EXPECT_EQ(c.expected, out) << c.name;
  }
}

TEST_F(ContourOutputTest, MapFormShiftsAndClosesWithTheExactFirstVertex) {
  g_contour_out.dxf_output = 0;
  g_contour_out.origin_x = 500000;
  g_contour_out.origin_y = 4000000;
  g_contour_out.origin_z = 100;
  const double level = 123.456789;
  const std::vector<RPOINT> verts = {
      {500123.456789, 4000456.123456, level}, {500124.1, 4000456.9, level}, {500123.2, 4000457.3, level}};
  contour_pline_start(1, 0, level);
  for (const RPOINT& v : verts) contour_pline_vertex(&v);
  contour_pline_end();
  ASSERT_EQ(1u, ink.lines.size());
  const auto& line = ink.lines[0];
  // Three vertices go in; the fourth is the closing repeat.
  ASSERT_EQ(4u, line.size());
  // The height is expected to be rounded to single precision before the origin is taken off, while
  // x and y are shifted in double precision.
  const double zl = double(float(level)) - 100;
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(verts[i].x - 500000, line[i].x);
    EXPECT_EQ(verts[i].y - 4000000, line[i].y);
    EXPECT_EQ(zl, line[i].z);
  }
  EXPECT_EQ(line[0].x, line[3].x);  // closes exactly
  EXPECT_EQ(line[0].y, line[3].y);
  EXPECT_EQ(zl, line[3].z);
}

TEST_F(ContourOutputTest, DxfTemplatesAreCheckedAndBounded) {
  struct Case {
    const char* header;
    const char* seqend;
    const char* vertex;
    // 0 for accepted, -1 for refused. The accepted sets have one floating-point conversion in the
    // header, none in the end mark and three in the vertex; %% does not count as one.
    int result;
  };
  // The length limit from both sides: 199 characters pass, 200 are refused.
  const std::string long_text(200, 'x');
  const std::string longest(199, 'x');
  const Case cases[] = {
      {"0\nPOLYLINE\n38\n%.6f\n", "0\nSEQEND\n", "0\nVERTEX\n10\n%.6f\n20\n%.6f\n30\n%.6f\n", 0},
      {"%le 100%%", "%%", "%-12.3lf %+g %#E", 0},
      {"%f", longest.c_str(), "%f%f%f", 0},
      {"%f", long_text.c_str(), "%f%f%f", -1},
      {"%s", "", "%f%f%f", -1},
      {"%f%f", "", "%f%f%f", -1},
      {"%f", "%n", "%f%f%f", -1},
      {"%*f", "", "%f%f%f", -1},
      {"%f", "", "%f%f%d", -1},
      {"%Lf", "", "%f%f%f", -1},
      {"%f", "", "%f%f%f%", -1},
      {nullptr, "", "%f%f%f", -1},
  };
  std::FILE* f = std::tmpfile();
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, contour_define_dxf(f, c.header, c.seqend, c.vertex)) << (c.header ? c.header : "(none)");
    // A refusal also clears the file of an earlier accepted definition. The last case is a
    // refusal, which is what leaves no file defined for the check below the loop.
    EXPECT_EQ(c.result == 0 ? f : nullptr, g_contour_out.dxf_file);
  }
  // With no DXF file defined, the DXF form writes nothing.
  g_contour_out.dxf_output = 1;
  const RPOINT v{1, 2, 3};
  contour_pline_start(1, 0, 3);
  contour_pline_vertex(&v);
  contour_pline_end();
  EXPECT_EQ(0L, std::ftell(f));
  std::fclose(f);
}

}  // namespace
