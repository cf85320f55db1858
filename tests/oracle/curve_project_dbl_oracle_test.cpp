// The double-precision nearest point of a NURBS curve against Open
// CASCADE's GeomAPI_ProjectPointOnCurve on the B-spline of the same stored
// knots and poles.
#include <gtest/gtest.h>

#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>

#include <cmath>
#include <random>
#include <vector>

#include "sgm/eval/geometry_eval.h"
#include "sgm/kernel/typeeval/curve_blobs.h"
#include "sgm/kernel/typeeval/type_eval.h"
#include "sgm/utilities/blob_words.h"
#include "support/occ_nurbs_curve.h"

namespace {

TEST(CurveProjectDblOracle, DistancesAgreeWhereTheFootIsUnique) {
  const auto blob = f7test::NurbBlob(f7test::WavyCubic(20, false));
  ASSERT_FALSE(blob.empty());
  const Handle(Geom_BSplineCurve) curve = f7test::OccCurveOfNurbBlob(blob.data());
  // The blob's range in the normalised knots: the part of the curve its
  // t in [0, 1] covers.
  const double lo = BlobReal(blob.data(), 18), hi = BlobReal(blob.data(), 19);
  std::mt19937 rng(82);
  std::uniform_real_distribution<double> along(lo + 0.02 * (hi - lo), hi - 0.02 * (hi - lo)), off(-0.05, 0.05);
  int compared = 0, coinciding = 0;
  for (int i = 0; i < 400; ++i) {
    const gp_Pnt c = curve->Value(along(rng));
    const double p[3] = {c.X() + off(rng), c.Y() + off(rng), c.Z() + off(rng)};
    const gp_Pnt at(p[0], p[1], p[2]);
    GeomAPI_ProjectPointOnCurve peer(at, curve, lo, hi);
    if (peer.NbPoints() == 0) continue;
    // Unique: no other orthogonal foot nearly as near, and no end nearer.
    bool unique = curve->Value(lo).Distance(at) > peer.LowerDistance() + 1e-3 &&
                  curve->Value(hi).Distance(at) > peer.LowerDistance() + 1e-3;
    for (int k = 1; k <= peer.NbPoints(); ++k)
      if (std::fabs(peer.Parameter(k) - peer.LowerDistanceParameter()) > 1e-6 &&
          peer.Distance(k) < peer.LowerDistance() + 1e-3)
        unique = false;
    if (!unique) continue;
    double t = -1, q[3];
    CRV_PROJECT_POINT_D(p, blob.data(), &t, q);
    // Near the knots our NURBS evaluation flushes basis values below 1e-6
    // to zero and so parts from the peer's curve by a few 1e-6; on our own
    // curve the foot matches the peer's to 1e-9, and where the two curves
    // coincide at both feet so do the distances.
    const double peerT = (peer.LowerDistanceParameter() - lo) / (hi - lo);
    auto ourPoint = [&](double x) {
      double r[12] = {};
      int32_t st = 0;
      SgmEvalCurveD(blob.data(), x, 0, r, &st);
      return gp_Pnt(r[0], r[1], r[2]);
    };
    const double ours = at.Distance(gp_Pnt(q[0], q[1], q[2]));
    EXPECT_NEAR(ours, at.Distance(ourPoint(peerT)), 1e-9) << "point " << i;
    EXPECT_NEAR(ours, peer.LowerDistance(), 1e-5) << "point " << i;
    if (ourPoint(t).Distance(curve->Value(lo + t * (hi - lo))) <= 1e-12 &&
        ourPoint(peerT).Distance(curve->Value(peer.LowerDistanceParameter())) <= 1e-12) {
      EXPECT_NEAR(ours, peer.LowerDistance(), 1e-9) << "point " << i;
      ++coinciding;
    }
    EXPECT_NEAR(lo + t * (hi - lo), peer.LowerDistanceParameter(), 1e-5 * (hi - lo)) << "point " << i;
    ++compared;
  }
  EXPECT_GT(compared, 200);
  EXPECT_GT(coinciding, compared / 2);
}

} // namespace
