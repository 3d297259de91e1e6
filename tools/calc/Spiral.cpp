#include "tools/calc/Spiral.h"

#include <cmath>
#include <initializer_list>

#include "tools/calc/DCalc.h"
#include "tools/calc/Intersect.h"
#include "tools/calc/TsCalc.h"

namespace {

struct SpiralSetup {
  SpiralSetup() {
    for (PNT* p : {&pi, &ts, &sc, &centre, &cs, &st}) crds_initPnt(p);
  }
  int state = 0;
  PNT pi, ts, sc, centre, cs, st;
  double backAz = 0.0;
  double forwardAz = 0.0;
  double degree = 0.0;
  double radius = 0.0;
  double spiralLen = 0.0;
  double spiralAngle = 0.0;  // degrees
  double deflection = 0.0;   // degrees
  int direction = 1;
  double arcLen = 0.0;
};
SpiralSetup g_spiral;

PNT travelled(const PNT* from, double azimuth, double distance) {
  PNT p;
  crds_initPnt(&p);
  trav(from, &azimuth, &distance, &p);
  return p;
}

// The design set-up proper; the key points are the caller's business.
int designSetup(const PNT* pi, double backAz, double forwardAz, double degree, double spiralLen) {
  g_spiral.state = 0;
  if (!pi || !(degree >= 0.0001) || !std::isfinite(degree)) return 0;
  if (!crds_xyDefined(pi) || !defined(backAz) || !defined(forwardAz)) return 0;
  if (!(spiralLen >= 0.0) || !std::isfinite(spiralLen)) return 0;
  if (std::fabs(backAz - forwardAz) < 0.0001) return 0;
  if (std::fabs(backAz - rvrs_azm(&forwardAz)) < 0.0001) return 0;

  // The same two tests on the turn itself, so that azimuths written a turn apart (0 and 360)
  // cannot slip past them: no turn has no curve, a turn back has no point of intersection.
  const double turn = normang(forwardAz - rvrs_azm(&backAz));
  if (turn < 0.0001 || turn > 359.9999 || std::fabs(turn - 180.0) < 0.0001) return 0;

  g_spiral.pi = *pi;
  g_spiral.backAz = backAz;
  g_spiral.forwardAz = forwardAz;
  g_spiral.degree = degree;
  g_spiral.spiralLen = spiralLen;
  g_spiral.spiralAngle = spiralLen * degree / 200.0;
  double deflection = normang(forwardAz - rvrs_azm(&backAz));
  g_spiral.direction = 1;
  if (deflection > 180.0) {
    g_spiral.direction = -1;
    deflection = 360.0 - deflection;
  }
  g_spiral.deflection = deflection;
  g_spiral.radius = 5729.578 / degree;
  g_spiral.arcLen = 100.0 * (deflection - 2.0 * g_spiral.spiralAngle) / degree;
  g_spiral.state = 1;
  return 1;
}

// Key points of a symmetric spiral-curve-spiral from its design values: shift
// p = y_s - R(1 - cos ts), k = x_s - R sin ts, tangent length T = (R + p) tan(D/2) + k
// (Hickerson, Route Location and Design, spiral tables).
void placeKeyPoints() {
  const double r = g_spiral.radius;
  const double ts = g_spiral.spiralAngle * kCalcDegToRad;
  double xs = 0.0;
  double ys = 0.0;
  spiral_clothoidXY(g_spiral.spiralLen, ts, &xs, &ys);
  const double p = ys - r * (1.0 - std::cos(ts));
  const double k = xs - r * std::sin(ts);
  const double tangent = (r + p) * std::tan(g_spiral.deflection / 2.0 * kCalcDegToRad) + k;
  g_spiral.ts = travelled(&g_spiral.pi, g_spiral.backAz, tangent);
  g_spiral.st = travelled(&g_spiral.pi, g_spiral.forwardAz, tangent);
  spiral_pntAlong(1, g_spiral.spiralLen, 0.0, &g_spiral.sc);
  spiral_pntAlong(0, 0.0, 0.0, &g_spiral.cs);
  const double travelAtSc = rvrs_azm(&g_spiral.backAz) + g_spiral.direction * g_spiral.spiralAngle;
  g_spiral.centre = travelled(&g_spiral.sc, travelAtSc + g_spiral.direction * 90.0, r);
}

}  // namespace

// Clothoid by the Fresnel-integral series, four terms each (Hickerson, Route Location and
// Design; also AASHTO's spiral formulas).
void spiral_clothoidXY(double length, double theta, double* x, double* y) {
  const double t2 = theta * theta;
  const double t3 = t2 * theta;
  const double t4 = t2 * t2;
  const double t5 = t4 * theta;
  const double t6 = t4 * t2;
  const double t7 = t6 * theta;
  if (x) *x = length * (1.0 - t2 / 10.0 + t4 / 216.0 - t6 / 9360.0);
  if (y) *y = length * (theta / 3.0 - t3 / 42.0 + t5 / 1320.0 - t7 / 75600.0);
}

