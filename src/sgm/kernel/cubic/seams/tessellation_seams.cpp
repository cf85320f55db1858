// Weak stand-ins for the services of the tessellation kernel that the cubic
// kernel calls before their owners land.
#include "sgm/kernel/cubic/seams/tessellation_seams.h"

extern "C" {

// Owner: the tessellation kernel's iso-line stepping. No steps: callers fall
// back on their unit list.
[[gnu::weak]] void SRF_TESS_ISO_3(const int32_t*, const float*, const float*, const float*, const float*,
                                  const int32_t*, const int32_t*, float*, int32_t* count) {
  *count = 0;
}

} // extern "C"
