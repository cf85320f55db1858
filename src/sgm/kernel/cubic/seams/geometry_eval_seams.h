#pragma once
// Evaluation of geometry blobs as the cubic kernel calls it: the geometry
// store's single-precision front ends and the evaluators' double-precision
// surface dispatcher. Each has a weak stand-in that serves the parametric
// cubic types (111, 1009, 2001) and a trimmed surface (1002) over a surface;
// the owners' definitions replace them at link time.
//
// Blobs are word arrays (`int32_t`, floats in their words): header word 0 the
// type code, 3 the placement flag, 4 the orientation code, 5 the 1-based tail
// index, 6 to 17 the 3 x 4 placement, then the parameter ranges.
#include <cstdint>

extern "C" {
// Point, then first to third derivatives with respect to the normalised t
// (3 floats each), up to level mod 10 (at most 3). Status 1 with nothing
// written for a type outside 101 to 121 or a failed evaluation.
void SgmEvalCurveFloat(const int32_t* blob, const float* t, const int32_t* level, float* result, int32_t* status);
// 1, 4, 6 or 7 vectors (P, N, Pu, Pv, Puu, Pvv, Puv) for levels 0 or less,
// 1, 2, 3 or more; status as SgmEvalSurfaceD's.
void SgmEvalSurfaceFloat(const int32_t* blob, const float* u, const float* v, const int32_t* level, float* result,
                         int32_t* status);
// 3 level + 1 vectors (P, Pu, Pv, Pw, Puv, Puw, Pvw, Puu, Pvv, Pww, Puvw), at
// most 11; a positive status writes nothing.
void SgmEvalSolidFloat(const int32_t* blob, const float* u, const float* v, const float* w, const int32_t* level,
                       float* result, int32_t* status);
// result: the seven double 3-vectors P, N, Pu, Pv, Puu, Pvv, Puv up to the
// level (0 to 3), orientation code, clamping, ranges and placement applied.
// Status 0; 1 with nothing written; 2 for a degenerate normal.
void SgmEvalSurfaceD(const int32_t* blob, const double* u, const double* v, const int32_t* level, double* result,
                     int32_t* status);
}
