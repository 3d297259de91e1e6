// Prism volumes and their sums over a triangulated difference surface, against volumes worked
// out by hand for linear surfaces (where the prism method is exact).
#include "surface/contour/Volume.h"
#include "surface/engine/Housekeeping.h"
#include "surface/tin/Triangulate.h"
#include "surface/tin/tests/EngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

struct PrismCase {
  const char* name;
  RPOINT p[3];
  int signed_flag;
  double positive, negative;
};

TEST(Volume, PrismTable) {
  const double big = 5e5, bigy = 6e6;
  const PrismCase cases[] = {
      {"level 1, counter-clockwise", {{0, 0, 1}, {2, 0, 1}, {0, 2, 1}}, 0, 2, 0},
      {"level 1, counter-clockwise, signed", {{0, 0, 1}, {2, 0, 1}, {0, 2, 1}}, 1, 2, 0},
      {"level 1, clockwise", {{0, 0, 1}, {0, 2, 1}, {2, 0, 1}}, 0, 2, 0},
      {"level 1, clockwise, signed", {{0, 0, 1}, {0, 2, 1}, {2, 0, 1}}, 1, 0, -2},
      // Cut at two thirds of the two edges from the first point: a 4/9 part of mean height 2/3;
      // the net volume is 0.
      {"2, -1, -1 split in three", {{0, 0, 2}, {2, 0, -1}, {0, 2, -1}}, 1, 16.0 / 27, -16.0 / 27},
      {"2, -1, -1 clockwise", {{0, 0, 2}, {0, 2, -1}, {2, 0, -1}}, 0, 16.0 / 27, -16.0 / 27},
      {"1, -1, 0 split in two", {{0, 0, 1}, {2, 0, -1}, {0, 2, 0}}, 0, 1.0 / 3, -1.0 / 3},
      {"0, 0, 0", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, 1, 0, 0},
      {"0, 2, 3 touching", {{0, 0, 0}, {2, 0, 2}, {0, 2, 3}}, 1, 10.0 / 3, 0},
      {"points on one line", {{0, 0, 5}, {1, 1, 5}, {3, 3, 5}}, 1, 0, 0},
      {"coinciding points", {{1, 1, 5}, {1, 1, 5}, {2, 0, 5}}, 0, 0, 0},
      // A sliver far from the origin: plan area 0.5 * 200 * 0.001, mean height 2.
      {"sliver at projected coordinates",
       {{big, bigy, 1}, {big + 200, bigy, 2}, {big + 100, bigy + 0.001, 3}},
       1,
       0.2,
       0},
  };
  for (const PrismCase& c : cases) {
    SCOPED_TRACE(c.name);
    double pos = -7, neg = -7;
    const double net = vol_prism(&c.p[0], &c.p[1], &c.p[2], &pos, &neg, c.signed_flag);
    // 1e-6 relative: the sliver's 0.001 m is held to about 1e-9 m at 6e6.
    EXPECT_NEAR(c.positive, pos, 1e-6 * std::fabs(c.positive) + 1e-12);
    EXPECT_NEAR(c.negative, neg, 1e-6 * std::fabs(c.negative) + 1e-12);
    EXPECT_DOUBLE_EQ(pos + neg, net);
    EXPECT_GE(pos, 0);
    EXPECT_LE(neg, 0);
  }
}

