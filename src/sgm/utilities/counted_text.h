#pragma once
// Counted texts and raw buffers: a comparison of n characters, a length,
// and a copy into a fixed-length area padded with one character.
#include <cstdint>

// -1, 0 or 1 at the first of n signed characters that differ; 0 also at a
// terminating zero common to both texts.
int32_t UtilStrCompareN(const char* a, const char* b, int32_t n);
int32_t UtilStrLength(const char* s);
// min(destLength, srcLength) bytes moved (overlap allowed), the rest of dest
// filled with pad's first character (0 for an empty pad).
void UtilStrCopyPad(char* dest, int32_t destLength, const char* src, int32_t srcLength, const char* pad);
