#include "surface/tin/Krige.h"

#include "surface/engine/EngineLock.h"
#include "surface/engine/SurfaceEngine.h"
#include "surface/tin/Grid.h"
#include "surface/tin/Triangulate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

void variogram_prepare() {
  const SurfaceEngineState& e = g_engine;
  const double a = e.variogram_range, ps = e.variogram_sill - e.variogram_nugget;
  switch (e.variogram_model) {
    case 1: g_variogram_coef = ps / a; break;
    case 2: g_variogram_coef = 3 / a; break;
    case 3: g_variogram_coef = 3 / (a * a); break;
    case 7: g_variogram_coef = 2 * M_PI / a; break;
    default: break;
  }
}

double variogram(double h) {
  variogram_prepare();
  const SurfaceEngineState& e = g_engine;
  const double c0 = e.variogram_nugget, s = e.variogram_sill, a = e.variogram_range, ps = s - c0;
  const double coef = g_variogram_coef;
  switch (e.variogram_model) {
    case 1: return h > a ? s : c0 + ps * h / a;
    case 2: return c0 + ps * (1 - std::exp(-coef * h));
    case 3: return c0 + ps * (1 - std::exp(-coef * h * h));
    case 4: {
      double r = h / a;
      return r <= 1 ? c0 + ps * (1.5 * r - 0.5 * r * r * r) : c0 + ps;
    }
    case 5: return h > a ? s : std::log(h + coef);
    case 6: return h > a ? s : (h > 0 ? c0 + std::exp(coef * std::log(h)) : c0);
    case 7: {
      double u = coef * h;
      return u > 0 ? c0 + ps * (1 - std::sin(u) / u) : c0;
    }
    default: return h;
  }
}

int32_t* krige_adjacency_build() {
  SurfaceEngineState& e = g_engine;
  std::free(e.krige_adjacency);
  e.krige_adjacency = nullptr;
  SurfaceRecord* s = e.current;
  if (s->nvertices <= 0 || !s->points) {
    engine_message(20059, "\nNo points in current surface");
    return nullptr;
  }
  if (!s->tin_index) tin_triangulate();
  if (!s->tin_index) return nullptr;
  const int n = s->nvertices;
  const int32_t E = s->tin_index[n - 1];
  auto* a = static_cast<int32_t*>(std::calloc(size_t(2) * size_t(n + E), sizeof(int32_t)));
  if (!a) {
    report_no_memory();
    return nullptr;
  }
  int32_t* end = a;
  int32_t* list = a + n;
  int32_t* count = a + n + 2 * size_t(E);
  for (int v = 0; v < n; ++v)
    for (int p = run_begin(s, v); p < run_end(s, v); ++p) ++count[s->tin_neighbours[p]];
  for (int v = 0; v < n; ++v) end[v] = (v ? end[v - 1] : 0) + (run_end(s, v) - run_begin(s, v)) + count[v];
  // count now becomes each vertex's fill position for its higher neighbours.
  for (int v = 0; v < n; ++v) {
    int32_t start = v ? end[v - 1] : 0;
    int32_t len = run_end(s, v) - run_begin(s, v);
    std::memcpy(list + start, s->tin_neighbours + run_begin(s, v), size_t(len) * 4);
    count[v] = start + len;
  }
  for (int v = 0; v < n; ++v)
    for (int p = run_begin(s, v); p < run_end(s, v); ++p) {
      int32_t u = s->tin_neighbours[p];
      list[count[u]++] = v;
    }
  for (int v = 0; v < n; ++v) {
    int32_t hi = (v ? end[v - 1] : 0) + (run_end(s, v) - run_begin(s, v));
    if (end[v] - hi < 2) continue;
    const RPOINT c = s->points[v];
    std::sort(list + hi, list + end[v], [&](int32_t ia, int32_t ib) {
      const RPOINT &pa = s->points[ia], &pb = s->points[ib];
      return (pa.x - c.x) * (pb.y - c.y) > (pb.x - c.x) * (pa.y - c.y);
    });
  }
  auto* shrunk = static_cast<int32_t*>(std::realloc(a, (size_t(n) + 2 * size_t(E)) * sizeof(int32_t)));
  e.krige_adjacency = shrunk ? shrunk : a;
  return e.krige_adjacency;
}

