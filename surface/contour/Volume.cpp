// Prism volumes of triangles and cells against z = 0, and their sums over a surface by area.
#include "surface/contour/Volume.h"

#include "surface/engine/Housekeeping.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Volumes beyond this size, of either sign, are reported by checked_prism but still returned and
// summed.
constexpr double kTooBig = 1e20;

// The sign of a height as 1, 0 or -1, the key by which vol_split_triangle finds its row. There is
// no tolerance: only an exact 0 counts as lying on the level.
int side(double z) { return z > 0 ? 1 : (z < 0 ? -1 : 0); }

// Parts of a split triangle have corners exactly on z = 0, so the test must accept 0: heights 5,
// 0, 0 are a positive part, heights -5, 0, 0 are not.
bool all_at_or_above(const RPOINT* t) { return t[0].z >= 0 && t[1].z >= 0 && t[2].z >= 0; }

double checked_prism(const RPOINT* a, const RPOINT* b, const RPOINT* c) {
  const double v = prism_volume(a, b, c);
  if (std::fabs(v) > kTooBig) engine_message(22061, "\nVolume Error? Value Too Big.");
  return v;
}

RPOINT level_point(const RPOINT& from, const RPOINT& to) {
  // The point of the edge at z = 0, measured from `to`; the two ends lie strictly on opposite
  // sides, so the division is safe.
  const double t = (0 - to.z) / (from.z - to.z);
  // For from.z = 3 and to.z = -1, t is (0 + 1) / (3 + 1) = 0.25, a quarter of the way from `to`.
  // The height is written as 0 and not interpolated, because all_at_or_above would take a rounding
  // error below 0 for a negative part.
  return {to.x + t * (from.x - to.x), to.y + t * (from.y - to.y), 0.0};
}

}  // namespace

// For (0,0,3), (2,0,3), (0,2,6) cross is 4 and the mean height 4, which gives 4 * 4 * 0.5 = 8.
// Swapping two corners turns cross to -4 and the result to -8.
double prism_volume(const RPOINT* p1, const RPOINT* p2, const RPOINT* p3) {
  // The mean height is taken directly: it is the height of the centroid, and needs no
  // intersection that could miss its tolerance on slivers far from the origin.
  const double cross = (p2->x - p1->x) * (p3->y - p1->y) - (p3->x - p1->x) * (p2->y - p1->y);
  if (cross == 0.0) return 0.0;
  const double mean = (p1->z + p2->z + p3->z) / 3.0;
  return cross * mean * 0.5;
}

int vol_split_triangle(const RPOINT* p1, const RPOINT* p2, const RPOINT* p3, RPOINT* out) {
  if ((p1->z >= 0 && p2->z >= 0 && p3->z >= 0) || (p1->z <= 0 && p2->z <= 0 && p3->z <= 0)) return 0;
  const RPOINT* p[3] = {p1, p2, p3};
  // A, B, C (as indices into p) and the triangle count by the sign pattern of the heights.
  struct Row {
    int s1, s2, s3, a, b, c, n;
  };
  // With three parts, A is the corner alone on its side and both edges from it are cut. With two,
  // C lies on z = 0 and only the edge A-B is cut. The twelve rows cover each pattern that holds
  // both a 1 and a -1. Some rows reorder the corners, so the parts need not keep the winding of
  // the triangle.
  static const Row rows[] = {
      {1, -1, -1, 0, 1, 2, 3}, {1, -1, 1, 1, 0, 2, 3}, {1, -1, 0, 0, 1, 2, 2},  {1, 1, -1, 2, 0, 1, 3},
      {1, 0, -1, 0, 2, 1, 2},  {-1, 1, 1, 0, 1, 2, 3}, {-1, 1, -1, 1, 0, 2, 3}, {-1, 1, 0, 0, 1, 2, 2},
      {-1, -1, 1, 2, 0, 1, 3}, {-1, 0, 1, 0, 2, 1, 2}, {0, 1, -1, 1, 2, 0, 2},  {0, -1, 1, 1, 2, 0, 2},
  };
  const int s1 = side(p1->z), s2 = side(p2->z), s3 = side(p3->z);
  for (const Row& r : rows) {
    if (r.s1 != s1 || r.s2 != s2 || r.s3 != s3) continue;
    const RPOINT A = *p[r.a], B = *p[r.b], C = *p[r.c];
    const RPOINT P1 = level_point(A, B);
    // The tip A-P1-P2 is one part; the four-cornered rest P1-B-C-P2 is cut along P1-C into the
    // other two.
    if (r.n == 3) {
      const RPOINT P2 = level_point(A, C);
      const RPOINT tris[9] = {A, P1, P2, P1, B, C, P1, P2, C};
      std::memcpy(out, tris, sizeof tris);
    } else {
      const RPOINT tris[6] = {A, P1, C, P1, B, C};
      std::memcpy(out, tris, sizeof tris);
    }
    return r.n;
  }
  // Ordinary heights that pass the first test match a row. Only a height that is not a number can
  // bring the loop to its end, and the triangle then counts as not split.
  return 0;
}

