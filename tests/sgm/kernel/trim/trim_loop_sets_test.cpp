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

TEST(TrimSeamPairMirror, SecondOfACoincidentPairMovesToTheOtherSeam) {
  // Set 2 of 2: loop 1 along u = 1 upwards (two segments), loop 2 the same
  // run downwards, loop 3 off the seam.
  std::vector<float> segs;
  f7test::AppendLine(segs, 1, 0.2f, 1, 0.5f);
  f7test::AppendLine(segs, 1, 0.5f, 1, 0.8f);
  f7test::AppendLine(segs, 1, 0.8f, 1, 0.2f);
  segs[24 + 8] = 0.99f; // a box a little wider than the segment
  f7test::AppendLine(segs, 0.4f, 0.2f, 0.6f, 0.2f);
  const std::vector<float> given = segs;
  std::vector<float> records = {1, 0.2f, 1, 0.8f, 1, 0.8f, 1, 0.2f, 0.4f, 0.2f, 0.6f, 0.2f};
  const int32_t n = 2, k = 2, count = 3, seam = 1;
  const int32_t table[6] = {9, 2, 9, 1, 9, 1}; // G(2, j) at 1 + 2 (j - 1)
  TRIM_SEAM_PAIR_MIRROR(&n, &k, nullptr, &count, table, segs.data(), records.data(), &seam);
  EXPECT_EQ(std::vector<float>(segs.begin(), segs.begin() + 24), std::vector<float>(given.begin(), given.begin() + 24));
  EXPECT_EQ(std::vector<float>(segs.begin() + 36, segs.end()), std::vector<float>(given.begin() + 36, given.end()));
  const float* m = segs.data() + 24;
  EXPECT_EQ(m[0], 0.0f);
  EXPECT_EQ(m[1], 0.0f);
  EXPECT_FLOAT_EQ(m[8], 0.0f);
  EXPECT_NEAR(m[9], 0.01f, 1e-6);
  for (int w = 2; w < 8; ++w) EXPECT_EQ(m[w], given[24 + w]) << w; // tangents and v untouched
  EXPECT_EQ(records[4], 0.0f);
  EXPECT_EQ(records[6], 0.0f);
  EXPECT_FLOAT_EQ(records[5], 0.8f);
  EXPECT_FLOAT_EQ(records[8], 0.4f);
}

TEST(TrimSeamPairMirror, TenCandidatesAllPairedElevenChangeNothing) {
  // Copies of one run along v = 0 (seam flag 2): with ten, every copy after
  // the first is moved to v = 1, pairs beyond the ninth included; an eleventh
  // candidate leaves everything as it was.
  for (int32_t count : {10, 11}) {
    std::vector<float> segs, records;
    for (int32_t j = 0; j < count; ++j) {
      f7test::AppendLine(segs, 0.2f, 0, 0.7f, 0);
      records.insert(records.end(), {0.2f, 0, 0.7f, 0});
    }
    const std::vector<float> given = segs;
    std::vector<int32_t> table(static_cast<size_t>(count), 1);
    const int32_t n = 1, k = 1, seam = 2;
    TRIM_SEAM_PAIR_MIRROR(&n, &k, nullptr, &count, table.data(), segs.data(), records.data(), &seam);
    if (count == 11) {
      EXPECT_EQ(segs, given);
      continue;
    }
    EXPECT_EQ(segs[4], 0.0f);
    for (int32_t j = 1; j < count; ++j) {
      EXPECT_EQ(segs[12 * j + 4], 1.0f) << j;
      EXPECT_EQ(segs[12 * j + 5], 1.0f) << j;
      EXPECT_EQ(segs[12 * j + 10], 1.0f) << j;
      EXPECT_EQ(records[4 * j + 1], 1.0f) << j;
      EXPECT_EQ(records[4 * j + 3], 1.0f) << j;
    }
  }
}

} // namespace
