#pragma once
// Services of other modules that the surface refit calls; store_seams.cpp
// holds weak stand-ins until their owners land.
#include <cstdint>

extern "C" {
// A kernel face (1010) converted into the trimmed-surface result buffer: 0
// when a result was left there, 1 otherwise; reset non-zero only clears it.
int32_t PSFace2TrimSf(int32_t reset, const int32_t* blob);
}
