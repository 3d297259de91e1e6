// Prism volumes of triangles and cells against z = 0, and their sums over a surface by area.
#include "surface/contour/Volume.h"

#include "surface/engine/Housekeeping.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr double kTooBig = 1e20;

int side(double z) { return z > 0 ? 1 : (z < 0 ? -1 : 0); }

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
  return {to.x + t * (from.x - to.x), to.y + t * (from.y - to.y), 0.0};
}

}  // namespace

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
  return 0;
}

double vol_prism(const RPOINT* p1, const RPOINT* p2, const RPOINT* p3, double* positive, double* negative,
                 int signed_flag) {
  *positive = 0;
  *negative = 0;
  RPOINT parts[9];
  const int n = vol_split_triangle(p1, p2, p3, parts);
  if (n) {
    for (int k = 0; k < n; ++k) {
      const RPOINT* t = parts + 3 * k;
      const double v = std::fabs(checked_prism(&t[0], &t[1], &t[2]));
      if (all_at_or_above(t)) *positive += v;
      else *negative -= v;
    }
  } else {
    const double v = checked_prism(p1, p2, p3);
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
  vol_prism(p1, p2, p3, &pos, &neg, 0);
  *positive += pos;
  *negative += neg;
  auto d2 = [p4](const RPOINT* q) { return (p4->x - q->x) * (p4->x - q->x) + (p4->y - q->y) * (p4->y - q->y); };
  const double d[3] = {d2(p1), d2(p2), d2(p3)};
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

void add_to(AreaTotals& r, double pos, double neg, double plan) {
  if (pos > 0) r.positive += pos;
  if (neg < 0) r.negative += neg;
  r.plan_area += plan;
}

void progress(double positive) {
  char value[64];
  format_scaled(positive, value, sizeof value);
  std::string text = LoadMessageText(20208, "Volume: %s");
  char line[256];
  std::snprintf(line, sizeof line, text.c_str(), value);
  cad_grtext(-1, line, 0);
}

}  // namespace

int vol_sum_triangles(const SurfaceRecord* s, AreaTotals* totals, const BoundaryPolygon* polygons, int nareas) {
  SurfaceEngineState& e = g_engine;
  const BoundaryPolygon saved = e.boundary;
  const uint8_t saved_rule = e.boundary_edge_rule_switch;
  AreaTotals& rest = totals[nareas];
  AreaTotals& all = totals[nareas + 1];
  rest.area = -1;
  all.area = -1;
  progress(0.0);
  const bool filtered = (s->flags & SF_TRIANGLES) && s->triangles;
  bool go = true;
  int t = 0;
  for (int i = 0; go && s->tin_index && i < s->nvertices; ++i) {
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
          if (r.area == -1) continue;
          if (centre.x < r.min_x || centre.x > r.max_x || centre.y < r.min_y || centre.y > r.max_y) continue;
          e.boundary = polygons[k];
          e.boundary_edge_rule_switch = 0;
          if (inside_boundary(&centre.x) == 1) taken = k;
        }
        add_to(taken >= 0 ? totals[taken] : rest, pos, neg, plan);
        add_to(all, pos, neg, plan);
      }
      if (cad_usrbrk()) go = false;
    }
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
  out->average = plan > 0 ? (pos + neg) / plan : 0.0;
  out->plan_area = plan * area_factor;
}
