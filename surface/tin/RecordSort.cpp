#include "surface/tin/RecordSort.h"

#include "surface/tin/BigArray.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

int merge_sort_run(char* a, int32_t n, int32_t size, RecordCompare compare, char* b) {
  if (n <= 1) return 0;
  if (n == 2) {
    if (compare(a, a + size) <= 0) return 0;
    std::memcpy(b, a + size, size_t(size));
    std::memcpy(b + size, a, size_t(size));
    return 1;
  }
  int32_t nl = n / 2, nr = n - nl;
  size_t ls = size_t(nl) * size_t(size);
  int left = merge_sort_run(a, nl, size, compare, b);
  int right = merge_sort_run(a + ls, nr, size, compare, b + ls);
  // Bring both halves into one buffer (src) and merge into the other (dst).
  char *src, *dst;
  int result;
  if (left == 0 && right == 0) {
    src = a;
    dst = b;
    result = 1;
  } else if (left == 1 && right == 0) {
    std::memcpy(a, b, ls);
    src = a;
    dst = b;
    result = 1;
  } else if (left == 0 && right == 1) {
    std::memcpy(b, a, ls);
    src = b;
    dst = a;
    result = 0;
  } else {
    src = b;
    dst = a;
    result = 0;
  }
  const char* l = src;
  const char* lend = src + ls;
  const char* r = src + ls;
  const char* rend = src + size_t(n) * size_t(size);
  if (compare(lend - size, r) <= 0) return result == 1 ? 0 : 1;  // already in order, in src
  char* out = dst;
  while (l < lend && r < rend) {
    const char* run = r;
    while (run < rend && compare(l, run) > 0) run += size;
    if (run > r) {
      std::memcpy(out, r, size_t(run - r));
      out += run - r;
      r = run;
    }
    if (r >= rend) break;
    run = l;
    while (run < lend && compare(run, r) <= 0) run += size;
    std::memcpy(out, l, size_t(run - l));
    out += run - l;
    l = run;
  }
  if (l < lend) {
    std::memcpy(out, l, size_t(lend - l));
    out += lend - l;
  }
  if (r < rend) std::memcpy(out, r, size_t(rend - r));
  return result;
}

void sort_records(void* base, int32_t count, int32_t size, RecordCompare compare) {
  if (count <= 1 || size <= 0) return;
  char* work = static_cast<char*>(std::malloc(size_t(count) * size_t(size)));
  if (!work) {
    std::qsort(base, size_t(count), size_t(size), compare);
    return;
  }
  if (merge_sort_run(static_cast<char*>(base), count, size, compare, work) == 1)
    std::memcpy(base, work, size_t(count) * size_t(size));
  std::free(work);
}

int cmp_point_yx(const void* pa, const void* pb) {
  const double* a = static_cast<const double*>(pa);
  const double* b = static_cast<const double*>(pb);
  double dy = a[1] - b[1];
  if (dy != 0) return dy > 0 ? 1 : -1;
  double dx = a[0] - b[0];
  if (dx == 0) return 0;
  return dx > 0 ? 1 : -1;
}

int cmp_point_yx_desc(const void* a, const void* b) { return -cmp_point_yx(a, b); }

void sort_points(RPOINT* points, int32_t count) { sort_records(points, count, int32_t(sizeof(RPOINT)), cmp_point_yx); }

// Order-preserving map of a double onto an unsigned key (+0 and -0 equal).
static inline uint64_t double_key(double d) {
  if (d == 0) d = 0.0;
  uint64_t u;
  std::memcpy(&u, &d, 8);
  return (u & 0x8000000000000000ull) ? ~u : (u | 0x8000000000000000ull);
}