// Every sign pattern that crosses the level: the triangle count, each part wholly on one side,
// and the parts covering the triangle's plan area.
TEST(Volume, SplitCoversTriangleOnOneSideEach) {
  const double vals[3] = {1.5, -0.5, 0.0};
  for (double z1 : vals)
    for (double z2 : vals)
      for (double z3 : vals) {
        SCOPED_TRACE(testing::Message() << z1 << " " << z2 << " " << z3);
        const RPOINT a{0, 0, z1}, b{3, 0, z2}, c{1, 2, z3};
        RPOINT out[9];
        const int n = vol_split_triangle(&a, &b, &c, out);
        const bool crosses = std::fmax(z1, std::fmax(z2, z3)) > 0 && std::fmin(z1, std::fmin(z2, z3)) < 0;
        const int zeros = (z1 == 0) + (z2 == 0) + (z3 == 0);
        EXPECT_EQ(crosses ? (zeros ? 2 : 3) : 0, n);
        if (!n) continue;
        double area = 0;
        for (int k = 0; k < n; ++k) {
          const RPOINT* t = out + 3 * k;
          EXPECT_TRUE((t[0].z >= 0 && t[1].z >= 0 && t[2].z >= 0) || (t[0].z <= 0 && t[1].z <= 0 && t[2].z <= 0));
          area += std::fabs((t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y)) * 0.5;
        }
        EXPECT_NEAR(3.0, area, 1e-12);
      }
}

TEST(Volume, CellAsTwoTriangles) {
  double pos, neg;
  // Unit cell of the plane z = x + y + 1, corners around the cell: exact volume 2.
  const RPOINT c1{0, 0, 1}, c2{1, 0, 2}, c3{1, 1, 3}, c4{0, 1, 2};
  EXPECT_NEAR(2.0, vol_triangle(&c1, &c2, &c3, &c4, &pos, &neg), 1e-12);
  EXPECT_NEAR(2.0, pos, 1e-12);
  EXPECT_EQ(0.0, neg);
  // The fourth corner equal to the third: the triangle alone (plan area 0.5, mean height 2).
  const RPOINT same = c3;
  EXPECT_NEAR(1.0, vol_triangle(&c1, &c2, &c3, &same, &pos, &neg), 1e-12);
  // The fourth point as far from p1 as from p2: p1 counts as the farthest, giving (p2, p4, p3)
  // (1 + 0.25 * 3) rather than (p4, p1, p3) (1 + 0.25 * 8 / 3).
  const RPOINT q1{0, 0, 1}, q2{2, 0, 2}, q3{1, 0.5, 3}, q4{1, 1, 4};
  EXPECT_NEAR(1.75, vol_triangle(&q1, &q2, &q3, &q4, &pos, &neg), 1e-12);
  // A cell crossing the level: z = x - 0.5 over the unit cell, 1/8 above and 1/8 below.
  const RPOINT x1{0, 0, -0.5}, x2{1, 0, 0.5}, x3{1, 1, 0.5}, x4{0, 1, -0.5};
  EXPECT_NEAR(0.0, vol_triangle(&x1, &x2, &x3, &x4, &pos, &neg), 1e-12);
  EXPECT_NEAR(0.125, pos, 1e-12);
  EXPECT_NEAR(-0.125, neg, 1e-12);
}

TEST(Volume, PlanAreaIgnoresOrientationAndHeight) {
  const RPOINT a{0, 0, 4}, b{4, 0, -2}, c{1, 3, 9};
  EXPECT_DOUBLE_EQ(6.0, tri_plan_area(&a, &b, &c));
  EXPECT_DOUBLE_EQ(6.0, tri_plan_area(&a, &c, &b));
  RPOINT centre;
  EXPECT_EQ(0, tri_centroid(&a, &b, &c, &centre));
  EXPECT_DOUBLE_EQ(5.0 / 3, centre.x);
  EXPECT_DOUBLE_EQ(11.0 / 3, centre.z);
}

