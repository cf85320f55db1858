#pragma once
// Services of other modules that the surface refit calls; store_seams.cpp
// holds weak stand-ins until their owners land.
#include <cstdint>

extern "C" {
// A kernel face (1010) converted into the trimmed-surface result buffer: 0
// when a result was left there, 1 otherwise; reset non-zero only clears it.
int32_t PSFace2TrimSf(int32_t reset, const int32_t* blob);
// A face's 3-D loop curves mapped into its surface's parameter square as
// trimming segments (arguments as the trimmed-surface builder takes them).
void FACE_UV_LOOPS_BUILD(int32_t* loops, int32_t* starts, const int32_t* capacity, int32_t* curves,
                         int32_t* surface, int64_t* grid, const int32_t* squareMode, const int32_t* segmentCapacity,
                         int32_t* segments, int32_t* total, float* box, int32_t* piecesPerLoop,
                         int32_t* segmentsPerPiece, int32_t* status);
}
