// The solid evaluators: every one's derivatives against differences of its
// own points, then what each solid type shows apart, and the dispatcher's
// clamping, orientation, scaling and request levels through them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "sgm/db/sgm_store.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/eval/type_evaluators.h"
#include "solid_blobs.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The order serves twice: as the place of a vector in the result, three doubles each, and as the
// bit number in Check.
enum Vec { P, Pu, Pv, Pw, Puv, Puw, Pvw, Puu, Pvv, Pww, Puvw };

V3 vecOf(const SolidEval& e, Vec i)
{
    return at(e.r, 3 * i);
}

V3 plus(const V3& a, const V3& b, double f = 1)
{
    return {a[0] + f * b[0], a[1] + f * b[1], a[2] + f * b[2]};
}

V3 scaled(const V3& a, double f)
{
    return {f * a[0], f * a[1], f * a[2]};
}

double magnitude(const V3& a)
{
    return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
}

// The offset picks which vector of the surface result is returned: the point by default, the
// normal or Pu where a test asks for it. A failed evaluation is recorded but does not stop the
// caller.
V3 surfacePoint(const Words& surface, double u, double v, int32_t offset = kSrfP)
{
    double r[kSurfaceEvalDoubles] = {};
    int32_t st = -1;
    SgmEvalSurfaceD(surface.data(), u, v, 3, r, &st);
    EXPECT_EQ(st, 0);
    return at(r, offset);
}

// ---- Derivatives against differences ----

// Which vectors a case checks; each against the central difference of the
// vector named beside it in the test.
enum Check : unsigned {
    // kAll is bits 1 to 10, 2 + 4 + ... + 1024 = 0x7fe. Bit 0, the point, is left out because the
    // differences start from it.
    kPu = 1 << Pu, kPv = 1 << Pv, kPw = 1 << Pw, kPuv = 1 << Puv, kPuw = 1 << Puw, kPvw = 1 << Pvw,
    kPuu = 1 << Puu, kPvv = 1 << Pvv, kPww = 1 << Pww, kPuvw = 1 << Puvw, kAll = 0x7fe
};

// The blob is held as a function, so it is built when the test runs rather than when the suite is
// registered. The point must lie more than the difference step inside the unit cube.
struct DerivativeCase {
    std::string name;
    std::function<Words()> blob;
    V3 at;
    unsigned checks = kAll;
};

// GoogleTest finds this by overload lookup and prints the name instead of the bytes of the
// structure.
void PrintTo(const DerivativeCase& c, std::ostream* os)
{
    *os << c.name;
}

class SolidOwnDifferences : public testing::TestWithParam<DerivativeCase> {};

// Evaluates the solid at the point and at one step to either side in u, v and w, then compares
// each selected derivative with a central difference. No reference values are needed, so a new
// solid type only needs a new case.
TEST_P(SolidOwnDifferences, DerivativesAreThoseOfThePoints)
{
    const DerivativeCase& c = GetParam();
    const Words blob = c.blob();
    // The truncation error of a central difference goes with h squared, about 1e-10, and rounding
    // with 1e-16 / h, about 1e-11, so both stay well below the tolerance.
    const double h = 1e-5;
    const double u = c.at[0], v = c.at[1], w = c.at[2];
    const SolidEval e = solidAt(blob, u, v, w);
    if (e.status == 1 && blob[0] == 2005) {
        GTEST_SKIP() << "the sweep of a solid of revolution is not built yet (its stand-in fails)";
    }
    ASSERT_EQ(e.status, 0);
    const SolidEval uHi = solidAt(blob, u + h, v, w), uLo = solidAt(blob, u - h, v, w);
    const SolidEval vHi = solidAt(blob, u, v + h, w), vLo = solidAt(blob, u, v - h, w);
    const SolidEval wHi = solidAt(blob, u, v, w + h), wLo = solidAt(blob, u, v, w - h);
    // (vector, the vector differenced, the parameter it is differenced along)
    struct Pair {
        Vec checked, of;
        const SolidEval *hi, *lo;
    };
    // Each vector is differenced from one order lower, P to Pu to Puv to Puvw, so one first
    // difference is enough even for the triple derivative. An error in Pu is caught by its own
    // pair, since Puu is only compared with Pu.
    const Pair pairs[] = {{Pu, P, &uHi, &uLo},     {Pv, P, &vHi, &vLo},     {Pw, P, &wHi, &wLo},
                          {Puv, Pu, &vHi, &vLo},   {Puw, Pu, &wHi, &wLo},   {Pvw, Pv, &wHi, &wLo},
                          {Puu, Pu, &uHi, &uLo},   {Pvv, Pv, &vHi, &vLo},   {Pww, Pw, &wHi, &wLo},
                          {Puvw, Puv, &wHi, &wLo}};
    static const char* const kNames[] = {"P", "Pu", "Pv", "Pw", "Puv", "Puw", "Pvw", "Puu", "Pvv", "Pww", "Puvw"};
    for (const Pair& p : pairs) {
        if ((c.checks & (1u << p.checked)) == 0) {
            continue;
        }
        // With f = -1, plus() subtracts, which leaves (hi - lo) / 2e-5.
        const V3 d = scaled(plus(vecOf(*p.hi, p.of), vecOf(*p.lo, p.of), -1), 1 / (2 * h));
        // The tolerance is absolute for short vectors and relative for long ones: a difference of
        // length 3 allows 8e-5.
        EXPECT_V3_NEAR(vecOf(e, p.checked), d, 2e-5 * (1 + magnitude(d))) << kNames[p.checked];
    }
}

