#pragma once
// The double-precision geometry store: the kit keeps coordinates as floats, so geometry that
// must give back exactly what was put in (DXF backgrounds, precise markers and polylines) is
// inserted through these calls, which keep the doubles keyed by the item's kit key. Every
// flush and delete of map graphics goes through this store so no entry outlives its item.
//
// Threads: any thread may call; one lock guards the store. Lookups and removals index an array
// by key (constant time at any size); a deleted tree's entries go in one pass.

#include "platform/graphics/db/HC.h"

// Inserts into the named segment (the kit's "QK" forms); the new item's key.
HC_KEY dp_insert_polyline(const char* segment, int count, const double* points);
HC_KEY dp_insert_ink(const char* segment, double x, double y, double z);
HC_KEY dp_insert_marker(const char* segment, double x, double y, double z);
// start, middle, end: triples of doubles or null.
HC_KEY dp_insert_circular_arc(const char* segment, const double* start, const double* middle, const double* end);

// The kit's point count; the stored doubles when the store has the item and points is given.
void dp_show_polyline(HC_KEY key, int* count, double* points);
void dp_show_marker(HC_KEY key, double* x, double* y, double* z);
void dp_show_circular_arc(HC_KEY key, double* start, double* middle, double* end);

void dp_flush_contents(const char* segment, const char* kinds);
void dp_delete_by_key(HC_KEY key);
void dp_delete_segment(const char* segment);
// Forgets the entries of everything in the open segment and its sub-segments.
void dp_forget_segment_tree();
// The kit's own number of an item that may have been renumbered.
HC_KEY dp_original_key(HC_KEY key);

// For tests and benchmarks: how many entries the store holds for a key, and in all.
int dp_entry_count(HC_KEY key);
long dp_total_entries();
// Counts of the arrays of the first entry of a key (-1 each when none).
void dp_entry_counts(HC_KEY key, int counts[4]);
