// Parameter-list helpers of the range tessellation: an output list reversed
// in place, and the increasing values of a sorted list inside a range.
#include <utility>

#include "sgm/kernel/tess/tess_kernel.h"

extern "C" {

void PARAMS_REVERSE(const int32_t* kp, const int32_t* np, float* data, const float* f) {
  const int32_t k = *kp, n = *np;
  if (k == 1) {
    for (int32_t j = 0; j < n / 2; ++j) {
      const float a = data[j], b = data[n - 1 - j];
      data[j] = 1.0f - b;
      data[n - 1 - j] = 1.0f - a;
    }
    if (n % 2 == 1) data[n / 2] = 1.0f - data[n / 2];
    return;
  }
  for (int32_t j = 0; j < n / 2; ++j) {
    float* a = data + static_cast<int64_t>(j) * k;
    float* b = data + static_cast<int64_t>(n - 1 - j) * k;
    for (int32_t c = 0; c < k; ++c) {
      std::swap(a[c], b[c]);
      a[c] *= f[c];
      b[c] *= f[c];
    }
  }
  if (n % 2 == 1) {
    float* middle = data + static_cast<int64_t>(n / 2) * k;
    for (int32_t c = 0; c < k; ++c) middle[c] *= f[c];
  }
}

void GEO_PARAMS_IN_RANGE(const int32_t* n, const float* values, const float* lo, const float* hi, int32_t* m,
                         float* out) {
  out[0] = *lo;
  int32_t taken = 1;
  for (int32_t j = 0; j < *n; ++j)
    if (values[j] > out[taken - 1] && values[j] <= *hi) out[taken++] = values[j];
  *m = taken;
}

} // extern "C"
