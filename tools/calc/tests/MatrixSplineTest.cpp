// Dense matrices for adjustments, and the line-work spline.

#include <cmath>
#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "tools/calc/tests/CalcTestSupport.h"

namespace {

using Matrix = CalcTest;
using Spline = CalcTest;

// Tests the dense matrix routines and the spline that fills in points between two nodes. Matrices
// are allocated and freed through a small owner, filled row by row, and passed with their sizes,
// which the routines check and answer with a numeric code. The inverse replaces its input. The
// spline keeps its progress between calls: spline_init sets up one curve, and spline_getNextXY
// then hands out its points until it returns false.
struct Owned {
  Owned(int r, int c) : m(dalloc2d(r, c)), rows(r), cols(c) {}
  ~Owned() { dfree2d(m); }
  DMatrix m;
  int rows, cols;
};

// The list must hold at least rows * cols values, because the iterator is not compared with its
// end.
void fill(Owned& a, std::initializer_list<double> values) {
  auto it = values.begin();
  for (int i = 0; i < a.rows; ++i)
    for (int j = 0; j < a.cols; ++j) a.m[i][j] = *it++;
}

TEST_F(Matrix, ProductsOfAllThreeKinds) {
  Owned a(3, 2), b(3, 4), c(2, 4);
  fill(a, {1, 2, 3, 4, 5, 6});
  fill(b, {1, 0, 2, 1, 0, 1, 1, 2, 3, 1, 0, 1});
  // The last argument picks the product: 1 transposes the first matrix, 2 multiplies by a
  // transpose on the right, 0 is the plain product. Here c[0][0] = 1 * 1 + 3 * 0 + 5 * 3 = 16.
  ASSERT_EQ(dmult2d(a.m, 3, 2, b.m, 3, 4, c.m, 1), 0);  // At x B
  const double expected[2][4] = {{16, 8, 5, 12}, {20, 10, 8, 16}};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(c.m[i][j], expected[i][j]);
  Owned d(3, 3);
  ASSERT_EQ(dmult2d(a.m, 3, 2, a.m, 3, 2, d.m, 2), 0);  // A x At
  EXPECT_EQ(d.m[0][0], 5);
  // Row 2 times row 1 of a: 5 * 3 + 6 * 4 = 39.
  EXPECT_EQ(d.m[2][1], 39);
  Owned e(2, 2);
  // This needs c from the first product and overwrites b, so it has to come after the step that
  // reads b.
  ASSERT_EQ(dmult2d(a.m, 3, 2, c.m, 2, 4, b.m, 0), 0);  // A x C into 3 x 4
  EXPECT_EQ(b.m[0][0], 1 * 16 + 2 * 20);
  const double v[2] = {1, -1};
  double r[3] = {9, 9, 9};
  ASSERT_EQ(dmult2d1d(a.m, 3, 2, const_cast<double*>(v), 2, r), 0);
  EXPECT_EQ(r[0], -1);
  EXPECT_EQ(r[2], -1);
}

TEST_F(Matrix, SizeMismatchIsReportedNotFatal) {
  Owned a(3, 2), b(2, 4), c(2, 4);
  // The 42 is a marker: a refused product must leave the output matrix as it was.
  c.m[0][0] = 42;
  // Capturing has to start before the first failing call, since the messages are compared after
  // the whole series.
  testing::internal::CaptureStderr();
  EXPECT_EQ(dmult2d(a.m, 3, 2, b.m, 2, 4, c.m, 1), 10);
  EXPECT_EQ(dmult2d(a.m, 3, 2, b.m, 2, 4, c.m, 2), 10);
  double v[3] = {0, 0, 0}, r[3];
  EXPECT_EQ(dmult2d1d(a.m, 3, 2, v, 3, r), 10);
  EXPECT_EQ(dalloc2d(0, 3), nullptr);
  EXPECT_EQ(dalloc1d(0), nullptr);
  // This would take 8 * 10^10 bytes, and the answer is a null pointer instead of an exception.
  EXPECT_EQ(dalloc2d(100000, 100000), nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("\ndmult2d: incompatible array sizes\nError: 10"), std::string::npos);
  EXPECT_NE(err.find("dmult2d1d: incompatible array sizes"), std::string::npos);
  EXPECT_NE(err.find("dalloc2d: invalid parameters\nError: 5"), std::string::npos);
  EXPECT_NE(err.find("dalloc1d: invalid parameters"), std::string::npos);
  EXPECT_EQ(c.m[0][0], 42);
}

TEST_F(Matrix, CholeskyInverseAndItsRefusals) {
  Owned a(2, 2);
  fill(a, {4, 2, 2, 3});
  ASSERT_EQ(dinvert2d(a.m, 2), 0);
  // The determinant is 4 * 3 - 2 * 2 = 8, so the inverse is 3/8, -2/8, -2/8, 4/8, written over the
  // input.
  EXPECT_NEAR(a.m[0][0], 0.375, 1e-15);
  EXPECT_NEAR(a.m[0][1], -0.25, 1e-15);
  EXPECT_NEAR(a.m[1][0], -0.25, 1e-15);
  EXPECT_NEAR(a.m[1][1], 0.5, 1e-15);
  const struct {
    std::initializer_list<double> values;
    int code;
  } cases[] = {
      {{0, 1, 1, 2}, 21},
      {{-1, 0, 0, 2}, 20},
      {{1, 2, 2, 1}, 22},
      {{1, 1, 1, 1}, 23},  // singular: the last pivot vanishes
  };
  // The codes separate the pivots. A first pivot of 0 gives 21 and a negative one 20. For {1, 2,
  // 2, 1} the second pivot is 1 - 2 * 2 = -3, giving 22, and for {1, 1, 1, 1} it is 1 - 1 = 0,
  // giving 23.
  for (const auto& c : cases) {
    Owned m(2, 2);
    fill(m, c.values);
    EXPECT_EQ(dinvert2d(m.m, 2), c.code);
  }
  EXPECT_EQ(dinvert2d(a.m, 0), 10);
}

TEST_F(Matrix, InverseOfNormalEquationsTimesThemselvesIsIdentity) {
  const int n = 5;
  Owned design(8, n), normal(n, n), inverse(n, n), product(n, n);
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < n; ++j) design.m[i][j] = std::sin(1.3 * i + 0.7 * j * j + 0.2) + (i == j ? 2 : 0);
  ASSERT_EQ(dmult2d(design.m, 8, n, design.m, 8, n, normal.m, 1), 0);
  // dinvert2d destroys its argument, so it works on a copy and the original stays available for
  // the product that must give the identity.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) inverse.m[i][j] = normal.m[i][j];
  ASSERT_EQ(dinvert2d(inverse.m, n), 0);
  ASSERT_EQ(dmult2d(normal.m, n, n, inverse.m, n, n, product.m, 0), 0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) EXPECT_NEAR(product.m[i][j], i == j ? 1.0 : 0.0, 1e-10);
}

