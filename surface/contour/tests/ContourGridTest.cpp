// Contouring on the rectangular grid and the contour driver, read back from the DXF form, and
// checked against gdal_contour on the same grid.
#include "surface/contour/ContourGrid.h"
#include "surface/contour/ContourOutput.h"
#include "surface/contour/ContourTin.h"
#include "surface/tin/Grid.h"
#include "surface/contour/tests/ContourCapture.h"
#include "surface/tin/tests/EngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

class ContourGridTest : public EngineTest {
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
  // Makes the working surface a grid of (nx+1) x (ny+1) nodes, row by row from the lowest.
  SurfaceRecord* grid(int nx, int ny, double x0, double y0, double d, const std::vector<float>& z) {
    SurfaceRecord* s = &g_engine.working;
    surface_free(s);
    s->nx = nx, s->ny = ny, s->grid_dx = s->grid_dy = d;
    s->grid = static_cast<float*>(std::malloc(z.size() * sizeof(float)));
    std::memcpy(s->grid, z.data(), z.size() * sizeof(float));
    float lo = INFINITY, hi = -INFINITY;
    for (float v : z)
      if (!grid_is_no_data(v)) lo = std::min(lo, v), hi = std::max(hi, v);
    s->grid_min = {x0, y0, lo};
    s->grid_max = {x0 + nx * d, y0 + ny * d, hi};
    g_engine.current = s;
    return s;
  }
  std::vector<Pline> run(double interval, int model = 1, int closing = 0) {
    return CaptureContours(interval, [&] { contour_current(closing, model); });
  }
  static std::vector<double> levels(const std::vector<Pline>& plines) {
    std::vector<double> l;
    for (const Pline& p : plines)
      if (l.empty() || l.back() != p.level) l.push_back(p.level);
    return l;
  }
  // The no-data marker of grid nodes (bit pattern 0xFF000000).
  static float no_data() {
    uint32_t bits = 0xFF000000u;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  const float nd = no_data();
};

TEST_F(ContourGridTest, CellCases) {
  struct Case {
    const char* name;
    int nx, ny;
    std::vector<float> z;
    double level;
    std::vector<std::vector<std::pair<double, double>>> plines;  // as written, closing repeat included
  };
  const Case cases[] = {
      {"single cell, LL below: bottom edge to left edge", 1, 1, {0, 2, 2, 2}, 1, {{{0.5, 0}, {0, 0.5}}}},
      {"peak: four vertices, higher ground on the right, closed",
       2,
       2,
       {0, 0, 0, 0, 2, 0, 0, 0, 0},
       1,
       {{{1, 0.5}, {0.5, 1}, {1, 1.5}, {1.5, 1}, {1, 0.5}}}},
      {"all nodes at or above the level: none", 1, 1, {1, 1, 2, 2}, 1, {}},
      {"saddle code 6 with f = 0 joins LL and UR", 1, 1, {2, 0, 0, 2}, 1, {{{0, 0.5}, {0.5, 1}}, {{1, 0.5}, {0.5, 0}}}},
      {"saddle code 9 with f = 0 joins LL and UR", 1, 1, {0, 2, 2, 0}, 1, {{{0.5, 1}, {0, 0.5}}, {{0.5, 0}, {1, 0.5}}}},
      {"undefined corner ends the contour open", 2, 1, {0, 2, 2, 0, 0, nd}, 1, {{{0.5, 0}, {1, 0.5}}}},
  };
  for (const Case& c : cases) {
    grid(c.nx, c.ny, 0, 0, 1, c.z);
    std::vector<Pline> out = run(c.level);
    std::vector<std::vector<std::pair<double, double>>> got;
    for (const Pline& p : out) {
      if (p.level != c.level) continue;
      got.emplace_back();
      for (const RPOINT& v : p.v) got.back().push_back({v.x, v.y});
    }
    EXPECT_EQ(c.plines, got) << c.name;
  }
}

// A code-6 cell standing lower than its outside neighbours (f < 0) joins its below-level
// corners: the pieces cut off the above-level corners LL and UR.
TEST_F(ContourGridTest, SaddleJoinsFollowTheNeighbours) {
  // 3 x 3 cells; the centre cell's corners: LL 2, LR 0, UL 0, UR 2; all outside nodes 3.
  const std::vector<float> z = {3, 3, 3, 3, 3, 2, 0, 3, 3, 0, 2, 3, 3, 3, 3, 3};
  grid(3, 3, 0, 0, 1, z);
  std::vector<Pline> out = run(1);
  std::erase_if(out, [](const Pline& p) { return p.level != 1; });
  // Joined below corners: one contour around LR and UL together.
  ASSERT_EQ(1u, out.size());
  EXPECT_EQ(out[0].v.front().x, out[0].v.back().x);
  std::vector<float> high = z;
  for (float& v : high)
    if (v == 3) v = -3;  // now the cell stands above its surroundings: f > 0, code 6 keeps LL-UR joined
  grid(3, 3, 0, 0, 1, high);
  out = run(1);
  std::erase_if(out, [](const Pline& p) { return p.level != 1; });
  EXPECT_EQ(1u, out.size());
}

// In closing mode an open contour is closed along the grid boundary on its high side.
TEST_F(ContourGridTest, ClosingModeFollowsTheBoundary) {
  std::vector<float> z;
  for (int j = 0; j <= 3; ++j)
    for (int i = 0; i <= 4; ++i) z.push_back(float(i));
  grid(4, 3, 0, 0, 1, z);
  std::vector<Pline> out = run(1.5, 1, 1);
  std::erase_if(out, [](const Pline& p) { return p.level != 1.5; });
  ASSERT_EQ(1u, out.size());
  std::vector<std::pair<double, double>> got;
  for (const RPOINT& v : out[0].v) got.push_back({v.x, v.y});
  const std::vector<std::pair<double, double>> want = {{1.5, 0}, {1.5, 1}, {1.5, 2}, {1.5, 3},
                                                       {4, 3},   {4, 0},   {2, 0},   {1.5, 0}};
  EXPECT_EQ(want, got);
}

TEST_F(ContourGridTest, DriverLevelsAndModels) {
  struct Case {
    float low, high;
    double interval;
    double first, step, last;
  };
  const Case cases[] = {{100.0f, 137.0f, 0, 100, 2.5, 135}, {-12.3f, 8.0f, 5, -10, 5, 5}};
  for (const Case& c : cases) {
    // A ramp in x on 40 cells, so every level in range crosses the grid.
    std::vector<float> z;
    for (int j = 0; j <= 1; ++j)
      for (int i = 0; i <= 40; ++i) z.push_back(c.low + (c.high - c.low) * float(i) / 40);
    grid(40, 1, 0, 0, 1, z);
    std::vector<double> want;
    for (double l = c.first; l <= c.last + 1e-9; l += c.step) want.push_back(l);
    std::vector<double> got = levels(run(c.interval));
    if (c.first == c.low) got.insert(got.begin(), c.low);  // the lowest level is traced but crosses nothing
    EXPECT_EQ(want, got) << c.low;
    EXPECT_EQ(c.interval, g_engine.contour_interval);
  }
  // A model switch of 5 is automatic and written back as 3; no break lines: the grid.
  g_engine.tin_or_tgrid = 0;
  grid(1, 1, 0, 0, 1, {0, 2, 2, 2});
  std::vector<Pline> out = run(1, 5);
  std::erase_if(out, [](const Pline& p) { return p.level != 1; });
  EXPECT_EQ(3, g_engine.tin_or_tgrid);
  EXPECT_EQ(1u, out.size());
  // Constant and undefined grids.
  console.clear();
  grid(1, 1, 0, 0, 1, {4, 4, 4, 4});
  EXPECT_TRUE(run(1).empty());
  EXPECT_NE(std::string::npos, console.find("constant of 4"));
  console.clear();
  grid(2, 1, 0, 0, 1, {0, nd, 2, 1, 3, nd});
  EXPECT_TRUE(run(1).empty());
  EXPECT_NE(std::string::npos, console.find("Grid is undefined"));
  // A range too small for the automatic interval: refused with a message, no levels.
  console.clear();
  grid(1, 1, 0, 0, 1, {4, 4, 4, 4.01f});
  EXPECT_TRUE(run(0).empty());
  EXPECT_NE(std::string::npos, console.find("interval"));
}

// Distance of a point from a polyline set.
double distance_to(const std::vector<std::vector<std::pair<double, double>>>& lines, double x, double y) {
  double best = INFINITY;
  for (const auto& l : lines)
    for (size_t i = 0; i + 1 < l.size(); ++i) {
      double ax = l[i].first, ay = l[i].second, bx = l[i + 1].first, by = l[i + 1].second;
      double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
      double t = len2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len2, 0.0, 1.0) : 0;
      best = std::min(best, std::hypot(ax + t * dx - x, ay + t * dy - y));
    }
  return best;
}

