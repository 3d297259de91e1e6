#include "surface/tin/DelaunayCore.h"

#include "surface/tin/BigArray.h"
#include "surface/tin/Predicates.h"
#include "surface/tin/RecordSort.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <numeric>
#include <set>
#include <utility>
#include <vector>

// Incremental Bowyer-Watson insertion (A. Bowyer, Comput. J. 24 (1981); D. F. Watson, Comput. J.
// 24 (1981)) in rounds of samples spread evenly along a Hilbert curve, each round in the curve's
// order (see insertion_order), with a visibility walk from the last new triangle (or where the
// curve jumps, from one beside a point of the round before: see Builder::start_near), on a
// triangle array with O(1) adjacency changes and "ghost" triangles on the hull edges. Every
// geometric decision is an exact predicate. Points on a circumcircle are not in conflict, and
// faces of four or more cocircular points are triangulated by the vertex-order rule that the
// stored TINs have always had: faces of four as they form (Builder::settle_ties), larger ones at
// the end (see canonicalise_cocircular).
//
// Memory layout matters more than operation counts here: a triangle's corners and neighbours
// share one 32-byte record (half a cache line), and while inserting, the points are renumbered
// into insertion order so that the coordinates of neighbouring vertices sit close together (in
// vertex order instead, the insertion takes a third longer). The large arrays are in huge pages
// (BigArray.h), and phases that follow one another share memory where they can. The predicates
// are tested two at a time in SSE2 registers where the insertion has two at hand (the two
// triangles beyond a triangle of the cavity, the two edges ahead in the walk); branches on
// outcomes that are coin tosses are avoided where a selection does.

namespace {

constexpr int32_t kInf = -1;  // the vertex at infinity

struct Tri {
  int32_t v[3];
  // Bit i: the triangle across the edge opposite v[i] has the same circumcircle. Only such
  // edges can need the vertex-order rule afterwards. Kept exact during insertion: a new
  // triangle is tested against the old one across its outer edge, and two new triangles of one
  // insertion are never cocircular (their fourth points would lie inside a circle that was
  // empty before).
  int32_t ties;
  int32_t n[3];    // half-edge 4u + j of the triangle u across the edge opposite v[i]
  int32_t unused;  // pads the record to half a cache line
};
static_assert(sizeof(Tri) == 32);

struct XY {
  double x, y;
};

inline int next3(int i) { return i == 2 ? 0 : i + 1; }
inline int prev3(int i) { return i == 0 ? 2 : i - 1; }
// next3 and prev3 by table, for indices the compiler cannot see (kNext also maps 3 to 1 and 4 to 2).
constexpr int kNext[5] = {1, 2, 0, 1, 2};
constexpr int kPrev[3] = {2, 0, 1};
inline bool is_ghost(const Tri& t) { return (t.v[0] | t.v[1] | t.v[2]) < 0; }

// Is p strictly between a and b (collinear with both)?
inline bool strictly_between(const double* a, const double* b, const double* p) {
  if (a[0] != b[0]) return (p[0] > std::min(a[0], b[0])) && (p[0] < std::max(a[0], b[0]));
  return (p[1] > std::min(a[1], b[1])) && (p[1] < std::max(a[1], b[1]));
}

// Position along the Hilbert curve of the cell (x, y) of a 2^levels grid. The state of the
// curve's descent is a swap of the axes and a reflection of both (they commute): two bits. A
// table steps four levels at a time; a grid padded to a multiple of four levels keeps the real
// grid in its first quarter at every level, which the curve traverses first and whole.
struct HilbertTable {
  uint16_t next[4][256] = {};  // [state][x nibble << 4 | y nibble] -> 8 digit bits << 2 | state

