// Intersection curves of two surfaces and of a surface and a plane against
// GeomAPI_IntSS: a plane and a cylinder, and two ParametricBiCubic patches
// beside the Bezier surfaces of the same nets. Every point of our curves
// lies within the tolerance of the peer's curves, the peer's curves are
// covered, and open curves end where the peer's end.
#include <gtest/gtest.h>

#include <GeomAPI_IntSS.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Plane.hxx>
#include <gp_Ax3.hxx>
#include <Precision.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "oracle/bezier_cubics.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/intersect/surface_intersect.h"

namespace {

constexpr float kTol = 0.005f;
constexpr float kPi = std::numbers::pi_v<float>;

// Our curves sampled densely.
struct Curves {
  int32_t status = -1, count = -1;
  std::vector<int32_t> words = std::vector<int32_t>(40000, 0), starts = std::vector<int32_t>(60, 0);
  std::vector<std::vector<gp_Pnt>> samples;
  void Sample() {
    for (int32_t k = 0; k < count; ++k) {
      std::vector<gp_Pnt> s;
      for (int i = 0; i <= 200; ++i) {
        float p[3] = {};
        EXPECT_TRUE(SgmCurvePointFloat(words.data() + starts[k] - 1, i / 200.0f, p));
        s.emplace_back(p[0], p[1], p[2]);
      }
      samples.push_back(s);
    }
  }
  double DistanceTo(const gp_Pnt& q) const {
    double best = std::numeric_limits<double>::max();
    for (const auto& s : samples)
      for (size_t i = 1; i < s.size(); ++i) {
        const gp_Vec d(s[i - 1], s[i]), w(s[i - 1], q);
        const double l2 = d.SquareMagnitude();
        const double t = l2 > 0 ? std::clamp(d.Dot(w) / l2, 0.0, 1.0) : 0.0;
        best = std::min(best, q.Distance(s[i - 1].Translated(t * d)));
      }
    return best;
  }
};

double DistanceToPeer(const GeomAPI_IntSS& peer, const gp_Pnt& p) {
  double best = std::numeric_limits<double>::max();
  for (int k = 1; k <= peer.NbLines(); ++k) {
    const Handle(Geom_Curve) c = peer.Line(k);
    GeomAPI_ProjectPointOnCurve proj(p, c);
    if (proj.NbPoints() > 0) best = std::min(best, proj.LowerDistance());
    // Near an end the foot need not be orthogonal.
    for (double t : {c->FirstParameter(), c->LastParameter()})
      if (!Precision::IsInfinite(t)) best = std::min(best, p.Distance(c->Value(t)));
  }
  return best;
}

// Our points on the peer's curves and the peer's (bounded) curves on ours.
void ExpectSameCurves(const Curves& ours, const GeomAPI_IntSS& peer, bool bounded) {
  ASSERT_TRUE(peer.IsDone());
  ASSERT_GE(peer.NbLines(), 1);
  for (const auto& s : ours.samples)
    for (const gp_Pnt& p : s) EXPECT_LT(DistanceToPeer(peer, p), kTol) << p.X() << " " << p.Y() << " " << p.Z();
  if (!bounded) return;
  for (int k = 1; k <= peer.NbLines(); ++k) {
    const Handle(Geom_Curve) c = peer.Line(k);
    const double a = c->FirstParameter(), b = c->LastParameter();
    for (int i = 0; i <= 50; ++i) EXPECT_LT(ours.DistanceTo(c->Value(a + (b - a) * i / 50.0)), kTol) << k << " " << i;
  }
}

TEST(SurfaceIntersectionOracle, APlaneAndACylinderMeetInTheirCircle) {
  // Our plane x = 4u - 2, y = 4v - 2, z = 0 and cylinder of radius 1 round z.
  f7test::GeometryBlob plane = f7test::GeometryBlob::Surface(1013, {}).Range(0, -2, 2).Range(1, -2, 2);
  f7test::GeometryBlob cylinder = f7test::GeometryBlob::Surface(1014, {1.0f}).Range(0, 0, 2 * kPi).Range(1, -1, 1);
  cylinder.words[22] = 1;
  Curves ours;
  const int32_t capacity = static_cast<int32_t>(ours.words.size());
  SRF_SRF_INTERSECT(plane.words.data(), cylinder.words.data(), &kTol, &kTol, &capacity, &ours.count,
                    ours.words.data(), ours.starts.data(), &ours.status);
  ASSERT_EQ(ours.status, 0);
  ASSERT_GE(ours.count, 1);
  ours.Sample();
  const Handle(Geom_Plane) peerPlane = new Geom_Plane(gp_Pln(gp::XOY()));
  const Handle(Geom_CylindricalSurface) peerCylinder = new Geom_CylindricalSurface(gp_Ax3(gp::XOY()), 1.0);
  GeomAPI_IntSS peer(peerPlane, peerCylinder, 1e-7);
  ExpectSameCurves(ours, peer, true);

  // A tilted plane through the same cylinder: an ellipse.
  const float tilted[4] = {0, 0.3f, 1, 0.1f};
  Curves ellipse;
  SRF_PLANE_INTERSECT(tilted, cylinder.words.data(), &kTol, &kTol, &capacity, &ellipse.count, ellipse.words.data(),
                      ellipse.starts.data(), &ellipse.status);
  ASSERT_EQ(ellipse.status, 0);
  ASSERT_GE(ellipse.count, 1);
  ellipse.Sample();
  const Handle(Geom_Plane) peerTilted = new Geom_Plane(0, 0.3, 1, -0.1);
  GeomAPI_IntSS peer2(peerTilted, peerCylinder, 1e-7);
  ExpectSameCurves(ellipse, peer2, true);
}

TEST(SurfaceIntersectionOracle, TwoBicubicPatchesMeetWhereIntSSSays) {
  auto saddle = f7test::MakeBezierPatch(f7test::SaddlePole);
  auto dome = f7test::MakeBezierPatch(f7test::DomePole);
  Curves ours;
  const int32_t capacity = static_cast<int32_t>(ours.words.size());
  SRF_SRF_INTERSECT(saddle.blob.words.data(), dome.blob.words.data(), &kTol, &kTol, &capacity, &ours.count,
                    ours.words.data(), ours.starts.data(), &ours.status);
  ASSERT_EQ(ours.status, 0);
  ASSERT_EQ(ours.count, 1);
  ours.Sample();
  GeomAPI_IntSS peer(saddle.surface, dome.surface, 1e-7);
  ExpectSameCurves(ours, peer, true);
  // The open branch ends where the peer's does.
  std::vector<gp_Pnt> ends;
  for (int k = 1; k <= peer.NbLines(); ++k) {
    const Handle(Geom_Curve) c = peer.Line(k);
    ends.push_back(c->Value(c->FirstParameter()));
    ends.push_back(c->Value(c->LastParameter()));
  }
  for (const gp_Pnt& p : {ours.samples[0].front(), ours.samples[0].back()}) {
    double best = std::numeric_limits<double>::max();
    for (const gp_Pnt& e : ends) best = std::min(best, p.Distance(e));
    EXPECT_LT(best, kTol);
  }
}

} // namespace
