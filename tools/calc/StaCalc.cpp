#include "tools/calc/StaCalc.h"

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <initializer_list>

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
  double length = 0.0;
  double spiralLen = 0.0;
  double endStation = 0.0;
  int direction = 1;
};
Element g_el;

void copyOrInit(PNT* dst, const PNT* src) {
  if (src) *dst = *src;
  else crds_initPnt(dst);
}

// Linear interpolation of elevation over a stretch of length span, at s from its start.
double interpolateZ(double z1, double z2, double s, double span) {
  if (std::fabs(s) < 0.0001) return z1;
  if (std::fabs(s - span) < 0.0001) return z2;
  // Interpolating towards an undefined end would give a bogus "defined" elevation.
  if (!defined(z1) || !defined(z2)) return kNullValue;
  if (std::fabs(span) < 0.0001) return s <= 0.0 ? z1 : z2;
  return z1 + (z2 - z1) * s / span;
}

double arcAngleStation(const PNT* p) {
  const PNT& a = g_el.type == 3 ? g_el.sc : g_el.start;
  double angle = normang(azm(&g_el.centre, p) - azm(&g_el.centre, &a));
  if (g_el.direction < 0) angle = 360.0 - angle;
  if (g_el.type == 3 && g_el.radius > 0.0) {
    // The angle runs 0..360 from the SC, so a point on the entry spiral (just short of the
    // SC) would read as nearly a full turn on. Angles in the part of the circle that the arc
    // does not cover are split between "before the SC" and "beyond the CS" by the nearer end.
    const double span = g_el.length / g_el.radius / kCalcDegToRad;
    if (angle > span + (360.0 - span) / 2.0) angle -= 360.0;
  }
  return g_el.startStation + g_el.spiralLen + angle * kCalcDegToRad * g_el.radius;
}

void lineStaOff(const PNT* p, double* station, double* offset) {
  const double delta = (azm(&g_el.start, p) - azm(&g_el.start, &g_el.end)) * kCalcDegToRad;
  const double d = dist(&g_el.start, p);
  *station = g_el.startStation + std::cos(delta) * d;
  *offset = std::sin(delta) * d;
}

void arcStaOff(const PNT* p, double* station, double* offset) {
  const PNT& a = g_el.type == 3 ? g_el.sc : g_el.start;
  const PNT& b = g_el.type == 3 ? g_el.cs : g_el.end;
  if (cogoCalc_samePnts(p, &g_el.centre) == 1) {
    *station = g_el.startStation + g_el.spiralLen;
    *offset = g_el.direction * g_el.radius;
  } else if (cogoCalc_samePnts(p, &a) == 1) {
    *station = g_el.startStation + g_el.spiralLen;
    *offset = 0.0;
  } else if (cogoCalc_samePnts(p, &b) == 1) {
    *station = g_el.startStation + g_el.spiralLen + g_el.length;
    *offset = 0.0;
  } else {
    *station = arcAngleStation(p);
    *offset = g_el.direction * (g_el.radius - dist(p, &g_el.centre));
  }
}

// Points on the circle: polar from the centre, the radius shortened by offsets towards it.
int arcXY(double station, double offset, PNT* out) {
  const PNT& a = g_el.type == 3 ? g_el.sc : g_el.start;
  const PNT& b = g_el.type == 3 ? g_el.cs : g_el.end;
  if (g_el.radius == 0.0) {
    out->E = a.E;
    out->N = a.N;
    out->Z = a.Z;
    return 1;
  }
  const double fromArcStart = station - g_el.startStation - g_el.spiralLen;
  const double theta = g_el.direction * (fromArcStart / g_el.radius) / kCalcDegToRad;
  const double direction = azm(&g_el.centre, &a) + theta;
  const double distance = g_el.radius - g_el.direction * offset;
  PNT r = *out;
  trav(&g_el.centre, &direction, &distance, &r);
  if (!std::isfinite(r.E) || !std::isfinite(r.N)) return 0;
  out->E = r.E;
  out->N = r.N;
  if (g_el.hasPoc) {
    if (station < g_el.pocStation) {
      out->Z =
          interpolateZ(g_el.start.Z, g_el.poc.Z, fromArcStart, g_el.pocStation - g_el.startStation - g_el.spiralLen);
    } else {
      out->Z = interpolateZ(g_el.poc.Z, g_el.end.Z, station - g_el.pocStation, g_el.endStation - g_el.pocStation);
    }
  } else {
    out->Z = interpolateZ(a.Z, b.Z, fromArcStart, g_el.length);
  }
  return 1;
}

