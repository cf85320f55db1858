// Over-parametrised surfaces: sides cut by arc length into the region
// block of a 1037 whose parameters follow arc length along the boundary,
// and the side curves they are measured on.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "builder_fixtures.h"
#include "sgm/builders/builders.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/tess_blobs.h"
#include "sgm/utilities/blob_words.h"
#include "support/geometry_blobs.h"
#include "utilities/memory/word_pool.h"

namespace {

using RefSurfaceTest = f7test::ToleranceDbTest;

// The flat patch x = X(s), y = t, z = 0 with X the cubic Bezier of the
// controls: uneven speed along s, so parameter and arc length differ.
std::vector<int32_t> UnevenPatch(const float (&xs)[4]) {
  std::vector<float> tail(48, 0);
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      tail[i + 4 * j] = xs[i];
      tail[16 + i + 4 * j] = j / 3.0f;
    }
  return f7test::GeometryBlob::Surface(1009, tail).words;
}

// The region block's edges as (records per edge, their 8-word records).
struct Edge {
  int32_t n = 0;
  std::vector<float> breaks, recs;
};
std::vector<Edge> Edges(const std::vector<int32_t>& blob) {
  std::vector<Edge> edges;
  int32_t w = 27 + 1;
  for (int c = 0; c < 4; ++c) {
    Edge e;
    e.n = blob[w++];
    for (int32_t k = 0; k <= e.n; ++k) e.breaks.push_back(BlobReal(blob.data(), w++));
    for (int32_t k = 0; k < 8 * e.n; ++k) e.recs.push_back(BlobReal(blob.data(), w++));
    edges.push_back(e);
  }
  return edges;
}

TEST_F(RefSurfaceTest, SidesCutIntoEqualArcLengthsOnAPlane) {
  std::vector<int32_t> surface = UnevenPatch({0, 0.2f, 0.6f, 2});
  std::vector<int32_t> blob(surface.size() + 50000, -3);
  int32_t status = -1;
  GEO_BUILD_REF_SURFACE(surface.data(), blob.data(), &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(blob[0], 1037);
  EXPECT_EQ(blob[2], surface[2]);
  EXPECT_EQ(blob[3], 0);
  EXPECT_NEAR(BlobReal(blob.data(), 26), 2.0f, 1e-3f);
  const std::vector<Edge> edges = Edges(blob);
  for (int c = 0; c < 4; ++c) {
    // Breaks 0 and 1 only: five pieces of equal length.
    ASSERT_EQ(edges[c].n, 5) << "side " << c + 1;
    for (int k = 0; k <= 5; ++k) EXPECT_NEAR(edges[c].breaks[k], k / 5.0f, 1e-5f) << "side " << c + 1;
  }
  for (int32_t k = 0; k < 5; ++k) {
    const float* r = &edges[0].recs[8 * k];
    EXPECT_EQ(r[0], 0.0f);
    EXPECT_EQ(r[1], 0.0f);
  }
  // Along v = 0 the new parameter 0.4 lies at 0.4 of the length 2.
  const float expected[][4] = {{0.4f, 0, 0.8f, 0}, {0.6f, 1, 1.2f, 1}, {0, 0.8f, 0, 0.8f}};
  for (const auto& e : expected) {
    float p[3];
    ASSERT_TRUE(SgmSurfacePointFloat(blob.data(), e[0], e[1], p));
    EXPECT_NEAR(p[0], e[2], 2e-3f) << e[0] << "," << e[1];
    EXPECT_NEAR(p[1], e[3], 2e-3f) << e[0] << "," << e[1];
  }
  float q[3];
  ASSERT_TRUE(SgmSurfacePointFloat(surface.data(), 0.4f, 0, q));
  EXPECT_GT(std::fabs(q[0] - 0.8f), 0.1f);
}

TEST_F(RefSurfaceTest, ManyBreaksGiveFewerPiecesPerSpan) {
  // Ten spans in u: the sides along u have 11 breaks (2 pieces a span),
  // those along v 2 breaks (5 pieces).
  std::vector<float> points, uk{0};
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i <= 10; ++i) points.insert(points.end(), {float(i), float(j), 0});
  for (int i = 0; i <= 10; ++i) uk.push_back(i / 10.0f);
  uk.push_back(1);
  std::vector<int32_t> surface = f7test::LinearNurbs(11, 2, points, uk, {0, 0, 1, 1});
  ASSERT_FALSE(surface.empty());
  std::vector<int32_t> blob(surface.size() + 50000, -3);
  int32_t status = -1;
  GEO_BUILD_REF_SURFACE(surface.data(), blob.data(), &status);
  ASSERT_EQ(status, 0);
  const std::vector<Edge> edges = Edges(blob);
  EXPECT_EQ(edges[0].n, 5);
  EXPECT_EQ(edges[1].n, 20);
  EXPECT_EQ(edges[2].n, 5);
  EXPECT_EQ(edges[3].n, 20);
}

TEST_F(RefSurfaceTest, OverParametrisedInputIsRefusedUntouched) {
  std::vector<int32_t> surface = UnevenPatch({0, 0.2f, 0.6f, 2});
  std::vector<int32_t> blob(surface.size() + 50000, -3);
  int32_t status = -1;
  GEO_BUILD_REF_SURFACE(surface.data(), blob.data(), &status);
  ASSERT_EQ(status, 0);
  std::vector<int32_t> again(blob.size(), -3);
  GEO_BUILD_REF_SURFACE(blob.data(), again.data(), &status);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(again, std::vector<int32_t>(blob.size(), -3));
}

TEST_F(RefSurfaceTest, NoScratchIsStatusOne) {
  std::vector<int32_t> surface = UnevenPatch({0, 0.2f, 0.6f, 2});
  std::vector<int32_t> blob(surface.size() + 50000, -3);
  int32_t status = -1;
  MemWordPoolRefuseNext(1);
  GEO_BUILD_REF_SURFACE(surface.data(), blob.data(), &status);
  MemWordPoolRefuseNext(0);
  EXPECT_EQ(status, 1);
}

TEST_F(RefSurfaceTest, SideCurvesAreIsoLinesOfTheSurface) {
  const std::vector<int32_t> surface = UnevenPatch({0, 0.2f, 0.6f, 2});
  struct Case {
    int32_t side;
    float t, x, y;
  } cases[] = {{1, 1, 0, 1}, {2, 1, 2, 1}, {3, 0, 2, 0}, {4, 1, 2, 0}};
  for (const Case& c : cases) {
    int64_t index = -1;
    int32_t status = -1;
    GEO_CURVE_ON_SURFACE_COPY(surface.data(), &c.side, &index, &status);
    ASSERT_EQ(status, 0) << c.side;
    ASSERT_NE(index, 0) << c.side;
    const int32_t* curve = reinterpret_cast<const int32_t*>(PoolFloats(index));
    EXPECT_EQ(curve[0], 110) << c.side;
    EXPECT_EQ(curve[2], surface[2]) << c.side;
    float p[3];
    ASSERT_TRUE(SgmCurvePointFloat(curve, c.t, p)) << c.side;
    EXPECT_NEAR(p[0], c.x, 1e-5f) << c.side;
    EXPECT_NEAR(p[1], c.y, 1e-5f) << c.side;
    MEM_FREE_WORDS(&index);
  }
  for (const int32_t side : {0, 5}) {
    int64_t index = -1;
    int32_t status = -1;
    GEO_CURVE_ON_SURFACE_COPY(surface.data(), &side, &index, &status);
    EXPECT_EQ(status, 1) << side;
    EXPECT_EQ(index, 0) << side;
  }
}

} // namespace
