// Point projection onto a ParametricBiCubic against Open CASCADE's
// GeomAPI_ProjectPointOnSurf on the Bezier surface of the same poles.
#include <gtest/gtest.h>

#include <GeomAPI_ProjectPointOnSurf.hxx>

#include <cmath>
#include <random>

#include "oracle/bezier_cubics.h"
#include "sgm/kernel/cubic/cubic_kernel.h"

namespace {

double RawPole(int c, int i, int j) {
  static constexpr double kZ[4][4] = {{0, 0.6, 0.4, -0.2}, {0.3, 1.4, 1.1, 0.2}, {0.1, 1.2, 1.6, 0.5},
                                      {-0.3, 0.2, 0.7, 0.1}};
  if (c == 0) return 1.3 * i + 0.2 * j;
  if (c == 1) return 1.1 * j - 0.15 * i;
  return kZ[i][j];
}

// Poles that single precision holds exactly, so that both surfaces agree.
double Pole(int c, int i, int j) { return static_cast<float>(RawPole(c, i, j)); }

TEST(SurfaceProjectionOracle, FeetAgreeWithProjectPointOnSurf) {
  const auto patch = f7test::MakeBezierPatch(Pole);
  const double size = 4.4; // about the surface's extent
  std::mt19937 rng(68);
  std::uniform_real_distribution<double> in(0.05, 0.95), off(-0.1 * size / std::sqrt(3.0), 0.1 * size / std::sqrt(3.0));
  int compared = 0;
  for (int i = 0; i < 300; ++i) {
    const gp_Pnt s = patch.surface->Value(in(rng), in(rng));
    const double p[3] = {s.X() + off(rng), s.Y() + off(rng), s.Z() + off(rng)};
    GeomAPI_ProjectPointOnSurf peer(gp_Pnt(p[0], p[1], p[2]), patch.surface);
    if (peer.NbPoints() == 0) continue;
    double pu = 0, pv = 0;
    peer.LowerDistanceParameters(pu, pv);
    // Interior feet only: the peer gives orthogonal feet alone.
    if (pu < 1e-3 || pu > 1 - 1e-3 || pv < 1e-3 || pv > 1 - 1e-3) continue;
    auto blob = patch.blob;
    double u = -1, v = -1, res[12];
    SRF_PROJECT_POINT(p, blob.words.data(), &u, &v, res);
    const double d = std::hypot(p[0] - res[0], p[1] - res[1], p[2] - res[2]);
    EXPECT_NEAR(d, peer.LowerDistance(), 1e-6 * std::max(peer.LowerDistance(), 1e-3 * size)) << "point " << i;
    EXPECT_NEAR(u, pu, 1e-5) << "point " << i;
    EXPECT_NEAR(v, pv, 1e-5) << "point " << i;
    ++compared;
  }
  EXPECT_GT(compared, 200);
}

} // namespace
