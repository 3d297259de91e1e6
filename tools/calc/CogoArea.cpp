#include "tools/calc/CogoArea.h"

#include <cmath>

#include "tools/calc/CalcModes.h"
#include "tools/calc/CalcHooks.h"
#include "tools/calc/DCalc.h"
#include "tools/calc/Intersect.h"
#include "tools/calc/TsCalc.h"

namespace {

struct AreaState {
  PNT first;
  PNT last;
  double areaSum = 0.0;
  double perimeter = 0.0;
  double momentSum = 0.0;
};
thread_local AreaState t_area;  // the calling thread's own

struct CurveMemory {
  bool valid = false;
  PNT pc, poc, pt, centre;
};
thread_local CurveMemory t_curve;  // the calling thread's own

bool crossesAxis(double n1, double n2) { return (n1 < 0.0 && n2 > 0.0) || (n1 > 0.0 && n2 < 0.0); }

double triangleTerm(double e1, double n1, double e2, double n2) {
  const double dx = e2 - e1;
  const double dy = n2 - n1;
  double xc = e1 + dx / 3.0;
  if (n2 > 0.0 || n1 > 0.0) {
    if (dy > 0.0) xc += dx / 3.0;
    return xc * (std::fabs(dy) * dx / 2.0);
  }
  if (dy < 0.0) xc += dx / 3.0;
  return xc * (-std::fabs(dy) * dx / 2.0);
}

// First moment about the N axis of the trapezoid under a course (split where it crosses
// N = 0): each trapezoid is a rectangle plus a triangle whose centroids are known.
double courseMoment(const PNT& l, const PNT& q) {
  const double dE = q.E - l.E;
  if (std::fabs(dE) < 0.00001) return 0.0;
  const bool crosses = crossesAxis(l.N, q.N);
  double triangle;
  if (crosses) {
    const double eX = l.E - dE * l.N / (q.N - l.N);
    triangle = triangleTerm(l.E, l.N, eX, 0.0) + triangleTerm(eX, 0.0, q.E, q.N);
  } else {
    triangle = triangleTerm(l.E, l.N, q.E, q.N);
  }
  double rectangle = 0.0;
  if (!crosses) {
    const double xm = l.E + dE / 2.0;
    const double nmin = std::fabs(q.N) < std::fabs(l.N) ? q.N : l.N;
    rectangle = xm * dE * nmin;
  }
  return triangle + rectangle;
}

// Trapezoid rule for the area under a course (the coordinate or "shoelace" method).
double chordTerm(const PNT& l, const PNT& q) { return (q.E - l.E) * (q.N + l.N) / 2.0; }

// The side of the course from l to q that p lies on: 1 left, -1 right, 0 on its line.
int sideOfCourse(const PNT& l, const PNT& q, const PNT& p) {
  const double dE = q.E - l.E, dN = q.N - l.N;
  const double cross = dE * (p.N - l.N) - dN * (p.E - l.E);
  const double scale = std::hypot(dE, dN) * std::hypot(p.E - l.E, p.N - l.N);
  if (std::fabs(cross) <= 1e-12 * scale) return 0;
  return cross > 0.0 ? 1 : -1;
}

// The circular segment between a course and its arc, signed as the trapezoid sums are
// (clockwise boundaries positive): positive when the arc lies to the left of the course.
// The radius is taken on the grid, as the trapezoid sums are; the closing divides both by the
// square of the scale factor.
double signedSegment(double radius, double theta, int arcSide) {
  const double segment = radius * radius * (theta / 2.0 - std::sin(theta) / 2.0);
  return arcSide < 0 ? -segment : segment;
}

int closesOnFirst(const PNT* q) { return cogoCalc_samePnts(q, &t_area.first) == 1 ? 1 : 0; }

void rememberCurve(const PNT* pc, const PNT* poc, const PNT* pt, const PNT* centre) {
  t_curve.pc = *pc;
  t_curve.poc = *poc;
  t_curve.pt = *pt;
  t_curve.centre = *centre;
  t_curve.valid = true;
}

void undefineCentre(PNT* centre) { centre->E = centre->N = centre->Z = kNullValue; }

void halfWay(const PNT* from, const PNT* to, PNT* out) {
  crds_initPnt(out);
  const double a = azm(from, to);
  const double d = dist(from, to) / 2.0;
  trav(from, &a, &d, out);
}

}  // namespace

