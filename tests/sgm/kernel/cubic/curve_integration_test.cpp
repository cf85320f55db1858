// The Gauss-Legendre rules, span quadrature, curve integration with its
// breakpoints and closing chord, and the breakpoint capacities.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "support/geometry_blobs.h"

namespace {

using f7test::GeometryBlob;

TEST(GaussLegendre, PublishedRulesIntegratePolynomialsExactly) {
  const auto& g = GaussLegendre();
  // Rows of five start at 5 (N - 2) for order N, and only the nodes at or above zero are stored.
  // Order 2 is the pair at 1/sqrt(3) with weight 1; order 3 begins at index 5 with its centre
  // node.
  EXPECT_FLOAT_EQ(g.x[0], static_cast<float>(1 / std::sqrt(3.0)));
  EXPECT_FLOAT_EQ(g.w[0], 1);
  EXPECT_FLOAT_EQ(g.x[5], 0);
  EXPECT_FLOAT_EQ(g.x[6], static_cast<float>(std::sqrt(0.6)));
  EXPECT_FLOAT_EQ(g.w[5], 8 / 9.0f);
  EXPECT_FLOAT_EQ(g.w[6], 5 / 9.0f);
  for (int N = 2; N <= 10; ++N) {
    const int K = (N + 1) / 2;
    // A rule of N nodes is exact up to degree 2N - 1, so order 3 is tried on powers 0 to 5.
    for (int p = 0; p <= 2 * N - 1; ++p) {
      double sum = 0;
      for (int k = 0; k < K; ++k) {
        const double x = g.x[5 * (N - 2) + k], w = g.w[5 * (N - 2) + k];
        // Odd orders keep the centre node first. It is counted once, while every other node also
        // stands for its mirror image at -x.
        const bool centre = N % 2 == 1 && k == 0;
        sum += w * (std::pow(x, p) + (centre ? 0 : std::pow(-x, p)));
      }
      const double exact = p % 2 == 1 ? 0 : 2.0 / (p + 1);
      EXPECT_NEAR(sum, exact, 2e-7) << "order " << N << " power " << p;
    }
    // The rest of a row past its K nodes is zero.
    for (int k = K; k < 5; ++k) EXPECT_EQ(g.x[5 * (N - 2) + k], 0);
  }
}

// Records the parameter of every sample of a curve x = t.
std::vector<float> gSamples;
// Integrates t and 1, so over [a, b] the results are (b^2 - a^2) / 2 and b - a. Only calls with
// mode 0 are recorded. The list is shared by the whole file, so a test that reads it clears it
// first.
void RecordX(const float* sample, const float*, const int32_t* mode, float* values) {
  if (*mode == 0) gSamples.push_back(sample[0]);
  values[0] = sample[0];
  values[1] = 1;
}

// Built once on first use and shared by the tests, which only read it.
const GeometryBlob& LineX() {
  static const auto line = GeometryBlob::Curve(111, {0, 1 / 3.0f, 2 / 3.0f, 1, 0, 0, 0, 0, 0, 0, 0, 0});
  return line;
}

TEST(CurveGaussSpan, SampleOrderAndClampedOrders) {
  const float a = 0.2f, b = 0.6f;
  const int32_t n = 2;
  float result[2];
  // One odd and one even order, as only the odd one has a node in the middle of the span.
  for (int32_t order : {9, 10}) {
    gSamples.clear();
    CRV_GAUSS_SPAN(LineX().data(), RecordX, &order, &n, &a, &b, result);
    ASSERT_EQ(gSamples.size(), static_cast<size_t>(order));
    const auto& g = GaussLegendre();
    const int K = (order + 1) / 2;
    // The span has its middle at 0.4 and half-width 0.2. Its lower half is sampled first, from the
    // middle outwards, and the upper half follows from index K on.
    for (int k = 0; k < K; ++k) EXPECT_FLOAT_EQ(gSamples[k], 0.4f - 0.2f * g.x[5 * (order - 2) + k]);
    EXPECT_GT(gSamples[K], 0.4f);
    EXPECT_NEAR(result[0], 0.5 * (0.36 - 0.04), 1e-6); // integral of t
    EXPECT_NEAR(result[1], 0.4, 1e-6);
  }
  // Orders outside the table use its nearest row.
  for (auto [order, like] : {std::pair{1, 2}, std::pair{11, 10}, std::pair{-3, 2}}) {
    gSamples.clear();
    CRV_GAUSS_SPAN(LineX().data(), RecordX, &order, &n, &a, &b, result);
    // The number of samples shows which row was used: order 1 takes two samples and order 11 takes
    // ten.
    EXPECT_EQ(gSamples.size(), static_cast<size_t>(like)) << order;
  }
}

// The user pointer carries a scale for u. With two coordinates the sample holds u and v first, so
// sample[2] is the derivative of u.
void SegmentU(const float* sample, const void* user, float* values) {
  values[0] = sample[0] * *static_cast<const float*>(user);
  values[1] = sample[2];
}

TEST(CurveGaussSpan, HermiteSegmentEntry) {
  // u = t, v = 0 as a two-coordinate Hermite segment.
  const float seg[8] = {0, 1, 1, 1, 0, 0, 0, 0};
  const int32_t order = 3, n = 2;
  const float a = 0, b = 1, scale = 2;
  float result[2];
  CRV_GAUSS_SPAN_X(seg, SegmentU, &order, &n, &a, &b, &scale, result);
  // The scale of 2 times the integral of t over [0, 1], which is 1/2.
  EXPECT_NEAR(result[0], 1, 1e-6);
  EXPECT_NEAR(result[1], 1, 1e-6);
}

TEST(CurveIntegration, LengthWithAndWithoutTheChord) {
  auto line = GeometryBlob::Curve(111, {0, 1, 2, 3, 0, 4 / 3.0f, 8 / 3.0f, 4, 0, 0, 0, 0});
  const int32_t order = 9, one = 1, n = 1;
  struct Case {
    // The line runs from (0, 0) to (3, 4), so its length is 5. Splitting it into three changes
    // nothing, closing it adds the chord back for 10, and with m = 0 only the chord, if asked for,
    // remains.
    int32_t m, close;
    float want;
  } cases[] = {{1, 0, 5}, {3, 0, 5}, {1, 1, 10}, {0, 0, 0}, {0, 1, 5}};
  for (const auto& c : cases) {
    float length = -1;
    CRV_INTEGRATE(line.data(), CB_SEGMENT_LENGTH, &order, &c.m, &c.close, &n, &length);
    EXPECT_NEAR(length, c.want, 1e-5) << c.m << " " << c.close;
  }
  // A closed loop gets no chord.
  auto loop = GeometryBlob::Curve(111, {0, 2, -2, 0, 0, 3, 3, 0, 0, 0, 0, 0});
  float open = 0, closed = 0;
  const int32_t zero = 0;
  CRV_INTEGRATE(loop.data(), CB_SEGMENT_LENGTH, &order, &one, &zero, &n, &open);
  CRV_INTEGRATE(loop.data(), CB_SEGMENT_LENGTH, &order, &one, &one, &n, &closed);
  // y climbs to 2.25 and returns, so the length is at least 4.5; the bound shows that the loop was
  // really integrated before the two results are compared.
  EXPECT_GT(open, 4);
  EXPECT_EQ(open, closed);
}

TEST(CurveIntegration, PoolRefusalLeavesTheResult) {
  const int32_t order = 9, m = 1, close = 0, n = 2;
  // There is no status argument: a refused work array shows only in a result that keeps its old
  // values.
  float result[2] = {-3, -3};
  MemWordPoolRefuseNext(1);
  CRV_INTEGRATE(LineX().data(), RecordX, &order, &m, &close, &n, result);
  EXPECT_EQ(result[0], -3);
  EXPECT_EQ(result[1], -3);
}

TEST(CurveIntegration, CallersBreakpointsInsideTheRange) {
  // Five breakpoints in an array of twelve: the call writes its own trimmed list behind the
  // caller's, from index 5, so the array needs that room. Of the five, 0.2, 0.4 and 0.6 fall in
  // the range.
  float breaks[12] = {0.1f, 0.2f, 0.4f, 0.6f, 0.8f};
  const float a = 0.2f, b = 0.6f;
  const int32_t order = 2, m = 1, close = 0, n = 2, count = 5;
  float result[2];
  gSamples.clear();
  CRV_INTEGRATE_X(LineX().data(), RecordX, &a, &b, &order, &m, &close, &n, &count, breaks, result);
  EXPECT_EQ(breaks[5], 0.2f);
  EXPECT_EQ(breaks[6], 0.4f);
  EXPECT_EQ(breaks[7], 0.6f);
  ASSERT_EQ(gSamples.size(), 4u); // two spans of two samples
  EXPECT_LT(gSamples[1], 0.4f);
  EXPECT_GT(gSamples[2], 0.4f);
  EXPECT_NEAR(result[0], 0.5 * (0.36 - 0.04), 1e-6);
  EXPECT_NEAR(result[1], 0.4, 1e-6);
}

TEST(CurveIntegration, WorkSizes) {
  auto sized = [](int32_t type, std::vector<float> tail) {
    auto b = GeometryBlob::Curve(type, tail);
    // Curve takes floats, but the sizes are read as integers, so the tail is written again as
    // whole numbers. Word 5 holds the tail's position counted from 1, hence the - 1.
    for (size_t i = 0; i < tail.size(); ++i) b.words[b.words[5] - 1 + i] = static_cast<int32_t>(tail[i]);
    return b;
  };
  struct Case {
    int32_t type;
    std::vector<float> tail;
    // For type 102 the size is the sum of the two tail words, 7 + 11 = 18; types 101, 100 and 117
    // give the first word plus one.
    int32_t want;
  } cases[] = {{102, {7, 11}, 18},  {101, {6, 0}, 7},   {106, {}, 2},   {111, {}, 2},    {108, {3, 9}, 9},
               {109, {3, 4}, 5},    {104, {}, 20000},   {118, {}, 20000}, {100, {4}, 5}, {117, {2}, 3}};
  for (const auto& c : cases) {
    auto b = sized(c.type, c.tail);
    int32_t size = -1;
    CRV_WORK_SIZE(b.data(), &size);
    EXPECT_EQ(size, c.want) << c.type;
  }
  // A CompositeCurve of a NurbCurve (tail words 7, 11) and a StraightLine.
  auto nurb = sized(102, {7, 11}), straight = sized(106, {0});
  std::vector<int32_t> tail = {2, 0, 0, 0, 0, 0};
  tail[4] = 8; // tail positions count from 1
  // The second member starts right behind the first, whose length is therefore added.
  tail[5] = 8 + static_cast<int32_t>(nurb.words.size());
  // The seventh word of the tail; it makes position 8 the first word of the first member.
  tail.push_back(0);
  tail.insert(tail.end(), nurb.words.begin(), nurb.words.end());
  tail.insert(tail.end(), straight.words.begin(), straight.words.end());
  auto composite = GeometryBlob::Curve(105, {});
  composite.words.insert(composite.words.end(), tail.begin(), tail.end());
  int32_t size = -1;
  CRV_WORK_SIZE(composite.data(), &size);
  // The members' sizes add up: 18 for the NurbCurve and 2 for the StraightLine.
  EXPECT_EQ(size, 20);
}

TEST(CurveIntegration, StandInBreakpointsAndReversal) {
  float values[4] = {-1, -1, -1, -1};
  int32_t count = -1;
  const float tol = 0.01f;
  CRV_BREAKPOINTS(LineX().data(), &tol, &count, values);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(values[0], 0);
  EXPECT_EQ(values[1], 1);
  auto other = GeometryBlob::Curve(106, {0, 0, 0, 1, 1, 1});
  CRV_BREAKPOINTS(other.data(), &tol, &count, values);
  EXPECT_EQ(count, 2); // a StraightLine breaks only at its ends
  float list[3] = {0, 0.25f, 0.5f};
  const float ones[1] = {1};
  const int32_t w1 = 1, three = 3;
  // With one value per row and a factor of 1, each t becomes 1 - t and the order is turned round,
  // so 0, 0.25, 0.5 becomes 0.5, 0.75, 1 and still ascends.
  PARAMS_REVERSE(&w1, &three, list, ones);
  EXPECT_EQ(list[0], 0.5f);
  EXPECT_EQ(list[1], 0.75f);
  EXPECT_EQ(list[2], 1);
  float rows[6] = {1, 2, 3, 4, 5, 6};
  const float factors[2] = {1, -1};
  const int32_t w2 = 2;
  // With two values per row the rows change order but keep their inner order, and each column is
  // only multiplied by its factor: (5, 6) comes first as (5, -6), without the 1 - t step.
  PARAMS_REVERSE(&w2, &three, rows, factors);
  EXPECT_EQ((std::vector<float>(rows, rows + 6)), (std::vector<float>{5, -6, 3, -4, 1, -2}));
}

} // namespace
