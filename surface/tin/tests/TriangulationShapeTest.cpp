// Point clouds whose shape takes the triangulation and the vertex-order sort off their usual
// paths: long fans, extreme aspect ratios, tight clusters with far outliers, rows of equal y.
#include "EngineFixture.h"
#include "ReferenceSweep.h"

#include "surface/tin/RecordSort.h"
#include "surface/tin/Triangulate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <utility>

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

// Runs each distribution through three calls: an order computed without moving the points, an
// in-place sort, and an in-place sort that drops stacks. All three are measured against
// reference_order.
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
  // 3000 points share 35 positions, and z records the input place, which later tells the points of
  // a stack apart.
  for (int i = 0; i < 3000; ++i) cases[2].pts.push_back({double(rng() % 7), double(rng() % 5), double(i)});
  cases[3].what = "a tight cluster and one far outlier";
  // Beside an extent of about 1e9 the cluster is only 1e-6 wide, so an even division of the range
  // leaves its 3000 points together.
  for (int i = 0; i < 3000; ++i) cases[3].pts.push_back({1e-6 * u(rng), 1e-6 * u(rng), 0});
  cases[3].pts.push_back({1e9, -1e9, 0});
  cases[4].what = "signed zeros";
  // The first 200 points take all four sign combinations of zero. They compare equal, so a sort on
  // the raw bits would separate what must stay in input order.
  for (int i = 0; i < 200; ++i) cases[4].pts.push_back({i % 2 ? 0.0 : -0.0, i % 3 ? -0.0 : 0.0, double(i)});
  for (int i = 0; i < 200; ++i) cases[4].pts.push_back({u(rng) - 0.5, u(rng) - 0.5, 0});
  cases[5].what = "a range wider than a double holds";
  // Two coordinates can lie up to 3e308 apart, beyond the largest double of about 1.8e308, so max
  // - min may overflow to infinity.
  for (int i = 0; i < 500; ++i) cases[5].pts.push_back({(2 * u(rng) - 1) * 1.5e308, (2 * u(rng) - 1) * 1.5e308, 0});
  cases[6].what = "equal y with x close together in one bucket";
  // The y extent is zero here, and the x values form three groups 1000 apart, each only 49e-9
  // wide.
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
    // Without the last argument nothing is dropped, so the returned count must be the full one.
    ASSERT_EQ(sort_points_in_place(sorted.data(), int32_t(sorted.size()), from.data()), int32_t(sorted.size()))
        << c.what;
    EXPECT_EQ(from, want) << c.what;
    for (size_t i = 0; i < sorted.size(); ++i) {
      const RPOINT& q = c.pts[size_t(want[i])];
      ASSERT_TRUE(sorted[i].x == q.x && sorted[i].y == q.y && sorted[i].z == q.z) << c.what << " at " << i;
    }
    // Dropping stacks: of equal x and y the first listed stays.
    Pts unique = c.pts;
    std::vector<int32_t> kept_from(c.pts.size());
    // kept_from is sized for the case that nothing is dropped; only its first kept entries count,
    // hence the resize before the comparison.
    int32_t kept = sort_points_in_place(unique.data(), int32_t(unique.size()), kept_from.data(), true);
    std::vector<int32_t> want_kept;
    // Equal positions are adjacent in want and in input order, so comparing with the last one kept
    // is enough to find the first listed.
    for (int32_t i : want)
      if (want_kept.empty() || c.pts[size_t(i)].x != c.pts[size_t(want_kept.back())].x ||
          c.pts[size_t(i)].y != c.pts[size_t(want_kept.back())].y)
        want_kept.push_back(i);
    ASSERT_EQ(kept, int32_t(want_kept.size())) << c.what;
    kept_from.resize(size_t(kept));
    EXPECT_EQ(kept_from, want_kept) << c.what;
    // x and y are the same throughout a stack; z shows which of its points was kept.
    for (int32_t i = 0; i < kept; ++i) ASSERT_EQ(unique[size_t(i)].z, c.pts[size_t(want_kept[size_t(i)])].z) << c.what;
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
    // The angles mirror about the y axis, which would put pairs of points at one height; the 0.001
    // * i term separates them.
    cases[1].pts.push_back({100 * std::cos(a), -100 * std::sin(a) + 0.001 * i, 0});
  }
  cases[1].pts.push_back({0, 500, 0});
  cases[2].what = "a strip 10^5 times longer than wide";
  for (int i = 0; i < 300; ++i) cases[2].pts.push_back({1e5 * u(rng), u(rng), 0});
  cases[3].what = "a cluster with far outliers";
  // At 4000000 neighbouring doubles are about 4.7e-10 apart, so the 1e-3 wide cluster still has
  // room for some two million distinct y values.
  for (int i = 0; i < 300; ++i) cases[3].pts.push_back({500000 + 1e-3 * u(rng), 4000000 + 1e-3 * u(rng), 0});
  for (RPOINT o : {RPOINT{0, 0, 0}, RPOINT{1e6, 0, 0}, RPOINT{0, 8e6, 0}, RPOINT{1e6, 8e6, 0}})
    cases[3].pts.push_back(o);
  cases[4].what = "a lattice with a denser lattice patch (cocircular faces of many sizes)";
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) cases[4].pts.push_back({double(x), double(y), 0});
  // The patch runs from 5 to 9 in steps of 0.5, so 25 of its 81 points fall on lattice points and
  // 400 + 81 - 25 = 456 positions remain.
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) cases[4].pts.push_back({5 + 0.5 * x, 5 + 0.5 * y, 0});
  for (auto& c : cases) {
    std::shuffle(c.pts.begin(), c.pts.end(), rng);
    SurfaceRecord* s = setPoints(c.pts);
    tin_triangulate();
    ASSERT_NE(s->tin_index, nullptr) << c.what;
    // Copied only after tin_triangulate, when the record's points are in vertex order, as the
    // reference needs them.
    Pts sorted(s->points, s->points + s->nvertices);
    std::vector<int> idx, nb;
    ASSERT_TRUE(reference_sweep(sorted, idx, nb)) << c.what;
    EXPECT_EQ(std::vector<int32_t>(idx.begin(), idx.end()), index(s)) << c.what;
    EXPECT_EQ(std::vector<int32_t>(nb.begin(), nb.end()), neighbours(s)) << c.what;
  }
}

