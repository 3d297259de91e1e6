#include "surface/tin/TriGrid.h"

#include "surface/engine/EngineLock.h"
#include "surface/engine/SurfaceEngine.h"
#include "surface/tin/BreakIndex.h"
#include "surface/tin/Densify.h"
#include "surface/tin/Derivatives.h"
#include "surface/tin/Interpolation.h"
#include "surface/tin/TinOutput.h"
#include "surface/tin/Triangulate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace {

double no_data_z() { return double(g_engine.grid_no_data); }

struct XYHash {
  size_t operator()(const std::pair<double, double>& p) const {
    return std::hash<double>()(p.first) * 31u ^ std::hash<double>()(p.second);
  }
};

// One chain of the TIN's outline from the highest vertex down to vertex 0, stepping to the
// first (or last) entry of each run. False when the chain does not reach vertex 0.
bool outline_chain(const SurfaceRecord* s, bool first, std::vector<int32_t>& out) {
  int u = s->nvertices - 1;
  out.push_back(u);
  while (u != 0) {
    int b = run_begin(s, u), e = run_end(s, u);
    if (e <= b || out.size() > size_t(s->nvertices)) return false;
    int next = s->tin_neighbours[first ? b : e - 1];
    if (next < 0 || next >= u) return false;
    u = next;
    out.push_back(u);
  }
  return true;
}

}  // namespace

