#include "tools/calc/TsCalc.h"

#include <cmath>
#include <cstring>

#include "tools/calc/CalcModes.h"
#include "tools/calc/DCalc.h"

namespace {

struct SightAngles {
  double a;  // elevation angle of the line of sight, corrected
  double b;  // its complement, corrected
  double c;  // curvature and refraction angle
};

// Curvature and refraction as an angle at the instrument: c = asin((H/2)/Re), the line of
// sight raised by a refraction coefficient of 0.14 (0.86 c) (Ghilani & Wolf, Elementary
// Surveying, on curvature and refraction in trigonometric levelling).
SightAngles sightAngles(double horizontal, double zenith) {
  double c = 0.0;
  const CalcModes& modes = calc_modes();  // under the caller's scope
  if (modes.curvatureCorrection) {
    const double earthRadius = modes.distUnits == 2 ? 6370000.0 : 20906000.0;
    c = std::asin((horizontal / 2.0) / earthRadius) / kCalcDegToRad;
  }
  const double a = (90.0 - zenith) + 0.86 * c;
  return {a, (90.0 - a) - c, c};
}

}  // namespace

void tscalc_setCurvatureCorrection(int on) {
  calc_changeModes([](CalcModes& m, double v) { m.curvatureCorrection = v != 0.0 ? 1 : 0; }, on ? 1.0 : 0.0);
}
int tscalc_getCurvatureCorrection() { return calc_modes().curvatureCorrection; }

void svstate_init(TSC_STAT* state) {
  if (!state) return;
  std::memset(static_cast<void*>(state), 0, sizeof(TSC_STAT));
  state->ScaleFactor = 1.0;
}

// Reduction of a sight by the sine rule in the triangle instrument-target-plumb line;
// with no correction V = S cos z and H = |S sin z|.
void tscalc_VHfromZS(double* v, double* h, double zenith, double slopeDist) {
  if (!v && !h) return;
  const CalcModesScope modes;
  double vv = 0.0;
  double hh = 0.0;
  if (std::fabs(slopeDist) >= 0.0001) {
    const double estimate = std::sin(zenith * kCalcDegToRad) * slopeDist;
    const SightAngles s = sightAngles(estimate, zenith);
    const double denominator = std::sin((90.0 + s.c) * kCalcDegToRad);
    vv = slopeDist * std::sin(s.a * kCalcDegToRad) / denominator;
    hh = std::fabs(slopeDist * std::sin(s.b * kCalcDegToRad) / denominator);
  }
  if (v) *v = vv;
  if (h) *h = hh;
}

void tscalc_zenithAndSlopeFromHV(double* slopeDist, double* zenith, double h, double v) {
  const CalcModesScope modes;
  double s = 0.0;
  double z = 90.0;
  if (std::fabs(h) >= 0.001) {
    z = 90.0 + std::atan(-v / h) / kCalcDegToRad;
    for (int pass = 0; pass < 200; ++pass) {
      const SightAngles a = sightAngles(h, z);
      s = h * std::sin((90.0 + a.c) * kCalcDegToRad) / std::sin(a.b * kCalcDegToRad);
      double v1 = 0.0;
      double h1 = 0.0;
      tscalc_VHfromZS(&v1, &h1, z, s);
      if (std::fabs(v1 - v) < 0.000001 && std::fabs(h1 - h) < 0.0000001) break;
      z += std::atan((v1 - v) / h) / kCalcDegToRad;
    }
  }
  if (slopeDist) *slopeDist = s;
  if (zenith) *zenith = z;
}

void tscalc_corrShot(TSObservation* target, const TSObservation* source) {
  if (!target || !source) return;
  const CalcModesScope modes;
  *target = *source;
  if (!calc_modes().curvatureCorrection || std::fabs(source->SlopeDist) < 0.005) return;
  double v = 0.0;
  double h = 0.0;
  tscalc_VHfromZS(&v, &h, source->Zenith, source->SlopeDist);
  target->SlopeDist = std::sqrt(h * h + v * v);
  target->Zenith = (h == 0.0) ? 90.0 : 90.0 - std::atan(v / h) / kCalcDegToRad;
}

