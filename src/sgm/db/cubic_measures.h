#pragma once
// The measures of the cubic kernel that the geometry store calls: curve
// length and surface area with their caches (curve word 20, surface word
// 26), the deviation of two curves and the projection of a point onto a
// surface from a start.
#include <cstdint>

extern "C" {
void CRV_LENGTH(int32_t* curve, float* length);
void SRF_AREA_GET(int32_t* surface, float* area);
// The largest distance of one curve's samples from the other (-1 when
// nothing was compared); flag 1 when they run in opposite directions.
void CRV_CRV_DEVIATION_B(const int32_t* curve1, const int32_t* curve2, const float* tol, const float* threshold,
                         float* deviation, int32_t* flag);
// u and v in and out; res: the surface point, N, Pu and Pv.
void SRF_PROJECT_POINT_R(const float* point, const int32_t* surface, float* u, float* v, float* res);
}