  constexpr HilbertTable() {
    for (uint32_t state = 0; state < 4; ++state)
      for (uint32_t xy = 0; xy < 256; ++xy) {
        uint32_t x = xy >> 4, y = xy & 15, swap = state & 1, flip = state >> 1, d = 0;
        for (int l = 3; l >= 0; --l) {
          uint32_t bx = (x >> l) & 1, by = (y >> l) & 1;
          uint32_t rx = (bx ^ ((bx ^ by) & swap)) ^ flip;
          uint32_t ry = (by ^ ((bx ^ by) & swap)) ^ flip;
          d = (d << 2) | ((3 * rx) ^ ry);
          uint32_t turn = ry ^ 1;
          swap ^= turn;
          flip ^= turn & rx;
        }
        next[state][xy] = uint16_t((d << 2) | swap | (flip << 1));
      }
  }
};

constexpr HilbertTable kHilbert;

inline uint64_t hilbert_key(uint32_t x, uint32_t y, int levels) {
  const HilbertTable& table = kHilbert;
  uint64_t d = 0;
  uint32_t state = 0;
  for (int l = (levels + 3) / 4 * 4 - 4; l >= 0; l -= 4) {
    uint32_t e = table.next[state][(((x >> l) & 15) << 4) | ((y >> l) & 15)];
    d = (d << 8) | (e >> 2);
    state = e & 3;
  }
  return d;
}

// Biased randomised insertion order (N. Amenta, S. Choi, G. Rote, "Incremental constructions con
// BRIO", Proc. 19th SoCG (2003)): rounds of growing size, each a sample of the points (a quarter
// of what is left), each along a Hilbert curve so that consecutive points are close and the walk
// from the previous insertion is short; rounds run alternately forwards and backwards along the
// curve, so that each starts where the one before ended. The samples are spread evenly along
// the curve rather than drawn at random (see the rounds below).
//
// Along the curve alone, a stretch of one line of a corridor survey (a few long parallel lines
// of closely spaced points) can go in well ahead of the line beside it; each point of that line
// then sees, and replaces, a fan of long thin triangles across to the other, and the work grows
// with the square of the stretch. With the rounds, every stretch already holds a sample of each
// line from the rounds before, and each insertion changes a few triangles on average whatever
// the shape. The same input always gives the same order.
//
// The curve's cells are square whatever the shape of the cloud and as fine as the key allows:
// the share of cells a cloud occupies says nothing of its shape (a corridor kilometres long
// occupies one cell in thousands); points that share a cell keep the caller's order along the
// curve (reversed in the rounds that run backwards).

// Cells of the curve per point, at most: fine enough that points sharing a cell are rare even
// where a survey is dense along lines (corridors).
constexpr double kCellsPerPoint = 4096.0;

// Where a walk starts from a point of the round before instead of from the previous point (see
// Builder::start_near): positions in the insertion order before the first triangle is chosen
// (which can move a few points near the start by one; a hint is only where a walk starts).
struct WalkHints {
  std::vector<int32_t> at, near;  // ascending at: the walk to at[k] starts near point near[k]
  std::vector<int32_t> points;    // the points near which walks start, ascending
  std::vector<int32_t> found;     // by points: the triangle its insertion ended on, or -1
  std::vector<int32_t> which;     // by walk: its point's index in points
};

// The hints: where the curve came to a point of a round from the point before it in the round
// over a stretch many times longer than most (a jump), and reaches the point of the round before
// that comes next in this round's direction much sooner. keys: the sorted keys, the round and the
// curve position above the point's number (number_bits), a round's curve positions complemented
// when it runs backwards.
constexpr uint64_t kJump = 16, kNearer = 4;
void walk_hints(const uint64_t* keys, int32_t n, int number_bits, int levels, WalkHints& w) {
  const int top = number_bits + 2 * levels;
  // The curve positions in place in the keys: in each round ascending in its own direction. Those
  // of the round before, which runs the other way, in this round's direction: M minus theirs.
  const uint64_t M = ((uint64_t(1) << (2 * levels)) - 1) << number_bits;
  int32_t a0 = 0, b0 = int32_t(std::lower_bound(keys, keys + n, ((keys[0] >> top) + 1) << top) - keys);
  while (b0 < n) {
    // Round [b0, b1) after round [a0, b0).
    const uint64_t round = keys[size_t(b0)] >> top, before = (round - 1) << top;
    const int32_t b1 = int32_t(std::lower_bound(keys + b0, keys + n, (round + 1) << top) - keys);
    // Most stretches: the third quartile of a sample of them (points can share a curve position,
    // and along lines most of the curve runs where there are none).
    uint64_t sample[64];
    int32_t m = b1 - b0, count = std::min<int32_t>(64, m - 1);
    for (int32_t k = 0; k < count; ++k) {
      size_t i = size_t(b0) + size_t(int64_t(k) * (m - 1) / count);
      sample[k] = (keys[i + 1] & M) - (keys[i] & M);
    }
    uint64_t jump = M;
    if (count > 0) {
      std::nth_element(sample, sample + count * 3 / 4, sample + count);
      uint64_t most = sample[count * 3 / 4] + (uint64_t(1) << number_bits);
      if (most < M / kJump) jump = most * kJump;
    }
    uint64_t previous = keys[size_t(b0)] & M;
    for (int32_t i = b0 + 1; i < b1; ++i) {
      uint64_t c = keys[size_t(i)] & M, from = c - previous;
      previous = c;
      if (from > jump) [[unlikely]] {
        // The first point of the round before beyond c in this round's direction: the last
        // position (that round ascends the other way) with a key below this bound.
        uint64_t bound = before + (M - c);
        int32_t j = int32_t(std::lower_bound(keys + a0, keys + b0, bound) - keys) - 1;
        if (j >= a0 && M - (keys[size_t(j)] & M) - c < from / kNearer) {
          w.at.push_back(i);
          w.near.push_back(j);
        }
      }
    }
    a0 = b0;
    b0 = b1;
  }
  w.points = w.near;
  std::sort(w.points.begin(), w.points.end());
  w.points.erase(std::unique(w.points.begin(), w.points.end()), w.points.end());
  w.found.assign(w.points.size(), -1);
  w.which.resize(w.near.size());
  for (size_t k = 0; k < w.near.size(); ++k)
    w.which[k] = int32_t(std::lower_bound(w.points.begin(), w.points.end(), w.near[k]) - w.points.begin());
}

// work: room for 2n keys, or null (then the keys get memory of their own). hints: where walks
// start near a point of the round before, or null.
void insertion_order(const RPOINT* pts, int32_t n, int32_t* order, bool first_triangle = true, uint64_t* work = nullptr,
                     WalkHints* hints = nullptr) {
  double minx = pts[0].x, maxx = pts[0].x, miny = pts[0].y, maxy = pts[0].y;
  for (int32_t i = 1; i < n; ++i) {
    minx = std::min(minx, pts[i].x);
    maxx = std::max(maxx, pts[i].x);
    miny = std::min(miny, pts[i].y);
    maxy = std::max(maxy, pts[i].y);
  }
  double extent = std::max(maxx - minx, maxy - miny);
  // Depth d holds three in four of the points not at a lesser depth (the deepest one the rest); the
  // deepest round goes first and has at least about 64 points.
  int deepest = 0;
  while (deepest < 15 && double(n) * std::ldexp(1.0, -2 * (deepest + 1)) >= 64.0) ++deepest;
  int round_bits = 0;
  while ((1 << round_bits) <= deepest) ++round_bits;
  // One 64-bit word per point: the round, the curve's position, and the point's number (at
  // most 28 bits; no more points are triangulated).
  int number_bits = 1;
  while ((int64_t(1) << number_bits) < int64_t(n)) ++number_bits;
  int levels = 1;
  while (2 * (levels + 1) + round_bits + number_bits <= 64 && std::ldexp(1.0, 2 * levels) < kCellsPerPoint * double(n))
    ++levels;
  double side = std::ldexp(1.0, levels) - 1;
  // A range beyond what a double holds leaves each round in vertex order: slower, still right.
  double scale = extent > 0 && std::isfinite(extent) ? side / extent : 0.0;
  const uint64_t curve_mask = (uint64_t(1) << (2 * levels)) - 1;
  BigArray<uint64_t> own;
  if (!work) {
    own = big_array<uint64_t>(2 * size_t(n));
    work = own.get();
  }
  uint64_t* const keys = work;
  uint64_t* const sorted = work + n;
  for (int32_t i = 0; i < n; ++i) {
    uint64_t key = 0;
    if (scale > 0) {
      auto x = uint32_t(std::clamp((pts[i].x - minx) * scale, 0.0, side));
      auto y = uint32_t(std::clamp((pts[i].y - miny) * scale, 0.0, side));
      key = hilbert_key(x, y, levels);
    }
    keys[size_t(i)] = (key << number_bits) | uint64_t(i);
  }
  // One pass distributes the keys by their top bits into buckets of a few hundred (on even
  // data; the buckets of dense clusters are refined by their next digits), each then sorted in
  // the cache (keys are unique: the point's number is part of them).
  int bits = 2 * levels;
  int digit = 1;
  while (digit < std::min(16, bits) && (int64_t(1) << (digit + 8)) < int64_t(n)) ++digit;
  int shift = number_bits + bits - digit;
  const uint64_t mask = (uint64_t(1) << digit) - 1;
  std::vector<int32_t> start((size_t(1) << digit) + 1, 0);
  for (int32_t i = 0; i < n; ++i) ++start[((keys[size_t(i)] >> shift) & mask) + 1];
  for (size_t d = 1; d < start.size(); ++d) start[d] += start[d - 1];
  {
    std::vector<int32_t> fill(start.begin(), start.end() - 1);
    for (int32_t i = 0; i < n; ++i) {
      uint64_t k = keys[size_t(i)];
      sorted[size_t(fill[(k >> shift) & mask]++)] = k;
    }
  }
  int32_t largest = 0;
  for (size_t d = 0; d + 1 < start.size(); ++d) largest = std::max(largest, start[d + 1] - start[d]);
  std::unique_ptr<uint64_t[]> scratch;
  if (largest > 512) scratch = std::make_unique_for_overwrite<uint64_t[]>(size_t(largest));
  for (size_t d = 0; d + 1 < start.size(); ++d)
    if (start[d + 1] - start[d] > 1)
      msd_radix_sort(
          sorted + start[d], sorted + start[d + 1], scratch.get(), number_bits, shift, [](uint64_t k) { return k; },
          std::less<uint64_t>());
  // The rounds, along the curve: of each four points in turn one goes deeper, at every depth
  // (of each four of those one deeper again, and so on), so that each round is spread along the
  // curve as evenly as the points are, on every line of a corridor alike, where a random sample
  // leaves stretches thinner than others (about a twentieth more triangles were replaced so).
  // Which of the four goes deeper drifts slowly from group to group (by at most one place, so
  // the chosen ones are three to five apart) with a phase that never repeats, so that no
  // pattern of the data along the curve can line up with it.
  auto pick = [](int depth, uint64_t group) {
    uint64_t phase = (group * 0x04F1BBCDCBFA53E0ull + uint64_t(depth) * 0x9E3779B97F4A7C15ull) >> 61;
    return int(phase < 4 ? phase : 7 - phase);
  };
  // Round r holds depth deepest - r, and the points of depth d or more are the first at_least[d].
  int32_t at_least[17] = {n};
  for (int d = 0; d < deepest; ++d) {
    int32_t m = at_least[d];
    at_least[d + 1] = m / 4 + (m % 4 > pick(d, uint64_t(m / 4)) ? 1 : 0);
  }
  at_least[deepest + 1] = 0;
  // Depth d fills [at_least[d + 1], at_least[d]), an odd one from its end (those rounds run
  // backwards, with their curve positions complemented in the keys), so that each round starts
  // where the one before ended.
  int32_t fill[16];
  for (int d = 0; d <= deepest; ++d) fill[d] = d % 2 ? at_least[d] - 1 : at_least[d + 1];
  for (int32_t r = 0; r < n; ++r) {
    uint64_t q = uint64_t(r);
    int depth = 0;
    while (depth < deepest && int(q & 3) == pick(depth, q >> 2)) {
      q >>= 2;
      ++depth;
    }
    uint64_t k = sorted[size_t(r)], curve = k >> number_bits, number = k & ((uint64_t(1) << number_bits) - 1);
    if (depth % 2 != 0) curve = ~curve & curve_mask;
    int32_t at = fill[depth];
    fill[depth] += depth % 2 ? -1 : 1;
    keys[size_t(at)] = ((curve | (uint64_t(deepest - depth) << (2 * levels))) << number_bits) | number;
    order[at] = int32_t(number);
  }
  if (hints) walk_hints(keys, n, number_bits, levels, *hints);
  // The first two points along the curve and the first point off their line make the first
  // triangle, then the rest follow along the curve.
  if (first_triangle && n >= 3) {
    int32_t a = order[0], b = order[1], c = 2;
    while (c < n && orient2d(&pts[a].x, &pts[b].x, &pts[order[c]].x) == 0) ++c;
    if (c < n) std::rotate(order + 2, order + c, order + c + 1);
  }
}

// The vertex-order rule below needs the vertices in vertex order, which is (y, x) order, so it
// is taken from the coordinates: the triangulation settles its cocircular faces while its
// corners are still numbered in insertion order, beside the coordinates in that order (while
// densifying, new points are numbered before they are sorted anyway).
struct VertexOrder {
  const XY* xy;  // by corner number
  const XY& at(int v) const { return xy[v]; }
  bool less(int a, int b) const {
    const XY &p = at(a), &q = at(b);
    return p.y < q.y || (p.y == q.y && p.x < q.x);
  }
};

bool rectangle_tie(const VertexOrder& vo, int P, int a, int b, int c) {
  // P, a, c, b are the corners of an axis-parallel rectangle, P the highest in vertex order.
  const XY &pa = vo.at(a), &pb = vo.at(b), &pc = vo.at(c), &pp = vo.at(P);
  return vo.less(b, a) && pa.x == pc.x && pb.x == pp.x && pa.y == pp.y && pb.y == pc.y;
}

// A face of four cocircular points (two triangles joined by their only tied edges) split the
// way the vertex-order rule splits it (see face_triangles): by the diagonal that avoids the
// highest of the four, or from the highest when the four are an axis-parallel rectangle. The
// edge opposite corner i of t is the tied one; true when the diagonal was flipped (then
// t = (w, x, z), u = (z, y, w), tied across their corner 1).
bool settle_pair(Tri* tri, int t, int i, const VertexOrder& vo) {
  int hu = tri[t].n[i], u = hu >> 2, j = hu & 3;
  int w = tri[t].v[i], x = tri[t].v[next3(i)], y = tri[t].v[prev3(i)], z = tri[u].v[j];
  const XY q[4] = {vo.at(w), vo.at(x), vo.at(z), vo.at(y)};  // counterclockwise; x-y is the diagonal
  auto less = [](const XY& p, const XY& r) { return p.y < r.y || (p.y == r.y && p.x < r.x); };
  int k = 0;
  for (int m = 1; m < 4; ++m)
    if (less(q[k], q[m])) k = m;
  const XY &P = q[k], &a = q[(k + 1) & 3], &c = q[(k + 2) & 3], &b = q[(k + 3) & 3];
  // P, a, c, b the corners of an axis-parallel rectangle (see rectangle_tie): the diagonal P-c,
  // else a-b. The diagonal x-y joins corners 1 and 3 of the quad.
  bool rectangle = less(b, a) && a.x == c.x && b.x == P.x && a.y == P.y && b.y == c.y;
  if (rectangle == bool(k & 1)) return false;
  auto link = [tri](int h1, int h2) {
    tri[h1 >> 2].n[h1 & 3] = h2;
    tri[h2 >> 2].n[h2 & 3] = h1;
  };
  // Flip x-y to w-z.
  int Ntx = tri[t].n[next3(i)], Nty = tri[t].n[prev3(i)];
  int Nuy = tri[u].n[next3(j)], Nux = tri[u].n[prev3(j)];
  tri[t].v[0] = w;
  tri[t].v[1] = x;
  tri[t].v[2] = z;
  tri[u].v[0] = z;
  tri[u].v[1] = y;
  tri[u].v[2] = w;
  link(4 * t + 0, Nuy);
  link(4 * t + 1, 4 * u + 1);
  link(4 * t + 2, Nty);
  link(4 * u + 0, Ntx);
  link(4 * u + 2, Nux);
  tri[t].ties = tri[u].ties = 2;  // the new diagonal, opposite corner 1 of both
  return true;
}

// A half-edge into a triangle beyond the cavity, with that triangle's conflict test (bit 0: in
// conflict, bit 2: the point on its circle; as incircle2 gives them).
struct Item {
  int32_t half, result;
};

// Room for the triangles of n points (with their ghosts).
inline size_t triangle_room(int32_t n) { return size_t(2) * size_t(n) + 2; }

class Builder {
 public:
  // storage: room for triangle_room(n) triangles, or null.
  Builder(const XY* xy, int32_t n, BigArray<Tri> storage = nullptr)
      : P(xy), tri(storage ? std::move(storage) : big_array<Tri>(triangle_room(n))), capacity(triangle_room(n)) {}