double vol_prism(const RPOINT* p1, const RPOINT* p2, const RPOINT* p3, double* positive, double* negative,
                 int signed_flag) {
  *positive = 0;
  *negative = 0;
  RPOINT parts[9];
  const int n = vol_split_triangle(p1, p2, p3, parts);
  // For (0,0,4), (2,0,-4), (0,2,-4) the edges are cut at (1,0) and (0,1). The tip gives +0.667,
  // the other parts 2.667 and 0.667 below the level, so positive is 0.667, negative -3.333 and the
  // sum -2.667, the same as the prism volume of the uncut triangle.
  if (n) {
    for (int k = 0; k < n; ++k) {
      const RPOINT* t = parts + 3 * k;
      // The winding of the parts varies, so the sign of their prism volume says nothing about the
      // side. The size is taken here and the side comes from the heights; subtracting it below
      // keeps negative at 0 or less.
      const double v = std::fabs(checked_prism(&t[0], &t[1], &t[2]));
      if (all_at_or_above(t)) *positive += v;
      else *negative -= v;
    }
  } else {
    const double v = checked_prism(p1, p2, p3);
    // Both summing functions pass 1 and so rely on counter-clockwise triangles: a clockwise one
    // lying wholly above z = 0 has a negative prism volume and is booked as negative.
    if (signed_flag) {
      if (v >= 0) *positive = v;
      else *negative = v;
    } else if (p1->z >= 0 && p2->z >= 0 && p3->z >= 0) {
      *positive = std::fabs(v);
    } else {
      *negative = -std::fabs(v);
    }
  }
  return *positive + *negative;
}

double vol_triangle(const RPOINT* p1, const RPOINT* p2, const RPOINT* p3, const RPOINT* p4, double* positive,
                    double* negative) {
  *positive = 0;
  *negative = 0;
  if (std::memcmp(p3, p4, sizeof(RPOINT)) == 0) return vol_prism(p1, p2, p3, positive, negative, 0);
  double pos, neg;
  // With the flag 0 the side comes from the heights, so the winding of the cell's corners does not
  // matter.
  vol_prism(p1, p2, p3, &pos, &neg, 0);
  *positive += pos;
  *negative += neg;
  auto d2 = [p4](const RPOINT* q) { return (p4->x - q->x) * (p4->x - q->x) + (p4->y - q->y) * (p4->y - q->y); };
  const double d[3] = {d2(p1), d2(p2), d2(p3)};
  // The corner farthest from p4 lies across the cell from it, and the second triangle is the first
  // with that corner replaced by p4. In the unit square (0,0), (1,0), (1,1), (0,1) the squared
  // distances are 1, 2, 1, so p2 gives way and both triangles share the diagonal p1-p3. On a tie
  // the earlier corner is taken.
  int far = 0;
  for (int k = 1; k < 3; ++k)
    if (d[k] > d[far]) far = k;
  if (far == 0) vol_prism(p2, p4, p3, &pos, &neg, 0);
  else if (far == 1) vol_prism(p4, p1, p3, &pos, &neg, 0);
  else vol_prism(p1, p2, p4, &pos, &neg, 0);
  *positive += pos;
  *negative += neg;
  return *positive + *negative;
}

