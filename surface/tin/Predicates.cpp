#include "surface/tin/Predicates.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr double kSplitter = 134217729.0;  // 2^27 + 1

inline void two_sum(double a, double b, double& x, double& y) {
  x = a + b;
  double bv = x - a;
  double av = x - bv;
  y = (a - av) + (b - bv);
}

inline void two_diff(double a, double b, double& x, double& y) {
  x = a - b;
  double bv = a - x;
  double av = x + bv;
  y = (a - av) + (bv - b);
}

inline void split(double a, double& hi, double& lo) {
  double c = kSplitter * a;
  double big = c - a;
  hi = c - big;
  lo = a - hi;
}

inline void two_product(double a, double b, double& x, double& y) {
  x = a * b;
  double ahi, alo, bhi, blo;
  split(a, ahi, alo);
  split(b, bhi, blo);
  double err1 = x - ahi * bhi;
  double err2 = err1 - alo * bhi;
  double err3 = err2 - ahi * blo;
  y = alo * blo - err3;
}

// h = e + f (nonoverlapping expansions, increasing magnitude, zeros eliminated); returns length.
int expansion_sum(int elen, const double* e, int flen, const double* f, double* h) {
  // Linear-time merge of Shewchuk's fast_expansion_sum_zeroelim.
  double Q, Qnew, hh, enow = e[0], fnow = f[0];
  int eindex = 0, findex = 0, hindex = 0;
  if (elen == 0) {
    for (int i = 0; i < flen; ++i) h[i] = f[i];
    return flen;
  }
  if (flen == 0) {
    for (int i = 0; i < elen; ++i) h[i] = e[i];
    return elen;
  }
  if ((fnow > enow) == (fnow > -enow)) {
    Q = enow;
    enow = ++eindex < elen ? e[eindex] : 0;
  } else {
    Q = fnow;
    fnow = ++findex < flen ? f[findex] : 0;
  }
  if (eindex < elen && findex < flen) {
    if ((fnow > enow) == (fnow > -enow)) {
      // fast two-sum
      Qnew = enow + Q;
      hh = Q - (Qnew - enow);
      enow = ++eindex < elen ? e[eindex] : 0;
    } else {
      Qnew = fnow + Q;
      hh = Q - (Qnew - fnow);
      fnow = ++findex < flen ? f[findex] : 0;
    }
    Q = Qnew;
    if (hh != 0.0) h[hindex++] = hh;
    while (eindex < elen && findex < flen) {
      if ((fnow > enow) == (fnow > -enow)) {
        two_sum(Q, enow, Qnew, hh);
        enow = ++eindex < elen ? e[eindex] : 0;
      } else {
        two_sum(Q, fnow, Qnew, hh);
        fnow = ++findex < flen ? f[findex] : 0;
      }
      Q = Qnew;
      if (hh != 0.0) h[hindex++] = hh;
    }
  }
  while (eindex < elen) {
    two_sum(Q, enow, Qnew, hh);
    enow = ++eindex < elen ? e[eindex] : 0;
    Q = Qnew;
    if (hh != 0.0) h[hindex++] = hh;
  }
  while (findex < flen) {
    two_sum(Q, fnow, Qnew, hh);
    fnow = ++findex < flen ? f[findex] : 0;
    Q = Qnew;
    if (hh != 0.0) h[hindex++] = hh;
  }
  if (Q != 0.0 || hindex == 0) h[hindex++] = Q;
  return hindex;
}

// h = e * b; returns length.
int scale_expansion(int elen, const double* e, double b, double* h) {
  if (elen == 0) return 0;
  double Q, sum, hh, product1, product0;
  int hindex = 0;
  two_product(e[0], b, Q, hh);
  if (hh != 0) h[hindex++] = hh;
  for (int i = 1; i < elen; ++i) {
    two_product(e[i], b, product1, product0);
    two_sum(Q, product0, sum, hh);
    if (hh != 0) h[hindex++] = hh;
    // fast two-sum
    Q = product1 + sum;
    hh = sum - (Q - product1);
    if (hh != 0) h[hindex++] = hh;
  }
  if (Q != 0.0 || hindex == 0) h[hindex++] = Q;
  return hindex;
}

// h = e * f (f short); tmp must hold 2*elen, acc buffers 2*elen*flen.
int multiply(int elen, const double* e, int flen, const double* f, double* h, double* tmp, double* acc) {
  int hlen = 0;
  for (int i = 0; i < flen; ++i) {
    int tlen = scale_expansion(elen, e, f[i], tmp);
    int n = expansion_sum(hlen, h, tlen, tmp, acc);
    for (int k = 0; k < n; ++k) h[k] = acc[k];
    hlen = n;
  }
  return hlen;
}

inline int diff(double a, double b, double* h) {
  double x, y;
  two_diff(a, b, x, y);
  if (y == 0) {
    h[0] = x;
    return 1;
  }
  h[0] = y;
  h[1] = x;
  return 2;
}

