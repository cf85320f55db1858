// Parameter lists: values inside a range, list reversal, curve breakpoints
// read from the curves' tails and mapped into their stored ranges.
#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "sgm/kernel/tess/tess_kernel.h"
#include "tess_blobs.h"

namespace {

using f7test::GeometryBlob;

// The output gets one slot more than the input because lo itself opens the list, so n values can
// give n + 1 results. The count m then trims it.
std::vector<float> InRange(const std::vector<float>& values, float lo, float hi) {
  std::vector<float> out(values.size() + 1);
  const int32_t n = int32_t(values.size());
  int32_t m = 0;
  GEO_PARAMS_IN_RANGE(&n, values.data(), &lo, &hi, &m, out.data());
  out.resize(m);
  return out;
}

TEST(ParamsInRange, DistinctValuesAboveLoUpToHi) {
  const std::vector<float> knots = {0, 0, 0, 0, 0.25f, 0.5f, 0.5f, 0.75f, 1, 1, 1, 1};
  EXPECT_EQ(InRange(knots, 0, 1), (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}));
  EXPECT_EQ(InRange(knots, 0, 0.6f), (std::vector<float>{0, 0.25f, 0.5f}));
  // hi only bounds the values and is not added: the list ends at 0.9. lo is there even for an
  // empty input, as the next case shows.
  EXPECT_EQ(InRange({0, 0.5f, 0.9f}, 0, 1), (std::vector<float>{0, 0.5f, 0.9f}));
  EXPECT_EQ(InRange({}, 0.3f, 1), (std::vector<float>{0.3f}));
}

TEST(ParamsReverse, ParametersMirrorAndRecordsSwap) {
  std::vector<float> p = {0.1f, 0.5f, 0.8f};
  const int32_t one = 1, three = 3, n = 3;
  // With width 1 and no factors, each value p becomes 1 - p and the order turns round, so 0.8
  // moves to the front as 0.2.
  PARAMS_REVERSE(&one, &n, p.data(), nullptr);
  EXPECT_FLOAT_EQ(p[0], 0.2f);
  EXPECT_FLOAT_EQ(p[1], 0.5f);
  EXPECT_FLOAT_EQ(p[2], 0.9f);
  std::vector<float> r = {1, 2, 3, 4, 5, 6};
  const float f[3] = {-1, -1, -1};
  const int32_t two = 2;
  // With factors, whole records of three trade places while their components keep their order,
  // each multiplied by its own factor.
  PARAMS_REVERSE(&three, &two, r.data(), f);
  EXPECT_EQ(r, (std::vector<float>{-4, -5, -6, -1, -2, -3}));
  std::vector<float> odd = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  PARAMS_REVERSE(&three, &n, odd.data(), f);
  EXPECT_EQ(odd, (std::vector<float>{-7, -8, -9, -4, -5, -6, -1, -2, -3})) << "the middle record scaled once";
}

// A curve header of the type with the integer tail words, then the reals.
GeometryBlob Tailed(int32_t type, const std::vector<int32_t>& ints, const std::vector<float>& reals) {
  return GeometryBlob::Make(type, 21, ints, reals);
}

std::vector<float> Breaks(const GeometryBlob& c) {
  // The call is given no capacity, so the buffer has to be large enough beforehand.
  std::vector<float> list(401);
  int32_t n = 0;
  const float tol = 0.001f;
  CRV_BREAKPOINTS(c.data(), &tol, &n, list.data());
  list.resize(n);
  return list;
}

void ExpectList(const std::vector<float>& got, const std::vector<float>& want) {
  // A size mismatch leaves the helper here, before the loop could index past the shorter list.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << i;
}

TEST(CurveBreakpoints, FromTheTailsByType) {
  ExpectList(Breaks(Tailed(101, {3}, {0, 0.2f, 0.7f, 1})), {0, 0.2f, 0.7f, 1});
  // Breakpoints are scaled by their own span: 2 / 10 = 0.2 here, and (7 - 5) / (15 - 5) = 0.2 in
  // the next case.
  ExpectList(Breaks(Tailed(101, {3}, {0, 2, 7, 10})), {0, 0.2f, 0.7f, 1});
  ExpectList(Breaks(Tailed(101, {3}, {5, 7, 12, 15})), {0, 0.2f, 0.7f, 1});
  // The reversed orientation mirrors 0.3 to 1 - 0.3 = 0.7.
  ExpectList(Breaks(Tailed(108, {0, 3}, {0, 0.3f, 1}).Orientation(1)), {0, 0.7f, 1});
  // This type stores a count alone, so four spans give equal quarters.
  ExpectList(Breaks(Tailed(114, {4}, {})), {0, 0.25f, 0.5f, 0.75f, 1});
  ExpectList(Breaks(Tailed(106, {}, {0, 0, 0, 1, 1, 1})), {0, 1});
  // Values outside the stored range drop out and its ends become 0 and 1; the middle maps to (0.5
  // - 0.25) / 0.5 = 0.5. In the next case 0.25 falls on the low end and must not appear twice.
  ExpectList(Breaks(Tailed(101, {2}, {0, 0.5f, 1}).Range(0, 0.25f, 0.75f)), {0, 0.5f, 1});
  ExpectList(Breaks(Tailed(101, {3}, {0, 0.25f, 0.5f, 1}).Range(0, 0.25f, 0.75f)), {0, 0.5f, 1});
  {
    SCOPED_TRACE("near-duplicates merge");
    // The two middle values lie 0.00005 apart, well under the tolerance of 0.001 that Breaks
    // passes.
    ExpectList(Breaks(Tailed(101, {3}, {0, 0.5f, 0.50005f, 1})), {0, 0.5f, 1});
  }
  {
    SCOPED_TRACE("one value");
    ExpectList(Breaks(Tailed(101, {0}, {0})), {0, 1});
  }
}

TEST(CurveBreakpoints, DistinctNurbsKnots) {
  f7test::NurbData d = f7test::WavyCubic(6, false);
  // Ten knots are what six control points of order 4 need, so only the multiplicities matter: 4, 2
  // and 4 equal knots give three breakpoints.
  d.knots = {0, 0, 0, 0, 0.5f, 0.5f, 1, 1, 1, 1};
  const std::vector<int32_t> blob = f7test::NurbBlob(d);
  ASSERT_FALSE(blob.empty());
  std::vector<float> list(401);
  int32_t n = 0;
  const float tol = 0.001f;
  CRV_BREAKPOINTS(blob.data(), &tol, &n, list.data());
  list.resize(n);
  ExpectList(list, {0, 0.5f, 1});
}

TEST(CurveBreakpoints, CurvesWithoutBreaksAreTessellated) {
  // The second entry tessellates every curve but a composite.
  const float a[3] = {1, 0, 0}, b[3] = {0, 1, 0}, ta[3] = {0, 1.6f, 0}, tb[3] = {-1.6f, 0, 0};
  std::vector<float> list(401);
  int32_t n = 0;
  const float tol = 0.001f;
  CRV_BREAKPOINTS_X(f7test::HermiteCubic(a, b, ta, tb).data(), &tol, &n, list.data());
  // The exact count depends on the stepping, so only a lower bound is set. It also keeps list[n -
  // 1] inside the list. The ends must be exactly 0 and 1.
  ASSERT_GT(n, 3);
  EXPECT_EQ(list[0], 0.0f);
  EXPECT_EQ(list[n - 1], 1.0f);
}

} // namespace
