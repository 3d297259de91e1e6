#pragma once
// Densification: inserting points on break-line segments until every segment is a TIN edge;
// the break occurrence table, vertex marks, pending-line appending and coincident-point merging.
#include "surface/engine/SurfaceEngine.h"

#include <cstdint>
#include <vector>

int tin_densify();
int brk_append_pending();
int brk_occ_build();
BreakOccurrence* brk_occ_find(int32_t line, int32_t pos);
BreakOccurrence* brk_occ_new();
int brk_marks_update();
BreakOccurrence* brk_edge_segment(int32_t a, int32_t b);
int brk_edge_crossing(const RPOINT* e1, const RPOINT* e2, const RPOINT* O, double z0, double dz, const double* u,
                      double d, RPOINT* out);
void brk_occ_sort_inserted(BreakOccurrence* r);
int points_merge_coincident();
int densify_merge_coincident();
// The same; where receives for every point number before the merge its number after it.
int densify_merge_coincident(std::vector<int32_t>* where);
// Break-line segments of the current surface that are not TIN edges (after a densification,
// those that the pass limit left unresolved).
int brk_unhonoured_segments();

// Why a break-line segment is no TIN edge: no TIN (or a vertex number outside it); the segment
// is no longer than the densify limit, which is never split, and no vertex lies within the limit
// of it to route it through; it is longer than the limit but no longer than twice it, so that
// its midpoint would lie within the limit of an end; or it could still be split, but the pass
// limit or a user break ended the densification.
enum class UnresolvedReason { NoTin, WithinLimit, TooShortToHalve, PassLimit };
struct UnresolvedSegment {
  int32_t line, pos;  // break line and position of the segment's first vertex in brk_vertices
  int32_t a, b;       // its vertices
  UnresolvedReason reason;
};
// The segments brk_unhonoured_segments counts, with the reason for each.
std::vector<UnresolvedSegment> brk_unresolved_segments();
