// The frustrum's foreign geometries (keys, evaluation layouts, ranges) and
// its line-graphics facets.
#include "pgm/frustrum_graphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Calls the frustrum's foreign-geometry and line-graphics entry points directly, with no kernel
// started, passing every scalar by address. In the foreign tests a key gives a handle, and a
// handle with its reals goes to the evaluators and range enquiries, which answer through a return
// code and a flat array of xyz triples. The graphics tests register a client's array pointers and
// placement context, hand over triangles as segments, and then read the facet count and the filled
// arrays. The registration refers to the fixture's own members, so it has to be withdrawn before
// they go away.
constexpr double kPi = 3.14159265358979323846;

// Runs one key lookup for a curve or a surface and returns its code. Codes start at -1 and the
// handle at 0, so an answer that was never written cannot pass for success.
int key(bool surface, const char* k, int len, std::vector<double> reals, int* handle)
{
    int nints = 0, ints = 0, nreals = static_cast<int>(reals.size()), unused = 0, ifail = -1;
    *handle = 0;
    (surface ? FrustrumForeignSurfaceKey : FrustrumForeignCurveKey)(
        k, &len, &nints, &ints, &nreals, reals.data(), &unused, handle, &ifail);
    return ifail;
}

TEST(FrustrumForeign, KeysChooseTheirGeometries)
{
    int h = 0;
    // Mixed case is accepted: the prefix is lower case here and the name upper case, yet the helix
    // is found.
    EXPECT_EQ(key(false, "sdl/HELIX", 9, {}, &h), 0);
    EXPECT_EQ(h, kForeignHelix);
    // Sine takes exactly two reals. Three are refused with 7, and so is the right number with a
    // zero in second place.
    EXPECT_EQ(key(false, "SDL/sine", 8, {1, 1, 1}, &h), 7);
    EXPECT_EQ(key(false, "SDL/sine", 8, {1, 0}, &h), 7);
    EXPECT_EQ(key(false, "SDL/s", 5, {1, 2}, &h), 0);  // a leading part of a key
    EXPECT_EQ(h, kForeignSine);
    EXPECT_EQ(key(false, "", 0, {1, 2}, &h), 0);
    EXPECT_EQ(h, kForeignSine);
    // An unknown key is told apart from bad reals: 4 here, 7 above.
    EXPECT_EQ(key(false, "SDL/cosine", 10, {}, &h), 4);
    EXPECT_EQ(key(true, "", 0, {}, &h), 0);
    EXPECT_EQ(h, kForeignFranke);
    EXPECT_EQ(key(true, "sdl/incline", 11, {}, &h), 0);
    EXPECT_EQ(h, kForeignIncline);
    EXPECT_EQ(key(true, "SDL/corrugated", 14, {2, 1}, &h), 7);
    EXPECT_EQ(key(true, "SDL/corrugated", 14, {2, 1, 1}, &h), 0);
    EXPECT_EQ(h, kForeignCorrugated);
}

TEST(FrustrumForeign, CurvesGivePointAndTwoDerivatives)
{
    // Results are packed as P, P', P'' in triples, so the y values sit at 1, 4 and 7. With
    // amplitude 2 and t = 0.125 the angle 2 pi t is pi/4, and each derivative brings down another
    // factor 2 pi: 2, 4 pi, 8 pi^2.
    double reals[] = {2, 1}, t = 0.125, r[9] = {};
    int ints = 0, h = kForeignSine, n = 2, ifail = -1;
    FrustrumForeignEvalCurve(&ints, reals, &h, &t, &n, r, &ifail);
    EXPECT_EQ(ifail, 0);
    EXPECT_NEAR(r[1], 2 * std::sin(kPi / 4), 1e-15);
    EXPECT_NEAR(r[4], 4 * kPi * std::cos(kPi / 4), 1e-13);
    EXPECT_NEAR(r[7], -8 * kPi * kPi * std::sin(kPi / 4), 1e-12);
    h = kForeignHelix;
    // A third derivative is refused with 2, but the point and the first two derivatives are still
    // expected in the array. The helix turns by 4 pi t, which is pi/2 at t = 0.125, and its z is t
    // itself.
    n = 3;
    double big[12] = {};
    FrustrumForeignEvalCurve(&ints, reals, &h, &t, &n, big, &ifail);
    EXPECT_EQ(ifail, 2);
    EXPECT_NEAR(big[0], std::cos(kPi / 2), 1e-15);
    EXPECT_NEAR(big[2], 0.125, 1e-15);
    EXPECT_NEAR(big[6], -16 * kPi * kPi * std::cos(kPi / 2), 1e-12);

    double range[2] = {}, other = 0;
    int flag = 0;
    h = kForeignSine;
    FrustrumForeignCurveRange(&ints, reals, &h, range, &flag, &ifail);
    EXPECT_EQ(ifail, 0);
    EXPECT_EQ(range[1], 1);
    EXPECT_EQ(flag, 1);
    h = kForeignHelix;
    // The helix has to answer 3 without storing a pair, since other has room for one double only.
    FrustrumForeignCurveRange(&ints, reals, &h, &other, &flag, &ifail);
    EXPECT_EQ(ifail, 3);
}

