/*
 * Turns raw total-station readings into per-target means and spreads. Readings are put on face 1
 * as they arrive, so both faces average directly, and the face is kept so that RestoreFace can
 * undo the turn later. ReduceTarget works from the stored readings each time, so it must run again
 * after one is added or its used flag changes.
 */
#include "app/measure/MultiSet.h"

#include <cmath>

#include "tools/calc/DCalc.h"

namespace tw::measure {

void ChangeFace(double& hz, double& zenith) {
  hz = rvrs_azm(&hz);
  zenith = 360.0 - zenith;
}

void AddReading(structMultiSetListRec& target, const TSObservation& obs) {
  structMultiSetObsRec r;
  r.obs = obs;
  r.used = 1;
  if (defined(obs.Zenith) && obs.Zenith >= 180.0) {
    r.face = 1;
    ChangeFace(r.obs.HorizAngle, r.obs.Zenith);
  }
  (r.face ? target.face2 : target.face1) += 1;
  // With a first reading of 359.9, a new 0.1 differs by 359.8 and is stored as 360.1, so the two
  // average to 360.0 and not 180.0.
  if (!target.readings.empty() && defined(r.obs.HorizAngle)) {
    const double first = target.readings.front().obs.HorizAngle;
    if (defined(first) && std::fabs(r.obs.HorizAngle - first) > 355.0)
      r.obs.HorizAngle += first > 180.0 ? 360.0 : -360.0;
  }
  target.readings.push_back(r);
}

void ReduceTarget(structMultiSetListRec& t) {
  double sumHz = 0.0, sumZ = 0.0, sumD = 0.0;
  int n = 0, m = 0;
  for (const auto& r : t.readings) {
    if (!r.used) continue;
    if (defined(r.obs.HorizAngle) && defined(r.obs.Zenith)) sumHz += r.obs.HorizAngle, sumZ += r.obs.Zenith, ++n;
    if (defined(r.obs.SlopeDist)) sumD += r.obs.SlopeDist, ++m;
    t.targetHeight = r.obs.TargetHeight;
  }
  t.meanHz = n ? sumHz / n : kNull;
  t.meanZenith = n ? sumZ / n : kNull;
  t.meanSlope = m ? sumD / m : kNull;
  double sHz = 0.0, sZ = 0.0, sD = 0.0;
  for (const auto& r : t.readings) {
    if (!r.used) continue;
    if (n && defined(r.obs.HorizAngle) && defined(r.obs.Zenith)) {
      sHz += (r.obs.HorizAngle - t.meanHz) * (r.obs.HorizAngle - t.meanHz);
      sZ += (r.obs.Zenith - t.meanZenith) * (r.obs.Zenith - t.meanZenith);
    }
    if (m && defined(r.obs.SlopeDist)) sD += (r.obs.SlopeDist - t.meanSlope) * (r.obs.SlopeDist - t.meanSlope);
  }
  if (n) t.sigmaHz = std::sqrt(sHz / n), t.sigmaZenith = std::sqrt(sZ / n);
  if (m) t.sigmaSlope = std::sqrt(sD / m);
  // The means are normalized last, because the spreads above need them on the same unwrapped scale
  // as the readings.
  if (n) t.meanHz = normang(t.meanHz), t.meanZenith = normang(t.meanZenith);
}

TSObservation RestoreFace(const structMultiSetObsRec& reading) {
  TSObservation o = reading.obs;
  o.HorizAngle = normang(o.HorizAngle);
  if (reading.face == 1) ChangeFace(o.HorizAngle, o.Zenith);
  return o;
}

}  // namespace tw::measure
