/*
 * Drives the builders for rational Bezier curves and nets, which write type 109 and 1007 blobs,
 * and the routine for the binomial row stored in those blobs. The curve tests go through Bezier,
 * which hands back the blob, the breaks and the status together, because the builder rewrites the
 * breaks in place as well as filling the blob. Sentinel words and a starting status of 9 tell
 * written values from untouched ones.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/utilities/blob_words.h"

namespace {

constexpr int32_t kSentinel = 0x5a5a5a5a;

TEST(BinomialRow, BothArraysEndAsTheRow) {
  struct {
    int32_t k;
    std::vector<float> row;
  } cases[] = {{1, {1}}, {2, {1, 1}}, {4, {1, 3, 3, 1}}, {6, {1, 5, 10, 10, 5, 1}}};
  for (const auto& c : cases) {
    // The buffers hold at least two values even for k = 1; the comparison then covers just the
    // first k.
    std::vector<float> row(std::max(c.k, 2), -1), work(std::max(c.k, 2), -1);
    GEO_BINOMIAL_ROW(&c.k, row.data(), work.data());
    EXPECT_EQ(std::vector<float>(row.begin(), row.begin() + c.k), c.row) << c.k;
    // The work array is compared from k = 3 up; for shorter rows its content is left open.
    if (c.k >= 3) {
      EXPECT_EQ(std::vector<float>(work.begin(), work.begin() + c.k), c.row) << c.k;
    }
  }
}

struct Curve {
  std::vector<int32_t> blob = std::vector<int32_t>(200, kSentinel);
  std::vector<float> breaks;
  int32_t status = 9;
};

Curve Bezier(int32_t n, int32_t k, int32_t d, int32_t s, std::vector<float> breaks, const std::vector<float>& pts) {
  Curve c;
  c.breaks = std::move(breaks);
  const int32_t none = 0, company = 5;
  const float start = 0.25f, end = 0.75f;
  GEO_BUILD_RATIONAL_BEZIER(&n, &k, &d, &s, c.breaks.data(), pts.data(), &none, nullptr, &start, &end, &company,
                            c.blob.data(), &c.status);
  return c;
}

TEST(RationalBezierBuild, PointCountMustMatchTheSegments) {
  const std::vector<float> pts(24, 1);
  // Neighbouring segments share an end point, so n must be s * (k - 1) + 1 = 2 * 3 + 1 = 7; 6 and
  // 8 miss it by one on either side.
  for (int32_t n : {6, 8}) {
    const Curve c = Bezier(n, 4, 3, 2, {0, 1, 2}, pts);
    EXPECT_EQ(c.status, 1) << n;
    EXPECT_EQ(c.blob[0], kSentinel) << n;
  }
  EXPECT_EQ(Bezier(7, 4, 3, 2, {0, 1, 2}, pts).status, 0);
  EXPECT_EQ(Bezier(7, 4, 5, 2, {0, 1, 2}, pts).status, 1);
}

TEST(RationalBezierBuild, LayoutForPlanarAndWeightedPoints) {
  // d = 2: z = 0 added, no weights.
  const std::vector<float> xy = {0, 0, 1, 1, 2, 0, 3, 1, 4, 0};
  const Curve planar = Bezier(5, 3, 2, 2, {2, 4, 6}, xy);
  ASSERT_EQ(planar.status, 0);
  // The caller's own breaks are shifted and scaled to 0..1: 4 becomes (4 - 2) / (6 - 2) = 0.5.
  EXPECT_EQ(planar.breaks, (std::vector<float>{0, 0.5f, 1}));
  const int32_t* b = planar.blob.data();
  EXPECT_EQ(b[0], 109);
  EXPECT_EQ((std::vector<int32_t>{b[21], b[22], b[23]}), (std::vector<int32_t>{3, 2, 0}));
  // Three breaks fill words 24 to 26 and the binomials 1, 2, 1 words 27 to 29, so the points start
  // at 30.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(BlobReal(b, 24 + i), planar.breaks[i]);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(BlobReal(b, 27 + i), i == 1 ? 2.0f : 1.0f);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(BlobReal(b, 30 + 3 * i), xy[2 * i]);
    EXPECT_EQ(BlobReal(b, 31 + 3 * i), xy[2 * i + 1]);
    EXPECT_EQ(BlobReal(b, 32 + 3 * i), 0.0f);
  }
  EXPECT_EQ(b[1], 30 + 15);
  EXPECT_EQ(BlobReal(b, 18), 0.25f);
  EXPECT_EQ(BlobReal(b, 19), 0.75f);
  // d = 4: the fourth value is the weight.
  const std::vector<float> w = {0, 0, 0, 1, 1, 1, 0, 2, 2, 0, 0, 1};
  const Curve weighted = Bezier(3, 3, 4, 1, {0, 1}, w);
  // One segment has two breaks, which moves the points to 24 + 2 + 3 = 29. They are stored as
  // given, with x, y and z not multiplied by the weight.
  EXPECT_EQ(weighted.blob[23], 1);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(BlobReal(weighted.blob.data(), 29 + i), w[i]);
  EXPECT_EQ(weighted.blob[1], 29 + 12);
}

TEST(RationalBezierNetBuild, BinomialsBothWaysAndUnitRanges) {
  std::vector<float> pts(16 * 3);
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      pts[3 * (4 * j + i)] = float(i);
      pts[3 * (4 * j + i) + 1] = float(j);
    }
  std::vector<float> ub = {1, 3}, vb = {0, 2};
  const int32_t n = 16, ku = 4, kv = 4, d = 3, su = 1, sv = 1, none = 0, company = 5;
  // The range arguments are all 7, so the 0 and 1 expected in words 18 to 21 can't come from them.
  const float junk = 7;
  std::vector<int32_t> blob(120, kSentinel);
  int32_t status = 9;
  GEO_BUILD_RATIONAL_BEZIER_NET(&n, &ku, &kv, &d, &su, &sv, ub.data(), vb.data(), pts.data(), &none, nullptr,
                                &junk, &junk, &junk, &junk, &company, blob.data(), &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(blob[0], 1007);
  EXPECT_EQ((std::vector<int32_t>(blob.begin() + 27, blob.begin() + 32)), (std::vector<int32_t>{4, 4, 1, 1, 0}));
  EXPECT_EQ(ub, (std::vector<float>{0, 1}));
  std::vector<float> binomials;
  // Two u breaks and two v breaks take words 32 to 35; the row for u follows, then the one for v.
  for (int i = 0; i < 8; ++i) binomials.push_back(BlobReal(blob.data(), 36 + i));
  EXPECT_EQ(binomials, (std::vector<float>{1, 3, 3, 1, 1, 3, 3, 1}));
  for (int w = 18; w <= 21; ++w) EXPECT_EQ(BlobReal(blob.data(), w), (w % 2) ? 1.0f : 0.0f);
  EXPECT_EQ(blob[1], 44 + 48);
  // Point 5 is i = 1, j = 1, because i runs fastest, so its x is 1.
  EXPECT_EQ(BlobReal(blob.data(), 44 + 3 * 5), 1.0f);
  const int32_t wrong = 15;
  GEO_BUILD_RATIONAL_BEZIER_NET(&wrong, &ku, &kv, &d, &su, &sv, ub.data(), vb.data(), pts.data(), &none, nullptr,
                                &junk, &junk, &junk, &junk, &company, blob.data(), &status);
  EXPECT_EQ(status, 1);
}

} // namespace
