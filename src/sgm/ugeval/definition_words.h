#pragma once
// Reading the words of a native definition array.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// An integer word, truncated toward zero; a word that is not a number or
// lies outside the 32-bit range reads as INT32_MIN, which no count accepts.
inline int32_t UgWordInt(double word)
{
    if (!(word > -2147483649.0 && word < 2147483648.0))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(std::trunc(word));
}

inline void CopyWords(double* to, const double* from, int32_t count)
{
    std::memcpy(to, from, sizeof(double) * count);
}
