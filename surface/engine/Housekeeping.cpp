/*
 * Decides which parts of a surface lie inside the boundary polygon, and offers record and numeric
 * helpers to the engine. boundary_shape_test reduces a point, side, triangle or four-cornered
 * shape to point tests by inside_boundary, which combines the crossing codes of the polygon's
 * edges. tin_clip_to_boundary runs that test over the list from triangle_list_build and records
 * the result in triangle flags, so no triangle is removed. Settings come from g_engine, so results
 * change with its switches.
 */
#include "surface/engine/Housekeeping.h"

#include "surface/engine/SurfaceEngine.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Codes how the edge from a to b meets the horizontal line through the point: 1 or 2 for a rising
// or falling edge that crosses left of x, 4 or 8 for one that crosses at x or right of it. The
// lower end counts and the upper does not, so a vertex shared by two rising edges is counted once.
// Horizontal edges give 0 and never reach the division by dy.
static int straight_cross(double ax, double ay, double bx, double by, double x, double y) {
  double dx = bx - ax, dy = by - ay;
  if (y >= ay && y < by) {
    double X = ax + (y - ay) * dx / dy;
    return X < x ? 1 : 4;
  }
  if (y < ay && y >= by) {
    double X = bx + (y - by) * dx / dy;
    return X < x ? 2 : 8;
  }
  return 0;
}

int boundary_edge_cross(const double* a, const double* b, const double* point) {
  double x = point[0], y = point[1];
  if (a[2] == 0) return straight_cross(a[0], a[1], b[0], b[1], x, y);
  struct Chord {
    double x1, y1, x2, y2, b;
  };
  Chord stack[33];
  int top = 0;
  stack[top++] = {a[0], a[1], b[0], b[1], a[2]};
  int code = 0;
  while (top > 0) {
    Chord c = stack[--top];
    double hx = (c.x2 - c.x1) / 2, hy = (c.y2 - c.y1) / 2;
    double mx = c.x1 + hx, my = c.y1 + hy;
    // The top of the arc lies off the chord's middle by the bulge times half the chord: from (0,0)
    // to (2,0) with bulge 1 the middle is (1,0) and the top (1,-1).
    double mpx = mx + c.b * hy, mpy = my - c.b * hx;
    double ylo = std::min(c.y1, c.y2), yhi = std::max(c.y1, c.y2);
    double u = -c.b * hx;
    if (u > 0) yhi += u;
    else ylo += u;
    bool split;
    // An arc with a bulge below 1 is halved only while y is within its height range and the offset
    // still moves the middle; otherwise its chord stands in for it. A larger arc can reach beyond
    // that range, so it is split first. The limits on top keep the pushes within the 33 slots.
    if (std::fabs(c.b) >= 1) split = top < 31;
    else split = !(top >= 30 || !(y > ylo && y < yhi) || (mpx == mx && mpy == my));
    if (split && top <= 31) {
      // Bulge of each half: a bulge of 1 becomes about 0.414.
      double nb = (std::sqrt(c.b * c.b + 1) - 1) / c.b;
      stack[top++] = {mpx, mpy, c.x2, c.y2, nb};
      stack[top++] = {c.x1, c.y1, mpx, mpy, nb};
    } else {
      code |= straight_cross(c.x1, c.y1, c.x2, c.y2, x, y);
    }
  }
  return code;
}

int inside_boundary(const double* point) {
  const BoundaryPolygon& bp = g_engine.boundary;
  if (!bp.vertices || bp.count <= 0) return 0;
  int c = 0;
  int n = bp.count;
  for (int k = 0; k < n; ++k) {
    int from = k == 0 ? n - 1 : k - 1;
    int to = k == 0 ? 0 : k;
    c ^= boundary_edge_cross(&bp.vertices[from].x, &bp.vertices[to].x, point);
    // This rule needs a polygon that runs counterclockwise: walked clockwise, the sides of a
    // square give 1 and 8, and a point inside it returns 0.
    if (g_engine.boundary_edge_rule_switch) {
      if (c & 0x9) return 0;
      if ((c & 0x6) == 0x6) return 1;
    }
  }
  // Inside when bits 0 and 1, the parities of rising and falling crossings left of the point,
  // differ. For the square (0,0), (10,0), (10,10), (0,10) and the point (5,5), the left side gives
  // 2 and the right side 4, so c is 6 and (7 >> 1) & 1 is 1.
  return ((c + 1) >> 1) & 1;
}

