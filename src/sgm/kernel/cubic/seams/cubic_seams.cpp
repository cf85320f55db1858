// Services of other modules that the cubic kernel calls, weak until their
// owners land; each does exactly what its rule says.
#include <cmath>

#include "sgm/kernel/cubic/cubic_kernel.h"

extern "C" {

// Owned by the type evaluators' vector routines.
[[gnu::weak]] float VEC_PAIR_NORMALIZE(float* a, float* b, const float* tol) {
  const double la = std::sqrt(double(a[0]) * a[0] + double(a[1]) * a[1] + double(a[2]) * a[2]);
  const double lb = std::sqrt(double(b[0]) * b[0] + double(b[1]) * b[1] + double(b[2]) * b[2]);
  if (!(la > *tol) || !(lb > *tol)) return 0.0f;
  double dot = 0;
  for (int k = 0; k < 3; ++k) {
    a[k] = static_cast<float>(a[k] / la);
    b[k] = static_cast<float>(b[k] / lb);
    dot += double(a[k]) * b[k];
  }
  return static_cast<float>(dot);
}

} // extern "C"
