// The preparation of an edge curve's trimming segments on a plane patch, a
// cylinder closed in u and a cone collapsing at v = 1, and its list helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "sgm/kernel/tess/tess_blobs.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/fit/face_surfaces.h"
#include "sgm/kernel/fit/fit_kernel.h"
#include "support/geometry_blobs.h"
#include "support/tessellated_mesh.h"
#include "utilities/memory/word_pool.h"

namespace {

using f7test::GeometryBlob;
constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

TEST(ParamsRefineMidpoints, DoublesUntilWantedOrCapped) {
  struct Case {
    std::vector<float> values;
    int32_t want, expect;
  };
  std::vector<float> many(250);
  for (int i = 0; i < 250; ++i) many[i] = float(i) / 249;
  // Each pass turns n values into 2 n - 1. Two values reach 5 by 3; three pass 5, 9 and 17 and
  // stop at 33, the first count not below 21. From 250 a pass would give 499, above the cap of
  // 401, so nothing is added.
  for (const Case& c : {Case{{0, 1}, 5, 5}, Case{{0, 0.5f, 1}, 21, 33}, Case{many, 401, 250}}) {
    // The vector has as many words as the cap. The filler -7 breaks the rising order if a counted
    // entry is left unwritten.
    std::vector<float> t(401, -7);
    std::copy(c.values.begin(), c.values.end(), t.begin());
    const int32_t n = int32_t(c.values.size()), cap = 401;
    int32_t nout = 0;
    PARAMS_REFINE_MIDPOINTS(&n, t.data(), &cap, &c.want, &nout);
    ASSERT_EQ(nout, c.expect);
    for (int32_t i = 1; i < nout; ++i) EXPECT_LT(t[i - 1], t[i]);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[nout - 1], 1);
  }
  std::vector<float> t(401, 0);
  t[1] = 1;
  const int32_t n = 2, cap = 401, want = 5;
  int32_t nout = 0;
  PARAMS_REFINE_MIDPOINTS(&n, t.data(), &cap, &want, &nout);
  EXPECT_EQ(std::vector<float>(t.begin(), t.begin() + 5), (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}));
}

TEST(IndexRangesSplit, CutsAtEveryLastIndexOfEitherList) {
  struct Case {
    std::vector<int32_t> b, expect;
  };
  // The list a holds the ranges 1-5 and 6-10. Against 1-3 and 4-10 the last indices are 3, 5 and
  // 10, giving 1-3, 4-5 and 6-10. An empty second list yields the single range 1-10, so the cut at
  // 5 is gone too.
  for (const Case& c : {Case{{1, 3, 4, 10}, {1, 3, 4, 5, 6, 10}}, Case{{1, 10}, {1, 5, 6, 10}}, Case{{}, {1, 10}}}) {
    std::vector<int32_t> a = {1, 5, 6, 10};
    // The result replaces a in place and can be longer, so room is added first.
    a.resize(40);
    int32_t m = 2;
    const int32_t mb = int32_t(c.b.size() / 2);
    INDEX_RANGES_SPLIT(&m, a.data(), &mb, c.b.data());
    ASSERT_EQ(m, int32_t(c.expect.size() / 2));
    EXPECT_EQ(std::vector<int32_t>(a.begin(), a.begin() + 2 * m), c.expect);
  }
}

TEST(IndexRangesSplit, MoreThanTwentyPairsGiveNone) {
  std::vector<int32_t> a = {1, 30}, b;
  // Thirty ranges of one index each would cut 1-30 into 30 pairs, above the limit of 20.
  for (int32_t i = 1; i <= 30; ++i) b.insert(b.end(), {i, i});
  a.resize(200);
  int32_t m = 1;
  const int32_t mb = 30;
  INDEX_RANGES_SPLIT(&m, a.data(), &mb, b.data());
  EXPECT_EQ(m, 0);
}

// A sample grid record holding only the collapsed-edge words.
struct Grid {
  // Index of the record in the word pool, counted from 1, hence the - 1 when it is turned into an
  // address. The object owns these words and frees them when it goes, so it has to outlive the
  // preparation that is given the index.
  int64_t index = 0;
  Grid(int32_t k, int32_t fl, int32_t fh) {
    const int32_t n = 8, zero = 1;
    EXPECT_EQ(MEM_ALLOC_WORDS(&n, &zero, &index), 0);
    int32_t* g = static_cast<int32_t*>(mempoolbase()) + (index - 1);
    g[0] = k;
    g[1] = fl;
    g[2] = fh;
  }
  ~Grid() { MEM_FREE_WORDS(&index); }
};

