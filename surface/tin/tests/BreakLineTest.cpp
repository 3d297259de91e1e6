#include "EngineFixture.h"

#include "surface/tin/BreakIndex.h"
#include "surface/tin/Densify.h"
#include "surface/tin/TinAddPoints.h"
#include "surface/tin/Triangulate.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

using Pts = std::vector<RPOINT>;

TEST_F(EngineTest, CoordinateToleranceFollowsTheMagnitude) {
  struct Case {
    double v;
    double tol;
  };
  for (Case c : {Case{123456.7, 1e-8}, Case{5, 1e-13}, Case{10, 1e-12}, Case{0.5, 1e-15}, Case{2e6, 1e-7}}) {
    SurfaceRecord* s = setPoints({{0, 0, 0}, {c.v, c.v / 2, 0}});
    (void)s;
    set_coord_tolerance();
    EXPECT_DOUBLE_EQ(g_engine.coord_tolerance, c.tol) << c.v;
  }
  setPoints({});
  set_coord_tolerance();
  EXPECT_DOUBLE_EQ(g_engine.coord_tolerance, 1e-13);
  brk_index_add(0);
  RPOINT p{0.05, 0.02, 0};
  ucs_to_world(&p);
  set_coord_tolerance();
  EXPECT_DOUBLE_EQ(g_engine.coord_tolerance, 1e-16);
}

TEST_F(EngineTest, SegmentIntersectionKinds) {
  set_coord_tolerance();
  RPOINT P1{0, 0, 0}, P2{10, 0, 10};
  PlanDir d{10, 0};
  double L = 100;
  struct Case {
    RPOINT q1, q2;
    int kind, result;
    double ax, bx;
  };
  std::vector<Case> cases = {
      {{5, -1, 0}, {5, 1, 2}, 11, 6, 5, 0},  {{10, 0, 0}, {20, 5, 0}, 3, 2, 10, 0},
      {{10, 0, 0}, {20, 0, 0}, 3, 2, 10, 0}, {{10, 0, 0}, {5, 0, 0}, 5, -1, 5, 10},
      {{2, 0, 0}, {4, 0, 0}, 5, -1, 2, 4},   {{-1, 0, 0}, {11, 0, 0}, 6, -1, 0, 10},
      {{8, 0, 0}, {12, 0, 0}, 5, -1, 8, 10}, {{5, 0, 0}, {5, 3, 0}, 7, 4, 5, 0},
      {{5, 3, 0}, {5, 0, 0}, 8, 6, 5, 0},    {{0, 0, 0}, {0, 5, 0}, 1, 2, 0, 0},
  };
  for (const auto& c : cases) {
    RPOINT A{}, B{};
    double zq = 0;
    int32_t kind = -1;
    int r = seg_intersect(&P1, &P2, &d, L, &c.q1, &c.q2, &A, &B, &zq, &kind);
    EXPECT_EQ(kind, c.kind) << c.q1.x << "," << c.q1.y << " " << c.q2.x << "," << c.q2.y;
    EXPECT_EQ(r, c.result) << c.q1.x << "," << c.q1.y;
    EXPECT_DOUBLE_EQ(A.x, c.ax);
    if (c.kind == 5 || c.kind == 6) { EXPECT_DOUBLE_EQ(B.x, c.bx); }
    if (c.kind == 11) { EXPECT_DOUBLE_EQ(zq, 1.0); }
  }
}

TEST_F(EngineTest, PendingIndexSnapsClosesAndDropsLines) {
  set_coord_tolerance();
  double t = g_engine.coord_tolerance;
  brk_index_add(1);
  RPOINT a{1, 1, 10}, b{5, 1, 0}, c{1 + 0.5 * t, 1 + 0.5 * t, 12};
  ucs_to_world(&a);
  ucs_to_world(&b);
  ucs_to_world(&c);
  brk_index_add(0);
  ucs_to_world(&b);
  EXPECT_EQ(brk_index_prepare(), 0);
  ASSERT_EQ(g_engine.brk_index_count, 1);  // the one-vertex line is gone
  const PendingBreakLine& l = g_engine.brk_index[0];
  EXPECT_EQ(l.nverts, 3);
  EXPECT_EQ(l.verts[2].x, 1);   // snapped onto the first vertex
  EXPECT_EQ(l.verts[0].z, 11);  // closed line: both ends take the mean
  EXPECT_EQ(l.verts[2].z, 11);
  brk_index_free(0);
  brk_index_add(0);
  ucs_to_world(&a);
  EXPECT_EQ(brk_index_prepare(), 1);
}

