// Surface math: the elevation rules, point and grid math, slope grids, plan transforms, merge
// and splice.
#include "surface/tin/tests/EngineFixture.h"

#include "AllocFailure.h"
#include "surface/api/SurfaceMath.h"
#include "surface/engine/Housekeeping.h"
#include "surface/tin/BreakInput.h"
#include "surface/tin/ElevationLookup.h"
#include "surface/tin/Grid.h"
#include "surface/tin/TriGrid.h"
#include "surface/tin/Triangulate.h"

#include <cmath>
#include <random>

namespace {

using Pts = std::vector<RPOINT>;

// Returns n + 4 points: n random ones and the four corners of the square, with z = ax + by + c for
// both kinds. The corners give point sets of one size the same outline and extents, which the grid
// and two-surface tests rely on. The fixed seed makes the points repeatable.
Pts plane(int n, double a, double b, double c, unsigned seed, double size = 100) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, size);
  Pts pts;
  for (int i = 0; i < n; ++i) {
    double x = u(rng), y = u(rng);
    pts.push_back({x, y, a * x + b * y + c});
  }
  for (RPOINT corner : {RPOINT{0, 0, 0}, RPOINT{size, 0, 0}, RPOINT{0, size, 0}, RPOINT{size, size, 0}}) {
    corner.z = a * corner.x + b * corner.y + c;
    pts.push_back(corner);
  }
  return pts;
}

class SurfaceMathTest : public EngineTest {
 protected:
  // A named surface in the engine's list, triangulated.
  SurfaceRecord* make(const char* name, const Pts& pts, bool triangulate = true) {
    // A zeroed record starts with its optional arrays (TIN, grid, derivatives, break lines) null
    // and their counts at 0. An empty point list leaves points null too and skips the extents,
    // which would have nothing to range over.
    auto* s = static_cast<SurfaceRecord*>(std::calloc(1, sizeof(SurfaceRecord)));
    s->name = surface_strdup(name);
    s->npoints = s->nvertices = int32_t(pts.size());
    if (!pts.empty()) {
      s->points = static_cast<RPOINT*>(std::malloc(pts.size() * sizeof(RPOINT)));
      std::memcpy(s->points, pts.data(), pts.size() * sizeof(RPOINT));
      surface_extents(s);
    }
    surface_link(s);
    if (triangulate) {
      // tin_triangulate takes no argument and works on g_engine.current, so the new record stands
      // in for it during the call. Without the restore, the rest of the test would run with this
      // named record as the current surface.
      SurfaceRecord* saved = g_engine.current;
      g_engine.current = s;
      tin_triangulate();
      g_engine.current = saved;
    }
    return s;
  }
  // Swaps the current surface as make does, because grid_build works on it too. The spacing stays
  // set in g_engine afterwards.
  void gridOf(SurfaceRecord* s, double spacing) {
    SurfaceRecord* saved = g_engine.current;
    g_engine.current = s;
    g_engine.grid_size_x = g_engine.grid_size_y = spacing;
    grid_build();
    g_engine.current = saved;
  }
  // Adds closed or open break lines, each a list of vertices.
  void breakLines(const char* name, const std::vector<Pts>& lines) {
    // The lines are flattened into one list in which a 1 marks the first vertex of a line and a 0
    // each later one. Two lines of 3 and 2 vertices give the marks 1, 0, 0, 1, 0.
    std::vector<BreakListEntry> e;
    for (const Pts& l : lines)
      for (size_t k = 0; k < l.size(); ++k) e.push_back({k == 0 ? 1 : 0, l[k].x, l[k].y, l[k].z});
    brk_import(name, int32_t(e.size()), e.data());
    // Puts the current surface back on the working one after the import. The tests then fetch the
    // named record again with surface_find instead of using a pointer from before the import.
    g_engine.current = &g_engine.working;
  }
  // Nodes lie row by row with nx + 1 to a row, as nx counts cells. With nx = 10, node (5, 5) is at
  // 5 * 11 + 5 = 60.
  static float node(const SurfaceRecord* s, int i, int j) { return s->grid[j * (s->nx + 1) + i]; }
};

