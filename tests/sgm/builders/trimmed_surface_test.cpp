#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "db/model_db_fixture.h"
#include "db/pref/preferences.h"
#include "sgm/builders/builder_fixtures.h"
#include "sgm/builders/builders.h"
#include "sgm/kernel/typeeval/trim/trim_kernel.h"
#include "sgm/support/trim_loops.h"
#include "sgm/utilities/blob_words.h"
#include "utilities/memory/word_pool.h"

namespace {

class TrimmedSurfaceTest : public f7test::ToleranceDbTest {
 protected:
  // Builds over the flat patch into out (8-byte aligned storage) from word offset.
  std::vector<int32_t> Build(const std::vector<int32_t>& parent, std::vector<int32_t> s, std::vector<int32_t> e,
                             std::vector<int32_t> perEdge, std::vector<float>& segs, std::vector<int32_t>& flags,
                             int32_t offset = 0) {
    const int32_t n = static_cast<int32_t>(s.size());
    int32_t size = 0;
    GEO_BUILD_TRIMMED_SURFACE_A(parent.data(), &n, s.data(), e.data(), perEdge.data(), &size);
    storage_.assign(static_cast<size_t>(size + 2) / 2 + 1, 0.0);
    int32_t* blob = reinterpret_cast<int32_t*>(storage_.data()) + offset;
    flags.assign(static_cast<size_t>(n) + 1, 9);
    const float lo = 0, hi = 1;
    const int32_t company = 52054, none = 0;
    GEO_BUILD_TRIMMED_SURFACE(parent.data(), &n, s.data(), e.data(), perEdge.data(), segs.data(), &lo, &hi, &lo,
                              &hi, &company, &none, nullptr, flags.data(), blob);
    size_ = size;
    return std::vector<int32_t>(blob, blob + blob[1]);
  }
  std::vector<double> storage_;
  int32_t size_ = 0;
};

TEST_F(TrimmedSurfaceTest, CounterclockwiseSquareStaysAsLoopOne) {
  const auto parent = f7test::FlatBiCubic(1.0f, 1.0f);
  std::vector<float> segs = f7test::UnitSquare();
  const int32_t four = 4;
  EXPECT_FLOAT_EQ(TRIM_LOOP_SIGNED_SUM(4, segs.data()), 2.0f);
  EXPECT_EQ(TRIM_LOOP_IS_CLOCKWISE(&four, segs.data()), 0);
  std::vector<int32_t> flags;
  const auto blob = Build(parent, {4}, {2}, {1, 3}, segs, flags);
  EXPECT_EQ(blob[0], 1002);
  EXPECT_EQ(blob[27], 1);
  EXPECT_EQ(blob[33], 4);
  EXPECT_EQ(std::memcmp(blob.data() + 34, segs.data(), 48 * 4), 0);
  EXPECT_EQ(flags[0], 0);
  // Parent behind the loop (no pad for a 1009), then the edge list.
  EXPECT_EQ(blob[28], 34 + 48 - 26);
  EXPECT_EQ(std::memcmp(blob.data() + 82, parent.data(), parent.size() * 4), 0);
  const size_t edges = 82 + parent.size();
  EXPECT_EQ(blob[edges], 2);
  EXPECT_EQ(blob[edges + 1], 1);
  EXPECT_EQ(blob[edges + 2], 3);
  EXPECT_EQ(blob[1], static_cast<int32_t>(edges + 3));
}

TEST_F(TrimmedSurfaceTest, WrongWayLoopsAreReversedWithTheirEdgeCounts) {
  const auto parent = f7test::FlatBiCubic(1.0f, 1.0f);
  // Outer loop clockwise, hole counterclockwise: both turn round.
  std::vector<float> segs = f7test::UnitSquare(true);
  const auto hole = f7test::PolygonLoop({0.25f, 0.25f, 0.75f, 0.25f, 0.75f, 0.75f, 0.25f, 0.75f});
  segs.insert(segs.end(), hole.begin(), hole.end());
  const std::vector<float> given = segs;
  std::vector<int32_t> flags;
  // Edge table, 2 rows: loop 1 edges (1, 3), loop 2 edges (3, 1).
  const auto blob = Build(parent, {4, 4}, {2, 2}, {1, 3, 3, 1}, segs, flags);
  EXPECT_EQ(flags[0], 1);
  EXPECT_EQ(flags[1], 1);
  for (int loop = 0; loop < 2; ++loop) {
    const int32_t first = 34 + loop * 49;
    for (int i = 0; i < 4; ++i) {
      std::vector<float> turned(12);
      TRIM_SEGMENT_REVERSE(given.data() + 48 * loop + 12 * (3 - i), turned.data());
      EXPECT_EQ(std::memcmp(blob.data() + first + 12 * i, turned.data(), 48), 0) << loop << " " << i;
    }
  }
  const size_t edges = static_cast<size_t>(26 + blob[28]) + parent.size();
  EXPECT_EQ(blob[edges + 1], 3);
  EXPECT_EQ(blob[edges + 2], 1);
  EXPECT_EQ(blob[edges + 4], 1);
  EXPECT_EQ(blob[edges + 5], 3);
}

TEST_F(TrimmedSurfaceTest, SquareWithHoleIsAlreadyInOrder) {
  const auto parent = f7test::FlatBiCubic(1.0f, 1.0f);
  std::vector<float> segs = f7test::SquareWithHole();
  std::vector<int32_t> flags;
  Build(parent, {4, 4}, {1, 1}, {4, 4}, segs, flags);
  EXPECT_EQ(flags[0], 0);
  EXPECT_EQ(flags[1], 0);
}

TEST_F(TrimmedSurfaceTest, ALoopThatCannotBeTurnedRoundIsReported) {
  // Both loops run the wrong way; the word pool refuses the scratch of the
  // first turn only. Loop 1 stays as given with flag 0, loop 2 is still
  // turned, and the status says the blob is not oriented. The checked
  // build reports the same, the plain entry has no status to give.
  const auto parent = f7test::FlatBiCubic(1.0f, 1.0f);
  std::vector<float> segs = f7test::UnitSquare(true);
  const auto hole = f7test::PolygonLoop({0.25f, 0.25f, 0.75f, 0.25f, 0.75f, 0.75f, 0.25f, 0.75f});
  segs.insert(segs.end(), hole.begin(), hole.end());
  const std::vector<float> given = segs;
  std::vector<int32_t> flags;
  auto blob = Build(parent, {4, 4}, {1, 1}, {4, 4}, segs, flags);
  ASSERT_EQ(flags[0], 1);
  // The blob as the caller gave it: the built one with its loops put back.
  std::memcpy(blob.data() + 34, given.data(), 48 * sizeof(float));
  std::memcpy(blob.data() + 83, given.data() + 48, 48 * sizeof(float));
  const std::vector<int32_t> unoriented = blob;
  int32_t status = 0;
  int32_t turned[2] = {9, 9};
  MemWordPoolRefuseNext(1);
  TRIM_LOOP_REVERSE_FACE(blob.data(), turned, &status);
  MemWordPoolRefuseNext(0);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(turned[0], 0);
  EXPECT_EQ(turned[1], 1);
  EXPECT_EQ(std::memcmp(blob.data() + 34, unoriented.data() + 34, 48 * sizeof(float)), 0);
  EXPECT_NE(std::memcmp(blob.data() + 83, unoriented.data() + 83, 48 * sizeof(float)), 0);
  const int32_t outer = 4;
  EXPECT_EQ(TRIM_LOOP_IS_CLOCKWISE(&outer, reinterpret_cast<const float*>(blob.data() + 34)), 1);
  EXPECT_EQ(TRIM_LOOP_IS_CLOCKWISE(&outer, reinterpret_cast<const float*>(blob.data() + 83)), 1);

  // The checked build: refused once for each request it makes in turn, it
  // reports 1 exactly when a loop was left running the wrong way.
  const std::vector<int32_t> s = {4, 4}, e = {1, 1}, perEdge = {4, 4};
  const int32_t n = 2, company = 52054, none = 0;
  const float lo = 0, hi = 1;
  int32_t reported = 0;
  for (int32_t granted = 0; granted < 100; ++granted) {
    std::vector<float> again = given;
    std::vector<int32_t> out(blob.size() + 8, 0);
    int32_t r[2] = {9, 9};
    MemWordPoolRefuseAfter(granted, 1);
    const int32_t st = GeoBuildTrimmedSurfaceChecked(parent.data(), &n, s.data(), e.data(), perEdge.data(),
                                                     again.data(), &lo, &hi, &lo, &hi, &company, &none, nullptr, r,
                                                     out.data());
    const bool refused = MemWordPoolRefusalsLeft() == 0;
    MemWordPoolRefuseNext(0);
    if (!refused) break;
    const int32_t outerWrong = TRIM_LOOP_IS_CLOCKWISE(&outer, reinterpret_cast<const float*>(out.data() + 34));
    const int32_t holeWrong = 1 - TRIM_LOOP_IS_CLOCKWISE(&outer, reinterpret_cast<const float*>(out.data() + 83));
    EXPECT_EQ(st, outerWrong | holeWrong) << granted;
    EXPECT_EQ(r[0], 1 - outerWrong) << granted;
    EXPECT_EQ(r[1], 1 - holeWrong) << granted;
    reported += st;
  }
  EXPECT_GT(reported, 0);
}

TEST_F(TrimmedSurfaceTest, DegenerateOuterLoopIsReversed) {
  const auto parent = f7test::FlatBiCubic(1.0f, 1.0f);
  std::vector<float> segs = f7test::PolygonLoop({0, 0, 1, 1});
  std::vector<int32_t> flags;
  Build(parent, {2}, {1}, {2}, segs, flags);
  EXPECT_EQ(flags[0], 1);
}

TEST_F(TrimmedSurfaceTest, NoLoopsSizeQueryAndBoxWidening) {
  const auto parent = f7test::FlatBiCubic(1.0f, 1.0f);
  const int32_t lp = parent[1], zero = 0;
  int32_t size = 0;
  GEO_BUILD_TRIMMED_SURFACE_A(parent.data(), &zero, nullptr, nullptr, nullptr, &size);
  EXPECT_EQ(size, 34 + lp);
  // A box that misses its end points is widened in the blob and the caller's record.
  std::vector<float> segs = f7test::UnitSquare();
  segs[8] = 0.5f;
  segs[9] = 0.6f;
  std::vector<int32_t> flags;
  const auto blob = Build(parent, {4}, {1}, {4}, segs, flags);
  EXPECT_EQ(segs[8], 0.0f);
  EXPECT_EQ(segs[9], 1.0f);
  EXPECT_EQ(BlobReal(blob.data(), 34 + 8), 0.0f);
  EXPECT_EQ(BlobReal(blob.data(), 34 + 9), 1.0f);
  EXPECT_EQ(blob[1], size_ - 1);
}

TEST_F(TrimmedSurfaceTest, EightByteParentGetsAPadWordWhenMisaligned) {
  // A 1020 parent: only its kind and length matter for the layout.
  auto parent = f7test::FlatBiCubic(1.0f, 1.0f);
  parent[0] = 1020;
  std::vector<float> segs = f7test::UnitSquare();
  std::vector<int32_t> flags;
  // Loop data ends at word 82: even, so offset 0 is aligned and offset 1 is not.
  const auto aligned = Build(parent, {4}, {1}, {4}, segs, flags, 0);
  EXPECT_EQ(aligned[28], 56);
  EXPECT_EQ(aligned[1], size_ - 1);
  segs = f7test::UnitSquare();
  const auto padded = Build(parent, {4}, {1}, {4}, segs, flags, 1);
  EXPECT_EQ(padded[82], 0);
  EXPECT_EQ(padded[28], 57);
  EXPECT_EQ(padded[1], size_);
}

TEST_F(TrimmedSurfaceTest, DoubleEntryStoresTheAreaAndTheRoundedBox) {
  const auto parent = f7test::FlatBiCubic(1.0f, 1.0f);
  std::vector<float> segs = f7test::UnitSquare(true);
  std::vector<int32_t> flags;
  const auto single = Build(parent, {4}, {1}, {4}, segs, flags);
  // The same loop through the double entry, with a box and an area in double.
  segs = f7test::UnitSquare(true);
  const int32_t n = 1, s = 4, e = 1, perEdge = 4, company = 52054, none = 0;
  const double lo = 0.1, hi = 0.9, area = 0.3;
  std::vector<int32_t> blob(single.size() + 2, 0);
  std::vector<int32_t> flagsB(2, 9);
  GEO_BUILD_TRIMMED_SURFACE_B(parent.data(), &n, &s, &e, &perEdge, segs.data(), &lo, &hi, &lo, &hi, &company,
                              &none, nullptr, &area, flagsB.data(), blob.data());
  EXPECT_EQ(BlobReal(blob.data(), 26), 0.3f);
  EXPECT_EQ(BlobReal(blob.data(), 29), 0.1f);
  EXPECT_EQ(BlobReal(blob.data(), 30), 0.9f);
  EXPECT_EQ(BlobReal(blob.data(), 31), 0.1f);
  EXPECT_EQ(BlobReal(blob.data(), 32), 0.9f);
  EXPECT_EQ(flagsB[0], 1);
  // Everything else as the single-precision entry builds it, the loop reversed.
  ASSERT_EQ(blob[1], single[1]);
  for (int32_t w = 0; w < single[1]; ++w) {
    if (w == 26 || (w >= 29 && w <= 32)) continue;
    EXPECT_EQ(blob[w], single[w]) << w;
  }
}

} // namespace
