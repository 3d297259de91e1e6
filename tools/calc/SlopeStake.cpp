#include "tools/calc/SlopeStake.h"

#include <cmath>

#include "tools/calc/CalcModes.h"
#include "tools/calc/DCalc.h"
#include "tools/calc/Intersect.h"

namespace {

struct SlopeState {
  SlopeState() {
    crds_initPnt(&hinge);
    crds_initPnt(&lastShot);
    crds_initPnt(&catchPnt);
  }
  PNT hinge;
  PNT lastShot;
  PNT catchPnt;
  int side = 0;
  int active = 0;
  double azimuth = 0.0;
  double cutSlope = 0.0;
  double fillSlope = 0.0;
  int usingCut = 0;
};
thread_local SlopeState t_slope;  // the calling thread's own

// A point of the vertical section: x along the section (signed by the side), y elevation.
PNT sectionPoint(double x, double y) {
  PNT p;
  crds_initPnt(&p);
  p.E = x;
  p.N = y;
  return p;
}

// Crossing of two lines of the section plane; E undefined when they are parallel.
PNT crossing(const PNT& a, double dirA, const PNT& b, double dirB) {
  PNT r1;
  PNT r2;
  crds_initPnt(&r1);
  crds_initPnt(&r2);
  if (intersect(&a, &b, 1, &r1, &r2, dirA, dirB) != 1) r1.E = r1.N = kNullValue;
  return r1;
}

void placeCatch(double offset, double z) {
  const double along = std::fabs(offset);
  PNT c = t_slope.catchPnt;
  trav(&t_slope.hinge, &t_slope.azimuth, &along, &c);
  t_slope.catchPnt.E = c.E;
  t_slope.catchPnt.N = c.N;
  t_slope.catchPnt.Z = z;
}

// The ground line through the last two shots (level when they stand at one offset) cut
// with the cut and the fill line from the hinge; the cut wins whenever it lies outwards.
int computeCatch(const PNT* shot) {
  if (!defined(t_slope.hinge.E) || !shot || !defined(shot->E)) return 0;
  // Elevations are the other half of every section point; without them there is no slope
  // to meet.
  if (!defined(t_slope.hinge.Z) || !defined(shot->Z)) return 0;
  if (!defined(t_slope.lastShot.E) || !defined(t_slope.lastShot.Z)) t_slope.lastShot = *shot;
  const double side = t_slope.side;
  const PNT h = sectionPoint(0.0, t_slope.hinge.Z);
  const PNT l = sectionPoint(side * dist(&t_slope.lastShot, &t_slope.hinge), t_slope.lastShot.Z);
  const PNT p = sectionPoint(side * dist(shot, &t_slope.hinge), shot->Z);

  const double ac = std::atan(t_slope.cutSlope) / kCalcDegToRad;
  const double af = std::atan(t_slope.fillSlope) / kCalcDegToRad;
  const double cutDir = side < 0 ? 270.0 + ac : 90.0 - ac;
  const double fillDir = side < 0 ? 270.0 - af : 90.0 + af;
  const double ground = std::fabs(l.E - p.E) < 0.01 ? (side > 0 ? 90.0 : 270.0) : azm(&l, &p);

  const PNT xc = crossing(l, ground, h, cutDir);
  const PNT xf = crossing(l, ground, h, fillDir);
  if (defined(xc.E) && xc.E * side > 0.0) {
    placeCatch(xc.E, xc.N);
    t_slope.usingCut = 1;
    return 1;
  }
  if (defined(xf.E) && xf.E * side > 0.0) {
    placeCatch(xf.E, xf.N);
    t_slope.usingCut = 0;
    return 1;
  }
  crds_initPnt(&t_slope.catchPnt);
  return 0;
}

}  // namespace

int slopestk_activate(int side, const PNT* hinge, double sectionAzimuth, double cutSlope, double fillSlope) {
  const CalcModesScope modes;
  if (side == 0 || !hinge) return 0;
  if (!crds_xyDefined(&t_slope.hinge) || dist(hinge, &t_slope.hinge) > 0.1) crds_initPnt(&t_slope.lastShot);
  t_slope.hinge = *hinge;
  t_slope.side = side;
  t_slope.azimuth = sectionAzimuth;
  t_slope.cutSlope = cutSlope;
  t_slope.fillSlope = fillSlope;
  t_slope.active = 1;
  const PNT previous = t_slope.catchPnt;
  const int found = computeCatch(&previous);
  if (!found) t_slope.catchPnt.E = kNullValue;
  return found;
}

int slopestk_pnt(const PNT* shot) {
  const CalcModesScope modes;
  if (!shot) return 0;
  double tolerance = 0.25;
  crds_convDistUnits(2, &tolerance);
  if (crds_xyDefined(&t_slope.lastShot) && dist(&t_slope.lastShot, shot) < tolerance) return 1;
  if (!t_slope.active) return 0;
  const int found = computeCatch(shot);
  t_slope.lastShot = *shot;
  return found;
}

int slopestk_getCalcdCatchPnt(PNT* out) {
  if (!t_slope.active || !defined(t_slope.catchPnt.E)) return 0;
  if (out) {
    out->E = t_slope.catchPnt.E;
    out->N = t_slope.catchPnt.N;
    out->Z = t_slope.catchPnt.Z;
  }
  return 1;
}

int slopestk_getUsingCutSlope() { return t_slope.usingCut; }

double slopestk_getCutFillToSlope(const PNT* shot) {
  const CalcModesScope modes;
  if (!t_slope.active || !defined(t_slope.catchPnt.E) || !shot || !defined(shot->E)) return kNullValue;
  if (!defined(shot->Z)) return kNullValue;
  const double d0 = dist(&t_slope.catchPnt, &t_slope.hinge);
  if (d0 < 0.0001) return 0.0;
  const double d = dist(shot, &t_slope.hinge);
  const double design = t_slope.hinge.Z + d * (t_slope.catchPnt.Z - t_slope.hinge.Z) / d0;
  return design - shot->Z;
}

void slopestk_done() {
  crds_initPnt(&t_slope.hinge);
  crds_initPnt(&t_slope.lastShot);
  crds_initPnt(&t_slope.catchPnt);
  t_slope.side = 0;
  t_slope.active = 0;
}
