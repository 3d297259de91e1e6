#include "surface/tin/BreakIndex.h"

#include "surface/engine/SurfaceEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

int same_xy(const RPOINT* a, const RPOINT* b) { return a->x == b->x && a->y == b->y; }

int near_xy(const RPOINT* a, const RPOINT* b) {
  double t = g_engine.coord_tolerance;
  return std::fabs(a->x - b->x) <= t && std::fabs(a->y - b->y) <= t;
}

double dabs(double x) { return x < 0 ? -x : x; }

int brk_index_add(int32_t kind) {
  SurfaceEngineState& e = g_engine;
  auto* grown = static_cast<PendingBreakLine*>(
      std::realloc(e.brk_index, size_t(e.brk_index_count + 1) * sizeof(PendingBreakLine)));
  if (!grown) {
    report_no_memory();
    return -1;
  }
  e.brk_index = grown;
  e.brk_index[e.brk_index_count++] = {0, kind, nullptr};
  return 0;
}

int ucs_to_world(const RPOINT* p) {
  SurfaceEngineState& e = g_engine;
  // A vertex before any line starts a line of its own.
  if (e.brk_index_count == 0 && brk_index_add(0) != 0) return -1;
  RPOINT q = *p;
  if (e.entity_axes) {
    const double* m = e.entity_axes;
    q.x = m[0] * p->x + m[1] * p->y + m[2] * p->z;
    q.y = m[3] * p->x + m[4] * p->y + m[5] * p->z;
    q.z = m[6] * p->x + m[7] * p->y + m[8] * p->z;
  }
  PendingBreakLine& l = e.brk_index[e.brk_index_count - 1];
  auto* grown = static_cast<RPOINT*>(std::realloc(l.verts, size_t(l.nverts + 1) * sizeof(RPOINT)));
  if (!grown) {
    report_no_memory();
    return -1;
  }
  l.verts = grown;
  l.verts[l.nverts++] = q;
  return 0;
}

int brk_index_remove(int32_t position) {
  SurfaceEngineState& e = g_engine;
  if (position < 0 || position >= e.brk_index_count) return 0;
  std::free(e.brk_index[position].verts);
  std::memmove(e.brk_index + position, e.brk_index + position + 1,
               size_t(e.brk_index_count - position - 1) * sizeof(PendingBreakLine));
  --e.brk_index_count;
  if (e.brk_index_count == 0) {
    std::free(e.brk_index);
    e.brk_index = nullptr;
  } else {
    auto* shrunk =
        static_cast<PendingBreakLine*>(std::realloc(e.brk_index, size_t(e.brk_index_count) * sizeof(PendingBreakLine)));
    if (shrunk) e.brk_index = shrunk;  // a failed shrink keeps the larger block
  }
  return 0;
}

int brk_index_free(int value) {
  SurfaceEngineState& e = g_engine;
  for (int i = 0; i < e.brk_index_count; ++i) std::free(e.brk_index[i].verts);
  std::free(e.brk_index);
  e.brk_index = nullptr;
  e.brk_index_count = 0;
  return value;
}

int brk_index_build(const SurfaceRecord* s) {
  brk_index_free(0);
  if (!s || s->nbrk_lines == 0 || !s->brk_vertices || !s->brk_lines || !s->points) return 0;
  SurfaceEngineState& e = g_engine;
  e.brk_index = static_cast<PendingBreakLine*>(std::calloc(size_t(s->nbrk_lines), sizeof(PendingBreakLine)));
  if (!e.brk_index) {
    report_no_memory();
    return 0;
  }
  e.brk_index_count = s->nbrk_lines;
  for (int i = 0; i < s->nbrk_lines; ++i) {
    int first = s->brk_lines[i];
    int last = i + 1 < s->nbrk_lines ? s->brk_lines[i + 1] - 1 : s->nbrk_vertices - 1;
    int nv = last - first + 1;
    PendingBreakLine& l = e.brk_index[i];
    l.kind = 0;
    if (nv <= 0) continue;
    l.verts = static_cast<RPOINT*>(std::malloc(size_t(nv) * sizeof(RPOINT)));
    if (!l.verts) {
      report_no_memory();
      brk_index_free(0);
      return 0;
    }
    l.nverts = nv;
    for (int j = 0; j < nv; ++j) l.verts[j] = s->points[s->brk_vertices[first + j]];
  }
  return 0;
}