double tri_plan_area(const RPOINT* p1, const RPOINT* p2, const RPOINT* p3) {
  // The differences are formed in double and only then narrowed. Near x = 1000000 a float moves in
  // steps of 0.0625, so narrowing the coordinates themselves would lose the shape of small
  // triangles.
  const float ax = float(p2->x - p1->x), ay = float(p2->y - p1->y);
  const float bx = float(p3->x - p1->x), by = float(p3->y - p1->y);
  const float a = ax * by;
  const float b = bx * ay;
  const float diff = a - b;
  return std::fabs(double(diff) * 0.5);
}

int tri_centroid(const RPOINT* p1, const RPOINT* p2, const RPOINT* p3, RPOINT* out) {
  out->x = (p1->x + p2->x + p3->x) / 3.0;
  out->y = (p1->y + p2->y + p3->y) / 3.0;
  out->z = (p1->z + p2->z + p3->z) / 3.0;
  return 0;
}

namespace {

// Volumes of the wrong sign are dropped, which matters for the remainder in vol_sum_areas_clipped:
// a difference that should be 0 can come out as -1e-12 and must not be booked. The plan area is
// added as it comes.
void add_to(AreaTotals& r, double pos, double neg, double plan) {
  if (pos > 0) r.positive += pos;
  if (neg < 0) r.negative += neg;
  r.plan_area += plan;
}

void progress(double positive) {
  char value[64];
  format_scaled(positive, value, sizeof value);
  // The loaded text is itself the format, so a text under this number must keep exactly one %s and
  // no other conversion.
  std::string text = LoadMessageText(20208, "Volume: %s");
  char line[256];
  std::snprintf(line, sizeof line, text.c_str(), value);
  cad_grtext(-1, line, 0);
}

}  // namespace

int vol_sum_triangles(const SurfaceRecord* s, AreaTotals* totals, const BoundaryPolygon* polygons, int nareas) {
  SurfaceEngineState& e = g_engine;
  // inside_boundary reads its polygon and edge rule from the engine state, so both are put aside
  // here. The function has a single exit, which restores them after a break as well.
  const BoundaryPolygon saved = e.boundary;
  const uint8_t saved_rule = e.boundary_edge_rule_switch;
  AreaTotals& rest = totals[nareas];
  AreaTotals& all = totals[nareas + 1];
  rest.area = -1;
  all.area = -1;
  progress(0.0);
  // Triangle flags count only when the surface both announces them and has the array; otherwise no
  // triangle is left out.
  const bool filtered = (s->flags & SF_TRIANGLES) && s->triangles;
  bool go = true;
  int t = 0;
  for (int i = 0; go && s->tin_index && i < s->nvertices; ++i) {
    // Each pair of successive neighbours in the run of vertex i forms a triangle with it, so a run
    // of 4 gives 3 triangles. t numbers the triangles in the order of this walk and must advance
    // for skipped ones too, since it is the index into s->triangles.
    for (int p = run_begin(s, i) + 1; go && p < run_end(s, i); ++p, ++t) {
      if (!(filtered && (s->triangles[t].tri_flags & e.triangle_skip_mask))) {
        const RPOINT* a = &s->points[i];
        const RPOINT* b = &s->points[s->tin_neighbours[p - 1]];
        const RPOINT* c = &s->points[s->tin_neighbours[p]];
        RPOINT centre;
        tri_centroid(a, b, c, &centre);
        double pos, neg;
        vol_prism(a, b, c, &pos, &neg, 1);
        const double plan = tri_plan_area(a, b, c);
        // Ground where the surfaces coincide still counts towards the plan area, so that the
        // average height covers the whole area.
        e.boundary = {0, 0, nullptr};
        e.boundary_edge_rule_switch = 0;
        int taken = -1;
        for (int k = 0; k < nareas && taken < 0; ++k) {
          const AreaTotals& r = totals[k];
          // An area number of -1 marks a record out of use, whose box and polygon are not looked
          // at.
          if (r.area == -1) continue;
          // The box test comes first because it is cheap and spares most distant triangles the
          // polygon test.
          if (centre.x < r.min_x || centre.x > r.max_x || centre.y < r.min_y || centre.y > r.max_y) continue;
          e.boundary = polygons[k];
          e.boundary_edge_rule_switch = 0;
          // The address of centre.x is passed as a pair of doubles, which relies on y following x
          // directly in RPOINT.
          if (inside_boundary(&centre.x) == 1) taken = k;
        }
        add_to(taken >= 0 ? totals[taken] : rest, pos, neg, plan);
        // The overall record takes the triangle whoever got it, so it also serves as the running
        // figure of the status line.
        add_to(all, pos, neg, plan);
      }
      if (cad_usrbrk()) go = false;
    }
    // The status line is renewed at vertices 0, 16, 32 and so on. A break seen at any of the three
    // polls ends both loops and leaves partial sums in totals, which the return value 0 marks.
    if (go && i % 16 == 0) {
      progress(all.positive);
      if (cad_usrbrk()) go = false;
    }
    if (go && cad_usrbrk()) go = false;
  }
  e.boundary = saved;
  e.boundary_edge_rule_switch = saved_rule;
  return go ? 1 : 0;
}

