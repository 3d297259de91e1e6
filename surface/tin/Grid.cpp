#include "surface/tin/Grid.h"

#include "surface/engine/Housekeeping.h"
#include "surface/engine/SurfaceEngine.h"
#include "surface/tin/Derivatives.h"
#include "surface/tin/Interpolation.h"
#include "surface/tin/Triangulate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double kCellsPerVertex = 4.0;
constexpr double kMinCells = 500.0;
constexpr double kMaxCells = 10000.0;
// Beyond this many nodes a grid cannot be addressed with the engine's 32-bit counts.
constexpr double kMaxNodes = 2.0e9 / 4.0;

void mark_grid_stats_stale(SurfaceRecord* s) {
  if (s->stats) s->stats->v[8] = 0.0f;
}

}  // namespace

bool grid_is_no_data(float z) { return std::memcmp(&z, &g_engine.grid_no_data, 4) == 0; }

void grid_progress_text() {
  const SurfaceRecord* s = g_engine.current;
  char text[96];
  std::snprintf(text, sizeof text, LoadMessageText(20104, "Gridding (%d x %d)").c_str(), s->nx, s->ny);
  cad_grtext(-1, text, 0);
}

float* grid_setup() {
  SurfaceEngineState& e = g_engine;
  SurfaceRecord* s = e.current;
  std::free(e.contour_marks);
  e.contour_marks = nullptr;
  std::free(s->grid);
  s->grid = nullptr;
  const double xlo = s->min.x, ylo = s->min.y, xhi = s->max.x, yhi = s->max.y;
  const double W = xhi - xlo, H = yhi - ylo;
  double nxd, nyd;
  if (e.grid_size_x != 0) {
    s->grid_dx = e.grid_size_x;
    s->grid_dy = e.grid_size_y > 0 ? e.grid_size_y : s->grid_dx;
    nxd = std::max(2.0, std::trunc(W / s->grid_dx));
    nyd = std::max(2.0, std::trunc(H / s->grid_dy));
    // A spacing far below the extents would ask for more nodes than exist in memory.
    if (!(nxd < 1e9) || !(nyd < 1e9) || !((nxd + 1) * (nyd + 1) <= kMaxNodes)) {
      engine_message(20093, "\nInsufficient memory for %ld grid cells", long(std::min((nxd + 1) * (nyd + 1), 9.0e18)));
      mark_grid_stats_stale(s);
      return nullptr;
    }
    s->nx = int32_t(nxd);
    s->ny = int32_t(nyd);
    s->grid_min.x = xlo + (W - s->nx * s->grid_dx) / 2;
    s->grid_min.y = ylo + (H - s->ny * s->grid_dy) / 2;
    s->grid_max.x = s->grid_min.x + s->nx * s->grid_dx;
    s->grid_max.y = s->grid_min.y + s->ny * s->grid_dy;
  } else {
    // Points on one line give the automatic layout nothing to divide by.
    if (!(W > 0) || !(H > 0)) {
      engine_message(20721, "Not enough points to define a surface\n");
      mark_grid_stats_stale(s);
      return nullptr;
    }
    double cells = std::clamp(s->nvertices * kCellsPerVertex, kMinCells, kMaxCells);
    int nx = std::max(2, int(std::sqrt(cells * W / H) + 0.51));
    int ny = int(cells / nx + 0.51);
    if (ny < 2) {
      ny = 2;
      nx = std::max(2, int(cells * 0.5 + 0.5));
    }
    s->nx = nx;
    s->ny = ny;
    s->grid_dx = W / nx;
    s->grid_dy = H / ny;
    s->grid_min.x = xlo;
    s->grid_min.y = ylo;
    s->grid_max.x = xhi;
    s->grid_max.y = yhi;
  }
  e.grid_ncols = s->nx + 1;
  e.grid_nrows = s->ny + 1;
  const size_t nodes = size_t(e.grid_ncols) * size_t(e.grid_nrows);
  s->grid = static_cast<float*>(std::malloc(nodes * sizeof(float)));
  mark_grid_stats_stale(s);
  if (!s->grid) engine_message(20093, "\nInsufficient memory for %ld grid cells", long(nodes));
  s->flags |= SF_MODIFIED;
  return s->grid;
}

