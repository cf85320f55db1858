#pragma once
#include <cstdint>

// 1 when each of rows x columns value pairs differs by at most the
// tolerance (passed as the bits of a float), else 0.
int32_t MathMatEqual(const float* a, const float* b, int32_t rows, int32_t columns, int32_t toleranceBits);