TEST(MathEval, ElevationRulesAndTheirUndefinedResults) {
  surface_engine_start();
  const double none = double(g_engine.grid_no_data);
  struct Case {
    // present tells whether z2 is an operand. Subtract shows the difference: 5 and 2 give 3, while
    // 5 alone is negated to -5. The arctangent is in degrees and keeps the quadrant, so 1 and -1
    // give 135 while 1 alone gives 45.
    int code, present;
    double z1, z2, expected;  // NAN: no value
  } cases[] = {
      {kOpSubtract, 1, 5, 2, 3},
      {kOpSubtract, 0, 5, 0, -5},
      {kOpDivide, 1, 1, 0, NAN},
      {kOpModulo, 1, -7, 2, -1},
      {kOpModulo, 1, 1, 0, NAN},
      {kOpSqrt, 0, -1, 0, NAN},
      {kOpLn, 0, 0, 0, NAN},
      {kOpLog10, 0, -1, 0, NAN},
      {kOpRecip, 0, 0, 0, NAN},
      {kOpExp, 0, 100.5, 0, NAN},
      {kOpExp, 0, 100, 0, std::exp(100.0)},
      {kOpPow10, 0, 31, 0, NAN},
      {kOpPow10, 0, 30, 0, 1e30},
      {kOpFloor, 0, -2.5, 0, -2},
      {kOpMin, 1, 3, 3, 3},
      {kOpMax, 1, 2, 7, 7},
      {kOpAtan, 1, 1, -1, 135},
      {kOpAtan, 0, 1, 0, 45},
      {kOpSet, 1, 1, 9, 9},
      {kOpAbs, 0, -4, 0, 4},
  };
  // The exponential rows pin both sides of a cutoff: e to the 100 and 10 to the 30 still have
  // values, 100.5 and 31 do not. Modulo takes the sign of the dividend, so -7 by 2 is -1.
  for (const Case& c : cases) {
    RPOINT p{0, 0, none};
    // The return value is 0 even when the result is undefined. A missing value shows only in p.z,
    // which is why z is checked separately.
    ASSERT_EQ(math_eval(c.code, c.present, &p, c.z1, c.z2), 0) << c.code;
    // The tolerance is relative above 1 and absolute below it, so one bound serves both 1e30 and
    // results near zero.
    if (std::isnan(c.expected)) EXPECT_EQ(p.z, none) << c.code << " " << c.z1;
    else EXPECT_NEAR(p.z, c.expected, 1e-9 * std::max(1.0, std::fabs(c.expected))) << c.code << " " << c.z1;
  }
  RPOINT p{0, 0, none};
  // A slope cannot come from a single elevation, so the point evaluator answers -1 and must leave
  // z as it was.
  EXPECT_EQ(math_eval(kOpAbsSlope, 0, &p, 1, 0), -1);
  EXPECT_EQ(p.z, none);
  surface_engine_release();
}

// With one record as both operands the vertex positions coincide, so the result must have the same
// count, the same TIN index and differences of exactly 0, not merely close to it.
TEST_F(SurfaceMathTest, SurfaceMinusItselfIsZeroWithTheTinKept) {
  SurfaceRecord* a = make("A", plane(300, 0.3, -0.2, 50, 1));
  surface_math(kOpSubtract, 3, a, a, 0, 1.0);
  const SurfaceRecord& w = g_engine.working;
  ASSERT_EQ(w.nvertices, a->nvertices);
  ASSERT_NE(w.tin_index, nullptr);
  EXPECT_EQ(std::vector<int32_t>(w.tin_index, w.tin_index + w.nvertices),
            std::vector<int32_t>(a->tin_index, a->tin_index + a->nvertices));
  for (int i = 0; i < w.nvertices; ++i) EXPECT_EQ(w.points[i].z, 0.0);
  EXPECT_EQ(w.name, nullptr);
  // The input is untouched.
  EXPECT_EQ(a->points[0].z, 0.3 * a->points[0].x - 0.2 * a->points[0].y + 50);
}

