#pragma once
// Sorting of fixed-size records: a stable merge sort with one work buffer, falling back to the
// C library's qsort when the buffer cannot be had.
#include "surface/engine/SurfaceRecord.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

using RecordCompare = int (*)(const void*, const void*);

void sort_records(void* base, int32_t count, int32_t size, RecordCompare compare);
// Sorts 24-byte points into the engine's vertex order: by y, then x.
void sort_points(RPOINT* points, int32_t count);
int cmp_point_yx(const void* a, const void* b);
int cmp_point_yx_desc(const void* a, const void* b);
int merge_sort_run(char* a, int32_t n, int32_t size, RecordCompare compare, char* b);

// The stable (y, x) order of n points as indices; the first of equal points comes first.
// Works on keys, so it stays well defined even for NaN coordinates. False when out of memory.
bool sort_point_order(const RPOINT* points, int32_t n, int32_t* order);
// The same order applied to the points themselves, in place; with drop_stacked, of points with
// equal x and y only the first is kept. Returns the number of points kept (n without
// drop_stacked), or -1 when out of memory (the points are then unchanged); order, when not
// null, receives each kept point's former index. work (work_bytes, or null): memory the sort
// may work in, so that it takes none of its own (32 bytes a point suffice), for a caller that
// uses the same memory next and would otherwise have the system fault in and clear twice as
// many fresh pages.
int32_t sort_points_in_place(RPOINT* points, int32_t n, int32_t* order, bool drop_stacked = false, void* work = nullptr,
                             size_t work_bytes = 0);

// Sorts [first, last) by less, where less orders by key_of first (an unsigned key of which only
// the bits [lo, hi) can differ within the range): most significant digit first, each part still
// larger than a cache's worth distributed by its next digit, smaller parts sorted by less.
// scratch: room for last - first records.
// Sorts a range of at most 512 records by less, as msd_radix_sort: distributed (stably) by the
// 8 key bits below hi, then finished by insertion, which finds the records nearly in place.
// Where those bits hardly split the range (points along a line take few of a cell's sub-cells),
// the parts of more than 8 records are distributed again by the next 8 bits first; below 8
// bits, a comparison sort. buf: room for the range.
template <class Rec, class KeyOf, class Less>
void small_sort_with(Rec* first, Rec* last, int lo, int hi, KeyOf key_of, Less less, Rec* buf) {
  size_t n = size_t(last - first);
  if (n > 24 && hi - lo >= 8) {
    int shift = hi - 8;
    uint16_t start[257] = {};
    for (Rec* r = first; r != last; ++r) ++start[((key_of(*r) >> shift) & 255) + 1];
    uint16_t most = 0;
    for (int d = 1; d <= 256; ++d) {
      most = std::max(most, start[d]);
      start[d] = uint16_t(start[d] + start[d - 1]);
    }
    if (most == n) {
      small_sort_with(first, last, lo, shift, key_of, less, buf);
      return;
    }
    if (most <= 8) {
      for (Rec* r = first; r != last; ++r) buf[start[(key_of(*r) >> shift) & 255]++] = *r;
      std::copy(buf, buf + n, first);
    } else {
      uint16_t fill[256];
      std::copy(start, start + 256, fill);
      for (Rec* r = first; r != last; ++r) buf[fill[(key_of(*r) >> shift) & 255]++] = *r;
      std::copy(buf, buf + n, first);
      for (int d = 0; d < 256; ++d)
        if (start[d + 1] - start[d] > 8)
          small_sort_with(first + start[d], first + start[d + 1], lo, shift, key_of, less, buf);
    }
  } else if (n > 24) {
    std::sort(first, last, less);
    return;
  }
  for (Rec* r = first + 1; r < last; ++r) {
    if (!less(*r, r[-1])) continue;
    Rec v = *r;
    Rec* q = r;
    for (; q > first && less(v, q[-1]); --q) *q = q[-1];
    *q = v;
  }
}

template <class Rec, class KeyOf, class Less>
void small_sort(Rec* first, Rec* last, int lo, int hi, KeyOf key_of, Less less) {
  Rec buf[512];
  small_sort_with(first, last, lo, hi, key_of, less, buf);
}

template <class Rec, class KeyOf, class Less>
void msd_radix_sort(Rec* first, Rec* last, Rec* scratch, int lo, int hi, KeyOf key_of, Less less) {
  size_t n = size_t(last - first);
  for (;;) {
    if (n <= 512 || hi <= lo) {
      if (n <= 512) small_sort(first, last, lo, hi, key_of, less);
      else std::sort(first, last, less);
      return;
    }
    // About eight records a bucket or more: a part of a few thousand gets fewer buckets to clear.
    int digit = std::min({11, hi - lo, std::max(4, int(std::bit_width(n)) - 3)});
    int shift = hi - digit;
    const uint64_t mask = (uint64_t(1) << digit) - 1;
    std::vector<size_t> start((size_t(1) << digit) + 1, 0);
    for (Rec* r = first; r != last; ++r) ++start[((key_of(*r) >> shift) & mask) + 1];
    // All records share this digit (rows of a lattice share their y): on to the next one.
    if (start[((key_of(*first) >> shift) & mask) + 1] == n) {
      hi = shift;
      continue;
    }
    for (size_t d = 1; d < start.size(); ++d) start[d] += start[d - 1];
    std::vector<size_t> fill(start.begin(), start.end() - 1);
    for (Rec* r = first; r != last; ++r) scratch[fill[(key_of(*r) >> shift) & mask]++] = *r;
    std::copy(scratch, scratch + n, first);
    for (size_t d = 0; d + 1 < start.size(); ++d)
      if (start[d + 1] - start[d] > 1)
        msd_radix_sort(first + start[d], first + start[d + 1], scratch, lo, shift, key_of, less);
    return;
  }
}
