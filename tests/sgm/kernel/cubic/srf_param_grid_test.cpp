// The surface sample-grid record: its layout, and the grid built of a
// surface.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "sgm/db/float_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/cubic/params/srf_param_grid.h"
#include "sgm/kernel/tess/tess_blobs.h"
#include "sgm/support/trimmed_faces.h"
#include "support/geometry_blobs.h"
#include "utilities/memory/word_pool.h"

namespace {

using namespace srf_param_grid;

TEST(SrfParamGrid, SizesByKind) {
  EXPECT_EQ(SizeWords(2, 2, 0, false, 0), 46); // 6 + 2 + 2 + 36
  EXPECT_EQ(SizeWords(2, 2, 3, false, 0), 46 + 12);
  EXPECT_EQ(SizeWords(2, 2, 0, true, 0), 46);
  EXPECT_EQ(SizeWords(2, 2, 0, true, 4), 46 + 1 + 40);
}

TEST(SrfParamGrid, SamplesRunWithUFastest) {
  const int32_t nu = 3, nv = 2;
  EXPECT_EQ(SampleOffset(nu, nv, 1, 1), kValues + nu + nv);
  EXPECT_EQ(SampleOffset(nu, nv, 2, 1), kValues + nu + nv + kSampleFloats);
  EXPECT_EQ(SampleOffset(nu, nv, 1, 2), kValues + nu + nv + nu * kSampleFloats);
  EXPECT_EQ(LoopBoxesOffset(nu, nv), SampleOffset(nu, nv, nu, nv) + kSampleFloats);
}

} // namespace

// Building the grid of a surface: its lists, samples, loop boxes and the
// failures that leave nothing behind.