bool segment_is_edge(const SurfaceRecord* s, int a, int b) {
  int hi = std::max(a, b), lo = std::min(a, b);
  for (int q = run_begin(s, hi); q < run_end(s, hi); ++q)
    if (s->tin_neighbours[q] == lo) return true;
  return false;
}

void add_line(const Pts& v) {
  brk_index_add(0);
  for (const auto& p : v) ucs_to_world(&p);
}

TEST_F(EngineTest, CrossingBreakLinesBecomeChainsOfTinEdges) {
  std::mt19937 rng(21);
  std::uniform_real_distribution<double> u(0, 100);
  Pts pts;
  for (int i = 0; i < 400; ++i) pts.push_back({u(rng), u(rng), u(rng) / 10});
  setPoints(pts);
  add_line({{5, 5, 1}, {95, 95, 9}});
  add_line({{5, 95, 3}, {95, 5, 3}});
  add_line({{50, 2, 0}, {50, 98, 0}});
  int r = tin_add_points();
  EXPECT_EQ(r, 0) << console;
  SurfaceRecord* s = g_engine.current;
  ASSERT_NE(s->tin_index, nullptr);
  EXPECT_EQ(brk_unhonoured_segments(), 0);
  EXPECT_EQ(s->nbrk_lines, 3);
  for (int i = 0; i < s->nbrk_lines; ++i) {
    int last = i + 1 < s->nbrk_lines ? s->brk_lines[i + 1] - 1 : s->nbrk_vertices - 1;
    for (int p = s->brk_lines[i]; p < last; ++p)
      if (s->brk_vertices[p] != s->brk_vertices[p + 1]) {
        EXPECT_TRUE(segment_is_edge(s, s->brk_vertices[p], s->brk_vertices[p + 1]));
      }
  }
  // The level line keeps its elevation at every vertex it does not share with another line.
  int last = s->brk_lines[2] - 1;
  for (int p = s->brk_lines[1]; p <= last; ++p) {
    int v = s->brk_vertices[p];
    if (vertex_mark(s->vertex_marks, v) == 2) { EXPECT_DOUBLE_EQ(s->points[v].z, 3); }
  }
  EXPECT_NE(console.find("additional points added"), std::string::npos);
}

TEST_F(EngineTest, RandomBreakLinesAreHonouredOrReported) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(0, 1000);
  for (int trial = 0; trial < 5; ++trial) {
    Pts pts;
    for (int i = 0; i < 2000; ++i) pts.push_back({u(rng), u(rng), 0});
    setPoints(pts);
    for (int k = 0; k < 20; ++k) add_line({{u(rng), u(rng), 1}, {u(rng), u(rng), 2}, {u(rng), u(rng), 3}});
    console.clear();
    int r = tin_add_points();
    int left = brk_unhonoured_segments();
    if (left == 0) {
      EXPECT_EQ(r, 0);
    } else {
      EXPECT_EQ(r, 2);
      EXPECT_NE(console.find("not in the TIN"), std::string::npos);
    }
  }
}

TEST_F(EngineTest, CollinearOverlapsEndUpInOneLineOnly) {
  struct Case {
    Pts a, b;
    int lines_after;
  };
  std::vector<Case> cases = {
      {{{0, 0, 0}, {10, 0, 0}}, {{4, 0, 0}, {6, 0, 0}}, -1},
      {{{0, 0, 0}, {10, 0, 0}}, {{5, 0, 0}, {15, 0, 0}}, 2},
      {{{0, 0, 0}, {10, 0, 0}}, {{10, 0, 0}, {0, 0, 0}}, 1},
  };
  for (const auto& c : cases) {
    setPoints({{0, -5, 0}, {15, -5, 0}, {0, 5, 0}, {15, 5, 0}});
    add_line(c.a);
    add_line(c.b);
    ASSERT_NE(tin_add_points(), 1);
    SurfaceRecord* s = g_engine.current;
    if (c.lines_after > 0) { EXPECT_EQ(s->nbrk_lines, c.lines_after); }
    // No stretch of the x axis is covered twice.
    std::vector<std::pair<double, double>> spans;
    for (int i = 0; i < s->nbrk_lines; ++i) {
      int last = i + 1 < s->nbrk_lines ? s->brk_lines[i + 1] - 1 : s->nbrk_vertices - 1;
      for (int p = s->brk_lines[i]; p < last; ++p) {
        double x1 = s->points[s->brk_vertices[p]].x, x2 = s->points[s->brk_vertices[p + 1]].x;
        spans.push_back({std::min(x1, x2), std::max(x1, x2)});
      }
    }
    for (size_t i = 0; i < spans.size(); ++i)
      for (size_t j = i + 1; j < spans.size(); ++j)
        EXPECT_LE(std::min(spans[i].second, spans[j].second) - std::max(spans[i].first, spans[j].first), 1e-9);
  }
}

