// Weak stand-ins for services the classification kernel calls before their
// owners land.
#include "sgm/kernel/typeeval/classify/classify_seams.h"

#include "sgm/db/trim_surface_struct.h"

// Owner: the solid-kernel link's face queries. Not answered.
[[gnu::weak]] int32_t EdsPsFacePointClassify(const int32_t*, double, double, int32_t*) { return 1; }

extern "C" {

// Owner: the type evaluators' geometry-store bindings; the store's own
// extraction with the numbers dereferenced.
[[gnu::weak]] int32_t SGM_DB_EXT_EDG_TS(const int32_t* face, const int32_t* loop, const int32_t* edge,
                                        int32_t* curve) {
  return sgmdbextedgts(face, *loop, *edge, curve);
}

// Owner: the type evaluators' solid-kernel bindings. Not answered.
[[gnu::weak]] void SGM_PS_PROJECT_REPAIR(const int32_t*, const double*, const int32_t*, const double*,
                                         const int32_t*, double*, double*, double*, int32_t* status) {
  *status = 1;
}

} // extern "C"
