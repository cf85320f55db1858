// Weak stand-ins for services the intersection kernel calls before their
// owners land.
#include "sgm/kernel/intersect/intersect_seams.h"

extern "C" {

// Owner: the type evaluators' double-precision curve projection. Reported
// as no foot point: t is NaN, which no bracket accepts.
[[gnu::weak]] void CRV_PROJECT_POINT_D(const double*, const int32_t*, double* t, double* q) {
  *t = __builtin_nan("");
  q[0] = q[1] = q[2] = __builtin_nan("");
}

} // extern "C"
