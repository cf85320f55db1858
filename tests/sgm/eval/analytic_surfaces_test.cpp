// The closed-form surfaces: values against Open CASCADE's surfaces of the
// same parametrisation, and the replacement normals at their singular points.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>

#include "eval_blobs.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/eval/placed_analytic.h"
#include "sgm/eval/type_evaluators.h"

#ifdef F7_HAVE_OCCT
#include <Geom_CylindricalSurface.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <gp_Ax3.hxx>
#endif

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Eval {
    double r[kSurfaceEvalDoubles] = {};
    // Starts at a value no test expects, so an evaluator that never writes its status fails the
    // check.
    int32_t status = -7;
};

using Evaluator = void (*)(const int32_t*, double, double, int32_t, float, double*, int32_t*);

// Hands the type's own words straight to the evaluator, with no blob header or range mapping in
// between, so u and v are the evaluator's natural parameters. Request 1 asks for first derivatives
// and the normal; the default 3 also fills the second derivatives.
Eval run(Evaluator f, const Words& tail, double u, double v, int32_t request = 3, float tol = 1e-10f)
{
    Eval e;
    f(tail.data(), u, v, request, tol, e.r, &e.status);
    return e;
}

double norm2(const V3& v)
{
    return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
}

// Units in the last place between two finite doubles.
int64_t ulpsApart(double a, double b)
{
    // Maps the bit pattern to an integer that grows with the double's value. Negative doubles have
    // patterns that grow as the value falls, so they are mirrored: -0.0 maps to 0 like +0.0, and
    // the negative number nearest zero maps to -1. Neighbouring doubles therefore differ by 1,
    // even across zero.
    auto key = [](double x) {
        const int64_t i = std::bit_cast<int64_t>(x);
        return i < 0 ? std::numeric_limits<int64_t>::min() - i : i;
    };
    return std::llabs(key(a) - key(b));
}

// The paired sine and cosine against the library's, angle by angle, in
// either lane.
void expectSinCosLikeLibrary(double u, double v, int64_t ulps)
{
    const SgmSinCos t = sgmSinCosPair(u, v);
    const double x[2] = {u, v};
    for (int k = 0; k < 2; ++k) {
        // A bound of 0 asks for identical bits rather than equal values. This tells the two zeros
        // apart and also lets the NaN that an infinite angle gives compare equal, which a
        // comparison of doubles would refuse.
        if (ulps == 0) {
            EXPECT_EQ(std::bit_cast<uint64_t>(t.s[k]), std::bit_cast<uint64_t>(std::sin(x[k]))) << x[k];
            EXPECT_EQ(std::bit_cast<uint64_t>(t.c[k]), std::bit_cast<uint64_t>(std::cos(x[k]))) << x[k];
        } else {
            ASSERT_LE(ulpsApart(t.s[k], std::sin(x[k])), ulps) << "sin " << x[k];
            ASSERT_LE(ulpsApart(t.c[k], std::cos(x[k])), ulps) << "cos " << x[k];
        }
    }
}

TEST(PairedSineCosine, WithinAnUlpOfTheLibraryInEveryQuadrant)
{
    for (int i = -4000; i <= 4000; ++i) {
        // Steps of pi/1000 over two turns either way. The i % 7 term shifts most samples off the
        // even grid, while i = 3500 still lands on 3.5 pi. The second lane gets -0.5 x, so the
        // lanes are usually in different quadrants and a mix-up between them shows.
        const double x = i * (4 * kPi / 4000) + 1e-3 * (i % 7);
        expectSinCosLikeLibrary(x, -0.5 * x, 1);
    }
    // A fixed seed gives the same angles in each run, so a failure can be repeated.
    std::mt19937_64 g(7);
    std::uniform_real_distribution<double> wide(-kSinCosFastBound, kSinCosFastBound);
    for (int i = 0; i < 20000; ++i) {
        expectSinCosLikeLibrary(wide(g), wide(g), 1);
    }
}

// Next to a multiple of pi/2 the reduced angle is tiny, and only a reduction
// carried past double precision keeps the small sine or cosine accurate.
TEST(PairedSineCosine, StaysAccurateNextToMultiplesOfAQuarterTurn)
{
    for (const int k : {1, 2, 3, 4, 7, 100, 4093, 60000}) {
        const double x = k * (kPi / 2);
        // The rounded multiple itself and its neighbours on either side, the first towards zero
        // and the second away from it, so the reduced angle is met with both signs. The other lane
        // takes the negated angle.
        for (const double y : {x, std::nextafter(x, 0.0), std::nextafter(x, 2 * x)}) {
            expectSinCosLikeLibrary(y, -y, 1);
        }
    }
}

