// Contouring on the triangulated network, read back from the DXF form.
#include "surface/contour/ContourOutput.h"
#include "surface/contour/ContourTin.h"
#include "surface/tin/Triangulate.h"
#include "surface/contour/tests/ContourCapture.h"
#include "surface/tin/tests/EngineFixture.h"
#include "testing/PeerTool.h"
#include "testing/Require.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>
#include <map>
#include <random>
#include <vector>

namespace {

// Each test builds a network with tin(), contours it and compares the result with an independent
// source: known shapes, the triangles themselves, a plain tracer or matplotlib. run() gives parsed
// polylines, dxf_text() the raw text for exact comparison.
class ContourTinTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    g_contour_out = {};
    g_contour_levels = {};
  }
  void TearDown() override {
    g_contour_out = {};
    EngineTest::TearDown();
  }
  // The returned record belongs to the engine. The index is checked with EXPECT because ASSERT
  // cannot be used in a function that returns a value.
  SurfaceRecord* tin(const std::vector<RPOINT>& pts) {
    SurfaceRecord* s = setPoints(pts);
    tin_triangulate();
    EXPECT_NE(nullptr, s->tin_index);
    return s;
  }
  std::vector<Pline> run(double interval) {
    return CaptureContours(interval, [&] { contour_tin(); });
  }
  std::string dxf_text(const std::function<void()>& calls, double interval) {
    g_engine.contour_interval = interval;
    std::FILE* f = std::tmpfile();
    // Seventeen significant digits identify a double uniquely, so equal texts mean equal
    // coordinates down to the last bit.
    EXPECT_EQ(0, contour_define_dxf(f, "H %.17g\n", "E\n", "V %.17g %.17g %.17g\n"));
    g_contour_out.dxf_output = 1;
    calls();
    std::rewind(f);
    std::string text;
    char buf[256];
    while (std::fgets(buf, sizeof buf, f)) text += buf;
    std::fclose(f);
    return text;
  }
  // Drops adjacent repeats only. It relies on the contours of one level being written together; a
  // level that came back later would be listed twice.
  static std::vector<double> levels(const std::vector<Pline>& plines) {
    std::vector<double> l;
    for (const Pline& p : plines)
      if (l.empty() || l.back() != p.level) l.push_back(p.level);
    return l;
  }
};

TEST_F(ContourTinTest, StepsAndLevelIndex) {
  // Pairs of input and expected step. Values between steps go up to the next one, as 2.2 to 2.5
  // and 130 to 200, a step stays itself, and 0.0005 is too small and gives 0.
  const std::pair<double, double> steps[] = {{0.75, 1.0}, {12.0 / 16, 1.0}, {2.2, 2.5},     {3, 5},    {7, 10},
                                             {1, 1},      {0.0005, 0},      {0.001, 0.001}, {130, 200}};
  for (auto [in, out] : steps) EXPECT_DOUBLE_EQ(out, nice_step(in)) << in;
  // The index times the interval is the lowest level not below the given elevation: 10.3 gives 11,
  // while 10.0 lies on a level and keeps 10.
  EXPECT_EQ(11, contour_first_level_index(10.3, 1));
  EXPECT_EQ(10, contour_first_level_index(10.0, 1));
  EXPECT_EQ(-10, contour_first_level_index(-10.0, 1));
  // High elevations with fine intervals need more than 32 bits.
  EXPECT_EQ(10000000001LL, contour_first_level_index(1e7 + 0.0004, 0.001));
}

// A square with a summit in the middle: one closed contour per level, clockwise around the
// summit, and at the summit's own height a single vertex and its repeat.
TEST_F(ContourTinTest, SummitLevels) {
  struct Case {
    double low, high, interval;
    std::vector<double> levels;
  };
  const Case cases[] = {
      {10.3, 14.0, 1, {11, 12, 13, 14}},
      {10.0, 14.0, 1, {11, 12, 13, 14}},  // level 10 is traced but crosses nothing
      {100.0, 112.0, 0, {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112}},  // automatic: 1.0
  };
  for (const Case& c : cases) {
    tin({{0, 0, c.low}, {10, 0, c.low}, {10, 10, c.low}, {0, 10, c.low}, {5, 5, c.high}});
    std::vector<Pline> out = run(c.interval);
    EXPECT_EQ(c.levels, levels(out)) << c.low;
    for (const Pline& p : out) {
      ASSERT_TRUE(p.closed()) << p.level;
      // At the summit's own height just the summit is not below the level, so the cuts of all four
      // triangles fall on that one point and shrink to a vertex and its repeat.
      if (p.level == c.high) {
        ASSERT_EQ(2u, p.v.size());
        EXPECT_EQ(5, p.v[0].x);
        EXPECT_EQ(5, p.v[0].y);
        continue;
      }
      double area2 = 0;
      // Shoelace sum, twice the signed area; negative means clockwise. Lower ground on the left of
      // the line puts the summit on its right, hence clockwise.
      for (size_t i = 0; i + 1 < p.v.size(); ++i) area2 += p.v[i].x * p.v[i + 1].y - p.v[i + 1].x * p.v[i].y;
      EXPECT_LT(area2, 0) << "clockwise around the summit, level " << p.level;
      for (const RPOINT& v : p.v) EXPECT_EQ(p.level, v.z);
    }
  }
}

