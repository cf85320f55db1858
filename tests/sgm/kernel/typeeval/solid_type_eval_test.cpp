// The tricubic net's cell and knot handling, the trilinear block and the
// sweep of a surface point about an axis.
#include <gtest/gtest.h>

#include <cmath>
#include <bit>
#include <numbers>
#include <vector>

#include "sgm/eval/hyperpatch_eval.h"
#include "sgm/eval/type_evaluators.h"
#include "sgm/utilities/blob_words.h"

namespace {

// TricubicNet type data over the knot lists with the given cells, each
// 192 words (the cells' x values i + 4 j + 16 k + 100 c, y and z 0).
std::vector<int32_t> Net(const std::vector<float>& u, const std::vector<float>& v, const std::vector<float>& w) {
  const int64_t cells = int64_t(u.size() - 1) * (v.size() - 1) * (w.size() - 1);
  std::vector<int32_t> d = {int32_t(u.size()), int32_t(v.size()), int32_t(w.size())};
  for (const auto* list : {&u, &v, &w})
    for (float x : *list) d.push_back(std::bit_cast<int32_t>(x));
  for (int64_t c = 0; c < cells; ++c)
    for (int i = 0; i < 192; ++i) d.push_back(std::bit_cast<int32_t>(i < 64 ? float(i + 100 * c) : 0.0f));
  return d;
}

struct Eval {
  double r[33];
  int32_t status = -1;
};
Eval NetAt(const std::vector<int32_t>& d, double u, double v, double w, int32_t level) {
  Eval e;
  std::fill(e.r, e.r + 33, 7.0);
  SOL_EVAL_TRICUBIC_NET(d.data(), &u, &v, &w, &level, e.r, &e.status);
  return e;
}

class TricubicNetEval : public testing::Test {
 protected:
  void SetUp() override { HypevlDblReset(); }
  void TearDown() override { HypevlDblReset(); }
};

TEST_F(TricubicNetEval, LocalParametersAndDerivativesOfTheCell) {
  // Cell 2 covers u in [0.25, 1]: x there is the hyperpatch of cell 2 at
  // s = (u - 0.25) / 0.75, and d/du is d/ds over 0.75.
  const auto d = Net({0, 0.25f, 1}, {0, 1}, {0, 0.5f});
  const Eval e = NetAt(d, 0.55, 0.3, 0.2, 4);
  ASSERT_EQ(e.status, 0);
  double cell[33];
  int32_t st = -1;
  HypevlDbl(d.data() + 3 + 3 + 2 + 2 + 192, 0.4, 0.3, 0.4, 4, cell, &st);
  const double du = 0.75, dv = 1, dw = 0.5;
  const double by[11] = {1, du, dv, dw, du * dv, du * dw, dv * dw, du * du, dv * dv, dw * dw, du * dv * dw};
  for (int q = 0; q < 11; ++q) EXPECT_NEAR(e.r[3 * q], cell[3 * q] / by[q], 1e-9 * (1 + std::fabs(cell[3 * q]))) << q;
}

TEST_F(TricubicNetEval, BeyondTheLastKnotIsTheLastCellsFace) {
  const auto d = Net({0, 0.5f, 1}, {0, 1}, {0, 1});
  const Eval beyond = NetAt(d, 1.25, 0.5, 0.5, 0);
  const Eval face = NetAt(d, 1.0, 0.5, 0.5, 0);
  EXPECT_EQ(beyond.status, 0);
  EXPECT_EQ(beyond.r[0], face.r[0]);
  EXPECT_GT(face.r[0], 100); // the second cell's values
}

TEST_F(TricubicNetEval, RepeatedKnotIsSkippedOver) {
  // u = 0.5 falls past the empty interval into the third cell at s = 0.
  const auto d = Net({0, 0.5f, 0.5f, 1}, {0, 1}, {0, 1});
  const Eval e = NetAt(d, 0.5, 0.2, 0.7, 0);
  ASSERT_EQ(e.status, 0);
  double cell[33];
  int32_t st = -1;
  HypevlDbl(d.data() + 3 + 8 + 2 * 192, 0, 0.2, 0.7, 0, cell, &st);
  EXPECT_DOUBLE_EQ(e.r[0], cell[0]);
}

TEST_F(TricubicNetEval, OnlyIntervalWithoutWidthFailsAndWritesNothing) {
  for (int dir = 0; dir < 3; ++dir) {
    std::vector<float> lists[3] = {{0, 1}, {0, 1}, {0, 1}};
    lists[dir] = {0.5f, 0.5f};
    const auto d = Net(lists[0], lists[1], lists[2]);
    const Eval e = NetAt(d, 0.5, 0.5, 0.5, 2);
    EXPECT_EQ(e.status, 1) << dir;
    for (double x : e.r) ASSERT_EQ(x, 7.0);
  }
}

TEST(TrilinearEval, BoxScaledByItsExtents) {
  std::vector<int32_t> d(3);
  SetBlobReal(d.data(), 0, 2);
  SetBlobReal(d.data(), 1, 3);
  SetBlobReal(d.data(), 2, 0.5f);
  const double u = 0.25, v = 0.5, w = 0.8;
  for (int32_t level = 0; level <= 4; ++level) {
    double r[33];
    std::fill(r, r + 33, 7.0);
    int32_t st = -1;
    SOL_EVAL_TRILINEAR(d.data(), &u, &v, &w, &level, r, &st);
    EXPECT_EQ(st, 0);
    const double want[12] = {0.5, 1.5, 0.4, 2, 0, 0, 0, 3, 0, 0, 0, 0.5};
    const int filled = level == 4 ? 33 : 3 * (1 + 3 * level);
    for (int i = 0; i < 33; ++i) EXPECT_EQ(r[i], i >= filled ? 7.0 : i < 12 ? want[i] : 0.0) << level << " " << i;
  }
}

// Sweep about the axis through (1, 0, 0) along z from 0 to a quarter turn.
struct Sweep {
  std::vector<int32_t> record = std::vector<int32_t>(8);
  Sweep(float theta0, float theta1) {
    const float r[8] = {1, 0, 0, 0, 0, 1, theta0, theta1};
    for (int i = 0; i < 8; ++i) SetBlobReal(record.data(), i, r[i]);
  }
  Eval At(const double* surface, double w, int32_t level) const {
    Eval e;
    std::fill(e.r, e.r + 33, 7.0);
    SOL_EVAL_TRIPARAM_SWEEP(record.data(), surface, &w, &level, e.r, &e.status);
    return e;
  }
};

// A base-surface result: P, N, Pu, Pv, Puu, Pvv, Puv.
constexpr double kSurface[21] = {2, 0, 1, 0, 0, 0, 1, 0.5, 0, 0, 1, 1, 0.2, 0, 0.3, 0, 0, 1, 0.1, 0.4, 0.7};

TEST(SweepEval, QuarterTurnRotatesPointAndSurfaceDerivatives) {
  const Sweep s(0, static_cast<float>(std::numbers::pi / 2));
  const Eval e = s.At(kSurface, 1, 4);
  ASSERT_EQ(e.status, 0);
  // About z through (1, 0, 0): (x, y, z) -> (1 - y, x - 1, z).
  const double want[][3] = {{1, 1, 1}, {-0.5, 1, 0}, {-1, 0, 1}};
  for (int q = 0; q < 3; ++q)
    for (int x = 0; x < 3; ++x) EXPECT_NEAR(e.r[3 * q + x], want[q][x], 1e-6) << q << x;
  const Eval mid = s.At(kSurface, 0.5, 0);
  EXPECT_NEAR(mid.r[0], 1 + std::sqrt(0.5), 1e-6);
  EXPECT_NEAR(mid.r[1], std::sqrt(0.5), 1e-6);
}

TEST(SweepEval, WDerivativesMatchDifferences) {
  const Sweep s(0.3f, 2.1f);
  const double w = 0.4, h = 1e-5;
  const Eval e = s.At(kSurface, w, 4), up = s.At(kSurface, w + h, 4), down = s.At(kSurface, w - h, 4);
  // (w derivative, its source vector): Pw of P, Puw of Pu, Pvw of Pv, Pww
  // of Pw, Puvw of Puv.
  const int pairs[][2] = {{3, 0}, {5, 1}, {6, 2}, {9, 3}, {10, 4}};
  for (const auto& p : pairs)
    for (int x = 0; x < 3; ++x)
      EXPECT_NEAR(e.r[3 * p[0] + x], (up.r[3 * p[1] + x] - down.r[3 * p[1] + x]) / (2 * h), 1e-5) << p[0] << x;
  for (int i = 0; i < 33; ++i) EXPECT_NE(e.r[i], 7.0) << i;
}

TEST(SweepEval, PointOnTheAxisStaysAndNoTurnHasNoWDerivatives) {
  double onAxis[21] = {};
  onAxis[0] = 1, onAxis[2] = 5;
  const Sweep turning(0, 3);
  for (double w : {0.0, 0.3, 1.0}) {
    const Eval e = turning.At(onAxis, w, 0);
    EXPECT_NEAR(e.r[0], 1, 1e-12);
    EXPECT_NEAR(e.r[1], 0, 1e-12);
    EXPECT_NEAR(e.r[2], 5, 1e-12);
  }
  const Sweep still(0.7f, 0.7f);
  const Eval e = still.At(kSurface, 0.6, 4);
  for (int q : {3, 5, 6, 9, 10})
    for (int x = 0; x < 3; ++x) EXPECT_EQ(e.r[3 * q + x], 0.0) << q;
  // w outside [0, 1] is clamped.
  const Eval low = turning.At(kSurface, -2, 1), zero = turning.At(kSurface, 0, 1);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(low.r[i], zero.r[i]);
}

} // namespace