TEST(PairedSineCosine, ZeroKeepsItsSign)
{
    const SgmSinCos t = sgmSinCosPair(-0.0, 0.0);
    // The sign has to be read with signbit, because -0.0 == 0.0 holds and an equality check would
    // accept either zero.
    EXPECT_TRUE(std::signbit(t.s[0]));
    EXPECT_FALSE(std::signbit(t.s[1]));
    EXPECT_EQ(t.c[0], 1.0);
    EXPECT_EQ(t.c[1], 1.0);
}

// An angle too large for the short reduction, infinite or NaN takes the
// library's answer for both lanes, whichever lane holds it.
TEST(PairedSineCosine, AnglesOutsideTheFastRangeTakeTheLibrarysAnswer)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double ordinary = 0.75;
    // The first value is the smallest double above the bound, so it tests the comparison itself.
    // The ordinary angle beside it must match bit for bit too, since one large lane sends both to
    // the library.
    for (const double x : {std::nextafter(kSinCosFastBound, inf), -3e5, 1e22, inf}) {
        expectSinCosLikeLibrary(x, ordinary, 0);
        expectSinCosLikeLibrary(ordinary, -x, 0);
    }
    // NaN is checked apart with isnan, so the test does not depend on the sign or payload of the
    // NaN that comes back.
    const SgmSinCos t = sgmSinCosPair(ordinary, std::nan(""));
    EXPECT_TRUE(std::isnan(t.s[1]));
    EXPECT_TRUE(std::isnan(t.c[1]));
    EXPECT_EQ(t.s[0], std::sin(ordinary));
    EXPECT_EQ(t.c[0], std::cos(ordinary));
}

#ifdef F7_HAVE_OCCT
V3 v3(const gp_Pnt& p)
{
    return {p.X(), p.Y(), p.Z()};
}
// The factor f carries the chain rule: when a parameter is stretched by L, a first derivative
// grows by L and a second by L * L. It is also -1 where a parameter runs backwards.
V3 v3(const gp_Vec& p, double f = 1)
{
    return {f * p.X(), f * p.Y(), f * p.Z()};
}

// Our result at (u, v) against the peer's D2 at (U, V) = (u, v).
void expectLikePeer(const Eval& e, const Handle(Geom_Surface) & s, double u, double v, double tol)
{
    gp_Pnt p;
    gp_Vec du, dv, duu, dvv, duv;
    s->D2(u, v, p, du, dv, duu, dvv, duv);
    EXPECT_EQ(e.status, 0);
    EXPECT_V3_NEAR(at(e.r, kSrfP), v3(p), tol) << u << ", " << v;
    EXPECT_V3_NEAR(at(e.r, kSrfPu), v3(du), tol);
    EXPECT_V3_NEAR(at(e.r, kSrfPv), v3(dv), tol);
    EXPECT_V3_NEAR(at(e.r, kSrfPuu), v3(duu), tol);
    EXPECT_V3_NEAR(at(e.r, kSrfPvv), v3(dvv), tol);
    EXPECT_V3_NEAR(at(e.r, kSrfPuv), v3(duv), tol);
    // The normal is the plain cross product Pu x Pv and is not scaled to unit length, so its size
    // must match as well.
    EXPECT_V3_NEAR(at(e.r, kSrfN), v3(du.Crossed(dv)), tol);
}

// Taken as v on a sphere, 2.9 lies past the pole at about 1.57, so the formulas are also checked
// where cos v is negative. No sample falls on a pole, which keeps the replacement normals out of
// these comparisons.
const double kSamples[] = {-0.7, 0.0, 0.4, 1.3, 2.9};

