// The tricubic Bezier hyperpatch evaluator: its values against the
// single-precision evaluator of the cubic kernel, the triple mixed
// derivative, clamping, and the basis cache shared by every call.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sgm/eval/hyperpatch_eval.h"
#include "sgm/eval/type_evaluators.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/utilities/blob_words.h"

namespace {

// Control values of a curved hyperpatch, one word each.
std::vector<int32_t> CurvedPatch() {
  // 64 control values for each coordinate: x from word 0, y from 64, z from 128, with i running
  // fastest, then j, then k.
  std::vector<int32_t> h(192);
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) {
        const int at = i + 4 * j + 16 * k;
        SetBlobReal(h.data(), at, i / 3.0f + 0.1f * j * k);
        SetBlobReal(h.data(), 64 + at, j / 3.0f + 0.05f * i * i - 0.02f * k);
        SetBlobReal(h.data(), 128 + at, k / 3.0f + 0.03f * i * j * k);
      }
  return h;
}

struct Eval {
  double r[33];
  int32_t status = -1;
};
Eval At(const std::vector<int32_t>& h, double u, double v, double w, int32_t level) {
  Eval e;
  // The fill value 7.0 shows which doubles a call left alone; the tests compare against it.
  std::fill(e.r, e.r + 33, 7.0);
  HypevlDbl(h.data(), u, v, w, level, e.r, &e.status);
  return e;
}

class Hyperpatch : public testing::Test {
 protected:
  // The basis cache outlives a call, so each test starts from an empty one and leaves none behind;
  // the row counts checked below would otherwise depend on test order.
  void SetUp() override { HypevlDblReset(); }
  void TearDown() override { HypevlDblReset(); }
  const std::vector<int32_t> h_ = CurvedPatch();
};

TEST_F(Hyperpatch, AgreesWithTheSinglePrecisionEvaluator) {
  const float points[][3] = {{0.2f, 0.7f, 0.4f}, {0, 1, 0.5f}, {1, 1, 1}, {0.9f, 0.05f, 0.3f}};
  for (const auto& p : points)
    for (int32_t level = 0; level <= 3; ++level) {
      const Eval e = At(h_, p[0], p[1], p[2], level);
      EXPECT_EQ(e.status, 0);
      float f[30];
      int32_t st = -1;
      HYPERPATCH_EVAL_BEZIER(BlobReals(h_.data(), 0), &p[0], &p[1], &p[2], &level, f, &st);
      // Level 0 gives one vector and each further level three more: 3, 12, 21 and 30 doubles.
      // Level 3 fills f exactly, and the rest of e.r must keep its 7.0.
      const int n = 3 * (1 + 3 * level);
      for (int i = 0; i < n; ++i) EXPECT_NEAR(e.r[i], f[i], 2e-5 * (1 + std::fabs(f[i]))) << level << " " << i;
      for (int i = n; i < 33; ++i) EXPECT_EQ(e.r[i], 7.0) << "level " << level << " wrote " << i;
    }
}

TEST_F(Hyperpatch, TripleMixedDerivativeIsTheWDerivativeOfPuv) {
  const double u = 0.3, v = 0.6, w = 0.45, step = 1e-3;
  const Eval e = At(h_, u, v, w, 4);
  // Puv sits at doubles 12 to 14 and needs level 2. The control values are linear in k, so Puv is
  // linear in w and the central difference has no truncation error.
  const Eval up = At(h_, u, v, w + step, 2), down = At(h_, u, v, w - step, 2);
  for (int x = 0; x < 3; ++x) EXPECT_NEAR(e.r[30 + x], (up.r[12 + x] - down.r[12 + x]) / (2 * step), 1e-6) << x;
  // Only z has an i * j * k term. With i, j and k acting as 3u, 3v and 3w, it gives 0.03 * 27,
  // about 0.81, so the comparison above covers more than zeros.
  EXPECT_NE(e.r[32], 0.0);
}

TEST_F(Hyperpatch, ParametersOutsideTheCubeEvaluateTheNearestFace) {
  // u = -0.5 is taken as 0 and w = 1.7 as 1, while v stays inside; the results must match exactly,
  // derivatives included.
  const Eval outside = At(h_, -0.5, 0.4, 1.7, 3);
  const Eval face = At(h_, 0, 0.4, 1, 3);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(outside.r[i], face.r[i]) << i;
}

TEST_F(Hyperpatch, LevelOutsideZeroToFourStoresNothing) {
  for (int32_t level : {-1, 5}) {
    const Eval e = At(h_, 0.5, 0.5, 0.5, level);
    // A level out of range is not reported as an error: status is 0 and the result keeps its fill.
    EXPECT_EQ(e.status, 0);
    for (double x : e.r) ASSERT_EQ(x, 7.0) << level;
  }
}

TEST_F(Hyperpatch, HigherLevelRecomputesTheBasesLowerReusesThem) {
  At(h_, 0.3, 0.4, 0.5, 0);
  const HyperpatchBasisCache& c = HypevlDblCache();
  for (int d = 0; d < 3; ++d) EXPECT_EQ(c.rows[d], 1);
  // c refers to the live cache, so the counters are copied here before further calls change them.
  const long first[3] = {c.computed[0], c.computed[1], c.computed[2]};
  At(h_, 0.3, 0.4, 0.5, 2);
  for (int d = 0; d < 3; ++d) {
    EXPECT_EQ(c.computed[d], first[d] + 1) << d;
    // Level 2 needs values and two derivatives, three rows where level 0 had one, so each
    // direction is computed once more. The level 0 call after it finds its row already there.
    EXPECT_EQ(c.rows[d], 3) << d;
  }
  At(h_, 0.3, 0.4, 0.5, 0);
  for (int d = 0; d < 3; ++d) EXPECT_EQ(c.computed[d], first[d] + 1) << d;
  // Along an iso line only the moving parameter's basis is recomputed.
  At(h_, 0.8, 0.4, 0.5, 2);
  // Only u moved, from 0.3 to 0.8, so its count rises again while v and w stay at one above the
  // first call.
  EXPECT_EQ(c.computed[0], first[0] + 2);
  EXPECT_EQ(c.computed[1], first[1] + 1);
  EXPECT_EQ(c.computed[2], first[2] + 1);
}

TEST_F(Hyperpatch, ParameterWithinFiveMillionthsGivesTheCachedValues) {
  const Eval cached = At(h_, 0.3, 0.4, 0.5, 1);
  // A shift of 4e-6 is under the 5e-6 limit, so the cached basis is reused and equality is exact.
  // The later shift of 1e-4 is beyond it and must change the point.
  const Eval near = At(h_, 0.3 + 4e-6, 0.4, 0.5, 1);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(near.r[i], cached.r[i]) << i;
  const Eval moved = At(h_, 0.3 + 1e-4, 0.4, 0.5, 1);
  EXPECT_NE(moved.r[0], cached.r[0]);
}

} // namespace
