#pragma once
// Single-precision front ends of the geometry evaluators: a curve, surface
// or solid blob evaluated through the double-precision dispatchers, the
// result handed back as floats (3 per vector).
#include <cstdint>

#include "sgm/eval/geometry_eval.h"

extern "C" {
// 12 floats per component (P, P', P'', P'''), filled up to the order
// request mod 10; the components of an N-dimensional spline asked above
// order 3 follow one another. Status 1 with nothing written for a type
// outside 101 to 121 or a failed evaluation; otherwise the dispatcher's.
void SgmEvalCurveFloat(const int32_t* blob, const float* t, const int32_t* level, float* result, int32_t* status);
// 1, 4, 6 or 7 vectors (P, N, Pu, Pv, Puu, Pvv, Puv) for levels 0 or less,
// 1, 2, 3 or more; status as SgmEvalSurfaceD's, 1 writing nothing.
void SgmEvalSurfaceFloat(const int32_t* blob, const float* u, const float* v, const int32_t* level, float* result,
                         int32_t* status);
// 3 level + 1 vectors (P, Pu, Pv, Pw, Puv, Puw, Pvw, Puu, Pvv, Pww, Puvw), at
// most 11, none below 1; a positive status writes nothing.
void SgmEvalSolidFloat(const int32_t* blob, const float* u, const float* v, const float* w, const int32_t* level,
                       float* result, int32_t* status);
}

// The point of a curve (at t) or a surface (at u, v); false when it cannot
// be evaluated.
bool SgmCurvePointFloat(const int32_t* blob, float t, float xyz[3]);
bool SgmSurfacePointFloat(const int32_t* blob, float u, float v, float xyz[3]);