TEST(AnalyticSurfacesPeer, SphereCylinderAndTorusMatchInTheirOwnFrame)
{
    const gp_Ax3 frame;
    Handle(Geom_Surface) sphere = new Geom_SphericalSurface(frame, 2.5);
    Handle(Geom_Surface) cylinder = new Geom_CylindricalSurface(frame, 1.5);
    for (const double u : kSamples) {
        for (const double v : kSamples) {
            expectLikePeer(run(SgmEvalSphereDbl, floats({2.5f}), u, v), sphere, u, v, 1e-12);
            expectLikePeer(run(SgmEvalCylinderDbl, floats({1.5f}), u, v), cylinder, u, v, 1e-12);
        }
    }
}

TEST(AnalyticSurfacesPeer, TorusAnglesComeFromItsRanges)
{
    Handle(Geom_Surface) torus = new Geom_ToroidalSurface(gp_Ax3(), 3, 1.25);
    const Words tail = floats({3, 1.25f, 0.5f, 4.5f, -1, 2});
    // The range lengths, 4.5 - 0.5 and 2 - (-1). All six tail values are exact in single
    // precision, so the comparison can stay near double accuracy.
    const double dtheta = 4.0, dphi = 3.0;
    for (const double a : {0.0, 0.3, 0.75, 1.0}) {
        for (const double b : {0.0, 0.5, 0.9}) {
            const Eval e = run(SgmEvalTorusDbl, tail, a, b);
            gp_Pnt p;
            gp_Vec du, dv, duu, dvv, duv;
            // The evaluator takes fractions of the ranges: a = 0.75 means the angle 0.5 + 4 * 0.75
            // = 3.5. Derivatives by a and b therefore carry factors 4 and 3, and the second ones
            // 16, 9 and 12, which is why their tolerance is wider.
            torus->D2(0.5 + dtheta * a, -1 + dphi * b, p, du, dv, duu, dvv, duv);
            EXPECT_EQ(e.status, 0);
            EXPECT_V3_NEAR(at(e.r, kSrfP), v3(p), 1e-12);
            EXPECT_V3_NEAR(at(e.r, kSrfPu), v3(du, dtheta), 1e-12);
            EXPECT_V3_NEAR(at(e.r, kSrfPv), v3(dv, dphi), 1e-12);
            EXPECT_V3_NEAR(at(e.r, kSrfPuu), v3(duu, dtheta * dtheta), 1e-11);
            EXPECT_V3_NEAR(at(e.r, kSrfPvv), v3(dvv, dphi * dphi), 1e-11);
            EXPECT_V3_NEAR(at(e.r, kSrfPuv), v3(duv, dtheta * dphi), 1e-11);
        }
    }
}

// A frame with tilted axes and an origin away from zero.
gp_Ax3 tilted()
{
    // The X direction is already perpendicular to the main one (1 - 1 + 0 = 0), so the peer keeps
    // it unchanged apart from its length.
    return gp_Ax3(gp_Pnt(1, -2, 0.5), gp_Dir(1, 1, 1), gp_Dir(1, -1, 0));
}

// Writes the order the placed evaluators read: origin, x axis, y axis, z axis, three floats each.
// The directions are irrational, so they are rounded here.
Words axes(const gp_Ax3& f)
{
    const gp_Pnt o = f.Location();
    const gp_Dir x = f.XDirection(), y = f.YDirection(), z = f.Direction();
    return floats({float(o.X()), float(o.Y()), float(o.Z()), float(x.X()), float(x.Y()), float(x.Z()),
                   float(y.X()), float(y.Y()), float(y.Z()), float(z.X()), float(z.Y()), float(z.Z())});
}

// The peer built from the frame as stored in single precision.
gp_Ax3 asStored(const Words& w)
{
    auto f = [&](int k) { return double(BlobReal(w.data(), k)); };
    // The constructor wants the main direction before the X direction, hence words 9 to 11 ahead
    // of 3 to 5. It normalises both and derives Y itself, so its axes can differ from the stored
    // ones by single-precision rounding; the placed tests therefore allow 1e-6.
    return gp_Ax3(gp_Pnt(f(0), f(1), f(2)), gp_Dir(f(9), f(10), f(11)), gp_Dir(f(3), f(4), f(5)));
}

TEST(AnalyticSurfacesPeer, PlacedSphereUsesItsAxes)
{
    Words tail = floats({2});
    const Words frame = axes(tilted());
    // The radius comes first, then the twelve frame words.
    tail.insert(tail.end(), frame.begin(), frame.end());
    Handle(Geom_Surface) sphere = new Geom_SphericalSurface(asStored(frame), 2);
    for (const double u : kSamples) {
        for (const double v : kSamples) {
            expectLikePeer(run(SgmEvalPlacedSphereDbl, tail, u, v), sphere, u, v, 1e-6);
        }
    }
}

