// A trimmed surface cut along a closed curve inside it: the holed surface,
// the inside, old holes handed to the piece holding them, and the loop
// append of the unpacked tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <vector>

#include "sgm/db/stored_blobs.h"
#include "sgm/kernel/intersect/trimmed_cut.h"
#include "trimmed_cut_fixtures.h"

namespace {

using f7test::Blob;
using f7test::GeometryBlob;
using f7test::PolygonLoop;

// A word-pool block released with the object.
struct PoolBlock {
  int64_t index = 0;
  explicit PoolBlock(int32_t words) {
    const int32_t no = 0;
    MEM_ALLOC_WORDS(&words, &no, &index);
  }
  ~PoolBlock() { MEM_FREE_WORDS(&index); }
};

using f7test::LoopCount;

class InnerLoopCut : public f7test::TrimmedCutTest {
 protected:
  PoolBlock w1_{50000}, w2_{20000};
  Blob out_ = Blob(200000, 0);
  int32_t ids_[2] = {0, 0}, options_[4] = {0, 0, 1, 0}, stored_ = -1, status_ = -1;
  void Write(GeometryBlob& face, Blob& curve) {
    TRIMSRF_INNER_LOOP_CUT(ids_, face.words.data(), curve.data(), &w1_.index, &w2_.index, options_, &stored_,
                           out_.data(), &status_);
  }
  void Build(GeometryBlob& face, Blob& curve) {
    TRIMSRF_INNER_LOOP_CUT_2(face.words.data(), curve.data(), &w1_.index, &w2_.index, out_.data(), &status_);
  }
  // The refusal sweep over the cut of a face with one hole within the
  // circle and one beyond it; the failed passes.
  template <typename Check>
  int32_t SweepTwoHoles(Check check) {
    const auto within = PolygonLoop({0.45f, 0.45f, 0.45f, 0.55f, 0.55f, 0.55f, 0.55f, 0.45f});
    const auto beyond = PolygonLoop({0.05f, 0.05f, 0.05f, 0.15f, 0.15f, 0.15f, 0.15f, 0.05f});
    GeometryBlob face;
    Blob circle;
    const auto fresh = [&] {
      face = f7test::PlaneFace({within, beyond});
      circle = f7test::Circle({0.5f, 0.5f, 0}, 0.25f);
      std::fill(out_.begin(), out_.end(), 0);
    };
    return f7test::SweepWordPoolRefusals(status_, fresh, [&] { Build(face, circle); }, check);
  }

