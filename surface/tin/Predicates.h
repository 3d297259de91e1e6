#pragma once
// Robust plan predicates: a floating-point filter with Shewchuk's error bounds and an exact
// evaluation with expansion arithmetic when the filter cannot decide.
// J. R. Shewchuk, "Adaptive Precision Floating-Point Arithmetic and Fast Robust Geometric
// Predicates", Discrete & Computational Geometry 18 (1997) 305-363.
//
// The filters are inline: the triangulation calls them tens of millions of times and almost
// every call is settled by the first few multiplications.
#include <cmath>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

// The evaluations behind the filters (the exact ones exposed for tests).
double orient2d_exact(const double* a, const double* b, const double* c);
double incircle_exact(const double* a, const double* b, const double* c, const double* d);
[[gnu::cold]] double orient2d_slow(const double* a, const double* b, const double* c);
[[gnu::cold]] double incircle_slow(const double* a, const double* b, const double* c, const double* d);

namespace predicates_detail {
constexpr double kEps = 1.1102230246251565e-16;  // 2^-53
constexpr double kCcwBound = (3.0 + 16.0 * kEps) * kEps;
constexpr double kIccBound = (10.0 + 96.0 * kEps) * kEps;
}  // namespace predicates_detail

// > 0 when a, b, c turn counterclockwise, < 0 clockwise, 0 collinear (sign exact). When the two
// products differ in sign (or one is zero) their difference has no cancellation: |det| is then
// their magnitudes' sum and passes the bound; only products of one sign can need the exact
// evaluation. One test for all cases, as the branches of the sign cases are coin tosses.
inline double orient2d(const double* a, const double* b, const double* c) {
  double detleft = (a[0] - c[0]) * (b[1] - c[1]);
  double detright = (a[1] - c[1]) * (b[0] - c[0]);
  double det = detleft - detright;
  double detsum = std::fabs(detleft) + std::fabs(detright);
  if (std::fabs(det) >= predicates_detail::kCcwBound * detsum) [[likely]]
    return det;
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
  if (fabs(det) > bound) [[likely]]
    return det;
  return incircle_slow(a, b, c, d);
}

// The point of incircle2, its coordinates spread over both lanes once for a series of tests.
struct IncirclePoint {
  const double* d;
#ifdef __SSE2__
  __m128d dx, dy;
  explicit IncirclePoint(const double* p) : d(p), dx(_mm_set1_pd(p[0])), dy(_mm_set1_pd(p[1])) {}
#else
  explicit IncirclePoint(const double* p) : d(p) {}
#endif
};

// incircle for two circles and one point at once, the two evaluations side by side in one
// vector register: the same operations as incircle's filter, lane by lane, and the exact
// evaluation for a lane the filter cannot decide. Bit k of the result: d strictly inside circle
// k (through the counterclockwise ak, bk, ck); bit 2 + k: d on circle k.
[[gnu::always_inline]] inline int incircle2(const double* a0, const double* b0, const double* c0, const double* a1,
                                            const double* b1, const double* c1, const IncirclePoint& q) {
  const double* d = q.d;
#ifdef __SSE2__
  __m128d A0 = _mm_loadu_pd(a0), A1 = _mm_loadu_pd(a1), B0 = _mm_loadu_pd(b0), B1 = _mm_loadu_pd(b1);
  __m128d C0 = _mm_loadu_pd(c0), C1 = _mm_loadu_pd(c1);
  __m128d dx = q.dx, dy = q.dy;
  __m128d adx = _mm_sub_pd(_mm_unpacklo_pd(A0, A1), dx), ady = _mm_sub_pd(_mm_unpackhi_pd(A0, A1), dy);
  __m128d bdx = _mm_sub_pd(_mm_unpacklo_pd(B0, B1), dx), bdy = _mm_sub_pd(_mm_unpackhi_pd(B0, B1), dy);
  __m128d cdx = _mm_sub_pd(_mm_unpacklo_pd(C0, C1), dx), cdy = _mm_sub_pd(_mm_unpackhi_pd(C0, C1), dy);
  __m128d bdxcdy = _mm_mul_pd(bdx, cdy), cdxbdy = _mm_mul_pd(cdx, bdy);
  __m128d alift = _mm_add_pd(_mm_mul_pd(adx, adx), _mm_mul_pd(ady, ady));
  __m128d cdxady = _mm_mul_pd(cdx, ady), adxcdy = _mm_mul_pd(adx, cdy);
  __m128d blift = _mm_add_pd(_mm_mul_pd(bdx, bdx), _mm_mul_pd(bdy, bdy));
  __m128d adxbdy = _mm_mul_pd(adx, bdy), bdxady = _mm_mul_pd(bdx, ady);
  __m128d clift = _mm_add_pd(_mm_mul_pd(cdx, cdx), _mm_mul_pd(cdy, cdy));
  __m128d det = _mm_add_pd(
      _mm_add_pd(_mm_mul_pd(alift, _mm_sub_pd(bdxcdy, cdxbdy)), _mm_mul_pd(blift, _mm_sub_pd(cdxady, adxcdy))),
      _mm_mul_pd(clift, _mm_sub_pd(adxbdy, bdxady)));
  const __m128d abs_mask = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffll));
  auto fabs2 = [abs_mask](__m128d v) { return _mm_and_pd(v, abs_mask); };
  __m128d permanent = _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_add_pd(fabs2(bdxcdy), fabs2(cdxbdy)), alift),
                                            _mm_mul_pd(_mm_add_pd(fabs2(cdxady), fabs2(adxcdy)), blift)),
                                 _mm_mul_pd(_mm_add_pd(fabs2(adxbdy), fabs2(bdxady)), clift));
  __m128d bound = _mm_mul_pd(_mm_set1_pd(predicates_detail::kIccBound), permanent);
  __m128d negdet = _mm_xor_pd(det, _mm_set1_pd(-0.0));
  int inside = _mm_movemask_pd(_mm_cmpgt_pd(det, bound));
  int decided = inside | _mm_movemask_pd(_mm_cmpgt_pd(negdet, bound));
  if (decided == 3) [[likely]]
    return inside;
  int result = inside;
  for (int k = 0; k < 2; ++k)
    if (!(decided & (1 << k))) {
      double e = k == 0 ? incircle_slow(a0, b0, c0, d) : incircle_slow(a1, b1, c1, d);
      result |= ((e > 0 ? 1 : 0) | (e == 0 ? 4 : 0)) << k;
    }
  return result;
