#include "surface/tin/Densify.h"

#include "surface/tin/BreakIndex.h"
#include "surface/tin/DelaunayCore.h"
#include "surface/tin/Interpolation.h"
#include "surface/tin/Predicates.h"
#include "surface/tin/RecordSort.h"
#include "surface/tin/Triangulate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {
int line_last(const SurfaceRecord* s, int i) {
  return i + 1 < s->nbrk_lines ? s->brk_lines[i + 1] - 1 : s->nbrk_vertices - 1;
}

bool append_inserted(BreakOccurrence* r, int32_t v) {
  auto* g = static_cast<int32_t*>(std::realloc(r->inserted, size_t(r->ninserted + 1) * 4));
  if (!g) return false;
  r->inserted = g;
  r->inserted[r->ninserted++] = v;
  return true;
}

bool append_point(SurfaceRecord* s, const RPOINT& p) {
  auto* g = static_cast<RPOINT*>(std::realloc(s->points, size_t(s->npoints + 1) * sizeof(RPOINT)));
  if (!g) return false;
  s->points = g;
  s->points[s->npoints++] = p;
  return true;
}

bool edge_in_run(const SurfaceRecord* s, int hi, int lo) {
  for (int q = run_begin(s, hi); q < run_end(s, hi); ++q)
    if (s->tin_neighbours[q] == lo) return true;
  return false;
}
}  // namespace

int brk_marks_update() {
  SurfaceRecord* s = g_engine.current;
  std::free(s->vertex_marks);
  s->vertex_marks = static_cast<uint8_t*>(std::calloc(size_t(vertex_marks_size(s->nvertices)), 1));
  if (!s->vertex_marks) {
    report_no_memory();
    return 0;
  }
  for (int i = 0; i < s->nbrk_lines; ++i) {
    int first = s->brk_lines[i], last = line_last(s, i);
    for (int p = first; p <= last; ++p) {
      int v = s->brk_vertices[p];
      if (v < 0 || v >= s->nvertices) continue;
      int m = vertex_mark(s->vertex_marks, v) + (p == first || p == last ? 1 : 2);
      set_vertex_mark(s->vertex_marks, v, std::min(m, 3));
    }
  }
  return 0;
}

BreakOccurrence* brk_occ_new() { return static_cast<BreakOccurrence*>(std::calloc(1, sizeof(BreakOccurrence))); }

int brk_occ_build() {
  SurfaceEngineState& e = g_engine;
  SurfaceRecord* s = e.current;
  brk_occ_free();
  e.brk_occ = static_cast<BreakOccurrence*>(std::calloc(size_t(std::max(s->nvertices, 1)), sizeof(BreakOccurrence)));
  if (!e.brk_occ) {
    report_no_memory();
    return 0;
  }
  e.brk_occ_count = s->nvertices;
  for (int i = 0; i < s->nbrk_lines; ++i) {
    for (int p = s->brk_lines[i]; p <= line_last(s, i); ++p) {
      int v = s->brk_vertices[p];
      if (v < 0 || v >= s->nvertices) continue;
      BreakOccurrence* r = &e.brk_occ[v];
      if (r->type != 0) {
        BreakOccurrence* n = brk_occ_new();
        if (!n) {
          report_no_memory();
          continue;
        }
        while (r->next) r = r->next;
        r->next = n;
        r = n;
      }
      r->type = int16_t(std::max(vertex_mark(s->vertex_marks, v), 1));
      r->pos = p;
      r->line = i;
    }
  }
  return 0;
}

BreakOccurrence* brk_occ_find(int32_t line, int32_t pos) {
  SurfaceEngineState& e = g_engine;
  SurfaceRecord* s = e.current;
  if (pos < 0 || pos >= s->nbrk_vertices) return nullptr;
  int v = s->brk_vertices[pos];
  if (v < 0 || v >= e.brk_occ_count) return nullptr;
  for (BreakOccurrence* r = &e.brk_occ[v]; r; r = r->next)
    if (r->type != 0 && r->line == line && r->pos == pos) return r;
  return nullptr;
}

BreakOccurrence* brk_edge_segment(int32_t a, int32_t b) {
  SurfaceEngineState& e = g_engine;
  SurfaceRecord* s = e.current;
  if (a >= e.brk_occ_count || b >= e.brk_occ_count) return nullptr;
  if (e.brk_occ[a].type == 0 || e.brk_occ[b].type == 0) return nullptr;
  for (int pass = 0; pass < 2; ++pass) {
    int x = pass ? b : a, y = pass ? a : b;
    for (BreakOccurrence* r = &e.brk_occ[x]; r; r = r->next)
      if (r->pos != line_last(s, r->line) && s->brk_vertices[r->pos + 1] == y) return r;
  }
  return nullptr;
}

int brk_edge_crossing(const RPOINT* P1, const RPOINT* P2, const RPOINT* O, double z0, double dz, const double* u,
                      double d, RPOINT* out) {
  double x1 = P1->x - O->x, y1 = P1->y - O->y, x2 = P2->x - O->x, y2 = P2->y - O->y;
  double s1 = y1 * u[0] - x1 * u[1], t1 = x1 * u[0] + y1 * u[1];
  double s2 = y2 * u[0] - x2 * u[1], t2 = x2 * u[0] + y2 * u[1];
  if (s1 == 0 || s2 == 0 || (s1 > 0) == (s2 > 0)) return 0;
  if (std::max(std::fabs(s1), std::fabs(s2)) <= g_engine.densify_limit) return 0;
  double f = s1 / (s1 - s2);
  double t = t1 + (t2 - t1) * f;
  if (!(0 < t && t < d)) return 0;
  out->x = O->x + t * u[0];
  out->y = O->y + t * u[1];
  out->z = dz == 0 ? z0 : z0 + dz * t / d;
  return 1;
}

