// Stand-ins for the services the refits call before their modules are
// built.
#include "sgm/db/refit_seams.h"

// Owner: surface sampling and deviation (src/sgm/kernel/tess/surfaces).
// Reported as a failed sampling, so that no check passes on it.
extern "C" [[gnu::weak]] void SRF_SRF_DEVIATION_C(const int32_t*, const int32_t*, const float*, const float*,
                                                  float* result)
{
    *result = 1e10f;
}