// The expected plane comes from subtracting coefficients: 0.3 - (-0.1) = 0.4 for x, -0.2 - 0.4 =
// -0.6 for y and 50 - 20 = 30. Both surfaces are linear, so interpolating one at the other's
// vertices adds no error beyond rounding.
TEST_F(SurfaceMathTest, PlaneMinusPlaneIsThePlaneOfTheDifferences) {
  SurfaceRecord* a = make("A", plane(200, 0.3, -0.2, 50, 1));
  SurfaceRecord* b = make("B", plane(250, -0.1, 0.4, 20, 2));
  surface_math(kOpSubtract, 3, a, b, 0, 1.0);
  const SurfaceRecord& w = g_engine.working;
  // The inputs have 204 and 254 vertices, 458 together with the four corners in both. The bound of
  // 400 leaves room for shared and dropped points.
  ASSERT_GE(w.nvertices, 400);  // points of both, less those outside the other's TIN
  for (int i = 0; i < w.nvertices; ++i) {
    const RPOINT& p = w.points[i];
    EXPECT_NEAR(p.z, 0.4 * p.x - 0.6 * p.y + 30, 1e-4);  // slopes are kept as floats
  }
  ASSERT_NE(w.tin_index, nullptr);  // triangulated after combining two surfaces
}

TEST_F(SurfaceMathTest, ConstantOperationsApplyToPointsAndNodes) {
  SurfaceRecord* a = make("A", plane(100, 0.1, 0.1, 10, 3));
  gridOf(a, 10);
  // With no second surface and the flag at 1, the constant 4.0 is the second operand. Points are
  // compared as doubles and nodes as floats, matching how each is stored.
  surface_math(kOpSubtract, 3, a, nullptr, 1, 4.0);
  const SurfaceRecord& w = g_engine.working;
  for (int i = 0; i < w.nvertices; ++i) EXPECT_NEAR(w.points[i].z, a->points[i].z - 4, 1e-12);
  ASSERT_NE(w.grid, nullptr);
  // Nodes number one more than cells in each direction. Those without data in the input are
  // skipped, since they have no elevation to subtract from.
  for (int k = 0; k < (w.nx + 1) * (w.ny + 1); ++k) {
    if (!grid_is_no_data(a->grid[k])) { EXPECT_FLOAT_EQ(w.grid[k], a->grid[k] - 4.0f); }
  }
}

TEST_F(SurfaceMathTest, PointsWithoutASecondElevationAreDropped) {
  // B covers only the left half of A.
  SurfaceRecord* a = make("A", plane(100, 0, 0, 10, 4));
  // Of the corners only the two at x = 0 survive the filter, so the right edge of B is formed by
  // random points at or left of 50. No vertex of A beyond it can find an elevation in B.
  Pts half;
  for (const RPOINT& p : plane(100, 0, 0, 3, 5))
    if (p.x <= 50) half.push_back(p);
  SurfaceRecord* b = make("B", half);
  surface_math(kOpAdd, 2, a, b, 0, 1.0);
  const SurfaceRecord& w = g_engine.working;
  // Guards the loop below, which would pass without checking anything if the result were empty.
  ASSERT_GT(w.nvertices, 10);
  for (int i = 0; i < w.nvertices; ++i) {
    EXPECT_LE(w.points[i].x, 50 + 1e-9);
    EXPECT_NEAR(w.points[i].z, 13, 1e-9);
  }
}