namespace {

using f7test::GeometryBlob;
using namespace srf_param_grid;

// A built grid, released at the end of the test.
struct Built {
  int64_t index = 0;
  int32_t status = -7;
  explicit Built(const std::vector<int32_t>& surface) { SRF_PARAM_GRID(surface.data(), &index, &status); }
  ~Built() { MEM_FREE_WORDS(&index); }
  const int32_t* Words() const { return static_cast<const int32_t*>(mempoolbase()) + (index - 1); }
  const float* Floats() const { return reinterpret_cast<const float*>(Words()); }
  int32_t Nu() const { return Words()[kCountU]; }
  int32_t Nv() const { return Words()[kCountV]; }
  std::vector<float> U() const { return {Floats() + kValues, Floats() + kValues + Nu()}; }
  std::vector<float> V() const { return {Floats() + kValues + Nu(), Floats() + kValues + Nu() + Nv()}; }
  const float* Sample(int32_t i, int32_t j) const { return Floats() + SampleOffset(Nu(), Nv(), i, j); }
};

void ExpectFloats(const std::vector<float>& got, const std::vector<float>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << i;
}

// A flat, order-2 NurbSurface x = 2 u, y = v (or, with a collapsed u = 0
// edge, the triangle P = (0, 0.5) + u (D(v) - (0, 0.5))) with the given
// knots, its points at the knots' nodes.
std::vector<int32_t> FlatNurbs(const std::vector<float>& uk, const std::vector<float>& vk, bool collapseU0) {
  const int32_t nu = int32_t(uk.size()) - 2, nv = int32_t(vk.size()) - 2;
  std::vector<float> points;
  for (int32_t j = 0; j < nv; ++j)
    for (int32_t i = 0; i < nu; ++i) {
      const float gu = uk[i + 1], gv = vk[j + 1];
      points.insert(points.end(), {2 * gu, collapseU0 ? 0.5f + gu * (gv - 0.5f) : gv, 0});
    }
  std::vector<int32_t> blob = f7test::LinearNurbs(nu, nv, points, uk, vk);
  EXPECT_FALSE(blob.empty());
  return blob;
}

GeometryBlob Plane() { return GeometryBlob::Surface(1013, {}).Range(0, 0, 2).Range(1, 0, 2); }

TEST(SrfParamGridBuild, APlaneWithoutBreaksIsTwoByTwoOffItsEdges) {
  const Built g(Plane().words);
  ASSERT_EQ(g.status, 0);
  ASSERT_NE(g.index, 0);
  EXPECT_EQ(g.Words()[kDirection], 0);
  EXPECT_EQ(g.Words()[kLowEdge], 0);
  EXPECT_EQ(g.Words()[kHighEdge], 0);
  ExpectFloats(g.U(), {0.01f, 0.99f});
  ExpectFloats(g.V(), {0.01f, 0.99f});
  // Every sample is the surface at its stored parameters, u fastest.
  for (int32_t j = 1; j <= 2; ++j)
    for (int32_t i = 1; i <= 2; ++i) {
      const int32_t level = 1;
      int32_t st = 0;
      float r[12];
      SgmEvalSurfaceFloat(Plane().words.data(), &g.U()[i - 1], &g.V()[j - 1], &level, r, &st);
      const float* s = g.Sample(i, j);
      for (int c = 0; c < 3; ++c) {
        EXPECT_FLOAT_EQ(s[c], r[c]);
        EXPECT_FLOAT_EQ(s[3 + c], r[6 + c]);
        EXPECT_FLOAT_EQ(s[6 + c], r[9 + c]);
      }
    }
  // The vertex count is the record's last word: 46 words in all.
  EXPECT_EQ(SizeWords(2, 2, 0, false, 4), 46);
  EXPECT_EQ(g.Words()[45], 4);
}

TEST(SrfParamGridBuild, AFailedSubdivisionGivesTheElevenValueLists) {
  // So wide and low a cylinder that its subdivision runs out of room.
  GeometryBlob wide = GeometryBlob::Surface(1014, {1e6f}).Range(0, 0, 2 * std::numbers::pi_v<float>).Range(1, 0, 0.01f);
  float values[kMaxValues];
  int32_t nu = 0, nv = 0;
  ASSERT_FALSE(SubdivisionLists(wide.words.data(), 0, true, values, nu, nv));
  const Built g(wide.words);
  ASSERT_EQ(g.status, 0);
  const std::vector<float> expect = {0.01f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 0.99f};
  ExpectFloats(g.U(), expect);
  ExpectFloats(g.V(), expect);
}

TEST(SrfParamGridBuild, InteriorKnotsAreGridValues) {
  const Built g(FlatNurbs({0, 0, 0.35f, 1, 1}, {0, 0, 0.25f, 0.6f, 1, 1}, false));
  ASSERT_EQ(g.status, 0);
  ExpectFloats(g.U(), {0.01f, 0.35f, 0.99f});
  ExpectFloats(g.V(), {0.01f, 0.25f, 0.6f, 0.99f});
}

TEST(SrfParamGridBuild, ACollapsedEdgeIsWidenedMergedWithBreaksAndKeptOffThePoint) {
  // Breaks 0.3005 and 0.6997 lie within 0.001 of the widened 0.3 and 0.7.
  const Built g(FlatNurbs({0, 0, 0.3005f, 0.6997f, 1, 1}, {0, 0, 1, 1}, true));
  ASSERT_EQ(g.status, 0);
  EXPECT_EQ(g.Words()[kDirection], 1);
  EXPECT_EQ(g.Words()[kLowEdge], 1);
  EXPECT_EQ(g.Words()[kHighEdge], 0);
  ExpectFloats(g.U(), {0.05f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.6997f, 0.8f, 0.9f, 0.99f});
  ExpectFloats(g.V(), {0.01f, 0.99f});
}

TEST(SrfParamGridBuild, BreaksBeyondTheRoomAreLeftOutFromTheTop) {
  const float sub[3] = {0, 0.5f, 1}, breaks[5] = {0, 0.1f, 0.2f, 0.3f, 1};
  struct Case {
    int32_t room;
    std::vector<float> merged;
  };
  for (const Case& c : {Case{6, {0, 0.1f, 0.2f, 0.3f, 0.5f, 1}}, Case{5, {0, 0.1f, 0.2f, 0.5f, 1}},
                        Case{3, {0, 0.5f, 1}}}) {
    std::vector<float> out(8, -1);
    const int32_t n = MergeBreaks(sub, 3, breaks, 5, c.room, out.data());
    out.resize(size_t(n));
    EXPECT_EQ(out, c.merged) << c.room;
  }
}

TEST(SrfParamGridBuild, AFaceGetsABoxPerLoopAndItsEdgeCount) {
  const GeometryBlob face = f7test::HoledFace(0);
  const Built g(face.words);
  ASSERT_EQ(g.status, 0);
  const float* boxes = g.Floats() + LoopBoxesOffset(g.Nu(), g.Nv());
  ExpectFloats({boxes, boxes + 8}, {0, 1, 0, 1, 0.1f, 0.4f, 0.5f, 0.9f});
  EXPECT_EQ(reinterpret_cast<const int32_t*>(boxes)[8], 2);
}

TEST(SrfParamGridBuild, ARepeatedPatchGetsTheRecordTheBlobAndTheTablesOfItsBuild) {
  const std::vector<int32_t> fresh = f7test::StretchedPatch().words;
  std::vector<int32_t> first = fresh;
  const Built built(first);
  ASSERT_EQ(built.status, 0);
  const std::vector<int32_t> record(built.Words(), built.Words() + SizeWords(built.Nu(), built.Nv(), 0, false, 0));
  const PatchEvalTables tables = PatchEvalTablesState();
  // The build stored the area in its blob.
  ASSERT_NE(first, fresh);
  // The tables move on between the calls.
  float r[21];
  const float u = 0.37f, v = 0.61f;
  const int32_t level = 3;
  int32_t st = 0;
  SgmEvalSurfaceFloat(fresh.data(), &u, &v, &level, r, &st);
  const long computed = PatchEvalTablesState().uComputed;

  std::vector<int32_t> again = fresh;
  const Built reused(again);
  ASSERT_EQ(reused.status, 0);
  EXPECT_NE(reused.index, built.index);
  EXPECT_EQ(std::vector<int32_t>(reused.Words(), reused.Words() + record.size()), record);
  EXPECT_EQ(again, first);
  const PatchEvalTables& now = PatchEvalTablesState();
  EXPECT_EQ(now.uComputed, computed);
  EXPECT_EQ(now.lastU, tables.lastU);
  EXPECT_EQ(now.lastV, tables.lastV);
  EXPECT_EQ(now.kind, tables.kind);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(now.u[i], tables.u[i]) << i;
    EXPECT_EQ(now.v[i], tables.v[i]) << i;
  }