// Large point clouds of the shapes surveys take, from a generator of our own (plain arithmetic,
// so that the inputs are the same on every system): map-grid coordinates rounded to the
// millimetre, lattices (cocircular everywhere), long corridors of parallel lines and dense
// sites far apart.
struct ShapeGenerator {
  uint64_t state;
  explicit ShapeGenerator(uint64_t seed) : state(seed) {}
  double uniform() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    // The shift leaves 53 bits, all of which fit a double, and the scale by 2^-53 gives values
    // from 0 up to but not including 1.
    return double((z ^ (z >> 31)) >> 11) * 0x1p-53;
  }
  // Roughly normal: the sum of four uniforms, centred.
  double bell() { return uniform() + uniform() + uniform() + uniform() - 2.0; }
  void shuffle(Pts& p) {
    // uniform() stays below 1, so the index stays below i.
    for (size_t i = p.size(); i > 1; --i) std::swap(p[i - 1], p[size_t(uniform() * double(i))]);
  }
};

Pts survey_shape(const std::string& name, int n) {
  // Seeded afresh on each call, so a shape depends on its name and n alone and not on the shapes
  // made before.
  ShapeGenerator g(12345);
  Pts p;
  // The size is tested first because size() - 5 would wrap round for a shorter name. For
  // "uniform@grid" kind becomes "uniform".
  bool grid = name.size() > 5 && name.compare(name.size() - 5, 5, "@grid") == 0;
  std::string kind = grid ? name.substr(0, name.size() - 5) : name;
  if (kind == "uniform") {
    for (int i = 0; i < n; ++i) p.push_back({1000 * g.uniform(), 1000 * g.uniform(), 0});
  } else if (kind == "lattice" || kind == "jittered") {
    // The side is rounded down: for n = 30000 it is 173, giving 29929 points.
    int side = int(std::sqrt(double(n)));
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        double jx = kind == "jittered" ? 0.2 * (g.uniform() - 0.5) : 0.0;
        double jy = kind == "jittered" ? 0.2 * (g.uniform() - 0.5) : 0.0;
        p.push_back({x + jx, y + jy, 0});
      }
  } else if (kind == "strip") {
    for (int i = 0; i < n; ++i) p.push_back({10000 * g.uniform(), 100 * g.uniform(), 0});
  } else if (kind == "corridor" || kind == "corridor3") {
    // Parallel lines a few metres apart along a gentle parabola, a point every 0.1-0.2 m.
    const double offsets[] = {-7.5, -5.0, -3.6, 0.0, 3.6, 5.0};
    int lines = kind == "corridor" ? 6 : 3;
    for (int l = 0; l < lines; ++l) {
      double s = 0, off = offsets[l] + 0.05 * (g.uniform() - 0.5);
      for (int i = 0; i < n / lines; ++i) {
        s += 0.1 + 0.1 * g.uniform();
        // On y = s^2 / 6000 the slope is s / 3000, and (-slope, 1) / norm is the unit normal along
        // which the point is moved by d.
        double slope = s / 3000.0, norm = std::sqrt(1 + slope * slope);
        double d = off + 0.01 * (g.uniform() - 0.5);
        p.push_back({s - d * slope / norm, s * s / 6000.0 + d / norm, 0});
      }
    }
    grid = true;
  } else if (kind == "clustered") {
    const double cx[] = {0, 4200, 800, 3100, 6500}, cy[] = {0, 900, 5200, 3800, 6100}, sd[] = {15, 40, 8, 25, 60};
    for (int i = 0; i < n; ++i) p.push_back({cx[i % 5] + sd[i % 5] * g.bell(), cy[i % 5] + sd[i % 5] * g.bell(), 0});
    grid = true;
  }
  if (grid)
    for (RPOINT& q : p) {
      q.x = std::round((q.x + 500000.0) * 1000.0) / 1000.0;
      q.y = std::round((q.y + 4000000.0) * 1000.0) / 1000.0;
    }
  // Numbered before the shuffle, so z stays with its point and the digest also depends on which
  // point of a stack survived.
  for (size_t i = 0; i < p.size(); ++i) p[i].z = double(i % 977);
  g.shuffle(p);
  return p;
}

