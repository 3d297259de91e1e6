// Volumes against exact clipping with GEOS (through GDAL's OGR, tests/peers/volume_clip.py): the
// top surface's triangles cut at the level and by the area polygon, the linear height integrated
// over each piece. Level, elevation and area volumes are exact by method; the volume between two
// triangulated surfaces is not (the difference surface is triangulated from both vertex sets),
// and its error against the exact overlay is pinned here.
#include "surface/api/kv.h"
#include "surface/tin/tests/EngineFixture.h"
#include "testing/PeerTool.h"
#include "testing/Require.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kX0 = 512000, kY0 = 4213000;

struct Volumes {
  double positive = 0, negative = 0, plan = 0;
};

class VolumePeerTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    kvClearManager();
    TW_REQUIRE_PYTHON("osgeo.ogr", "python3-gdal");
  }
  void TearDown() override {
    kvClearManager();
    kvVolAreaResetVertexList();
    EngineTest::TearDown();
  }
  // n random points over [0, 100]^2 and its corners, at projected coordinates.
  static void addRandom(const char* name, int n, unsigned seed, const std::function<double(double, double)>& f) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 100);
    kvAddListStart(name);
    for (auto [x, y] : {std::pair<double, double>{0, 0}, {100, 0}, {100, 100}, {0, 100}})
      kvAddListPnt(kX0 + x, kY0 + y, f(x, y));
    for (int k = 0; k < n; ++k) {
      const double x = u(rng), y = u(rng);
      kvAddListPnt(kX0 + x, kY0 + y, f(x, y));
    }
    kvAddListEnd();
  }
  // The triangles of a surface's triangulation, one line each.
  static std::string triangles(const char* key, const char* name) {
    const SurfaceRecord* s = surface_find(name);
    EXPECT_NE(nullptr, s);
    if (!s || !s->tin_index) return {};
    std::ostringstream out;
    out.precision(17);
    int n = 0;
    std::ostringstream body;
    body.precision(17);
    for (int i = 0; i < s->nvertices; ++i)
      for (int p = run_begin(s, i) + 1; p < run_end(s, i); ++p, ++n)
        for (const RPOINT* q : {&s->points[i], &s->points[s->tin_neighbours[p - 1]], &s->points[s->tin_neighbours[p]]})
          body << q->x << ' ' << q->y << ' ' << q->z << (q == &s->points[s->tin_neighbours[p]] ? "\n" : " ");
    out << key << ' ' << n << '\n' << body.str();
    return out.str();
  }
  static Volumes exact(const std::string& text) {
    const std::string path = test_temp_path("volume_case.txt");
    std::ofstream(path) << text;
    const std::string out = tw::testing::RunTool("/usr/bin/python3 " TW_SURFACE_PEERS_DIR "/volume_clip.py " + path);
    Volumes v;
    std::istringstream in(out);
    EXPECT_TRUE(in >> v.positive >> v.negative >> v.plan) << out;
    return v;
  }
  static std::string polygon(const std::vector<std::pair<double, double>>& p) {
    std::ostringstream out;
    out.precision(17);
    out << "P " << p.size() << '\n';
    for (auto [x, y] : p) out << kX0 + x << ' ' << kY0 + y << '\n';
    return out.str();
  }
  static Volumes ours(int result, const double v[5]) {
    EXPECT_EQ(1, result);
    return {v[0], v[1], v[4]};
  }
  static double rel(double want, double got) { return std::fabs(want - got) / std::fmax(std::fabs(want), 1.0); }
};

double terrain(double x, double y) { return 50 + 8 * std::sin(x / 13) + 6 * std::cos(y / 17) + 0.05 * x; }

