#pragma once
// A uniform grid of buckets over the TIN's triangles, so that a point lookup tests only the few
// triangles near the point instead of scanning the vertex order. Each bucket lists its triangles
// in the order the sequential search visits them (top vertex rising, run position falling), so
// the first triangle that passes is the one the sequential search would have found, ties on
// edges and vertices included.
//
// Each surface keeps its own index, beside its lowest-neighbour table, in the engine's lookup
// data (SurfaceEngineState::lookup_data), so that lookups alternating between surfaces keep
// theirs. Both are dropped when the surface's TIN is freed or rebuilt (and checked against the
// TIN's arrays before every use); the index is only built once a few lookups have come in for
// the same table. Engine state: used under the engine's single-thread rule.
#include "surface/engine/SurfaceRecord.h"

#include <cstdint>

// The surface's lowest-neighbour table (per vertex, its lowest-numbered neighbour or itself),
// built when the surface has none that fits its TIN. None without a TIN or memory.
const int32_t* lowest_neighbours(const SurfaceRecord* s);
// The same, only when it has been built already.
const int32_t* lowest_neighbours_kept(const SurfaceRecord* s);

// Searches the triangles whose top vertex is at least first_vertex, skipping the vertices the
// lowest-neighbour table rules out, like the sequential search. Result 1: a triangle passed
// tin_triangle_test and the interpolation state describes it; 0: no triangle holds q; -1: no
// index (not built yet, or it could not be built): the caller searches sequentially. Call after
// lowest_neighbours for the same surface.
int triangle_buckets_search(const SurfaceRecord* s, const int32_t* low, int first_vertex, const RPOINT* q);

// Lookups answered through an index, over all surfaces (for tests).
long triangle_buckets_hits();
