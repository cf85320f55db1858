#pragma once
// Steps in the unit square of two curve parameters (s, t) shared by the
// closest-point searches between two curves: the boundary limit of a
// direction, the cubic line search and the Newton step on the
// closest-point conditions.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "sgm/kernel/cubic/cubic_kernel.h"

namespace cubic_detail {

// The largest multiple of the unit direction (u, v) from (a, b) that stays
// in the unit square, at most limit.
inline float StepInSquare(float a, float b, float u, float v, float limit) {
  float s = limit;
  if (std::fabs(u) >= 1e-20f) s = std::min(std::max(-a / u, (1 - a) / u), s);
  if (std::fabs(v) >= 1e-20f) s = std::min(s, std::max(-b / v, (1 - b) / v));
  return s;
}

// The fraction of a trial step to take: the minimum in [0, 1] of the cubic
// with values q0, q1 and end slopes g0, g1 along it, or the whole or none
// of it when the model has none.
inline float CubicLineStep(float q0, float q1, float g0, float g1) {
  const float c3 = g1 + g0 + 2 * (q0 - q1), c2 = 3 * (q1 - q0) - 2 * g0 - g1;
  const float fallback = q1 <= q0 ? 1.0f : 0.0f;
  if (std::fabs(c3) > 1e-5f * std::fabs(c2)) {
    const float disc = c2 * c2 - 3 * c3 * g0;
    if (disc < 0 || c3 == 0) return fallback;
    const float r1 = (-c2 - std::sqrt(disc)) / (3 * c3), r2 = (-c2 + std::sqrt(disc)) / (3 * c3);
    if (r1 > 0 && r1 <= 1 && 6 * c3 * r1 + 2 * c2 > 0) return r1;
    if (r2 >= 0 && r2 <= 1 && 6 * c3 * r2 + 2 * c2 > 0) return r2;
    return fallback;
  }
  if (c2 != 0) return std::clamp(-g0 / (2 * c2), 0.0f, 1.0f);
  // Linear along the step: all or nothing.
  return fallback;
}

// The Newton step (cs, ct) on g = A'.d = 0, h = B'.d = 0 (d = A - B) from
// the first and second derivatives of both curves; false when the Jacobian
// is singular, which leaves no step.
inline bool PairNewtonStep(const float* d, const float* a1, const float* a2, const float* b1, const float* b2,
                           float g, float h, float* cs, float* ct) {
  auto dot = [](const float* x, const float* y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
  // Column by column: dg/ds, dh/ds, dg/dt, dh/dt.
  const float ab = dot(a1, b1);
  float J[4] = {dot(a1, a1) + dot(a2, d), ab, -ab, dot(b2, d) - dot(b1, b1)};
  if (static_cast<double>(J[0]) * J[3] - static_cast<double>(J[2]) * J[1] == 0) return false;
  const int32_t two = 2;
  const float tol = 1e-6f;
  int32_t status = 0;
  MATRIX_INVERT(J, &two, &tol, &status);
  *cs = -(J[0] * g + J[2] * h);
  *ct = -(J[1] * g + J[3] * h);
  return true;
}

} // namespace cubic_detail