// Reads the current curve to its end, so each spline_init can be followed by one useful call of
// this helper.
std::vector<std::array<double, 3>> splinePoints() {
  std::vector<std::array<double, 3>> pts;
  double e, n, z;
  while (spline_getNextXY(&e, &n, &z)) pts.push_back({e, n, z});
  return pts;
}

TEST_F(Spline, WithoutNeighboursTheCurveIsTheStraightSegment) {
  const PNT a = Pnt(0, 0, 10), b = Pnt(100, 0, 20);
  spline_init(nullptr, &a, &b, nullptr, 4);
  const auto pts = splinePoints();
  // A count of 4 gives the start and four points between the nodes, at E = 0, 20, 40, 60 and 80.
  // The end node is not handed out.
  ASSERT_EQ(pts.size(), 5u);
  for (std::size_t i = 0; i < pts.size(); ++i) {
    EXPECT_NEAR(pts[i][0], 20.0 * i, 1e-9);
    EXPECT_NEAR(pts[i][1], 0, 1e-9);
    // Elevation runs along the same cubic with the neighbours' elevations held at the nodes'.
    const double t = i / 5.0;
    EXPECT_NEAR(pts[i][2], 0.5 * (20 + 10 * t + 30 * t * t - 20 * t * t * t), 1e-9);
  }
  // A value below 1 is a distance along the segment: 100 / 0.5 = 200 points in addition to the
  // start.
  spline_init(nullptr, &a, &b, nullptr, 0.5);  // a step length: 201 points
  EXPECT_EQ(splinePoints().size(), 201u);
}

TEST_F(Spline, NeighboursBendTheCurveButItStartsOnTheNode) {
  const PNT prev = Pnt(-50, 0), a = Pnt(0, 0), b = Pnt(100, 0), next = Pnt(300, 0), off = Pnt(150, 80);
  spline_init(&prev, &a, &b, &next, 10);
  // With the four nodes on one line the curve may not leave it, even though their spacing is
  // uneven.
  for (const auto& p : splinePoints()) EXPECT_NEAR(p[1], 0, 1e-9);
  spline_init(&prev, &a, &b, &off, 10);
  const auto pts = splinePoints();
  // The first point is the node itself, so exact equality is expected rather than a tolerance.
  EXPECT_EQ(pts[0][0], 0.0);
  EXPECT_EQ(pts[0][1], 0.0);
  EXPECT_LT(pts[5][1], -1.0);  // pulled away from the turn towards the next node
}

TEST_F(Spline, DegenerateInputGivesTheStartAlone) {
  const PNT a = Pnt(5, 5, 1), b = Pnt(5, 5, 2), c = Pnt(50, 5);
  spline_init(nullptr, &a, &b, nullptr, 4);
  auto pts = splinePoints();
  ASSERT_EQ(pts.size(), 1u);
  EXPECT_EQ(pts[0][0], 5.0);
  spline_init(nullptr, &a, &c, nullptr, 0.0);
  EXPECT_EQ(splinePoints().size(), 1u);
  // Over a length of 45 this step would ask for 4.5 * 10^13 points, so the curve is cut off at
  // 100000.
  spline_init(nullptr, &a, &c, nullptr, 1e-12);
  pts = splinePoints();
  EXPECT_EQ(pts.size(), 100000u);
  EXPECT_EQ(pts[1][2], kNullValue);  // an end without elevation gives points without one
}

}  // namespace
