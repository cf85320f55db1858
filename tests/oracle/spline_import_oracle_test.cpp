// The length the curve writer caches for an imported spline, against the
// outside kernel's arc length of the same B-spline.
#include <gtest/gtest.h>

#include <GCPnts_AbscissaPoint.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>

#include <bit>
#include <cmath>

#include "db/geometry/geometry_queries.h"
#include "import/fake_geometry_items.h"
#include "import/import_test_log.h"
#include "sgm/db/grouped_store.h"
#include "sgm/db/stored_blobs.h"

namespace {

using SplineImportOracle = GroupedStore;

TEST_F(SplineImportOracle, StoredLengthOfAnImportedSplineMatchesTheOutsideKernel)
{
    std::vector<std::array<double, 2>> xy;
    for (int i = 0; i < 8; ++i)
        xy.push_back({double(i), std::sin(0.9 * i) * 2.0});
    fakegeo::SplineItem curve(xy, 4);
    for (size_t i = 0; i < curve.points.size(); ++i)
        curve.points[i][2] = 0.25 * double(i);
    TestLog out;
    curve.ExportSplineCurves(nullptr, out.log);
    int32_t id = 0;
    const int32_t* blob = nullptr;
    ASSERT_EQ(mDbGetCurveIdByLabel(curve.label, &id), 0) << out.text();
    ASSERT_EQ(SgmUGetCurveBlobById(id, &blob), 0);
    const float stored = std::bit_cast<float>(blob[20]);

    const int n = static_cast<int>(curve.points.size()), k = curve.k;
    TColgp_Array1OfPnt poles(1, n);
    for (int i = 0; i < n; ++i)
        poles.SetValue(i + 1, gp_Pnt(float(curve.points[i][0]), float(curve.points[i][1]),
                                     float(curve.points[i][2])));
    // Clamped ends and uniform inner knots, as the fake gives them.
    const int distinct = n - k + 2;
    TColStd_Array1OfReal knots(1, distinct);
    TColStd_Array1OfInteger mults(1, distinct);
    for (int i = 0; i < distinct; ++i)
    {
        knots.SetValue(i + 1, double(i) / double(distinct - 1));
        mults.SetValue(i + 1, i == 0 || i == distinct - 1 ? k : 1);
    }
    Handle(Geom_BSplineCurve) spline = new Geom_BSplineCurve(poles, knots, mults, k - 1);
    GeomAdaptor_Curve adaptor(spline);
    const double expected = GCPnts_AbscissaPoint::Length(adaptor);
    EXPECT_NEAR(stored, expected, 1e-4 * expected);
}

} // namespace