double* grid_node_coords() {
  SurfaceEngineState& e = g_engine;
  const SurfaceRecord* s = e.current;
  if (e.grid_node_x && e.grid_node_nx >= s->nx && e.grid_node_ny >= s->ny && e.grid_node_x[0] == s->grid_min.x &&
      e.grid_node_y[0] == s->grid_min.y && e.grid_node_dx == s->grid_dx && e.grid_node_dy == s->grid_dy)
    return e.grid_node_x;
  grid_node_coords_release();
  auto* block = static_cast<double*>(std::malloc(size_t(s->nx + s->ny + 2) * sizeof(double)));
  if (!block) return nullptr;
  e.grid_node_x = block;
  e.grid_node_y = block + s->nx + 1;
  e.grid_node_nx = s->nx;
  e.grid_node_ny = s->ny;
  e.grid_node_dx = s->grid_dx;
  e.grid_node_dy = s->grid_dy;
  e.grid_node_x[0] = s->grid_min.x;
  for (int i = 1; i < s->nx; ++i) e.grid_node_x[i] = e.grid_node_x[0] + i * s->grid_dx;
  e.grid_node_x[s->nx] = s->grid_max.x;
  e.grid_node_y[0] = s->grid_min.y;
  for (int j = 1; j < s->ny; ++j) e.grid_node_y[j] = e.grid_node_y[0] + j * s->grid_dy;
  e.grid_node_y[s->ny] = s->grid_max.y;
  return e.grid_node_x;
}

static void grid_from_tin(SurfaceRecord* s) {
  SurfaceEngineState& e = g_engine;
  if (!s->tin_index) tin_triangulate();
  if (!s->tin_index) return;
  if (!grid_setup()) {
    report_no_memory();
    return;
  }
  if (!s->derivatives) tin_derivatives();
  grid_progress_text();
  if (!grid_node_coords()) {
    std::free(s->grid);
    s->grid = nullptr;
    report_no_memory();
    return;
  }
  const double* X = e.grid_node_x;
  const double* Y = e.grid_node_y;
  const int nx = s->nx, ny = s->ny, w = nx + 1;
  const float nd = e.grid_no_data;
  int rows_ready = 0;
  auto ready_rows_through = [&](int r) {
    for (; rows_ready <= r; ++rows_ready) std::fill_n(s->grid + size_t(rows_ready) * size_t(w), w, nd);
  };
  for (int v = 1; v < s->nvertices; ++v) {
    for (int p = run_begin(s, v) + 1; p < run_end(s, v); ++p) {
      const RPOINT& a = s->points[v];
      const RPOINT& b = s->points[s->tin_neighbours[p - 1]];
      const RPOINT& c = s->points[s->tin_neighbours[p]];
      const double xlo = std::min({a.x, b.x, c.x}), xhi = std::max({a.x, b.x, c.x});
      const double ylo = std::min({a.y, b.y, c.y}), yhi = std::max({a.y, b.y, c.y});
      int c0 = int((xlo - s->grid_min.x) / s->grid_dx - 0.0625);
      int c1 = int((xhi - s->grid_min.x) / s->grid_dx + 1.0625);
      int r0 = int((ylo - s->grid_min.y) / s->grid_dy - 0.0625);
      int r1 = int((yhi - s->grid_min.y) / s->grid_dy + 1.0625);
      c0 = std::max(c0, 0);
      r0 = std::max(r0, 0);
      c1 = std::min(c1, nx);
      r1 = std::min(r1, ny);
      for (int r = r0; r <= r1; ++r) {
        ready_rows_through(r);
        float* row = s->grid + size_t(r) * size_t(w);
        for (int col = c0; col <= c1; ++col) {
          if (!grid_is_no_data(row[col])) continue;
          RPOINT q{X[col], Y[r], 0};
          if (tin_triangle_test(v, p, &q)) row[col] = float(tin_interpolate());
        }
      }
    }
  }
  ready_rows_through(ny);
  cad_grtext(-1, "", 0);
  mark_grid_stats_stale(s);
  surface_extents(s);
  s->flags |= SF_GRID_TIN;
  engine_message(20094, "\n%d x %d grid built", s->nx, s->ny);
}