// Both point sets include the corners of the same square and use the same spacing, so the two
// lattices agree node for node and can be added without interpolation.
TEST_F(SurfaceMathTest, GridsOfEqualGeometryCombineNodeByNode) {
  SurfaceRecord* a = make("A", plane(100, 0.2, 0, 0, 6));
  SurfaceRecord* b = make("B", plane(100, 0, 0.5, 1, 7));
  gridOf(a, 5);
  gridOf(b, 5);
  // Grid-only surfaces: their points go, their grids stay.
  for (SurfaceRecord* s : {a, b}) {
    g_engine.discard_mask = 0x01 | 0x02;
    surface_discard(s);
  }
  // One node is blanked in each operand, a different one each time, to show that a gap on either
  // side leaves the result undefined. Node 2 is defined in both and gets the sum.
  a->grid[0] = g_engine.grid_no_data;
  b->grid[1] = g_engine.grid_no_data;
  surface_math(kOpAdd, 2, a, b, 0, 1.0);
  const SurfaceRecord& w = g_engine.working;
  ASSERT_NE(w.grid, nullptr);
  EXPECT_TRUE(grid_is_no_data(w.grid[0]));
  EXPECT_TRUE(grid_is_no_data(w.grid[1]));
  EXPECT_FLOAT_EQ(w.grid[2], a->grid[2] + b->grid[2]);
  EXPECT_EQ(w.nx, a->nx);
}

TEST_F(SurfaceMathTest, SlopeGridsUseCentralAndOneSidedDifferences) {
  SurfaceRecord* a = make("A", plane(100, 0.5, 0.25, 0, 8));
  gridOf(a, 10);
  ASSERT_NE(a->grid, nullptr);
  // Nodes per row, used to turn (i, j) into j * w + i.
  const int w = a->nx + 1;
  a->grid[5 * w + 4] = g_engine.grid_no_data;  // left neighbour of node (5, 5)
  struct Case {
    int code;
    double expected;
  } cases[] = {
      {kOpSlopeX, 0.5},
      {kOpSlopeY, 0.25},
      {kOpAbsSlope, std::hypot(0.5, 0.25)},
      // The slope angle, not the gradient times the degrees in a radian.
      {kOpDegreeSlope, std::atan(std::hypot(0.5, 0.25)) * 180 / M_PI},
  };
  // On a plane, central and one-sided differences give the same slope, so nodes (3, 3) and (5, 5)
  // share one expected value although (5, 5) lacks its left neighbour. The gradient is about
  // 0.559, so its angle is about 29.2 degrees. The blanked node itself stays undefined.
  for (const Case& c : cases) {
    surface_math(c.code, 1, a, nullptr, 0, 1.0);
    ASSERT_NE(g_engine.working.grid, nullptr);
    EXPECT_NEAR(node(&g_engine.working, 3, 3), c.expected, 1e-4) << c.code;
    EXPECT_NEAR(node(&g_engine.working, 5, 5), c.expected, 1e-4) << c.code;  // one-sided
    EXPECT_TRUE(grid_is_no_data(node(&g_engine.working, 4, 5)));
  }
  // An isolated node has slope 0.
  for (int k = 0; k < w * (a->ny + 1); ++k)
    if (k != 3 * w + 3) a->grid[k] = g_engine.grid_no_data;
  // Node (3, 3) now has no defined neighbour in either direction. Its slope is 0 and not a missing
  // value, because the node itself has an elevation.
  surface_math(kOpAbsSlope, 1, a, nullptr, 0, 1.0);
  EXPECT_EQ(node(&g_engine.working, 3, 3), 0.0f);
  // Without a grid nothing changes.
  SurfaceRecord* b = make("B", plane(10, 0, 0, 0, 9));
  const int before = g_engine.working.nx;
  // A slope operation does not build a missing grid: it reports the lack and leaves the earlier
  // result in the working surface.
  surface_math(kOpAbsSlope, 1, b, nullptr, 0, 1.0);
  EXPECT_EQ(g_engine.working.nx, before);
  EXPECT_NE(console.find("No grid in selected surface"), std::string::npos);
}