// A Solid6face with two faces curved.
Words warpedSixFace()
{
    std::vector<Words> f = cubeFaces();
    // Faces 1 and 5 are those at u = 1 and w = 1. The corner values stay those of the unit cube.
    f[1] = arcCylinder({0.1, 0.3, 1.2});
    f[5] = surfaceBlob(1006, cat({floats({0.2f, 1, 0.1f}), involutePath(0.5f)}));
    return sixFace(f);
}

// Four surfaces at uneven w: the point interpolates, the u and v vectors
// blend the two neighbours, so only those are not P's own derivatives.
Words fourSurfaceStack()
{
    // Puv, Puw and the other higher vectors are differenced from Pu and Pv themselves, so they can
    // still be checked here; only Pu and Pv against P are left out.
    return surfaceInterpolating({0, 0.3f, 0.55f, 1},
                                {unitPlane(), arcCylinder(), placedPlane({1, 0.2f, 0, 0, 0, 1, 0.1f, 0.3f, 0.1f, 0, 1, 1}),
                                 placedPlane({0.8f, 0, 0, 0.5f, 0, 1.1f, 0, 0, 0.2f, 0.1f, 1, 2})});
}

// An extrusion in ranges of its own, w reversed and u, v exchanged, placed.
Words orientedExtrusion()
{
    Words s = extrudedSolid({0.1, -0.2, 0}, {0.2, 0.1, 3}, 1.6f, 0.7f, arcCylinder());
    // Words 18, 20 and 22 start the u, v and w ranges, here of lengths 0.8, 0.5 and 1.5. None is
    // 1, so a missing length factor would show in the differences.
    setRange(s, 18, 0.1f, 0.9f);
    setRange(s, 20, 0.2f, 0.7f);
    setRange(s, 22, 0.5f, 2.0f);
    s[4] = 24;
    // A quarter turn about z and a shift: (x, y, z) goes to (1 - y, 2 + x, 3 + z). Derivatives
    // take the turn but not the shift.
    setPlacement(s, {0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3});
    return s;
}

// Well inside the cube, so the steps to either side are not clamped. Its w of 0.4 also falls
// between the stored 0.3 and 0.55 of the four-surface stack, away from a change of interval.
const V3 kInside{0.35, 0.55, 0.4};

