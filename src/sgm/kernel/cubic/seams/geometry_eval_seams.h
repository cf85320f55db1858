#pragma once
// Evaluation of geometry blobs as the cubic kernel calls it: the geometry
// store's single-precision front ends (weak stand-ins over the evaluators'
// double-precision dispatchers until their owner lands) and the dispatchers
// themselves.
//
// Blobs are word arrays (`int32_t`, floats in their words): header word 0 the
// type code, 3 the placement flag, 4 the orientation code, 5 the 1-based tail
// index, 6 to 17 the 3 x 4 placement, then the parameter ranges.
#include <cstdint>

#include "sgm/eval/geometry_eval.h"

extern "C" {
// Point, then first to third derivatives with respect to the normalised t
// (3 floats each), up to level mod 10 (at most 3). Status 1 with nothing
// written for a type outside 101 to 121 or a failed evaluation.
void SgmEvalCurveFloat(const int32_t* blob, const float* t, const int32_t* level, float* result, int32_t* status);
// 1, 4, 6 or 7 vectors (P, N, Pu, Pv, Puu, Pvv, Puv) for levels 0 or less,
// 1, 2, 3 or more; status as SgmEvalSurfaceD's (sgm/eval/geometry_eval.h).
void SgmEvalSurfaceFloat(const int32_t* blob, const float* u, const float* v, const int32_t* level, float* result,
                         int32_t* status);
// 3 level + 1 vectors (P, Pu, Pv, Pw, Puv, Puw, Pvw, Puu, Pvv, Pww, Puvw), at
// most 11; a positive status writes nothing.
void SgmEvalSolidFloat(const int32_t* blob, const float* u, const float* v, const float* w, const int32_t* level,
                       float* result, int32_t* status);
}
