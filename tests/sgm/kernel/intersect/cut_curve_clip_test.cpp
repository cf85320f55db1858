// The cutting curve against a trimmed surface's boundary: fences on the
// boundary edges, the crossings, the widening retry and the closed-curve
// answers.
#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "sgm/eval/geometry_eval.h"
#include "sgm/kernel/intersect/trimmed_cut.h"
#include "trimmed_cut_fixtures.h"

namespace {

using f7test::Blob;
using f7test::GeometryBlob;

// Runs the fence builder and the two clip entries on small faces whose edges and crossings can be
// worked out by hand. Each fixture wraps its routine and hands back the status; the fence tests
// then evaluate the built surface at chosen parameters, while the clip tests look at the curve
// itself. The clip works in place on words 18 and 19 of the curve, its parameter range, so a test
// has to read that range before the call to have something to compare with. Float values sit in
// the integer words as raw bits, hence the bit cast.
float Real(const int32_t* b, int32_t w) { return std::bit_cast<float>(b[w]); }

class EdgeFence : public f7test::TrimmedCutTest {
 protected:
  int32_t Build(const GeometryBlob& face, int32_t loop, int32_t edge, float h0, float h1) {
    // The fence ends with a copy of the parent surface, so the room is taken from the face's size
    // with 500 words to spare. The -3 fill and the -1 status keep results of an earlier build from
    // passing for new ones.
    fence_.assign(face.words.size() + 500, -3);
    int32_t status = -1;
    const int32_t company = 9;
    TRIMSRF_EDGE_FENCE(face.data(), &loop, &edge, &h0, &h1, &company, fence_.data(), &status);
    return status;
  }
  std::vector<double> At(double u, double v) {
    std::vector<double> r(21, 0);
    int32_t st = -1;
    SgmEvalSurfaceD(fence_.data(), u, v, 1, r.data(), &st);
    EXPECT_EQ(st, 0);
    return r;
  }
  Blob fence_;
};

TEST_F(EdgeFence, StandsOnTheEdgeAlongTheNormal) {
  const GeometryBlob face = f7test::PlaneFace();
  ASSERT_EQ(Build(face, 1, 2, -1, 3), 0); // edge 2: (1, 0) to (1, 1)
  EXPECT_EQ(fence_[0], 1023);
  EXPECT_EQ(fence_[2], 9);
  EXPECT_EQ(fence_[27], 5);
  EXPECT_EQ(fence_[31], 1);
  EXPECT_EQ(Real(fence_.data(), 32), 0.0f);
  EXPECT_EQ(Real(fence_.data(), 33), 1.0f);
  // Word 30 is an offset counted from 1 and relative to word 27, so the parent's copy starts at 27
  // + fence_[30] - 1. Its 27 words end the blob, which gives the total length in word 1.
  EXPECT_EQ(fence_[27 + fence_[30] - 1], 1013);
  EXPECT_EQ(fence_[1], 27 + fence_[30] - 1 + 27);
  const auto p = At(0.25, 0.75);
  EXPECT_NEAR(p[0], 1, 1e-6);
  EXPECT_NEAR(p[1], 0.25, 1e-6);
  EXPECT_NEAR(p[2], 2, 1e-6); // -1 + 0.75 x 4 along +z
}

TEST_F(EdgeFence, BreakpointsFollowTheTangentLengths) {
  // The unit square as one edge of four segments: each a quarter.
  const GeometryBlob face = f7test::TrimmedFace(f7test::UnitPlane(), {f7test::UnitSquare()}, 0);
  ASSERT_EQ(Build(face, 1, 1, 0, 1), 0);
  EXPECT_EQ(fence_[31], 4);
  for (int k = 0; k <= 4; ++k) EXPECT_FLOAT_EQ(Real(fence_.data(), 32 + k), 0.25f * k) << k;
  // 0.375 is halfway through the second quarter, 0.25 to 0.5, so the point is the middle of the
  // square's second side, (1, 0.5).
  const auto p = At(0.375, 0);
  EXPECT_NEAR(p[0], 1, 1e-6);
  EXPECT_NEAR(p[1], 0.5, 1e-6);
}

TEST_F(EdgeFence, ThePlacementOfTheFaceIsComposedIntoTheParentCopy) {
  GeometryBlob face = f7test::PlaneFace();
  face.Placement({0, -1, 0, 10, 1, 0, 0, 0, 0, 0, 1, 5}); // a quarter turn about z, then moved
  ASSERT_EQ(Build(face, 1, 1, 0, 1), 0);
  const int32_t* copy = fence_.data() + 27 + fence_[30] - 1;
  // The copy carries the placement while the fence's own word stays 0, so an evaluated point is
  // moved once and not twice.
  EXPECT_EQ(copy[3], 1);
  EXPECT_EQ(fence_[3], 0);
  // The rows give x' = 10 - y, y' = x and z' = z + 5, so (0.5, 0, 1) lands on (10, 0.5, 6).
  const auto p = At(0.5, 1); // (0.5, 0, 1) placed
  EXPECT_NEAR(p[0], 10, 1e-5);
  EXPECT_NEAR(p[1], 0.5, 1e-5);
  EXPECT_NEAR(p[2], 6, 1e-5);
}

TEST_F(EdgeFence, RefusedForOtherBlobsMissingEdgesAndVanishingTangents) {
  const GeometryBlob face = f7test::PlaneFace();
  EXPECT_EQ(Build(f7test::UnitPlane(), 1, 1, 0, 1), 1);
  EXPECT_EQ(Build(face, 2, 1, 0, 1), 1);
  // Loops are numbered from 1, so 0 is refused just like a number past the last loop.
  EXPECT_EQ(Build(face, 0, 1, 0, 1), 1);
  EXPECT_EQ(Build(face, 1, 5, 0, 1), 1);
  std::vector<float> square = f7test::UnitSquare();
  for (int w : {2, 3, 6, 7}) square[12 + w] = 0; // edge 2 without tangents
  const GeometryBlob flat = f7test::TrimmedFace(f7test::UnitPlane(), {square}, 0, 0, 1, 0, 1, true);
  EXPECT_EQ(Build(flat, 1, 2, 0, 1), 1);
  // The refusal belongs to the edge asked for: edge 1 of the same loop still gets its fence.
  EXPECT_EQ(Build(flat, 1, 1, 0, 1), 0);
}

class CutCurveClip : public f7test::TrimmedCutTest {
 protected:
  struct Clipped {
    int32_t start = -1, end = -1, inner = -1, status = -1;
    float a = 0, b = 0;
  };
  // The curve is passed by reference because the call rewrites its range, the face by value so
  // that each call gets its own. The range is read back whatever the status, which lets tests see
  // what a failed clip left behind.
  Clipped Clip(Blob& curve, GeometryBlob face, int32_t entry = 1, float tol = 0.005f) {
    Clipped c;
    if (entry == 1) {
      TRIMSRF_CUT_CURVE_CLIP(curve.data(), face.words.data(), &tol, &c.start, &c.end, &c.inner, &c.status);
    } else {
      TRIMSRF_CUT_CURVE_CLIP_2(curve.data(), face.words.data(), &tol, &c.start, &c.end, &c.inner, &c.status);
    }
    c.a = Real(curve.data(), 18);
    c.b = Real(curve.data(), 19);
    return c;
  }
};

TEST_F(CutCurveClip, AnOpenCurveIsCutBetweenItsTwoCrossings) {
  Blob line = f7test::Line({-0.5f, 0.5f, 0}, {1.5f, 0.5f, 0});
  const float a = Real(line.data(), 18), b = Real(line.data(), 19);
  const Clipped c = Clip(line, f7test::PlaneFace());
  ASSERT_EQ(c.status, 0);
  EXPECT_EQ(c.start, 4); // u = 0
  EXPECT_EQ(c.end, 2);   // u = 1
  EXPECT_EQ(c.inner, 0);
  // The line runs from x = -0.5 to 1.5, a length of 2, so x = 0 lies at 0.5 / 2 = 0.25 of the
  // range and x = 1 at 1.5 / 2 = 0.75.
  EXPECT_NEAR(c.a, a + 0.25f * (b - a), 1e-4f);
  EXPECT_NEAR(c.b, a + 0.75f * (b - a), 1e-4f);
}

TEST_F(CutCurveClip, ACrossingAtASharedVertexCountsOnce) {
  // From inside through the corner (1, 1): one crossing, found on two fences.
  Blob line = f7test::Line({0.5f, 0.5f, 0}, {1.5f, 1.5f, 0});
  const float a = Real(line.data(), 18), b = Real(line.data(), 19);
  const Clipped c = Clip(line, f7test::PlaneFace(), 2);
  // One crossing cannot bound a range at both ends, so the clip fails, and the second entry leaves
  // the curve's range exactly as it was.
  EXPECT_EQ(c.status, 1);
  EXPECT_EQ(c.a, a);
  EXPECT_EQ(c.b, b);
  // Through both corners: two crossings kept, the range cut between them.
  Blob diagonal = f7test::Line({-0.5f, -0.5f, 0}, {1.5f, 1.5f, 0});
  const Clipped d = Clip(diagonal, f7test::PlaneFace(), 2);
  ASSERT_EQ(d.status, 0);
  // The range of the first line serves here too, as both lines are built with the same starting
  // range whatever their end points.
  EXPECT_NEAR(d.a, a + 0.25f * (b - a), 1e-4f);
  EXPECT_NEAR(d.b, a + 0.75f * (b - a), 1e-4f);
}

TEST_F(CutCurveClip, ACurveShortOfTheBoundaryIsWidenedThroughTheFirstEntryOnly) {
  Blob line = f7test::Line({0.05f, 0.5f, 0}, {1.5f, 0.5f, 0});
  const float a = Real(line.data(), 18), b = Real(line.data(), 19);
  // Copied before the first clip, so that both entries start from the same unclipped curve.
  Blob again = line;
  const Clipped no = Clip(again, f7test::PlaneFace(), 2);
  EXPECT_EQ(no.status, 1);
  const Clipped c = Clip(line, f7test::PlaneFace());
  ASSERT_EQ(c.status, 0);
  EXPECT_EQ(c.start, 4);
  EXPECT_EQ(c.end, 2);
  // The ends land on u = 0 and u = 1 of the widened line.
  const float w0 = a - 0.1f * (b - a), w = 1.2f * (b - a);
  // Widening adds a tenth of the length at each end: the line then starts at x = 0.05 - 0.145 =
  // -0.095 and is 1.74 long. So u = 0 falls at 0.095 / 1.74 = 0.055 of the widened range and u = 1
  // at 1.095 / 1.74 = 0.629.
  const float x0 = 0.05f - 0.1f * 1.45f, len = 1.2f * 1.45f;
  EXPECT_NEAR(c.a, w0 + (0 - x0) / len * w, 1e-3f);
  EXPECT_NEAR(c.b, w0 + (1 - x0) / len * w, 1e-3f);
}

TEST_F(CutCurveClip, ClosedCurvesOnAClosedSurface) {
  struct Case {
    const char* what;
    Blob curve;
    int32_t inner;
  } cases[] = {
      {"once round", f7test::Circle({0, 0, 1}, 1), 0},
      {"across the seam line twice", f7test::Circle({1, 0, 1}, 0.3f, {1, 0, 0}, {0, 0, 1}), 1},
      {"away from the seam line", f7test::Circle({-1, 0, 1}, 0.3f, {1, 0, 0}, {0, 0, 1}), 1},
  };
  for (Case& c : cases) {
    // A curve going once round the cylinder encloses no patch of it, so inner is 0. The small
    // circles close on themselves, one of them over the seam line, and count as inner curves.
    const Clipped r = Clip(c.curve, f7test::CylinderFace());
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.inner, c.inner) << c.what;
  }
}

TEST_F(CutCurveClip, AClosedCurveMeetingNoEdgeOfAnOpenSurfaceIsAHole) {
  Blob circle = f7test::Circle({0.5f, 0.5f, 0}, 0.2f);
  const Clipped c = Clip(circle, f7test::PlaneFace());
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(c.inner, 1);
  // Edge number 0 stands for no edge, since edges count from 1.
  EXPECT_EQ(c.start, 0);
  EXPECT_EQ(c.end, 0);
}

TEST_F(CutCurveClip, ACurveAlongAnEdgeOrOnAnotherBlobFails) {
  Blob along = f7test::Line({0, 0, 0}, {1, 0, 0});
  EXPECT_EQ(Clip(along, f7test::PlaneFace()).status, 1);
  Blob line = f7test::Line({-0.5f, 0.5f, 0}, {1.5f, 0.5f, 0});
  const float a = Real(line.data(), 18), b = Real(line.data(), 19);
  const Clipped c = Clip(line, f7test::UnitPlane());
  EXPECT_EQ(c.status, 1);
  // A failure through the first entry does not restore the range, so the caller is left with the
  // widened curve.
  EXPECT_FLOAT_EQ(c.a, a - 0.1f * (b - a)); // the first entry widens first
}

} // namespace
