// Composite refit cuts against GCPnts_AbscissaPoint::Length and the pieces'
// distance from the curve against GeomAPI_ProjectPointOnCurve.
#include <gtest/gtest.h>

#include <GCPnts_AbscissaPoint.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAdaptor_Curve.hxx>

#include <cmath>
#include <vector>

#include "oracle/bezier_cubics.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/tess/fit/curve_refit.h"

namespace {

gp_Pnt PieceAt(const int32_t* piece, float t) {
  float r[48];
  int32_t st = 9;
  const int32_t level = 0;
  SgmEvalCurveFloat(piece, &t, &level, r, &st);
  EXPECT_EQ(st, 0);
  return {r[0], r[1], r[2]};
}

// The chain of Bezier cubics as the peer sees it: a point's arc length from
// the chain's start and its distance from the nearest cubic.
struct Peer {
  std::vector<Handle(Geom_BezierCurve)> curves;
  std::vector<bool> backwards;
  double Length(size_t k, double a, double b) const {
    GeomAdaptor_Curve c(curves[k]);
    return GCPnts_AbscissaPoint::Length(c, a, b);
  }
  double Total() const {
    double s = 0;
    for (size_t k = 0; k < curves.size(); ++k) s += Length(k, 0, 1);
    return s;
  }
  // Arc length along the chain and distance of the nearest foot point.
  std::pair<double, double> Locate(const gp_Pnt& p) const {
    double best = 1e30, along = 0, before = 0;
    for (size_t k = 0; k < curves.size(); ++k) {
      GeomAPI_ProjectPointOnCurve proj(p, curves[k]);
      if (proj.NbPoints() > 0 && proj.LowerDistance() < best) {
        best = proj.LowerDistance();
        const double u = proj.LowerDistanceParameter();
        along = before + (backwards[k] ? Length(k, u, 1) : Length(k, 0, u));
      }
      before += Length(k, 0, 1);
    }
    return {along, best};
  }
};

void CheckRefit(const std::vector<f7test::BezierCubic>& cubics, const std::vector<bool>& backwards, int32_t m) {
  std::vector<int32_t> curves;
  Peer peer;
  for (size_t k = 0; k < cubics.size(); ++k) {
    f7test::GeometryBlob b = cubics[k].blob;
    b.SetFloat(20, -1);
    curves.insert(curves.end(), b.words.begin(), b.words.end());
    peer.curves.push_back(cubics[k].curve);
    peer.backwards.push_back(backwards[k]);
  }
  const int32_t n = int32_t(cubics.size()), capacity = 40000;
  const float tol = 0.005f;
  std::vector<int32_t> index(m + n + 1), out(capacity);
  int32_t status = -1;
  CRV_REFIT_COMPOSITE(&n, curves.data(), &m, &capacity, &tol, index.data(), out.data(), &status);
  ASSERT_EQ(status, 0);
  const double total = peer.Total();
  double last = 0;
  for (int32_t k = 1; k <= m; ++k) {
    const int32_t* piece = out.data() + index[k - 1] - 1;
    const auto [end, gap] = peer.Locate(PieceAt(piece, 1));
    EXPECT_LT(gap, 1e-3);
    EXPECT_NEAR((end - last) / (total / m), 1, 1e-3) << k;
    last = end;
    for (int i = 0; i <= 40; ++i) EXPECT_LE(peer.Locate(PieceAt(piece, i / 40.0f)).second, tol) << k << " " << i;
  }
}

TEST(CompositeRefitOracle, OneCubicCutIntoEqualLengths) {
  const double pts[4][3] = {{0, 0, 0}, {1, 2, 0.5}, {3, -1, 1}, {4, 1, 0}};
  CheckRefit({f7test::MakeBezierCubic(pts)}, {false}, 5);
}

TEST(CompositeRefitOracle, TwoCubicsTheSecondGivenBackwards) {
  // The second runs from (7, 0, 0) back to the first's end, leaving it with
  // the first's end tangent direction.
  const double a[4][3] = {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}};
  const double b[4][3] = {{7, 0, 0}, {6, 2, 0.5}, {4, -1, 0}, {3, 0, 0}};
  CheckRefit({f7test::MakeBezierCubic(a), f7test::MakeBezierCubic(b)}, {false, true}, 3);
}

} // namespace
