// Iso-line stepping and surface deviation on ParametricBiCubics against
// Open CASCADE's Bezier surfaces of the same poles: the iso curves and their
// first derivatives, and point projection.
#include <gtest/gtest.h>

#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_Curve.hxx>

#include <algorithm>
#include <cmath>
#include <vector>

#include "oracle/bezier_cubics.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/tess_kernel.h"

namespace {

// Poles that single precision holds exactly, so that both surfaces agree.
double Curved(int c, int i, int j) { return static_cast<float>(f7test::CurvedPatchPole(c, i, j)); }

// Distance of q from the segment a-b.
double ToSegment(const gp_Pnt& q, const float* a, const float* b) {
  const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double w[3] = {q.X() - a[0], q.Y() - a[1], q.Z() - a[2]};
  const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  // The foot is clamped to the segment, so a point beyond an end is measured to that end, and a
  // segment of no length is treated as its first point. For a = (0, 0, 0), b = (2, 0, 0) and q =
  // (3, 1, 0) the quotient 6 / 4 becomes 1, and the distance is the square root of 2.
  const double s = dd > 0 ? std::clamp((w[0] * d[0] + w[1] * d[1] + w[2] * d[2]) / dd, 0.0, 1.0) : 0;
  return std::hypot(w[0] - s * d[0], w[1] - s * d[1], w[2] - s * d[2]);
}

TEST(SurfaceIsoOracle, ChordsAndTangentsFollowTheIsoCurves) {
  const auto patch = f7test::MakeBezierPatch(Curved);
  const float tol = 0.002f;
  const int32_t capacity = 1000;
  int checked = 0;
  for (int32_t direction : {1, 2})
    for (float fixed : {0.0f, 0.35f, 0.8f}) {
      SCOPED_TRACE(testing::Message() << "direction " << direction << " at " << fixed);
      // Direction 1 holds u: the peer's UIso.
      const Handle(Geom_Curve) iso = direction == 1 ? patch.surface->UIso(fixed) : patch.surface->VIso(fixed);
      std::vector<float> points(3 * capacity), tangents(3 * capacity), p4(3 * capacity), params(capacity);
      const float t0 = 0, t1 = 1;
      int32_t n = 0, n4 = 0;
      SRF_TESS_ISO_2(&direction, &fixed, &t0, &t1, &tol, patch.blob.data(), &capacity, points.data(),
                     tangents.data(), &n);
      // This call takes the same inputs as the one above but gives parameters in place of
      // tangents. The two results can be read together only because their points are checked to be
      // identical, entry by entry.
      SRF_TESS_ISO_4(&direction, &fixed, &t0, &t1, &tol, patch.blob.data(), &capacity, p4.data(), params.data(),
                     &n4);
      ASSERT_GT(n, 4);

      // The loops below index both results with one count, so a difference has to end the test
      // here.
      ASSERT_EQ(n4, n);
      EXPECT_EQ(params[0], 0.0f);
      EXPECT_EQ(params[n - 1], 1.0f);
      for (int32_t i = 0; i < n; ++i) {
        for (int k = 0; k < 3; ++k) ASSERT_EQ(points[3 * i + k], p4[3 * i + k]);
        gp_Pnt P;
        gp_Vec D;
        iso->D1(params[i], P, D);
        EXPECT_NEAR(P.Distance(gp_Pnt(points[3 * i], points[3 * i + 1], points[3 * i + 2])), 0, 1e-5);
        // Only the direction is compared, so the peer's derivative is scaled to unit length. For a
        // unit tangent the limit allows about a quarter of a degree, and a reversed one gives -1
        // and fails.
        D.Normalize();
        EXPECT_GT(D.X() * tangents[3 * i] + D.Y() * tangents[3 * i + 1] + D.Z() * tangents[3 * i + 2], 0.99999)
            << i;
      }
      for (int32_t i = 0; i + 1 < n; ++i)
        for (int s = 1; s < 20; ++s) {
          const double t = params[i] + (params[i + 1] - params[i]) * s / 20.0;
          EXPECT_LE(ToSegment(iso->Value(t), &points[3 * i], &points[3 * i + 3]), 1.25 * tol) << i;
          ++checked;
        }
    }
  // Six curves of at least four chords would give only 456 checks, so this asks for somewhat more
  // than the smallest count allowed above.
  EXPECT_GT(checked, 500);
}

// A bulge over the flat patch of the same x and y poles.
double Flat(int c, int i, int j) { return c == 2 ? 0 : Curved(c, i, j); }
// Only the four inner poles are raised, so the border stays that of the flat patch. At the middle
// the height is 0.75 * 0.75 * 0.75, about 0.42.
double Bulged(int c, int i, int j) {
  if (c != 2) return Curved(c, i, j);
  return (i == 1 || i == 2) && (j == 1 || j == 2) ? 0.75 : 0;
}

TEST(SurfaceIsoOracle, DeviationIsTheLargestProjectionDistance) {
  const auto flat = f7test::MakeBezierPatch(Flat), bulge = f7test::MakeBezierPatch(Bulged);
  const float tol = 0.002f;
  float result = 0;
  SRF_SRF_DEVIATION(flat.blob.data(), bulge.blob.data(), &tol, &result);
  // The samples: the finer subdivision's lists, on the other surface.
  const int32_t cap = 1000;
  std::vector<float> a(cap), b(cap);
  int32_t au = 0, av = 0, bu = 0, bv = 0, st = 0;
  SRF_SUBDIVIDE_UV(flat.blob.data(), &tol, &cap, &au, &av, a.data(), &st);
  ASSERT_EQ(st, 0);
  SRF_SUBDIVIDE_UV(bulge.blob.data(), &tol, &cap, &bu, &bv, b.data(), &st);
  ASSERT_EQ(st, 0);
  // On equal counts the bulge's lists are used. The lists of one surface are evaluated on the
  // other, and the points are projected back onto the first.
  const bool flatFiner = au + av > bu + bv;
  const std::vector<float>& lists = flatFiner ? a : b;
  const int32_t nu = flatFiner ? au : bu, nv = flatFiner ? av : bv;
  const auto& sampled = flatFiner ? bulge : flat;
  const auto& target = flatFiner ? flat : bulge;
  double largest = 0;
  for (int32_t j = 0; j < nv; ++j)
    for (int32_t i = 0; i < nu; ++i) {
      // One list holds the nu values of u followed by the nv values of v, so with nu = 5 the first
      // v is entry 5.
      const gp_Pnt p = sampled.surface->Value(lists[i], lists[nu + j]);
      GeomAPI_ProjectPointOnSurf peer(p, target.surface);
      ASSERT_GT(peer.NbPoints(), 0);
      largest = std::max(largest, peer.LowerDistance());
    }
  // Keeps the comparison from passing on two surfaces that hardly differ.
  ASSERT_GT(largest, 0.1);
  EXPECT_NEAR(result, largest, 1e-5);
}

} // namespace
