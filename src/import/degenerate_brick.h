// Whether an eight-node element is a wedge given as a brick.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Exactly one repeated pair among the eight nodes: every pair of positions
// counted (a node three times makes three pairs).
inline bool IsDegenerateBrick(const int32_t* nodes, int32_t nodeCount)
{
    if (nodeCount != 8)
        return false;
#if defined(__SSE2__)
    // The 28 pairs in eight lane compares, with no branch per pair: each
    // half against itself turned by one place (its four neighbouring pairs
    // once) and by two (its two opposite pairs twice), and the halves
    // against each other in all four turns (the 16 pairs across once).
    static constexpr uint8_t kBits[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(nodes));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(nodes + 4));
    const auto equal = [](__m128i x, __m128i y) {
        return kBits[_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(x, y)))];
    };
    const __m128i b1 = _mm_shuffle_epi32(b, 0x39);
    const __m128i b2 = _mm_shuffle_epi32(b, 0x4e);
    const int pairs = equal(a, _mm_shuffle_epi32(a, 0x39)) + equal(a, _mm_shuffle_epi32(a, 0x4e)) / 2 +
                      equal(b, b1) + equal(b, b2) / 2 + equal(a, b) + equal(a, b1) + equal(a, b2) +
                      equal(a, _mm_shuffle_epi32(b, 0x93));
    return pairs == 1;
#else
    int pairs = 0;  // equal pairs, each counted once
    for (int k = 0; k < 8; ++k)
        for (int l = k + 1; l < 8; ++l)
            if (nodes[k] == nodes[l] && ++pairs > 1)
                return false;
    return pairs == 1;
#endif
}
