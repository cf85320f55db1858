// Cylinder, cone, sphere and torus blobs built in a tilted frame, and the
// revolution of a line, evaluated through the dispatcher against Open
// CASCADE's own surfaces in the same frame.
#include <gtest/gtest.h>

#include <GC_MakeSegment.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_SurfaceOfRevolution.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <gp_Ax3.hxx>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/eval/geometry_eval.h"

namespace {

// The builders take their integer arguments by address, so these constants need to be named
// objects and cannot be passed as literals.
constexpr int32_t kNone = 0, kCompany = 52054;

// A right-handed frame tilted off the world axes.
struct Frame {
  float x[3], y[3], z[3], o[3] = {1.5f, -0.5f, 2};
  Frame() {
    // X lies in the world xy-plane and Z leans away from the world axis by b. Their product is
    // -cos a sin a sin b + sin a cos a sin b = 0, and Y = Z x X completes a right-handed frame.
    // The work is done in double and rounded once to the floats the builders take.
    const double a = 0.4, b = 0.7;
    const double X[3] = {std::cos(a), std::sin(a), 0};
    const double Z[3] = {-std::sin(a) * std::sin(b), std::cos(a) * std::sin(b), std::cos(b)};
    const double Y[3] = {Z[1] * X[2] - Z[2] * X[1], Z[2] * X[0] - Z[0] * X[2], Z[0] * X[1] - Z[1] * X[0]};
    for (int c = 0; c < 3; ++c) x[c] = float(X[c]), y[c] = float(Y[c]), z[c] = float(Z[c]);
  }
  // Only the origin, Z and X are passed on: gp_Ax3 derives Y itself and makes X exactly
  // perpendicular to Z, which absorbs the float rounding of the members.
  gp_Ax3 Axes() const { return gp_Ax3(gp_Pnt(o[0], o[1], o[2]), gp_Dir(z[0], z[1], z[2]), gp_Dir(x[0], x[1], x[2])); }
};

// The blob at normalised (s, t) against the outside surface at (U(s), V(t)),
// whose derivatives are scaled by dU/ds and dV/dt.
void Compare(const std::vector<int32_t>& blob, const Handle(Geom_Surface) & surface,
             const std::function<double(double)>& U, double dU, const std::function<double(double)>& V, double dV,
             double tol) {
  // The samples are inside the range and not symmetric, so a reversed or exchanged parameter
  // cannot match by chance.
  for (double s : {0.1, 0.35, 0.8})
    for (double t : {0.2, 0.5, 0.9}) {
      double r[21] = {};
      // The status starts at a nonzero value, so a call that does not set it fails the check.
      int32_t st = 9;
      SgmEvalSurfaceD(blob.data(), s, t, 1, r, &st);
      ASSERT_EQ(st, 0);
      gp_Pnt P;
      gp_Vec Du, Dv;
      surface->D1(U(s), V(t), P, Du, Dv);
      for (int c = 0; c < 3; ++c) {
        // Open CASCADE numbers coordinates from 1, hence c + 1 against the 0-based offset in r.
        EXPECT_NEAR(r[kSrfP + c], P.Coord(c + 1), tol) << s << " " << t;
        // By the chain rule the derivative by s is dU times the one by u. Its error grows by the
        // same factor, so the tolerance does too: for the cylinder dU = 4.5 - 0.3 = 4.2 and the
        // bound is 2e-5 * 5.2, about 1e-4.
        EXPECT_NEAR(r[kSrfPu + c], dU * Du.Coord(c + 1), tol * (1 + std::fabs(dU))) << s << " " << t;
        EXPECT_NEAR(r[kSrfPv + c], dV * Dv.Coord(c + 1), tol * (1 + std::fabs(dV))) << s << " " << t;
      }
    }
}

// Maps 0 to 1 linearly onto a to b; Range(0.3, 4.5) gives 2.4 at 0.5. The ends are captured by
// value, so the result may outlive the arguments.
std::function<double(double)> Range(double a, double b) {
  return [a, b](double s) { return a + s * (b - a); };
}

TEST(AnalyticSurfaceOracle, Cylinder) {
  Frame f;
  const float lo[2] = {0.3f, -1}, hi[2] = {4.5f, 2}, r = 1.75f;
  const int32_t w28 = 0, noClamp = 0;
  std::vector<int32_t> blob(29);
  int32_t st = 9;
  GEO_BUILD_CYLINDER(lo, hi, &w28, f.x, f.y, f.z, f.o, &r, &kNone, nullptr, &noClamp, blob.data(), &st);
  ASSERT_EQ(st, 0);
  // Both surfaces use the angle as first parameter and the height along the axis as second, so the
  // ranges carry over unchanged.
  Handle(Geom_Surface) occ = new Geom_CylindricalSurface(f.Axes(), r);
  Compare(blob, occ, Range(lo[0], hi[0]), hi[0] - lo[0], Range(lo[1], hi[1]), hi[1] - lo[1], 2e-5);
}

TEST(AnalyticSurfaceOracle, Cone) {
  Frame f;
  // The heights start at 0.5, which keeps the samples away from the apex at height 0, where the
  // radius and the derivative by the angle vanish.
  const float lo[2] = {0, 0.5f}, hi[2] = {6.2831855f, 3}, angle = 0.45f;
  const int32_t w28 = 0, noClamp = 0;
  std::vector<int32_t> blob(29);
  int32_t st = 9;
  GEO_BUILD_CONE(lo, hi, &w28, f.x, f.y, f.z, f.o, &angle, &kNone, nullptr, &noClamp, blob.data(), &st);
  ASSERT_EQ(st, 0);
  // The outside cone's v runs along its generator: the height over cos.
  Handle(Geom_Surface) occ = new Geom_ConicalSurface(f.Axes(), angle, 0);
  // With cos 0.45 = 0.9004 the heights 0.5 to 3 become 0.555 to 3.332 along the generator. The
  // derivative by t needs the same division.
  const double c = std::cos(double(angle));
  Compare(blob, occ, Range(lo[0], hi[0]), hi[0] - lo[0], Range(lo[1] / c, hi[1] / c), (hi[1] - lo[1]) / c, 2e-5);
}

TEST(AnalyticSurfaceOracle, Sphere) {
  Frame f;
  // The full sphere: longitude from 0 to 2 pi and latitude from pole to pole. The samples at 0.2,
  // 0.5 and 0.9 miss the poles, where the derivative by longitude is zero.
  const float lo[2] = {0, -1.5707964f}, hi[2] = {6.2831855f, 1.5707964f}, r = 2.5f;
  std::vector<int32_t> blob(28);
  int32_t st = 9;
  GEO_BUILD_SPHERE(lo, hi, nullptr, f.x, f.y, f.z, f.o, &kNone, nullptr, &kCompany, &r, blob.data(), &st);
  ASSERT_EQ(st, 0);
  Handle(Geom_Surface) occ = new Geom_SphericalSurface(f.Axes(), r);
  Compare(blob, occ, Range(lo[0], hi[0]), hi[0] - lo[0], Range(lo[1], hi[1]), hi[1] - lo[1], 2e-5);
}

TEST(AnalyticSurfaceOracle, Torus) {
  Frame f;
  // R is the distance from the axis to the centre of the tube and r the radius of the tube. The
  // first range turns about the axis, the second around the tube.
  const float lo[2] = {0.5f, -1}, hi[2] = {5, 2.5f}, R = 3, r = 0.8f;
  const int32_t noClamp = 0;
  std::vector<int32_t> blob(33);
  int32_t st = 9;
  GEO_BUILD_TORUS(lo, hi, nullptr, f.x, f.y, f.z, f.o, &R, &r, &kNone, nullptr, &noClamp, blob.data(), &st);
  ASSERT_EQ(st, 0);
  Handle(Geom_Surface) occ = new Geom_ToroidalSurface(f.Axes(), R, r);
  Compare(blob, occ, Range(lo[0], hi[0]), hi[0] - lo[0], Range(lo[1], hi[1]), hi[1] - lo[1], 2e-5);
}

TEST(AnalyticSurfaceOracle, RevolvedLine) {
  const float a[3] = {2, 0.5f, -1}, b[3] = {3, -0.25f, 2.5f};
  std::vector<int32_t> line(27);
  GEO_BUILD_STRAIGHT_LINE(a, b, &kNone, nullptr, &kCompany, line.data());
  const float a0 = 0.25f, a1 = 4.5f, point[3] = {0.5f, 0, 0}, axis[3] = {0, 0.6f, 0.8f};
  // The revolved blob has room for the 27 words of its profile line in addition to 35 of its own.
  std::vector<int32_t> blob(35 + 27);
  int32_t st = 9;
  GEO_BUILD_SURF_OF_REVOLUTION(&a0, &a1, line.data(), point, axis, &kNone, nullptr, &kCompany, blob.data(), &st);
  ASSERT_EQ(st, 0);
  Handle(Geom_TrimmedCurve) segment = GC_MakeSegment(gp_Pnt(a[0], a[1], a[2]), gp_Pnt(b[0], b[1], b[2])).Value();
  Handle(Geom_Surface) occ = new Geom_SurfaceOfRevolution(
      segment, gp_Ax1(gp_Pnt(point[0], point[1], point[2]), gp_Dir(axis[0], axis[1], axis[2])));
  // The segment is parametrised by length, so L is the distance from a to b, sqrt(1 + 0.5625 +
  // 12.25), about 3.717. It is also the factor between the derivative by s and the outside curve
  // derivative.
  const double L = segment->LastParameter() - segment->FirstParameter(), t0 = segment->FirstParameter();
  // Our u is the curve's, v the angle's; the outside surface's are the other
  // way round, so compare with u and v exchanged.
  for (double s : {0.1, 0.5, 0.9})
    for (double t : {0.0, 0.3, 0.75}) {
      double r[21] = {};
      SgmEvalSurfaceD(blob.data(), s, t, 1, r, &st);
      ASSERT_EQ(st, 0);
      gp_Pnt P;
      gp_Vec Dangle, Dcurve;
      // The angle goes first here, and D1 returns the derivatives in that same order, so the
      // angle's comes out before the curve's. The checks below pair them with Pv and Pu
      // accordingly.
      occ->D1(a0 + t * (a1 - a0), t0 + s * L, P, Dangle, Dcurve);
      for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(r[kSrfP + c], P.Coord(c + 1), 2e-5) << s << " " << t;
        EXPECT_NEAR(r[kSrfPu + c], L * Dcurve.Coord(c + 1), 1e-4) << s << " " << t;
        EXPECT_NEAR(r[kSrfPv + c], (a1 - a0) * Dangle.Coord(c + 1), 1e-4) << s << " " << t;
      }
    }
}

} // namespace
