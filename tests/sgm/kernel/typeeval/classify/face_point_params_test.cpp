// Vertex counts and records of faces, the nearest record, the (u, v) of an
// edge chain, and the face parameters of points at vertices and on edges.
#include <gtest/gtest.h>

#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/kernel/typeeval/classify/classify_blobs.h"
#include "sgm/kernel/typeeval/classify/classify_kernel.h"
#include "sgm/utilities/blob_words.h"

namespace {

using f7test::GeometryBlob;

// Corners run counter-clockwise from (0.2, 0.1), so edge 1 is the bottom, edge 2 the side u = 0.8,
// edge 3 the top and edge 4 the side u = 0.2.
const std::vector<float> kWindow = f7test::PolygonLoop({0.2f, 0.1f, 0.8f, 0.1f, 0.8f, 0.6f, 0.2f, 0.6f});

GeometryBlob WindowFace(int32_t code = 0) {
  return f7test::TrimmedFace(f7test::SquarePatch(), {kWindow}, code, 0, 1, 0, 1, true);
}

TEST(SrfVtxCnt, CountsByKind) {
  int32_t count = -1;
  const GeometryBlob plain = f7test::SquarePatch();
  EXPECT_EQ(SgmSrfVtxCnt(plain.data(), &count), 0);
  EXPECT_EQ(count, 4);
  const GeometryBlob parent = GeometryBlob::Surface(1035, {0, 0});
  EXPECT_EQ(SgmSrfVtxCnt(parent.data(), &count), 0);
  EXPECT_EQ(count, 4);
  const GeometryBlob face = f7test::TrimmedFace(
      f7test::SquarePatch(), {kWindow, f7test::PolygonLoop({0.3f, 0.3f, 0.5f, 0.3f, 0.4f, 0.5f})}, 0, 0, 1, 0, 1, true);
  EXPECT_EQ(SgmSrfVtxCnt(face.data(), &count), 0);
  // All loops count: four corners of the window and three of the triangle.
  EXPECT_EQ(count, 7);
  // A null argument on either side gives status 1 and no crash.
  EXPECT_EQ(SgmSrfVtxCnt(face.data(), nullptr), 1);
  EXPECT_EQ(SgmSrfVtxCnt(nullptr, &count), 1);
  EXPECT_EQ(SgmBlobKernelKind(GeometryBlob::Surface(1010, {}).data()), 1);
  EXPECT_EQ(SgmBlobKernelKind(parent.data()), 2);
  EXPECT_EQ(SgmBlobKernelKind(plain.data()), 0);
}

TEST(SrfFaceVertexProject, CollapsedSideDroppedOnlyByTheDedupEntries) {
  // The whole side v = 1 lies at (0.5, 1, 0), so the corners (0, 1) and (1, 1) are one point in
  // space. The first is kept and the second dropped, which leaves three records.
  const GeometryBlob s = f7test::SquarePatch(true);
  double records[20] = {};
  int32_t count = 0;
  SRF_FACE_VERTEX_PROJECT(s.data(), &count, records);
  ASSERT_EQ(count, 3);
  const double want[3][2] = {{0, 0}, {0, 1}, {1, 0}};
  // A record is five doubles, the point followed by its u and v, hence the stride of 5 and the
  // offsets 3 and 4.
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(records[5 * j + 3], want[j][0]);
    EXPECT_EQ(records[5 * j + 4], want[j][1]);
  }
  SRF_FACE_VERTEX_PROJECT_3(s.data(), &count, records);
  EXPECT_EQ(count, 4);
  int32_t status = 9;
  const int32_t none = 0;
  const int64_t grid = 0;
  // This entry also keeps both coincident corners, and it reports a status.
  SRF_FACE_VERTEX_PROJECT_4(&none, s.data(), &grid, &count, records, &status);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(status, 0);
}

TEST(SrfFaceVertexProject, EdgeStartsNormalisedAndExchangedByOrientation) {
  for (const int32_t code : {0, 1}) {
    const GeometryBlob face = WindowFace(code);
    double records[20] = {};
    int32_t count = 0;
    SRF_FACE_VERTEX_PROJECT(face.data(), &count, records);
    ASSERT_EQ(count, 4);
    // The first edge starts at parent (0.2, 0.1): point (0.2, 0.1, 0).
    EXPECT_NEAR(records[0], 0.2, 1e-6);
    EXPECT_NEAR(records[1], 0.1, 1e-6);
    // Code 1 exchanges u and v in the record while the point in space stays the same: (0.2, 0.1)
    // is reported as (0.1, 0.2).
    EXPECT_NEAR(records[3], code == 1 ? 0.1 : 0.2, 1e-6);
    EXPECT_NEAR(records[4], code == 1 ? 0.2 : 0.1, 1e-6);
    // The face has one loop, so asking for the second gives a count of 0 rather than the records
    // of the first.
    const int32_t loop = 2;
    SRF_FACE_VERTEX_PROJECT_2(face.data(), &loop, &count, records);
    EXPECT_EQ(count, 0);
  }
}

