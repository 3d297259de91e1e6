/*
 * Converts between station and offset and coordinates for one horizontal element: a line, an arc
 * or a spiral-curve-spiral. stacalc_initWithPnts fills the thread's t_el and must succeed before
 * stacalc_xy or stacalc_staoff will answer; an arc given by a third point on it is turned into a
 * plain arc or line there, so the conversions see just types 0, 1 and 3. For type 3 the spirals
 * are evaluated from the thread's set-up in Spiral.cpp, so another spiral set-up on the same
 * thread changes what this element returns. d2sta stands apart and formats a station as text.
 */
#include "tools/calc/StaCalc.h"

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <initializer_list>

#include "tools/calc/CalcModes.h"
#include "tools/calc/CogoArea.h"
#include "tools/calc/DCalc.h"
#include "tools/calc/Spiral.h"
#include "tools/calc/TsCalc.h"

namespace {

struct Element {
  Element() {
    for (PNT* p : {&start, &sc, &centre, &cs, &end, &poc, &previous, &next}) crds_initPnt(p);
  }
  bool usable = false;  // a failed set-up leaves nothing to convert with
  int type = 0;
  int longArc = 0;
  double startStation = 0.0;
  PNT start, sc, centre, cs, end, poc, previous, next;
  bool hasPoc = false;
  double pocStation = kNullValue;
  double radius = kNullValue;
  // For type 3 this is the circular arc alone, from SC to CS; the two spirals are counted in
  // spiralLen, one length for both.
  double length = 0.0;
  double spiralLen = 0.0;
  double endStation = 0.0;
  int direction = 1;
};
thread_local Element t_el;  // the calling thread's own

void copyOrInit(PNT* dst, const PNT* src) {
  if (src) *dst = *src;
  else crds_initPnt(dst);
}

// Linear interpolation of elevation over a stretch of length span, at s from its start.
double interpolateZ(double z1, double z2, double s, double span) {
  // The ends are tested before the undefined check, so an end with a known elevation keeps it even
  // when the other has none.
  if (std::fabs(s) < 0.0001) return z1;
  if (std::fabs(s - span) < 0.0001) return z2;
  // Interpolating towards an undefined end would give a bogus "defined" elevation.
  if (!defined(z1) || !defined(z2)) return kNullValue;
  // Keeps a stretch of almost no length out of the division below. Beyond the ends the formula
  // extrapolates: 100 to 104 over 50 gives 102 at s = 25 and 106 at s = 75.
  if (std::fabs(span) < 0.0001) return s <= 0.0 ? z1 : z2;
  return z1 + (z2 - z1) * s / span;
}

// Station from the angle at the centre between the arc's start and p, taken in the direction of
// travel. With radius 100, start station 1000, no spiral and a right-hand curve, a point 90
// degrees on is at 1157.08.
double arcAngleStation(const PNT* p) {
  const PNT& a = t_el.type == 3 ? t_el.sc : t_el.start;
  double angle = normang(azm(&t_el.centre, p) - azm(&t_el.centre, &a));
  if (t_el.direction < 0) angle = 360.0 - angle;
  if (t_el.type == 3 && t_el.radius > 0.0) {
    // The angle runs 0..360 from the SC, so a point on the entry spiral (just short of the
    // SC) would read as nearly a full turn on. Angles in the part of the circle that the arc
    // does not cover are split between "before the SC" and "beyond the CS" by the nearer end.
    const double span = t_el.length / t_el.radius / kCalcDegToRad;
    // With a span of 40 degrees the split is at 200: an angle of 350 becomes -10 and so a station
    // before the SC, while 100 stays beyond the CS. stacalc_staoff picks the spiral from this.
    if (angle > span + (360.0 - span) / 2.0) angle -= 360.0;
  }
  return t_el.startStation + t_el.spiralLen + angle * kCalcDegToRad * t_el.radius;
}

// Resolves the ray from the start to p along and across the line. On a line of azimuth 90, a point
// 10 away at azimuth 120 gives 8.66 along and an offset of +5.
void lineStaOff(const PNT* p, double* station, double* offset) {
  const double delta = (azm(&t_el.start, p) - azm(&t_el.start, &t_el.end)) * kCalcDegToRad;
  const double d = dist(&t_el.start, p);
  *station = t_el.startStation + std::cos(delta) * d;
  *offset = std::sin(delta) * d;
}

void arcStaOff(const PNT* p, double* station, double* offset) {
  const PNT& a = t_el.type == 3 ? t_el.sc : t_el.start;
  const PNT& b = t_el.type == 3 ? t_el.cs : t_el.end;
  // The centre has no azimuth from itself, so it is given the arc's start station and a full
  // radius of offset. The arc's two ends are matched next, so they get exact stations rather than
  // ones worked out from an angle.
  if (cogoCalc_samePnts(p, &t_el.centre) == 1) {
    *station = t_el.startStation + t_el.spiralLen;
    *offset = t_el.direction * t_el.radius;
  } else if (cogoCalc_samePnts(p, &a) == 1) {
    *station = t_el.startStation + t_el.spiralLen;
    *offset = 0.0;
  } else if (cogoCalc_samePnts(p, &b) == 1) {
    *station = t_el.startStation + t_el.spiralLen + t_el.length;
    *offset = 0.0;
  } else {
    *station = arcAngleStation(p);
    *offset = t_el.direction * (t_el.radius - dist(p, &t_el.centre));
  }
}

// Points on the circle: polar from the centre, the radius shortened by offsets towards it.
int arcXY(double station, double offset, PNT* out) {
  const PNT& a = t_el.type == 3 ? t_el.sc : t_el.start;
  const PNT& b = t_el.type == 3 ? t_el.cs : t_el.end;
  if (t_el.radius == 0.0) {
    out->E = a.E;
    out->N = a.N;
    out->Z = a.Z;
    return 1;
  }
  // Distance along the arc becomes an angle at the centre: 50 on a radius of 100 turns 28.65
  // degrees, added for a right-hand curve and subtracted for a left-hand one.
  const double fromArcStart = station - t_el.startStation - t_el.spiralLen;
  const double theta = t_el.direction * (fromArcStart / t_el.radius) / kCalcDegToRad;
  const double direction = azm(&t_el.centre, &a) + theta;
  const double distance = t_el.radius - t_el.direction * offset;
  // The point is worked out on a copy, so a result that is not finite leaves the caller's point as
  // it was.
  PNT r = *out;
  trav(&t_el.centre, &direction, &distance, &r);
  if (!std::isfinite(r.E) || !std::isfinite(r.N)) return 0;
  out->E = r.E;
  out->N = r.N;
  if (t_el.hasPoc) {
    // The point on the curve carries its own elevation, so the grade runs in two stretches that
    // meet there.
    if (station < t_el.pocStation) {
      out->Z =
          interpolateZ(t_el.start.Z, t_el.poc.Z, fromArcStart, t_el.pocStation - t_el.startStation - t_el.spiralLen);
    } else {
      out->Z = interpolateZ(t_el.poc.Z, t_el.end.Z, station - t_el.pocStation, t_el.endStation - t_el.pocStation);
    }
  } else {
    out->Z = interpolateZ(a.Z, b.Z, fromArcStart, t_el.length);
  }
  return 1;
}

int lineXY(double station, double offset, PNT* out) {
  const double d = station - t_el.startStation;
  double a = azm(&t_el.start, &t_el.end);
  // Behind the start the azimuth is turned round, and the negative d flips the sign of atan to
  // match. For d = -5 and offset 5, u is -45 and the direction is the line's azimuth plus 135,
  // still on the positive side.
  if (d < 0.0) a += 180.0;
  double u;
  if (d != 0.0) u = std::atan(offset / d) / kCalcDegToRad;
  else u = offset > 0.0 ? 90.0 : -90.0;
  const double direction = a + u;
  const double distance = std::sqrt(d * d + offset * offset);
  PNT r = *out;
  trav(&t_el.start, &direction, &distance, &r);
  if (!std::isfinite(r.E) || !std::isfinite(r.N)) return 0;
  out->E = r.E;
  out->N = r.N;
  if (t_el.hasPoc) {
    if (station < t_el.pocStation) {
      out->Z = interpolateZ(t_el.start.Z, t_el.poc.Z, d, t_el.pocStation - t_el.startStation);
    } else {
      out->Z = interpolateZ(t_el.poc.Z, t_el.end.Z, station - t_el.pocStation, t_el.endStation - t_el.pocStation);
    }
  } else {
    out->Z = interpolateZ(t_el.start.Z, t_el.end.Z, d, stacalc_getTotallen());
  }
  return 1;
}

}  // namespace

