// One iso-line of a trimmed surface cut into the pieces inside its loops and
// stepped: crossings at segments and vertices, the orientation codes, the
// bounds of the output.
#include <gtest/gtest.h>

#include <vector>

#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/support/trimmed_faces.h"

namespace {

using f7test::GeometryBlob;

struct Clip {
  std::vector<float> points, tangents;
  std::vector<int32_t> index;
  int32_t total = -1, pieces = -1;
  // The y (= v) of point i from 1.
  float Y(int32_t i) const { return points[3 * (i - 1) + 1]; }
};

Clip ClipLine(const GeometryBlob& face, int32_t direction, float fixed, int32_t capacity = 2000, bool tangents = false,
         float tol = 0.001f) {
  Clip c;
  c.points.assign(3 * capacity + 3, 7.0f);
  c.tangents.assign(3 * capacity + 3, 7.0f);
  c.index.assign(capacity + 2, -7);
  if (tangents)
    SRF_ISO_LINE_CLIP_X(face.data(), &direction, &fixed, &tol, &capacity, c.points.data(), c.tangents.data(),
                        &c.total, &c.pieces, c.index.data());
  else
    SRF_ISO_LINE_CLIP(face.data(), &direction, &fixed, &tol, &capacity, c.points.data(), &c.total, &c.pieces,
                      c.index.data());
  return c;
}

// The stretched patch's face with the hole [0.1, 0.4] x [0.5, 0.9].
TEST(IsoLineClip, TheHoleSplitsTheLineIntoTwoPieces) {
  for (bool tangents : {false, true}) {
    SCOPED_TRACE(tangents);
    const Clip c = ClipLine(f7test::HoledFace(0), 1, 0.3f, 2000, tangents);
    ASSERT_EQ(c.pieces, 2);
    ASSERT_EQ(c.total, 4); // straight lines: their ends
    EXPECT_EQ(c.index[0], 1);
    EXPECT_EQ(c.index[1], 3);
    EXPECT_EQ(c.index[2], 5);
    const float ys[4] = {0, 0.5f, 0.9f, 1};
    for (int32_t i = 1; i <= 4; ++i) {
      EXPECT_NEAR(c.points[3 * (i - 1)], 0.345f, 1e-6f);
      EXPECT_NEAR(c.Y(i), ys[i - 1], 1e-5f);
    }
    EXPECT_NEAR(c.tangents[1], tangents ? 1.0f : 7.0f, 1e-6f);
  }
}

TEST(IsoLineClip, AVertexCountsOnceWhereTheLoopGoesOnAndNotWhereItTurnsBack) {
  // A diamond hole with corners at u = 0.1, 0.5 (twice) and 0.9.
  const std::vector<std::vector<float>> loops = {
      f7test::UnitSquare(), f7test::PolygonLoop({0.5f, 0.1f, 0.1f, 0.5f, 0.5f, 0.9f, 0.9f, 0.5f})};
  const GeometryBlob face = f7test::TrimmedFace(f7test::StretchedPatch(), loops, 0);
  // Through the bottom and top corners: two crossings of the diamond.
  const Clip through = ClipLine(face, 1, 0.5f);
  ASSERT_EQ(through.pieces, 2);
  const float ys[4] = {0, 0.1f, 0.9f, 1};
  for (int32_t i = 1; i <= 4; ++i) EXPECT_NEAR(through.Y(i), ys[i - 1], 1e-5f);
  // Touching the right corner: the outer loop alone.
  const Clip touch = ClipLine(face, 1, 0.9f);
  ASSERT_EQ(touch.pieces, 1);
  ASSERT_EQ(touch.total, 2);
  EXPECT_NEAR(touch.Y(1), 0, 1e-6f);
  EXPECT_NEAR(touch.Y(2), 1, 1e-6f);
}

TEST(IsoLineClip, AnOddCrossingCountMergesItsClosestPair) {
  // An open run that crosses the line once: 0, 0.6 and 1, the closer pair
  // (0.6, 1) becoming 0.8.
  const std::vector<std::vector<float>> loops = {f7test::UnitSquare(),
                                                 f7test::Polyline({0.2f, 0.6f, 0.4f, 0.6f, 0.4f, 0.7f, 0.35f, 0.7f})};
  const GeometryBlob face = f7test::TrimmedFace(f7test::StretchedPatch(), loops, 0);
  const Clip c = ClipLine(face, 1, 0.3f);
  ASSERT_EQ(c.pieces, 1);
  EXPECT_NEAR(c.Y(1), 0, 1e-6f);
  EXPECT_NEAR(c.Y(c.total), 0.8f, 1e-5f);
}

TEST(IsoLineClip, OrientationCodesStepTheCallersLine) {
  // Each (code, direction, fixed) names the line u = 0.3 of the loops; codes
  // that run v backwards give its points in reverse order.
  const Clip plain = ClipLine(f7test::HoledFace(0), 1, 0.3f);
  ASSERT_EQ(plain.total, 4);
  struct Case {
    int32_t code, direction;
    float fixed;
    bool reversed;
  } cases[] = {{1, 2, 0.3f, false}, {2, 1, 0.3f, true}, {4, 1, 0.7f, true}, {7, 1, 0.7f, false},
               {3, 2, 0.3f, true},  {6, 2, 0.7f, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.code);
    const Clip c = ClipLine(f7test::HoledFace(k.code), k.direction, k.fixed);
    ASSERT_EQ(c.pieces, 2);
    ASSERT_EQ(c.total, 4);
    EXPECT_EQ(c.index[1], 3);
    for (int32_t i = 1; i <= 4; ++i) {
      const int32_t j = k.reversed ? 5 - i : i;
      for (int m = 0; m < 3; ++m)
        EXPECT_NEAR(c.points[3 * (i - 1) + m], plain.points[3 * (j - 1) + m], 1e-5f) << i;
    }
  }
}

TEST(IsoLineClip, NoLoopDataOrNoCrossingGivesNothing) {
  struct Case {
    const char* name;
    GeometryBlob face;
    int32_t direction;
    float fixed;
  } cases[] = {{"plain surface", f7test::StretchedPatch(), 1, 0.3f},
               {"outside the loops", f7test::TrimmedFace(f7test::StretchedPatch(),
                                                         {f7test::PolygonLoop({0, 0, 0.5f, 0, 0.5f, 1, 0, 1})}, 0),
                1, 0.8f},
               {"no such direction", f7test::HoledFace(0), 3, 0.3f},
               {"no such orientation", f7test::HoledFace(8), 1, 0.3f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Clip c = ClipLine(k.face, k.direction, k.fixed);
    EXPECT_EQ(c.pieces, 0);
    EXPECT_EQ(c.total, 0);
    EXPECT_EQ(c.points[0], 7.0f);
  }
}

TEST(IsoLineClip, APieceIsSteppedOnlyWithRoomForTwoPoints) {
  // Three slots: the first piece takes two, the second is not stepped.
  const Clip three = ClipLine(f7test::HoledFace(0), 1, 0.3f, 3);
  EXPECT_EQ(three.pieces, 1);
  EXPECT_EQ(three.total, 2);
  EXPECT_EQ(three.index[1], 3);
  // Two slots: the first piece fills them on every try and stands after
  // the fifth.
  const Clip two = ClipLine(f7test::HoledFace(0), 1, 0.3f, 2);
  EXPECT_EQ(two.pieces, 1);
  EXPECT_EQ(two.total, 2);
  EXPECT_NEAR(two.Y(1), 0, 1e-6f);
  EXPECT_EQ(two.index[1], 3);
}

TEST(IsoLineClip, TheSearchStopsBeforeALoopThatWouldPassAThousandCrossings) {
  // Eleven combs side by side, each crossing v = 0.5 98 times.
  std::vector<std::vector<float>> loops;
  for (int k = 0; k < 11; ++k) {
    const float a = 0.02f + 0.088f * k, w = 0.08f;
    std::vector<float> corners;
    for (int i = 0; i <= 98; ++i) corners.insert(corners.end(), {a + w * i / 98, i % 2 == 0 ? 0.4f : 0.6f});
    corners.insert(corners.end(), {a + w, 0.3f, a, 0.3f});
    loops.push_back(f7test::PolygonLoop(corners));
  }
  const GeometryBlob face = f7test::TrimmedFace(f7test::StretchedPatch(), loops, 0);
  const Clip c = ClipLine(face, 2, 0.5f, 4000);
  ASSERT_EQ(c.pieces, 490); // the first ten combs
  EXPECT_EQ(c.total, 980);
  // The last point lies in the tenth comb, short of the eleventh.
  const float u = 0.02f + 0.088f * 9 + 0.08f;
  EXPECT_NEAR(c.points[3 * (c.total - 1)], u + u * u / 2, 2e-3f);
}

} // namespace
