// Bicubic networks in grid form to spline surfaces: the net, the knot runs
// and their re-spacing, the held result, and refused input.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dbl_surface_fixture.h"
#include "sgm/kernel/fit/fit_kernel.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

// A planar grid z = 0 with nodes at xs by ys: each patch a bilinear
// rectangle in Hermite form (tangents the patch sides, no twist).
std::vector<double> gXs, gYs;
// Number of the patch that GridPatch refuses, counted from 1; 0 refuses none.
int32_t gFailAt = 0;

// Patch service for the converter. Patches count from 1 with u fastest: for nb = 3 grid points
// across, n = 3 gives pu = 2 % 2 = 0 and pv = 2 / 2 = 1. co holds 16 values each for x, y and z,
// and clearing it leaves z and the twists at 0. A nonzero return marks a failed patch.
int32_t GridPatch(int32_t, const int32_t* net, int32_t n, double* co)
{
  if (n == gFailAt) return 1;
  const int32_t nb = net[net[5] - 1 + 1];
  const int32_t pu = (n - 1) % (nb - 1), pv = (n - 1) / (nb - 1);
  const double x0 = gXs[pu], x1 = gXs[pu + 1], y0 = gYs[pv], y1 = gYs[pv + 1];
  std::memset(co, 0, 48 * sizeof(double));
  double* X = co;
  double* Y = co + 16;
  // P00, P10, Pu00, Pu10, P01, P11, Pu01, Pu11, Pv.., Puv..
  const double px[4] = {x0, x1, x0, x1}, py[4] = {y0, y0, y1, y1};
  const int at[4] = {0, 1, 4, 5};
  for (int k = 0; k < 4; ++k) {
    X[at[k]] = px[k];
    Y[at[k]] = py[k];
    X[at[k] + 2] = x1 - x0; // Pu
    Y[8 + at[k]] = y1 - y0; // Pv
  }
  return 0;
}

// b[5] is the 1-based position of the tail, so the form lands at word 27 and the two grid counts
// follow it. GridPatch finds nb through the same offset.
std::vector<int32_t> Network(int32_t nb, int32_t mb, int32_t form = 5)
{
  std::vector<int32_t> b(40, 0);
  b[0] = 1003;
  b[1] = 40;
  b[5] = 28;
  b[27] = form;
  b[28] = nb;
  b[29] = mb;
  return b;
}

class BicubicToSpline : public ::testing::Test {
protected:
  void SetUp() override
  {
    SgmFitStateReset();
    SgmFitServicesGet().patchCoef = GridPatch;
    gFailAt = 0;
  }
  void TearDown() override
  {
    SgmBiCubicToNurbSurface(1, 0, nullptr, nullptr);
    SgmFitStateReset();
  }
  // The converter keeps ownership of the result. The next conversion or the release call frees it,
  // so use the pointer before either.
  int32_t* Convert(int32_t nb, int32_t mb)
  {
    auto net = Network(nb, mb);
    int32_t* out = nullptr;
    EXPECT_EQ(SgmBiCubicToNurbSurface(0, 52054, net.data(), &out), 0);
    return out;
  }
  // The doubles start 14 words after the tail, plus the padding count t[11]. They hold the
  // distinct knots of both directions, then points plus order knots for u, the same for v, and
  // after them the net.
  static std::vector<double> Knots(const int32_t* blob, bool v)
  {
    const int32_t* t = blob + blob[5] - 1;
    const double* d = reinterpret_cast<const double*>(blob + blob[5] - 1 + 14 + t[11]);
    const double* uk = d + t[6] + t[7];
    if (!v) return {uk, uk + t[1] + t[3]};
    const double* vk = uk + t[1] + t[3];
    return {vk, vk + t[2] + t[4]};
  }
  static const double* Net(const int32_t* blob)
  {
    const int32_t* t = blob + blob[5] - 1;
    return reinterpret_cast<const double*>(blob + blob[5] - 1 + 14 + t[11]) + t[6] + t[7] + t[1] + t[3] + t[2] +
           t[4];
  }
};

} // namespace

TEST_F(BicubicToSpline, OnePatchGivesABezierNetAndPlainKnots)
{
  gXs = {0, 2};
  gYs = {0, 3};
  const int32_t* b = Convert(2, 2);
  ASSERT_NE(b, nullptr);
  const int32_t* t = b + b[5] - 1;
  EXPECT_EQ(b[2], 52054);
  EXPECT_EQ(t[1], 4);
  EXPECT_EQ(t[2], 4);
  EXPECT_EQ(t[3], 4);
  EXPECT_EQ(t[5], 0);
  const std::vector<double> bezier{0, 0, 0, 0, 1, 1, 1, 1};
  EXPECT_EQ(Knots(b, false), bezier);
  EXPECT_EQ(Knots(b, true), bezier);
  // B(1, 1) = P00 + Pu00 / 3 + Pv00 / 3.
  const double* p11 = Net(b) + 3 * (4 + 1);
  EXPECT_NEAR(p11[0], 2.0 / 3, 1e-12);
  EXPECT_NEAR(p11[1], 1.0, 1e-12);
}

