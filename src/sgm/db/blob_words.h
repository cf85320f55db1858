#pragma once
// Blob words read as the 32-bit integers or single-precision floats they
// hold. Blobs are int32 arrays whose float words are read by copy, so that no
// word is read through a pointer of the other type.
#include <cstdint>
#include <cstring>

inline float sgmWordFloat(const int32_t* words, int32_t k)
{
    float f;
    std::memcpy(&f, words + k, sizeof f);
    return f;
}

inline int32_t sgmWordInt(const int32_t* words, int32_t k)
{
    return words[k];
}

inline void sgmSetWordFloat(int32_t* words, int32_t k, float f)
{
    std::memcpy(words + k, &f, sizeof f);
}

inline int32_t sgmFloatBits(float f)
{
    int32_t w;
    std::memcpy(&w, &f, sizeof w);
    return w;
}