double length(const std::vector<std::vector<std::pair<double, double>>>& lines) {
  double sum = 0;
  for (const auto& l : lines)
    for (size_t i = 0; i + 1 < l.size(); ++i)
      sum += std::hypot(l[i + 1].first - l[i].first, l[i + 1].second - l[i].second);
  return sum;
}

// gdal_contour on the same grid (node = pixel centre) at the same levels: per level the same
// total length (GDAL's half-pixel run-out at the raster's border left out) and every vertex of each side on the other's lines. The hills have no saddle
// cells, where the two would decide differently.
TEST_F(ContourGridTest, SameContoursAsGdal) {
  const int nx = 60, ny = 45;
  const double x0 = 500000.5, y0 = 4000000.25, d = 2.0;
  std::vector<float> z;
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) {
      double u = (i - 25.3) / 12.0, v = (j - 20.7) / 9.0;
      z.push_back(float(100 + 30 * std::exp(-(u * u + v * v)) + 0.05 * i));
    }
  z[0] = nd;  // a corner without elevation
  grid(nx, ny, x0, y0, d, z);
  const std::string asc = test_temp_path("hill.asc"), csv = test_temp_path("hill.csv");
  {
    std::ofstream out(asc);
    out.precision(9);
    out << "ncols " << nx + 1 << "\nnrows " << ny + 1 << "\nxllcenter " << x0 << "\nyllcenter " << y0 << "\ncellsize "
        << d << "\nNODATA_value " << nd << "\n";
    for (int j = ny; j >= 0; --j) {
      for (int i = 0; i <= nx; ++i) out << z[size_t(j) * (nx + 1) + size_t(i)] << (i == nx ? "\n" : " ");
    }
  }
  std::vector<Pline> ours = run(2.5);
  std::vector<double> lv = levels(ours);
  ASSERT_GE(lv.size(), 8u);
  std::string cmd = "gdal_contour -q -f CSV -lco GEOMETRY=AS_WKT -a elev -fl";
  for (double l : lv) cmd += " " + std::to_string(l);
  cmd += " " + asc + " " + csv;
  ASSERT_EQ(0, std::system(cmd.c_str())) << cmd;

  std::map<double, std::vector<std::vector<std::pair<double, double>>>> theirs, mine;
  std::ifstream in(csv);
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    size_t a = line.find('('), b = line.find(')');
    ASSERT_NE(std::string::npos, a);
    double elev = std::strtod(line.c_str() + line.rfind(',') + 1, nullptr);
    std::vector<std::pair<double, double>> pts;
    std::stringstream ss(line.substr(a + 1, b - a - 1));
    std::string pt;
    while (std::getline(ss, pt, ',')) {
      double x, y;
      ASSERT_EQ(2, std::sscanf(pt.c_str(), "%lf %lf", &x, &y));
      // gdal_contour carries lines on by half a pixel to the raster's outer border; the grid
      // ends at the outer nodes.
      const double eps = 1e-9;
      if (x < x0 - eps || y < y0 - eps || x > x0 + nx * d + eps || y > y0 + ny * d + eps) continue;
      pts.push_back({x, y});
    }
    theirs[elev].push_back(pts);
  }
  for (const Pline& p : ours) {
    mine[p.level].emplace_back();
    for (const RPOINT& v : p.v) mine[p.level].back().push_back({v.x, v.y});
  }
  for (double l : lv) {
    ASSERT_TRUE(theirs.count(l)) << l;
    EXPECT_NEAR(length(theirs[l]), length(mine[l]), 1e-6 * length(mine[l])) << l;
    double worst = 0;
    for (const auto& pl : mine[l])
      for (auto [x, y] : pl) worst = std::max(worst, distance_to(theirs[l], x, y));
    for (const auto& pl : theirs[l])
      for (auto [x, y] : pl) worst = std::max(worst, distance_to(mine[l], x, y));
    EXPECT_LT(worst, 1e-5 * d) << "level " << l;
  }
}

}  // namespace
