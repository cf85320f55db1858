/*
 * Gives tests a record whose storage can be passed straight to the material routines. Words are
 * numbered from 1, and a parallel array holds the field ids.
 */
#pragma once
// Material property records for tests: every word unset, words set by id,
// and a field-reference record with no fields.
#include "materials/util/material_matrix.h"
#include "utilities/util/array_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

struct TestRecord {
    std::vector<float> w = std::vector<float>(kMatRecordWords);
    std::vector<int32_t> fields = std::vector<int32_t>(kMatRecordWords, UnsetMarker);

    TestRecord()
    {
        // The vector starts as zeros, and a zero is a value; the marker must be written to make a
        // word count as absent.
        for (int32_t k = 1; k <= kMatRecordWords; ++k)
            unset(k);
    }
    TestRecord(std::initializer_list<std::pair<int32_t, float>> values) : TestRecord()
    {
        for (const auto& [word, value] : values)
            w[static_cast<size_t>(word - 1)] = value;
    }
    float& operator[](int32_t word) { return w[static_cast<size_t>(word - 1)]; }
    float* data() { return w.data(); }
    void unset(int32_t word)
    {
        const int32_t marker = UnsetMarker;
        std::memcpy(&w[static_cast<size_t>(word - 1)], &marker, sizeof marker);
    }
    bool isUnset(int32_t word) const { return MAT_IS_UNSET(&w[static_cast<size_t>(word - 1)]) == 1; }
    // Given as field id instead of a value.
    void field(int32_t word, int32_t id = 3)
    {
        // The value is dropped so that the field id is the sole source of the word.
        unset(word);
        fields[static_cast<size_t>(word - 1)] = id;
    }
};

// The tolerance is relative even for tiny values such as expansions of 1e-5; a wanted zero leaves
// practically no room.
inline void expectNear(float got, double want, double relative = 2e-6)
{
    EXPECT_NEAR(got, want, std::max(std::fabs(want), 1e-30) * relative);
}