void grid_build() {
  SurfaceEngineState& e = g_engine;
  SurfaceRecord* s = e.current;
  s->flags &= ~(SF_GRID_KRIGE | SF_GRID_TREND | SF_GRID_DIRECT);
  if (e.gridding_method == 3) {
    grid_trend();
    if (s->grid) s->flags |= SF_GRID_TREND | SF_GRID_DIRECT;
    return;
  }
  grid_from_tin(s);
}

void grid_trend() {
  SurfaceEngineState& e = g_engine;
  SurfaceRecord* s = e.current;
  if (s->nvertices <= 0 || !s->points) {
    engine_message(20059, "\nNo points in current surface");
    return;
  }
  const int m = (e.trend_order_x + 1) * (e.trend_order_y + 1);
  if (!(s->max.x > s->min.x) || !(s->max.y > s->min.y)) {
    engine_message(20103, "\nCould not calculate trend - try lower order");
    return;
  }
  if (!grid_setup()) {
    report_no_memory();
    return;
  }
  auto* bt = static_cast<double*>(std::calloc(size_t(2 * m + 1), sizeof(double)));
  auto* A = static_cast<double*>(std::calloc(size_t(m) * size_t(m), sizeof(double)));
  if (!bt || !A) {
    std::free(bt);
    std::free(A);
    std::free(s->grid);
    s->grid = nullptr;
    report_no_memory();
    return;
  }
  double* b = bt;
  double* t = bt + m;
  t[0] = 1.0;
  cad_grtext(-1, LoadMessageText(20102, "Building matrix").c_str(), 0);
  const double cx = (s->min.x + s->max.x) / 2, cy = (s->min.y + s->max.y) / 2;
  const double sx = 4096 / (s->max.x - s->min.x), sy = 4096 / (s->max.y - s->min.y);
  for (int v = 0; v < s->nvertices; ++v) {
    const RPOINT& P = s->points[v];
    trend_terms((P.x - cx) * sx, (P.y - cy) * sy, t);
    for (int j = 0; j < m; ++j) {
      b[j] += t[j] * P.z;
      for (int k = j; k < m; ++k) {
        A[j * m + k] += t[j] * t[k];
        A[k * m + j] = A[j * m + k];
      }
    }
  }
  cad_grtext(-1, LoadMessageText(20442, "Solve for coefficients").c_str(), 0);
  if (solve_linear(A, b, m) == 0.0) {
    std::free(A);
    std::free(bt);
    std::free(s->grid);
    s->grid = nullptr;
    engine_message(20103, "\nCould not calculate trend - try lower order");
    return;
  }
  std::free(A);
  grid_progress_text();
  float* node = s->grid;
  double v = (s->grid_min.y - cy) * sy;
  for (int j = 0; j <= s->ny; ++j, v += s->grid_dy * sy) {
    double u = (s->grid_min.x - cx) * sx;
    for (int i = 0; i <= s->nx; ++i, u += s->grid_dx * sx) {
      trend_terms(u, v, t);
      double z = b[0];
      for (int k = 1; k < m; ++k) z += b[k] * t[k];
      *node++ = float(z);
    }
  }
  mark_grid_stats_stale(s);
  surface_extents(s);
  std::free(bt);
}