int32_t tgrid_build() {
  SurfaceEngineState& e = g_engine;
  SurfaceRecord* S = e.current;
  SurfaceRecord& W = e.tgrid_work;
  if (S->nvertices < 3) {
    if (!S->points) engine_message(20059, "\nNo points in current surface");
    else engine_message(20721, "Not enough points to define a surface\n");
    return 1;
  }
  if (!S->tin_index) tin_triangulate();
  if (!S->tin_index) return 1;
  if (e.derivative_order != 0 && !S->derivatives) tin_derivatives();
  if (e.derivative_order != 0 && !S->derivatives) return 1;
  bool all_marked = S->vertex_marks != nullptr;
  for (int v = 0; all_marked && v < S->nvertices; ++v)
    if (vertex_mark(S->vertex_marks, v) == 0) all_marked = false;

  surface_free(&W);
  int32_t b = 0;
  if (S->nbrk_lines != 0) {
    cad_prompt(LoadMessageText(20530, "\nAdding break line points...").c_str());
    W.brk_vertices = static_cast<int32_t*>(std::malloc(size_t(std::max(S->nbrk_vertices, 1)) * 4));
    W.brk_lines = static_cast<int32_t*>(std::malloc(size_t(std::max(S->nbrk_lines, 1)) * 4));
    W.points = static_cast<RPOINT*>(std::malloc(size_t(S->nvertices) * sizeof(RPOINT)));
    W.vertex_marks = static_cast<uint8_t*>(std::calloc(size_t(vertex_marks_size(S->nvertices)), 1));
    if (!W.brk_vertices || !W.brk_lines || !W.points || !W.vertex_marks) {
      report_no_memory();
      return 1;
    }
    std::memcpy(W.brk_lines, S->brk_lines, size_t(S->nbrk_lines) * 4);
    std::memcpy(W.brk_vertices, S->brk_vertices, size_t(S->nbrk_vertices) * 4);
    W.nbrk_lines = S->nbrk_lines;
    W.nbrk_vertices = S->nbrk_vertices;
    if (all_marked) {
      std::memcpy(W.points, S->points, size_t(S->nvertices) * sizeof(RPOINT));
      std::memcpy(W.vertex_marks, S->vertex_marks, size_t(vertex_marks_size(S->nvertices)));
      const size_t nn = size_t(S->tin_index[S->nvertices - 1]);
      W.tin_index = static_cast<int32_t*>(std::malloc(size_t(S->nvertices) * 4));
      W.tin_neighbours = static_cast<int32_t*>(std::malloc(std::max<size_t>(nn, 1) * 4));
      if (!W.tin_index || !W.tin_neighbours) {
        std::free(W.tin_index);
        std::free(W.tin_neighbours);
        W.tin_index = W.tin_neighbours = nullptr;
      } else {
        std::memcpy(W.tin_index, S->tin_index, size_t(S->nvertices) * 4);
        std::memcpy(W.tin_neighbours, S->tin_neighbours, nn * 4);
      }
      W.nvertices = W.npoints = S->nvertices;
      surface_extents(&W);
      W.layer = surface_strdup(S->layer);
      return 0;
    }
    // Break-line vertices move to the front in vertex order; the lines follow them.
    std::vector<int32_t> moved(size_t(S->nvertices), -1);
    for (int o = 0; o < S->nvertices; ++o) {
      int m = vertex_mark(S->vertex_marks, o);
      if (m == 0) continue;
      W.points[b] = S->points[o];
      set_vertex_mark(W.vertex_marks, b, m);
      moved[size_t(o)] = b++;
    }
    for (int k = 0; k < W.nbrk_vertices; ++k) {
      int32_t o = W.brk_vertices[k];
      if (o >= 0 && o < S->nvertices && moved[size_t(o)] >= 0) W.brk_vertices[k] = moved[size_t(o)];
    }
    W.nvertices = b;
  }

  // The lattice follows the rectangular grid's layout rules.
  const double xlo = S->min.x, ylo = S->min.y, W_ = S->max.x - xlo, H = S->max.y - ylo;
  int nx, ny;
  if (e.grid_size_x != 0) {
    W.grid_dx = e.grid_size_x;
    W.grid_dy = e.grid_size_y > 0 ? e.grid_size_y : W.grid_dx;
    double nxd = std::max(2.0, std::trunc(W_ / W.grid_dx)), nyd = std::max(2.0, std::trunc(H / W.grid_dy));
    if (!((nxd + 1) * (nyd + 1) < 4.0e8)) {
      engine_message(20127, "\nInsufficient memory for %ld triangulated grid cells",
                     long(std::min((nxd + 1) * (nyd + 1), 9.0e18)));
      return 1;
    }
    nx = int(nxd);
    ny = int(nyd);
    W.grid_min.x = xlo + (W_ - nx * W.grid_dx) * 0.5;
    W.grid_min.y = ylo + (H - ny * W.grid_dy) * 0.5;
    W.grid_max.x = W.grid_min.x + nx * W.grid_dx;
    W.grid_max.y = W.grid_min.y + ny * W.grid_dy;
  } else {
    if (!(W_ > 0) || !(H > 0)) {
      engine_message(20721, "Not enough points to define a surface\n");
      return 1;
    }
    double cells = std::clamp(S->nvertices * 4.0, 500.0, 10000.0);
    nx = std::max(2, int(std::sqrt(cells * W_ / H) + 0.51));
    ny = int(cells / nx + 0.51);
    if (ny < 2) {
      ny = 2;
      nx = std::max(2, int(cells * 0.5 + 0.5));
    }
    W.grid_dx = W_ / nx;
    W.grid_dy = H / ny;
    W.grid_min.x = xlo;
    W.grid_min.y = ylo;
    W.grid_max.x = S->max.x;
    W.grid_max.y = S->max.y;
  }
  W.nx = nx;
  W.ny = ny;
  e.grid_ncols = nx + 1;
  e.grid_nrows = ny + 1;
  const int32_t cols = nx + 1;
  W.npoints = b;
  W.nvertices = b + cols * (ny + 1);
  auto* grown = static_cast<RPOINT*>(std::realloc(W.points, size_t(W.nvertices) * sizeof(RPOINT)));
  if (!grown) {
    engine_message(20127, "\nInsufficient memory for %ld triangulated grid cells", long(W.nvertices));
    W.nvertices = b;
    return 1;
  }
  W.points = grown;
  {
    char text[96];
    std::snprintf(text, sizeof text, LoadMessageText(20104, "Gridding (%d x %d)").c_str(), nx, ny);
    cad_grtext(-1, text, 0);
  }
  const double nd = no_data_z();
  for (int j = 0; j <= ny; ++j) {
    RPOINT* row = W.points + b + size_t(j) * size_t(cols);
    row[0] = {W.grid_min.x, W.grid_min.y + j * W.grid_dy, nd};
    for (int i = 1; i <= nx; ++i) row[i] = {row[i - 1].x + W.grid_dx, row[0].y, nd};
  }

  cad_prompt(LoadMessageText(20535, "\nCreating grid points...").c_str());
  RPOINT* nodes = W.points + b;
  for (int v = 1; v < S->nvertices; ++v) {
    for (int p = run_begin(S, v) + 1; p < run_end(S, v); ++p) {
      const int ia = v, ib = S->tin_neighbours[p - 1], ic = S->tin_neighbours[p];
      if (S->vertex_marks && vertex_mark(S->vertex_marks, ia) && vertex_mark(S->vertex_marks, ib) &&
          vertex_mark(S->vertex_marks, ic))
        continue;
      const RPOINT &A = S->points[ia], &B = S->points[ib], &C = S->points[ic];
      const double xmin = std::min({A.x, B.x, C.x}), xmax = std::max({A.x, B.x, C.x});
      const double ymin = std::min({A.y, B.y, C.y}), ymax = std::max({A.y, B.y, C.y});
      int i0 = std::max(0, int((xmin - W.grid_min.x) / W.grid_dx - 0.0625));
      int i1 = std::min(nx, int((xmax - W.grid_min.x) / W.grid_dx + 0.0625));
      int j0 = std::max(0, int((ymin - W.grid_min.y) / W.grid_dy - 0.0625));
      int j1 = std::min(ny, int((ymax - W.grid_min.y) / W.grid_dy + 0.0625));
      for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
          RPOINT& node = nodes[size_t(j) * size_t(cols) + size_t(i)];
          if (node.z != nd) continue;
          RPOINT q{nodes[i].x, nodes[size_t(j) * size_t(cols)].y, 0};
          if (tin_triangle_test(v, p, &q) == 1) node.z = tin_interpolate();
        }
    }
    if (cad_usrbrk()) break;
  }

  // Outline vertices.
  std::vector<int32_t> left, right;
  if (outline_chain(S, true, left) && outline_chain(S, false, right)) {
    const int32_t h = int32_t(left.size() - 1 + right.size() - 1);
    auto* more = static_cast<RPOINT*>(std::realloc(W.points, size_t(W.nvertices + h) * sizeof(RPOINT)));
    if (more) {
      W.points = more;
      nodes = W.points + b;
      RPOINT* out = W.points + W.nvertices;
      for (int32_t u : left) *out++ = S->points[u];
      for (size_t k = 1; k + 1 < right.size(); ++k) *out++ = S->points[right[k]];
      // Only the lattice nodes next to a point can share its exact position.
      for (int32_t k = 0; k < h; ++k) {
        RPOINT& o = W.points[W.nvertices + k];
        const int ic = int(std::floor((o.x - W.grid_min.x) / W.grid_dx));
        const int jc = int(std::floor((o.y - W.grid_min.y) / W.grid_dy));
        bool dup = false;
        for (int j = std::max(0, jc - 1); !dup && j <= std::min(ny, jc + 2); ++j)
          for (int i = std::max(0, ic - 1); !dup && i <= std::min(nx, ic + 2); ++i)
            if (same_xy(&o, &nodes[size_t(j) * size_t(cols) + size_t(i)])) dup = true;
        if (dup) o.z = nd;
      }
      W.nvertices += h;
    }
  }

  // Compaction: drop no-data points and points at the position of a break-line point.
  std::unordered_set<std::pair<double, double>, XYHash> brk_xy;
  for (int k = 0; k < b; ++k) brk_xy.insert({W.points[k].x, W.points[k].y});
  for (int32_t a = b; a < W.nvertices;) {
    RPOINT& P = W.points[a];
    if (P.z != nd && !brk_xy.empty() && brk_xy.count({P.x, P.y})) P.z = nd;
    if (P.z == nd) {
      P = W.points[W.nvertices - 1];
      --W.nvertices;
      continue;
    }
    ++a;
  }
  auto* fit = static_cast<RPOINT*>(std::realloc(W.points, size_t(std::max(W.nvertices, 1)) * sizeof(RPOINT)));
  if (!fit) {
    report_no_memory();
    return 1;
  }
  W.points = fit;
  if (b != 0) {
    auto* marks = static_cast<uint8_t*>(std::realloc(W.vertex_marks, size_t(vertex_marks_size(W.nvertices))));
    if (!marks) {
      report_no_memory();
      return 1;
    }
    W.vertex_marks = marks;
    const int old_bytes = vertex_marks_size(b);
    if (vertex_marks_size(W.nvertices) > old_bytes)
      std::memset(W.vertex_marks + old_bytes, 0, size_t(vertex_marks_size(W.nvertices) - old_bytes));
    for (int k = b; k < W.nvertices; ++k) set_vertex_mark(W.vertex_marks, k, 0);
  }
  W.npoints = W.nvertices;
  if (S->stats) S->stats->v[2] = 0.0f;
  surface_extents(&W);
  W.layer = surface_strdup(S->layer);
  return 0;
}

