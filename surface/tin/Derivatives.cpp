/*
 * Estimates slopes at the TIN vertices, and curvatures where a vertex has a single gradient, from
 * the surrounding triangles. tin_derivatives sums weighted triangle normals into the derivative
 * records; tin_second_derivatives turns those sums in place into gradients, then fits curvatures
 * to the height the gradients leave unexplained. Vertices with mark 2 keep a left and a right
 * gradient, brk_side choosing the side for each triangle, and vertices with mark 3 get a zero
 * record. The half-words of a record change meaning between the passes and between marks, so the
 * second pass may run only once, straight after the first.
 */
#include "surface/tin/Derivatives.h"

#include "surface/engine/SurfaceEngine.h"
#include "surface/tin/Triangulate.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

float short_float_read(uint16_t h) {
  uint32_t u = uint32_t(h) << 16;
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// Only seven stored mantissa bits survive: 0.1 becomes 0x3DCC and reads back as 0.099609375, so
// sums kept in this form lose small addends.
uint16_t short_float_store(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return uint16_t(u >> 16);
}

float deriv_right_x(const DerivativeRecord& d) {
  float f;
  std::memcpy(&f, &d.h[0], 4);
  return f;
}
float deriv_right_y(const DerivativeRecord& d) {
  float f;
  std::memcpy(&f, &d.h[2], 4);
  return f;
}
void deriv_set_right(DerivativeRecord& d, float x, float y) {
  std::memcpy(&d.h[0], &x, 4);
  std::memcpy(&d.h[2], &y, 4);
}

static inline float f3(const DerivativeRecord& d)  // third accumulator (bytes 8-11)
{
  return deriv_right_x(d);
}

// Work arrays of the two-sided z sums; they exist only while tin_derivatives runs.
static float* g_deriv_zl = nullptr;
// Two-sided vertices need these because their h words are taken by the right side's x and y sums;
// other vertices keep the z sum in the record itself.
static float* g_deriv_zr = nullptr;

static inline float recip(float x) { return float(1.0 / double(x)); }

// Takes the sign of the cross product: p (0,0), q (1,0), r (0,-1) gives -1, hence 1. A point on
// the line through p and q returns 0, just as one on the left does.
int xy_right_of(const RPOINT* p, const RPOINT* q, const RPOINT* r) {
  return (q->x - p->x) * (r->y - p->y) - (r->x - p->x) * (q->y - p->y) < 0 ? 1 : 0;
}

namespace {
bool is_start(const SurfaceRecord* s, int i) {
  for (int k = 0; k < s->nbrk_lines; ++k)
    if (s->brk_lines[k] == i) return true;
  return false;
}
// 0 middle, 1 start, 2 end: the first line that matches decides, start before end.
int classify(const SurfaceRecord* s, int i) {
  for (int k = 0; k < s->nbrk_lines; ++k) {
    if (i == s->brk_lines[k]) return 1;
    // The last line has no successor, so it ends at the last position. With brk_lines {0, 4} and 7
    // positions, 0 and 4 are starts, 3 and 6 are ends.
    bool end = k + 1 < s->nbrk_lines ? i + 1 == s->brk_lines[k + 1] : i == s->nbrk_vertices - 1;
    if (end) return 2;
  }
  return 0;
}
}  // namespace

// Returns 1 when the triangle vertex-a-b lies to the right of the break line in its running
// direction. A line segment that is also a triangle edge decides by the third corner; failing
// that, directions are compared as angles. A vertex on no line gives 1.
int brk_side(int vertex, int a, int b) {
  const SurfaceRecord* s = g_engine.current;
  const RPOINT* P = s->points;
  int i = -1;
  for (int k = 0; k < s->nbrk_vertices; ++k)
    if (s->brk_vertices[k] == vertex) {
      i = k;
      break;
    }
  if (i < 0) return 1;
  int kind = classify(s, i);
  bool hasPrev = kind != 1 && i > 0, hasNext = kind != 2 && i + 1 < s->nbrk_vertices;
  int prev = hasPrev ? s->brk_vertices[i - 1] : -1;
  int next = hasNext ? s->brk_vertices[i + 1] : -1;
  if (hasNext && (next == a || next == b)) {
    int other = next == a ? b : a;
    return xy_right_of(&P[vertex], &P[next], &P[other]);
  }
  if (hasPrev && (prev == a || prev == b)) {
    int other = prev == a ? b : a;
    return xy_right_of(&P[prev], &P[vertex], &P[other]);
  }
  int later = -1;
  for (int k = i + 1; k < s->nbrk_vertices; ++k)
    if (s->brk_vertices[k] == vertex) {
      later = k;
      break;
    }
  // The vertex can occur again, as in a ring closing on its start, and the segment arriving there
  // is tested too. At a later start, position later - 1 would belong to another line.
  if (kind == 1 && later > 0 && !is_start(s, later)) {
    int e = s->brk_vertices[later - 1];
    if (e == a || e == b) {
      int other = e == a ? b : a;
      return xy_right_of(&P[e], &P[vertex], &P[other]);
    }
  }
  double w = cad_angle(&P[vertex], &P[a]);
  double u, w1;
  if (kind == 0) {
    u = cad_angle(&P[vertex], &P[prev]);
    w1 = cad_angle(&P[vertex], &P[next]);
  } else {
    if (kind == 1) {
      u = 0;
      w1 = hasNext ? cad_angle(&P[vertex], &P[next]) : 0;
    } else {
      u = hasPrev ? cad_angle(&P[vertex], &P[prev]) : 0;
      w1 = 0;
    }
    if (later >= 0) {
      if (is_start(s, later)) {
        if (later + 1 < s->nbrk_vertices) w1 = cad_angle(&P[vertex], &P[s->brk_vertices[later + 1]]);
      } else {
        u = cad_angle(&P[vertex], &P[s->brk_vertices[later - 1]]);
      }
    } else {
      // A line that simply ends here divides nothing: equal angles make the last test true
      // whatever w is, so the triangles that reach this point count as right.
      w1 = u;
    }
  }
  // The right side is the sector of rising angle from u to w1. With u = 1 and w1 = 3, w = 2 is
  // inside; with u = 3 and w1 = 1 the sector wraps through zero, so 3.5 and 0.5 are inside and 2
  // is not.
  if (w1 > u) return (u < w && w < w1) ? 1 : 0;
  return (w <= w1 || w >= u) ? 1 : 0;
}

// Rebuilds the records from nothing; with order 0, no TIN or no memory, s->derivatives stays null.
void tin_derivatives() {
  SurfaceRecord* s = g_engine.current;
  std::free(s->derivatives);
  s->derivatives = nullptr;
  if (g_engine.derivative_order == 0) return;
  if (!s->tin_index) {
    tin_triangulate();
    if (!s->tin_index) return;
  }
  int n = s->nvertices;
  s->derivatives = static_cast<DerivativeRecord*>(std::calloc(size_t(n), sizeof(DerivativeRecord)));
  if (!s->derivatives) {
    engine_message(20092, "\nInsufficient memory for %ld derivatives", long(n));
    return;
  }
  bool brk = s->nbrk_lines != 0;
  float* zl = nullptr;
  float* zr = nullptr;
  if (brk) {
    zl = static_cast<float*>(std::calloc(size_t(n), sizeof(float)));
    zr = static_cast<float*>(std::calloc(size_t(n), sizeof(float)));
    if (!zl || !zr) {
      engine_message(20092, "\nInsufficient memory for %ld derivatives", long(n));
      // An all-zero array would read as flat gradients; leave the surface without one so
      // lookups fall back to planar triangles.
      std::free(zl);
      std::free(zr);
      std::free(s->derivatives);
      s->derivatives = nullptr;
      return;
    }
  }
  cad_grtext(-1, LoadMessageText(20431, "1st derivatives").c_str(), 0);
  const RPOINT* P = s->points;
  DerivativeRecord* D = s->derivatives;
  auto mark = [&](int v) { return brk ? vertex_mark(s->vertex_marks, v) : 0; };
  auto add = [&](int X, int s1, int s2, float w, float nx, float ny, float nz) {
    int m = mark(X);
    if (m == 3) return;
    DerivativeRecord& d = D[X];
    if (m == 2) {
      if (brk_side(X, s1, s2)) {
        deriv_set_right(d, deriv_right_x(d) + w * nx, deriv_right_y(d) + w * ny);
        zr[X] += w * nz;
      } else {
        d.f0 += w * nx;
        d.f1 += w * ny;
        zl[X] += w * nz;
      }
    } else {
      d.f0 += w * nx;
      d.f1 += w * ny;
      deriv_set_right(d, f3(d) + w * nz, 0.0f);
    }
  };
  for (int v = n - 1; v >= 0; --v) {
    int b = run_begin(s, v), e = run_end(s, v);
    // Consecutive neighbours in a run form a triangle with v, so fewer than two give none.
    if (e - b < 2) continue;
    for (int q = b + 1; q < e; ++q) {
      int p = s->tin_neighbours[q - 1], c = s->tin_neighbours[q];
      // Subtracting in double before narrowing keeps small offsets that large plan coordinates
      // would lose in a float.
      float dxp = float(P[p].x - P[v].x), dyp = float(P[p].y - P[v].y), dzp = float(P[p].z - P[v].z);
      float dxc = float(P[c].x - P[v].x), dyc = float(P[c].y - P[v].y), dzc = float(P[c].z - P[v].z);
      float Dp = dxp * dxp + dyp * dyp, Dc = dxc * dxc + dyc * dyc;
      float ex = float(P[c].x - P[p].x), ey = float(P[c].y - P[p].y);
      float E = ex * ex + ey * ey;
      // Cross product of the edges to p and c. On the plane z = x with p at (1,0,1) and c at
      // (0,1,0) from v it is (-1,0,1), from which the second pass gets the slope -(-1)/1 = 1.
      float nx = dyp * dzc - dyc * dzp, ny = dzp * dxc - dzc * dxp, nz = dxp * dyc - dxc * dyp;
      // The weight is one over the summed squares of the two edges meeting at the corner, so edges
      // of 3 and 4 give 1/25 and small triangles count more.
      add(v, p, c, recip(Dp + Dc), nx, ny, nz);
      add(p, c, v, recip(E + Dp), nx, ny, nz);
      add(c, v, p, recip(E + Dc), nx, ny, nz);
    }
  }
  // tin_second_derivatives reads the z sums of two-sided vertices from here.
  g_deriv_zl = zl;
  g_deriv_zr = zr;
  tin_second_derivatives();
  g_deriv_zl = g_deriv_zr = nullptr;
  std::free(zl);
  std::free(zr);
}

void tin_second_derivatives() {
  SurfaceRecord* s = g_engine.current;
  cad_grtext(-1, LoadMessageText(20430, "2nd derivatives").c_str(), 0);
  int n = s->nvertices;
  bool brk = s->nbrk_lines != 0;
  const RPOINT* P = s->points;
  DerivativeRecord* D = s->derivatives;
  auto mark = [&](int v) { return brk ? vertex_mark(s->vertex_marks, v) : 0; };
  // A vertex whose triangles all have zero plan area has no z sum: it gets a flat gradient
  // instead of the infinities a division would store.
  auto safe_recip_neg = [](float z) { return z != 0.0f ? recip(-z) : 0.0f; };
  for (int v = 0; v < n; ++v) {
    int m = mark(v);
    DerivativeRecord& d = D[v];
    if (m == 3) {
      std::memset(&d, 0, sizeof d);
      continue;
    }
    if (m == 2) {
      float Lz = g_deriv_zl ? g_deriv_zl[v] : 0.0f, Rz = g_deriv_zr ? g_deriv_zr[v] : 0.0f;
      float sl = safe_recip_neg(Lz), sr = safe_recip_neg(Rz);
      float lx = d.f0 * sl, ly = d.f1 * sl;
      float rx = deriv_right_x(d) * sr, ry = deriv_right_y(d) * sr;
      // A side without any triangle takes the other side's gradient.
      if (Lz == 0.0f) {
        lx = rx;
        ly = ry;
      }
      if (Rz == 0.0f) {
        rx = lx;
        ry = ly;
      }
      d.f0 = lx;
      d.f1 = ly;
      deriv_set_right(d, rx, ry);
      continue;
    }
    float sc = safe_recip_neg(f3(d));
    float zx = d.f0 * sc, zy = d.f1 * sc;
    float Sxx = 0, Sxy = 0, Syy = 0, Q = 0;
    for (int q = run_begin(s, v); q < run_end(s, v); ++q) {
      int nb = s->tin_neighbours[q];
      float dx = float(P[nb].x - P[v].x), dy = float(P[nb].y - P[v].y), dz = float(P[nb].z - P[v].z);
      // Height of the neighbour above the tangent plane at v, which is what the curvature has to
      // explain.
      float r = dz - dx * zx - dy * zy;
      float dx2 = dx * dx, dy2 = dy * dy, dxy = dx * dy;
      // A neighbour at dx = 2, dy = 0 with residual 2 adds 8 to Sxx and 16 to Q; 8/16 = 0.5 is the
      // factor of dx squared that gives back 2.
      float w = dxy * dxy + dx2 * dx2 + dy2 * dy2;
      Sxx += dx2 * r;
      Sxy += dxy * r;
      Syy += dy2 * r;
      Q += w;
      // Marks above 1 are left out because their h words hold no curvature sums. The neighbour
      // must have had its own turn already, that is have a lower number than v; before it, f0 and
      // f1 are still normal sums and h[0] and h[1] hold the z sum.
      if (mark(nb) <= 1) {
        DerivativeRecord& dn = D[nb];
        float vx = float(P[v].x - P[nb].x), vy = float(P[v].y - P[nb].y), vz = float(P[v].z - P[nb].z);
        float r2 = vz - vx * dn.f0 - vy * dn.f1;
        // The squares and the product are the same from either end of the edge, so only the
        // residual is recomputed.
        dn.h[1] = short_float_store(short_float_read(dn.h[1]) + dx2 * r2);
        dn.h[2] = short_float_store(short_float_read(dn.h[2]) + dxy * r2);
        dn.h[3] = short_float_store(short_float_read(dn.h[3]) + dy2 * r2);
        dn.h[0] = short_float_store(short_float_read(dn.h[0]) + w);
      }
    }
    d.f0 = zx;
    d.f1 = zy;
    d.h[0] = short_float_store(Q);
    d.h[1] = short_float_store(Sxx);
    d.h[2] = short_float_store(Sxy);
    d.h[3] = short_float_store(Syy);
  }
  // Dividing has to wait until higher-numbered vertices have added their shares. A zero weight sum
  // leaves zero curvatures.
  for (int v = 0; v < n; ++v) {
    if (mark(v) > 1) continue;
    DerivativeRecord& d = D[v];
    float nsum = short_float_read(d.h[0]);
    float sc = nsum != 0.0f ? recip(nsum) : 0.0f;
    d.h[1] = short_float_store(short_float_read(d.h[1]) * sc);
    d.h[2] = short_float_store(short_float_read(d.h[2]) * sc);
    d.h[3] = short_float_store(short_float_read(d.h[3]) * sc);
  }
}