GeometryBlob Plane() { return f7test::FacePlane(); }
GeometryBlob Cylinder() { return f7test::FaceCylinder(); }

// Apex at normalised v = 1.
GeometryBlob Cone() { return GeometryBlob::Surface(1015, {1.0f}).Range(0, 0, kTwoPi).Range(1, 2, 0); }

struct PrepRun {
  // Work array of the preparation, read back by the tests: sample parameters from w[2], sample
  // points from w[403] with three floats each, and behind them blocks whose place depends on the
  // sample count.
  std::vector<float> w = std::vector<float>(9999, 0);
  // Twelve floats per segment. Words 0 and 1 are u at the start and end, 2 and 3 its end tangents,
  // and 4 and 5 are v at the start and end.
  std::vector<float> segs = std::vector<float>(12 * 2000, 0);
  int32_t nout = -1;
  // The sample count after the first two break parameters: P ends at 1.
  int32_t Samples() const {
    // The first parameter equal to 1 marks the last sample. With 400 samples it stands in w[401],
    // and i - 1 gives 400.
    for (int32_t i = 2; i < 403; ++i)
      if (w[i] == 1.0f) return i - 1;
    return 0;
  }
  const float* Point(int32_t i) const { return &w[403 + 3 * (i - 1)]; }
  int32_t Flag(int32_t i, int32_t n) const {
    // The position counts from 1 and moves with n: for n = 21 it is 404 + 63 + 30 + 126 + 30 =
    // 653, so the first flag is w[652]. The word holds an integer and is read as one.
    const int32_t u0 = 404 + 3 * n + 30 + 6 * n + 30;
    return reinterpret_cast<const int32_t*>(w.data())[u0 - 1 + i - 1];
  }
  const float* Seg(int32_t k) const { return &segs[12 * k]; }
};

void Prepare(GeometryBlob& c, GeometryBlob& s, const Grid& g, PrepRun& r) {
  FACE_UV_CURVE_PREP(c.words.data(), s.words.data(), &g.index, r.w.data(), &r.nout, r.segs.data());
}

// Consecutive segments meet, except where listed (index of the later one).
void ExpectChained(const PrepRun& r, const std::vector<int32_t>& jumps = {}) {
  for (int32_t k = 1; k < r.nout; ++k) {
    if (std::find(jumps.begin(), jumps.end(), k) != jumps.end()) continue;
    EXPECT_NEAR(r.Seg(k)[0], r.Seg(k - 1)[1], 1e-5) << k;
    EXPECT_NEAR(r.Seg(k)[4], r.Seg(k - 1)[5], 1e-5) << k;
  }
}

// The test line's image runs from (0.25, 0.25) to (0.75, 0.5) in one chain.
void ExpectLineImage(const PrepRun& r) {
  // Without a segment, Seg(nout - 1) would point before the array, so the helper leaves here.
  ASSERT_GT(r.nout, 0);
  EXPECT_NEAR(r.Seg(0)[0], 0.25f, 1e-4);
  EXPECT_NEAR(r.Seg(0)[4], 0.25f, 1e-4);
  EXPECT_NEAR(r.Seg(r.nout - 1)[1], 0.75f, 1e-4);
  EXPECT_NEAR(r.Seg(r.nout - 1)[5], 0.5f, 1e-4);
  ExpectChained(r);
}

TEST(FaceUvCurvePrep, LineInsidePlanePatch) {
  GeometryBlob plane = Plane();
  // The patch maps a coordinate of 2 to parameter 1, so the line's ends (0.5, 0.5) and (1.5, 1.0)
  // land on (0.25, 0.25) and (0.75, 0.5).
  GeometryBlob line = f7test::Segment({0.5f, 0.5f, 0}, {1.5f, 1.0f, 0});
  Grid g(0, 0, 0);
  PrepRun r;
  Prepare(line, plane, g, r);
  ASSERT_GT(r.nout, 0);
  const int32_t n = r.Samples();
  EXPECT_GE(n, 21);
  for (int32_t i = 1; i <= n; ++i) EXPECT_EQ(r.Flag(i, n), 1) << i;
  ExpectLineImage(r);
}

