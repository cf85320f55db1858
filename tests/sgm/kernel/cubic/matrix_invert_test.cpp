#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "sgm/kernel/cubic/cubic_kernel.h"

namespace {

// Matrices are written here row by row and stored by columns.
std::vector<float> ByColumns(int32_t n, std::vector<float> rows) {
  std::vector<float> a(rows.size());
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) a[i + n * j] = rows[i * n + j];
  return a;
}

struct InvertCase {
  const char* name;
  int32_t n;
  std::vector<float> rows;
  float tol;
  int32_t status;
  std::vector<float> inverseRows; // empty: not an inverse
};

// Names the case in test lists instead of a dump of its bytes.
void PrintTo(const InvertCase& c, std::ostream* os)
{
  *os << c.name;
}

class MatrixInvertCases : public testing::TestWithParam<InvertCase> {};

TEST_P(MatrixInvertCases, GivesInverseAndConditionStatus) {
  const InvertCase& c = GetParam();
  std::vector<float> a = ByColumns(c.n, c.rows);
  int32_t status = -7;
  MATRIX_INVERT(a.data(), &c.n, &c.tol, &status);
  EXPECT_EQ(status, c.status);
  if (c.inverseRows.empty()) return;
  std::vector<float> want = ByColumns(c.n, c.inverseRows);
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(a[i], want[i], 1e-6 * (1 + std::fabs(want[i]))) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Inversions, MatrixInvertCases,
    testing::Values(
        InvertCase{"General", 2, {4, 7, 2, 6}, 1e-6f, 0, {0.6f, -0.7f, -0.2f, 0.4f}},
        InvertCase{"Singular", 2, {1, 2, 2, 4}, 1e-6f, 1, {}},
        InvertCase{"SmallPivotBelowTol", 2, {1, 0, 0, 1e-5f}, 1e-4f, 1, {1, 0, 0, 1e5f}},
        InvertCase{"SmallPivotAboveTol", 2, {1, 0, 0, 1e-5f}, 1e-6f, 0, {1, 0, 0, 1e5f}},
        InvertCase{"PivotEqualToTol", 2, {2, 0, 0, -2}, 2, 1, {0.5f, 0, 0, -0.5f}},
        InvertCase{"OneByOne", 1, {4}, 0, 0, {0.25f}},
        // Pivots off the diagonal: the row and column exchanges must be undone.
        InvertCase{"Permutation", 3, {0, 0, 2, 1, 0, 0, 0, 4, 0}, 1e-6f, 0, {0, 1, 0, 0, 0, 0.25f, 0.5f, 0, 0}},
        InvertCase{"Dense3", 3, {2, -1, 0, -1, 2, -1, 0, -1, 2}, 1e-6f, 0,
                   {0.75f, 0.5f, 0.25f, 0.5f, 1, 0.5f, 0.25f, 0.5f, 0.75f}}),
    [](const testing::TestParamInfo<InvertCase>& info) { return info.param.name; });

TEST(MatrixInvert, ZeroPivotLeavesPartlyReducedMatrix) {
  // After the first step (pivot 4 at row 2, column 2) the remaining entry is 0.
  const int32_t n = 2;
  std::vector<float> a = ByColumns(n, {1, 2, 2, 4});
  const float tol = 0;
  int32_t status = 0;
  MATRIX_INVERT(a.data(), &n, &tol, &status);
  EXPECT_EQ(status, 1);
  // Row 2 was divided by 4 and its multiple taken from row 1.
  EXPECT_FLOAT_EQ(a[1 + n * 0], 0.5f);
  EXPECT_FLOAT_EQ(a[1 + n * 1], 0.25f);
  EXPECT_FLOAT_EQ(a[0 + n * 0], 0.0f);
  EXPECT_FLOAT_EQ(a[0 + n * 1], -0.5f);
}

// A matrix whose remaining entries are all NaN has no pivot: singular, and
// nothing outside the matrix is written (the in-place form works on the
// caller's cells, so the guards around them show any stray write).
TEST(MatrixInvert, NoPivotAmongNaNIsSingularAndWritesOnlyTheMatrix) {
  const double nan = std::nan("");
  const struct {
    const char* what;
    std::vector<double> columns;
  } cases[] = {{"all NaN", {nan, nan, nan, nan}},
               {"NaN after the first step", {1, nan, nan, nan}}};
  constexpr size_t kGuard = 16;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t n = 2;
    std::vector<double> cells(kGuard + 4 + kGuard, -12345.0);
    std::copy(c.columns.begin(), c.columns.end(), cells.begin() + kGuard);
    const double tol = 0;
    int32_t status = -1;
    MATRIX_INVERT_D(cells.data() + kGuard, &n, &tol, &status);
    EXPECT_EQ(status, 1);
    for (size_t i = 0; i < kGuard; ++i) {
      EXPECT_EQ(cells[i], -12345.0) << "before, " << i;
      EXPECT_EQ(cells[kGuard + 4 + i], -12345.0) << "after, " << i;
    }
    // The float form too, on work cells of its own.
    std::vector<float> a(c.columns.begin(), c.columns.end());
    const float ftol = 0;
    status = -1;
    MATRIX_INVERT(a.data(), &n, &ftol, &status);
    EXPECT_EQ(status, 1);
  }
}

TEST(MatrixInvert, ProductWithOriginalIsIdentityForLargerOrders) {
  // Beyond the stack-held work size as well as within it.
  for (int32_t n : {5, 20}) {
    std::vector<double> a(n * n), orig;
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < n; ++i) a[i + n * j] = (i == j ? n + 1.0 : 0.0) + std::sin(1.0 + i * 7 + j * 3);
    orig = a;
    const double tol = 1e-12;
    int32_t status = -1;
    MATRIX_INVERT_D(a.data(), &n, &tol, &status);
    ASSERT_EQ(status, 0) << n;
    for (int32_t i = 0; i < n; ++i)
      for (int32_t j = 0; j < n; ++j) {
        double s = 0;
        for (int32_t k = 0; k < n; ++k) s += orig[i + n * k] * a[k + n * j];
        EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-12) << n << " " << i << " " << j;
      }
  }
}

TEST(MatrixInvert, DoubleTwinKeepsFullPrecision) {
  const int32_t n = 2;
  std::vector<double> a = {3, 0, 0, 7}; // diagonal, by columns
  const double tol = 0;
  int32_t status = -1;
  MATRIX_INVERT_D(a.data(), &n, &tol, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(a[0], 1.0 / 3.0);
  EXPECT_EQ(a[3], 1.0 / 7.0);
}

TEST(StoreDblAsReal, ClampsOutsideTheFloatRange) {
  struct {
    double x;
    float want;
  } cases[] = {{1e-40, 0.0f}, {-1e-40, 0.0f}, {1e40, FLT_MAX}, {-1e40, -FLT_MAX}, {0.1, 0.1f}};
  for (auto& c : cases) {
    float r = 99;
    STORE_DBL_AS_REAL(&c.x, &r);
    EXPECT_EQ(r, c.want) << c.x;
  }
}

} // namespace

namespace {

TEST(MatrixInvert, OrderBelowOneIsAFailure) {
  float a[1] = {5};
  const int32_t n = 0;
  const float tol = 0;
  int32_t status = 0;
  MATRIX_INVERT(a, &n, &tol, &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(a[0], 5);
}

} // namespace
