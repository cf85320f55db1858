#pragma once
// Builders and measures of other modules that the six-face refit calls;
// refit_seams.cpp holds weak stand-ins until their owners land.
#include <cstdint>

extern "C" {
// A TricubicNet (2013) sampling the solid at the grid of the three break
// lists (u, v, w); status 0, or non-zero with the blob unfinished.
void GEO_BUILD_TRICUBIC_NET(const int32_t* nu, const int32_t* nv, const int32_t* nw, const float* u, const float* v,
                            const float* w, const int32_t* solid, int32_t* blob, int32_t* status);
// The face of a solid with parameter direction (1 to 3) held at value, as a
// SurfaceOnSolid (1024) of 30 + the solid's length words.
void GEO_BUILD_SURFACE_ON_SOLID(const int32_t* solid, const int32_t* direction, const float* value, int32_t* blob,
                                int32_t* status);
// The largest distance of the first surface's samples from the second,
// sampling stopped once it exceeds limit; 1e10 when sampling failed.
void SRF_SRF_DEVIATION_C(const int32_t* surface1, const int32_t* surface2, const float* tolerance, const float* limit,
                         float* result);
}