// The symmetric sweep operator: sweeping every diagonal once turns A into -A^-1, in whatever
// order the pivots are taken. J. H. Goodnight, "A tutorial on the SWEEP operator", The American
// Statistician 33 (1979) 149-158.
double packed_sym_invert(double* M, int n) {
  auto at = [M](int i, int j) -> double& { return i >= j ? M[i * (i + 1) / 2 + j] : M[j * (j + 1) / 2 + i]; };
  auto exponent = [](double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return int((bits >> 52) & 0x7FF);
  };
  std::vector<char> swept(size_t(n), 0);
  double det = 1.0;
  for (int step = 0; step < n; ++step) {
    int k = -1, best = -1;
    for (int i = 0; i < n; ++i)
      if (!swept[size_t(i)] && exponent(at(i, i)) > best) {
        best = exponent(at(i, i));
        k = i;
      }
    if (best <= 0) return 0.0;
    const double d = at(k, k);
    det *= d;
    for (int i = 0; i < n; ++i) {
      if (i == k) continue;
      const double aik = at(i, k);
      if (aik == 0) continue;
      for (int j = 0; j <= i; ++j) {
        if (j == k) continue;
        at(i, j) -= aik * at(j, k) / d;
      }
    }
    for (int i = 0; i < n; ++i)
      if (i != k) at(i, k) /= d;
    at(k, k) = -1.0 / d;
    swept[size_t(k)] = 1;
  }
  for (int i = 0; i < n * (n + 1) / 2; ++i) M[i] = -M[i];
  return det;
}