// Every segment of every line is an edge of the TIN.
int unhonoured(const SurfaceRecord* s) {
  int left = 0;
  for (int i = 0; i < s->nbrk_lines; ++i) {
    int last = i + 1 < s->nbrk_lines ? s->brk_lines[i + 1] - 1 : s->nbrk_vertices - 1;
    for (int p = s->brk_lines[i]; p < last; ++p)
      if (s->brk_vertices[p] != s->brk_vertices[p + 1] &&
          !segment_is_edge(s, s->brk_vertices[p], s->brk_vertices[p + 1]))
        ++left;
  }
  return left;
}

bool line_passes_through(const SurfaceRecord* s, int line, double x, double y) {
  int last = line + 1 < s->nbrk_lines ? s->brk_lines[line + 1] - 1 : s->nbrk_vertices - 1;
  for (int p = s->brk_lines[line]; p <= last; ++p) {
    const RPOINT& q = s->points[s->brk_vertices[p]];
    if (std::fabs(q.x - x) < 1e-9 && std::fabs(q.y - y) < 1e-9) return true;
  }
  return false;
}

TEST_F(EngineTest, DensifiedBreakLinesConformCompletely) {
  // Crossing polylines with many vertices and lines that meet at small angles, the cases that
  // used to stay unresolved after the passes.
  std::mt19937 rng(77);
  std::uniform_real_distribution<double> u(0, 1);
  for (int trial = 0; trial < 3; ++trial) {
    Pts pts;
    for (int i = 0; i < 3000; ++i) pts.push_back({1000 * u(rng), 1000 * u(rng), 10 * u(rng)});
    setPoints(pts);
    for (int l = 0; l < 15; ++l) {
      Pts line;
      double x = 100 + 800 * u(rng), y = 100 + 800 * u(rng), h = 6.3 * u(rng);
      for (int k = 0; k < 60; ++k) {
        line.push_back({x, y, 5 + u(rng)});
        h += 0.3 * (u(rng) - 0.5);
        x = std::clamp(x + 15 * std::cos(h), 0.0, 1000.0);
        y = std::clamp(y + 15 * std::sin(h), 0.0, 1000.0);
      }
      add_line(line);
    }
    add_line({{200, 200, 1}, {800, 210, 1}});
    add_line({{200, 200, 1}, {800, 214, 1}});  // 0.4 degrees off the line above
    console.clear();
    EXPECT_EQ(tin_add_points(), 0) << console;
    const SurfaceRecord* s = g_engine.current;
    ASSERT_NE(s->tin_index, nullptr);
    EXPECT_EQ(unhonoured(s), 0) << "trial " << trial;
    EXPECT_EQ(brk_unhonoured_segments(), 0);
    EXPECT_EQ(console.find("not in the TIN"), std::string::npos);
  }
}

TEST_F(EngineTest, BreakLinesMeetingOtherLinesShareTheMeetingVertex) {
  struct Case {
    const char* what;
    Pts a, b;
    double x, y;  // where both lines must pass through one vertex
  };
  std::vector<Case> cases = {
      {"proper crossing", {{0, 0, 0}, {10, 10, 10}}, {{0, 10, 4}, {10, 0, 4}}, 5, 5},
      {"crossing at a tiny angle", {{0, 5, 0}, {10, 5.001, 0}}, {{0, 5.001, 0}, {10, 5, 0}}, 5, 5.0005},
      {"line end on the other line", {{0, 3, 0}, {10, 3, 0}}, {{4, 3, 2}, {4, 9, 2}}, 4, 3},
  };
  for (const auto& c : cases) {
    setPoints({{-1, -1, 0}, {11, -1, 0}, {-1, 11, 0}, {11, 11, 0}, {3, 5.2, 0}, {7, 4.8, 0}});
    add_line(c.a);
    add_line(c.b);
    ASSERT_NE(tin_add_points(), 1) << c.what;
    const SurfaceRecord* s = g_engine.current;
    ASSERT_EQ(s->nbrk_lines, 2) << c.what;
    EXPECT_TRUE(line_passes_through(s, 0, c.x, c.y)) << c.what;
    EXPECT_TRUE(line_passes_through(s, 1, c.x, c.y)) << c.what;
    EXPECT_EQ(unhonoured(s), 0) << c.what;
  }
  // The crossing takes its elevation along the first line.
  setPoints({{-1, -1, 0}, {11, -1, 0}, {-1, 11, 0}, {11, 11, 0}});
  add_line({{0, 0, 0}, {10, 10, 10}});
  add_line({{0, 10, 4}, {10, 0, 4}});
  ASSERT_EQ(tin_add_points(), 0);
  const SurfaceRecord* s = g_engine.current;
  for (int v = 0; v < s->nvertices; ++v)
    if (s->points[v].x == 5 && s->points[v].y == 5) { EXPECT_DOUBLE_EQ(s->points[v].z, 5); }
}

