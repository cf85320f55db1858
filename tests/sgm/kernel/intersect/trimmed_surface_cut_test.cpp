// A trimmed surface cut along a curve into two stored surfaces: straight
// cuts, a corner cut, old holes, a closed curve inside, and failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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
using f7test::PolygonLoop;

float Real(const int32_t* b, int32_t w) { return std::bit_cast<float>(b[w]); }
using f7test::LoopCount;
using f7test::LoopSegments;
using f7test::OuterEdgeCount;

class TrimmedSurfaceCut : public f7test::TrimmedCutTest {
 protected:
  Blob out_ = Blob(200000, 0);
  int32_t ids_[2] = {0, 0}, options_[4] = {0, 0, 1, 0}, stored_ = -1, status_ = -1;
  void Write(GeometryBlob& face, Blob& curve, float tol = 0.005f) {
    TRIMSRF_CUT(ids_, face.words.data(), curve.data(), &tol, options_, &stored_, out_.data(), &status_);
  }
  void Build(GeometryBlob& face, Blob& curve, float tol = 0.005f) {
    TRIMSRF_CUT_2(face.words.data(), curve.data(), &tol, out_.data(), &status_);
  }
  const int32_t* Second() const { return out_.data() + out_[1]; }
};

TEST_F(TrimmedSurfaceCut, AStraightCutGivesTwoSubSurfaces) {
  // The face's orientation word is 0 during the cut and comes back.
  GeometryBlob face = f7test::PlaneFace().Orientation(1);
  Blob line = f7test::Line({0.5f, -0.5f, 0}, {0.5f, 1.5f, 0});
  Build(face, line);
  ASSERT_EQ(status_, 0);
  const int32_t* pieces[2] = {out_.data(), Second()};
  float lo[2], hi[2];
  for (int h = 0; h < 2; ++h) {
    EXPECT_EQ(pieces[h][0], 1013) << h;
    lo[h] = Real(pieces[h], 18);
    hi[h] = Real(pieces[h], 19);
  }
  EXPECT_NEAR(std::min(lo[0], lo[1]), 0, 1e-3f);
  EXPECT_NEAR(std::max(hi[0], hi[1]), 1, 1e-3f);
  EXPECT_NEAR(std::max(lo[0], lo[1]), 0.5f, 1e-3f);
  EXPECT_NEAR(std::min(hi[0], hi[1]), 0.5f, 1e-3f);
  EXPECT_EQ(face.words[4], 1);

  Blob again = f7test::Line({0.5f, -0.5f, 0}, {0.5f, 1.5f, 0});
  Write(face, again);
  ASSERT_EQ(status_, 0);
  EXPECT_EQ(stored_, 2);
  EXPECT_EQ(Stored(ids_[0])[0], 1013);
  EXPECT_EQ(Stored(ids_[1])[0], 1013);
  EXPECT_EQ(face.words[4], 1);
}

TEST_F(TrimmedSurfaceCut, ACornerCutGivesAThreeSidedPieceAndAFiveEdgedOne) {
  GeometryBlob face = f7test::PlaneFace();
  Blob line = f7test::Line({0.25f, -0.25f, 0}, {1.25f, 0.75f, 0});
  Build(face, line);
  ASSERT_EQ(status_, 0);
  const int32_t* pieces[2] = {out_.data(), Second()};
  int32_t trimmed = 0;
  for (const int32_t* p : pieces) {
    if (p[0] != 1002) continue;
    ++trimmed;
    EXPECT_EQ(OuterEdgeCount(p), 5);
  }
  EXPECT_EQ(trimmed, 1);
}

