/*
 * Orders index keys by value: a kind number selects a comparator, and callers use it through one
 * function type.
 */
#include "db/util/index_compare.h"

#include <cstring>

#include "utilities/hash/record_compare.h"

int32_t dbIndexCompareInt(const void* a, const void* b)
{
    int32_t x;
    int32_t y;
    // Copying the bytes lets a key sit at an unaligned address.
    std::memcpy(&x, a, 4);
    std::memcpy(&y, b, 4);
    return x < y ? -1 : (y < x ? 1 : 0);
}

int32_t dbIndexCompareText(const void* a, const void* b)
{
    const int r = std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b));
    // strcmp promises only a sign, so the result is reduced to -1, 0 or 1.
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

DbIndexCompare dbIndexCompareForKind(int32_t keyKind)
{
    switch (keyKind) {
    case 0: return dbIndexCompareInt;
    case 1: return utlcompare2ints;
    case 2: return utlcompare3ints;
    case 3: return utlcompare4ints;
    case 4: return utlcomparefloatint;
    case 5: return dbIndexCompareText;
    default: return nullptr;
    }
}
