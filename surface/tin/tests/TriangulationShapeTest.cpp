// Point clouds whose shape takes the triangulation and the vertex-order sort off their usual
// paths: long fans, extreme aspect ratios, tight clusters with far outliers, rows of equal y.
#include "EngineFixture.h"
#include "ReferenceSweep.h"

#include "surface/tin/RecordSort.h"
#include "surface/tin/Triangulate.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

namespace {

using Pts = std::vector<RPOINT>;

// The vertex order as the engine has always defined it: by y, then x, the first of equal points
// first (and -0 equal to +0).
std::vector<int32_t> reference_order(const Pts& p) {
  std::vector<int32_t> o(p.size());
  std::iota(o.begin(), o.end(), 0);
  std::stable_sort(o.begin(), o.end(), [&](int32_t a, int32_t b) {
    if (p[size_t(a)].y != p[size_t(b)].y) return p[size_t(a)].y < p[size_t(b)].y;
    return p[size_t(a)].x < p[size_t(b)].x;
  });
  return o;
}

TEST(PointOrder, EqualsTheStableYxOrderWhateverTheDistribution) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(0, 1);
  struct Case {
    const char* what;
    Pts pts;
  };
  std::vector<Case> cases(8);
  cases[0].what = "uniform";
  for (int i = 0; i < 5000; ++i) cases[0].pts.push_back({u(rng), u(rng), 0});
  cases[1].what = "shuffled lattice rows share one y";
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) cases[1].pts.push_back({0.5 * x, 0.25 * y, 0});
  std::shuffle(cases[1].pts.begin(), cases[1].pts.end(), rng);
  cases[2].what = "stacked points keep their input order";
  for (int i = 0; i < 3000; ++i) cases[2].pts.push_back({double(rng() % 7), double(rng() % 5), double(i)});
  cases[3].what = "a tight cluster and one far outlier";
  for (int i = 0; i < 3000; ++i) cases[3].pts.push_back({1e-6 * u(rng), 1e-6 * u(rng), 0});
  cases[3].pts.push_back({1e9, -1e9, 0});
  cases[4].what = "signed zeros";
  for (int i = 0; i < 200; ++i) cases[4].pts.push_back({i % 2 ? 0.0 : -0.0, i % 3 ? -0.0 : 0.0, double(i)});
  for (int i = 0; i < 200; ++i) cases[4].pts.push_back({u(rng) - 0.5, u(rng) - 0.5, 0});
  cases[5].what = "a range wider than a double holds";
  for (int i = 0; i < 500; ++i) cases[5].pts.push_back({(2 * u(rng) - 1) * 1.5e308, (2 * u(rng) - 1) * 1.5e308, 0});
  cases[6].what = "equal y with x close together in one bucket";
  for (int i = 0; i < 2000; ++i) cases[6].pts.push_back({double(i % 50) * 1e-9 + 1000 * double(rng() % 3), 7.0, 0});
  cases[7].what = "one point";
  cases[7].pts.push_back({1, 2, 3});
  for (const auto& c : cases) {
    std::vector<int32_t> got(c.pts.size());
    ASSERT_TRUE(sort_point_order(c.pts.data(), int32_t(c.pts.size()), got.data())) << c.what;
    std::vector<int32_t> want = reference_order(c.pts);
    EXPECT_EQ(got, want) << c.what;
    // The points themselves, sorted where they are: the same order, every coordinate carried.
    Pts sorted = c.pts;
    std::vector<int32_t> from(c.pts.size());
    ASSERT_TRUE(sort_points_in_place(sorted.data(), int32_t(sorted.size()), from.data())) << c.what;
    EXPECT_EQ(from, want) << c.what;
    for (size_t i = 0; i < sorted.size(); ++i) {
      const RPOINT& q = c.pts[size_t(want[i])];
      ASSERT_TRUE(sorted[i].x == q.x && sorted[i].y == q.y && sorted[i].z == q.z) << c.what << " at " << i;
    }
  }
}

class TriangulationShape : public EngineTest {};

// The engine's arrays must be those of the literal sweep on every shape.
TEST_F(TriangulationShape, MatchesTheReferenceSweep) {
  std::mt19937 rng(99);
  std::uniform_real_distribution<double> u(0, 1);
  struct Case {
    const char* what;
    Pts pts;
  };
  std::vector<Case> cases(5);
  cases[0].what = "one vertex over a long row: a fan of 39 triangles";
  for (int x = 0; x < 40; ++x) cases[0].pts.push_back({double(x), 0, 0});
  cases[0].pts.push_back({19.3, 60, 0});
  for (int i = 0; i < 10; ++i) cases[0].pts.push_back({40 * u(rng), -1 - 20 * u(rng), 0});
  cases[1].what = "the highest vertex over a wide arc";
  for (int i = 0; i < 60; ++i) {
    double a = M_PI * (0.1 + 0.8 * i / 59.0);
    cases[1].pts.push_back({100 * std::cos(a), -100 * std::sin(a) + 0.001 * i, 0});
  }
  cases[1].pts.push_back({0, 500, 0});
  cases[2].what = "a strip 10^5 times longer than wide";
  for (int i = 0; i < 300; ++i) cases[2].pts.push_back({1e5 * u(rng), u(rng), 0});
  cases[3].what = "a cluster with far outliers";
  for (int i = 0; i < 300; ++i) cases[3].pts.push_back({500000 + 1e-3 * u(rng), 4000000 + 1e-3 * u(rng), 0});
  for (RPOINT o : {RPOINT{0, 0, 0}, RPOINT{1e6, 0, 0}, RPOINT{0, 8e6, 0}, RPOINT{1e6, 8e6, 0}})
    cases[3].pts.push_back(o);
  cases[4].what = "a lattice with a denser lattice patch (cocircular faces of many sizes)";
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) cases[4].pts.push_back({double(x), double(y), 0});
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) cases[4].pts.push_back({5 + 0.5 * x, 5 + 0.5 * y, 0});
  for (auto& c : cases) {
    std::shuffle(c.pts.begin(), c.pts.end(), rng);
    SurfaceRecord* s = setPoints(c.pts);
    tin_triangulate();
    ASSERT_NE(s->tin_index, nullptr) << c.what;
    Pts sorted(s->points, s->points + s->nvertices);
    std::vector<int> idx, nb;
    ASSERT_TRUE(reference_sweep(sorted, idx, nb)) << c.what;
    EXPECT_EQ(std::vector<int32_t>(idx.begin(), idx.end()), index(s)) << c.what;
    EXPECT_EQ(std::vector<int32_t>(nb.begin(), nb.end()), neighbours(s)) << c.what;
  }
}

}  // namespace
