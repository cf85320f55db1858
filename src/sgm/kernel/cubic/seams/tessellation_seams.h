#pragma once
// Services of the tessellation and trimming-loop kernel that the cubic kernel
// calls; the tessellation kernel defines them.
#include <cstdint>

extern "C" {
// The curve's break parameters in [0, 1], ascending, first 0 and last 1;
// values holds CRV_WORK_SIZE's capacity.
void CRV_BREAKPOINTS(const int32_t* curve, const float* tol, int32_t* count, float* values);
// Width 1: the n values reversed, each u becoming 1 - u. Otherwise n rows of
// w values in reverse row order, every element of a moved row (and of the
// middle row of an odd count) multiplied by its column's factor.
void PARAMS_REVERSE(const int32_t* w, const int32_t* n, float* array, const float* factors);
// Edges of the unit square that collapse to a point within the geometric
// tolerance, tested u = 0, u = 1, v = 0, v = 1: direction 1 (a u edge) or 2
// (a v edge; the last found wins), flags[0] the low and flags[1] the high
// edge. Status 1 when an evaluation fails, else 0.
void SRF_DEGENERATE_EDGES(const int32_t* surface, int32_t* direction, int32_t* flags, int32_t* status);
}

extern "C" {
// Parameters of the steps along the iso line (fixed 1 u, 2 v, held at
// value) of a surface between t0 and t1 of the other direction within tol;
// at most capacity, count of them.
void SRF_TESS_ISO_3(const int32_t* fixed, const float* value, const float* t0, const float* t1, const float* tol,
                    const int32_t* surface, const int32_t* capacity, float* out, int32_t* count);
}