int boundary_shape_test(const double* p, const double* q, const double* r, const double* s) {
  if (!g_engine.boundary_switch) return 1;
  if (!q) return inside_boundary(p);
  const double* v[4] = {p, q, r, s};
  int n = s ? 4 : r ? 3 : 2;
  int rule = g_engine.boundary_shape_rule;
  if (rule == 2) {
    for (int i = 0; i < n; ++i)
      if (inside_boundary(v[i])) return 1;
    return 0;
  }
  if (rule == 3) {
    for (int i = 0; i < n; ++i)
      if (!inside_boundary(v[i])) return 0;
    return 1;
  }
  // Any other rule judges the shape by the mean of its corners: (0,0), (3,0), (0,3) by (1,1).
  double c[2] = {0, 0};
  for (int i = 0; i < n; ++i) {
    c[0] += v[i][0];
    c[1] += v[i][1];
  }
  if (n == 2) {
    c[0] *= 0.5;
    c[1] *= 0.5;
  } else if (n == 3) {
    c[0] /= 3.0;
    c[1] /= 3.0;
  } else {
    c[0] *= 0.25;
    c[1] *= 0.25;
  }
  return inside_boundary(c);
}

int triangle_list_build(SurfaceRecord* s) {
  if (!s || !s->tin_index || s->nvertices <= 0) return -1;
  if (s->triangles) return 0;
  // A run of k neighbours makes k - 1 triangles, and each vertex but the first has a run. Three
  // vertices with runs of 1 and 2 entries give 3 - 3 + 1 = 1 triangle.
  s->ntriangles = s->tin_index[s->nvertices - 1] - s->nvertices + 1;
  s->flags &= ~(SF_TRIANGLES | SF_MAXSIDE_MARKED);
  // One allocation for the whole list: the count is known from the runs.
  int nt = std::max(s->ntriangles, 0);
  s->triangles = static_cast<TriangleEntry*>(std::malloc(size_t(nt > 0 ? nt : 1) * sizeof(TriangleEntry)));
  if (!s->triangles) {
    report_no_memory();
    return -1;
  }
  int t = 0;
  for (int v = 1; v < s->nvertices; ++v) {
    for (int p = run_begin(s, v) + 1; p < run_end(s, v) && t < nt; ++p) s->triangles[t++] = {p, 0, 0};
    if (cad_usrbrk()) {
      // A partly filled list must not stay, because the next call would take it for a finished
      // one.
      std::free(s->triangles);
      s->triangles = nullptr;
      return -1;
    }
  }
  s->flags |= SF_TRIANGLES;
  return 0;
}

void tin_clip_to_boundary(SurfaceRecord* s) {
  if (!s || !g_engine.boundary_switch || !s->points || !s->tin_neighbours || !s->tin_index) return;
  triangle_list_build(s);
  if (!s->triangles) return;
  int t = 0;
  bool marked = false;
  for (int v = 1; v < s->nvertices; ++v)
    for (int p = run_begin(s, v) + 1; p < run_end(s, v) && t < s->ntriangles; ++p, ++t) {
      // t advances in the order triangle_list_build filled the list, so both loops must keep the
      // same bounds. Marks are only added here; a changed boundary needs a new list.
      if (s->triangles[t].tri_flags & TF_OUTSIDE) continue;
      const RPOINT& a = s->points[v];
      const RPOINT& b = s->points[s->tin_neighbours[p - 1]];
      const RPOINT& c = s->points[s->tin_neighbours[p]];
      if (!boundary_shape_test(&a.x, &b.x, &c.x, nullptr)) {
        s->triangles[t].tri_flags |= TF_OUTSIDE;
        marked = true;
      }
    }
  if (marked) s->flags |= SF_TRIANGLES;
}

// Estimates the bytes a record holds, its parts included, summing in 64 bits and stopping at
// INT32_MAX.
int32_t surface_memory_size(const SurfaceRecord* s) {
  if (!s) return 0;
  int64_t m = 220;
  for (const char* t : {s->name, s->description, s->layer})
    if (t) m += int64_t(std::strlen(t)) + 1;
  int64_t nv = s->nvertices;
  if (s->points) m += 24 * nv;
  if (s->point_tags) m += 4 * nv;
  if (s->tin_index) {
    m += 4 * nv;
    if (s->tin_neighbours && nv > 0) m += 4 * int64_t(s->tin_index[nv - 1]);
  }
  if (s->vertex_marks) m += nv / 4 + 1;
  if (s->brk_vertices) m += 4 * int64_t(s->nbrk_vertices);
  if (s->brk_lines) m += 4 * int64_t(s->nbrk_lines);
  if (s->derivatives) m += 16 * nv;
  if (s->grid) m += 4 * int64_t(s->nx + 1) * (s->ny + 1);
  if (s->stats) m += 48;
  if (s->triangles) m += 12 * int64_t(s->ntriangles);
  m += surface_memory_size(s->part1) + surface_memory_size(s->part2);
  return m > INT32_MAX ? INT32_MAX : int32_t(m);
}

