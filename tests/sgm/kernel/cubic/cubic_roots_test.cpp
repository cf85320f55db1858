/*
 * Checks the real-root solvers for cubics and quadratics, and the search for parameters at which
 * one coordinate of a Hermite curve takes a value. One table of cubics, each with a range, a
 * tolerance and the expected status, drives both the single and the double precision solver, which
 * must therefore agree in status, number and order of roots. Separate tests pin down how repeated
 * roots and a negative discriminant are reported. The table tests preset count and status to
 * values no case expects, so an output left unwritten fails.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sgm/kernel/cubic/cubic_kernel.h"

namespace {

// tol belongs to the solver, within to the comparison. Status -1 goes with an equation that yields
// no real root at all; roots that merely fall outside [lo, hi] give status 0 and an empty list.
struct CubicCase {
  const char* name;
  std::vector<float> c; // c1 x^3 + c2 x^2 + c3 x + c4
  float lo, hi, tol;
  int32_t status;
  std::vector<double> roots; // in the order returned
  double within;
};

// Names the case in test lists instead of a dump of its bytes.
void PrintTo(const CubicCase& c, std::ostream* os)
{
  *os << c.name;
}

// (x - 0.2)(x - 0.5)(x - 0.9)
const std::vector<float> kThreeRoots = {1, -1.6f, 0.73f, -0.09f};

// In the case of roots moved onto the ends, 0.2 lies 1e-7 below lo and 0.9 lies 1e-4 above hi,
// both within the tolerance of 1e-3, so they return as lo and hi themselves.
const CubicCase kCubics[] = {
    {"ThreeRootsInFormulaOrder", kThreeRoots, 0, 1, 1e-6f, 0, {0.2, 0.9, 0.5}, 1e-5},
    {"RangeDropsARoot", kThreeRoots, 0.3f, 1, 1e-6f, 0, {0.9, 0.5}, 1e-5},
    {"RootsWithinTolMoveOntoTheEnds", kThreeRoots, 0.2000001f, 0.8999f, 1e-3f, 0, {0.2000001f, 0.8999f, 0.5}, 1e-7},
    {"RootsOutsideTheRange", kThreeRoots, 2, 3, 1e-6f, 0, {}, 0},
    // The three-root formula has no value here; its limit is kept.
    {"TripleRoot", {1, -1.5f, 0.75f, -0.125f}, 0, 1, 1e-6f, 0, {0.5, 0.5, 0.5}, 1e-7},
    {"OneRealRoot", {1, 0, 1, -1}, 0, 1, 1e-6f, 0, {0.682328}, 1e-6},
    {"QuadraticWhenLeadingIsNegligible", {0, 1, -1, 0.1875f}, 0, 1, 1e-6f, 0, {0.75, 0.25}, 1e-6},
    {"QuadraticWithoutRealRoots", {0, 1, 0, 1}, 0, 1, 1e-6f, -1, {}, 0},
    {"Linear", {0, 0, 2, -1}, 0, 1, 1e-6f, 0, {0.5}, 1e-7},
    {"Constant", {0, 0, 0, 1}, 0, 1, 1e-6f, -1, {}, 0},
    {"AllNegligible", {0, 0, 0, 0}, 0, 1, 1e-6f, -1, {}, 0},
};

class CubicRoots : public testing::TestWithParam<CubicCase> {};

TEST_P(CubicRoots, SinglePrecision) {
  const CubicCase& k = GetParam();
  int32_t n = -1, status = 9;
  float roots[3] = {-9, -9, -9};
  SOLVE_CUBIC(k.c.data(), &k.lo, &k.hi, &k.tol, &n, roots, &status);
  EXPECT_EQ(status, k.status);
  // Must stop the test on a mismatch, since the loop below indexes the expected roots by n.
  ASSERT_EQ(n, static_cast<int32_t>(k.roots.size()));
  for (int32_t i = 0; i < n; ++i) EXPECT_NEAR(roots[i], k.roots[i], k.within) << i;
}

TEST_P(CubicRoots, DoublePrecisionTwin) {
  const CubicCase& k = GetParam();
  // The coefficients are widened floats and keep their float rounding, so the table's comparison
  // bounds serve here too.
  std::vector<double> c(k.c.begin(), k.c.end());
  const double lo = k.lo, hi = k.hi, tol = k.tol;
  int32_t n = -1, status = 9;
  double roots[3] = {-9, -9, -9};
  CUBIC_REAL_ROOTS(c.data(), &lo, &hi, &tol, &n, roots, &status);
  EXPECT_EQ(status, k.status);
  ASSERT_EQ(n, static_cast<int32_t>(k.roots.size()));
  for (int32_t i = 0; i < n; ++i) EXPECT_NEAR(roots[i], k.roots[i], k.within) << i;
}

// The case names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, CubicRoots, testing::ValuesIn(kCubics),
                         [](const testing::TestParamInfo<CubicCase>& info) { return info.param.name; });

TEST(CubicRoots, DoubleRootIsNotMerged) {
  // (x - 0.5)^2 (x - 0.2)
  const double c[4] = {1, -1.2, 0.45, -0.05}, lo = 0, hi = 1, tol = 1e-9;
  int32_t n = 0, status = 9;
  double roots[3];
  CUBIC_REAL_ROOTS(c, &lo, &hi, &tol, &n, roots, &status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(n, 3);
  EXPECT_NEAR(roots[0], 0.2, 1e-12);
  // Near a double root the curve is flat, and a small error e shifts the root by about the square
  // root of e. Hence 1e-7 here against 1e-12 for the simple root, and 1e-3 against 1e-6 in floats.
  EXPECT_NEAR(roots[1], 0.5, 1e-7);
  EXPECT_NEAR(roots[2], 0.5, 1e-7);
  const float cf[4] = {1, -1.2f, 0.45f, -0.05f}, lof = 0, hif = 1, tolf = 1e-6f;
  float rf[3];
  SOLVE_CUBIC(cf, &lof, &hif, &tolf, &n, rf, &status);
  ASSERT_EQ(n, 3);
  EXPECT_NEAR(rf[0], 0.2f, 1e-6);
  EXPECT_NEAR(rf[1], 0.5f, 1e-3);
  EXPECT_NEAR(rf[2], 0.5f, 1e-3);
}

// The discriminant is 1 - 4 * 0.25 = 0, and the root is returned once, whereas the cubic solver
// lists a double root twice.
TEST(Quadratic, DoubleRootIsReportedOnce) {
  const double a = 1, b = -1, c = 0.25, tol = 1e-9;
  int32_t n = 0, status = 9;
  double roots[2] = {0, 0};
  SOLVE_QUADRATIC_D(&a, &b, &c, &tol, &n, roots, &status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(n, 1);
  EXPECT_DOUBLE_EQ(roots[0], 0.5);
}

TEST(Quadratic, NegativeDiscriminantIsNoRootButNoFailure) {
  const float a = 1, b = 0, c = 1, tol = 1e-6f;
  int32_t n = 5, status = 9;
  float roots[2];
  SOLVE_QUADRATIC(&a, &b, &c, &tol, &n, roots, &status);
  // The cubic solver gives -1 for this same x^2 + 1 when its leading coefficient is 0; the
  // quadratic solver itself calls it a success with no roots.
  EXPECT_EQ(status, 0);
  EXPECT_EQ(n, 0);
}

struct SolveCase {
  float value;
  std::vector<float> params, other;
};

TEST(HermiteCoordinateSolve, ParametersWhereOneCoordinateTakesAValue) {
  // Coordinate 1 is t itself, coordinate 2 is 2t - 2t^2.
  const float seg[8] = {0, 1, 1, 1, 0, 0, 2, -2};
  const int32_t k = 2;
  // 2t - 2t^2 = 0.32 holds at 0.8 and 0.2, returned in that order. The value 0.5 is the maximum
  // and is touched once, at t = 0.5; 0.7 is never reached. The other coordinate is t, so it
  // repeats the parameters.
  const SolveCase cases[] = {{0.32f, {0.8f, 0.2f}, {0.8f, 0.2f}}, {0.5f, {0.5f}, {0.5f}}, {0.7f, {}, {}}};
  for (const auto& c : cases) {
    int32_t n = -1;
    float other[3], params[3];
    HERMITE_CRV_SOLVE(seg, &k, &c.value, &n, other, params);
    ASSERT_EQ(n, static_cast<int32_t>(c.params.size())) << c.value;
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_NEAR(params[i], c.params[i], 1e-6) << c.value;
      EXPECT_NEAR(other[i], c.other[i], 1e-6) << c.value;
    }
  }
}

TEST(HermiteCoordinateSolve, FirstCoordinateAgainstTheSecond) {
  // Coordinate 2 runs 3 - 2t; coordinate 1 = t^2 has the value 0.25 at 0.5.
  const float seg[8] = {0, 1, 0, 2, 3, 1, -2, -2};
  // Coordinates count from 1. t^2 = 0.25 also has the root -0.5, which lies outside the segment
  // and is dropped; the other coordinate at 0.5 is 3 - 1 = 2.
  const int32_t k = 1;
  const float value = 0.25f;
  int32_t n = -1;
  float other[3], params[3];
  HERMITE_CRV_SOLVE(seg, &k, &value, &n, other, params);
  ASSERT_EQ(n, 1);
  EXPECT_NEAR(params[0], 0.5f, 1e-6);
  EXPECT_NEAR(other[0], 2.0f, 1e-6);
}

} // namespace
