#include "surface/contour/ContourTin.h"

#include "surface/contour/ContourOutput.h"
#include "surface/engine/SurfaceEngine.h"
#include "surface/tin/Triangulate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

ContourLevelState g_contour_levels;

double nice_step(double value) {
  double m = std::fabs(value);
  if (m < 0.001) return 0.0;
  double scale = 1.0;
  while (m > 10.0) {
    m /= 10.0;
    scale *= 10.0;
  }
  while (m <= 1.0) {
    m *= 10.0;
    scale /= 10.0;
  }
  double step;
  if (m <= 2.0) {
    step = 2.0;
    g_contour_levels.step_decimals = 5;
  } else if (m <= 2.5) {
    step = 2.5;
    g_contour_levels.step_decimals = 4;
  } else if (m <= 5.0) {
    step = 5.0;
    g_contour_levels.step_decimals = 4;
  } else {
    step = 10.0;
    g_contour_levels.step_decimals = 5;
  }
  double r = step * scale;
  return value < 0 ? -r : r;
}

const char* format_number(double value) {
  static char buffers[8][132];
  static int next = 0;
  char* b = buffers[next];
  next = (next + 1) % 8;
  double m = std::fabs(value);
  if (m >= 1000000.0 || (m < 0.001 && m != 0.0)) {
    std::snprintf(b, 132, "%g", value);
    return b;
  }
  return std::strcpy(b, format_fixed(value));
}

int64_t contour_first_level_index(double lowest, double interval) {
  int64_t k = static_cast<int64_t>(lowest / interval - 1.0);
  while (double(k) * interval < lowest) ++k;
  return k;
}

namespace {

// Internal inconsistencies of the network; nothing is shown.
void cad_fail(const char*) {}

// The network of the current surface, with what the tracer needs to move in O(1): the owner
// vertex of every fan entry and, per vertex, its outgoing directed edges with the fan entry
// that holds them.
struct Network {
  const SurfaceRecord* s;
  std::vector<int32_t> owner;       // per neighbour-list entry
  std::vector<int32_t> edge_start;  // per vertex + 1
  std::vector<int32_t> edge_to;
  std::vector<int32_t> edge_tri;

  int corner_a(int32_t p) const { return s->tin_neighbours[p - 1]; }
  int corner_b(int32_t p) const { return s->tin_neighbours[p]; }

  // The fan entry holding the directed edge u -> v; -1 when none (boundary).
  int32_t find(int32_t u, int32_t v) const {
    for (int32_t i = edge_start[size_t(u)]; i < edge_start[size_t(u) + 1]; ++i)
      if (edge_to[size_t(i)] == v) return edge_tri[size_t(i)];
    return -1;
  }
};

bool is_triangle(const SurfaceRecord* s, int32_t v, int32_t p) { return p > run_begin(s, v); }

bool build_network(const SurfaceRecord* s, Network& n) {
  n.s = s;
  const int32_t nv = s->nvertices;
  const int32_t ne = s->tin_index[nv - 1];
  n.owner.assign(size_t(ne), 0);
  n.edge_start.assign(size_t(nv) + 1, 0);
  for (int32_t v = 0; v < nv; ++v)
    for (int32_t p = run_begin(s, v); p < run_end(s, v); ++p) {
      n.owner[size_t(p)] = v;
      if (!is_triangle(s, v, p)) continue;
      int32_t a = n.corner_a(p), b = n.corner_b(p);
      if (a < 0 || a >= nv || b < 0 || b >= nv) return false;
      ++n.edge_start[size_t(v) + 1];
      ++n.edge_start[size_t(a) + 1];
      ++n.edge_start[size_t(b) + 1];
    }
  for (int32_t v = 0; v < nv; ++v) n.edge_start[size_t(v) + 1] += n.edge_start[size_t(v)];
  const size_t m = size_t(n.edge_start[size_t(nv)]);
  n.edge_to.resize(m);
  n.edge_tri.resize(m);
  std::vector<int32_t> fill(n.edge_start.begin(), n.edge_start.end() - 1);
  auto add = [&](int32_t u, int32_t w, int32_t p) {
    int32_t i = fill[size_t(u)]++;
    n.edge_to[size_t(i)] = w;
    n.edge_tri[size_t(i)] = p;
  };
  for (int32_t v = 0; v < nv; ++v)
    for (int32_t p = run_begin(s, v) + 1; p < run_end(s, v); ++p) {
      int32_t a = n.corner_a(p), b = n.corner_b(p);
      add(v, a, p);  // counterclockwise s -> a -> b -> s
      add(a, b, p);
      add(b, v, p);
    }
  return true;
}

// Corners of a crossing code's backward and forward edges, as (A, B) of the interpolation:
// 0 = s, 1 = a, 2 = b.
constexpr int kBackward[7][2] = {{0, 0}, {0, 1}, {1, 2}, {1, 2}, {2, 0}, {0, 1}, {2, 0}};
constexpr int kForward[7][2] = {{0, 0}, {0, 2}, {1, 0}, {0, 2}, {2, 1}, {2, 1}, {1, 0}};

struct Tracer {
  const SurfaceRecord* s;
  const Network& net;
  std::vector<uint8_t>& code;  // per fan entry, the crossing code of the level being traced
  double level = 0;