TEST(AnalyticSurfacesPeer, PlacedTorusRunsAroundTheTubeInU)
{
    Words tail = floats({3, 1});
    const Words frame = axes(tilted());
    tail.insert(tail.end(), frame.begin(), frame.end());
    Handle(Geom_Surface) torus = new Geom_ToroidalSurface(asStored(frame), 3, 1);
    for (const double u : kSamples) {
        for (const double v : kSamples) {
            // Ours at (u, v) is the peer at (-v, u).
            const Eval e = run(SgmEvalPlacedTorusDbl, tail, u, v);
            gp_Pnt p;
            gp_Vec du, dv, duu, dvv, duv;
            torus->D2(-v, u, p, du, dv, duu, dvv, duv);
            EXPECT_V3_NEAR(at(e.r, kSrfP), v3(p), 1e-6);
            // With U = -v and V = u, a derivative by u is the peer's by V, and one by v is the
            // peer's by U with the sign turned. The sign cancels in Pvv, which differentiates by v
            // twice, and stays in Puv.
            EXPECT_V3_NEAR(at(e.r, kSrfPu), v3(dv), 1e-6);
            EXPECT_V3_NEAR(at(e.r, kSrfPv), v3(du, -1), 1e-6);
            EXPECT_V3_NEAR(at(e.r, kSrfPuu), v3(dvv), 1e-6);
            EXPECT_V3_NEAR(at(e.r, kSrfPvv), v3(duu), 1e-6);
            EXPECT_V3_NEAR(at(e.r, kSrfPuv), v3(duv, -1), 1e-6);
        }
    }
}

TEST(AnalyticSurfacesPeer, DispatcherMapsAPlacedSphereBlobsRanges)
{
    Words s = surfaceBlob(1032, floats({2}));
    setRange(s, 18, 0, float(2 * kPi));
    setRange(s, 20, float(-kPi / 2), float(kPi / 2));
    // Three rows of four, with the axes in the columns and the origin in the last one: x becomes
    // (0, 1, 0), y becomes (-1, 0, 0) and the centre is (1, 2, 3). The peer's frame is built to
    // match.
    setPlacement(s, {0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3});
    const gp_Ax3 frame(gp_Pnt(1, 2, 3), gp_Dir(0, 0, 1), gp_Dir(0, 1, 0));
    Handle(Geom_Surface) sphere = new Geom_SphericalSurface(frame, 2);
    // Lengths are taken from the bounds as rounded to float. float(2 pi) is off by about 1.7e-7,
    // so lengths worked out from the double kPi would miss the 1e-12 tolerance.
    const double Lu = double(float(2 * kPi) - 0.0f), Lv = double(float(kPi / 2) - float(-kPi / 2));
    Eval e;
    SgmEvalSurfaceD(s.data(), 0.3, 0.6, 3, e.r, &e.status);
    gp_Pnt p;
    gp_Vec du, dv, duu, dvv, duv;
    sphere->D2(Lu * 0.3, double(float(-kPi / 2)) + Lv * 0.6, p, du, dv, duu, dvv, duv);
    EXPECT_EQ(e.status, 0);
    EXPECT_V3_NEAR(at(e.r, kSrfP), v3(p), 1e-12);
    EXPECT_V3_NEAR(at(e.r, kSrfPu), v3(du, Lu), 1e-12);
    EXPECT_V3_NEAR(at(e.r, kSrfPvv), v3(dvv, Lv * Lv), 1e-12);
    EXPECT_V3_NEAR(at(e.r, kSrfPuv), v3(duv, Lu * Lv), 1e-12);
    // The normal is a product of one u and one v derivative, so it scales by both lengths.
    EXPECT_V3_NEAR(at(e.r, kSrfN), v3(du.Crossed(dv), Lu * Lv), 1e-12);
}
#endif