TEST_F(EngineTest, ATerrainPointOnABreakLineBecomesOneOfItsVertices) {
  // No edge can run over a vertex, so the line must pass through it; the point keeps its z.
  setPoints({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {10, 10, 0}, {5, 5, 7}, {2, 8, 0}, {8, 2, 0}});
  add_line({{1, 1, 1}, {9, 9, 1}});
  ASSERT_EQ(tin_add_points(), 0);
  const SurfaceRecord* s = g_engine.current;
  EXPECT_TRUE(line_passes_through(s, 0, 5, 5));
  EXPECT_EQ(unhonoured(s), 0);
  for (int v = 0; v < s->nvertices; ++v)
    if (s->points[v].x == 5 && s->points[v].y == 5) { EXPECT_EQ(s->points[v].z, 7); }
}

TEST_F(EngineTest, SnappingMatchesThePairwiseRule) {
  // Clusters of vertices within the tolerance of one another, some chained beyond it: each
  // vertex must end where visiting every earlier vertex in turn would put it.
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(0, 1);
  setPoints({{0, 0, 0}, {100, 100, 0}});
  set_coord_tolerance();
  double t = g_engine.coord_tolerance;
  std::vector<Pts> lines(20);
  for (auto& l : lines)
    for (int k = 0; k < 30; ++k) {
      double cx = std::floor(u(rng) * 8) * 10, cy = std::floor(u(rng) * 8) * 10;
      l.push_back({cx + (u(rng) - 0.5) * 3 * t, cy + (u(rng) - 0.5) * 3 * t, u(rng)});
    }
  // The rule as stated: every vertex, in order, pulls every later vertex near its current place.
  std::vector<RPOINT*> flat;
  std::vector<Pts> ref = lines;
  for (auto& l : ref)
    for (auto& p : l) flat.push_back(&p);
  for (size_t i = 0; i < flat.size(); ++i)
    for (size_t j = i + 1; j < flat.size(); ++j)
      if (near_xy(flat[i], flat[j])) {
        flat[j]->x = flat[i]->x;
        flat[j]->y = flat[i]->y;
      }
  for (const auto& l : lines) add_line(l);
  brk_index_snap();
  ASSERT_EQ(g_engine.brk_index_count, 20);
  for (int r = 0; r < 20; ++r)
    for (int k = 0; k < 30; ++k) {
      EXPECT_EQ(g_engine.brk_index[r].verts[k].x, ref[size_t(r)][size_t(k)].x) << r << " " << k;
      EXPECT_EQ(g_engine.brk_index[r].verts[k].y, ref[size_t(r)][size_t(k)].y) << r << " " << k;
      EXPECT_EQ(g_engine.brk_index[r].verts[k].z, lines[size_t(r)][size_t(k)].z);
    }
}

