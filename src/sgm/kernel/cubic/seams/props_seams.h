#pragma once
// Services of the type evaluators, the solid-kernel link and the field
// evaluation that the kernel's integration and measures call. All but the
// field evaluation and the area element have a weak stand-in; the owner's
// definition replaces it at link time.
#include <cstdint>

extern "C" {
// |Pu x Pv| of a surface sample (words 7-9 and 10-12 from 1), the type
// evaluators' area element.
void CB_SRF_AREA_ELEMENT(const float* sample, float* values);
// The kernel's area of a kernel face into word 26 and amount; status 0, or
// non-zero with nothing stored.
void SGM_SOLID_VOLUME_GET(int32_t* blob, int32_t* status, float* amount);
// A trimmed-surface copy of a kernel face in the link's result buffer: 0, or
// 21011004; its word count (0 when empty); the copy out (status 0, or 1 when
// count is short), the buffer released either way.
int32_t SGM_TRIM_BUFFER_FROM_FACE(const int32_t* mode, const int32_t* blob);
int32_t SGM_TRIM_BUFFER_COUNT();
void SGM_TRIM_BUFFER_COPY(const int32_t* count, int32_t* destination, int32_t* status);
// a . b of two 3-vectors (the Load/BC vector routines, src/loadsbcs/femeval).
float VEC_DOT3(const float* a, const float* b);
// Field values at points: 0, 30001438 for a bad field, 30001401 without work.
int32_t FIELD_EVAL_AT_POINTS(const int32_t* field, const int32_t* points, const int32_t* coords,
                             const int32_t* perPoint, const float* xyz, float* values);
}
