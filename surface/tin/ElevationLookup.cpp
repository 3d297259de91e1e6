/*
 * Finds the elevation of the current surface at a plan position and builds draped profiles from
 * such lookups. arc_points breaks an arc into chords and passes each to drape_segment, which
 * appends the start and then either evenly spaced points or, through drape_segment_tin, the
 * crossings with TIN edges. Points collect in the engine's profile_buffer, with the caller's count
 * as its length. The end of a segment is not appended, so consecutive segments do not repeat their
 * common point.
 */
#include "surface/tin/ElevationLookup.h"

#include "surface/engine/SurfaceEngine.h"
#include "surface/tin/BreakIndex.h"
#include "surface/tin/Interpolation.h"
#include "surface/tin/RecordSort.h"
#include "surface/tin/TriangleBuckets.h"

#include <cmath>
#include <cstdlib>

// Overwrites p->z with no_value_z before looking anything up, so callers that want to keep their
// own z must pass a copy. Model 2 looks up in part1 with derivative order 0, and both engine
// fields must be restored afterwards.
uint8_t surface_get_z(RPOINT* p) {
  SurfaceEngineState& e = g_engine;
  p->z = e.no_value_z;
  if (e.lookup_model == 2) {
    SurfaceRecord* parent = e.current;
    if (!parent->part1) return 0;
    int16_t order = e.derivative_order;
    e.current = parent->part1;
    e.derivative_order = 0;
    int r = drapetin(p);
    e.current = parent;
    e.derivative_order = order;
    return uint8_t(r);
  }
  if (e.lookup_model == 1) {
    // No message box here: lookups run from instrument threads on every position.
    return uint8_t(grid_get_z(p));
  }
  return uint8_t(drapetin(p));
}

// count must equal the number of points already held, as the buffer grows to exactly one more. On
// failure it returns 1 and leaves the old buffer and count valid.
int profile_add_point(const RPOINT* p, int32_t* count) {
  SurfaceEngineState& e = g_engine;
  auto* grown = static_cast<RPOINT*>(std::realloc(e.profile_buffer, size_t(*count + 1) * sizeof(RPOINT)));
  if (!grown) {
    report_no_memory();
    return 1;
  }
  e.profile_buffer = grown;
  e.profile_buffer[*count] = *p;
  ++*count;
  return 0;
}

void drape_segment(const RPOINT* start, const RPOINT* end, int32_t* count) {
  SurfaceEngineState& e = g_engine;
  RPOINT w = *start;
  int r0 = surface_get_z(&w);
  if (e.profile_start_needs_z == 0 || r0 == 1) {
    if (profile_add_point(&w, count)) return;
  }
  if (e.last_lookup_grid == 0) {
    drape_segment_tin(start, end, count);
    return;
  }
  double dx = end->x - start->x, dy = end->y - start->y, dz = end->z - start->z;
  double L = std::sqrt(dx * dx + dy * dy);
  if (!(e.profile_step > 0)) return;
  // Rounds up unless the excess is below a tenth of a step: length 10 with step 3 gives 4.23, so 4
  // parts of 2.5 and three points between the ends.
  double nn = L / e.profile_step + 0.9;
  if (!(nn < 1e7)) return;  // a step far below the segment length would never finish
  int n = int(nn);
  if (n <= 1) return;
  double ix = dx / n, iy = dy / n, iz = dz / n;
  RPOINT q = *start;
  for (int k = 1; k < n; ++k) {
    q.x += ix;
    q.y += iy;
    q.z += iz;
    RPOINT l = q;
    surface_get_z(&l);
    if (profile_add_point(&l, count)) return;
  }
}

