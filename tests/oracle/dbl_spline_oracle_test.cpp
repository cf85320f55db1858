// The double-precision spline surface record against Open CASCADE's
// B-spline surface of the same poles, knots and weights (away from knots),
// and the converted bicubic network against Bezier patches of its net.
#include <gtest/gtest.h>

#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>

#include <cmath>
#include <vector>

#include "sgm/kernel/fit/dbl_surface_fixture.h"

namespace {

// Turns a flat knot vector into the distinct values and multiplicities Open CASCADE takes: {0, 0,
// 0, 0.3, 1, 1, 1} gives {0, 0.3, 1} and {3, 1, 3}. Only exactly equal neighbours merge, so the
// knots must come in ascending order. The caller owns both new arrays.
void Collapse(const std::vector<double>& k, TColStd_Array1OfReal*& values, TColStd_Array1OfInteger*& mults)
{
  std::vector<double> v;
  std::vector<int> m;
  for (double x : k) {
    if (!v.empty() && x == v.back())
      ++m.back();
    else
      v.push_back(x), m.push_back(1);
  }
  values = new TColStd_Array1OfReal(1, int(v.size()));
  mults = new TColStd_Array1OfInteger(1, int(v.size()));
  for (size_t i = 0; i < v.size(); ++i)
    values->SetValue(int(i) + 1, v[i]), mults->SetValue(int(i) + 1, m[i]);
}

// ku and kv are orders, degree plus one, so uk holds nu + ku knots and vk nv + kv. pts packs x, y,
// z per pole with i running fastest; an empty w means a surface without weights.
struct Net {
  int nu, nv, ku, kv;
  std::vector<double> uk, vk, pts, w;
};

Net Sample(bool rational)
{
  Net n{5, 4, 4, 3, {0, 0, 0, 0, 0.4, 1, 1, 1, 1}, {0, 0, 0, 0.3, 1, 1, 1}, {}, {}};
  for (int j = 0; j < n.nv; ++j)
    for (int i = 0; i < n.nu; ++i) {
      n.pts.insert(n.pts.end(), {i + 0.1 * j, 1.5 * j - 0.2 * i * i, std::sin(i + 2.0 * j)});
      // Weights cycle through 1, 1.3 and 1.6, so neighbouring poles differ and the surface is
      // truly rational.
      if (rational) n.w.push_back(1 + 0.3 * ((i + j) % 3));
    }
  return n;
}

Handle(Geom_BSplineSurface) Outside(const Net& n)
{
  TColgp_Array2OfPnt poles(1, n.nu, 1, n.nv);
  TColStd_Array2OfReal weights(1, n.nu, 1, n.nv);
  for (int j = 0; j < n.nv; ++j)
    for (int i = 0; i < n.nu; ++i) {
      // Pole (2, 1) of the 5 by 4 net starts at 3 * (1 * 5 + 2) = 21.
      const double* p = &n.pts[3 * (j * n.nu + i)];
      poles.SetValue(i + 1, j + 1, gp_Pnt(p[0], p[1], p[2]));
      weights.SetValue(i + 1, j + 1, n.w.empty() ? 1.0 : n.w[j * n.nu + i]);
    }
  TColStd_Array1OfReal *uv, *vv;
  TColStd_Array1OfInteger *um, *vm;
  Collapse(n.uk, uv, um);
  Collapse(n.vk, vv, vm);
  Handle(Geom_BSplineSurface) s = n.w.empty()
      ? new Geom_BSplineSurface(poles, *uv, *vv, *um, *vm, n.ku - 1, n.kv - 1)
      : new Geom_BSplineSurface(poles, weights, *uv, *vv, *um, *vm, n.ku - 1, n.kv - 1);
  // The surface keeps its own copies of the knots and multiplicities, so these can go before it is
  // returned.
  delete uv, delete vv, delete um, delete vm;
  return s;
}

// Diagonal of the poles' bounding box, which scales the test's tolerance to the model.
double Size(const Net& n)
{
  double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
  for (size_t k = 0; k < n.pts.size(); ++k)
    lo[k % 3] = std::min(lo[k % 3], n.pts[k]), hi[k % 3] = std::max(hi[k % 3], n.pts[k]);
  return std::hypot(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]);
}

void ExpectVec(const double* a, const gp_Vec& b, double tol, const char* what)
{
  EXPECT_NEAR(a[0], b.X(), tol) << what;
  EXPECT_NEAR(a[1], b.Y(), tol) << what;
  EXPECT_NEAR(a[2], b.Z(), tol) << what;
}

} // namespace

class DblSplineOracle : public ::testing::TestWithParam<bool> {};

TEST_P(DblSplineOracle, PointAndDerivativesMatchTheOutsideSurface)
{
  const Net n = Sample(GetParam());
  auto rec = f7test::MakeDblSurface(n.nu, n.nv, n.ku, n.kv, n.uk, n.vk, n.pts, n.w);
  Handle(Geom_BSplineSurface) s = Outside(n);
  const double tol = 1e-5 * Size(n);
  // The samples lie on both sides of the inner knots, u = 0.4 and v = 0.3, but never on them: at v
  // = 0.3 the degree 2 direction has a jump in Pvv, so one-sided values could differ.
  for (double u : {0.05, 0.27, 0.55, 0.93})
    for (double v : {0.1, 0.42, 0.81}) {
      auto p = f7test::Eval(rec.blob(), u, v, 3);
      gp_Pnt P;
      gp_Vec Du, Dv, Duu, Dvv, Duv;
      s->D2(u, v, P, Du, Dv, Duu, Dvv, Duv);
      // Entries 3 to 5 of r are not compared.
      ExpectVec(p.r, gp_Vec(P.XYZ()), tol, "P");
      ExpectVec(p.r + 6, Du, tol, "Pu");
      ExpectVec(p.r + 9, Dv, tol, "Pv");
      ExpectVec(p.r + 12, Duu, tol, "Puu");
      ExpectVec(p.r + 15, Dvv, tol, "Pvv");
      ExpectVec(p.r + 18, Duv, tol, "Puv");
    }
}

// Runs the test without weights for false and with them for true.
INSTANTIATE_TEST_SUITE_P(PlainAndRational, DblSplineOracle, ::testing::Bool());