TEST(FaceUvCurvePrep, PolylineOfTooManyVerticesGivesNothing) {
  GeometryBlob poly = f7test::UnpreparablePolyline(0.2f);
  GeometryBlob plane = Plane();
  Grid g(0, 0, 0);
  PrepRun r;
  Prepare(poly, plane, g, r);
  EXPECT_EQ(r.nout, 0);
}

TEST(FaceUvCurvePrep, TessellatedSurfaceTakesFourHundredEqualSteps) {
  const f7test::TessMesh mesh(4, 4);
  GeometryBlob tessellated = GeometryBlob::Surface(1036, {});
  tessellated.words.insert(tessellated.words.end(), mesh.data.begin(), mesh.data.end());
  // Word 1 holds the length of the whole blob and must be renewed once the mesh is appended.
  tessellated.words[1] = int32_t(tessellated.words.size());
  GeometryBlob line = f7test::Segment({0.5f, 0.5f, 0}, {1.5f, 1.0f, 0});
  Grid g(0, 0, 0);
  PrepRun r;
  Prepare(line, tessellated, g, r);
  ASSERT_EQ(r.Samples(), 400);
  // 400 samples have 399 equal intervals, so sample l lies at (l - 1) / 399; the last one, at 1,
  // was already found by Samples.
  for (int32_t l = 1; l <= 399; ++l) EXPECT_NEAR(r.w[2 + l - 1], float(l - 1) / 399, 1e-6) << l;
}

TEST(FaceUvCurvePrep, CylinderSeamCrossedOnceGivesTwoRanges) {
  GeometryBlob cyl = Cylinder();
  // A helical arc from angle -0.5 to 0.5: the seam lies at angle 0.
  const float a = 0.5f;
  // The end tangents are those of an arc that turns one radian while the parameter runs from 0 to
  // 1, so the cubic stays close to the cylinder.
  GeometryBlob arc = f7test::HermiteCubic({std::cos(a), -std::sin(a), 0.5f}, {std::cos(a), std::sin(a), 1.0f},
                                          {std::sin(a), std::cos(a), 0.5f}, {-std::sin(a), std::cos(a), 0.5f});
  Grid g(0, 0, 0);
  PrepRun r;
  Prepare(arc, cyl, g, r);
  ASSERT_GT(r.nout, 1);
  // A change of u above 0.5 between neighbours is the step over the seam. The chain check at the
  // end excuses this one index, so a second jump would fail there.
  int32_t jump = -1;
  for (int32_t k = 1; k < r.nout; ++k)
    if (std::fabs(r.Seg(k)[0] - r.Seg(k - 1)[1]) > 0.5f) jump = k;
  ASSERT_GT(jump, 0);
  // Both sides of the cut must lie exactly on the seam, 1 and then 0, while v runs through. The
  // ends are at u = 1 - 0.5 / (2 pi), about 0.92, and about 0.08.
  EXPECT_EQ(r.Seg(jump - 1)[1], 1.0f);
  EXPECT_EQ(r.Seg(jump)[0], 0.0f);
  EXPECT_NEAR(r.Seg(jump)[4], r.Seg(jump - 1)[5], 1e-5);
  // The second range runs on in the curve's direction: u grows from 0.
  EXPECT_GT(r.Seg(jump)[1], r.Seg(jump)[0]);
  EXPECT_NEAR(r.Seg(0)[0], 1 - a / kTwoPi, 1e-3);
  EXPECT_NEAR(r.Seg(r.nout - 1)[1], a / kTwoPi, 1e-3);
  ExpectChained(r, {jump});
}

// Projections start from the surface's nearest sample.
using f7test::SurfaceGrid;

TEST(FaceUvCurvePrep, CurveOnTheSeamKeepsOneSideInOneRange) {
  GeometryBlob cyl = Cylinder();
  GeometryBlob line = f7test::Segment({1, 0, 0.5f}, {1, 0, 1.5f});
  const SurfaceGrid g(cyl);
  PrepRun r;
  FACE_UV_CURVE_PREP(line.words.data(), cyl.words.data(), &g.index, r.w.data(), &r.nout, r.segs.data());
  ASSERT_GT(r.nout, 0);
  // On the seam u = 0 and u = 1 are the same line, so either is accepted. What counts is that the
  // first choice holds for every segment, with zero u tangents, as a mix would send the image
  // across the whole patch.
  const float side = r.Seg(0)[0];
  EXPECT_TRUE(side == 0.0f || side == 1.0f) << side;
  for (int32_t k = 0; k < r.nout; ++k) {
    EXPECT_EQ(r.Seg(k)[0], side) << k;
    EXPECT_EQ(r.Seg(k)[1], side) << k;
    EXPECT_EQ(r.Seg(k)[2], 0.0f) << k;
    EXPECT_EQ(r.Seg(k)[3], 0.0f) << k;
  }
  EXPECT_NEAR(r.Seg(0)[4], 0.25f, 1e-4);
  EXPECT_NEAR(r.Seg(r.nout - 1)[5], 0.75f, 1e-4);
  ExpectChained(r);
}

