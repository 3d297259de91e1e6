#include "surface/tin/Interpolation.h"

#include "surface/engine/SurfaceEngine.h"
#include "surface/tin/Derivatives.h"
#include "surface/tin/TriangleBuckets.h"

#include <cstdlib>
#include <cstring>

int tin_triangle_test(int v, int j, const RPOINT* q) {
  const SurfaceRecord* s = g_engine.current;
  InterpolationState& st = g_engine.interp;
  const RPOINT* P0 = &s->points[v];
  const RPOINT* P1 = &s->points[s->tin_neighbours[j - 1]];
  const RPOINT* P2 = &s->points[s->tin_neighbours[j]];
  double dx0 = P0->x - q->x, dy0 = P0->y - q->y;
  double dx1 = P1->x - q->x, dy1 = P1->y - q->y;
  double dx2 = P2->x - q->x, dy2 = P2->y - q->y;
  double A0 = dx1 * dy2 - dy1 * dx2;
  if (A0 < 0) return 0;
  double A1 = dx2 * dy0 - dy2 * dx0;
  if (A1 < 0) return 0;
  double A2 = dx0 * dy1 - dy0 * dx1;
  if (A2 < 0) return 0;
  double S = A0 + A1 + A2;
  if (S <= 0) return 0;
  st.vertex = v;
  st.pos = j;
  st.P[0] = P0;
  st.P[1] = P1;
  st.P[2] = P2;
  st.dx[0] = dx0;
  st.dy[0] = dy0;
  st.dx[1] = dx1;
  st.dy[1] = dy1;
  st.dx[2] = dx2;
  st.dy[2] = dy2;
  st.A[0] = A0;
  st.A[1] = A1;
  st.A[2] = A2;
  st.S = S;
  return 1;
}

double tin_interpolate() {
  SurfaceRecord* s = g_engine.current;
  InterpolationState& st = g_engine.interp;
  double b[3];
  b[0] = st.A[0] / st.S;
  b[1] = st.A[1] / st.S;
  b[2] = 1 - b[0] - b[1];
  st.A[0] = b[0];
  st.A[1] = b[1];
  st.A[2] = b[2];
  if (g_engine.derivative_order != 0 && !s->derivatives) tin_derivatives();
  if (g_engine.derivative_order == 0 || !s->derivatives)
    return st.P[0]->z * b[0] + st.P[1]->z * b[1] + st.P[2]->z * b[2];
  double t = 10 * b[0] * b[1] * b[2];
  static const int J[3] = {1, 0, 0}, K[3] = {2, 2, 1};
  double f[3], w[3];
  int idx[3] = {st.vertex, s->tin_neighbours[st.pos - 1], s->tin_neighbours[st.pos]};
  for (int i = 0; i < 3; ++i) {
    double bi = b[i];
    w[i] = bi * bi * bi * (10 - 15 * bi + 6 * bi * bi) + t * (bi - bi * bi + b[J[i]] * b[K[i]]);
    int m = s->nbrk_lines ? vertex_mark(s->vertex_marks, idx[i]) : 0;
    const DerivativeRecord& d = s->derivatives[idx[i]];
    const RPOINT* Pi = st.P[i];
    double dx = st.dx[i], dy = st.dy[i];
    if (m <= 1) {
      f[i] = Pi->z - double(d.f0) * dx - double(d.f1) * dy;
      if (g_engine.derivative_order == 2)
        f[i] += double(short_float_read(d.h[1])) * dx * dx + double(short_float_read(d.h[2])) * dx * dy +
                double(short_float_read(d.h[3])) * dy * dy;
    } else if (m == 2) {
      int a = idx[(i + 1) % 3], c = idx[(i + 2) % 3];
      double gx, gy;
      if (brk_side(idx[i], a, c)) {
        gx = deriv_right_x(d);
        gy = deriv_right_y(d);
      } else {
        gx = d.f0;
        gy = d.f1;
      }
      f[i] = Pi->z - gx * dx - gy * dy;
    } else {
      const RPOINT* A = st.P[0];
      const RPOINT* B = st.P[1];
      const RPOINT* C = st.P[2];
      double ux = B->x - A->x, uy = B->y - A->y, uz = B->z - A->z;
      double vx = C->x - A->x, vy = C->y - A->y, vz = C->z - A->z;
      double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
      f[i] = nz != 0 ? Pi->z + (nx / nz) * dx + (ny / nz) * dy : Pi->z;
    }
  }
  return f[0] * w[0] + f[1] * w[1] + f[2] * w[2];
}

