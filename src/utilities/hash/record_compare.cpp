/*
 * Compares records word by word and lets the first differing word decide, so earlier words outrank
 * later ones.
 */
#include "utilities/hash/record_compare.h"

#include <cstring>

namespace {

template <typename T>
int32_t order(T x, T y)
{
    return x < y ? -1 : (y < x ? 1 : 0);
}

int32_t compareWords(const void* a, const void* b, int count)
{
    for (int i = 0; i < count; ++i) {
        int32_t x, y;
        // Copying the bytes lets a record start at an address not aligned for int32.
        std::memcpy(&x, static_cast<const char*>(a) + 4 * i, 4);
        std::memcpy(&y, static_cast<const char*>(b) + 4 * i, 4);
        if (x != y)
            return order(x, y);
    }
    return 0;
}

} // namespace

int32_t utlcompare2ints(const void* a, const void* b)
{
    return compareWords(a, b, 2);
}

int32_t utlcompare3ints(const void* a, const void* b)
{
    return compareWords(a, b, 3);
}

int32_t utlcompare4ints(const void* a, const void* b)
{
    return compareWords(a, b, 4);
}

int32_t utlcomparefloatint(const void* a, const void* b)
{
    float fa, fb;
    std::memcpy(&fa, a, 4);
    std::memcpy(&fb, b, 4);
    // When neither float is smaller the integers decide: (1.5, 7) against (1.5, 9) gives -1.
    if (fa < fb)
        return -1;
    if (fb < fa)
        return 1;
    return compareWords(static_cast<const char*>(a) + 4, static_cast<const char*>(b) + 4, 1);
}
