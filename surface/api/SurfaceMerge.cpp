// Joining two surfaces: merge (the second's points and lines into a copy of the first) and
// splice (the second only outside the first's outline).
#include "surface/api/SurfaceMath.h"

#include "surface/engine/Housekeeping.h"
#include "surface/engine/SurfaceEngine.h"
#include "surface/tin/BreakIndex.h"
#include "surface/tin/Densify.h"
#include "surface/tin/RecordSort.h"
#include "surface/tin/StackedPoints.h"
#include "surface/tin/TinAddPoints.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

// Joins the points and break lines of two surfaces into one record. A merge appends the second
// surface's points to a copy of the first and handles lines by which of the two has any; a splice
// cuts the second's lines at the outline, drops what lies inside and renumbers the rest. Both find
// shared points by exact x and y, so a point a hair away stays separate. They depend on engine
// state set beforehand or on the way: the merge makes its result the current surface and leaves it
// so, and the splice expects the first surface's outline in g_engine.boundary.
struct XYKey {
  double x, y;
  bool operator==(const XYKey& o) const { return x == o.x && y == o.y; }
};
// Keys that compare equal must hash alike, and std::hash gives 0.0 and -0.0 the same value. The
// factor on x keeps (a, b) and (b, a) from colliding as a rule.
struct XYKeyHash {
  size_t operator()(const XYKey& k) const { return std::hash<double>()(k.x) * 1000003u ^ std::hash<double>()(k.y); }
};

int line_end(const SurfaceRecord* s, int l) { return l + 1 < s->nbrk_lines ? s->brk_lines[l + 1] : s->nbrk_vertices; }

}  // namespace

int clip_segment_to_boundary(const RPOINT* a, const RPOINT* b, RPOINT** list) {
  *list = nullptr;
  // The caller frees the list. A return of 0 comes with a null list, whether there is no boundary,
  // no crossing or no memory.
  const BoundaryPolygon& bp = g_engine.boundary;
  if (!bp.vertices || bp.count < 2) return 0;
  // The intersection is computed from the lower end upwards whichever way the segment was given,
  // and the sort direction then restores the caller's sense. Crossings at y 3 and 7 come back as
  // 3, 7 for a segment going up and as 7, 3 for one going down.
  const bool a_low = !(b->y < a->y);
  const RPOINT* lo = a_low ? a : b;
  const RPOINT* hi = a_low ? b : a;
  const PlanDir d{hi->x - lo->x, hi->y - lo->y};
  const double L = d.x * d.x + d.y * d.y;
  std::vector<RPOINT> found;
  for (int k = 0; k < bp.count; ++k) {
    const BoundaryVertex& v1 = bp.vertices[k];
    // The modulo closes the polygon: with 4 vertices the last edge runs from vertex 3 to vertex 0.
    const BoundaryVertex& v2 = bp.vertices[(k + 1) % bp.count];
    RPOINT q1{v1.x, v1.y, 0}, q2{v2.x, v2.y, 0}, A, B;
    double zq;
    int32_t kind = 0;
    if (seg_intersect(lo, hi, &d, L, &q1, &q2, &A, &B, &zq, &kind) > 0 && kind == 11) found.push_back(A);
  }
  if (found.empty()) return 0;
  if (found.size() > 1)
    sort_records(found.data(), int32_t(found.size()), sizeof(RPOINT), a_low ? cmp_point_yx : cmp_point_yx_desc);
  *list = static_cast<RPOINT*>(std::malloc(found.size() * sizeof(RPOINT)));
  if (!*list) return 0;
  std::memcpy(*list, found.data(), found.size() * sizeof(RPOINT));
  return int(found.size());
}

