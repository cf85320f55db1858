// Weak stand-ins for services of the tessellation and trimming-loop kernel
// (owner: its curve break-point and parameter-list modules).
#include "sgm/kernel/cubic/seams/tessellation_seams.h"

#include <utility>

extern "C" {

// Owner: the tessellation kernel's curve break points. The one parametric
// cubic segment the evaluation stand-ins serve breaks only at its ends; other
// types give no breakpoints.
[[gnu::weak]] void CRV_BREAKPOINTS(const int32_t* curve, const float* /*tol*/, int32_t* count, float* values) {
  if (curve[0] != 111) {
    *count = 0;
    return;
  }
  values[0] = 0;
  values[1] = 1;
  *count = 2;
}

// Owner: the tessellation kernel's parameter-list reversal.
[[gnu::weak]] void PARAMS_REVERSE(const int32_t* w, const int32_t* n, float* array, const float* factors) {
  const int32_t width = *w, rows = *n;
  if (width == 1) {
    for (int32_t i = 0, j = rows - 1; i <= j; ++i, --j) {
      const float x = array[i], y = array[j];
      array[i] = 1 - y;
      array[j] = 1 - x;
    }
    return;
  }
  for (int32_t i = 0, j = rows - 1; i <= j; ++i, --j) {
    float* a = array + static_cast<int64_t>(i) * width;
    float* b = array + static_cast<int64_t>(j) * width;
    for (int32_t c = 0; c < width; ++c) {
      if (i != j) std::swap(a[c], b[c]);
      a[c] *= factors[c];
      if (i != j) b[c] *= factors[c];
    }
  }
}

} // extern "C"