namespace {

struct YXI {
  double y, x;
  int32_t i;
};

inline bool yxi_less(const YXI& a, const YXI& b) {
  if (a.y != b.y) return a.y < b.y;
  if (a.x != b.x) return a.x < b.x;
  return a.i < b.i;
}

// Sorts the records make(0) .. make(n - 1) by key: one pass distributes them by the top bits of
// the key bits [lo, lo + total) into buckets of a few hundred records on even data, each then
// sorted where it sits in the cache. Several LSD passes would each scatter the whole array again; the records are
// made twice (counted, then placed) rather than kept in a second array. The sorted records go
// into room (n records) when given, else into memory of their own, held by own.
template <class Rec, class Make, class KeyOf, class Less>
Rec* bucket_sort(size_t n, Make make, int lo, int total, KeyOf key_of, Less less, BigArray<Rec>& own,
                 Rec* room = nullptr) {
  int digit = 1;
  while (digit < 16 && (size_t(1) << (digit + 8)) < n) ++digit;
  digit = std::min(digit, total);
  int shift = lo + total - digit;
  const uint64_t mask = (uint64_t(1) << digit) - 1;
  std::vector<uint32_t> start((size_t(1) << digit) + 1, 0);
  for (size_t i = 0; i < n; ++i) ++start[((key_of(make(i)) >> shift) & mask) + 1];
  for (size_t d = 1; d < start.size(); ++d) start[d] += start[d - 1];
  if (!room) {
    own = big_array<Rec>(n);
    room = own.get();
  }
  Rec* b = room;
  std::vector<uint32_t> fill(start.begin(), start.end() - 1);
  for (size_t i = 0; i < n; ++i) {
    Rec r = make(i);
    b[fill[(key_of(r) >> shift) & mask]++] = r;
  }
  // Buckets of dense clusters are refined by their next digits.
  size_t largest = 0;
  for (size_t d = 0; d + 1 < start.size(); ++d) largest = std::max(largest, size_t(start[d + 1] - start[d]));
  std::unique_ptr<Rec[]> scratch;
  if (largest > 512) scratch = std::make_unique_for_overwrite<Rec[]>(largest);
  for (size_t d = 0; d + 1 < start.size(); ++d)
    if (start[d + 1] - start[d] > 1)
      msd_radix_sort(b + start[d], b + start[d + 1], scratch.get(), lo, shift, key_of, less);
  return b;
}

// Radix sort for finite coordinates. Each point gets a key of two bucket numbers, y's above x's,
// each bucket an even share of the range; bucket numbers only grow with the coordinate (a
// subtraction and a multiplication by a positive number round monotonically), so the keys are in
// (y, x) order up to points that share a y bucket. Those runs, one or two points on uniform data
// and already in order on lattice rows, are finished by comparison. Up to two million points, key
// and point number share one 64-bit word.
bool radix_sort_finite(const RPOINT* points, int32_t n, int32_t* order) {
  double minx = points[0].x, maxx = minx, miny = points[0].y, maxy = miny;
  for (int32_t i = 1; i < n; ++i) {
    minx = std::min(minx, points[i].x);
    maxx = std::max(maxx, points[i].x);
    miny = std::min(miny, points[i].y);
    maxy = std::max(maxy, points[i].y);
  }
  if (!std::isfinite(maxx - minx) || !std::isfinite(maxy - miny)) return false;
  int bits = 1;
  while (bits < 26 && (int64_t(1) << bits) < int64_t(n)) ++bits;
  // Up to four more bits for y than for x: sixteen times fewer points share a y bucket, and
  // the points of a shared bucket are fetched again for the comparisons.
  bool packed = 3 * bits <= 64;
  int ybits = bits + (packed ? std::min(4, 64 - 3 * bits) : 4);
  const uint64_t top = (uint64_t(1) << bits) - 1, ytop = (uint64_t(1) << ybits) - 1;
  double sx = maxx > minx ? std::ldexp(1.0, bits) / (maxx - minx) : 0.0;
  double sy = maxy > miny ? std::ldexp(1.0, ybits) / (maxy - miny) : 0.0;
  auto key = [&](int32_t i) {
    uint64_t kx = std::min(top, uint64_t((points[i].x - minx) * sx));
    uint64_t ky = std::min(ytop, uint64_t((points[i].y - miny) * sy));
    return (ky << bits) | kx;
  };
  // Sorted (y bucket, index) pairs, runs of one y bucket finished by comparison.
  std::vector<YXI> run;
  auto finish = [&](auto y_bucket, auto index, auto point) {
    for (int32_t lo = 0; lo < n;) {
      int32_t hi = lo + 1;
      uint64_t ky = y_bucket(lo);
      while (hi < n && y_bucket(hi) == ky) ++hi;
      if (hi - lo == 1) {
        order[lo] = index(lo);
        lo = hi;
        continue;
      }
      run.clear();
      for (int32_t k = lo; k < hi; ++k) {
        auto [y, x] = point(k);
        run.push_back({y, x, index(k)});
      }
      if (run.size() > 32) {
        if (!std::is_sorted(run.begin(), run.end(), yxi_less)) std::sort(run.begin(), run.end(), yxi_less);
      } else {
        for (size_t k = 1; k < run.size(); ++k) {
          YXI v = run[k];
          size_t q = k;
          for (; q > 0 && yxi_less(v, run[q - 1]); --q) run[q] = run[q - 1];
          run[q] = v;
        }
      }
      for (const YXI& r : run) order[lo++] = r.i;
    }
  };
  if (packed) {
    // The coordinates travel with the keys: on survey data rounded to the millimetre most
    // points share their y with another, and fetching those from the input again would be a
    // cache miss each.
    struct Packed {
      uint64_t key;
      double y, x;
    };
    auto make = [&](size_t i) { return Packed{(key(int32_t(i)) << bits) | uint64_t(i), points[i].y, points[i].x}; };
    BigArray<Packed> own;
    Packed* a = bucket_sort<Packed>(
        size_t(n), make, bits, bits + ybits, [](const Packed& r) { return r.key; },
        [](const Packed& p, const Packed& q) { return p.key < q.key; }, own);
    finish([&](int32_t k) { return a[size_t(k)].key >> (2 * bits); },
           [&](int32_t k) { return int32_t(a[size_t(k)].key & top); },
           [&](int32_t k) { return std::pair<double, double>(a[size_t(k)].y, a[size_t(k)].x); });
    return true;
  }
  struct Rec {
    uint64_t key;
    int32_t i;
  };
  auto make = [&](size_t i) { return Rec{key(int32_t(i)), int32_t(i)}; };
  BigArray<Rec> own;
  Rec* a = bucket_sort<Rec>(
      size_t(n), make, 0, bits + ybits, [](const Rec& r) { return r.key; },
      [](const Rec& p, const Rec& q) { return p.key < q.key || (p.key == q.key && p.i < q.i); }, own);
  finish([&](int32_t k) { return a[size_t(k)].key >> bits; }, [&](int32_t k) { return a[size_t(k)].i; },
         [&](int32_t k) {
           const RPOINT& p = points[a[size_t(k)].i];
           return std::pair<double, double>(p.y, p.x);
         });
  return true;
}

// The whole points travel with their keys, so that the sorted points are written out in one
// sequential pass instead of being fetched from the input again in sorted order, a cache miss
// each. Up to two million points, key and point number share one 64-bit word. False when the
// coordinates are not finite or there are more points (then nothing changed).
int32_t radix_sort_points(RPOINT* points, int32_t n, int32_t* order, bool drop_stacked, double minx, double maxx,
                          double miny, double maxy, void* work, size_t work_bytes) {
  int bits = 1;
  while (bits < 26 && (int64_t(1) << bits) < int64_t(n)) ++bits;
  if (3 * bits > 64) return -1;
  if (!std::isfinite(maxx - minx) || !std::isfinite(maxy - miny)) return -1;
  int ybits = bits + std::min(4, 64 - 3 * bits);
  const uint64_t top = (uint64_t(1) << bits) - 1, ytop = (uint64_t(1) << ybits) - 1;
  double sx = maxx > minx ? std::ldexp(1.0, bits) / (maxx - minx) : 0.0;
  double sy = maxy > miny ? std::ldexp(1.0, ybits) / (maxy - miny) : 0.0;
  struct Whole {
    uint64_t key;  // y bucket, x bucket, point number
    double x, y, z;
  };
  auto make = [&](size_t i) {
    const RPOINT& p = points[i];
    uint64_t kx = std::min(top, uint64_t((p.x - minx) * sx));
    uint64_t ky = std::min(ytop, uint64_t((p.y - miny) * sy));
    return Whole{(((ky << bits) | kx) << bits) | uint64_t(i), p.x, p.y, p.z};
  };
  BigArray<Whole> own;
  bool roomy =
      work && work_bytes >= size_t(n) * sizeof(Whole) && reinterpret_cast<uintptr_t>(work) % alignof(Whole) == 0;
  Whole* a = bucket_sort<Whole>(
      size_t(n), make, bits, bits + ybits, [](const Whole& r) { return r.key; },
      [](const Whole& p, const Whole& q) { return p.key < q.key; }, own, roomy ? static_cast<Whole*>(work) : nullptr);
  // Runs of one y bucket are finished by comparison (one or two points on uniform data, already
  // in order on lattice rows).
  auto less = [top](const Whole& p, const Whole& q) {
    if (p.y != q.y) return p.y < q.y;
    if (p.x != q.x) return p.x < q.x;
    return (p.key & top) < (q.key & top);
  };
  int shift = 2 * bits;
  int32_t kept = 0;
  for (int32_t lo = 0; lo < n;) {
    int32_t hi = lo + 1;
    uint64_t ky = a[size_t(lo)].key >> shift;
    while (hi < n && (a[size_t(hi)].key >> shift) == ky) ++hi;
    Whole* first = a + lo;
    Whole* last = a + hi;
    if (hi - lo > 32) {
      if (!std::is_sorted(first, last, less)) std::sort(first, last, less);
    } else {
      for (Whole* r = first + 1; r < last; ++r) {
        Whole v = *r;
        Whole* q = r;
        for (; q > first && less(v, q[-1]); --q) *q = q[-1];
        *q = v;
      }
    }
    for (int32_t k = lo; k < hi; ++k) {
      const Whole& r = a[size_t(k)];
      if (drop_stacked && kept > 0 && r.x == points[kept - 1].x && r.y == points[kept - 1].y) continue;
      if (order) order[kept] = int32_t(r.key & top);
      points[kept++] = {r.x, r.y, r.z};
    }
    lo = hi;
  }
  return kept;
}

}  // namespace

