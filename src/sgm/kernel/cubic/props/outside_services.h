#pragma once
// Services of the type evaluators, their store and kernel bindings, the
// load and the field evaluation that the kernel's integration and measures
// call.
#include <cstdint>

#include "sgm/kernel/typeeval/bindings/store_bindings.h" // the store and kernel bindings

extern "C" {
// |Pu x Pv| of a surface sample (words 7-9 and 10-12 from 1), the type
// evaluators' area element.
void CB_SRF_AREA_ELEMENT(const float* sample, float* values);
// a . b of two 3-vectors (the Load/BC vector routines, src/loadsbcs/femeval).
float VEC_DOT3(const float* a, const float* b);
// Field values at points: 0, 30001438 for a bad field, 30001401 without work.
int32_t FIELD_EVAL_AT_POINTS(const int32_t* field, const int32_t* points, const int32_t* coords,
                             const int32_t* perPoint, const float* xyz, float* values);
}
