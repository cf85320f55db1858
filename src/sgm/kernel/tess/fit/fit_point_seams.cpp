// Weak stand-ins for the fitting kernel's basis and solve until it lands.
#include "sgm/kernel/tess/fit/fit_point_seams.h"

#include <algorithm>

extern "C" {

// Owner: the fitting kernel's spline basis. No basis yet: all zero.
[[gnu::weak]] void ASM_SPLINE_FIT_MATRIX(const int32_t*, const int32_t* p, const float*, const float*, float* B,
                                         int32_t* offset) {
  std::fill(B, B + (*p) * (*p), 0.0f);
  *offset = 0;
}

// Owner: the fitting kernel's scaled-pivot solve. Nothing is solved.
[[gnu::weak]] void ASM_SPLINE_FIT_SOLVE(float*, float*, float*, const int32_t*, const int32_t*, const float*,
                                        int32_t*, float*, int32_t* flag) {
  *flag = 1;
}

} // extern "C"
