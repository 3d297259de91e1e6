#pragma once
// Removal of stacked points (same x and y) with the break lines re-pointed at the vertices'
// new positions.
#include <cstddef>
#include <cstdint>

// work (work_bytes, or null): memory the vertex-order sort may work in (see sort_points_in_place).
int brk_drop_stacked(void* work = nullptr, size_t work_bytes = 0);
// Drops the current surface's stacked vertices (the one listed first of a stack stays, tags
// travel with their points). 0 done, 1 out of memory (reported).
int drop_stacked_points(void* work = nullptr, size_t work_bytes = 0);
int cmp_pair_first(const void* a, const void* b);
