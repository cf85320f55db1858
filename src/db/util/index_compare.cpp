#include "db/util/index_compare.h"

#include <cmath>
#include <cstring>

// The word-record comparators live here only until the shared utilities
// provide value-comparing ones; swapping them is a change to this file alone.

namespace {

int32_t compareWords(const void* a, const void* b, int n)
{
    int32_t x[4];
    int32_t y[4];
    std::memcpy(x, a, n * sizeof(int32_t));
    std::memcpy(y, b, n * sizeof(int32_t));
    for (int i = 0; i < n; ++i) {
        if (x[i] != y[i]) {
            return x[i] < y[i] ? -1 : 1;
        }
    }
    return 0;
}

} // namespace

int32_t dbIndexCompareInt(const void* a, const void* b)
{
    return compareWords(a, b, 1);
}

int32_t dbIndexCompare2Ints(const void* a, const void* b)
{
    return compareWords(a, b, 2);
}

int32_t dbIndexCompare3Ints(const void* a, const void* b)
{
    return compareWords(a, b, 3);
}

int32_t dbIndexCompare4Ints(const void* a, const void* b)
{
    return compareWords(a, b, 4);
}

int32_t dbIndexCompareFloatInt(const void* a, const void* b)
{
    float fa;
    float fb;
    int32_t ia;
    int32_t ib;
    std::memcpy(&fa, a, 4);
    std::memcpy(&fb, b, 4);
    std::memcpy(&ia, static_cast<const char*>(a) + 4, 4);
    std::memcpy(&ib, static_cast<const char*>(b) + 4, 4);
    // NaN sorts after every number, so that the order stays total.
    const bool na = std::isnan(fa);
    const bool nb = std::isnan(fb);
    if (na != nb) {
        return na ? 1 : -1;
    }
    if (!na && fa != fb) {
        return fa < fb ? -1 : 1;
    }
    if (ia != ib) {
        return ia < ib ? -1 : 1;
    }
    return 0;
}

int32_t dbIndexCompareText(const void* a, const void* b)
{
    const int r = std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b));
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

DbIndexCompare dbIndexCompareForKind(int32_t keyKind)
{
    switch (keyKind) {
    case 0: return dbIndexCompareInt;
    case 1: return dbIndexCompare2Ints;
    case 2: return dbIndexCompare3Ints;
    case 3: return dbIndexCompare4Ints;
    case 4: return dbIndexCompareFloatInt;
    case 5: return dbIndexCompareText;
    default: return nullptr;
    }
}