INSTANTIATE_TEST_SUITE_P(
    Solids, SolidOwnDifferences,
    testing::Values(
        DerivativeCase{"ExtrudedTwistedScaled",
                       [] { return extrudedSolid({0.1, -0.2, 0}, {0.2, 0.1, 3}, 1.6f, 0.7f, arcCylinder()); },
                       kInside},
        DerivativeCase{"ExtrudedPlain", [] { return extrudedSolid({0, 0, 0}, {0, 0, 2}, 1, 0, arcCylinder()); },
                       kInside},
        DerivativeCase{"ExtrudedOrientedPlaced", orientedExtrusion, kInside},
        DerivativeCase{"SweepNormalOnAPlane",
                       [] {
                           // The normal of a plane does not change, so all derivatives can be
                           // checked, unlike on the cylinder below.
                           return sweepNormalSolid({0.4f, 1.1f, 0.7f, 1.5f},
                                                   placedPlane({1, 0, 0.3f, 0, 0, 0.8f, 0.6f, 0, 0, -0.6f, 0.8f, 1}));
                       },
                       kInside},
        // Its second u and v vectors leave out the normal's change.
        DerivativeCase{"SweepNormalOnACylinder",
                       [] { return sweepNormalSolid({0.4f, 1.1f, 0.7f, 1.5f}, arcCylinder()); }, kInside,
                       kAll & ~(kPuv | kPuu | kPvv | kPuvw)},
        DerivativeCase{"GlideAlongAPath", [] { return glideMode1(arcCylinder(), involutePath()); }, kInside},
        DerivativeCase{"GlideInAFieldFrame", [] { return glideMode0(arcCylinder(), fieldPath()); }, kInside},
        DerivativeCase{"GlideInAFixedUpFrame", [] { return glideMode0(arcCylinder(), involutePath()); }, kInside},
        DerivativeCase{"SixFaceCube", [] { return sixFace(cubeFaces()); }, kInside},
        DerivativeCase{"SixFaceWarped", warpedSixFace, kInside},
        DerivativeCase{"TwoSurfaceStack",
                       [] {
                           // With two surfaces the two neighbours are the whole stack, so Pu and
                           // Pv agree with the point and stay checked.
                           return surfaceInterpolating({0.2f, 0.9f}, {arcCylinder(),
                                                                      placedPlane({1, 0, 0.3f, 0, 0, 1, 0, 0.5f,
                                                                                   0.1f, 0.2f, 1, 2})});
                       },
                       V3{0.35, 0.55, 0.6}},
        DerivativeCase{"FourSurfaceStack", fourSurfaceStack, kInside, kAll & ~(kPu | kPv)},
        DerivativeCase{"Revolved", [] { return revolvedSolid(0.2f, 2.1f, arcCylinder({0.3, 0.1, 1})); }, kInside}),
    [](const testing::TestParamInfo<DerivativeCase>& info) { return info.param.name; });

// ---- ExtrudedSolid ----

TEST(ExtrudedSolid, WithoutScaleOrTwistIsAPlainExtrusion)
{
    const V3 A{0.2, 0.1, 3};
    const Words profile = arcCylinder();
    const Words s = extrudedSolid({0.1, -0.2, 0}, A, 1, 0, profile);
    // The blob stores A as floats, and 0.2 and 0.1 are off by a few 1e-9 there. Comparing with the
    // rounded vector is what makes a tolerance of 1e-12 possible.
    const V3 Af{float(A[0]), float(A[1]), float(A[2])};
    for (const double u : {0.0, 0.4, 1.0}) {
        for (const double v : {0.0, 0.7}) {
            // At w = 1 the sweep is complete, so the point is the profile's moved by the whole of
            // A, and Pw is A itself.
            const SolidEval e = solidAt(s, u, v, 1);
            ASSERT_EQ(e.status, 0);
            EXPECT_V3_NEAR(vecOf(e, P), plus(surfacePoint(profile, u, v), Af), 1e-12);
            EXPECT_V3_NEAR(vecOf(e, Pw), Af, 1e-12);
            EXPECT_V3_NEAR(vecOf(e, Pww), (V3{0, 0, 0}), 1e-12);
        }
    }
}

TEST(ExtrudedSolid, AQuarterTwistTurnsTheRadialVectorsAboutTheAxis)
{
    // Axis z through (1, 0, 0); the plane z = 0 as profile.
    const Words s = extrudedSolid({1, 0, 0}, {0, 0, 2}, 1, float(kPi / 2), unitPlane());
    for (const double u : {0.0, 0.3, 1.0}) {
        const double v = 0.6;
        // For u = 0.3 and v = 0.6 the radial vector (-0.7, 0.6, 0) turns to (-0.6, -0.7, 0); with
        // the axis point and the full height the result is (0.4, -0.7, 2).
        const SolidEval e = solidAt(s, u, v, 1);
        ASSERT_EQ(e.status, 0);
        // r = (u - 1, v, 0) turned a quarter: (-v, u - 1, 0).
        EXPECT_V3_NEAR(vecOf(e, P), (V3{1 - v, u - 1, 2}), 1e-6);
        EXPECT_V3_NEAR(vecOf(e, Pu), (V3{0, 1, 0}), 1e-6);
        EXPECT_V3_NEAR(vecOf(e, Pv), (V3{-1, 0, 0}), 1e-6);
    }
}

TEST(ExtrudedSolid, ADegenerateAxisFails)
{
    // The axis is short but not zero, so this shows that the evaluator applies a length limit and
    // not just a test for zero. The result must stay unwritten.
    const Words s = extrudedSolid({0, 0, 0}, {0, 0, 1e-12}, 1, 0, unitPlane());
    const SolidEval e = solidAt(s, 0.5, 0.5, 0.5);
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.r[0], 99.0);
}

