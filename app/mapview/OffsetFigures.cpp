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

// A segment's plan length and its offset start and end points, from one set-up of the station
// calculator; ok 0 when they cannot be computed.
struct SegEnds {
  double len = 0.0;
  PNT p0{}, p1{};
  bool ok = false;
};

SegEnds Ends(const segment_pnt* s, double o) {
  SegEnds r;
  r.p0 = r.p1 = s->pnt;
  if (!SetUpSegment(s)) return r;
  r.len = stacalc_getArclen();
  if (!std::isfinite(r.len) || !(r.len > kNoLength)) return r;
  PNT a = s->pnt, b = s->pnt;
  if (!stacalc_xy(0.0, o, &a) || !stacalc_xy(r.len, o, &b)) return r;
  r.p0.E = a.E, r.p0.N = a.N, r.p1.E = b.E, r.p1.N = b.N;
  r.ok = std::isfinite(a.E) && std::isfinite(a.N) && std::isfinite(b.E) && std::isfinite(b.N);
  return r;
}

int CornerFrom(double o, const segment_pnt* a, const SegEnds& ea, const segment_pnt* b, const SegEnds& eb,
               segment_pnt* out);

// 1 when the offset keeps the arc of the segment that starts at the node on its own side of
// the centre (always for a straight segment); p is the segment's offset start point.
bool OffsetKeepsArc(const segment_pnt* node, const PNT& p) {
  PNT c;
  crds_initPnt(&c);
  if (!OffsetArcCentre(node, &c)) return true;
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
  return CornerFrom(o, a, Ends(a, o), b, Ends(b, o), out);
}

namespace {
int CornerFrom(double o, const segment_pnt* a, const SegEnds& ea, const segment_pnt* b, const SegEnds& eb,
               segment_pnt* out) {
  if (!ea.ok || !eb.ok) return 0;
  const PNT &a0 = ea.p0, &a1 = ea.p1, &b0 = eb.p0, &b1 = eb.p1;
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
}  // namespace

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
  std::vector<SegEnds> ends(vert.size() - 1);
  for (size_t k = 0; k + 1 < vert.size(); ++k) {
    const segment_pnt* s = src[vert[k]];
    if (!crds_xyDefined(&s->pnt) || !crds_xyDefined(&src[vert[k + 1]]->pnt)) {
      why = kOffsetCorner;
      continue;
    }
    ends[k] = Ends(s, o);
    if (!(ends[k].len > kNoLength * std::max(1.0, std::fabs(s->pnt.E) + std::fabs(s->pnt.N)))) {
      why = kOffsetNoLength;
      return nullptr;
    }
    if (!ends[k].ok || !OffsetKeepsArc(s, ends[k].p0)) {
      why = ends[k].ok ? kOffsetPastCentre : kOffsetCorner;
      if (ends[k].ok) return nullptr;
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
    if (ends[0].ok) cp[0]->pnt.E = ends[0].p0.E, cp[0]->pnt.N = ends[0].p0.N;
    else why = kOffsetCorner;
  } else if (!CornerFrom(o, src[vert[last - 1]], ends[last - 1], src[0], ends[0], cp[0])) {
    why = kOffsetCorner;
  }
  if (src[1]->type == 3) {
    double s = 0.0;
    if (!OffsetSegmentStaOff(src[0], src[1]->pnt, &s, nullptr) || !OffsetSegmentXY(src[0], s, o, &cp[1]->pnt))
      why = kOffsetCorner;
  }
  // Every inner corner must be placed for the figure to be whole.
  for (size_t k = 1; k < last; ++k)
    if (!CornerFrom(o, src[vert[k - 1]], ends[k - 1], src[vert[k]], ends[k], cp[vert[k]])) why = kOffsetCorner;
  segment_pnt* endCopy = cp[vert[last]];
  if (closed) {
    endCopy->pnt = cp[0]->pnt;
  } else if (ends[last - 1].ok) {
    endCopy->pnt.E = ends[last - 1].p1.E, endCopy->pnt.N = ends[last - 1].p1.N;
  } else {
    why = kOffsetCorner;
  }
  return fig;
}

}  // namespace tw::mapview
