// Stand-ins for the services the refits call before their modules are
// built.
#include "sgm/db/refit_seams.h"

// Owner: the tricubic net solid builder (src/sgm/builders). Nothing is built.
extern "C" [[gnu::weak]] void GEO_BUILD_TRICUBIC_NET(const int32_t*, const int32_t*, const int32_t*, const float*,
                                                     const float*, const float*, const int32_t*, int32_t*,
                                                     int32_t* status)
{
    *status = 1;
}

// Owner: the surface-on-solid builder (src/sgm/builders). No face is made.
extern "C" [[gnu::weak]] void GEO_BUILD_SURFACE_ON_SOLID(const int32_t*, const int32_t*, const float*, int32_t*,
                                                         int32_t* status)
{
    *status = 1;
}

// Owner: surface sampling and deviation (src/sgm/kernel/tess/surfaces).
// Reported as a failed sampling, so that no check passes on it.
extern "C" [[gnu::weak]] void SRF_SRF_DEVIATION_C(const int32_t*, const int32_t*, const float*, const float*,
                                                  float* result)
{
    *result = 1e10f;
}
