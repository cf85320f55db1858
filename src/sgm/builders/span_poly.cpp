// Cox-de Boor values and divided differences of one knot span.
#include "sgm/builders/span_poly.h"

#include <algorithm>
#include <cmath>

// Turns one knot span of a B-spline into polynomial coefficients. SpanBasis finds the span and
// fills a table with the basis values of each order up to k; SpanTaylor then takes that span and
// table, with the same knots and k, and weights repeated differences of the control values by
// them.
KnotSpan SpanBasis(int32_t n, int32_t k, const float* knots, double uc, double* B) {
  auto knot = [knots](int32_t i) -> double { return knots[i - 1]; };
  auto b_ = [B, k](int32_t L, int32_t i) -> double& { return B[(L - 1) + k * (i - 1)]; };
  std::fill(B, B + k * k, 0.0);
  int32_t c = n;
  for (int32_t i = 1; i <= n - 1; ++i)
    if (knot(i) != knot(i + 1) && knot(i) <= uc && uc < knot(i + 1)) {
      c = i;
      break;
    }
  const int32_t v = std::max(c - k, 0) + 1;
  b_(k, 1) = 1;
  for (int32_t i = 2; i <= k; ++i) {
    double carry = 0;
    for (int32_t L = k; L >= k - i + 1; --L) {
      const int32_t a = v - 1 + L;
      double value = carry;
      carry = 0;
      // The lowest row of a column has no value of the previous order and takes only the carry.
      // For k = 2, knots 0 0 1 1 and uc = 0.25, row 2 gets 0.25 and row 1 the carried 0.75.
      if (L > k - i + 1) {
        const double left = knot(a + i - 1) - knot(a);
        if (std::fabs(left) > 1e-8) {
          const double alpha = (uc - knot(a)) / left;
          value += alpha * b_(L, i - 1);
          // What the function of the row above takes from this one.
          carry = (1 - alpha) * b_(L, i - 1);
        }
      }
      b_(L, i) = std::fabs(value) < 1e-8 ? 0 : value;
    }
  }
  return {c, v};
}

void SpanTaylor(int32_t k, const float* knots, KnotSpan span, const double* B, const double* values,
                int64_t valueStride, double* D, double* out, int64_t outStride) {
  auto knot = [knots](int32_t i) -> double { return knots[i - 1]; };
  auto b_ = [B, k](int32_t L, int32_t i) { return B[(L - 1) + k * (i - 1)]; };
  auto d_ = [D, k](int32_t L, int32_t l) -> double& { return D[(L - 1) + k * (l - 1)]; };
  const int32_t c = span.c, v = span.first;
  // The values are copied before any output, so out may overwrite them.
  for (int32_t L = 1; L <= k; ++L) d_(L, 1) = values[(L - 1) * valueStride];
  for (int32_t l = 2; l <= k; ++l)
    for (int32_t L = 1; L <= k; ++L) {
      double dv = 0;
      if (L >= l) {
        const double delta = knot(c - l + L + 1) - knot(v - 1 + L);
        if (std::fabs(delta) > 1e-8) dv = (d_(L, l - 1) - d_(L - 1, l - 1)) / delta;
      }
      d_(L, l) = dv;
    }
  for (int32_t l = 1; l <= k; ++l) {
    double s = 0;
    // Differences of level l go with order k - l + 1: for k = 4, level 1 uses order 4 and level 4
    // order 1.
    for (int32_t L = 1; L <= k; ++L) s += d_(L, l) * b_(L, k - l + 1);
    out[(l - 1) * outStride] = s;
  }
}
