// Inside test and crossing-parity classification of parameter points
// against a face's trimming loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <vector>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/cubic/params/srf_param_grid.h"
#include "sgm/support/trimmed_faces.h"

namespace {

using f7test::PolygonLoop;

int32_t Inside(const f7test::GeometryBlob& face, float u, float v, int32_t status = 99) {
  TRIM_UV_INSIDE(face.data(), &u, &v, &status);
  return status;
}

int32_t InsideX(const f7test::GeometryBlob& face, double u, double v) {
  int32_t status = 99;
  TRIM_UV_INSIDE_X(face.data(), &u, &v, &status);
  return status;
}

const int32_t* Loops(const f7test::GeometryBlob& face) { return face.data() + face.words[5] - 1; }

int32_t Classify(const f7test::GeometryBlob& face, double u, double v) {
  int32_t status = 99;
  TRIM_UV_CLASSIFY(Loops(face), &u, &v, &status);
  return status;
}

class TrimInside : public ::testing::Test {
protected:
  void SetUp() override { TrimNearestBoundaryReset(); }
  void TearDown() override { TrimNearestBoundaryReset(); }
};

TEST_F(TrimInside, HoledFaceUnderOrientationCodes) {
  // The hole [0.1, 0.4] x [0.5, 0.9] of the parent, seen through each code.
  struct Case {
    int32_t code;
    float u, v;
    int32_t status;
  };
  for (const Case& c : {Case{0, 0.2f, 0.7f, -20}, Case{0, 0.2f, 0.3f, 0}, Case{0, 0.7f, 0.7f, 0},
                        Case{2, 0.2f, 0.3f, -20}, Case{2, 0.2f, 0.7f, 0}, Case{1, 0.7f, 0.2f, -20},
                        Case{4, 0.8f, 0.3f, -20}, Case{4, 0.8f, 0.7f, 0}, Case{7, 0.8f, 0.7f, -20},
                        Case{7, 0.2f, 0.7f, 0}, Case{3, 0.3f, 0.2f, -20}, Case{5, 0.3f, 0.8f, -20},
                        Case{6, 0.7f, 0.8f, -20}, Case{6, 0.7f, 0.2f, 0}}) {
    const auto face = f7test::HoledFace(c.code);
    EXPECT_EQ(Inside(face, c.u, c.v), c.status) << c.code << " " << c.u << " " << c.v;
    EXPECT_EQ(InsideX(face, c.u, c.v), c.status) << c.code << " " << c.u << " " << c.v;
  }
}

TEST_F(TrimInside, OnTheBoundaryAndClamped) {
  const auto face = f7test::HoledFace(0);
  EXPECT_EQ(Inside(face, 0.25f, 0.5f + 3e-5f), -10);
  EXPECT_EQ(Inside(face, 0.1f - 4e-5f, 0.7f), -10);
  EXPECT_EQ(Inside(face, 0.25f, 0.5f - 2e-4f), 0);
  EXPECT_EQ(Inside(face, 0.25f, 0.5f + 2e-4f), -20);
  EXPECT_EQ(Inside(face, 1.3f, 0.5f), -10); // clamped onto the side u = 1
}

TEST_F(TrimInside, NoLoopDataOrNoLoops) {
  EXPECT_EQ(Inside(f7test::StretchedPatch(), 0.5f, 0.5f), 1);
  EXPECT_EQ(Inside(f7test::TrimmedOver(f7test::StretchedPatch(), 0, 1, 0, 1), 0.5f, 0.5f, -20), 1);
}

TEST_F(TrimInside, PointFarFromEveryLoopIsClassifiedByParity) {
  // Loops over the box (0, 100)^2: from the middle no segment lies within
  // the search's first bound, and the count of crossings decides.
  const auto patch = f7test::StretchedPatch();
  const auto square = f7test::TrimmedFace(patch, {PolygonLoop({0, 0, 100, 0, 100, 100, 0, 100})}, 0, 0, 100, 0, 100);
  EXPECT_EQ(Inside(square, 0.5f, 0.5f), 0);
  EXPECT_EQ(Inside(square, 0.5f, 0.95f), 0); // 5 from the top: found
  const auto band = f7test::TrimmedFace(patch, {PolygonLoop({0, 0, 100, 0, 100, 20, 0, 20})}, 0, 0, 100, 0, 100);
  EXPECT_EQ(Inside(band, 0.5f, 0.9f), -20);
  EXPECT_EQ(Inside(band, 0.5f, 0.1f), 0);
}

TEST_F(TrimInside, CornerWithOppositeSidesGoesToParity) {
  // Beyond the acute tip (0.9, 0.1) of a triangle the two sides' tangents
  // disagree; the count of crossings says outside.
  const auto face =
      f7test::TrimmedFace(f7test::StretchedPatch(), {PolygonLoop({0.1f, 0.1f, 0.9f, 0.1f, 0.1f, 0.3f})}, 0);
  EXPECT_EQ(Inside(face, 0.95f, 0.105f), -20);
  EXPECT_EQ(Inside(face, 0.5f, 0.15f), 0);
  EXPECT_EQ(Inside(face, 0.5f, 0.28f), -20);
}

TEST_F(TrimInside, AtASegmentEndTheSidesAgree) {
  // In line with a side of the square (0.2, 0.6)^2, beyond its corner.
  const auto face =
      f7test::TrimmedFace(f7test::StretchedPatch(), {PolygonLoop({0.2f, 0.2f, 0.6f, 0.2f, 0.6f, 0.6f, 0.2f, 0.6f})}, 0);
  EXPECT_EQ(Inside(face, 0.8f, 0.2f), -20);
  EXPECT_EQ(Inside(face, 0.05f, 0.6f), -20);
  EXPECT_EQ(Inside(face, 0.6f - 1e-3f, 0.2f + 1e-3f), 0);
  EXPECT_EQ(Inside(face, 0.4f, 0.4f), 0);
}

TEST_F(TrimInside, ClassificationByParity) {
  const auto face = f7test::HoledFace(0);
  struct Case {
    double u, v;
    int32_t status;
  };
  for (const Case& c : {Case{0.2, 0.3, 0}, Case{0.2, 0.7, -20}, Case{0.7, 0.7, 0}, Case{0.25, 0.9, -10},
                        Case{0.25, 0.9 + 3e-5, -10}, Case{0.0, 0.3, -10}, Case{-0.5, 0.3, -10},
                        Case{0.95, 0.05, 0}, Case{0.35, 0.95, 0}}) {
    EXPECT_EQ(Classify(face, c.u, c.v), c.status) << c.u << " " << c.v;
  }
}

TEST_F(TrimInside, BoundedClassificationSkipsLoopsOffTheLine) {
  // A 2 x 2 sample-grid record whose box for the hole claims v in
  // [0.95, 0.99]: the hole is skipped and its inside counts as the face's.
  const auto face = f7test::HoledFace(0);
  const int32_t nu = 2, nv = 2;
  std::vector<int32_t> grid(srf_param_grid::SizeWords(nu, nv, 2, false, 0), 0);
  grid[srf_param_grid::kCountU] = nu;
  grid[srf_param_grid::kCountV] = nv;
  const int64_t at = srf_param_grid::LoopBoxesOffset(nu, nv);
  const float boxes[8] = {0, 1, 0, 1, 0.1f, 0.4f, 0.95f, 0.99f};
  for (int k = 0; k < 8; ++k) grid[at + k] = std::bit_cast<int32_t>(boxes[k]);
  int64_t index = 0;
  const int32_t words = static_cast<int32_t>(grid.size()), clear = 0;
  ASSERT_EQ(MEM_ALLOC_WORDS(&words, &clear, &index), 0);
  std::copy(grid.begin(), grid.end(), static_cast<int32_t*>(mempoolbase()) + (index - 1));
  const double u = 0.2, v = 0.7;
  int32_t status = 99;
  TRIM_UV_CLASSIFY_X(Loops(face), &u, &v, &index, &status);
  MEM_FREE_WORDS(&index);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Classify(face, u, v), -20);
}

} // namespace
