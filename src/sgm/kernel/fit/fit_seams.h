#pragma once
// Services of other kernels that the preparation and the fit check call.
// Where the owner is not built yet, fit_seams.cpp holds a weak stand-in.
#include <cstdint>

extern "C" {
// Foot point of a 3-D point on a surface from the start (u, v), or from the
// sample grid for (-1, -1); res: point, normal Pu x Pv, Pu, Pv.
void SRF_PROJECT_POINT_R_2(const float* point, const int32_t* srf, const int64_t* grid, float* u, float* v,
                           float* res);
// Drops every point equal to the last kept one, with its companion vector.
void PTS_DEDUP(float* points, float* companion, int32_t* n);
void UV_BOUNDARY_ADJUST(int32_t* n, const int32_t* kind, const int32_t* flags, const int32_t* closedU,
                        const int32_t* closedV, float* points, const float* limit, int32_t* count, int32_t* ranges);
// direction 1: the line u = S; side 1 gives S = 0, else S = 1.
void UV_SEAM_SPLIT(const int32_t* direction, const int32_t* side, int32_t* n, float* points, float* companion,
                   int32_t* count, int32_t* ranges);
void TRIM_SEGMENTS_REVERSE_COPY(const float* in, float* out, const int32_t* n);
}