int32_t sort_points_in_place(RPOINT* points, int32_t n, int32_t* order, bool drop_stacked, void* work,
                             size_t work_bytes) {
  bool sorted = true, finite = true;
  double minx = 0, maxx = 0, miny = 0, maxy = 0;
  if (n > 0) {
    minx = maxx = points[0].x;
    miny = maxy = points[0].y;
  }
  for (int32_t i = 0; i < n; ++i) {
    const RPOINT& p = points[i];
    // Without branches: on unsorted input whether two neighbours are in order is a coin toss.
    if (i > 0) {
      const RPOINT& q = points[i - 1];
      sorted &= (q.y < p.y) | ((q.y == p.y) & (q.x <= p.x));
    }
    // Infinities and NaN give NaN.
    finite &= (p.x - p.x == 0) & (p.y - p.y == 0);
    minx = std::min(minx, p.x);
    maxx = std::max(maxx, p.x);
    miny = std::min(miny, p.y);
    maxy = std::max(maxy, p.y);
  }
  if (sorted) {
    int32_t kept = 0;
    for (int32_t i = 0; i < n; ++i) {
      if (drop_stacked && kept > 0 && points[i].x == points[kept - 1].x && points[i].y == points[kept - 1].y) continue;
      if (order) order[kept] = i;
      points[kept++] = points[i];
    }
    return kept;
  }
  try {
    if (finite) {
      int32_t kept = radix_sort_points(points, n, order, drop_stacked, minx, maxx, miny, maxy, work, work_bytes);
      if (kept >= 0) return kept;
    }
    // Other inputs: the order, then the points fetched in it.
    std::vector<int32_t> from(static_cast<size_t>(n));
    if (!sort_point_order(points, n, from.data())) return -1;
    std::vector<RPOINT> copy(points, points + n);
    int32_t kept = 0;
    for (int32_t i = 0; i < n; ++i) {
      const RPOINT& p = copy[size_t(from[size_t(i)])];
      if (drop_stacked && kept > 0 && p.x == points[kept - 1].x && p.y == points[kept - 1].y) continue;
      if (order) order[kept] = from[size_t(i)];
      points[kept++] = p;
    }
    return kept;
  } catch (const std::bad_alloc&) { return -1; }
}

