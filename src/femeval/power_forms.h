#pragma once
// Evaluators of the power-form element maps: cubic segments (a, b, c, d per
// component, highest power first), patches of 16 slots per component (the
// coefficient of u^i v^j at slot 4 (3 - j) + (3 - i), from 0) and
// hyperpatches of 64 slots (u^i v^j w^k at 16 (3 - k) + 4 (3 - j) + (3 - i)).
// Bilinear and biquadratic forms use the same slots and read only the terms
// of their degree. Every routine takes n components laid out one after the
// other and writes n values per output.
#include <cstdint>

extern "C" {

void CUBIC_SEG_EVAL(const float* segments, const float* t, const int32_t* n, float* values, float* firsts,
                    float* seconds);

void BICUBIC_PATCH_EVAL(const float* patch, const float* u, const float* v, const int32_t* n, float* values);
void FLD_BIQUAD_PATCH(const float* patch, const float* u, const float* v, const int32_t* n, float* values);
void FLD_BILIN_PATCH(const float* patch, const float* u, const float* v, const int32_t* n, float* values);
// p: 2 bilinear, 3 biquadratic, any other bicubic.
void FLD_PATCH_VALUE(const int32_t* p, const float* patch, const float* u, const float* v, const int32_t* n,
                     float* values);

void BICUBIC_PATCH_EVAL_D2(const float* patch, const float* u, const float* v, const int32_t* n, float* value,
                           float* du, float* dv, float* duu, float* duv, float* dvv);
void FLD_BIQUAD_PATCH_D2(const float* patch, const float* u, const float* v, const int32_t* n, float* value,
                         float* du, float* dv, float* duu, float* duv, float* dvv);
void FLD_BILIN_PATCH_D2(const float* patch, const float* u, const float* v, const int32_t* n, float* value,
                        float* du, float* dv, float* duu, float* duv, float* dvv);
void FLD_PATCH_VALUE_D2(const int32_t* p, const float* patch, const float* u, const float* v, const int32_t* n,
                        float* value, float* du, float* dv, float* duu, float* duv, float* dvv);

// One component of a bicubic patch.
float FLD_PATCH_DU(const float* patch, const float* u, const float* v);
float FLD_PATCH_DV(const float* patch, const float* u, const float* v);
void FLD_PATCH_DERIVS(const float* patch, const float* u, const float* v, const int32_t* n, float* values,
                      float* du, float* dv);

// p: points per direction, the degree p - 1 (2, 3 or 4).
void FLD_HYPERPATCH_VALUE(const int32_t* p, const float* hyperpatch, const float* u, const float* v, const float* w,
                          const int32_t* n, float* values);
void FLD_HYPERPATCH_LAYERS(const float* hyperpatch, const float* u, const float* v, const float* w,
                           const int32_t* n, float* values);
// d: value, du, dv, dw, duu, duv, duw, dvv, dvw, dww, each n values, in
// that order at d[0] .. d[9]. h: degree code, the degree h - 1.
void FLD_HYPERPATCH_VALUE_D2(const int32_t* h, const float* hyperpatch, const float* u, const float* v,
                             const float* w, const int32_t* n, float* value, float* du, float* dv, float* dw,
                             float* duu, float* duv, float* duw, float* dvv, float* dvw, float* dww);
void FLD_HYPERPATCH_CUBIC_D2(const float* hyperpatch, const float* u, const float* v, const float* w,
                             const int32_t* n, float* value, float* du, float* dv, float* dw, float* duu,
                             float* duv, float* duw, float* dvv, float* dvw, float* dww);
void FLD_HYPERPATCH_DERIVS(const float* hyperpatch, const float* u, const float* v, const float* w,
                           const int32_t* n, float* values, float* du, float* dv, float* dw);

// Determinant of a 3 x 3 matrix (column-major).
float FLD_MAT3_DET(const float* m);

} // extern "C"
