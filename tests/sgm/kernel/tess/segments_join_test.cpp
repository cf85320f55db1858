// Joining unordered trimming segments record by record into one chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/support/trim_loops.h"

namespace {

using f7test::AppendLine;

struct Join {
  std::vector<float> segs, work;
  int32_t status = -1;
  void Run(int32_t cu = 0, int32_t cv = 0, const float* limit = nullptr) {
    const int32_t n = int32_t(segs.size() / 12);
    work.assign(13 * std::max(n, 1), -7);
    int32_t* iwork = reinterpret_cast<int32_t*>(work.data());
    if (limit == nullptr) {
      TRIM_SEGMENTS_JOIN(&n, &cu, &cv, segs.data(), work.data(), iwork, &status);
    } else {
      TRIM_SEGMENTS_JOIN_X(&n, &cu, &cv, segs.data(), work.data(), iwork, limit, &status);
    }
  }
  std::vector<int32_t> Order(int32_t m) const {
    const int32_t n = int32_t(segs.size() / 12);
    const int32_t* iwork = reinterpret_cast<const int32_t*>(work.data());
    return std::vector<int32_t>(iwork + 12 * n, iwork + 12 * n + m);
  }
  const float* Rec(int32_t i) const { return &segs[12 * (i - 1)]; }
};

TEST(TrimSegmentsJoin, TheSquaresSidesComeInChainOrder) {
  // Sides 1, 3 (backwards), 2, 4 of the square.
  Join j;
  AppendLine(j.segs, 0.2f, 0.2f, 0.8f, 0.2f);
  AppendLine(j.segs, 0.2f, 0.8f, 0.8f, 0.8f);
  AppendLine(j.segs, 0.8f, 0.2f, 0.8f, 0.8f);
  AppendLine(j.segs, 0.2f, 0.8f, 0.2f, 0.2f);
  j.Run();
  EXPECT_EQ(j.status, 0);
  EXPECT_EQ(j.Order(4), (std::vector<int32_t>{1, 3, 2, 4}));
  // The third record is the old second turned round.
  EXPECT_FLOAT_EQ(j.Rec(3)[0], 0.8f);
  EXPECT_FLOAT_EQ(j.Rec(3)[1], 0.2f);
  EXPECT_FLOAT_EQ(j.Rec(3)[2], -0.6f);
  EXPECT_FLOAT_EQ(j.Rec(3)[4], 0.8f);
  EXPECT_FLOAT_EQ(j.Rec(2)[0], 0.8f);
  EXPECT_FLOAT_EQ(j.Rec(4)[5], 0.2f);
}

TEST(TrimSegmentsJoin, TheFirstRecordWithinTheToleranceIsTaken) {
  Join j;
  AppendLine(j.segs, 0.2f, 0.5f, 0.5f, 0.5f);
  AppendLine(j.segs, 0.50005f, 0.5f, 0.7f, 0.7f);
  AppendLine(j.segs, 0.50001f, 0.5f, 0.7f, 0.3f);
  j.Run();
  EXPECT_EQ(j.Order(2), (std::vector<int32_t>{1, 2}));
  EXPECT_FLOAT_EQ(j.Rec(2)[0], 0.50005f); // placed without a snap
}

TEST(TrimSegmentsJoin, TheLimitWidensOnceOnASurfaceClosedInNeither) {
  // Shortest record 0.1: limit 0.05. The gap 0.06 widens it to 0.5 and is
  // snapped, so is the gap 0.3; the gap 0.6 fails.
  Join j;
  AppendLine(j.segs, 0.0f, 0.0f, 0.1f, 0.0f);
  AppendLine(j.segs, 0.16f, 0.0f, 0.5f, 0.0f);
  AppendLine(j.segs, 0.8f, 0.0f, 0.8f, 0.5f);
  AppendLine(j.segs, 0.8f, 1.1f, 0.2f, 1.1f);
  const std::vector<float> last(j.segs.begin() + 36, j.segs.end());
  j.Run();
  EXPECT_EQ(j.status, 1);
  EXPECT_EQ(j.Order(3), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_FLOAT_EQ(j.Rec(1)[1], 0.13f);
  EXPECT_FLOAT_EQ(j.Rec(2)[0], 0.13f);
  EXPECT_FLOAT_EQ(j.Rec(1)[9], 0.13f); // the box holds the joint
  EXPECT_FLOAT_EQ(j.Rec(2)[8], 0.13f);
  EXPECT_FLOAT_EQ(j.Rec(2)[1], 0.65f);
  EXPECT_FLOAT_EQ(j.Rec(3)[0], 0.65f);
  EXPECT_EQ(std::vector<float>(j.segs.begin() + 36, j.segs.end()), last);
  // A caller's limit of 0 widens to 0: the first gap is snapped anyway, the
  // next one fails.
  Join x;
  AppendLine(x.segs, 0.0f, 0.0f, 0.1f, 0.0f);
  AppendLine(x.segs, 0.16f, 0.0f, 0.5f, 0.0f);
  AppendLine(x.segs, 0.51f, 0.0f, 0.8f, 0.5f);
  const float zero = 0;
  x.Run(0, 0, &zero);
  EXPECT_EQ(x.status, 1);
  EXPECT_FLOAT_EQ(x.Rec(2)[0], 0.13f);
}

TEST(TrimSegmentsJoin, ClosedInBothOneGapIsSnapped) {
  // The first gap of 0.05 is snapped; a second one fails.
  for (const bool second : {false, true}) {
    Join j;
    AppendLine(j.segs, 0.2f, 0.2f, 0.9f, 0.2f);
    AppendLine(j.segs, 0.9f, 0.25f, 0.5f, 0.8f);
    AppendLine(j.segs, second ? 0.45f : 0.5f, 0.8f, 0.2f, 0.2f);
    j.Run(1, 1);
    EXPECT_EQ(j.status, second ? 1 : 0);
    EXPECT_FLOAT_EQ(j.Rec(1)[5], 0.225f);
    EXPECT_FLOAT_EQ(j.Rec(2)[4], 0.225f);
  }
}

TEST(TrimSegmentsJoin, ARecordAcrossTheSeamIsShiftedByOnePeriod) {
  // Closed in u: the chain starts from the record furthest in u and reaches
  // u = 1 at v = 0.4, where the other record starts at u = 0.
  Join j;
  AppendLine(j.segs, 0.0f, 0.4f, 0.1f, 0.6f);
  AppendLine(j.segs, 0.6f, 0.3f, 1.0f, 0.4f);
  j.Run(1, 0);
  EXPECT_EQ(j.status, 0);
  EXPECT_EQ(j.Order(2), (std::vector<int32_t>{2, 1}));
  EXPECT_FLOAT_EQ(j.Rec(1)[1], 1.0f);
  EXPECT_FLOAT_EQ(j.Rec(2)[0], 1.0f);
  EXPECT_FLOAT_EQ(j.Rec(2)[8], 1.0f);
  EXPECT_FLOAT_EQ(j.Rec(2)[9], 1.1f);
  EXPECT_FLOAT_EQ(j.Rec(2)[4], 0.4f);
  // Without a match across the seam: status 1.
  Join apart;
  AppendLine(apart.segs, 0.0f, 0.7f, 0.1f, 0.6f);
  AppendLine(apart.segs, 0.6f, 0.3f, 1.0f, 0.4f);
  apart.Run(1, 0);
  EXPECT_EQ(apart.status, 1);
  // No end value above -1 in u: the chain starts from record 1.
  Join low;
  AppendLine(low.segs, -1.5f, 0.4f, -1.2f, 0.4f);
  AppendLine(low.segs, -1.2f, 0.4f, -1.1f, 0.5f);
  low.Run(1, 0);
  EXPECT_EQ(low.status, 0);
  EXPECT_EQ(low.Order(2), (std::vector<int32_t>{1, 2}));
}

TEST(TrimSegmentsJoin, SingleEmptyAndZeroLengthSets) {
  // One record: its ends meet at their midpoint.
  Join one;
  AppendLine(one.segs, 0.1f, 0.1f, 0.5f, 0.3f);
  one.Run();
  EXPECT_EQ(one.status, 0);
  EXPECT_FLOAT_EQ(one.Rec(1)[0], 0.3f);
  EXPECT_FLOAT_EQ(one.Rec(1)[1], 0.3f);
  EXPECT_FLOAT_EQ(one.Rec(1)[4], 0.2f);
  EXPECT_FLOAT_EQ(one.Rec(1)[5], 0.2f);
  // Zero-length records only: the scale is 100, the limit 50.
  Join points;
  AppendLine(points.segs, 0.1f, 0.1f, 0.1f, 0.1f);
  AppendLine(points.segs, 0.9f, 0.9f, 0.9f, 0.9f);
  points.Run();
  EXPECT_EQ(points.status, 0);
  EXPECT_FLOAT_EQ(points.Rec(2)[0], 0.5f);
  // Nothing to join.
  Join none;
  none.Run();
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.work, std::vector<float>(13, -7));
}

} // namespace
