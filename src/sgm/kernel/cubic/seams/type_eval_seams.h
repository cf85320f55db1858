#pragma once
// Services of the type evaluators that the cubic kernel calls and that are
// not built yet. Each has a weak stand-in; the owning subsystem's definition
// replaces it at link time.
#include <cstdint>

extern "C" {
// Nearest point of the spatial Hermite segment seg (x, y, z blocks of P0, P1,
// T0, T1) to q for parameters in [0, 1]: its distance, the point, the unit
// tangent there and the parameter.
void HERMITE_SEG_NEAREST_POINT(const float* q, const float* seg, float* dist, float* nearest, float* tangent,
                               float* t);
// The kernel face's boundary point nearest to the surface point at (u, v):
// face parameters, t along the edge, loop and edge; (u, v, -1, 0, 0) when a
// kernel step fails.
void SGM_PS_CLPTTB(const int32_t* blob, const double* u, const double* v, double* bu, double* bv, double* t,
                   int32_t* loop, int32_t* edge);
// Trimming loops of a face blob; 0 without loop data or on failure.
int32_t SGM_BLOB_NUM_LOOPS(const int32_t* blob);
// The first count vertices of a kernel face, each x, y, z, u, v (doubles);
// nothing written when they cannot be read.
void EXT_SGM_PS_SRF_VTX(const int32_t* blob, const int32_t* count, double* records);
}