class VolumeSumTest : public EngineTest {
 protected:
  // A TIN of the function f on the grid nodes xs × ys, made the current surface.
  SurfaceRecord* tin(const std::vector<double>& xs, const std::vector<double>& ys,
                     const std::function<double(double, double)>& f) {
    std::vector<RPOINT> pts;
    for (double x : xs)
      for (double y : ys) pts.push_back({x, y, f(x, y)});
    return tinOf(pts);
  }
  SurfaceRecord* tinOf(const std::vector<RPOINT>& pts) {
    SurfaceRecord* s = setPoints(pts);
    tin_triangulate();
    EXPECT_NE(nullptr, s->tin_index);
    return s;
  }
  static std::vector<double> steps(double from, double to, int n) {
    std::vector<double> v;
    for (int k = 0; k <= n; ++k) v.push_back(from + (to - from) * k / n);
    return v;
  }
  // Whole-surface results.
  VolumeResults whole(const SurfaceRecord* s, double area_factor = 1.0) {
    AreaTotals totals[2] = {};
    EXPECT_EQ(1, vol_sum_triangles(s, totals, nullptr, 0));
    VolumeResults r{};
    vol_results(totals, 0, area_factor, &r);
    return r;
  }
  struct Rect {
    double x0, y0, x1, y1;
  };
  // Results over rectangular areas; `rest` receives the remainder record.
  VolumeResults areas(const SurfaceRecord* s, const std::vector<Rect>& rects, AreaTotals* rest = nullptr) {
    const int n = int(rects.size());
    std::vector<AreaTotals> totals(size_t(n) + 2);
    std::vector<std::vector<BoundaryVertex>> verts;
    std::vector<BoundaryPolygon> polys;
    for (int k = 0; k < n; ++k) {
      const Rect& r = rects[size_t(k)];
      verts.push_back({{r.x0, r.y0, 0}, {r.x1, r.y0, 0}, {r.x1, r.y1, 0}, {r.x0, r.y1, 0}});
      totals[size_t(k)] = {k + 1, 0, 0, 0, r.x0, r.y0, r.x1, r.y1};
    }
    for (auto& v : verts) polys.push_back({int32_t(v.size()), 1, v.data()});
    EXPECT_EQ(1, vol_sum_triangles(s, totals.data(), polys.data(), n));
    if (rest) *rest = totals[size_t(n)];
    VolumeResults r{};
    vol_results(totals.data(), n, 1.0, &r);
    return r;
  }
  // Volumes are exact for these linear surfaces; plan areas are summed from single-precision
  // triangle areas.
  static void expectResults(const VolumeResults& want, const VolumeResults& got) {
    EXPECT_NEAR(want.positive, got.positive, 1e-9);
    EXPECT_NEAR(want.negative, got.negative, 1e-9);
    EXPECT_NEAR(want.net, got.net, 1e-9);
    EXPECT_NEAR(want.average, got.average, 1e-6 * std::fabs(want.average) + 1e-12);
    EXPECT_NEAR(want.plan_area, got.plan_area, 1e-6 * want.plan_area + 1e-12);
  }
};