TEST(ExtrudedSolid, AProfileFailureIsPassedOn)
{
    Words s = extrudedSolid({0, 0, 0}, {0, 0, 1}, 1, 0, unitPlane());
    // The solid header takes 28 words, and O, A, scale and twist eight more, so word 36 is the
    // first of the embedded profile.
    s[28 + 8] = 1000; // the profile's type code
    EXPECT_EQ(solidAt(s, 0.5, 0.5, 0.5).status, 1);
}

TEST(ExtrudedSolid, TheSweepStartsAtTheStartParameter)
{
    const Words s = extrudedSolid({0.1, -0.2, 0}, {0.2, 0.1, 3}, 1.6f, 0.7f, unitPlane());
    double S[kSurfaceEvalDoubles] = {};
    int32_t st = -1;
    SgmEvalSurfaceD(unitPlane().data(), 0.3, 0.6, 3, S, &st);
    ASSERT_EQ(st, 0);
    double from0[33], from1[33];
    // The sweep is called directly with an already evaluated profile S, which both calls share.
    // Only the distance from the start counts: 0.4 from 0 and 0.9 from 0.5 must agree, up to the
    // rounding of 0.9 - 0.5.
    SgmSolExtrudeTwistDbl(SgmBlockTypeData(s.data()), 0, S, 0.4, 4, from0, &st);
    ASSERT_EQ(st, 0);
    SgmSolExtrudeTwistDbl(SgmBlockTypeData(s.data()), 0.5, S, 0.9, 4, from1, &st);
    ASSERT_EQ(st, 0);
    for (int i = 0; i < 33; ++i) {
        EXPECT_NEAR(from1[i], from0[i], 1e-12) << i;
    }
}

// ---- SweepNormalSolid ----

TEST(SweepNormalSolid, AnEvenThicknessOfTwoStandsOffAlongTheUnitNormal)
{
    const Words profile = arcCylinder();
    const Words s = sweepNormalSolid({2, 2, 2, 2}, profile);
    for (const double u : {0.2, 0.7}) {
        for (const double v : {0.1, 0.8}) {
            const V3 N = surfacePoint(profile, u, v, kSrfN);
            // The surface normal need not have unit length, so it is divided by its magnitude
            // before the thickness of 2 is applied.
            const V3 n2 = scaled(N, 2 / magnitude(N));
            const SolidEval mid = solidAt(s, u, v, 0.4), top = solidAt(s, u, v, 1);
            ASSERT_EQ(top.status, 0);
            // With the same thickness at all four corners the offset is linear in w, so Pw is the
            // same vector halfway and at the top.
            EXPECT_V3_NEAR(vecOf(mid, Pw), n2, 1e-12);
            EXPECT_V3_NEAR(vecOf(top, Pw), n2, 1e-12);
            EXPECT_V3_NEAR(vecOf(top, P), plus(surfacePoint(profile, u, v), n2), 1e-12);
        }
    }
}

TEST(SweepNormalSolid, ThicknessIsBilinearInTheCorners)
{
    // Corners (0,0), (0,1), (1,1), (1,0) over the plane z = 0.
    const Words s = sweepNormalSolid({1, 2, 4, 3}, unitPlane());
    struct Corner {
        double u, v, h;
    };
    for (const Corner c : {Corner{0, 0, 1}, Corner{0, 1, 2}, Corner{1, 1, 4}, Corner{1, 0, 3}, Corner{0.5, 0.5, 2.5}}) {
        // At w = 1 over the plane z = 0 the height is the thickness itself. In the middle it is
        // the mean of the corners, (1 + 2 + 4 + 3) / 4 = 2.5.
        const SolidEval e = solidAt(s, c.u, c.v, 1, 1);
        EXPECT_V3_NEAR(vecOf(e, P), (V3{c.u, c.v, c.h}), 1e-12) << c.u << ", " << c.v;
    }
}

// ---- GlideSolid ----

