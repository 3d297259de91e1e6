#include "tools/calc/Resection.h"

#include <cmath>

#include "tools/calc/CalcModes.h"
#include "tools/calc/CalcHooks.h"
#include "tools/calc/DCalc.h"
#include "tools/calc/TsCalc.h"

namespace {

// Elevation of the line of sight at the station carried from a known point; undefined when
// the point has none (the undefined value plus a height would pass for a real elevation).
double stationElevation(const PNT* p, const TSObservation* o) {
  if (!defined(p->Z) || !defined(o->TargetHeight)) return kNullValue;
  return p->Z + o->TargetHeight - vdist(o);
}

// Face two direction meaned with face one; the difference is taken as a turn so that
// readings either side of zero mean to zero, not to 180.
double meanDirection(double faceOne, const TSObservation& faceTwo) {
  if (faceTwo.Zenith <= 180.0) return faceOne;
  const double turn = difazm(faceOne, faceTwo.HorizAngle - 180.0);
  if (!defined(turn)) return faceOne;
  return normang(faceOne + turn / 2.0);
}

int noSolution(const wchar_t* message, const wchar_t* detail) {
  err_box(L"No Solution", message, detail);
  return 0;
}

struct Triangle {
  double distance;  // from B to the station
  double angle;     // at B, from C to the station, radians
};

// One branch of the three-point resection (the classical solution through the auxiliary
// angle x, Ghilani & Wolf, Elementary Surveying, "three-point resection"); false when the
// two sine-rule distances or the angle sum disagree.
bool solveTriangle(double phi, double a, double b, double theta1, double theta2, double gamma, Triangle& out) {
  const double x =
      std::atan(1.0 / (1.0 / std::tan(phi) + (a * std::sin(theta1)) / (b * std::sin(theta2) * std::sin(phi))));
  const double y = a * std::sin(x) / std::sin(theta2);
  const double y2 = b * std::sin(phi - x) / std::sin(theta1);
  // Written so that a NaN fails the test instead of passing it.
  if (!(std::fabs(y - y2) <= std::fabs(y2 * 0.001))) return false;
  const double angleB = kCalcPi - x - theta2;
  double w = gamma - (kCalcPi - (phi - x) - theta1);
  if (w < 0.0) w = (kCalcTwoPi - gamma) - (kCalcPi - (phi - x) - theta1);
  if (!(std::fabs(angleB - w) <= 0.0001)) return false;
  out.distance = y;
  out.angle = angleB;
  return true;
}

}  // namespace

// Two-point resection: the triangle station-P1-P2 from two sides and the included angle.
int resect_twoPnt(PNT* station, double* azimuth, double* knownDist, double* measuredDist, double* elevCheck,
                  const TSObservation* o1, const TSObservation* o2, const PNT* p1, const PNT* p2, int positionChoice,
                  int elevationChoice) {
  const CalcModesScope modes;
  if (!o1 || !o2 || !p1 || !p2) return 0;
  const double h1 = hdist(o1);
  const double h2 = hdist(o2);
  const double known = dist(p2, p1);
  double sign = 1.0;
  double gamma = normang(o2->HorizAngle - o1->HorizAngle);
  if (gamma > 180.0) {
    sign = -1.0;
    gamma = 360.0 - gamma;
  }
  if (h1 < 0.001 || gamma < 0.001 || h2 < 0.001) return 0;
  const double u = h2 - h1 * std::cos(gamma * kCalcDegToRad);
  const double v = h1 * std::sin(gamma * kCalcDegToRad);
  double angleP2 = std::atan(v / u) / kCalcDegToRad;
  double angleP1 = 180.0 - angleP2 - gamma;
  const double measured = std::sqrt(u * u + v * v);
  if (angleP1 < 0.0) {
    angleP1 += 180.0;
    angleP2 -= 180.0;
  } else if (angleP2 < 0.0) {
    angleP2 += 180.0;
    angleP1 -= 180.0;
  }

  const double e1 = stationElevation(p1, o1);
  const double e2 = stationElevation(p2, o2);
  const int state = (defined(p1->Z) ? 1 : 0) + (defined(p2->Z) ? 2 : 0);
  const double az12 = azm(p1, p2);
  if (azimuth) *azimuth = az12;
  if (knownDist) *knownDist = known;
  if (measuredDist) *measuredDist = measured;
  if (elevCheck) *elevCheck = (state == 3 && defined(e1) && defined(e2)) ? (e1 - e2) / 2.0 : kNullValue;
  if (!station) return 1;

  double z = kNullValue;
  if (state == 2 || elevationChoice == 2) z = e2;
  else if (state == 1 || elevationChoice == 1) z = e1;
  else if (state == 3 && defined(e1) && defined(e2)) z = (e1 + e2) / 2.0;

  PNT q1;
  PNT q2;
  crds_initPnt(&q1);
  crds_initPnt(&q2);
  const double a1 = az12 + sign * angleP1;
  const double a2 = azm(p2, p1) - sign * angleP2;
  trav(p1, &a1, &h1, &q1);
  trav(p2, &a2, &h2, &q2);
  if (positionChoice == 2) {
    station->E = q2.E;
    station->N = q2.N;
  } else if (positionChoice == 1) {
    station->E = q1.E;
    station->N = q1.N;
  } else {
    station->E = (q1.E + q2.E) / 2.0;
    station->N = (q1.N + q2.N) / 2.0;
  }
  station->Z = z;
  return 1;
}

