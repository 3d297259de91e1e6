#pragma once
// Adding the pending break lines to the current surface and making its TIN honour them.
#include <cstdint>

struct BreakSegment {
  int32_t line;
  int32_t pos;
  double slope;
  int16_t overlap;
  int16_t slope_sign;
};

// 0: the lines are in the surface and its TIN is rebuilt; 1: failure; 2: the lines are in the
// surface and the TIN rebuilt, but some break-line segments are still not TIN edges.
int tin_add_points();
int brk_resolve_overlaps(int32_t* changes);
int brk_overlap_code(const double* S, const double* E, double dx, double dy, const double* K1, const double* K2,
                     int* i_backwards, int* k_backwards);
int brk_apply_overlaps(int32_t n);
int cmp_segment_slope(const void* a, const void* b);
