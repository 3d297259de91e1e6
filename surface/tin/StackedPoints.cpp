#include "surface/tin/StackedPoints.h"

#include "surface/engine/SurfaceEngine.h"
#include "surface/tin/RecordSort.h"

#include <cstdlib>
#include <cstring>

int drop_stacked_points(void* work, size_t work_bytes) {
  SurfaceRecord* s = g_engine.current;
  int n = s->nvertices;
  if (n <= 0 || !s->points) return 1;
  // The points are sorted in place, stably, and of a stack the point listed first is kept; the
  // tags follow through the kept points' former indices.
  int32_t* tags = s->point_tags;
  int32_t* order = tags ? static_cast<int32_t*>(std::malloc(size_t(n) * 4)) : nullptr;
  int32_t* new_tags = tags ? static_cast<int32_t*>(std::malloc(size_t(n) * 4)) : nullptr;
  int32_t kept =
      (tags && (!order || !new_tags)) ? -1 : sort_points_in_place(s->points, n, order, true, work, work_bytes);
  if (kept < 0) {
    std::free(order);
    std::free(new_tags);
    report_no_memory();
    return 1;
  }
  if (new_tags) {
    for (int32_t i = 0; i < kept; ++i) new_tags[i] = tags[order[i]];
    std::memcpy(tags, new_tags, size_t(kept) * 4);
  }
  // Points beyond the vertices (being appended) keep their place behind the vertices.
  int extra = s->npoints > n ? s->npoints - n : 0;
  if (extra && kept < n) { std::memmove(s->points + kept, s->points + n, size_t(extra) * sizeof(RPOINT)); }
  std::free(new_tags);
  std::free(order);
  s->nvertices = kept;
  s->npoints = kept + extra;
  return 0;
}

int cmp_pair_first(const void* a, const void* b) {
  int32_t x = static_cast<const int32_t*>(a)[0], y = static_cast<const int32_t*>(b)[0];
  return x < y ? -1 : x > y ? 1 : 0;
}

static const int32_t* find_pair(const int32_t* pairs, int k, int32_t old) {
  int lo = 0, hi = k - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    if (pairs[2 * mid] == old) return pairs + 2 * mid;
    if (pairs[2 * mid] < old) lo = mid + 1;
    else hi = mid - 1;
  }
  return nullptr;
}

int brk_drop_stacked(void* work, size_t work_bytes) {
  SurfaceRecord* s = g_engine.current;
  std::free(s->point_tags);
  s->point_tags = nullptr;
  int n = s->nvertices;
  bool brk = s->nbrk_lines != 0 || s->vertex_marks != nullptr;
  int32_t* pairs = nullptr;
  // Position of every old vertex after the sort (stacked ones: the kept point's position),
  // so a break-line entry on a dropped point follows the point it was stacked on.
  int32_t* where = nullptr;
  if (brk && n > 0) {
    s->point_tags = static_cast<int32_t*>(std::calloc(size_t(n), 4));
    pairs = static_cast<int32_t*>(std::malloc(size_t(n) * 8));
    where = static_cast<int32_t*>(std::malloc(size_t(n) * 4));
    if (!s->point_tags || !pairs || !where) {
      std::free(s->point_tags);
      s->point_tags = nullptr;
      std::free(pairs);
      std::free(where);
      report_no_memory();
      return 1;
    }
    for (int i = 0; i < s->nbrk_vertices; ++i) {
      int32_t e = s->brk_vertices[i];
      if (e >= 0 && e < n) s->point_tags[e] = 1;
    }
    for (int v = 0; v < n; ++v) s->point_tags[v] = s->point_tags[v] ? v : -1;
  }
  // The tags of stacked points are lost by the removal; remember for every old vertex the
  // survivor at its position before removing.
  if (where) {
    int32_t* order = static_cast<int32_t*>(std::malloc(size_t(n) * 4));
    if (!order || !sort_point_order(s->points, n, order)) {
      std::free(order);
      std::free(pairs);
      std::free(where);
      std::free(s->point_tags);
      s->point_tags = nullptr;
      report_no_memory();
      return 1;
    }
    int kept = -1;
    for (int i = 0; i < n; ++i) {
      const RPOINT& p = s->points[order[i]];
      if (i == 0 || p.x != s->points[order[i - 1]].x || p.y != s->points[order[i - 1]].y) ++kept;
      where[order[i]] = kept;
    }
    std::free(order);
  }
  int r = drop_stacked_points(work, work_bytes);
  s->npoints = s->nvertices;
  if (r != 0) {
    std::free(pairs);
    std::free(where);
    std::free(s->point_tags);
    s->point_tags = nullptr;
    return 1;
  }
  int k = 0;
  if (brk) {
    if (g_engine.progress_on) cad_grtext(-1, LoadMessageText(20531, "Cleaning point list").c_str(), 0);
    for (int v = 0; v < s->nvertices; ++v)
      if (s->point_tags && s->point_tags[v] != -1) {
        pairs[2 * k] = s->point_tags[v];
        pairs[2 * k + 1] = v;
        ++k;
      }
    sort_records(pairs, k, 8, cmp_pair_first);
  }
  std::free(s->point_tags);
  s->point_tags = nullptr;
  if (brk) {
    if (g_engine.progress_on) cad_grtext(-1, LoadMessageText(20532, "Realigning break lines").c_str(), 0);
    uint8_t* marks = nullptr;
    if (s->vertex_marks) {
      marks = static_cast<uint8_t*>(std::calloc(size_t(vertex_marks_size(s->nvertices)), 1));
      if (!marks) {
        engine_message(20121, "\nInsufficient memory temporary break point map");
        std::free(pairs);
        std::free(where);
        return 1;
      }
    }
    unsigned d = 0;
    if (s->nbrk_lines) {
      for (int i = 0; i < s->nbrk_vertices; ++i) {
        int32_t e = s->brk_vertices[i];
        const int32_t* p = find_pair(pairs, k, e);
        if (p) {
          s->brk_vertices[i] = p[1];
          if (marks) set_vertex_mark(marks, p[1], vertex_mark(s->vertex_marks, e));
        } else {
          // The vertex was stacked on another point and dropped: the line now runs
          // through the point kept at the same x and y.
          ++d;
          if (e >= 0 && e < n) {
            int32_t v = where[e];
            s->brk_vertices[i] = v;
            if (marks) {
              int m = vertex_mark(marks, v) | vertex_mark(s->vertex_marks, e);
              set_vertex_mark(marks, v, m);
            }
          }
        }
      }
    } else if (marks) {
      for (int i = 0; i < k; ++i) set_vertex_mark(marks, pairs[2 * i + 1], vertex_mark(s->vertex_marks, pairs[2 * i]));
    }
    if (d) {
      std::string plural = d < 2 ? LoadMessageText(20120, " was") : LoadMessageText(20119, "s were");
      engine_message(20118, "\nWARNING: %u Break point%s stacked and dropped", d, plural.c_str());
    }
    if (s->vertex_marks) {
      std::free(s->vertex_marks);
      s->vertex_marks = marks;
    }
  }
  std::free(pairs);
  std::free(where);
  return 0;
}
