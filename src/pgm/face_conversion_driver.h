#pragma once
// A kernel face (1010) as a surface of the system's own kinds, left in the
// trimmed-surface buffer: the exact conversion first, the fit when it fails.
#include <cstdint>

extern "C" {
// 0 when a result was left in the buffer, 1 otherwise; a non-zero reset
// only empties the buffer (0).
int32_t PSFace2TrimSf(int32_t reset, const int32_t* blob);
// The fit conversion: 0 with a new TrimmedSurface in *result (MemGet kind
// 2 releases it), 1 for any failure.
int32_t PSFace2TrimSfFit(int32_t mode, const int32_t* face, int32_t** result);
}
