// (u, v) polylines: thinning with seam and collapsed-edge repair, and the
// single split at an edge line or a jump.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "utilities/memory/word_pool.h"

namespace {

using UV = std::pair<float, float>;

// A list of (u, v, 0) records with room for `spare` more records and a word.
std::vector<float> List(const std::vector<UV>& uv, int spare = 2) {
  std::vector<float> p;
  for (auto [u, v] : uv) p.insert(p.end(), {u, v, 0.0f});
  p.resize(p.size() + 3 * spare + 1, -7.0f);
  return p;
}

// Positions count from 1, as the piece bounds do, so an index from pieces can be used here
// directly.
UV At(const std::vector<float>& p, int i) { return {p[3 * (i - 1)], p[3 * (i - 1) + 1]}; }

// The pieces are pairs of first and last position. The count starts at -1, so an expected 0 proves
// that it was written.
struct Adjusted {
  int32_t n = 0, count = -1;
  std::vector<int32_t> pieces = std::vector<int32_t>(64, 0);
  std::vector<float> points;
};

Adjusted Adjust(const std::vector<UV>& uv, int32_t edge, std::vector<int32_t> flags, int32_t cu, int32_t cv,
                float tol) {
  Adjusted r;
  r.points = List(uv);
  r.n = int32_t(uv.size());
  UV_BOUNDARY_ADJUST(&r.n, &edge, flags.data(), &cu, &cv, r.points.data(), &tol, &r.count, r.pieces.data());
  return r;
}

TEST(UvBoundaryAdjust, AChordSpansAtMostTwentyPoints) {
  std::vector<UV> uv;
  // The points are collinear, so the tolerance never ends a chord and only the span limit does:
  // position 1 reaches to 21, and from there the end is 9 steps away.
  for (int i = 0; i < 30; ++i) uv.push_back({0.1f + 0.01f * i, 0.5f});
  const Adjusted r = Adjust(uv, 0, {0, 0}, 0, 0, 1e-4f);
  ASSERT_EQ(r.n, 3);
  EXPECT_EQ(At(r.points, 1), uv[0]);
  EXPECT_EQ(At(r.points, 2), uv[20]);
  EXPECT_EQ(At(r.points, 3), uv[29]);
  ASSERT_EQ(r.count, 1);
  EXPECT_EQ(r.pieces[0], 1);
  EXPECT_EQ(r.pieces[1], 3);
}

TEST(UvBoundaryAdjust, SplitsAtTheSeamOfAClosedDirection) {
  // In a closed u, going from 0.1 to 0.95 is a short step over the seam. The curve leaves at u = 0
  // and comes back at u = 1, so two points are added; 0.95, 0.9 and 0.85 are then thinned out of
  // the straight second piece.
  const std::vector<UV> uv = {{0.1f, 0.5f}, {0.95f, 0.5f}, {0.9f, 0.5f}, {0.85f, 0.5f}, {0.8f, 0.5f}};
  const Adjusted r = Adjust(uv, 0, {0, 0}, 1, 0, 1e-4f);
  ASSERT_EQ(r.n, 4);
  EXPECT_EQ(At(r.points, 1), uv[0]);
  EXPECT_EQ(At(r.points, 2), UV(0.0f, 0.5f));
  EXPECT_EQ(At(r.points, 3), UV(1.0f, 0.5f));
  EXPECT_EQ(At(r.points, 4), uv[4]);
  ASSERT_EQ(r.count, 2);
  EXPECT_EQ(std::vector<int32_t>(r.pieces.begin(), r.pieces.begin() + 4), (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST(UvBoundaryAdjust, LeadingPointsOnACollapsedEdgeTakeTheNextParameter) {
  // On the collapsed edge u = 0 each v gives the same point, so 0.9 and 0.2 carry no meaning. The
  // first point takes 0.4 from the first one clear of the edge; 0.0005 still counts as on it. The
  // rest is straight and thins to its end.
  const std::vector<UV> uv = {{0.0f, 0.9f}, {0.0005f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.4f}, {0.7f, 0.4f}};
  const Adjusted r = Adjust(uv, 1, {1, 0}, 0, 0, 1e-4f);
  ASSERT_EQ(r.n, 2);
  EXPECT_EQ(At(r.points, 1), UV(0.0f, 0.4f));
  EXPECT_EQ(At(r.points, 2), uv[4]);
  EXPECT_EQ(r.count, 1);
}

TEST(UvBoundaryAdjust, NoScratchGivesNoPiecesAndKeepsTheList) {
  // The refusal is pool-wide state, so it is cleared right after the call to keep it from reaching
  // later tests.
  MemWordPoolRefuseNext(1);
  const Adjusted r = Adjust({{0.1f, 0.1f}, {0.2f, 0.3f}, {0.3f, 0.1f}}, 0, {0, 0}, 0, 0, 1e-4f);
  MemWordPoolRefuseNext(0);
  EXPECT_EQ(r.count, 0);
  EXPECT_EQ(r.n, 3);
  EXPECT_EQ(r.pieces[0], 0);
}

struct Split {
  int32_t n = 0, count = 0;
  int32_t pieces[4] = {};
  std::vector<float> points, companion;
};

Split SeamSplit(int32_t direction, int32_t side, const std::vector<UV>& uv) {
  Split s;
  s.points = List(uv, 1);
  std::vector<UV> comp;
  // Each companion record encodes its original position, (k, 10k), so a copied or shifted record
  // shows where it came from.
  for (size_t i = 0; i < uv.size(); ++i) comp.push_back({float(i + 1), 10.0f * float(i + 1)});
  s.companion = List(comp, 1);
  s.n = int32_t(uv.size());
  UV_SEAM_SPLIT(&direction, &side, &s.n, s.points.data(), s.companion.data(), &s.count, s.pieces);
  return s;
}

TEST(UvSeamSplit, NothingToSplitGivesOnePiece) {
  const std::vector<UV> uv = {{0.5f, 0.1f}, {0.4f, 0.2f}, {0.3f, 0.3f}};
  const Split s = SeamSplit(1, 1, uv);
  EXPECT_EQ(s.n, 3);
  EXPECT_EQ(s.count, 1);
  EXPECT_EQ(s.pieces[0], 1);
  EXPECT_EQ(s.pieces[1], 3);
  EXPECT_EQ(At(s.points, 3), uv[2]);
}

TEST(UvSeamSplit, PointOnTheLineSplitsThere) {
  const std::vector<float> v = {0.1f, 0.15f, 0.2f, 0.3f, 0.45f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f};
  std::vector<UV> uv;
  for (int i = 0; i < 10; ++i) uv.push_back({i == 4 ? 0.0f : 0.5f, v[i]});
  const Split s = SeamSplit(1, 1, uv);
  // Position 5 lies on the line u = 0, closes the first piece, and a new point after it opens the
  // second, which makes 11 points out of 10.
  ASSERT_EQ(s.n, 11);
  ASSERT_EQ(s.count, 2);
  EXPECT_EQ(std::vector<int32_t>(s.pieces, s.pieces + 4), (std::vector<int32_t>{1, 5, 6, 11}));
  EXPECT_EQ(At(s.points, 5), UV(0.0f, 0.45f));
  EXPECT_EQ(At(s.points, 6), UV(0.0f, 0.5f)); // then the v of the point after it
  EXPECT_EQ(At(s.points, 7), uv[5]);
  EXPECT_EQ(At(s.points, 11), uv[9]);
  // The changed point takes its companion from the point before; the new
  // one copies it.
  EXPECT_EQ(At(s.companion, 6), UV(4.0f, 40.0f));
  EXPECT_EQ(At(s.companion, 5), UV(4.0f, 40.0f));
  EXPECT_EQ(At(s.companion, 7), UV(6.0f, 60.0f));
}

TEST(UvSeamSplit, PointOnTheLineNearTheEndKeepsItsExtrapolatedValue) {
  const std::vector<float> v = {0.1f, 0.15f, 0.2f, 0.3f, 0.45f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f};
  std::vector<UV> uv;
  for (int i = 0; i < 10; ++i) uv.push_back({i == 7 ? 1.0f : 0.5f, v[i]});
  const Split s = SeamSplit(1, 2, uv);
  ASSERT_EQ(s.n, 11);
  EXPECT_EQ(std::vector<int32_t>(s.pieces, s.pieces + 4), (std::vector<int32_t>{1, 8, 9, 11}));
  EXPECT_EQ(At(s.points, 8), UV(1.0f, 0.7f));
  // The new v continues the two points before the line, 0.5 and 0.6, to 0.7. The v of the point
  // after it, used in the test above, would be 0.8.
  EXPECT_FLOAT_EQ(At(s.points, 9).second, 2.0f * 0.6f - 0.5f);
  EXPECT_EQ(At(s.points, 9).first, 1.0f);
}

TEST(UvSeamSplit, JumpAcrossTheSquareGetsAPointOnTheLine) {
  // No point lies on the line, but v jumps by 0.7 between positions 2 and 3. Position 2 moves to u
  // = 0 with its own v, and a new point takes the v from beyond the jump, 0.9.
  const std::vector<UV> uv = {{0.5f, 0.1f}, {0.4f, 0.2f}, {0.3f, 0.9f}, {0.2f, 0.95f}};
  const Split s = SeamSplit(1, 1, uv);
  ASSERT_EQ(s.n, 5);
  EXPECT_EQ(std::vector<int32_t>(s.pieces, s.pieces + 4), (std::vector<int32_t>{1, 2, 3, 5}));
  EXPECT_EQ(At(s.points, 2), UV(0.0f, 0.2f));
  EXPECT_EQ(At(s.points, 3), UV(0.0f, 0.9f));
  EXPECT_EQ(At(s.points, 4), uv[2]);
  EXPECT_EQ(At(s.companion, 3), UV(3.0f, 30.0f));
  EXPECT_EQ(At(s.companion, 4), UV(3.0f, 30.0f));
}

TEST(UvSeamSplit, JumpAfterTheFirstPointAlongV) {
  // Here the line is v = 1 and the jump shows in u, from 0.9 to 0.1. It follows the first point
  // directly, yet the first piece still gets two points, and the pieces meet the line at the u of
  // either side.
  const std::vector<UV> uv = {{0.9f, 0.8f}, {0.1f, 0.85f}, {0.2f, 0.9f}, {0.3f, 0.95f}};
  const Split s = SeamSplit(2, 2, uv);
  ASSERT_EQ(s.n, 5);
  EXPECT_EQ(std::vector<int32_t>(s.pieces, s.pieces + 4), (std::vector<int32_t>{1, 2, 3, 5}));
  EXPECT_EQ(At(s.points, 2), UV(0.9f, 1.0f));
  EXPECT_EQ(At(s.points, 3), UV(0.1f, 1.0f));
  EXPECT_FLOAT_EQ(At(s.companion, 1).second, 0.2f);
  EXPECT_FLOAT_EQ(At(s.companion, 2).second, 0.2f);
  EXPECT_EQ(At(s.companion, 3), UV(2.0f, 20.0f));
}

} // namespace
