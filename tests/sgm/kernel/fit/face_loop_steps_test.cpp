// The seam and period steps of the face trimming loops: the parameter box of
// a curve on a cylinder and a plane, whole-period moves of pieces on surfaces
// closed in one and in both directions, the period alignment of an inner
// loop and the flip of a seam piece.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/fit/face_surfaces.h"
#include "sgm/kernel/fit/fit_kernel.h"
#include "sgm/kernel/tess/tess_blobs.h"
#include "sgm/support/trim_loops.h"
#include "support/geometry_blobs.h"
#include "utilities/memory/word_pool.h"

namespace {

using f7test::AppendLine;
using f7test::FaceArc;
using f7test::FaceCylinder;
using f7test::FacePlane;
using f7test::GeometryBlob;
using f7test::SurfaceGrid;
constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;


// w is work space for the call. box starts at -7, outside the unit square, so an entry left
// unwritten would show.
std::vector<float> Range(GeometryBlob& srf, GeometryBlob& curve) {
  const SurfaceGrid g(srf);
  std::vector<float> w(1200, 0), box(4, -7);
  FACE_CURVE_UV_RANGE(srf.words.data(), &g.index, curve.words.data(), w.data(), box.data());
  return box;
}

TEST(FaceCurveUvRange, CurveOnceRoundTheSeamCoversTheWholeSquare) {
  GeometryBlob cyl = FaceCylinder();
  cyl.words[24] = 1;
  GeometryBlob circle = FaceArc(1.0f, 0, 0, 1, 0, kTwoPi);
  EXPECT_EQ(Range(cyl, circle), (std::vector<float>{0, 0, 1, 1}));
  EXPECT_EQ(cyl.words[24], 1);
}

// (u low, v low, u high, v high) of the curve's image, widened by a quarter
// of its extent each way and kept within the square.
TEST(FaceCurveUvRange, SmallCurveGetsItsBoxWidenedWithinTheSquare) {
  struct Case {
    const char* name;
    GeometryBlob srf, curve;
    float lo[2], hi[2];
  };
  // Angles 2.8 and 3.4 become u = 0.446 and 0.541. Heights 0.8 and 1.2 become v = 0.4 and 0.6, so
  // v = 1 stands for height 2.
  const float a0 = 2.8f, a1 = 3.4f;
  std::vector<Case> cases;
  cases.push_back({"cylinder", FaceCylinder(),
                   f7test::Segment({std::cos(a0), std::sin(a0), 0.8f}, {std::cos(a1), std::sin(a1), 1.2f}),
                   {a0 / kTwoPi, 0.4f},
                   {a1 / kTwoPi, 0.6f}});
  cases.push_back({"plane", FacePlane(), f7test::Segment({0.1f, 0.5f, 0}, {1.9f, 1.5f, 0}), {0.05f, 0.25f}, {0.95f, 0.75f}});
  for (Case& c : cases) {
    const std::vector<float> box = Range(c.srf, c.curve);
    // For the plane du = 0.9 and dv = 0.5: u widens to -0.175 .. 1.175 and is cut back to 0 .. 1,
    // while v becomes 0.125 .. 0.875.
    const float du = c.hi[0] - c.lo[0], dv = c.hi[1] - c.lo[1];
    EXPECT_NEAR(box[0], std::max(0.0f, c.lo[0] - du / 4), 2e-3) << c.name;
    EXPECT_NEAR(box[1], std::max(0.0f, c.lo[1] - dv / 4), 2e-3) << c.name;
    EXPECT_NEAR(box[2], std::min(1.0f, c.hi[0] + du / 4), 2e-3) << c.name;
    EXPECT_NEAR(box[3], std::min(1.0f, c.hi[1] + dv / 4), 2e-3) << c.name;
  }
}

// Pieces of straight segments, each piece given by its points (u, v).
struct Loop {
  std::vector<float> segs;
  std::vector<int32_t> table;
  int32_t loops = 1, pieces = 0;
  explicit Loop(const std::vector<std::vector<float>>& pieceList) {
    for (const auto& p : pieceList) {
      const std::vector<float> run = f7test::Polyline(p);
      segs.insert(segs.end(), run.begin(), run.end());
      // A segment takes 12 floats: start, end and two tangents for u, the same for v, then its box
      // as u low, u high, v low, v high. table holds the number of segments in each piece.
      table.push_back(int32_t(run.size() / 12));
    }
    pieces = int32_t(table.size());
  }
  const float* Seg(int32_t i) const { return &segs[12 * size_t(i - 1)]; }
  int32_t Count() const { return int32_t(segs.size() / 12); }
};

void ExpectPoints(const Loop& l, const std::vector<float>& starts) {
  // A wrong count ends just this helper; the calling test goes on.
  ASSERT_EQ(size_t(l.Count()), starts.size() / 2);
  for (int32_t i = 1; i <= l.Count(); ++i) {
    EXPECT_NEAR(l.Seg(i)[0], starts[2 * size_t(i - 1)], 1e-6) << i;
    EXPECT_NEAR(l.Seg(i)[4], starts[2 * size_t(i - 1) + 1], 1e-6) << i;
  }
}

void RunA(Loop& l, int32_t cu, int32_t cv, float* box) {
  const int32_t one = 1, g = 0;
  FACE_LOOP_SEGMENTS_A(&l.loops, &one, &l.pieces, l.table.data(), &cu, &cv, &g, &g, l.segs.data(), box);
}

TEST(FaceLoopSegmentsA, PieceBeyondTheSeamMovesUpOnePeriod) {
  // A band across u = 1 whose middle piece was mapped to the near side.
  Loop l({{0.8f, 0.2f, 1.0f, 0.2f}, {0.0f, 0.2f, 0.2f, 0.2f, 0.2f, 0.6f, 0.0f, 0.6f}, {1.0f, 0.6f, 0.8f, 0.6f, 0.8f, 0.2f}});
  float box[4];
  RunA(l, 1, 0, box);
  // Piece 2 starts at u = 0 where piece 1 ended at 1, so it moves up by 1 and then ends at 1,
  // where piece 3 starts. Its segment boxes move with it, and the loop's box may reach past 1.
  ExpectPoints(l, {0.8f, 0.2f, 1.0f, 0.2f, 1.2f, 0.2f, 1.2f, 0.6f, 1.0f, 0.6f, 0.8f, 0.6f});
  EXPECT_NEAR(l.Seg(2)[8], 1.0f, 1e-6);
  EXPECT_NEAR(l.Seg(2)[9], 1.2f, 1e-6);
  EXPECT_NEAR(box[0], 0.8f, 1e-6);
  EXPECT_NEAR(box[1], 1.2f, 1e-6);
}

TEST(FaceLoopSegmentsA, GapsAwayFromOnePeriodMoveNothing) {
  // Squared gaps of 0.25 and 1.21 between the pieces.
  Loop l({{0.2f, 0.2f, 0.7f, 0.2f}, {0.2f, 0.2f, 0.2f, 0.6f}, {0.2f, 0.6f, 0.2f, 0.2f}});
  const std::vector<float> before = l.segs;
  // This loop reaches u = 1.3, but its low end 0.1 lies in the square, so it is not brought down
  // as a whole either.
  Loop far({{0.1f, 0.2f, 0.2f, 0.2f}, {1.3f, 0.2f, 1.3f, 0.4f}});
  const std::vector<float> farBefore = far.segs;
  float box[4];
  RunA(l, 1, 0, box);
  RunA(far, 1, 0, box);
  EXPECT_EQ(l.segs, before);
  EXPECT_EQ(far.segs, farBefore);
}

TEST(FaceLoopSegmentsA, LoopAtTheTopOfThePeriodComesBackDown) {
  // A single piece leaves no gap between pieces to judge. The loop starts at u = 1.2, beyond the
  // square, and moves down by 1.
  Loop l({{1.2f, 0.2f, 1.6f, 0.2f, 1.6f, 0.5f, 1.2f, 0.2f}});
  float box[4];
  RunA(l, 1, 0, box);
  ExpectPoints(l, {0.2f, 0.2f, 0.6f, 0.2f, 0.6f, 0.5f});
  EXPECT_NEAR(box[0], 0.2f, 1e-6);
  EXPECT_NEAR(box[1], 0.6f, 1e-6);
}

// On a torus the later piece follows a jump of a whole period; any other
// jump leaves the pieces where they are and only the loop as a whole moves
// back into the square.
TEST(FaceLoopSegmentsB, OnlyWholePeriodJumpsMovePieces) {
  struct Case {
    std::vector<std::vector<float>> pieces;
    std::vector<float> starts, box;
  };
  // Case 1 jumps from u = 1 to 0, so piece 2 moves up to 1 .. 1.3. Case 2 jumps by -0.5, which
  // leaves the pieces as they lie, but the low end at 1 brings the whole loop down by 1. Case 3
  // jumps from 0.4 to 1.4, so piece 2 moves down to 0.4 .. 0.6. Case 4 jumps by 0.3 and nothing
  // moves.
  const Case cases[] = {
      {{{0.6f, 0.5f, 1.0f, 0.5f}, {0.0f, 0.5f, 0.3f, 0.5f}}, {0.6f, 0.5f, 1.0f, 0.5f}, {0.6f, 1.3f, 0.5f, 0.5f}},
      {{{1.0f, 0.5f, 1.5f, 0.5f}, {1.0f, 0.7f, 1.2f, 0.7f}}, {0.0f, 0.5f, 0.0f, 0.7f}, {0.0f, 0.5f, 0.5f, 0.7f}},
      {{{0.0f, 0.5f, 0.4f, 0.5f}, {1.4f, 0.5f, 1.6f, 0.5f}}, {0.0f, 0.5f, 0.4f, 0.5f}, {0.0f, 0.6f, 0.5f, 0.5f}},
      {{{0.2f, 0.5f, 0.4f, 0.5f}, {0.7f, 0.5f, 0.9f, 0.5f}}, {0.2f, 0.5f, 0.7f, 0.5f}, {0.2f, 0.9f, 0.5f, 0.5f}},
  };
  for (const Case& c : cases) {
    Loop l(c.pieces);
    const int32_t one = 1;
    float box[4];
    FACE_LOOP_SEGMENTS_B(&l.loops, &one, &l.pieces, l.table.data(), l.segs.data(), box);
    ExpectPoints(l, c.starts);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(box[k], c.box[k], 1e-6) << k;
  }
}

TEST(FaceLoopPeriodAlign, InnerLoopBesideTheOuterBoxMovesOnePeriod) {
  struct Case {
    float u0, u1, lo;
    int32_t cu;
    float expect0, expect1, boxLo, boxHi;
  };
  // The outer loop spans u 0.3 .. 1.2. The first inner loop lies below it at 0.1 .. 0.2 and moves
  // up by 1; the second lies above at 1.25 .. 1.3 and moves down. The third is already inside, and
  // the fourth stays because cu = 0. After a move the segment's box covers the old and the new
  // place, such as 0.1 .. 1.2.
  const float outer[4] = {0.3f, 1.2f, 0, 1};
  for (const Case& c : {Case{0.1f, 0.2f, 0.1f, 1, 1.1f, 1.2f, 0.1f, 1.2f},
                        Case{1.25f, 1.3f, 1.25f, 1, 0.25f, 0.3f, 0.25f, 1.3f},
                        Case{0.5f, 0.6f, 0.5f, 1, 0.5f, 0.6f, 0.5f, 0.6f},
                        Case{0.1f, 0.2f, 0.1f, 0, 0.1f, 0.2f, 0.1f, 0.2f}}) {
    std::vector<float> segs;
    AppendLine(segs, c.u0, 0.4f, c.u1, 0.6f);
    const float loopBox[4] = {c.lo, c.u1, 0.4f, 0.6f};
    const int32_t n = 1, cv = 0;
    FACE_LOOP_PERIOD_ALIGN(loopBox, outer, &n, segs.data(), &c.cu, &cv);
    EXPECT_NEAR(segs[0], c.expect0, 1e-6) << c.u0;
    EXPECT_NEAR(segs[1], c.expect1, 1e-6) << c.u0;
    EXPECT_NEAR(segs[8], c.boxLo, 1e-6) << c.u0;
    EXPECT_NEAR(segs[9], c.boxHi, 1e-6) << c.u0;
    EXPECT_EQ(segs[4], 0.4f);
  }
}

// Loop 1 of three pieces on a cylinder; the seam piece on u = 0 is piece m.
struct SeamLoop {
  // Both orders describe the same closed loop. The piece before the seam piece ends at u = 1 while
  // the seam piece lies on u = 0; with the seam piece first, that neighbour is the last piece of
  // the list.
  Loop loop;
  explicit SeamLoop(bool seamFirst)
      : loop(seamFirst ? std::vector<std::vector<float>>{{0.0f, 0.2f, 0.0f, 0.6f},
                                                         {1.0f, 0.6f, 0.6f, 0.6f, 0.6f, 0.2f},
                                                         {0.6f, 0.2f, 1.0f, 0.2f}}
                       : std::vector<std::vector<float>>{{0.6f, 0.2f, 1.0f, 0.2f},
                                                         {0.0f, 0.2f, 0.0f, 0.6f},
                                                         {1.0f, 0.6f, 0.6f, 0.6f, 0.6f, 0.2f}}) {}
  // p2 is a point of loop 2 at u = pointU and height 0.8. box goes in as the box of loop 1 and is
  // updated when the piece moves.
  void Flip(GeometryBlob& cyl, float pointU, int32_t m, float* box) {
    const float a = pointU * kTwoPi;
    const float p2[3] = {std::cos(a), std::sin(a), 0.8f};
    const SurfaceGrid g(cyl);
    const int32_t cu = 1, cv = 0, total = loop.Count();
    FACE_LOOP_SEAM_FLIP(&loop.loops, cyl.words.data(), p2, &g.index, &cu, &cv, box, &loop.pieces, &m, &total,
                        loop.table.data(), loop.segs.data());
  }
};

TEST(FaceLoopSeamFlip, SeamPieceMovesNextToItsNeighbourWhenLoopTwoLiesOutside) {
  GeometryBlob cyl = FaceCylinder();
  for (bool seamFirst : {false, true}) {
    SeamLoop s(seamFirst);
    // The box ends at u = 0.5, so the point at 0.75 is outside and the seam piece moves from 0 to
    // 1. The box then becomes 0.6 .. 1, the range of the loop after the move.
    float box[4] = {0.0f, 0.5f, 0.2f, 0.6f};
    s.Flip(cyl, 0.75f, seamFirst ? 1 : 2, box);
    // The first piece has one segment in both orders, so the seam segment's number equals its
    // piece number.
    const int32_t seg = seamFirst ? 1 : 2;
    EXPECT_NEAR(s.loop.Seg(seg)[0], 1.0f, 1e-6) << seamFirst;
    EXPECT_NEAR(s.loop.Seg(seg)[1], 1.0f, 1e-6);
    EXPECT_NEAR(s.loop.Seg(seg)[8], 1.0f, 1e-6);
    EXPECT_NEAR(s.loop.Seg(seg)[9], 1.0f, 1e-6);
    EXPECT_NEAR(box[0], 0.6f, 1e-6);
    EXPECT_NEAR(box[1], 1.0f, 1e-6);
    EXPECT_NEAR(box[2], 0.2f, 1e-6);
    EXPECT_NEAR(box[3], 0.6f, 1e-6);
  }
}

TEST(FaceLoopSeamFlip, NothingMovesWhenLoopTwoLiesInsideOrTheFlipMovesAway) {
  GeometryBlob cyl = FaceCylinder();
  {
    SeamLoop s(false);
    const std::vector<float> before = s.loop.segs;
    // Here 0.75 lies within 0 .. 1, so the seam piece stays.
    float box[4] = {0.0f, 1.0f, 0.2f, 0.6f};
    s.Flip(cyl, 0.75f, 2, box);
    EXPECT_EQ(s.loop.segs, before);
    EXPECT_EQ(box[1], 1.0f);
  }
  // The piece before already ends at the seam piece's start on u = 0.
  Loop l({{0.4f, 0.2f, 0.0f, 0.2f}, {0.0f, 0.2f, 0.0f, 0.6f}, {0.0f, 0.6f, 0.4f, 0.6f, 0.4f, 0.2f}});
  const std::vector<float> before = l.segs;
  // This point is also at u = 0.75, outside the box 0 .. 0.4, so it is the neighbour that holds
  // the piece back: moved to u = 1, its start would be a whole period from the end at u = 0.
  const float p2[3] = {0, -1, 0.8f};
  const SurfaceGrid g(cyl);
  const int32_t cu = 1, cv = 0, m = 2, total = l.Count();
  float box[4] = {0.0f, 0.4f, 0.2f, 0.6f};
  FACE_LOOP_SEAM_FLIP(&l.loops, cyl.words.data(), p2, &g.index, &cu, &cv, box, &l.pieces, &m, &total,
                      l.table.data(), l.segs.data());
  EXPECT_EQ(l.segs, before);
}

TEST(FaceLoopPieceMirror, MirrorsOnePieceAndKeepsItsBoxOrdered) {
  Loop l({{0.1f, 0.2f, 0.3f, 0.2f}, {0.3f, 0.2f, 0.3f, 0.7f, 0.2f, 0.7f}});
  const int32_t one = 1, two = 2, cu = 0, cv = 1;
  FACE_LOOP_PIECE_MIRROR(&l.loops, &one, &two, l.table.data(), &cu, &cv, l.segs.data());
  EXPECT_EQ(l.Seg(1)[4], 0.2f);
  // v becomes 1 - v: 0.2 and 0.7 turn into 0.8 and 0.3, and the tangents change sign. The box
  // still has its low value first, 0.3 .. 0.8.
  const float expect[12] = {0.3f, 0.3f, 0, 0, 0.8f, 0.3f, -0.5f, -0.5f, 0.3f, 0.3f, 0.3f, 0.8f};
  for (int k = 0; k < 12; ++k) EXPECT_NEAR(l.Seg(2)[k], expect[k], 1e-6) << k;
  float box[4];
  // A count of 0 gives an inverted box, low 1e10 and high -1e10, which no real segment can
  // produce.
  const int32_t none = 0, n = l.Count();
  FACE_LOOP_SEGMENTS_BOX(&none, l.segs.data(), box);
  EXPECT_EQ(std::vector<float>(box, box + 4), (std::vector<float>{1e10f, -1e10f, 1e10f, -1e10f}));
  FACE_LOOP_SEGMENTS_BOX(&n, l.segs.data(), box);
  const float all[4] = {0.1f, 0.3f, 0.2f, 0.8f};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(box[k], all[k], 1e-6) << k;
}

} // namespace