void brk_occ_sort_inserted(BreakOccurrence* r) {
  SurfaceRecord* s = g_engine.current;
  if (!r || r->ninserted < 2) return;
  const RPOINT& a = s->points[s->brk_vertices[r->pos]];
  const RPOINT& b = s->points[s->brk_vertices[r->pos + 1]];
  double dx = b.x - a.x, dy = b.y - a.y;
  const RPOINT* P = s->points;
  if (std::fabs(dy) > std::fabs(dx)) {
    if (dy > 0)
      std::stable_sort(r->inserted, r->inserted + r->ninserted, [P](int x, int y) { return P[x].y < P[y].y; });
    else std::stable_sort(r->inserted, r->inserted + r->ninserted, [P](int x, int y) { return P[x].y > P[y].y; });
  } else {
    if (dx > 0)
      std::stable_sort(r->inserted, r->inserted + r->ninserted, [P](int x, int y) { return P[x].x < P[y].x; });
    else std::stable_sort(r->inserted, r->inserted + r->ninserted, [P](int x, int y) { return P[x].x > P[y].x; });
  }
}

// Merges points with equal x and y; is_break says which points' z wins and which break-line
// entries are re-pointed.
// where (when given) receives for every old point number its new one.
template <class IsBreak>
static int merge_coincident(IsBreak is_break, std::vector<int32_t>* where = nullptr) {
  SurfaceRecord* s = g_engine.current;
  int n = s->npoints;
  if (n <= 0) return 0;
  std::vector<int32_t> order;
  std::vector<char> done;
  RPOINT* out = nullptr;
  try {
    order.resize(size_t(n));
    done.assign(size_t(s->nbrk_vertices), 0);
  } catch (const std::bad_alloc&) {
    report_no_memory();
    return 1;
  }
  if (!sort_point_order(s->points, n, order.data())) {
    report_no_memory();
    return 1;
  }
  try {
    if (where) where->assign(size_t(n), -1);
  } catch (const std::bad_alloc&) {
    report_no_memory();
    return 1;
  }
  out = static_cast<RPOINT*>(std::malloc(size_t(n) * sizeof(RPOINT)));
  if (!out) {
    report_no_memory();
    return 1;
  }
  // Break-line entries of each point, so a remap touches only its own entries.
  std::vector<int32_t> first(size_t(n), -1), chain(size_t(s->nbrk_vertices), -1);
  for (int i = s->nbrk_vertices - 1; i >= 0; --i) {
    int v = s->brk_vertices[i];
    if (v < 0 || v >= n) continue;
    chain[size_t(i)] = first[size_t(v)];
    first[size_t(v)] = i;
  }
  auto remap = [&](int from, int to) {
    for (int i = first[size_t(from)]; i >= 0; i = chain[size_t(i)])
      if (!done[size_t(i)]) {
        s->brk_vertices[i] = to;
        done[size_t(i)] = 1;
      }
  };
  int t = 0;
  int k = order[0];
  RPOINT kp = s->points[k];
  std::vector<int> group{k};
  for (int i = 1; i <= n; ++i) {
    int j = i < n ? order[size_t(i)] : -1;
    if (j >= 0 && s->points[j].x == kp.x && s->points[j].y == kp.y) {
      if (is_break(j)) kp.z = s->points[j].z;
      group.push_back(j);
      continue;
    }
    out[t] = kp;
    for (int g : group) remap(g, t);
    if (where)
      for (int g : group) (*where)[size_t(g)] = t;
    if (j < 0) break;
    ++t;
    k = j;
    kp = s->points[k];
    group.assign(1, k);
  }
  int kept = t + 1;
  if (kept < n) {
    auto* shrunk = static_cast<RPOINT*>(std::realloc(out, size_t(kept) * sizeof(RPOINT)));
    if (shrunk) out = shrunk;
  }
  std::free(s->points);
  s->points = out;
  s->npoints = s->nvertices = kept;
  return 0;
}

int points_merge_coincident() {
  SurfaceRecord* s = g_engine.current;
  const uint8_t* marks = s->vertex_marks;
  int nv = s->npoints;
  return merge_coincident([&](int v) { return v < nv && vertex_mark(marks, v) != 0; });
}

int densify_merge_coincident() { return densify_merge_coincident(nullptr); }

int densify_merge_coincident(std::vector<int32_t>* where) {
  SurfaceRecord* s = g_engine.current;
  int nv0 = s->nvertices;
  const SurfaceEngineState& e = g_engine;
  return merge_coincident([&](int v) { return v >= nv0 || (v < e.brk_occ_count && e.brk_occ[v].type != 0); }, where);
}

int brk_append_pending() {
  SurfaceEngineState& e = g_engine;
  SurfaceRecord* s = e.current;
  int T = 0, L = e.brk_index_count;
  for (int i = 0; i < L; ++i) T += e.brk_index[i].nverts;
  int nv = s->nvertices;
  auto* pts = static_cast<RPOINT*>(std::realloc(s->points, size_t(nv + T) * sizeof(RPOINT)));
  if (!pts) {
    report_no_memory();
    return 1;
  }
  s->points = pts;
  auto* bl = static_cast<int32_t*>(std::realloc(s->brk_lines, size_t(s->nbrk_lines + L) * 4));
  if (!bl) {
    report_no_memory();
    return 1;
  }
  s->brk_lines = bl;
  auto* bv = static_cast<int32_t*>(std::realloc(s->brk_vertices, size_t(s->nbrk_vertices + T) * 4));
  if (!bv) {
    report_no_memory();
    return 1;
  }
  s->brk_vertices = bv;
  int oldm = s->vertex_marks ? vertex_marks_size(nv) : 0;
  auto* mk = static_cast<uint8_t*>(std::realloc(s->vertex_marks, size_t(vertex_marks_size(nv + T))));
  if (!mk) {
    report_no_memory();
    return 1;
  }
  std::memset(mk + oldm, 0, size_t(vertex_marks_size(nv + T) - oldm));
  s->vertex_marks = mk;
  int np = nv, nbv = s->nbrk_vertices, nbl = s->nbrk_lines;
  for (int i = 0; i < L; ++i) {
    const PendingBreakLine& l = e.brk_index[i];
    s->brk_lines[nbl++] = nbv;
    bool closed = l.nverts > 1 && same_xy(&l.verts[0], &l.verts[l.nverts - 1]);
    for (int j = 0; j < l.nverts; ++j) {
      s->points[np] = l.verts[j];
      s->brk_vertices[nbv++] = np;
      set_vertex_mark(s->vertex_marks, np, (j > 0 && j < l.nverts - 1) || closed ? 2 : 1);
      ++np;
    }
  }
  s->npoints = np;
  s->nbrk_lines = nbl;
  s->nbrk_vertices = nbv;
  if (points_merge_coincident() != 0) return 1;
  s->nvertices = s->npoints;
  brk_marks_update();
  surface_extents(s);
  return 0;
}