int spiral_calcFromDesignPars(const PNT* pi, double backAzimuth, double forwardAzimuth, double degreeOfCurve,
                              double spiralLength) {
  if (!designSetup(pi, backAzimuth, forwardAzimuth, degreeOfCurve, spiralLength)) return 0;
  // Points along the spirals are measured from the TS and the ST, so a set-up from design
  // values places them itself rather than leaving an earlier set-up's points in use.
  placeKeyPoints();
  return 1;
}

int spiral_calcFromPnts(const PNT* ts, const PNT* sc, const PNT* centre, const PNT* cs, const PNT* st) {
  g_spiral.state = 0;
  if (!ts || !sc || !centre || !cs || !st) return 0;
  const int direction = crvdir(sc, centre, cs);
  // The chord from the SC back to the TS lies two thirds of the spiral angle off the
  // tangent at the SC.
  const double spiralAngle = std::fabs(difazm(azm(centre, sc) - direction * 90.0, azm(sc, ts)) * 1.5);
  const double backAz = azm(sc, ts) - direction * spiralAngle / 3.0;
  const double forwardAz = azm(cs, st) + direction * spiralAngle / 3.0;
  PNT pi;
  PNT scratch;
  crds_initPnt(&pi);
  crds_initPnt(&scratch);
  if (intersect(ts, st, 1, &pi, &scratch, backAz, forwardAz) != 1) pi.E = pi.N = kNullValue;
  const double radius = dist(centre, cs);
  if (!(radius > 0.0)) return 0;
  const double degree = 5729.578 / radius;
  const double spiralLen = spiralAngle * kCalcDegToRad * 2.0 * radius;
  g_spiral.ts = *ts;
  g_spiral.sc = *sc;
  g_spiral.centre = *centre;
  g_spiral.cs = *cs;
  g_spiral.st = *st;
  return designSetup(&pi, backAz, forwardAz, degree, spiralLen);
}

int spiral_calcFromLxmlParams(const PNT* start, const PNT* pi, const PNT* end, double length, int startOnTangent,
                              double startRadius, int endOnTangent, double endRadius, int clockwise, int clothoid) {
  g_spiral.state = 0;
  if (!start || !pi || !end) return 0;
  if (startOnTangent && endOnTangent) return 0;
  if (clothoid != 1) return 0;
  if (!startOnTangent && !endOnTangent) return 0;
  const double radius = startOnTangent ? endRadius : startRadius;
  // A spiral of no length or onto a circle of no radius has no shape to evaluate.
  if (!(length > 0.0) || !defined(length) || !(radius > 0.0) || !defined(radius)) return 0;
  if (!crds_xyDefined(start) || !crds_xyDefined(pi) || !crds_xyDefined(end)) return 0;

  const double rho = clockwise ? 90.0 : -90.0;
  const double eps = clockwise ? 10.0 : -10.0;
  double backAz;
  double forwardAz;
  // Completed into a symmetric spiral-curve-spiral with a 10-degree circular arc.
  if (startOnTangent) {
    g_spiral.ts = *start;
    g_spiral.sc = *end;
    const double a = azm(pi, end);
    g_spiral.centre = travelled(&g_spiral.sc, a + rho, radius);
    const double b = a + rho + 180.0 + eps;
    g_spiral.cs = travelled(&g_spiral.centre, b, radius);
    forwardAz = b + rho;
    double delta = difazm(azm(&g_spiral.centre, &g_spiral.ts), azm(&g_spiral.centre, &g_spiral.sc));
    if (!clockwise) delta = -delta;
    g_spiral.st = travelled(&g_spiral.centre, b + delta, dist(&g_spiral.centre, &g_spiral.ts));
    backAz = azm(pi, &g_spiral.ts);
  } else {
    g_spiral.cs = *start;
    g_spiral.st = *end;
    const double a = azm(pi, start);
    g_spiral.centre = travelled(&g_spiral.cs, a - rho, radius);
    const double b = a - rho + 180.0 - eps;
    g_spiral.sc = travelled(&g_spiral.centre, b, radius);
    backAz = b - rho;
    double delta = difazm(azm(&g_spiral.centre, &g_spiral.st), azm(&g_spiral.centre, &g_spiral.cs));
    if (!clockwise) delta = -delta;
    g_spiral.ts = travelled(&g_spiral.centre, b + delta, dist(&g_spiral.centre, &g_spiral.st));
    forwardAz = azm(pi, &g_spiral.st);
  }
  PNT setupPi;
  PNT scratch;
  crds_initPnt(&setupPi);
  crds_initPnt(&scratch);
  if (intersect(&g_spiral.ts, &g_spiral.st, 1, &setupPi, &scratch, backAz, forwardAz) != 1) {
    setupPi.E = setupPi.N = kNullValue;
  }
  const int kind = startOnTangent ? 2 : 3;
  if (designSetup(&setupPi, backAz, forwardAz, 5729.578 / radius, length)) g_spiral.state = kind;
  return kind;
}

