// Curve length and surface area with their header caches.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/support/trimmed_faces.h"
#include "support/geometry_blobs.h"

namespace {

using f7test::GeometryBlob;

float Word(const GeometryBlob& b, int w) { return std::bit_cast<float>(b.words[w]); }

// The ParametricCubic line from (0, 0, 0) to (3, 4, 0), Bezier values.
GeometryBlob Line() {
  auto b = GeometryBlob::Curve(111, {0, 1, 2, 3, 0, 4 / 3.0f, 8 / 3.0f, 4, 0, 0, 0, 0});
  b.SetFloat(20, -1);
  return b;
}

TEST(CurveLength, ComputedOnceThenCached) {
  auto line = Line();
  EXPECT_NEAR(CRV_LENGTH_F(line.words.data()), 5.0f, 2e-6f);
  EXPECT_NEAR(Word(line, 20), 5.0f, 2e-6f);
  // A cached value is the answer, even for a curve that cannot be evaluated.
  auto odd = GeometryBlob::Curve(999, {});
  odd.SetFloat(20, 12.5f);
  float length = 0;
  CRV_LENGTH(odd.words.data(), &length);
  EXPECT_EQ(length, 12.5f);
  odd.SetFloat(20, 0);
  EXPECT_EQ(CRV_LENGTH_F(odd.words.data()), 0);
}

TEST(CurveLength, RangeLeavesTheHeaderAsItWas) {
  struct Case {
    float a, b, want;
  };
  for (const Case& c : {Case{0.25f, 0.75f, 2.5f}, Case{0, 1, 5}, Case{0.5f, 1, 2.5f}}) {
    auto line = Line();
    const std::vector<int32_t> before(line.words.begin() + 18, line.words.begin() + 21);
    float length = 0;
    CRV_LENGTH_RANGE(line.words.data(), &c.a, &c.b, &length);
    EXPECT_NEAR(length, c.want, 2e-6f);
    EXPECT_EQ(std::vector<int32_t>(line.words.begin() + 18, line.words.begin() + 21), before);
  }
}

TEST(SurfaceArea, HoledFaceAreaForOrientationCodes) {
  for (int32_t code : {0, 2, 5}) {
    auto face = f7test::HoledFace(code);
    float area = 0;
    SRF_AREA_GET(face.words.data(), &area);
    EXPECT_NEAR(area, 1.35f, 1e-5f) << code;
    EXPECT_EQ(Word(face, 26), area) << code;
  }
}

TEST(SurfaceArea, FailuresCacheNothing) {
  // A loop box with vmax = vmin: the integration fails, word 26 stays -1.
  auto flat = f7test::TrimmedFace(f7test::StretchedPatch(), {f7test::UnitSquare()}, 0, 0, 1, 0.5f, 0.5f);
  EXPECT_EQ(SRF_AREA(flat.words.data()), -1);
  EXPECT_EQ(Word(flat, 26), -1);
  // A kernel face without a kernel: -1, and the next call tries again.
  auto kernel = GeometryBlob::Surface(1010, {0, 0});
  EXPECT_EQ(SRF_AREA(kernel.words.data()), -1);
  EXPECT_EQ(Word(kernel, 26), -1);
  const int32_t order = 4;
  float area = 0;
  SRF_AREA_PARTS(kernel.words.data(), &order, &area);
  EXPECT_EQ(area, -1);
  // Word 26 = 0 is an area of 0.
  auto zero = f7test::StretchedPatch();
  zero.SetFloat(26, 0);
  EXPECT_EQ(SRF_AREA(zero.words.data()), 0);
}

TEST(SurfaceArea, PartsTakeTheCallersOrder) {
  for (int32_t order : {2, 6, 10}) {
    auto patch = f7test::StretchedPatch();
    float area = 0;
    SRF_AREA_PARTS(patch.words.data(), &order, &area);
    EXPECT_NEAR(area, 1.5f, 1e-5f) << order;
  }
  auto patch = f7test::StretchedPatch();
  EXPECT_NEAR(SRF_AREA(patch.words.data()), 1.5f, 1e-5f);
  EXPECT_NEAR(Word(patch, 26), 1.5f, 1e-5f);
}

} // namespace
