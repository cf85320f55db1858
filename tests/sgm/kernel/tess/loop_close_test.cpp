// Closing trimming loops along collapsed edges and around seams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/support/trim_loops.h"

namespace {

using f7test::AppendLine;
using f7test::Polyline;

// Row L of a table of `rows` rows: the loop's pieces, each a polyline, and
// the room the routine asks for behind them.
struct Loop {
  int32_t rows = 1, L = 1, n = 0, N = 0, direction = 0, flags[2] = {0, 0}, cu = 0, cv = 0;
  std::vector<int32_t> table = std::vector<int32_t>(64, 9);
  std::vector<float> segs;
  float box[4] = {0, 1, 0, 1};
  void Piece(const std::vector<float>& points) {
    const std::vector<float> run = Polyline(points);
    segs.insert(segs.end(), run.begin(), run.end());
    Count(++n) = int32_t(run.size() / 12);
    N += int32_t(run.size() / 12);
  }
  int32_t& Count(int32_t k) { return table[size_t((L - 1) + (k - 1) * rows)]; }
  std::vector<int32_t> Row() {
    std::vector<int32_t> row;
    for (int32_t k = 1; k <= n; ++k) row.push_back(Count(k));
    return row;
  }
  void Close() {
    segs.resize(size_t(TrimLoopCloseWords(&cu, &cv, &N, segs.data())), -7.0f);
    TRIM_LOOP_CLOSE(&rows, &L, &n, table.data(), &direction, flags, &cu, &cv, &N, segs.data(), box);
  }
  const float* Rec(int32_t i) const { return &segs[size_t(12 * (i - 1))]; }
};

// Record i is the straight record from (ua, va) to (ub, vb).
void ExpectStraight(const Loop& l, int32_t i, float ua, float va, float ub, float vb) {
  std::vector<float> want;
  AppendLine(want, ua, va, ub, vb);
  for (int w = 0; w < 12; ++w) EXPECT_NEAR(l.Rec(i)[w], want[size_t(w)], 1e-6) << "record " << i << " word " << w;
}

TEST(TrimLoopClose, TheCollapsedEdgeIsClosedBetweenTheTwoHits) {
  // Row 2 of two: piece 2 ends at (0.00002, 0.3), piece 3 starts at (0, 0.7).
  Loop l;
  l.rows = 2;
  l.L = 2;
  l.Piece({0.8f, 0.9f, 0.6f, 0.2f});
  l.Piece({0.6f, 0.2f, 0.3f, 0.25f, 0.00002f, 0.3f});
  l.Piece({0.0f, 0.7f, 0.8f, 0.9f});
  l.direction = 1;
  l.flags[0] = 1;
  l.cv = 1;
  l.box[0] = 0.00005f;
  l.Close();
  EXPECT_EQ(l.n, 4);
  EXPECT_EQ(l.N, 5);
  EXPECT_EQ(l.Row(), (std::vector<int32_t>{1, 2, 1, 1}));
  EXPECT_EQ(l.table[0], 9); // row 1 untouched
  ExpectStraight(l, 4, 0, 0.3f, 0, 0.7f);
  ExpectStraight(l, 5, 0, 0.7f, 0.8f, 0.9f);
  // No seam closing follows, though the surface is closed in v.
  EXPECT_FLOAT_EQ(l.box[2], 0);
  EXPECT_FLOAT_EQ(l.box[3], 1);

  // Hits 0.00005 apart in v: nothing is added.
  Loop near;
  near.Piece({0.8f, 0.9f, 0.00002f, 0.3f});
  near.Piece({0.0f, 0.30005f, 0.8f, 0.9f});
  near.direction = 1;
  near.flags[0] = 1;
  near.cv = 1;
  const std::vector<float> given = near.segs;
  near.Close();
  EXPECT_EQ(near.n, 2);
  EXPECT_EQ(near.N, 2);
  EXPECT_EQ(std::vector<float>(near.segs.begin(), near.segs.begin() + 24), given);
  EXPECT_FLOAT_EQ(near.box[0], 0);
}

TEST(TrimLoopClose, AHitAtTheFirstPiecesStartClosesAfterTheLastPiece) {
  const struct {
    int32_t direction, low, high;
    std::vector<std::vector<float>> pieces;
    float edge[4]; // the added record's ends
  } cases[] = {
      // u = 0: piece 1 starts on it, piece 3 ends on it.
      {1, 1, 0, {{0, 0.2f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.6f, 0.9f}, {0.6f, 0.9f, 0, 0.8f}}, {0, 0.2f, 0, 0.8f}},
      // v = 1, the high edge of direction 2.
      {2, 0, 1, {{0.3f, 1, 0.5f, 0.5f}, {0.5f, 0.5f, 0.7f, 1}}, {0.3f, 1, 0.7f, 1}},
  };
  for (const auto& c : cases) {
    Loop l;
    for (const auto& p : c.pieces) l.Piece(p);
    const int32_t n = l.n;
    l.direction = c.direction;
    l.flags[0] = c.low;
    l.flags[1] = c.high;
    l.cv = 1;
    l.Close();
    EXPECT_EQ(l.n, n + 1);
    EXPECT_EQ(l.N, n + 1);
    EXPECT_EQ(l.Count(n + 1), 1);
    ExpectStraight(l, n + 1, c.edge[0], c.edge[1], c.edge[2], c.edge[3]);
  }
}

// A loop on a surface closed in v as one piece through the points.
Loop ClosedInV(const std::vector<float>& points) {
  Loop l;
  l.Piece(points);
  l.cv = 1;
  return l;
}

TEST(TrimLoopClose, ASeamLoopIsClosedRoundTheSideItsDirectionGives) {
  const struct {
    std::vector<std::vector<float>> pieces;
    float corners[8];
  } cases[] = {
      // Upwards, a positive tangent sum: round u = 0.
      {{{0.4f, 0, 0.4f, 0.5f, 0.4f, 1}}, {0.4f, 1, 0, 1, 0, 0, 0.4f, 0}},
      // Downwards: round u = 1.
      {{{0.4f, 1, 0.4f, 0.5f, 0.4f, 0}}, {0.4f, 0, 1, 0, 1, 1, 0.4f, 1}},
      // Downwards, but the last piece lying on an edge lies on u = 1.
      {{{0.4f, 1, 0.4f, 0}, {1, 0.2f, 1, 0.6f}}, {0.4f, 1, 0, 1, 0, 0, 0.4f, 0}},
      // Meeting the seam at u = 0.0005: along the edge u = 1 (edge flag 1
      // clear).
      {{{0.0005f, 0, 0.0005f, 1}}, {0, 1, 1, 1, 1, 0, 0, 0}},
      // No pieces: the same.
      {{}, {0, 1, 1, 1, 1, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    Loop l;
    for (const auto& p : c.pieces) l.Piece(p);
    l.cv = 1;
    l.direction = 1; // no edge flag set: only the seam closing runs
    const int32_t n = l.n, N = l.N;
    l.Close();
    ASSERT_EQ(l.n, n + 3);
    EXPECT_EQ(l.N, N + 3);
    for (int32_t j = 0; j < 3; ++j) {
      EXPECT_EQ(l.Count(n + 1 + j), 1);
      ExpectStraight(l, N + 1 + j, c.corners[2 * j], c.corners[2 * j + 1], c.corners[(2 * j + 2) % 8],
                     c.corners[(2 * j + 3) % 8]);
    }
  }
  Loop up = ClosedInV({0.4f, 0, 0.4f, 0.5f, 0.4f, 1});
  up.Close();
  EXPECT_FLOAT_EQ(up.box[0], 0);
  EXPECT_FLOAT_EQ(up.box[1], 0.4f);
  EXPECT_FLOAT_EQ(up.box[2], 0);
  EXPECT_FLOAT_EQ(up.box[3], 1);
}

TEST(TrimLoopClose, ClosedInUClosesAcrossTheUSeamOnlyWithACollapsedVEdge) {
  Loop l;
  l.Piece({0, 0.4f, 0.5f, 0.4f, 1, 0.4f});
  l.cu = 1;
  l.direction = 2;
  l.Close();
  ASSERT_EQ(l.N, 5);
  ExpectStraight(l, 3, 1, 0.4f, 1, 1);
  ExpectStraight(l, 4, 1, 1, 0, 1);
  ExpectStraight(l, 5, 0, 1, 0, 0.4f);
  EXPECT_FLOAT_EQ(l.box[0], 0);
  EXPECT_FLOAT_EQ(l.box[1], 1);
  EXPECT_FLOAT_EQ(l.box[2], 0.4f);
  EXPECT_FLOAT_EQ(l.box[3], 1);

  // No collapsed v edge: only the box is reset.
  Loop other;
  other.Piece({0, 0.4f, 0.5f, 0.4f, 1, 0.4f});
  other.cu = 1;
  const std::vector<float> given = other.segs;
  other.Close();
  EXPECT_EQ(other.N, 2);
  EXPECT_EQ(std::vector<float>(other.segs.begin(), other.segs.begin() + 24), given);
  EXPECT_EQ(std::vector<float>(other.box, other.box + 4), (std::vector<float>{10, -10, 10, -10}));
  // Closed in neither: nothing at all.
  Loop open;
  open.Piece({0, 0.4f, 0.5f, 0.4f});
  open.Close();
  EXPECT_EQ(open.N, 1);
  EXPECT_EQ(std::vector<float>(open.box, open.box + 4), (std::vector<float>{0, 1, 0, 1}));
}

TEST(TrimLoopClose, RecordsBeyondTheSeamComeBackOnePeriod) {
  // Starting exactly on w = 1: shifted whole, and the seam value is its u.
  Loop whole = ClosedInV({0.3f, 1.0f, 0.3f, 1.2f});
  whole.Close();
  EXPECT_FLOAT_EQ(whole.Rec(1)[4], 0.0f);
  EXPECT_NEAR(whole.Rec(1)[5], 0.2f, 1e-6);
  EXPECT_FLOAT_EQ(whole.Rec(1)[10], 0.0f);
  EXPECT_NEAR(whole.Rec(1)[11], 0.2f, 1e-6);
  ExpectStraight(whole, 2, 0.3f, 1, 0, 1);

  // Crossing w = 1 halfway: split there, the part past it brought back, both
  // boxes bounding their parts.
  Loop cross = ClosedInV({0.4f, 0.8f, 0.4f, 1.2f});
  cross.Close();
  EXPECT_EQ(cross.N, 5);
  EXPECT_EQ(cross.Count(1), 2);
  EXPECT_FLOAT_EQ(cross.Rec(1)[5], 1.0f);
  EXPECT_NEAR(cross.Rec(1)[7], 0.2f, 1e-6);
  EXPECT_FLOAT_EQ(cross.Rec(1)[11], 1.0f);
  EXPECT_NEAR(cross.Rec(1)[10], 0.8f, 1e-6);
  EXPECT_FLOAT_EQ(cross.Rec(2)[4], 0.0f);
  EXPECT_NEAR(cross.Rec(2)[5], 0.2f, 1e-6);
  EXPECT_FLOAT_EQ(cross.Rec(2)[10], 0.0f);
  EXPECT_NEAR(cross.Rec(2)[11], 0.2f, 1e-6);
  EXPECT_FLOAT_EQ(cross.Rec(2)[8], 0.4f);
  EXPECT_FLOAT_EQ(cross.Rec(2)[9], 0.4f);
  ExpectStraight(cross, 3, 0.4f, 1, 0, 1);

  // Its only root at 0.9995: left as it is.
  Loop late = ClosedInV({0.4f, 0.0f, 0.4f, 1.0005f});
  const std::vector<float> given = late.segs;
  late.Close();
  EXPECT_EQ(late.N, 4);
  EXPECT_EQ(std::vector<float>(late.segs.begin(), late.segs.begin() + 12), given);
}

TEST(TrimLoopClose, TheWordsACallCanNeed) {
  std::vector<float> segs = Polyline({0.4f, 0.5f, 0.4f, 0.9f, 0.4f, 1.2f, 0.4f, 1.5f});
  const int32_t N = 3, zero = 0, one = 1;
  EXPECT_EQ(TrimLoopCloseWords(&zero, &one, &N, segs.data()), 12 * (3 + 1 + 3));
  EXPECT_EQ(TrimLoopCloseWords(&zero, &zero, &N, segs.data()), 12 * (3 + 3));
}

} // namespace