// Returns 0 when memory ran out (the result is then freed).
int surface_merge_checked(SurfaceRecord* first, SurfaceRecord* second, SurfaceRecord* result) {
  // The result must come in as a copy of the first surface. It is made current because the brk_
  // and tin_ calls below that take no record work on the current surface; the caller has to set
  // e.current back afterwards.
  SurfaceEngineState& e = g_engine;
  lowest_neighbours_discard();
  e.current = result;
  if (!first->tin_index) {
    const int quiet = e.stacked_quiet;
    e.stacked_quiet = 1;
    brk_drop_stacked();
    e.stacked_quiet = quiet;
  }
  // From here npoints counts the points appended so far, while nvertices still marks the end of
  // the first surface's sorted points, the only ones find_point_xy may search.
  result->npoints = result->nvertices;
  set_coord_tolerance();
  const int before = result->nvertices;
  // An upper limit: each point of the second surface is appended at most once, here if unmarked or
  // in the last branch if marked. With 100 points and 40 more, 12 of them marked, there is room
  // for 140 and this loop adds at most 28.
  const int grown = before + (second->points ? second->nvertices : 0);
  auto fail = [&] {
    surface_free(result);
    report_no_memory();
    return 0;
  };
  if (second->points && second->nvertices > 0) {
    auto* p = static_cast<RPOINT*>(std::realloc(result->points, size_t(grown) * sizeof(RPOINT)));
    if (!p) return fail();
    result->points = p;
    for (int j = 0; j < second->nvertices; ++j) {
      // Marked points belong to break lines and are left to the branches that bring in the lines.
      if (second->vertex_marks && vertex_mark(second->vertex_marks, j) != 0) continue;
      if (find_point_xy(result, &second->points[j]) >= 0) continue;
      result->points[result->npoints++] = second->points[j];
    }
  }
  // Three cases follow: the second surface has no lines, both have lines, or only the second has.
  // In the first two the appended points become part of the surface with marks of zero, and the
  // first surface's own lines and marks are kept.
  if (second->nbrk_lines == 0) {
    result->nvertices = result->npoints;
    // The first surface's marks must cover the points added behind them.
    if (result->vertex_marks && vertex_marks_size(result->nvertices) > vertex_marks_size(before)) {
      auto* m = static_cast<uint8_t*>(std::realloc(result->vertex_marks, size_t(vertex_marks_size(result->nvertices))));
      if (!m) return fail();
      std::memset(m + vertex_marks_size(before), 0,
                  size_t(vertex_marks_size(result->nvertices) - vertex_marks_size(before)));
      result->vertex_marks = m;
    }
  } else if (result->nbrk_lines != 0) {
    result->nvertices = result->npoints;
    if (result->vertex_marks && vertex_marks_size(result->nvertices) > vertex_marks_size(before)) {
      auto* m = static_cast<uint8_t*>(std::realloc(result->vertex_marks, size_t(vertex_marks_size(result->nvertices))));
      if (!m) return fail();
      std::memset(m + vertex_marks_size(before), 0,
                  size_t(vertex_marks_size(result->nvertices) - vertex_marks_size(before)));
      result->vertex_marks = m;
    }
    brk_index_build(second);
    tin_add_points();
    result->npoints = result->nvertices;
  } else {
    // The first surface has no lines here, so the mark and line arrays are made new from the
    // second's. The marks are sized for all the points that might be added, since the loop below
    // sets them while it appends.
    std::free(result->vertex_marks);
    result->vertex_marks = static_cast<uint8_t*>(std::calloc(size_t(vertex_marks_size(grown)), 1));
    std::free(result->brk_lines);
    std::free(result->brk_vertices);
    result->brk_lines = static_cast<int32_t*>(std::malloc(size_t(second->nbrk_lines) * 4));
    // At least one element is requested, because malloc(0) may return null and that would read as
    // a failure.
    result->brk_vertices = static_cast<int32_t*>(std::malloc(size_t(std::max(second->nbrk_vertices, 1)) * 4));
    if (!result->vertex_marks || !result->brk_lines || !result->brk_vertices) return fail();
    result->nbrk_lines = second->nbrk_lines;
    result->nbrk_vertices = second->nbrk_vertices;
    std::memcpy(result->brk_lines, second->brk_lines, size_t(second->nbrk_lines) * 4);
    // Maps a point number of the second surface to its number in the result; -1 means the point is
    // unmarked and was not carried over here.
    std::vector<int32_t> to(size_t(second->nvertices), -1);
    const int32_t kept_before = result->nvertices;
    for (int j = 0; j < second->nvertices; ++j) {
      const int m = vertex_mark(second->vertex_marks, j);
      if (m == 0) continue;
      // Only the first surface's own points are searched: they alone are in (y, x) order.
      const int32_t saved_nv = result->nvertices;
      result->nvertices = kept_before;
      int idx = find_point_xy(result, &second->points[j]);
      result->nvertices = saved_nv;
      if (idx < 0) {
        idx = result->npoints;
        result->points[result->npoints++] = second->points[j];
      }
      to[size_t(j)] = idx;
      // Also done for a point the first surface already had: it keeps its elevation and takes on
      // the second's mark.
      set_vertex_mark(result->vertex_marks, idx, m);
    }
    // Vertices are renumbered in place and none is left out, so the line starts copied above still
    // fit.
    for (int k = 0; k < second->nbrk_vertices; ++k) {
      const int32_t j = second->brk_vertices[k];
      result->brk_vertices[k] = (j >= 0 && j < second->nvertices && to[size_t(j)] >= 0) ? to[size_t(j)] : 0;
    }
    result->nvertices = result->npoints;
    tin_densify();
  }
  if (result->nvertices < grown && result->nvertices > 0) {
    // Gives back the room reserved for points that turned out to be shared. If the smaller block
    // cannot be had, the larger one simply stays in use.
    auto* p = static_cast<RPOINT*>(std::realloc(result->points, size_t(result->nvertices) * sizeof(RPOINT)));
    if (p) result->points = p;
  }
  result->flags |= SF_MODIFIED;
  return 1;
}

