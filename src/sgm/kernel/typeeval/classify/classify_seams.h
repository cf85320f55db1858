#pragma once
// Services of other modules that the classification kernel calls. Where the
// owner is not built yet, classify_seams.cpp holds a weak stand-in.
#include <cstdint>

// Whether the kernel face holds (u, v): 0 when the kernel answered, code 0
// inside, -10 on the boundary, -20 outside.
int32_t EdsPsFacePointClassify(const int32_t* blob, double u, double v, int32_t* code);

extern "C" {
// The edge of that loop and number as a curve blob; 0, or 1 for no such
// loop or edge, or the store's failure.
int32_t SGM_DB_EXT_EDG_TS(const int32_t* face, const int32_t* loop, const int32_t* edge, int32_t* curve);
// Face parameters of a point on the kernel face's edge at that position, t
// along its curve, and the face evaluated there.
void SGM_PS_PROJECT_REPAIR(const int32_t* face, const double* point, const int32_t* edge, const double* t,
                           const int32_t* level, double* u, double* v, double* result, int32_t* status);
// The first count vertices of a kernel face, x, y, z, u, v each.
void EXT_SGM_PS_SRF_VTX(const int32_t* blob, const int32_t* count, double* records);
}
