#include "surface/tin/RecordSort.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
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

// Radix sort for finite coordinates. Each point gets a key of two bucket numbers, y's above x's,
// each bucket an even share of the range; bucket numbers only grow with the coordinate (a
// subtraction and a multiplication by a positive number round monotonically), so the keys are in
// (y, x) order up to points that share a y bucket. Those runs, one or two points on uniform data
// and already in order on lattice rows, are finished by comparison. The LSD passes stream
// through memory instead of scattering every point, which is what made comparison sorts and
// plain bucket sorts the slow part here.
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
  const uint64_t top = (uint64_t(1) << bits) - 1;
  double sx = maxx > minx ? std::ldexp(1.0, bits) / (maxx - minx) : 0.0;
  double sy = maxy > miny ? std::ldexp(1.0, bits) / (maxy - miny) : 0.0;
  struct Rec {
    uint64_t key;
    int32_t i;
  };
  std::vector<Rec> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    uint64_t kx = std::min(top, uint64_t((points[i].x - minx) * sx));
    uint64_t ky = std::min(top, uint64_t((points[i].y - miny) * sy));
    a[size_t(i)] = {(ky << bits) | kx, i};
  }
  int total = 2 * bits;
  int passes = (total + 10) / 11;
  int digit = (total + passes - 1) / passes;
  std::vector<uint32_t> count(size_t(1) << digit);
  const uint64_t mask = (uint64_t(1) << digit) - 1;
  for (int shift = 0; shift < total; shift += digit) {
    std::fill(count.begin(), count.end(), 0);
    for (const Rec& r : a) ++count[(r.key >> shift) & mask];
    uint32_t sum = 0;
    for (auto& c : count) {
      uint32_t t = c;
      c = sum;
      sum += t;
    }
    for (const Rec& r : a) b[count[(r.key >> shift) & mask]++] = r;
    a.swap(b);
  }
  std::vector<YXI> run;
  for (int32_t lo = 0; lo < n;) {
    int32_t hi = lo + 1;
    uint64_t ky = a[size_t(lo)].key >> bits;
    while (hi < n && (a[size_t(hi)].key >> bits) == ky) ++hi;
    if (hi - lo == 1) {
      order[lo] = a[size_t(lo)].i;
      lo = hi;
      continue;
    }
    run.clear();
    for (int32_t k = lo; k < hi; ++k) {
      const RPOINT& p = points[a[size_t(k)].i];
      run.push_back({p.y, p.x, a[size_t(k)].i});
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
  return true;
}

}  // namespace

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
