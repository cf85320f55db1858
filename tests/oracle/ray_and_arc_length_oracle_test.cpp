// Arc-length moves on a cubic against GCPnts_AbscissaPoint::Length, and ray
// hits on a curved Bezier patch against GeomAPI_IntCS.
#include <gtest/gtest.h>

#include <GCPnts_AbscissaPoint.hxx>
#include <GeomAPI_IntCS.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Geom_Line.hxx>

#include <cmath>
#include <random>

#include "oracle/bezier_cubics.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/tess_kernel.h"

namespace {

// Checks the kernel's arc-length and ray routines on Bezier shapes that Open CASCADE holds as
// well, so that both sides measure the same geometry. The first test moves a given length along a
// cubic, the second turns fractions of the length into parameters and back, and the third shoots
// rays at a curved patch. Random starts, lengths and rays come from generators with fixed seeds,
// so each run tries the same cases.
TEST(ArcLengthOracle, MovesMatchTheLengthTravelled) {
  const double pts[4][3] = {{0, 0, 0}, {1, 2, 0.5}, {3, -1, 1}, {4, 1, 0}};
  const auto cubic = f7test::MakeBezierCubic(pts);
  GeomAdaptor_Curve peer(cubic.curve);
  const float totl = float(GCPnts_AbscissaPoint::Length(peer));
  std::mt19937 rng(73);
  std::uniform_real_distribution<float> start(0.05f, 0.95f), share(0.05f, 0.9f);
  for (int i = 0; i < 40; ++i) {
    const float us = start(rng);
    const int32_t direction = i % 2 == 0 ? 1 : 0;
    // Direction 1 moves towards parameter 1 and direction 0 towards parameter 0, so the room is
    // the length left on that side of the start.
    const float room = direction == 1 ? float(GCPnts_AbscissaPoint::Length(peer, us, 1)) : float(GCPnts_AbscissaPoint::Length(peer, 0, us));
    // At most 0.9 of the room is asked for, so the move ends inside the curve in either direction.
    const float ds = share(rng) * room, eps = 1e-5f * totl;
    const int32_t max = 30;
    float point[3], result = 0, residual = 0;
    int32_t iterations = 0, status = -9;
    MOV_ON_CRV(cubic.blob.data(), &us, &direction, &ds, &totl, &max, &eps, point, &result, &residual, &iterations,
               &status);
    ASSERT_EQ(status, 0) << i;
    // A backward move ends below its start, so the two parameters are put in order before the
    // length between them is measured.
    const double travelled = GCPnts_AbscissaPoint::Length(peer, std::min<double>(us, result), std::max<double>(us, result));
    EXPECT_NEAR(travelled, ds, 2e-4 * totl) << i;
    const gp_Pnt p = cubic.curve->Value(result);
    EXPECT_NEAR(std::hypot(p.X() - point[0], p.Y() - point[1], p.Z() - point[2]), 0, 1e-5 * totl) << i;
  }
}

TEST(ArcLengthOracle, ParametersAtFractionsOfTheLength) {
  const double pts[4][3] = {{0, 0, 0}, {1, 2, 0.5}, {3, -1, 1}, {4, 1, 0}};
  auto cubic = f7test::MakeBezierCubic(pts);
  cubic.blob.SetFloat(20, -1);
  GeomAdaptor_Curve peer(cubic.curve);
  const double total = GCPnts_AbscissaPoint::Length(peer);
  std::vector<float> fractions;
  for (int j = 0; j <= 20; ++j) fractions.push_back(float(j) / 20);
  const int32_t n = int32_t(fractions.size());
  // Both lists start at -7, outside the range 0 to 1, so that an entry left unwritten shows in the
  // comparisons.
  std::vector<float> out(n, -7), back(n, -7);
  int32_t status = -1;
  CRV_ARC_PARAMS_A(cubic.blob.words.data(), &n, fractions.data(), out.data(), &status);
  ASSERT_EQ(status, 0);
  // Lengths are measured along a tessellation of chord tolerance
  // 0.5 (0.0005 L + 0.005).
  for (int j = 0; j < n; ++j) {
    EXPECT_NEAR(GCPnts_AbscissaPoint::Length(peer, 0, out[j]) / total, fractions[j], 2e-4) << j;
  }
  status = -1;
  // The second routine is given the first one's output, so the list must come back as the
  // fractions that went in.
  CRV_ARC_PARAMS_B(cubic.blob.words.data(), &n, out.data(), back.data(), &status);
  ASSERT_EQ(status, 0);
  for (int j = 0; j < n; ++j) EXPECT_NEAR(back[j], fractions[j], 2e-4) << j;
}

TEST(RayHitOracle, FirstHitsAgreeWithIntCS) {
  const auto patch = f7test::MakeBezierPatch(f7test::CurvedPatchPole);
  const int32_t one = 1, offset = 1, two = 2;
  std::vector<float> samples(175), boxes(6);
  // The samples and boxes are made once from the patch and handed to each SRF_RAY_HIT call below,
  // so this call has to come first.
  SRF_RAY_SAMPLES(&one, patch.blob.data(), nullptr, samples.data(), boxes.data());
  std::mt19937 rng(731);
  std::uniform_real_distribution<double> in(0.15, 0.85), lateral(-0.3, 0.3);
  int hits = 0, compared = 0;
  for (int i = 0; i < 100; ++i) {
    gp_Pnt s;
    gp_Vec du, dv;
    patch.surface->D1(in(rng), in(rng), s, du, dv);
    const gp_Vec n = du.Crossed(dv).Normalized();
    // The ray starts about two units off the surface, shifted sideways by up to 0.3 in x and y,
    // and is aimed back at s. It is therefore oblique but surely meets the patch.
    const gp_Pnt from = s.Translated(n * 2.0 + gp_Vec(lateral(rng), lateral(rng), 0));
    const gp_Dir towards(gp_Vec(from, s));
    GeomAPI_IntCS peer(new Geom_Line(from, towards), patch.surface);
    if (!peer.IsDone() || peer.NbPoints() == 0) continue;
    double nearest = 1e30;
    gp_Pnt want;
    double wu = 0, wv = 0;
    for (int k = 1; k <= peer.NbPoints(); ++k) {
      // The peer intersects an endless line. The direction has unit length, so t is the signed
      // distance from the start, and points behind the start are dropped.
      const double t = gp_Vec(from, peer.Point(k)).Dot(gp_Vec(towards));
      double pu, pv, w;
      peer.Parameters(k, pu, pv, w);
      if (t > 1e-6 && t < nearest) nearest = t, want = peer.Point(k), wu = pu, wv = pv;
    }
    ++compared;
    float start[3] = {float(from.X()), float(from.Y()), float(from.Z())};
    float dir[3] = {float(towards.X()), float(towards.Y()), float(towards.Z())};
    std::vector<float> points(6);
    int32_t count = 0;
    float u = 0, v = 0;
    SRF_RAY_HIT(&one, patch.blob.data(), &offset, start, dir, &two, samples.data(), boxes.data(), &count,
                points.data(), &u, &v);
    // A ray without exactly two points lowers only the hit count. With two, the second triple is
    // the point on the surface.
    if (count != 2) continue;
    ++hits;
    EXPECT_NEAR(std::hypot(points[3] - want.X(), points[4] - want.Y(), points[5] - want.Z()), 0, 1e-4) << i;
    EXPECT_NEAR(u, wu, 1e-4) << i;
    EXPECT_NEAR(v, wv, 1e-4) << i;
  }
  EXPECT_GT(compared, 90);
  // With 95 rays compared, the integer division gives 85, so at least 85 must hit.
  EXPECT_GE(hits, compared * 9 / 10);
}

} // namespace
