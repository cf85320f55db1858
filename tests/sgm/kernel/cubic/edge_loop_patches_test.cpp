// Boundary cubics chained into loops, length estimates, and the samples of a
// parameter-plane segment's image on a surface.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/support/mass_blobs.h"

namespace {

using f7test::Vec3;
// Runs edge chaining, length estimates, uv-line sampling and the chord-length fit on small shapes
// whose results can be worked out by hand. Edges builds Hermite segments from plane end points and
// Ends reads the end points back, which shows the order and direction that chaining leaves in the
// array. Chaining rewrites the edges and their companion values in place, so the checks read the
// same arrays that were passed in. The surface tests map a segment of the parameter plane onto a
// patch and check the samples, end tangents or fitted cubic of its image.
constexpr int32_t kThree = 3;

// Each entry is {x0, y0, x1, y1}, lifted to z = 0. Segments are appended 12 floats at a time, so
// edge k starts at 12 * k.
std::vector<float> Edges(const std::vector<std::array<float, 4>>& ends) {
  std::vector<float> out;
  for (const auto& e : ends) {
    const float a[3] = {e[0], e[1], 0}, b[3] = {e[2], e[3], 0};
    float seg[12];
    GEO_LINE_HERMITE(a, b, seg, &kThree);
    out.insert(out.end(), seg, seg + 12);
  }
  return out;
}

// Start and end are slots 0 and 1 of each coordinate's four values, hence 0 and 1 for x, 4 and 5
// for y. A reversed edge shows up with its two points swapped.
std::array<float, 4> Ends(const std::vector<float>& edges, int k) {
  const float* s = edges.data() + 12 * k;
  return {s[0], s[4], s[1], s[5]};
}

TEST(EdgeLoopOrder, UnitSquareEdgesChainHeadToTail) {
  auto edges = Edges({{0, 0, 0, 1}, {1, 0, 1, 1}, {0, 0, 1, 0}, {1, 1, 0, 1}});
  float companions[4] = {1, 2, 3, 4};
  const int32_t n = 4;
  const float tol = 1e-4f;
  int32_t chained = 0, closed = 0;
  PATCH_EDGE_LOOP_ORDER(edges.data(), &n, companions, &tol, &chained, &closed);
  EXPECT_EQ(chained, 4);
  EXPECT_EQ(closed, 1);
  // Edge 1 ends at (0, 1), where edge 4 joins by its end and is reversed. That leads to (1, 1) and
  // edge 2 reversed, then to (1, 0) and edge 3 reversed, which returns to (0, 0).
  const std::array<float, 4> want[4] = {{0, 0, 0, 1}, {0, 1, 1, 1}, {1, 1, 1, 0}, {1, 0, 0, 0}};
  const float wantCompanions[4] = {1, 4, 2, 3};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(Ends(edges, k), want[k]) << "edge " << k + 1;
    // A companion moves with its edge and keeps its value when the edge is reversed.
    EXPECT_EQ(companions[k], wantCompanions[k]) << "edge " << k + 1;
  }
}

TEST(EdgeLoopOrder, LastEndMissingTheStartLeavesTheLoopOpen) {
  auto edges = Edges({{0, 0, 0, 1}, {0, 1, 1, 1}, {1, 1, 1, 0}, {1, 0, 0.1f, 0}});
  float companions[4] = {};
  const int32_t n = 4;
  const float tol = 1e-4f;
  int32_t chained = 0, closed = 9;
  PATCH_EDGE_LOOP_ORDER(edges.data(), &n, companions, &tol, &chained, &closed);
  // All four edges still count as chained, since only the return to the start fails: the last end
  // is 0.1 away against a tolerance of 1e-4.
  EXPECT_EQ(chained, 4);
  EXPECT_EQ(closed, 0);
}

TEST(EdgeLoopOrder, RestartFromTheBrokenEdgeChainsAnOpenPath) {
  // The path (0,0) (0,1) (1,1) (1,0) given from its middle: the chain from
  // edge 1 stops at the path's end, the restart runs from there back.
  auto edges = Edges({{0, 1, 1, 1}, {0, 0, 0, 1}, {1, 1, 1, 0}});
  float companions[3] = {1, 2, 3};
  const int32_t three = 3;
  const float tol = 1e-4f;
  int32_t failed = 9, closed = 9;
  PATCH_EDGE_CUBICS(edges.data(), &three, companions, &tol, &failed, &closed);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(closed, 0);
  // Edge 1 leads to edge 3 and stops at (1, 0) with edge 2 left over. Going back from there takes
  // edges 3, 1 and 2, each reversed.
  const std::array<float, 4> want[3] = {{1, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 0, 0}};
  const float wantCompanions[3] = {3, 1, 2};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(Ends(edges, k), want[k]) << "edge " << k + 1;
    EXPECT_EQ(companions[k], wantCompanions[k]) << "edge " << k + 1;
  }

  const int32_t n = 4;
  float four[4] = {};
  auto apart = Edges({{0, 0, 0, 1}, {5, 5, 6, 6}, {0, 1, 1, 1}, {7, 7, 8, 8}});
  PATCH_EDGE_CUBICS(apart.data(), &n, four, &tol, &failed, &closed);
  // Edges 1 and 3 meet at (0, 1), but edges 2 and 4 touch nothing, so no starting edge can chain
  // all four.
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(closed, 0);
}

