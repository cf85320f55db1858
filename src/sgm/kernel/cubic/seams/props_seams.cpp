// Weak stand-ins for the services the kernel's integration and measures call
// before their owners land.
#include "sgm/kernel/cubic/seams/props_seams.h"

#include <cmath>

namespace {
constexpr int32_t kNoKernel = 1;
constexpr int32_t kConversionFailed = 21011004;
} // namespace

extern "C" {

// Owner: the type evaluators' small kernels (their area element). The rule
// is this small, so the stand-in is exact.
[[gnu::weak]] void CB_SRF_AREA_ELEMENT(const float* sample, float* values) {
  const float* pu = sample + 6;
  const float* pv = sample + 9;
  const float n[3] = {pu[1] * pv[2] - pu[2] * pv[1], pu[2] * pv[0] - pu[0] * pv[2], pu[0] * pv[1] - pu[1] * pv[0]};
  values[0] = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
}

// Owner: the solid-kernel link's trimmed-surface buffer. Nothing converts.
[[gnu::weak]] int32_t SGM_TRIM_BUFFER_FROM_FACE(const int32_t*, const int32_t*) { return kConversionFailed; }
[[gnu::weak]] int32_t SGM_TRIM_BUFFER_COUNT() { return 0; }
[[gnu::weak]] void SGM_TRIM_BUFFER_COPY(const int32_t*, int32_t*, int32_t* status) { *status = 1; }

// Owner: the regions' vector routines. The rule is this small, so the
// stand-in is exact.
[[gnu::weak]] float VEC_DOT3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

} // extern "C"
