#pragma once
// One N-point Gauss-Legendre rule over [a, b] in two passes (the negative
// abscissae, then the positive ones, the centre only once for odd N), the
// quadrature shape every integrator of the kernel shares.
#include <algorithm>
#include <cstdint>

#include "sgm/kernel/cubic/cubic_kernel.h"

namespace gauss_rule {

// Values of one sample that every integrand may return.
inline constexpr int32_t kMaxValues = 50;

// Calls node(t, w) for the nodes of one N-point rule over [a, b] in the
// two-pass order; returns half the interval, the factor of the sums. Orders
// outside the table are clamped into it. node returns false to stop.
template <class Node>
float Nodes(int32_t order, float a, float b, Node node) {
  const GaussLegendreTable& g = GaussLegendre();
  const int32_t N = std::clamp(order, 2, 10);
  const float mid = 0.5f * (a + b), half = 0.5f * (b - a);
  const int32_t K = (N + 1) / 2;
  for (float s : {-1.0f, 1.0f})
    for (int32_t k = 1; k <= K; ++k) {
      if (s > 0 && k == 1 && N % 2 == 1) continue;
      const int slot = 5 * (N - 2) + k - 1;
      if (!node(mid + s * half * g.x[slot], g.w[slot])) return half;
    }
  return half;
}

// result(1..n) = half x sum of w_k sample(t_k); sample(t, values) fills the n
// values there (false: the sample adds nothing).
template <class SampleAt>
void Span(int32_t order, int32_t n, float a, float b, float* result, SampleAt sample) {
  const int32_t count = std::clamp(n, 0, kMaxValues);
  std::fill(result, result + count, 0.0f);
  float values[kMaxValues];
  const float half = Nodes(order, a, b, [&](float t, float w) {
    if (!sample(t, values)) std::fill(values, values + count, 0.0f);
    for (int32_t j = 0; j < count; ++j) result[j] += w * values[j];
    return true;
  });
  for (int32_t j = 0; j < count; ++j) result[j] *= half;
}

} // namespace gauss_rule