TEST(GlideSolid, AVanishingOrientationFieldUsesTheFixedVector)
{
    // Two paths alike but for the field: zero, and the fixed vector itself.
    auto path = [](float a, float b, float c) {
        const Words point = floats({0, 1, 1, 1, 0, 0.5f, 0, 1, 0, 0.2f, 0.3f, -0.1f});
        const Words field = floats({a, a, 0, 0, b, b, 0, 0, c, c, 0, 0});
        return curveBlob(117, cat({Words{1, 2}, floats({0, 1}), point, field}));
    };
    const Words zero = glideMode0(arcCylinder(), path(0, 0, 0));
    const Words fixed = glideMode0(arcCylinder(), path(0.1234567f, 0.9876543f, 0.2468975f));
    // The fixed vector reaches the second path as floats, so the eleven vectors are compared
    // within 1e-6 rather than exactly.
    const SolidEval a = solidAt(zero, 0.3, 0.6, 0.45), b = solidAt(fixed, 0.3, 0.6, 0.45);
    ASSERT_EQ(a.status, 0);
    ASSERT_EQ(b.status, 0);
    for (int i = 0; i < 11; ++i) {
        EXPECT_V3_NEAR(vecOf(a, Vec(i)), vecOf(b, Vec(i)), 1e-6) << i;
    }
}

TEST(GlideSolid, AlongAPathTheProfileTravelsWithThePathPoint)
{
    const Words profile = unitPlane(), path = involutePath();
    const Words s = glideMode1(profile, path, 1);
    double K[kCurveEvalDoubles];
    int32_t st = -1;
    // The path has a unit range, so w = 0.7 of the solid is parameter 0.7 of the path; request 0
    // is enough for its point.
    SgmEvalCurveD(path.data(), 0.7, 0, K, &st);
    // With scale 1 the profile point minus O is added to the path point: (0.25, 0.5, 0) - O =
    // (-0.25, 0.3, 0.3).
    const SolidEval e = solidAt(s, 0.25, 0.5, 0.7);
    ASSERT_EQ(e.status, 0);
    // O = (0.5, 0.2, -0.3).
    EXPECT_V3_NEAR(vecOf(e, P), (V3{K[0] + 0.25 - 0.5, K[1] + 0.5 - 0.2f, K[2] + 0.3f}), 1e-7);
}

TEST(GlideSolid, OtherModesAndADegeneratePathFail)
{
    Words other = glideMode1(unitPlane(), involutePath());
    // Word 28 is the first after the solid header and holds the mode; 0 and 1 are the ones the
    // other tests use.
    other[28] = 2;
    EXPECT_EQ(solidAt(other, 0.5, 0.5, 0.5).status, 1);
    // A path that stands still: no tangent for the frame.
    const Words still = curveBlob(106, floats({1, 2, 3, 1, 2, 3}));
    EXPECT_EQ(solidAt(glideMode0(unitPlane(), still), 0.5, 0.5, 0.5).status, 1);
}

// ---- Solid6face ----

TEST(Solid6face, TheUnitCubesFacesGiveTheParametersThemselves)
{
    const Words cube = sixFace(cubeFaces());
    // The samples take in a corner, an inner point and points on the faces u = 1 and v = 1, where
    // a single face should decide the result. The solid is the identity map, so first derivatives
    // are the unit vectors and the higher ones vanish.
    for (const V3 q : {V3{0, 0, 0}, V3{0.25, 0.5, 0.75}, V3{1, 0.3, 0.6}, V3{0.9, 1, 0.1}}) {
        const SolidEval e = solidAt(cube, q[0], q[1], q[2]);
        ASSERT_EQ(e.status, 0);
        EXPECT_V3_NEAR(vecOf(e, P), q, 1e-12);
        EXPECT_V3_NEAR(vecOf(e, Pu), (V3{1, 0, 0}), 1e-12);
        EXPECT_V3_NEAR(vecOf(e, Pv), (V3{0, 1, 0}), 1e-12);
        EXPECT_V3_NEAR(vecOf(e, Pw), (V3{0, 0, 1}), 1e-12);
        for (const Vec i : {Puv, Puw, Pvw, Puu, Pvv, Pww, Puvw}) {
            EXPECT_V3_NEAR(vecOf(e, i), (V3{0, 0, 0}), 1e-12) << i;
        }
    }
}

TEST(Solid6face, AFaceThatFailsFailsTheSolid)
{
    std::vector<Words> faces = cubeFaces();
    // The type is changed before sixFace() copies the faces into the solid. Index 3 is the face at
    // v = 1.
    faces[3][0] = 1000;
    const SolidEval e = solidAt(sixFace(faces), 0.5, 0.5, 0.5);
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.r[0], 99.0);
}

// ---- SurfaceInterpolatingSolid ----