int spiral_pntAlong(int fromStart, double distance, double offset, PNT* out) {
  if (g_spiral.state == 0 || !out) return 0;
  const bool entry = fromStart != 0;
  const double m = entry ? 1.0 : -1.0;
  const PNT& base = entry ? g_spiral.ts : g_spiral.st;
  if (!crds_xyDefined(&base) || !crds_xyDefined(&g_spiral.pi)) return 0;
  const double t = entry ? g_spiral.backAz : g_spiral.forwardAz;
  double along = distance;
  double off = offset;
  if (!entry) {
    off = -off;
    along = g_spiral.spiralLen - along;
  }
  const double ls = g_spiral.spiralLen;
  // A spiral of no length has not turned at all (and would divide 0 by 0).
  const double theta = ls > 0.0 ? along * along * g_spiral.spiralAngle * kCalcDegToRad / (ls * ls) : 0.0;
  double x = 0.0;
  double y = 0.0;
  spiral_clothoidXY(along, theta, &x, &y);
  PNT q = base;
  stacalc_lineXYZ(x, m * g_spiral.direction * y, &base, &g_spiral.pi, &q);
  PNT result = *out;
  if (offset != 0.0) {
    result.Z = q.Z;
    const double dir = (t - 90.0) + theta / kCalcDegToRad * g_spiral.direction * m;
    trav(&q, &dir, &off, &result);
  } else {
    result.E = q.E;
    result.N = q.N;
  }
  if (!std::isfinite(result.E) || !std::isfinite(result.N)) return 0;
  out->E = result.E;
  out->N = result.N;
  out->Z = result.Z;
  return 1;
}

int spiral_xy(double distance, double offset, PNT* out) {
  if (!out) return 0;
  if (g_spiral.state == 2) return spiral_pntAlong(1, distance, offset, out);
  if (g_spiral.state == 3) return spiral_pntAlong(0, distance, offset, out);
  return 0;
}

int spiral_distAlongAndOff(int fromStart, const PNT* p, double* distance, double* offset) {
  if (g_spiral.state == 0 || !p) {
    if (distance) *distance = kNullValue;
    if (offset) *offset = kNullValue;
    return 0;
  }
  const bool entry = fromStart != 0;
  double d = 0.0;
  double e = 0.0;
  const PNT* chordStart;
  const PNT* chordEnd;
  if (entry) {
    stacalc_lineDistOff(&g_spiral.ts, &g_spiral.pi, p, &d, &e);
    if (d < 0.0) {
      if (distance) *distance = d;
      if (offset) *offset = e;
      return 0;
    }
    chordStart = &g_spiral.ts;
    chordEnd = &g_spiral.sc;
  } else {
    stacalc_lineDistOff(&g_spiral.st, &g_spiral.pi, p, &d, &e);
    if (d < 0.0) {
      if (distance) *distance = g_spiral.spiralLen - d;
      if (offset) *offset = -e;
      return 0;
    }
    chordStart = &g_spiral.cs;
    chordEnd = &g_spiral.st;
  }
  // Walk the trial point until its position relative to the chord matches P's.
  double dt = 0.0;
  double et = 0.0;
  stacalc_lineDistOff(chordStart, chordEnd, p, &dt, &et);
  double s = dt;
  double q = et;
  double dc = dt;
  double ec = et;
  int trials = 0;
  for (;;) {
    s += dt - dc;
    q += et - ec;
    PNT trial = *p;
    if (!spiral_pntAlong(fromStart, s, q, &trial)) return 0;
    stacalc_lineDistOff(chordStart, chordEnd, &trial, &dc, &ec);
    if (++trials >= 100) return 0;
    // A trial that is not a number has left the spiral: no answer rather than a NaN one.
    if (std::isnan(dc) || std::isnan(ec) || std::isnan(s) || std::isnan(q)) return 0;
    if (prettyClose(dt, dc) && prettyClose(et, ec)) break;
  }
  if (distance) *distance = s;
  if (offset) *offset = q;
  return 1;
}

double spiral_getLengths(double* spiralLength, double* arcLength) {
  if (g_spiral.state == 0) {
    if (spiralLength) *spiralLength = kNullValue;
    if (arcLength) *arcLength = kNullValue;
    return kNullValue;
  }
  if (spiralLength) *spiralLength = g_spiral.spiralLen;
  if (arcLength) *arcLength = g_spiral.arcLen;
  return 2.0 * g_spiral.spiralLen + g_spiral.arcLen;
}

int spiral_getState() { return g_spiral.state; }

int spiral_getKeyPoints(PNT* ts, PNT* sc, PNT* centre, PNT* cs, PNT* st, PNT* pi) {
  if (ts) *ts = g_spiral.ts;
  if (sc) *sc = g_spiral.sc;
  if (centre) *centre = g_spiral.centre;
  if (cs) *cs = g_spiral.cs;
  if (st) *st = g_spiral.st;
  if (pi) *pi = g_spiral.pi;
  return g_spiral.state;
}
