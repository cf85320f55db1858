// Samples at the starts of a face's trimming edges (corners of a surface
// without loops) and the nearest sample to a model-space point.
#include <gtest/gtest.h>

#include <vector>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/support/trimmed_faces.h"

namespace {

using f7test::GeometryBlob;
using f7test::PolygonLoop;

// Samples a face at the starts of its trimming edges, or at its corners when it has no loops, and
// looks up the sample nearest to a point. Sample calls the whole-face entry for loop 0 and the
// single-loop entry otherwise, into a buffer filled with -9 so that unwritten records stay
// visible. ExpectRecord then checks one record of that buffer. FACE_EDGE_COUNT counts trimming
// edges before close starts are merged, so its result can differ from the number of samples.
std::vector<float> Sample(const GeometryBlob& blob, int32_t* count, int32_t loop = 0) {
  std::vector<float> s(100, -9);
  if (loop == 0)
    FACE_EDGE_SAMPLES(blob.data(), count, s.data());
  else
    FACE_EDGE_SAMPLES_X(blob.data(), &loop, count, s.data());
  return s;
}

// A record is five floats, the model point x, y, z followed by the face parameters u, v, so record
// i starts at 5 * i.
void ExpectRecord(const std::vector<float>& s, int i, std::vector<float> want) {
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(s[5 * i + k], want[k], 1e-6f) << "record " << i << " word " << k;
}

// Replaces the one-edge table of a one-loop face by the given edge counts.
GeometryBlob WithEdges(GeometryBlob face, const std::vector<int32_t>& edges) {
  // The table at the end of the blob is the number of edges, then the number of loop segments in
  // each edge. The counts must add up to the segments of the loop, as 1 + 4 and 2 + 3 do for five
  // points.
  face.words.resize(face.words.size() - 2);
  face.words.push_back(static_cast<int32_t>(edges.size()));
  face.words.insert(face.words.end(), edges.begin(), edges.end());
  // Word 1 holds the blob's length in words and has to follow the new table size.
  face.words[1] = static_cast<int32_t>(face.words.size());
  return face;
}

TEST(FaceEdgeSamples, OneSamplePerEdgeStartInFaceParameters) {
  int32_t count = 0;
  FACE_EDGE_COUNT(f7test::HoledFace(0).data(), &count);
  EXPECT_EQ(count, 2);
  // The parent x = u + u^2 / 2: the hole starts at (0.1, 0.5), x = 0.105.
  struct Case {
    int32_t code;
    float u, v;
  };
  for (const Case& c : {Case{0, 0.1f, 0.5f}, Case{1, 0.5f, 0.1f}, Case{2, 0.1f, 0.5f}, Case{4, 0.9f, 0.5f},
                        Case{6, 0.5f, 0.9f}, Case{7, 0.9f, 0.5f}}) {
    const auto s = Sample(f7test::HoledFace(c.code), &count);
    ASSERT_EQ(count, 2) << c.code;
    // The model point is the same for each code and only the face parameters change: (0.1, 0.5)
    // becomes (0.5, 0.1) for code 1 and (0.9, 0.5) for code 4.
    ExpectRecord(s, 1, {0.105f, 0.5f, 0, c.u, c.v});
  }
  const auto s = Sample(f7test::HoledFace(0), &count);
  ExpectRecord(s, 0, {0, 0, 0, 0, 0});
  // Loops are numbered from 1, so 2 is the hole, and its sample now comes first in the buffer.
  const auto only = Sample(f7test::HoledFace(0), &count, 2);
  ASSERT_EQ(count, 1);
  ExpectRecord(only, 0, {0.105f, 0.5f, 0, 0.1f, 0.5f});
}

TEST(FaceEdgeSamples, EdgeStartsWithin5e3GiveOneSample) {
  // A first edge 0.002 long, then the rest of the square as the second edge.
  const auto loop = PolygonLoop({0, 0, 0.002f, 0, 1, 0, 1, 1, 0, 1});
  auto face = WithEdges(f7test::TrimmedFace(f7test::StretchedPatch(), {loop}, 0), {1, 4});
  int32_t count = 0;
  FACE_EDGE_COUNT(face.data(), &count);
  EXPECT_EQ(count, 2);
  auto s = Sample(face, &count);
  // The starts (0, 0) and (0.002, 0) are about 0.002 apart, so the second is dropped although the
  // face still has two edges.
  EXPECT_EQ(count, 1);
  // With the second edge starting at (1, 0) both are kept.
  face = WithEdges(f7test::TrimmedFace(f7test::StretchedPatch(), {loop}, 0), {2, 3});
  s = Sample(face, &count);
  ASSERT_EQ(count, 2);
  ExpectRecord(s, 1, {1.5f, 0, 0, 1, 0});
}

TEST(FaceEdgeSamples, PlacementAndClosedParents) {
  auto placed = f7test::HoledFace(0).Placement({1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, -2});
  int32_t count = 0;
  auto s = Sample(placed, &count);
  ASSERT_EQ(count, 2);
  // The placement is three rows of four with the shift last in each row. It moves x by 10 and z by
  // -2 and leaves u and v alone.
  ExpectRecord(s, 1, {10.105f, 0.5f, -2, 0.1f, 0.5f});
  // Closed in u: a start at u = 1.2 is sampled at 0.2, one at 1.0 stays.
  auto parent = f7test::StretchedPatch();
  parent.words[22] = 1;
  const auto face = f7test::TrimmedFace(
      parent, {PolygonLoop({1.2f, 0.2f, 1.4f, 0.2f, 1.4f, 0.6f}), PolygonLoop({1, 0.3f, 1, 0.5f, 0.9f, 0.4f})}, 0);
  s = Sample(face, &count);
  ASSERT_EQ(count, 2);
  // u = 1.2 wraps to 0.2, where x = 0.2 + 0.02. In the next record u = 1 is not wrapped to 0,
  // which x = 1.5 confirms.
  ExpectRecord(s, 0, {0.22f, 0.2f, 0, 0.2f, 0.2f});
  ExpectRecord(s, 1, {1.5f, 0.3f, 0, 1, 0.3f});
}

TEST(FaceEdgeSamples, SurfaceWithoutLoopsGivesItsDistinctCorners) {
  int32_t count = 0;
  auto s = Sample(f7test::StretchedPatch(), &count);
  ASSERT_EQ(count, 4);
  ExpectRecord(s, 2, {1.5f, 1, 0, 1, 1});
  // x = (u + u^2 / 2) v collapses the side v = 0: the corner (1, 0) repeats (0, 0).
  auto values = f7test::StretchedPatchValues();
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) values[i + 4 * j] *= j / 3.0f;
  const auto pinched = GeometryBlob::Surface(1009, values);
  s = Sample(pinched, &count);
  ASSERT_EQ(count, 3);
  // Corner (1, 1) keeps index 2 because the dropped corner (1, 0) comes after it in the sampling
  // order.
  ExpectRecord(s, 2, {1.5f, 1, 0, 1, 1});
  FACE_EDGE_COUNT(pinched.data(), &count);
  EXPECT_EQ(count, 0);
  const float point[3] = {0, 0, 0}, tol = 1;
  float u = -9, v = -9, dist = -9;
  int32_t status = -9;
  FACE_NEAREST_EDGE_SAMPLE(pinched.data(), point, &tol, &u, &v, &dist, &status);
  // Corner samples do not help here: with no trimming edges the search gives status 2 and leaves
  // the outputs untouched.
  EXPECT_EQ(status, 2);
  EXPECT_EQ(u, -9);
  EXPECT_EQ(dist, -9);
}

