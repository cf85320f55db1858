#include <gtest/gtest.h>

#include <initializer_list>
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

// Start and end of the clipped coordinate of each output segment.
std::vector<float> Ends(const std::vector<float>& out, int32_t count, int32_t y) {
  std::vector<float> ends;
  for (int32_t i = 0; i < count; ++i) {
    ends.push_back(out[12 * i + y]);
    ends.push_back(out[12 * i + y + 1]);
  }
  return ends;
}

TEST(TrimPieceClipBand, KeepsThePartsOutsideTheBand) {
  const struct {
    const char* name;
    int32_t seam;
    std::vector<float> piece;
    float band[2];
    int32_t first, second;
    std::vector<float> ends; // of the clipped coordinate, first part then second
  } cases[] = {
      {"rising along u = 1", 1, f7test::Polyline({1, 0, 1, 0.5f, 1, 1}), {0.2f, 0.7f}, 1, 1, {0, 0.2f, 0.7f, 1}},
      {"falling along u = 1", 1, f7test::Polyline({1, 1, 1, 0.5f, 1, 0}), {0.2f, 0.7f}, 1, 1, {1, 0.7f, 0.2f, 0}},
      {"first line at a segment end", 1, f7test::Polyline({1, 0, 1, 0.3f, 1, 0.6f, 1, 1}), {0.6f, 0.8f}, 2, 1,
       {0, 0.3f, 0.3f, 0.6f, 0.8f, 1}},
      {"starting on the first line", 1, f7test::Polyline({1, 0.2f, 1, 1}), {0.2f, 0.7f}, 0, 1, {0.7f, 1}},
      {"along v = 0 in u", 0, f7test::Polyline({0, 0, 1, 0}), {0.25f, 0.5f}, 1, 1, {0, 0.25f, 0.5f, 1}},
  };
  for (const auto& c : cases) {
    const int32_t count = static_cast<int32_t>(c.piece.size() / 12);
    std::vector<float> out(12 * 8, -9.0f);
    int32_t first = 9, second = 9, failure = 9;
    TRIM_PIECE_CLIP_BAND(&c.seam, nullptr, c.band, c.piece.data(), &count, out.data(), &first, &second, &failure);
    EXPECT_EQ(failure, 0) << c.name;
    ASSERT_EQ(first, c.first) << c.name;
    ASSERT_EQ(second, c.second) << c.name;
    const std::vector<float> ends = Ends(out, first + second, c.seam == 1 ? 4 : 0);
    ASSERT_EQ(ends.size(), c.ends.size()) << c.name;
    for (size_t i = 0; i < ends.size(); ++i) EXPECT_NEAR(ends[i], c.ends[i], 1e-6) << c.name << " " << i;
    // The seam coordinate stays where it was.
    EXPECT_EQ(out[c.seam == 1 ? 0 : 4], c.piece[c.seam == 1 ? 0 : 4]) << c.name;
  }
}

TEST(TrimPieceClipBand, FailsWithoutALineToCut) {
  // v = 3 s (1 - s): its box reaches v = 1 but the curve turns at 0.75.
  const std::vector<float> bulge = {1, 1, 0, 0, 0, 0, 3, -3, 1, 1, 0, 1};
  const struct {
    const char* name;
    std::vector<float> piece;
    float band[2];
  } cases[] = {
      {"empty piece", {}, {0.2f, 0.7f}},
      {"band above the piece", f7test::Polyline({1, 0, 1, 0.5f, 1, 1}), {1.5f, 1.8f}},
      {"box reaches the line, the curve does not", bulge, {0.9f, 0.95f}},
  };
  const int32_t seam = 1;
  for (const auto& c : cases) {
    const int32_t count = static_cast<int32_t>(c.piece.size() / 12);
    std::vector<float> out(12 * 4, 0.0f);
    int32_t first = 9, second = 9, failure = 0;
    TRIM_PIECE_CLIP_BAND(&seam, nullptr, c.band, c.piece.data(), &count, out.data(), &first, &second, &failure);
    EXPECT_EQ(failure, 1) << c.name;
    if (count == 0) {
      EXPECT_EQ(first, 0);
    }
  }
}