int lineXY(double station, double offset, PNT* out) {
  const double d = station - g_el.startStation;
  double a = azm(&g_el.start, &g_el.end);
  if (d < 0.0) a += 180.0;
  double u;
  if (d != 0.0) u = std::atan(offset / d) / kCalcDegToRad;
  else u = offset > 0.0 ? 90.0 : -90.0;
  const double direction = a + u;
  const double distance = std::sqrt(d * d + offset * offset);
  PNT r = *out;
  trav(&g_el.start, &direction, &distance, &r);
  if (!std::isfinite(r.E) || !std::isfinite(r.N)) return 0;
  out->E = r.E;
  out->N = r.N;
  if (g_el.hasPoc) {
    if (station < g_el.pocStation) {
      out->Z = interpolateZ(g_el.start.Z, g_el.poc.Z, d, g_el.pocStation - g_el.startStation);
    } else {
      out->Z = interpolateZ(g_el.poc.Z, g_el.end.Z, station - g_el.pocStation, g_el.endStation - g_el.pocStation);
    }
  } else {
    out->Z = interpolateZ(g_el.start.Z, g_el.end.Z, d, stacalc_getTotallen());
  }
  return 1;
}

}  // namespace

int stacalc_initWithPnts(int type, int longArc, double startStation, const PNT* start, const PNT* sc,
                         const PNT* centreOrPoc, const PNT* cs, const PNT* end) {
  g_el.usable = false;
  g_el.type = type;
  g_el.longArc = longArc;
  g_el.startStation = startStation;
  copyOrInit(&g_el.start, start);
  copyOrInit(&g_el.sc, sc);
  copyOrInit(&g_el.centre, centreOrPoc);
  copyOrInit(&g_el.cs, cs);
  copyOrInit(&g_el.end, end);
  crds_initPnt(&g_el.poc);
  g_el.hasPoc = false;
  g_el.pocStation = kNullValue;
  if (!start || !end) return 0;

  switch (type) {
    case 0:
      g_el.length = dist(start, end);
      g_el.spiralLen = 0.0;
      g_el.radius = kNullValue;
      g_el.direction = 1;
      break;
    case 1: {
      if (!centreOrPoc) return 0;
      g_el.radius = dist(start, centreOrPoc);
      g_el.length = std::fabs(longArc == 1 ? arc_longLen(start, centreOrPoc, end) : arc_len(start, centreOrPoc, end));
      g_el.spiralLen = 0.0;
      const int dir = crvdir(start, centreOrPoc, end);
      if (dir == 0) g_el.direction = longArc == 1 ? -1 : 1;
      else g_el.direction = longArc == 1 ? -dir : dir;
      break;
    }
    case 2: {
      if (!centreOrPoc) return 0;
      g_el.poc = *centreOrPoc;
      g_el.hasPoc = true;
      g_el.spiralLen = 0.0;
      PNT centre;
      crds_initPnt(&centre);
      double radius = 0.0;
      double length = 0.0;
      int dir = 1;
      int large = 0;
      if (tsc3ptc_calc3PntCurve(0, start, centreOrPoc, end, &centre) &&
          c3ptc_getCurveInfo(&radius, &length, &dir, &large)) {
        g_el.centre = centre;
        g_el.radius = radius;
        g_el.length = length;
        g_el.direction = dir;
        g_el.longArc = large;
        g_el.type = 1;
        g_el.pocStation = arcAngleStation(centreOrPoc);
      } else {
        crds_initPnt(&g_el.centre);
        g_el.length = dist(start, end);
        g_el.direction = 1;
        g_el.type = 0;
        g_el.radius = kNullValue;
        double offset = 0.0;
        lineStaOff(centreOrPoc, &g_el.pocStation, &offset);
      }
      break;
    }
    case 3: {
      if (!sc || !centreOrPoc || !cs) return 0;
      if (!spiral_calcFromPnts(start, sc, centreOrPoc, cs, end)) return 0;
      double spiralLen = 0.0;
      double arcLen = 0.0;
      spiral_getLengths(&spiralLen, &arcLen);
      g_el.spiralLen = spiralLen;
      g_el.length = arcLen;
      g_el.radius = dist(sc, centreOrPoc);
      g_el.direction = crvdir(sc, centreOrPoc, cs);
      break;
    }
    default: return 0;
  }
  g_el.endStation = g_el.startStation + g_el.length + 2.0 * g_el.spiralLen;
  g_el.usable = true;
  return 1;
}