// The sixth argument is the centre for types 1 and 3 but a point on the curve for type 2. Each
// early return leaves the element unusable, because usable is set only at the end.
int stacalc_initWithPnts(int type, int longArc, double startStation, const PNT* start, const PNT* sc,
                         const PNT* centreOrPoc, const PNT* cs, const PNT* end) {
  const CalcModesScope modes;
  t_el.usable = false;
  t_el.type = type;
  t_el.longArc = longArc;
  t_el.startStation = startStation;
  copyOrInit(&t_el.start, start);
  copyOrInit(&t_el.sc, sc);
  copyOrInit(&t_el.centre, centreOrPoc);
  copyOrInit(&t_el.cs, cs);
  copyOrInit(&t_el.end, end);
  crds_initPnt(&t_el.poc);
  t_el.hasPoc = false;
  t_el.pocStation = kNullValue;
  if (!start || !end) return 0;

  switch (type) {
    case 0:
      t_el.length = dist(start, end);
      t_el.spiralLen = 0.0;
      t_el.radius = kNullValue;
      t_el.direction = 1;
      break;
    case 1: {
      if (!centreOrPoc) return 0;
      t_el.radius = dist(start, centreOrPoc);
      t_el.length = std::fabs(longArc == 1 ? arc_longLen(start, centreOrPoc, end) : arc_len(start, centreOrPoc, end));
      t_el.spiralLen = 0.0;
      const int dir = crvdir(start, centreOrPoc, end);
      // The long way round the same centre runs opposite to the short way, so the sign flips. When
      // crvdir gives no side, longArc alone decides.
      if (dir == 0) t_el.direction = longArc == 1 ? -1 : 1;
      else t_el.direction = longArc == 1 ? -dir : dir;
      break;
    }
    case 2: {
      if (!centreOrPoc) return 0;
      t_el.poc = *centreOrPoc;
      t_el.hasPoc = true;
      t_el.spiralLen = 0.0;
      PNT centre;
      crds_initPnt(&centre);
      double radius = 0.0;
      double length = 0.0;
      int dir = 1;
      int large = 0;
      // c3ptc_getCurveInfo takes no points, so it has to follow the calculation directly.
      if (tsc3ptc_calc3PntCurve(0, start, centreOrPoc, end, &centre) &&
          c3ptc_getCurveInfo(&radius, &length, &dir, &large)) {
        t_el.centre = centre;
        t_el.radius = radius;
        t_el.length = length;
        t_el.direction = dir;
        t_el.longArc = large;
        t_el.type = 1;
        // arcAngleStation reads the centre, radius, direction and spiral length from t_el, so
        // those must be stored first.
        t_el.pocStation = arcAngleStation(centreOrPoc);
      } else {
        // No circle was found, so the element becomes the straight line from start to end. The
        // centre still holds the copied point on the curve and is cleared; that point goes on
        // splitting the elevations, at its station along the line.
        crds_initPnt(&t_el.centre);
        t_el.length = dist(start, end);
        t_el.direction = 1;
        t_el.type = 0;
        t_el.radius = kNullValue;
        double offset = 0.0;
        lineStaOff(centreOrPoc, &t_el.pocStation, &offset);
      }
      break;
    }
    case 3: {
      if (!sc || !centreOrPoc || !cs) return 0;
      // Leaves the thread's spiral set-up in place for spiral_pntAlong and spiral_distAlongAndOff
      // to use later.
      if (!spiral_calcFromPnts(start, sc, centreOrPoc, cs, end)) return 0;
      double spiralLen = 0.0;
      double arcLen = 0.0;
      spiral_getLengths(&spiralLen, &arcLen);
      t_el.spiralLen = spiralLen;
      t_el.length = arcLen;
      t_el.radius = dist(sc, centreOrPoc);
      t_el.direction = crvdir(sc, centreOrPoc, cs);
      break;
    }
    default: return 0;
  }
  // From 1000, with spirals of 50 and an arc of 200, the end is at 1300.
  t_el.endStation = t_el.startStation + t_el.length + 2.0 * t_el.spiralLen;
  t_el.usable = true;
  return 1;
}