int cogoResect_3ptResect2d(const TSObservation* obs, const PNT* p1, const PNT* p2, const PNT* p3, PNT* station) {
  const CalcModesScope modes;
  if (!obs || !p1 || !p2 || !p3 || !station) return 0;
  const double d1 = meanDirection(obs[0].HorizAngle, obs[5]);
  const double d2 = meanDirection(obs[1].HorizAngle, obs[4]);
  const double d3 = meanDirection(obs[2].HorizAngle, obs[3]);

  double alpha = difazm(d1, d2);
  double beta = difazm(d2, d3);
  if (alpha > 180.0) alpha -= 360.0;
  if (alpha < -180.0) alpha += 360.0;
  if (beta > 180.0) beta -= 360.0;
  if (beta < -180.0) beta += 360.0;

  // A, B, C: the known points clockwise as seen from the station.
  const PNT* pa;
  const PNT* pb;
  const PNT* pc;
  double da;
  double db;
  double dc;
  if (alpha > 0.0 && beta > 0.0) {
    pa = p1;
    pb = p2;
    pc = p3;
    da = d1;
    db = d2;
    dc = d3;
  } else if (alpha < 0.0 && beta < 0.0) {
    pa = p3;
    pb = p2;
    pc = p1;
    da = d3;
    db = d2;
    dc = d1;
  } else if (alpha < 0.0 && beta > 0.0) {
    pa = p2;
    da = d2;
    if (-alpha > beta) {
      pb = p3;
      pc = p1;
      db = d3;
      dc = d1;
    } else {
      pb = p1;
      pc = p3;
      db = d1;
      dc = d3;
    }
  } else if (alpha > 0.0 && beta < 0.0) {
    pc = p2;
    dc = d2;
    if (alpha < -beta) {
      pa = p3;
      pb = p1;
      da = d3;
      db = d1;
    } else {
      pa = p1;
      pb = p3;
      da = d1;
      db = d3;
    }
  } else {
    return noSolution(L"Bad Sequence", L"");
  }

  // Known points without coordinates, or two of them on one spot, leave no triangle to
  // solve.
  if (!crds_xyDefined(pa) || !crds_xyDefined(pb) || !crds_xyDefined(pc) || cogoCalc_samePnts(pa, pb) == 1 ||
      cogoCalc_samePnts(pb, pc) == 1 || cogoCalc_samePnts(pa, pc) == 1) {
    return noSolution(L"Bad Geometry", L"");
  }

  double theta1 = std::fabs(difazm(db, da)) * kCalcDegToRad;
  if (theta1 > kCalcPi) theta1 = kCalcTwoPi - theta1;
  double theta2 = std::fabs(difazm(db, dc)) * kCalcDegToRad;
  if (theta2 > kCalcPi) theta2 = kCalcTwoPi - theta2;
  const double gamma = std::fabs(shrtang(pa, pb, pc)) * kCalcDegToRad;

  if (std::fabs(gamma + theta1 + theta2 - kCalcPi) < 0.0001) return noSolution(L"Points Lie on", L"One Circle");

  const double a = dist(pb, pc);
  const double b = dist(pb, pa);
  Triangle t{};
  if (!solveTriangle(kCalcTwoPi - gamma - theta1 - theta2, a, b, theta1, theta2, gamma, t) &&
      !solveTriangle(gamma - theta1 - theta2, a, b, theta1, theta2, gamma, t)) {
    return noSolution(L"Bad Geometry", L"");
  }
  const double direction = normang(azm(pb, pc) + t.angle / kCalcDegToRad);
  PNT s = *station;
  trav(pb, &direction, &t.distance, &s);
  if (!std::isfinite(s.E) || !std::isfinite(s.N)) return noSolution(L"Bad Geometry", L"");
  station->E = s.E;
  station->N = s.N;
  station->Z = s.Z;
  return 1;
}
