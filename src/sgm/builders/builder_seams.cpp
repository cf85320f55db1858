// Weak stand-ins for services of other subsystems that the builders call
// before their owners land.
#include "sgm/builders/builder_seams.h"

// Owner: the type evaluators' geometry-store bindings. Turns nothing.
extern "C" [[gnu::weak]] int32_t SGM_U_SURFACE_REORIENT(int32_t*, const int32_t*, const int32_t*, const int32_t*,
                                                        int32_t*) {
  return 1;
}
