#pragma once
// What the frustrum calls of modules not built yet; frustrum_seams.cpp
// holds weak stand-ins that the owners' definitions replace.
#include <cstdint>

// Places `count` double 3-vectors in place: kind 1 by `matrix` (12 floats,
// rows), kinds 2 to 4 by blob words 6 to 17 when blob word 3 is set; the
// translation is added when asked. 0, or 1 for another kind.
int32_t SgmBlobPlacePoints(const int32_t* blob, int32_t kind, int32_t count, double* points,
                           const float* matrix, int32_t addTranslation);