void vol_results(const AreaTotals* totals, int nareas, double area_factor, VolumeResults* out) {
  double pos = 0, neg = 0, plan = 0;
  // Without areas, totals[0] is the remainder record, and the whole surface has gone there because
  // no area could take a triangle.
  if (nareas == 0) {
    pos = totals[0].positive;
    neg = totals[0].negative;
    plan = totals[0].plan_area;
  } else {
    for (int k = 0; k < nareas; ++k) {
      if (totals[k].area == -1) continue;
      pos += totals[k].positive;
      neg += totals[k].negative;
      plan += totals[k].plan_area;
    }
  }
  out->positive = pos;
  out->negative = neg;
  out->net = pos + neg;
  // The average divides by the unscaled plan area and so stays a height in drawing units. With 30,
  // -10, a plan area of 100 and a factor of 0.5 it is 0.2, while the plan area given out is 50.
  out->average = plan > 0 ? (pos + neg) / plan : 0.0;
  out->plan_area = plan * area_factor;
}

namespace {

struct XY {
  double x, y;
};

// The part of a polygon where a x + b y + c >= 0 (one Sutherland-Hodgman pass). A subject that
// is not convex may come out with edges run forth and back along the line; they add nothing to
// the area and moments taken from the result.
void clip_half_plane(const std::vector<XY>& in, double a, double b, double c, std::vector<XY>& out) {
  // in and out must be different vectors, as out is emptied before in is read.
  out.clear();
  const size_t n = in.size();
  for (size_t k = 0; k < n; ++k) {
    const XY& p = in[k];
    const XY& q = in[(k + 1) % n];
    const double fp = a * p.x + b * p.y + c, fq = a * q.x + b * q.y + c;
    // A corner on the line is kept here, and a crossing point is made only between ends strictly
    // on opposite sides, so a corner on the line is not entered twice. With fp = 3 and fq = -1 the
    // crossing lies at t = 3 / 4 of the way from p to q.
    if (fp >= 0) out.push_back(p);
    if ((fp > 0 && fq < 0) || (fp < 0 && fq > 0)) {
      const double t = fp / (fp - fq);
      out.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
    }
  }
}

// Signed area and first moments of a ring.
struct Moments {
  double area = 0, mx = 0, my = 0;
};
// mx and my are the integrals of x and y over the ring, not its centroid. The unit square run
// counter-clockwise gives area 1, mx 0.5 and my 0.5; run clockwise, all three change sign. The
// last corner joins the first by the index wrap, so the ring must not repeat its start.
Moments ring_moments(const std::vector<XY>& r) {
  Moments m;
  const size_t n = r.size();
  for (size_t k = 0; k < n; ++k) {
    const XY& p = r[k];
    const XY& q = r[(k + 1) % n];
    const double w = p.x * q.y - q.x * p.y;
    m.area += w / 2;
    m.mx += (p.x + q.x) * w / 6;
    m.my += (p.y + q.y) * w / 6;
  }
  return m;
}

// Plan area and the positive and negative volume of the linear height h = hx x + hy y + h0
// over a ring (orientation given by sign).
struct Piece {
  double positive = 0, negative = 0, plan = 0;
};
// The ring is cut at h = 0 into the part above and the part below, and each volume is hx * mx + hy
// * my + h0 * area of its part. For the unit square and h = x - 0.25 that is 0.28125 and -0.03125,
// together 0.25. scratch is a work buffer reused between calls and must not be the ring itself.
Piece integrate(const std::vector<XY>& ring, double hx, double hy, double h0, double sign, std::vector<XY>& scratch) {
  Piece p;
  if (ring.size() < 3) return p;
  p.plan = sign * ring_moments(ring).area;
  clip_half_plane(ring, hx, hy, h0, scratch);
  if (scratch.size() >= 3) {
    const Moments m = ring_moments(scratch);
    // sign undoes a clockwise ring; the bound at 0 removes a rounding error of the wrong sign.
    p.positive = std::fmax(0.0, sign * (hx * m.mx + hy * m.my + h0 * m.area));
  }
  clip_half_plane(ring, -hx, -hy, -h0, scratch);
  if (scratch.size() >= 3) {
    const Moments m = ring_moments(scratch);
    p.negative = std::fmin(0.0, sign * (hx * m.mx + hy * m.my + h0 * m.area));
  }
  return p;
}

// Which cells of a grid over an area's box its boundary passes through, and, for the others,
// whether they lie inside.
struct AreaGrid {
  double x0 = 0, y0 = 0, dx = 1, dy = 1;
  int nx = 0, ny = 0;
  std::vector<uint8_t> cell;  // 0 outside, 1 inside, 2 the boundary passes
  std::vector<XY> ring;       // the polygon, about the box's lower corner
  double sign = 1;            // 1 when the ring runs counter-clockwise
};

// The caller must have made this polygon the engine's boundary first, as inside_boundary is asked
// about the cell centres at the end.
void area_grid_build(AreaGrid& g, const AreaTotals& box, const BoundaryPolygon& polygon) {
  g.x0 = box.min_x;
  g.y0 = box.min_y;
  // The grid grows with the number of vertices: 4 give 8 cells a side, 25 give 20, and from 16384
  // on it stays at 512.
  const int side = std::clamp(int(4 * std::sqrt(double(polygon.count))), 4, 512);
  g.nx = g.ny = side;
  g.dx = (box.max_x - box.min_x) / side;
  g.dy = (box.max_y - box.min_y) / side;
  // A box without width or height would make the later divisions by dx or dy fail, so a cell size
  // of 1 stands in.
  if (!(g.dx > 0)) g.dx = 1;
  if (!(g.dy > 0)) g.dy = 1;
  g.cell.assign(size_t(side) * size_t(side), 0);
  g.ring.clear();
  for (int k = 0; k < polygon.count; ++k) {
    // Coordinates are held from the box's corner, because the cross products of large map
    // coordinates would swallow the digits of a small area. Repeated vertices are left out, here
    // and at the closing point below.
    const XY p{polygon.vertices[k].x - g.x0, polygon.vertices[k].y - g.y0};
    if (g.ring.empty() || p.x != g.ring.back().x || p.y != g.ring.back().y) g.ring.push_back(p);
  }
  while (g.ring.size() > 1 && g.ring.front().x == g.ring.back().x && g.ring.front().y == g.ring.back().y)
    g.ring.pop_back();
  g.sign = ring_moments(g.ring).area < 0 ? -1.0 : 1.0;
  auto cx = [&](double x) { return std::clamp(int(std::floor(x / g.dx)), 0, g.nx - 1); };
  auto cy = [&](double y) { return std::clamp(int(std::floor(y / g.dy)), 0, g.ny - 1); };
  const size_t n = g.ring.size();
  for (size_t k = 0; k < n; ++k) {
    const XY& p = g.ring[k];
    const XY& q = g.ring[(k + 1) % n];
    // Every cell of the edge's box is marked, not just those the edge meets. A slanting edge marks
    // too many, which costs extra clipping but does not change the sums.
    for (int j = cy(std::fmin(p.y, q.y)); j <= cy(std::fmax(p.y, q.y)); ++j)
      for (int i = cx(std::fmin(p.x, q.x)); i <= cx(std::fmax(p.x, q.x)); ++i)
        g.cell[size_t(j) * size_t(g.nx) + size_t(i)] = 2;
  }
  for (int j = 0; j < g.ny; ++j)
    for (int i = 0; i < g.nx; ++i) {
      uint8_t& c = g.cell[size_t(j) * size_t(g.nx) + size_t(i)];
      if (c == 2) continue;
      // No edge meets this cell, so its centre speaks for all of it. The test is made in full
      // coordinates, as the engine's polygon is not shifted.
      const double centre[2] = {g.x0 + (i + 0.5) * g.dx, g.y0 + (j + 0.5) * g.dy};
      c = inside_boundary(centre) == 1 ? 1 : 0;
    }
}

}  // namespace