int negate(int n, double* e) {
  for (int i = 0; i < n; ++i) e[i] = -e[i];
  return n;
}

// The plain evaluation, certified: every difference, product and sum is checked to be free of
// rounding error. Lattice and survey-grid coordinates usually pass, which spares the expansions.
inline bool exact_diff(double a, double b, double& x) {
  double y;
  two_diff(a, b, x, y);
  return y == 0;
}
inline bool exact_prod(double a, double b, double& x) {
  double y;
  two_product(a, b, x, y);
  return y == 0;
}
inline bool exact_sum(double a, double b, double& x) {
  double y;
  two_sum(a, b, x, y);
  return y == 0;
}

bool orient2d_certified(const double* a, const double* b, const double* c, double& det) {
  double acx, acy, bcx, bcy, l, r;
  return exact_diff(a[0], c[0], acx) && exact_diff(a[1], c[1], acy) && exact_diff(b[0], c[0], bcx) &&
         exact_diff(b[1], c[1], bcy) && exact_prod(acx, bcy, l) && exact_prod(acy, bcx, r) && exact_diff(l, r, det);
}

bool incircle_certified(const double* a, const double* b, const double* c, const double* d, double& det) {
  double adx, ady, bdx, bdy, cdx, cdy;
  if (!(exact_diff(a[0], d[0], adx) && exact_diff(a[1], d[1], ady) && exact_diff(b[0], d[0], bdx) &&
        exact_diff(b[1], d[1], bdy) && exact_diff(c[0], d[0], cdx) && exact_diff(c[1], d[1], cdy)))
    return false;
  double p1, p2, p3, p4, p5, p6, ma, mb, mc;
  if (!(exact_prod(bdx, cdy, p1) && exact_prod(cdx, bdy, p2) && exact_diff(p1, p2, ma) && exact_prod(cdx, ady, p3) &&
        exact_prod(adx, cdy, p4) && exact_diff(p3, p4, mb) && exact_prod(adx, bdy, p5) && exact_prod(bdx, ady, p6) &&
        exact_diff(p5, p6, mc)))
    return false;
  double x, y, la, lb, lc;
  if (!(exact_prod(adx, adx, x) && exact_prod(ady, ady, y) && exact_sum(x, y, la) && exact_prod(bdx, bdx, x) &&
        exact_prod(bdy, bdy, y) && exact_sum(x, y, lb) && exact_prod(cdx, cdx, x) && exact_prod(cdy, cdy, y) &&
        exact_sum(x, y, lc)))
    return false;
  double ta, tb, tc, s;
  return exact_prod(la, ma, ta) && exact_prod(lb, mb, tb) && exact_prod(lc, mc, tc) && exact_sum(ta, tb, s) &&
         exact_sum(s, tc, det);
}

// Are the coordinates of all k points whole numbers of magnitude at most 2^50? Then every
// difference of two of them is exact, and so are its products and sums while the differences
// stay small (the callers' limits). Adding and taking away 1.5 * 2^52 rounds a number of
// magnitude below 2^51 to a whole one; it is whole when that changes nothing. Tested without
// branches: on the lattices this serves every coordinate passes.
template <int k>
[[gnu::always_inline]] inline bool small_whole(const double* const* q) {
#ifdef __SSE2__
  const __m128d round = _mm_set1_pd(0x1.8p52), top = _mm_set1_pd(0x1p50);
  const __m128d abs_mask = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffll));
  __m128d ok = _mm_castsi128_pd(_mm_set1_epi64x(-1));
  for (int i = 0; i < k; ++i) {
    __m128d v = _mm_loadu_pd(q[i]);
    __m128d r = _mm_sub_pd(_mm_add_pd(v, round), round);
    ok = _mm_and_pd(ok, _mm_and_pd(_mm_cmpeq_pd(r, v), _mm_cmple_pd(_mm_and_pd(v, abs_mask), top)));
  }
  return _mm_movemask_pd(ok) == 3;
#else
  constexpr double kRound = 0x1.8p52;
  bool whole = true;
  for (int i = 0; i < k; ++i)
    for (int j = 0; j < 2; ++j) {
      double x = q[i][j];
      whole &= (std::fabs(x) <= 0x1p50) & ((x + kRound) - kRound == x);
    }
  return whole;
#endif
}

}  // namespace

double orient2d_exact(const double* a, const double* b, const double* c) {
  // (a - c) x (b - c) with exact differences.
  double acx[2], acy[2], bcx[2], bcy[2];
  int nacx = diff(a[0], c[0], acx), nacy = diff(a[1], c[1], acy);
  int nbcx = diff(b[0], c[0], bcx), nbcy = diff(b[1], c[1], bcy);
  double l[8], r[8], tmp[8], acc[16], h[16];
  int nl = multiply(nacx, acx, nbcy, bcy, l, tmp, acc);
  int nr = multiply(nacy, acy, nbcx, bcx, r, tmp, acc);
  negate(nr, r);
  int nh = expansion_sum(nl, l, nr, r, h);
  return h[nh - 1];
}