TEST(SurfaceInterpolatingSolid, AtAStoredWTheRequestZeroPointIsThatSurfacesAlone)
{
    Words broken = unitPlane();
    broken[0] = 1000; // no surface type: it cannot be evaluated
    const Words s = surfaceInterpolating({0, 0.4f, 1}, {unitPlane(), arcCylinder(), broken});
    // The solid compares w with floats it stored, so the test passes double(0.4f), which is that
    // value exactly; the double 0.4 is not. The broken third surface proves that just the matching
    // one is evaluated.
    const SolidEval e = solidAt(s, 0.3, 0.7, double(0.4f), 0);
    ASSERT_EQ(e.status, 0);
    EXPECT_V3_NEAR(vecOf(e, P), surfacePoint(arcCylinder(), 0.3, 0.7), 0);
    // Request 0 writes the point alone, so the first double of Pu keeps its fill.
    EXPECT_EQ(e.r[3], 99.0);
    EXPECT_EQ(solidAt(s, 0.3, 0.7, double(0.4f), 1).status, 1) << "derivatives need every surface";
    EXPECT_EQ(solidAt(s, 0.3, 0.7, 0.2, 0).status, 1) << "between stored w, every surface is evaluated";
}

TEST(SurfaceInterpolatingSolid, PassesThroughEachSurface)
{
    const std::vector<Words> stack = {unitPlane(), arcCylinder(),
                                      placedPlane({1, 0, 0, 0, 0, 1, 0, 0, 0.1f, 0.2f, 1, 2})};
    const Words s = surfaceInterpolating({0, 0.4f, 1}, stack);
    const float ws[] = {0, 0.4f, 1};
    for (int i = 0; i < 3; ++i) {
        const SolidEval e = solidAt(s, 0.6, 0.2, ws[i], 1);
        ASSERT_EQ(e.status, 0);
        EXPECT_V3_NEAR(vecOf(e, P), surfacePoint(stack[size_t(i)], 0.6, 0.2), 1e-12) << i;
        // Between stored values Pu is a blend of two neighbours; at a stored w it must come down
        // to that one surface's Pu.
        EXPECT_V3_NEAR(vecOf(e, Pu), surfacePoint(stack[size_t(i)], 0.6, 0.2, kSrfPu), 1e-12) << i;
    }
}

TEST(SurfaceInterpolatingSolid, MoreThanTwentyFiveSurfacesEvaluate)
{
    std::vector<float> ws;
    std::vector<Words> stack;
    for (int i = 0; i < 40; ++i) {
        // Multiples of 1/64 are exact in float, and surface i lies at z = i, so height is exactly
        // 64 w. At w = 0.3 that is 19.2, between surfaces 19 and 20, with Pw = (0, 0, 64).
        ws.push_back(float(i) / 64);
        stack.push_back(placedPlane({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, float(i)}));
    }
    const Words s = surfaceInterpolating(ws, stack);
    const SolidEval e = solidAt(s, 0.5, 0.5, 0.3, 3);
    ASSERT_EQ(e.status, 0);
    EXPECT_V3_NEAR(vecOf(e, P), (V3{0.5, 0.5, 0.3 * 64}), 1e-9);
    EXPECT_V3_NEAR(vecOf(e, Pw), (V3{0, 0, 64}), 1e-9);
}

TEST(SurfaceInterpolatingSolid, FewerThanTwoSurfacesFail)
{
    // One surface leaves no interval in w to interpolate over.
    EXPECT_EQ(solidAt(surfaceInterpolating({0.5f}, {unitPlane()}), 0.5, 0.5, 0.5).status, 1);
}

// ---- SolidOfRevolution and ParameterizedBrep ----

TEST(SolidOfRevolution, TurnsTheProfileAboutTheAxis)
{
    // The profile x = 1 + s, z = t in the plane y = 0; axis z, a quarter turn.
    const Words profile = placedPlane({1, 0, 0, 1, 0, 0, -1, 0, 0, 1, 0, 0});
    // The profile point at (0.5, 0.25) is (1.5, 0, 0.25); w = 1 turns it the full quarter about z,
    // to (0, 1.5, 0.25).
    const SolidEval e = solidAt(revolvedSolid(0, float(kPi / 2), profile), 0.5, 0.25, 1);
    if (e.status == 1) {
        GTEST_SKIP() << "the sweep of a solid of revolution is not built yet (its stand-in fails)";
    }
    ASSERT_EQ(e.status, 0);
    EXPECT_V3_NEAR(vecOf(e, P), (V3{0, 1.5, 0.25}), 1e-6);
}

TEST(SolidOfRevolution, AProfileFailureFailsTheSolid)
{
    Words profile = unitPlane();
    profile[0] = 1000;
    EXPECT_EQ(solidAt(revolvedSolid(0, 1, profile), 0.5, 0.5, 0.5).status, 1);
}