TEST_F(VolumeSumTest, WholeSurfaceAgainstAnalyticVolumes) {
  struct Case {
    const char* name;
    std::vector<double> xs, ys;
    std::function<double(double, double)> f;
    double area_factor;
    VolumeResults want;
  };
  const Case cases[] = {
      // A plane 1.0 above the level over a plan area of 100.
      {"plane against plane",
       steps(0, 10, 4),
       steps(0, 10, 5),
       [](double, double) { return 1.0; },
       0.25,
       {100, 0, 100, 1, 25}},
      // Cut and fill across an uneven grid: z = x over [-1, 1] x [0, 2].
      {"cut and fill",
       {-1, -0.35, 0.2, 0.7, 1},
       {0, 0.6, 2},
       [](double x, double) { return x; },
       1.0,
       {1, -1, 0, 0, 4}},
      // A tilted plane wholly below the level: z = -(2 + x + 3y) over [0, 4] x [0, 2].
      {"fill only",
       steps(0, 4, 3),
       steps(0, 2, 3),
       [](double x, double y) { return -(2 + x + 3 * y); },
       1.0,
       {0, -56, -56, -7, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectResults(c.want, whole(tin(c.xs, c.ys, c.f), c.area_factor));
  }
}

TEST_F(VolumeSumTest, PyramidAgainstFlatSurface) {
  // Square base [-1, 1]^2, apex 3 high: a third of base times height.
  const SurfaceRecord* s = tinOf({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {0, 0, 3}});
  expectResults({4, 0, 4, 1, 4}, whole(s));
}

TEST_F(VolumeSumTest, GroundWhereSurfacesMeetCountsTowardsPlanArea) {
  // z = max(0, x - 5) on whole cells: 125 over the half x > 5, 0 over the other half, so the
  // average height runs over all 100, not the 50 where the volume lies.
  const SurfaceRecord* s = tin(steps(0, 10, 10), steps(0, 10, 2), [](double x, double) { return std::fmax(0, x - 5); });
  expectResults({125, 0, 125, 1.25, 100}, whole(s));
  // Surfaces that coincide everywhere: no volume, the full plan area and an average of 0.
  const SurfaceRecord* flat = tin(steps(0, 10, 2), steps(0, 10, 2), [](double, double) { return 0.0; });
  const VolumeResults r = whole(flat);
  expectResults({0, 0, 0, 0, 100}, r);
  expectResults({0, 0, 0, 0, 100}, areas(flat, {{0, 0, 10, 10}}));
}

TEST_F(VolumeSumTest, AreaTotalsWithoutGroundOutside) {
  // The boundary encloses the whole surface, so nothing is left outside: the area's sums are
  // still the results.
  const SurfaceRecord* s = tin(steps(0, 10, 5), steps(0, 10, 5), [](double, double) { return 1.0; });
  AreaTotals rest{};
  expectResults({100, 0, 100, 1, 100}, areas(s, {{-1, -1, 11, 11}}, &rest));
  EXPECT_EQ(0.0, rest.positive);
  EXPECT_EQ(0.0, rest.plan_area);
}

TEST_F(VolumeSumTest, AreasTakeTrianglesByCentroid) {
  // z = x - 4 on whole cells of width 2; two areas on cell lines, the rest outside.
  const SurfaceRecord* s = tin(steps(0, 10, 5), steps(0, 10, 5), [](double x, double) { return x - 4; });
  AreaTotals rest{};
  // [0, 4] x [0, 10]: all below, -80. [4, 6] x [0, 4]: +8. Remainder [4,6]x[4,10] and x > 6.
  const VolumeResults r = areas(s, {{0, 0, 4, 10}, {4, 0, 6, 4}}, &rest);
  expectResults({8, -80, -72, -72.0 / 48, 48}, r);
  EXPECT_NEAR(12 + 160, rest.positive, 1e-9);
  EXPECT_NEAR(52, rest.plan_area, 1e-9);
  // The overall record's polygon state is handed back unchanged.
  EXPECT_EQ(nullptr, g_engine.boundary.vertices);
}

TEST_F(VolumeSumTest, AreaBesideTheSurfaceGivesZeroWithoutNaN) {
  const SurfaceRecord* s = tin(steps(0, 10, 2), steps(0, 10, 2), [](double, double) { return 3.0; });
  const VolumeResults r = areas(s, {{20, 20, 30, 30}});
  expectResults({0, 0, 0, 0, 0}, r);
  EXPECT_FALSE(std::isnan(r.average));
}

TEST_F(VolumeSumTest, FilteredTrianglesAreLeftOut) {
  SurfaceRecord* s = tin(steps(0, 10, 1), steps(0, 10, 1), [](double, double) { return 1.0; });
  ASSERT_EQ(0, triangle_list_build(s));
  s->flags |= SF_TRIANGLES;
  ASSERT_EQ(2, s->ntriangles);
  s->triangles[0].tri_flags |= TF_OUTSIDE;
  expectResults({50, 0, 50, 1, 50}, whole(s));
}

TEST_F(VolumeSumTest, TooBigPrismIsReportedAndCounted) {
  const SurfaceRecord* s = tinOf({{0, 0, 1e21}, {2, 0, 1e21}, {0, 2, 1e21}});
  const VolumeResults r = whole(s);
  EXPECT_DOUBLE_EQ(2e21, r.positive);
  EXPECT_NE(std::string::npos, console.find("Too Big"));
}

}  // namespace
