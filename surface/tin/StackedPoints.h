#pragma once
// Removal of stacked points (same x and y) with the break lines re-pointed at the vertices'
// new positions.
#include <cstdint>

int brk_drop_stacked();
// Drops the current surface's stacked vertices (the one listed first of a stack stays, tags
// travel with their points). 0 done, 1 out of memory (reported).
int drop_stacked_points();
int cmp_pair_first(const void* a, const void* b);
