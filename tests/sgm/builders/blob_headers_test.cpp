/*
 * Checks the fixed words that begin curve, surface and solid blobs, and the test that decides
 * whether a surface closes on itself. The header tests run one table over the three writers and
 * compare word by word. The closure tests use a flat patch whose u edges lie a chosen gap apart,
 * against a tolerance read from the database, or a default when that read fails.
 */
#include <gtest/gtest.h>

#include <vector>

#include "db/model_db_fixture.h"
#include "db/pref/preferences.h"
#include "sgm/builders/builder_fixtures.h"
#include "sgm/builders/builders.h"
#include "sgm/utilities/blob_words.h"

namespace {

using HeaderFn = void (*)(const int32_t*, const int32_t*, const int32_t*, const float*, int32_t*, int32_t*);

// Word indices count from 0 but dataStart counts from 1, so it is words + 1. The cached measure is
// the last header word, words - 1.
struct HeaderCase {
  const char* name;
  HeaderFn fn;
  int32_t words, dataStart, cacheWord, ranges;
};

const HeaderCase kHeaders[] = {{"curve", CRV_BLOCK_HEADER, 21, 22, 20, 1},
                               {"surface", SRF_BLOCK_HEADER, 27, 28, 26, 2},
                               {"solid", SOL_BLOCK_HEADER, 28, 29, 27, 3}};

constexpr int32_t kSentinel = 0x5a5a5a5a;

TEST(BlobHeader, WithoutPlacementTheIdentityUnitRangesAndAnUncomputedMeasure) {
  for (const auto& h : kHeaders) {
    std::vector<int32_t> blob(40, kSentinel);
    const int32_t type = 777, company = 52054, none = 0;
    int32_t start = 0;
    h.fn(&type, &company, &none, nullptr, &start, blob.data());
    SCOPED_TRACE(h.name);
    EXPECT_EQ(start, h.dataStart);
    EXPECT_EQ(blob[0], 777);
    EXPECT_EQ(blob[1], 0);
    EXPECT_EQ(blob[2], 52054);
    EXPECT_EQ(blob[3], 0);
    EXPECT_EQ(blob[4], 0);
    EXPECT_EQ(blob[5], h.dataStart);
    // The placement is three rows of four, so the diagonal falls on words 6, 11 and 16 and the
    // translation on 9, 13 and 17.
    for (int w = 6; w <= 17; ++w) EXPECT_EQ(BlobReal(blob.data(), w), (w == 6 || w == 11 || w == 16) ? 1.0f : 0.0f) << w;
    for (int r = 0; r < h.ranges; ++r) {
      EXPECT_EQ(BlobReal(blob.data(), 18 + 2 * r), 0.0f);
      EXPECT_EQ(BlobReal(blob.data(), 19 + 2 * r), 1.0f);
    }
    // Flags and reserved words between the ranges and the cache.
    for (int w = 18 + 2 * h.ranges; w < h.cacheWord; ++w) EXPECT_EQ(blob[w], 0) << w;
    // A length, area or volume cannot be negative, so -1 marks it as not yet computed.
    EXPECT_EQ(BlobReal(blob.data(), h.cacheWord), -1.0f);
    // The type data area is left alone.
    EXPECT_EQ(blob[h.words], kSentinel);
  }
}

TEST(BlobHeader, PlacementIsCopiedAndOnlySurfacesKeepTheSignOfTheDeterminant) {
  const float mirror[12] = {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, -1, 7};
  // The second row is twice the first, so the determinant is 0, and the surface flag must then be
  // 1, as for a positive one.
  const float singular[12] = {1, 2, 3, 0, 2, 4, 6, 0, 0, 0, 1, 0};
  const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  struct {
    const float* m;
    int32_t surfaceFlag;
  } cases[] = {{mirror, -1}, {singular, 1}, {identity, 1}};
  for (const auto& c : cases) {
    for (const auto& h : kHeaders) {
      std::vector<int32_t> blob(40, kSentinel);
      const int32_t type = 1, company = 0, flag = 1;
      int32_t start = 0;
      h.fn(&type, &company, &flag, c.m, &start, blob.data());
      EXPECT_EQ(blob[3], h.fn == SRF_BLOCK_HEADER ? c.surfaceFlag : 1) << h.name;
      for (int w = 0; w < 12; ++w) EXPECT_EQ(BlobReal(blob.data(), 6 + w), c.m[w]);
    }
  }
}

// Closure is judged with the database's tolerance, scaled by small areas.
class ClosureTest : public f7test::ToleranceDbTest {};

// Areas below 1 shrink the tolerance, but larger ones do not widen it: 0.005 * 3 = 0.015 would
// accept the gap of 0.0055, which must stay open. The v edges are a unit apart, so v is open
// throughout.
TEST_F(ClosureTest, SmallAreaScalesTheTolerance) {
  // Area 0.25: the edges must meet within 0.00125.
  struct {
    float gap, area;
    int32_t closed;
  } cases[] = {{0.001f, 0.25f, 1}, {0.0015f, 0.25f, 0}, {0.0045f, 1.0f, 1}, {0.0055f, 3.0f, 0}, {0.0f, 1.0f, 1}};
  for (const auto& c : cases) {
    auto blob = f7test::FlatBiCubic(c.gap, c.area);
    int32_t u = 9, v = 9;
    SRF_CHECK_CLOSED(blob.data(), &u, &v);
    EXPECT_EQ(u, c.closed) << c.gap << " " << c.area;
    EXPECT_EQ(v, 0);
  }
  for (const auto& m : messages()) ADD_FAILURE() << m;
}

TEST_F(ClosureTest, UnknownAreaSetsFlagsOnlyFromFailedEvaluations) {
  // The unknown area is computed: a patch of no width has area 0, and its
  // u edges coincide exactly.
  auto blob = f7test::FlatBiCubic(0.0f, -1.0f);
  int32_t u = 9, v = 9;
  SRF_CHECK_CLOSED(blob.data(), &u, &v);
  EXPECT_EQ(u, 1);
  EXPECT_EQ(v, 0);
  blob[0] = 1999; // no evaluator for this type
  // An edge that cannot be evaluated counts as closed. The flags are not reset before this call,
  // so v changing from 0 to 1 is what shows it.
  SRF_CHECK_CLOSED(blob.data(), &u, &v);
  EXPECT_EQ(u, 1);
  EXPECT_EQ(v, 1);
}

// A database without the tolerance row.
class ClosureWithoutTolerance : public f7test::NoToleranceDbTest {};

TEST_F(ClosureWithoutTolerance, ReportsTheFailedReadAndUsesTheDefault) {
  struct {
    float gap;
    int32_t closed;
  } cases[] = {{0.0049f, 1}, {0.0051f, 0}};
  for (const auto& c : cases) {
    auto blob = f7test::FlatBiCubic(c.gap, 1.0f);
    int32_t u = 9, v = 9;
    SRF_CHECK_CLOSED(blob.data(), &u, &v);
    EXPECT_EQ(u, c.closed) << c.gap;
  }
  // Two calls give two lines each, a heading and then the status text.
  const auto lines = messages();
  // One report of the missing row, with its status text, per closure test.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Error from Run-time conditions");
  EXPECT_NE(lines[1].find("The preference does not exist"), std::string::npos) << lines[1];
}

} // namespace
