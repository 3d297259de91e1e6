#include "tools/calc/Intersect.h"

#include <cmath>

#include "tools/calc/CalcModes.h"
#include "tools/calc/DCalc.h"

namespace {

void placeAlong(const PNT* start, double azimuth, double distance, PNT* out) {
  out->E = start->E + std::sin(azimuth * kCalcDegToRad) * distance;
  out->N = start->N + std::cos(azimuth * kCalcDegToRad) * distance;
}

double foldAngle(double a) { return a > 180.0 ? 360.0 - a : a; }

// Direction-direction intersection by the sine rule in the triangle P1, P2, X.
int azimuthAzimuth(const PNT* p1, PNT* r1, double a1, double a2, double az, double d) {
  const double between = std::fabs(normang(a1 - a2));
  // normang leaves a hair below 360 for a1 just below a2: parallel too.
  if (between < 1e-7 || std::fabs(between - 180.0) < 1e-7 || std::fabs(between - 360.0) < 1e-7) return 0;

  const double back = rvrs_azm(&az);
  double c1 = a1;
  double sinB = 0.0;
  double sinC = 0.0;
  bool reversed1 = false;
  for (int choice = 0; choice < 4; ++choice) {
    const bool rev1 = choice == 1 || choice == 3;
    const bool rev2 = choice == 2 || choice == 3;
    const double x1 = rev1 ? a1 - 180.0 : a1;
    const double x2 = rev2 ? a2 - 180.0 : a2;
    const double angA = foldAngle(normang(az - x1));
    const double angB = foldAngle(normang(x2 - back));
    const double angC = foldAngle(normang(x1 - x2));
    c1 = x1;
    reversed1 = rev1;
    sinB = std::sin(angB * kCalcDegToRad);
    sinC = std::sin(angC * kCalcDegToRad);
    if (std::fabs(angA + angB + angC - 180.0) <= 0.0001) break;
  }
  if (sinC == 0.0) return 0;
  const double along = d * sinB / sinC;
  if (!std::isfinite(along)) return 0;
  const double direction = reversed1 ? normang(c1) : c1;
  trav(p1, &direction, &along, r1);
  return 1;
}

// Direction-distance intersection: the line from the start cut by the circle about the
// other point (cosine rule on the base line).
int azimuthDistance(const PNT* start, double azimuth, double baseAzimuth, double radius, double base, double scale,
                    PNT* r1, PNT* r2) {
  const double phi = std::acos(std::cos((azimuth - baseAzimuth) * kCalcDegToRad)) / kCalcDegToRad;
  const double r = radius * scale;
  const double across = base * std::sin(phi * kCalcDegToRad);
  const double q = r * r - across * across;
  if (!(q >= 0.0)) return 0;
  const double foot = base * std::cos(phi * kCalcDegToRad);
  placeAlong(start, azimuth, foot + std::sqrt(q), r1);
  placeAlong(start, azimuth, foot - std::sqrt(q), r2);
  return 2;
}

}  // namespace

int intersect(const PNT* p1, const PNT* p2, int type, PNT* r1, PNT* r2, double first, double second) {
  const CalcModesScope modes;
  if (!p1 || !p2 || !r1 || !r2) return 0;
  r1->E = r1->N = r1->Z = kNullValue;
  r2->E = r2->N = r2->Z = kNullValue;
  if (!crds_xyDefined(p1) || !crds_xyDefined(p2)) return 0;

  const double az = azm(p1, p2);
  const double d = dist(p1, p2);
  const double s = cogoCalc_getScaleFactor();
  const double b = d * s;

  int result = 0;
  switch (type) {
    case 1:
      if (!defined(first) || !defined(second)) return 0;
      if (cogoCalc_samePnts(p1, p2) == 1) {
        *r1 = *p1;
        return 1;
      }
      result = azimuthAzimuth(p1, r1, first, second, az, d);
      break;
    case 2:
      if (!defined(first) || !defined(second)) return 0;
      result = azimuthDistance(p1, first, az, second, b, s, r1, r2);
      break;
    case 4:
      if (!defined(first) || !defined(second)) return 0;
      result = azimuthDistance(p2, second, normang(az + 180.0), first, b, s, r1, r2);
      break;
    case 3: {
      // Two circles: the angle at P1 by the cosine rule.
      if (!defined(first) || !defined(second)) return 0;
      if (cogoCalc_samePnts(p1, p2) == 1) return 0;
      const double q1 = first * s;
      const double q2 = second * s;
      const double c = (b * b + q1 * q1 - q2 * q2) / (2.0 * b * q1);
      if (!(std::fabs(c) <= 1.0)) return 0;  // also a zero radius about P1 (0/0)
      const double alpha = std::acos(c) / kCalcDegToRad;
      placeAlong(p1, az + alpha, q1, r1);
      placeAlong(p1, az - alpha, q1, r2);
      result = 2;
      break;
    }
    case 5: {
      // Tangents from P2 to the circle about P1: sin(beta) = radius / distance.
      if (!defined(first)) return 0;
      const double d2 = dist(p2, p1);
      if (first > d2 || d2 < 0.00005) return 0;
      const double ab = azm(p2, p1);
      const double beta = std::asin(first / d2);
      const double tangent = std::cos(beta) * d2;
      const double betaDeg = beta / kCalcDegToRad;
      const double a2 = normang(ab - betaDeg);
      const double a1 = normang(ab + betaDeg);
      trav(p2, &a2, &tangent, r2);
      trav(p2, &a1, &tangent, r1);
      result = 2;
      break;
    }
    default:
      // An unknown kind of intersection has no solution to report.
      return 0;
  }
  if (result == 0) return 0;
  r1->Z = 0.0;
  r2->Z = 0.0;
  crds_copyText(r1->code, L"Inter Pt", 66);
  crds_copyText(r2->code, L"Inter Pt", 66);
  return result;
}

int intersect_offx(PNT* r, const PNT* p1, double az1, double off1, const PNT* p2, double az2, double off2) {
  const CalcModesScope modes;
  if (!r || !crds_xyDefined(p1) || !crds_xyDefined(p2)) return 0;
  if (!defined(az1) || !defined(az2)) return 0;
  if (!defined(off1)) off1 = 0.0;
  if (!defined(off2)) off2 = 0.0;
  PNT q1 = *p1;
  PNT q2 = *p2;
  dcalc_trav(p1, az1 + 90.0, off1, &q1);
  dcalc_trav(p2, az2 + 90.0, off2, &q2);
  wchar_t code[66];
  crds_copyText(code, r->code, 66);
  PNT scratch;
  crds_initPnt(&scratch);
  const int result = intersect(&q1, &q2, 1, r, &scratch, az1, az2);
  if (code[0]) crds_copyText(r->code, code, 66);
  return result;
}
