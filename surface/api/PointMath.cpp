// Surface math point by point, with points added where break lines of the two surfaces cross.
#include "surface/api/SurfaceMath.h"

#include "surface/engine/SurfaceEngine.h"
#include "surface/tin/BreakIndex.h"
#include "surface/tin/ElevationLookup.h"
#include "surface/tin/StackedPoints.h"
#include "surface/tin/Triangulate.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

double no_data() { return double(g_engine.grid_no_data); }

// Compares bytes rather than values, so the test still works if the sentinel is a NaN, which never
// equals itself.
bool is_no_data(float z) { return std::memcmp(&z, &g_engine.grid_no_data, 4) == 0; }

// Replaces a gridded surface's points by its defined nodes (its TIN no longer fits them).
bool grid_to_points(SurfaceRecord* s) {
  // nx and ny count cells, so each direction has one node more: nx = 2, ny = 1 gives 3 x 2 = 6
  // nodes.
  const size_t w = size_t(s->nx) + 1, h = size_t(s->ny) + 1;
  size_t kept = 0;
  for (size_t k = 0; k < w * h; ++k)
    if (!is_no_data(s->grid[k])) ++kept;
  // Allocated before anything is freed, so a failure leaves s as it was. At least one element is
  // requested because malloc(0) may return null, which would read as out of memory.
  auto* pts = static_cast<RPOINT*>(std::malloc(std::max<size_t>(kept, 1) * sizeof(RPOINT)));
  if (!pts) return false;
  size_t n = 0;
  // Rows are the outer loop, so with positive spacing the points come out in ascending y, the
  // order find_point_xy searches by.
  for (size_t j = 0; j < h; ++j)
    for (size_t i = 0; i < w; ++i) {
      float z = s->grid[j * w + i];
      if (is_no_data(z)) continue;
      pts[n++] = {s->grid_min.x + double(i) * s->grid_dx, s->grid_min.y + double(j) * s->grid_dy, z};
    }
  lookup_data_drop(s);
  std::free(s->tin_index);
  std::free(s->tin_neighbours);
  std::free(s->derivatives);
  std::free(s->triangles);
  std::free(s->point_tags);
  std::free(s->vertex_marks);
  std::free(s->brk_vertices);
  std::free(s->brk_lines);
  s->tin_index = s->tin_neighbours = s->point_tags = s->brk_vertices = s->brk_lines = nullptr;
  s->derivatives = nullptr;
  s->triangles = nullptr;
  s->vertex_marks = nullptr;
  s->nbrk_lines = s->nbrk_vertices = 0;
  s->ntriangles = 0;
  std::free(s->points);
  s->points = pts;
  s->npoints = s->nvertices = int32_t(n);
  return true;
}

// tin_triangulate works on the engine's current surface, so s is swapped in for the call and the
// earlier one put back.
bool triangulate(SurfaceRecord* s) {
  SurfaceRecord* saved = g_engine.current;
  lowest_neighbours_discard();
  g_engine.current = s;
  tin_triangulate();
  lowest_neighbours_discard();
  g_engine.current = saved;
  return s->tin_index != nullptr;
}

// Elevation of s at (x, y) with s made current; smooth interpolation is not used on a
// triangulated-grid surface.
bool lookup(SurfaceRecord* s, double x, double y, double& z) {
  SurfaceEngineState& e = g_engine;
  // s stays current afterwards, so a run of queries on one surface switches only once; restore in
  // point_math puts the caller's surface back.
  if (e.current != s) {
    lowest_neighbours_discard();
    e.current = s;
  }
  if (e.lookup_model == 0 && !s->tin_index && s->points) tin_triangulate();
  const int16_t order = e.derivative_order;
  if (s->flags & SF_TGRID) e.derivative_order = 0;
  RPOINT q{x, y, 0};
  const bool found = surface_get_z(&q) == 1;
  e.derivative_order = order;
  // Written even when nothing was found, so callers must test the return value first.
  z = q.z;
  return found;
}

// A null source yields null and leaves ok alone; only a failed allocation clears ok, so several
// copies can be made and ok tested once.
template <typename T>
T* dup_array(const T* src, size_t n, bool& ok) {
  if (!src) return nullptr;
  auto* d = static_cast<T*>(std::malloc(std::max<size_t>(n, 1) * sizeof(T)));
  if (!d) {
    ok = false;
    return nullptr;
  }
  std::memcpy(d, src, n * sizeof(T));
  return d;
}

