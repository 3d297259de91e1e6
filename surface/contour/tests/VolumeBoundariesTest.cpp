// The volume by boundaries: draping a boundary onto the volume surface, the volume surface built
// from a triangulation, a triangulated grid or a grid, the report and the five results.
#include "surface/contour/VolumeBoundaries.h"
#include "surface/engine/Housekeeping.h"
#include "surface/tin/BreakIndex.h"
#include "surface/tin/Triangulate.h"
#include "surface/tin/tests/EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

class VolumeBoundariesTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    g_engine_hooks.status = [this](const std::string& t) { status.push_back(t); };
  }
  // A lattice surface over [x0, x1] x [y0, y1] with n cells a side, triangulated, in the
  // working surface and current.
  SurfaceRecord* lattice(double x0, double y0, double x1, double y1, int n,
                         const std::function<double(double, double)>& f) {
    std::vector<RPOINT> pts;
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        const double x = x0 + (x1 - x0) * i / n, y = y0 + (y1 - y0) * j / n;
        pts.push_back({x, y, f(x, y)});
      }
    SurfaceRecord* s = setPoints(pts);
    tin_triangulate();
    EXPECT_NE(nullptr, s->tin_index);
    return s;
  }
  static std::vector<RPOINT> closed(std::vector<RPOINT> v) {
    v.push_back(v.front());
    return v;
  }
  struct Results {
    double v[5] = {-9, -9, -9, -9, -9};
    VolumePlaces places() { return {&v[0], &v[1], &v[2], &v[3], &v[4]}; }
  };
  int run(const std::vector<RPOINT>& area, Results& r) {
    char report = 'N';
    return vol_by_boundaries(int32_t(area.size()), area.empty() ? nullptr : area.data(), &report, r.places());
  }
  // The pending break lines as point lists.
  static std::vector<std::vector<RPOINT>> pending() {
    std::vector<std::vector<RPOINT>> out;
    for (int i = 0; i < g_engine.brk_index_count; ++i)
      out.emplace_back(g_engine.brk_index[i].verts, g_engine.brk_index[i].verts + g_engine.brk_index[i].nverts);
    return out;
  }
  // Drapes one area on the current surface.
  std::vector<std::vector<RPOINT>> drape(const std::vector<RPOINT>& area, AreaTotals* totals) {
    BoundaryPolygon polygons[2] = {};
    g_engine.entity_continue = 1;
    EXPECT_EQ(0, vol_drape_areas(area.data(), int32_t(area.size()), 1, totals, polygons));
    EXPECT_EQ(int32_t(area.size()), polygons[0].count);
    std::free(polygons[0].vertices);
    auto lines = pending();
    brk_index_free(0);
    return lines;
  }
  std::vector<std::string> status;
};

TEST_F(VolumeBoundariesTest, SquareInsideOneTriangleDrapesAsOneClosedLine) {
  setPoints({{0, 0, 1}, {100, 0, 11}, {0, 100, 1}});
  tin_triangulate();
  const RPOINT c[4] = {{10, 10, 999}, {20, 10, 999}, {20, 15, 999}, {10, 15, 999}};
  AreaTotals totals[3] = {};
  const auto lines = drape({c[0], c[1], c[2], c[3], c[0]}, totals);
  ASSERT_EQ(1u, lines.size());
  // Corners 1, 2, 3, 4, 1, 1 at the surface's elevation; the given elevations play no part.
  const RPOINT* order[6] = {&c[0], &c[1], &c[2], &c[3], &c[0], &c[0]};
  ASSERT_EQ(6u, lines[0].size());
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(order[k]->x, lines[0][size_t(k)].x) << k;
    EXPECT_EQ(order[k]->y, lines[0][size_t(k)].y) << k;
    EXPECT_NEAR(1 + 0.1 * order[k]->x, lines[0][size_t(k)].z, 1e-12) << k;
  }
  EXPECT_EQ(1, totals[0].area);
  EXPECT_EQ(10, totals[0].min_x);
  EXPECT_EQ(20, totals[0].max_x);
  EXPECT_EQ(10, totals[0].min_y);
  EXPECT_EQ(15, totals[0].max_y);
  EXPECT_NE(status.end(), std::find(status.begin(), status.end(), "Draping Area 1 on volume surface"));
}