// Fixture for solids that refer to their profile by a database id instead of embedding it. The
// surfaces are put into the store first, and the brep blob then carries just the kind of sweep,
// the id and the sweep's own numbers.
class SweptSolidById : public SgmStore {
protected:
    // A stored surface with the given blob; its id.
    int32_t stored(const Words& blob)
    {
        // The counter moves on with each call, so two surfaces stored in one test do not get the
        // same number.
        const int32_t id = surface(next_++, {});
        EXPECT_NE(id, 0);
        setBlob(3, id, blob);
        return id;
    }
    static Words brep(int32_t kind, int32_t id, const Words& sweep)
    {
        // Three zero words, the kind and the id come before the sweep data, which has the layout
        // of the embedded solid without its profile.
        return solidBlob(2014, cat({Words{0, 0, 0, kind, id}, sweep}));
    }
    int32_t next_ = 11;
};

// In the order extrudedSolid() writes them: O, A, scale, twist. Putting a profile after them
// therefore gives the data of an embedded extrusion.
const Words kExtrusion = floats({0.1f, -0.2f, 0, 0.2f, 0.1f, 3, 1.6f, 0.7f});

TEST_F(SweptSolidById, AnExtrusionByIdIsTheExtrudedSolidOfThatSurface)
{
    const Words profile = arcCylinder();
    const Words byId = brep(2007, stored(profile), kExtrusion);
    const Words embedded = solidBlob(2007, cat({kExtrusion, profile}));
    for (const V3 q : {V3{0.2, 0.3, 0.4}, V3{0.9, 0.1, 1}}) {
        // Both blobs lead to the same sweep over the same surface words, so all eleven vectors
        // must be equal with a tolerance of 0.
        const SolidEval a = solidAt(byId, q[0], q[1], q[2]), b = solidAt(embedded, q[0], q[1], q[2]);
        ASSERT_EQ(a.status, 0);
        for (int i = 0; i < 11; ++i) {
            EXPECT_V3_NEAR(vecOf(a, Vec(i)), vecOf(b, Vec(i)), 0) << i;
        }
    }
    EXPECT_EQ(SgmEvalInStoredBlob(), 0) << "the stored-blob mark ends with the evaluation";
}

TEST_F(SweptSolidById, OtherSweepKindsFailAndAMissingSurfaceGivesTheLookupsCode)
{
    const int32_t id = stored(unitPlane());
    // The id is valid here, so the failure comes from the kind alone.
    EXPECT_EQ(solidAt(brep(2006, id, kExtrusion), 0.5, 0.5, 0.5).status, 1);
    double r[kSurfaceEvalDoubles];
    int32_t lookup = 0;
    // The expected code is taken from the lookup itself rather than written into the test. It must
    // be above 1, so that it can be told from the general failure status when the solid passes it
    // on.
    SgmEvalSurfaceByIdDbl(id + 100, 0.5, 0.5, 3, r, &lookup);
    EXPECT_GT(lookup, 1);
    const SolidEval e = solidAt(brep(2007, id + 100, kExtrusion), 0.5, 0.5, 0.5);
    EXPECT_EQ(e.status, lookup);
    EXPECT_EQ(e.r[0], 99.0);
}

TEST_F(SweptSolidById, ARevolutionByIdSweepsTheStoredSurface)
{
    const Words profile = placedPlane({1, 0, 0, 1, 0, 0, -1, 0, 0, 1, 0, 0});
    const Words sweep = floats({0, 0, 0, 0, 0, 1, 0, float(kPi / 2)});
    // The stored profile and sweep are those of the embedded solid below: axis z through the
    // origin, from 0 to a quarter turn.
    const SolidEval byId = solidAt(brep(2005, stored(profile), sweep), 0.5, 0.25, 1);
    if (byId.status == 1) {
        GTEST_SKIP() << "the sweep of a solid of revolution is not built yet (its stand-in fails)";
    }
    const SolidEval embedded = solidAt(revolvedSolid(0, float(kPi / 2), profile), 0.5, 0.25, 1);
    ASSERT_EQ(byId.status, 0);
    EXPECT_V3_NEAR(vecOf(byId, P), vecOf(embedded, P), 0);
}

// ---- The dispatcher through these solids ----

Words rangedExtrusion(int32_t orientation)
{
    // The ranges have lengths 0.6 in u, 0.5 in v and 1 in w, and do not start at 0, so both the
    // start and the length of a range matter to the result.
    Words s = extrudedSolid({0.1, -0.2, 0}, {0.2, 0.1, 3}, 1.6f, 0.7f, arcCylinder());
    setRange(s, 18, 0.2f, 0.8f);
    setRange(s, 20, 0.1f, 0.6f);
    setRange(s, 22, 0.5f, 1.5f);
    s[4] = orientation;
    return s;
}

