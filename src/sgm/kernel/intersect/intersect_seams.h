#pragma once
// Services of other kernels that the intersection kernel calls. Where the
// owner is not built yet, intersect_seams.cpp holds a weak stand-in.
#include <cstdint>

extern "C" {
// The parameter in [0, 1] of the curve point nearest p, and that point.
void CRV_PROJECT_POINT_D(const double* p, const int32_t* curve, double* t, double* q);
// The surface over the region bounded by four sides (segment counts per side,
// then the segments): status 0 with the blob written.
void SRF_BUILD_SUBSURFACE(const int32_t* sides, const int32_t* parent, const int32_t* perSide, float* segments,
                          const int32_t* company, const int32_t* xform, const float* matrix, int32_t* blob,
                          int32_t* status);
}
