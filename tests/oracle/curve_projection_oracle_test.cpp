// Point projection onto a parametric cubic against Open CASCADE's
// GeomAPI_ProjectPointOnCurve on the Bezier curve of the same poles.
#include <gtest/gtest.h>

#include <GeomAPI_ProjectPointOnCurve.hxx>

#include <cmath>
#include <random>
#include <vector>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "oracle/bezier_cubics.h"

namespace {

TEST(CurveProjectionOracle, FeetAgreeWithProjectPointOnCurve) {
  const double pts[4][3] = {{0, 0, 0}, {1, 2, 0.5}, {3, 2, -0.5}, {4, 0, 1}};
  const auto [blob, curve] = f7test::MakeBezierCubic(pts);
  const double size = 4.2; // about the curve's extent
  std::mt19937 rng(37);
  std::uniform_real_distribution<double> along(0.05, 0.95), off(-0.1 * size / std::sqrt(3.0), 0.1 * size / std::sqrt(3.0));
  int compared = 0;
  for (int i = 0; i < 300; ++i) {
    const gp_Pnt c = curve->Value(along(rng));
    const float p[3] = {static_cast<float>(c.X() + off(rng)), static_cast<float>(c.Y() + off(rng)),
                        static_cast<float>(c.Z() + off(rng))};
    GeomAPI_ProjectPointOnCurve peer(gp_Pnt(p[0], p[1], p[2]), curve);
    if (peer.NbPoints() == 0) continue;
    float t = -1, q[3];
    CRV_PROJECT_POINT(p, blob.data(), &t, q);
    // The distance is stationary at the foot and agrees closely; the foot
    // itself only as far as single-precision distances can place it.
    const gp_Pnt foot = peer.NearestPoint(), at(p[0], p[1], p[2]);
    const double gap = foot.Distance(gp_Pnt(q[0], q[1], q[2]));
    EXPECT_NEAR(at.Distance(gp_Pnt(q[0], q[1], q[2])), peer.LowerDistance(), 1e-6 * size) << "point " << i;
    EXPECT_LT(gap, 5e-5 * size) << "point " << i << " t " << t << " peer " << peer.LowerDistanceParameter();
    ++compared;
  }
  EXPECT_GT(compared, 250);
}

} // namespace
