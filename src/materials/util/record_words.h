#pragma once
// Word access of material property records inside the material code: word
// ids from 1, the unset marker stored and tested by its bits.
#include "materials/util/material_matrix.h"
#include "utilities/util/array_ops.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace matrec {

inline float& at(float* record, int32_t word) { return record[word - 1]; }
inline float at(const float* record, int32_t word) { return record[word - 1]; }
// The address of a word of a record that is only read.
inline const float* from(const float* record, int32_t word) { return record + (word - 1); }
inline bool defined(const float* record, int32_t word) { return MAT_IS_UNSET(&record[word - 1]) == 0; }

inline void setUnset(float* record, int32_t word)
{
    const int32_t marker = UnsetMarker;
    std::memcpy(&record[word - 1], &marker, sizeof marker);
}
inline void setUnset(float* record, int32_t first, int32_t last)
{
    for (int32_t w = first; w <= last; ++w)
        setUnset(record, w);
}
inline void setUnset(float* record, std::initializer_list<int32_t> words)
{
    for (int32_t w : words)
        setUnset(record, w);
}
inline void clear(float* record, int32_t first, int32_t last)
{
    for (int32_t w = first; w <= last; ++w)
        record[w - 1] = 0.0f;
}

// Element (i, j) of a column-stored n x n matrix, from 1.
inline float& el(float* m, int32_t n, int32_t i, int32_t j) { return m[(j - 1) * n + (i - 1)]; }
inline float el(const float* m, int32_t n, int32_t i, int32_t j) { return m[(j - 1) * n + (i - 1)]; }

} // namespace matrec