void stacalc_initPrevNext(const PNT* previous, const PNT* next) {
  copyOrInit(&t_el.previous, previous);
  copyOrInit(&t_el.next, next);
}

int stacalc_xy(double station, double offset, PNT* out) {
  const CalcModesScope modes;
  if (!t_el.usable || !out) return 0;
  if (t_el.type == 0) return lineXY(station, offset, out);
  if (t_el.type == 1) return arcXY(station, offset, out);
  // With spirals of 50 and an arc of 200, d = 30 falls on the entry spiral, 120 on the arc and 270
  // on the exit spiral, 20 past the CS.
  const double d = station - t_el.startStation;
  const double ls = t_el.spiralLen;
  if (d < ls - 0.00001) {
    if (!spiral_pntAlong(1, d, offset, out)) return 0;
    // Set after spiral_pntAlong, which writes an elevation of its own into out.
    out->Z = interpolateZ(t_el.start.Z, t_el.sc.Z, d, ls);
    return 1;
  }
  if (d < ls + t_el.length - 0.0000001) return arcXY(station, offset, out);
  const double fromCs = d - ls - t_el.length;
  if (!spiral_pntAlong(0, fromCs, offset, out)) return 0;
  out->Z = interpolateZ(t_el.cs.Z, t_el.end.Z, fromCs, ls);
  return 1;
}

