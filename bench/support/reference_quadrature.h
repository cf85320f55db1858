#pragma once
// Reference integrals for the accuracy lines of the benchmarks: composite
// Gauss-Legendre rules in long double, far finer than either side's.
#include <cmath>
#include <vector>

namespace reference {

// Nodes on [0, 1] and weights of the n-point Gauss-Legendre rule, the roots
// of the Legendre polynomial found by Newton's method.
struct Rule {
  std::vector<long double> x, w;
};

inline Rule GaussLegendre(int n) {
  Rule r;
  const long double pi = 3.141592653589793238462643383279502884L;
  for (int i = 1; i <= n; ++i) {
    long double z = std::cos(pi * (i - 0.25L) / (n + 0.5L)), dp = 0;
    for (int it = 0; it < 100; ++it) {
      long double p0 = 1, p1 = z;
      for (int k = 2; k <= n; ++k) {
        const long double p2 = ((2 * k - 1) * z * p1 - (k - 1) * p0) / k;
        p0 = p1;
        p1 = p2;
      }
      dp = n * (z * p1 - p0) / (z * z - 1);
      const long double step = p1 / dp;
      z -= step;
      if (std::fabs(step) < 1e-19L) break;
    }
    r.x.push_back((1 - z) / 2);
    r.w.push_back(1 / ((1 - z * z) * dp * dp));
  }
  return r;
}

// The integral of f over [0, 1], m panels of the n-point rule.
template <typename F>
long double Integral(F f, int m, int n = 10) {
  const Rule r = GaussLegendre(n);
  long double sum = 0;
  for (int k = 0; k < m; ++k)
    for (size_t i = 0; i < r.x.size(); ++i) sum += r.w[i] * f((k + r.x[i]) / m);
  return sum / m;
}

// The integral of f(u, v) over the unit square, m x m panels.
template <typename F>
long double Integral2(F f, int m, int n = 10) {
  const Rule r = GaussLegendre(n);
  long double sum = 0;
  for (int a = 0; a < m; ++a)
    for (size_t i = 0; i < r.x.size(); ++i)
      for (int b = 0; b < m; ++b)
        for (size_t j = 0; j < r.x.size(); ++j)
          sum += r.w[i] * r.w[j] * f((a + r.x[i]) / m, (b + r.x[j]) / m);
  return sum / (static_cast<long double>(m) * m);
}

} // namespace reference
