// Closed-form real roots of cubics and quadratics, kept to a parameter
// interval, and the inversion of one coordinate of a Hermite segment.
#include <algorithm>
#include <cmath>

#include "sgm/kernel/cubic/cubic_kernel.h"

namespace {

// Roots of a x^2 + b x + c in double precision; -1 only when every
// coefficient is negligible.
int32_t QuadraticRoots(double a, double b, double c, double tol, int32_t* n, double* roots) {
  *n = 0;
  if (std::fabs(a) >= tol) {
    const double disc = b * b - 4 * a * c;
    // No real root is a normal result: status 0 with a count of 0.
    if (disc < 0) return 0;
    // The root takes the sign that adds to b, avoiding cancellation, and the other root follows
    // from the product c / a. For x^2 - 3x + 2, q = 2 gives the roots 2 and 2 / 2 = 1.
    const double q = b >= 0 ? -(b + std::sqrt(disc)) / 2 : -(b - std::sqrt(disc)) / 2;
    roots[0] = q / a;
    *n = 1;
    // A q this small would make c / q unreliable, so one root is reported. Two roots closer than
    // tol also count as one.
    if (std::fabs(q) > tol) {
      roots[1] = c / q;
      if (!(std::fabs(roots[0] - roots[1]) < tol)) *n = 2;
    }
    return 0;
  }
  if (std::fabs(b) >= tol) {
    roots[0] = -c / b;
    *n = 1;
    return 0;
  }
  // With a and b negligible, a negligible c makes every x a root, reported as -1; any other c
  // leaves no root.
  return std::fabs(c) < tol ? -1 : 0;
}

// The shared body of both cubic solvers. Real is the caller's precision: a
// float solver rounds the arc-cosine ratio, the interval ends and the roots
// to single precision.
template <class Real>
int32_t CubicRoots(const Real* c, Real lo, Real hi, Real tol, int32_t* n, Real* roots) {
  constexpr bool single = sizeof(Real) == sizeof(float);
  *n = 0;
  double x[3];
  int32_t m = 0;
  // A negligible leading coefficient would blow up the divisions below, so the remaining three go
  // to the quadratic solver of the same precision.
  if (std::fabs(c[0]) < tol) {
    Real q[2];
    int32_t st = 0;
    if constexpr (single)
      SOLVE_QUADRATIC(&c[1], &c[2], &c[3], &tol, &m, q, &st);
    else
      SOLVE_QUADRATIC_D(&c[1], &c[2], &c[3], &tol, &m, q, &st);
    if (st != 0) return st;
    for (int32_t i = 0; i < m; ++i) x[i] = q[i];
  } else {
    const double a = double(c[1]) / c[0], b = double(c[2]) / c[0], cc = double(c[3]) / c[0];
    const double Q = (a * a - 3 * b) / 9;
    const double R = (2 * a * a * a - 9 * a * b + 27 * cc) / 54;
    // The sign of D picks the case: not negative gives three real roots, counting repeats, and
    // negative gives one.
    const double D = Q * Q * Q - R * R;
    if (D >= 0 && Q == 0) {
      // A triple root: the limit of the three-root formula.
      x[0] = x[1] = x[2] = -a / 3;
      m = 3;
    } else if (D >= 0) {
      double ratio = R / std::pow(Q, 1.5);
      if constexpr (single) ratio = static_cast<float>(ratio);
      // Rounding can carry the ratio just past 1 in size, where the arc-cosine is NaN.
      ratio = std::clamp(ratio, -1.0, 1.0);
      double theta;
      if constexpr (single)
        theta = std::acos(static_cast<float>(ratio));
      else
        theta = std::acos(ratio);
      const double r = -2 * std::sqrt(Q);
      // The roots come out unsorted. For x^3 - 6x^2 + 11x - 6, Q = 1/3 and R = 0, so theta is a
      // right angle and the roots are 1, 3 and 2.
      x[0] = r * std::cos(theta / 3) - a / 3;
      x[1] = r * std::cos((theta + 6.283185307179586) / 3) - a / 3;
      x[2] = r * std::cos((theta + 12.566370614359172) / 3) - a / 3;
      m = 3;
    } else {
      const double s = R < 0 ? -1 : 1;
      // Both terms are non-negative, so nothing cancels, and s restores the sign. For x^3 - 8, Q =
      // 0 and R = -4 give A = 2 and the root 2.
      const double A = std::pow(std::fabs(R) + std::sqrt(R * R - Q * Q * Q), 0.3333333333333333);
      x[0] = -s * (A + Q / A) - a / 3;
      m = 1;
    }
  }
  // -1 here also covers a quadratic without real roots; roots that merely miss the interval give
  // status 0 and a count of 0.
  if (m == 0) return -1;
  // The interval is widened by tol, then accepted roots are snapped back to its ends: with lo = 0
  // and tol = 1e-6, a root at -5e-7 becomes 0.
  const Real from = lo - tol, to = hi + tol;
  for (int32_t i = 0; i < m; ++i) {
    const Real r = static_cast<Real>(x[i]);
    if (!(from <= r && r <= to)) continue;
    roots[(*n)++] = r <= lo ? lo : (r >= hi ? hi : r);
  }
  return 0;
}

} // namespace