TEST_F(SurfaceMathTest, PlanTransformsMovePointsAndKeepTheGridConsistent) {
  SurfaceRecord* a = make("A", {{1, 0, 5}, {3, 0, 6}, {1, 2, 7}, {3, 2, 8}});
  gridOf(a, 1);
  ASSERT_NE(a->grid, nullptr);
  SurfaceRecord* saved = g_engine.current;
  g_engine.current = a;
  // The four points lie on the plane z = 4.5 + 0.5x + y. The probe is off the nodes, so its lookup
  // has to interpolate.
  RPOINT probe{2.3, 1.4, 0};
  g_engine.lookup_model = 1;
  ASSERT_EQ(surface_get_z(&probe), 1);
  g_engine.current = saved;
  // Confirms that the lookup gave the input derivatives. Otherwise the later checks that the
  // results carry none would prove nothing.
  ASSERT_NE(a->derivatives, nullptr);

  surface_math(kOpRotate, 4, a, nullptr, 1, M_PI / 2);
  // w refers to the engine's working record itself, so after the second operation it shows that
  // result. Both operations start from a, so the scaling is not applied on top of the rotation.
  const SurfaceRecord& w = g_engine.working;
  // A quarter turn about the origin sends (1, 0) to (0, 1) and (1, 2) to (-2, 1), hence the new
  // minimum x of -2. The grid has to go because its nodes are stored by rows and columns along the
  // axes.
  EXPECT_NEAR(w.points[0].x, 0, 1e-12);
  EXPECT_NEAR(w.points[0].y, 1, 1e-12);
  EXPECT_EQ(w.grid, nullptr);
  EXPECT_EQ(w.derivatives, nullptr);
  EXPECT_NEAR(w.min.x, -2, 1e-12);

  // Scaling stretches the lattice with its corners: the node at a moved point keeps its value.
  surface_math(kOpScaleX, 4, a, nullptr, 1, 2.0);
  EXPECT_EQ(w.points[1].x, 6);
  EXPECT_EQ(w.grid_min.x, 2 * a->grid_min.x);
  EXPECT_EQ(w.grid_dx, 2 * a->grid_dx);
  EXPECT_EQ(w.derivatives, nullptr);
  g_engine.current = &g_engine.working;
  // Doubling x moves the probe from 2.3 to 4.6 with y unchanged, so the stretched grid must return
  // the elevation found before.
  RPOINT moved{4.6, 1.4, 0};
  ASSERT_EQ(surface_get_z(&moved), 1);
  EXPECT_NEAR(moved.z, probe.z, 1e-5);
  g_engine.lookup_model = 0;
}

TEST_F(SurfaceMathTest, OffsetAndEmptySurfacesChangeNothing) {
  SurfaceRecord* a = make("A", plane(20, 0, 0, 1, 10));
  // Three known points in the working surface serve as a marker: a count other than 3 would mean
  // that one of the calls had replaced it.
  setPoints({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}});
  surface_math(kOpOffset, 1, a, nullptr, 0, 1.0);
  EXPECT_EQ(g_engine.working.nvertices, 3);
  SurfaceRecord* empty = make("E", {}, false);
  // Cleared here so that the final check covers the empty operand alone, which must be passed over
  // without a message.
  console.clear();
  surface_math(kOpAdd, 2, empty, a, 0, 1.0);
  EXPECT_EQ(g_engine.working.nvertices, 3);
  EXPECT_EQ(console, "");
}

TEST_F(SurfaceMathTest, UnaryOperationsKeepBreakLinesUnlessAVertexIsLost) {
  make("A", plane(50, 0, 0, 4, 11));
  breakLines("A", {{{20, 20, 4}, {80, 20, 4}, {80, 80, 4}}});
  SurfaceRecord* a = surface_find("A");
  ASSERT_GT(a->nbrk_lines, 0);
  // The break-line vertices lie at 4, so each has a square root, 2, and the lines can be carried
  // over whole.
  surface_math(kOpSqrt, 1, a, nullptr, 0, 1.0);
  EXPECT_EQ(g_engine.working.nbrk_lines, a->nbrk_lines);
  EXPECT_NEAR(g_engine.working.points[0].z, 2, 1e-12);
  // Break-line vertices below zero become undefined: the lines cannot be kept.
  breakLines("A", {{{30, 60, -1}, {60, 60, -1}}});
  a = surface_find("A");
  surface_math(kOpSqrt, 1, a, nullptr, 0, 1.0);
  EXPECT_EQ(g_engine.working.nbrk_lines, 0);
  EXPECT_NE(console.find("First surface break lines could not be retained"), std::string::npos);
}

