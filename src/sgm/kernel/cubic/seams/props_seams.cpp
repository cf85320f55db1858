// Weak stand-ins for the services the kernel's integration and measures call
// before their owners land.
#include "sgm/kernel/cubic/seams/props_seams.h"

namespace {
constexpr int32_t kConversionFailed = 21011004;
} // namespace

extern "C" {

// Owner: the solid-kernel link's trimmed-surface buffer. Nothing converts.
[[gnu::weak]] int32_t SGM_TRIM_BUFFER_FROM_FACE(const int32_t*, const int32_t*) { return kConversionFailed; }
[[gnu::weak]] int32_t SGM_TRIM_BUFFER_COUNT() { return 0; }
[[gnu::weak]] void SGM_TRIM_BUFFER_COPY(const int32_t*, int32_t*, int32_t* status) { *status = 1; }

} // extern "C"
