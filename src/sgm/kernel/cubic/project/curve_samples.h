#pragma once
// Curve points, lengths and projection tables shared by the curve/curve
// routines: single-precision evaluation at normalised parameters.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "sgm/db/float_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"

namespace cubic_detail {

// Point and derivatives up to level (at most 2) at t; failures are not
// detected (the caller hands curve blobs).
struct CurvePoint {
  float r[12] = {};
  const float* p() const { return r; }
  const float* d1() const { return r + 3; }
  const float* d2() const { return r + 6; }
};

inline CurvePoint Eval(const int32_t* curve, float t, int32_t level) {
  CurvePoint c;
  int32_t status = 0;
  SgmEvalCurveFloat(curve, &t, &level, c.r, &status);
  return c;
}

inline float Dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// |a - b|^2 from differences rounded to single precision.
inline float Dist2(const float* a, const float* b) {
  const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return Dot3(d, d);
}

// The length through the cache rules, on a copy: the caller's blob is not
// written.
inline float Length(const int32_t* curve) {
  std::vector<int32_t> copy(curve, curve + std::max(curve[1], 21));
  return CRV_LENGTH_F(copy.data());
}

// The 101 sample records (point, derivative) at j x 0.01 that
// CRV_PROJECT_POINT_B takes.
struct ProjectionTable {
  static constexpr int32_t kCount = 101;
  float params[kCount];
  float samples[6 * kCount];
  const int32_t* curve = nullptr;

  void Build(const int32_t* c) {
    curve = c;
    for (int32_t j = 0; j < kCount; ++j) {
      params[j] = static_cast<float>(j) * 0.01f;
      const CurvePoint e = Eval(c, params[j], 1);
      std::copy_n(e.r, 6, samples + 6 * j);
    }
  }
  void Project(const float* p, float* t, float* q) const {
    const int32_t n = kCount;
    CRV_PROJECT_POINT_B(p, curve, &n, params, samples, t, q);
  }
};

} // namespace cubic_detail