int drapetin(RPOINT* q) {
  SurfaceRecord* s = g_engine.current;
  if (!s->tin_index || !s->tin_neighbours || s->nvertices < 3) {
    // Reported on the console, not in a modal box: lookups run from the stake-out's
    // instrument threads on every position.
    engine_message(21907, "Note: DIOY8197-54\nno tin or tgrid in drapetin");
    return 0;
  }
  g_engine.last_lookup_grid = 0;
  const int32_t* low = lowest_neighbours(s);
  if (q->x < s->min.x || q->x > s->max.x) return 0;
  int n = s->nvertices;
  double span = s->max.y - s->min.y;
  // A surface of zero height has every vertex at one y; start the search at its beginning.
  double f = span > 0 ? (q->y - s->min.y) / span * (n - 1) : 0.0;
  if (!(f > -1.0) || f >= double(n)) return 0;  // also rejects NaN
  int k = int(f);
  if (k < 0 || k > n - 1) return 0;
  if (k == 0) k = 1;
  const RPOINT* P = s->points;
  while (k > 1 && P[k].y > q->y) --k;
  while (k < n - 1 && P[k].y < q->y) ++k;
  const int found = triangle_buckets_search(s, low, k, q);
  if (found >= 0) {
    if (found == 0) return 0;
    q->z = tin_interpolate();
    return 1;
  }
  for (; k <= n - 1; ++k) {
    if (low && P[low[k]].y > q->y) continue;
    int b = run_begin(s, k), e = run_end(s, k);
    for (int j = e - 1; j >= b + 1; --j) {
      if (tin_triangle_test(k, j, q)) {
        q->z = tin_interpolate();
        return 1;
      }
    }
  }
  return 0;
}

int grid_get_z(RPOINT* q) {
  SurfaceRecord* s = g_engine.current;
  g_engine.last_lookup_grid = 1;
  if (!s->grid || s->nx <= 0 || s->ny <= 0 || !(s->grid_dx > 0) || !(s->grid_dy > 0)) return 0;
  if (q->y < s->grid_min.y || q->y > s->grid_max.y || q->x < s->grid_min.x || q->x > s->grid_max.x) return 0;
  double fy = (q->y - s->grid_min.y) / s->grid_dy, fx = (q->x - s->grid_min.x) / s->grid_dx;
  int r = int(fy), c = int(fx);
  double ty = fy - r, tx = fx - c;
  if (c >= s->nx) {
    c = s->nx - 1;
    tx = 1;
  }
  if (r >= s->ny) {
    r = s->ny - 1;
    ty = 1;
  }
  if (r < 0 || c < 0) return 0;
  int w = s->nx + 1;
  float nd = g_engine.grid_no_data;
  auto node = [&](int rr, int cc, double& z) {
    float f = s->grid[size_t(rr) * size_t(w) + size_t(cc)];
    z = f;
    return std::memcmp(&f, &nd, 4) != 0;
  };
  double z00, z10, z01, z11;
  int mask = (node(r, c, z00) ? 1 : 0) | (node(r, c + 1, z10) ? 2 : 0) | (node(r + 1, c, z01) ? 4 : 0) |
             (node(r + 1, c + 1, z11) ? 8 : 0);
  switch (mask) {
    case 0: return 0;
    case 1: z10 = z01 = z11 = z00; break;
    case 2: z00 = z01 = z11 = z10; break;
    case 3:
      z11 = z10;
      z01 = z00;
      break;
    case 4: z00 = z10 = z11 = z01; break;
    case 5:
      z11 = z01;
      z10 = z00;
      break;
    case 6: z00 = z11 = (z10 + z01) * 0.5; break;
    case 7: z11 = z10 + z01 - z00; break;
    case 8: z00 = z10 = z01 = z11; break;
    case 9: z10 = z01 = (z00 + z11) * 0.5; break;
    case 10:
      z01 = z11;
      z00 = z10;
      break;
    case 11: z01 = z00 + z11 - z10; break;
    case 12:
      z00 = z01;
      z10 = z11;
      break;
    case 13: z10 = z00 + z11 - z01; break;
    case 14: z00 = z10 + z01 - z11; break;
    default: break;
  }
  q->z = z00 + tx * (z10 - z00) + ty * ((z01 - z00) + tx * (z00 + z11 - z10 - z01));
  return 1;
}
