/*
 * Computes one new point from known points and two typed values, which are kept apart as
 * directions and distances so that the current method decides which is read. Calculate checks the
 * inputs and passes them to Compute, which fills either the result or two candidates. With two
 * candidates the result stays blank until ChooseSolution copies one into it, so that call has to
 * come before Reset(1), which carries the result forward as the stored point.
 */
#include "app/cogo/TravIntersectCalc.h"

#include "tools/calc/DCalc.h"
#include "tools/calc/Intersect.h"

namespace {
constexpr double kNull = -99999999.0;
}  // namespace

CTravIntersectCalc::CTravIntersectCalc() { Reset(0); }

bool CTravIntersectCalc::IsValidMethod(int m) {
  return m == kTraverse || m == kAzimuthDistance || m == kDistanceDistance || m == kAzimuthAzimuth ||
         m == kAngleDistance;
}

bool CTravIntersectCalc::IsDirectionField(int m, int field) {
  if (field == 1) return m != kDistanceDistance;
  return m == kAzimuthAzimuth;
}

// Clearing the pair first means a number typed as a distance can't survive as a direction: after a
// switch from method 6 to 5, Value(1) reads the null direction and Calculate reports incomplete.
void CTravIntersectCalc::SetValue(int field, double value) {
  if (field == 1) {
    firstDirection = firstDistance = kNull;
    (IsDirectionField(method, 1) ? firstDirection : firstDistance) = value;
  } else {
    secondDirection = secondDistance = kNull;
    (IsDirectionField(method, 2) ? secondDirection : secondDistance) = value;
  }
}

double CTravIntersectCalc::Value(int field) const {
  if (field == 1) return IsDirectionField(method, 1) ? firstDirection : firstDistance;
  return IsDirectionField(method, 2) ? secondDirection : secondDistance;
}

int CTravIntersectCalc::Calculate() {
  // Both flags drop before the input check, so an incomplete entry can't leave an earlier
  // computation looking current.
  twoSolutions = 0;
  computed = 0;
  const bool v1 = defined(Value(1)) != 0, v2 = defined(Value(2)) != 0;
  const bool p1 = point1Given && crds_xyDefined(&point1), p2 = point2Given && crds_xyDefined(&point2);
  if (!v1 || !v2 || !p1 || (method != kTraverse && !p2)) return kIncomplete;
  return Compute() ? kComputed : kNoSolution;
}

int CTravIntersectCalc::Compute() {
  crds_initPnt(&solution1);
  crds_initPnt(&solution2);
  crds_initPnt(&result);
  // Every method gives the new point the height of point 1; the height of point 2 is not used.
  const double z = point1.Z;
  switch (method) {
    case kTraverse:
    case kAngleDistance: {
      // Method 9 turns the angle at point 1 from the line to point 2: an azimuth of 300 plus an
      // angle of 90 makes 390, hence normang.
      double az = method == kTraverse ? ToNorth(firstDirection) : normang(azm(&point1, &point2) + firstDirection);
      trav(&point1, &az, &secondDistance, &solution1);
      result.E = solution1.E, result.N = solution1.N, result.Z = z;
      computed = 1;
      break;
    }
    case kAzimuthDistance:
    case kDistanceDistance: {
      const int n =
          method == kAzimuthDistance
              ? intersect(&point1, &point2, 2, &solution1, &solution2, ToNorth(firstDirection), secondDistance)
              : intersect(&point1, &point2, 3, &solution1, &solution2, firstDistance, secondDistance);
      if (n <= 0) return 0;
      solution1.Z = solution2.Z = z;
      twoSolutions = 1;
      computed = 1;
      break;
    }
    case kAzimuthAzimuth: {
      if (intersect(&point1, &point2, 1, &solution1, &solution2, ToNorth(firstDirection), ToNorth(secondDirection)) <=
          0)
        return 0;
      result.E = solution1.E, result.N = solution1.N, result.Z = z;
      computed = 1;
      break;
    }
    default: return 0;
  }
  return 1;
}

bool CTravIntersectCalc::ChooseSolution(int answer) {
  // With a single solution the answer is ignored.
  if (!twoSolutions) return computed != 0;
  if (answer != 1 && answer != 2) return false;
  const PNT& s = answer == 1 ? solution1 : solution2;
  result.E = s.E, result.N = s.N, result.Z = s.Z;
  return true;
}

void CTravIntersectCalc::Reset(int afterStore) {
  // Copies are taken first because the carry-over below needs points that are blanked in between.
  const PNT stored = result, previous1 = point1, previous2 = point2;
  firstDirection = secondDirection = firstDistance = secondDistance = kNull;
  point1Given = point2Given = computed = twoSolutions = 0;
  crds_initPnt(&point1);
  crds_initPnt(&point2);
  crds_initPnt(&solution1);
  crds_initPnt(&solution2);
  crds_initPnt(&result);
  if (!afterStore) return;
  switch (method) {
    case kTraverse: point1 = stored, point1Given = 1; break;
    case kAngleDistance:
      point1 = stored, point1Given = 1;
      // Uses the copy, as point1 already holds the stored point here.
      point2 = previous1, point2Given = 1;
      break;
    default:
      point1 = previous1, point2 = previous2;
      point1Given = point2Given = 1;
      break;
  }
}