  // Room for the two triangles (finite or ghost) that every insertion adds.
  void reserve(size_t need) {
    if (need <= capacity) return;
    size_t grown = std::max(need, capacity + capacity / 2 + 16);
    auto bigger = big_array<Tri>(grown);
    std::copy(tri.get(), tri.get() + ntri, bigger.get());
    tri = std::move(bigger);
    capacity = grown;
  }

  const double* at(int32_t v) const { return &P[v].x; }

  // The first triangle (vertices a, b, c, not collinear) and its three ghosts.
  void init(int32_t a = 0, int32_t b = 1, int32_t c = 2) {
    int v[3] = {a, b, c};
    if (orient2d(at(a), at(b), at(c)) < 0) std::swap(v[1], v[2]);
    Tri& t = tri[0];
    for (int i = 0; i < 3; ++i) t.v[i] = v[i];
    t.ties = 0;
    // Ghost 1 + i lies across the edge opposite v[i]: that edge reversed, then infinity.
    for (int i = 0; i < 3; ++i) {
      Tri& g = tri[size_t(1 + i)];
      g.v[0] = v[prev3(i)];
      g.v[1] = v[next3(i)];
      g.v[2] = kInf;
      g.ties = 0;
      link(4 * 0 + i, 4 * (1 + i) + 2);
    }
    // Ghost (e1, e0, inf): the edge opposite e1 is (e0, inf), shared with the ghost whose
    // first corner is e0.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        if (tri[size_t(1 + j)].v[0] == tri[size_t(1 + i)].v[1]) link(4 * (1 + i) + 0, 4 * (1 + j) + 1);
    ntri = 4;
    last = 0;
  }

  // Visibility walk (O. Devillers, S. Pion, M. Teillaud, "Walking in a triangulation",
  // Int. J. Found. Comput. Sci. 13 (2002)): the edge just crossed is not tested again, the other
  // two are tested together, and when p is beyond both, which one is crossed is chosen at
  // random so the walk cannot cycle. on_edge: p lies on the line of an edge of the triangle
  // found (only then can it be one of its corners).
  int locate(const double* p, bool& on_edge) {
    int t = last;
    const Tri* T = &tri[size_t(t)];
    // The first triangle: all three edges, the first two together (the edge opposite v[k] runs
    // from the corner after it to the one before).
    int e;
    {
      const double *a0 = at(T->v[0]), *a1 = at(T->v[1]), *a2 = at(T->v[2]);
      int r = orient2d2(a1, a2, a2, a0, p);
      if (r & 3) {
        e = (r & 1) ? 0 : 1;
      } else {
        double o = orient2d(a0, a1, p);
        if (!(o < 0)) {
          on_edge = (r >> 2) != 0 || o == 0;
          return t;
        }
        e = 2;
      }
    }
    for (;;) {
      int h = T->n[e];
      t = h >> 2;
      T = &tri[size_t(t)];
      if (is_ghost(*T)) {
        on_edge = false;
        return t;
      }
      // Entered across the edge opposite corner `from`: the other two edges run from the
      // corner before it to it, and from it to the corner after it.
      int from = h & 3;
      const double* f = at(T->v[from]);
      int r = orient2d2(at(T->v[kPrev[from]]), f, f, at(T->v[kNext[from]]), p);
      if (r & 3) {
        if ((r & 3) == 3) {
          if (bits_left == 0) {
            rng ^= rng << 13;
            rng ^= rng >> 7;
            rng ^= rng << 17;
            bits = rng;
            bits_left = 64;
          }
          r = 1 + int(bits & 1);
          bits >>= 1;
          --bits_left;
        }
        // Lane 0 is the edge opposite the corner after `from`, lane 1 the one before.
        e = (r & 1) ? kNext[from] : kPrev[from];
        continue;
      }
      on_edge = r != 0;
      return t;
    }
  }

