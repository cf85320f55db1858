// The double-precision nearest point of a curve: the sample, the bracket
// chosen at the ends and inside, and the refined parameter.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sgm/kernel/typeeval/classify/classify_blobs.h"
#include "sgm/kernel/typeeval/type_eval.h"

namespace {

const float kOrigin[3] = {0, 0, 0}, kUnitX[3] = {1, 0, 0};

struct Case {
  double p[3];
  int32_t best;  // the chosen sample
  double t;      // the result
  double within; // its tolerance (0: exactly)
};

TEST(CurveProjectDbl, LineSamplesBracketsAndRefines) {
  const auto line = f7test::LineBlob(kOrigin, kUnitX);
  const Case cases[] = {
      {{0.37, 5, 0}, 38, 0.37, 1e-7},   // interior: bracket (0.36, 0.37, 0.38)
      {{-2, 1, 0}, 1, 0, 0},            // slope out of the range at the start
      {{0.003, 1, 0}, 1, 0.003, 1e-7},  // probe at 0.005 below the start
      {{0.0008, 1, 0}, 1, 0.0008, 1e-7}, // only the probe at 0.001 below it
      {{0.0004, 1, 0}, 1, 0, 0},        // neither probe below: the start
      {{1.2, 0, 0}, 101, 1, 0},         // beyond the end
  };
  for (const Case& c : cases) {
    double f[101], g[101];
    const double t0 = 0, t1 = 1;
    const int32_t n = 101;
    int32_t best = -1;
    CRV_SAMPLE_MIN_D(c.p, line.data(), &t0, &t1, CB_CRV_POINT_DIST_D, &n, f, g, &best);
    EXPECT_EQ(best, c.best) << c.p[0];
    double t = -1, q[3] = {};
    CRV_PROJECT_POINT_D(c.p, line.data(), &t, q);
    if (c.within == 0)
      EXPECT_EQ(t, c.t) << c.p[0];
    else
      EXPECT_NEAR(t, c.t, c.within) << c.p[0];
    EXPECT_NEAR(q[0], c.t, 1e-6);
    EXPECT_NEAR(q[1], 0, 1e-12);
  }
}

TEST(CurveProjectDbl, FarPointStillGetsAFoot) {
  const auto line = f7test::LineBlob(kOrigin, kUnitX);
  const double p[3] = {0.5, 2e5, 0};
  double t = -1, q[3] = {};
  CRV_PROJECT_POINT_D(p, line.data(), &t, q);
  EXPECT_NEAR(t, 0.5, 1e-6);
}

TEST(CurveProjectDbl, ClosedCircleTakesTheEndItFallsFrom) {
  const auto circle = f7test::UnitCircleBlob();
  const double p[3] = {2, -0.01, 0};
  double f[101], g[101];
  const double t0 = 0, t1 = 1;
  const int32_t n = 101;
  int32_t best = 0;
  CRV_SAMPLE_MIN_D(p, circle.data(), &t0, &t1, CB_CRV_POINT_DIST_D, &n, f, g, &best);
  EXPECT_EQ(best, 101);
  double t = 0, q[3] = {};
  CRV_PROJECT_POINT_D(p, circle.data(), &t, q);
  EXPECT_NEAR(t, 1 + std::atan2(-0.01, 2) / (2 * M_PI), 1e-7);
  EXPECT_NEAR(t, 0.99920, 1e-5);
  EXPECT_NEAR(std::hypot(q[0], q[1]), 1, 1e-6);
}

// A tabulated objective: f and g at the sample index.
struct Table {
  std::vector<double> f, g;
};
void Tabulated(const double* x, const void* table, const void*, double* f, double* g) {
  const auto* t = static_cast<const Table*>(table);
  const size_t i = static_cast<size_t>(std::lround(*x * (t->f.size() - 1)));
  *f = t->f[i];
  *g = t->g[i];
}

TEST(CurveProjectDbl, SampleMinimumRules) {
  struct Rule {
    Table table;
    int32_t best;
  } rules[] = {
      {{{3, 1, 2, 1, 3}, {0, 0, 0, 0, 0}}, 2},   // equal smallest: the lower index
      {{{1, 2, 3, 4, 1}, {1, 0, 0, 0, -1}}, 1},  // both ends fall inward: the start stays
      {{{1, 2, 3, 4, 1}, {1, 0, 0, 0, 1}}, 5},   // the start rises: the end
      {{{1, 2, 3, 4, 1}, {-1, 0, 0, 0, 1}}, 1},  // the start falls into the range
      {{{1, 2, 3, 4, 1.5}, {1, 0, 0, 0, 1}}, 1}, // ends not alike: no swap
      {{{2e10, 1e10, 3e10, 4e10, 5e10}, {0, 0, 0, 0, 0}}, 2}, // nothing below 1e10: the smallest
  };
  for (auto& r : rules) {
    const double t0 = 0, t1 = 1;
    const int32_t n = 5;
    double f[5], g[5];
    int32_t best = -1;
    CRV_SAMPLE_MIN_D(&r.table, nullptr, &t0, &t1, Tabulated, &n, f, g, &best);
    EXPECT_EQ(best, r.best);
    EXPECT_EQ(f[4], r.table.f[4]);
  }
}

void Quartic(const double* x, const void*, const void*, double* f, double* g) {
  const double d = *x - 0.3;
  *f = d * d * d * d + 0.5 * d * d;
  *g = 4 * d * d * d + d;
}

TEST(CurveProjectDbl, BracketMinimumConvergesInside) {
  const double a = 0, b = 0.25, c = 1, tol = 1e-9;
  double x = 0, fx = 1;
  int32_t status = 9;
  CRV_BRACKET_MIN_D(nullptr, nullptr, &a, &b, &c, Quartic, &tol, &x, &fx, &status);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(x, 0.3, 1e-8);
  EXPECT_NEAR(fx, 0, 1e-15);
}

} // namespace