TEST(FaceEdgeSamples, KernelFaceWithoutLoopDataGivesNoSamples) {
  const auto kernel = GeometryBlob::Surface(1010, {0, 0, 0, 0});
  int32_t count = -1;
  const auto s = Sample(kernel, &count);
  // Unlike the plain surface above, this type does not fall back to its corners.
  EXPECT_EQ(count, 0);
  EXPECT_EQ(s[0], -9);
}

TEST(FaceEdgeSamples, NearestSample) {
  const float records[15] = {0, 0, 0, 0.1f, 0.2f, 1, 0, 0, 0.3f, 0.4f, -1, 0, 0, 0.5f, 0.6f};
  const float point[3] = {0, 1, 0}, tol = 1.2f;
  float u = -9, v = -9, dist = 0;
  int32_t n = 3, far = -1;
  PT_NEAREST_UV(&n, point, records, &tol, &u, &v, &dist, &far);
  // The first record is at distance 1 and the other two at sqrt(2), so it wins and lies within
  // 1.2.
  EXPECT_EQ(u, 0.1f);
  EXPECT_EQ(v, 0.2f);
  EXPECT_EQ(dist, 1.0f);
  EXPECT_EQ(far, 0);
  const float tight = 0.5f;
  const float between[3] = {0, 0.5f, 0};
  const float two[10] = {1, 0.5f, 0, 0.7f, 0.8f, -1, 0.5f, 0, 0.5f, 0.6f}; // a tie: the first wins
  n = 2;
  PT_NEAREST_UV(&n, between, two, &tight, &u, &v, &dist, &far);
  EXPECT_EQ(u, 0.7f);
  // Both records are at distance 1, beyond 0.5. The nearest u and v are still written, and far
  // alone tells that the tolerance was missed.
  EXPECT_EQ(far, 1);
  n = 0;
  u = -9;
  PT_NEAREST_UV(&n, point, records, &tol, &u, &v, &dist, &far);
  EXPECT_EQ(u, -9);
  // With no records the distance stays at the search's starting value of 1e10, and u is not
  // written.
  EXPECT_EQ(dist, 1e10f);
  EXPECT_EQ(far, 1);
}

TEST(FaceEdgeSamples, NearestEdgeSampleOfAFace) {
  const auto face = f7test::HoledFace(0);
  const float point[3] = {0.11f, 0.5f, 0};
  float u = -9, v = -9, dist = -9;
  int32_t status = -9;
  const float tol = 0.01f, tight = 0.001f;
  FACE_NEAREST_EDGE_SAMPLE(face.data(), point, &tol, &u, &v, &dist, &status);
  EXPECT_EQ(status, 0);
  EXPECT_FLOAT_EQ(u, 0.1f);
  EXPECT_FLOAT_EQ(v, 0.5f);
  // The hole's sample is at x = 0.105 and the point at 0.11. The distance 0.005 lies between the
  // two tolerances, which gives status 0 for one and 1 for the other.
  EXPECT_NEAR(dist, 0.005f, 1e-6f);
  FACE_NEAREST_EDGE_SAMPLE(face.data(), point, &tight, &u, &v, &dist, &status);
  EXPECT_EQ(status, 1);
  MemWordPoolRefuseNext(1);
  status = -9;
  FACE_NEAREST_EDGE_SAMPLE(face.data(), point, &tol, &u, &v, &dist, &status);
  MemWordPoolRefuseNext(0);
  // A refused allocation shares status 2 with a face that has no edges, so a caller cannot tell
  // the two apart by status.
  EXPECT_EQ(status, 2);
}

} // namespace
