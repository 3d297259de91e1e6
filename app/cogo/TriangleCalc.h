#pragma once
// Plane triangles from three of their six elements: sides a, b, c and the angles A, B, C
// opposite them (radians). Five cases of given elements; the side-side-angle case has two
// solutions when the given angle lies opposite the shorter given side. No window: the triangle
// solver dialog feeds it.

struct TriangleSet {
  double a, b, c;  // sides, job length unit; -99999999.0 when undefined
  double A, B, C;  // angles, radians; -99999999.0 when undefined
  double area;
};

enum TriangleCase {
  kThreeSides = 0,      // a, b, c
  kAngleSideAngle = 1,  // A, c, B
  kSideAngleAngle = 2,  // a, A, B
  kSideAngleSide = 3,   // a, C, b
  kSideSideAngle = 4,   // a, b, A
};

// A side must be above 0, an angle inside (0, pi): anything else is undefined.
double triangle_checkSide(double side);
double triangle_checkAngle(double radians);

// Solves the case from the given elements of t (the others are computed into it; the second
// solution of case 4 into second). Returns the number of solutions: 0 when an element is
// missing or no triangle has them (every side and angle of a solution must be above 0 and the
// angles must sum to pi), 1, or 2 (case 4 only). The area follows Heron's formula.
int triangle_solve(int triangleCase, TriangleSet& t, TriangleSet* second);