TEST(FrustrumForeign, SurfaceLayouts)
{
    // With nu = 2 and nv = 0 the triples are P, Pu, Puu, so Puu fills 6 to 8. At u = 0.25 the sine
    // is at its crest, 2 sin(pi/2), and its second derivative is -2 (2 pi)^2 = -8 pi^2.
    double reals[] = {2, 1, 3}, u = 0.25, v = 0.5, r[18] = {};
    int ints = 0, h = kForeignCorrugated, nu = 2, nv = 0, layout = 2, ifail = -1;
    FrustrumForeignEvalSurface(&ints, reals, &h, &u, &v, &nu, &nv, &layout, r, &ifail);
    EXPECT_EQ(ifail, 0);
    EXPECT_NEAR(r[8], -8 * kPi * kPi, 1e-12);  // Puu = (0, 0, -8 pi^2)
    EXPECT_EQ(r[6], 0);
    EXPECT_EQ(r[7], 0);

    // Layout 2, nu = nv = 1: P, Pu, Pv, Puv.
    h = kForeignIncline;
    nu = nv = 1;
    // Filling with 9 first makes the expected zeros count: a slot the evaluator skipped would show
    // as 9 instead of passing.
    std::fill(std::begin(r), std::end(r), 9.0);
    FrustrumForeignEvalSurface(&ints, reals, &h, &u, &v, &nu, &nv, &layout, r, &ifail);
    EXPECT_EQ(ifail, 0);
    const double want[12] = {0.25, 0.5, 0.25, 1, 0, 1, 0, 1, 0, 0, 0, 0};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(r[i], want[i]) << i;
    // Together with nv = 1 this asks for a third-order term, which gets the same code 2 as the
    // helix's third derivative.
    nu = 2;
    FrustrumForeignEvalSurface(&ints, reals, &h, &u, &v, &nu, &nv, &layout, r, &ifail);
    EXPECT_EQ(ifail, 2);
    // Triangular: P, Pu, Puu, Pv, Puv, Pvv.
    layout = 1;
    nu = nv = 2;
    // In the triangular order Pv is the fourth triple, so it starts at 9, whereas layout 2 above
    // has it at 6. Six triples fill all 18 doubles of r.
    h = kForeignFranke;
    FrustrumForeignEvalSurface(&ints, reals, &h, &u, &v, &nu, &nv, &layout, r, &ifail);
    EXPECT_EQ(ifail, 0);
    EXPECT_EQ(r[9], 0);   // Pv's x
    EXPECT_EQ(r[10], 1);  // Pv's y

    // The range is u low, u high, v low, v high. The upper ends 1 and 3 equal the second and third
    // reals.
    double range[4] = {};
    int flags[2] = {};
    h = kForeignCorrugated;
    FrustrumForeignSurfaceRange(&ints, reals, &h, range, flags, &ifail);
    EXPECT_EQ(ifail, 0);
    EXPECT_EQ(range[1], 1);
    EXPECT_EQ(range[3], 3);
    h = kForeignFranke;
    FrustrumForeignSurfaceRange(&ints, reals, &h, range, flags, &ifail);
    EXPECT_EQ(ifail, 3);
}

// Compares the analytic slopes with central differences of the height, (z(u + e) - z(u - e)) / 2e.
// Layout 2 with nu = nv = 1 puts the z of Pu at 5 and the z of Pv at 8. The tolerance 1e-3 is far
// above the rounding error of a step of 1e-6.
TEST(FrustrumForeign, FrankeSlopesMatchItsValues)
{
    double reals[1] = {}, u = 0.3, v = 0.6, r[18], a[18], b[18];
    int ints = 0, h = kForeignFranke, nu = 1, nv = 1, layout = 2, ifail = -1;
    FrustrumForeignEvalSurface(&ints, reals, &h, &u, &v, &nu, &nv, &layout, r, &ifail);
    const double e = 1e-6;
    double up = u + e, um = u - e;
    FrustrumForeignEvalSurface(&ints, reals, &h, &up, &v, &nu, &nv, &layout, a, &ifail);
    FrustrumForeignEvalSurface(&ints, reals, &h, &um, &v, &nu, &nv, &layout, b, &ifail);
    EXPECT_NEAR(r[5], (a[2] - b[2]) / (2 * e), 1e-3);
    double vp = v + e, vm = v - e;
    FrustrumForeignEvalSurface(&ints, reals, &h, &u, &vp, &nu, &nv, &layout, a, &ifail);
    FrustrumForeignEvalSurface(&ints, reals, &h, &u, &vm, &nu, &nv, &layout, b, &ifail);
    EXPECT_NEAR(r[8], (a[2] - b[2]) / (2 * e), 1e-3);
}