  // Along a space-filling curve, points that lie along lines (a corridor survey) are not taken
  // in turn along each line: at every scale the curve leaves a stretch of a line and comes back
  // to it later, and the walk from the previous point runs back along the lines, across every
  // thin triangle between them (on a corridor of three lines the walks took twice as many steps
  // as on even data, and a few in a thousand more than 60). Where the curve jumps so (see
  // walk_hints), the walk to pi starts from t, the triangle the insertion of the point h of the
  // round before ended on, if t still has h as a corner or is closer than the previous point.
  void start_near(int32_t pi, int32_t h, int32_t t) {
    if (t < 0 || t >= ntri) return;
    const Tri& T = tri[size_t(t)];
    if (is_ghost(T)) return;
    const double* p = at(pi);
    auto dist2 = [p](const double* q) { return (q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]); };
    if (T.v[0] == h || T.v[1] == h || T.v[2] == h || dist2(at(T.v[0])) < dist2(at(pi - 1))) last = t;
  }

  // Room in the cavity's work arrays for `need` triangles.
  void grow_work(size_t need) {
    size_t cap = std::max(need, 2 * work_cap);
    cavity.resize(cap + 3);
    stack.resize(cap + 3);
    tied.resize(cap + 3);
    work_cap = cap;
  }

  // Is p strictly outside the hull edge of the ghost u, or on the open edge?
  [[gnu::noinline]] bool ghost_conflict(const Tri& u, const double* p) const {
    // Ghost (a, b, inf) in counterclockwise rotation: the hull edge a->b has the inside on its
    // right.
    int k = u.v[0] == kInf ? 0 : u.v[1] == kInf ? 1 : 2;
    const double* a = at(u.v[kNext[k]]);
    const double* b = at(u.v[kPrev[k]]);
    double o = orient2d(a, b, p);
    if (o > 0) return true;
    if (o < 0) return false;
    return strictly_between(a, b, p);
  }

  // The conflict test of the triangle across half-edge o: bit 0 when p is in conflict with it,
  // bit 2 when p lies on its circle.
  int test_one(int o, const double* p) const {
    const Tri& U = tri[size_t(o >> 2)];
    if (is_ghost(U)) return ghost_conflict(U, p) ? 1 : 0;
    double ic = incircle(at(U.v[0]), at(U.v[1]), at(U.v[2]), p);
    return (ic > 0 ? 1 : 0) | (ic == 0 ? 4 : 0);
  }

  // The same for two triangles at once: bits 0 and 2 of each in r0 and r1.
  [[gnu::always_inline]] void test_two(int o0, int o1, const IncirclePoint& p, int& r0, int& r1) const {
    const Tri& U = tri[size_t(o0 >> 2)];
    const Tri& W = tri[size_t(o1 >> 2)];
    if ((U.v[0] | U.v[1] | U.v[2] | W.v[0] | W.v[1] | W.v[2]) < 0) [[unlikely]] {
      r0 = test_one(o0, p.d);
      r1 = test_one(o1, p.d);
      return;
    }
    int f = incircle2(at(U.v[0]), at(U.v[1]), at(U.v[2]), at(W.v[0]), at(W.v[1]), at(W.v[2]), p);
    r0 = f & 5;
    r1 = (f >> 1) & 5;
  }

  // -1, or the vertex at p's place (then nothing changed).
  int32_t insert(int32_t pi) {
    const double* p = at(pi);
    bool on_edge;
    int t0 = locate(p, on_edge);
    if (on_edge) {
      const Tri& T = tri[size_t(t0)];
      for (int32_t v : T.v)
        if (v >= 0 && P[v].x == p[0] && P[v].y == p[1]) return v;
    }
    // The triangles in conflict form a tree through their shared edges (the cavity is a
    // star-shaped polygon with no vertex inside), so a depth-first search needs no marks;
    // taking each triangle's edges counterclockwise yields the cavity's boundary in order. A
    // cavity of k triangles has k + 2 edges, and the stack never holds more than k + 2. The
    // two triangles beyond a triangle of the cavity are tested together, when it joins the
    // cavity; the search goes on into the first, and the second waits on the stack (with its
    // result) only when the first is in conflict too.
    if (work_cap < 16) grow_work(16);
    reserve(size_t(ntri) + 2);
    Tri* const tr = tri.get();
    // The new triangles are written as the boundary's edges are found, each into the next free
    // slot: the first two into fresh ones, each later one into that of a cavity triangle already
    // read (a cavity tree of m triangles found so far has at most m + 2 edges beyond it, so that
    // slot is always there). slot[2 + k] is the k-th cavity triangle.
    int32_t* slot = cavity.data();
    int32_t* tied_new = tied.data();
    Item* stk = stack.data();
    const int32_t fresh = ntri;
    slot[0] = fresh;
    slot[1] = fresh + 1;
    size_t nslot = 2, sp = 0;
    int count = 0, prev = fresh + 1, ntied = 0;  // prev: a slot the ring's closing rewrites
    // The triangle across half-edge o is beyond the cavity (test result r): the new triangle
    // (a, b, p) on its edge a -> b (counterclockwise round the cavity), linked to the one written
    // before it; the tie bit of the triangle beyond now says whether the new one shares its
    // circle.
    auto boundary_edge = [&](int o, int r) {
      Tri& U = tr[size_t(o >> 2)];
      int j = o & 3, tie = r >> 2;
      int32_t a = U.v[kPrev[j]], b = U.v[kNext[j]];
      int s = slot[count];
      Tri& T = tr[size_t(s)];
      T.v[0] = a;
      T.v[1] = b;
      T.v[2] = pi;
      T.ties = tie << 2;
      T.n[1] = 4 * prev + 0;
      T.n[2] = o;
      U.n[j] = 4 * s + 2;
      tr[size_t(prev)].n[0] = 4 * s + 1;  // the first time into a slot the ring's closing rewrites
      if ((U.ties | tie) != 0) [[unlikely]] {
        U.ties = (U.ties & ~(1 << j)) | (tie << j);
        if (tie) tied_new[ntied++] = s;
      }
      prev = s;
      ++count;
    };
    slot[nslot++] = t0;
    const IncirclePoint q(p);
    Item it;
    {
      const Tri& T = tr[t0];
      int r0, r1, r2 = test_one(T.n[2], p);
      test_two(T.n[0], T.n[1], q, r0, r1);
      stk[sp++] = {T.n[2], r2};
      stk[sp++] = {T.n[1], r1};
      it = {T.n[0], r0};
    }
    for (;;) {
      int o = it.half;
      int u = o >> 2, j = o & 3;
      Tri& U = tr[u];
      if (it.result & 1) {
        if (nslot + 3 > work_cap) [[unlikely]] {
          grow_work(nslot + 3);
          slot = cavity.data();
          stk = stack.data();
          tied_new = tied.data();
        }
        slot[nslot++] = u;
        int on = U.n[kNext[j]], op = U.n[kPrev[j]];
        int rn, rp;
        test_two(on, op, q, rn, rp);
        if (rn & 1) {
          stk[sp++] = {op, rp};
          it = {on, rn};
          continue;
        }
        // The first is beyond the cavity: its edge, then on with the second.
        boundary_edge(on, rn);
        it = {op, rp};
        continue;
      }
      boundary_edge(o, it.result);
      if (sp == 0) break;
      it = stk[--sp];
    }
    // The ring closed: the last new triangle and the first are neighbours.
    tr[size_t(fresh)].n[1] = 4 * prev + 0;
    tr[size_t(prev)].n[0] = 4 * fresh + 1;
    ntri = fresh + 2;
    // The next walk starts from the last finite one (of the ring's triangles, slot[k] the k-th
    // written, only two consecutive ones have the vertex at infinity).
    for (int k = count - 1; k >= 0; --k)
      if ((tr[size_t(slot[k])].v[0] | tr[size_t(slot[k])].v[1]) >= 0) {
        last = slot[k];
        break;
      }
    if (!star.empty()) [[unlikely]]
      for (int k = 0; k < count; ++k) {
        int32_t s = slot[k], a = tr[size_t(s)].v[0], b = tr[size_t(s)].v[1];
        if ((a | b) < 0) continue;
        star[size_t(a)] = star[size_t(b)] = star[size_t(pi)] = s;
        touched.push_back(a);
        touched.push_back(b);
      }
    if (ntied) [[unlikely]]
      settle_ties(tied_new, ntied);
    return -1;
  }

