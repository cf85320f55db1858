// Trimming loops tessellated into (u, v) pairs or model points: iso-line
// segments stepped on the surface, seams, orientation, the capacity bound.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/support/trimmed_faces.h"

namespace {

using f7test::GeometryBlob;

// Buffers and counters for one call, preset to values the expected results never contain (7 in
// out, -7 in starts, -1 in the counts), so a test can tell a slot that was written from one left
// alone.
struct Tess {
  std::vector<float> work, out;
  std::vector<int32_t> starts = std::vector<int32_t>(8, -7);
  int32_t count = -1, loops = -1;
  // At three floats an item, out has room for model points as well as for pairs, plus one spare
  // item behind the capacity.
  explicit Tess(int32_t capacity) : work(6 * capacity + 6), out(3 * capacity + 3, 7.0f) {}
  // The index is 1-based, like the values reported in starts. U and V read items of two floats, so
  // they suit entries 1 and 3 only; points from entries 2 and 4 are read from out at 3 * i.
  float U(int32_t i) const { return out[2 * (i - 1)]; }
  float V(int32_t i) const { return out[2 * (i - 1) + 1]; }
};

// entry 1 to 4; loop for the one-loop entries.
Tess Tessellate(GeometryBlob& face, int32_t entry, int32_t capacity = 1000, int32_t loop = 1, float tol = 0.001f,
                int32_t normalise = 0) {
  // The same capacity sizes the buffers and is passed on as the bound, so the two cannot disagree.
  Tess t(capacity);
  switch (entry) {
  case 1:
    SRF_TRIM_TESS(face.words.data(), &tol, &normalise, &capacity, t.work.data(), t.out.data(), &t.count, &t.loops,
                  t.starts.data());
    break;
  case 2:
    SRF_TRIM_TESS_B(face.words.data(), &tol, &normalise, &capacity, t.work.data(), t.out.data(), &t.count,
                    &t.loops, t.starts.data());
    break;
  // Entries 3 and 4 take a loop number and report neither loop count nor starts, so loops stays -1
  // and starts stays -7 here.
  case 3:
    SRF_TRIM_TESS_C(face.words.data(), &tol, &normalise, &loop, &capacity, t.work.data(), t.out.data(), &t.count);
    break;
  default:
    SRF_TRIM_TESS_D(face.words.data(), &tol, &normalise, &loop, &capacity, t.work.data(), t.out.data(), &t.count);
  }
  return t;
}

TEST(TrimLoopTess, TheUnitSquareGivesEachCornerOnceAndClosesOnItsStart) {
  GeometryBlob face = f7test::TrimmedFace(f7test::StretchedPatch(), {f7test::UnitSquare()}, 0);
  // Four edges give five pairs: a corner shared by two edges is written once, and the start is
  // repeated to close the loop.
  const float corners[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
  for (int32_t entry : {1, 3}) {
    SCOPED_TRACE(entry);
    const Tess t = Tessellate(face, entry);
    ASSERT_EQ(t.count, 5);
    for (int32_t i = 1; i <= 5; ++i) {
      EXPECT_EQ(t.U(i), corners[i - 1][0]) << i;
      EXPECT_EQ(t.V(i), corners[i - 1][1]) << i;
    }
  }
  // The same corners on the surface: x is 1.5 u and y is v, so (1, 1) becomes (1.5, 1, 0).
  const float points[5][3] = {{0, 0, 0}, {1.5f, 0, 0}, {1.5f, 1, 0}, {0, 1, 0}, {0, 0, 0}};
  for (int32_t entry : {2, 4}) {
    SCOPED_TRACE(entry);
    const Tess t = Tessellate(face, entry);
    ASSERT_EQ(t.count, 5);
    for (int32_t i = 0; i < 5; ++i)
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(t.out[3 * i + k], points[i][k], 1e-6f) << i;
  }
}

TEST(TrimLoopTess, EveryLoopStartIsReported) {
  GeometryBlob face = f7test::HoledFace(0);
  const Tess t = Tessellate(face, 1);
  EXPECT_EQ(t.loops, 2);
  ASSERT_EQ(t.count, 10);
  // Starts are 1-based item numbers: the outer loop fills items 1 to 5, so the hole begins at item
  // 6.
  EXPECT_EQ(t.starts[0], 1);
  EXPECT_EQ(t.starts[1], 6);
  EXPECT_NEAR(t.U(6), 0.1f, 1e-6f);
  EXPECT_NEAR(t.V(6), 0.5f, 1e-6f);
  // The one-loop entries take the hole alone, or nothing past the last loop.
  const Tess hole = Tessellate(face, 3, 1000, 2);
  ASSERT_EQ(hole.count, 5);
  EXPECT_EQ(hole.U(1), t.U(6));
  // Loop 3 lies past the last loop and loop 0 before the first; both must set the count to 0
  // rather than leave it at -1.
  EXPECT_EQ(Tessellate(face, 3, 1000, 3).count, 0);
  EXPECT_EQ(Tessellate(face, 4, 1000, 0).count, 0);
}

TEST(TrimLoopTess, OrientationCodeOneWritesVThenU) {
  GeometryBlob face = f7test::TrimmedFace(f7test::StretchedPatch(), {f7test::UnitSquare()}, 1);
  const Tess t = Tessellate(face, 1);
  // With the coordinates exchanged, the corner (1, 0) comes out as (0, 1), so the square is also
  // walked in the opposite sense.
  const float swapped[5][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}};
  ASSERT_EQ(t.count, 5);
  for (int32_t i = 1; i <= 5; ++i) {
    EXPECT_EQ(t.U(i), swapped[i - 1][0]);
    EXPECT_EQ(t.V(i), swapped[i - 1][1]);
  }
}

TEST(TrimLoopTess, ARunAcrossTheSeamIsSteppedAsTwoPieces) {
  std::vector<float> seg;
  // On a surface closed in u, -0.2 is the same place as 0.8, so this run becomes 0.8 to 1 followed
  // by 0 to 0.3.
  f7test::AppendLine(seg, -0.2f, 0.5f, 0.3f, 0.5f);
  GeometryBlob closed = f7test::TrimmedFace(f7test::ClosedCylinder(), {seg}, 0);
  const Tess t = Tessellate(closed, 3, 1000, 1, 0.01f);
  ASSERT_GT(t.count, 6);
  EXPECT_NEAR(t.U(1), 0.8f, 1e-6f);
  EXPECT_NEAR(t.U(t.count), 0.3f, 1e-6f);
  // Counts the places where u falls. The seam is written from both sides, as 1 and then 0, so
  // exactly one fall is expected, and only there.
  int32_t wrap = 0;
  for (int32_t i = 1; i <= t.count; ++i) {
    EXPECT_EQ(t.V(i), 0.5f);
    EXPECT_TRUE(t.U(i) >= 0.8f || t.U(i) <= 0.3f + 1e-6f) << i;
    if (i > 1 && t.U(i) < t.U(i - 1)) {
      ++wrap;
      EXPECT_EQ(t.U(i - 1), 1.0f);
      EXPECT_EQ(t.U(i), 0.0f);
    }
  }
  EXPECT_EQ(wrap, 1);
  // Not closed: the run is clamped to [0, 0.3].
  GeometryBlob open = f7test::TrimmedFace(f7test::StretchedPatch(), {seg}, 0);
  const Tess c = Tessellate(open, 3);
  ASSERT_EQ(c.count, 2);
  EXPECT_EQ(c.U(1), 0.0f);
  EXPECT_NEAR(c.U(2), 0.3f, 1e-6f);
}

TEST(TrimLoopTess, AGeneralSegmentFollowsItsCubics) {
  // The diagonal bends in model space: it is tessellated as a curve.
  GeometryBlob face = f7test::TrimmedFace(f7test::StretchedPatch(), {f7test::PolygonLoop({0, 0, 1, 0, 0, 1})}, 0);
  const Tess t = Tessellate(face, 1);
  ASSERT_GT(t.count, 5);
  // Pairs 1 and 2 are the bottom edge from (0, 0) to (1, 0), so the points inside the diagonal
  // start at pair 3.
  EXPECT_EQ(t.U(2), 1.0f);
  EXPECT_EQ(t.V(t.count), 0.0f);
  EXPECT_EQ(t.U(t.count), 0.0f);
  int32_t inner = 0;
  for (int32_t i = 3; i < t.count; ++i) {
    // The diagonal's own end (0, 1) already has u = 0, so the loop stops there and inner counts
    // only points strictly between the diagonal's ends.
    if (t.U(i) == 0) break; // the closing edge u = 0
    ++inner;
    EXPECT_NEAR(t.U(i) + t.V(i), 1.0f, 1e-5f) << i;
  }
  EXPECT_GT(inner, 1);
}

TEST(TrimLoopTess, AFullOutputTakesOnlyTheFirstItems) {
  GeometryBlob face = f7test::TrimmedFace(f7test::StretchedPatch(), {f7test::UnitSquare()}, 0);
  // Room for four: the second edge gets two slots and ends short of its
  // corner; the third finds one slot, too few to step it.
  const Tess t = Tessellate(face, 1, 4);
  // Two pairs come from the first edge and one from the second, which stops part way up u = 1. The
  // fourth slot keeps its 7 although the capacity would allow it.
  ASSERT_EQ(t.count, 3);
  EXPECT_EQ(t.U(3), 1.0f);
  EXPECT_GT(t.V(3), 0.0f);
  EXPECT_LT(t.V(3), 1.0f);
  EXPECT_EQ(t.U(4), 7.0f);
  const Tess p = Tessellate(face, 2, 4);
  EXPECT_EQ(p.count, 3);
  // Word 9 is the first coordinate of the fourth point, at three floats a point.
  EXPECT_EQ(p.out[9], 7.0f);
}

TEST(TrimLoopTess, NormalisedPairsAreRescaledToTheLoopRange) {
  // Loops over [0, 0.5] x [0, 1] of the loop data's range.
  GeometryBlob face = f7test::TrimmedFace(f7test::StretchedPatch(), {f7test::PolygonLoop({0, 0, 0.5f, 0, 0.5f, 1, 0, 1})},
                                          0, 0, 0.5f, 0, 1);
  // With normalise set, u is divided by the loop range's width of 0.5, so the corner (0.5, 1)
  // comes out as (1, 1); v already spans 0 to 1.
  const Tess t = Tessellate(face, 1, 1000, 1, 0.001f, 1);
  const float corners[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
  ASSERT_EQ(t.count, 5);
  for (int32_t i = 1; i <= 5; ++i) {
    EXPECT_EQ(t.U(i), corners[i - 1][0]) << i;
    EXPECT_EQ(t.V(i), corners[i - 1][1]) << i;
  }
}

TEST(TrimLoopTess, ASurfaceWithoutLoopsGivesNothing) {
  GeometryBlob plain = f7test::StretchedPatch();
  const Tess t = Tessellate(plain, 1);
  EXPECT_EQ(t.count, 0);
  EXPECT_EQ(t.loops, 0);
}

} // namespace