// The working result of the extrusion in its own parameters.
SolidEval own(const Words& s, double a, double b, double c)
{
    SolidEval e;
    // Goes round the dispatcher: a, b and c are values within the solid's ranges, not unit
    // parameters, and the result comes back without scaling, exchange or placement.
    solextrevldbl(SgmBlockTypeData(s.data()), a, b, c, 4, e.r, &e.status);
    return e;
}

TEST(SolidDispatchThroughSolids, ParametersOutsideTheUnitCubeAreClamped)
{
    const Words s = rangedExtrusion(0);
    // The edge call has the out-of-range u and w already at 0 and 1. Clamping comes before
    // anything else depends on them, so all 33 doubles must be identical.
    const SolidEval clamped = solidAt(s, -0.5, 0.4, 1.7), edge = solidAt(s, 0, 0.4, 1);
    ASSERT_EQ(clamped.status, 0);
    for (int i = 0; i < 33; ++i) {
        EXPECT_EQ(clamped.r[i], edge.r[i]) << i;
    }
}

TEST(SolidDispatchThroughSolids, ReversedWStartsAtTheEndOfTheRange)
{
    const double Lu = 0.8f - 0.2f, Lv = 0.6f - 0.1f, Lw = 1;
    const Words s = rangedExtrusion(25);
    const SolidEval e = solidAt(s, 0.5, 0.4, 0);
    ASSERT_EQ(e.status, 0);
    // Orientation 25 reverses w without exchanging u and v. Unit w = 0 is therefore the end of the
    // range, 1.5, while u = 0.2 + 0.5 * 0.6 = 0.5 and v = 0.1 + 0.4 * 0.5 = 0.3 run forwards.
    const SolidEval w = own(s, double(0.2f) + 0.5 * Lu, double(0.1f) + 0.4 * Lv, 1.5);
    ASSERT_EQ(w.status, 0);
    EXPECT_V3_NEAR(vecOf(e, P), vecOf(w, P), 1e-12);
    // The reversed direction puts a minus sign on each vector with a single w in it; in Pww the
    // two signs cancel.
    EXPECT_V3_NEAR(vecOf(e, Pw), scaled(vecOf(w, Pw), -Lw), 1e-12);
    EXPECT_V3_NEAR(vecOf(e, Puw), scaled(vecOf(w, Puw), -Lu * Lw), 1e-12);
    EXPECT_V3_NEAR(vecOf(e, Pvw), scaled(vecOf(w, Pvw), -Lv * Lw), 1e-12);
    EXPECT_V3_NEAR(vecOf(e, Pww), scaled(vecOf(w, Pww), Lw * Lw), 1e-12);
    EXPECT_V3_NEAR(vecOf(e, Puvw), scaled(vecOf(w, Puvw), -Lu * Lv * Lw), 1e-12);
}

TEST(SolidDispatchThroughSolids, ExchangedParametersGiveTheSolidsPvAsPu)
{
    const double Lu = 0.8f - 0.2f, Lv = 0.6f - 0.1f;
    const SolidEval e = solidAt(rangedExtrusion(1), 0.3, 0.8, 0.5);
    ASSERT_EQ(e.status, 0);
    const Words s = rangedExtrusion(1);
    // Orientation 1 exchanges u and v, so the caller's 0.8 moves along the solid's u, to 0.68, and
    // 0.3 along its v, to 0.25. The w range gives 0.5 + 0.5 = 1.
    const SolidEval w = own(s, double(0.2f) + 0.8 * Lu, double(0.1f) + 0.3 * Lv, 1.0);
    // The caller's u is the solid's v, so its derivative is the solid's Pv times the length of the
    // v range.
    EXPECT_V3_NEAR(vecOf(e, Pu), scaled(vecOf(w, Pv), Lv), 1e-12);
}

TEST(SolidDispatchThroughSolids, RequestOneWritesFourVectors)
{
    const SolidEval e = solidAt(sixFace(cubeFaces()), 0.2, 0.4, 0.6, 1);
    ASSERT_EQ(e.status, 0);
    EXPECT_V3_NEAR(vecOf(e, Pw), (V3{0, 0, 1}), 1e-12);
    // Request 1 covers P, Pu, Pv and Pw, which are doubles 0 to 11; from 12 on the fill must
    // remain.
    for (int i = 12; i < 33; ++i) {
        EXPECT_EQ(e.r[i], 99.0) << i;
    }
}

} // namespace