// A vertex that has been moved onto an earlier one moves nothing when its own turn comes: any
// later vertex near it was already near that earlier one and was moved with it. So only the
// vertices that were never moved pull others, from their original positions, and each vertex
// goes to the first such vertex before it that is near. A hash of cells twice the tolerance wide
// finds those candidates without comparing every pair.
void brk_index_snap() {
  SurfaceEngineState& e = g_engine;
  const double t = e.coord_tolerance;
  size_t total = 0;
  for (int r = 0; r < e.brk_index_count; ++r) total += size_t(std::max(e.brk_index[r].nverts, 0));
  if (total < 2) return;
  struct Cell {
    int64_t cx, cy;
    int32_t line, vert;  // a vertex that was never moved
  };
  const double cell = 2 * t;
  auto key = [&](double v) -> int64_t {
    double c = std::floor(v / cell);
    // Beyond what 64 bits hold every vertex shares one cell: slower, still right.
    return std::isfinite(c) && std::fabs(c) < 4e18 ? int64_t(c) : 0;
  };
  auto hash = [](int64_t x, int64_t y) {
    uint64_t h = uint64_t(x) * 0x9E3779B97F4A7C15ull ^ (uint64_t(y) + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    return h ^ (h >> 29);
  };
  size_t nb = 1;
  while (nb < 2 * total) nb <<= 1;
  std::vector<int32_t> head(nb, -1), next;
  std::vector<Cell> roots;
  try {
    next.reserve(total);
    roots.reserve(total);
  } catch (const std::bad_alloc&) {
    report_no_memory();
    return;
  }
  for (int r = 0; r < e.brk_index_count; ++r) {
    PendingBreakLine& L = e.brk_index[r];
    for (int i = 0; i < L.nverts; ++i) {
      RPOINT& V = L.verts[i];
      int64_t cx = key(V.x), cy = key(V.y);
      int32_t best = -1;
      for (int64_t dx = -1; dx <= 1; ++dx)
        for (int64_t dy = -1; dy <= 1; ++dy)
          for (int32_t k = head[hash(cx + dx, cy + dy) & (nb - 1)]; k >= 0; k = next[size_t(k)]) {
            const Cell& c = roots[size_t(k)];
            if (c.cx != cx + dx || c.cy != cy + dy) continue;
            if ((best < 0 || k < best) && near_xy(&e.brk_index[c.line].verts[c.vert], &V)) best = k;
          }
      if (best >= 0) {
        const RPOINT& R = e.brk_index[roots[size_t(best)].line].verts[roots[size_t(best)].vert];
        V.x = R.x;
        V.y = R.y;
        continue;
      }
      size_t h = hash(cx, cy) & (nb - 1);
      roots.push_back({cx, cy, r, i});
      next.push_back(head[h]);
      head[h] = int32_t(roots.size() - 1);
    }
  }
}

int brk_index_prepare() {
  SurfaceEngineState& e = g_engine;
  brk_index_snap();
  int i = 0;
  while (i < e.brk_index_count) {
    PendingBreakLine& L = e.brk_index[i];
    if (L.nverts <= 1) {
      brk_index_remove(i);
      if (e.brk_index_count == 0) return 1;
      continue;
    }
    if (L.kind & 1) {
      RPOINT& f = L.verts[0];
      RPOINT& l = L.verts[L.nverts - 1];
      if (same_xy(&f, &l)) {
        if (f.z != l.z) f.z = l.z = (f.z + l.z) / 2;
      } else {
        auto* grown = static_cast<RPOINT*>(std::realloc(L.verts, size_t(L.nverts + 1) * sizeof(RPOINT)));
        if (!grown) {
          report_no_memory();
        } else {
          L.verts = grown;
          L.verts[L.nverts] = L.verts[0];
          ++L.nverts;
        }
      }
      L.kind &= ~1;
    }
    ++i;
  }
  return e.brk_index_count == 0 ? 1 : 0;
}

int set_coord_tolerance() {
  SurfaceEngineState& e = g_engine;
  const SurfaceRecord* s = e.current;
  double v;
  if (s->nvertices != 0) {
    v = std::max(s->max.x, s->max.y);
    if (s->min.x < 0 || s->min.y < 0) v = std::max({v, std::fabs(s->min.x), std::fabs(s->min.y)});
  } else if (e.brk_index_count > 0) {
    v = 0;
    for (int i = 0; i < e.brk_index_count; ++i)
      for (int j = 0; j < e.brk_index[i].nverts; ++j)
        v = std::max({v, std::fabs(e.brk_index[i].verts[j].x), std::fabs(e.brk_index[i].verts[j].y)});
  } else {
    e.coord_tolerance = e.default_coord_tolerance;
    return 0;
  }
  int exponent;
  if (!std::isfinite(v)) {
    exponent = -14;  // no finite magnitude to count digits of
  } else if (v >= 1.0) {
    int n = 0;
    while (v >= 1.0) {
      v *= 0.1;
      ++n;
    }
    exponent = n - 14;
  } else if (v > 0) {
    int n = 0;
    while (v < 1.0) {
      v *= 10.0;
      ++n;
    }
    exponent = -n - 14;
  } else {
    exponent = -14;
  }
  e.coord_tolerance = std::pow(10.0, exponent);
  return 0;
}

int brk_pair_is_segment(int32_t a, int32_t b) {
  const SurfaceRecord* s = g_engine.current;
  if (vertex_mark(s->vertex_marks, a) == 0 || vertex_mark(s->vertex_marks, b) == 0) return 0;
  for (int i = 0; i < s->nbrk_lines; ++i) {
    int first = s->brk_lines[i];
    int last = i + 1 < s->nbrk_lines ? s->brk_lines[i + 1] - 1 : s->nbrk_vertices - 1;
    for (int k = first; k < last; ++k) {
      int x = s->brk_vertices[k], y = s->brk_vertices[k + 1];
      if ((x == a && y == b) || (x == b && y == a)) return 1;
    }
  }
  return 0;
}

int seg_intersect(const RPOINT* P1, const RPOINT* P2, const PlanDir* d, double L, const RPOINT* Q1, const RPOINT* Q2,
                  RPOINT* A, RPOINT* B, double* zq, int32_t* kind) {
  if ((same_xy(P1, Q1) && same_xy(P2, Q2)) || (same_xy(P1, Q2) && same_xy(P2, Q1))) {
    *A = *P1;
    *B = *P2;
    *kind = 6;
    return -1;
  }
  double s1 = d->x * (Q1->y - P1->y) - d->y * (Q1->x - P1->x);
  double s2 = d->x * (Q2->y - P1->y) - d->y * (Q2->x - P1->x);
  double t1 = d->x * (Q1->x - P1->x) + d->y * (Q1->y - P1->y);
  double t2 = d->x * (Q2->x - P1->x) + d->y * (Q2->y - P1->y);
  double tol = g_engine.coord_tolerance;
  if (std::fabs(s1) < tol) s1 = 0;
  if (std::fabs(s2) < tol) s2 = 0;
  *kind = 0;
  if (same_xy(P1, Q1) && (s2 != 0 || t2 < 0)) {
    *A = *P1;
    *zq = Q1->z;
    *kind = 1;
    return 2;
  }
  if (same_xy(P1, Q2) && (s1 != 0 || t1 < 0)) {
    *A = *P1;
    *zq = Q2->z;
    *kind = 2;
    return 2;
  }
  if (same_xy(P2, Q1) && (s2 != 0 || t2 > L)) {
    *A = *P2;
    *zq = Q1->z;
    *kind = 3;
    return 2;
  }
  if (same_xy(P2, Q2) && (s1 != 0 || t1 > L)) {
    *A = *P2;
    *zq = Q2->z;
    *kind = 4;
    return 2;
  }
  auto on_p = [&](double r) { return RPOINT{P1->x + d->x * r, P1->y + d->y * r, P1->z + (P2->z - P1->z) * r}; };
  if (s1 != 0 && s2 != 0) {
    if (!((s1 < 0 && 0 < s2) || (s2 < 0 && 0 < s1))) return 0;
    double tc = s1 < s2 ? t1 - (t2 - t1) / (s2 - s1) * s1 : t2 - (t1 - t2) / (s1 - s2) * s2;
    if (t1 == 0 && t2 == 0) {
      *A = *P1;
      *kind = 9;
    } else if (t1 == L && t2 == L) {
      *A = *P2;
      *kind = 10;
    } else if (tc < 0 || tc > L) {
      return 0;
    } else if (tc == 0) {
      *A = *P1;
      *kind = 9;
    } else if (tc == L) {
      *A = *P2;
      *kind = 10;
    } else {
      *A = on_p(tc / L);
      *kind = 11;
    }
    if (Q1->z == Q2->z) {
      *zq = Q2->z;
    } else {
      double D2 = (t2 - t1) * (t2 - t1) + (s2 - s1) * (s2 - s1);
      double e2 = (t1 - tc) * (t1 - tc) + s1 * s1;
      *zq = e2 < D2 ? Q1->z + (std::sqrt(e2) / std::sqrt(D2)) * (Q2->z - Q1->z) : Q1->z + (Q2->z - Q1->z);
    }
    return 6;
  }
  if (s1 == 0 && s2 == 0) {
    if ((0 < t1 && t1 < L) || (0 < t2 && t2 < L)) {
      *A = *P1;
      if (t1 > 0 && t2 > 0) *A = t1 < t2 ? *Q1 : *Q2;
      *B = *P2;
      if (t1 < L && t2 < L) *B = t1 > t2 ? *Q1 : *Q2;
      *kind = 5;
      return -1;
    }
    if ((t1 <= 0 && t2 >= L) || (t1 >= L && t2 <= 0)) {
      *A = *P1;
      *B = *P2;
      *kind = 6;
      return -1;
    }
    return 0;
  }
  if (s1 == 0 && 0 < t1 && t1 < L) {
    *A = on_p(t1 / L);
    *zq = Q1->z;
    *kind = 7;
    return 4;
  }
  if (s2 == 0 && 0 < t2 && t2 < L) {
    *A = on_p(t2 / L);
    *zq = Q2->z;
    *kind = 8;
    return 6;
  }
  return 0;
}