int brk_unhonoured_segments() {
  SurfaceRecord* s = g_engine.current;
  if (!s->tin_index || !s->tin_neighbours) return s->nbrk_vertices;
  int count = 0;
  for (int i = 0; i < s->nbrk_lines; ++i)
    for (int p = s->brk_lines[i]; p < line_last(s, i); ++p) {
      int a = s->brk_vertices[p], b = s->brk_vertices[p + 1];
      if (a == b) continue;
      if (!edge_in_run(s, std::max(a, b), std::min(a, b))) ++count;
    }
  return count;
}

std::vector<UnresolvedSegment> brk_unresolved_segments() {
  std::vector<UnresolvedSegment> out;
  SurfaceRecord* s = g_engine.current;
  const double lim = g_engine.densify_limit;
  for (int i = 0; i < s->nbrk_lines; ++i)
    for (int p = s->brk_lines[i]; p < line_last(s, i); ++p) {
      int a = s->brk_vertices[p], b = s->brk_vertices[p + 1];
      if (a == b) continue;
      if (a < 0 || b < 0 || a >= s->nvertices || b >= s->nvertices) {
        out.push_back({i, p, a, b, UnresolvedReason::NoTin});
        continue;
      }
      if (s->tin_index && s->tin_neighbours && edge_in_run(s, std::max(a, b), std::min(a, b))) continue;
      double len = std::hypot(s->points[b].x - s->points[a].x, s->points[b].y - s->points[a].y);
      UnresolvedReason why = !s->tin_index || !s->tin_neighbours ? UnresolvedReason::NoTin
                             : !(len > lim)                      ? UnresolvedReason::WithinLimit
                             : !(len > 2 * lim)                  ? UnresolvedReason::TooShortToHalve
                                                                 : UnresolvedReason::PassLimit;
      out.push_back({i, p, a, b, why});
    }
  return out;
}