// Past the filter: the plain evaluation when it can be shown exact, else expansions. Points of a
// lattice of whole units (most often why the filter could not decide: four of them on one
// circle) have whole differences small enough for every product and sum to be exact.
double orient2d_slow(const double* a, const double* b, const double* c) {
  {
    constexpr double kLimit = 0x1p25;
    const double* q[3] = {a, b, c};
    if (small_whole<3>(q)) {
      double acx = a[0] - c[0], bcx = b[0] - c[0], acy = a[1] - c[1], bcy = b[1] - c[1];
      if ((std::fabs(acx) <= kLimit) & (std::fabs(bcx) <= kLimit) & (std::fabs(acy) <= kLimit) &
          (std::fabs(bcy) <= kLimit))
        return acx * bcy - acy * bcx;
    }
  }
  double certified;
  if (orient2d_certified(a, b, c, certified)) return certified;
  return orient2d_exact(a, b, c);
}

double incircle_exact(const double* a, const double* b, const double* c, const double* d) {
  double adx[2], ady[2], bdx[2], bdy[2], cdx[2], cdy[2];
  int nadx = diff(a[0], d[0], adx), nady = diff(a[1], d[1], ady);
  int nbdx = diff(b[0], d[0], bdx), nbdy = diff(b[1], d[1], bdy);
  int ncdx = diff(c[0], d[0], cdx), ncdy = diff(c[1], d[1], cdy);
  // Buffers sized for two-component differences.
  static thread_local double tmp[512], acc[1024];
  auto minor = [&](int nux, const double* ux, int nvy, const double* vy, int nvx, const double* vx, int nuy,
                   const double* uy, double* out) {
    double l[8], r[8];
    int nl = multiply(nux, ux, nvy, vy, l, tmp, acc);
    int nr = multiply(nvx, vx, nuy, uy, r, tmp, acc);
    negate(nr, r);
    return expansion_sum(nl, l, nr, r, out);
  };
  // term = (ux^2 + uy^2) * m, formed as m*ux*ux + m*uy*uy.
  auto term = [&](int nm, const double* m, int nux, const double* ux, int nuy, const double* uy, double* out) {
    double m1[64], m2[256], m3[64], m4[256];
    int n1 = multiply(nm, m, nux, ux, m1, tmp, acc);
    int n2 = multiply(n1, m1, nux, ux, m2, tmp, acc);
    int n3 = multiply(nm, m, nuy, uy, m3, tmp, acc);
    int n4 = multiply(n3, m3, nuy, uy, m4, tmp, acc);
    return expansion_sum(n2, m2, n4, m4, out);
  };
  double bc[16], ca[16], ab[16];
  int nbc = minor(nbdx, bdx, ncdy, cdy, ncdx, cdx, nbdy, bdy, bc);
  int nca = minor(ncdx, cdx, nady, ady, nadx, adx, ncdy, cdy, ca);
  int nab = minor(nadx, adx, nbdy, bdy, nbdx, bdx, nady, ady, ab);
  static thread_local double ta[512], tb[512], tc[512], s1[1024], s2[1536];
  int na = term(nbc, bc, nadx, adx, nady, ady, ta);
  int nb = term(nca, ca, nbdx, bdx, nbdy, bdy, tb);
  int nc = term(nab, ab, ncdx, cdx, ncdy, cdy, tc);
  int n1 = expansion_sum(na, ta, nb, tb, s1);
  int n2 = expansion_sum(n1, s1, nc, tc, s2);
  return s2[n2 - 1];
}

double incircle_slow(const double* a, const double* b, const double* c, const double* d) {
  {
    constexpr double kLimit = 0x1p12;
    const double* q[4] = {a, b, c, d};
    if (small_whole<4>(q)) {
      double adx = a[0] - d[0], bdx = b[0] - d[0], cdx = c[0] - d[0];
      double ady = a[1] - d[1], bdy = b[1] - d[1], cdy = c[1] - d[1];
      if ((std::fabs(adx) <= kLimit) & (std::fabs(bdx) <= kLimit) & (std::fabs(cdx) <= kLimit) &
          (std::fabs(ady) <= kLimit) & (std::fabs(bdy) <= kLimit) & (std::fabs(cdy) <= kLimit)) {
        double alift = adx * adx + ady * ady, blift = bdx * bdx + bdy * bdy, clift = cdx * cdx + cdy * cdy;
        return alift * (bdx * cdy - cdx * bdy) + blift * (cdx * ady - adx * cdy) + clift * (adx * bdy - bdx * ady);
      }
    }
  }
  double certified;
  if (incircle_certified(a, b, c, d, certified)) return certified;
  return incircle_exact(a, b, c, d);
}
