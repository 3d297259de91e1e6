#include "app/mapview/OffsetFigures.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <vector>

#include "app/mapview/FigureTools.h"
#include "app/shell/SurveyUtility.h"
#include "tools/calc/StaCalc.h"

namespace tw::mapview {

namespace {

bool IsArcNode(short type) { return type == 1 || type == 2 || type == 3; }

// Sets the station calculator up on the segment that starts at the node.
bool SetUpSegment(const segment_pnt* node) {
  if (!node || !node->next || !crds_xyDefined(&node->pnt) || !crds_xyDefined(&node->next->pnt)) return false;
  const segment_pnt* mid = node->next;
  if (IsArcNode(mid->type)) {
    if (!mid->next || !crds_xyDefined(&mid->next->pnt)) return false;
    return stacalc_initWithPnts(mid->type == 3 ? 2 : 1, mid->type == 2 ? 1 : 0, 0.0, &node->pnt, nullptr, &mid->pnt,
                                nullptr, &mid->next->pnt) != 0;
  }
  return stacalc_initWithPnts(0, 0, 0.0, &node->pnt, nullptr, nullptr, nullptr, &mid->pnt) != 0;
}

double Dist(const PNT& a, const PNT& b) { return std::hypot(a.E - b.E, a.N - b.N); }

// The lengths below this are no length (a millionth of a millimetre on a kilometre).
constexpr double kNoLength = 1e-9;
// A line this near a circle (per metre of radius) touches it.
constexpr double kTouch = 1e-9;

// 1 when the offset keeps the arc of the segment that starts at the node on its own side of
// the centre (always for a straight segment).
bool OffsetKeepsArc(const segment_pnt* node, double offset) {
  PNT c;
  crds_initPnt(&c);
  if (!OffsetArcCentre(node, &c)) return true;
  PNT p = node->pnt;
  if (!OffsetSegmentXY(node, 0.0, offset, &p)) return false;
  const double r = Dist(node->pnt, c);
  const double dot = (p.E - c.E) * (node->pnt.E - c.E) + (p.N - c.N) * (node->pnt.N - c.N);
  return dot > 0.0 && Dist(p, c) > kNoLength * std::max(1.0, r);
}

}  // namespace

double OffsetSegmentLength(const segment_pnt* node) {
  if (!SetUpSegment(node)) return 0.0;
  const double len = stacalc_getArclen();
  return std::isfinite(len) ? len : 0.0;
}

int OffsetSegmentXY(const segment_pnt* node, double station, double offset, PNT* out) {
  if (!out || !SetUpSegment(node) || !(stacalc_getArclen() > kNoLength)) return 0;
  PNT p = *out;
  if (!stacalc_xy(station, offset, &p) || !std::isfinite(p.E) || !std::isfinite(p.N)) return 0;
  out->E = p.E;
  out->N = p.N;
  return 1;
}

int OffsetSegmentStaOff(const segment_pnt* node, const PNT& p, double* station, double* offset) {
  if (!SetUpSegment(node)) return 0;
  double s = 0.0, o = 0.0;
  if (!stacalc_staoff(&p, &s, &o)) return 0;
  if (station) *station = s;
  if (offset) *offset = o;
  return 1;
}

int OffsetArcCentre(const segment_pnt* node, PNT* out) {
  const segment_pnt* mid = node ? node->next : nullptr;
  if (!mid || !out || !IsArcNode(mid->type)) return 0;
  if (mid->type != 3) {
    *out = mid->pnt;
    return 1;
  }
  if (!mid->next) return 0;
  double cx = 0.0, cy = 0.0;
  if (!CSurveyUtility::CircleCentre3Points(node->pnt.E, node->pnt.N, mid->pnt.E, mid->pnt.N, mid->next->pnt.E,
                                           mid->next->pnt.N, &cx, &cy))
    return 0;
  crds_initPnt(out);
  out->E = cx;
  out->N = cy;
  return 1;
}

int FigureIsClosed(const figure_rec* fig) {
  if (!fig || !fig->first || !fig->first->next) return 0;
  const segment_pnt* last = fig->first;
  while (last->next) last = last->next;
  return fig->first->pnt.name[0] && std::wcscmp(fig->first->pnt.name, last->pnt.name) == 0 ? 1 : 0;
}

int OffsetCorner(double o, const segment_pnt* a, const segment_pnt* b, segment_pnt* out) {
  if (!b) return 1;
  if (!a || !out) return 0;
  const double la = OffsetSegmentLength(a), lb = OffsetSegmentLength(b);
  PNT a0 = a->pnt, a1 = a->pnt, b0 = b->pnt, b1 = b->pnt;
  if (!OffsetSegmentXY(a, 0.0, o, &a0) || !OffsetSegmentXY(a, la, o, &a1) || !OffsetSegmentXY(b, 0.0, o, &b0) ||
      !OffsetSegmentXY(b, lb, o, &b1))
    return 0;
  const short ta = a->next->type, tb = b->next->type;
  PNT c;
  crds_initPnt(&c);
  // The point of the line p0-p1 on the circle about c through q nearest q; q when it misses. A
  // line within a nanometre of touching the circle touches it: at its foot point (the two
  // crossings of a nearly tangent line run apart with the square root of the rounding).
  auto onCircle = [&c](const PNT& p0, const PNT& p1, const PNT& q, double* e, double* n) {
    *e = q.E, *n = q.N;
    const double len = Dist(p0, p1);
    if (!(len > 0.0)) return;
    const double ue = (p1.E - p0.E) / len, un = (p1.N - p0.N) / len;
    const double t = (c.E - p0.E) * ue + (c.N - p0.N) * un;
    const double fe = p0.E + t * ue, fn = p0.N + t * un;
    const double h = std::hypot(c.E - fe, c.N - fn), r = Dist(c, q);
    if (h > r + kTouch * std::max(1.0, r)) return;
    const double half = h >= r - kTouch * std::max(1.0, r) ? 0.0 : std::sqrt(r * r - h * h);
    const double xa = fe + half * ue, ya = fn + half * un, xb = fe - half * ue, yb = fn - half * un;
    if (std::hypot(xa - q.E, ya - q.N) < std::hypot(xb - q.E, yb - q.N)) *e = xa, *n = ya;
    else *e = xb, *n = yb;
  };
  double e = a1.E, n = a1.N;
  if (IsArcNode(ta)) {
    if (tb == 0 && OffsetArcCentre(a, &c)) onCircle(b0, b1, a1, &e, &n);
  } else if (IsArcNode(tb)) {
    e = b0.E, n = b0.N;
    if (ta == 0 && OffsetArcCentre(b, &c)) onCircle(a0, a1, b0, &e, &n);
  } else {
    double x = 0, y = 0;
    // Parallel (or collinear) segments keep the first one's offset end.
    if (CSurveyUtility::IntersectLines(a0.E, a0.N, a1.E, a1.N, b0.E, b0.N, b1.E, b1.N, &x, &y)) e = x, n = y;
  }
  out->pnt.E = e;
  out->pnt.N = n;
  if (tb == 3 && out->next) {
    double s = 0.0;
    if (OffsetSegmentStaOff(b, b->next->pnt, &s, nullptr)) OffsetSegmentXY(b, s, o, &out->next->pnt);
  }
  return 1;
}

figure_rec* BuildOffsetFigure(const figure_rec* source, double o, int* fault) {
  int dummy = 0;
  int& why = fault ? *fault : dummy;
  why = kOffsetWhole;
  std::vector<const segment_pnt*> src;
  for (const segment_pnt* n = source ? source->first : nullptr; n; n = n->next) src.push_back(n);
  // The vertices: the first node, then past each arc's centre or through node.
  std::vector<size_t> vert;
  if (!src.empty()) vert.push_back(0);
  for (size_t i = 0; i + 1 < src.size();) {
    size_t j = i + 1;
    if (IsArcNode(src[j]->type) && j + 1 < src.size()) ++j;
    vert.push_back(j);
    i = j;
  }
  if (vert.size() < 2) {
    why = kOffsetTooShort;
    return nullptr;
  }
  // Segments of no length have no direction, and an arc offset to or past its centre would
  // turn inside out: no offset figure for either.
  for (size_t k = 0; k + 1 < vert.size(); ++k) {
    const segment_pnt* s = src[vert[k]];
    if (!crds_xyDefined(&s->pnt) || !crds_xyDefined(&src[vert[k + 1]]->pnt)) {
      why = kOffsetCorner;
      continue;
    }
    if (!(OffsetSegmentLength(s) > kNoLength * std::max(1.0, std::fabs(s->pnt.E) + std::fabs(s->pnt.N)))) {
      why = kOffsetNoLength;
      return nullptr;
    }
    if (!OffsetKeepsArc(s, o)) {
      why = kOffsetPastCentre;
      return nullptr;
    }
  }

  FigureTools& tools = GetFigureTools();
  figure_rec* fig = tools.NewFigureRecord();
  std::vector<segment_pnt*> cp;
  for (const segment_pnt* n : src) {
    segment_pnt* c = CopyNode(n, cp.empty() ? nullptr : cp.back());
    c->owner = fig;
    if (n->type != 1 && n->type != 2) {
      c->pnt.owner = nullptr;
      c->pnt.name[0] = 0;
      c->pnt.code[0] = 0;
    }
    cp.push_back(c);
  }
  fig->first = cp.front();
  fig->nodeCount = static_cast<int>(cp.size());

  const bool closed = FigureIsClosed(source) != 0;
  const size_t last = vert.size() - 1;
  if (!closed) {
    if (!OffsetSegmentXY(src[0], 0.0, o, &cp[0]->pnt)) why = kOffsetCorner;
  } else if (!OffsetCorner(o, src[vert[last - 1]], src[0], cp[0])) {
    why = kOffsetCorner;
  }
  if (src[1]->type == 3) {
    double s = 0.0;
    if (!OffsetSegmentStaOff(src[0], src[1]->pnt, &s, nullptr) || !OffsetSegmentXY(src[0], s, o, &cp[1]->pnt))
      why = kOffsetCorner;
  }
  // Every inner corner must be placed for the figure to be whole.
  for (size_t k = 1; k < last; ++k)
    if (!OffsetCorner(o, src[vert[k - 1]], src[vert[k]], cp[vert[k]])) why = kOffsetCorner;
  const segment_pnt* u = src[vert[last - 1]];
  segment_pnt* endCopy = cp[vert[last]];
  if (closed) {
    endCopy->pnt = cp[0]->pnt;
  } else if (!OffsetSegmentXY(u, OffsetSegmentLength(u), o, &endCopy->pnt)) {
    why = kOffsetCorner;
  }
  return fig;
}

}  // namespace tw::mapview
