// Curve/surface meetings against GeomAPI_IntCS and curve/curve meetings
// against GeomAPI_ExtremaCurveCurve, on ParametricCubic and
// ParametricBiCubic blobs and the Bezier curves and surfaces of the same
// poles.
#include <gtest/gtest.h>

#include <GeomAPI_ExtremaCurveCurve.hxx>
#include <GeomAPI_IntCS.hxx>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "oracle/bezier_cubics.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/intersect/intersect_kernel.h"

namespace {

// The patch spans about 4.5 by 3.8: its diagonal is the model size.
constexpr double kSize = 5.8;

// Each round builds a fresh cubic whose end poles lie 1.5 to either side of a patch point along
// the patch normal, so curve and patch are expected to cross near that point. The crossings come
// from CRV_SRF_INTERSECT and from GeomAPI_IntCS, are put in the same order along the curve and are
// compared as points in space.
TEST(CurveSurfaceOracle, CrossingsAgreeWithIntCS) {
  const auto patch = f7test::MakeBezierPatch(f7test::CurvedPatchPole);
  std::mt19937 rng(1301);
  std::uniform_real_distribution<double> in(0.15, 0.85), bend(-0.4, 0.4);
  int compared = 0;
  for (int i = 0; i < 40; ++i) {
    gp_Pnt s;
    gp_Vec du, dv;
    // The two draws are function arguments, and C++ leaves their order of evaluation open. The
    // same seed can therefore give swapped u and v with another compiler, which changes the sample
    // points but not what is checked.
    patch.surface->D1(in(rng), in(rng), s, du, dv);
    const gp_Vec n = du.Crossed(dv).Normalized();
    // A bent cubic through the patch point, from above to below.
    const gp_Pnt a = s.Translated(n * 1.5), b = s.Translated(-n * 1.5);
    // The inner z values stand at one third and two thirds between the ends, so ends at z = 3 and
    // z = 0 give 2 and 1. The bend moves the inner poles in x and y only.
    const double pts[4][3] = {{a.X(), a.Y(), a.Z()},
                              {a.X() + bend(rng), a.Y() + bend(rng), (2 * a.Z() + b.Z()) / 3},
                              {b.X() + bend(rng), b.Y() + bend(rng), (a.Z() + 2 * b.Z()) / 3},
                              {b.X(), b.Y(), b.Z()}};
    const auto cubic = f7test::MakeBezierCubic(pts);
    GeomAPI_IntCS peer(cubic.curve, patch.surface);
    ASSERT_TRUE(peer.IsDone());
    const float tol = 1e-5f;
    // The room of 5 must match the arrays below: 5 flags and 15 floats, as each crossing takes a
    // curve parameter followed by the patch's u and v.
    const int32_t room = 5;
    int32_t count = -1, flags[5];
    float tuv[15];
    CRV_SRF_INTERSECT(cubic.blob.data(), patch.blob.data(), &tol, &room, &count, tuv, flags);
    std::vector<double> expected;
    for (int k = 1; k <= peer.NbPoints(); ++k) {
      double u, v, w;
      // Open CASCADE numbers its results from 1 and gives the surface's u and v before the curve's
      // w, the reverse of the order in tuv.
      peer.Parameters(k, u, v, w);
      if (u >= 0 && u <= 1 && v >= 0 && v <= 1 && w >= 0 && w <= 1) expected.push_back(w);
    }
    // Crossing k is compared with expected[k], so the peer's results are sorted by curve
    // parameter; this also requires the kernel to list its own in rising order.
    std::sort(expected.begin(), expected.end());
    // This has to stop the test on a mismatch, because the loop below indexes expected by count.
    ASSERT_EQ(count, int32_t(expected.size())) << i;
    for (int32_t k = 0; k < count; ++k) {
      EXPECT_LT(cubic.curve->Value(tuv[3 * k]).Distance(cubic.curve->Value(expected[k])), 1e-4 * kSize) << i;
      const gp_Pnt on = patch.surface->Value(tuv[3 * k + 1], tuv[3 * k + 2]);
      EXPECT_LT(on.Distance(cubic.curve->Value(expected[k])), 1e-4 * kSize) << i;
      ++compared;
    }
  }
  EXPECT_GE(compared, 40);
}

// Extrema include every local closest approach, so only pairs that touch within the tolerance
// count as meetings. Each result of the kernel is then matched to its nearest meeting.
TEST(CurveCurveOracle, PlanarCubicsMeetWhereExtremaSaySo) {
  // Two planar cubics in z = 0 that cross.
  const double p1[4][3] = {{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}};
  const double p2[4][3] = {{0, 2, 0}, {1.5, 0.5, 0}, {2.5, 1.0, 0}, {4, 2.5, 0}};
  auto a = f7test::MakeBezierCubic(p1);
  auto b = f7test::MakeBezierCubic(p2);
  const float tol = 1e-3f;
  const int32_t room = 10;
  int32_t count = -1;
  // Room for 10 meetings: two parameters, one distance and a point of three coordinates on each
  // curve.
  std::vector<float> params(20), dist(10), q1(30), q2(30);
  CRV_CRV_INTERSECT(a.blob.words.data(), b.blob.words.data(), &tol, &room, &count, params.data(), dist.data(), q1.data(),
                    q2.data());
  GeomAPI_ExtremaCurveCurve peer(a.curve, b.curve);
  std::vector<gp_Pnt> meetings;
  for (int k = 1; k <= peer.NbExtrema(); ++k) {
    gp_Pnt m1, m2;
    peer.Points(k, m1, m2);
    if (m1.Distance(m2) <= tol) meetings.push_back(m1);
  }
  ASSERT_FALSE(meetings.empty());
  ASSERT_GE(count, 1);
  for (int32_t i = 0; i < count; ++i) {
    EXPECT_LE(dist[i], tol) << i;
    // The distances on both curves are added, so a result matches only if its two parameters
    // belong to the same meeting; a right parameter on one curve can't hide a wrong one on the
    // other.
    double nearest = 1e9;
    for (const gp_Pnt& m : meetings)
      nearest = std::min(nearest, a.curve->Value(params[2 * i]).Distance(m) +
                                      b.curve->Value(params[2 * i + 1]).Distance(m));
    EXPECT_LT(nearest, 2e-4 * kSize) << i;
  }
}

} // namespace