  int32_t corner(int32_t p, int c) const {
    return c == 0 ? net.owner[size_t(p)] : c == 1 ? net.corner_a(p) : net.corner_b(p);
  }
  // The neighbour across edge (c1, c2) of fan entry p: the entry holding the reversed edge.
  int32_t across(int32_t p, int c1, int c2) const {
    int32_t u = corner(p, c1), v = corner(p, c2);
    // The triangle runs u -> v counterclockwise when (c1, c2) is (s,a), (a,b) or (b,s).
    bool ccw = (c1 == 0 && c2 == 1) || (c1 == 1 && c2 == 2) || (c1 == 2 && c2 == 0);
    return ccw ? net.find(v, u) : net.find(u, v);
  }
  RPOINT crossing(int32_t p, const int edge[2]) const {
    const RPOINT& A = s->points[corner(p, edge[0])];
    const RPOINT& B = s->points[corner(p, edge[1])];
    double t = (level - A.z) / (B.z - A.z);
    return RPOINT{A.x + (B.x - A.x) * t, A.y + (B.y - A.y) * t, level};
  }

  // Traces the contour through entry start. Returns the fan entry the trace ended in, or -1
  // when it left the network.
  int32_t trace(int32_t start, const std::function<void(int32_t)>& cleared) {
    int32_t first = start;
    int closed = 0;
    size_t steps = 0;
    for (int32_t p = start;;) {
      int c = code[size_t(p)];
      if (c == 0 || ++steps > code.size()) {
        cad_fail(LoadMessageText(22461, "Backtrack").c_str());
        first = start;  // start again here, as an open contour
        break;
      }
      int32_t q = across(p, kBackward[c][0], kBackward[c][1]);
      if (q < 0) {
        first = p;
        break;
      }
      if (q == start) {
        closed = 1;
        break;
      }
      p = q;
    }
    contour_pline_start(closed, 0, level);
    int c = code[size_t(first)];
    if (c == 0) {
      cad_fail(LoadMessageText(22462, "Empty").c_str());
      contour_pline_end();
      return first;
    }
    RPOINT v = crossing(first, kBackward[c]);
    contour_pline_vertex(&v);
    int32_t p = first;
    int32_t end = -1;
    for (;;) {
      c = code[size_t(p)];
      const int* fwd = kForward[c];
      code[size_t(p)] = 0;
      cleared(p);
      int32_t q = across(p, fwd[0], fwd[1]);
      if (q >= 0 && code[size_t(q)] == 0) {
        end = q;
        break;
      }
      v = crossing(p, fwd);
      contour_pline_vertex(&v);
      if (q < 0) break;
      p = q;
    }
    contour_pline_end();
    return end;
  }
};

}  // namespace

