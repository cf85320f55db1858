/*
 * Compares two reals by relative difference on a log10 scale: with 3 digits, 1000 equals 999.5.
 */
#include "utilities/util/nice_range.h"

#include <algorithm>
#include <cmath>

extern "C" int32_t MATH_NICE_RANGE(const float* a, const float* b, const int32_t* digits)
{
    if (*a == *b) return 1;
    const double x = *a, y = *b;
    const double e = std::max(std::fabs(x), std::fabs(y)), d = std::min(std::fabs(x), std::fabs(y));
    // Against 0 the relative difference would be 1 whatever e is.
    if (d == 0.0) return std::log10(e) + *digits <= 0.0 ? 1 : 0;
    if ((x < 0) != (y < 0)) return 0;
    return std::log10(e - d) - std::log10(e) + *digits <= 0.0 ? 1 : 0;
}
