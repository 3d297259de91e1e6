#include "tools/calc/Spiral.h"

#include <cmath>
#include <initializer_list>

#include "tools/calc/CalcModes.h"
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
thread_local SpiralSetup t_spiral;  // the calling thread's own

PNT travelled(const PNT* from, double azimuth, double distance) {
  PNT p;
  crds_initPnt(&p);
  trav(from, &azimuth, &distance, &p);
  return p;
}

// The design set-up proper; the key points are the caller's business.
int designSetup(const PNT* pi, double backAz, double forwardAz, double degree, double spiralLen) {
  t_spiral.state = 0;
  if (!pi || !(degree >= 0.0001) || !std::isfinite(degree)) return 0;
  if (!crds_xyDefined(pi) || !defined(backAz) || !defined(forwardAz)) return 0;
  if (!(spiralLen >= 0.0) || !std::isfinite(spiralLen)) return 0;
  if (std::fabs(backAz - forwardAz) < 0.0001) return 0;
  if (std::fabs(backAz - rvrs_azm(&forwardAz)) < 0.0001) return 0;

  // The same two tests on the turn itself, so that azimuths written a turn apart (0 and 360)
  // cannot slip past them: no turn has no curve, a turn back has no point of intersection.
  const double turn = normang(forwardAz - rvrs_azm(&backAz));
  if (turn < 0.0001 || turn > 359.9999 || std::fabs(turn - 180.0) < 0.0001) return 0;

  t_spiral.pi = *pi;
  t_spiral.backAz = backAz;
  t_spiral.forwardAz = forwardAz;
  t_spiral.degree = degree;
  t_spiral.spiralLen = spiralLen;
  t_spiral.spiralAngle = spiralLen * degree / 200.0;
  double deflection = normang(forwardAz - rvrs_azm(&backAz));
  t_spiral.direction = 1;
  if (deflection > 180.0) {
    t_spiral.direction = -1;
    deflection = 360.0 - deflection;
  }
  t_spiral.deflection = deflection;
  t_spiral.radius = 5729.578 / degree;
  t_spiral.arcLen = 100.0 * (deflection - 2.0 * t_spiral.spiralAngle) / degree;
  t_spiral.state = 1;
  return 1;
}

// Key points of a symmetric spiral-curve-spiral from its design values: shift
// p = y_s - R(1 - cos ts), k = x_s - R sin ts, tangent length T = (R + p) tan(D/2) + k
// (Hickerson, Route Location and Design, spiral tables).
void placeKeyPoints() {
  const double r = t_spiral.radius;
  const double ts = t_spiral.spiralAngle * kCalcDegToRad;
  double xs = 0.0;
  double ys = 0.0;
  spiral_clothoidXY(t_spiral.spiralLen, ts, &xs, &ys);
  const double p = ys - r * (1.0 - std::cos(ts));
  const double k = xs - r * std::sin(ts);
  const double tangent = (r + p) * std::tan(t_spiral.deflection / 2.0 * kCalcDegToRad) + k;
  t_spiral.ts = travelled(&t_spiral.pi, t_spiral.backAz, tangent);
  t_spiral.st = travelled(&t_spiral.pi, t_spiral.forwardAz, tangent);
  spiral_pntAlong(1, t_spiral.spiralLen, 0.0, &t_spiral.sc);
  spiral_pntAlong(0, 0.0, 0.0, &t_spiral.cs);
  const double travelAtSc = rvrs_azm(&t_spiral.backAz) + t_spiral.direction * t_spiral.spiralAngle;
  t_spiral.centre = travelled(&t_spiral.sc, travelAtSc + t_spiral.direction * 90.0, r);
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
  const CalcModesScope modes;
  if (!designSetup(pi, backAzimuth, forwardAzimuth, degreeOfCurve, spiralLength)) return 0;
  // Points along the spirals are measured from the TS and the ST, so a set-up from design
  // values places them itself rather than leaving an earlier set-up's points in use.
  placeKeyPoints();
  return 1;
}

int spiral_calcFromPnts(const PNT* ts, const PNT* sc, const PNT* centre, const PNT* cs, const PNT* st) {
  const CalcModesScope modes;
  t_spiral.state = 0;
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
  t_spiral.ts = *ts;
  t_spiral.sc = *sc;
  t_spiral.centre = *centre;
  t_spiral.cs = *cs;
  t_spiral.st = *st;
  return designSetup(&pi, backAz, forwardAz, degree, spiralLen);
}

