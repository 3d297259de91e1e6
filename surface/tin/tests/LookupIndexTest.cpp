// Point lookups through the triangle buckets must choose the very triangle the sequential search
// of the vertex order chooses (ties on shared edges and vertices included) and give the same
// bits, and must follow the TIN when it changes.
#include "EngineFixture.h"

#include "surface/api/kv.h"
#include "surface/tin/ElevationLookup.h"
#include "surface/tin/Interpolation.h"
#include "surface/tin/TriangleBuckets.h"
#include "surface/tin/Triangulate.h"

#include <cmath>
#include <cstring>
#include <random>

namespace {

struct Answer {
  int found;
  double z;
  int vertex, pos;
};

// The sequential search from the proportional start index, written out plainly.
Answer sequential_lookup(RPOINT q) {
  SurfaceRecord* s = g_engine.current;
  Answer a{0, g_engine.no_value_z, -1, -1};
  const int32_t* low = lowest_neighbours(s);
  if (q.x < s->min.x || q.x > s->max.x) return a;
  const int n = s->nvertices;
  const double span = s->max.y - s->min.y;
  const double f = span > 0 ? (q.y - s->min.y) / span * (n - 1) : 0.0;
  if (!(f > -1.0) || f >= double(n)) return a;
  int k = int(f);
  if (k < 0 || k > n - 1) return a;
  if (k == 0) k = 1;
  const RPOINT* P = s->points;
  while (k > 1 && P[k].y > q.y) --k;
  while (k < n - 1 && P[k].y < q.y) ++k;
  for (; k <= n - 1; ++k) {
    if (low && P[low[k]].y > q.y) continue;
    for (int j = run_end(s, k) - 1; j >= run_begin(s, k) + 1; --j)
      if (tin_triangle_test(k, j, &q)) {
        a = {1, tin_interpolate(), k, j};
        return a;
      }
  }
  return a;
}

Answer indexed_lookup(RPOINT q) {
  Answer a{};
  a.found = surface_get_z(&q);
  a.z = q.z;
  a.vertex = a.found ? g_engine.interp.vertex : -1;
  a.pos = a.found ? g_engine.interp.pos : -1;
  return a;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

class LookupIndexTest : public EngineTest {
 protected:
  // Every query answered through the index must match the sequential search bit for bit.
  void expectSameAnswers(const std::vector<RPOINT>& queries, const char* what) {
    // Enough lookups first that the index exists for the comparison.
    for (int i = 0; i < 64; ++i) {
      RPOINT q = queries[size_t(i) % queries.size()];
      surface_get_z(&q);
    }
    const long hits_before = triangle_buckets_hits();
    int found = 0;
    for (const RPOINT& q : queries) {
      const Answer fast = indexed_lookup(q);
      const Answer slow = sequential_lookup(q);
      ASSERT_EQ(fast.found, slow.found) << what << " at " << q.x << ", " << q.y;
      ASSERT_TRUE(same_bits(fast.z, slow.z)) << what << " at " << q.x << ", " << q.y;
      ASSERT_EQ(fast.vertex, slow.vertex) << what << " at " << q.x << ", " << q.y;
      ASSERT_EQ(fast.pos, slow.pos) << what << " at " << q.x << ", " << q.y;
      found += fast.found;
    }
    // Points outside the x range or the y span are turned away before any search.
    EXPECT_GE(triangle_buckets_hits() - hits_before, long(found)) << what << ": index not used";
    EXPECT_GT(found, 0) << what;
  }

  // Queries of every kind: inside, on vertices, on edges (exact midpoints), outside the hull
  // and on a lattice through the data.
  std::vector<RPOINT> queriesFor(const SurfaceRecord* s, unsigned seed) {
    std::vector<RPOINT> q;
    std::mt19937 rng(seed);
    const double w = s->max.x - s->min.x, h = s->max.y - s->min.y;
    std::uniform_real_distribution<double> ux(s->min.x - 0.1 * w, s->max.x + 0.1 * w);
    std::uniform_real_distribution<double> uy(s->min.y - 0.1 * h, s->max.y + 0.1 * h);
    for (int i = 0; i < 3000; ++i) q.push_back({ux(rng), uy(rng), 0});
    for (int v = 0; v < s->nvertices; ++v) q.push_back({s->points[v].x, s->points[v].y, 0});
    for (int v = 1; v < s->nvertices; ++v)
      for (int j = run_begin(s, v); j < run_end(s, v); ++j) {
        const RPOINT &a = s->points[v], &b = s->points[s->tin_neighbours[j]];
        q.push_back({(a.x + b.x) / 2, (a.y + b.y) / 2, 0});
        q.push_back({a.x + (b.x - a.x) / 3, a.y + (b.y - a.y) / 3, 0});
      }
    for (int i = 0; i <= 60; ++i)
      for (int j = 0; j <= 60; ++j)
        q.push_back({s->min.x - 0.05 * w + i * 1.1 * w / 60, s->min.y - 0.05 * h + j * 1.1 * h / 60, 0});
    return q;
  }
};

TEST_F(LookupIndexTest, ScatteredTinAnswersAsTheSequentialSearchInBothModes) {
  std::mt19937 rng(4);
  std::uniform_real_distribution<double> u(0, 500);
  std::vector<RPOINT> pts;
  for (int i = 0; i < 2000; ++i) {
    const double x = 481200 + u(rng), y = 5320400 + u(rng);
    pts.push_back({x, y, 200 + 8 * std::sin(x / 40) + 3 * std::cos(y / 25)});
  }
  setPoints(pts);
  tin_triangulate();
  const std::vector<RPOINT> queries = queriesFor(g_engine.current, 11);
  for (int order : {0, 2}) {
    g_engine.derivative_order = int16_t(order);
    expectSameAnswers(queries, order ? "smooth" : "planar");
  }
}

TEST_F(LookupIndexTest, LatticeTinKeepsTheTieBreakOnSharedEdgesAndVertices) {
  // A lattice has rows of equal y, horizontal and vertical edges and cocircular quads, so most
  // edge and vertex queries lie in several triangles at once.
  std::vector<RPOINT> pts;
  for (int r = 0; r < 30; ++r)
    for (int c = 0; c < 40; ++c) pts.push_back({c * 2.5, r * 2.5, double((r * 7 + c * 3) % 11)});
  // A second, offset patch leaves a notch in the hull and thin triangles along its seam.
  for (int r = 0; r < 10; ++r)
    for (int c = 0; c < 10; ++c) pts.push_back({100 + c * 2.5 + r * 0.001, 30 + r * 2.5, double(r + c)});
  setPoints(pts);
  tin_triangulate();
  expectSameAnswers(queriesFor(g_engine.current, 12), "lattice");
}

TEST_F(LookupIndexTest, LookupsFollowTheTinAfterItChanges) {
  auto plane = [](double a, double dx) {
    std::vector<RPOINT> p;
    std::mt19937 rng(8);
    std::uniform_real_distribution<double> u(0, 100);
    for (int i = 0; i < 400; ++i) {
      const double x = dx + u(rng), y = u(rng);
      p.push_back({x, y, a * (x - dx) + 0.5 * y});
    }
    return p;
  };
  auto expect_plane = [](double a, double dx) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(20, 80);
    for (int i = 0; i < 200; ++i) {
      RPOINT q{dx + u(rng), u(rng), 0};
      ASSERT_EQ(surface_get_z(&q), 1);
      ASSERT_NEAR(q.z, a * (q.x - dx) + 0.5 * q.y, 1e-5);
    }
  };
  setPoints(plane(1, 0));
  tin_triangulate();
  expect_plane(1, 0);
  const long used = triangle_buckets_hits();
  EXPECT_GT(used, 0);

  // New points and a new TIN on the same record.
  setPoints(plane(3, 0));
  tin_triangulate();
  expect_plane(3, 0);

  // Points moved in place under a TIN that stays (a plan shift): the topology is the same, so
  // the lowest-neighbour table survives, but the buckets no longer fit.
  SurfaceRecord* s = g_engine.current;
  for (int v = 0; v < s->nvertices; ++v) s->points[v].x += 1000;
  surface_extents(s);
  expect_plane(3, 1000);
  RPOINT old_place{50, 50, 0};
  EXPECT_EQ(surface_get_z(&old_place), 0);

  // Another surface made current and back again.
  SurfaceRecord other{};
  other.points = static_cast<RPOINT*>(std::malloc(3 * sizeof(RPOINT)));
  other.points[0] = {0, 0, 1};
  other.points[1] = {10, 0, 1};
  other.points[2] = {0, 10, 1};
  other.npoints = other.nvertices = 3;
  surface_extents(&other);
  lowest_neighbours_discard();
  g_engine.current = &other;
  tin_triangulate();
  RPOINT q{2, 2, 0};
  EXPECT_EQ(surface_get_z(&q), 1);
  EXPECT_EQ(q.z, 1.0);
  lowest_neighbours_discard();
  g_engine.current = s;
  surface_free(&other);
  expect_plane(3, 1000);
  EXPECT_GT(triangle_buckets_hits(), used);
}

// Elevations asked of two named surfaces in turn (neither the manager's current one): each keeps
// its own index, answers through it with the sequential search's bits, and drops it when its
// own TIN changes while the other surface is in use.
TEST_F(LookupIndexTest, SurfacesAskedInTurnEachKeepTheirIndex) {
  kvClearManager();
  auto make = [](const char* name, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 300);
    kvAddListStart(name);
    for (int i = 0; i < 1500; ++i) {
      const double x = 500000 + u(rng), y = 4000000 + u(rng);
      kvAddListPnt(x, y, 50 + 4 * std::sin(x / 30) + seed);
    }
    kvAddListEnd();
  };
  make("A", 1);
  make("B", 2);
  const char* names[2] = {"A", "B"};
  auto sequential_on = [&](const char* name, RPOINT q) {
    SurfaceRecord* saved = g_engine.current;
    g_engine.current = surface_find(name);
    const Answer a = sequential_lookup(q);
    g_engine.current = saved;
    return a;
  };
  auto alternate = [&](unsigned seed, const char* what) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-10, 310);
    const long hits_before = triangle_buckets_hits();
    int found = 0;
    for (int i = 0; i < 600; ++i) {
      const char* name = names[i % 2];
      const double x = 500000 + u(rng), y = 4000000 + u(rng);
      double z = -1;
      const int r = kvGetZ(name, x, y, &z);
      const Answer slow = sequential_on(name, {x, y, 0});
      ASSERT_EQ(r, slow.found) << what << " " << name << " at " << x << ", " << y;
      if (r) ASSERT_TRUE(same_bits(z, slow.z)) << what << " " << name << " at " << x << ", " << y;
      found += r;
    }
    // All but the first lookups of each surface (before its index pays) go through the index.
    EXPECT_GE(triangle_buckets_hits() - hits_before, long(found) - 2 * 40) << what;
    EXPECT_GT(found, 400) << what;
  };
  alternate(5, "first round");
  // A's TIN is rebuilt with a new point; B keeps its index, A gets a new one.
  kvAddPntToSurface(CString(L"A"), 500150.5, 4000150.5, 99);
  alternate(6, "after A changed");
  double z = 0;
  ASSERT_EQ(kvGetZ("A", 500150.5, 4000150.5, &z), 1);
  EXPECT_EQ(z, 99);
  kvClearManager();
}