TEST_F(SurfaceMathTest, CrossingBreakLinesAddOnePointWithBothElevations) {
  make("A", plane(60, 0, 0, 10, 12));
  make("B", plane(60, 0, 0, 1, 13));
  breakLines("A", {{{10, 50, 10}, {90, 50, 10}}});
  breakLines("B", {{{50, 10, 1}, {50, 90, 1}}});
  SurfaceRecord* a = surface_find("A");
  SurfaceRecord* b = surface_find("B");
  // The lines cross at (50, 50), where A is 10 and B is 1. The result needs a single vertex there
  // with the sum 11, not one vertex for each line.
  surface_math(kOpAdd, 2, a, b, 0, 1.0);
  const SurfaceRecord& w = g_engine.working;
  int at_crossing = 0;
  for (int i = 0; i < w.nvertices; ++i)
    if (std::fabs(w.points[i].x - 50) < 1e-9 && std::fabs(w.points[i].y - 50) < 1e-9) {
      ++at_crossing;
      EXPECT_NEAR(w.points[i].z, 11, 1e-9);
    }
  EXPECT_EQ(at_crossing, 1);
  EXPECT_NE(console.find("Finding new intersections"), std::string::npos);
}

TEST_F(SurfaceMathTest, MergeKeepsEachSharedPositionOnceWithTheFirstElevation) {
  SurfaceRecord* a = make("A", {{0, 0, 1}, {10, 0, 1}, {0, 10, 1}, {10, 10, 1}});
  SurfaceRecord* b = make("B", {{10, 10, 9}, {20, 10, 9}, {10, 20, 9}, {20, 20, 9}});
  surface_math(kOpMerge, 2, a, b, 0, 1.0);
  const SurfaceRecord& w = g_engine.working;
  // Four and four points with (10, 10) in common make 7. The shared point keeps the 1 of the first
  // surface, not the 9 of the second, and the result is left without a TIN.
  EXPECT_EQ(w.nvertices, 7);
  EXPECT_EQ(w.tin_index, nullptr);
  EXPECT_TRUE(w.flags & SF_MODIFIED);
  int shared = 0;
  for (int i = 0; i < w.nvertices; ++i)
    if (w.points[i].x == 10 && w.points[i].y == 10) {
      ++shared;
      EXPECT_EQ(w.points[i].z, 1);
    }
  EXPECT_EQ(shared, 1);
  console.clear();
  // A merge without a second surface stops with a message, and the 7 points of the earlier merge
  // stay in place.
  surface_math(kOpMerge, 2, a, nullptr, 0, 1.0);
  EXPECT_NE(console.find("No second surface specified"), std::string::npos);
  EXPECT_EQ(g_engine.working.nvertices, 7);
}

TEST_F(SurfaceMathTest, MergeOutOfMemoryLeavesTheWorkingSurfaceUntouched) {
  if (!alloc_failure_available()) GTEST_SKIP() << "allocator cannot be replaced in this build";
  // Each input has 40 004 points, about 0.96 MB at three doubles a point, and the two together
  // need about 1.9 MB. Only the joined array is therefore larger than the 1 << 20 given to the
  // failure hook.
  SurfaceRecord* a = make("A", plane(40000, 0, 0, 1, 14));
  SurfaceRecord* b = make("B", plane(40000, 0, 0, 2, 15));
  setPoints({{0, 0, 5}, {1, 0, 5}, {0, 1, 5}});
  alloc_fail_next(AllocKind::Realloc, 1 << 20);
  surface_math(kOpMerge, 2, a, b, 0, 1.0);
  // Without this check the test could pass when no allocation had failed at all.
  EXPECT_TRUE(alloc_failure_happened());
  EXPECT_EQ(g_engine.working.nvertices, 3);
  EXPECT_EQ(g_engine.working.points[0].z, 5);
  EXPECT_NE(console.find("Insufficient memory"), std::string::npos);
}