  // New triangles on the circle of the triangle across their outer edge. Faces of cocircular
  // points only grow (by a point on their circle) or go whole (a point inside their circle is
  // inside all their triangles' circles), so a face of four points is settled by the vertex-
  // order rule when it forms, while both its triangles are at hand; larger faces are left to
  // canonicalise_cocircular, which finds them by their triangles with two or more tied edges.
  [[gnu::noinline]] void settle_ties(const int32_t* tied_new, int ntied) {
    Tri* tr = tri.get();
    for (int k = 0; k < ntied; ++k) {
      int s = tied_new[k], o = tr[s].n[2], u = o >> 2;
      if ((tr[u].ties & 7) != (1 << (o & 3))) {  // a larger face
        larger_faces = true;
        continue;
      }
      if (!settle_pair(tr, s, 2, VertexOrder{P})) continue;
      if (!star.empty())
        for (int t : {s, u})
          for (int32_t v : tr[t].v) {
            star[size_t(v)] = t;
            touched.push_back(v);
          }
    }
  }

  void link(int h1, int h2) {
    tri[size_t(h1 >> 2)].n[h1 & 3] = h2;
    tri[size_t(h2 >> 2)].n[h2 & 3] = h1;
  }

  const XY* P;
  BigArray<Tri> tri;
  size_t capacity;
  // Per vertex one finite triangle it is a corner of, and the vertices whose edges changed;
  // kept only when star is not empty.
  std::vector<int32_t> star, touched;
  int32_t ntri = 0;
  int last = 0;
  // A face of five or more cocircular points has formed (it may have gone again since).
  bool larger_faces = false;
  uint64_t rng = 0x9E3779B97F4A7C15ull, bits = 0;
  int bits_left = 0;
  // Work arrays of the cavity search, each with room for work_cap + 3 entries.
  std::vector<int32_t> cavity;
  std::vector<Item> stack;
  std::vector<int32_t> tied;  // new triangles on the circle of the one beyond their outer edge
  size_t work_cap = 0;
};

// Inserts the vertices [from, to) in turn. Built a second time for processors with AVX2 (the
// same operations with three-operand instructions; no fused multiply-add, which would change
// the rounding that the predicates' error bounds assume), chosen when the program starts.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default"), flatten))
#endif
void insert_range(Builder& B, int32_t from, int32_t to, WalkHints* hints = nullptr) {
  if (!hints || hints->at.empty()) {
    for (int32_t i = from; i < to; ++i) B.insert(i);
    return;
  }
  WalkHints& w = *hints;
  size_t u = size_t(std::lower_bound(w.at.begin(), w.at.end(), from) - w.at.begin());
  size_t g = size_t(std::lower_bound(w.points.begin(), w.points.end(), from) - w.points.begin());
  int32_t next_walk = u < w.at.size() ? w.at[u] : to, next_point = g < w.points.size() ? w.points[g] : to;
  for (int32_t i = from; i < to; ++i) {
    if (i == next_walk) [[unlikely]] {
      B.start_near(i, w.near[u], w.found[size_t(w.which[u])]);
      ++u;
      next_walk = u < w.at.size() ? w.at[u] : to;
    }
    B.insert(i);
    if (i == next_point) [[unlikely]] {
      w.found[g++] = B.last;
      next_point = g < w.points.size() ? w.points[g] : to;
    }
  }
}

// --- Cocircular faces ------------------------------------------------------------------------

int find(std::vector<int32_t>& parent, int x) {
  while (parent[size_t(x)] != x) {
    parent[size_t(x)] = parent[size_t(parent[size_t(x)])];
    x = parent[size_t(x)];
  }
  return x;
}

// Triangulates one convex face of cocircular vertices (given counterclockwise) the way the
// stored TINs have always done it: taking the vertices in vertex order, each one closes the
// triangle with its two neighbours on the circle among the vertices taken before it; when the
// new vertex and the triangle across from it form an axis-parallel rectangle, the rectangle is
// split from the new vertex instead.
std::vector<std::array<int, 3>> face_triangles(const VertexOrder& vo, const std::vector<int>& ring) {
  size_t k = ring.size();
  std::vector<int> byIndex(ring);
  std::sort(byIndex.begin(), byIndex.end(), [&vo](int x, int y) { return vo.less(x, y); });
  std::map<int, int> posOf;
  for (size_t i = 0; i < k; ++i) posOf[ring[i]] = int(i);
  std::vector<std::array<int, 3>> tris;
  std::map<std::pair<int, int>, int> leftOf;  // directed edge -> triangle on its left
  auto add = [&](int a, int b, int c) {
    int id = int(tris.size());
    tris.push_back({a, b, c});
    leftOf[{a, b}] = id;
    leftOf[{b, c}] = id;
    leftOf[{c, a}] = id;
  };
  auto remove = [&](int id) {
    auto& t = tris[size_t(id)];
    leftOf.erase({t[0], t[1]});
    leftOf.erase({t[1], t[2]});
    leftOf.erase({t[2], t[0]});
    t = {-1, -1, -1};
  };
  std::set<int> taken;  // ring positions
  for (int i = 0; i < 3; ++i) taken.insert(posOf[byIndex[size_t(i)]]);
  {
    auto it = taken.begin();
    int a = ring[size_t(*it++)], b = ring[size_t(*it++)], c = ring[size_t(*it)];
    add(a, b, c);
  }
  for (size_t i = 3; i < k; ++i) {
    int P = byIndex[i];
    int pos = posOf[P];
    auto it = taken.upper_bound(pos);
    int a = ring[size_t(it == taken.end() ? *taken.begin() : *it)];
    auto jt = taken.lower_bound(pos);
    int b = ring[size_t(jt == taken.begin() ? *taken.rbegin() : *std::prev(jt))];
    taken.insert(pos);
    auto across = leftOf.find({b, a});
    if (across != leftOf.end()) {
      auto t = tris[size_t(across->second)];
      int c = t[0] != a && t[0] != b ? t[0] : t[1] != a && t[1] != b ? t[1] : t[2];
      if (rectangle_tie(vo, P, a, b, c)) {
        remove(across->second);
        add(P, a, c);
        add(P, c, b);
        continue;
      }
    }
    add(P, a, b);
  }
  std::vector<std::array<int, 3>> out;
  for (auto& t : tris)
    if (t[0] >= 0) out.push_back(t);
  return out;
}