void cogoArea_init(const PNT* p) {
  if (p) {
    t_area.first = *p;
    t_area.last = *p;
  }
  t_area.areaSum = 0.0;
  t_area.perimeter = 0.0;
  t_area.momentSum = 0.0;
}

int cogoArea_addLine(const PNT* q) {
  const CalcModesScope modes;
  if (!q) return 0;
  const PNT& l = t_area.last;
  t_area.areaSum += chordTerm(l, *q);
  t_area.perimeter += dist(q, &l);
  t_area.momentSum += courseMoment(l, *q);
  t_area.last = *q;
  return closesOnFirst(q);
}

// Circular segment area = R^2 (theta - sin theta) / 2 added to the chord's trapezoid.
int cogoArea_addArc(const PNT* centre, const PNT* q, int longArc) {
  const CalcModesScope modes;
  if (!centre || !q) return 0;
  const PNT& l = t_area.last;
  if (cogoCalc_samePnts(&l, centre) == 1 || cogoCalc_samePnts(centre, q) == 1) return 0;
  double theta = std::fabs(shrtang(&l, centre, q)) * kCalcDegToRad;
  if (longArc == 1) theta = kCalcTwoPi - theta;
  // The short arc lies on the far side of the chord from the centre, the long arc on the
  // centre's side; a half circle (centre on the chord) counts as lying to the left.
  const int centreSide = sideOfCourse(l, *q, *centre);
  const int arcSide = centreSide == 0 ? 1 : longArc == 1 ? centreSide : -centreSide;
  t_area.areaSum += chordTerm(l, *q);
  t_area.areaSum += signedSegment(std::hypot(l.E - centre->E, l.N - centre->N), theta, arcSide);
  t_area.perimeter += std::fabs(longArc == 1 ? arc_longLen(&l, centre, q) : arc_len(&l, centre, q));
  t_area.last = *q;
  return closesOnFirst(q);
}

int cogoArea_add3ptArc(const PNT* onCurve, const PNT* q) {
  const CalcModesScope modes;
  if (!onCurve || !q) return 0;
  const PNT l = t_area.last;
  PNT centre;
  crds_initPnt(&centre);
  if (!tsc3ptc_calc3PntCurve(0, &l, onCurve, q, &centre)) return 0;
  const double radius = dist(&l, &centre);
  // The arc runs through the point on the curve: the long arc when that point lies on the
  // centre's side of the chord.
  const int throughSide = sideOfCourse(l, *q, *onCurve);
  const int centreSide = sideOfCourse(l, *q, centre);
  double theta = std::fabs(shrtang(&l, &centre, q)) * kCalcDegToRad;
  if (centreSide == 0) theta = kCalcPi;
  else if (throughSide == centreSide) theta = kCalcTwoPi - theta;
  t_area.areaSum += chordTerm(l, *q) + signedSegment(std::hypot(l.E - centre.E, l.N - centre.N), theta, throughSide);
  t_area.perimeter += radius * theta;
  t_area.last = *q;
  return closesOnFirst(q);
}

void area_closeArea(double* area, double* perimeter, double* centroid, int* clockwise) {
  const CalcModesScope modes;
  const PNT first = t_area.first;
  cogoArea_addLine(&first);
  const double f = cogoCalc_getScaleFactor();
  if (clockwise) *clockwise = t_area.areaSum >= 0.0 ? 1 : 0;
  if (area) *area = std::fabs(t_area.areaSum) / (f * f);
  if (perimeter) *perimeter = t_area.perimeter;
  if (centroid) {
    *centroid = std::fabs(t_area.areaSum) > 0.00001 ? std::fabs(t_area.momentSum / t_area.areaSum) : kNullValue;
  }
  const PNT last = t_area.last;
  cogoArea_init(&last);
}

