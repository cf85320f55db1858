/*
 * Builds curves on a surface, CATIA curves and CATIA surfaces from small hand-made inputs and
 * reads the blobs back word by word. The expected places follow from the counts: tables come
 * first, then the coefficients or the copied surface, which must start on an even word. Output
 * arrays are filled beforehand with a sentinel, so a word that a builder leaves alone can be told
 * from one set to 0. Ranges, breaks and closure flags, which the builders derive, are compared
 * with values worked out by hand or by a second call.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sgm/builders/builder_fixtures.h"
#include "sgm/builders/builders.h"
#include "sgm/utilities/blob_words.h"

namespace {

constexpr int32_t kSentinel = 0x5a5a5a5a;

// 12-word trimming segments with the given (u, v) tangent lengths at each end.
std::vector<float> Segments(const std::vector<std::pair<float, float>>& lengths) {
  // A record holds start, end and both end tangents for u, then the same for v. The factors 0.6
  // and 0.8 make the tangent lengths exactly a and b, since 0.36 + 0.64 = 1. The four 7s at the
  // end are a third coordinate that the builder should leave out.
  std::vector<float> s;
  float u = 0;
  for (auto [a, b] : lengths) {
    // Tangents (0.6 a, 0.8 a) and (0.8 b, 0.6 b).
    const float seg[12] = {u, u + 0.1f, 0.6f * a, 0.8f * b, 0.2f, 0.3f, 0.8f * a, 0.6f * b, 7, 7, 7, 7};
    s.insert(s.end(), seg, seg + 12);
    u += 0.1f;
  }
  return s;
}

TEST(CurveOnSurface, BreaksFollowTangentLengthsAndTheSurfaceSitsOnAnEvenWord) {
  const auto surface = f7test::FlatBiCubic(1, 1);
  const int32_t ls = surface[1];
  // Lengths of 1 and 2 put the break at 1 / (1 + 2); three zero lengths fall back to equal steps.
  // The tables end at 25 + 9 n, which is 34, 43 and 52, so only n = 2 needs a padding word to
  // reach 44.
  struct {
    std::vector<std::pair<float, float>> lengths;
    std::vector<float> breaks;
    int32_t surfaceWord;
  } cases[] = {{{{1, 1}}, {0, 1}, 34},
               {{{1, 1}, {2, 2}}, {0, 1.0f / 3, 1}, 44},
               {{{0, 0}, {0, 0}, {0, 0}}, {0, 1.0f / 3, 2.0f / 3, 1}, 52}};
  for (const auto& c : cases) {
    const auto segs = Segments(c.lengths);
    const int32_t n = static_cast<int32_t>(c.lengths.size()), stride = 3, company = 52054, none = 0;
    // The 26 allows for that one possible padding word on top of 25 + 9 n.
    std::vector<int32_t> blob(26 + 9 * n + ls, kSentinel);
    GEO_BUILD_CURVE_ON_SURFACE(&n, &stride, segs.data(), surface.data(), &company, &none, nullptr, blob.data());
    SCOPED_TRACE(n);
    EXPECT_EQ(blob[0], 110);
    EXPECT_EQ(blob[5], 22);
    EXPECT_EQ(blob[21], 2);
    // The surface's place is counted from word 20.
    EXPECT_EQ(blob[22], c.surfaceWord - 20);
    EXPECT_EQ(blob[23], n);
    EXPECT_EQ(blob[1], c.surfaceWord + ls);
    for (int k = 0; k <= n; ++k) EXPECT_FLOAT_EQ(BlobReal(blob.data(), 24 + k), c.breaks[k]) << k;
    // The last break must be exactly 1, not just close to it after summing up.
    EXPECT_EQ(BlobReal(blob.data(), 24 + n), 1.0f);
    // Only the first 8 of each 12 floats are copied, packed without gaps, so the source steps by
    // 12 and the blob by 8.
    for (int k = 0; k < n; ++k)
      for (int w = 0; w < 8; ++w) EXPECT_EQ(BlobReal(blob.data(), 25 + n + 8 * k + w), segs[12 * k + w]);
    EXPECT_EQ(std::vector<int32_t>(blob.begin() + c.surfaceWord, blob.begin() + c.surfaceWord + ls), surface);
  }
}

// An iso line needs no breaks or records: direction in word 23 and value in word 24 are enough,
// and the surface follows at the fixed word 20 + 6 = 26. Word 21 is 1 here, against 2 for a curve
// given by segments.
TEST(CurveOnSurface, IsoLineKeepsDirectionValueAndTheSurfaceFromWord26) {
  const auto surface = f7test::FlatBiCubic(1, 1);
  const int32_t ls = surface[1], direction = 1, company = 7, flag = 1;
  const float value = 0.25f;
  const float matrix[12] = {0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3};
  std::vector<int32_t> blob(26 + ls, kSentinel);
  GEO_BUILD_CURVE_ON_SURFACE_X(&direction, &value, surface.data(), &company, &flag, matrix, blob.data());
  EXPECT_EQ(blob[1], 26 + ls);
  EXPECT_EQ(blob[2], 7);
  EXPECT_EQ(blob[3], 1);
  EXPECT_EQ(blob[21], 1);
  EXPECT_EQ(blob[22], 6);
  EXPECT_EQ(blob[23], 1);
  EXPECT_EQ(BlobReal(blob.data(), 24), 0.25f);
  EXPECT_EQ(std::vector<int32_t>(blob.begin() + 26, blob.end()), surface);
}

TEST(CatiaCurve, SlotsCountsCoefficientsAndRange) {
  const int32_t company = 3, none = 0, m = 4;
  const int32_t counts[4] = {4, 2, 3, 1};
  std::vector<double> coefficients;
  // The added 1e-12 is far below what a float can keep beside values such as 0.1, so a detour
  // through single precision would fail the comparison.
  for (int i = 0; i < 3 * (4 + 2 + 3 + 1); ++i) coefficients.push_back(0.1 * i + 1e-12);
  const int32_t ends[2] = {2, 4};
  const float params[2] = {0.5f, 1.0f};
  std::vector<int32_t> blob(200, kSentinel);
  GEO_BUILD_CATIA_CURVE(&company, &none, nullptr, &m, counts, coefficients.data(), ends, params, blob.data());
  EXPECT_EQ(blob[0], 114);
  EXPECT_EQ(blob[5], 23);
  EXPECT_EQ(blob[21], kSentinel);
  EXPECT_EQ(blob[22], 4);
  EXPECT_EQ(blob[23], 0);
  EXPECT_EQ(blob[1], 24 + 2 * 4 + 6 * 10);
  // Slots are 8 bytes wide and count from 1 at word 22. Slot 1 covers the count, slots 2 to 5 the
  // four table entries, so the first coefficients are in slot 6, at word 32.
  int32_t slot = 6;
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(blob[24 + 2 * k], slot);
    EXPECT_EQ(blob[25 + 2 * k], counts[k]);
    slot += 3 * counts[k];
  }
  // Slot s is the 8-byte real at words 22 + 2 (s - 1), doubles kept exactly.
  for (size_t i = 0; i < coefficients.size(); ++i)
    EXPECT_EQ(BlobDouble(blob.data(), 22 + 2 * (6 - 1) + 2 * i), coefficients[i]) << i;
  // The range is (segment - 1 + parameter) / m: (2 - 1 + 0.5) / 4 = 0.375 and (4 - 1 + 1) / 4 = 1.
  EXPECT_FLOAT_EQ(BlobReal(blob.data(), 18), 0.375f);
  EXPECT_FLOAT_EQ(BlobReal(blob.data(), 19), 1.0f);

  // One segment of four coefficients: 50 words, the pair (3, 4).
  const int32_t one = 1, four = 4, first[2] = {1, 1};
  const float full[2] = {0, 1};
  GEO_BUILD_CATIA_CURVE(&company, &none, nullptr, &one, &four, coefficients.data(), first, full, blob.data());
  EXPECT_EQ(blob[1], 50);
  EXPECT_EQ(blob[24], 3);
  EXPECT_EQ(blob[25], 4);
  EXPECT_EQ(BlobReal(blob.data(), 18), 0.0f);
  EXPECT_EQ(BlobReal(blob.data(), 19), 1.0f);
}

TEST(CatiaSurface, PatchEntriesInRowOrderAndTheGivenAreaCached) {
  const int32_t company = 3, none = 0, a = 2, b = 3;
  // (nu, nv) per patch; patch e = b (i - 1) + j.
  const int32_t counts[12] = {2, 2, 3, 2, 1, 4, 2, 1, 4, 4, 1, 1};
  int32_t total = 0;
  // Each patch has nu * nv coefficients for each of three coordinates: 3 * (4 + 6 + 4 + 2 + 16 +
  // 1) = 99 doubles.
  for (int e = 0; e < 6; ++e) total += 3 * counts[2 * e] * counts[2 * e + 1];
  std::vector<double> coefficients(total);
  for (int i = 0; i < total; ++i) coefficients[i] = i + 0.5;
  const double area = 12.5;
  std::vector<int32_t> blob(30 + 4 * 6 + 2 * total + 4, kSentinel);
  GEO_BUILD_CATIA_SURFACE(&company, &none, nullptr, &a, &b, counts, coefficients.data(), &area, blob.data());
  EXPECT_EQ(blob[0], 1020);
  EXPECT_EQ(blob[5], 29);
  EXPECT_EQ(blob[27], kSentinel);
  EXPECT_EQ(blob[28], 2);
  EXPECT_EQ(blob[29], 3);
  EXPECT_EQ(blob[1], 30 + 4 * 6 + 2 * total);
  EXPECT_EQ(BlobReal(blob.data(), 26), 12.5f);
  // Slots count from word 28 here. One slot for the patch counts and two for each of the six
  // entries come first, so the coefficients begin in slot 14, at word 54.
  int32_t slot = 2 * 6 + 2;
  for (int e = 0; e < 6; ++e) {
    const int32_t* entry = blob.data() + 30 + 4 * e;
    EXPECT_EQ(entry[0], slot) << e;
    EXPECT_EQ(entry[1], 0);
    EXPECT_EQ(entry[2], counts[2 * e]);
    EXPECT_EQ(entry[3], counts[2 * e + 1]);
    EXPECT_EQ(BlobDouble(blob.data(), 28 + 2 * (slot - 1)), coefficients[slot - (2 * 6 + 2)]);
    // A patch's start depends on the sizes of all patches before it, so one wrong count would
    // shift each later entry.
    slot += 3 * counts[2 * e] * counts[2 * e + 1];
  }
  // Patch (2, 1) is entry 4, patch (1, 3) entry 3.
  EXPECT_EQ(blob[30 + 4 * 3 + 2], 2);
  EXPECT_EQ(blob[30 + 4 * 2 + 3], 4);
  // The flags are the closure test's on the finished blob.
  int32_t u = 9, v = 9;
  SRF_CHECK_CLOSED(blob.data(), &u, &v);
  EXPECT_EQ(blob[22], u);
  EXPECT_EQ(blob[23], v);
}

} // namespace
