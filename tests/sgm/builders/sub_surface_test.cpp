/*
 * Checks how four edges in a parent surface's parameter plane become a new surface blob: a copy of
 * the parent with narrower ranges when they form a rectangle, otherwise a 1008 surface. Build
 * turns four corners into one-segment edges and hands them to BuildSegs, which calls the builder
 * and leaves the result code in status_, so a test has to read status_ before its next build.
 * Later tests call the pieces on their own: the rectangle check, the packing of the trim region,
 * the sampling of edge normals and the mapping of segments into the unit square.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "sgm/builders/builder_fixtures.h"
#include "sgm/builders/builders.h"
#include "sgm/db/float_eval.h"
#include "sgm/support/trim_loops.h"
#include "sgm/utilities/blob_words.h"

namespace {

// Being negative, it makes an unwritten length word fail the out[1] > 0 test in BuildSegs.
constexpr int32_t kSentinel = -777;

// A full turn of radius 2 and height 1: the first parameter carries the angle from 0 to 6.2831853,
// the second the height.
std::vector<int32_t> Cylinder() {
  std::vector<int32_t> blob(29, 0);
  float x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
  const float lo[2] = {0, 0}, hi[2] = {6.2831853f, 1}, origin[3] = {0, 0, 0}, r = 2;
  const int32_t w28 = 7, none = 0;
  int32_t st = 0;
  GEO_BUILD_CYLINDER(lo, hi, &w28, x, y, z, origin, &r, &none, nullptr, &none, blob.data(), &st);
  return blob;
}

class SubSurfaceTest : public f7test::ToleranceDbTest {
 protected:
  // The loop of four one-segment edges through the corners.
  std::vector<int32_t> Build(const std::vector<int32_t>& parent, const std::vector<float>& corners,
                             const float* area = nullptr, int32_t xform = 0, const float* matrix = nullptr) {
    const std::vector<float> segs = f7test::PolygonLoop(corners);
    return BuildSegs(parent, {1, 1, 1, 1}, segs, area, xform, matrix);
  }
  std::vector<int32_t> BuildSegs(const std::vector<int32_t>& parent, std::vector<int32_t> perEdge,
                                 const std::vector<float>& segs, const float* area = nullptr, int32_t xform = 0,
                                 const float* matrix = nullptr) {
    // Doubles give the blob eight-byte alignment. Each one holds two words, so a parent of N words
    // gets room for 2N + 800, and the fill and the length check below both count 2 * store.size().
    std::vector<double> store(parent.size() + 400, 0.0);
    int32_t* out = reinterpret_cast<int32_t*>(store.data());
    std::fill(out, out + 2 * store.size(), kSentinel);
    const int32_t four = 4, company = 52054;
    // The plain entry has no area argument; a given area has to go through the X entry.
    if (area == nullptr)
      SRF_BUILD_SUBSURFACE(&four, parent.data(), perEdge.data(), segs.data(), &company, &xform, matrix, out, &status_);
    else
      SRF_BUILD_SUBSURFACE_X(&four, parent.data(), perEdge.data(), segs.data(), &company, &xform, matrix, area, out,
                             &status_);
    // Word 1 is the blob's length. If it is unwritten or out of range, 30 words are returned, so
    // that callers can still index the header up to word 26 after a failed build.
    return std::vector<int32_t>(out, out + (out[1] > 0 && out[1] < 2 * int32_t(store.size()) ? out[1] : 30));
  }
  // BuildSegs does not reset this, so a test that calls a builder directly sets it back to -1
  // first.
  int32_t status_ = -1;
};

TEST_F(SubSurfaceTest, ParameterRectangleNarrowsACopyOfTheParent) {
  const auto parent = f7test::FlatBiCubic(1.0f, 1.0f);
  const auto blob = Build(parent, {0.2f, 0.1f, 0.7f, 0.1f, 0.7f, 0.6f, 0.2f, 0.6f});
  ASSERT_EQ(status_, 0);
  ASSERT_EQ(blob.size(), parent.size());
  EXPECT_EQ(blob[0], 1009);
  // Words 18 to 21 hold u low, u high, v low and v high. The corners (0.2, 0.1) to (0.7, 0.6)
  // therefore give 0.2, 0.7, 0.1, 0.6.
  const float ranges[4] = {0.2f, 0.7f, 0.1f, 0.6f};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(BlobReal(blob.data(), 18 + i), ranges[i]) << i;
  // Without an area argument the copy is marked -1 here instead of keeping a figure that belongs
  // to the whole parent.
  EXPECT_EQ(BlobReal(blob.data(), 26), -1.0f);
  // Narrowing touches the header; from word 27 on the data must equal the parent's bit for bit.
  EXPECT_EQ(std::memcmp(blob.data() + 27, parent.data() + 27, sizeof(int32_t) * (parent.size() - 27)), 0);
  // The area entry keeps the area it is given.
  const float area = 0.25f;
  const auto kept = Build(parent, {0.2f, 0.1f, 0.7f, 0.1f, 0.7f, 0.6f, 0.2f, 0.6f}, &area);
  EXPECT_EQ(BlobReal(kept.data(), 26), 0.25f);
}

TEST_F(SubSurfaceTest, PlacementIsComposedAfterTheParents) {
  const auto parent = f7test::FlatBiCubic(1.0f, 1.0f);
  // A shift by (5, 0, 0).
  const float shift[12] = {1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0};
  const auto blob = Build(parent, {0, 0, 1, 0, 1, 1, 0, 1}, nullptr, 1, shift);
  ASSERT_EQ(status_, 0);
  EXPECT_EQ(blob[3], 1);
  float p[3];
  // The parent maps (u, v) to x = u, y = v, so the centre lies at 0.5, 0.5 and the shift moves x
  // to 5.5.
  ASSERT_TRUE(SgmSurfacePointFloat(blob.data(), 0.5f, 0.5f, p));
  EXPECT_NEAR(p[0], 5.5f, 1e-5f);
  EXPECT_NEAR(p[1], 0.5f, 1e-5f);
}

// The slack beyond 1 ends somewhere between 0.005, which is still accepted, and 0.02, which is
// not. The bounds come back unclamped in both cases: 1.005 and 1.02.
TEST_F(SubSurfaceTest, RectangleCheckSlackAndItsBounds) {
  struct Case {
    const char* name;
    std::vector<float> corners;
    int32_t rectangle;
    // Zero means that the bound is not compared, as for the slanted edge, which has no single v
    // along its first side.
    float uHi;
  } cases[] = {
      {"inside the slack", {0.2f, 0.1f, 1.005f, 0.1f, 1.005f, 0.6f, 0.2f, 0.6f}, 1, 1.005f},
      {"past the slack", {0.2f, 0.1f, 1.02f, 0.1f, 1.02f, 0.6f, 0.2f, 0.6f}, 0, 1.02f},
      {"one slanted edge", {0.2f, 0.1f, 0.7f, 0.2f, 0.7f, 0.6f, 0.2f, 0.6f}, 0, 0},
  };
  for (const Case& c : cases) {
    const auto segs = f7test::PolygonLoop(c.corners);
    const int32_t perEdge[4] = {1, 1, 1, 1};
    float uLo = 0, uHi = 0, vLo = 0, vHi = 0;
    int32_t rectangle = -1;
    UV_REGION_CHECK(nullptr, perEdge, segs.data(), &uLo, &uHi, &vLo, &vHi, &rectangle);
    EXPECT_EQ(rectangle, c.rectangle) << c.name;
    if (c.uHi > 0) {
      EXPECT_FLOAT_EQ(uHi, c.uHi) << c.name;
    }
  }
}

TEST_F(SubSurfaceTest, NonRectangleBecomesASimplyTrimmedSurface) {
  const auto parent = f7test::FlatBiCubic(1.0f, 1.0f);
  auto oriented = parent;
  // Word 4 is the orientation flag; with it set even a true rectangle has to end as a 1008
  // surface.
  oriented[4] = 1; // the rectangle test is skipped
  struct Case {
    const char* name;
    const std::vector<int32_t>* parent;
    std::vector<float> corners;
  } cases[] = {
      {"past the slack", &parent, {0.2f, 0.1f, 1.02f, 0.1f, 1.02f, 0.6f, 0.2f, 0.6f}},
      {"slanted edge", &parent, {0.2f, 0.1f, 0.7f, 0.2f, 0.7f, 0.6f, 0.2f, 0.6f}},
      {"oriented parent", &oriented, {0.2f, 0.1f, 0.7f, 0.1f, 0.7f, 0.6f, 0.2f, 0.6f}},
  };
  for (const Case& c : cases) {
    const auto blob = Build(*c.parent, c.corners);
    ASSERT_EQ(status_, 0) << c.name;
    EXPECT_EQ(blob[0], 1008) << c.name;
    // The first corner is the image of (0, 0).
    float p[3];
    // A 1008 surface has its own parameters, so its corner is asked for at (0, 0) and not at the
    // parent's (0.2, 0.1).
    ASSERT_TRUE(SgmSurfacePointFloat(blob.data(), 0, 0, p)) << c.name;
    // With word 4 set the expected point has its coordinates exchanged: the corner (0.2, 0.1) is
    // found at x = 0.1, y = 0.2.
    const bool swapped = (*c.parent)[4] == 1;
    EXPECT_NEAR(p[0], swapped ? c.corners[1] : c.corners[0], 1e-5f) << c.name;
    EXPECT_NEAR(p[1], swapped ? c.corners[0] : c.corners[1], 1e-5f) << c.name;
  }
}

TEST_F(SubSurfaceTest, EdgesThatDoNotMeetFail) {
  const auto parent = f7test::FlatBiCubic(1.0f, 1.0f);
  // Edge 2 starts 0.02 above edge 1's end.
  std::vector<float> segs = f7test::Polyline({0.2f, 0.1f, 0.7f, 0.2f});
  f7test::AppendLine(segs, 0.7f, 0.22f, 0.7f, 0.6f);
  f7test::AppendLine(segs, 0.7f, 0.6f, 0.2f, 0.6f);
  f7test::AppendLine(segs, 0.2f, 0.6f, 0.2f, 0.1f);
  BuildSegs(parent, {1, 1, 1, 1}, segs);
  EXPECT_EQ(status_, 1);
  // Three edges are no four-sided region.
  const int32_t three = 3;
  // The counts add up to the four segments in segs, 1 + 1 + 2.
  const int32_t perEdge[3] = {1, 1, 2};
  std::vector<double> out(200);
  const int32_t company = 1, none = 0;
  // Clears the 1 left by the build above, which would otherwise satisfy the next check.
  status_ = -1;
  SRF_BUILD_SUBSURFACE(&three, parent.data(), perEdge, segs.data(), &company, &none, nullptr,
                       reinterpret_cast<int32_t*>(out.data()), &status_);
  EXPECT_EQ(status_, 1);
}

TEST_F(SubSurfaceTest, TrimRegionBreaksByEntry) {
  // Edge 1 of two segments with tangent lengths 1 and 3, the others one
  // segment each with zero tangents, around the unit square.
  const float recs[5][8] = {
      {0, 0.25f, 1, 1, 0, 0, 0, 0}, {0.25f, 1, 3, 3, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 1, 0, 0},
      {0, 1, 0, 0, 1, 1, 0, 0},     {0, 0, 0, 0, 0, 1, 0, 0}};
  // One-based first segment of each edge, closed by one past the last: edge 1 owns segments 1 and
  // 2, and 6 ends a list of five.
  const int32_t starts[5] = {1, 3, 4, 5, 6};
  // The entry taking params uses 0.4 as the inner break of edge 1, yet its last break is still 1
  // although params holds 0.9 there.
  const float tol = 0.01f, params[6] = {0, 0.4f, 0.9f, 0.5f, 0.5f, 0.5f};
  struct Case {
    int32_t selector;
    // The inner break of edge 1: by tangent length 1 / (1 + 3) = 0.25, by equal spacing 1 / 2, or
    // as given in params.
    float b1;
  } cases[] = {{1, 0.25f}, {2, 0.5f}, {3, 0.4f}};
  for (const Case& c : cases) {
    std::vector<float> block(100, -5);
    int32_t status = -1;
    if (c.selector == 1) SRF_TRIM_REGION(&recs[0][0], starts, &tol, block.data(), &status);
    if (c.selector == 2) SRF_TRIM_REGION_B(&recs[0][0], starts, &tol, block.data(), &status);
    if (c.selector == 3) SRF_TRIM_REGION_A(params, &recs[0][0], starts, &tol, block.data(), &status);
    ASSERT_EQ(status, 0) << c.selector;
    const int32_t* w = reinterpret_cast<const int32_t*>(block.data());
    // An edge of n segments takes a count, n + 1 breaks and 8n floats, so 2 + 9n words. The other
    // 9 are the size word and eight corner floats, which makes 9 + 20 + 33 = 62. Edge 2 therefore
    // starts at word 1 + 20 = 21.
    EXPECT_EQ(w[0], 9 + (2 + 9 * 2) + 3 * (2 + 9)) << c.selector;
    EXPECT_EQ(w[1], 2);
    EXPECT_EQ(block[2], 0.0f);
    EXPECT_FLOAT_EQ(block[3], c.b1) << c.selector;
    EXPECT_EQ(block[4], 1.0f);
    EXPECT_EQ(std::memcmp(&block[5], recs, 16 * sizeof(float)), 0);
    // Edge 2: one segment of zero tangents still gets breaks 0 and 1.
    EXPECT_EQ(w[21], 1);
    EXPECT_EQ(block[22], 0.0f);
    EXPECT_EQ(block[23], 1.0f);
    // Corners: e1 start, e1 end, e3 end, e3 start.
    const float corners[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    EXPECT_EQ(std::memcmp(&block[w[0] - 8], corners, sizeof corners), 0) << c.selector;
  }
}

TEST_F(SubSurfaceTest, EdgeSampleFlagsATurningOrMissingNormal) {
  // The limit works as the least cosine allowed between neighbouring normals. A turn of 7.2
  // degrees has cosine 0.992, which passes 0.25 but falls below 0.995.
  const float loose = 0.25f, tight = 0.995f;
  int32_t flag = -1;
  float u = -1, v = -1;
  const auto flat = f7test::FlatBiCubic(1.0f, 1.0f);
  TRIM_SRF_EDGE_SAMPLE_X(flat.data(), &loose, &u, &v, &flag);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(u, 0.0f);
  EXPECT_EQ(v, 0.0f);
  // Round a whole cylinder the normal turns by 7.2 degrees a sample.
  const auto cylinder = Cylinder();
  TRIM_SRF_EDGE_SAMPLE(cylinder.data(), &loose, &flag);
  EXPECT_EQ(flag, 0);
  TRIM_SRF_EDGE_SAMPLE_X(cylinder.data(), &tight, &u, &v, &flag);
  EXPECT_EQ(flag, 1);
  // The fault is reported at the second sample: 0.02 of a 360 degree turn is the 7.2 degrees.
  EXPECT_FLOAT_EQ(u, 0.02f);
  EXPECT_EQ(v, 0.0f);
  // A surface that cannot be evaluated has no normal.
  auto unknown = flat;
  unknown[0] = 1999;
  TRIM_SRF_EDGE_SAMPLE(unknown.data(), &loose, &flag);
  EXPECT_EQ(flag, 1);
  // A trimmed plane is sampled along its loop's edges.
  std::vector<float> segs = f7test::UnitSquare();
  const int32_t n = 1, s = 4, e = 4, perEdge[4] = {1, 1, 1, 1}, company = 52054, none = 0;
  int32_t size = 0;
  // The size has to be known first, because the face is written into storage allocated from it.
  GEO_BUILD_TRIMMED_SURFACE_A(flat.data(), &n, &s, &e, perEdge, &size);
  std::vector<double> store(size);
  int32_t* face = reinterpret_cast<int32_t*>(store.data());
  const float lo = 0, hi = 1;
  int32_t flags[2] = {};
  GEO_BUILD_TRIMMED_SURFACE(flat.data(), &n, &s, &e, perEdge, segs.data(), &lo, &hi, &lo, &hi, &company, &none,
                            nullptr, flags, face);
  flag = -1;
  TRIM_SRF_EDGE_SAMPLE(face, &loose, &flag);
  EXPECT_EQ(flag, 0);
}

// A bow-tie quadrilateral: its Coons map folds over at p = 0.6, so the
// normal turns round along two of its sides.
const std::vector<float> kBowTie = {0.2f, 0.2f, 0.2f, 0.8f, 0.8f, 0.3f, 0.8f, 0.7f};

TEST_F(SubSurfaceTest, SubSurfaceRougherThanItsParentFails) {
  const auto flat = f7test::FlatBiCubic(1.0f, 1.0f);
  // The flat parent's normal is steady, so the fold belongs to the new surface alone and the build
  // is refused.
  Build(flat, kBowTie);
  EXPECT_EQ(status_, 1);
}

TEST_F(SubSurfaceTest, RoughParentLetsARoughSubSurfaceStand) {
  const auto flat = f7test::FlatBiCubic(1.0f, 1.0f);
  // This build ends with status 1, as the test above shows, but the blob has been written and can
  // serve as a rough parent.
  const auto folded = Build(flat, kBowTie);
  ASSERT_EQ(folded[0], 1008);
  const float limit = 0.25f;
  int32_t flag = -1;
  // Confirms the premise: the parent itself is flagged, so roughness in the child is no longer a
  // reason to fail.
  TRIM_SRF_EDGE_SAMPLE(folded.data(), &limit, &flag);
  ASSERT_EQ(flag, 1);
  // The corner at 0.05 slants the last edge and keeps this off the rectangle path, while the
  // region still takes in nearly all of the folded parent.
  const auto blob = Build(folded, {0, 0, 1, 0, 1, 1, 0.05f, 1});
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(blob[0], 1008);
}

TEST_F(SubSurfaceTest, SegmentsIntoTheUnitSquareWithAPeriodBack) {
  // A surface over u in [0, 2], v in [0, 1].
  auto wide = f7test::FlatBiCubic(1.0f, 1.0f);
  SetBlobReal(wide.data(), 19, 2.0f);
  const int32_t n = 1;
  // The parameters run backwards across the seam. One period is taken off the first, giving -0.1
  // to 0.1 and so a step h of 0.2.
  float t[2] = {0.9f, 0.1f};
  const float recs[8] = {0.5f, 1.5f, 1, 1, 0.2f, 0.4f, 0.5f, 0.5f};
  float segs[12], box[4];
  int32_t status = -1;
  TRIM_SEGMENTS_UV_BOX(&n, t, recs, wide.data(), segs, box, &status);
  EXPECT_EQ(status, 0);
  EXPECT_FLOAT_EQ(t[0], 0.9f - 1.0f);
  // Positions are divided by the range and tangents also multiplied by h: in u 0.5 / 2 = 0.25 and
  // 1 * 0.2 / 2 = 0.1, in v 0.5 * 0.2 / 1 = 0.1.
  const float expected[8] = {0.25f, 0.75f, 0.1f, 0.1f, 0.2f, 0.4f, 0.1f, 0.1f}; // h = 0.2
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(segs[i], expected[i], 1e-6f) << i;
  EXPECT_FLOAT_EQ(box[0], 0.25f);
  EXPECT_FLOAT_EQ(box[1], 0.75f);
  // The width of this range is the divisor for u, so zero has to be refused.
  SetBlobReal(wide.data(), 19, 0.0f); // an empty u range
  TRIM_SEGMENTS_UV_BOX(&n, t, recs, wide.data(), segs, box, &status);
  EXPECT_EQ(status, 1);
}

} // namespace
