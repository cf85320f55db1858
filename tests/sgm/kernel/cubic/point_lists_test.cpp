// Repeated-point removal, chord thinning and reversed segment copies.
#include <gtest/gtest.h>

#include <vector>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/typeeval/trim/trim_kernel.h"
#include "utilities/memory/word_pool.h"

namespace {

// Makes n points on the x axis, step apart, as consecutive xyz triples.
std::vector<float> Line(int n, float step) {
  std::vector<float> p;
  for (int i = 0; i < n; ++i) p.insert(p.end(), {step * i, 0.0f, 0.0f});
  return p;
}

// The first point of each run of repeats stays, together with the companion stored at the same
// place, here companions 1 and 3. The lists are packed in place and n is lowered, so only the
// first 3n floats are compared.
TEST(PointDedup, DropsRepeatsWithTheirCompanions) {
  std::vector<float> p = {0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0};
  std::vector<float> c = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5};
  int32_t n = 5;
  PTS_DEDUP(p.data(), c.data(), &n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(std::vector<float>(p.begin(), p.begin() + 6), (std::vector<float>{0, 0, 0, 1, 0, 0}));
  EXPECT_EQ(std::vector<float>(c.begin(), c.begin() + 6), (std::vector<float>{1, 1, 1, 3, 3, 3}));
}

// Steps of 0.06 are all below the tolerance of 0.1, yet points stay at 0, 0.12, 0.24 and 0.36,
// because the distance builds up from the last kept point. Comparing direct neighbours would drop
// everything after the first.
TEST(PointDedup, ToleranceComparesWithTheLastKeptPoint) {
  std::vector<float> p = Line(7, 0.06f);
  int32_t n = 7;
  const float tol = 0.1f;
  PTS_DEDUP_D(p.data(), &n, &tol);
  ASSERT_EQ(n, 4);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(p[3 * i], 0.12f * i);
}

// All points here are equal, and still a list of two keeps both.
TEST(PointDedup, ShortListsStayAsTheyAre) {
  for (int32_t n0 : {0, 1, 2}) {
    std::vector<float> p(6, 0.0f);
    int32_t n = n0;
    PTS_DEDUP_B(p.data(), &n);
    EXPECT_EQ(n, n0);
  }
}

TEST(PointDedup, NoScratchLeavesTheListUnchanged) {
  std::vector<float> p = {0, 0, 0, 0, 0, 0, 1, 0, 0};
  int32_t n = 3;
  // The repeat in this list would normally go. With the scratch request refused the routine keeps
  // the count, and the reset to 0 afterwards stops the refusal from reaching later tests.
  MemWordPoolRefuseNext(1);
  PTS_DEDUP_B(p.data(), &n);
  MemWordPoolRefuseNext(0);
  EXPECT_EQ(n, 3);
}

TEST(LineDistance, OffsetAndCoincidentEnds) {
  const float a[3] = {0, 0, 0}, b[3] = {2, 0, 0}, q[3] = {5, 3, 4};
  // The line is taken as endless: the foot at x = 5 lies beyond b, and the distance is sqrt(9 +
  // 16) = 5. Equal line points give 0.
  EXPECT_FLOAT_EQ(PT_LINE_DISTANCE(a, b, q), 5.0f);
  EXPECT_EQ(PT_LINE_DISTANCE(a, a, q), 0.0f);
}

TEST(DropClose, KeepsOnlyThePointsNeeded) {
  struct Case {
    std::vector<float> points;
    float tol;
    std::vector<float> kept;
  };
  // A point goes when it lies within the tolerance of the chord that replaces it. In the third
  // case (1, 0.05) is 0.05 from the chord and goes; in the second (1, 0) is about 0.24 from the
  // chord to (2, 0.5) and stays.
  const Case cases[] = {
      {Line(6, 1.0f), 0.01f, {0, 0, 0, 5, 0, 0}},
      {{0, 0, 0, 1, 0, 0, 2, 0.5f, 0, 3, 0, 0}, 0.1f, {0, 0, 0, 1, 0, 0, 2, 0.5f, 0, 3, 0, 0}},
      {{0, 0, 0, 1, 0.05f, 0, 2, 0, 0, 3, 1, 0}, 0.1f, {0, 0, 0, 2, 0, 0, 3, 1, 0}},
      {{0, 0, 0, 1, 1, 1}, 0.1f, {0, 0, 0, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    std::vector<float> p = c.points, work(p.size());
    int32_t n = int32_t(p.size() / 3);
    PTS_DROP_CLOSE(&n, p.data(), work.data(), &c.tol);
    ASSERT_EQ(n, int32_t(c.kept.size() / 3));
    EXPECT_EQ(std::vector<float>(p.begin(), p.begin() + 3 * n), c.kept);
  }
}

// The single-segment routine serves as the reference: the first output segment must be the second
// input segment reversed, and the other way round. A count of 0 writes nothing.
TEST(TrimSegmentsReverseCopy, ReversesOrderAndEachSegment) {
  std::vector<float> in(24);
  for (int i = 0; i < 24; ++i) in[i] = float(i + 1);
  std::vector<float> out(24, -1.0f), one(12);
  int32_t n = 2;
  TRIM_SEGMENTS_REVERSE_COPY(in.data(), out.data(), &n);
  TRIM_SEGMENT_REVERSE(in.data() + 12, one.data());
  EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 12), one);
  TRIM_SEGMENT_REVERSE(in.data(), one.data());
  EXPECT_EQ(std::vector<float>(out.begin() + 12, out.end()), one);
  n = 0;
  std::vector<float> untouched(24, -1.0f);
  TRIM_SEGMENTS_REVERSE_COPY(in.data(), untouched.data(), &n);
  EXPECT_EQ(untouched, std::vector<float>(24, -1.0f));
}

} // namespace