int spiral_calcFromLxmlParams(const PNT* start, const PNT* pi, const PNT* end, double length, int startOnTangent,
                              double startRadius, int endOnTangent, double endRadius, int clockwise, int clothoid) {
  const CalcModesScope modes;
  t_spiral.state = 0;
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
    t_spiral.ts = *start;
    t_spiral.sc = *end;
    const double a = azm(pi, end);
    t_spiral.centre = travelled(&t_spiral.sc, a + rho, radius);
    const double b = a + rho + 180.0 + eps;
    t_spiral.cs = travelled(&t_spiral.centre, b, radius);
    forwardAz = b + rho;
    double delta = difazm(azm(&t_spiral.centre, &t_spiral.ts), azm(&t_spiral.centre, &t_spiral.sc));
    if (!clockwise) delta = -delta;
    t_spiral.st = travelled(&t_spiral.centre, b + delta, dist(&t_spiral.centre, &t_spiral.ts));
    backAz = azm(pi, &t_spiral.ts);
  } else {
    t_spiral.cs = *start;
    t_spiral.st = *end;
    const double a = azm(pi, start);
    t_spiral.centre = travelled(&t_spiral.cs, a - rho, radius);
    const double b = a - rho + 180.0 - eps;
    t_spiral.sc = travelled(&t_spiral.centre, b, radius);
    backAz = b - rho;
    double delta = difazm(azm(&t_spiral.centre, &t_spiral.st), azm(&t_spiral.centre, &t_spiral.cs));
    if (!clockwise) delta = -delta;
    t_spiral.ts = travelled(&t_spiral.centre, b + delta, dist(&t_spiral.centre, &t_spiral.st));
    forwardAz = azm(pi, &t_spiral.st);
  }
  PNT setupPi;
  PNT scratch;
  crds_initPnt(&setupPi);
  crds_initPnt(&scratch);
  if (intersect(&t_spiral.ts, &t_spiral.st, 1, &setupPi, &scratch, backAz, forwardAz) != 1) {
    setupPi.E = setupPi.N = kNullValue;
  }
  const int kind = startOnTangent ? 2 : 3;
  if (designSetup(&setupPi, backAz, forwardAz, 5729.578 / radius, length)) t_spiral.state = kind;
  return kind;
}

int spiral_pntAlong(int fromStart, double distance, double offset, PNT* out) {
  const CalcModesScope modes;
  if (t_spiral.state == 0 || !out) return 0;
  const bool entry = fromStart != 0;
  const double m = entry ? 1.0 : -1.0;
  const PNT& base = entry ? t_spiral.ts : t_spiral.st;
  if (!crds_xyDefined(&base) || !crds_xyDefined(&t_spiral.pi)) return 0;
  const double t = entry ? t_spiral.backAz : t_spiral.forwardAz;
  double along = distance;
  double off = offset;
  if (!entry) {
    off = -off;
    along = t_spiral.spiralLen - along;
  }
  const double ls = t_spiral.spiralLen;
  // A spiral of no length has not turned at all (and would divide 0 by 0).
  const double theta = ls > 0.0 ? along * along * t_spiral.spiralAngle * kCalcDegToRad / (ls * ls) : 0.0;
  double x = 0.0;
  double y = 0.0;
  spiral_clothoidXY(along, theta, &x, &y);
  PNT q = base;
  stacalc_lineXYZ(x, m * t_spiral.direction * y, &base, &t_spiral.pi, &q);
  PNT result = *out;
  if (offset != 0.0) {
    result.Z = q.Z;
    const double dir = (t - 90.0) + theta / kCalcDegToRad * t_spiral.direction * m;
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
  if (t_spiral.state == 2) return spiral_pntAlong(1, distance, offset, out);
  if (t_spiral.state == 3) return spiral_pntAlong(0, distance, offset, out);
  return 0;
}

int spiral_distAlongAndOff(int fromStart, const PNT* p, double* distance, double* offset) {
  const CalcModesScope modes;
  if (t_spiral.state == 0 || !p) {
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
    stacalc_lineDistOff(&t_spiral.ts, &t_spiral.pi, p, &d, &e);
    if (d < 0.0) {
      if (distance) *distance = d;
      if (offset) *offset = e;
      return 0;
    }
    chordStart = &t_spiral.ts;
    chordEnd = &t_spiral.sc;
  } else {
    stacalc_lineDistOff(&t_spiral.st, &t_spiral.pi, p, &d, &e);
    if (d < 0.0) {
      if (distance) *distance = t_spiral.spiralLen - d;
      if (offset) *offset = -e;
      return 0;
    }
    chordStart = &t_spiral.cs;
    chordEnd = &t_spiral.st;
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
  if (t_spiral.state == 0) {
    if (spiralLength) *spiralLength = kNullValue;
    if (arcLength) *arcLength = kNullValue;
    return kNullValue;
  }
  if (spiralLength) *spiralLength = t_spiral.spiralLen;
  if (arcLength) *arcLength = t_spiral.arcLen;
  return 2.0 * t_spiral.spiralLen + t_spiral.arcLen;
}

int spiral_getState() { return t_spiral.state; }

int spiral_getKeyPoints(PNT* ts, PNT* sc, PNT* centre, PNT* cs, PNT* st, PNT* pi) {
  if (ts) *ts = t_spiral.ts;
  if (sc) *sc = t_spiral.sc;
  if (centre) *centre = t_spiral.centre;
  if (cs) *cs = t_spiral.cs;
  if (st) *st = t_spiral.st;
  if (pi) *pi = t_spiral.pi;
  return t_spiral.state;
}
