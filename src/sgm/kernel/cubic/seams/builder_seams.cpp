// Weak stand-ins for the services of the geometry blob builders that the
// cubic kernel calls before their owners land.
#include "sgm/kernel/cubic/seams/builder_seams.h"

extern "C" {

// Owner: the geometry blob builders' surface-on-solid blobs. Builds nothing.
[[gnu::weak]] void GEO_BUILD_SURFACE_ON_SOLID_X(const int32_t*, const int32_t*, const float*, int32_t*,
                                                int32_t* status) {
  *status = 1;
}

} // extern "C"