// Triangles whose corners change are added to changed (when given); their tie bits are kept
// exact, so that the mesh can take further insertions.
void canonicalise_cocircular(Tri* tri, int32_t ntri, const VertexOrder& vo, std::vector<int32_t>* changed = nullptr) {
  auto link = [tri](int h1, int h2) {
    tri[h1 >> 2].n[h1 & 3] = h2;
    tri[h2 >> 2].n[h2 & 3] = h1;
  };
  // Tie bits only ever join two finite triangles (a ghost is never on a circle), and both sides
  // of an ambiguous edge carry the bit. Faces of four points were settled as they formed (see
  // Builder::settle_ties). The triangles of a larger face are joined by their tied edges into a
  // tree, every edge of which has an end with two or more tied edges: those triangles' tied
  // edges find every larger face.
  std::vector<int32_t> tied;
  for (int t = 0; t < ntri; ++t) {
    int bits = tri[t].ties & 7;
    if (!(bits & (bits - 1))) continue;
    for (int i = 0; i < 3; ++i)
      if (bits & (1 << i)) tied.push_back(4 * t + i);
  }
  if (tied.empty()) return;
  std::vector<int32_t> parent(static_cast<size_t>(ntri));
  std::iota(parent.begin(), parent.end(), 0);
  for (int h : tied) {
    int a = find(parent, h >> 2), b = find(parent, tri[h >> 2].n[h & 3] >> 2);
    if (a != b) parent[size_t(std::max(a, b))] = std::min(a, b);
  }
  std::map<int, std::vector<int>> groups;
  for (int h : tied) groups[find(parent, h >> 2)];
  for (int t = 0; t < ntri; ++t) {
    if (is_ghost(tri[t])) continue;
    int r = find(parent, t);
    auto it = groups.find(r);
    if (it != groups.end()) it->second.push_back(t);
  }
  for (auto& [root, tris] : groups) {
    std::set<int> inGroup(tris.begin(), tris.end());
    // Boundary of the face: directed edges whose far side is outside the group.
    std::map<std::pair<int, int>, int> outer;
    std::map<int, int> nextOf;
    for (int t : tris)
      for (int i = 0; i < 3; ++i) {
        int h = tri[t].n[i];
        if (inGroup.count(h >> 2)) continue;
        int a = tri[t].v[next3(i)], b = tri[t].v[prev3(i)];
        outer[{a, b}] = h;
        nextOf[a] = b;
      }
    std::vector<int> ring;
    int start = nextOf.begin()->first, v = start;
    do {
      ring.push_back(v);
      v = nextOf[v];
    } while (v != start && ring.size() <= nextOf.size());
    auto want = face_triangles(vo, ring);
    if (want.size() != tris.size()) continue;  // not a simple face; keep it as it is
    // Already as wanted?  Compare as sets of sorted triples.
    auto key = [](std::array<int, 3> t) {
      std::sort(t.begin(), t.end());
      return t;
    };
    std::set<std::array<int, 3>> have, need;
    for (int t : tris) have.insert(key({tri[t].v[0], tri[t].v[1], tri[t].v[2]}));
    for (auto& t : want) need.insert(key(t));
    if (have == need) continue;
    std::map<std::pair<int, int>, int> halfOf;
    for (size_t k = 0; k < want.size(); ++k) {
      int t = tris[k];
      for (int i = 0; i < 3; ++i) tri[t].v[i] = want[k][size_t(i)];
      for (int i = 0; i < 3; ++i) halfOf[{want[k][size_t(next3(i))], want[k][size_t(prev3(i))]}] = 4 * t + i;
    }
    for (auto& [e, h] : halfOf) {
      auto o = outer.find(e);
      if (o != outer.end()) {
        link(h, o->second);
        tri[h >> 2].ties &= ~(1 << (h & 3));
      } else {
        tri[h >> 2].n[h & 3] = halfOf[{e.second, e.first}];
        tri[h >> 2].ties |= 1 << (h & 3);
      }
    }
    if (changed) changed->insert(changed->end(), tris.begin(), tris.end());
  }
}

// The run of one vertex from the fan of triangles it tops (each as its two lower corners,
// counterclockwise), in any order: the fan starts at the corner that follows no other one.
// Writes k + 1 numbers; false when the pairs are not one fan (not a triangulation).
template <class Pair>
bool chain_fan(const Pair* f, int32_t k, int32_t* out, std::vector<std::pair<int32_t, int32_t>>& big) {
  if (k == 1) {
    out[0] = f[0].first;
    out[1] = f[0].second;
    return true;
  }
  // For two and three pairs, indices computed without branches: which pair comes first is a
  // coin toss (the compiler makes branches of selections here).
  if (k == 2) {
    int swap = int(f[1].second == f[0].first);
    const Pair& p = f[swap];
    const Pair& q = f[1 - swap];
    out[0] = p.first;
    out[1] = p.second;
    out[2] = q.second;
    return p.second == q.first;
  }
  if (k == 3) {
    int s0 = int(f[0].first != f[1].second) & int(f[0].first != f[2].second);
    int s1 = int(f[1].first != f[0].second) & int(f[1].first != f[2].second);
    int m0 = (1 - s0) * (2 - s1);                  // the first pair: 0 if s0, else 1 if s1, else 2
    int o1 = int(m0 == 0), o2 = 2 - int(m0 == 2);  // the other two
    int next_o1 = int(f[o1].first == f[m0].second);
    int m1 = o2 + (o1 - o2) * next_o1, m2 = o1 + o2 - m1;
    out[0] = f[m0].first;
    out[1] = f[m0].second;
    out[2] = f[m1].second;
    out[3] = f[m2].second;
    return (f[m0].second == f[m1].first) & (f[m1].second == f[m2].first);
  }
  if (k <= 16) {
    int s = 0;
    for (; s < k; ++s) {
      int m = 0;
      while (m < k && f[m].second != f[s].first) ++m;
      if (m == k) break;
    }
    if (s == k) return false;  // a closed fan
    int32_t cur = f[s].first;
    *out++ = cur;
    for (int32_t c = 0; c < k; ++c) {
      int m = 0;
      while (m < k && f[m].first != cur) ++m;
      if (m == k) return false;
      cur = f[m].second;
      *out++ = cur;
    }
    return true;
  }
  big.clear();
  for (int32_t m = 0; m < k; ++m) big.push_back({f[m].first, f[m].second});
  std::sort(big.begin(), big.end());
  std::vector<int32_t> seconds(static_cast<size_t>(k));
  for (int32_t m = 0; m < k; ++m) seconds[size_t(m)] = big[size_t(m)].second;
  std::sort(seconds.begin(), seconds.end());
  int32_t cur = -1;
  for (auto& e : big)
    if (!std::binary_search(seconds.begin(), seconds.end(), e.first)) cur = e.first;
  if (cur < 0) return false;
  *out++ = cur;
  for (int32_t c = 0; c < k; ++c) {
    auto it = std::lower_bound(big.begin(), big.end(), std::make_pair(cur, INT32_MIN));
    if (it == big.end() || it->first != cur) return false;
    cur = it->second;
    *out++ = cur;
  }
  return true;
}

