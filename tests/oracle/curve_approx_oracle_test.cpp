// Trimming segments of curves on closed surfaces, mapped back onto the
// surface, against Open CASCADE's projection onto the Bezier curve of the
// same poles; collapsed edges against its singularities of the surface.
#include <gtest/gtest.h>

#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <Geom_BezierSurface.hxx>
#include <Geom_SphericalSurface.hxx>
#include <ShapeAnalysis_Surface.hxx>
#include <gp_Ax3.hxx>
#include <gp_Pnt2d.hxx>

#include <algorithm>
#include <cmath>
#include <vector>

#include "oracle/bezier_cubics.h"
#include "sgm/builders/geo_tolerance.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/tess/tess_kernel.h"

namespace {

using f7test::GeometryBlob;

constexpr double kTwoPi = 6.283185307179586;

// A cubic close to the arc of the circle of radius r about z from angle a0
// to a1, at heights z0 to z1.
f7test::BezierCubic Arc(double r, double a0, double a1, double z0, double z1) {
  const double k = r * 4 * std::tan((a1 - a0) / 4) / 3;
  const double pts[4][3] = {{r * std::cos(a0), r * std::sin(a0), z0},
                            {r * std::cos(a0) - k * std::sin(a0), r * std::sin(a0) + k * std::cos(a0), z0 + (z1 - z0) / 3},
                            {r * std::cos(a1) + k * std::sin(a1), r * std::sin(a1) - k * std::cos(a1), z1 - (z1 - z0) / 3},
                            {r * std::cos(a1), r * std::sin(a1), z1}};
  return f7test::MakeBezierCubic(pts);
}

// Every record's points at s = 0, 0.5 and 1, mapped onto the surface, lie
// within the model tolerance of the curve.
void ExpectOnCurve(f7test::BezierCubic& c, std::vector<int32_t>& surface, int32_t cu, int32_t collapsed,
                   int32_t minRecords) {
  std::vector<float> work(20000, 0), segs(12 * 500, 0);
  int32_t count = -1, zero = 0, flags[2] = {0, 0};
  CRV_APPROX_SEGMENTS(c.blob.words.data(), surface.data(), &cu, &zero, &collapsed, flags, work.data(), &count,
                      segs.data());
  ASSERT_GE(count, minRecords);
  const float tol = GeoToleranceOrDefault(0);
  for (int32_t k = 0; k < count; ++k) {
    const float* r = &segs[12 * k];
    for (const float s : {0.0f, 0.5f, 1.0f}) {
      const float h[4] = {2 * s * s * s - 3 * s * s + 1, -2 * s * s * s + 3 * s * s, s * (s - 1) * (s - 1),
                          s * s * (s - 1)};
      const float u = h[0] * r[0] + h[1] * r[1] + h[2] * r[2] + h[3] * r[3];
      const float v = h[0] * r[4] + h[1] * r[5] + h[2] * r[6] + h[3] * r[7];
      float p[3];
      int32_t st = 0, level = 0;
      SgmEvalSurfaceFloat(surface.data(), &u, &v, &level, p, &st);
      ASSERT_EQ(st, 0);
      // The peer finds feet inside the curve; its ends count too.
      const gp_Pnt q(p[0], p[1], p[2]);
      GeomAPI_ProjectPointOnCurve peer(q, c.curve);
      double d = std::min(q.Distance(c.curve->StartPoint()), q.Distance(c.curve->EndPoint()));
      if (peer.NbPoints() > 0) d = std::min(d, peer.LowerDistance());
      EXPECT_LE(d, tol) << "record " << k << " s " << s;
    }
  }
}

TEST(CurveApproxOracle, RecordsOnTheCylinderLieOnTheCurve) {
  GeometryBlob s = GeometryBlob::Surface(1014, {1.0f}).Range(0, 0, float(kTwoPi)).Range(1, 0, 2);
  s.words[22] = 1;
  // Across the seam, and once round a quarter away from it.
  f7test::BezierCubic across = Arc(1, -0.6, 0.6, 0.2, 1.4);
  ExpectOnCurve(across, s.words, 1, 0, 2);
  f7test::BezierCubic away = Arc(1, 1.0, 2.2, 1.8, 0.4);
  ExpectOnCurve(away, s.words, 1, 0, 1);
}

TEST(CurveApproxOracle, RecordsOnTheSphereLieOnTheCurve) {
  GeometryBlob s = GeometryBlob::Surface(1032, {2.0f}).Range(0, 0, float(kTwoPi)).Range(1, -1.5707964f, 1.5707964f);
  s.words[22] = 1;
  // Along the equator across the seam, far from both poles, which are not
  // repaired here.
  f7test::BezierCubic arc = Arc(2, -0.5, 0.5, 0, 0);
  ExpectOnCurve(arc, s.words, 1, 0, 2);
}

// Our direction and flags from the peer's singularities: a u-iso gives
// direction 1, a v-iso 2; the low or high end of the range the flag.
struct Singular {
  int32_t direction = 0, flags[2] = {0, 0};
};

Singular PeerSingularities(const Handle(Geom_Surface) & surface, double tol) {
  ShapeAnalysis_Surface sas(surface);
  Singular out;
  double u0, u1, v0, v1;
  surface->Bounds(u0, u1, v0, v1);
  const int32_t n = sas.NbSingularities(tol);
  for (int32_t i = 1; i <= n; ++i) {
    double preci = tol, first, last;
    gp_Pnt p;
    gp_Pnt2d a, b;
    Standard_Boolean uiso = Standard_False;
    if (!sas.Singularity(i, preci, p, a, b, first, last, uiso)) continue;
    const double at = uiso ? a.X() : a.Y(), lo = uiso ? u0 : v0, hi = uiso ? u1 : v1;
    out.direction = uiso ? 1 : 2;
    out.flags[std::fabs(at - lo) < std::fabs(at - hi) ? 0 : 1] = 1;
  }
  return out;
}

void ExpectLikePeer(const std::vector<int32_t>& ours, const Handle(Geom_Surface) & peer, int32_t expected) {
  const Singular p = PeerSingularities(peer, GeoToleranceOrDefault(0));
  EXPECT_EQ(p.direction, expected);
  int32_t direction = -1, flags[2] = {-1, -1}, status = -1;
  SRF_DEGENERATE_EDGES(ours.data(), &direction, flags, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(direction, p.direction);
  EXPECT_EQ(flags[0], p.flags[0]);
  EXPECT_EQ(flags[1], p.flags[1]);
}

TEST(DegenerateEdgesOracle, TheSpheresPolesAndABezierPatchsApex) {
  GeometryBlob sphere = GeometryBlob::Surface(1032, {2.0f}).Range(0, 0, float(kTwoPi)).Range(1, -1.5707964f, 1.5707964f);
  ExpectLikePeer(sphere.words, new Geom_SphericalSurface(gp_Ax3(), 2.0), 2);
  // A patch whose u = 0 poles meet in one point, and a flat one.
  for (const bool apex : {true, false}) {
    SCOPED_TRACE(apex ? "apex" : "flat");
    f7test::BezierPatch patch = f7test::MakeBezierPatch([apex](int c, int i, int j) {
      const double x = i / 3.0, y = j / 3.0;
      const double w = apex ? x : 1.0;
      return c == 0 ? 2 * x : c == 1 ? 3 * (0.5 + (y - 0.5) * w) : 0.1 * x * y;
    });
    ExpectLikePeer(patch.blob.words, patch.surface, apex ? 1 : 0);
  }
}

} // namespace
