// Stand-in for the geometry store's placement of points until it is built.
#include "pgm/frustrum_seams.h"

// Owner: single-precision evaluation front ends and placements (src/sgm/db).
// Nothing to apply is the only answer it can give honestly: kinds 2 to 4
// with the blob's transform flag clear leave the points as they are; any
// placement that would have to be applied fails with 1.
[[gnu::weak]] int32_t SgmBlobPlacePoints(const int32_t* blob, int32_t kind, int32_t, double*,
                                         const float*, int32_t)
{
    return kind >= 2 && kind <= 4 && blob && blob[3] == 0 ? 0 : 1;
}