#else
  double e0 = incircle(a0, b0, c0, d), e1 = incircle(a1, b1, c1, d);
  return (e0 > 0 ? 1 : 0) | (e1 > 0 ? 2 : 0) | (e0 == 0 ? 4 : 0) | (e1 == 0 ? 8 : 0);
#endif
}

[[gnu::always_inline]] inline int incircle2(const double* a0, const double* b0, const double* c0, const double* a1,
                                            const double* b1, const double* c1, const double* d) {
  return incircle2(a0, b0, c0, a1, b1, c1, IncirclePoint(d));
}

// orient2d for two lines and one point at once, as incircle2: bit k of the result when c lies
// strictly to the right of (clockwise from) ak -> bk; bit 2 + k when c is on that line.
[[gnu::always_inline]] inline int orient2d2(const double* a0, const double* b0, const double* a1, const double* b1,
                                            const double* c) {
#ifdef __SSE2__
  __m128d A0 = _mm_loadu_pd(a0), A1 = _mm_loadu_pd(a1), B0 = _mm_loadu_pd(b0), B1 = _mm_loadu_pd(b1);
  __m128d cx = _mm_set1_pd(c[0]), cy = _mm_set1_pd(c[1]);
  __m128d acx = _mm_sub_pd(_mm_unpacklo_pd(A0, A1), cx), acy = _mm_sub_pd(_mm_unpackhi_pd(A0, A1), cy);
  __m128d bcx = _mm_sub_pd(_mm_unpacklo_pd(B0, B1), cx), bcy = _mm_sub_pd(_mm_unpackhi_pd(B0, B1), cy);
  __m128d detleft = _mm_mul_pd(acx, bcy), detright = _mm_mul_pd(acy, bcx);
  __m128d det = _mm_sub_pd(detleft, detright);
  // When the two products differ in sign (or one is zero) the difference has no cancellation
  // and its sign is exact; the bound below is then at most |det| and decides it too.
  const __m128d abs_mask = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffll));
  __m128d detsum = _mm_add_pd(_mm_and_pd(detleft, abs_mask), _mm_and_pd(detright, abs_mask));
  __m128d bound = _mm_mul_pd(_mm_set1_pd(predicates_detail::kCcwBound), detsum);
  __m128d negdet = _mm_xor_pd(det, _mm_set1_pd(-0.0));
  int right = _mm_movemask_pd(_mm_cmpgt_pd(negdet, bound));
  int decided =
      right | _mm_movemask_pd(_mm_cmpgt_pd(det, bound)) | _mm_movemask_pd(_mm_cmpeq_pd(detsum, _mm_setzero_pd()));
  int zero =
      _mm_movemask_pd(_mm_cmpeq_pd(det, _mm_setzero_pd())) & _mm_movemask_pd(_mm_cmpeq_pd(detsum, _mm_setzero_pd()));
  if (decided == 3) [[likely]]
    return right | zero << 2;
  int result = right | zero << 2;
  for (int k = 0; k < 2; ++k)
    if (!(decided & (1 << k))) {
      double e = k == 0 ? orient2d_slow(a0, b0, c) : orient2d_slow(a1, b1, c);
      result |= ((e < 0 ? 1 : 0) | (e == 0 ? 4 : 0)) << k;
    }
  return result;
#else
  double e0 = orient2d(a0, b0, c), e1 = orient2d(a1, b1, c);
  return (e0 < 0 ? 1 : 0) | (e1 < 0 ? 2 : 0) | (e0 == 0 ? 4 : 0) | (e1 == 0 ? 8 : 0);
#endif
}