void drape_segment_tin(const RPOINT* start, const RPOINT* end, int32_t* count) {
  SurfaceRecord* s = g_engine.current;
  if (!s->tin_index || !s->tin_neighbours) return;
  double ymin = std::min(start->y, end->y), ymax = std::max(start->y, end->y);
  int n = s->nvertices;
  int lo = 0, hi = n - 1;
  // Relies on vertices in ascending y: lo becomes the last one below the segment and hi the first
  // at or above its top.
  for (int j = 0; j < n; ++j) {
    if (s->points[j].y < ymin) lo = j;
    if (s->points[j].y >= ymax) {
      hi = j;
      break;
    }
  }
  const int32_t* low = lowest_neighbours_kept(s);
  PlanDir d{end->x - start->x, end->y - start->y};
  double L = d.x * d.x + d.y * d.y;
  RPOINT* rec = nullptr;
  int nrec = 0;
  auto push = [&](const RPOINT& p) {
    auto* g = static_cast<RPOINT*>(std::realloc(rec, size_t(nrec + 1) * sizeof(RPOINT)));
    if (!g) return;  // that crossing is dropped
    rec = g;
    rec[nrec++] = p;
  };
  for (int j = std::max(lo + 1, 1); j < n; ++j) {
    if (low && low[j] >= hi) continue;
    for (int q = run_begin(s, j); q < run_end(s, j); ++q) {
      int F = s->tin_neighbours[q];
      RPOINT A, B;
      double zq = 0;
      int32_t kind = 0;
      seg_intersect(start, end, &d, L, &s->points[j], &s->points[F], &A, &B, &zq, &kind);
      // These kinds yield one point with its elevation in zq; 5 and 6 yield two, of which those at
      // the segment's ends are dropped.
      if (kind >= 9 && kind <= 11) {
        A.z = zq;
        push(A);
      } else if (kind == 5 || kind == 6) {
        if (!same_xy(&A, start) && !same_xy(&A, end)) push(A);
        if (!same_xy(&B, start) && !same_xy(&B, end)) push(B);
      }
    }
  }
  if (nrec > 1) {
    // Sorting by y, then x, in the segment's own direction puts the crossings in travel order; x
    // decides for a horizontal segment.
    bool rising = start->y < end->y || (start->y == end->y && start->x < end->x);
    sort_records(rec, nrec, int32_t(sizeof(RPOINT)), rising ? cmp_point_yx : cmp_point_yx_desc);
  }
  for (int i = 0; i < nrec; ++i) {
    RPOINT l = rec[i];
    RPOINT k = l;
    // The lookup runs on a copy, so the elevation from the crossing survives when it fails.
    if (surface_get_z(&k)) l.z = k.z;
    profile_add_point(&l, count);
  }
  std::free(rec);
}

int arc_points(const RPOINT* start, const RPOINT* end, double bulge, int32_t* count) {
  SurfaceEngineState& e = g_engine;
  if (bulge == 0 || e.arc_capacity < 0) {
    drape_segment(start, end, count);
    return 1;
  }
  if (!e.arc_buffer) {
    e.arc_buffer = static_cast<RPOINT*>(std::malloc(257 * sizeof(RPOINT)));
    if (!e.arc_buffer) {
      engine_message(20195, "\nWARNING: Insufficient memory for curves");
      // A negative capacity makes later arcs go straight to the chord without repeating the
      // message.
      e.arc_capacity = -1;
      drape_segment(start, end, count);
      return 1;
    }
    e.arc_capacity = 257;
  }
  RPOINT* P = e.arc_buffer;
  P[0] = *start;
  P[1] = *end;
  int c = 1;
  double b = bulge;
  double step2 = e.profile_step * e.profile_step;
  for (;;) {
    // One halving needs 2c + 1 points. If the buffer cannot grow, the c chords reached so far are
    // complete and get draped.
    if (2 * c >= e.arc_capacity) {
      if (c > (1 << 20)) break;  // bounded subdivision
      auto* g = static_cast<RPOINT*>(std::realloc(e.arc_buffer, size_t(2 * c + 1) * sizeof(RPOINT)));
      if (!g) break;
      e.arc_buffer = P = g;
      e.arc_capacity = 2 * c + 1;
    }
    double hx = 0, hy = 0;
    // Runs downwards because spreading the points in place would otherwise overwrite ones still to
    // be read.
    for (int f = c; f >= 1; --f) {
      P[2 * f] = P[f];
      hx = (P[f].x - P[f - 1].x) / 2;
      hy = (P[f].y - P[f - 1].y) / 2;
      // Moves the chord's midpoint sideways by b half chords: (0,0) to (2,0) with b = 1 gives
      // (1,-1).
      P[2 * f - 1].x = P[f - 1].x + hx + b * hy;
      P[2 * f - 1].y = P[f - 1].y + hy - b * hx;
      P[2 * f - 1].z = P[f - 1].z;
    }
    // Bulge of half the arc: 1 becomes 0.414, then 0.199. For tiny b the root rounds to 1 and b to
    // 0, hence the guard against dividing by it.
    if (b != 0) b = (std::sqrt(1 + b * b) - 1) / b;
    c *= 2;
    if (!(hx * hx + hy * hy > step2) && !(std::fabs(b) > 0.25)) break;
  }
  for (int f = 1; f <= c; ++f) {
    RPOINT a = e.arc_buffer[f - 1], z = e.arc_buffer[f];
    drape_segment(&a, &z, count);
  }
  return 1;
}
