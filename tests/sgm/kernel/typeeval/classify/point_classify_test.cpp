// Classification of parameter and model-space points against surfaces and
// faces, the line hit and the base-surface accessors.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sgm/kernel/typeeval/classify/classify_blobs.h"
#include "sgm/kernel/typeeval/classify/classify_kernel.h"
#include "utilities/memory/word_pool.h"
#include "utilities/product/product_identity.h"

namespace {

using f7test::GeometryBlob;

// The rectangle bounds the part that is kept: (0.5, 0.35) lies on the face and (0.05, 0.9) does
// not.
GeometryBlob HoleFace() {
  return f7test::TrimmedFace(f7test::SquarePatch(), {f7test::PolygonLoop({0.2f, 0.1f, 0.8f, 0.1f, 0.8f, 0.6f, 0.2f, 0.6f})},
                             0, 0, 1, 0, 1, true);
}

// The answer is 0 inside, 1 on the boundary and -1 outside. The boundary is a band of 1e-4 on both
// sides of the limits 0 and 1: 0.99995 and 1.0001 are in it, 1.0002 is past it.
TEST(PtClassify, PlainSurfaceBands) {
  const GeometryBlob s = f7test::SquarePatch();
  const struct {
    double u, v;
    int32_t where;
  } cases[] = {{0.5, 0.5, 0}, {0.99995, 0.5, 1}, {1.0001, 0.5, 1}, {1.0002, 0.5, -1}, {-1e-4, 0.5, 1},
               {0.5, -2e-4, -1}, {5e-5, 5e-5, 1}};
  for (const auto& c : cases) {
    int32_t where = 9;
    EXPECT_EQ(PtClassify(s.data(), c.u, c.v, &where), 0);
    EXPECT_EQ(where, c.where) << c.u << " " << c.v;
    EXPECT_EQ(PtClassifyX(s.data(), c.u, c.v, nullptr, &where), 0);
    EXPECT_EQ(where, c.where);
  }
}

TEST(PtClassify, TrimmedFaceByItsLoops) {
  const GeometryBlob face = HoleFace();
  int32_t where = 9;
  EXPECT_EQ(PtClassify(face.data(), 0.5, 0.35, &where), 0);
  EXPECT_EQ(where, 0);
  EXPECT_EQ(PtClassify(face.data(), 0.05, 0.9, &where), 0);
  EXPECT_EQ(where, -1);
  // This point is on the loop edge u = 0.8, well inside the square, so only the loop can make it a
  // boundary point.
  EXPECT_EQ(PtClassify(face.data(), 0.8, 0.35, &where), 0);
  EXPECT_EQ(where, 1);
}

TEST(PtClassify, FailedKernelQueryIsOutsideWithItsStatusTraced) {
  // Four zero words after the type code do not describe a usable trimmed face, so the query fails.
  GeometryBlob face = GeometryBlob::Surface(1010, {0, 0, 0, 0});
  int32_t where = 9;
  // The product name outlives the test, so it is saved here and set back after the call; otherwise
  // later tests would run with tracing on.
  const std::string product = DbGetProductName();
  DbSetProductName("Zentrak/Pre"); // not production code: failures are traced
  testing::internal::CaptureStdout();
  const int32_t st = PtClassify(face.data(), 0.5, 0.5, &where);
  const std::string out = testing::internal::GetCapturedStdout();
  DbSetProductName(product.c_str());
  EXPECT_NE(st, 0);
  // The answer is overwritten even though the call failed, and a failure reads as outside.
  EXPECT_EQ(where, -1);
  EXPECT_NE(out.find("*status = " + std::to_string(st)), std::string::npos) << out;
  // Exactly one line is printed, so the failure is not traced a second time on its way up.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
}

TEST(TrimUvClassifySgl, InsideOutsideAndNoLoops) {
  const GeometryBlob face = HoleFace();
  const float in[2] = {0.5f, 0.35f}, out[2] = {0.05f, 0.9f};
  int32_t r = 9;
  TRIM_UV_CLASSIFY_SGL(face.data(), &in[0], &in[1], &r);
  EXPECT_EQ(r, 0);
  TRIM_UV_CLASSIFY_SGL(face.data(), &out[0], &out[1], &r);
  // The codes differ from those of PtClassify: outside is -20 here, and 1 means that the surface
  // has no loops to test against, not that the point is on the boundary.
  EXPECT_EQ(r, -20);
  const GeometryBlob plain = f7test::SquarePatch();
  TRIM_UV_CLASSIFY_SGL(plain.data(), &in[0], &in[1], &r);
  EXPECT_EQ(r, 1);
}

TEST(PtClassifyBySurfaces, SideOfTheNearestSurface) {
  const GeometryBlob s = f7test::SquarePatch();
  const int32_t index = 1, none = 0, one = 1;
  const float tol = 0.01f;
  const struct {
    float p[3];
    int32_t result;
  } cases[] = {{{0.5f, 0.5f, 0.001f}, 0}, {{0.5f, 0.5f, 1}, -1}, {{0.4f, 0.6f, -1}, 1}};
  for (const auto& c : cases) {
    int32_t r = 9;
    PT_CLASSIFY_BY_SURFACES(c.p, &one, s.data(), &index, &tol, &r);
    EXPECT_EQ(r, c.result) << c.p[2];
  }
  int32_t r = 9;
  // With no surfaces to compare against, the result is 1, the same value as for a point below the
  // patch.
  PT_CLASSIFY_BY_SURFACES(cases[1].p, &none, s.data(), &index, &tol, &r);
  EXPECT_EQ(r, 1);
}

TEST(PtClassifyByFaces, SideAndOrientationFlag) {
  GeometryBlob s = f7test::SquarePatch();
  const int32_t index = 1, one = 1, plain = 0, flipped = 1;
  const int64_t grid = 0;
  const double tol = 1e-3;
  const double above[3] = {0.5, 0.4, 1}, on[3] = {0.5, 0.4, 0};
  int32_t r = 9;
  // The normal of the patch is +z, so a point above it gives -1. The orientation flag turns the
  // side around, and the same point then gives 1.
  PT_CLASSIFY_BY_FACES(above, &one, s.words.data(), &index, &plain, &grid, &tol, &r);
  EXPECT_EQ(r, -1);
  PT_CLASSIFY_BY_FACES(above, &one, s.words.data(), &index, &flipped, &grid, &tol, &r);
  EXPECT_EQ(r, 1);
  PT_CLASSIFY_BY_FACES(on, &one, s.words.data(), &index, &plain, &grid, &tol, &r);
  EXPECT_EQ(r, 0);
}

TEST(SrfLineHit, HitsAndRestoresThePlacement) {
  GeometryBlob s = f7test::SquarePatch();
  const std::vector<int32_t> before = s.words;
  const float p[3] = {0.3f, 0.4f, 1}, down[3] = {0, 0, -1};
  float u = 0, v = 0, hit[3] = {};
  int32_t status = 9;
  // The patch has x = u and y = v, so the line straight down from (0.3, 0.4, 1) meets it at (0.3,
  // 0.4, 0) with parameters (0.3, 0.4).
  SRF_LINE_HIT_X(p, down, s.words.data(), &u, &v, hit, &status);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(hit[0], 0.3, 1e-4);
  EXPECT_NEAR(hit[1], 0.4, 1e-4);
  EXPECT_NEAR(hit[2], 0, 1e-4);
  EXPECT_NEAR(u, 0.3, 1e-3);
  EXPECT_NEAR(v, 0.4, 1e-3);
  EXPECT_EQ(s.words, before);
  // This line runs parallel to the patch at height 1 and never meets it. The words must be
  // unchanged on this failing path too.
  const float along[3] = {1, 0, 0};
  SRF_LINE_HIT(p, along, s.words.data(), &u, &v, hit, &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(s.words, before);
}

TEST(SurfaceParentBlob, EmbeddedParentOrItself) {
  const GeometryBlob face = HoleFace(), plain = f7test::SquarePatch();
  const int32_t* parent = nullptr;
  ASSERT_EQ(SgmSurfaceParentBlob(face.data(), &parent), 0);
  ASSERT_NE(parent, nullptr);
  // Word 1 of a blob is its total length, which lets the embedded parent be compared word for word
  // with the patch the face was built from.
  EXPECT_EQ(std::vector<int32_t>(parent, parent + plain.words[1]), plain.words);
  ASSERT_EQ(SgmSurfaceParentBlob(plain.data(), &parent), 0);
  // An untrimmed surface is its own parent: the same address comes back, not a copy.
  EXPECT_EQ(parent, plain.data());
  EXPECT_EQ(SgmSurfaceParentBlob(nullptr, &parent), 1);
  EXPECT_EQ(SgmSurfaceParentBlob(plain.data(), nullptr), 1);
  const int32_t* embedded = nullptr;
  ASSERT_EQ(SgmSurfaceParentBlob(face.data(), &embedded), 0);
  int64_t index = 0;
  ASSERT_EQ(SgmSurfaceParentBlobIndex(face.data(), &index), 0);
  // The index form names the same place as the pointer form, expressed as a position in the word
  // pool.
  EXPECT_EQ(index, MEM_WORD_INDEX(embedded));
  // A simply trimmed surface: D in its first tail word, the parent D words on.
  GeometryBlob simply = GeometryBlob::Surface(1008, {0, 0, 0});
  // The first tail word is word 27, so an offset of 3 puts the parent at word 30, just behind the
  // three tail words.
  simply.words[27] = 3;
  simply.words.insert(simply.words.end(), plain.words.begin(), plain.words.end());
  // The length has to be renewed after the parent is appended, since the blob has grown.
  simply.words[1] = static_cast<int32_t>(simply.words.size());
  ASSERT_EQ(SgmSurfaceParentBlob(simply.data(), &parent), 0);
  EXPECT_EQ(parent, simply.data() + 30);
  EXPECT_EQ(SgmGetCachedSampleGrid(face.data()), nullptr);
}

TEST(PoolWordTriple, ReadsThreeWords) {
  const int32_t n = 4, zero = 1;
  int64_t index = 0;
  ASSERT_EQ(MEM_ALLOC_WORDS(&n, &zero, &index), 0);
  // Pool indices count from 1, so word i of the pool is at base + i - 1. The triple read below
  // starts one word into the block, at w[1].
  int32_t* w = static_cast<int32_t*>(mempoolbase()) + (index - 1);
  w[1] = 7, w[2] = 8, w[3] = 9;
  const int64_t at = index + 1;
  int32_t first = 0, next[2] = {};
  POOL_WORD_TRIPLE(&at, &first, next);
  EXPECT_EQ(first, 7);
  EXPECT_EQ(next[0], 8);
  EXPECT_EQ(next[1], 9);
  MEM_FREE_WORDS(&index);
}

TEST(MatchingCoords, LinePointsOnTheSurface) {
  const GeometryBlob s = f7test::SquarePatch();
  const float a[3] = {0.2f, 0.3f, 0}, b[3] = {0.8f, 0.3f, 0};
  const auto line = f7test::LineBlob(a, b);
  // Parameters 0, 0.5 and 1 on the line from x = 0.2 to x = 0.8 give x = 0.2, 0.5 and 0.8, which
  // are also the u values because x = u on this patch.
  const float t[3] = {0, 0.5f, 1};
  float uv[6] = {};
  EXPECT_EQ(SgmGetMatchingCoordsForSurf(line.data(), s.data(), 3, t, uv), 0);
  const float want[6] = {0.2f, 0.3f, 0.5f, 0.3f, 0.8f, 0.3f};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(uv[i], want[i], 1e-4) << i;
  float untouched[2] = {5, 5};
  // A count of zero succeeds and leaves the output alone.
  EXPECT_EQ(SgmGetMatchingCoordsForSurf(line.data(), s.data(), 0, t, untouched), 0);
  EXPECT_EQ(untouched[0], 5);
  const GeometryBlob notACurve = f7test::SquarePatch();
  // A surface in place of the curve is refused with this specific code.
  EXPECT_EQ(SgmGetMatchingCoordsForSurf(notACurve.data(), s.data(), 1, t, uv), 38000450);
}

} // namespace
