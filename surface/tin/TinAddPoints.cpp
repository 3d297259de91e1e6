#include "surface/tin/TinAddPoints.h"

#include "surface/engine/SurfaceEngine.h"
#include "surface/tin/BreakIndex.h"
#include "surface/tin/Densify.h"
#include "surface/tin/StackedPoints.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
int line_last(const SurfaceRecord* s, int i) {
  return i + 1 < s->nbrk_lines ? s->brk_lines[i + 1] - 1 : s->nbrk_vertices - 1;
}
}  // namespace

int cmp_segment_slope(const void* a, const void* b) {
  double x = static_cast<const BreakSegment*>(a)->slope, y = static_cast<const BreakSegment*>(b)->slope;
  return x < y ? -1 : x > y ? 1 : 0;
}

int brk_overlap_code(const double* S, const double* E, double dx, double dy, const double* K1, const double* K2,
                     int* ib, int* kb) {
  int axis = std::fabs(dy) > std::fabs(dx) ? 1 : 0;
  double s = S[axis], e = E[axis];
  *ib = 0;
  *kb = 0;
  if ((axis == 1 ? dy : dx) < 0) {
    std::swap(s, e);
    *ib = 1;
  }
  double a = K1[axis], b = K2[axis];
  if (a > b) {
    std::swap(a, b);
    *kb = 1;
  }
  if (!*ib) {
    if (a == s) return b < e ? 6 : b > e ? 7 : 5;
    if (s < a && a < e) return b > e ? 2 : b < e ? 1 : 8;
    if (a >= e) return 0;
    // a < s
    if (b > e) return 4;
    if (b == e) return 9;
    if (s < b && b < e) return 3;
    return 0;
  }
  if (b == e) return a > s ? 6 : a < s ? 7 : 5;
  if (b > e) {
    if (s < a && a < e) return 3;
    if (a < s) return 4;
    if (a == s) return 9;
    return 0;
  }
  // b < e
  if (b <= s) return 0;
  if (a == s) return 8;
  if (a < s) return 2;
  return 1;
}

int brk_resolve_overlaps(int32_t* changes) {
  SurfaceRecord* s = g_engine.current;
  int32_t n = 0;
  *changes = 0;
  const RPOINT* P = s->points;
  double lim = g_engine.densify_limit;
  auto* seg = static_cast<BreakSegment*>(std::malloc(size_t(std::max(s->nbrk_vertices, 1)) * sizeof(BreakSegment)));
  if (!seg) {
    report_no_memory();
    return 1;
  }
  int ns = 0;
  for (int L = 0; L < s->nbrk_lines; ++L)
    for (int p = s->brk_lines[L]; p < line_last(s, L); ++p) {
      const RPOINT& a = P[s->brk_vertices[p]];
      const RPOINT& b = P[s->brk_vertices[p + 1]];
      double dx = b.x - a.x, dy = b.y - a.y;
      if (std::fabs(dx) < lim && std::fabs(dy) < lim) continue;
      BreakSegment g{L, p, 0, 0, 0};
      g.slope_sign = ((dx >= 0 && dy >= 0) || (dx <= 0 && dy <= 0)) ? 0 : 1;
      if (std::fabs(dx) <= 0.0001 * std::fabs(dy)) g.slope = 1000.0;
      else {
        double r = std::fabs(dy / dx);
        g.slope = r >= 1000.0 ? 1000.0 : r <= 0.001 ? 0.0 : r;
      }
      seg[ns++] = g;
    }
  std::qsort(seg, size_t(ns), sizeof(BreakSegment), cmp_segment_slope);
  for (int i = 0; i < ns; ++i) {
    BreakSegment& si = seg[i];
    const RPOINT& S = P[s->brk_vertices[si.pos]];
    const RPOINT& E = P[s->brk_vertices[si.pos + 1]];
    double dxi = E.x - S.x, dyi = E.y - S.y;
    double T = std::max(std::fabs(dxi), std::fabs(dyi)) * lim;
    BreakOccurrence* ri = brk_occ_find(si.line, si.pos);
    for (int k = i + 1; k < ns; ++k) {
      BreakSegment& sk = seg[k];
      int k1 = s->brk_vertices[sk.pos], k2 = s->brk_vertices[sk.pos + 1];
      const RPOINT& K1 = P[k1];
      const RPOINT& K2 = P[k2];
      if ((same_xy(&S, &K1) && same_xy(&E, &K2)) || (same_xy(&S, &K2) && same_xy(&E, &K1))) {
        si.overlap = 5;
        if (ri) {
          ri->overlap = 5;
          std::free(ri->inserted);
          ri->inserted = nullptr;
          ri->ninserted = 0;
        }
        ++n;
        break;
      }
      if (sk.slope_sign != si.slope_sign) continue;
      double dxk = K2.x - K1.x, dyk = K2.y - K1.y;
      double c1 = dxi * dyk - dyi * dxk;
      if (std::fabs(c1) > T) {
        if (sk.slope > 0.001 && sk.slope < 1000.0) break;
        continue;
      }
      double c2 = dxi * (K1.y - S.y) - dyi * (K1.x - S.x);
      if (std::fabs(c2) > T) continue;
      int ib, kb;
      int code = brk_overlap_code(&S.x, &E.x, dxi, dyi, &K1.x, &K2.x, &ib, &kb);
      si.overlap = int16_t(code);
      if (code == 0 || !ri) continue;
      ri->overlap = int16_t(code);
      std::free(ri->inserted);
      ri->inserted = nullptr;
      ri->ninserted = 0;
      bool same = ib == kb;
      int list[2];
      int cnt = 0;
      if (code == 1) {
        list[0] = same ? k1 : k2;
        list[1] = same ? k2 : k1;
        cnt = 2;
      } else if (code == 2 || code == 8) {
        list[0] = same ? k1 : k2;
        cnt = 1;
      } else if (code == 3 || code == 6) {
        list[0] = same ? k2 : k1;
        cnt = 1;
      }
      if (cnt) {
        ri->inserted = static_cast<int32_t*>(std::malloc(size_t(cnt) * 4));
        if (!ri->inserted) {
          std::free(seg);
          report_no_memory();
          return 1;
        }
        std::memcpy(ri->inserted, list, size_t(cnt) * 4);
        ri->ninserted = cnt;
      }
      n += code == 1 ? 2 : 1;
    }
  }
  *changes = n;
  std::free(seg);
  if (n > 0 && brk_apply_overlaps(n) != 0) return 1;
  return 0;
}

