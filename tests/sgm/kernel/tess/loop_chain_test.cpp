// Trimming-segment boxes, loop chaining and turning runs round.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sgm/kernel/tess/tess_kernel.h"

namespace {

// A straight record from a to b with chord tangents and its box.
std::vector<float> Line(float u0, float v0, float u1, float v1) {
  // A record is twelve floats: u at both ends, u tangents at both ends, the same four for v, then
  // the box as u low, u high, v low, v high. The call below fills in the last four; the overall
  // box is not needed.
  std::vector<float> r = {u0, u1, u1 - u0, u1 - u0, v0, v1, v1 - v0, v1 - v0, 0, 0, 0, 0};
  float box[4];
  const int32_t one = 1;
  TRIM_LOOP_UV_BOX_2(&one, r.data(), box);
  return r;
}

TEST(TrimLoopUvBox, BoxesComeFromTheControlValues) {
  float box[4] = {0, 0, 0, 0};
  int32_t n = 0;
  // No records leave the box inside out, low above high, and the record pointer is not read, so
  // null will do.
  TRIM_LOOP_UV_BOX_2(&n, nullptr, box);
  EXPECT_EQ(box[0], 1e9f);
  EXPECT_EQ(box[1], -1e9f);
  EXPECT_EQ(box[2], 1e9f);
  EXPECT_EQ(box[3], -1e9f);
  // Inner control values lie a third of the tangent from the ends: 0.2 + 0.4 / 3 = 0.333 and 0.6 -
  // 0.4 / 3 = 0.467, so the ends set the first box. The nines must be overwritten.
  std::vector<float> r = {0.2f, 0.6f, 0.4f, 0.4f, 0.3f, 0.1f, -0.2f, -0.2f, 9, 9, 9, 9,
                          0.5f, 0.5f, 0.3f, 0.3f, 0.5f, 0.5f, 0, 0, 9, 9, 9, 9};
  n = 2;
  TRIM_LOOP_UV_BOX_2(&n, r.data(), box);
  EXPECT_FLOAT_EQ(r[8], 0.2f);
  EXPECT_FLOAT_EQ(r[9], 0.6f);
  EXPECT_FLOAT_EQ(r[10], 0.1f);
  EXPECT_FLOAT_EQ(r[11], 0.3f);
  // Equal ends, equal tangents: control values 0.5, 0.6, 0.4, 0.5.
  EXPECT_FLOAT_EQ(r[20], 0.4f);
  EXPECT_FLOAT_EQ(r[21], 0.6f);
  EXPECT_FLOAT_EQ(box[0], 0.2f);
  EXPECT_FLOAT_EQ(box[1], 0.6f);
  EXPECT_FLOAT_EQ(box[2], 0.1f);
  EXPECT_FLOAT_EQ(box[3], 0.5f);
}

TEST(TrimLoopUvBox, RangesMapIntoTheUnitSquare) {
  float box[4];
  const int32_t one = 1;
  std::vector<float> r = {0.2f, 0.6f, 0.4f, 0.4f, 0.3f, 0.1f, -0.2f, -0.2f, 0, 0, 0, 0};
  const std::vector<float> before = r;
  const float unit[4] = {0, 1, 0, 1};
  TRIM_LOOP_UV_BOX_3(unit, &one, r.data(), box);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(r[i], before[i]) << i;
  EXPECT_FLOAT_EQ(r[9], 0.6f);
  const float wide[4] = {2, 4, 0, 1};
  // Positions are shifted and scaled, (3 - 2) / (4 - 2) = 0.5, while tangents are only scaled, 1 /
  // 2 = 0.5.
  std::vector<float> s = {3, 4, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0};
  TRIM_LOOP_UV_BOX_3(wide, &one, s.data(), box);
  EXPECT_FLOAT_EQ(s[0], 0.5f);
  EXPECT_FLOAT_EQ(s[1], 1.0f);
  EXPECT_FLOAT_EQ(s[2], 0.5f);
  EXPECT_FLOAT_EQ(s[3], 0.5f);
  // A power-form span u = 2 + 4 t, v = 0.5 t over [0, 0.75] in (2, 4) x (0, 1):
  // its end u = 5 lies past the range and is clamped to 1.
  std::vector<float> span = {2, 4, 0, 0, 0, 0.5f, 0, 0, 7, 1, 0, 0};
  // The span covers 1.0 - 0.25 = 0.75 of the parameter, which gives v = 0.5 * 0.75 = 0.375 at its
  // end. The coefficients are replaced in place by end values and tangents.
  const float breaks[2] = {0.25f, 1.0f};
  TRIM_LOOP_UV_BOX(nullptr, wide, breaks, &one, span.data(), box);
  EXPECT_FLOAT_EQ(span[0], 0.0f);
  EXPECT_FLOAT_EQ(span[1], 1.0f);
  EXPECT_FLOAT_EQ(span[4], 0.0f);
  EXPECT_FLOAT_EQ(span[5], 0.375f);
  EXPECT_GT(span[2], 0.0f);
  EXPECT_FLOAT_EQ(box[1], span[9]);
}

// One loop (row 1 of a one-row table) built from pieces of records.
struct Loop {
  // segs holds the records of all pieces in a row and table the number in each piece. ends gets
  // four values per piece: start u, start v, end u, end v.
  std::vector<float> segs, ends, work;
  std::vector<int32_t> table;
  int32_t status = -1;
  void Add(std::initializer_list<std::vector<float>> records) {
    for (const auto& r : records) segs.insert(segs.end(), r.begin(), r.end());
    table.push_back(int32_t(records.size()));
  }
  void Chain(int32_t cu = 0, int32_t cv = 0) {
    const int32_t rows = 1, t = 1, n = int32_t(segs.size() / 12), p = int32_t(table.size());
    // At least one row is kept so that a loop without pieces still passes a usable buffer.
    ends.assign(4 * std::max(p, 1), 0);
    work.assign(12 * n + 2 * p + 1, 0);
    TRIM_LOOP_CHAIN(&rows, &t, &n, &p, table.data(), &cu, &cv, segs.data(), ends.data(), work.data(),
                    reinterpret_cast<int32_t*>(work.data()), &status);
  }
  const float* Rec(int32_t i) const { return &segs[12 * (i - 1)]; }
};

TEST(TrimLoopChain, ABackwardsPieceIsTurned) {
  Loop l;
  l.Add({Line(0.1f, 0.1f, 0.9f, 0.1f), Line(0.9f, 0.1f, 0.9f, 0.9f)});
  // Piece 1 stops at (0.9, 0.9), where this piece ends instead of starting. It has to be run
  // backwards: its records swap places, their ends swap, and their tangents change sign.
  l.Add({Line(0.1f, 0.1f, 0.1f, 0.9f), Line(0.1f, 0.9f, 0.9f, 0.9f)});
  l.Chain();
  EXPECT_EQ(l.status, 0);
  // This loop runs counterclockwise in (u, v) and gives 1; the clockwise loop across the seam
  // further down gives -1.
  EXPECT_EQ(l.work[0], 1.0f);
  // Record 3 is the old record 4 turned round.
  EXPECT_FLOAT_EQ(l.Rec(3)[0], 0.9f);
  EXPECT_FLOAT_EQ(l.Rec(3)[1], 0.1f);
  EXPECT_FLOAT_EQ(l.Rec(3)[2], -0.8f);
  EXPECT_FLOAT_EQ(l.Rec(4)[5], 0.1f);
  // Row 2 of the end points swapped.
  EXPECT_FLOAT_EQ(l.ends[4], 0.9f);
  EXPECT_FLOAT_EQ(l.ends[5], 0.9f);
  EXPECT_FLOAT_EQ(l.ends[6], 0.1f);
  EXPECT_FLOAT_EQ(l.ends[7], 0.1f);
  EXPECT_EQ(l.table, (std::vector<int32_t>{2, 2}));
}

TEST(TrimLoopChain, AGapBetweenTheTwoTolerancesClosesAtItsMidpoint) {
  // Piece 2's chord of 0.03 makes tol1 0.015 and tol2 0.03; the gap is 0.02.
  Loop l;
  l.Add({Line(0.1f, 0.1f, 0.9f, 0.1f), Line(0.9f, 0.1f, 0.9f, 0.9f), Line(0.9f, 0.9f, 0.1f, 0.15f)});
  // Piece 1 ends at v = 0.15 and this one starts at 0.13. Both ends move to (0.15 + 0.13) / 2 =
  // 0.14.
  l.Add({Line(0.1f, 0.13f, 0.1f, 0.1f)});
  l.Chain();
  EXPECT_EQ(l.status, 0);
  EXPECT_FLOAT_EQ(l.Rec(3)[1], 0.1f);
  EXPECT_FLOAT_EQ(l.Rec(3)[5], 0.14f);
  EXPECT_FLOAT_EQ(l.Rec(4)[0], 0.1f);
  EXPECT_FLOAT_EQ(l.Rec(4)[4], 0.14f);
  // Moving an end also changes the extent, so the boxes must follow: index 10 is the low v and 11
  // the high v.
  EXPECT_LE(l.Rec(3)[10], 0.14f);
  EXPECT_GE(l.Rec(4)[11], 0.14f);
  EXPECT_GE(l.Rec(4)[11], l.Rec(4)[4]);
}

TEST(TrimLoopChain, APieceBeyondTheSeamIsShiftedByOnePeriod) {
  Loop l;
  l.Add({Line(1.0f, 0.3f, 0.9f, 0.4f), Line(0.9f, 0.4f, 1.0f, 0.5f)});
  // This piece starts at u = 0, the same place as u = 1 on a surface closed in u. Adding one
  // period joins it to piece 1 and takes 0.1 to 1.1, so chained values may leave the unit square.
  l.Add({Line(0.0f, 0.5f, 0.1f, 0.4f), Line(0.1f, 0.4f, 0.0f, 0.3f)});
  l.Chain(1, 0);
  EXPECT_EQ(l.status, 0);
  EXPECT_EQ(l.work[0], -1.0f);
  EXPECT_FLOAT_EQ(l.Rec(3)[0], 1.0f);
  EXPECT_FLOAT_EQ(l.Rec(3)[1], 1.1f);
  EXPECT_FLOAT_EQ(l.Rec(3)[9], 1.1f);
  EXPECT_FLOAT_EQ(l.Rec(4)[1], 1.0f);
  EXPECT_FLOAT_EQ(l.ends[4], 1.0f);
  EXPECT_FLOAT_EQ(l.ends[6], 1.0f);
}

TEST(TrimLoopChain, OpenChainsAndMissingPiecesFail) {
  Loop open;
  open.Add({Line(0.1f, 0.1f, 0.9f, 0.1f), Line(0.9f, 0.1f, 0.9f, 0.9f)});
  open.Add({Line(0.9f, 0.9f, 0.1f, 0.9f), Line(0.1f, 0.9f, 0.1f, 0.5f)});
  open.Chain();
  // The pieces join at (0.9, 0.9), but the chain stops at (0.1, 0.5) and never returns to its
  // start at (0.1, 0.1).
  EXPECT_EQ(open.status, 2);
  Loop apart;
  apart.Add({Line(0.1f, 0.1f, 0.9f, 0.1f), Line(0.9f, 0.1f, 0.9f, 0.9f), Line(0.9f, 0.9f, 0.1f, 0.1f)});
  apart.Add({Line(0.4f, 0.5f, 0.5f, 0.5f)});
  apart.Chain();
  // Piece 1 closes on itself and the other piece lies too far away to be joined, which gives a
  // different status from an open chain.
  EXPECT_EQ(apart.status, 1);
  EXPECT_EQ(apart.work[0], 1.0f);
  for (int32_t closed : {0, 1}) {
    Loop none;
    none.Chain(closed, 0);
    EXPECT_EQ(none.status, 1);
  }
}

TEST(TrimLoopReverse, TwiceGivesTheRecordsBack) {
  std::vector<float> r = Line(0.1f, 0.2f, 0.3f, 0.5f);
  const std::vector<float> second = Line(0.3f, 0.5f, 0.6f, 0.4f);
  r.insert(r.end(), second.begin(), second.end());
  const std::vector<float> before = r;
  int32_t n = 2, status = -1;
  TRIM_LOOP_REVERSE(&n, r.data(), &status);
  EXPECT_EQ(status, 0);
  // The second record now comes first and starts at its old end, 0.6, with its u tangent of 0.3
  // negated.
  EXPECT_FLOAT_EQ(r[0], 0.6f);
  EXPECT_FLOAT_EQ(r[2], -0.3f);
  TRIM_LOOP_REVERSE(&n, r.data(), &status);
  // Exact equality is fair because reversal only moves values and flips signs, so no rounding
  // builds up.
  EXPECT_EQ(r, before);
}

} // namespace