namespace {
// What the segment from lo to hi meets on its way through the TIN, in order: crossed edges
// (a on its right, b on its left) and vertices lying exactly on it (b = -1).
struct Hit {
  int32_t a, b;
};

// Straight walk from lo to hi with exact orientation tests. False when the walk cannot follow
// the segment (it leaves the TIN, which a segment between two vertices of a convex TIN cannot).
bool walk_segment(const SurfaceRecord* s, const DelaunayMesh& m, int lo, int hi, std::vector<Hit>& hits) {
  hits.clear();
  const RPOINT* P = s->points;
  const double* A = &P[lo].x;
  const double* B = &P[hi].x;
  const double ux = P[hi].x - P[lo].x, uy = P[hi].y - P[lo].y;
  auto side = [&](int w) { return orient2d(A, B, &P[w].x); };
  auto ahead = [&](int from, int w) { return (P[w].x - P[from].x) * ux + (P[w].y - P[from].y) * uy > 0; };
  size_t guard = size_t(m.triangles()) + 8;
  int c = lo;
  while (guard-- > 0) {
    // At vertex c on the segment: find the triangle around c that the segment leaves through.
    int t0 = m.triangle_of(c);
    if (t0 < 0) return false;
    int ea = -1, eb = -1, into = -1, on = -1;
    bool done = false;
    auto look = [&](int t) {
      int k = m.corner(t, c);
      int a = m.at(t, (k + 1) % 3), b = m.at(t, (k + 2) % 3);
      if (a == hi || b == hi) return done = true;
      double oa = side(a), ob = side(b);
      if (oa == 0 && ahead(c, a)) return on = a, true;
      if (ob == 0 && ahead(c, b)) return on = b, true;
      if (oa < 0 && ob > 0) {
        ea = a;
        eb = b;
        into = m.across(t, k);
        return true;
      }
      return false;
    };
    bool found = false;
    // Counterclockwise round c; on the hull the fan ends, and the rest lies clockwise.
    int t = t0;
    do {
      if (look(t)) {
        found = true;
        break;
      }
      t = m.across(t, (m.corner(t, c) + 1) % 3);
    } while (t >= 0 && t != t0);
    if (!found && t < 0) {
      for (t = m.across(t0, (m.corner(t0, c) + 2) % 3); t >= 0 && t != t0; t = m.across(t, (m.corner(t, c) + 2) % 3))
        if (look(t)) {
          found = true;
          break;
        }
    }
    if (!found) return false;
    if (done) return true;
    if (on >= 0) {
      hits.push_back({on, -1});
      c = on;
      continue;
    }
    // Crossing edges until the walk reaches hi or another vertex on the segment.
    for (;;) {
      if (guard-- == 0 || into < 0) return false;
      hits.push_back({ea, eb});
      int kw = 3 - m.corner(into, ea) - m.corner(into, eb);
      int w = m.at(into, kw);
      if (w == hi) return true;
      double ow = side(w);
      if (ow == 0) {
        hits.push_back({w, -1});
        c = w;
        break;
      }
      int u = into;
      if (ow < 0) {
        into = m.across(u, m.corner(u, ea));
        ea = w;
      } else {
        into = m.across(u, m.corner(u, eb));
        eb = w;
      }
    }
  }
  return false;
}

bool inserted_has(const BreakOccurrence* r, int32_t v) {
  for (int k = 0; k < r->ninserted; ++k)
    if (r->inserted[k] == v) return true;
  return false;
}

// Rebuilds the break lines with the points recorded on their segments (each list ordered along
// its segment), then merges the new points that fell on existing ones. False when out of memory.
bool split_lines(int inserted, bool new_points, std::vector<int32_t>* where = nullptr) {
  SurfaceRecord* s = g_engine.current;
  int nb = s->nbrk_vertices + inserted;
  auto* nl = static_cast<int32_t*>(std::calloc(size_t(std::max(s->nbrk_lines, 1)), 4));
  auto* nvtx = static_cast<int32_t*>(std::calloc(size_t(nb), 4));
  if (!nl || !nvtx) {
    std::free(nl);
    std::free(nvtx);
    report_no_memory();
    return false;
  }
  int w = 0;
  for (int i = 0; i < s->nbrk_lines; ++i) {
    nl[i] = w;
    for (int p = s->brk_lines[i]; p <= line_last(s, i); ++p) {
      nvtx[w++] = s->brk_vertices[p];
      BreakOccurrence* r = brk_occ_find(i, p);
      if (r && r->ninserted) {
        brk_occ_sort_inserted(r);
        for (int k = 0; k < r->ninserted && w < nb; ++k) nvtx[w++] = r->inserted[k];
      }
    }
  }
  std::free(s->brk_lines);
  std::free(s->brk_vertices);
  s->brk_lines = nl;
  s->brk_vertices = nvtx;
  s->nbrk_vertices = w;
  if (new_points && densify_merge_coincident(where) != 0) return false;
  brk_marks_update();
  return true;
}

// Break-line segments that cross one another without a shared vertex get their crossing point,
// and a line end lying on another line's segment is taken into that segment. Left to the passes,
// such a crossing is found only once one of the two has become a TIN edge, and near the crossing
// the pieces of both lines can grow too short to split before that happens. Candidate pairs come
// from a grid of cells about one segment long. Returns the entries added to the lists, -1 when
// out of memory; new points are counted in new_points.
int insert_line_crossings(int& new_points) {
  SurfaceRecord* s = g_engine.current;
  const RPOINT* P0 = s->points;
  struct Seg {
    int32_t line, pos, a, b;
  };
  std::vector<Seg> segs;
  double minx = 0, miny = 0, maxx = 0, maxy = 0, total = 0;
  for (int i = 0; i < s->nbrk_lines; ++i)
    for (int p = s->brk_lines[i]; p < line_last(s, i); ++p) {
      int a = s->brk_vertices[p], b = s->brk_vertices[p + 1];
      if (a == b || a < 0 || b < 0 || a >= s->nvertices || b >= s->nvertices) continue;
      if (same_xy(&P0[a], &P0[b])) continue;
      if (segs.empty()) {
        minx = maxx = P0[a].x;
        miny = maxy = P0[a].y;
      }
      for (int v : {a, b}) {
        minx = std::min(minx, P0[v].x);
        maxx = std::max(maxx, P0[v].x);
        miny = std::min(miny, P0[v].y);
        maxy = std::max(maxy, P0[v].y);
      }
      total += std::hypot(P0[b].x - P0[a].x, P0[b].y - P0[a].y);
      segs.push_back({i, p, a, b});
    }
  if (segs.size() < 2) return 0;
  double extent = std::max(maxx - minx, maxy - miny);
  if (!(extent > 0) || !std::isfinite(extent)) return 0;
  double cell = std::max(total / double(segs.size()), extent / std::sqrt(double(segs.size())));
  // A few very long segments would fill many cells: coarsen until the grid stays near linear.
  std::vector<int64_t> first, entries;
  int64_t nx = 0, ny = 0;
  for (;;) {
    nx = int64_t(std::min((maxx - minx) / cell, 1e6)) + 1;
    ny = int64_t(std::min((maxy - miny) / cell, 1e6)) + 1;
    int64_t count = 0;
    for (const Seg& g : segs) {
      int64_t x0 = int64_t((std::min(P0[g.a].x, P0[g.b].x) - minx) / cell),
              x1 = int64_t((std::max(P0[g.a].x, P0[g.b].x) - minx) / cell);
      int64_t y0 = int64_t((std::min(P0[g.a].y, P0[g.b].y) - miny) / cell),
              y1 = int64_t((std::max(P0[g.a].y, P0[g.b].y) - miny) / cell);
      count += (std::min(x1, nx - 1) - x0 + 1) * (std::min(y1, ny - 1) - y0 + 1);
    }
    if (count <= 16 * int64_t(segs.size()) + 4096 || nx * ny <= 4) break;
    cell *= 2;
  }
  // Counting sort of (cell, segment) pairs.
  first.assign(size_t(nx * ny + 1), 0);
  auto cells_of = [&](const Seg& g, auto&& f) {
    const RPOINT* Q = s->points;  // crossing points appended on the way may move the array
    int64_t x0 = int64_t((std::min(Q[g.a].x, Q[g.b].x) - minx) / cell),
            x1 = std::min(nx - 1, int64_t((std::max(Q[g.a].x, Q[g.b].x) - minx) / cell));
    int64_t y0 = int64_t((std::min(Q[g.a].y, Q[g.b].y) - miny) / cell),
            y1 = std::min(ny - 1, int64_t((std::max(Q[g.a].y, Q[g.b].y) - miny) / cell));
    for (int64_t y = y0; y <= y1; ++y)
      for (int64_t x = x0; x <= x1; ++x) f(y * nx + x);
  };
  for (const Seg& g : segs) cells_of(g, [&](int64_t c) { ++first[size_t(c + 1)]; });
  for (size_t c = 1; c < first.size(); ++c) first[c] += first[c - 1];
  entries.resize(size_t(first.back()));
  {
    std::vector<int64_t> fill(first.begin(), first.end() - 1);
    for (size_t k = 0; k < segs.size(); ++k)
      cells_of(segs[k], [&](int64_t c) { entries[size_t(fill[size_t(c)]++)] = int64_t(k); });
  }
  std::vector<int32_t> seen(segs.size(), -1);
  int added = 0;
  auto add = [&](const Seg& g, int32_t v) {
    BreakOccurrence* r = brk_occ_find(g.line, g.pos);
    if (!r) return true;
    if (inserted_has(r, v)) return true;
    if (!append_inserted(r, v)) return false;
    r->type = 3;
    ++added;
    return true;
  };
  for (size_t k = 0; k < segs.size(); ++k) {
    const Seg& g = segs[k];
    bool ok = true;
    cells_of(g, [&](int64_t c) {
      for (int64_t q = first[size_t(c)]; q < first[size_t(c) + 1] && ok; ++q) {
        size_t j = size_t(entries[size_t(q)]);
        if (j <= k || seen[j] == int32_t(k)) continue;
        seen[j] = int32_t(k);
        const Seg& h = segs[j];
        const RPOINT* P = s->points;  // appending may move the array
        const double *A = &P[g.a].x, *B = &P[g.b].x, *C = &P[h.a].x, *D = &P[h.b].x;
        if (g.a == h.a || g.a == h.b || g.b == h.a || g.b == h.b) continue;
        double o1 = orient2d(A, B, C), o2 = orient2d(A, B, D);
        if ((o1 > 0 && o2 > 0) || (o1 < 0 && o2 < 0) || (o1 == 0 && o2 == 0)) continue;
        double o3 = orient2d(C, D, A), o4 = orient2d(C, D, B);
        if ((o3 > 0 && o4 > 0) || (o3 < 0 && o4 < 0)) continue;
        // An end on the other segment's interior joins it; ends meeting ends need nothing.
        if (o1 == 0 || o2 == 0 || o3 == 0 || o4 == 0) {
          if (o1 == 0 && o3 != 0 && o4 != 0) ok = add(g, h.a);
          else if (o2 == 0 && o3 != 0 && o4 != 0) ok = add(g, h.b);
          else if (o3 == 0 && o1 != 0 && o2 != 0) ok = add(h, g.a);
          else if (o4 == 0 && o1 != 0 && o2 != 0) ok = add(h, g.b);
          continue;
        }
        // The crossing point, elevation along the first segment.
        const RPOINT &pa = P[g.a], &pb = P[g.b];
        double f = o1 / (o1 - o2);
        RPOINT cp{P[h.a].x + (P[h.b].x - P[h.a].x) * f, P[h.a].y + (P[h.b].y - P[h.a].y) * f, 0};
        double dx = pb.x - pa.x, dy = pb.y - pa.y;
        double t = ((cp.x - pa.x) * dx + (cp.y - pa.y) * dy) / (dx * dx + dy * dy);
        t = std::clamp(t, 0.0, 1.0);
        cp.z = pb.z == pa.z ? pa.z : pa.z + (pb.z - pa.z) * t;
        int32_t nv = s->npoints;
        if (!append_point(s, cp)) {
          ok = false;
          break;
        }
        ++new_points;
        ok = add(g, nv) && add(h, nv);
      }
    });
    if (!ok) {
      report_no_memory();
      return -1;
    }
  }
  return added;
}

// Where to split the piece from t1 to t2 of a segment (positions along it). Next to an end that
// is an original break vertex the split goes at a power-of-two multiple of the limit from that
// end, between a third and two thirds of the piece: segments meeting there at a small angle are
// then cut on the same circles round the shared vertex, so that their split points do not
// encroach on one another's pieces again and again ("concentric shells": J. Ruppert, J.
// Algorithms 18 (1995); J. R. Shewchuk, "Delaunay refinement algorithms for triangular mesh
// generation", Comput. Geom. 22 (2002)). Elsewhere the midpoint.
double split_position(double t1, double t2, bool apex1, bool apex2) {
  const double lim = g_engine.densify_limit;
  double len = t2 - t1;
  if (apex1 || apex2) {
    double r = lim * std::exp2(std::round(std::log2(len / 2 / lim)));
    if (r > len * 2 / 3) r /= 2;
    if (r < len / 3) r *= 2;
    if (r > lim && len - r > lim && r < len) return apex1 ? t1 + r : t2 - r;
  }
  return t1 + len / 2;
}

// The segments still left after the usual passes are mostly pinched between two lines meeting
// at a small angle, or passed closely by a vertex; splitting them only where edges cross takes
// one pass per halving. Instead every piece of the segment whose diametral circle holds one of
// the vertices next to it is split at once until none does: a piece with an empty diametral
// circle is an edge of the Delaunay triangulation (J. Ruppert, "A Delaunay refinement algorithm
// for quality 2-dimensional mesh generation", J. Algorithms 18 (1995)). Pieces no longer than
// twice the limit are not split, as the midpoint rule has it. L0 and H0 are the ends of the
// piece; apex0 and apex1 say whether they are original break vertices.
bool protect_pieces(BreakOccurrence* rec, const std::vector<Hit>& hits, const RPOINT& L0, const RPOINT& H0,
                    const double* u, double d, bool apex0, bool apex1, std::vector<int32_t>& added) {
  SurfaceRecord* s = g_engine.current;
  const double lim = g_engine.densify_limit;
  auto along = [&](const RPOINT& q) { return (q.x - L0.x) * u[0] + (q.y - L0.y) * u[1]; };
  std::vector<double> cuts{0.0, d};
  for (int k = 0; k < rec->ninserted; ++k) {
    double t = along(s->points[rec->inserted[k]]);
    if (t > 0 && t < d) cuts.push_back(t);
  }
  std::sort(cuts.begin(), cuts.end());
  std::vector<int32_t> near;
  for (const Hit& h : hits) {
    if (!inserted_has(rec, h.a)) near.push_back(h.a);
    if (h.b >= 0 && !inserted_has(rec, h.b)) near.push_back(h.b);
  }
  std::vector<std::pair<double, double>> todo;
  for (size_t k = 0; k + 1 < cuts.size(); ++k) todo.push_back({cuts[k], cuts[k + 1]});
  // Uncut, the piece itself is known to be encroached.
  bool known = cuts.size() == 2;
  int budget = 256;
  while (!todo.empty() && budget > 0) {
    auto [t1, t2] = todo.back();
    todo.pop_back();
    double half = (t2 - t1) / 2;
    if (!(half > lim)) continue;
    double cx = L0.x + (t1 + half) * u[0], cy = L0.y + (t1 + half) * u[1];
    bool encroached = known;
    known = false;
    for (int32_t w : near) {
      double ex = s->points[w].x - cx, ey = s->points[w].y - cy;
      if (ex * ex + ey * ey < half * half) {
        encroached = true;
        break;
      }
    }
    if (!encroached) continue;
    --budget;
    double tm = split_position(t1, t2, apex0 && t1 == 0, apex1 && t2 == d);
    RPOINT M{L0.x + tm * u[0], L0.y + tm * u[1], H0.z == L0.z ? L0.z : L0.z + (H0.z - L0.z) * tm / d};
    int32_t nv = s->npoints;
    if (!append_point(s, M) || !append_inserted(rec, nv)) return false;
    added.push_back(nv);
    todo.push_back({t1, tm});
    todo.push_back({tm, t2});
  }
  return true;
}

// The rounds after the usual passes. Points are appended without sorting and go into the mesh
// at once, so the occurrence table of the surface as it was at the start stays valid and only
// the segments still open (and those whose ends a round's insertions touched) are looked at;
// the lines are rebuilt and the points sorted and merged once, at the end. Returns the rounds
// used, -1 on failure (with the points and lines as they were at the start).
int complete_segments(DelaunayMesh& mesh, int rounds, std::vector<Hit>& hits, std::vector<int32_t>& where) {
  SurfaceRecord* s = g_engine.current;
  const double lim = g_engine.densify_limit, lim2 = lim * lim;
  const int n0 = s->nvertices;
  s->npoints = n0;
  brk_occ_build();
  const int nb = s->nbrk_vertices;
  std::vector<int32_t> line_of(size_t(nb), -1);
  for (int i = 0; i < s->nbrk_lines; ++i)
    for (int p = s->brk_lines[i]; p < line_last(s, i); ++p) line_of[size_t(p)] = i;
  // Segment positions by vertex, for the segments whose ends a round touched.
  std::vector<int32_t> first(size_t(n0) + 1, 0), at_vertex;
  auto ends_ok = [&](int p) {
    if (line_of[size_t(p)] < 0) return false;  // a line's last position starts no segment
    int a = s->brk_vertices[p], b = s->brk_vertices[p + 1];
    return a != b && a >= 0 && b >= 0 && a < n0 && b < n0;
  };
  for (int p = 0; p < nb; ++p)
    if (ends_ok(p)) {
      ++first[size_t(s->brk_vertices[p]) + 1];
      ++first[size_t(s->brk_vertices[p + 1]) + 1];
    }
  for (int v = 0; v < n0; ++v) first[size_t(v) + 1] += first[size_t(v)];
  at_vertex.resize(size_t(first[size_t(n0)]));
  {
    std::vector<int32_t> fill(first.begin(), first.end() - 1);
    for (int p = 0; p < nb; ++p)
      if (ends_ok(p)) {
        at_vertex[size_t(fill[size_t(s->brk_vertices[p])]++)] = p;
        at_vertex[size_t(fill[size_t(s->brk_vertices[p + 1])]++)] = p;
      }
  }
  std::vector<uint8_t> listed(size_t(nb), 0);
  std::vector<int32_t> work;
  auto list = [&](int p) {
    if (!listed[size_t(p)]) {
      listed[size_t(p)] = 1;
      work.push_back(p);
    }
  };
  for (int p = 0; p < nb; ++p)
    if (ends_ok(p) && !mesh.has_edge(s->brk_vertices[p], s->brk_vertices[p + 1])) list(p);
  if (work.empty()) {
    brk_occ_free();
    return 0;
  }

  std::vector<std::pair<int32_t, int32_t>> coincident;
  std::vector<int32_t> alias;  // new point -> the vertex it fell on, by number - n0
  auto vertex = [&](int32_t v) {
    return v >= n0 && size_t(v - n0) < alias.size() && alias[size_t(v - n0)] >= 0 ? alias[size_t(v - n0)] : v;
  };
  int inserted = 0, new_points = 0, used = 0;
  bool failed = false;
  std::vector<int32_t> added, chain;
  while (used < rounds && !failed) {
    if (cad_usrbrk()) break;
    ++used;
    added.clear();
    int round_inserted = 0;
    for (size_t w = 0; w < work.size() && !failed; ++w) {
      int p = work[size_t(w)];
      BreakOccurrence* rec = brk_occ_find(line_of[size_t(p)], p);
      if (!rec) {
        failed = true;
        break;
      }
      brk_occ_sort_inserted(rec);
      chain.assign(1, s->brk_vertices[p]);
      for (int k = 0; k < rec->ninserted; ++k) chain.push_back(rec->inserted[k]);
      chain.push_back(s->brk_vertices[p + 1]);
      for (size_t k = 0; k + 1 < chain.size() && !failed; ++k) {
        int x = vertex(chain[k]), y = vertex(chain[k + 1]);
        if (x == y || mesh.has_edge(x, y)) continue;
        // A point added in this round enters the mesh at its end; its pieces wait.
        if (mesh.triangle_of(x) < 0 || mesh.triangle_of(y) < 0) continue;
        const RPOINT L0 = s->points[x], H0 = s->points[y];
        double dx = H0.x - L0.x, dy = H0.y - L0.y;
        // A piece within the limit is never split, but it can still be routed through a
        // vertex that keeps it from being an edge, when that vertex lies within the limit
        // of it (where lines meet at a tiny angle, such vertices gather).
        const bool too_short = !(dx * dx + dy * dy > lim2);
        double d = std::sqrt(dx * dx + dy * dy);
        if (!(d > 0)) continue;
        double u[2] = {dx / d, dy / d};
        auto take_vertex = [&](int v) {
          if (inserted_has(rec, v)) return true;
          if (!append_inserted(rec, v)) return false;
          rec->type = 3;
          ++round_inserted;
          return true;
        };
        auto near_line = [&](int v) {
          double px = s->points[v].x - L0.x, py = s->points[v].y - L0.y;
          double t = px * u[0] + py * u[1];
          return std::fabs(py * u[0] - px * u[1]) <= lim && t > 0 && t < d;
        };
        // Vertices on the piece or within the limit of it are taken into the line; a
        // crossed edge that is itself a break-line segment gets the crossing point on both.
        bool routed = false;
        if (walk_segment(s, mesh, x, y, hits)) {
          for (const Hit& h : hits) {
            if (h.b < 0 || near_line(h.a) || near_line(h.b)) {
              for (int v : {h.a, h.b})
                if (v >= 0 && (h.b < 0 || near_line(v))) {
                  if (!take_vertex(v)) failed = true;
                  routed = true;
                }
              if (failed) break;
              continue;
            }
            if (too_short) continue;
            BreakOccurrence* other = brk_edge_segment(h.a, h.b);
            RPOINT c;
            if (!other || !brk_edge_crossing(&s->points[h.a], &s->points[h.b], &L0, L0.z, H0.z - L0.z, u, d, &c))
              continue;
            int nv = s->npoints;
            if (!append_point(s, c) || !append_inserted(rec, nv) || !append_inserted(other, nv)) {
              failed = true;
              break;
            }
            rec->type = other->type = 3;
            round_inserted += 2;
            added.push_back(nv);
            list(other->pos);
          }
        }
        if (failed || too_short || routed) continue;
        // A piece that is no edge has a vertex in its diametral circle (an edge whose
        // circle is empty is in every Delaunay triangulation): it is split, and so are its
        // parts while the vertices next to it encroach on them.
        size_t before = added.size();
        if (!protect_pieces(rec, hits, L0, H0, u, d, x < n0, y < n0, added)) failed = true;
        round_inserted += int(added.size() - before);
        if (rec->ninserted) rec->type = 3;
      }
    }
    if (failed) break;
    inserted += round_inserted;
    new_points += int(added.size());
    alias.resize(size_t(s->npoints - n0), -1);
    if (!added.empty()) {
      coincident.clear();
      if (mesh.insert(s->points, added.data(), int32_t(added.size()), &coincident) != DelaunayResult::Ok) {
        failed = true;
        break;
      }
      for (auto [v, same] : coincident) alias[size_t(v - n0)] = vertex(same);
      // Edges between two touched vertices may have gone.
      for (int32_t v : mesh.touched()) {
        if (v >= n0) continue;
        for (int32_t q = first[size_t(v)]; q < first[size_t(v) + 1]; ++q) {
          int p = at_vertex[size_t(q)];
          if (!listed[size_t(p)] && !mesh.has_edge(s->brk_vertices[p], s->brk_vertices[p + 1])) list(p);
        }
      }
    }
    if (!round_inserted) break;
  }
  if (failed) {
    report_no_memory();
    // The mesh may hold points that are dropped here; it is rebuilt from what is kept.
    s->npoints = s->nvertices;
    brk_occ_free();
    mesh.build(s->points, s->nvertices);
    return -1;
  }
  if (inserted && !split_lines(inserted, new_points > 0, new_points > 0 ? &where : nullptr)) {
    s->npoints = s->nvertices;
    brk_occ_free();
    mesh.build(s->points, s->nvertices);
    return -1;
  }
  if (new_points > 0) {
    mesh.renumber(where.data(), s->npoints);
    // Points that fell on one another in the same round are in the mesh twice.
    if (mesh.vertices() != s->npoints) mesh.build(s->points, s->npoints);
  }
  s->nvertices = s->npoints;
  brk_occ_free();
  return used;
}
}  // namespace