TEST_F(TrimmedSurfaceCut, AThreeSidedPieceWhoseSubSurfaceFailsIsTrimmedWithThreeEdges) {
  // Each pass refuses one more word-pool request further on; a cut that
  // still succeeds gives the corner as a sub-surface or, when its
  // sub-surface could not be built, as a trimmed surface of its three
  // edges (no point edge left), beside the five-edged piece.
  bool trimmedCorner = false;
  for (int32_t granted = 0; granted < 500; ++granted) {
    GeometryBlob face = f7test::PlaneFace();
    Blob line = f7test::Line({0.25f, -0.25f, 0}, {1.25f, 0.75f, 0});
    MemWordPoolRefuseAfter(granted, 1);
    Build(face, line);
    const bool refused = MemWordPoolRefusalsLeft() == 0;
    MemWordPoolRefuseNext(0);
    if (!refused) break;
    if (status_ != 0) continue;
    int32_t five = 0, corner = 0;
    const int32_t* pieces[2] = {out_.data(), Second()};
    for (const int32_t* p : pieces) {
      if (p[0] != 1002) {
        ++corner;
      } else if (OuterEdgeCount(p) == 5) {
        ++five;
      } else {
        EXPECT_EQ(OuterEdgeCount(p), 3) << granted;
        ++corner;
        trimmedCorner = true;
      }
    }
    EXPECT_EQ(five, 1) << granted;
    EXPECT_EQ(corner, 1) << granted;
  }
  EXPECT_TRUE(trimmedCorner);
}

TEST_F(TrimmedSurfaceCut, AHoleGoesWithThePieceHoldingIt) {
  GeometryBlob face = f7test::PlaneFace({PolygonLoop({0.1f, 0.4f, 0.1f, 0.6f, 0.3f, 0.6f, 0.3f, 0.4f})});
  Blob line = f7test::Line({0.5f, -0.5f, 0}, {0.5f, 1.5f, 0});
  Write(face, line);
  ASSERT_EQ(status_, 0);
  EXPECT_EQ(stored_, 2);
  const Blob a = Stored(ids_[0]), b = Stored(ids_[1]);
  const Blob& holed = a[0] == 1002 ? a : b;
  const Blob& plain = a[0] == 1002 ? b : a;
  ASSERT_EQ(holed[0], 1002);
  EXPECT_EQ(LoopCount(holed.data()), 2);
  EXPECT_NE(plain[0], 1002);
}

// The box of a 1002 piece's loops: umin, umax, vmin, vmax.
std::array<float, 4> LoopBox(const int32_t* p) {
  const int32_t t = p[5] - 1;
  return {Real(p, t + 2), Real(p, t + 3), Real(p, t + 4), Real(p, t + 5)};
}

// The two stored pieces of a cut along u = 0.5 are trimmed surfaces of one
// loop with the given outer edge count, one on either side of the cut.
void ExpectHalves(const Blob& a, const Blob& b, int32_t edges) {
  const Blob* halves[2] = {&a, &b};
  float lo = 1, hi = 0;
  for (const Blob* h : halves) {
    ASSERT_EQ((*h)[0], 1002);
    EXPECT_EQ(LoopCount(h->data()), 1);
    EXPECT_EQ(OuterEdgeCount(h->data()), edges);
    const std::array<float, 4> box = LoopBox(h->data());
    lo = std::min(lo, box[1]);
    hi = std::max(hi, box[0]);
  }
  EXPECT_NEAR(lo, 0.5f, 1e-3f);
  EXPECT_NEAR(hi, 0.5f, 1e-3f);
}