TEST(FaceUvCurvePrep, ConeApexSampleSnapsOntoTheCollapsedEdge) {
  GeometryBlob cone = Cone();
  const float ang = 1.0f; // u = 1 / (2 pi) along the whole line
  GeometryBlob line = f7test::Segment({1.5f * std::cos(ang), 1.5f * std::sin(ang), 1.5f}, {0, 0, 0});
  // The record names direction 2 as collapsed, at its high end and not at its low one, which fits
  // the apex at v = 1.
  Grid g(2, 0, 1);
  PrepRun r;
  Prepare(line, cone, g, r);
  const int32_t n = r.Samples();
  ASSERT_GT(n, 2);
  // Every u meets the apex, so its position alone cannot give one. The expected u is that of the
  // line leading there, 1 / (2 pi) or about 0.159, and v must be exactly 1.
  const float* apex = r.Point(n);
  EXPECT_EQ(apex[1], 1.0f);
  EXPECT_GE(apex[0], 0.0f);
  EXPECT_LE(apex[0], 1.0f);
  EXPECT_NEAR(apex[0], ang / kTwoPi, 1e-3);
  EXPECT_NEAR(r.Point(1)[1], 0.25f, 1e-3);
}

} // namespace

namespace {

// Given end vertices: matched to the nearer sample whichever order they come
// in; a vertex off the curve gives nothing.
TEST(FaceUvCurvePrep, GivenEndVerticesAreMatchedInEitherOrder) {
  struct Case {
    float ends[6];
    int32_t ns;
    bool result;
  };
  const Case cases[] = {
      {{1.5f, 1.0f, 0, 0.5f, 0.5f, 0}, 0, true},
      {{0.5f, 0.5f, 0, 1.5f, 1.0f, 0}, 30, true},
      {{0.5f, 0.6f, 0, 1.5f, 1.0f, 0}, 0, false},
  };
  // The first case gives the ends backwards, yet the image must still run in the curve's own
  // direction. In the last case the vertex lies about 0.09 from the line, far beyond the tolerance
  // 0.005.
  for (const Case& c : cases) {
    GeometryBlob plane = Plane();
    GeometryBlob line = f7test::Segment({0.5f, 0.5f, 0}, {1.5f, 1.0f, 0});
    Grid g(0, 0, 0);
    PrepRun r;
    const float tol = 0.005f;
    // The count is passed by address and read again after the call, so each case works on its own
    // copy.
    int32_t ns = c.ns;
    FACE_UV_CURVE_PREP_3(line.words.data(), plane.words.data(), &g.index, c.ends, r.w.data(), &tol, &ns, &r.nout,
                         r.segs.data());
    if (!c.result) {
      EXPECT_EQ(r.nout, 0);
      continue;
    }
    ASSERT_GT(r.nout, 0);
    EXPECT_GE(ns, 2);
    ExpectLineImage(r);
  }
}

// Given points instead of a curve.
TEST(FaceUvCurvePrep, GivenPointsAreFitted) {
  GeometryBlob plane = Plane();
  std::vector<float> pts;
  // Eleven points in steps of (0.1, 0.05) follow the line of the earlier tests, so the image ends
  // at the same parameters. The count n passed below has to match them.
  for (int32_t i = 0; i <= 10; ++i) pts.insert(pts.end(), {0.5f + 0.1f * i, 0.5f + 0.05f * i, 0});
  Grid g(0, 0, 0);
  PrepRun r;
  const int32_t n = 11;
  FACE_UV_CURVE_PREP_4(&n, pts.data(), plane.words.data(), &g.index, r.w.data(), &r.nout, r.segs.data());
  ASSERT_GT(r.nout, 0);
  EXPECT_NEAR(r.Seg(0)[0], 0.25f, 1e-4);
  EXPECT_NEAR(r.Seg(r.nout - 1)[5], 0.5f, 1e-4);
  ExpectChained(r);
}

} // namespace
