// Weak stand-ins for the solid-kernel link's face services behind the
// bindings; the link's definitions replace them at link time.
#include "sgm/kernel/typeeval/bindings/store_bindings.h"

extern "C" {

// Owner: the solid-kernel link's edge-point projection (src/pgm).
[[gnu::weak]] void SgmPsMdpted(const int32_t*, const double*, int32_t, double, int32_t, double*, double*, double*,
                               int32_t* status) {
  *status = 1;
}

// Owner: the solid-kernel link's nearest boundary point (src/pgm). What a
// failed kernel step leaves: the query point itself, no edge.
[[gnu::weak]] void SgmPsClpttb(const int32_t*, double u, double v, double* bu, double* bv, double* t,
                               int32_t* edgeId, int32_t* position) {
  *bu = u;
  *bv = v;
  *t = -1;
  *edgeId = 0;
  *position = 0;
}

} // extern "C"
