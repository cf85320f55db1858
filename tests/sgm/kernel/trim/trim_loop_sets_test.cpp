#include <gtest/gtest.h>

#include <vector>

#include "sgm/kernel/typeeval/trim/trim_kernel.h"
#include "sgm/support/trim_loops.h"

namespace {

struct OneSet {
  int32_t n = 1, k = 1, loops = 1, table[8] = {}, total = 0;
  std::vector<float> segs;
  explicit OneSet(std::vector<float> s) : segs(std::move(s)) {
    total = static_cast<int32_t>(segs.size() / 12);
    table[0] = total;
    segs.resize(segs.size() + 12 * 8, 0.0f); // room for splits
  }
  void Split() {
    const int32_t seam = 1;
    TRIM_LOOP_SPLIT_AT_SEAM(&n, &k, &loops, table, &total, &seam, nullptr, segs.data());
  }
};

TEST(TrimLoopSplitAtSeam, SplitsAtTheRootOfZeroOnly) {
  std::vector<float> segs;
  f7test::AppendLine(segs, -0.2f, 0.1f, 0.3f, 0.1f);
  f7test::AppendLine(segs, 0.3f, 0.1f, -0.2f, 0.5f);
  OneSet set(segs);
  set.Split();
  EXPECT_EQ(set.total, 4);
  EXPECT_NEAR(set.segs[1], 0.0f, 1e-6);
  EXPECT_NEAR(set.segs[12], 0.0f, 1e-6);
  EXPECT_FLOAT_EQ(set.segs[13], 0.3f);
  EXPECT_EQ(set.loops, 3);
}

TEST(TrimLoopSplitAtSeam, NearSeamEndsAreStrict) {
  std::vector<float> segs;
  f7test::AppendLine(segs, 0.99995f, 0.1f, 1.2f, 0.1f); // not a crossing
  f7test::AppendLine(segs, 1.2f, 0.1f, 1.0001f, 0.5f);  // exactly 1.0001 ends no piece
  f7test::AppendLine(segs, 1.0001f, 0.5f, 0.99995f, 0.1f);
  OneSet set(segs);
  set.Split();
  EXPECT_EQ(set.total, 3);
  EXPECT_EQ(set.loops, 1);
  EXPECT_EQ(set.table[0], 3);
}

TEST(TrimLoopsUvBox, EmptySetAndPeriodShift) {
  OneSet empty({});
  empty.loops = 0;
  const int32_t one = 1, zero = 0;
  const float ref[4] = {0.5f, 0, 0.5f, 0};
  float box[4];
  TRIM_LOOPS_UV_BOX(&empty.n, &empty.k, &empty.loops, empty.table, &empty.total, &one, &one, ref,
                    empty.segs.data(), box);
  EXPECT_EQ(box[0], 100000.0f);
  EXPECT_EQ(box[1], -100000.0f);
  // A loop wholly left of u = 0.5 moves one period up in u only.
  OneSet set(f7test::PolygonLoop({-0.4f, 0.2f, 0.2f, 0.2f, 0.2f, 0.9f}));
  TRIM_LOOPS_UV_BOX(&set.n, &set.k, &set.loops, set.table, &set.total, &one, &zero, ref, set.segs.data(), box);
  EXPECT_FLOAT_EQ(box[0], 0.6f);
  EXPECT_FLOAT_EQ(box[1], 1.2f);
  EXPECT_FLOAT_EQ(box[2], 0.2f);
  EXPECT_FLOAT_EQ(box[3], 0.9f);
  EXPECT_FLOAT_EQ(set.segs[0], 0.6f);
}

} // namespace
