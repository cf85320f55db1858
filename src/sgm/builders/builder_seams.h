#pragma once
// Services of other subsystems that the builders call, declared here for the
// builders; their owners define them.
#include <cstdint>

extern "C" {
// The surface's area: word 26 when not negative, else computed and cached
// there; -1 when it cannot be computed.
float SRF_AREA(int32_t* blob);
// result(1) = lo, then each of the n listed values above the last one taken
// and not above hi; count the number taken.
void GEO_PARAMS_IN_RANGE(const int32_t* n, const float* list, const float* lo, const float* hi, int32_t* count,
                         float* result);
// The geometry store's refit of a surface blob at the tolerance, copied into
// buffer (capacity words) as a complete blob whose word 1 is its length; 0,
// or the refit's failure with nothing copied.
int32_t SgmSurfaceRefitCopy(const int32_t* blob, int32_t surfaceId, int32_t nurbs, float tolerance, int32_t* buffer,
                            int32_t capacity);

// result = first applied after second (3x4 placements, rows); result may be
// second.
void MATH_XFORM_COMPOSE(const float* first, const float* second, float* result);
}
