// Closed point lists wrapped round their ends with periodic knots.
#include <gtest/gtest.h>

#include <vector>

#include "sgm/kernel/tess/fit/curve_thru_points.h"

namespace {

// The unit square's corners, the first repeated at the end, with room for
// the wrap.
std::vector<float> Square() {
  // Five points, fifteen floats; the resize below makes room for sixteen points, and the -9 filler
  // shows which places a call left alone.
  std::vector<float> p = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0};
  p.resize(3 * 16, -9);
  return p;
}

// Tests name points by their row here, so the list given to each call reads 0, 1, 2, 3, 0.
const float kCorner[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

void ExpectCorners(const std::vector<float>& points, const std::vector<int>& corners) {
  for (size_t i = 0; i < corners.size(); ++i)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(points[3 * i + c], kCorner[corners[i]][c]) << "place " << i + 1;
}

void ExpectUniform(const std::vector<float>& knots, int32_t count, float first, float step) {
  for (int32_t k = 0; k < count; ++k) EXPECT_NEAR(knots[k], first + step * float(k), 1e-6f) << "knot " << k + 1;
}

// The wrap puts corner 3 before the first point and corner 1 after the last, since the last
// repeats corner 0. Seven points at order 4 need 11 knots; the four equal sides give steps of 1/4,
// and starting three steps below zero puts 0 at knots[3] and 1 at knots[7].
TEST(ClosedListWrap, ApproximatedSquareWrapsOnePointEachWay) {
  std::vector<float> points = Square(), knots(20, -9);
  int32_t n = 5;
  const int32_t p = 4, interpolate = 0, chords = 1;
  ASM_FIT_SETUP_B(&n, &p, points.data(), knots.data(), &interpolate, &chords);
  EXPECT_EQ(n, 7);
  ExpectCorners(points, {3, 0, 1, 2, 3, 0, 1});
  ExpectUniform(knots, 11, -0.75f, 0.25f);
  EXPECT_EQ(knots[11], -9);
}

TEST(ClosedListWrap, InterpolatedSquareWrapsOrderLessOneAndMovesValues) {
  std::vector<float> points = Square(), knots(20, -9), values = {1, 2, 3, 4, 5};
  values.resize(16, -9);
  int32_t n = 5;
  const int32_t p = 4, interpolate = 1, uniform = 3;
  ASM_FIT_SETUP_A(&n, &p, points.data(), values.data(), knots.data(), &interpolate, &uniform);
  EXPECT_EQ(n, 11);
  ExpectCorners(points, {1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3});
  // The given values 1 to 5 now sit at places 4 to 8. Places 4 and 8 are the same corner but keep
  // their own values 1 and 5, while the wrapped places on both sides repeat 2, 3, 4.
  EXPECT_EQ(values, (std::vector<float>{2, 3, 4, 1, 2, 3, 4, 5, 2, 3, 4, -9, -9, -9, -9, -9}));
  ExpectUniform(knots, 15, -3.0f / 8, 1.0f / 8);
}

TEST(ClosedListWrap, OddDegreeWrapsMoreBeforeTheFirst) {
  // Order 3: nothing after the last, one before the first.
  std::vector<float> points = Square(), knots(20, -9);
  int32_t n = 5;
  const int32_t p = 3, interpolate = 0, chords = 1;
  ASM_FIT_SETUP_B(&n, &p, points.data(), knots.data(), &interpolate, &chords);
  EXPECT_EQ(n, 6);
  ExpectCorners(points, {3, 0, 1, 2, 3, 0});
  // Six points and order 3 make nine knots, with 0 at knots[2] and 1 at knots[6].
  ExpectUniform(knots, 9, -0.5f, 0.25f);
}

TEST(LogicalPreference, UnreadableIsOne) {
  const int32_t id = 305;
  EXPECT_EQ(APP_GET_LOGICAL_PREF(&id), 1);
}

} // namespace