void tgrid_make_part() {
  SurfaceEngineState& e = g_engine;
  SurfaceRecord* S = e.current;
  if (tgrid_build() != 0) {
    surface_free(&e.tgrid_work);
    return;
  }
  lowest_neighbours_discard();
  e.current = &e.tgrid_work;
  if (e.tgrid_work.nbrk_lines != 0) tin_densify();
  lowest_neighbours_discard();
  e.current = S;
  // A part left over without the flag is replaced, not leaked.
  if (S->part1) {
    surface_free(S->part1);
    std::free(S->part1);
    S->part1 = nullptr;
  }
  S->flags &= ~SF_TGRID;
  auto* part = static_cast<SurfaceRecord*>(std::calloc(1, sizeof(SurfaceRecord)));
  if (!part) {
    surface_free(&e.tgrid_work);
    report_no_memory();
    return;
  }
  // An incomplete copy is no triangulated grid: the surface keeps neither part nor flag.
  if (!surface_copy(part, &e.tgrid_work, nullptr)) {
    std::free(part);
    surface_free(&e.tgrid_work);
    report_no_memory();
    return;
  }
  S->part1 = part;
  S->flags |= SF_TGRID;
  surface_free(&e.tgrid_work);
}

void lq_u_tgrd(const char* name) {
  EngineLock lock;
  char entity[132] = " ";
  char edge[16] = "";
  if (SelectSurface(name, 0) != 0) return;
  SurfaceEngineState& e = g_engine;
  e.output_mode = 2;
  std::strcpy(entity, "3DFACES");
  std::strcpy(edge, "None");
  SurfaceRecord* S = e.current;
  if (!(S->flags & SF_TGRID)) tgrid_make_part();
  if (!S->part1 || !(S->flags & SF_TGRID)) return;
  lowest_neighbours_discard();
  e.current = S->part1;
  tin_output(entity, edge);
  lowest_neighbours_discard();
  e.current = S;
}
