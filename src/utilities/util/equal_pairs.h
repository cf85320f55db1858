// How many pairs of positions of an eight-int list hold the same value.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Every pair counted once (a value three times makes three pairs).
inline int32_t utlEqualPairsOfEight(const int32_t* v)
{
#if defined(__SSE2__)
    // The 28 pairs in eight lane compares, with no branch per pair: each
    // half against itself turned by one place (its four neighbouring pairs
    // once) and by two (its two opposite pairs twice), and the halves
    // against each other in all four turns (the 16 pairs across once).
    static constexpr uint8_t kBits[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + 4));
    const auto equal = [](__m128i x, __m128i y) {
        return int32_t{kBits[_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(x, y)))]};
    };
    const __m128i b1 = _mm_shuffle_epi32(b, 0x39);
    const __m128i b2 = _mm_shuffle_epi32(b, 0x4e);
    return equal(a, _mm_shuffle_epi32(a, 0x39)) + equal(a, _mm_shuffle_epi32(a, 0x4e)) / 2 + equal(b, b1) +
           equal(b, b2) / 2 + equal(a, b) + equal(a, b1) + equal(a, b2) + equal(a, _mm_shuffle_epi32(b, 0x93));
#else
    int32_t pairs = 0;
    for (int k = 0; k < 8; ++k)
        for (int l = k + 1; l < 8; ++l)
            pairs += v[k] == v[l];
    return pairs;
#endif
}
