#pragma once
#include <cstdint>

// Coordinate frames as 3 x 3 column-major float matrices whose rows are the
// unit axes. By-reference convention; a nonzero result is the status of an
// axis that has no length.

extern "C" {

// Rows u = q - p, v = w x u, w = u x (r - p), each cleaned and normalised.
int32_t MATH_FRAME_3PT(const float* p, const float* q, const float* r, float* frame);
// result = f t f-transposed.
void MATH_ROTATE_TENSOR(const float* t, const float* f, float* result);
// F1 F0-transposed, with F0 the frame of (p, q, r) and F1 the frame of the
// midpoints between them and (dp, dq, dr).
int32_t MATH_FRAME_CHANGE_MIDPOINT(const float* p, const float* q, const float* r, const float* dp,
                                   const float* dq, const float* dr, float* result);
// Principal axes of a cell of eight corners (24 floats) relative to the frame
// of its first three corners.
int32_t MATH_CELL_AXES(const float* corners, float* result);

} // extern "C"
