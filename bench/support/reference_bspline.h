#pragma once
// Reference values for the accuracy lines of the benchmarks: B-spline basis
// functions with their derivatives and rational tensor-product surfaces
// with their first and second derivatives, in long double, from the same
// knots, poles and weights as both sides are given. Neither side's code is
// used, so each side's error is measured against the same yardstick.
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace reference {

using Real = long double;
using Vec = std::array<Real, 3>;

// The span s of the clamped knots (degree p) that holds t: knots[s] <= t <
// knots[s + 1], the last non-empty span at the end of the range.
inline int Span(const std::vector<double>& knots, int p, Real t) {
  const int n = int(knots.size()) - p - 1; // control points
  if (t >= Real(knots[size_t(n)])) return n - 1;
  int s = p;
  while (s + 1 < n && Real(knots[size_t(s) + 1]) <= t) ++s;
  return s;
}

// ders[k][j]: the k-th derivative (k = 0 .. nd) of basis function s - p + j
// at t, by the standard triangular recurrence.
inline std::vector<std::vector<Real>> BasisDerivatives(const std::vector<double>& knots, int p, int s, Real t,
                                                       int nd) {
  std::vector<std::vector<Real>> ndu(size_t(p) + 1, std::vector<Real>(size_t(p) + 1, 0));
  std::vector<Real> left(size_t(p) + 1), right(size_t(p) + 1);
  ndu[0][0] = 1;
  for (int j = 1; j <= p; ++j) {
    left[size_t(j)] = t - Real(knots[size_t(s + 1 - j)]);
    right[size_t(j)] = Real(knots[size_t(s + j)]) - t;
    Real saved = 0;
    for (int r = 0; r < j; ++r) {
      ndu[size_t(j)][size_t(r)] = right[size_t(r) + 1] + left[size_t(j - r)];
      const Real temp = ndu[size_t(r)][size_t(j) - 1] / ndu[size_t(j)][size_t(r)];
      ndu[size_t(r)][size_t(j)] = saved + right[size_t(r) + 1] * temp;
      saved = left[size_t(j - r)] * temp;
    }
    ndu[size_t(j)][size_t(j)] = saved;
  }
  std::vector<std::vector<Real>> ders(size_t(nd) + 1, std::vector<Real>(size_t(p) + 1, 0));
  for (int j = 0; j <= p; ++j) ders[0][size_t(j)] = ndu[size_t(j)][size_t(p)];
  std::vector<std::vector<Real>> a(2, std::vector<Real>(size_t(p) + 1, 0));
  for (int r = 0; r <= p; ++r) {
    int s1 = 0, s2 = 1;
    a[0][0] = 1;
    for (int k = 1; k <= nd; ++k) {
      Real d = 0;
      const int rk = r - k, pk = p - k;
      if (r >= k) {
        a[size_t(s2)][0] = a[size_t(s1)][0] / ndu[size_t(pk) + 1][size_t(rk)];
        d = a[size_t(s2)][0] * ndu[size_t(rk)][size_t(pk)];
      }
      const int j1 = rk >= -1 ? 1 : -rk, j2 = r - 1 <= pk ? k - 1 : p - r;
      for (int j = j1; j <= j2; ++j) {
        a[size_t(s2)][size_t(j)] =
            (a[size_t(s1)][size_t(j)] - a[size_t(s1)][size_t(j) - 1]) / ndu[size_t(pk) + 1][size_t(rk + j)];
        d += a[size_t(s2)][size_t(j)] * ndu[size_t(rk + j)][size_t(pk)];
      }
      if (r <= pk) {
        a[size_t(s2)][size_t(k)] = -a[size_t(s1)][size_t(k) - 1] / ndu[size_t(pk) + 1][size_t(r)];
        d += a[size_t(s2)][size_t(k)] * ndu[size_t(r)][size_t(pk)];
      }
      ders[size_t(k)][size_t(r)] = d;
      std::swap(s1, s2);
    }
  }
  Real f = p;
  for (int k = 1; k <= nd; ++k) {
    for (int j = 0; j <= p; ++j) ders[size_t(k)][size_t(j)] *= f;
    f *= Real(p - k);
  }
  return ders;
}

// A rational tensor-product surface: poles (x, y, z, weight) row by row in
// v (pole (i, j) at j * nu + i), degrees and clamped knots in u and v.
struct RationalSurface {
  int nu = 0, pu = 0, pv = 0;
  std::vector<double> uknots, vknots;
  std::vector<std::array<double, 4>> poles;
};

// P, Pu, Pv, Puu, Puv, Pvv at (u, v).
struct SurfaceDerivatives {
  Vec p, pu, pv, puu, puv, pvv;
};

inline SurfaceDerivatives Evaluate(const RationalSurface& s, Real u, Real v) {
  const int su = Span(s.uknots, s.pu, u), sv = Span(s.vknots, s.pv, v);
  const auto bu = BasisDerivatives(s.uknots, s.pu, su, u, 2), bv = BasisDerivatives(s.vknots, s.pv, sv, v, 2);
  // Homogeneous sums A (weighted point) and W (weight) and their partials,
  // indexed by the orders (a, b) of the u and v derivatives.
  Real A[3][3][3] = {}, W[3][3] = {};
  for (int j = 0; j <= s.pv; ++j)
    for (int i = 0; i <= s.pu; ++i) {
      const auto& q = s.poles[size_t(sv - s.pv + j) * size_t(s.nu) + size_t(su - s.pu + i)];
      const Real w = q[3];
      for (int a = 0; a <= 2; ++a)
        for (int b = 0; a + b <= 2; ++b) {
          const Real n = bu[size_t(a)][size_t(i)] * bv[size_t(b)][size_t(j)] * w;
          for (int c = 0; c < 3; ++c) A[a][b][c] += n * Real(q[size_t(c)]);
          W[a][b] += n;
        }
    }
  SurfaceDerivatives d;
  for (int c = 0; c < 3; ++c) {
    const Real w = W[0][0];
    const Real p = A[0][0][c] / w;
    const Real pu = (A[1][0][c] - W[1][0] * p) / w, pv = (A[0][1][c] - W[0][1] * p) / w;
    d.p[size_t(c)] = p;
    d.pu[size_t(c)] = pu;
    d.pv[size_t(c)] = pv;
    d.puu[size_t(c)] = (A[2][0][c] - 2 * W[1][0] * pu - W[2][0] * p) / w;
    d.puv[size_t(c)] = (A[1][1][c] - W[1][0] * pv - W[0][1] * pu - W[1][1] * p) / w;
    d.pvv[size_t(c)] = (A[0][2][c] - 2 * W[0][1] * pv - W[0][2] * p) / w;
  }
  return d;
}

inline Vec Cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

inline Vec Unit(const Vec& a) {
  const Real n = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  return n > 0 ? Vec{a[0] / n, a[1] / n, a[2] / n} : a;
}

} // namespace reference
