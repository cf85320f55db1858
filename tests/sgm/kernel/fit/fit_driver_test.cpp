// The fit check of prepared segments against their 3-D curve.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sgm/kernel/tess/tess_blobs.h"
#include "sgm/builders/builders.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/fit/face_surfaces.h"
#include "sgm/kernel/fit/fit_kernel.h"
#include "support/geometry_blobs.h"
#include "utilities/memory/word_pool.h"

namespace {

using f7test::GeometryBlob;

// Checks how the fit driver measures segments in a surface's parameter square against a 3-D curve
// and refits them when they are off. SetUp prepares good segments from a straight line on a plane
// patch; a test then shifts them, swaps the curve or refuses memory, and calls the driver with an
// iteration limit. The driver works on the segments and count in place, so tests that expect no
// change copy both first.
struct FitCase : ::testing::Test {
  GeometryBlob plane = GeometryBlob::Surface(1013, {}).Range(0, 0, 2).Range(1, 0, 2);
  GeometryBlob line = f7test::Segment({0.5f, 0.5f, 0}, {1.5f, 1.0f, 0});
  std::vector<float> w = std::vector<float>(9999, 0);
  std::vector<float> segs = std::vector<float>(12 * 500, 0);
  int32_t n = 0;
  int64_t grid = 0;
  void SetUp() override {
    FACE_UV_CURVE_PREP(line.words.data(), plane.words.data(), &grid, w.data(), &n, segs.data());
    ASSERT_GT(n, 0);
  }
  // A refusal still pending here would make an allocation in a later test fail.
  void TearDown() override { MemWordPoolRefuseNext(0); }
  // Measuring needs the curve-on-surface evaluator.
  bool CanMeasure() {
    // Room for the surface's words, 12 words for each segment and 37 more, since the builder packs
    // surface and segments into one blob.
    std::vector<int32_t> blob(plane.words.size() + 12 * n + 37, 0);
    const int32_t stride = 3, company = 52054, noXform = 0;
    const float m[12] = {};
    GEO_BUILD_CURVE_ON_SURFACE(&n, &stride, segs.data(), plane.words.data(), &company, &noXform, m, blob.data());
    const float t = 0.5f;
    const int32_t level = 0;
    float r[6];
    int32_t st = 0;
    SgmEvalCurveFloat(blob.data(), &t, &level, r, &st);
    // Only status 1 from the evaluator counts as unable to measure.
    return st != 1;
  }
};

TEST_F(FitCase, SegmentsWithinToleranceAreKept) {
  if (!CanMeasure()) GTEST_SKIP() << "no curve-on-surface evaluation";
  const std::vector<float> before = segs;
  const int32_t count = n, limit = 10;
  float dev = -1;
  EXPECT_EQ(FACE_FIT_DRIVER(line.words.data(), plane.words.data(), &grid, &n, segs.data(), &limit, &dev), 0);
  EXPECT_EQ(n, count);
  EXPECT_EQ(segs, before);
  EXPECT_GE(dev, 0);
  EXPECT_LT(dev, 0.005f);
}

TEST_F(FitCase, OneIterationOffTheCurveLeavesTheCallersSegments) {
  // Words 0 and 1 of a segment are its start and end in u. A shift of 0.2 in u is 0.4 in x on this
  // patch, far beyond the 0.005 limit.
  for (int32_t k = 0; k < n; ++k) {
    segs[12 * k] += 0.2f;
    segs[12 * k + 1] += 0.2f;
  }
  const std::vector<float> before = segs;
  // With a single iteration the deviation is reported but no refit replaces the caller's segments,
  // although the return value is still 0.
  const int32_t count = n, limit = 1;
  float dev = -1;
  EXPECT_EQ(FACE_FIT_DRIVER(line.words.data(), plane.words.data(), &grid, &n, segs.data(), &limit, &dev), 0);
  EXPECT_GE(dev, 0.005f);
  EXPECT_EQ(n, count);
  EXPECT_EQ(segs, before);
}

TEST_F(FitCase, OffTheCurveIsRefittedAndAccepted) {
  if (!CanMeasure()) GTEST_SKIP() << "no curve-on-surface evaluation";
  for (int32_t k = 0; k < n; ++k) {
    segs[12 * k] += 0.2f;
    segs[12 * k + 1] += 0.2f;
  }
  const int32_t limit = 10;
  float dev = -1;
  EXPECT_EQ(FACE_FIT_DRIVER(line.words.data(), plane.words.data(), &grid, &n, segs.data(), &limit, &dev), 0);
  EXPECT_LT(dev, 0.005f);
  EXPECT_GT(n, 0);
  // The line starts at x = 0.5 on a range of [0, 2], so a refitted start is back at u = 0.25
  // instead of the shifted 0.45.
  EXPECT_NEAR(segs[0], 0.25f, 1e-3);
}

TEST_F(FitCase, RefusedWorkArrayLeavesTheSegments) {
  const std::vector<float> before = segs;
  const int32_t count = n, limit = 10;
  float dev = -1;
  MemWordPoolRefuseNext(1);
  EXPECT_EQ(FACE_FIT_DRIVER(line.words.data(), plane.words.data(), &grid, &n, segs.data(), &limit, &dev), 1000025);
  EXPECT_EQ(n, count);
  EXPECT_EQ(segs, before);
}

TEST_F(FitCase, RefitsWithoutSegmentsAreNeverAccepted) {
  // A polyline of 401 vertices prepares no segments at any tolerance: the
  // caller's segments, off the curve, stand after every refit.
  GeometryBlob poly = f7test::UnpreparablePolyline(0.5f);
  // These segments come from the straight line of SetUp, while the driver is given the zigzag as
  // its curve.
  const std::vector<float> before = segs;
  const int32_t count = n, limit = 5;
  float dev = -1;
  EXPECT_EQ(FACE_FIT_DRIVER(poly.words.data(), plane.words.data(), &grid, &n, segs.data(), &limit, &dev), 0);
  EXPECT_EQ(n, count);
  EXPECT_EQ(segs, before);
  EXPECT_GE(dev, 0.005f);
}

} // namespace