// The bytes are mixed in order, so a changed coordinate bit, run entry or run order gives a
// different digest in practice. The record must have a TIN, since the last tin_index entry
// supplies the neighbour count.
uint64_t digest(const SurfaceRecord* s) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* data, size_t bytes) {
    auto* c = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; ++i) h = (h ^ c[i]) * 1099511628211ull;
  };
  int32_t nv = s->nvertices;
  mix(&nv, sizeof nv);
  mix(s->points, size_t(nv) * sizeof(RPOINT));
  mix(s->tin_index, size_t(nv) * 4);
  mix(s->tin_neighbours, size_t(s->tin_index[nv - 1]) * 4);
  return h;
}

// The points (sorted, stacks dropped) and runs of each shape, as the triangulation has always
// given them: digests taken before its work was reordered for speed.
TEST_F(TriangulationShape, SurveyShapesGiveTheArraysTheyAlwaysGave) {
  const std::pair<const char*, uint64_t> expected[] = {
      {"uniform", 0xd5bdbc89ad6d33b5ull},       {"lattice", 0x53696273280af2afull},
      {"jittered", 0xb06ba0fb0513f70aull},      {"strip", 0xc66f155d790adb2bull},
      {"uniform@grid", 0x0acf1d895ab8b9a0ull},  {"lattice@grid", 0x7c09797d4e2c4554ull},
      {"jittered@grid", 0x562b7ea222c66744ull}, {"corridor", 0x220112eedd9aab78ull},
      {"corridor3", 0xa36f8bb02282437full},     {"clustered", 0x72560e1e672eac40ull},
  };
  for (const auto& [name, want] : expected) {
    SurfaceRecord* s = setPoints(survey_shape(name, 30000));
    tin_triangulate();
    ASSERT_NE(s->tin_index, nullptr) << name;
    EXPECT_EQ(digest(s), want) << name;
  }
}

}  // namespace
