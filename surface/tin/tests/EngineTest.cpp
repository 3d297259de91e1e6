/*
 * Small surfaces with results that can be worked out by hand are put through triangulation,
 * derivatives, elevation lookup, mesh output, boundaries and draping. The tests share the global
 * g_engine and its hooks: setPoints replaces the working surface, the call under test changes it,
 * and the checks read g_engine.current or the text the fixture captured. Order matters, because
 * setPoints leaves no TIN: a lookup or colour needs tin_triangulate first, while build_host_mesh
 * and lq_u_tin are called straight after setPoints.
 */
#include "EngineFixture.h"

#include "surface/api/HostMesh.h"
#include "surface/engine/Housekeeping.h"
#include "surface/api/kv.h"
#include "surface/tin/Derivatives.h"
#include "surface/tin/ElevationLookup.h"
#include "surface/tin/Interpolation.h"
#include "surface/tin/StackedPoints.h"
#include "surface/tin/TinOutput.h"
#include "surface/tin/TriangleColour.h"
#include "surface/tin/Triangulate.h"

#include <cmath>
#include <random>

namespace {

using Pts = std::vector<RPOINT>;

// Scatters n points over a 100 by 100 square on the plane z = ax + by + c, so a and b are the
// slopes a test should get back. The fixed seed repeats the same points on each run.
Pts plane_points(int n, double a, double b, double c, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 100);
  Pts pts;
  for (int i = 0; i < n; ++i) {
    double x = u(rng), y = u(rng);
    pts.push_back({x, y, a * x + b * y + c});
  }
  return pts;
}

TEST_F(EngineTest, PlaneGivesExactSlopesAndNoCurvature) {
  setPoints(plane_points(300, 0.25, -0.5, 10, 1));
  tin_triangulate();
  tin_derivatives();
  SurfaceRecord* s = g_engine.current;
  ASSERT_NE(s->derivatives, nullptr);
  for (int v = 0; v < s->nvertices; ++v) {
    EXPECT_NEAR(s->derivatives[v].f0, 0.25, 1e-3);
    EXPECT_NEAR(s->derivatives[v].f1, -0.5, 1e-3);
    // The loop starts at 1, so h[0] is not held to zero here. The h values are stored packed and
    // have to go through short_float_read before they can be compared.
    for (int k = 1; k < 4; ++k) EXPECT_NEAR(short_float_read(s->derivatives[v].h[k]), 0.0, 1e-3);
  }
}

TEST_F(EngineTest, LookupOnAPlaneIsExactInBothModesAndAtVertices) {
  setPoints(plane_points(200, 0.1, 0.2, 5, 2));
  tin_triangulate();
  std::mt19937 rng(9);
  // Queries stay between 20 and 80 while the points fill 0 to 100, which keeps them well inside
  // the hull, where a lookup must succeed.
  std::uniform_real_distribution<double> u(20, 80);
  for (int order : {0, 2}) {
    g_engine.derivative_order = int16_t(order);
    for (int i = 0; i < 200; ++i) {
      RPOINT q{u(rng), u(rng), 0};
      ASSERT_EQ(surface_get_z(&q), 1);
      EXPECT_NEAR(q.z, 0.1 * q.x + 0.2 * q.y + 5, 1e-3) << "order " << order;
    }
    // At a vertex the stored elevation itself is expected, hence the much tighter comparison than
    // the 1e-3 allowed between vertices.
    const RPOINT& v = g_engine.current->points[37];
    RPOINT q{v.x, v.y, 0};
    ASSERT_EQ(surface_get_z(&q), 1);
    EXPECT_DOUBLE_EQ(q.z, v.z);
  }
}

