#include <gtest/gtest.h>

#include <vector>

#include "sgm/kernel/typeeval/trim/trim_kernel.h"
#include "sgm/support/trim_loops.h"

namespace {

TEST(TrimPieceClipSide, WholeSegmentsBySideAndRootAtTheStart) {
  std::vector<float> in;
  f7test::AppendLine(in, 0.0f, 1.5f, 0.0f, 1.5f); // v = 1.5 everywhere, above v = 1
  const int32_t seam = 1, one = 1;
  const float q = 1.0f;
  struct {
    float r;
    int32_t count;
  } cases[] = {{1.0f, 1}, {0.0f, 0}};
  for (const auto& c : cases) {
    std::vector<float> out(24, 0.0f);
    int32_t count = 9, failure = 9;
    TRIM_PIECE_CLIP_SIDE(&seam, nullptr, &q, &c.r, in.data(), &one, out.data(), &count, &failure);
    EXPECT_EQ(count, c.count) << c.r;
    EXPECT_EQ(failure, 0);
  }
  // Starting on the line: the first root is 0 and nothing is kept on either side.
  std::vector<float> start;
  f7test::AppendLine(start, 0.0f, 1.0f, 0.0f, 2.0f);
  for (float r : {0.0f, 1.0f}) {
    std::vector<float> out(24, 0.0f);
    int32_t count = 9, failure = 9;
    TRIM_PIECE_CLIP_SIDE(&seam, nullptr, &q, &r, start.data(), &one, out.data(), &count, &failure);
    EXPECT_EQ(count, 0) << r;
  }
}

TEST(TrimPieceClipSide, CrossingSegmentKeepsThePartOnTheAskedSide) {
  std::vector<float> in;
  f7test::AppendLine(in, 0.0f, 0.0f, 0.0f, 2.0f);
  const int32_t seam = 1, one = 1;
  const float q = 0.5f, above = 1.0f;
  std::vector<float> out(24, 0.0f);
  int32_t count = 0, failure = 0;
  TRIM_PIECE_CLIP_SIDE(&seam, nullptr, &q, &above, in.data(), &one, out.data(), &count, &failure);
  ASSERT_EQ(count, 1);
  EXPECT_NEAR(out[4], 0.5f, 1e-5);
  EXPECT_FLOAT_EQ(out[5], 2.0f);
}

TEST(TrimLoopBuild, SetThreeShorterThanSetOneFails) {
  // Set 1: the square (one piece of 4), set 2 empty, set 3 empty: nothing of
  // the square lies above v = 2, so set 3 stays shorter.
  int32_t n = 3, k = 3, loops[3] = {1, 0, 0}, table[30] = {4}, totals[3] = {4, 0, 0}, failure = 0;
  std::vector<float> segs = f7test::UnitSquare();
  segs.resize(12 * 20, 0.0f);
  const int32_t seam = 1;
  const float q = 2.0f, r = 1.0f;
  TRIM_LOOP_BUILD(&n, &k, loops, table, totals, &seam, nullptr, segs.data(), &q, &r, &failure);
  EXPECT_EQ(failure, 1);
  EXPECT_EQ(n, 3);
}

TEST(TrimLoopBuild, KeptPiecesBecomeSetOne) {
  // A piece wholly below v = 2 kept with side 0 goes to set 2 and then to the front.
  int32_t n = 2, k = 2, loops[2] = {1, 0}, table[20] = {4}, totals[2] = {4, 0}, failure = 0;
  std::vector<float> segs = f7test::LoopAcrossSeam();
  const std::vector<float> given = segs;
  segs.resize(12 * 20, 0.0f);
  const int32_t seam = 1;
  const float q = 2.0f, r = 0.0f;
  TRIM_LOOP_BUILD(&n, &k, loops, table, totals, &seam, nullptr, segs.data(), &q, &r, &failure);
  EXPECT_EQ(failure, 0);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(loops[0], 1);
  EXPECT_EQ(totals[0], 4);
  EXPECT_EQ(table[0], 4);
  EXPECT_EQ(std::vector<float>(segs.begin(), segs.begin() + 48), given);
}

} // namespace