// Run encoding: the run of v is its lower-numbered neighbours, counterclockwise, i.e. the fan of
// triangles whose highest corner is v, or its one lower neighbour when v tops no triangle.
// The triangles (corners numbered in insertion order; rank: their vertex numbers) are read once,
// in memory order, into records of their corners by vertex number; the records are then dealt
// by vertex number into bands of a few thousand vertices, and each band, whose fans then fit in
// the cache, is sorted by top vertex and chained into runs, band after band, so that the runs
// are written in one sequential pass. A vertex that tops no triangle has one lower neighbour
// (the lowest corner of each triangle it is the middle corner of); it is noted by vertex number
// in tin_index as the triangles are read, and read back just before its run's end is written
// there. Writing each triangle straight to its top vertex's place
// would scatter over the whole output (as following the fans through the adjacency would jump
// across the whole triangle array once per vertex).
//
// When the caller is done with the triangles (spent), the work arrays take the triangles' own
// storage instead of fresh memory, which the system would first have to clear: the records of
// corners (12 bytes per triangle) are written over the triangles (32 bytes) as they are read,
// never ahead of the one being read, and the dealt records (12 bytes) after them.
//
// single_room (n entries, or null for tin_index) holds the lower neighbours of the vertices that
// top no triangle while the runs are written; rank is read only before tin_index is written, so
// the two may be one array.
DelaunayResult write_runs(const Tri* tri, int32_t ntri, const int32_t* rank, int32_t n, int32_t* tin_index,
                          int32_t* tin_neighbours, bool spent = false, int32_t* single_room = nullptr) {
  // Bands of 2^band_bits vertices: their fans fill about half the second-level cache.
  const int band_bits = 12;
  size_t bands = (size_t(n) >> band_bits) + 1;
  struct Corners {
    int32_t top, first, second;  // the highest first, then the other two counterclockwise
  };
  BigArray<Corners> own_corners;
  Corners* corners;
  if (spent) {
    corners = reinterpret_cast<Corners*>(const_cast<Tri*>(tri));
  } else {
    own_corners = big_array<Corners>(size_t(ntri));
    corners = own_corners.get();
  }
  std::vector<uint32_t> tops(bands + 1, 0);
  int32_t* single = single_room ? single_room : tin_index;  // by vertex number: its lower neighbour, or -1
  std::fill(single, single + n, -1);
  size_t nc = 0;
  for (int32_t t = 0; t < ntri; ++t) {
    // Both copied byte-wise, as in place record nc (nc <= t) goes where triangles were read.
    int32_t v[3];
    std::memcpy(v, tri[t].v, sizeof v);
    if ((v[0] | v[1] | v[2]) < 0) continue;  // a ghost
    int32_t x = rank[v[0]], y = rank[v[1]], z = rank[v[2]];
    // Rotated so that the highest comes first, by masks rather than by branches (which corner
    // is highest is a coin toss, and the compiler makes branches of selections here).
    const int32_t my = -int32_t((y > x) & (y > z)), mz = -int32_t((z > x) & (z > y)), mx = ~(my | mz);
    int32_t top = (x & mx) | (y & my) | (z & mz);
    int32_t a = (y & mx) | (z & my) | (x & mz);
    int32_t b = (z & mx) | (x & my) | (y & mz);
    // Stored from registers: a record put together on the stack and copied would be read back
    // as one word from two narrower stores, which the processor cannot forward (a stall that
    // took most of this loop's time).
    static_assert(std::endian::native == std::endian::little);  // top first, then a
    const uint64_t top_a = uint64_t(uint32_t(top)) | uint64_t(uint32_t(a)) << 32;
    auto* record = reinterpret_cast<unsigned char*>(corners + nc++);
    std::memcpy(record, &top_a, sizeof top_a);
    std::memcpy(record + sizeof top_a, &b, sizeof b);
    ++tops[size_t(top >> band_bits) + 1];
    int32_t high = a ^ ((a ^ b) & -int32_t(a < b));
    single[high] = a ^ b ^ high;
  }
  for (size_t d = 1; d <= bands; ++d) tops[d] += tops[d - 1];
  // Dealt into the bands: the pair under its top vertex.
  struct Pair {
    int32_t first, second;
  };
  struct Top {
    int32_t top;
    Pair pair;
  };
  static_assert(sizeof(Corners) + sizeof(Top) <= sizeof(Tri) && alignof(Tri) >= alignof(Top));
  BigArray<Top> own_top;
  Top* top_in;
  if (spent) {
    top_in = reinterpret_cast<Top*>(corners + nc);
  } else {
    own_top = big_array<Top>(nc);
    top_in = own_top.get();
  }
  {
    std::vector<uint32_t> tf(tops.begin(), tops.end() - 1);
    for (size_t k = 0; k < nc; ++k) {
      const Corners& c = corners[k];
      top_in[tf[size_t(c.top >> band_bits)]++] = {c.top, {c.first, c.second}};
    }
  }
  own_corners.reset();
  const int64_t room = int64_t(3) * n;
  int64_t pos = 0;
  tin_index[0] = 0;
  std::vector<uint32_t> start((size_t(1) << band_bits) + 1);
  std::vector<Pair> fan;
  std::vector<uint32_t> fill;
  std::vector<std::pair<int32_t, int32_t>> big;
  for (size_t d = 0; d < bands; ++d) {
    int32_t first = int32_t(d << band_bits), last = std::min(n, int32_t((d + 1) << band_bits));
    if (first >= last) break;
    size_t width = size_t(last - first);
    // This band's fans, by top vertex.
    std::fill(start.begin(), start.begin() + std::ptrdiff_t(width) + 1, 0);
    for (uint32_t k = tops[d]; k < tops[d + 1]; ++k) ++start[size_t(top_in[k].top - first) + 1];
    for (size_t v = 1; v <= width; ++v) start[v] += start[v - 1];
    if (fan.size() < tops[d + 1] - tops[d]) fan.resize(tops[d + 1] - tops[d]);
    {
      fill.assign(start.begin(), start.begin() + std::ptrdiff_t(width));
      for (uint32_t k = tops[d]; k < tops[d + 1]; ++k) {
        const Top& r = top_in[k];
        fan[fill[size_t(r.top - first)]++] = r.pair;
      }
    }
    for (int32_t v = std::max(first, 1); v < last; ++v) {
      size_t i = size_t(v - first);
      int32_t k = int32_t(start[i + 1] - start[i]);
      int32_t* out = tin_neighbours + pos;
      if (k == 0) {
        if (single[v] >= 0) {
          if (pos + 1 > room) return DelaunayResult::NoMemory;
          *out = single[v];
          ++pos;
        }
      } else {
        if (pos + k + 1 > room) return DelaunayResult::NoMemory;  // cannot happen for a planar graph
        if (!chain_fan(fan.data() + start[i], k, out, big)) return DelaunayResult::NoMemory;  // not a triangulation
        pos += k + 1;
      }
      tin_index[v] = int32_t(pos);
    }
  }
  std::fill(tin_neighbours + pos, tin_neighbours + room, 0);
  return DelaunayResult::Ok;
}

// The triangulation's run encoding, into the caller's arrays (tin_index, tin_neighbours), or,
// when those are null, into arrays of its own handed out through own_index and own_neighbours.
DelaunayResult triangulate_runs(const RPOINT* pts, int32_t n, int32_t* tin_index, int32_t* tin_neighbours,
                                int32_t** own_index, int32_t** own_neighbours, void* work = nullptr) {
  BigArray<Tri> given(static_cast<Tri*>(work));
  try {
    if (n < 3) return DelaunayResult::Collinear;
    int32_t k = 2;
    while (k < n && orient2d(&pts[0].x, &pts[1].x, &pts[k].x) == 0) ++k;
    if (k >= n) return DelaunayResult::Collinear;
    // Half-edges are 4 * triangle + corner in 32 bits, and there are 2n triangles.
    if (n > (1 << 28) - 4) return DelaunayResult::NoMemory;

    // The sort of the insertion order works in the memory the triangles take next: memory the
    // process touches for the first time costs the system a fault and a clearing per page.
    auto tri = given ? std::move(given) : big_array<Tri>(triangle_room(n));
    static_assert(sizeof(Tri) >= sizeof(uint64_t));  // 2n keys in the room of 2n + 2 triangles
    int32_t ntri;
    auto order = big_array<int32_t>(size_t(n));
    WalkHints hints;
    insertion_order(pts, n, order.get(), true, reinterpret_cast<uint64_t*>(tri.get()), &hints);
    auto xy = big_array<XY>(size_t(n));
    for (int32_t i = 0; i < n; ++i) xy[size_t(i)] = {pts[order[size_t(i)]].x, pts[order[size_t(i)]].y};
    {
      Builder B(xy.get(), n, std::move(tri));
      B.init();
      insert_range(B, 3, n, &hints);
      tri = std::move(B.tri);
      ntri = B.ntri;
      if (B.larger_faces) canonicalise_cocircular(tri.get(), ntri, VertexOrder{xy.get()});
    }
    if (tin_index) {
      xy.reset();
      return write_runs(tri.get(), ntri, order.get(), n, tin_index, tin_neighbours, true);
    }
    // The arrays handed out are the work arrays that are spent by now, not fresh memory: the
    // run index takes the insertion order's place (which is read only before the index is
    // written), the runs that of the coordinates (16 bytes a vertex: the runs' 12, then the lower
    // neighbours of write_runs), cut down to the runs' room after.
    static_assert(sizeof(XY) == 4 * sizeof(int32_t));
    auto* runs = reinterpret_cast<int32_t*>(xy.get());
    DelaunayResult d = write_runs(tri.get(), ntri, order.get(), n, order.get(), runs, true, runs + 3 * size_t(n));
    if (d != DelaunayResult::Ok) return d;
    tri.reset();
    void* whole = xy.release();
    void* cut = std::realloc(whole, size_t(n) * 3 * sizeof(int32_t));
    *own_neighbours = static_cast<int32_t*>(cut ? cut : whole);
    *own_index = order.release();
    return DelaunayResult::Ok;
  } catch (const std::bad_alloc&) { return DelaunayResult::NoMemory; }
}

}  // namespace

