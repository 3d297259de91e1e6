#pragma once
// The pending break-line index, the coordinate tolerance and the plan segment predicates.
#include "surface/engine/SurfaceRecord.h"

#include <cstdint>

int brk_index_add(int32_t kind);
int ucs_to_world(const RPOINT* p);
int brk_index_remove(int32_t position);
int brk_index_build(const SurfaceRecord* s);
int brk_index_prepare();
void brk_index_snap();
int brk_index_free(int value);
int set_coord_tolerance();
int same_xy(const RPOINT* a, const RPOINT* b);
int near_xy(const RPOINT* a, const RPOINT* b);
double dabs(double x);
int brk_pair_is_segment(int32_t a, int32_t b);

struct PlanDir {
  double x, y;
};
// Plan meeting of segment P (P1-P2, direction d, squared length L) with segment Q (Q1-Q2).
int seg_intersect(const RPOINT* P1, const RPOINT* P2, const PlanDir* d, double L, const RPOINT* Q1, const RPOINT* Q2,
                  RPOINT* A, RPOINT* B, double* zq, int32_t* kind);
