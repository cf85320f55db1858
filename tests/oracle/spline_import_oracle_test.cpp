// An imported spline's cached length and an imported NURBS surface's mid
// point, against the outside kernel's arc length and point of the same
// B-spline geometry.
#include <gtest/gtest.h>

#include <GCPnts_AbscissaPoint.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>

#include <bit>
#include <cmath>

#include "db/geometry/geometry_queries.h"
#include "support/spline_items.h"
#include "import/import_test_log.h"
#include "sgm/db/grouped_store.h"
#include "sgm/db/stored_blobs.h"
#include "sgm/eval/geometry_eval.h"

namespace {

using SplineImportOracle = GroupedStore;

// Sends fake spline and surface items through the import and checks what was stored against Open
// CASCADE B-splines built from the same poles. Each test exports an item, finds its id by label,
// fetches the blob by that id and then rebuilds the geometry with clamped uniform knots. The curve
// test compares the stored length, the surface test an evaluated point.
TEST_F(SplineImportOracle, StoredLengthOfAnImportedSplineMatchesTheOutsideKernel)
{
    std::vector<std::array<double, 2>> xy;
    for (int i = 0; i < 8; ++i)
        xy.push_back({double(i), std::sin(0.9 * i) * 2.0});
    fakegeo::SplineItem curve(xy, 4);
    // The heights are set before the export, so that z adds to the stored length too.
    for (size_t i = 0; i < curve.points.size(); ++i)
        curve.points[i][2] = 0.25 * double(i);
    TestLog out;
    curve.ExportSplineCurves(nullptr, out.log);
    int32_t id = 0;
    const int32_t* blob = nullptr;
    ASSERT_EQ(mDbGetCurveIdByLabel(curve.label, &id), 0) << out.text();
    ASSERT_EQ(SgmUGetCurveBlobById(id, &blob), 0);
    // Word 20 holds the length as the bits of a float. A plain conversion of the integer would
    // give a meaningless number.
    const float stored = std::bit_cast<float>(blob[20]);

    const int n = static_cast<int>(curve.points.size()), k = curve.k;
    TColgp_Array1OfPnt poles(1, n);
    for (int i = 0; i < n; ++i)
        poles.SetValue(i + 1, gp_Pnt(float(curve.points[i][0]), float(curve.points[i][1]),
                                     float(curve.points[i][2])));
    // Clamped ends and uniform inner knots, as the fake gives them.
    const int distinct = n - k + 2;
    // With 8 poles and order 4 there are 6 distinct knots, 0, 0.2 and so on to 1. Their
    // multiplicities 4, 1, 1, 1, 1, 4 add up to 12, the poles plus the order, as Open CASCADE
    // requires.
    TColStd_Array1OfReal knots(1, distinct);
    TColStd_Array1OfInteger mults(1, distinct);
    for (int i = 0; i < distinct; ++i)
    {
        knots.SetValue(i + 1, double(i) / double(distinct - 1));
        mults.SetValue(i + 1, i == 0 || i == distinct - 1 ? k : 1);
    }
    // Open CASCADE takes the degree, which is one less than the order k.
    Handle(Geom_BSplineCurve) spline = new Geom_BSplineCurve(poles, knots, mults, k - 1);
    GeomAdaptor_Curve adaptor(spline);
    const double expected = GCPnts_AbscissaPoint::Length(adaptor);
    EXPECT_NEAR(stored, expected, 1e-4 * expected);
}

TEST_F(SplineImportOracle, MidPointOfAnImportedSurfaceMatchesTheOutsideKernel)
{
    const int n = 5, k = 4;
    fakegeo::SurfaceItem surface(n, k);
    for (auto& p : surface.net)
        p[2] = std::sin(2.0 * p[0]) * std::cos(1.5 * p[1]);
    TestLog out;
    surface.ExportNurbSurfaces(nullptr, out.log);
    int32_t id = 0;
    const int32_t* blob = nullptr;
    ASSERT_EQ(mDbGetSurfaceIdByLabel(surface.label, &id), 0) << out.text();
    ASSERT_EQ(SgmUGetSurfaceBlobById(id, &blob), 0);
    double result[kSurfaceEvalDoubles] = {};
    int32_t status = -1;
    SgmEvalSurfaceD(blob, 0.5, 0.5, 0, result, &status);
    ASSERT_EQ(status, 0);

    TColgp_Array2OfPnt poles(1, n, 1, n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
        {
            // The net runs through i first, so i = 2, j = 3 is entry 17 and becomes pole (3, 4) of
            // the one-based array. Swapping the indices would transpose the surface.
            const auto& p = surface.net[j * n + i];
            poles.SetValue(i + 1, j + 1, gp_Pnt(float(p[0]), float(p[1]), float(p[2])));
        }
    // Here 5 poles of order 4 give the knots 0, 0.5 and 1 with multiplicities 4, 1, 4. The point
    // compared thus lies on the inner knot in both directions.
    const int distinct = n - k + 2;
    TColStd_Array1OfReal knots(1, distinct);
    TColStd_Array1OfInteger mults(1, distinct);
    for (int i = 0; i < distinct; ++i)
    {
        knots.SetValue(i + 1, double(i) / double(distinct - 1));
        mults.SetValue(i + 1, i == 0 || i == distinct - 1 ? k : 1);
    }
    // The net has n poles each way, so one set of knots and multiplicities serves both directions.
    Handle(Geom_BSplineSurface) expected =
        new Geom_BSplineSurface(poles, knots, knots, mults, mults, k - 1, k - 1);
    gp_Pnt mid;
    expected->D0(0.5, 0.5, mid);
    EXPECT_NEAR(result[0], mid.X(), 1e-5);
    EXPECT_NEAR(result[1], mid.Y(), 1e-5);
    EXPECT_NEAR(result[2], mid.Z(), 1e-5);
}

} // namespace