TEST(HermiteLength, StraightSegmentWithChordTangents) {
  const float a[3] = {1, 1, 1}, b[3] = {1, 1, 3};
  float seg[12];
  GEO_LINE_HERMITE(a, b, seg, &kThree);
  EXPECT_NEAR(HERMITE_LENGTH_ESTIMATE(seg), 2.0f, 1e-6);
  int32_t n = 1;
  float starts[3], ends[3];
  HERMITE_SEG_ENDS_COPY(&n, seg, starts, ends);
  EXPECT_EQ(std::vector<float>(starts, starts + 3), std::vector<float>(a, a + 3));
  EXPECT_EQ(std::vector<float>(ends, ends + 3), std::vector<float>(b, b + 3));
}

// z rises and falls across u: a strongly curved cross section.
f7test::GeometryBlob Arch() {
  std::vector<float> tail(48);
  const float z[4] = {0, 3, 3, 0};
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      // Sixteen values each for x, y and z, with i running fastest. z depends on i alone, so the
      // section is the same at every v.
      tail[i + 4 * j] = i / 3.0f;
      tail[16 + i + 4 * j] = j / 3.0f;
      tail[32 + i + 4 * j] = z[i];
    }
  return f7test::GeometryBlob::Surface(1009, tail);
}

TEST(UvLineSamples, PlaneKeepsTheFirstCount) {
  auto plane = f7test::BilinearPatch(Vec3{0, 0, 0}, Vec3{2, 0, 0}, Vec3{0, 1, 0});
  const float uv0[2] = {0.1f, 0.2f}, uv1[2] = {0.9f, 0.7f}, tol = 1e-4f, threshold = 1e-6f;
  int32_t count = 0, used = 0, st = 9;
  float points[300], t0[3], t1[3];
  SRF_UV_LINE_SAMPLES(plane.words.data(), uv0, uv1, &count, &tol, &threshold, points, &used, t0, t1, &st);
  ASSERT_EQ(st, 0);
  // A count of 0 on entry is replaced by a first count of 10, which is already enough for a plane.
  EXPECT_EQ(count, 10);
  EXPECT_EQ(used, 10);
  EXPECT_NEAR(points[0], 0.2f, 1e-6);
  // The y value of the tenth and last sample.
  EXPECT_NEAR(points[3 * 9 + 1], 0.7f, 1e-6);
  // Tangent (2 du, dv) normalised.
  const float len = std::sqrt(1.6f * 1.6f + 0.25f);
  EXPECT_NEAR(t0[0], 1.6f / len, 1e-6);
  EXPECT_NEAR(t1[1], 0.5f / len, 1e-6);
}

TEST(UvLineSamples, CurvedSurfaceGrowsTheCountToTheCap) {
  auto arch = Arch();
  const float uv0[2] = {0, 0.5f}, uv1[2] = {1, 0.5f}, tol = 1e-6f, threshold = 1e-6f;
  int32_t count = 10, used = 0, st = 9;
  float points[300], t0[3], t1[3];
  SRF_UV_LINE_SAMPLES(arch.words.data(), uv0, uv1, &count, &tol, &threshold, points, &used, t0, t1, &st);
  ASSERT_EQ(st, 0);
  // The count grows by half, rounded up, on each try. On return it holds the uncapped 120, while
  // used holds the number of points really sampled, so points must be read by used. The 300 floats
  // are exactly room for the cap of 100.
  EXPECT_EQ(used, 100);
  EXPECT_EQ(count, 120); // 10, 15, 23, 35, 53, 80, then 120 capped at 100
}

TEST(UvLineSamples, ZeroLengthEndTangentFails) {
  auto plane = f7test::BilinearPatch(Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0});
  const float uv[2] = {0.5f, 0.5f}, tol = 1e-4f, threshold = 1e-6f;
  int32_t count = 10, used = -1, st = 0;
  float points[300], t0[3], t1[3];
  SRF_UV_LINE_SAMPLES(plane.words.data(), uv, uv, &count, &tol, &threshold, points, &used, t0, t1, &st);
  EXPECT_EQ(st, 1);
  // On failure used keeps its value from before the call.
  EXPECT_EQ(used, -1);

  float cubics[12], dev = 0, length = 0;
  const int32_t m = 1, passes = 0;
  CHORD_LENGTHS_FIT(uv, uv, plane.words.data(), &m, &tol, &threshold, &passes, points, &count, &st, &dev, cubics,
                    &length);
  // The same zero-length segment is reported as 3 by the fit, where the sampler itself gives 1.
  EXPECT_EQ(st, 3);
}

TEST(ChordLengthsFit, CrossCurveOfAPlaneIsItsStraightImage) {
  auto plane = f7test::BilinearPatch(Vec3{0, 0, 1}, Vec3{2, 0, 0}, Vec3{0, 1, 0});
  const float uv0[2] = {0, 0}, uv1[2] = {1, 1}, tol = 1e-4f, threshold = 1e-6f;
  int32_t count = 10, st = 9;
  const int32_t m = 1, passes = 0;
  float samples[300], cubic[12], dev = -1, length = 0;
  CHORD_LENGTHS_FIT(uv0, uv1, plane.words.data(), &m, &tol, &threshold, &passes, samples, &count, &st, &dev, cubic,
                    &length);
  ASSERT_EQ(st, 0);
  // The diagonal maps to the segment from (0, 0, 1) to (2, 1, 1): length sqrt(4 + 1), midpoint (1,
  // 0.5, 1).
  EXPECT_NEAR(length, std::sqrt(5.0f), 1e-5);
  const float half = 0.5f;
  float mid[3];
  GEO_HERMITE_EVAL(cubic, &half, &kThree, mid);
  EXPECT_NEAR(mid[0], 1.0f, 1e-4);
  EXPECT_NEAR(mid[1], 0.5f, 1e-4);
  EXPECT_NEAR(mid[2], 1.0f, 1e-4);
}

} // namespace
