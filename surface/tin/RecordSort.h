#pragma once
// Sorting of fixed-size records: a stable merge sort with one work buffer, falling back to the
// C library's qsort when the buffer cannot be had.
#include "surface/engine/SurfaceRecord.h"

#include <cstdint>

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