TEST_F(ContourTinTest, RefusedRuns) {
  // Constant surface.
  tin({{0, 0, 7}, {10, 0, 7}, {0, 10, 7}, {10, 10, 7}});
  EXPECT_TRUE(run(1).empty());
  EXPECT_NE(std::string::npos, console.find("constant of 7")) << console;
  // Range too small for the automatic interval: refused with a message, no levels.
  console.clear();
  tin({{0, 0, 7}, {10, 0, 7}, {0, 10, 7}, {10, 10, 7.01}});
  EXPECT_TRUE(run(0).empty());
  EXPECT_NE(std::string::npos, console.find("interval")) << console;
  // Too few points.
  setPoints({{0, 0, 1}, {1, 0, 2}});
  EXPECT_TRUE(run(1).empty());
}

// A random network against a direct reading of its triangles: every crossing triangle gives
// exactly one segment of the output, between its two edge crossings, with the ground below
// the level on the left; open contours end on the boundary.
TEST_F(ContourTinTest, RandomNetworkSegmentsMatchTriangles) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0, 100);
  std::vector<RPOINT> pts;
  for (int i = 0; i < 2000; ++i) {
    double x = u(rng), y = u(rng);
    // The odd constant keeps vertices off the multiples of 2.5. A vertex exactly on a level would
    // give cuts that coincide, and such segments vanish from the output.
    pts.push_back({x, y, 20 * std::sin(x / 13) * std::cos(y / 17) + 0.1 * x + 0.0123456});
  }
  SurfaceRecord* s = tin(pts);
  std::vector<Pline> out = run(2.5);
  ASSERT_FALSE(out.empty());

  // Identifies a segment by its ends rounded to a millionth, smaller end first, so neither
  // direction nor the last bits of the interpolation matter: 12.3456784 becomes 12345678.
  auto key = [](const RPOINT& p, const RPOINT& q) {
    auto r = [](double v) { return std::llround(v * 1e6); };
    auto a = std::make_pair(r(p.x), r(p.y)), b = std::make_pair(r(q.x), r(q.y));
    return std::make_tuple(std::min(a, b), std::max(a, b));
  };
  using Key = decltype(key(RPOINT{}, RPOINT{}));
  std::map<std::pair<double, Key>, std::vector<RPOINT>> expected;  // below corners
  size_t crossings = 0;
  for (double level : levels(out))
    for (int v = 0; v < s->nvertices; ++v)
      for (int p = run_begin(s, v) + 1; p < run_end(s, v); ++p) {
        // Vertex v and two successive entries of its neighbour run are the corners of one
        // triangle; this is why p starts one past the beginning of the run.
        const RPOINT* c[3] = {&s->points[v], &s->points[s->tin_neighbours[p - 1]], &s->points[s->tin_neighbours[p]]};
        std::vector<RPOINT> cut, below;
        for (int i = 0; i < 3; ++i) {
          const RPOINT& a = *c[i];
          const RPOINT& b = *c[(i + 1) % 3];
          if (a.z < level) below.push_back(a);
          // A corner exactly on the level counts as not below. The two heights differ here, so the
          // division is defined: level 2.5 between 1 and 4 gives t = 0.5.
          if ((a.z < level) != (b.z < level)) {
            double t = (level - a.z) / (b.z - a.z);
            cut.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, level});
          }
        }
        // Going round three corners, the side of the level changes either twice or not at all.
        if (cut.size() != 2) continue;
        ++crossings;
        expected[{level, key(cut[0], cut[1])}] = below;
      }
  size_t segments = 0;
  for (const Pline& pl : out)
    for (size_t i = 0; i + 1 < pl.v.size(); ++i) {
      const RPOINT& p = pl.v[i];
      const RPOINT& q = pl.v[i + 1];
      auto it = expected.find({pl.level, key(p, q)});
      ASSERT_NE(expected.end(), it) << "segment not from a triangle at level " << pl.level;
      for (const RPOINT& b : it->second)
        EXPECT_GT((q.x - p.x) * (b.y - p.y) - (q.y - p.y) * (b.x - p.x), 0) << "below on the left";
      // Removed once matched, so a segment written twice fails at its second lookup, and what
      // remains at the end was never written.
      expected.erase(it);
      ++segments;
    }
  EXPECT_EQ(crossings, segments);
  EXPECT_TRUE(expected.empty());
}

