#include "app/cogo/TriangleCalc.h"

#include <cmath>
#include <initializer_list>

namespace {
constexpr double kNull = -99999999.0;
constexpr double kPi = 3.14159265358979323846;

bool Given(double v) { return v != kNull && std::isfinite(v); }
// The angle opposite z (law of cosines); not a number when no triangle has the sides.
double L(double x, double y, double z) { return std::acos((x * x + y * y - z * z) / (2 * x * y)); }
// The side opposite Y when side x lies opposite X (law of sines).
double S(double X, double x, double Y) { return std::sin(Y) / (std::sin(X) / x); }

// Every element finite and above 0, the angles summing to pi: then the area.
bool Finish(TriangleSet& t) {
  for (double v : {t.a, t.b, t.c, t.A, t.B, t.C})
    if (!std::isfinite(v) || !(v > 0)) return false;
  if (std::fabs(kPi - (t.A + t.B + t.C)) > 4.85e-7) return false;
  const double s = (t.a + t.b + t.c) / 2;
  const double q = s * (s - t.a) * (s - t.b) * (s - t.c);
  t.area = q > 0 ? std::sqrt(q) : 0.0;
  return t.area > 0;
}
}  // namespace

double triangle_checkSide(double side) { return Given(side) && side > 0 ? side : kNull; }

double triangle_checkAngle(double radians) { return Given(radians) && radians > 0 && radians < kPi ? radians : kNull; }

int triangle_solve(int triangleCase, TriangleSet& t, TriangleSet* second) {
  switch (triangleCase) {
    case kThreeSides:
      if (!Given(t.a) || !Given(t.b) || !Given(t.c)) return 0;
      t.A = L(t.b, t.c, t.a), t.B = L(t.a, t.c, t.b), t.C = L(t.a, t.b, t.c);
      return Finish(t) ? 1 : 0;
    case kAngleSideAngle:
      if (!Given(t.A) || !Given(t.c) || !Given(t.B)) return 0;
      t.C = kPi - t.A - t.B, t.a = S(t.C, t.c, t.A), t.b = S(t.C, t.c, t.B);
      return Finish(t) ? 1 : 0;
    case kSideAngleAngle:
      if (!Given(t.a) || !Given(t.A) || !Given(t.B)) return 0;
      t.C = kPi - t.A - t.B, t.b = S(t.A, t.a, t.B), t.c = S(t.A, t.a, t.C);
      return Finish(t) ? 1 : 0;
    case kSideAngleSide:
      if (!Given(t.a) || !Given(t.C) || !Given(t.b)) return 0;
      t.c = std::sqrt(t.a * t.a + t.b * t.b - 2 * t.a * t.b * std::cos(t.C));
      t.A = L(t.b, t.c, t.a), t.B = L(t.a, t.c, t.b);
      return Finish(t) ? 1 : 0;
    case kSideSideAngle: {
      if (!Given(t.a) || !Given(t.b) || !Given(t.A)) return 0;
      const double a = t.a, b = t.b, A = t.A;
      t.B = std::asin(b * std::sin(A) / a), t.C = kPi - A - t.B, t.c = S(A, a, t.C);
      if (!Finish(t)) return 0;
      // The second set is a triangle only while the given angle faces the shorter given side
      // (b sin A < a < b); with a >= b its angles leave no room for C.
      TriangleSet s{a, b, kNull, A, kPi - t.B, kNull, 0.0};
      s.C = kPi - A - s.B, s.c = S(A, a, s.C);
      if (a >= b || !Finish(s)) {
        if (second) *second = TriangleSet{kNull, kNull, kNull, kNull, kNull, kNull, 0.0};
        return 1;
      }
      if (second) *second = s;
      return 2;
    }
    default: return 0;
  }
}