// Drops the status; a caller that has to notice running out of memory calls surface_merge_checked.
void surface_merge(SurfaceRecord* first, SurfaceRecord* second, SurfaceRecord* result) {
  surface_merge_checked(first, second, result);
}

// Works on copies throughout and swaps the new arrays into the target only at the end. A point
// counts as removed once its z is the no-data value. Added points go behind the target's own, so
// the array is no longer in (y, x) order, and any TIN of the target no longer fits; the caller
// drops it.
void surface_splice(SurfaceRecord* target, SurfaceRecord* source) {
  const double none = double(g_engine.grid_no_data);
  const int ns = source->nvertices;
  std::vector<RPOINT> sp(source->points, source->points + std::max(ns, 0));
  std::vector<int> smark(size_t(std::max(ns, 0)), 0);
  for (int j = 0; j < ns; ++j) smark[size_t(j)] = vertex_mark(source->vertex_marks, j);
  std::vector<char> on_outline(size_t(std::max(ns, 0)), 0);
  std::vector<std::vector<int32_t>> lines;
  for (int l = 0; l < source->nbrk_lines; ++l)
    lines.emplace_back(source->brk_vertices + source->brk_lines[l], source->brk_vertices + line_end(source, l));

  // emplace keeps the first entry, so of several target points at one place the lowest index
  // stands for them.
  std::unordered_map<XYKey, int32_t, XYKeyHash> target_xy;
  for (int i = 0; i < target->nvertices; ++i) target_xy.emplace(XYKey{target->points[i].x, target->points[i].y}, i);
  // 1. Plain points: kept outside the outline unless the first surface has one there already.
  for (int j = 0; j < ns; ++j) {
    const double p[2] = {sp[size_t(j)].x, sp[size_t(j)].y};
    // Marked points stay for now even inside the outline, because cutting the lines needs their
    // true elevations. Step 3 removes those that lie inside.
    const bool keep = (!inside_boundary(p) && !target_xy.count(XYKey{p[0], p[1]})) || smark[size_t(j)] != 0;
    if (!keep) sp[size_t(j)].z = none;
  }
  if (!lines.empty()) {
    // 2. Cut the lines where they cross the outline.
    for (auto& line : lines) {
      std::vector<int32_t> cut;
      for (size_t t = 0; t < line.size(); ++t) {
        cut.push_back(line[t]);
        if (t + 1 == line.size()) break;
        RPOINT* xs = nullptr;
        // The addresses into sp are used only during this call; the push_back below may move the
        // array. A segment 5-9 with one crossing, when sp holds 40 points, becomes 5, 40, 9.
        const int n = clip_segment_to_boundary(&sp[size_t(line[t])], &sp[size_t(line[t + 1])], &xs);
        for (int k = 0; k < n; ++k) {
          cut.push_back(int32_t(sp.size()));
          // sp, smark and on_outline share one index and must grow together.
          sp.push_back(xs[k]);
          smark.push_back(1);
          on_outline.push_back(1);
        }
        std::free(xs);
      }
      line.swap(cut);
    }
    // 3. Everything inside the outline goes; the cut points lie on it and stay.
    for (size_t j = 0; j < sp.size(); ++j) {
      // Cut points are exempt because rounding can put a point of the outline on either side of
      // it.
      if (on_outline[j] || sp[j].z == none) continue;
      const double p[2] = {sp[j].x, sp[j].y};
      if (inside_boundary(p)) sp[j].z = none;
    }
  }
  // 6. Append the surviving points.
  std::vector<RPOINT> tp(target->points, target->points + target->nvertices);
  const size_t before = tp.size();
  std::vector<int> tmark(before, 0);
  for (size_t i = 0; i < before; ++i) tmark[i] = vertex_mark(target->vertex_marks, int(i));
  std::vector<int32_t> to(sp.size(), -1);
  for (size_t j = 0; j < sp.size(); ++j) {
    if (sp[j].z == none) continue;
    to[j] = int32_t(tp.size());
    tp.push_back(sp[j]);
    tmark.push_back(smark[j]);
  }
  std::vector<int32_t> tl(target->brk_lines, target->brk_lines + target->nbrk_lines);
  std::vector<int32_t> tv(target->brk_vertices, target->brk_vertices + target->nbrk_vertices);
  // 4, 7. Runs of segments whose two ends both survive become lines of their own. A segment
  // between two cut points on the outline runs inside it and belongs to no run.
  auto outside = [&](size_t t, const std::vector<int32_t>& line) {
    const RPOINT &p = sp[size_t(line[t])], &q = sp[size_t(line[t + 1])];
    if (to[size_t(line[t])] < 0 || to[size_t(line[t + 1])] < 0) return false;
    // Lines were cut at their crossings, so a piece with a surviving end that is not a cut point
    // lies outside as a whole. Only a piece between two cut points needs its midpoint tested.
    if (!on_outline[size_t(line[t])] || !on_outline[size_t(line[t + 1])]) return true;
    const double mid[2] = {(p.x + q.x) / 2, (p.y + q.y) / 2};
    return !inside_boundary(mid);
  };
  for (const auto& line : lines) {
    size_t t = 0;
    while (t + 1 < line.size()) {
      if (!outside(t, line)) {
        ++t;
        continue;
      }
      tl.push_back(int32_t(tv.size()));
      tv.push_back(to[size_t(line[t])]);
      while (t + 1 < line.size() && outside(t, line)) {
        tv.push_back(to[size_t(line[t + 1])]);
        ++t;
      }
    }
  }
  // 8. Added points at the place of one of the first surface's points become that point.
  std::vector<int32_t> remap(tp.size());
  for (size_t i = 0; i < tp.size(); ++i) remap[i] = int32_t(i);
  for (size_t i = before; i < tp.size(); ++i) {
    auto it = target_xy.find(XYKey{tp[i].x, tp[i].y});
    if (it == target_xy.end()) continue;
    remap[i] = it->second;
    // The target point keeps its own elevation and takes over the mark, so that a line ending
    // there still finds a marked point.
    if (tmark[i]) tmark[size_t(it->second)] = tmark[i];
  }
  std::vector<RPOINT> packed;
  std::vector<int> pmark;
  // Target points all map to themselves and come first, so their numbers do not change. If tp[103]
  // coincides with target point 7, it is dropped, references to it become 7, and tp[104] moves
  // down to 103.
  std::vector<int32_t> final_index(tp.size(), -1);
  for (size_t i = 0; i < tp.size(); ++i) {
    if (remap[i] != int32_t(i)) continue;
    final_index[i] = int32_t(packed.size());
    packed.push_back(tp[i]);
    pmark.push_back(tmark[i]);
  }
  // remap has to be applied first: a dropped point has no final index of its own, only the point
  // that replaces it has one.
  for (int32_t& v : tv) v = final_index[size_t(remap[size_t(v)])];

  const size_t n = packed.size();
  auto* pts = static_cast<RPOINT*>(std::malloc(std::max<size_t>(n, 1) * sizeof(RPOINT)));
  auto* marks = static_cast<uint8_t*>(std::calloc(size_t(vertex_marks_size(int(n))), 1));
  auto* bl = static_cast<int32_t*>(std::malloc(std::max<size_t>(tl.size(), 1) * 4));
  auto* bv = static_cast<int32_t*>(std::malloc(std::max<size_t>(tv.size(), 1) * 4));
  // Nothing in the target has been touched yet, so running out of memory leaves it as it was.
  if (!pts || !marks || !bl || !bv) {
    std::free(pts);
    std::free(marks);
    std::free(bl);
    std::free(bv);
    report_no_memory();
    return;
  }
  // An empty vector's data() may be null, which memcpy may not be given even for no bytes.
  if (n) std::memcpy(pts, packed.data(), n * sizeof(RPOINT));
  bool any_mark = false;
  for (size_t i = 0; i < n; ++i)
    if (pmark[i]) {
      set_vertex_mark(marks, int(i), pmark[i]);
      any_mark = true;
    }
  if (!tl.empty()) std::memcpy(bl, tl.data(), tl.size() * 4);
  if (!tv.empty()) std::memcpy(bv, tv.data(), tv.size() * 4);
  std::free(target->points);
  std::free(target->vertex_marks);
  std::free(target->brk_lines);
  std::free(target->brk_vertices);
  std::free(target->point_tags);
  target->point_tags = nullptr;
  target->points = pts;
  // Marks are kept if a point is marked or there are lines; otherwise the block is freed and the
  // field is null. The line arrays likewise become null, with both counts 0, when there are no
  // lines.
  target->vertex_marks = any_mark || !tl.empty() ? marks : (std::free(marks), nullptr);
  target->brk_lines = tl.empty() ? (std::free(bl), nullptr) : bl;
  target->brk_vertices = tl.empty() ? (std::free(bv), nullptr) : bv;
  target->nbrk_lines = int32_t(tl.size());
  target->nbrk_vertices = tl.empty() ? 0 : int32_t(tv.size());
  target->npoints = target->nvertices = int32_t(n);
}
