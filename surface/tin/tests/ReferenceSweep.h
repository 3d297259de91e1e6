/*
 * Builds the expected run arrays for sorted points in one pass. A collinear start and the first
 * point off it seed the arrays; each later point then walks both sides of the hull to collect the
 * vertices it sees, and flips edges of its new triangles in place. A vertex's run holds its
 * lower-numbered neighbours counterclockwise, and idx gives the end of the run, which is also the
 * start of the next one.
 */
#pragma once
// The plane sweep that the stored TINs were always built with, written out literally for small
// inputs: points sorted by (y, x), each new point joined to the visible boundary and the
// empty-circle property restored by flips, with the stored tie rules. The engine's own
// triangulation must give identical arrays.
#include "surface/engine/SurfaceRecord.h"

#include <vector>

// The points must already be in (y, x) order without equal positions. False means fewer than three
// points or all on one line; nb then keeps its untrimmed length of 3n.
inline bool reference_sweep(const std::vector<RPOINT>& p, std::vector<int>& idx, std::vector<int>& nb) {
  int n = int(p.size());
  idx.assign(size_t(n), 0);
  nb.assign(size_t(3 * n), 0);
  if (n < 3) return false;
  auto X = [&](int i) { return p[size_t(i)].x; };
  auto Y = [&](int i) { return p[size_t(i)].y; };
  int i = 2;
  while (i < n && (X(i) - X(0)) * (Y(1) - Y(0)) == (Y(i) - Y(0)) * (X(1) - X(0))) ++i;
  if (i == n) return false;
  for (int j = 1; j < i; ++j) {
    nb[size_t(j - 1)] = j - 1;
    idx[size_t(j)] = j;
  }
  bool asc = (X(i) - X(0)) * (Y(1) - Y(0)) < (Y(i) - Y(0)) * (X(1) - X(0));
  for (int j = 0; j < i; ++j) nb[size_t(i - 1 + j)] = asc ? j : i - 1 - j;
  idx[size_t(i)] = 2 * i - 1;
  int k = 2 * i - 1;
  auto rb = [&](int v) { return v == 0 ? 0 : idx[size_t(v - 1)]; };
  auto re = [&](int v) { return idx[size_t(v)]; };
  for (int P = i + 1; P < n; ++P) {
    auto rx = [&](int q) { return X(q) - X(P); };
    auto ry = [&](int q) { return Y(q) - Y(P); };
    auto cross = [&](int a, int b) { return rx(a) * ry(b) - ry(a) * rx(b); };
    int start = k;
    int cur = P - 1, cand = nb[size_t(rb(cur))];
    // Vertex 0 has an empty run, so the walk must stop there and 0 is added after the loop.
    while (cross(cand, cur) > 0 && cand != 0) {
      nb[size_t(k++)] = cand;
      cur = cand;
      cand = nb[size_t(rb(cur))];
    }
    if (cross(cand, cur) > 0) nb[size_t(k++)] = 0;
    std::reverse(nb.begin() + start, nb.begin() + k);
    nb[size_t(k++)] = P - 1;
    cur = P - 1;
    cand = nb[size_t(re(cur) - 1)];
    while (cross(cur, cand) > 0 && cand != 0) {
      nb[size_t(k++)] = cand;
      cur = cand;
      cand = nb[size_t(re(cur) - 1)];
    }
    if (cross(cur, cand) > 0) nb[size_t(k++)] = 0;
    idx[size_t(P)] = k;
    int pos = start;
    while (pos + 1 < k) {
      int a = nb[size_t(pos)], b = nb[size_t(pos + 1)];
      int owner, del, c = -1;
      if (a < b) {
        owner = b;
        del = rb(b);
        if (re(b) - rb(b) >= 2) c = nb[size_t(rb(b) + 1)];
      } else {
        owner = a;
        del = re(a) - 1;
        if (re(a) - rb(a) >= 2) c = nb[size_t(re(a) - 2)];
      }
      bool flip = false;
      if (c >= 0) {
        // Rectangle with P at the upper right: for (0,0), (2,0), (0,1), (2,1) the run 2, 1 of
        // vertex 3 becomes 2, 0, 1.
        if (a > b && X(a) == X(c) && X(b) == X(P) && Y(a) == Y(P) && Y(b) == Y(c)) {
          flip = true;
        } else {
          double al = cross(a, c), be = cross(c, b);
          if (al > 0 && be > 0) {
            auto r = [&](int q) { return rx(q) * rx(q) + ry(q) * ry(q); };
            double lhs = ((r(c) * ry(b) - r(b) * ry(c)) * al - (r(a) * ry(c) - r(c) * ry(a)) * be) * ry(c);
            double rhs = ((rx(c) * r(b) - rx(b) * r(c)) * al - (rx(a) * r(c) - rx(c) * r(a)) * be) * rx(c);
            // Strict, so cocircular points other than such a rectangle keep their edge.
            flip = lhs < rhs;
          }
        }
      }
      if (!flip) {
        ++pos;
        continue;
      }
      // The entry taken from the owner's run is made up by the one inserted into P's run, so k
      // stays the same.
      for (int q = del; q + 1 < k; ++q) nb[size_t(q)] = nb[size_t(q + 1)];
      for (int v = owner; v <= P - 1; ++v) --idx[size_t(v)];
      --pos;  // P's run moved down by one
      // insert c after a
      for (int q = k - 1; q > pos + 1; --q) nb[size_t(q)] = nb[size_t(q - 1)];
      nb[size_t(pos + 1)] = c;
    }
  }
  nb.resize(size_t(idx[size_t(n - 1)]));
  return true;
}