  const int32_t* Second() const { return out_.data() + out_[1]; }
};

TEST_F(InnerLoopCut, OneLoopGivesTheHoledFaceAndTheInside) {
  GeometryBlob face = f7test::PlaneFace();
  Blob circle = f7test::Circle({0.5f, 0.5f, 0}, 0.2f);
  Write(face, circle);
  ASSERT_EQ(status_, 0);
  EXPECT_EQ(stored_, 2);
  const Blob holed = Stored(ids_[0]), inside = Stored(ids_[1]);
  EXPECT_EQ(holed[0], 1002);
  EXPECT_EQ(LoopCount(holed.data()), 2);
  EXPECT_EQ(inside[0], 1002);
  EXPECT_EQ(LoopCount(inside.data()), 1);

  Blob again = f7test::Circle({0.5f, 0.5f, 0}, 0.2f);
  Build(face, again);
  ASSERT_EQ(status_, 0);
  EXPECT_EQ(LoopCount(out_.data()), 2);
  EXPECT_EQ(Second()[0], 1002);
}

TEST_F(InnerLoopCut, AFourEdgedCurveGivesASubSurfaceInside) {
  GeometryBlob face = f7test::PlaneFace();
  Blob quad = f7test::Composite({f7test::Line({0.3f, 0.3f, 0}, {0.7f, 0.3f, 0}), f7test::Line({0.7f, 0.3f, 0}, {0.7f, 0.7f, 0}),
                                 f7test::Line({0.7f, 0.7f, 0}, {0.3f, 0.7f, 0}), f7test::Line({0.3f, 0.7f, 0}, {0.3f, 0.3f, 0})});
  Build(face, quad);
  ASSERT_EQ(status_, 0);
  EXPECT_EQ(LoopCount(out_.data()), 2);
  // A sub-surface of the unit plane over the quad's square.
  ASSERT_EQ(Second()[0], 1013);
  const float range[4] = {0.3f, 0.7f, 0.3f, 0.7f};
  for (int32_t i = 0; i < 4; ++i) EXPECT_NEAR(std::bit_cast<float>(Second()[18 + i]), range[i], 1e-3f) << i;
}

TEST_F(InnerLoopCut, OldHolesGoToThePieceHoldingThem) {
  const auto within = PolygonLoop({0.45f, 0.45f, 0.45f, 0.55f, 0.55f, 0.55f, 0.55f, 0.45f});
  const auto beyond = PolygonLoop({0.05f, 0.05f, 0.05f, 0.15f, 0.15f, 0.15f, 0.15f, 0.05f});
  GeometryBlob face = f7test::PlaneFace({within, beyond});
  Blob circle = f7test::Circle({0.5f, 0.5f, 0}, 0.25f);
  Write(face, circle);
  ASSERT_EQ(status_, 0);
  EXPECT_EQ(stored_, 2);
  const Blob holed = Stored(ids_[0]), inside = Stored(ids_[1]);
  EXPECT_EQ(LoopCount(holed.data()), 3); // outer, the curve, the far hole
  EXPECT_EQ(LoopCount(inside.data()), 2); // the curve, the hole within it
}

TEST_F(InnerLoopCut, ARefusedWorkBlockFailsTheCutAndLosesNoHole) {
  // Each pass refuses one more word-pool request further on, the loop
  // append's block among them: the cut fails, or gives both pieces with
  // the curve and every old hole among their loops.
  const int32_t failed = SweepTwoHoles([&](int32_t granted) {
    EXPECT_EQ(LoopCount(out_.data()) + LoopCount(Second()), 5) << granted;
  });
  EXPECT_GT(failed, 0);
}

TEST_F(InnerLoopCut, APieceWhoseLoopsCannotBeOrientedFailsTheCut) {
  // Each pass refuses one more word-pool request further on, the scratch of
  // the builders' loop turns among them: a loop left running the wrong way
  // would send the hole within the curve to the holed face. The cut fails,
  // or every hole is where it belongs and every loop runs the right way.
  const int32_t failed = SweepTwoHoles([&](int32_t granted) {
    EXPECT_EQ(LoopCount(out_.data()), 3) << granted;
    EXPECT_EQ(LoopCount(Second()), 2) << granted;
    EXPECT_TRUE(f7test::LoopsOriented(out_.data())) << granted;
    EXPECT_TRUE(f7test::LoopsOriented(Second())) << granted;
  });
  EXPECT_GT(failed, 0);
}

TEST(LoopAppend, ARowIsAddedUnderTheNewLeadingDimension) {
  // Rows (5, 2, 0) and (4, 0, 0) with edge counts 2 and 1, K = 3.
  std::vector<int32_t> table = {5, 4, 2, 0, 0, 0, -1, -1, -1};
  std::vector<int32_t> segCounts = {7, 4, -1}, edgeCounts = {2, 1, -1};
  const std::vector<int32_t> list = {1, 1, 1};
  const int32_t K = 3, M = 3;
  int32_t n = 2;
  MemWordPoolRefuseNext(1);
  TRIMSRF_LOOP_APPEND(&n, segCounts.data(), edgeCounts.data(), &K, table.data(), &M, list.data());
  MemWordPoolRefuseNext(0);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(table, (std::vector<int32_t>{5, 4, 2, 0, 0, 0, -1, -1, -1}));
  EXPECT_EQ(segCounts[2], -1);
  TRIMSRF_LOOP_APPEND(&n, segCounts.data(), edgeCounts.data(), &K, table.data(), &M, list.data());
  EXPECT_EQ(n, 3);
  EXPECT_EQ(table, (std::vector<int32_t>{5, 4, 1, 2, 0, 1, 0, 0, 1}));
  EXPECT_EQ(segCounts[2], 3);
  EXPECT_EQ(edgeCounts[2], 3);
}

} // namespace
