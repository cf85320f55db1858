// The curve-network surface: grid points, its per-cell cache, and the normal
// at a collapsed cell edge.
#include <gtest/gtest.h>

#include "sgm/ugeval/native_surface_fixture.h"

using namespace ugtest;

namespace {

// Unchecked cast, valid for surfaces built from a CurveNetworkSurface definition and only while
// the Surface still holds its record.
NativeCurveNetworkData* DataOf(const Surface& s)
{
    return static_cast<NativeCurveNetworkData*>(s.record()->data);
}

TEST(CurveNetworkSurface, PassesThroughItsGridPoints)
{
    const CurveNetwork net = WavyNetwork();
    Surface s(CurveNetworkSurface(net));
    for (size_t r = 0; r < net.rowValues.size(); ++r)
        for (size_t c = 0; c < net.columnValues.size(); ++c) {
            // Rows run along u and columns along v, and the points are stored row by row, which
            // gives the index r * columns + c.
            const NativeSurfaceResult at = s.Eval(0, net.rowValues[r], net.columnValues[c]);
            ExpectNear(At(at.p), net.points[r * net.columnValues.size() + c], 1e-14,
                       "grid point " + std::to_string(r) + ", " + std::to_string(c));
        }
}

TEST(CurveNetworkSurface, CellIsRebuiltOnlyForHigherOrders)
{
    Surface s(CurveNetworkSurface(WavyNetwork()));
    NativeCurveNetworkData* d = DataOf(s);
    EXPECT_EQ(d->patchTable[1][1], nullptr);
    const NativeSurfaceResult first = s.Eval(3, 0.7, 0.6);
    NativeCurveNetworkPatch* cell = d->patchTable[1][1];
    // This is the first cell evaluated, yet it sits at slot 3, so its place in the store does not
    // follow the order of use. The assertion stops the test before a null cell could be
    // dereferenced below.
    ASSERT_EQ(cell, d->patchStore + 3);
    EXPECT_EQ(d->lastRow, 1);
    EXPECT_EQ(d->lastCol, 1);
    EXPECT_EQ(cell->uOrderBuilt, 1);
    EXPECT_EQ(cell->vOrderBuilt, 1);
    // Adding 64 asks for the third u derivative in the same cell. Only the u order rises, as the
    // two directions are tracked separately, and the later request for 3 must not lower it again.
    s.Eval(64 | 3, 0.8, 0.5);
    EXPECT_EQ(cell->uOrderBuilt, 3);
    EXPECT_EQ(cell->vOrderBuilt, 1);
    const NativeSurfaceResult again = s.Eval(3, 0.7, 0.6);
    EXPECT_EQ(cell->uOrderBuilt, 3);
    ExpectNear(At(again.pu), At(first.pu), 1e-15, "Pu");
    ExpectNear(At(again.pv), At(first.pv), 1e-15, "Pv");
}

// X(u, v) = (u, u v, 0) on one cell: the edge u = 0 collapses to a point.
Words Fan()
{
    CurveNetwork net;
    net.rowValues = {0, 1};
    net.columnValues = {0, 1};
    for (double v : net.columnValues)
        net.uCurves.push_back(HermiteCurve({{0, {0, 0, 0}, {1, v, 0}}, {1, {1, v, 0}, {1, v, 0}}}));
    for (double u : net.rowValues)
        net.vCurves.push_back(HermiteCurve({{0, {u, 0, 0}, {0, u, 0}}, {1, {u, u, 0}, {0, u, 0}}}));
    for (double u : net.rowValues)
        for (double v : net.columnValues) {
            net.items.push_back({u, v, 1, 1, 0, 1, 0});
            net.points.push_back({u, u * v, 0});
        }
    return CurveNetworkSurface(net);
}

TEST(CurveNetworkSurface, CollapsedEdgeTakesTheNormalOfANudgedPoint)
{
    Surface s(Fan());
    const NativeSurfaceResult plain = s.Eval(3, 0.0, 0.3);
    // Here Pu = (1, v, 0) and Pv = (0, u, 0), so their cross product is (0, 0, u): zero on the
    // edge, but pointing along +z for any u above 0. That limit is the expected unit normal.
    const NativeSurfaceResult r = s.Eval(1031, 0.0, 0.3);
    ExpectNear(At(r.raw), {0, 0, 0}, 0, "raw normal");
    ExpectNear(At(r.n), {0, 0, 1}, 1e-12, "unit normal");
    // Zero tolerance shows that the nudge serves the unit normal alone: the derivatives must
    // remain those of the requested point.
    ExpectNear(At(r.pu), At(plain.pu), 0, "Pu");
    ExpectNear(At(r.pv), {0, 0, 0}, 0, "Pv");
}

} // namespace