class FrustrumLines : public ::testing::Test {
protected:
    // The client is withdrawn first, so the frustrum no longer holds addresses of this fixture
    // when the arrays are released. Tests without a facet leave both pointers null, which free
    // accepts.
    void TearDown() override
    {
        frustrumGraphicsClient(nullptr, nullptr, nullptr, 0);
        std::free(ints);
        std::free(floats);
    }
    // The code starts at 77, a value the tests use to see that a segment was ignored: 0 means
    // taken, 1 refused, 77 never written. ngeom counts triples, so 6 stands for three points
    // followed by three normals.
    int segment(int type, int n, int ngeom, double* geom)
    {
        int flags[4] = {0, 0, 0, 0}, unused = 0, ifail = 77;
        FrustrumGraphicsSegment(&type, &n, flags, &ngeom, geom, &unused, &unused, &ifail);
        return ifail;
    }
    int* ints = nullptr;
    float* floats = nullptr;
    // Word 3 switches the placement on, and words 6 to 17 hold its 3x4 matrix as float bits, row
    // by row. All zero means points pass through unmoved.
    int32_t context[18] = {};
};

TEST_F(FrustrumLines, SegmentsWithoutAClientOrTooManyPointsAreRefused)
{
    double geom[18] = {};
    EXPECT_EQ(segment(2018, 3, 6, geom), 77);  // ignored, code untouched
    EXPECT_EQ(segment(2001, 3, 6, geom), 1);
    frustrumGraphicsClient(&ints, &floats, context, 0);
    // With a client present a fourth point is still refused, and the refusals must not have
    // allocated anything: the count is 0 and the array pointer stays null.
    EXPECT_EQ(segment(2001, 4, 6, geom), 1);
    EXPECT_EQ(frustrumGraphicsFacets(), 0);
    EXPECT_EQ(ints, nullptr);
}

TEST_F(FrustrumLines, FacetsCollectPointsAndUnitNormals)
{
    frustrumGraphicsClient(&ints, &floats, context, 0);
    int u = 0, ifail = -1;
    FrustrumGraphicsOpen(&u, &u, &u, &u, &u, &u, &u, &ifail);
    ASSERT_EQ(ifail, 0);
    double geom[18] = {0, 0, 0, 1, 0, 0, 0, 1, 0,   // points
                       0, 0, 2, 0, 0, 3, 0, 0, 1e-7};  // normals
    ASSERT_EQ(segment(2001, 3, 6, geom), 0);
    // The same triangle again makes a second facet; equal facets are not merged.
    ASSERT_EQ(segment(2001, 3, 6, geom), 0);
    EXPECT_EQ(segment(2018, 3, 6, geom), 77);
    EXPECT_EQ(frustrumGraphicsFacets(), 2);
    ASSERT_NE(ints, nullptr);
    EXPECT_EQ(ints[0], 1);
    EXPECT_EQ(ints[1], 1);
    EXPECT_EQ(ints[2], 2);
    // Numbering starts at word 1 and runs on across facets, three words each, so the second facet
    // begins at word 4 with point number 4.
    EXPECT_EQ(ints[4], 4);  // second facet: 3 * 1 + 1
    // Each point takes six floats, xyz then its normal, so index 5 is the first normal's z: (0, 0,
    // 2) became (0, 0, 1).
    EXPECT_EQ(floats[3 * 1 + 2], 1.0f);     // first normal made unit
    EXPECT_EQ(floats[6 + 0], 1.0f);         // second point
    EXPECT_FLOAT_EQ(floats[12 + 5], 1e-7f); // a tiny normal stays as it is
}

TEST_F(FrustrumLines, APlacedContextMovesPointsAndTurnsNormals)
{
    // A quarter turn about z, then (5, 0, 2) added to points only.
    const float m[12] = {0, -1, 0, 5, 1, 0, 0, 0, 0, 0, 1, 2};
    // The rows give x' = 5 - y, y' = x, z' = z + 2, so (1, 0, 0) goes to (5, 1, 2). The normal (2,
    // 0, 0) turns to (0, 2, 0) and is then scaled to (0, 1, 0).
    std::memcpy(context + 6, m, sizeof m);
    context[3] = 1;
    frustrumGraphicsClient(&ints, &floats, context, 0);
    int u = 0, ifail = -1;
    FrustrumGraphicsOpen(&u, &u, &u, &u, &u, &u, &u, &ifail);
    double geom[18] = {0, 0, 0, 1, 0, 0, 0, 1, 0,  // points
                       2, 0, 0, 0, 0, 3, 0, 0, 1};  // normals
    ASSERT_EQ(segment(2001, 3, 6, geom), 0);
    ASSERT_NE(floats, nullptr);
    EXPECT_FLOAT_EQ(floats[0], 5);  // the first point: the translation alone
    EXPECT_FLOAT_EQ(floats[2], 2);
    EXPECT_FLOAT_EQ(floats[4], 1);  // its normal turned onto y, unit length
    EXPECT_FLOAT_EQ(floats[3], 0);
    EXPECT_FLOAT_EQ(floats[6], 5);  // (1, 0, 0) turned onto y, then moved
    EXPECT_FLOAT_EQ(floats[7], 1);
    EXPECT_FLOAT_EQ(floats[8], 2);
}

} // namespace
