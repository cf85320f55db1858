/*
 * Compares, measures and copies character buffers by explicit counts, touching no state beyond the
 * buffers it is given.
 */
#include "sgm/utilities/counted_text.h"

#include <algorithm>
#include <cstring>

int32_t UtilStrCompareN(const char* a, const char* b, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        // Bytes from 0x80 up become negative and sort before ASCII, whatever the signedness of
        // plain char.
        const auto x = static_cast<signed char>(a[i]);
        const auto y = static_cast<signed char>(b[i]);
        if (x < y) {
            return -1;
        }
        if (x > y) {
            return 1;
        }
        if (x == 0) {
            return 0;
        }
    }
    return 0;
}

int32_t UtilStrLength(const char* s)
{
    return static_cast<int32_t>(std::strlen(s));
}

void UtilStrCopyPad(char* dest, int32_t destLength, const char* src, int32_t srcLength, const char* pad)
{
    // A negative length counts as zero, so no huge size_t reaches memmove or memset.
    const int32_t copied = std::max(0, std::min(destLength, srcLength));
    if (copied > 0) {
        std::memmove(dest, src, static_cast<size_t>(copied));
    }
    if (destLength > copied) {
        const char fill = pad != nullptr ? pad[0] : '\0';
        std::memset(dest + copied, fill, static_cast<size_t>(destLength - copied));
    }
}