// The tracing as written out step by step, without tables: the fan moves and the pair search
// over the runs of higher vertices, scan passes in vertex order. The tracer must give the same
// contours, vertex for vertex.
struct LiteralTracer {
  const SurfaceRecord* s;
  // One entry per run position p, which stands for the triangle of cur, nb(p - 1) and nb(p). Bits
  // 1, 2 and 4 mark these corners as below the level; 0 means nothing to trace, or already traced.
  std::vector<uint8_t> code;
  double level = 0;
  int nb(int p) const { return s->tin_neighbours[p]; }
  int len(int v) const { return run_end(s, v) - run_begin(s, v); }
  // Finds the triangle that has X and then Y as successive neighbours of a vertex numbered higher
  // than both. When there is none it returns false and leaves p and cur as they were.
  bool search(int X, int Y, int& p, int& cur) const {
    for (int w = std::max(X, Y) + 1; w < s->nvertices; ++w)
      for (int q = run_begin(s, w) + 1; q < run_end(s, w); ++q)
        if (nb(q - 1) == X && nb(q) == Y) {
          p = q;
          cur = w;
          return true;
        }
    return false;
  }
  // Edge kinds: 0 s-a, 1 a-b, 2 s-b.
  bool move(int kind, int& p, int& cur) const {
    // Steps to the triangle across one edge, or returns false at the edge of the network. The
    // neighbour runs the shared edge the other way round, which is why the searches below name its
    // two ends in reverse.
    int sv = cur, a = nb(p - 1), b = nb(p);
    if (kind == 2) {
      // The next triangle of the same fan shares the edge s-b. Past the end of the run, the
      // neighbour can only be stored with a higher vertex.
      if (p + 1 < run_end(s, cur)) return ++p, true;
      return search(sv, b, p, cur);
    }
    if (kind == 0) {
      if (p - 1 > run_begin(s, cur)) return --p, true;
      return search(a, sv, p, cur);
    }
    // The triangle beyond a-b may be stored with the higher of the two: as the first of b's run,
    // where a is the first neighbour, or as the last of a's run, where b is the last. The search
    // is used when that run holds no triangle.
    if (a < b) {
      if (len(b) >= 2) return p = run_begin(s, b) + 1, cur = b, true;
    } else if (a != 0 && len(a) >= 2) {
      return p = run_end(s, a) - 1, cur = a, true;
    }
    return search(b, a, p, cur);
  }
  // Corners are 0 for cur, 1 for nb(p - 1) and 2 for nb(p). The result is interpolated from A
  // towards B, and the order affects the last bits, which the text comparison sees.
  RPOINT cross(int p, int cur, int A, int B) const {
    auto corner = [&](int c) { return s->points[c == 0 ? cur : c == 1 ? nb(p - 1) : nb(p)]; };
    RPOINT pa = corner(A), pb = corner(B);
    double t = (level - pa.z) / (pb.z - pa.z);
    return {pa.x + (pb.x - pa.x) * t, pa.y + (pb.y - pa.y) * t, level};
  }
  // Returns false when the contour left the network, else the vertex it ended in.
  bool trace(int p0, int cur0, int& end) {
    // Indexed by the codes 1 to 6; entry 0 is a filler. The contour enters a triangle over the
    // back edge and leaves over the fwd edge. Code 1, with just cur below, enters over s-a and
    // leaves over s-b.
    static const int back_kind[7] = {0, 0, 1, 1, 2, 0, 2}, fwd_kind[7] = {0, 2, 0, 2, 1, 1, 0};
    // Each pair for codes 1 to 6 names the corner below the level first, so both triangles at an
    // edge interpolate from the same end and get the same point.
    static const int back[7][2] = {{0, 0}, {0, 1}, {1, 2}, {1, 2}, {2, 0}, {0, 1}, {2, 0}};
    static const int fwd[7][2] = {{0, 0}, {0, 2}, {1, 0}, {0, 2}, {2, 1}, {2, 1}, {1, 0}};
    int p = p0, cur = cur0, closed = 0;
    // Walks backwards to find the start before anything is written, because the closed flag must
    // be known at the first output call. An open contour starts in the triangle where the walk
    // leaves the network, a closed one where it was found.
    for (;;) {
      int c = code[size_t(p)];
      if (c == 0) {
        p = p0, cur = cur0;
        break;
      }
      int q = p, w = cur;
      if (!move(back_kind[c], q, w)) break;
      if (q == p0) {
        closed = 1, p = p0, cur = cur0;
        break;
      }
      p = q, cur = w;
    }
    contour_pline_start(closed, 0, level);
    int c = code[size_t(p)];
    // The first vertex lies on the entry edge of the starting triangle; the loop then adds exit
    // edges.
    RPOINT v = cross(p, cur, back[c][0], back[c][1]);
    contour_pline_vertex(&v);
    for (;;) {
      c = code[size_t(p)];
      // Cleared before the next triangle is looked at, so a contour that comes round meets a 0 and
      // stops, even if it consists of a single fan.
      code[size_t(p)] = 0;
      int q = p, w = cur;
      bool found = move(fwd_kind[c], q, w);
      // The exit point of the last triangle equals the first vertex, so it is not written; the
      // output adds the repeat.
      if (found && code[size_t(q)] == 0) {
        contour_pline_end();
        end = w;
        return true;
      }
      v = cross(p, cur, fwd[c][0], fwd[c][1]);
      contour_pline_vertex(&v);
      // On the boundary the exit point is a real end and has to be written before the contour is
      // ended.
      if (!found) {
        contour_pline_end();
        return false;
      }
      p = q, cur = w;
    }
  }
  void run(double L) {
    level = L;
    code.assign(size_t(run_end(s, s->nvertices - 1)), 0);
    for (int v = 0; v < s->nvertices; ++v)
      for (int p = run_begin(s, v) + 1; p < run_end(s, v); ++p) {
        // Example: cur and nb(p) below, nb(p - 1) not, gives 1 + 4 = 5. Code 7, all below, has no
        // crossing and stays 0.
        int c = (s->points[v].z < L) | (s->points[nb(p - 1)].z < L) << 1 | (s->points[nb(p)].z < L) << 2;
        if (c != 7) code[size_t(p)] = uint8_t(c);
      }
    // One pass can jump over vertices, so passes are repeated until one finds nothing. This order
    // fixes the sequence of contours and their starting points, which the comparison includes.
    for (bool found = true; found;) {
      found = false;
      for (int v = 0; v < s->nvertices;) {
        int next = v + 1;
        for (int p = run_begin(s, v) + 1; p < run_end(s, v); ++p) {
          if (!code[size_t(p)]) continue;
          found = true;
          int end = 0;
          if (!trace(p, v, end)) {
            // After a contour that left the network, the pass ends and the next begins again at
            // vertex 0.
            next = s->nvertices;
            break;
          }
          // After the other contours the scan goes on behind the vertex they ended in, which may
          // lie before v. It still finishes, as each trace clears at least one code.
          next = end + 1;
          break;
        }
        v = next;
      }
    }
  }
};