double hdist(const TSObservation* obs) {
  if (!obs) return 0.0;
  double h = 0.0;
  tscalc_VHfromZS(nullptr, &h, obs->Zenith, obs->SlopeDist);
  return h;
}

double vdist(const TSObservation* obs) {
  if (!obs) return 0.0;
  double v = 0.0;
  tscalc_VHfromZS(&v, nullptr, obs->Zenith, obs->SlopeDist);
  return v;
}

int calc_pt(const TSObservation* obs, double backAzimuth, double backsightReading, const PNT* occupied,
            double instrumentHeight, PNT* result) {
  if (!obs || !occupied || !result) return 0;
  const CalcModesScope modes;
  double v = 0.0;
  double h = 0.0;
  tscalc_VHfromZS(&v, &h, obs->Zenith, obs->SlopeDist);
  double a = normang(rvrs_azm(&backAzimuth) - backsightReading + obs->HorizAngle);
  if (obs->Zenith > 180.0) a = rvrs_azm(&a);
  trav(occupied, &a, &h, result);
  // An elevation built on an undefined one would pass for defined (-99999999 + 1.5 is
  // "defined"), so the result is undefined unless every term is.
  if (defined(occupied->Z) && defined(instrumentHeight) && defined(obs->TargetHeight)) {
    result->Z = occupied->Z + instrumentHeight + v - obs->TargetHeight;
  } else {
    result->Z = kNullValue;
  }
  return 1;
}

void shotcalc_shotToPnt(TSObservation* result, double backsightReading, double backsightAzimuth, const PNT* occupied,
                        double instrumentHeight, double targetHeight, const PNT* target) {
  if (!result || !occupied || !target) return;
  const CalcModesScope modes;
  const double turn = difazm(backsightAzimuth, azm(occupied, target));
  result->HorizAngle = (defined(turn) && defined(backsightReading)) ? normang(backsightReading + turn) : kNullValue;
  const double h = dist(occupied, target);
  if (defined(occupied->Z) && defined(target->Z) && defined(instrumentHeight) && defined(targetHeight) && h > 0.0001) {
    const double dz = (target->Z - occupied->Z) + targetHeight - instrumentHeight;
    result->Zenith = 90.0 - std::atan(dz / h) / kCalcDegToRad;
    result->SlopeDist = h / std::sin(result->Zenith * kCalcDegToRad);
  } else {
    result->Zenith = 90.0;
    result->SlopeDist = h;
  }
  // The instrument record keeps target heights in single precision.
  result->TargetHeight = defined(targetHeight) ? static_cast<double>(static_cast<float>(targetHeight)) : kNullValue;
}

// Arc length = central angle (radians) x radius.
double arc_len(const PNT* p, const PNT* centre, const PNT* q) {
  const CalcModesScope modes;
  const double t = shrtang(p, centre, q);
  if (!defined(t)) return 0.0;
  return t * kCalcDegToRad * dist(p, centre);
}

double arc_longLen(const PNT* p, const PNT* centre, const PNT* q) {
  const CalcModesScope modes;
  const double t = shrtang(p, centre, q);
  if (!defined(t)) return 0.0;
  const double r = t * kCalcDegToRad;
  const double radius = dist(p, centre);
  return r < 0.0 ? (r + kCalcTwoPi) * radius : (r - kCalcTwoPi) * radius;
}

int crvdir(const PNT* a, const PNT* b, const PNT* c) {
  const double t = shrtang(a, b, c);
  if (std::fabs(std::fabs(t) - 180.0) < 0.0000001) return 0;
  // Coincident points give the undefined angle, which counts as a left turn; callers of
  // the arc and spiral set-ups rely on a non-zero answer there.
  if (t > 0.0) return 1;
  if (t < 0.0) return -1;
  return 0;
}

int dblsAreClose(double a, double b, double tolerance) { return std::fabs(a - b) < tolerance ? 1 : 0; }
int realClose(double a, double b) { return dblsAreClose(a, b, 0.0001); }
int prettyClose(double a, double b) { return dblsAreClose(a, b, 0.005); }