TEST(SrfVertexNearest, FirstNearestAndTheEmptyList) {
  // The second and third records share the point (1, 0, 0) with different parameters, so the
  // result shows that the earlier one wins a tie.
  const double records[15] = {0, 0, 0, 0.1, 0.2, 1, 0, 0, 0.3, 0.4, 1, 0, 0, 0.5, 0.6};
  const double point[3] = {0.9, 0, 0}, tol = 0.05;
  double u = 7, v = 8, d = 0;
  int32_t status = 9;
  const int32_t three = 3, none = 0;
  SRF_VERTEX_NEAREST(&three, point, records, &tol, &u, &v, &d, &status);
  EXPECT_EQ(u, 0.3);
  EXPECT_EQ(v, 0.4);
  EXPECT_NEAR(d, 0.1, 1e-12);
  // The distance 0.1 exceeds the tolerance 0.05. The status says so, but the nearest u, v and
  // distance are still written.
  EXPECT_EQ(status, 1);
  u = 7, v = 8;
  SRF_VERTEX_NEAREST(&none, point, records, &tol, &u, &v, &d, &status);
  // With no records the distance is 1e10 and the parameters keep their old values, so a caller
  // must look at the status before using them.
  EXPECT_EQ(d, 1e10);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(u, 7);
  EXPECT_EQ(v, 8);
}

// A form-2 chain (0.1, 0.2) - (0.5, 0.2) - (0.5, 0.7) over the square.
std::vector<int32_t> Chain() {
  const GeometryBlob s = f7test::SquarePatch();
  // Each segment has eight reals, four for u and then four for v: value at the start, value at the
  // end, and the slope at each. The first segment moves u from 0.1 to 0.5 with slope 0.4 and holds
  // v at 0.2.
  const float segs[16] = {0.1f, 0.5f, 0.4f, 0.4f, 0.2f, 0.2f, 0, 0, 0.5f, 0.5f, 0, 0, 0.2f, 0.7f, 0.5f, 0.5f};
  const int32_t n = 2, stride = 2, company = 0, none = 0; // stride in fours of reals
  // Leaves room for the segments and for a copy of the surface, whose length in words is its word
  // 1.
  std::vector<int32_t> blob(64 + 9 * n + s.words[1], 0);
  GEO_BUILD_CURVE_ON_SURFACE(&n, &stride, segs, s.data(), &company, &none, nullptr, blob.data());
  return blob;
}

TEST(CrvEdgeParamEval, SegmentsByBreaks) {
  std::vector<int32_t> c = Chain();
  ASSERT_EQ(c[0], 110);
  ASSERT_EQ(c[23], 2);
  // Breaks start at word 24, one more than the segment count in word 23. They are read back from
  // the blob so the test does not depend on how the builder spaces them.
  const auto brk = [&](int i) { return static_cast<double>(BlobReal(c.data(), 24 + i)); };
  const struct {
    double t, u, v;
  } cases[] = {{brk(0), 0.1, 0.2}, {brk(1), 0.5, 0.2}, {brk(2), 0.5, 0.7}};
  for (const auto& k : cases) {
    double u = 0, v = 0;
    int32_t status = 9;
    CRV_EDGE_PARAM_EVAL(c.data(), &k.t, &u, &v, &status);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(u, k.u, 1e-6) << k.t;
    EXPECT_NEAR(v, k.v, 1e-6) << k.t;
  }
  // A first interval of zero width moves on to the next segment.
  SetBlobReal(c.data(), 25, BlobReal(c.data(), 24));
  const double t0 = brk(0);
  double u = 0, v = 0;
  int32_t status = 9;
  // The parameter now equals both the first and the second break. The answer is the start of the
  // second segment, (0.5, 0.2), not that of the empty first one.
  CRV_EDGE_PARAM_EVAL(c.data(), &t0, &u, &v, &status);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(u, 0.5, 1e-6);
  EXPECT_NEAR(v, 0.2, 1e-6);
  const GeometryBlob s = f7test::SquarePatch();
  // A surface blob has no edge chain, so the call must fail and not read its words as segments.
  CRV_EDGE_PARAM_EVAL(s.data(), &t0, &u, &v, &status);
  EXPECT_EQ(status, 1);
}