TEST_F(VolumePeerTest, LevelElevationAndAreaAreExact) {
  addRandom("TOP", 400, 7, terrain);
  // A ring that is not convex, and one run clockwise with two vertices off the surface.
  const std::vector<std::pair<double, double>> rings[2] = {
      {{10, 5}, {85, 12}, {70, 40}, {95, 88}, {40, 70}, {8, 95}},
      {{50, 2}, {120, 60}, {60, 30}, {50, 90}, {-20, 50}, {30, 45}}};
  double v[5];
  struct Case {
    const char* name;
    double elevation;
    int ring;  // -1: the whole surface
  };
  const Case cases[] = {
      {"level 0", 0.0, -1},
      {"elevation through the terrain", 50.0, -1},
      {"area, elevation through the terrain", 50.0, 0},
      {"area, level 0", 0.0, 0},
      {"clockwise area partly off the surface", 50.0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int result;
    const bool with_area = c.ring >= 0;
    if (with_area) {
      kvVolAreaResetVertexList();
      kvVolAreaStart("TOP", "", c.elevation);
      for (auto [x, y] : rings[c.ring]) kvVolAreaAddVertex(kY0 + y, kX0 + x, 0);
      result = kvVolAreaEnd(&v[0], &v[1], &v[2], &v[3], &v[4]);
    } else {
      result = kvVolSurface("TOP", "", c.elevation, &v[0], &v[1], &v[2], &v[3], &v[4]);
    }
    const Volumes got = ours(result, v);
    // The top surface's own triangles, clipped at the elevation and by the area.
    std::ostringstream text;
    text << triangles("T", "TOP") << "L " << c.elevation << '\n' << (with_area ? polygon(rings[c.ring]) : "");
    const Volumes want = exact(text.str());
    EXPECT_LT(rel(want.positive, got.positive), 1e-9) << want.positive << " " << got.positive;
    EXPECT_LT(rel(want.negative, got.negative), 1e-9) << want.negative << " " << got.negative;
    // Plan areas of whole triangles are summed in single precision.
    EXPECT_LT(rel(want.plan, got.plan), 1e-6) << want.plan << " " << got.plan;
    // The volume surface left in "." carries the differences. Without a boundary it is the top
    // surface triangle for triangle. With one, the boundary's break lines re-triangulate it, and
    // where that turns an edge its shape differs from the top surface's: the reason the areas are
    // summed on the surface before the boundary goes in.
    std::ostringstream left;
    left << triangles("T", ".") << "L 0\n" << (with_area ? polygon(rings[c.ring]) : "");
    const Volumes refined = exact(left.str());
    const double shape = std::fmax(rel(want.positive, refined.positive), rel(want.negative, refined.negative));
    std::printf("%s: positive %.12g, negative %.12g (exactly %.12g, %.12g); on the surface left in \".\" %.3g off\n",
                c.name, got.positive, got.negative, want.positive, want.negative, shape);
    if (!with_area) EXPECT_LT(shape, 1e-9);
  }
}

TEST_F(VolumePeerTest, PlanesCheckTheHarnessAgainstClosedForms) {
  // Two planes on different vertex sets: their difference is linear everywhere, so the exact
  // overlay, our difference surface and the closed form all agree. 3 + 0.02 x - 0.01 y over the
  // square: mean 3 + 1 - 0.5.
  addRandom("UPPER", 150, 11, [](double x, double y) { return 10 + 0.05 * x + 0.02 * y; });
  addRandom("LOWER", 170, 12, [](double x, double y) { return 7 + 0.03 * x + 0.03 * y; });
  double v[5];
  const Volumes got = ours(kvVolSurface("UPPER", "LOWER", 0, &v[0], &v[1], &v[2], &v[3], &v[4]), v);
  const Volumes want = exact(triangles("T", "UPPER") + triangles("B", "LOWER"));
  EXPECT_NEAR(35000, want.positive, 1e-9 * 35000);
  EXPECT_NEAR(0, want.negative, 1e-9);
  EXPECT_NEAR(10000, want.plan, 1e-9 * 10000);
  EXPECT_NEAR(35000, got.positive, 1e-9 * 35000);
  EXPECT_EQ(0, got.negative);
  // A plane over a polygon: the polygon's area times the plane's height at its centroid.
  kvVolAreaStart("LOWER", "", 0.0);
  const std::vector<std::pair<double, double>> pent = {{10, 10}, {80, 15}, {90, 70}, {45, 90}, {5, 60}};
  double a = 0, cx = 0, cy = 0;
  for (size_t k = 0; k < pent.size(); ++k) {
    auto [x1, y1] = pent[k];
    auto [x2, y2] = pent[(k + 1) % pent.size()];
    const double w = x1 * y2 - x2 * y1;
    a += w / 2;
    cx += (x1 + x2) * w / 6;
    cy += (y1 + y2) * w / 6;
  }
  const double closed = a * (7 + 0.03 * cx / a + 0.03 * cy / a);
  const Volumes harness = exact(triangles("T", "LOWER") + polygon(pent));
  EXPECT_NEAR(closed, harness.positive, 1e-9 * closed);
  EXPECT_NEAR(a, harness.plan, 1e-9 * a);
}

// The volume between two triangulated surfaces on different vertex sets, against the exact
// overlay of their triangles: the difference surface carries only the vertices of both, so its
// triangles do not follow the other surface's edges. The relative error of the net volume is
// pinned on two terrains.
TEST_F(VolumePeerTest, SurfaceToSurfaceErrorAgainstExactOverlay) {
  struct Case {
    const char* name;
    int n1, n2;
    std::function<double(double, double)> lower;
    double limit;      // relative error of positive and negative volume against the overlay
    double net_limit;  // error of the net volume relative to the total (positive - negative)
  };
  const Case cases[] = {
      {"smooth terrain over a tilted plane", 400, 300, [](double x, double y) { return 45 + 0.08 * x + 0.02 * y; },
       4e-3, 2e-3},
      {"smooth terrain over rolling ground", 400, 300,
       [](double x, double y) { return 50 + 5 * std::cos(x / 11) * std::sin(y / 9); }, 5e-3, 1e-4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kvClearManager();
    addRandom("TOP", c.n1, 21, terrain);
    addRandom("BASE", c.n2, 22, c.lower);
    double v[5];
    const Volumes got = ours(kvVolSurface("TOP", "BASE", 0, &v[0], &v[1], &v[2], &v[3], &v[4]), v);
    const Volumes want = exact(triangles("T", "TOP") + triangles("B", "BASE"));
    const double net_error = std::fabs((got.positive + got.negative) - (want.positive + want.negative)) /
                             std::fabs(want.positive - want.negative);
    std::printf("%s: positive %.9g (exact %.9g), negative %.9g (exact %.9g); net error %.3g of the total\n", c.name,
                got.positive, want.positive, got.negative, want.negative, net_error);
    EXPECT_LT(rel(want.positive, got.positive), c.limit);
    EXPECT_LT(rel(want.negative, got.negative), c.limit);
    EXPECT_LT(net_error, c.net_limit);
    EXPECT_LT(rel(want.plan, got.plan), 1e-6);
  }
}

}  // namespace