int vol_sum_areas_clipped(const SurfaceRecord* s, AreaTotals* totals, const BoundaryPolygon* polygons, int nareas) {
  SurfaceEngineState& e = g_engine;
  const BoundaryPolygon saved = e.boundary;
  const uint8_t saved_rule = e.boundary_edge_rule_switch;
  AreaTotals& rest = totals[nareas];
  AreaTotals& all = totals[nareas + 1];
  rest.area = -1;
  all.area = -1;
  std::vector<AreaGrid> grids(size_t(std::max(nareas, 0)));
  for (int k = 0; k < nareas; ++k) {
    // An area skipped here keeps an empty ring, and the ring size test in the walk below passes
    // over it.
    if (totals[k].area == -1 || polygons[k].count < 3) continue;
    e.boundary = polygons[k];
    e.boundary_edge_rule_switch = 0;
    area_grid_build(grids[size_t(k)], totals[k], polygons[k]);
  }
  // The polygon tests end with the grids, so the engine's boundary can be restored before the long
  // walk.
  e.boundary = saved;
  e.boundary_edge_rule_switch = saved_rule;
  progress(0.0);
  const bool filtered = (s->flags & SF_TRIANGLES) && s->triangles;
  std::vector<XY> tri(3), work, next, scratch;
  bool go = true;
  int t = 0;
  for (int i = 0; go && s->tin_index && i < s->nvertices; ++i) {
    for (int p = run_begin(s, i) + 1; go && p < run_end(s, i); ++p, ++t) {
      if (!(filtered && (s->triangles[t].tri_flags & e.triangle_skip_mask))) {
        const RPOINT* v[3] = {&s->points[i], &s->points[s->tin_neighbours[p - 1]], &s->points[s->tin_neighbours[p]]};
        double pos, neg;
        vol_prism(v[0], v[1], v[2], &pos, &neg, 1);
        const double plan = tri_plan_area(v[0], v[1], v[2]);
        add_to(all, pos, neg, plan);
        // Collects what the areas take of this triangle, so that the remainder record can be given
        // the difference.
        Piece taken{};
        const double bx0 = std::fmin(v[0]->x, std::fmin(v[1]->x, v[2]->x)),
                     bx1 = std::fmax(v[0]->x, std::fmax(v[1]->x, v[2]->x));
        const double by0 = std::fmin(v[0]->y, std::fmin(v[1]->y, v[2]->y)),
                     by1 = std::fmax(v[0]->y, std::fmax(v[1]->y, v[2]->y));
        for (int k = 0; k < nareas; ++k) {
          AreaTotals& r = totals[k];
          const AreaGrid& g = grids[size_t(k)];
          if (r.area == -1 || g.ring.size() < 3) continue;
          if (bx1 < r.min_x || bx0 > r.max_x || by1 < r.min_y || by0 > r.max_y) continue;
          // The cells under the triangle's box: wholly inside or outside the area unless the
          // boundary passes through one of them.
          const bool within = bx0 >= r.min_x && bx1 <= r.max_x && by0 >= r.min_y && by1 <= r.max_y;
          // The clamping keeps the indices inside the grid for a triangle that reaches beyond the
          // area's box.
          const int i0 = std::clamp(int(std::floor((bx0 - g.x0) / g.dx)), 0, g.nx - 1);
          const int i1 = std::clamp(int(std::floor((bx1 - g.x0) / g.dx)), 0, g.nx - 1);
          const int j0 = std::clamp(int(std::floor((by0 - g.y0) / g.dy)), 0, g.ny - 1);
          const int j1 = std::clamp(int(std::floor((by1 - g.y0) / g.dy)), 0, g.ny - 1);
          bool crossed = false;
          for (int j = j0; j <= j1 && !crossed; ++j)
            for (int ii = i0; ii <= i1 && !crossed; ++ii) crossed = g.cell[size_t(j) * size_t(g.nx) + size_t(ii)] == 2;
          // A block of cells free of the boundary lies wholly on one side of it, so its first cell
          // decides for all. A triangle that reaches out of the box cannot lie wholly inside,
          // hence the test of `within`.
          if (!crossed) {
            if (within && g.cell[size_t(j0) * size_t(g.nx) + size_t(i0)] == 1) {
              add_to(r, pos, neg, plan);
              taken.positive += pos;
              taken.negative += neg;
              taken.plan += plan;
            }
            continue;
          }
          // The boundary passes near: the area's polygon clipped by the triangle, and the height
          // integrated over it exactly, about the area's lower corner.
          for (int c = 0; c < 3; ++c) tri[size_t(c)] = {v[c]->x - g.x0, v[c]->y - g.y0};
          // Twice the signed plan area in shifted coordinates. Its sign gives the winding, and it
          // divides the slopes below, so a triangle of no plan area has to be passed over.
          const double d =
              (tri[1].x - tri[0].x) * (tri[2].y - tri[0].y) - (tri[2].x - tri[0].x) * (tri[1].y - tri[0].y);
          if (d == 0) continue;
          const double orient = d > 0 ? 1.0 : -1.0;
          // The polygon is the one being clipped, because it may be concave, while half-plane
          // clipping needs the clipping shape, here the triangle, to be convex.
          work = g.ring;
          for (int c = 0; c < 3 && work.size() >= 3; ++c) {
            const XY& a = tri[size_t(c)];
            const XY& b = tri[size_t((c + 1) % 3)];
            // Keep the side of the edge a-b where the triangle lies.
            const double ex = b.x - a.x, ey = b.y - a.y;
            // For the edge (0,0)-(1,0) of a counter-clockwise triangle this is the half-plane y >=
            // 0; orient turns it round for a clockwise one.
            clip_half_plane(work, -ey * orient, ex * orient, (ey * a.x - ex * a.y) * orient, next);
            work.swap(next);
          }
          if (work.size() < 3) continue;
          // The plane through the three corners, solved from the two edges at the first corner.
          // Heights 1, 5, 1 at (0,0), (2,0), (0,2) give d = 4, hx = 2, hy = 0 and h0 = 1.
          const double hx =
              ((v[1]->z - v[0]->z) * (tri[2].y - tri[0].y) - (v[2]->z - v[0]->z) * (tri[1].y - tri[0].y)) / d;
          const double hy =
              ((tri[1].x - tri[0].x) * (v[2]->z - v[0]->z) - (tri[2].x - tri[0].x) * (v[1]->z - v[0]->z)) / d;
          const double h0 = v[0]->z - hx * tri[0].x - hy * tri[0].y;
          // Clipping keeps the direction in which the polygon runs, so the sign of the whole ring
          // holds for the clipped piece.
          const Piece piece = integrate(work, hx, hy, h0, g.sign, scratch);
          add_to(r, piece.positive, piece.negative, piece.plan);
          taken.positive += piece.positive;
          taken.negative += piece.negative;
          taken.plan += piece.plan;
        }
        add_to(rest, pos - taken.positive, neg - taken.negative, plan - taken.plan);
      }
      if (cad_usrbrk()) go = false;
    }
    if (go && i % 16 == 0) {
      progress(all.positive);
      if (cad_usrbrk()) go = false;
    }
    if (go && cad_usrbrk()) go = false;
  }
  return go ? 1 : 0;
}
