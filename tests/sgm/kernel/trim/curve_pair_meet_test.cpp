#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/kernel/typeeval/trim/trim_kernel.h"
#include "sgm/utilities/blob_words.h"

namespace {

// The straight NURBS curve from p to q over the stored range [0, 1].
std::vector<int32_t> Line(std::vector<float> p, const std::vector<float>& q) {
  p.insert(p.end(), q.begin(), q.end());
  const int32_t n = 2, k = 2, rational = 0, mode = 1, count = 4, d = 3, none = 0, company = 52054;
  std::vector<float> knots = {0, 0, 1, 1};
  const float start = 0, end = 1;
  std::vector<int32_t> blob(static_cast<size_t>(GeoNurbCurveWords(n, k, d, rational, 0)), 0);
  int32_t status = 9;
  GEO_BUILD_NURB_CURVE(&n, &k, &rational, &mode, &count, &d, p.data(), nullptr, knots.data(), &none, nullptr,
                       &start, &end, &company, &none, blob.data(), &status);
  EXPECT_EQ(status, 0);
  return blob;
}

// Whether the curve/curve distance service finds anything for these curves.
bool DistanceKnown(const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
  float distance = 0, ta = 0, tb = 0, pa[3], pb[3];
  CRV_CRV_MIN_DISTANCE(a.data(), b.data(), &distance, &ta, &tb, pa, pb);
  return std::isfinite(distance);
}

float Word(const std::vector<int32_t>& curve, int i) { return BlobReal(curve.data(), i); }

TEST(CurvePairTrimToMeet, CurvesApartStayApart) {
  // B starts 10 beyond A's end: the stretch cannot close that gap.
  auto a = Line({0, 0, 0}, {1, 0, 0});
  auto b = Line({11, 0, 0}, {12, 0, 0});
  const bool known = DistanceKnown(a, b);
  const float tol = 1e-3f;
  int32_t status = 9;
  CRV_PAIR_TRIM_TO_MEET(a.data(), b.data(), &tol, &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(Word(a, 18), 0.0f);
  // A's end, the closest point, is stretched by 1 per cent; B's start stays.
  EXPECT_NEAR(Word(a, 19), known ? 1.01f : 1.0f, 1e-5);
  EXPECT_NEAR(Word(b, 18), 0.0f, 1e-5);
  EXPECT_EQ(Word(b, 19), 1.0f);
}

TEST(CurvePairTrimToMeet, CurvesAreTrimmedToWhereTheyMeet) {
  const struct {
    const char* name;
    std::vector<float> a0, a1, b0, b1;
    float range[4]; // A's start and end, B's start and end afterwards
  } cases[] = {
      // Meeting at A's end and B's start: both ranges stay.
      {"meeting at the ends", {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0, 1}},
      // A crosses B's quarter point, B crosses A's three-quarter point.
      {"crossing", {0, 0, 0}, {4, 0, 0}, {3, -1, 0}, {3, 3, 0}, {0, 0.75f, 0.25f, 1}},
      // B starts 0.005 beyond A's end: A stretched by 1 per cent reaches it
      // and is trimmed back to the meeting point.
      {"short gap", {0, 0, 0}, {1, 0, 0}, {1.005f, 0, 0}, {1.005f, 1, 0}, {0, 1.005f, 0, 1}},
  };
  for (const auto& c : cases) {
    auto a = Line(c.a0, c.a1);
    auto b = Line(c.b0, c.b1);
    if (!DistanceKnown(a, b)) GTEST_SKIP() << "no curve/curve distance in this build";
    const float tol = 1e-3f;
    int32_t status = 9;
    CRV_PAIR_TRIM_TO_MEET(a.data(), b.data(), &tol, &status);
    EXPECT_EQ(status, 0) << c.name;
    EXPECT_NEAR(Word(a, 18), c.range[0], 2e-4) << c.name;
    EXPECT_NEAR(Word(a, 19), c.range[1], 2e-4) << c.name;
    EXPECT_NEAR(Word(b, 18), c.range[2], 2e-4) << c.name;
    EXPECT_NEAR(Word(b, 19), c.range[3], 2e-4) << c.name;
  }
}

} // namespace
