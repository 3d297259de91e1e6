#include "tools/calc/DCalc.h"

#include <cmath>

#include "tools/calc/CalcModes.h"

namespace {
// The factor that divides computed distances and multiplies laid-out legs: 1 unless in use.
double scaleFactorOf(const CalcModes& m) { return (m.scaleInUse && m.scaleFactor >= 0.001) ? m.scaleFactor : 1.0; }
}  // namespace

void cogoCalc_setScaleFactor(double* factor) {
  if (!factor) return;
  if (*factor < 0.001) *factor = 1.0;
  calc_changeModes([](CalcModes& m, double v) { m.scaleFactor = v; }, *factor);
}

double cogoCalc_getScaleFactor() { return scaleFactorOf(calc_modes()); }

void dcalc_applyScaleFactor(int inUse) {
  calc_changeModes([](CalcModes& m, double v) { m.scaleInUse = v != 0.0 ? 1 : 0; }, inUse ? 1.0 : 0.0);
}

// Grid distance over the scale factor gives the ground distance (plane surveying's inverse).
double dist(const PNT* p, const PNT* q) {
  if (!p || !q) return 0.0;
  const double dE = p->E - q->E;
  const double dN = p->N - q->N;
  return std::sqrt(dE * dE + dN * dN) / cogoCalc_getScaleFactor();
}

double r2d(const double* radians) { return radians ? *radians / kCalcPi * 180.0 : 0.0; }

// Quadrant rule of the inverse: atan(dE/dN) placed by the signs of dE and dN.
double azm(const PNT* p, const PNT* q) {
  if (!p || !q) return 0.0;
  const double dE = q->E - p->E;
  const double dN = q->N - p->N;
  double a;
  if (dN == 0.0) {
    if (dE > 0.0) a = 90.0;
    else if (dE < 0.0) a = -90.0;
    else return 0.0;
  } else {
    const double t = std::atan(dE / dN);
    a = r2d(&t);
  }
  if (dN < 0.0) a += 180.0;
  else if (dE < 0.0) a += 360.0;
  return a;
}

int cogoCalc_samePnts(const PNT* p, const PNT* q) {
  if (!p || !q) return 0;
  if (!crds_xyDefined(p)) return -1;
  if (!crds_xyDefined(q)) return -2;
  return dist(p, q) < 0.00005 ? 1 : 0;
}

double shrtang(const PNT* a, const PNT* b, const PNT* c) {
  if (!a || !b || !c) return 0.0;
  const CalcModesScope modes;
  if (cogoCalc_samePnts(a, b) == 1 || cogoCalc_samePnts(b, c) == 1) return kNullValue;
  double t = azm(b, c) - azm(b, a);
  if (t <= -180.0) t += 360.0;
  else if (t >= 180.0) t -= 360.0;
  return t;
}

double normang(double a) {
  if (!defined(a)) return a;
  // Subtracting whole turns from a value below 1e8 is exact, so fmod gives what repeated
  // subtraction of 360 gives, without the loop.
  if (a >= 360.0) a = std::fmod(a, 360.0);
  if (a < 0.0) {
    a = std::fmod(a, 360.0);
    a = (a < 0.0) ? a + 360.0 : 0.0;
  }
  return a;
}

double difazm(double a, double b) {
  if (!defined(a) || !defined(b)) return kNullValue;
  double d = b - a;
  while (d < -180.0) d += 360.0;
  while (d > 180.0) d -= 360.0;
  if (std::fabs(std::fabs(d) - 180.0) < 0.0001) d = 180.0;
  return d;
}

double rvrs_azm(const double* a) {
  if (!a) return kNullValue;
  if (!defined(*a)) return *a;
  return *a < 180.0 ? *a + 180.0 : *a - 180.0;
}

// Forward computation (polar to rectangular): dN = d cos(a), dE = d sin(a).
int dcalc_trav(const PNT* p, double azimuth, double distance, PNT* r) {
  if (!p || !r) return 0;
  const double rad = normang(azimuth) * kCalcDegToRad;
  const double f = cogoCalc_getScaleFactor();
  double dN = std::cos(rad) * distance;
  double dE = std::sin(rad) * distance;
  if (f != 1.0) {
    dN *= f;
    dE *= f;
  }
  const double e = p->E + dE;
  const double n = p->N + dN;
  const double z = p->Z;
  r->E = e;
  r->N = n;
  if (defined(z)) r->Z = z;
  return 1;
}

void trav(const PNT* p, const double* azimuth, const double* distance, PNT* r) {
  if (!r) return;
  if (azimuth && distance) {
    dcalc_trav(p, *azimuth, *distance, r);
    return;
  }
  CgPoint* owner = r->owner;
  crds_initPnt(r);
  r->owner = owner;
}

void stacalc_lineDistOff(const PNT* a, const PNT* b, const PNT* p, double* along, double* offset) {
  const double delta = (azm(a, p) - azm(a, b)) * kCalcDegToRad;
  const double d = dist(a, p);
  if (along) *along = std::cos(delta) * d;
  if (offset) *offset = std::sin(delta) * d;
}

void stacalc_lineXYZ(double along, double offset, const PNT* a, const PNT* b, PNT* r) {
  if (!a || !r) return;
  double az = azm(a, b);
  if (along < 0.0) az += 180.0;
  double turn;
  if (along != 0.0) {
    turn = std::atan(offset / along) / kCalcDegToRad;
  } else {
    turn = offset > 0.0 ? 90.0 : -90.0;
  }
  const double direction = az + turn;
  const double distance = std::sqrt(along * along + offset * offset);
  trav(a, &direction, &distance, r);
}