// The runs one after the other, with room behind for 24 segments in all.
std::vector<float> Segments(std::initializer_list<std::vector<float>> runs) {
  std::vector<float> segs;
  for (const auto& run : runs) segs.insert(segs.end(), run.begin(), run.end());
  segs.resize(12 * 24, 0.0f);
  return segs;
}

const std::vector<float> kInner = f7test::Polyline({0.3f, 0.1f, 0.6f, 0.1f, 0.6f, 0.4f, 0.3f, 0.1f});
const float kBand[2] = {0.2f, 0.7f};
const int32_t kSeamU = 1;

// New set 1 from a seam piece from v = 0 to 1 without the band, then kInner.
void ExpectCutSeamPieceThenInner(const std::vector<float>& segs) {
  EXPECT_NEAR(segs[5], kBand[0], 1e-6);
  EXPECT_NEAR(segs[12 + 4], kBand[1], 1e-6);
  EXPECT_EQ(std::vector<float>(segs.begin() + 24, segs.begin() + 60), kInner);
}

TEST(TrimLoopBuildBand, SeamPiecesLoseTheBandOthersStayWhole) {
  // Set 1: a seam piece along u = 1, a piece off the seam, and a seam piece
  // along u = 0 wholly above the band (its clip fails and it is kept whole).
  const std::vector<float> above = f7test::Polyline({0, 0.8f, 0, 1});
  std::vector<float> segs = Segments({f7test::Polyline({1, 0, 1, 0.5f, 1, 1}), kInner, above});
  int32_t n = 2, k = 2, loops[2] = {3, 0}, table[40] = {2, 0, 3, 0, 1}, totals[2] = {6, 0}, failure = 0;
  TRIM_LOOP_BUILD_BAND(&n, &k, loops, table, totals, &kSeamU, nullptr, segs.data(), kBand, &failure);
  EXPECT_EQ(failure, 0);
  EXPECT_EQ(n, 1);
  ASSERT_EQ(loops[0], 4);
  EXPECT_EQ(totals[0], 6);
  EXPECT_EQ(std::vector<int32_t>(table, table + 4), (std::vector<int32_t>{1, 1, 3, 1}));
  ExpectCutSeamPieceThenInner(segs);
  EXPECT_EQ(std::vector<float>(segs.begin() + 60, segs.begin() + 72), above);
}

TEST(TrimLoopBuildBand, LongerSetThreeMovesToTheFrontAndSetTwoFollows) {
  // Set 1: one seam segment (it becomes two) and a piece off the seam; set 2
  // two segments of its own; set 3 empty. Set 3 ends one segment longer than
  // set 1, so set 2 moves one segment on behind it.
  const std::vector<float> setTwo = f7test::Polyline({0.1f, 0.9f, 0.2f, 0.9f, 0.2f, 0.95f});
  std::vector<float> segs = Segments({f7test::Polyline({1, 0, 1, 1}), kInner, setTwo});
  // G is 3 x *: G(1, 1) = 1, G(1, 2) = 3, G(2, 1) = 2.
  int32_t n = 3, k = 3, loops[3] = {2, 1, 0}, table[60] = {1, 2, 0, 3}, totals[3] = {4, 2, 0}, failure = 0;
  TRIM_LOOP_BUILD_BAND(&n, &k, loops, table, totals, &kSeamU, nullptr, segs.data(), kBand, &failure);
  EXPECT_EQ(failure, 0);
  EXPECT_EQ(n, 2);
  ASSERT_EQ(loops[0], 3);
  EXPECT_EQ(totals[0], 5);
  // Row 1 with the new leading dimension 2.
  EXPECT_EQ(table[0], 1);
  EXPECT_EQ(table[2], 1);
  EXPECT_EQ(table[4], 3);
  ExpectCutSeamPieceThenInner(segs);
  EXPECT_EQ(std::vector<float>(segs.begin() + 60, segs.begin() + 84), setTwo);
}

} // namespace