TEST_F(VolumeBoundariesTest, BoundaryLeavingTheSurfaceStartsNewLines) {
  lattice(0, 0, 10, 10, 1, [](double x, double y) { return x + y; });
  struct Case {
    const char* name;
    std::vector<RPOINT> area;
    size_t lines;
  };
  const Case cases[] = {
      // The vertex (15, 5) lies off the surface: the line stops at the edge x = 10 and a new
      // one starts where the boundary comes back.
      {"one vertex outside", closed({{2, 2, 0}, {15, 5, 0}, {2, 8, 0}}), 2},
      {"wholly outside", closed({{20, 20, 0}, {30, 20, 0}, {30, 30, 0}}), 0},
      {"wholly inside", closed({{2, 2, 0}, {8, 2, 0}, {8, 8, 0}, {2, 8, 0}}), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AreaTotals totals[3] = {};
    const auto lines = drape(c.area, totals);
    ASSERT_EQ(c.lines, lines.size());
    for (const auto& line : lines) {
      EXPECT_GE(line.size(), 2u);
      for (const RPOINT& p : line) {
        EXPECT_LE(p.x, 10 + 1e-9);
        EXPECT_NEAR(p.x + p.y, p.z, 1e-9);  // on the surface
      }
    }
  }
}

TEST_F(VolumeBoundariesTest, WholeSurfaceReportAndResults) {
  // A difference surface 1.0 above the level over a plan area of 100.
  lattice(0, 0, 10, 10, 4, [](double, double) { return 1.0; });
  g_engine.working.description = surface_strdup("Volume of TOP based on a planar tin.");
  g_engine.area_factor = 2.5;
  Results r;
  ASSERT_EQ(1, run({}, r));
  const double want[5] = {100, 0, 100, 1, 250};
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(want[k], r.v[k], 1e-9) << k;
  EXPECT_NE(status.end(), std::find(status.begin(), status.end(), " 0 entities"));
  EXPECT_EQ(std::string::npos, console.find("curve error"));
  // The row: net volume before column 30, plan area before 54, average height before 78.
  std::string row(79, ' ');
  row.replace(27, 3, "100");
  row.replace(51, 3, "250");
  row.replace(77, 1, "1");
  EXPECT_NE(std::string::npos, console.find("\n" + row + "\n")) << console;
  EXPECT_NE(std::string::npos, console.find("VOLUMES:"));
  EXPECT_NE(std::string::npos, console.find("Using conversion factor of 1"));
  EXPECT_NE(std::string::npos, console.find("Volume of TOP based on a planar tin.\n\n"));
  EXPECT_EQ(std::string::npos, console.find("Total"));
  // The working surface holds the volume surface and is current.
  EXPECT_EQ(&g_engine.working, g_engine.current);
  EXPECT_NE(nullptr, g_engine.working.tin_index);
}

TEST_F(VolumeBoundariesTest, AreaOfAPlaneAgainstItsClosedForm) {
  // z = 2 + 0.3 x - 0.1 y on a coarse lattice; a pentagon across many triangles. Over a plane
  // the volume is the polygon's area times the height at its centroid.
  const auto z = [](double x, double y) { return 2 + 0.3 * x - 0.1 * y; };
  lattice(0, 0, 10, 10, 3, z);
  const std::vector<RPOINT> poly = {{1.3, 0.7, 0}, {8.9, 2.2, 0}, {9.4, 7.1, 0}, {4.6, 9.3, 0}, {0.5, 5.5, 0}};
  double a = 0, cx = 0, cy = 0;
  for (size_t k = 0; k < poly.size(); ++k) {
    const RPOINT &p = poly[k], &q = poly[(k + 1) % poly.size()];
    const double w = p.x * q.y - q.x * p.y;
    a += w / 2;
    cx += (p.x + q.x) * w / 6;
    cy += (p.y + q.y) * w / 6;
  }
  cx /= a;
  cy /= a;
  Results r;
  ASSERT_EQ(1, run(closed(poly), r));
  const double v = a * z(cx, cy);
  EXPECT_NEAR(v, r.v[0], 1e-9 * v);
  EXPECT_EQ(0, r.v[1]);
  EXPECT_NEAR(a, r.v[4], 1e-5 * a);  // plan areas are summed in single precision
  EXPECT_NE(status.end(), std::find(status.begin(), status.end(), " 1 entity"));
  EXPECT_NE(std::string::npos, console.find("Using a curve error of 0.01\n"));
  EXPECT_NE(std::string::npos, console.find("Total"));
  EXPECT_EQ(0, g_engine.brk_index_count);
}

TEST_F(VolumeBoundariesTest, AreaEnclosingTheWholeSurfaceStillGivesItsTotal) {
  // Nothing lies outside the boundary, so the ground outside has no positive volume: the Total
  // row and the results are still those of the area.
  lattice(0, 0, 10, 10, 2, [](double, double) { return 1.0; });
  Results r;
  ASSERT_EQ(1, run(closed({{-5, -5, 0}, {15, -5, 0}, {15, 15, 0}, {-5, 15, 0}}), r));
  const double want[5] = {100, 0, 100, 1, 100};
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(want[k], r.v[k], 1e-6) << k;
  EXPECT_NE(std::string::npos, console.find("Total"));
}

TEST_F(VolumeBoundariesTest, AreaBesideTheSurfaceGivesZeroWithAMessage) {
  lattice(0, 0, 10, 10, 2, [](double, double) { return 1.0; });
  Results r;
  EXPECT_EQ(0, run(closed({{20, 20, 0}, {30, 20, 0}, {30, 30, 0}}), r));
  for (double v : r.v) EXPECT_EQ(0.0, v);
  EXPECT_NE(std::string::npos, console.find("does not overlap the surface"));
  EXPECT_EQ(std::string::npos, console.find("nan"));
}

TEST_F(VolumeBoundariesTest, StaleBreakLinesAreNotInserted) {
  lattice(0, 0, 10, 10, 2, [](double, double) { return 1.0; });
  // A break line left pending by an earlier failed insertion, 50 above the surface.
  brk_index_add(0);
  const RPOINT a{2, 2, 51}, b{8, 8, 51};
  ucs_to_world(&a);
  ucs_to_world(&b);
  Results r;
  ASSERT_EQ(1, run({}, r));
  EXPECT_NEAR(100, r.v[0], 1e-9);
  EXPECT_EQ(9, g_engine.working.nvertices);
}

TEST_F(VolumeBoundariesTest, VolumeSurfaceFromEachModel) {
  struct Case {
    const char* name;
    int model;  // 0 triangulation, 1 grid only, 2 triangulated-grid part only, 3 nothing
    double grid_dx;
    int want_points;
    double want_step;
    int result;
  };
  const Case cases[] = {
      {"triangulation spanning x 100 to 300", 0, 0, 9, 1.0, 1},
      {"grid of 10 x 10 cells with two nodes without value", 1, 5.0, 119, 2.5, 1},
      {"triangulated-grid part", 2, 0, 9, 1.0, 1},
      {"no model", 3, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    surface_engine_start();
    SurfaceRecord* s = lattice(100, 0, 300, 200, 2, [](double, double) { return 1.0; });
    s->description = surface_strdup("measured");
    if (c.model == 1 || c.model == 3) surface_free_tin(s);
    if (c.model == 2) {
      auto* part = static_cast<SurfaceRecord*>(std::calloc(1, sizeof(SurfaceRecord)));
      ASSERT_TRUE(surface_copy(part, s, nullptr));
      std::free(part->description);
      part->description = surface_strdup("part");
      surface_free_tin(s);
      s->part1 = part;
      s->flags |= SF_TGRID;
    }
    if (c.model == 3) {
      std::free(s->points);
      s->points = nullptr;
      s->npoints = s->nvertices = 0;
    }
    if (c.model == 1) {
      s->nx = s->ny = 10;
      s->grid_dx = s->grid_dy = c.grid_dx;
      s->grid_min = {100, 0, 1};
      s->grid = static_cast<float*>(std::malloc(121 * sizeof(float)));
      for (int k = 0; k < 121; ++k) s->grid[k] = 1.0f;
      s->grid[5] = s->grid[60] = g_engine.grid_no_data;
    }
    Results r;
    EXPECT_EQ(c.result, run({}, r));
    EXPECT_EQ(c.want_step, g_engine.profile_step);
    if (c.result) {
      EXPECT_EQ(c.want_points, g_engine.working.nvertices);
      EXPECT_NE(nullptr, g_engine.working.tin_index);
      ASSERT_NE(nullptr, g_engine.working.description);
      EXPECT_STREQ("measured", g_engine.working.description);
    } else {
      for (double v : r.v) EXPECT_EQ(0.0, v);
      EXPECT_EQ(s, g_engine.current);
    }
  }
}

TEST_F(VolumeBoundariesTest, CurveErrorAndAbsentPlaces) {
  lattice(0, 0, 1000, 500, 2, [](double, double) { return 2.0; });
  double positive = -9, net = -9;
  char report = 'N';
  const auto area = closed({{100, 100, 0}, {900, 100, 0}, {900, 400, 0}});
  ASSERT_EQ(1, vol_by_boundaries(int32_t(area.size()), area.data(), &report, VolumePlaces{&positive, nullptr, &net}));
  EXPECT_NE(std::string::npos, console.find("Using a curve error of 0.75\n"));
  EXPECT_NEAR(2 * 120000, positive, 1e-6);
  EXPECT_NEAR(positive, net, 1e-9);
}

TEST_F(VolumeBoundariesTest, MaximumSideLeavesLongTrianglesOut) {
  // A 2 x 2 lattice of 5 m cells beside one far point: the triangles reaching that point have
  // sides over 12 m.
  std::vector<RPOINT> pts;
  for (int j = 0; j <= 2; ++j)
    for (int i = 0; i <= 2; ++i) pts.push_back({5.0 * i, 5.0 * j, 1.0});
  pts.push_back({40, 5, 1.0});
  SurfaceRecord* s = setPoints(pts);
  tin_triangulate();
  g_engine.maxside_on = 1;
  g_engine.maxside = 12;
  // Marked as applied already, without marks: the entry leaves it, the volume surface is marked.
  ASSERT_EQ(0, triangle_list_build(s));
  s->flags |= SF_MAXSIDE_MARKED;
  Results r;
  ASSERT_EQ(1, run({}, r));
  EXPECT_NEAR(100, r.v[0], 1e-9);
  EXPECT_NEAR(100, r.v[4], 1e-9);
  // The same inside an area that takes in everything, and one that cuts through the long
  // triangles: they stay out.
  for (const auto& area : {closed({{-1, -1, 0}, {50, -1, 0}, {50, 11, 0}, {-1, 11, 0}}),
                           closed({{5, -1, 0}, {30, -1, 0}, {30, 11, 0}, {5, 11, 0}})}) {
    setPoints(pts);
    tin_triangulate();
    ASSERT_EQ(1, run(area, r));
    EXPECT_NEAR(area[0].x < 0 ? 100 : 50, r.v[0], 1e-9);
  }
  g_engine.maxside_on = 0;
  setPoints(pts);
  tin_triangulate();
  ASSERT_EQ(1, run({}, r));
  EXPECT_GT(r.v[4], 100);
}

}  // namespace
