#include "surface/tin/TriangleBuckets.h"

#include "surface/engine/SurfaceEngine.h"
#include "surface/tin/Interpolation.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace {

// A triangle as the sequential search names it: top vertex k, run position j.
struct TriangleRef {
  int32_t k, j;
};

// The search order: top vertex rising, then run position falling.
inline bool visited_before(const TriangleRef& a, const TriangleRef& b) {
  return a.k < b.k || (a.k == b.k && a.j > b.j);
}

// Lookups on one table before the index pays for its build.
constexpr int kLookupsBeforeBuild = 32;

// Lookups answered through any index (for tests).
long g_hits = 0;

struct BucketIndex {
  enum class State { Empty, Ready, Failed } state = State::Empty;
  int lookups = 0;
  double x0 = 0, y0 = 0, inv_x = 0, inv_y = 0;
  int nx = 0, ny = 0;
  std::vector<int32_t> start;  // bucket b holds entries [start[b], start[b + 1])
  std::vector<TriangleRef> entries;
  std::vector<TriangleRef> wide;  // triangles too thin to bound: tested for every point

  void clear() {
    state = State::Empty;
    lookups = 0;
    start = {};
    entries = {};
    wide = {};
  }
};

int probe_vertex(int i, int32_t n) { return i == 0 ? 0 : i == 1 ? n / 2 : n - 1; }

bool same_point(const RPOINT& a, const RPOINT& b) { return a.x == b.x && a.y == b.y; }

// What one surface's lookups keep: the lowest-neighbour table and the buckets, with what they
// were built from; a mismatch means the TIN moved under them.
struct SurfaceLookup final : SurfaceLookupData {
  const RPOINT* points = nullptr;
  const int32_t* tin_index = nullptr;
  const int32_t* tin_neighbours = nullptr;
  int32_t nvertices = 0;
  RPOINT probe[3]{};
  std::vector<int32_t> low;  // per vertex, its lowest-numbered neighbour (or itself)
  BucketIndex buckets;

  bool fits(const SurfaceRecord* s) const {
    if (points != s->points || tin_index != s->tin_index || tin_neighbours != s->tin_neighbours ||
        nvertices != s->nvertices)
      return false;
    for (int i = 0; i < 3; ++i)
      if (!same_point(probe[i], s->points[probe_vertex(i, s->nvertices)])) return false;
    return true;
  }
};

bool has_tin(const SurfaceRecord* s) { return s->points && s->tin_index && s->tin_neighbours && s->nvertices > 0; }

// The surface's lookup data when it still fits its TIN.
SurfaceLookup* kept(const SurfaceRecord* s) {
  auto* d = dynamic_cast<SurfaceLookup*>(lookup_data_find(s));
  return d && d->fits(s) ? d : nullptr;
}

SurfaceLookup* make_lookup(const SurfaceRecord* s) {
  auto d = std::make_unique<SurfaceLookup>();
  d->points = s->points;
  d->tin_index = s->tin_index;
  d->tin_neighbours = s->tin_neighbours;
  d->nvertices = s->nvertices;
  for (int i = 0; i < 3; ++i) d->probe[i] = s->points[probe_vertex(i, s->nvertices)];
  d->low.resize(size_t(s->nvertices));
  d->low[0] = 0;
  for (int v = 1; v < s->nvertices; ++v) {
    int lo = v;
    for (int q = run_begin(s, v); q < run_end(s, v); ++q)
      if (s->tin_neighbours[q] < lo) lo = s->tin_neighbours[q];
    d->low[size_t(v)] = lo;
  }
  return static_cast<SurfaceLookup*>(lookup_data_store(s, std::move(d)));
}

// Clamped bucket column/row of a coordinate. The same monotone formula serves insertion and
// lookup, so a point inside a triangle's box always falls in one of the box's buckets.
inline int bucket_of(double v, double v0, double inv, int count) {
  const double f = std::floor((v - v0) * inv);
  if (!(f >= 0)) return 0;
  if (f >= double(count - 1)) return count - 1;
  return int(f);
}

// The margin around a triangle's box beyond which tin_triangle_test cannot pass. The test's
// doubled areas are formed from rounded differences and products, each off by a few units in
// the last place of |d1||d2| <= diam^2; a point outside passes only when that error covers its
// true (negative) area, which keeps it within about eps * diam^3 / area of the triangle. The
// factor used is four orders of magnitude above that bound.
double bounding_margin(const RPOINT& a, const RPOINT& b, const RPOINT& c, double diam) {
  const double area2 = std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
  return 1e-12 * diam * diam * diam / area2;
}