TEST_F(EngineTest, DensifiedTinIsExactlyTheTriangulationOfTheFinalPoints) {
  // The passes add points to a kept mesh instead of triangulating again; the result must be what
  // triangulating the final points gives, vertex order and runs alike. A lattice terrain makes
  // every cell a cocircular face, where only the vertex-order rule decides the diagonal.
  std::mt19937 rng(31);
  std::uniform_real_distribution<double> u(0, 1);
  struct Case {
    const char* what;
    Pts terrain;
    std::vector<Pts> lines;
  };
  auto wiggly = [&](int count, double step) {
    Pts line;
    double x = 100 + 300 * u(rng), y = 100 + 300 * u(rng), h = 6.3 * u(rng);
    for (int k = 0; k < count; ++k) {
      line.push_back({x, y, 5 + u(rng)});
      h += 0.4 * (u(rng) - 0.5);
      x = std::clamp(x + step * std::cos(h), 0.0, 500.0);
      y = std::clamp(y + step * std::sin(h), 0.0, 500.0);
    }
    return line;
  };
  std::vector<Case> cases;
  {
    Case c{"random terrain, crossing lines", {}, {}};
    for (int i = 0; i < 2000; ++i) c.terrain.push_back({500 * u(rng), 500 * u(rng), 10 * u(rng)});
    for (int l = 0; l < 12; ++l) c.lines.push_back(wiggly(40, 12));
    cases.push_back(c);
  }
  {
    Case c{"lattice terrain, lines at small angles", {}, {}};
    for (int j = 0; j <= 50; ++j)
      for (int i = 0; i <= 50; ++i) c.terrain.push_back({10.0 * i, 10.0 * j, 0.01 * i * j});
    for (int l = 0; l < 6; ++l) c.lines.push_back(wiggly(30, 10));
    c.lines.push_back({{50, 50, 1}, {450, 60, 1}});
    c.lines.push_back({{50, 50, 1}, {450, 63, 1}});
    c.lines.push_back({{100, 100, 2}, {400, 100, 2}});  // along lattice rows
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setPoints(c.terrain);
    for (const Pts& l : c.lines) add_line(l);
    console.clear();
    EXPECT_EQ(tin_add_points(), 0) << console;
    SurfaceRecord* s = g_engine.current;
    ASSERT_NE(s->tin_index, nullptr);
    EXPECT_EQ(unhonoured(s), 0);
    std::vector<RPOINT> pts(s->points, s->points + s->nvertices);
    std::vector<int32_t> idx = index(s), nb = neighbours(s);
    tin_triangulate();
    ASSERT_EQ(s->nvertices, int32_t(pts.size()));
    for (size_t k = 0; k < pts.size(); ++k) {
      EXPECT_EQ(s->points[k].x, pts[k].x);
      EXPECT_EQ(s->points[k].y, pts[k].y);
    }
    EXPECT_EQ(index(s), idx);
    EXPECT_EQ(neighbours(s), nb);
  }
}

TEST_F(EngineTest, UnresolvedSegmentsAreListedWithTheirReason) {
  // Segment A-B (0.008 long, under the 0.01 limit) is crossed by the shorter C-D, so it is no
  // edge of the plain triangulation; the long line through the frame is none either.
  Pts pts = {{0, 0, 0},         {10, 0, 0}, {0, 10, 0}, {10, 10, 0}, {5.004, 5.003, 0},
             {5.004, 4.997, 0}, {3, 7, 0},  {7, 3, 0},  {2, 2, 0},   {8, 8, 0}};
  setPoints(pts);
  add_line({{5, 5, 1}, {5.008, 5, 1}});
  add_line({{0.5, 9, 1}, {9.5, 1, 1}});
  ASSERT_EQ(brk_index_prepare(), 0);
  ASSERT_EQ(brk_append_pending(), 0);
  tin_triangulate();
  SurfaceRecord* s = g_engine.current;
  ASSERT_NE(s->tin_index, nullptr);
  g_engine.densify_limit = 0.01;
  auto left = brk_unresolved_segments();
  ASSERT_EQ(int(left.size()), brk_unhonoured_segments());
  std::vector<UnresolvedReason> why;
  for (const auto& x : left) why.push_back(x.reason);
  std::sort(why.begin(), why.end());
  EXPECT_EQ(why, (std::vector<UnresolvedReason>{UnresolvedReason::WithinLimit, UnresolvedReason::PassLimit}));
  for (const auto& x : left) {
    EXPECT_EQ(s->brk_vertices[x.pos], x.a);
    EXPECT_EQ(s->brk_vertices[x.pos + 1], x.b);
    EXPECT_EQ(x.line, x.pos < s->brk_lines[1] ? 0 : 1);
  }
  // Densification routes the short segment through the nearer vertex of C-D (within the limit
  // of it) rather than leaving it, and splits the long one.
  console.clear();
  EXPECT_EQ(tin_densify(), 0) << console;
  EXPECT_TRUE(brk_unresolved_segments().empty());
  EXPECT_EQ(unhonoured(s), 0);
}

TEST_F(EngineTest, DensifyOnAnEmptySurfaceDoesNothing) {
  setPoints({});
  EXPECT_EQ(tin_densify(), 0);
}

}  // namespace