TEST_F(EngineTest, LookupOutsideOrWithoutTinFindsNothingAndShowsNoBox) {
  setPoints({{0, 0, 1}, {10, 0, 2}, {0, 10, 3}});
  RPOINT q{5, 1, 99};
  EXPECT_EQ(surface_get_z(&q), 0);  // no TIN yet
  tin_triangulate();
  EXPECT_EQ(surface_get_z(&q), 1);
  // x = 20 lies beyond the triangle's largest x of 10. The starting z of 99 shows that a failed
  // lookup overwrites z with 0 instead of leaving the old value.
  q = {20, 1, 99};
  EXPECT_EQ(surface_get_z(&q), 0);
  EXPECT_EQ(q.z, 0.0);
  // Replacing the points also drops the TIN built above, so this lookup fails although (1, 0) lies
  // on the line between the two points.
  setPoints({{0, 0, 1}, {10, 0, 2}});
  q = {1, 0, 5};
  EXPECT_EQ(surface_get_z(&q), 0);
  g_engine.lookup_model = 1;  // grid lookup on a surface without a grid
  EXPECT_EQ(surface_get_z(&q), 0);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(EngineTest, GridCellFillsMissingCornersFromTheValidOnes) {
  SurfaceRecord* s = setPoints({});
  // One cell per axis means two nodes per axis, so the grid holds 2 x 2 = 4 floats, stored row by
  // row with x running fastest.
  s->nx = s->ny = 1;
  s->grid_dx = s->grid_dy = 2;
  s->grid_min = {0, 0, 0};
  s->grid_max = {2, 2, 0};
  s->grid = static_cast<float*>(std::malloc(4 * sizeof(float)));
  float nd = g_engine.grid_no_data;
  float z[4] = {nd, 4, 8, nd};  // only z10 and z01 valid
  std::memcpy(s->grid, z, sizeof z);
  RPOINT q{1, 1, 0};
  ASSERT_EQ(grid_get_z(&q), 1);
  // The centre weighs all four corners equally. The valid corners 4 and 8 average 6, and with both
  // gaps filled by 6 the cell gives (6 + 4 + 8 + 6) / 4 = 6.
  EXPECT_DOUBLE_EQ(q.z, 6);
  float all[4] = {1, 2, 3, 4};
  std::memcpy(s->grid, all, sizeof all);
  q = {2, 2, 0};  // on the far corner: last cell, edge values
  ASSERT_EQ(grid_get_z(&q), 1);
  EXPECT_DOUBLE_EQ(q.z, 4);
}

TEST_F(EngineTest, DegenerateTrianglesLeaveNoNanInDerivatives) {
  // Vertices with coincident plan neighbourhoods at large coordinates: all gradients finite.
  Pts pts = {{0, 0, 0}, {1, 0, 1}, {0, 1, 2}, {1, 1, 3}, {1e-30, 2, 4}, {2, 1e-30, 5}};
  // Points (0,0), (0,1) and (1e-30,2) span a sliver with an area of about 5e-31, so a gradient
  // divided by it could run out of range. All four h values are checked here, h[0] included.
  setPoints(pts);
  tin_triangulate();
  tin_derivatives();
  SurfaceRecord* s = g_engine.current;
  ASSERT_NE(s->derivatives, nullptr);
  for (int v = 0; v < s->nvertices; ++v) {
    EXPECT_TRUE(std::isfinite(s->derivatives[v].f0));
    EXPECT_TRUE(std::isfinite(s->derivatives[v].f1));
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(std::isfinite(short_float_read(s->derivatives[v].h[k])));
  }
}

TEST_F(EngineTest, TriangleColourBands) {
  SurfaceRecord* s = setPoints({{0, 0, 100}, {1, 0, 100}, {0, 1, 100}, {5, 5, 200}});
  tin_triangulate();
  // The bands are measured against the surface's z range, so it is pinned to 100..200 while the
  // corner elevations below change.
  s->min.z = 100;
  s->max.z = 200;
  struct Case {
    double z0, z1, z2;
    int colour;
  };
  // The last case has its lowest corner at 100 yet expects 30, not the 200 of a level triangle at
  // 100, so the lowest corner alone does not choose the band.
  for (Case c :
       {Case{100, 100, 100, 200}, Case{150, 150, 150, 70}, Case{200, 200, 200, 170}, Case{100, 100, 199, 30}}) {
    s->points[0].z = c.z0;
    s->points[1].z = c.z1;
    s->points[2].z = c.z2;
    // Triangle (2, 0, 1) is the first of vertex 2's run.
    EXPECT_EQ(triangle_colour(2, s->tin_index[1] + 1), c.colour);
  }
  s->min.z = s->max.z = 100;  // a flat surface: the first band, no division by zero
  EXPECT_EQ(triangle_colour(2, s->tin_index[1] + 1), 200);
}

TEST_F(EngineTest, HostMeshHoldsFacesInTinOrderWithOneColourEach) {
  setPoints({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  ASSERT_EQ(build_host_mesh(".", 0, 1), 0);
  std::vector<int32_t> faces(g_engine.mesh_faces, g_engine.mesh_faces + g_engine.mesh_faces_len);
  // A face is its corner count followed by its vertices: 3, then 2, 0, 1, starting with the vertex
  // that owns the run.
  EXPECT_EQ(faces, (std::vector<int32_t>{3, 2, 0, 1}));
  EXPECT_EQ(g_engine.mesh_colours_len, 1);
  EXPECT_EQ(g_engine.mesh_nvertices, 3);
}

TEST_F(EngineTest, HostMeshOfALargeSurfaceGrowsAndStaysParallel) {
  // A TIN of 2000 points has fewer than 4000 triangles, so the face array nears 16000 entries at
  // four per triangle, with one colour each.
  setPoints(plane_points(2000, 0, 0.1, 0, 4));
  ASSERT_EQ(build_host_mesh(".", 0, 0), 0);
  EXPECT_EQ(g_engine.mesh_faces_len, 4 * g_engine.current->ntriangles);
  EXPECT_EQ(g_engine.mesh_colours_len, g_engine.current->ntriangles);
}

TEST_F(EngineTest, BoundaryAndMaximumSideKeepTrianglesOutOfTheMesh) {
  Pts pts;
  for (int y = 0; y <= 4; ++y)
    for (int x = 0; x <= 4; ++x) pts.push_back({double(x), double(y), 0});
  setPoints(pts);
  // The third member is the bulge, and 0 makes a straight edge. The square covers 4 of the 16 unit
  // cells, and two triangles per cell give the 8 colours expected below.
  BoundaryVertex sq[4] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  g_engine.boundary.vertices = static_cast<BoundaryVertex*>(std::malloc(sizeof sq));
  std::memcpy(g_engine.boundary.vertices, sq, sizeof sq);
  g_engine.boundary.count = 4;
  g_engine.boundary_switch = 1;
  ASSERT_EQ(build_host_mesh(".", 0, 0), 0);
  EXPECT_EQ(g_engine.mesh_colours_len, 8);          // the 2 x 2 cells inside
  EXPECT_EQ(g_engine.current->triangles, nullptr);  // list built for the boundary alone
  // The boundary goes off first, so the empty mesh can only come from the side limit: each
  // triangle has a diagonal of 1.41, above 1.2.
  g_engine.boundary_switch = 0;
  kvSetMaxside(1.2);  // diagonals of unit cells are 1.41
  ASSERT_EQ(build_host_mesh(".", 0, 0), 0);
  EXPECT_EQ(g_engine.mesh_colours_len, 0);
  EXPECT_TRUE(g_engine.current->flags & SF_MAXSIDE_MARKED);
}

TEST_F(EngineTest, VectorsDrawEachEdgeOnceWithoutADrawingColour) {
  int drawn = 0;
  g_engine_hooks.vector = [&](const RPOINT&, const RPOINT&, int) { ++drawn; };
  // A rectangle makes two triangles: four sides and one shared diagonal are 5 edges. With a
  // drawing colour set, each triangle draws its own three sides, so the diagonal comes twice and
  // the count is 6.
  setPoints({{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}});
  lq_u_tin(".", 1);
  EXPECT_EQ(drawn, 5);
  drawn = 0;
  g_engine.drawing_colour = 3;
  lq_u_tin(".", 1);
  EXPECT_EQ(drawn, 6);
  lq_u_tin(".", 3);
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(EngineTest, StackedBreakVertexFollowsTheKeptPoint) {
  // Points 0 and 1 share (5,5), and the break line starts on one or the other. Point 0 survives,
  // so only a line starting on point 1 has to be moved and reported.
  for (bool breakFirst : {true, false}) {
    console.clear();
    SurfaceRecord* s = setPoints({{5, 5, 1}, {5, 5, 2}, {0, 0, 0}, {9, 0, 0}});
    s->nbrk_lines = 1;
    s->nbrk_vertices = 2;
    s->brk_lines = static_cast<int32_t*>(std::calloc(1, 4));
    s->brk_vertices = static_cast<int32_t*>(std::malloc(8));
    s->brk_vertices[0] = breakFirst ? 0 : 1;
    s->brk_vertices[1] = 2;
    ASSERT_EQ(brk_drop_stacked(), 0);
    EXPECT_EQ(s->nvertices, 3);
    // Sorted: (0,0), (9,0), (5,5): the line runs from the stack's survivor to (0,0).
    EXPECT_EQ(s->brk_vertices[0], 2);
    EXPECT_EQ(s->brk_vertices[1], 0);
    EXPECT_EQ(console.find("stacked and dropped") != std::string::npos, !breakFirst) << console;
    if (!breakFirst) { EXPECT_NE(console.find("1 Break point was"), std::string::npos); }
  }
}

TEST_F(EngineTest, MessagesFallBackToTheirDefaultText) {
  g_engine_hooks.text = [](int) { return std::string(); };
  EXPECT_EQ(LoadMessageText(20059, "\nNo points in current surface"), "\nNo points in current surface");
  // Only id 1 has a text here, so the default must give way as soon as the hook returns something.
  g_engine_hooks.text = [](int id) { return id == 1 ? std::string("translated") : std::string(); };
  EXPECT_EQ(LoadMessageText(1, "default"), "translated");
  EXPECT_STREQ(format_fixed(0), "0");
  EXPECT_STREQ(format_fixed(1.5), "1.5");
  // Trailing zeros are dropped only after the decimal point, so 20 must not shrink to 2.
  EXPECT_STREQ(format_fixed(20), "20");
}

TEST_F(EngineTest, BoundaryPointTests) {
  BoundaryVertex sq[4] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  g_engine.boundary.vertices = static_cast<BoundaryVertex*>(std::malloc(sizeof sq));
  std::memcpy(g_engine.boundary.vertices, sq, sizeof sq);
  g_engine.boundary.count = 4;
  struct Case {
    double x, y;
    int inside;
  };
  for (int rule : {0, 1}) {
    g_engine.boundary_edge_rule_switch = uint8_t(rule);
    // Points on the right and bottom edges count as inside, those on the left and top as outside.
    // Two squares sharing the edge x = 10 would therefore claim a point on it once, not twice.
    // Both rule settings must agree on this.
    for (Case c : {Case{5, 5, 1}, Case{15, 5, 0}, Case{5, 10, 0}, Case{5, 0, 1}, Case{0, 5, 0}, Case{10, 5, 1}}) {
      double p[2] = {c.x, c.y};
      EXPECT_EQ(inside_boundary(p), c.inside) << c.x << "," << c.y << " rule " << rule;
    }
  }
  g_engine.boundary_edge_rule_switch = 0;
  // Bulge 1 turns the edge from (0,0) to (10,0) into a half circle of radius 5 about (5,0), so y =
  // -4 falls inside and y = -6 outside.
  g_engine.boundary.vertices[0].bulge = 1;  // half circle below the first edge
  for (Case c : {Case{5, -4, 1}, Case{5, -6, 0}, Case{5, 5, 1}}) {
    double p[2] = {c.x, c.y};
    EXPECT_EQ(inside_boundary(p), c.inside) << c.x << "," << c.y;
  }
}

TEST_F(EngineTest, LinearSolverAndTrendTerms) {
  // The zero in the first pivot position forces a row exchange. The solution replaces b, and the
  // return value is the determinant, 0 * 0 - 1 * 1 = -1; a singular matrix returns 0.
  double A[4] = {0, 1, 1, 0}, b[2] = {2, 3};
  EXPECT_EQ(solve_linear(A, b, 2), -1.0);
  EXPECT_EQ(b[0], 3);
  EXPECT_EQ(b[1], 2);
  double S[4] = {1, 2, 1, 2}, c[2] = {1, 1};
  EXPECT_EQ(solve_linear(S, c, 2), 0.0);
  double t[16] = {1};
  g_engine.trend_order_x = g_engine.trend_order_y = 1;
  trend_terms(2, 3, t);
  EXPECT_EQ(std::vector<double>(t, t + 4), (std::vector<double>{1, 2, 3, 6}));
  // Layout 1 limits the total degree: 1, x, x², y, xy, y² at (2, 3) give 1, 2, 4, 3, 6, 9. The y²
  // term appears although trend_order_y is still 1, and x²y = 12 does not.
  g_engine.trend_order_x = 2;
  g_engine.trend_term_layout = 1;
  trend_terms(2, 3, t);
  EXPECT_EQ(std::vector<double>(t, t + 6), (std::vector<double>{1, 2, 4, 3, 6, 9}));
  char buf[133];
  format_scaled(1234.5678, buf, 133);
  EXPECT_STREQ(buf, "1235");
}

TEST_F(EngineTest, DrapedSegmentCrossesTinEdgesInOrder) {
  Pts pts;
  for (int y = 0; y <= 2; ++y)
    for (int x = 0; x <= 4; ++x) pts.push_back({double(x), double(y), double(x)});
  setPoints(pts);
  tin_triangulate();
  g_engine.derivative_order = 0;
  g_engine.profile_step = 0.1;
  int32_t count = 0;
  // Elevation equals x on this surface, so each profile point can check its own z. Going from 3.5
  // to 0.5 crosses the verticals x = 3, 2 and 1, which with the start gives the minimum of 4
  // points.
  RPOINT a{3.5, 0.5, 0}, b{0.5, 0.5, 0};
  drape_segment(&a, &b, &count);
  // Start, then one point per edge crossed (verticals and diagonals), falling x.
  ASSERT_GE(count, 4);
  EXPECT_DOUBLE_EQ(g_engine.profile_buffer[0].x, 3.5);
  for (int i = 1; i < count; ++i) {
    // The 1e-12 slack lets neighbouring points share an x, as rounding at a crossing may produce,
    // but not turn back.
    EXPECT_LT(g_engine.profile_buffer[i].x, g_engine.profile_buffer[i - 1].x + 1e-12);
    EXPECT_NEAR(g_engine.profile_buffer[i].z, g_engine.profile_buffer[i].x, 1e-9);
  }
  // The buffer is freed and cleared, and count reset, so that the arc below starts a profile of
  // its own.
  std::free(g_engine.profile_buffer);
  g_engine.profile_buffer = nullptr;
  count = 0;
  RPOINT s{0, 0, 0}, e{4, 0, 0};
  // The half circle over a chord of 4 has radius 2 and length 6.28, far below a step of 100, so
  // the step alone would not divide it.
  g_engine.profile_step = 100;
  arc_points(&s, &e, 1, &count);  // half circle: 4 chords
  EXPECT_GE(count, 1);
}

}  // namespace