TEST_F(BicubicToSpline, EqualPatchesKeepTheMiddleKnotAtOneHalf)
{
  gXs = {0, 1, 2};
  gYs = {0, 1};
  const int32_t* b = Convert(3, 2);
  ASSERT_NE(b, nullptr);
  // Two cubic spans joined at a triple knot need 3 * 2 + 1 = 7 points, and order 4 then makes 11
  // knots.
  EXPECT_EQ(b[b[5]], 7);
  EXPECT_EQ(b[b[5] + 1], 4);
  const auto u = Knots(b, false);
  ASSERT_EQ(u.size(), 11u);
  const double a = u[4];
  EXPECT_NEAR(a, 0.5, 1e-9);
  EXPECT_EQ(u, (std::vector<double>{0, 0, 0, 0, a, a, a, 1, 1, 1, 1}));
}

TEST_F(BicubicToSpline, UnequalPatchesMoveTheKnotByTheirDerivativeSizes)
{
  gXs = {0, 1, 4}; // widths 1 and 3: spans of derivative size 2 and 6
  gYs = {0, 2};
  const int32_t* b = Convert(3, 2);
  ASSERT_NE(b, nullptr);
  // With the knot at one half the speeds are 1 / 0.5 = 2 and 3 / 0.5 = 6. Moving it to 2 / (2 + 6)
  // = 0.25 evens them out, since 1 / 0.25 = 3 / 0.75 = 4.
  const auto u = Knots(b, false);
  EXPECT_NEAR(u[4], 0.25, 1e-6);
  EXPECT_EQ(u[5], u[4]);
  EXPECT_EQ(u[6], u[4]);
  // The middle of each patch now sits at the middle of its span.
  auto p = f7test::Eval(b, 0.125, 0.5);
  EXPECT_NEAR(p.P()[0], 0.5, 1e-6);
  EXPECT_NEAR(p.P()[1], 1.0, 1e-6);
  EXPECT_NEAR(f7test::Eval(b, 0.625, 0.5).P()[0], 2.5, 1e-6);
}

TEST_F(BicubicToSpline, RefusedSourcesAndFailedPatches)
{
  int32_t* out = nullptr;
  auto notGrid = Network(3, 2, 3);
  EXPECT_EQ(SgmBiCubicToNurbSurface(0, 1, notGrid.data(), &out), 1);
  auto wrongType = Network(3, 2);
  wrongType[0] = 1001;
  EXPECT_EQ(SgmBiCubicToNurbSurface(0, 1, wrongType.data(), &out), 1);
  gXs = {0, 1, 2};
  gYs = {0, 1, 2};
  // The third of four patches fails, which gives status 2 and no result, as against status 1 for a
  // source that is refused outright.
  gFailAt = 3;
  auto net = Network(3, 3);
  EXPECT_EQ(SgmBiCubicToNurbSurface(0, 1, net.data(), &out), 2);
  EXPECT_EQ(out, nullptr);
  // 202 grid points need 201 spans: more than the knot pattern holds.
  gFailAt = 0;
  gXs.clear();
  for (int i = 0; i < 202; ++i)
    gXs.push_back(i);
  auto wide = Network(202, 2);
  EXPECT_EQ(SgmBiCubicToNurbSurface(0, 1, wide.data(), &out), 3);
  EXPECT_EQ(out, nullptr);
  gXs.resize(201);
  // 200 spans is the largest count accepted, with 3 * 200 + 1 = 601 points.
  auto widest = Network(201, 2);
  EXPECT_EQ(SgmBiCubicToNurbSurface(0, 1, widest.data(), &out), 0);
  EXPECT_EQ(out[out[5]], 601);
}

TEST_F(BicubicToSpline, NextConversionAndReleaseFreeTheHeldResult)
{
  gXs = {0, 1, 2};
  gYs = {0, 1};
  const bool counting = memdebugsettings().statistics;
  memdebugsettings().statistics = true;
  const auto& m = memstatistics(15);
  // m refers to the live counters, so each call sees the current balance. The second conversion
  // has the same size, so an unchanged balance shows that the earlier result was freed.
  auto inUse = [&] { return m.bytesAllocated - m.bytesFreed; };
  const double before = inUse();
  Convert(3, 2);
  const double one = inUse();
  EXPECT_GT(one, before);
  Convert(3, 2);
  EXPECT_EQ(inUse(), one);
  EXPECT_EQ(SgmBiCubicToNurbSurface(1, 0, nullptr, nullptr), 0);
  EXPECT_EQ(inUse(), before);
  memdebugsettings().statistics = counting;
}

TEST(KnotPattern, StatusesOfBadCalls)
{
  SgmFitStateReset();
  double knots[8] = {}, distinct[4] = {};
  int32_t nd = 0;
  EXPECT_EQ(SgmSolveKnotPattern(0, 1, nullptr, 4, 4, knots, 0, distinct, &nd), 1);
  EXPECT_EQ(SgmSolveKnotPattern(1, 3, nullptr, 4, 4, knots, 0, distinct, &nd), 1);
  nd = 2;
  EXPECT_EQ(SgmSolveKnotPattern(1, 2, nullptr, 4, 4, knots, 0, distinct, &nd), 4);
  // A whole knot vector given is normalised and its distinct values taken.
  double given[8] = {2, 2, 2, 2, 4, 4, 4, 4};
  // (x - 2) / (4 - 2) takes the end values 2 and 4 to 0 and 1, written back into the given array.
  EXPECT_EQ(SgmSolveKnotPattern(2, 1, nullptr, 4, 4, given, 8, distinct, &nd), 0);
  EXPECT_EQ(nd, 2);
  EXPECT_EQ(given[0], 0);
  EXPECT_EQ(given[7], 1);
  EXPECT_EQ(SgmSolveKnotPattern(3, 0, nullptr, 0, 0, nullptr, 0, nullptr, nullptr), 0);
}
