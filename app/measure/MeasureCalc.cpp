/*
 * Reduces offset shots and computes points on lines, planes and circles from measured angles and
 * distances, without keeping any state between calls. The point functions check their inputs, work
 * in a local record and copy it out as the last step, which is how a refused case leaves the
 * output alone. Lines are intersected through Cross, points are carried by azimuth and distance
 * through Carried, and heights along a line come from LinePointElevation. ReferenceLineCompute
 * instead fills its record step by step, so its two flags tell which results count.
 */
#include "app/measure/MeasureCalc.h"

#include <cmath>

#include "tools/calc/DCalc.h"
#include "tools/calc/Intersect.h"
#include "tools/calc/TsCalc.h"

namespace tw::measure {

namespace {

constexpr double kOffsetDegToRad = 0.017453292519943295;  // angle offset and remote height
constexpr double kOffsetRadToDeg = 57.295779513093144;    // distance offset
constexpr double kVerticalLimit = 0.1;                    // degrees from the zenith or nadir

bool Defined(double v) { return defined(v) != 0; }
bool PlanDefined(const PNT& p) { return Defined(p.E) && Defined(p.N); }
// Points this close give a line no usable direction, so callers refuse them before asking azm for
// one.
bool SamePlan(const PNT& a, const PNT& b) { return std::hypot(a.E - b.E, a.N - b.N) < 1e-9; }

// The traverse supplies the plan position and the elevation is then copied from p. Callers may
// pass an unreduced sum such as 350 + 90, because normang is applied here.
PNT Carried(const PNT& p, double azimuth, double distance) {
  PNT r;
  crds_initPnt(&r);
  dcalc_trav(&p, normang(azimuth), distance, &r);
  r.Z = p.Z;
  return r;
}

PNT At(double n, double e, double z) {
  PNT p;
  crds_initPnt(&p);
  p.N = n, p.E = e, p.Z = z;
  return p;
}

// Bearing-bearing intersection of the line through p with azimuth a and the line through q
// with azimuth b; the elevation is left to the caller.
int Cross(const PNT& p, double a, const PNT& q, double b, PNT* x) {
  if (!PlanDefined(p) || !PlanDefined(q)) return 0;
  PNT r, unused;
  crds_initPnt(&r), crds_initPnt(&unused);
  // Mode 1 takes two azimuths, while Trilaterate uses mode 3 with two distances. Anything but
  // exactly one solution is refused.
  if (intersect(&p, &q, 1, &r, &unused, a, b) != 1) return 0;
  if (!std::isfinite(r.E) || !std::isfinite(r.N)) return 0;
  *x = r;
  return 1;
}

}  // namespace

TSObservation AngleOffsetReduce(const TSObservation& d, const TSObservation& s) {
  TSObservation r = s;
  r.HorizAngle = d.HorizAngle;
  // With 60 degrees between the two directions a slope distance of 10.0 becomes 5.0; zenith and
  // target height stay those of the prism sighting.
  r.SlopeDist = s.SlopeDist * std::cos(difazm(d.HorizAngle, s.HorizAngle) * kOffsetDegToRad);
  return r;
}

int RemoteHeightReduce(const TSObservation& d, const TSObservation& s, TSObservation* r) {
  if (!Defined(d.Zenith) || !Defined(s.Zenith) || !Defined(s.SlopeDist)) return 0;
  // Folding by 180 lets one test serve both faces: 270 becomes 90 and passes, 359.95 becomes
  // 179.95 and is refused.
  const double z = std::fmod(std::fabs(d.Zenith), 180.0);
  if (z < kVerticalLimit || z > 180.0 - kVerticalLimit) return 0;
  TSObservation o = s;
  o.Zenith = d.Zenith;
  // Keeps the prism's horizontal distance and changes the zenith: 100 at zenith 90, seen at zenith
  // 60, gives 100 / 0.866 = 115.47.
  o.SlopeDist = s.SlopeDist * std::sin(s.Zenith * kOffsetDegToRad) / std::sin(d.Zenith * kOffsetDegToRad);
  o.TargetHeight = 0.0;
  *r = o;
  return 1;
}

int DistanceOffsetReduce(TSObservation* o, double dH, double dL, double dV) {
  const double hd = hdist(o), vd = vdist(o);
  // For example hd 10, dH 2 and dL 5 give sqrt(12 * 12 + 5 * 5) = 13, and the circle reading then
  // turns right by asin(5 / 13), about 22.6 degrees.
  const double hd2 = std::sqrt((hd + dH) * (hd + dH) + dL * dL);
  const double vd2 = vd + dV;
  const double sd2 = std::sqrt(hd2 * hd2 + vd2 * vd2);
  if (!(sd2 > 0.0)) return 0;
  if (hd2 > 0.0) o->HorizAngle = normang(o->HorizAngle + kOffsetRadToDeg * std::asin(dL / hd2));
  // The face is read before the zenith is overwritten, since acos answers 0 to 180 only; a
  // face-two result of 100 is then written back as 260.
  const bool face2 = o->Zenith > 180.0;
  o->SlopeDist = sd2;
  o->Zenith = kOffsetRadToDeg * std::acos(vd2 / sd2);
  if (face2) o->Zenith = 360.0 - o->Zenith;
  return 1;
}

double LinePointElevation(const PNT& a, const PNT& b, const PNT& x) {
  if (!Defined(a.Z) || !Defined(b.Z)) return kNullValue;
  const double de = b.E - a.E, dn = b.N - a.N;
  const double l2 = de * de + dn * dn;
  if (!(l2 > 1e-18)) return kNullValue;
  // t is 0 at a and 1 at b and may lie outside that range: with elevations 10 and 20, t = 1.5
  // gives 25.
  const double t = ((x.E - a.E) * de + (x.N - a.N) * dn) / l2;
  return a.Z + t * (b.Z - a.Z);
}

int LineAngleOffsetPoint(const PNT& p1, const PNT& p2, const PNT& station, double sightAzimuth, PNT* x) {
  if (!PlanDefined(p1) || !PlanDefined(p2) || SamePlan(p1, p2)) return 0;
  PNT r;
  if (!Cross(p1, azm(&p1, &p2), station, sightAzimuth, &r)) return 0;
  r.Z = LinePointElevation(p1, p2, r);
  *x = r;
  return 1;
}

int LineDistanceOffsetPoint(const PNT& p1, const PNT& p2, double hz1, double hz2, const LineOffsets& off, PNT* x) {
  if (!PlanDefined(p1) || !PlanDefined(p2) || SamePlan(p1, p2)) return 0;
  const double turn = difazm(hz1, hz2);
  double along = azm(&p1, &p2);
  // A turn of zero or more means p1 to p2 runs to the instrument's right; when that disagrees with
  // the wanted side, the opposite azimuth is used.
  if ((turn >= 0.0 && off.alongSign < 0.0) || (turn < 0.0 && off.alongSign > 0.0)) along = azm(&p2, &p1);
  PNT r = Carried(p1, along, off.along);
  // Seen from south of the line, right is east (90) and away is 90 - 90 = 0; going left is 270,
  // and away is 270 + 90 = 360, north again.
  r = Carried(r, along + off.squareSign * (off.alongSign > 0.0 ? -90.0 : 90.0), off.square);
  const double z = LinePointElevation(p1, p2, r);
  r.Z = Defined(z) ? z + off.heightSign * off.height : kNullValue;
  *x = r;
  return 1;
}

int TwoLineIntersection(const PNT r[4], PNT* x) {
  for (int i = 0; i < 4; ++i)
    if (!PlanDefined(r[i])) return 0;
  if (SamePlan(r[0], r[1]) || SamePlan(r[2], r[3])) return 0;
  PNT p;
  if (!Cross(r[0], azm(&r[0], &r[1]), r[3], azm(&r[3], &r[2]), &p)) return 0;
  const double z1 = LinePointElevation(r[0], r[1], p), z2 = LinePointElevation(r[2], r[3], p);
  p.Z = Defined(z1) && Defined(z2) ? (z1 + z2) * 0.5 : kNullValue;
  *x = p;
  return 1;
}

int PerpendicularPoint(const PNT& p1, const PNT& p2, const PNT& third, PNT* x) {
  if (!PlanDefined(p1) || !PlanDefined(p2) || SamePlan(p1, p2)) return 0;
  const double a = azm(&p1, &p2);
  PNT r;
  if (!Cross(p1, a, third, normang(a + 90.0), &r)) return 0;
  r.Z = LinePointElevation(p1, p2, r);
  *x = r;
  return 1;
}

int ProjectToPlane(const PNT& a, const PNT& b, const PNT& station, double orientation, TSObservation* o) {
  if (!PlanDefined(a) || !PlanDefined(b) || !PlanDefined(station) || SamePlan(a, b)) return 0;
  if (!Defined(o->HorizAngle) || !Defined(o->Zenith)) return 0;
  double h = o->HorizAngle, z = o->Zenith;
  // Turns face two into face one: reading 10 with zenith 260 becomes reading 190 with zenith 100.
  if (z > 180.0) h = normang(h + 180.0), z = 360.0 - z;
  if (z <= kVerticalLimit || z >= 180.0 - kVerticalLimit) return 0;
  const double sight = normang(h + orientation);
  PNT x;
  if (!Cross(a, azm(&a, &b), station, sight, &x)) return 0;
  const double hd = dist(&station, &x);
  // Only a crossing ahead of the instrument is on the line of sight.
  if (!(hd > 1e-6) || std::fabs(difazm(sight, azm(&station, &x))) > 90.0) return 0;
  const double vd = hd / std::tan(z * kOffsetDegToRad);
  // The observation is first changed here, after the last refusal.
  o->HorizAngle = h;
  tscalc_zenithAndSlopeFromHV(&o->SlopeDist, &o->Zenith, hd, vd);
  o->TargetHeight = 0.0;
  return 1;
}

int ReferenceLineCompute(ReferenceLine* r) {
  r->pointsComputed = r->stationSolved = 0;
  // A length of zero counts as not entered; the bearing is tested separately because 0 is a valid
  // bearing, due north.
  auto given = [](double v) { return Defined(v) && v != 0.0; };
  if (!given(r->separation) || !given(r->first) || !given(r->last) || !Defined(r->bearing)) return 0;
  const bool measured = Defined(r->obsA.HorizAngle) && Defined(r->obsA.Zenith) && Defined(r->obsA.SlopeDist) &&
                        Defined(r->obsB.HorizAngle) && Defined(r->obsB.Zenith) && Defined(r->obsB.SlopeDist);
  const PNT start = At(5000.0, 5000.0, 100.0);
  if (!measured || !Defined(r->instrumentHeight)) {
    r->A = start;
    // With first 1, separation 5 and last 2, B lies 8 from A, C lies 1 and D lies 6.
    r->B = Carried(start, r->bearing, r->first + r->separation + r->last);
    r->C = Carried(start, r->bearing, r->first);
    r->D = Carried(start, r->bearing, r->first + r->separation);
    return r->pointsComputed = 1;
  }
  // The two ends in a frame of the station with the circle readings as azimuths.
  const PNT s0 = At(1000.0, 1000.0, 100.0);
  auto sighted = [&](const TSObservation& o) {
    PNT p = Carried(s0, o.HorizAngle, hdist(&o));
    p.Z = s0.Z + vdist(&o) + r->instrumentHeight - o.TargetHeight;
    return p;
  };
  const PNT a0 = sighted(r->obsA), b0 = sighted(r->obsB);
  const double dSA = dist(&s0, &a0), dSB = dist(&s0, &b0), dAB = dist(&a0, &b0);
  if (!(dSA > 1e-6) || !(dAB > 1e-6)) return 0;
  r->A = start;
  r->B = Carried(start, r->bearing, dAB);
  r->B.Z = b0.Z - a0.Z + start.Z;
  r->C = Carried(start, r->bearing, r->first);
  r->D = Carried(start, r->bearing, r->first + r->separation);
  // Entered total minus measured length: 8.00 entered against 7.98 measured gives 0.02.
  r->misfit = (r->last + r->first + r->separation) - dAB;
  // Cosine rule for the angle at A: sides SA 3, AB 4 and SB 5 give c = 0, so 90 degrees.
  double c = (dSA * dSA + dAB * dAB - dSB * dSB) / (2.0 * dSA * dAB);
  // Rounding can push the cosine just past 1 when the station is in line with the marks, and acos
  // would then give NaN.
  c = std::fmax(-1.0, std::fmin(1.0, c));
  const double alpha = std::acos(c) * kOffsetRadToDeg;
  // B clockwise of A as seen from the station: the station is right of A->B, else left.
  const double side = difazm(r->obsA.HorizAngle, r->obsB.HorizAngle) < 0.0 ? -1.0 : 1.0;
  r->S = Carried(start, r->bearing + side * alpha, dSA);
  r->S.Z = s0.Z - a0.Z + start.Z;
  r->stationSolved = 1;
  return r->pointsComputed = 1;
}

int Trilaterate(const PNT& a, const PNT& b, double da, double db, int side, PNT* x) {
  if (!PlanDefined(a) || !PlanDefined(b) || SamePlan(a, b) || !Defined(da) || !Defined(db)) return 0;
  PNT r1, r2;
  crds_initPnt(&r1), crds_initPnt(&r2);
  if (intersect(&a, &b, 3, &r1, &r2, da, db) != 2) return 0;
  PNT p = side == 1 ? r1 : r2;
  p.Z = kNullValue;
  *x = p;
  return 1;
}

int OccupyRoomStation(const PNT& o, const TSObservation& first, const TSObservation& second, int direction,
                      double instrumentHeight, PNT* station) {
  if (!PlanDefined(o) || direction < 0 || direction > 3) return 0;
  if (!Defined(first.HorizAngle) || !Defined(first.SlopeDist) || !Defined(second.HorizAngle) ||
      !Defined(second.SlopeDist))
    return 0;
  const double hd1 = hdist(&first), hd2 = hdist(&second);
  const double back = rvrs_azm(&first.HorizAngle);
  const PNT p0 = Carried(o, back, hd1);
  const PNT b0 = Carried(p0, second.HorizAngle, hd2);
  // A baseline point on the origin gives the baseline no direction.
  if (SamePlan(o, b0)) return 0;
  // The station and baseline point were first placed with circle readings as azimuths; r turns
  // that figure about o onto the chosen axis. Direction 1 with a computed baseline azimuth of 30
  // gives 90 - 30 = 60.
  const double r = direction * 90.0 - azm(&o, &b0);
  PNT p = Carried(o, back + r, hd1);
  p.Z = Defined(o.Z) && Defined(instrumentHeight) ? o.Z + first.TargetHeight - vdist(&first) - instrumentHeight
                                                  : kNullValue;
  *station = p;
  return 1;
}

}  // namespace tw::measure
