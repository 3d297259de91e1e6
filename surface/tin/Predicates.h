#pragma once
// Robust plan predicates: a floating-point filter with Shewchuk's error bounds and an exact
// evaluation with expansion arithmetic when the filter cannot decide.
// J. R. Shewchuk, "Adaptive Precision Floating-Point Arithmetic and Fast Robust Geometric
// Predicates", Discrete & Computational Geometry 18 (1997) 305-363.
//
// The filters are inline: the triangulation calls them tens of millions of times and almost
// every call is settled by the first few multiplications.
#include <cmath>

// The evaluations behind the filters (the exact ones exposed for tests).
double orient2d_exact(const double* a, const double* b, const double* c);
double incircle_exact(const double* a, const double* b, const double* c, const double* d);
double orient2d_slow(const double* a, const double* b, const double* c);
double incircle_slow(const double* a, const double* b, const double* c, const double* d);

namespace predicates_detail {
constexpr double kEps = 1.1102230246251565e-16;  // 2^-53
constexpr double kCcwBound = (3.0 + 16.0 * kEps) * kEps;
constexpr double kIccBound = (10.0 + 96.0 * kEps) * kEps;
}  // namespace predicates_detail

// > 0 when a, b, c turn counterclockwise, < 0 clockwise, 0 collinear (sign exact).
inline double orient2d(const double* a, const double* b, const double* c) {
  double detleft = (a[0] - c[0]) * (b[1] - c[1]);
  double detright = (a[1] - c[1]) * (b[0] - c[0]);
  double det = detleft - detright;
  double detsum;
  if (detleft > 0.0) {
    if (detright <= 0.0) return det;
    detsum = detleft + detright;
  } else if (detleft < 0.0) {
    if (detright >= 0.0) return det;
    detsum = -detleft - detright;
  } else {
    return det;
  }
  double bound = predicates_detail::kCcwBound * detsum;
  if (det >= bound || -det >= bound) return det;
  return orient2d_slow(a, b, c);
}

// > 0 when d lies strictly inside the circle through the counterclockwise a, b, c; 0 on it.
inline double incircle(const double* a, const double* b, const double* c, const double* d) {
  using std::fabs;
  double adx = a[0] - d[0], bdx = b[0] - d[0], cdx = c[0] - d[0];
  double ady = a[1] - d[1], bdy = b[1] - d[1], cdy = c[1] - d[1];
  double bdxcdy = bdx * cdy, cdxbdy = cdx * bdy;
  double alift = adx * adx + ady * ady;
  double cdxady = cdx * ady, adxcdy = adx * cdy;
  double blift = bdx * bdx + bdy * bdy;
  double adxbdy = adx * bdy, bdxady = bdx * ady;
  double clift = cdx * cdx + cdy * cdy;
  double det = alift * (bdxcdy - cdxbdy) + blift * (cdxady - adxcdy) + clift * (adxbdy - bdxady);
  double permanent = (fabs(bdxcdy) + fabs(cdxbdy)) * alift + (fabs(cdxady) + fabs(adxcdy)) * blift +
                     (fabs(adxbdy) + fabs(bdxady)) * clift;
  double bound = predicates_detail::kIccBound * permanent;
  if (det > bound || -det > bound) return det;
  return incircle_slow(a, b, c, d);
}