bool sort_point_order(const RPOINT* points, int32_t n, int32_t* order) {
  // Already sorted input (a re-triangulation) costs one pass.
  bool sorted = true;
  for (int32_t i = 1; i < n && sorted; ++i) {
    if (!(points[i - 1].y < points[i].y || (points[i - 1].y == points[i].y && points[i - 1].x <= points[i].x)))
      sorted = false;
  }
  if (sorted) {
    for (int32_t i = 0; i < n; ++i) order[i] = i;
    return true;
  }
  bool finite = true;
  for (int32_t i = 0; i < n && finite; ++i) finite = std::isfinite(points[i].x) && std::isfinite(points[i].y);
  try {
    if (finite && radix_sort_finite(points, n, order)) return true;
  } catch (const std::bad_alloc&) { return false; }
  struct Key {
    uint64_t y, x;
    int32_t i;
  };
  std::vector<Key> keys;
  try {
    keys.resize(size_t(n));
  } catch (const std::bad_alloc&) { return false; }
  for (int32_t i = 0; i < n; ++i) keys[size_t(i)] = {double_key(points[i].y), double_key(points[i].x), i};
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    if (a.y != b.y) return a.y < b.y;
    if (a.x != b.x) return a.x < b.x;
    return a.i < b.i;
  });
  for (int32_t i = 0; i < n; ++i) order[i] = keys[size_t(i)].i;
  return true;
}
