// Widened boxes of curves and surfaces from their sample points.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/support/mass_blobs.h"
#include "sgm/support/trimmed_faces.h"
#include "support/geometry_blobs.h"
#include "utilities/memory/word_pool.h"

namespace {

using f7test::GeometryBlob;
using Box = std::array<float, 6>;

constexpr float kTol = 0.005f; // no database: the default tolerance

// A PieceWiseLinear curve through (x, y, 0) vertices at the parameters t.
GeometryBlob Polyline(const std::vector<float>& t, const std::vector<std::array<float, 2>>& xy) {
  std::vector<float> tail = {0, 0};
  tail.insert(tail.end(), t.begin(), t.end());
  for (const auto& v : xy) tail.insert(tail.end(), {v[0], v[1], 0, 0});
  auto b = GeometryBlob::Curve(108, tail);
  b.words[b.words[5] - 1] = 4;
  b.words[b.words[5]] = static_cast<int32_t>(t.size());
  return b;
}

void ExpectBox(const Box& got, const Box& want, float eps = 1e-5f) {
  for (int c = 0; c < 6; ++c) EXPECT_NEAR(got[c], want[c], eps) << "word " << c;
}

TEST(CurveBox, StraightLineFromElevenEvaluations) {
  const auto line = f7test::StraightCubic({0, 0, 1}, {4, 2, 1});
  Box box = {4e5f, 4e5f, 4e5f, -4e5f, -4e5f, -4e5f};
  CRV_BOUNDING_BOX(line.data(), box.data());
  ExpectBox(box, {-0.1f, -0.05f, 1, 4.1f, 2.05f, 1});
  Box b{};
  CRV_BOUNDING_BOX_B(line.data(), b.data());
  ExpectBox(b, {-0.1f, -0.05f, 1 - kTol, 4.1f, 2.05f, 1 + kTol});
  // The mean of the 11 evaluations is the midpoint.
  Box c = {0, 0, 0, 0, 0, 0};
  float mean[3] = {-1, -1, -1};
  CRV_BOUNDING_BOX_C(line.data(), c.data(), mean);
  EXPECT_NEAR(mean[0], 2, 1e-5f);
  EXPECT_NEAR(mean[1], 1, 1e-5f);
  EXPECT_NEAR(mean[2], 1, 1e-5f);
  ExpectBox(c, {-0.1f, -0.05f, 0, 4.1f, 2.05f, 1});
}

TEST(CurveBox, MergesIntoTheCallersBox) {
  const auto line = f7test::StraightCubic({0, 0, 0}, {1, 1, 1});
  Box box = {-3, 0.5f, 0.5f, -2, 0.6f, 4};
  CRV_BOUNDING_BOX(line.data(), box.data());
  ExpectBox(box, {-3, -0.025f, -0.025f, 1.025f, 1.025f, 4});
}

TEST(CurveBox, ShortTessellationsAreTrustedOnlyWhenOpen) {
  // The vertex at x = 2 (t = 0.25) lies between the evaluations at 0.2 and
  // 0.3: only the tessellation sees it.
  const std::vector<float> t = {0, 0.25f, 0.5f, 1};
  const auto open = Polyline(t, {{0, 0}, {2, 0}, {1, 1}, {0, 0.5f}});
  const auto closed = Polyline(t, {{0, 0}, {2, 0}, {1, 1}, {0, 0}});
  Box a = {1e36f, 1e36f, 1e36f, -1e36f, -1e36f, -1e36f}, b = a;
  CRV_BOUNDING_BOX(open.data(), a.data());
  CRV_BOUNDING_BOX(closed.data(), b.data());
  EXPECT_NEAR(a[3], 2.05f, 1e-5f);
  EXPECT_NEAR(b[3], 1.8f * 1.025f, 1e-5f);
}

TEST(CurveBox, NothingEvaluatesNothingChanges) {
  const auto odd = GeometryBlob::Curve(999, {});
  Box box = {1, 2, 3, 4, 5, 6};
  float mean[3] = {7, 7, 7};
  CRV_BOUNDING_BOX_C(odd.data(), box.data(), mean);
  ExpectBox(box, {1, 2, 3, 4, 5, 6}, 0);
  EXPECT_EQ(mean[0], 0);
  CRV_BOUNDING_BOX_B(odd.data(), box.data());
  ExpectBox(box, {1e36f, 1e36f, 1e36f, -1e36f, -1e36f, -1e36f}, 0);
  // Without a point array the evaluations serve.
  const auto line = f7test::StraightCubic({0, 0, 0}, {2, 0, 0});
  MemWordPoolRefuseNext(1);
  CRV_BOUNDING_BOX_B(line.data(), box.data());
  MemWordPoolRefuseNext(0);
  ExpectBox(box, {-0.05f, -kTol, -kTol, 2.05f, kTol, kTol});
}

TEST(SurfaceBox, FlatPatchGetsTheToleranceAcrossItsPlane) {
  const auto patch = f7test::BilinearPatch({0, 0, 2}, {2, 0, 0}, {0, 1, 0});
  Box box{};
  SRF_BOUNDING_BOX(patch.data(), box.data());
  ExpectBox(box, {-0.1f, -0.05f, 2 - kTol, 2.1f, 1.05f, 2 + kTol});
  // Grid counts below 2 act as 2.
  Box x{};
  const int32_t one = 1, zero = 0;
  SRF_BOUNDING_BOX_X(patch.data(), &one, &zero, x.data());
  ExpectBox(x, box, 0);
}

TEST(SurfaceBox, TrimmingEdgesOnlyThroughTheGridEntryWithEdges) {
  // A square with a spike to u = 0.99 between the grid lines v = 0.25 and
  // 0.5: the grid points moved onto the face stay at u = 0.9, the spike's
  // tip starts an edge.
  const auto parent = f7test::BilinearPatch({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  const auto loop = f7test::PolygonLoop({0.1f, 0.1f, 0.9f, 0.1f, 0.9f, 0.35f, 0.99f, 0.375f, 0.9f, 0.4f, 0.9f, 0.9f,
                                         0.1f, 0.9f});
  const auto face = f7test::TrimmedFace(parent, {loop}, 0, 0, 1, 0, 1, true);
  Box grid{}, edges{};
  SRF_BOUNDING_BOX(face.data(), grid.data());
  const int32_t five = 5;
  SRF_BOUNDING_BOX_X(face.data(), &five, &five, edges.data());
  EXPECT_LT(grid[3], 0.99f);
  EXPECT_NEAR(grid[0], 0.1f - 0.04f, 1e-4f);
  EXPECT_NEAR(edges[3], 0.99f + 0.05f * 0.89f, 1e-4f);
  EXPECT_NEAR(edges[0], 0.1f - 0.05f * 0.89f, 1e-4f);
}

TEST(SurfaceBox, NothingEvaluatesGivesZeros) {
  const auto odd = GeometryBlob::Surface(999, {});
  Box box = {1, 2, 3, 4, 5, 6};
  SRF_BOUNDING_BOX(odd.data(), box.data());
  ExpectBox(box, {0, 0, 0, 0, 0, 0}, 0);
}

} // namespace