TEST(AnalyticSurfaces, SpherePolesGetTheAxisNormal)
{
    // At a pole Pu shrinks to about 1e-16 and Pu x Pv has no usable direction, so the axis is
    // given instead. The normal is compared with tolerance 0 because it is set outright, while P
    // and Pu still carry the rounding of cos(pi / 2).
    const Eval north = run(SgmEvalSphereDbl, floats({2}), 0, kPi / 2, 1);
    EXPECT_V3_NEAR(at(north.r, kSrfP), (V3{0, 0, 2}), 1e-15);
    EXPECT_V3_NEAR(at(north.r, kSrfPu), (V3{0, 0, 0}), 1e-15);
    EXPECT_V3_NEAR(at(north.r, kSrfN), (V3{0, 0, 1}), 0);
    EXPECT_V3_NEAR(at(run(SgmEvalSphereDbl, floats({2}), 0, -kPi / 2, 1).r, kSrfN), (V3{0, 0, -1}), 0);
    EXPECT_EQ(north.status, 0);
}

TEST(AnalyticSurfaces, EllipsoidPoleNormalIsScaledByTheEquatorAxes)
{
    const Eval e = run(SgmEvalEllipsoidDbl, floats({1, 2, 3}), 0.4, kPi / 2, 1);
    // The length 2 is the product 1 * 2 of the two equatorial half-axes; the polar one, 3, does
    // not enter.
    EXPECT_V3_NEAR(at(e.r, kSrfN), (V3{0, 0, 2}), 0);
    EXPECT_V3_NEAR(at(e.r, kSrfP), (V3{0, 0, 3}), 1e-15);
}

TEST(AnalyticSurfaces, ConeApexNormalPointsOutAndDown)
{
    const double u = 0.7;
    // The vector (f cos u, f sin u, -f) has length f * sqrt(2) = 1e-4. It leans 45 degrees down
    // whatever the slope: 0.5 here and 1 in the dispatcher test expect the same f.
    const double f = 1e-4 / std::sqrt(2.0);
    for (const int32_t request : {1, 3}) {
        Eval e;
        // Called directly because this evaluator takes no tolerance and so does not fit the
        // Evaluator signature.
        SgmEvalConeDbl(floats({0.5f}).data(), u, 0, request, e.r, &e.status);
        EXPECT_EQ(e.status, 0);
        EXPECT_V3_NEAR(at(e.r, kSrfN), (V3{f * std::cos(u), f * std::sin(u), -f}), 1e-18) << request;
    }
    Eval e;
    // Away from the apex the ordinary product returns: at v = 2 the radius is 0.5 * 2 = 1, and Pu
    // x Pv is (cos u, sin u, -0.5), with no rescaling.
    SgmEvalConeDbl(floats({0.5f}).data(), u, 2, 3, e.r, &e.status);
    EXPECT_V3_NEAR(at(e.r, kSrfP), (V3{std::cos(u), std::sin(u), 2}), 1e-15);
    EXPECT_V3_NEAR(at(e.r, kSrfN), (V3{std::cos(u), std::sin(u), -0.5}), 1e-15);
    EXPECT_V3_NEAR(at(e.r, kSrfPuv), (V3{-0.5 * std::sin(u), 0.5 * std::cos(u), 0}), 1e-15);
}

TEST(AnalyticSurfaces, ConeApexThroughTheDispatcher)
{
    Words cone = surfaceBlob(1015, floats({1}));
    Eval e;
    SgmEvalSurfaceD(cone.data(), 0.25, 0, 1, e.r, &e.status);
    const double f = 1e-4 / std::sqrt(2.0);
    EXPECT_EQ(e.status, 0);
    EXPECT_V3_NEAR(at(e.r, kSrfN), (V3{f * std::cos(0.25), f * std::sin(0.25), -f}), 1e-18);
}

TEST(AnalyticSurfaces, CylinderOfRadiusZeroIsDegenerate)
{
    // Pu vanishes over the whole surface here, not at a single point, and no replacement is made:
    // status 2 reports it. The point is still valid and lies on the axis.
    const Eval e = run(SgmEvalCylinderDbl, floats({0}), 0.3, 0.2);
    EXPECT_EQ(e.status, 2);
    EXPECT_V3_NEAR(at(e.r, kSrfPuu), (V3{0, 0, 0}), 0);
    EXPECT_V3_NEAR(at(e.r, kSrfP), (V3{0, 0, 0.2}), 0);
}