// Returns 1 even when no position on a spiral was found; station and offset are then kNullValue,
// so callers must test them.
int stacalc_staoff(const PNT* p, double* station, double* offset) {
  const CalcModesScope modes;
  if (!t_el.usable || !p) return 0;
  double s = kNullValue;
  double o = kNullValue;
  if (t_el.type == 0) {
    lineStaOff(p, &s, &o);
  } else {
    arcStaOff(p, &s, &o);
    if (t_el.type == 3) {
      const double arcStart = t_el.startStation + t_el.spiralLen;
      const double arcEnd = arcStart + t_el.length;
      if (s < arcStart || s > arcEnd) {
        const bool entry = s < arcStart;
        double along = kNullValue;
        double across = kNullValue;
        // The result is not tested, because 0 also comes back for a point before the TS or past
        // the ST, with usable values: 5 before the TS gives -5. A search that fails leaves both
        // values null.
        spiral_distAlongAndOff(entry ? 1 : 0, p, &along, &across);
        // Without a converged spiral position the point has no station on this element.
        if (defined(along) && defined(across)) {
          // Distances on the exit spiral count from the CS, hence arcEnd as their base.
          s = along + (entry ? t_el.startStation : arcEnd);
          o = across;
        } else {
          s = o = kNullValue;
        }
      }
    }
  }
  if (station) *station = s;
  if (offset) *offset = o;
  return 1;
}

double stacalc_endStation() { return t_el.endStation; }
double stacalc_getEndStation() { return t_el.endStation; }
double stacalc_getRadius() { return t_el.radius; }
int stacalc_getDir() { return t_el.direction; }
double stacalc_getArclen() { return t_el.length; }
double stacalc_getSpirallen() { return t_el.spiralLen; }
double stacalc_getTotallen() { return 2.0 * t_el.spiralLen + t_el.length; }
int stacalc_getType() { return t_el.type; }

void d2sta(double station, wchar_t* out, int outSize) {
  if (!out || outSize <= 0) return;
  if (!defined(station)) {
    out[0] = L'\0';
    return;
  }
  // Also keeps zero out of the division that finds the sign.
  if (std::fabs(station) < 0.001) {
    crds_copyText(out, L"0+00.00", outSize);
    return;
  }
  const double sign = std::floor(station / std::fabs(station) + 0.1);
  const double a = std::fabs(station);
  long hundreds = static_cast<long>(std::floor(a / 100.0));
  int units = static_cast<int>(std::floor(a) - 100.0 * hundreds);
  int cents = static_cast<int>((a - std::floor(a) + 0.005) / 0.01);
  // Rounding can reach 100 cents, which carries upwards: 1199.996 comes out as 12+00.00, not
  // 11+99.100.
  if (cents > 99) {
    cents = 0;
    if (++units >= 100) {
      units = 0;
      ++hundreds;
    }
  }
  wchar_t buf[64];
  // The minus sign is written separately because the hundreds may be 0: -50 gives -0+50.00.
  std::swprintf(buf, 64, sign < 0.0 ? L"-%ld+%02d.%02d" : L"%ld+%02d.%02d", hundreds, units, cents);
  crds_copyText(out, buf, outSize);
}