TEST_F(TrimmedSurfaceCut, ACutThroughAHoleTakesEachHalfOfItIntoAPiece) {
  // Each piece: the two runs, the hole's three sides on its side of the cut
  // and the outer loop's three; a composite whose members meet inside the
  // face gives the runs, the outer three and no more.
  const auto hole = PolygonLoop({0.4f, 0.4f, 0.4f, 0.6f, 0.6f, 0.6f, 0.6f, 0.4f});
  struct Case {
    const char* name;
    bool holed;
    Blob curve;
    int32_t edges;
  };
  const Case cases[] = {
      {"composite into and out of the hole", true,
       f7test::Composite({f7test::Line({0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}), f7test::Line({0.5f, 0.5f, 0}, {0.5f, 1.5f, 0})}),
       8},
      {"line across the hole", true, f7test::Line({0.5f, -0.5f, 0}, {0.5f, 1.5f, 0}), 8},
      {"composite meeting inside the face", false,
       f7test::Composite({f7test::Line({0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}), f7test::Line({0.5f, 0.5f, 0}, {0.5f, 1.5f, 0})}),
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GeometryBlob face = c.holed ? f7test::PlaneFace({hole}) : f7test::PlaneFace();
    Blob curve = c.curve;
    Write(face, curve);
    ASSERT_EQ(status_, 0);
    EXPECT_EQ(stored_, 2);
    ExpectHalves(Stored(ids_[0]), Stored(ids_[1]), c.edges);
    ids_[0] = ids_[1] = 0;
  }
}

// The u in the middle of a piece: of its loop box when trimmed, else of
// its u range (a sub-surface of the unit plane).
float MiddleU(const int32_t* p) {
  if (p[0] != 1002) return 0.5f * (Real(p, 18) + Real(p, 19));
  const std::array<float, 4> box = LoopBox(p);
  return 0.5f * (box[0] + box[1]);
}

// The start (u, v) of the first segment of loop k of a 1002 blob.
std::array<float, 2> LoopStart(const int32_t* p, int32_t k) {
  int32_t n = 0;
  const float* seg = LoopSegments(p, k, &n);
  return {seg[0], seg[4]};
}

TEST_F(TrimmedSurfaceCut, EachHoleGoesWithThePieceHoldingItsFirstPoint) {
  // A line along u = 0.5; holes left or right of it, first corner first.
  const auto left = PolygonLoop({0.1f, 0.4f, 0.1f, 0.6f, 0.3f, 0.6f, 0.3f, 0.4f});
  const auto right = PolygonLoop({0.7f, 0.2f, 0.7f, 0.3f, 0.9f, 0.3f, 0.9f, 0.2f});
  struct Case {
    const char* name;
    std::vector<std::vector<float>> holes;
  };
  const Case cases[] = {{"left", {left}}, {"right", {right}}, {"both", {left, right}}, {"both, right first", {right, left}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GeometryBlob face = f7test::PlaneFace(c.holes);
    Blob line = f7test::Line({0.5f, -0.5f, 0}, {0.5f, 1.5f, 0});
    Write(face, line);
    ASSERT_EQ(status_, 0);
    ASSERT_EQ(stored_, 2);
    for (int32_t h = 0; h < 2; ++h) {
      const Blob piece = Stored(ids_[h]);
      const bool onLeft = MiddleU(piece.data()) < 0.5f;
      std::vector<std::array<float, 2>> held;
      for (const auto& hole : c.holes)
        if ((hole[0] < 0.5f) == onLeft) held.push_back({hole[0], hole[4]});
      if (held.empty()) {
        EXPECT_NE(piece[0], 1002) << h;
        continue;
      }
      ASSERT_EQ(piece[0], 1002) << h;
      ASSERT_EQ(LoopCount(piece.data()), 1 + static_cast<int32_t>(held.size())) << h;
      for (size_t k = 0; k < held.size(); ++k) {
        const std::array<float, 2> start = LoopStart(piece.data(), static_cast<int32_t>(k) + 2);
        EXPECT_FLOAT_EQ(start[0], held[k][0]) << h << " " << k;
        EXPECT_FLOAT_EQ(start[1], held[k][1]) << h << " " << k;
      }
    }
    ids_[0] = ids_[1] = 0;
  }
}

TEST_F(TrimmedSurfaceCut, ARunEndWithinAThousandthOfAHoleIsOnItAndFartherIsInterior) {
  // A face over the lower half of the unit plane, its own square mapped
  // onto v in [0, 0.5], so that 0.0004 of the plane is 0.0008 of the face's
  // square and 0.0006 is 0.0012. The hole [0.4, 0.6] x [0.2, 0.3] lies
  // across a composite along u = 0.5 whose members stop short of it or run
  // into it (clipped at its sides). Ends on the hole are paired along it
  // (each piece takes three of its sides: eight edges); interior ends are
  // never paired, so the closed loops run across the hole, which neither
  // piece holds: the cut fails rather than lose it. One end on the hole
  // whose partner is interior has none.
  struct Case {
    const char* name;
    float below, above;
    int32_t status, edges;
  };
  const Case cases[] = {
      {"into the hole", 0.25f, 0.25f, 0, 8},
      {"0.0008 short in the face's square", 0.2f - 0.0004f, 0.3f + 0.0004f, 0, 8},
      {"0.0012 short in the face's square", 0.2f - 0.0006f, 0.3f + 0.0006f, 1, 0},
      {"one end on the hole, the other 0.0012 short", 0.25f, 0.3f + 0.0006f, 1, 0},
  };
  const auto outer = PolygonLoop({0, 0, 1, 0, 1, 0.5f, 0, 0.5f});
  const auto hole = PolygonLoop({0.4f, 0.2f, 0.4f, 0.3f, 0.6f, 0.3f, 0.6f, 0.2f});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GeometryBlob face = f7test::TrimmedFace(f7test::UnitPlane(), {outer, hole}, 0, 0, 1, 0, 0.5f, true);
    Blob curve = f7test::Composite(
        {f7test::Line({0.5f, -0.5f, 0}, {0.5f, c.below, 0}), f7test::Line({0.5f, c.above, 0}, {0.5f, 1.5f, 0})});
    Write(face, curve);
    ASSERT_EQ(status_, c.status);
    if (c.status != 0) {
      EXPECT_EQ(stored_, 0);
      continue;
    }
    EXPECT_EQ(stored_, 2);
    ExpectHalves(Stored(ids_[0]), Stored(ids_[1]), c.edges);
    ids_[0] = ids_[1] = 0;
  }
}

TEST_F(TrimmedSurfaceCut, ARefusedWorkBlockFailsTheCutOrLeavesEveryHoleInPlace) {
  // Each pass refuses one more word-pool request further on, the scratch of
  // the builder's loop turns and of the holes' inside test among them: the
  // cut fails, or gives pieces whose loops all run the right way with every
  // hole the cut does not reach in one of them.
  const auto hole = PolygonLoop({0.4f, 0.4f, 0.4f, 0.6f, 0.6f, 0.6f, 0.6f, 0.4f});
  const auto beside = PolygonLoop({0.1f, 0.4f, 0.1f, 0.6f, 0.3f, 0.6f, 0.3f, 0.4f});
  struct Case {
    const char* name;
    std::vector<float> hole;
    Blob curve;
    int32_t loops; // over both pieces
  };
  const Case cases[] = {
      {"composite through the hole", hole,
       f7test::Composite({f7test::Line({0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}), f7test::Line({0.5f, 0.5f, 0}, {0.5f, 1.5f, 0})}),
       2},
      {"line beside the hole", beside, f7test::Line({0.5f, -0.5f, 0}, {0.5f, 1.5f, 0}), 3},
  };
  const auto loops = [](const int32_t* p) { return p[0] == 1002 ? LoopCount(p) : 1; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GeometryBlob face;
    Blob curve;
    const auto fresh = [&] {
      face = f7test::PlaneFace({c.hole});
      curve = c.curve;
      std::fill(out_.begin(), out_.end(), 0);
    };
    const auto cut = [&] { Build(face, curve); };
    const int32_t failed = f7test::SweepWordPoolRefusals(status_, fresh, cut, [&](int32_t granted) {
      EXPECT_TRUE(f7test::LoopsOriented(out_.data())) << granted;
      EXPECT_TRUE(f7test::LoopsOriented(Second())) << granted;
      EXPECT_EQ(loops(out_.data()) + loops(Second()), c.loops) << granted;
    });
    EXPECT_GT(failed, 0);
  }
}

TEST_F(TrimmedSurfaceCut, AClosedCurveInsideCutsAHole) {
  GeometryBlob face = f7test::PlaneFace();
  Blob circle = f7test::Circle({0.5f, 0.5f, 0}, 0.2f);
  Write(face, circle);
  ASSERT_EQ(status_, 0);
  EXPECT_EQ(stored_, 2);
  EXPECT_EQ(LoopCount(Stored(ids_[0]).data()), 2);
  EXPECT_EQ(LoopCount(Stored(ids_[1]).data()), 1);
}

TEST_F(TrimmedSurfaceCut, FailuresStoreNothing) {
  GeometryBlob plane = f7test::UnitPlane();
  Blob line = f7test::Line({0.5f, -0.5f, 0}, {0.5f, 1.5f, 0});
  Write(plane, line);
  EXPECT_EQ(status_, 1);
  EXPECT_EQ(stored_, 0);
  // From the outer loop into a hole: one crossing of the outer loop.
  GeometryBlob face = f7test::PlaneFace({PolygonLoop({0.4f, 0.4f, 0.4f, 0.6f, 0.6f, 0.6f, 0.6f, 0.4f})});
  Blob into = f7test::Line({0.5f, -0.5f, 0}, {0.5f, 0.5f, 0});
  Write(face, into);
  EXPECT_EQ(status_, 1);
  EXPECT_EQ(stored_, 0);
}

TEST_F(TrimmedSurfaceCut, ARunEndAloneOnAHoleHasNoPartner) {
  // Two members: up from the outer loop to the hole's bottom, then from a
  // point off every loop up through the outer loop. The end on the hole is
  // the only free end on its loop.
  GeometryBlob face = f7test::PlaneFace({PolygonLoop({0.4f, 0.4f, 0.4f, 0.6f, 0.6f, 0.6f, 0.6f, 0.4f})});
  Blob curve = f7test::Composite(
      {f7test::Line({0.5f, -0.5f, 0}, {0.5f, 0.4f, 0}), f7test::Line({0.8f, 0.45f, 0}, {0.8f, 1.5f, 0})});
  Write(face, curve);
  EXPECT_EQ(status_, 1);
  EXPECT_EQ(stored_, 0);
}

// The point of a blob at (u, v) of its own square.
std::array<float, 3> PointAt(const int32_t* b, float u, float v) {
  float r[24] = {};
  const int32_t level = 0;
  int32_t st = -1;
  SgmEvalSurfaceFloat(b, &u, &v, &level, r, &st);
  EXPECT_EQ(st, 0);
  return {r[0], r[1], r[2]};
}

// The smallest and largest u and v of the segment ends of loop k of a
// 1002 blob.
std::array<float, 4> LoopSpan(const int32_t* p, int32_t k) {
  int32_t n = 0;
  const float* segs = LoopSegments(p, k, &n);
  std::array<float, 4> span = {1e9f, -1e9f, 1e9f, -1e9f};
  for (int32_t i = 0; i < n; ++i) {
    const float* seg = segs + 12 * i;
    for (const int32_t e : {0, 1}) {
      span[0] = std::min(span[0], seg[e]);
      span[1] = std::max(span[1], seg[e]);
      span[2] = std::min(span[2], seg[4 + e]);
      span[3] = std::max(span[3], seg[4 + e]);
    }
  }
  return span;
}

// Every segment end of loop k of a 1002 blob at r from (0.5, 0.5).
void ExpectOnCircle(const int32_t* p, int32_t k, float r) {
  int32_t n = 0;
  const float* segs = LoopSegments(p, k, &n);
  ASSERT_GT(n, 0);
  for (int32_t i = 0; i < n; ++i) {
    const float* seg = segs + 12 * i;
    for (const int32_t e : {0, 1}) EXPECT_NEAR(std::hypot(seg[e] - 0.5f, seg[4 + e] - 0.5f), r, 1e-3f) << i << " " << e;
  }
}

// The box in the parent's square of a piece: its loop box when trimmed,
// else its ranges (a sub-surface of a parent whose own ranges are [0, 1]).
std::array<float, 4> PieceBox(const int32_t* p) {
  if (p[0] == 1002) return LoopBox(p);
  return {Real(p, 18), Real(p, 19), Real(p, 20), Real(p, 21)};
}

TEST_F(TrimmedSurfaceCut, AClosedCurveOnACylinderFaceCutsAHoleAndItsInside) {
  // The curve on the cylinder as the face places it: the hole and the
  // inside lie under the curve, and the inside where the face lies.
  struct Case {
    const char* name;
    float dx;
  };
  const Case cases[] = {{"in place", 0}, {"moved by 10 in x", 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GeometryBlob face = f7test::CylinderFace();
    GeometryBlob parent = f7test::ClosedCylinder();
    if (c.dx != 0) {
      face.Placement({1, 0, 0, c.dx, 0, 1, 0, 0, 0, 0, 1, 0});
      parent.Placement({1, 0, 0, c.dx, 0, 1, 0, 0, 0, 0, 1, 0});
    }
    Blob loop = f7test::OnSurface(PolygonLoop({0.3f, 0.3f, 0.3f, 0.6f, 0.6f, 0.6f, 0.6f, 0.3f}), parent.words);
    Build(face, loop);
    ASSERT_EQ(status_, 0);
    ASSERT_EQ(out_[0], 1002);
    ASSERT_EQ(LoopCount(out_.data()), 2);
    const std::array<float, 4> hole = LoopSpan(out_.data(), 2);
    for (int32_t i = 0; i < 4; ++i) EXPECT_NEAR(hole[i], i % 2 == 0 ? 0.3f : 0.6f, 2e-3f) << i;
    ASSERT_EQ(Second()[0], 1002);
    const std::array<float, 4> inside = LoopSpan(Second(), 1);
    for (int32_t i = 0; i < 4; ++i) EXPECT_NEAR(inside[i], i % 2 == 0 ? 0.3f : 0.6f, 2e-3f) << i;
    // The inside's middle over the middle of its loop box on the parent as
    // the face places it.
    const std::array<float, 4> box = PieceBox(Second());
    const std::array<float, 3> middle = PointAt(Second(), 0.5f, 0.5f);
    const std::array<float, 3> under = PointAt(parent.data(), 0.5f * (box[0] + box[1]), 0.5f * (box[2] + box[3]));
    for (int32_t i = 0; i < 3; ++i) EXPECT_NEAR(middle[i], under[i], 1e-3f) << i;
  }
}

TEST_F(TrimmedSurfaceCut, APlacedFaceIsCutWhereItLiesAndStaysAsItWas) {
  // The unit plane's face moved by 10 in x, cut by curves where it lies:
  // each stored piece's middle lies over its box in the parent, moved with
  // the face; an inside piece spans its circle; the caller's face is input
  // only.
  const auto far = PolygonLoop({0.05f, 0.05f, 0.05f, 0.15f, 0.15f, 0.15f, 0.15f, 0.05f});
  const auto hole = PolygonLoop({0.4f, 0.4f, 0.4f, 0.6f, 0.6f, 0.6f, 0.6f, 0.4f});
  struct Case {
    const char* name;
    std::vector<std::vector<float>> holes;
    Blob curve;
    float radius; // of the inside piece, 0 for none
    int32_t loops; // over both pieces
  };
  const Case cases[] = {
      {"circle in a face of one loop", {}, f7test::Circle({10.5f, 0.5f, 0}, 0.2f), 0.2f, 3},
      {"circle in a face with a hole", {far}, f7test::Circle({10.5f, 0.5f, 0}, 0.25f), 0.25f, 4},
      {"line across a hole", {hole}, f7test::Line({10.5f, -0.5f, 0}, {10.5f, 1.5f, 0}), 0, 2},
  };
  const auto loops = [](const int32_t* p) { return p[0] == 1002 ? LoopCount(p) : 1; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GeometryBlob face = f7test::PlaneFace(c.holes);
    face.Placement({1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0});
    const Blob before = face.words;
    Blob curve = c.curve;
    Write(face, curve);
    ASSERT_EQ(status_, 0);
    ASSERT_EQ(stored_, 2);
    // Input only, but for the area the cut caches in it.
    Blob after = face.words;
    after[26] = before[26];
    EXPECT_EQ(after, before);
    int32_t total = 0;
    for (int32_t h = 0; h < 2; ++h) {
      const Blob piece = Stored(ids_[h]);
      total += loops(piece.data());
      const std::array<float, 4> box = PieceBox(piece.data());
      const std::array<float, 3> middle = PointAt(piece.data(), 0.5f, 0.5f);
      EXPECT_NEAR(middle[0], 10 + 0.5f * (box[0] + box[1]), 2e-3f) << h;
      EXPECT_NEAR(middle[1], 0.5f * (box[2] + box[3]), 2e-3f) << h;
      EXPECT_NEAR(middle[2], 0, 1e-4f) << h;
      if (h == 1 && c.radius > 0) {
        ASSERT_EQ(piece[0], 1002);
        ExpectOnCircle(piece.data(), 1, c.radius);
      }
    }
    EXPECT_EQ(total, c.loops);
    ids_[0] = ids_[1] = 0;
  }
}

TEST_F(TrimmedSurfaceCut, AHoleBesideWhereCompositeMembersMeetGoesWithThePieceHoldingIt) {
  // A cut along u = 0.3, as one line or as two members meeting at
  // (0.3, 0.5), 0.1 from the hole [0.4, 0.6]^2: the hole stays with the
  // right-hand piece either way.
  const auto hole = PolygonLoop({0.4f, 0.4f, 0.4f, 0.6f, 0.6f, 0.6f, 0.6f, 0.4f});
  struct Case {
    const char* name;
    Blob curve;
  };
  const Case cases[] = {
      {"line", f7test::Line({0.3f, -0.5f, 0}, {0.3f, 1.5f, 0})},
      {"composite", f7test::Composite({f7test::Line({0.3f, -0.5f, 0}, {0.3f, 0.5f, 0}),
                                       f7test::Line({0.3f, 0.5f, 0}, {0.3f, 1.5f, 0})})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GeometryBlob face = f7test::PlaneFace({hole});
    Blob curve = c.curve;
    Write(face, curve);
    ASSERT_EQ(status_, 0);
    ASSERT_EQ(stored_, 2);
    int32_t holed = 0;
    for (int32_t h = 0; h < 2; ++h) {
      const Blob piece = Stored(ids_[h]);
      if (MiddleU(piece.data()) < 0.3f) {
        EXPECT_TRUE(piece[0] != 1002 || LoopCount(piece.data()) == 1) << h;
        continue;
      }
      ASSERT_EQ(piece[0], 1002) << h;
      ASSERT_EQ(LoopCount(piece.data()), 2) << h;
      const std::array<float, 2> start = LoopStart(piece.data(), 2);
      EXPECT_FLOAT_EQ(start[0], 0.4f);
      EXPECT_FLOAT_EQ(start[1], 0.4f);
      ++holed;
    }
    EXPECT_EQ(holed, 1);
    ids_[0] = ids_[1] = 0;
  }
}

TEST_F(TrimmedSurfaceCut, AClosedCircleOnAThousandUnitFaceIsCut) {
  // The circle's ends differ by some 3e-5 from rounding; on a face of this
  // size the curve is closed all the same, with or without an old hole.
  const GeometryBlob plane = f7test::UnitPlane().Range(0, 0, 1000).Range(1, 0, 1000);
  const auto far = PolygonLoop({0.05f, 0.05f, 0.05f, 0.15f, 0.15f, 0.15f, 0.15f, 0.05f});
  for (const int32_t holes : {0, 1}) {
    SCOPED_TRACE(holes);
    std::vector<std::vector<float>> loops = {f7test::UnitSquare()};
    if (holes == 1) loops.push_back(far);
    GeometryBlob face = f7test::TrimmedFace(plane, loops, 0, 0, 1, 0, 1, true);
    Blob circle = f7test::Circle({500, 500, 0}, 200);
    Build(face, circle);
    ASSERT_EQ(status_, 0);
    ASSERT_EQ(out_[0], 1002);
    EXPECT_EQ(LoopCount(out_.data()), 2 + holes);
    ASSERT_EQ(Second()[0], 1002);
    ExpectOnCircle(Second(), 1, 0.2f);
  }
}

} // namespace