int brk_apply_overlaps(int32_t n) {
  SurfaceRecord* s = g_engine.current;
  auto* nv = static_cast<int32_t*>(std::malloc(size_t(s->nbrk_vertices + n + 1) * 4));
  auto* nl = static_cast<int32_t*>(std::malloc(size_t(s->nbrk_lines + n + 1) * 4));
  if (!nv || !nl) {
    std::free(nv);
    std::free(nl);
    report_no_memory();
    return 1;
  }
  int w = 0, g = 0;
  int cap_v = s->nbrk_vertices + n + 1, cap_l = s->nbrk_lines + n + 1;
  auto write = [&](int v) {
    if (w < cap_v) nv[w++] = v;
  };
  auto start = [&]() {
    if (g < cap_l) nl[g++] = w;
  };
  for (int L = 0; L < s->nbrk_lines; ++L) {
    start();
    int first = s->brk_lines[L], last = line_last(s, L);
    bool skip_last = false;
    for (int p = first; p <= last; ++p) {
      if (p == last && skip_last) break;
      BreakOccurrence* r = brk_occ_find(L, p);
      int v = s->brk_vertices[p];
      int ov = r ? r->overlap : 0;
      bool has = w > nl[g - 1];
      if (p == last) ov = 0;  // the last position starts no segment
      switch (ov) {
        case 0: write(v); break;
        case 1:
          write(v);
          if (r->inserted && r->ninserted >= 2) {
            write(r->inserted[0]);
            start();
            write(r->inserted[1]);
          }
          break;
        case 2:
        case 8:
          write(v);
          if (r->inserted && r->ninserted >= 1) {
            write(r->inserted[0]);
            if (p + 1 < last) start();
            else skip_last = true;
          }
          break;
        case 3:
        case 6:
          if (has) {
            write(v);
            start();
          }
          if (r->inserted && r->ninserted >= 1) write(r->inserted[0]);
          break;
        default:  // 4, 5, 7, 9
          if (has) {
            write(v);
            if (p + 1 < last) start();
            else skip_last = true;
          } else if (p + 1 == last) {
            --g;  // drop the line just started
            skip_last = true;
          }
          break;
      }
    }
  }
  // Lines left with fewer than two vertices are no lines.
  int w2 = 0, g2 = 0;
  for (int L = 0; L < g; ++L) {
    int b = nl[L], e = L + 1 < g ? nl[L + 1] : w;
    if (e - b < 2) continue;
    nl[g2++] = w2;
    for (int k = b; k < e; ++k) nv[w2++] = nv[k];
  }
  std::free(s->brk_vertices);
  std::free(s->brk_lines);
  s->brk_vertices = nv;
  s->brk_lines = nl;
  s->nbrk_vertices = w2;
  s->nbrk_lines = g2;
  brk_marks_update();
  return 0;
}

int tin_add_points() {
  SurfaceEngineState& e = g_engine;
  SurfaceRecord* s = e.current;
  if (s->nvertices != 0 && brk_drop_stacked() == 1) return 1;
  s->npoints = s->nvertices;
  int c0 = s->nvertices;
  surface_free_tin(s);
  if (brk_index_prepare() == 1) return 1;
  if (brk_append_pending() == 1) return 1;
  set_coord_tolerance();
  e.densify_limit = std::sqrt(std::max(e.densify_distance * e.densify_distance, e.coord_tolerance * e.coord_tolerance));
  // Each pass cuts overlapping stretches away; bound the passes in case cuts keep finding
  // new overlaps on malformed input.
  for (int pass = 0;; ++pass) {
    brk_occ_build();
    int32_t changes = 0;
    if (brk_resolve_overlaps(&changes) != 0) {
      brk_occ_free();
      return 1;
    }
    brk_occ_free();
    if (changes == 0 || pass > 1000) break;
  }
  int r = tin_densify();
  if (r == -1) return 1;
  brk_index_free(0);
  if (s->nvertices > c0)
    engine_message(20117, "\n%ld additional points added to current surface", long(s->nvertices - c0));
  s->flags |= SF_MODIFIED;
  s->npoints = s->nvertices;
  return r == 1 ? 2 : 0;
}