TEST(AnalyticSurfaces, PlacedConeWithCanonicalAxes)
{
    // Slope 0.5, radius 1 at v = 0, origin (1, 2, 3), then the axes. At v = 2 the radius is 1 +
    // 0.5 * 2 = 2, so at u = 0 the point is (1 + 2, 2, 3 + 2).
    const Words tail = floats({0.5f, 1, 1, 2, 3, 1, 0, 0, 0, 1, 0, 0, 0, 1});
    const Eval e = run(SgmEvalPlacedConeDbl, tail, 0, 2);
    EXPECT_V3_NEAR(at(e.r, kSrfP), (V3{3, 2, 5}), 1e-15);
    EXPECT_V3_NEAR(at(e.r, kSrfPuu), (V3{-2, 0, 0}), 1e-15);
    EXPECT_V3_NEAR(at(e.r, kSrfPuv), (V3{0, 0.5, 0}), 1e-15);
    EXPECT_V3_NEAR(at(e.r, kSrfPvv), (V3{0, 0, 0}), 0);
}

TEST(AnalyticSurfaces, PlacedConeAndSphereApexNormals)
{
    const double f = 1e-4 / std::sqrt(2.0);
    // A radius of 0 at v = 0 puts the apex there, and u = 0 reduces the expected normal to (f, 0,
    // -f).
    const Words cone = floats({0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1});
    EXPECT_V3_NEAR(at(run(SgmEvalPlacedConeDbl, cone, 0, 0).r, kSrfN), (V3{f, 0, -f}), 1e-18);
    const Words sphere = floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1});
    // The replacement has length 0.002 here but 1 for the sphere in its own frame, so only its
    // direction can be compared between types.
    EXPECT_V3_NEAR(at(run(SgmEvalPlacedSphereDbl, sphere, 0, -kPi / 2).r, kSrfN), (V3{0, 0, -0.002}), 0);
}

TEST(AnalyticSurfaces, PlacedTorusMixedDerivativeTakesEachAxisComponent)
{
    const Words tail = floats({3, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1});
    // Puv is (r sin u sin v, r sin u cos v, 0) in this frame, so u = pi / 2 and v = 0 leave just
    // the y component, r = 1.
    EXPECT_V3_NEAR(at(run(SgmEvalPlacedTorusDbl, tail, kPi / 2, 0).r, kSrfPuv), (V3{0, 1, 0}), 1e-15);
}

TEST(AnalyticSurfaces, SpindleTorusEdgeNormalComesFromTheMixedDerivative)
{
    // R = 1, r = 2: R + r cos(phi) vanishes at phi = 2 pi / 3, where v = 0.
    const float phi0 = float(2 * kPi / 3);
    const Words tail = floats({1, 2, 0, float(2 * kPi), phi0, phi0 + 1});
    const Eval e = run(SgmEvalTorusDbl, tail, 0.3, 0, 1);
    EXPECT_EQ(e.status, 0);
    const V3 n = at(e.r, kSrfN);
    // Length 1e-4 marks a replaced normal. The rounded phi0 leaves a distance from the axis of
    // about 1e-7 instead of 0, and the plain product there must still count as vanishing.
    EXPECT_NEAR(std::sqrt(norm2(n)), 1e-4, 1e-12);
    // Puv x Pv, from the full evaluation.
    const Eval full = run(SgmEvalTorusDbl, tail, 0.3, 0, 3);
    const V3 a = at(full.r, kSrfPuv), b = at(full.r, kSrfPv);
    const V3 c{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const double s = 1e-4 / std::sqrt(norm2(c));
    EXPECT_V3_NEAR(n, (V3{c[0] * s, c[1] * s, c[2] * s}), 1e-12);
}

TEST(AnalyticSurfaces, HornTorusCannotRepairItsInnerCircle)
{
    // R = r = 1: at phi = pi the tube touches the axis; v = 0.5 is no edge.
    const Words tail = floats({1, 1, 0, float(2 * kPi), float(kPi / 2), float(3 * kPi / 2)});
    const Eval e = run(SgmEvalTorusDbl, tail, 0.3, 0.5, 1);
    EXPECT_EQ(e.status, 2);
    // The mixed derivative is no help here, as it goes with sin(phi), which is also zero at pi.
    // The bound is on the squared length, so the normal is at most 1e-5 long, well below the 1e-4
    // of a replaced one.
    EXPECT_LE(norm2(at(e.r, kSrfN)), 1e-10) << "left unscaled";
}

} // namespace