void contour_tin() {
  SurfaceRecord* s = g_engine.current;
  if (!s || s->nvertices < 3 || !s->points) return;
  if (!s->tin_index) {
    tin_triangulate();
    if (!s->tin_index) return;
  }
  surface_extents(s);
  const double lowest = s->min.z, highest = s->max.z;
  if (lowest == highest) {
    engine_message(20511, "\nNo contours - surface is at a constant of %s", format_fixed(lowest));
    return;
  }
  Network net;
  std::vector<uint8_t> code;
  try {
    if (!build_network(s, net)) {
      cad_fail(LoadMessageText(22462, "Empty").c_str());
      return;
    }
    code.assign(net.owner.size(), 0);
  } catch (const std::bad_alloc&) {
    report_no_memory();
    return;
  }
  cad_grtext(-1, LoadMessageText(20514, "Contouring on triangles").c_str(), 0);

  double interval = g_engine.contour_interval;
  if (!(interval > 0)) {
    if (g_contour_levels.contour_count == 0) g_contour_levels.contour_count = 16;
    interval = nice_step((highest - lowest) / g_contour_levels.contour_count);
  }
  if (!(interval > 0) || !std::isfinite(interval)) {
    engine_message(22464, "\nNo contours - the contour interval %s is too small", format_number(interval));
    return;
  }
  const int64_t k0 = contour_first_level_index(lowest, interval);
  int64_t k_end = k0;  // one past the last level
  while (double(k_end) * interval <= highest) ++k_end;
  if (k_end <= k0) return;

  // Each level visits only the triangles it crosses: a triangle crosses the levels L with
  // lowest corner < L <= highest corner. Levels are bucketed in blocks to bound the memory.
  const int32_t nv = s->nvertices;
  const int64_t block = 1024;
  Tracer tracer{s, net, code};
  std::vector<int32_t> slot(net.owner.size(), -1);
  for (int64_t kb = k0; kb < k_end; kb += block) {
    const int64_t ke = std::min(kb + block, k_end);
    std::vector<size_t> start(size_t(ke - kb) + 1, 0);
    std::vector<int32_t> entries;
    for (int pass = 0; pass < 2; ++pass) {
      for (int32_t v = 0; v < nv; ++v)
        for (int32_t p = run_begin(s, v) + 1; p < run_end(s, v); ++p) {
          double z1 = s->points[v].z, z2 = s->points[net.corner_a(p)].z, z3 = s->points[net.corner_b(p)].z;
          double zmin = std::min({z1, z2, z3}), zmax = std::max({z1, z2, z3});
          int64_t lo = std::max<int64_t>(kb, int64_t(std::floor(zmin / interval)) - 1);
          while (lo < ke && !(double(lo) * interval > zmin)) ++lo;
          while (lo > kb && double(lo - 1) * interval > zmin) --lo;
          for (int64_t k = lo; k < ke && double(k) * interval <= zmax; ++k) {
            if (pass == 0) ++start[size_t(k - kb) + 1];
            else entries[start[size_t(k - kb)]++] = p;
          }
        }
      if (pass == 0) {
        for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
        entries.resize(start.back());
      } else {
        for (size_t i = start.size() - 1; i > 0; --i) start[i] = start[i - 1];
        start[0] = 0;
      }
    }

    for (int64_t k = kb; k < ke; ++k) {
      const double level = double(k) * interval;
      g_contour_levels.current_level = level;
      tracer.level = level;
      cad_grtext(-1, format_number(level), 0);
      const int32_t* list = entries.data() + start[size_t(k - kb)];
      const int32_t count = int32_t(start[size_t(k - kb) + 1] - start[size_t(k - kb)]);
      // Codes of the crossing triangles; bit 0 s below, bit 1 a below, bit 2 b below.
      for (int32_t i = 0; i < count; ++i) {
        int32_t p = list[i];
        int c = (s->points[net.owner[size_t(p)]].z < level ? 1 : 0) | (s->points[net.corner_a(p)].z < level ? 2 : 0) |
                (s->points[net.corner_b(p)].z < level ? 4 : 0);
        code[size_t(p)] = uint8_t(c);
        slot[size_t(p)] = i;
      }
      // The next uncleared crossing at or after position i (path-halving union-find).
      std::vector<int32_t> next(size_t(count) + 1);
      for (int32_t i = 0; i <= count; ++i) next[size_t(i)] = i;
      auto find = [&](int32_t i) {
        while (next[size_t(i)] != i) {
          next[size_t(i)] = next[size_t(next[size_t(i)])];
          i = next[size_t(i)];
        }
        return i;
      };
      auto cleared = [&](int32_t p) {
        int32_t i = slot[size_t(p)];
        if (i >= 0) next[size_t(i)] = i + 1;
      };
      // Scan passes in vertex order: after a closed contour the scan goes on with the vertex
      // after the one whose fan it ended in; an open contour ends the pass.
      int32_t remaining_from = 0;
      for (;;) {
        int32_t i = find(std::lower_bound(list, list + count, remaining_from) - list);
        if (i >= count) {
          if (remaining_from == 0) break;
          remaining_from = 0;
          continue;
        }
        int32_t end = tracer.trace(list[i], cleared);
        if (end < 0) {
          remaining_from = 0;
        } else {
          int32_t v = net.owner[size_t(end)] + 1;
          remaining_from = v < nv ? run_begin(s, v) : int32_t(net.owner.size());
        }
      }
      for (int32_t i = 0; i < count; ++i) {
        code[size_t(list[i])] = 0;
        slot[size_t(list[i])] = -1;
      }
      if (cad_usrbrk()) {
        kb = k_end;
        break;
      }
    }
  }
  char text[160];
  std::snprintf(text, sizeof text, "%s", LoadMessageText(20141, "Contour Interval: %s").c_str());
  std::string shown = text;
  size_t at = shown.find("%s");
  if (at != std::string::npos) shown.replace(at, 2, format_fixed(interval));
  cad_grtext(-1, shown.c_str(), 0);
}