void stacalc_initPrevNext(const PNT* previous, const PNT* next) {
  copyOrInit(&g_el.previous, previous);
  copyOrInit(&g_el.next, next);
}

int stacalc_xy(double station, double offset, PNT* out) {
  if (!g_el.usable || !out) return 0;
  if (g_el.type == 0) return lineXY(station, offset, out);
  if (g_el.type == 1) return arcXY(station, offset, out);
  const double d = station - g_el.startStation;
  const double ls = g_el.spiralLen;
  if (d < ls - 0.00001) {
    if (!spiral_pntAlong(1, d, offset, out)) return 0;
    out->Z = interpolateZ(g_el.start.Z, g_el.sc.Z, d, ls);
    return 1;
  }
  if (d < ls + g_el.length - 0.0000001) return arcXY(station, offset, out);
  const double fromCs = d - ls - g_el.length;
  if (!spiral_pntAlong(0, fromCs, offset, out)) return 0;
  out->Z = interpolateZ(g_el.cs.Z, g_el.end.Z, fromCs, ls);
  return 1;
}

int stacalc_staoff(const PNT* p, double* station, double* offset) {
  if (!g_el.usable || !p) return 0;
  double s = kNullValue;
  double o = kNullValue;
  if (g_el.type == 0) {
    lineStaOff(p, &s, &o);
  } else {
    arcStaOff(p, &s, &o);
    if (g_el.type == 3) {
      const double arcStart = g_el.startStation + g_el.spiralLen;
      const double arcEnd = arcStart + g_el.length;
      if (s < arcStart || s > arcEnd) {
        const bool entry = s < arcStart;
        double along = kNullValue;
        double across = kNullValue;
        spiral_distAlongAndOff(entry ? 1 : 0, p, &along, &across);
        // Without a converged spiral position the point has no station on this element.
        if (defined(along) && defined(across)) {
          s = along + (entry ? g_el.startStation : arcEnd);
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

double stacalc_endStation() { return g_el.endStation; }
double stacalc_getEndStation() { return g_el.endStation; }
double stacalc_getRadius() { return g_el.radius; }
int stacalc_getDir() { return g_el.direction; }
double stacalc_getArclen() { return g_el.length; }
double stacalc_getSpirallen() { return g_el.spiralLen; }
double stacalc_getTotallen() { return 2.0 * g_el.spiralLen + g_el.length; }
int stacalc_getType() { return g_el.type; }

void d2sta(double station, wchar_t* out, int outSize) {
  if (!out || outSize <= 0) return;
  if (!defined(station)) {
    out[0] = L'\0';
    return;
  }
  if (std::fabs(station) < 0.001) {
    crds_copyText(out, L"0+00.00", outSize);
    return;
  }
  const double sign = std::floor(station / std::fabs(station) + 0.1);
  const double a = std::fabs(station);
  long hundreds = static_cast<long>(std::floor(a / 100.0));
  int units = static_cast<int>(std::floor(a) - 100.0 * hundreds);
  int cents = static_cast<int>((a - std::floor(a) + 0.005) / 0.01);
  if (cents > 99) {
    cents = 0;
    if (++units >= 100) {
      units = 0;
      ++hundreds;
    }
  }
  wchar_t buf[64];
  std::swprintf(buf, 64, sign < 0.0 ? L"-%ld+%02d.%02d" : L"%ld+%02d.%02d", hundreds, units, cents);
  crds_copyText(out, buf, outSize);
}
