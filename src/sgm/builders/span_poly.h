#pragma once
// One knot span of a B-spline as a polynomial: the basis at the span's start
// and the scaled derivatives there, shared by the curve and surface span
// conversions.
#include <cstdint>

struct KnotSpan {
  int32_t c;     // the span: knot(c) <= uc < knot(c + 1), 1-based
  int32_t first; // its first control point, 1-based
};

// The span of the n + k knots holding uc (the first non-empty one from 1 to
// n - 1, else n) and, in the k x k table B (B[(L - 1) + k (i - 1)]), the
// values at uc of the order-i basis functions nonzero on it. Knot differences
// and values of at most 1e-8 count as zero.
KnotSpan SpanBasis(int32_t n, int32_t k, const float* knots, double uc, double* B);

// From the span's k control values (stride apart), the k coefficients of its
// polynomial at the span's start: derivative l divided by (k - 1) ... (k - l),
// written stride apart into out (which may be the values). D is a k x k work
// table.
void SpanTaylor(int32_t k, const float* knots, KnotSpan span, const double* B, const double* values,
                int64_t valueStride, double* D, double* out, int64_t outStride);