extern "C" {

void SOLVE_QUADRATIC(const float* a, const float* b, const float* c, const float* tol, int32_t* n, float* roots,
                     int32_t* status) {
  double r[2];
  *status = QuadraticRoots(*a, *b, *c, *tol, n, r);
  for (int32_t i = 0; i < *n; ++i) roots[i] = static_cast<float>(r[i]);
}

void SOLVE_QUADRATIC_D(const double* a, const double* b, const double* c, const double* tol, int32_t* n,
                       double* roots, int32_t* status) {
  *status = QuadraticRoots(*a, *b, *c, *tol, n, roots);
}

void SOLVE_CUBIC(const float* c, const float* lo, const float* hi, const float* tol, int32_t* n, float* roots,
                 int32_t* status) {
  *status = CubicRoots(c, *lo, *hi, *tol, n, roots);
}

void CUBIC_REAL_ROOTS(const double* c, const double* lo, const double* hi, const double* tol, int32_t* n,
                      double* roots, int32_t* status) {
  *status = CubicRoots(c, *lo, *hi, *tol, n, roots);
}

void HERMITE_CRV_SOLVE(const float* seg, const int32_t* k, const float* value, int32_t* n, float* other,
                       float* params) {
  *n = 0;
  if (*k != 1 && *k != 2) return;
  const double* toPower = CubicBasisMatrix(1);
  auto power = [toPower](const float* h, double* p) {
    for (int i = 0; i < 4; ++i) {
      p[i] = 0;
      for (int j = 0; j < 4; ++j) p[i] += toPower[i + 4 * j] * h[j];
    }
  };
  double p[4], q[4], roots[3];
  power(seg + 4 * (*k - 1), p);
  // Moving the value into the constant term turns the search for it into a root search.
  p[3] -= *value;
  const double lo = 0, hi = 1, tol = 1e-6;
  int32_t status = 0;
  CUBIC_REAL_ROOTS(p, &lo, &hi, &tol, n, roots, &status);
  if (*n == 0 || status != 0) return;
  // Picks the other of the first two coordinates: k = 1 reads block 4..7 and k = 2 reads 0..3. Up
  // to three solutions are written, so other and params need room for three.
  power(seg + 4 * (2 - *k), q);
  for (int32_t i = 0; i < *n; ++i) {
    const double t = roots[i];
    params[i] = static_cast<float>(t);
    other[i] = static_cast<float>(((q[0] * t + q[1]) * t + q[2]) * t + q[3]);
  }
}

} // extern "C"