TEST_F(ContourTinTest, SameContoursAsTheStepByStepTracing) {
  struct Case {
    const char* name;
    int n;
    bool on_levels;  // elevations rounded onto the levels
  };
  const Case cases[] = {{"smooth", 3000, false}, {"vertices on the levels", 1500, true}};
  for (const Case& c : cases) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0, 100);
    std::vector<RPOINT> pts;
    for (int i = 0; i < c.n; ++i) {
      double x = u(rng), y = u(rng);
      double z = 15 * std::sin(x / 9) * std::cos(y / 11) + 0.05 * y + 0.01234;
      // Rounding to whole numbers puts vertices exactly on the levels of interval 1, where the
      // rule that a vertex on the level is not below decides the path.
      pts.push_back({x, y, c.on_levels ? std::round(z) : z});
    }
    SurfaceRecord* s = tin(pts);
    std::string ours = dxf_text([&] { contour_tin(); }, 1.0);
    std::string literal = dxf_text(
        [&] {
          LiteralTracer t{s, {}};
          // With interval 1 the index is the level itself. Both sides write through the same
          // output calls, so a difference can only come from the tracing.
          for (int64_t k = contour_first_level_index(s->min.z, 1.0); double(k) <= s->max.z; ++k) t.run(double(k));
        },
        1.0);
    // Two empty texts would also be equal, so a real amount of output is required first.
    EXPECT_GT(ours.size(), 1000u) << c.name;
    EXPECT_TRUE(ours == literal) << c.name;
  }
}

