/*
 * Compares two float matrices element by element and stops at the first mismatch.
 */
#include "sgm/utilities/matrix_compare.h"

#include <bit>
#include <cmath>

int32_t MathMatEqual(const float* a, const float* b, int32_t rows, int32_t columns, int32_t toleranceBits)
{
    const float tolerance = std::bit_cast<float>(toleranceBits);
    const int64_t n = int64_t{rows} * columns;
    for (int64_t i = 0; i < n; ++i) {
        // Negated so that a NaN difference or tolerance counts as unequal.
        if (!(std::fabs(a[i] - b[i]) <= tolerance)) {
            return 0;
        }
    }
    return 1;
}
