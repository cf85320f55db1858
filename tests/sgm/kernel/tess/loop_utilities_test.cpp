// Continuity breaks, seam jumps, chaining by end points, period shifts,
// inside selection, seam moves and the loop processing at the seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/support/trim_loops.h"

namespace {

using f7test::AppendLine;
using f7test::Polyline;
using f7test::PolygonLoop;

TEST(TrimLoopContinuity, RunsBreakWhereTheGapExceedsHalfTheLargerExtent) {
  const struct {
    float u0, u1; // the second record's u range; the first runs 0.1 to 0.2
    int32_t checkU, runCount, broken;
    std::vector<int32_t> runs;
  } cases[] = {
      {0.26f, 0.3f, 1, 2, 1, {1, 1}}, // gap 0.06 > 0.05
      {0.24f, 0.3f, 1, 1, 0, {2}},    // gap 0.04
      {0.26f, 0.3f, 0, 1, 0, {2}},    // u not checked, v continuous
  };
  for (const auto& c : cases) {
    std::vector<float> segs;
    AppendLine(segs, 0.1f, 0.5f, 0.2f, 0.5f);
    AppendLine(segs, c.u0, 0.5f, c.u1, 0.5f);
    int32_t n = 2, one = 1, count = -1, broken = -1;
    std::vector<int32_t> runs(101, -1);
    TRIM_LOOP_CONTINUITY(&c.checkU, &one, &n, segs.data(), &count, runs.data(), &broken);
    EXPECT_EQ(count, c.runCount) << c.u0;
    EXPECT_EQ(broken, c.broken) << c.u0;
    EXPECT_EQ(std::vector<int32_t>(runs.begin(), runs.begin() + count), c.runs) << c.u0;
  }
  std::vector<float> single;
  AppendLine(single, 0.1f, 0.5f, 0.2f, 0.5f);
  int32_t n = 1, one = 1, count = -1, broken = -1, runs[101];
  TRIM_LOOP_CONTINUITY(&one, &one, &n, single.data(), &count, runs, &broken);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(runs[0], 1);
  EXPECT_EQ(broken, 0);
}

TEST(TrimLoopContinuity, MoreThanAHundredBreaksGiveNoRuns) {
  std::vector<float> segs;
  for (int i = 0; i < 102; ++i) AppendLine(segs, i % 2 ? 0.6f : 0.1f, 0.5f, i % 2 ? 0.7f : 0.2f, 0.5f);
  int32_t n = 102, one = 1, zero = 0, count = -1, broken = -1;
  std::vector<int32_t> runs(101, 0);
  TRIM_LOOP_CONTINUITY(&one, &zero, &n, segs.data(), &count, runs.data(), &broken);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(broken, 1);
  n = 101;
  TRIM_LOOP_CONTINUITY(&one, &zero, &n, segs.data(), &count, runs.data(), &broken);
  EXPECT_EQ(count, 101);
  EXPECT_EQ(runs[100], 1);
}

TEST(TrimFindJump, TheFirstStartFartherThanThreeQuartersAway) {
  // Record 3 starts 0.8 from the end of record 2; record 4 runs on from it.
  std::vector<float> segs = Polyline({0.1f, 0.1f, 0.1f, 0.2f, 0.1f, 0.3f});
  AppendLine(segs, 0.9f, 0.3f, 0.9f, 0.4f);
  AppendLine(segs, 0.9f, 0.4f, 0.9f, 0.5f);
  int32_t n = 4, first = -1, rest = -1, found = -1;
  TRIM_FIND_JUMP(&n, segs.data(), &first, &rest, &found);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(rest, 2);
  EXPECT_EQ(found, 1);
  // Exactly 0.75 is no jump.
  std::vector<float> exact;
  AppendLine(exact, 0.0f, 0.125f, 0.0f, 0.125f);
  AppendLine(exact, 0.0f, 0.875f, 0.0f, 0.9f);
  n = 2;
  TRIM_FIND_JUMP(&n, exact.data(), &first, &rest, &found);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(rest, 0);
  EXPECT_EQ(found, 0);
}

// The end points and chain order of pieces of one record each in a
// one-row table.
struct Ends {
  std::vector<float> segs, ends;
  std::vector<int32_t> table, order;
  int32_t status = -1;
  void Run() {
    const int32_t rows = 1, t = 1, p = int32_t(table.size()), seam = 1;
    ends.assign(4 * std::max(p, 1), -7);
    order.assign(std::max(p, 1), 0);
    TRIM_SEGMENT_ENDS(&rows, &t, nullptr, &p, table.data(), segs.data(), ends.data(), order.data(), &seam,
                      nullptr, &status);
  }
};

TEST(TrimSegmentEnds, APieceMeetingAtItsEndIsTurned) {
  // Two pieces from A to B: the second is appended turned and the chain
  // closes at A.
  Ends e;
  e.segs = Polyline({0.2f, 0.2f, 0.5f, 0.3f, 0.8f, 0.2f});
  const std::vector<float> other = Polyline({0.2f, 0.2f, 0.5f, 0.6f, 0.8f, 0.2f});
  e.segs.insert(e.segs.end(), other.begin(), other.end());
  e.table = {2, 2};
  const std::vector<float> given = e.segs;
  e.Run();
  EXPECT_EQ(e.status, 0);
  EXPECT_EQ(e.order, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(e.ends, (std::vector<float>{0.2f, 0.2f, 0.8f, 0.2f, 0.8f, 0.2f, 0.2f, 0.2f}));
  EXPECT_EQ(e.segs, given); // the records stay as they are
}

TEST(TrimSegmentEnds, TheFirstPieceIsTurnedOnceWhenOnlyItsStartMeets) {
  // Piece 2 ends where piece 1 starts; the chain grows from A and its end C
  // is then measured against piece 1's new start B.
  Ends e;
  e.segs = Polyline({0.2f, 0.2f, 0.8f, 0.2f});
  AppendLine(e.segs, 0.5f, 0.8f, 0.2f, 0.2f);
  e.table = {1, 1};
  e.Run();
  EXPECT_EQ(e.status, 2);
  EXPECT_EQ(e.order, (std::vector<int32_t>{1, 2}));
  EXPECT_FLOAT_EQ(e.ends[0], 0.8f);
  EXPECT_FLOAT_EQ(e.ends[2], 0.2f);
  EXPECT_FLOAT_EQ(e.ends[6], 0.5f);
  EXPECT_FLOAT_EQ(e.ends[7], 0.8f);
  // A piece that meets nothing.
  Ends apart;
  apart.segs = PolygonLoop({0.2f, 0.2f, 0.8f, 0.2f, 0.5f, 0.8f});
  AppendLine(apart.segs, 0.4f, 0.4f, 0.45f, 0.45f);
  apart.table = {3, 1};
  apart.Run();
  EXPECT_EQ(apart.status, 1);
  Ends none;
  none.Run();
  EXPECT_EQ(none.status, 1);
}

TEST(TrimSegmentEnds, ADuplicatedSeamPieceMovesToTheOtherSeamLine) {
  // Piece 2 runs back down u = 1 along piece 1 and is moved onto u = 0.
  Ends e;
  e.segs = Polyline({1, 0.2f, 1, 0.8f});
  const std::vector<float> back = Polyline({1, 0.8f, 1, 0.5f, 1, 0.2f});
  e.segs.insert(e.segs.end(), back.begin(), back.end());
  e.table = {1, 2};
  e.Run();
  EXPECT_FLOAT_EQ(e.segs[12], 0.0f);
  EXPECT_FLOAT_EQ(e.segs[25], 0.0f);
  EXPECT_FLOAT_EQ(e.ends[4], 0.0f);
  EXPECT_FLOAT_EQ(e.ends[6], 0.0f);
  EXPECT_FLOAT_EQ(e.segs[0], 1.0f);
  EXPECT_EQ(e.status, 1);
}

TEST(TrimLoopPeriodShift, MovesOnlyBelowTheTolerance) {
  for (const float umin : {-0.00005f, -0.3f}) {
    std::vector<float> segs = Polyline({umin, 0.2f, 0.5f, 0.2f, 0.5f, 0.6f});
    float box[4] = {umin, 0.5f, 0.2f, 0.6f};
    int32_t n = 2, u = 1;
    TRIM_LOOP_PERIOD_SHIFT(&n, segs.data(), box, &u);
    const float d = umin < -0.1f ? 1.0f : 0.0f;
    EXPECT_FLOAT_EQ(segs[0], umin + d);
    EXPECT_FLOAT_EQ(segs[13], 0.5f + d);
    EXPECT_FLOAT_EQ(segs[8], umin + d);
    EXPECT_FLOAT_EQ(segs[21], 0.5f + d);
    EXPECT_FLOAT_EQ(segs[4], 0.2f);
    EXPECT_FLOAT_EQ(box[0], umin + d);
    EXPECT_FLOAT_EQ(box[1], 0.5f + d);
    EXPECT_FLOAT_EQ(box[2], 0.2f);
  }
}

TEST(TrimSelectInside, OnlyPointsStrictlyInside) {
  const std::vector<float> square = PolygonLoop({0, 0, 1, 0, 1, 1, 0, 1});
  // Candidate i at word 5 i - 4: its u there, its v four words on.
  const std::vector<float> points = {0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0, 1.5f, 0, 0, 0, 0.5f, 0.2f, 0, 0, 0, 0.9f};
  const std::vector<int32_t> words = {1, 6, 11, 16};
  int32_t n = 4, m = 4, count = -1, status = -1;
  std::vector<int32_t> selected(4, 0);
  TRIM_SELECT_INSIDE(&n, square.data(), &m, words.data(), points.data(), &count, selected.data(), &status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(count, 2); // the vertex (0, 0) and the outside point are not
  EXPECT_EQ(selected[0], 1);
  EXPECT_EQ(selected[1], 4);
}

// One-record pieces of a loop round the seam u = 0 of a surface closed in
// u: piece 1 given a period low, pieces 2 and 3 on the low side touching
// u = 0, piece 4 back from u = 1. Without the high side: only the pieces
// at u = 0, closed along it.
std::vector<float> AcrossSeam(bool high) {
  std::vector<float> segs;
  if (high) AppendLine(segs, -0.4f, 0.2f, 0.0f, 0.2f);
  AppendLine(segs, 0.0f, 0.2f, 0.2f, 0.5f);
  AppendLine(segs, 0.2f, 0.5f, 0.0f, 0.8f);
  if (high) {
    AppendLine(segs, 1.0f, 0.8f, 0.6f, 0.2f);
  } else {
    AppendLine(segs, 0.0f, 0.8f, 0.0f, 0.2f);
  }
  return segs;
}

TEST(TrimPiecesAcrossSeam, TouchingPiecesMoveUpWhenTheLoopReachesTheHighLine) {
  std::vector<float> segs = AcrossSeam(true);
  std::vector<int32_t> table = {1, 1, 1, 1};
  std::vector<float> ends(16, 0);
  const int32_t rows = 1, u = 1;
  int32_t p = 4, moved = -1;
  TRIM_PIECES_ACROSS_SEAM(&rows, &p, table.data(), &u, nullptr, segs.data(), ends.data(), &moved);
  EXPECT_EQ(moved, 1);
  // Piece 1 came up from below 0 and meets piece 4 at u = 1; pieces 2 and 3,
  // which share an end, follow it across.
  const float u0[4] = {0.6f, 1.0f, 1.2f, 1.0f};
  const float umax[4] = {1.0f, 1.2f, 1.2f, 1.0f};
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(segs[12 * k], u0[k]) << k;
    EXPECT_FLOAT_EQ(segs[12 * k + 9], umax[k]) << k;
  }
  // The end points are those before the move across.
  EXPECT_FLOAT_EQ(ends[0], 0.6f);
  EXPECT_FLOAT_EQ(ends[4], 0.0f);
  EXPECT_EQ(table, (std::vector<int32_t>{1, 1, 1, 1}));

  std::vector<float> low = AcrossSeam(false);
  const std::vector<float> given = low;
  p = 3;
  TRIM_PIECES_ACROSS_SEAM(&rows, &p, table.data(), &u, nullptr, low.data(), ends.data(), &moved);
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(low, given);
}

TEST(TrimLoopShift, ARunIsShiftedOrTurnedToStartAtTheReference) {
  std::vector<float> ref;
  AppendLine(ref, 0.1f, 0.5f, 0.3f, 0.5f);
  const int32_t one = 1, zero = 0, n = 2;
  std::vector<float> run = Polyline({1.3f, 0.5f, 1.4f, 0.6f, 1.5f, 0.5f});
  TRIM_LOOP_SHIFT(&one, &zero, &n, run.data(), ref.data());
  const float shifted[2][4] = {{0.3f, 0.4f, 0.3f, 0.4f}, {0.4f, 0.5f, 0.4f, 0.5f}};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(run[12 * i + (j < 2 ? j : j + 6)], shifted[i][j], 1e-6) << i << j;
  EXPECT_FLOAT_EQ(run[4], 0.5f);
  std::vector<float> back = Polyline({1.5f, 0.5f, 0.9f, 0.6f, 0.3f, 0.5f});
  TRIM_LOOP_SHIFT(&one, &zero, &n, back.data(), ref.data());
  EXPECT_FLOAT_EQ(back[0], 0.3f);
  EXPECT_FLOAT_EQ(back[1], 0.9f);
  EXPECT_FLOAT_EQ(back[2], 0.6f);
  EXPECT_FLOAT_EQ(back[13], 1.5f);
  // Already in place, or no closed direction: nothing moves.
  for (const int32_t u : {1, 0}) {
    std::vector<float> there = Polyline({0.30005f, 0.5f, 0.6f, 0.5f, 0.7f, 0.5f});
    const std::vector<float> given = there;
    TRIM_LOOP_SHIFT(&u, &zero, &n, there.data(), ref.data());
    EXPECT_EQ(there, given);
  }
  // In v the target is the reference's end v.
  std::vector<float> inV = Polyline({0.2f, 1.5f, 0.2f, 1.7f});
  const int32_t single = 1;
  TRIM_LOOP_SHIFT(&zero, &one, &single, inV.data(), ref.data());
  EXPECT_NEAR(inV[4], 0.5f, 1e-6);
  EXPECT_NEAR(inV[5], 0.7f, 1e-6);
  EXPECT_NEAR(inV[11], 0.7f, 1e-6);
}

// Two loops on a surface closed in v: loop 1 the unit square (one piece),
// loop 2 the given inner loop (one piece). Room behind for rebuilding.
struct TwoLoops {
  int32_t loops = 2, pieces[2] = {1, 1}, table[64] = {}, totals[2] = {4, 0};
  std::vector<float> segs;
  int32_t status = 1; // a stale failure of an earlier call
  explicit TwoLoops(const std::vector<float>& inner) {
    segs = PolygonLoop({0, 0, 1, 0, 1, 1, 0, 1});
    segs.insert(segs.end(), inner.begin(), inner.end());
    totals[1] = int32_t(inner.size() / 12);
    table[0] = 4;
    table[1] = totals[1];
    segs.resize(segs.size() + 12 * 64, 0.0f);
  }
  void Process(int32_t single, int32_t boxOnly = 0, bool x = false) {
    const int32_t n = 2, cu = 0, cv = 1;
    const float ref[4] = {0, 1, 0, 1};
    (x ? TRIM_LOOP_PROCESS_X : TRIM_LOOP_PROCESS)(&loops, &n, pieces, table, totals, &cu, &cv, ref, &single,
                                                   nullptr, segs.data(), &boxOnly, &status);
  }
  const float* Inner(int32_t i) const { return &segs[12 * (4 + i - 1)]; }
};

TEST(TrimLoopProcess, ALoopOffTheSeamIsLeftAndTheStatusCleared) {
  TwoLoops l(PolygonLoop({0.3f, 0.3f, 0.6f, 0.3f, 0.5f, 0.6f}));
  const std::vector<float> given = l.segs;
  l.Process(1);
  EXPECT_EQ(l.status, 0);
  EXPECT_EQ(l.loops, 2);
  EXPECT_EQ(l.segs, given);
}

TEST(TrimLoopProcess, SeamContactsDecideTheRebuild) {
  const struct {
    std::vector<float> corners; // the inner loop, touching v = 1
    int32_t single, loopsAfter;
  } cases[] = {
      // 0.3 and 0.305 count as one place: with one contact on a surface
      // closed in v the switch decides.
      {{0.3f, 1, 0.5f, 0.5f, 0.305f, 1}, 0, 2},
      {{0.3f, 1, 0.5f, 0.5f, 0.305f, 1}, 1, 1},
      // Two places: the loop is rebuilt whatever the switch.
      {{0.3f, 1, 0.5f, 0.5f, 0.7f, 1, 0.5f, 0.8f}, 0, 1},
      // Three places: the loop is left as it is.
      {{0.3f, 1, 0.4f, 0.5f, 0.5f, 1, 0.6f, 0.5f, 0.7f, 1, 0.5f, 0.3f}, 1, 2},
  };
  for (const auto& c : cases) {
    TwoLoops l(PolygonLoop(c.corners));
    l.Process(c.single);
    EXPECT_EQ(l.status, 0) << c.corners.size() << " " << c.single;
    EXPECT_EQ(l.loops, c.loopsAfter) << c.corners.size() << " " << c.single;
  }
}

TEST(TrimLoopProcess, ARecordOnTheHighSeamLineMovesBelowTheLowOne) {
  // Three contacts (0.3, 0.35, 0.7) keep the records in place to be seen.
  std::vector<float> inner;
  AppendLine(inner, 0.3f, 0.999995f, 0.35f, 0.999995f);
  const std::vector<float> rest = Polyline({0.35f, 0.999995f, 0.5f, 0.5f, 0.7f, 1, 0.3f, 0.999995f});
  inner.insert(inner.end(), rest.begin(), rest.end());
  TwoLoops l(inner);
  l.Process(1);
  EXPECT_EQ(l.loops, 2);
  EXPECT_NEAR(l.Inner(1)[4], -0.000005f, 1e-7);
  EXPECT_NEAR(l.Inner(1)[5], -0.000005f, 1e-7);
  EXPECT_NEAR(l.Inner(1)[11], -0.000005f, 1e-7);
  EXPECT_FLOAT_EQ(l.Inner(2)[4], 0.999995f);
}

TEST(TrimLoopProcess, PreCheckAndBoxOnly) {
  // Two records of the inner loop end on v = 1: the pre-check refuses it.
  TwoLoops x(PolygonLoop({0.3f, 1, 0.5f, 0.5f, 0.7f, 0.8f}));
  const std::vector<float> given = x.segs;
  x.Process(1, 0, true);
  EXPECT_EQ(x.status, 99);
  EXPECT_EQ(x.segs, given);
  // Box only: a loop wholly below the reference box moves up one period.
  TwoLoops low(PolygonLoop({0.3f, -0.7f, 0.6f, -0.7f, 0.5f, -0.2f}));
  low.Process(1, 1);
  EXPECT_EQ(low.status, 0);
  EXPECT_EQ(low.loops, 2);
  EXPECT_FLOAT_EQ(low.Inner(1)[4], 0.3f);
  EXPECT_FLOAT_EQ(low.Inner(1)[11], 0.3f);
}

} // namespace