// matplotlib's tricontour on the same triangles, at levels through no vertex: the same lines,
// vertex for vertex, each run the other way (matplotlib keeps the higher ground on the left,
// ours the lower); a closed line may start elsewhere on its loop.
TEST_F(ContourTinTest, SameLinesAsTricontour) {
  TW_REQUIRE_PYTHON("matplotlib", "python3-matplotlib");
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(0, 100);
  std::vector<RPOINT> pts;
  for (int i = 0; i < 1500; ++i) {
    double x = u(rng), y = u(rng);
    pts.push_back({x, y, 20 * std::sin(x / 13) * std::cos(y / 17) + 0.1 * x + 0.0123456});
  }
  SurfaceRecord* s = tin(pts);
  const std::vector<Pline> ours = run(2.5);
  ASSERT_FALSE(ours.empty());
  std::ostringstream text;
  text.precision(17);
  text << "V " << s->nvertices << '\n';
  for (int v = 0; v < s->nvertices; ++v)
    text << s->points[v].x << ' ' << s->points[v].y << ' ' << s->points[v].z << '\n';
  int nt = 0;
  // Collected apart because the count of triangles goes before them in the file.
  std::ostringstream tris;
  for (int v = 0; v < s->nvertices; ++v)
    for (int p = run_begin(s, v) + 1; p < run_end(s, v); ++p, ++nt)
      tris << v << ' ' << s->tin_neighbours[p - 1] << ' ' << s->tin_neighbours[p] << '\n';
  text << "T " << nt << '\n' << tris.str();
  const std::vector<double> lv = levels(ours);
  text << "L " << lv.size() << '\n';
  for (double l : lv) text << l << '\n';
  const std::string path = test_temp_path("tricontour_case.txt");
  std::ofstream(path) << text.str();
  const std::string out = tw::testing::RunTool("/usr/bin/python3 " TW_CONTOUR_PEERS_DIR "/tricontour.py " + path);
  std::vector<Pline> theirs;
  std::istringstream in(out);
  std::string tag;
  while (in >> tag) {
    // Anything other than a contour record, such as an error text from Python, stops the test and
    // is shown in the message.
    ASSERT_EQ("C", tag) << out.substr(0, 400);
    Pline p;
    size_t n = 0;
    in >> p.level >> n;
    for (size_t k = 0; k < n; ++k) {
      RPOINT q{0, 0, p.level};
      in >> q.x >> q.y;
      p.v.push_back(q);
    }
    theirs.push_back(p);
  }
  ASSERT_FALSE(theirs.empty());
  auto same = [](const RPOINT& a, const RPOINT& b) {
    return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9;
  };
  // Ours against theirs: the same open line in the opposite order, or the same loop from any
  // start in the opposite order.
  auto matches = [&](const Pline& a, const Pline& b) {
    if (a.level != b.level || a.v.size() != b.v.size() || a.closed() != b.closed()) return false;
    // The closing repeat is left out, so that the index can wrap around the loop.
    const size_t n = a.closed() ? a.v.size() - 1 : a.v.size();
    {
      const int dir = -1;
      for (size_t start = 0; start < (a.closed() ? n : 1); ++start) {
        bool all = true;
        for (size_t k = 0; k < n && all; ++k) {
          const size_t j = dir == 1 ? k : (a.closed() ? n - k : n - 1 - k);
          all = same(a.v[(start + k) % n], b.v[j % n]);
        }
        if (all) return true;
      }
    }
    return false;
  };
  // A line of theirs can be matched once. Together with the equal counts at the end this makes the
  // match one to one, with no line left over on either side.
  std::vector<bool> used(theirs.size(), false);
  for (const Pline& a : ours) {
    bool found = false;
    for (size_t k = 0; k < theirs.size() && !found; ++k)
      if (!used[k] && matches(a, theirs[k])) used[k] = found = true;
    EXPECT_TRUE(found) << "a line at " << a.level << " of " << a.v.size() << " vertices";
  }
  EXPECT_EQ(theirs.size(), ours.size());
}

}  // namespace
