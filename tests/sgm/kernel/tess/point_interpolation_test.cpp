// B-spline interpolation of picked points.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sgm/db/float_eval.h"
#include "sgm/kernel/tess/fit/curve_thru_points.h"

namespace {

// Three points cannot carry a curve of order 4, which needs at least as many points as its order.
// Both entries must report 1 and leave the caller's arrays alone, hence the copy of the points and
// the blob prefilled with -1.
TEST(PointInterpolation, TooFewPointsOrSpansFail) {
  std::vector<float> points = {0, 0, 0, 1, 0, 0, 2, 1, 0}, knots(10, -9);
  const std::vector<float> before = points;
  const int32_t three = 3, four = 4, open = 0, chords = 1;
  int32_t status = 0;
  ASM_FIT_SOLVE(&three, &four, points.data(), knots.data(), &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(points, before);
  std::vector<int32_t> blob(200, -1);
  ASM_FIT_CURVE(&three, &four, &open, points.data(), &chords, knots.data(), blob.data(), &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(blob[0], -1) << "nothing built";
}

TEST(PointInterpolation, TheOpenCurvePassesThroughThePoints) {
  const std::vector<float> points = {0, 0, 0, 1, 2, 0, 3, 2, 1, 4, 0, 1, 6, 1, 0, 7, 3, 2};
  const int32_t n = 6, p = 4, open = 0;
  for (int32_t mode : {0, 1, 2, 3}) {
    std::vector<float> knots(n + p, -9);
    std::vector<int32_t> blob(400, 0);
    int32_t status = -9;
    ASM_FIT_CURVE(&n, &p, &open, points.data(), &mode, knots.data(), blob.data(), &status);
    ASSERT_EQ(status, 0) << mode;
    for (int32_t i = 1; i <= n; ++i) {
      float t = 0;
      // Point i is expected at the mean of the p - 1 knots after knot i: for i = 2 and p = 4 that
      // is knots 3, 4 and 5, each adding a third.
      for (int32_t k = i + 1; k <= i + p - 1; ++k) t += knots[k - 1] / float(p - 1);
      // The ends are set outright, so rounding in the mean cannot move them off 0 and 1.
      if (i == 1) t = 0;
      if (i == n) t = 1;
      float r[12];
      const int32_t level = 0;
      int32_t es = 0;
      SgmEvalCurveFloat(blob.data(), &t, &level, r, &es);
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(r[c], points[3 * (i - 1) + c], 1e-4f) << mode << " point " << i;
    }
  }
}

} // namespace
