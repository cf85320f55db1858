#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/typeeval/type_eval.h"

namespace {

using V3 = std::array<double, 3>;
// The derivative (du, dv) of a surface at (u, v).
using Surface = std::function<V3(double u, double v, int du, int dv)>;

// The Hermite patch of a surface from its corner values and derivatives:
// coefficient (j, k) takes along u the roles P(0), P(1), T(0), T(1) by k and
// along v by j.
std::vector<float> HermitePatch(const Surface& s) {
  std::vector<float> patch(48);
  for (int j = 0; j < 4; ++j)
    for (int k = 0; k < 4; ++k) {
      const V3 d = s(k % 2, j % 2, k / 2, j / 2);
      for (int c = 0; c < 3; ++c) patch[16 * c + 4 * j + k] = static_cast<float>(d[c]);
    }
  return patch;
}

// S(u, v) = v g(u), g = (1, (u - a)^2, 0): the v = 0 side collapses and the
// twist g'(u) vanishes at u = a.
Surface Cone(double a) {
  return [a](double u, double v, int du, int dv) -> V3 {
    const double g[3][3] = {{1, (u - a) * (u - a), 0}, {0, 2 * (u - a), 0}, {0, 2, 0}};
    if (dv >= 2 || (du >= 2 && dv == 0)) return {0, 0, 0};
    V3 r;
    for (int c = 0; c < 3; ++c) r[c] = dv == 1 ? g[du][c] : v * g[du][c];
    return r;
  };
}

// S(u, v) = (u v, v, 0): the v = 0 side collapses with a sound twist.
V3 Fan(double u, double v, int du, int dv) {
  if (du == 0 && dv == 0) return {u * v, v, 0};
  if (du == 1 && dv == 0) return {v, 0, 0};
  if (du == 0 && dv == 1) return {u, 1, 0};
  return {1, 0, 0};
}

struct Eval {
  std::array<float, 21> r;
  int32_t status;
};

Eval Evaluate(const std::vector<float>& patch, float u, float v, int32_t level = 3) {
  Eval e;
  e.r.fill(-9);
  e.status = 9;
  CUBIC_PATCH_SRF_EVAL_R(patch.data(), &u, &v, &level, e.r.data(), &e.status);
  return e;
}

void ExpectNormal(const Eval& e, std::array<float, 3> want) {
  EXPECT_EQ(e.status, 0);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(e.r[3 + c], want[c], 1e-9) << c;
}

TEST(CubicPatchEval, HermitePatchGivesPointAndDerivatives) {
  auto s = [](double u, double v, int du, int dv) -> V3 {
    // A bicubic in both directions: x = u^3 + u v, y = v^2 - u, z = u^2 v^3.
    auto p = [](double t, int k, int d) { return d > k ? 0.0 : std::tgamma(k + 1) / std::tgamma(k - d + 1) * std::pow(t, k - d); };
    return {p(u, 3, du) * p(v, 0, dv) + p(u, 1, du) * p(v, 1, dv), p(u, 0, du) * p(v, 2, dv) - p(u, 1, du) * p(v, 0, dv),
            p(u, 2, du) * p(v, 3, dv)};
  };
  const auto patch = HermitePatch(s);
  const float u = 0.3f, v = 0.7f;
  const Eval e = Evaluate(patch, u, v);
  EXPECT_EQ(e.status, 0);
  const int blocks[6][2] = {{0, 0}, {1, 0}, {0, 1}, {2, 0}, {0, 2}, {1, 1}};
  const int at[6] = {0, 6, 9, 12, 15, 18};
  for (int q = 0; q < 6; ++q) {
    const V3 want = s(u, v, blocks[q][0], blocks[q][1]);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(e.r[at[q] + c], want[c], 1e-5) << q << " " << c;
  }
  const V3 pu = s(u, v, 1, 0), pv = s(u, v, 0, 1);
  EXPECT_NEAR(e.r[5], pu[0] * pv[1] - pu[1] * pv[0], 1e-5);

  // Each level writes only its own blocks.
  const Eval p0 = Evaluate(patch, u, v, 0);
  for (int i = 3; i < 21; ++i) EXPECT_EQ(p0.r[i], -9) << i;
  const Eval p1 = Evaluate(patch, u, v, 1);
  for (int i = 12; i < 21; ++i) EXPECT_EQ(p1.r[i], -9) << i;
  const Eval p2 = Evaluate(patch, u, v, 2);
  for (int i = 18; i < 21; ++i) EXPECT_EQ(p2.r[i], -9) << i;
  EXPECT_EQ(p2.r[15], e.r[15]);
}

TEST(CubicPatchEval, PowerAndBernsteinFormsOfTheSamePatchAgree) {
  const auto hermite = HermitePatch(Cone(0.4));
  std::vector<float> power(48), bezier(48);
  const int32_t three = 3;
  PATCH_HERMITE_TO_POWER(hermite.data(), power.data(), &three);
  PATCH_HERMITE_TO_BEZIER(hermite.data(), bezier.data(), &three);
  for (auto [u, v] : {std::pair{0.2f, 0.6f}, std::pair{0.9f, 0.1f}}) {
    const Eval h = Evaluate(hermite, u, v);
    Eval p, b;
    const int32_t level = 3;
    CUBIC_PATCH_SRF_EVAL_R_2(power.data(), &u, &v, &level, p.r.data(), &p.status);
    CUBIC_PATCH_SRF_EVAL_R_4(bezier.data(), &u, &v, &level, b.r.data(), &b.status);
    for (int i = 0; i < 21; ++i) {
      EXPECT_NEAR(p.r[i], h.r[i], 1e-5) << i;
      EXPECT_NEAR(b.r[i], h.r[i], 1e-5) << i;
    }
  }
}

TEST(CubicPatchEval, CollapsedSideTakesTheTwistCrossedWithTheSoundTangent) {
  const auto fan = HermitePatch(Fan);
  // On v = 0: Pu = 0, N = Puv x Pv = (0, 0, 1) scaled to 1e-4.
  const Eval low = Evaluate(fan, 0.3f, 0);
  ExpectNormal(low, {0, 0, 1e-4f});
  for (int c = 0; c < 3; ++c) EXPECT_EQ(low.r[6 + c], 0) << c;
  // Collapsed along v = 1 instead: Pv x Puv.
  auto flipped = HermitePatch([](double u, double v, int du, int dv) {
    V3 r = Fan(u, 1 - v, du, dv);
    if (dv % 2 == 1)
      for (double& x : r) x = -x;
    return r;
  });
  const Eval high = Evaluate(flipped, 0.3f, 1);
  // Pv = -(u, 1, 0), Puv = -(1, 0, 0): Pv x Puv = (0, 0, -1).
  ExpectNormal(high, {0, 0, -1e-4f});
}

TEST(CubicPatchEval, CollapsedSideWithoutTwistLooksAcrossThePatch) {
  // u = 0.25: Pv = (1, 0, 0), crossed with Pv(1, 0) = (1, 0.5625, 0).
  ExpectNormal(Evaluate(HermitePatch(Cone(0.25)), 0.25f, 0), {0, 0, 1e-4f});
  // u = 0.75: -Pv = (-1, 0, 0) crossed with Pv(0, 0) = (1, 0.5625, 0).
  ExpectNormal(Evaluate(HermitePatch(Cone(0.75)), 0.75f, 0), {0, 0, -1e-4f});
}

TEST(CubicPatchEval, ParallelTangentsRepairOnlyAtCorners) {
  // x = u + v, y = u v + u^2: Pu and Pv are parallel at (0, 0).
  const auto corner = HermitePatch([](double u, double v, int du, int dv) -> V3 {
    if (du == 0 && dv == 0) return {u + v, u * v + u * u, 0};
    if (du == 1 && dv == 0) return {1, v + 2 * u, 0};
    if (du == 0 && dv == 1) return {1, u, 0};
    return {0, 1, 0};
  });
  ExpectNormal(Evaluate(corner, 0, 0), {0, 0, -1e-4f});
  // x = u + v, y = (u - 0.5)(v - 0.5): parallel at the centre, no repair.
  const auto centre = HermitePatch([](double u, double v, int du, int dv) -> V3 {
    if (du == 0 && dv == 0) return {u + v, (u - 0.5) * (v - 0.5), 0};
    if (du == 1 && dv == 0) return {1, v - 0.5, 0};
    if (du == 0 && dv == 1) return {1, u - 0.5, 0};
    return {0, 1, 0};
  });
  const Eval e = Evaluate(centre, 0.5f, 0.5f);
  EXPECT_EQ(e.status, 1);
  EXPECT_NEAR(e.r[0], 1, 1e-6);
  EXPECT_NEAR(e.r[5], 0, 1e-12);
  // A plane with parallel tangents and no twist: status 1, N = 0.
  const auto flat = HermitePatch([](double u, double v, int du, int dv) -> V3 {
    if (du == 0 && dv == 0) return {u + v, 0, 0};
    if (du + dv == 1) return {1, 0, 0};
    return {0, 0, 0};
  });
  const Eval f = Evaluate(flat, 0.3f, 0.6f);
  EXPECT_EQ(f.status, 1);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(f.r[3 + c], 0);
}

TEST(CubicPatchEval, AnyCoordinateCountWithoutANormal) {
  // Two coordinates: x and y of the fan, at its collapsed side.
  const auto fan = HermitePatch(Fan);
  const int32_t n = 2, level = 3;
  const float u = 0.3f, v = 0;
  std::array<float, 14> r;
  r.fill(-9);
  int32_t status = 9;
  CUBIC_PATCH_SRF_EVAL_R_3(&n, fan.data(), &u, &v, &level, r.data(), &status);
  EXPECT_EQ(status, 0);
  const Eval full = Evaluate(fan, u, v);
  const int at[7] = {0, -1, 6, 9, 12, 15, 18};
  for (int q = 0; q < 7; ++q)
    for (int c = 0; c < 2; ++c) EXPECT_EQ(r[2 * q + c], q == 1 ? -9 : full.r[at[q] + c]) << q << " " << c;
}

} // namespace