TEST(FaceEdgePointParams, PlainSurfaceSides) {
  GeometryBlob s = f7test::SquarePatch();
  // The point floats 0.5 above side 2, which is u = 1. Its foot there is (1, 0.3, 0), so u is
  // exact and v follows from y.
  const double p[3] = {1.0, 0.3, 0.5}, t = 0;
  const int32_t two = 2, five = 5, level0 = 0, level1 = 1;
  double u = 0, v = 0, result[21];
  // The marker -7 makes visible which result slots each level writes.
  std::fill(result, result + 21, -7.0);
  int32_t status = 9;
  FACE_EDGE_POINT_PARAMS(s.words.data(), p, &two, &t, &level0, &u, &v, result, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(u, 1);
  EXPECT_NEAR(v, 0.3, 1e-7);
  EXPECT_NEAR(result[0], 1, 1e-7);
  EXPECT_NEAR(result[1], 0.3, 1e-7);
  EXPECT_EQ(result[3], -7.0); // level 0 fills only the point
  FACE_EDGE_POINT_PARAMS(s.words.data(), p, &two, &t, &level1, &u, &v, result, &status);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(result[5], 1, 1e-6); // the normal along z
  // A plain surface has four sides, so number 5 is refused.
  FACE_EDGE_POINT_PARAMS(s.words.data(), p, &five, &t, &level0, &u, &v, result, &status);
  EXPECT_EQ(status, 1);
}

TEST(FaceEdgePointParams, TrimmedFaceEdges) {
  GeometryBlob face = WindowFace();
  const std::vector<int32_t> before = face.words;
  // Edge 2 of the window runs from (0.8, 0.1) to (0.8, 0.6), and this point lies 0.1 above its
  // middle.
  const double p[3] = {0.8, 0.35, 0.1}, t = 0;
  const int32_t two = 2, nine = 9, level = 0;
  double u = 0, v = 0, result[21] = {};
  int32_t status = 9;
  FACE_EDGE_POINT_PARAMS(face.words.data(), p, &two, &t, &level, &u, &v, result, &status);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(u, 0.8, 1e-5);
  EXPECT_NEAR(v, 0.35, 1e-5);
  FACE_EDGE_POINT_PARAMS_2(face.words.data(), p, &two, &t, &level, &u, &v, result, &status);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(v, 0.35, 1e-5);
  // The face is passed as writable words, so whatever the calls change while working must be put
  // back.
  EXPECT_EQ(face.words, before);
  FACE_EDGE_POINT_PARAMS(face.words.data(), p, &nine, &t, &level, &u, &v, result, &status);
  EXPECT_EQ(status, 1);
}

TEST(FacePointParams, NearestVertexWithinTolerance) {
  const GeometryBlob s = f7test::SquarePatch();
  // The first point is 0.001 from the corner (1, 1), within the tolerance of 0.01. The second is
  // about 0.707 from all four corners.
  const double near[3] = {0.999, 1.0, 0}, far[3] = {0.5, 0.5, 0}, tol = 0.01;
  double u = -1, v = -1, d = 0;
  int32_t status = 9;
  FACE_POINT_PARAMS(s.data(), near, &tol, &u, &v, &d, &status);
  EXPECT_EQ(status, 0);
  // The parameters are those of the corner itself, not of the point, so they compare exactly.
  EXPECT_EQ(u, 1);
  EXPECT_EQ(v, 1);
  EXPECT_NEAR(d, 0.001, 1e-6);
  FACE_POINT_PARAMS(s.data(), far, &tol, &u, &v, &d, &status);
  EXPECT_EQ(status, 1);
  const GeometryBlob face = WindowFace();
  const int32_t none = 0;
  const int64_t grid = 0;
  // This is a corner of the window, not of the square, so the match must come from the vertices of
  // the trimming loop.
  const double corner[3] = {0.8, 0.6, 0};
  FACE_POINT_PARAMS_2(&none, face.data(), &grid, corner, &tol, &u, &v, &d, &status);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(u, 0.8, 1e-6);
  EXPECT_NEAR(v, 0.6, 1e-6);
}

} // namespace