void krige() {
  EngineLock lock;
  SurfaceEngineState& e = g_engine;
  SurfaceRecord* s = e.current;
  const int rings = std::max<int>(1, e.krige_rings);
  if (!s->tin_index) tin_triangulate();
  if (!s->tin_index) return;
  if (!grid_setup()) {
    report_no_memory();
    return;
  }
  auto drop_grid = [&] {
    std::free(s->grid);
    s->grid = nullptr;
  };
  if (!krige_adjacency_build()) {
    drop_grid();
    return;
  }
  const int nv = s->nvertices;
  std::vector<int32_t> set;
  std::vector<int32_t> stamp;
  std::vector<double> system;
  try {
    set.reserve(size_t(nv) + 1);
    stamp.assign(size_t(nv), -1);
  } catch (const std::bad_alloc&) {
    drop_grid();
    std::free(e.krige_adjacency);
    e.krige_adjacency = nullptr;
    report_no_memory();
    return;
  }
  const int nx = s->nx, ny = s->ny, w = nx + 1;
  std::fill_n(s->grid, size_t(w) * size_t(ny + 1), e.grid_no_data);
  grid_progress_text();
  const double C0 = variogram(std::hypot(s->max.x - s->min.x, s->max.y - s->min.y));
  const int32_t* end = e.krige_adjacency;
  const int32_t* list = e.krige_adjacency + nv;
  std::vector<double> r, wts;
  int32_t tri = 0;
  bool unstable = false;
  for (int v = 1; v < nv && !unstable; ++v) {
    for (int p = run_begin(s, v) + 1; p < run_end(s, v) && !unstable; ++p, ++tri) {
      const int32_t ia = v, ib = s->tin_neighbours[p - 1], ic = s->tin_neighbours[p];
      const RPOINT &A = s->points[ia], &B = s->points[ib], &C = s->points[ic];
      const double xmin = std::min({A.x, B.x, C.x}), xmax = std::max({A.x, B.x, C.x});
      const double ymin = std::min({A.y, B.y, C.y}), ymax = std::max({A.y, B.y, C.y});
      const int i0 = std::max(0, int((xmin - s->grid_min.x) / s->grid_dx - 0.0625));
      const int i1 = std::min(nx, int((xmax - s->grid_min.x) / s->grid_dx + 0.0625));
      const int j0 = std::max(0, int((ymin - s->grid_min.y) / s->grid_dy - 0.0625));
      const int j1 = std::min(ny, int((ymax - s->grid_min.y) / s->grid_dy + 0.0625));
      bool built = false;
      int m = 0;
      double y = s->grid_min.y + j0 * s->grid_dy;
      for (int j = j0; j <= j1; ++j, y += s->grid_dy) {
        double x = s->grid_min.x + i0 * s->grid_dx;
        for (int i = i0; i <= i1; ++i, x += s->grid_dx) {
          float& node = s->grid[size_t(j) * size_t(w) + size_t(i)];
          if (!grid_is_no_data(node)) continue;
          auto cross = [&](const RPOINT& P, const RPOINT& Q) { return (P.x - x) * (Q.y - y) - (Q.x - x) * (P.y - y); };
          if (cross(A, B) < 0 || cross(B, C) < 0 || cross(C, A) < 0) continue;
          if (!built) {
            set.clear();
            for (int32_t c : {ia, ib, ic}) {
              set.push_back(c);
              stamp[size_t(c)] = tri;
            }
            size_t from = 0;
            for (int ring = 1; ring < rings; ++ring) {
              const size_t to = set.size();
              for (size_t k = from; k < to; ++k) {
                const int32_t u = set[k];
                for (int32_t q = u ? end[u - 1] : 0; q < end[u]; ++q) {
                  const int32_t nb = list[q];
                  if (stamp[size_t(nb)] == tri) continue;
                  stamp[size_t(nb)] = tri;
                  set.push_back(nb);
                }
              }
              from = to;
            }
            m = int(set.size());
            const int n = m + 1;
            system.assign(size_t(n) * size_t(n + 1) / 2, 0.0);
            double* M = system.data();
            for (int a = 0; a < m; ++a) {
              const RPOINT& Pa = s->points[set[size_t(a)]];
              M[a * (a + 1) / 2 + a] = C0;
              for (int b = 0; b < a; ++b) {
                const RPOINT& Pb = s->points[set[size_t(b)]];
                M[a * (a + 1) / 2 + b] = C0 - variogram(std::hypot(Pa.x - Pb.x, Pa.y - Pb.y));
              }
            }
            for (int b = 0; b < m; ++b) M[m * (m + 1) / 2 + b] = 1.0;
            M[m * (m + 1) / 2 + m] = 0.0;
            if (packed_sym_invert(M, n) == 0.0) {
              unstable = true;
              break;
            }
            r.assign(size_t(n), 0.0);
            built = true;
          }
          const int n = m + 1;
          for (int a = 0; a < m; ++a) {
            const RPOINT& Pa = s->points[set[size_t(a)]];
            r[size_t(a)] = C0 - variogram(std::hypot(Pa.x - x, Pa.y - y));
          }
          r[size_t(m)] = 1.0;
          const double* M = system.data();
          double z = 0;
          for (int k = 0; k < m; ++k) {
            double wk = 0;
            for (int jj = 0; jj < n; ++jj)
              wk += (jj <= k ? M[k * (k + 1) / 2 + jj] : M[jj * (jj + 1) / 2 + k]) * r[size_t(jj)];
            z += wk * s->points[set[size_t(k)]].z;
          }
          node = float(z);
        }
        if (unstable) break;
      }
    }
    if (cad_usrbrk()) break;
  }
  std::free(e.krige_adjacency);
  e.krige_adjacency = nullptr;
  cad_grtext(-1, "", 0);
  if (unstable) {
    engine_message(20057, "\nUnstable");
    drop_grid();
    return;
  }
  if (s->grid) {
    surface_extents(s);
    engine_message(20094, "\n%d x %d grid built", s->nx, s->ny);
  }
}
