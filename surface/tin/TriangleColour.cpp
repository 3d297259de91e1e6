#include "surface/tin/TriangleColour.h"

#include "surface/engine/SurfaceEngine.h"

#include <algorithm>
#include <cmath>

int32_t triangle_colour(int32_t v, int32_t p) {
  const SurfaceRecord* s = g_engine.current;
  const RPOINT* P = s->points;
  double zbar = ((P[v].z + P[s->tin_neighbours[p - 1]].z) + P[s->tin_neighbours[p]].z) * 0.3333333333333333;
  double range = s->max.z - s->min.z;
  // A flat surface (or one whose extents are stale) has no bands: every triangle takes the
  // first band instead of a division of zero by zero.
  double f = range > 0 ? (zbar - s->min.z) / range * 20 + 1 : 1.0;
  if (!std::isfinite(f)) f = 1.0;
  f = std::clamp(f, -1e6, 1e6);
  int n = int(f);
  while (n > 255) n -= 255;
  int pos = n < 1 ? 0 : n - 1;
  return g_engine.colour_index_table[pos];
}
