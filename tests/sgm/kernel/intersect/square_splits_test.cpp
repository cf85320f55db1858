// A surface cut along a curve in its unit square: the entry and exit sides,
// the two pieces of a crossing curve, the hole split of a closed curve and
// the seam split's refusals.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "sgm/db/float_eval.h"
#include "sgm/db/stored_blobs.h"
#include "sgm/kernel/intersect/trimmed_cut.h"
#include "trimmed_cut_fixtures.h"

namespace {

using f7test::Blob;
using f7test::GeometryBlob;

float Real(const int32_t* b, int32_t w) { return std::bit_cast<float>(b[w]); }

// Room for the curve to be rebuilt at four times its length.
Blob Roomy(Blob curve) {
  curve.resize(4 * curve.size() + 64, 0);
  return curve;
}

class CurveSides : public f7test::TrimmedCutTest {
 protected:
  struct Sides {
    int32_t a = -1, b = -1, c = -1, status = -1;
    float t0 = 0, t1 = 0;
  };
  Sides Find(Blob& curve, Blob surface) {
    Sides s;
    const float tol = 1e-4f;
    TRIMSRF_CURVE_SIDES(curve.data(), surface.data(), &tol, &s.a, &s.b, &s.c, &s.status);
    s.t0 = Real(curve.data(), 18);
    s.t1 = Real(curve.data(), 19);
    return s;
  }
  Blob plane_ = f7test::UnitPlane().words;
};

TEST_F(CurveSides, AnOpenCurveFromSideFourToSideTwo) {
  Blob line = Roomy(f7test::Line({0.5f, -0.5f, 0}, {0.5f, 1.5f, 0}));
  const float a = Real(line.data(), 18), b = Real(line.data(), 19);
  const Sides s = Find(line, plane_);
  ASSERT_EQ(s.status, 0);
  EXPECT_EQ(s.a, 4);
  EXPECT_EQ(s.b, 2);
  EXPECT_EQ(s.c, 0);
  EXPECT_NEAR(s.t0, a + 0.25f * (b - a), 1e-4f);
  EXPECT_NEAR(s.t1, a + 0.75f * (b - a), 1e-4f);
}

TEST_F(CurveSides, ACurveAlongASideFails) {
  Blob line = Roomy(f7test::Line({0, 0, 0}, {1, 0, 0}));
  EXPECT_EQ(Find(line, plane_).status, 1);
}

TEST_F(CurveSides, AClosedCurveWithoutTwoCrossingsLiesInside) {
  Blob circle = Roomy(f7test::Circle({0.5f, 0.5f, 0}, 0.2f));
  const float a = Real(circle.data(), 18), b = Real(circle.data(), 19);
  const Sides s = Find(circle, plane_);
  EXPECT_EQ(s.status, 2);
  EXPECT_EQ(s.c, 1);
  EXPECT_EQ(s.t0, a); // no retry widened it
  EXPECT_EQ(s.t1, b);
}

TEST_F(CurveSides, AnOpenCurveShortOfTheBorderIsRetriedOnAWiderRange) {
  // From v = 0.1 to v = 1.5: length 1.4, longest side 1, so k = 1.5 / 1.4.
  Blob line = Roomy(f7test::Line({0.5f, 0.1f, 0}, {0.5f, 1.5f, 0}));
  const float a = Real(line.data(), 18), b = Real(line.data(), 19), r = b - a;
  const Sides s = Find(line, plane_);
  ASSERT_EQ(s.status, 0);
  EXPECT_EQ(s.a, 4);
  EXPECT_EQ(s.b, 2);
  // The crossings of the original line's parameter: v = 0 and v = 1.
  EXPECT_NEAR(s.t0, a + (-0.1f / 1.4f) * r, 1e-3f);
  EXPECT_NEAR(s.t1, a + (0.9f / 1.4f) * r, 1e-3f);
}

TEST_F(CurveSides, AClosedCurveCrossingTheSeamOnceIsRebuiltToStartThere) {
  // Once round the cylinder from a quarter turn: the seam is met at t = 0.75.
  Blob circle = Roomy(f7test::Circle({0, 0, 1}, 1, {0, 1, 0}, {-1, 0, 0}));
  const Sides s = Find(circle, f7test::ClosedCylinder().words);
  ASSERT_EQ(s.status, 0);
  EXPECT_TRUE(s.a == 1 || s.a == 3) << s.a;
  EXPECT_EQ(s.b, s.a == 1 ? 3 : 1);
  EXPECT_EQ(circle[0], 101);
  float p[48];
  const float t = 0;
  const int32_t level = 0;
  int32_t st = -1;
  SgmEvalCurveFloat(circle.data(), &t, &level, p, &st);
  EXPECT_NEAR(p[0], 1, 1e-3f);
  EXPECT_NEAR(p[1], 0, 1e-3f);
  EXPECT_NEAR(p[2], 1, 1e-3f);
}

class SquareSplit : public f7test::TrimmedCutTest {
 protected:
  Blob out_ = Blob(200000, 0);
  int32_t ids_[3] = {0, 0, 0}, options_[4] = {0, 0, 1, 0}, stored_ = -1, status_ = -1;
  void Write(Blob surface, Blob& curve, float tol = 0.005f) {
    TRIMSRF_SQUARE_SPLIT(ids_, surface.data(), curve.data(), &tol, options_, &stored_, out_.data(), &status_);
  }
  void Build(Blob surface, Blob& curve, float tol = 0.005f) {
    TRIMSRF_SQUARE_SPLIT_2(surface.data(), curve.data(), &tol, out_.data(), &status_);
  }
  const int32_t* Second() const { return out_.data() + out_[1]; }
};

TEST_F(SquareSplit, ACurveFromSideFourToSideTwoGivesTwoSubSurfaces) {
  Blob line = Roomy(f7test::Line({0.5f, -0.5f, 0}, {0.5f, 1.5f, 0}));
  Build(f7test::UnitPlane().words, line);
  ASSERT_EQ(status_, 0);
  // Piece 1 clockwise through (1, 1) and (1, 0): the right half; piece 2
  // counter-clockwise through (0, 1) and (0, 0): the left half.
  const int32_t* second = Second();
  EXPECT_EQ(out_[0], 1013);
  EXPECT_EQ(second[0], 1013);
  EXPECT_NEAR(Real(out_.data(), 18), 0.5f, 1e-3f);
  EXPECT_NEAR(Real(out_.data(), 19), 1.0f, 1e-3f);
  EXPECT_NEAR(Real(second, 18), 0.0f, 1e-3f);
  EXPECT_NEAR(Real(second, 19), 0.5f, 1e-3f);

  Blob again = Roomy(f7test::Line({0.5f, -0.5f, 0}, {0.5f, 1.5f, 0}));
  Write(f7test::UnitPlane().words, again);
  ASSERT_EQ(status_, 0);
  EXPECT_EQ(stored_, 2);
  EXPECT_NE(ids_[0], 0);
  EXPECT_NE(ids_[1], ids_[0]);
  const Blob right = Stored(ids_[0]), left = Stored(ids_[1]);
  EXPECT_EQ(right[0], 1013);
  EXPECT_NEAR(Real(right.data(), 18), 0.5f, 1e-3f);
  EXPECT_NEAR(Real(left.data(), 19), 0.5f, 1e-3f);
}

TEST_F(SquareSplit, ACurveToTheNextSideGivesAPaddedCornerAndAFiveEdgePiece) {
  // From side 4 at u = 0.5 to side 3 at v = 0.5 along a diagonal.
  Blob line = Roomy(f7test::Line({0.25f, -0.25f, 0}, {1.25f, 0.75f, 0}));
  Build(f7test::UnitPlane().words, line);
  ASSERT_EQ(status_, 0);
  // The corner triangle with its zero-length fourth edge: a sub-surface
  // over the rectangle it spans or a simply trimmed surface; the rest a
  // trimmed surface of five edges.
  const int32_t* pieces[2] = {out_.data(), Second()};
  int32_t trimmed = 0;
  for (const int32_t* p : pieces) {
    if (p[0] != 1002) continue;
    ++trimmed;
    EXPECT_EQ(f7test::OuterEdgeCount(p), 5);
  }
  EXPECT_EQ(trimmed, 1);
}

TEST_F(SquareSplit, TrimmedSurfacesAreRefusedBeforeAnyWork) {
  for (const Blob& surface : {f7test::PlaneFace().words, GeometryBlob::Surface(1030, {}).words}) {
    Blob line = Roomy(f7test::Line({0.5f, -0.5f, 0}, {0.5f, 1.5f, 0}));
    MemWordPoolRefuseNext(0);
    Write(surface, line);
    EXPECT_EQ(status_, 1);
    EXPECT_EQ(stored_, 0);
    EXPECT_EQ(Real(line.data(), 18), 0.0f); // the curve untouched
  }
}

TEST_F(SquareSplit, APieceNoWiderThanTheToleranceFailsAfterTheFirstIsStored) {
  // A line cutting off the corner (0, 0) as a triangle 0.026 wide in u,
  // in four members so that the corner piece has five edges; tol 0.5 gives
  // tolS 0.05. Piece 1, the rest of the square, is stored first.
  std::vector<Blob> members;
  for (int k = 0; k < 4; ++k) {
    const float s0 = k / 4.0f, s1 = (k + 1) / 4.0f;
    members.push_back(f7test::Line({0.04f - 0.14f * s0, -0.1f + s0, 0}, {0.04f - 0.14f * s1, -0.1f + s1, 0}));
  }
  Blob line = Roomy(f7test::Composite(members));
  Write(f7test::UnitPlane().words, line, 0.5f);
  EXPECT_EQ(status_, 1);
  EXPECT_EQ(stored_, 1);
  EXPECT_EQ(Stored(ids_[0])[0], 1002);
}

TEST_F(SquareSplit, AClosedCurveInsideCutsAHoleAndItsInside) {
  Blob circle = Roomy(f7test::Circle({0.5f, 0.5f, 0}, 0.2f));
  Write(f7test::UnitPlane().words, circle);
  ASSERT_EQ(status_, 0);
  EXPECT_EQ(stored_, 2);
  const Blob holed = Stored(ids_[0]), inside = Stored(ids_[1]);
  ASSERT_EQ(holed[0], 1002);
  EXPECT_EQ(holed[holed[5] - 1], 2);
  // The outer loop is the square counter-clockwise from (0, 0).
  const float* outer = reinterpret_cast<const float*>(holed.data() + holed[5] - 1 + 7);
  EXPECT_EQ(holed[holed[5] - 1 + 6], 4);
  EXPECT_EQ(outer[0], 0.0f);
  EXPECT_EQ(outer[1], 1.0f);
  EXPECT_EQ(outer[4], 0.0f);
  EXPECT_EQ(outer[12 + 5], 1.0f);
  EXPECT_EQ(inside[0], 1002);
  EXPECT_EQ(inside[inside[5] - 1], 1);

  Blob again = Roomy(f7test::Circle({0.5f, 0.5f, 0}, 0.2f));
  Build(f7test::UnitPlane().words, again);
  ASSERT_EQ(status_, 0);
  EXPECT_EQ(out_[0], 1002);
  EXPECT_EQ(Second()[0], 1002);
}

TEST_F(SquareSplit, AFinelySampledHoleLeavesBothPiecesInsideTheSquare) {
  // A circle on a 1000 x 1000 plane is sampled in a few hundred points;
  // the approximation's work must not reach the square loop or the curve's
  // segments. Every loop of both pieces stays in the unit square and the
  // inside piece's loop runs on the circle.
  for (const float r : {100.0f, 300.0f}) {
    SCOPED_TRACE(r);
    Blob plane = f7test::UnitPlane().Range(0, 0, 1000).Range(1, 0, 1000).words;
    Blob circle = Roomy(f7test::Circle({500, 500, 0}, r));
    Build(plane, circle);
    ASSERT_EQ(status_, 0);
    const int32_t* pieces[2] = {out_.data(), Second()};
    for (int32_t h = 0; h < 2; ++h) {
      const int32_t* p = pieces[h];
      ASSERT_EQ(p[0], 1002) << h;
      EXPECT_EQ(f7test::LoopCount(p), 2 - h) << h;
      for (int32_t k = 1; k <= f7test::LoopCount(p); ++k) {
        int32_t n = 0;
        const float* segs = f7test::LoopSegments(p, k, &n);
        EXPECT_GT(n, 0) << h << " " << k;
        for (int32_t i = 0; i < n; ++i) {
          const float* seg = segs + 12 * i;
          for (const int32_t j : {0, 1, 4, 5, 8, 9, 10, 11}) {
            EXPECT_GE(seg[j], -1e-4f) << h << " " << k << " " << i << " " << j;
            EXPECT_LE(seg[j], 1 + 1e-4f) << h << " " << k << " " << i << " " << j;
          }
        }
      }
    }
    int32_t n = 0;
    const float* seg = f7test::LoopSegments(Second(), 1, &n);
    for (int32_t i = 0; i < n; ++i, seg += 12)
      EXPECT_NEAR(std::hypot(seg[0] - 0.5f, seg[4] - 0.5f), r / 1000, 1e-3f) << i;
  }
}

class HoleSplit : public f7test::TrimmedCutTest {};
TEST_F(HoleSplit, TheBuildingEntryGivesATrimmedInnerPieceAndStatusZero) {
  // Four members: the inner piece is tried as a sub-surface first, and the
  // trimmed surface built in its place ends the call with status 0.
  const Blob plane = f7test::UnitPlane().words;
  const Blob sides[4] = {f7test::Line({0.3f, 0.3f, 0}, {0.7f, 0.35f, 0}), f7test::Line({0.7f, 0.35f, 0}, {0.6f, 0.7f, 0}),
                         f7test::Line({0.6f, 0.7f, 0}, {0.35f, 0.6f, 0}), f7test::Line({0.35f, 0.6f, 0}, {0.3f, 0.3f, 0})};
  Blob composite = f7test::Composite({sides[0], sides[1], sides[2], sides[3]});
  std::vector<float> work(100000, 0);
  Blob out(100000, 0);
  const int32_t cu = 0, cv = 0, kind = 0, flags[2] = {0, 0};
  const float tol = 1e-4f;
  int32_t status = 0;
  Blob surface = plane;
  TRIMSRF_SQUARE_HOLE_SPLIT_2(composite.data(), surface.data(), &cu, &cv, &kind, flags, &tol, work.data(), out.data(),
                              &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out[0], 1002);
  const int32_t* inner = out.data() + out[1];
  ASSERT_EQ(inner[0], 1002);
  EXPECT_EQ(inner[inner[5] - 1], 1);

  // The writing entry stores the inner piece as the sub-surface.
  int32_t ids[2] = {0, 0}, options[4] = {0, 0, 1, 0}, stored = -1;
  status = 0;
  TRIMSRF_SQUARE_HOLE_SPLIT(ids, options, composite.data(), surface.data(), &cu, &cv, &kind, flags, &tol, work.data(),
                            &stored, out.data(), &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(stored, 2);
  EXPECT_NE(Stored(ids[1])[0], 1002);
}

class SeamSplit : public f7test::TrimmedCutTest {};
TEST_F(SeamSplit, AnImageWithNoneOrThreeRunsEndingOnTheSeamStoresNothing) {
  const Blob cylinder = f7test::ClosedCylinder().words;
  struct Case {
    const char* what;
    std::vector<float> segs;
    std::vector<int32_t> runs;
  } cases[] = {
      {"no run ends on the seam", f7test::Polyline({0.2f, 0, 0.4f, 0.5f, 0.6f, 1}), {2}},
      {"three runs end on the seam",
       [] {
         auto s = f7test::Polyline({0.5f, 0, 1, 0.2f});
         auto t = f7test::Polyline({0, 0.2f, 1, 0.5f});
         auto u = f7test::Polyline({0, 0.5f, 1, 0.8f});
         s.insert(s.end(), t.begin(), t.end());
         s.insert(s.end(), u.begin(), u.end());
         return s;
       }(),
       {1, 1, 1}},
      {"only the last run ends on the seam", f7test::Polyline({0.5f, 0, 0.7f, 0.5f, 1, 0.8f}), {2}},
  };
  for (Case& c : cases) {
    Blob surface = cylinder;
    std::vector<float> segs = c.segs, scratch(c.segs.size());
    segs.resize(segs.size() + 12 * 50, 0);
    Blob out(20000, 0);
    int32_t ids[3] = {0, 0, 0}, options[4] = {0, 0, 0, 0}, stored = -1, status = -1;
    const int32_t a = 4, b = 2, nseg = static_cast<int32_t>(c.segs.size() / 12);
    const int32_t nrun = static_cast<int32_t>(c.runs.size()), orientation = 0, cu = 1, cv = 0;
    const float tol = 0.005f;
    TRIMSRF_SEAM_SPLIT(ids, options, surface.data(), &tol, &a, &b, &nseg, &nrun, c.runs.data(), &orientation, &cu,
                       &cv, segs.data(), scratch.data(), &stored, out.data(), &status);
    EXPECT_EQ(status, 1) << c.what;
    EXPECT_EQ(stored, 0) << c.what;
    EXPECT_EQ(out[0], 0) << c.what;
  }
}

TEST_F(SeamSplit, AnImageJumpingAcrossTheSeamGivesThreeStoredPieces) {
  // From the side v = 0 to the seam at u = 1, on from u = 0 to the side v = 1.
  Blob surface = f7test::ClosedCylinder().words;
  std::vector<float> segs = f7test::Polyline({0.5f, 0, 1, 0.5f});
  const std::vector<float> on = f7test::Polyline({0, 0.5f, 0.5f, 1});
  segs.insert(segs.end(), on.begin(), on.end());
  std::vector<float> scratch(segs.size());
  segs.resize(segs.size() + 12 * 50, 0);
  std::vector<int32_t> runs = {1, 1};
  Blob out(20000, 0);
  int32_t ids[3] = {0, 0, 0}, options[4] = {0, 0, 1, 0}, stored = -1, status = -1;
  const int32_t a = 4, b = 2, nseg = 2, nrun = 2, orientation = 0, cu = 1, cv = 0;
  const float tol = 0.005f;
  TRIMSRF_SEAM_SPLIT(ids, options, surface.data(), &tol, &a, &b, &nseg, &nrun, runs.data(), &orientation, &cu, &cv,
                     segs.data(), scratch.data(), &stored, out.data(), &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(stored, 3);
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_NE(ids[1], ids[2]);
  EXPECT_NE(ids[0], ids[2]);
  for (int k = 0; k < 3; ++k) {
    ASSERT_NE(ids[k], 0) << k;
    const Blob piece = Stored(ids[k]);
    // The piece between the runs walks both sides; each corner piece one.
    EXPECT_EQ(piece[0], 1002) << k;
    EXPECT_EQ(f7test::LoopCount(piece.data()), 1) << k;
    EXPECT_EQ(f7test::OuterEdgeCount(piece.data()), k == 0 ? 6 : 3) << k;
  }
}

TEST(RunsChain, RunsAreChainedFromTheSide) {
  // Three runs of a closed image out of order, the middle one backwards.
  const auto r1 = f7test::Polyline({0.5f, 0.5f, 1, 0.5f});
  const auto r2 = f7test::Polyline({0.5f, 0.5f, 0.25f, 0.6f, 0, 0.5f});
  std::vector<float> segs = r1;
  segs.insert(segs.end(), r2.begin(), r2.end());
  std::vector<int32_t> runs = {1, 2};
  const int32_t nseg = 3, nrun = 2, cu = 1;
  int32_t status = -1;
  TRIMSRF_RUNS_CHAIN(&nseg, &nrun, &cu, nullptr, segs.data(), runs.data(), &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(runs, (std::vector<int32_t>{2, 1}));
  // The second run reversed comes first, starting on u = 0.
  EXPECT_EQ(segs[0], 0.0f);
  EXPECT_EQ(segs[12 + 1], 0.5f);
  EXPECT_EQ(segs[24 + 1], 1.0f);

  std::vector<float> off = f7test::Polyline({0.2f, 0.5f, 0.8f, 0.5f});
  std::vector<int32_t> one = {1};
  const int32_t n1 = 1;
  TRIMSRF_RUNS_CHAIN(&n1, &n1, &cu, nullptr, off.data(), one.data(), &status);
  EXPECT_EQ(status, 2);
  std::vector<float> gap = f7test::Polyline({0, 0.5f, 0.4f, 0.5f});
  const auto far = f7test::Polyline({0.6f, 0.5f, 1, 0.5f});
  gap.insert(gap.end(), far.begin(), far.end());
  std::vector<int32_t> two = {1, 1};
  const int32_t n2 = 2;
  TRIMSRF_RUNS_CHAIN(&n2, &n2, &cu, nullptr, gap.data(), two.data(), &status);
  EXPECT_EQ(status, 3);
}

} // namespace
