// The triangle solver's cases against closed forms, the ambiguous case and the sets that are no
// triangle.

#include <gtest/gtest.h>

#include <cmath>

#include "app/cogo/TriangleCalc.h"

namespace {
constexpr double kNull = -99999999.0;
constexpr double kDeg = M_PI / 180.0;
TriangleSet Empty() { return TriangleSet{kNull, kNull, kNull, kNull, kNull, kNull, 0.0}; }
}  // namespace

TEST(TriangleSolver, CasesAgainstClosedForms) {
  // 3-4-5 by its sides; the same triangle from each other case gives it back.
  TriangleSet t = Empty();
  t.a = 3, t.b = 4, t.c = 5;
  ASSERT_EQ(triangle_solve(kThreeSides, t, nullptr), 1);
  EXPECT_NEAR(t.A / kDeg, std::atan2(3, 4) / kDeg, 1e-12);
  EXPECT_NEAR(t.A / kDeg, 36.8699, 1e-4);
  EXPECT_NEAR(t.B / kDeg, 53.1301, 1e-4);
  EXPECT_NEAR(t.C, M_PI / 2, 1e-12);
  EXPECT_NEAR(t.area, 6, 1e-12);
  const TriangleSet ref = t;
  struct Given {
    int triangleCase;
    bool a, b, c, A, B, C;
  } cases[] = {{kAngleSideAngle, false, false, true, true, true, false},
               {kSideAngleAngle, true, false, false, true, true, false},
               {kSideAngleSide, true, true, false, false, false, true}};
  for (const Given& g : cases) {
    TriangleSet s = Empty();
    if (g.a) s.a = ref.a;
    if (g.b) s.b = ref.b;
    if (g.c) s.c = ref.c;
    if (g.A) s.A = ref.A;
    if (g.B) s.B = ref.B;
    if (g.C) s.C = ref.C;
    ASSERT_EQ(triangle_solve(g.triangleCase, s, nullptr), 1) << g.triangleCase;
    EXPECT_NEAR(s.a, 3, 1e-12);
    EXPECT_NEAR(s.b, 4, 1e-12);
    EXPECT_NEAR(s.c, 5, 1e-12);
    EXPECT_NEAR(s.area, 6, 1e-9);
  }
  // Two sides of 1 with 60 degrees between them: equilateral.
  t = Empty();
  t.a = 1, t.b = 1, t.C = 60 * kDeg;
  ASSERT_EQ(triangle_solve(kSideAngleSide, t, nullptr), 1);
  EXPECT_NEAR(t.c, 1, 1e-12);
  EXPECT_NEAR(t.A / kDeg, 60, 1e-9);
}

TEST(TriangleSolver, AmbiguousCaseAndSetsThatAreNoTriangle) {
  // a = 6, b = 8, A = 30: B = 41.81 or 138.19.
  TriangleSet t = Empty(), second = Empty();
  t.a = 6, t.b = 8, t.A = 30 * kDeg;
  ASSERT_EQ(triangle_solve(kSideSideAngle, t, &second), 2);
  EXPECT_NEAR(t.B / kDeg, std::asin(8 * 0.5 / 6) / kDeg, 1e-12);
  EXPECT_NEAR(t.B / kDeg, 41.81, 5e-3);
  EXPECT_NEAR(second.B / kDeg, 138.19, 5e-3);
  EXPECT_GT(second.c, 0);
  EXPECT_NEAR(second.c, 6 * std::sin(M_PI - t.A - second.B) / std::sin(t.A), 1e-12);
  // With a >= b the angle faces the longer side: one solution, no second set with a negative
  // angle and side.
  t = Empty(), second = Empty();
  t.a = 8, t.b = 6, t.A = 30 * kDeg;
  EXPECT_EQ(triangle_solve(kSideSideAngle, t, &second), 1);
  EXPECT_EQ(second.a, kNull);
  EXPECT_GT(t.C, 0);
  // No triangle: sides that break the inequality, b sin A > a, angles that leave none for C.
  const struct {
    int triangleCase;
    TriangleSet t;
  } none[] = {
      {kThreeSides, {1, 2, 5, kNull, kNull, kNull, 0}},
      {kThreeSides, {1, 2, 3, kNull, kNull, kNull, 0}},
      {kSideSideAngle, {3, 8, kNull, 30 * kDeg, kNull, kNull, 0}},
      {kAngleSideAngle, {kNull, kNull, 10, 100 * kDeg, 80 * kDeg, kNull, 0}},
      {kSideAngleAngle, {5, kNull, kNull, 120 * kDeg, 70 * kDeg, kNull, 0}},
      {kThreeSides, {3, kNull, 5, kNull, kNull, kNull, 0}},
  };
  for (const auto& n : none) {
    TriangleSet s = n.t;
    EXPECT_EQ(triangle_solve(n.triangleCase, s, nullptr), 0) << n.triangleCase;
  }
  // A side of 0 or less, an angle of 180 or more: undefined.
  EXPECT_EQ(triangle_checkSide(0), kNull);
  EXPECT_EQ(triangle_checkSide(-1), kNull);
  EXPECT_EQ(triangle_checkAngle(M_PI), kNull);
  EXPECT_EQ(triangle_checkAngle(0), kNull);
  EXPECT_EQ(triangle_checkAngle(1.0), 1.0);
}