void surface_discard(SurfaceRecord* s) {
  if (!s) return;
  int mask = g_engine.discard_mask;
  // Clearing the pointer lets groups overlap: with mask 0x0A, stats is dropped twice and the
  // second free gets null.
  auto drop = [](auto*& p) {
    std::free(p);
    p = nullptr;
  };
  if (mask & 0x40) {
    drop(s->triangles);
    s->flags |= SF_MODIFIED;
  }
  if (mask & 0x20) {
    drop(s->layer);
    drop(s->description);
    s->flags |= SF_MODIFIED;
  }
  if ((mask & 0x10) && s->part1) {
    surface_free(s->part1);
    std::free(s->part1);
    s->part1 = nullptr;
    s->flags &= ~SF_TGRID;
    s->flags |= SF_MODIFIED;
  }
  if (mask & 0x08) {
    drop(s->grid);
    drop(s->stats);
    s->flags &= ~(SF_GRID_TIN | SF_GRID_KRIGE | SF_GRID_TREND | SF_GRID_DIRECT);
    s->nx = s->ny = 0;
    s->flags |= SF_MODIFIED;
  }
  if (mask & 0x04) drop(s->derivatives);
  if (mask & 0x02) {
    lookup_data_drop(s);
    drop(s->tin_neighbours);
    drop(s->tin_index);
    drop(s->stats);
    drop(s->triangles);
    s->flags |= SF_MODIFIED;
  }
  if (mask & 0x80) {
    drop(s->vertex_marks);
    drop(s->brk_vertices);
    drop(s->brk_lines);
    s->nbrk_vertices = s->nbrk_lines = 0;
    s->flags |= SF_MODIFIED;
  }
  if (mask & 0x01) {
    // The name stays: dropping the pointer without freeing it would leak the text.
    drop(s->points);
    drop(s->point_tags);
    drop(s->vertex_marks);
    drop(s->brk_vertices);
    drop(s->brk_lines);
    s->npoints = s->nvertices = s->nbrk_vertices = s->nbrk_lines = 0;
  }
}

// Solves A x = b by elimination with row pivoting and returns the determinant; b receives x and A
// is overwritten. Rows (0,2) and (1,1) with b = (4,3) are swapped first, giving x = (1,2) and
// determinant -2. A return of 0 means no usable pivot was found, and b then holds no solution.
double solve_linear(double* A, double* b, int n) {
  double det = 1.0;
  for (int i = 0; i < n; ++i) {
    int c = i;
    double best = std::fabs(A[i * n + i]);
    for (int r = i + 1; r < n; ++r)
      if (std::fabs(A[r * n + i]) > best) {
        best = std::fabs(A[r * n + i]);
        c = r;
      }
    if (c != i) {
      for (int k = i; k < n; ++k) std::swap(A[i * n + k], A[c * n + k]);
      std::swap(b[i], b[c]);
      det = -det;
    }
    if (best == 0) return 0.0;
    det *= A[i * n + i];
    double s = 1 / A[i * n + i];
    for (int k = i + 1; k < n; ++k) A[i * n + k] *= s;
    b[i] *= s;
    for (int j = i + 1; j < n; ++j) {
      double l = A[j * n + i];
      for (int k = i + 1; k < n; ++k) A[j * n + k] -= l * A[i * n + k];
      b[j] -= l * b[i];
    }
  }
  for (int i = n - 1; i >= 0; --i)
    for (int j = i + 1; j < n; ++j) b[i] -= b[j] * A[i * n + j];
  return det;
}

// Fills t from index 1 with products of powers of u and v; t[0] is left to the caller. Layout 2
// takes each power of u up to N with each power of v up to M, so orders 4 and 4 write 24 terms.
// The other layout limits the sum of both powers to N, which gives 14 terms for N = 4.
void trend_terms(double u, double v, double* t) {
  int N = g_engine.trend_order_x, M = g_engine.trend_order_y;
  int k = 1;
  double p = 1.0;
  for (int i = 1; i <= N; ++i) t[k++] = p *= u;
  if (g_engine.trend_term_layout == 2) {
    double vp = 1.0;
    for (int j = 1; j <= M; ++j) {
      vp *= v;
      double e = vp;
      t[k++] = e;
      for (int i = 1; i <= N; ++i) t[k++] = e *= u;
    }
  } else {
    double vp = 1.0;
    for (int j = 1; j <= N; ++j) {
      vp *= v;
      double e = vp;
      t[k++] = e;
      for (int i = 1; i <= N - j; ++i) t[k++] = e *= u;
    }
  }
}

void format_scaled(double value, char* buffer, int size) {
  if (!buffer || size <= 0) return;
  std::snprintf(buffer, size_t(size), "%.4g", value * g_engine.volume_unit_factor);
}

int ask_cancel(const char*, const char*) { return 0; }
int cad_make_layer(const char*, int, int, const char*) { return 0; }