bool build(const SurfaceRecord* s, BucketIndex& X) {
  const RPOINT* P = s->points;
  const int32_t* N = s->tin_neighbours;
  const int n = s->nvertices;

  struct Box {
    double x0, y0, x1, y1;
  };
  auto box_of = [&](int k, int j, Box& out) {
    const RPOINT &a = P[k], &b = P[N[j - 1]], &c = P[N[j]];
    double x0 = std::min({a.x, b.x, c.x}), x1 = std::max({a.x, b.x, c.x});
    double y0 = std::min({a.y, b.y, c.y}), y1 = std::max({a.y, b.y, c.y});
    const double diam = std::max(x1 - x0, y1 - y0) * 1.4142135623730951;
    const double m = bounding_margin(a, b, c, diam);
    if (!(m <= 0.5 * diam)) return false;  // degenerate or nearly so: no useful box
    out = {x0 - m, y0 - m, x1 + m, y1 + m};
    return true;
  };

  // Pass 1: the extent of all boxes and the thin triangles.
  double gx0 = HUGE_VAL, gy0 = HUGE_VAL, gx1 = -HUGE_VAL, gy1 = -HUGE_VAL;
  long boxed = 0;
  for (int k = 1; k < n; ++k)
    for (int j = run_end(s, k) - 1; j >= run_begin(s, k) + 1; --j) {
      Box bx;
      if (!box_of(k, j, bx)) {
        X.wide.push_back({k, j});
        continue;
      }
      gx0 = std::min(gx0, bx.x0);
      gy0 = std::min(gy0, bx.y0);
      gx1 = std::max(gx1, bx.x1);
      gy1 = std::max(gy1, bx.y1);
      ++boxed;
    }
  if (boxed == 0) {
    X.nx = X.ny = 1;
    X.x0 = X.y0 = X.inv_x = X.inv_y = 0;
    X.start.assign(2, 0);
    return true;
  }
  // About four triangles per bucket, square buckets, and a bounded bucket count.
  const double W = gx1 - gx0, H = gy1 - gy0;
  const double target = std::max(1.0, double(boxed) / 4);
  double cell = std::sqrt(W * H / target);
  if (!(cell > 0)) cell = std::max(W, H) / target;
  auto count_along = [&](double len) {
    if (!(cell > 0) || !(len > 0)) return 1;
    return int(std::clamp(std::ceil(len / cell), 1.0, 8192.0));
  };
  X.nx = count_along(W);
  X.ny = count_along(H);
  X.x0 = gx0;
  X.y0 = gy0;
  X.inv_x = W > 0 ? X.nx / W : 0;
  X.inv_y = H > 0 ? X.ny / H : 0;

  // Pass 2: bucket sizes; pass 3: fill in search order, which keeps every bucket sorted.
  const size_t nb = size_t(X.nx) * size_t(X.ny);
  X.start.assign(nb + 1, 0);
  auto for_each_bucket = [&](int k, int j, auto&& f) {
    Box bx;
    if (!box_of(k, j, bx)) return;
    const int c0 = bucket_of(bx.x0, X.x0, X.inv_x, X.nx), c1 = bucket_of(bx.x1, X.x0, X.inv_x, X.nx);
    const int r0 = bucket_of(bx.y0, X.y0, X.inv_y, X.ny), r1 = bucket_of(bx.y1, X.y0, X.inv_y, X.ny);
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) f(size_t(r) * size_t(X.nx) + size_t(c));
  };
  for (int k = 1; k < n; ++k)
    for (int j = run_end(s, k) - 1; j >= run_begin(s, k) + 1; --j)
      for_each_bucket(k, j, [&](size_t b) { ++X.start[b + 1]; });
  for (size_t b = 0; b < nb; ++b) X.start[b + 1] += X.start[b];
  X.entries.resize(size_t(X.start[nb]));
  std::vector<int32_t> fill(X.start.begin(), X.start.end() - 1);
  for (int k = 1; k < n; ++k)
    for (int j = run_end(s, k) - 1; j >= run_begin(s, k) + 1; --j)
      for_each_bucket(k, j, [&](size_t b) { X.entries[size_t(fill[b]++)] = {k, j}; });
  return true;
}

}  // namespace

const int32_t* lowest_neighbours(const SurfaceRecord* s) {
  if (!has_tin(s)) return nullptr;
  if (SurfaceLookup* d = kept(s)) return d->low.data();
  lookup_data_drop(s);
  SurfaceLookup* d = nullptr;
  try {
    d = make_lookup(s);
  } catch (const std::bad_alloc&) { d = nullptr; }
  return d ? d->low.data() : nullptr;  // without a table the search skips nothing
}

const int32_t* lowest_neighbours_kept(const SurfaceRecord* s) {
  if (!has_tin(s)) return nullptr;
  SurfaceLookup* d = kept(s);
  return d ? d->low.data() : nullptr;
}

long triangle_buckets_hits() { return g_hits; }

int triangle_buckets_search(const SurfaceRecord* s, const int32_t* low, int first_vertex, const RPOINT* q) {
  if (!has_tin(s) || s->nvertices < 3) return -1;
  SurfaceLookup* d = kept(s);
  if (!d) return -1;
  BucketIndex& X = d->buckets;
  if (X.state == BucketIndex::State::Failed) return -1;
  if (X.state == BucketIndex::State::Empty) {
    if (++X.lookups < kLookupsBeforeBuild) return -1;
    bool built = false;
    try {
      built = build(s, X);
    } catch (const std::bad_alloc&) { built = false; }
    if (!built) {
      X.clear();
      X.state = BucketIndex::State::Failed;  // the sequential search serves this surface
      return -1;
    }
    X.state = BucketIndex::State::Ready;
  }
  ++g_hits;
  const RPOINT* P = s->points;
  const size_t b =
      size_t(bucket_of(q->y, X.y0, X.inv_y, X.ny)) * size_t(X.nx) + size_t(bucket_of(q->x, X.x0, X.inv_x, X.nx));
  const TriangleRef* a = X.entries.data() + X.start[b];
  const TriangleRef* a_end = X.entries.data() + X.start[b + 1];
  const TriangleRef* w = X.wide.data();
  const TriangleRef* w_end = w + X.wide.size();
  // Merge the bucket with the thin triangles so that both are visited in search order.
  while (a != a_end || w != w_end) {
    const TriangleRef t = (w == w_end || (a != a_end && visited_before(*a, *w))) ? *a++ : *w++;
    if (t.k < first_vertex) continue;
    if (low && P[low[t.k]].y > q->y) continue;
    if (tin_triangle_test(t.k, t.j, q)) return 1;
  }
  return 0;
}