void cogoArea_closeArea(double* area, double* perimeter, double* centroid) {
  area_closeArea(area, perimeter, centroid, nullptr);
}

// Centre of the circle through three points: the crossing of the perpendicular bisectors
// of the two chords.
int tsc3ptc_calc3PntCurve(int showMessages, const PNT* pc, const PNT* poc, const PNT* pt, PNT* centre) {
  const CalcModesScope modes;
  t_curve.valid = false;
  if (!pc || !poc || !pt || !centre) return 0;
  const wchar_t* same = nullptr;
  if (cogoCalc_samePnts(pc, poc) == 1) same = L"PC and POC";
  else if (cogoCalc_samePnts(poc, pt) == 1) same = L"POC and PT";
  if (same) {
    if (showMessages) err_box(same, L"ARE SAME POINTS", L"");
    undefineCentre(centre);
    return 0;
  }
  // Points without coordinates give no circle (and would otherwise feed the undefined
  // value into the arithmetic below).
  if (!crds_xyDefined(pc) || !crds_xyDefined(poc) || !crds_xyDefined(pt)) {
    undefineCentre(centre);
    return 0;
  }
  const bool fullCircle = dist(pc, pt) < 0.0005;
  if (!fullCircle) {
    double offset = 0.0;
    stacalc_lineDistOff(pc, pt, poc, nullptr, &offset);
    if (std::fabs(offset) < 0.001) {
      if (showMessages) err_box(L"3-Pt Arc", L"Pnts are colinear.", L"");
      undefineCentre(centre);
      return 0;
    }
  }
  PNT h1;
  halfWay(pc, poc, &h1);
  if (fullCircle) {
    centre->E = h1.E;
    centre->N = h1.N;
    centre->Z = h1.Z;
    rememberCurve(pc, poc, pt, centre);
    return 1;
  }
  PNT h2;
  halfWay(poc, pt, &h2);
  PNT crossing;
  PNT scratch;
  crds_initPnt(&crossing);
  crds_initPnt(&scratch);
  const int found =
      intersect(&h1, &h2, 1, &crossing, &scratch, normang(azm(pc, poc) + 90.0), normang(azm(poc, pt) + 90.0));
  if (found != 1) {
    undefineCentre(centre);
    return 0;
  }
  centre->E = crossing.E;
  centre->N = crossing.N;
  centre->Z = h1.Z;
  rememberCurve(pc, poc, pt, centre);
  return 1;
}

int c3ptc_getCurveInfo(double* radius, double* length, int* direction, int* largeArc) {
  const CalcModesScope modes;
  if (!t_curve.valid) return 0;
  const PNT& pc = t_curve.pc;
  const PNT& poc = t_curve.poc;
  const PNT& pt = t_curve.pt;
  const PNT& c = t_curve.centre;
  const double r = dist(&pc, &c);
  int dir;
  double len;
  int large;
  if (dist(&pc, &pt) < 0.0005) {
    dir = 1;
    len = std::fabs(arc_longLen(&pc, &c, &pt));
    large = 1;
  } else {
    double o = 0.0;
    stacalc_lineDistOff(&pc, &pt, &poc, nullptr, &o);
    if (std::fabs(o) < 0.0001) return 0;
    dir = o < -0.0001 ? 1 : -1;
    auto arcPart = [dir](const PNT* a, const PNT* centre, const PNT* b) {
      double l = arc_len(a, centre, b);
      if ((l < -0.0001 && dir == 1) || (l > 0.0001 && dir == -1)) l = arc_longLen(a, centre, b);
      return l;
    };
    len = std::fabs(arcPart(&pc, &c, &poc) + arcPart(&poc, &c, &pt));
    large = std::fabs(std::fabs(arc_longLen(&pc, &c, &pt)) - len) < std::fabs(std::fabs(arc_len(&pc, &c, &pt)) - len)
                ? 1
                : 0;
  }
  if (radius) *radius = r;
  if (length) *length = len;
  if (direction) *direction = dir;
  if (largeArc) *largeArc = large;
  return 1;
}