  // Any other word gives the grid of its own surface.
  std::vector<int32_t> moved = fresh;
  float* x = reinterpret_cast<float*>(moved.data() + moved[5] - 1);
  for (int i = 0; i < 16; ++i) x[i] += 2;
  const Built other(moved);
  ASSERT_EQ(other.status, 0);
  for (int32_t j = 1; j <= other.Nv(); ++j)
    for (int32_t i = 1; i <= other.Nu(); ++i) {
      const float su = other.U()[size_t(i - 1)], sv = other.V()[size_t(j - 1)];
      SgmEvalSurfaceFloat(moved.data(), &su, &sv, &level, r, &st);
      EXPECT_EQ(other.Sample(i, j)[0], r[0]) << i << " " << j;
    }
}

TEST(SrfParamGridBuild, FailuresLeaveNoGrid) {
  GeometryBlob plane = Plane();
  SRF_AREA(plane.words.data()); // cached, so that the refusal meets the grid's scratch
  MemWordPoolRefuseNext(1);
  const Built refused(plane.words);
  MemWordPoolRefuseNext(0);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.index, 0);
  // A type the evaluators do not know: every sample fails.
  GeometryBlob unknown = GeometryBlob::Surface(1033, std::vector<float>(8, 0.0f));
  const Built failed(unknown.words);
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.index, 0);
}

} // namespace