TEST_F(SurfaceMathTest, SpliceAddsTheSecondSurfaceOnlyOutsideTheFirstOutline) {
  SurfaceRecord* a = make("A", {{0, 0, 1}, {10, 0, 1}, {0, 10, 1}, {10, 10, 1}, {5, 5, 1}});
  // Inside only: nothing is added.
  SurfaceRecord* inner = make("IN", {{2, 2, 7}, {8, 2, 7}, {5, 8, 7}});
  surface_math(kOpSplice, 2, a, inner, 0, 1.0);
  EXPECT_EQ(g_engine.working.nvertices, 5);
  EXPECT_EQ(g_engine.working.tin_index, nullptr);
  // A line crossing the outline twice leaves two outside pieces ending on the outline.
  make("B", {{-10, -10, 3}, {20, -10, 3}, {-10, 20, 3}, {20, 20, 3}, {10, 10, 3}});
  breakLines("B", {{{-5, 5, 3}, {15, 5, 3}}});
  SurfaceRecord* b = surface_find("B");
  // The line at y = 5 runs from x = -5 to 15 and meets the square at x = 0 and x = 10. What
  // remains is -5 to 0 and 10 to 15: two break lines, each with an end on the outline.
  surface_math(kOpSplice, 2, a, b, 0, 1.0);
  const SurfaceRecord& w = g_engine.working;
  EXPECT_EQ(w.nbrk_lines, 2);
  int on_outline = 0, dup = 0;
  for (int i = 0; i < w.nvertices; ++i) {
    if ((w.points[i].x == 0 || w.points[i].x == 10) && w.points[i].y == 5) ++on_outline;
    if (w.points[i].x == 10 && w.points[i].y == 10) ++dup;
    // Strictly inside the square only the first surface's own centre point may appear. Points on
    // the outline are allowed, since the cut lines end there.
    EXPECT_FALSE(w.points[i].x > 0 && w.points[i].x < 10 && w.points[i].y > 0 && w.points[i].y < 10 &&
                 !(w.points[i].x == 5 && w.points[i].y == 5));
  }
  EXPECT_EQ(on_outline, 2);
  EXPECT_EQ(dup, 1);  // the second's point at a first-surface corner is not added
  // The splice must not leave an outline behind in the engine's shared boundary.
  EXPECT_EQ(g_engine.boundary.vertices, nullptr);
}

TEST_F(SurfaceMathTest, TriangulatedGridCopyOutOfMemoryLeavesNoPartAndNoFlag) {
  if (!alloc_failure_available()) GTEST_SKIP() << "allocator cannot be replaced in this build";
  SurfaceRecord* s = setPoints(plane(200, 0.1, 0.1, 0, 16));
  tin_triangulate();
  g_engine.derivative_order = 0;
  g_engine.grid_size_x = g_engine.grid_size_y = 0.4;  // about 62 000 nodes
  alloc_fail_next(AllocKind::Malloc, 1 << 20);
  tgrid_make_part();
  EXPECT_TRUE(alloc_failure_happened());
  EXPECT_EQ(s->part1, nullptr);
  EXPECT_FALSE(s->flags & SF_TGRID);
  // The failed call must still hand back s as the current surface, because the retry below works
  // on whatever is current.
  EXPECT_EQ(g_engine.current, s);
  // The same call now succeeds, which shows that the failed attempt left nothing behind that
  // blocks a second one.
  tgrid_make_part();
  EXPECT_NE(s->part1, nullptr);
  EXPECT_TRUE(s->flags & SF_TGRID);
}

}  // namespace