// The result's TIN is a copy of A's and fits only while the result has exactly A's points in A's
// order, so point_math calls this when points are dropped or added.
void free_result_tin(SurfaceRecord* r) {
  std::free(r->tin_index);
  std::free(r->tin_neighbours);
  r->tin_index = r->tin_neighbours = nullptr;
}

}  // namespace

// Needs the points in ascending y and matches coordinates exactly, without tolerance. The binary
// search lands just past the row of equal y, then steps back to its start: for y values 0, 0, 1,
// 1, 2 and p->y = 1 it goes from index 4 back to 2, then tests x at 2 and 3.
int find_point_xy(const SurfaceRecord* s, const RPOINT* p) {
  if (!s->points || s->nvertices <= 0) return -1;
  const RPOINT* b = s->points;
  const RPOINT* e = s->points + s->nvertices;
  const RPOINT* it = std::upper_bound(b, e, p->y, [](double y, const RPOINT& q) { return y < q.y; });
  while (it != b && (it - 1)->y == p->y) --it;
  for (; it != e && it->y == p->y; ++it)
    if (it->x == p->x) return int(it - b);
  return -1;
}

// Evaluates code at the points of first, then, with second_surface_switch on, at unmatched points
// of second and at break-line crossings. The TIN and break-line pointers of result are overwritten
// without being freed, so it must arrive without such arrays. Returns 1 with new points in result,
// otherwise 0.
int point_math(int code, SurfaceRecord* result, SurfaceRecord* first, SurfaceRecord* second, int kind, int use_constant,
               double constant) {
  SurfaceEngineState& e = g_engine;
  if (!first || !result) return 0;
  lowest_neighbours_discard();
  const bool unary = kind == 1;
  const bool constop = !unary && use_constant;
  const bool two = !unary && !constop && second;
  // Private copies: the caller's records are never touched.
  SurfaceRecord A{}, B{};
  auto finish = [&](int value) {
    lowest_neighbours_discard();
    surface_free(&A);
    surface_free(&B);
    return value;
  };
  if (!surface_copy(&A, first, first->name) || (two && !surface_copy(&B, second, second->name))) {
    report_no_memory();
    return finish(0);
  }
  A.next = B.next = nullptr;
  A.npoints = A.nvertices;
  B.npoints = B.nvertices;

  const bool b_has_data = two && ((B.points && B.nvertices > 0) || B.grid);
  if (A.grid && (!A.tin_index || (A.flags & SF_GRID_DIRECT))) {
    if (!grid_to_points(&A)) {
      report_no_memory();
      return finish(0);
    }
  }
  if (A.points) {
    surface_extents(&A);
    // A needs a TIN here because unmatched points of B will be interpolated on it.
    if (b_has_data && e.second_surface_switch && !A.tin_index && !triangulate(&A)) return finish(0);
  }
  if (two && B.grid && (!B.tin_index || (B.flags & SF_GRID_DIRECT))) {
    if (!grid_to_points(&B)) {
      report_no_memory();
      return finish(0);
    }
    surface_extents(&B);
    if (!triangulate(&B)) return finish(0);
  }

  SurfaceRecord* saved_current = e.current;
  const int16_t saved_order = e.derivative_order, saved_model = e.lookup_model;
  // Exits from here on use restore instead of finish, because lookup changes the current surface
  // and lookup_model is overridden just below.
  auto restore = [&](int value) {
    lowest_neighbours_discard();
    e.current = saved_current;
    e.derivative_order = saved_order;
    e.lookup_model = saved_model;
    return finish(value);
  };
  e.lookup_model = 0;
  std::vector<RPOINT> work;
  std::vector<uint8_t> used;
  try {
    if (A.points) work.assign(A.points, A.points + A.nvertices);
    // One bit per point of B, so ten points get 10 / 8 + 2 = 3 bytes. A non-empty vector also
    // serves as the collecting flag.
    if (two && B.points && B.nvertices > 0 && e.second_surface_switch) used.assign(size_t(B.nvertices) / 8 + 2, 0);
  } catch (const std::bad_alloc&) {
    report_no_memory();
    return restore(0);
  }
  const bool collecting = !used.empty();

  bool ok = true;
  const bool keep_breaks = (unary || constop) && A.nbrk_lines > 0;
  if (keep_breaks) {
    result->vertex_marks = dup_array(A.vertex_marks, size_t(vertex_marks_size(A.nvertices)), ok);
    result->brk_lines = dup_array(A.brk_lines, size_t(A.nbrk_lines), ok);
    result->brk_vertices = dup_array(A.brk_vertices, size_t(A.nbrk_vertices), ok);
    result->nbrk_lines = A.nbrk_lines;
    result->nbrk_vertices = A.nbrk_vertices;
  }
  if (A.tin_index && A.nvertices > 0) {
    result->tin_index = dup_array(A.tin_index, size_t(A.nvertices), ok);
    // The last tin_index entry serves as the length of the neighbour array.
    result->tin_neighbours = dup_array(A.tin_neighbours, size_t(A.tin_index[A.nvertices - 1]), ok);
    result->nvertices = A.nvertices;
  }
  if (!ok) {
    surface_free(result);
    report_no_memory();
    return restore(0);
  }
  if (two) {
    lowest_neighbours_discard();
    e.current = &B;
    if (B.points && !B.tin_index && brk_drop_stacked() == 1) {
      surface_free(result);
      return restore(0);
    }
  }

  // The pass over the first surface's points.
  const double none = no_data();
  const size_t n1 = work.size();
  std::vector<int32_t> new_index(n1, -1);
  size_t count = 0;
  bool lost_breaks = false, stopped = false;
  for (size_t i = 0; i < n1; ++i) {
    // Copied by value because work is compacted in place: count never exceeds i, so a write cannot
    // reach a point still to be read. If the middle one of three points is dropped, new_index
    // becomes {0, -1, 1}.
    const RPOINT P = work[i];
    int present = 0;
    double z2 = 0;
    if (constop) {
      present = 1;
      z2 = constant;
    } else if (two) {
      // An exact twin in B is preferred: its stored z needs no interpolation, and its bit makes
      // the second pass skip it. k = 10 sets bit 2 of byte 1.
      int k = B.points ? find_point_xy(&B, &P) : -1;
      if (k >= 0) {
        present = 1;
        z2 = B.points[k].z;
        if (collecting) used[size_t(k) / 8] |= uint8_t(1u << (k % 8));
      } else if (B.points || B.grid) {
        double z;
        if (lookup(&B, P.x, P.y, z)) {
          present = 1;
          z2 = z;
        }
      }
    }
    RPOINT r = P;
    // The sentinel stays unless math_eval supplies a value, and a point still holding it is
    // dropped.
    r.z = none;
    int rc = 0;
    // This branch evaluates even when present is 0; the next one does not, so points where B has
    // no elevation are dropped.
    if (unary || (kind == 3 && !second && !use_constant)) rc = math_eval(code, present, &r, P.z, z2);
    else if (present && (kind == 2 || kind == 3)) rc = math_eval(code, present, &r, P.z, z2);
    if (rc == -1) {
      engine_message(20380, "\nNot implemented");
      count = 0;
      stopped = true;
      break;
    }
    if (r.z != none) {
      new_index[i] = int32_t(count);
      work[count++] = r;
    } else if (keep_breaks && vertex_mark(result->vertex_marks, int(i)) != 0) {
      lost_breaks = true;
    }
    if (cad_usrbrk()) {
      count = 0;
      stopped = true;
      break;
    }
  }
  work.resize(count);
  if (count < n1) {
    free_result_tin(result);
    if (keep_breaks && result->vertex_marks) {
      // Break lines are kept whole or not at all: one lost vertex discards them all.
      if (lost_breaks) {
        engine_message(20701, "\nFirst surface break lines could not be retained");
        std::free(result->vertex_marks);
        std::free(result->brk_lines);
        std::free(result->brk_vertices);
        result->vertex_marks = nullptr;
        result->brk_lines = result->brk_vertices = nullptr;
        result->nbrk_lines = result->nbrk_vertices = 0;
      } else if (!stopped) {
        // Every break-line vertex survived: the lines follow their vertices' new places.
        for (int k = 0; k < result->nbrk_vertices; ++k) {
          int32_t o = result->brk_vertices[k];
          if (o >= 0 && size_t(o) < n1) result->brk_vertices[k] = new_index[size_t(o)];
        }
        // A separate buffer is needed because old marks are still read by old index while new ones
        // are set. With new_index {0, -1, 1}, the mark of point 2 moves to point 1.
        std::vector<uint8_t> marks(size_t(vertex_marks_size(int(count))), 0);
        for (size_t i = 0; i < n1; ++i)
          if (new_index[i] >= 0) set_vertex_mark(marks.data(), new_index[i], vertex_mark(result->vertex_marks, int(i)));
        std::memcpy(result->vertex_marks, marks.data(), marks.size());
      }
    }
  }

  if (!work.empty() || collecting) {
    // Second-surface points without a twin, evaluated against the first surface.
    if (collecting && (A.nbrk_lines || A.tin_index || A.grid)) {
      const size_t before = work.size();
      for (int k = 0; k < B.nvertices && !stopped; ++k) {
        if (used[size_t(k) / 8] & (1u << (k % 8))) continue;
        RPOINT Q = B.points[k];
        const double z2 = Q.z;
        double z1;
        // Points of B where A has no elevation add nothing.
        if (!lookup(&A, Q.x, Q.y, z1)) continue;
        Q.z = none;
        // A's elevation stays the first operand although the point comes from B, so codes that are
        // not symmetric keep their sense.
        if (math_eval(code, 1, &Q, z1, z2) == -1) {
          engine_message(20380, "\nNot implemented");
          break;
        }
        if (Q.z != none) work.push_back(Q);
        if (cad_usrbrk()) break;
      }
      // Added points are appended, so the copied TIN does not know them and the array need no
      // longer be in y order.
      if (work.size() > before) free_result_tin(result);
    }
    // Crossings of the two surfaces' break lines.
    if (collecting && A.nbrk_lines && B.nbrk_lines) {
      lowest_neighbours_discard();
      e.current = &A;
      set_coord_tolerance();
      engine_message(20124, "\nFinding new intersections...");
      const size_t before = work.size();
      auto line_end = [](const SurfaceRecord& s, int l) {
        return l + 1 < s.nbrk_lines ? s.brk_lines[l + 1] : s.nbrk_vertices;
      };
      bool stop = false;
      for (int la = 0; la < A.nbrk_lines && !stop; ++la) {
        for (int ka = A.brk_lines[la]; ka + 1 < line_end(A, la) && !stop; ++ka) {
          int a = A.brk_vertices[ka], b = A.brk_vertices[ka + 1];
          if (a == b) continue;
          // Lower index first, so a segment has the same direction whichever way its line runs: 7,
          // 4 becomes 4, 7.
          if (a > b) std::swap(a, b);
          const RPOINT &Pa = A.points[a], &Pb = A.points[b];
          const PlanDir d{Pb.x - Pa.x, Pb.y - Pa.y};
          const double L = d.x * d.x + d.y * d.y;
          for (int lb = 0; lb < B.nbrk_lines && !stop; ++lb) {
            for (int kb = B.brk_lines[lb]; kb + 1 < line_end(B, lb); ++kb) {
              int c = B.brk_vertices[kb], dd = B.brk_vertices[kb + 1];
              if (c == dd) continue;
              if (c > dd) std::swap(c, dd);
              if (a == c && b == dd) continue;
              RPOINT X, Y;
              double zq = 0;
              int32_t kindx = 0;
              if (seg_intersect(&Pa, &Pb, &d, L, &B.points[c], &B.points[dd], &X, &Y, &zq, &kindx) <= 0 || kindx != 11)
                continue;
              // X.z holds the first operand, so it is saved before the field is reset to the
              // sentinel.
              const double z1 = X.z;
              X.z = none;
              if (math_eval(code, 1, &X, z1, zq) == -1) {
                stop = true;
                break;
              }
              if (X.z != none) work.push_back(X);
            }
            // An interrupt here ends the search but keeps the points already added, unlike the
            // first pass, which sets count to 0.
            if (cad_usrbrk()) stop = true;
          }
        }
      }
      if (work.size() > before) free_result_tin(result);
    }
  }
  if (work.empty()) {
    surface_free(result);
    return restore(0);
  }
  std::free(result->points);
  result->points = static_cast<RPOINT*>(std::malloc(work.size() * sizeof(RPOINT)));
  if (!result->points) {
    surface_free(result);
    report_no_memory();
    return restore(0);
  }
  std::memcpy(result->points, work.data(), work.size() * sizeof(RPOINT));
  result->npoints = result->nvertices = int32_t(work.size());
  surface_extents(result);
  return restore(1);
}