DelaunayResult delaunay_runs(const RPOINT* pts, int32_t n, int32_t* tin_index, int32_t* tin_neighbours) {
  return triangulate_runs(pts, n, tin_index, tin_neighbours, nullptr, nullptr);
}

DelaunayResult delaunay_runs_alloc(const RPOINT* pts, int32_t n, int32_t** tin_index, int32_t** tin_neighbours,
                                   void* work) {
  *tin_index = *tin_neighbours = nullptr;
  return triangulate_runs(pts, n, nullptr, nullptr, tin_index, tin_neighbours, work);
}

size_t delaunay_work_bytes(int32_t n) { return triangle_room(std::max(n, 0)) * sizeof(Tri); }

// --- Persistent mesh ---------------------------------------------------------------------------

struct DelaunayMesh::Impl {
  std::vector<XY> xy;        // by mesh number (insertion order)
  std::vector<int32_t> ext;  // mesh number -> vertex number
  std::vector<int32_t> mid;  // vertex number -> mesh number, -1 when not in the mesh
  std::unique_ptr<Builder> B;

  void settle() {
    std::vector<int32_t> changed;
    canonicalise_cocircular(B->tri.get(), B->ntri, VertexOrder{xy.data()}, &changed);
    for (int32_t t : changed)
      for (int32_t v : B->tri[size_t(t)].v) {
        B->star[size_t(v)] = t;
        B->touched.push_back(v);
      }
  }
};

DelaunayMesh::DelaunayMesh() : impl(new Impl) {}
DelaunayMesh::~DelaunayMesh() { delete impl; }
bool DelaunayMesh::built() const { return impl->B != nullptr; }

DelaunayResult DelaunayMesh::build(const RPOINT* pts, int32_t n) {
  try {
    impl->B.reset();
    if (n < 3) return DelaunayResult::Collinear;
    int32_t k = 2;
    while (k < n && orient2d(&pts[0].x, &pts[1].x, &pts[k].x) == 0) ++k;
    if (k >= n) return DelaunayResult::Collinear;
    if (n > (1 << 28) - 4) return DelaunayResult::NoMemory;
    std::vector<int32_t> order(static_cast<size_t>(n));
    insertion_order(pts, n, order.data());
    Impl& m = *impl;
    m.xy.resize(size_t(n));
    m.mid.assign(size_t(n), -1);
    for (int32_t i = 0; i < n; ++i) {
      m.xy[size_t(i)] = {pts[order[size_t(i)]].x, pts[order[size_t(i)]].y};
      m.mid[size_t(order[size_t(i)])] = i;
    }
    m.ext = std::move(order);
    m.B = std::make_unique<Builder>(m.xy.data(), n);
    m.B->init();
    insert_range(*m.B, 3, n);
    m.B->star.assign(size_t(n), -1);
    for (int32_t t = 0; t < m.B->ntri; ++t) {
      const Tri& T = m.B->tri[size_t(t)];
      if (!is_ghost(T))
        for (int32_t v : T.v) m.B->star[size_t(v)] = t;
    }
    m.settle();
    return DelaunayResult::Ok;
  } catch (const std::bad_alloc&) {
    impl->B.reset();
    return DelaunayResult::NoMemory;
  }
}

void DelaunayMesh::renumber(const int32_t* old_to_new, int32_t n_new) {
  Impl& m = *impl;
  m.mid.assign(size_t(n_new), -1);
  for (size_t i = 0; i < m.ext.size(); ++i) {
    m.ext[i] = old_to_new[m.ext[i]];
    m.mid[size_t(m.ext[i])] = int32_t(i);
  }
}

DelaunayResult DelaunayMesh::insert(const RPOINT* pts, const int32_t* vertices, int32_t count,
                                    std::vector<std::pair<int32_t, int32_t>>* coincident) {
  Impl& m = *impl;
  if (!m.B) return DelaunayResult::Collinear;
  try {
    m.B->touched.clear();
    if (count > 0) {
      // In an order of their own, so that each walk starts near the point.
      std::vector<RPOINT> sub(static_cast<size_t>(count));
      for (int32_t i = 0; i < count; ++i) sub[size_t(i)] = pts[vertices[i]];
      size_t base = m.xy.size();
      if (base + size_t(count) > size_t(1) << 28) return DelaunayResult::NoMemory;
      std::vector<int32_t> order(static_cast<size_t>(count));
      insertion_order(sub.data(), count, order.data(), false);
      m.xy.reserve(base + size_t(count));
      m.B->star.resize(base + size_t(count), -1);
      m.B->P = m.xy.data();
      for (int32_t i = 0; i < count; ++i) {
        int32_t v = vertices[order[size_t(i)]];
        int32_t id = int32_t(m.xy.size());
        m.xy.push_back({pts[v].x, pts[v].y});
        int32_t same = m.B->insert(id);
        if (same >= 0) {
          m.xy.pop_back();
          if (coincident) coincident->push_back({v, m.ext[size_t(same)]});
          continue;
        }
        m.ext.push_back(v);
        if (size_t(v) >= m.mid.size()) m.mid.resize(size_t(v) + 1, -1);
        m.mid[size_t(v)] = id;
      }
      m.B->star.resize(m.xy.size());
    }
    m.settle();
    return DelaunayResult::Ok;
  } catch (const std::bad_alloc&) { return DelaunayResult::NoMemory; }
}

DelaunayResult DelaunayMesh::runs(int32_t n, int32_t* tin_index, int32_t* tin_neighbours) const {
  const Impl& m = *impl;
  if (!m.B || int32_t(m.ext.size()) != n) return DelaunayResult::Collinear;
  try {
    return write_runs(m.B->tri.get(), m.B->ntri, m.ext.data(), n, tin_index, tin_neighbours);
  } catch (const std::bad_alloc&) { return DelaunayResult::NoMemory; }
}

int32_t DelaunayMesh::triangle_of(int32_t v) const {
  const Impl& m = *impl;
  if (!m.B || v < 0 || size_t(v) >= m.mid.size() || m.mid[size_t(v)] < 0) return -1;
  return m.B->star[size_t(m.mid[size_t(v)])];
}

int DelaunayMesh::corner(int32_t t, int32_t v) const {
  const Impl& m = *impl;
  const Tri& T = m.B->tri[size_t(t)];
  int32_t w = m.mid[size_t(v)];
  return T.v[0] == w ? 0 : T.v[1] == w ? 1 : 2;
}

int32_t DelaunayMesh::at(int32_t t, int k) const {
  int32_t w = impl->B->tri[size_t(t)].v[k];
  return w < 0 ? -1 : impl->ext[size_t(w)];
}

int32_t DelaunayMesh::across(int32_t t, int k) const {
  int32_t u = impl->B->tri[size_t(t)].n[k] >> 2;
  return is_ghost(impl->B->tri[size_t(u)]) ? -1 : u;
}

int32_t DelaunayMesh::vertices() const { return int32_t(impl->ext.size()); }

int32_t DelaunayMesh::triangles() const { return impl->B ? impl->B->ntri : 0; }

std::vector<int32_t> DelaunayMesh::touched() const {
  std::vector<int32_t> out;
  if (impl->B)
    for (int32_t v : impl->B->touched) out.push_back(impl->ext[size_t(v)]);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

bool DelaunayMesh::has_edge(int32_t a, int32_t b) const {
  int32_t t0 = triangle_of(a);
  if (t0 < 0 || b < 0 || size_t(b) >= impl->mid.size()) return false;
  const Tri* tri = impl->B->tri.get();
  int32_t wa = impl->mid[size_t(a)], wb = impl->mid[size_t(b)];
  if (wb < 0) return false;
  // Round a through all its triangles, ghosts included: the fan is closed.
  int32_t t = t0;
  do {
    const Tri& T = tri[t];
    int k = T.v[0] == wa ? 0 : T.v[1] == wa ? 1 : 2;
    if (T.v[next3(k)] == wb || T.v[prev3(k)] == wb) return true;
    t = T.n[next3(k)] >> 2;
  } while (t != t0);
  return false;
}
