// Chaining a loop's boundary curves and closing loops along collapsed sides.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sgm/builders/builder_fixtures.h"
#include "sgm/builders/builders.h"
#include "sgm/builders/loop_chaining.h"
#include "sgm/db/float_eval.h"
#include "sgm/utilities/blob_words.h"

namespace {

using f7test::Hermite;
using f7test::PwCubic;

const auto Line = f7test::FlatLine;

// Curves back to back with room behind them, and their positions.
struct Pool {
  std::vector<int32_t> words;
  std::vector<int32_t> pos;
  // Copies the curves one behind another and notes where each begins, counting from 1. The extra
  // entry at the end gives the routines a slot for the position behind the last curve.
  explicit Pool(const std::vector<std::vector<int32_t>>& curves) {
    for (const auto& c : curves) {
      pos.push_back(static_cast<int32_t>(words.size()) + 1);
      words.insert(words.end(), c.begin(), c.end());
    }
    pos.push_back(0);
    // Spare words for a line that is inserted later; without them the curves behind it could not
    // move up.
    words.resize(words.size() + 200, 0);
  }
  int32_t* curve(int i) { return words.data() + pos[i] - 1; }
};

// Evaluates a point at parameter t, with level 0 asking for no derivatives. The assertion returns
// from this helper alone, so after a failure p is left unset and the caller carries on.
void At(const int32_t* curve, float t, float* p) {
  float r[12];
  const int32_t level = 0;
  int32_t st = -1;
  SgmEvalCurveFloat(curve, &t, &level, r, &st);
  ASSERT_EQ(st, 0);
  p[0] = r[0], p[1] = r[1], p[2] = r[2];
}

void Chain(Pool& pool) {
  // The trailing entry of pos is not a curve and is left out of the count.
  const int32_t n = static_cast<int32_t>(pool.pos.size()) - 1;
  std::vector<int32_t> used(n), pcopy(n + 1);
  // The work space holds six reals per curve plus as many as the pool has words, enough for a copy
  // of the curves while they are reordered.
  std::vector<float> S(3 * n), E(3 * n), work(6 * n + pool.words.size());
  CRV_ENDS_MATCH(&n, pool.pos.data(), pool.words.data(), used.data(), S.data(), E.data(), work.data(),
                 pcopy.data());
}

// Each curve starts where the previous one ends, the last closing on the first.
void ExpectClosedChain(Pool& pool, int n, float tol) {
  for (int i = 0; i < n; ++i) {
    float e[3], s[3];
    At(pool.curve(i), 1, e);
    At(pool.curve((i + 1) % n), 0, s);
    EXPECT_NEAR(e[0], s[0], tol) << i;
    EXPECT_NEAR(e[1], s[1], tol) << i;
  }
}

using LoopChaining = f7test::ToleranceDbTest;

TEST_F(LoopChaining, ShuffledSquareComesBackInOrderWithTheReversedCurveTurned) {
  // The way round is first, third, second, fourth. The second runs from (0, 1) to (1, 1) and has
  // to be turned, as the chain reaches it at (1, 1).
  Pool pool({Line(0, 0, 1, 0), Line(0, 1, 1, 1), Line(1, 0, 1, 1), Line(0, 1, 0, 0)});
  Chain(pool);
  ExpectClosedChain(pool, 4, 1e-6f);
  float p[3];
  At(pool.curve(1), 0, p);
  EXPECT_FLOAT_EQ(p[0], 1);
  EXPECT_FLOAT_EQ(p[1], 0);
  EXPECT_EQ(pool.curve(0)[4], 0);
  EXPECT_EQ(pool.curve(1)[4], 0);
  EXPECT_EQ(pool.curve(2)[4], 1); // given as (0, 1) to (1, 1)
  EXPECT_EQ(pool.curve(3)[4], 0);
  // The blobs themselves are moved into the new order and lie back to back again, and the extra
  // position ends up just behind the last one.
  EXPECT_EQ(pool.pos[1], pool.pos[0] + pool.curve(0)[1]);
  EXPECT_EQ(pool.pos[4], pool.pos[3] + pool.curve(3)[1]);
}

TEST_F(LoopChaining, ChainStartsAtTheOnlyCorner) {
  const Hermite c1{{0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 0, 0}};
  const Hermite c2{{2, 0, 0}, {2, 2, 0}, {2, 0, 0}, {-2, 0, 0}};
  // It leaves (2, 2) along +y while the curve before it arrives along -x, a turn of 90 degrees.
  // The other three joins have equal tangents, so the chain begins with this curve although it was
  // given third.
  const Hermite c3{{2, 2, 0}, {0, 2, 0}, {0, 2, 0}, {-2, 0, 0}};
  const Hermite c4{{0, 2, 0}, {0, 0, 0}, {-2, 0, 0}, {2, 0, 0}};
  Pool pool({PwCubic({0, 1}, {c1}), PwCubic({0, 1}, {c2}), PwCubic({0, 1}, {c3}), PwCubic({0, 1}, {c4})});
  Chain(pool);
  float p[3];
  At(pool.curve(0), 0, p);
  EXPECT_NEAR(p[0], 2, 1e-6);
  EXPECT_NEAR(p[1], 2, 1e-6);
  ExpectClosedChain(pool, 4, 1e-5f);
}

TEST_F(LoopChaining, SmoothLoopStartsAtTheFirstCurve) {
  const Hermite c1{{0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 0, 0}};
  const Hermite c2{{2, 0, 0}, {2, 2, 0}, {2, 0, 0}, {-2, 0, 0}};
  // With -x as its start tangent the corner at (2, 2) is gone. No join stands out, and the order
  // given is kept.
  const Hermite c3{{2, 2, 0}, {0, 2, 0}, {-2, 0, 0}, {-2, 0, 0}};
  const Hermite c4{{0, 2, 0}, {0, 0, 0}, {-2, 0, 0}, {2, 0, 0}};
  Pool pool({PwCubic({0, 1}, {c1}), PwCubic({0, 1}, {c2}), PwCubic({0, 1}, {c3}), PwCubic({0, 1}, {c4})});
  Chain(pool);
  float p[3];
  At(pool.curve(0), 0, p);
  EXPECT_NEAR(p[0], 0, 1e-6);
  EXPECT_NEAR(p[1], 0, 1e-6);
}

TEST_F(LoopChaining, EndsThatMissMeetAtTheirTangentsCrossing) {
  auto A = Line(0, 0, 1, 0);
  // The lines A and B would meet at (1.1, 0), which is 0.1 beyond the end of A and 0.1 into B.
  auto B = Line(1.1f, -0.1f, 1.1f, 0.9f);
  const int32_t sense = 1;
  const float tol = 1e-4f;
  int32_t status = -1;
  CRV_PAIR_END_MATCH(&sense, A.data(), B.data(), &tol, &status);
  EXPECT_EQ(status, 0);
  // Word 19 is the end parameter and word 18 the start. Both lines have length 1, so a parameter
  // step equals a distance: A grows to 1.1 and B now starts at 0.1. The points that define the
  // lines need not move.
  EXPECT_NEAR(BlobReal(A.data(), 19), 1.1f, 1e-5);
  EXPECT_NEAR(BlobReal(B.data(), 18), 0.1f, 1e-5);
  float a[3], b[3];
  At(A.data(), 1, a);
  At(B.data(), 0, b);
  EXPECT_NEAR(a[0], 1.1f, 1e-4);
  EXPECT_NEAR(a[1], 0, 1e-4);
  EXPECT_NEAR(b[0], 1.1f, 1e-4);
  EXPECT_NEAR(b[1], 0, 1e-4);
}

TEST_F(LoopChaining, ReversedPartnerIsExtendedAtItsOtherEnd) {
  auto A = Line(0, 0, 1, 0);
  auto B = Line(1.1f, 0.9f, 1.1f, -0.1f); // runs the wrong way
  // A sense of -1 says that B is to be joined at its end.
  const int32_t sense = -1;
  const float tol = 1e-4f;
  int32_t status = -1;
  CRV_PAIR_END_MATCH(&sense, A.data(), B.data(), &tol, &status);
  EXPECT_EQ(status, 0);
  // B is marked as reversed, so evaluating at 0 afterwards gives the end that was joined.
  EXPECT_EQ(B[4], 1);
  float b[3];
  At(B.data(), 0, b);
  EXPECT_NEAR(b[1], 0, 1e-4);
}

TEST_F(LoopChaining, CrossingsOutsideTheWindowOrParallelChangeNothing) {
  struct Case {
    float bx0, by0, bx1, by1;
    int32_t status;
  } cases[] = {
      {1.1f, -0.5f, 1.1f, 0.5f, 1}, // B would start halfway along
      {1.5f, -0.1f, 1.5f, 0.9f, 1}, // A would grow by half
      {1.1f, 0.1f, 2.1f, 0.1f, 2},  // parallel
  };
  for (const auto& c : cases) {
    auto A = Line(0, 0, 1, 0);
    auto B = Line(c.bx0, c.by0, c.bx1, c.by1);
    // Kept from before the call, to show that a refused match leaves both lines' range ends alone.
    const auto A0 = A, B0 = B;
    const int32_t sense = 1;
    const float tol = 1e-4f;
    int32_t status = -1;
    CRV_PAIR_END_MATCH(&sense, A.data(), B.data(), &tol, &status);
    EXPECT_EQ(status, c.status) << c.bx0;
    // Just the two words that a successful match would move are compared, the end of A and the
    // start of B.
    EXPECT_EQ(A[19], A0[19]);
    EXPECT_EQ(B[18], B0[18]);
  }
}

TEST(VecPairNormalize, CosineOfNormalisedPairOrZeroForShortOnes) {
  float a[3] = {3, 0, 0}, b[3] = {0, 0, 2};
  const float tol = 1e-6f;
  EXPECT_EQ(VEC_PAIR_NORMALIZE(a, b, &tol), 0);
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(b[2], 1);
  // The first vector is shorter than the tolerance. Normalising both would give a cosine of about
  // 0.71; instead the result is 0 and d keeps its length, so 0 can mean either perpendicular or
  // too short.
  float c[3] = {1e-7f, 0, 0}, d[3] = {1, 1, 0};
  EXPECT_EQ(VEC_PAIR_NORMALIZE(c, d, &tol), 0);
  EXPECT_EQ(d[0], 1);
}

// The v at which the second line comes back to the side u = 0, and how many lines the call should
// add for it.
struct SideCase {
  float v2;
  int added;
};

// Names the case in test lists instead of a dump of its bytes.
void PrintTo(const SideCase& c, std::ostream* os)
{
  *os << "second line ends at v " << c.v2;
}

class CollapsedSideLines : public f7test::ToleranceDbTest, public ::testing::WithParamInterface<SideCase> {};

TEST_P(CollapsedSideLines, LowUSideMetTwiceGetsALine) {
  const SideCase c = GetParam();
  // The first loop leaves the side u = 0 at v = 0.2 and returns at v2, while the third line is a
  // loop of its own that stays clear of the side.
  Pool pool({Line(0, 0.2f, 1, 0.5f), Line(1, 0.5f, 0, c.v2), Line(0.5f, 0.4f, 0.6f, 0.4f)});
  // Saved before the call, because inserting a line moves the words of this curve.
  const auto second = std::vector<int32_t>(pool.curve(1), pool.curve(1) + pool.curve(1)[1]);
  const float box[4] = {0, 1, 0, 1};
  // The first flag marks the low u side as collapsed; the other side is left unmarked.
  const int32_t dir = 1, sides[2] = {1, 0}, loops = 2;
  int32_t perLoop[2] = {2, 1};
  std::vector<int32_t> pcopy(8);
  std::vector<float> SE(12);
  LOOP_ADD_COLLAPSED_EDGE_LINES(box, &dir, sides, &loops, perLoop, pool.pos.data(), pool.words.data(),
                                pcopy.data(), SE.data());
  // Returning at 0.8 leaves a gap of 0.6 that gets a line, while 0.205 leaves 0.005, which counts
  // as the same point.
  EXPECT_EQ(perLoop[0], 2 + c.added);
  EXPECT_EQ(perLoop[1], 1);
  if (!c.added) return;
  // The new line goes in front of the loop's own curves, so the old second curve is found at index
  // 2 and the second loop's line at index 3.
  EXPECT_EQ(pool.pos[0], 1);
  const int32_t* line = pool.curve(0);
  float a[3], b[3];
  At(line, 0, a);
  At(line, 1, b);
  EXPECT_NEAR(a[0], 0, 1e-6);
  EXPECT_NEAR(a[1], 0.2f, 1e-6);
  EXPECT_NEAR(b[0], 0, 1e-6);
  EXPECT_NEAR(b[1], 0.8f, 1e-6);
  EXPECT_EQ(line[2], 0);
  EXPECT_EQ(line[3], 0);
  // The curves behind it moved up and are whole.
  EXPECT_EQ((pool.pos[1] - 1) % 2, 0);
  EXPECT_EQ(std::vector<int32_t>(pool.curve(2), pool.curve(2) + second.size()), second);
  float q[3];
  At(pool.curve(3), 0, q);
  // The second loop is shifted too although its count is unchanged; a position left stale would
  // show up here.
  EXPECT_NEAR(q[0], 0.5f, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Reach, CollapsedSideLines, ::testing::Values(SideCase{0.8f, 1}, SideCase{0.205f, 0}));

// One-segment straight edges in the unit square.
std::vector<float> Segment(float u0, float v0, float u1, float v1) {
  // Per segment the order is the u ends, the u slopes, the v ends, the v slopes and then the box.
  // On a straight edge both slopes equal the difference of the ends.
  return {u0, u1, u1 - u0, u1 - u0, v0, v1, v1 - v0, v1 - v0,
          std::min(u0, u1), std::max(u0, u1), std::min(v0, v1), std::max(v0, v1)};
}

// Two one-segment edges with room for two more segments.
std::vector<float> TwoEdges(const std::vector<float>& first, const std::vector<float>& second) {
  std::vector<float> segs = first;
  segs.insert(segs.end(), second.begin(), second.end());
  // Four segments of 12 reals, the last two zero; the added edge needs this room.
  segs.resize(12 * 4, 0);
  return segs;
}

TEST(CollapsedSideSegment, OpenLoopOnTheLowUSideIsClosedAfterItsLastEdge) {
  // The loop starts at (0, 0.2) and ends at (0, 0.8), both on the low u side.
  std::vector<float> segs = TwoEdges(Segment(0, 0.2f, 1, 0.5f), Segment(1, 0.5f, 0, 0.8f));
  int32_t e = 2, s = 2, counts[4] = {1, 1, 0, 0};
  const int32_t dir = 1, sides[2] = {1, 1};
  const float box[4] = {0, 1, 0.2f, 0.8f};
  TRIM_LOOP_ADD_COLLAPSED_EDGE_SEG(&e, counts, &dir, sides, &s, segs.data(), box);
  ASSERT_EQ(e, 3);
  EXPECT_EQ(s, 3);
  EXPECT_EQ(counts[2], 1);
  // The closing edge stays at u = 0 and runs from 0.8 down to 0.2, so its v slopes are -0.6 while
  // its box still has the smaller v first.
  const float want[12] = {0, 0, 0, 0, 0.8f, 0.2f, -0.6f, -0.6f, 0, 0, 0.2f, 0.8f};
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(segs[24 + i], want[i], 1e-6) << i;
}

TEST(CollapsedSideSegment, LoopLeavingFromAnEdgeEndGetsTheSideEdgeNextToIt) {
  // Edge 1 arrives at the side at v = 0.7, edge 2 leaves it at v = 0.3.
  std::vector<float> segs = TwoEdges(Segment(0.5f, 0.5f, 0, 0.7f), Segment(0, 0.3f, 0.5f, 0.5f));
  int32_t e = 2, s = 2, counts[4] = {1, 1, 0, 0};
  const int32_t dir = 1, sides[2] = {1, 0};
  const float box[4] = {0, 0.5f, 0.3f, 0.7f};
  TRIM_LOOP_ADD_COLLAPSED_EDGE_SEG(&e, counts, &dir, sides, &s, segs.data(), box);
  ASSERT_EQ(e, 3);
  // The new edge takes the second place, from the arrival at 0.7 to the departure at 0.3, because
  // added at the end it would leave the gap open.
  EXPECT_NEAR(segs[12 + 4], 0.7f, 1e-6);
  EXPECT_NEAR(segs[12 + 5], 0.3f, 1e-6);
  EXPECT_NEAR(segs[24 + 4], 0.3f, 1e-6); // the old edge 2 follows
}

TEST(CollapsedSideSegment, NearHitsOrAnUnflaggedSideAddNothing) {
  // The loop comes back 0.0005 from where it started on the side, too near for an edge to be
  // added.
  std::vector<float> segs = TwoEdges(Segment(0, 0.2f, 1, 0.5f), Segment(1, 0.5f, 0, 0.2005f));
  int32_t e = 2, s = 2, counts[4] = {1, 1, 0, 0};
  const int32_t dir = 1;
  const float box[4] = {0, 1, 0.2f, 0.5f};
  for (const auto& sides : {std::vector<int32_t>{1, 1}, std::vector<int32_t>{0, 1}}) {
    // The counters carry over from one pass to the next, so they have to stay at 2 after each.
    TRIM_LOOP_ADD_COLLAPSED_EDGE_SEG(&e, counts, &dir, sides.data(), &s, segs.data(), box);
    EXPECT_EQ(e, 2);
    EXPECT_EQ(s, 2);
  }
}

} // namespace