int tin_densify() {
  SurfaceEngineState& e = g_engine;
  SurfaceRecord* s = e.current;
  engine_message(20075, "\nAuto densification...");
  set_coord_tolerance();
  e.densify_limit = std::sqrt(std::max(0.01 * 0.01, e.coord_tolerance * e.coord_tolerance));
  const double lim = e.densify_limit, lim2 = lim * lim;
  // Beyond the usual passes, segments that still are no edges get completion rounds in which a
  // vertex within the limit of a segment is taken into the line (an edge end that close would
  // only yield a crossing point next to it, and the pair would keep the segment from ever being
  // an edge) and encroached pieces are split. The bound only guards against input that keeps
  // producing new points.
  const int max_passes = e.densify_max_passes + 64;
  if (s->nvertices == 0) return 0;
  int passes = 0;
  DelaunayMesh mesh;
  std::vector<Hit> hits;
  std::vector<int32_t> where, fresh;
  std::vector<uint8_t> taken;
  {
    s->npoints = s->nvertices;
    brk_occ_build();
    int new_points = 0;
    int added = insert_line_crossings(new_points);
    if (added < 0 || (added > 0 && !split_lines(added, new_points > 0))) {
      s->npoints = s->nvertices;
      brk_occ_free();
      return -1;
    }
    s->nvertices = s->npoints;
    brk_occ_free();
  }
  // The first triangulation also puts the points in vertex order without stacked pairs. From
  // then on the mesh takes each pass's new points and the runs are written once, at the end.
  tin_triangulate();
  if (!s->tin_index) return -1;
  if (mesh.build(s->points, s->nvertices) != DelaunayResult::Ok) {
    report_no_memory();
    return -1;
  }
  auto finish = [&]() {
    tin_triangulate_from(&mesh);
    return s->tin_index != nullptr;
  };
  for (;;) {
    if (cad_usrbrk()) return finish() ? 0 : -1;
    ++passes;
    s->npoints = s->nvertices;
    const int n = s->nvertices;
    brk_occ_build();
    int inserted = 0, new_points = 0;
    bool failed = false;
    for (int i = 0; i < s->nbrk_lines && !failed; ++i) {
      for (int p = s->brk_lines[i]; p < line_last(s, i); ++p) {
        int a = s->brk_vertices[p], b = s->brk_vertices[p + 1];
        if (a == b || a < 0 || b < 0 || a >= n || b >= n) continue;
        int hi = std::max(a, b), lo = std::min(a, b);
        if (mesh.has_edge(lo, hi)) continue;
        const RPOINT L0 = s->points[lo], H0 = s->points[hi];
        double dx = H0.x - L0.x, dy = H0.y - L0.y;
        if (!(dx * dx + dy * dy > lim2)) continue;
        double d = std::sqrt(dx * dx + dy * dy);
        double u[2] = {dx / d, dy / d};
        BreakOccurrence* rec = brk_occ_find(i, p);
        if (!rec) {
          failed = true;
          break;
        }
        bool found = false;
        auto take_vertex = [&](int w) {
          if (inserted_has(rec, w)) return true;
          if (!append_inserted(rec, w)) return false;
          rec->type = 3;
          ++inserted;
          found = true;
          return true;
        };
        if (walk_segment(s, mesh, lo, hi, hits)) {
          for (const Hit& h : hits) {
            // A vertex on the segment splits it: no edge can pass over a vertex.
            if (h.b < 0) {
              if (!take_vertex(h.a)) failed = true;
              if (failed) break;
              continue;
            }
            RPOINT c;
            if (!brk_edge_crossing(&s->points[h.a], &s->points[h.b], &L0, L0.z, H0.z - L0.z, u, d, &c)) continue;
            int nv = s->npoints;
            if (!append_point(s, c) || !append_inserted(rec, nv)) {
              failed = true;
              break;
            }
            rec->type = 3;
            ++inserted;
            ++new_points;
            found = true;
            if (BreakOccurrence* other = brk_edge_segment(h.a, h.b)) {
              if (append_inserted(other, nv)) {
                other->type = 3;
                ++inserted;
              }
            }
          }
        }
        if (failed) {
          report_no_memory();
          break;
        }
        if (!found) {
          RPOINT M{(L0.x + H0.x) / 2, (L0.y + H0.y) / 2, (L0.z + H0.z) / 2};
          double mx = M.x - L0.x, my = M.y - L0.y;
          if (mx * mx + my * my > lim2) {
            int nv = s->npoints;
            if (!append_point(s, M) || !append_inserted(rec, nv)) {
              report_no_memory();
              failed = true;
              break;
            }
            rec->type = 3;
            ++inserted;
            ++new_points;
          }
        }
      }
    }
    if (failed || (inserted && !split_lines(inserted, new_points > 0, new_points > 0 ? &where : nullptr))) {
      // Points appended in this pass have no break-line entries yet; drop them.
      s->npoints = s->nvertices;
      brk_occ_free();
      finish();
      return -1;
    }
    if (new_points > 0) {
      // The merge renumbered the points; the mesh follows and takes the new ones that did
      // not fall on a vertex (or on one another).
      const int n_new = s->npoints;
      mesh.renumber(where.data(), n_new);
      taken.assign(size_t(n_new), 0);
      for (int v = 0; v < n; ++v) taken[size_t(where[size_t(v)])] = 1;
      fresh.clear();
      for (size_t j = size_t(n); j < where.size(); ++j) {
        int32_t t = where[j];
        if (taken[size_t(t)]) continue;
        taken[size_t(t)] = 1;
        fresh.push_back(t);
      }
      if (mesh.insert(s->points, fresh.data(), int32_t(fresh.size())) != DelaunayResult::Ok) {
        s->nvertices = s->npoints;
        brk_occ_free();
        report_no_memory();
        tin_triangulate();
        return -1;
      }
    }
    s->nvertices = s->npoints;
    brk_occ_free();
    if (!inserted || passes == e.densify_max_passes) break;
  }
  // Segments still left (also those the usual rules cannot split) get the completion rounds.
  int used = complete_segments(mesh, max_passes - passes, hits, where);
  if (used < 0) {
    finish();
    return -1;
  }
  passes += used;
  if (!finish()) return -1;
  brk_marks_update();
  int left = brk_unhonoured_segments();
  if (left > 0)
    engine_message(20076, "\nWARNING: %d break line segment%s not in the TIN after densification", left,
                   left == 1 ? "" : "s");
  return left > 0 ? 1 : 0;
}
