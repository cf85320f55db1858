#pragma once
// Curve, surface and solid blobs for the evaluator tests: the standard
// headers (identity placement, unit ranges, area and length caches unset)
// with the given type data.
#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "sgm/utilities/blob_words.h"

using Words = std::vector<int32_t>;
using V3 = std::array<double, 3>;

// Type data from floats, one word each.
Words floats(std::initializer_list<float> values);
// The parts one after another.
Words cat(std::initializer_list<Words> parts);

Words curveBlob(int32_t type, const Words& data);
Words surfaceBlob(int32_t type, const Words& data);
Words solidBlob(int32_t type, const Words& data);

// Header edits.
void setRange(Words& blob, int32_t word, float start, float end);
void setPlacement(Words& blob, const std::array<float, 12>& rows, int32_t flag = 1);
void setFloat(Words& blob, int32_t word, float value);

// A vector of a result.
V3 at(const double* result, int32_t offset);

// Each coordinate within tol.
testing::AssertionResult v3Near(const char* actualText, const char* expectedText, const char*, const V3& actual,
                                const V3& expected, double tol);
#define EXPECT_V3_NEAR(actual, expected, tol) EXPECT_PRED_FORMAT3(v3Near, actual, expected, tol)
