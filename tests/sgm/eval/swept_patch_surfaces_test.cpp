// The swept, patch and blend surface evaluators: every one's derivatives
// against differences of its own points, then the cases each treats apart.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <string>

#include "eval_blobs.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/eval/normal_repair.h"
#include "sgm/eval/patch_surfaces.h"
#include "sgm/eval/type_evaluators.h"
#include "sgm/eval/vector_routines.h"

namespace {

// Builds curve and surface blobs from small numbers and checks the swept, patch and blend
// evaluators on them. The builders nest: a surface's tail holds whole curve or surface blobs,
// sometimes with one-based positions that say where they start. OwnDifferences runs smooth
// examples through evalAt and compares each derivative with central differences, and the later
// tests cover exact points, failures and degenerate places. Some of these call an evaluator
// directly, to pass a tolerance or an unscaled parameter. The GridForm tests share a replaceable
// coefficient source and two global counters, which the fixture sets afresh for each test.
constexpr double kPi = 3.14159265358979323846;

Words ints(std::initializer_list<int32_t> values)
{
    return Words(values);
}

// ---- Curves ----
Words line(V3 a, V3 b)
{
    // The end points are narrowed to float, so expected values with fractions such as 0.2 need the
    // float value or a tolerance near 1e-6.
    return curveBlob(106, floats({float(a[0]), float(a[1]), float(a[2]), float(b[0]), float(b[1]), float(b[2])}));
}

// An arc at height z about (xc, yc), with the parameter running evenly from angle phi0 to phi1.
// For a quarter arc from 0 to pi/2, the parameter 0.5 gives pi/4.
Words arc(float z, float xc, float yc, float r, float phi0, float phi1)
{
    return curveBlob(104, floats({z, xc, yc, r, phi0, phi1}));
}

Words involute(float a = 1, float theta0 = 0.3f, float delta = 1.2f)
{
    return curveBlob(121, floats({a, theta0, delta}));
}

// The iso-line at v' = fixed of a BoundedPlane over [0, 2] x [0, 3], run
// along u': a line along x.
Words planeIsoLine(float fixed)
{
    Words plane = surfaceBlob(1013, {});
    setRange(plane, 18, 0, 2);
    setRange(plane, 20, 0, 3);
    // Four words come before the plane, so it starts at word 5 counted from one, the number in the
    // second word. The fixed parameter is a float stored by its bits in an integer word.
    return curveBlob(110, cat({ints({1, 5, 0, std::bit_cast<int32_t>(fixed)}), plane}));
}

// One-segment N-dimensional spline with two components: a point curve and a
// direction field, each given as x, y, z Hermite blocks.
Words twoComponentSpline(std::initializer_list<float> point, std::initializer_list<float> field)
{
    // Each block of four floats is the value at 0, the value at 1, the slope at 0 and the slope at
    // 1. The block {0, 1, 1, 1} is therefore the straight run from 0 to 1.
    return curveBlob(117, cat({ints({1, 2}), floats({0, 1}), floats(point), floats(field)}));
}

// The field's z goes from 1 to 1.2 with slopes 0.5 and 0, so it stays at 1 or above on the span.
// The field can thus be scaled to unit length everywhere on it.
Words fieldSpline()
{
    return twoComponentSpline({0, 1, 1, 1, 0, 0.5f, 0, 1, 0, 0.2f, 0.3f, -0.1f},
                              {0, 0.3f, 0.2f, 0.1f, 0.1f, 0, 0, 0.4f, 1, 1.2f, 0.5f, 0});
}

// ---- Surfaces ----
Words tabCyl(V3 D, const Words& curve)
{
    return surfaceBlob(1006, cat({floats({float(D[0]), float(D[1]), float(D[2])}), curve}));
}

// The tail is an axis point, the direction D, the scale s and the twist angle e reached at v = 1,
// then the profile arc. With s = 1 and e = 0 only the shift along D is left.
Words extruded(float s, float e, V3 D = {0.2, 0.1, 3})
{
    return surfaceBlob(1026, cat({floats({0.1f, -0.2f, 0, float(D[0]), float(D[1]), float(D[2]), s, e}),
                                  arc(0.5f, 2, 0.3f, 1, 0.2f, 2.5f)}));
}

// The offset along the spline's unit field grows with v, and its height goes from h0 at one end of
// the curve to h1 at the other. The field is the spline's second component, so the curve must have
// two.
Words sweepNormal(float h0, float h1)
{
    return surfaceBlob(1028, cat({floats({h0, h1}), fieldSpline()}));
}

// The tail is the kind, a base point A, a scale s, then the profile K and the path Q. The point is
// s (K(u) - A) + Q(v).
Words glideKind1()
{
    return surfaceBlob(1027, cat({ints({1}), floats({0.5f, 0.2f, 0, 1.4f}), arc(0.3f, 1, 0, 0.8f, 0.1f, 2),
                                  involute()}));
}

// An origin followed by three axes. Only the axes are those of the identity; the origin is (0.1,
// 0.2, 0), so an evaluator that forgets to subtract it is caught.
const Words kIdentityFrame = floats({0.1f, 0.2f, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1});

// The single float after the frame is the profile's scale. The path decides how the profile is
// turned: one with a second component supplies its own up vector, any other gets a fixed one.
Words glideKind0(const Words& path)
{
    return surfaceBlob(1027, cat({ints({0}), kIdentityFrame, floats({0.6f}), arc(0.3f, 1, 0, 0.8f, 0.1f, 2), path}));
}

Words glideTwoRails(int32_t kind)
{
    const Words railA = involute(), railB = line({0, 0, 1}, {1, 1, 2});
    const Words profile = arc(0.2f, 0.5f, 0.1f, 0.4f, 0, 2);
    // Rail B and the profile are found by positions counted from one at rail A's first word. Both
    // follow from the blob sizes, so replacing a curve keeps them right.
    const int32_t second = 1 + static_cast<int32_t>(railA.size());
    const int32_t third = second + static_cast<int32_t>(railB.size());
    return surfaceBlob(1027, cat({ints({kind, second, third}), floats({1.7f}), kIdentityFrame, railA, railB,
                                  profile}));
}

// A Hermite patch block of f = a + b s + c t + d s t.
Words bilinearBlock(float a, float b, float c, float d)
{
    // Each row holds two values at s = 0 and 1, then two s slopes. The first two rows are f at t =
    // 0 and t = 1, the last two its t derivative there. For a = 1, b = 0.5, c = 0.2 and d = 0.3
    // the first row is 1, 1.5, 0.5, 0.5 and the second 1.2, 2, 0.8, 0.8.
    return floats({a, a + b, b, b, a + c, a + b + c + d, b + d, b + d, c, c + d, d, d, c, c + d, d, d});
}

// A form 2 network of one patch, knots 0 and 1 in both directions.
Words oneHermitePatchNet(const Words& x, const Words& y, const Words& z)
{
    return cat({ints({2, 2, 2}), floats({0, 1, 0, 1}), x, y, z});
}

// The net's three coordinate blocks are read as radius, angle and height instead of x, y and z.
Words cylSpline(const Words& rho, const Words& theta, const Words& z)
{
    return surfaceBlob(1019, oneHermitePatchNet(rho, theta, z));
}

// Four blocks of 12 floats and three of 16 make 96 words ahead of the four curves. The test that
// damages the first curve relies on this count.
Words coons()
{
    const Words A = floats({0, 0.1f, 0.2f, 0, 0, 1, 0.5f, 1, 0.3f, 0, 0, 0.4f});
    const Words B = floats({1, 1.1f, 0, 0.2f, 0, 1, 1, 1, 0, 0.2f, -0.1f, 0});
    const Words E = floats({0, 1, 1, 1, 0, 0.1f, 0, -0.2f, 0.1f, 0, 0.3f, 0});
    const Words F = floats({0, 1, 1, 0.8f, 1, 1.2f, 0.1f, 0, 0, 0.3f, 0, 0.2f});
    const Words S = cat({bilinearBlock(0.1f, 0.2f, 0, 0.1f), bilinearBlock(0, 0.1f, 0.3f, 0),
                         bilinearBlock(0.2f, 0, 0, 0.3f)});
    return surfaceBlob(1018, cat({A, B, E, F, S, line({0, 0, 0}, {0, 1, 0.3f}), line({1, 0, 0}, {1, 1, 0.2f}),
                                  involute(0.5f), arc(0.4f, 0.5f, 1, 0.3f, 0, 1)}));
}

// The three curves follow each other with no positions stored, so their order and each blob's own
// length are all there is to find them by.
Words fillet(const Words& spine, const Words& rail, const Words& axis)
{
    return surfaceBlob(1017, cat({spine, rail, axis}));
}

// Between the spine and the rail lies (1 + v, -0.5 v, 0), which is at least 1 long. The radius
// therefore does not vanish and the case is regular.
Words filletSmooth()
{
    return fillet(line({0, 0, 0}, {0, 0.5f, 2}), line({1, 0, 0}, {2, 0, 2}), line({0, 0, 1}, {0.3f, 0.2f, 1}));
}

// Curves through translated copies of one base curve, at v values vs.
Words curveInterpolating(const std::vector<float>& vs, const std::vector<V3>& offsets, float f1, float f2)
{
    // The tail is the number of curves, their v values, and then for each curve the factors f1 and
    // f2 followed by its blob. There must be as many offsets as v values.
    Words tail = ints({static_cast<int32_t>(vs.size())});
    for (const float v : vs) {
        tail.push_back(std::bit_cast<int32_t>(v));
    }
    for (const V3& o : offsets) {
        const Words c = line({o[0], o[1], o[2]}, {o[0] + 1, o[1] + 0.5, o[2] + 0.2});
        tail = cat({tail, floats({f1, f2}), c});
    }
    return surfaceBlob(1025, tail);
}

// A quarter cylinder of radius 1 and height 2: the fences' base surface.
Words quarterCylinder()
{
    // Pu runs along the arc and Pv straight up, so Pu x Pv points away from the axis, and a fence
    // of positive height stands outside the cylinder.
    return tabCyl({0, 0, 2}, arc(0, 0, 0, 1, 0, float(kPi / 2)));
}

// Kinds other than 5 share one short layout. Kind 5 also carries a path in the cylinder's
// parameters. Its end slopes, such as 0.3 and 0.9 against a rise of 0.6 in u, differ from those of
// the chord, so the path is curved.
Words fence(int32_t kind, float h0, float h1)
{
    if (kind != 5) {
        return surfaceBlob(1023, cat({ints({kind}), floats({h0, h1}), quarterCylinder()}));
    }
    // One span from (0.2, 0.1) to (0.8, 0.9) in the cylinder's parameters.
    const Words seg = floats({0.2f, 0.8f, 0.3f, 0.9f, 0.1f, 0.9f, 1.2f, 0.4f, 0, 0, 0, 0});
    // Counted from one at the start of the tail: 19 words come first, so the cylinder starts at
    // word 20.
    const int32_t position = 5 + 2 + 12 + 1; // words 1 to 5, two breaks, one span
    return surfaceBlob(1023, cat({ints({5}), floats({h0, h1}), ints({position, 1}), floats({0, 1}), seg,
                                  quarterCylinder()}));
}

// ---- Evaluation ----
struct Eval {
    double r[kSurfaceEvalDoubles];
    int32_t status = -7;
    // The markers let a test see which slots an evaluator leaves alone.
    Eval() { std::fill(r, r + kSurfaceEvalDoubles, 99.0); }
};

Eval evalAt(const Words& blob, double u, double v, int32_t request = 3)
{
    Eval e;
    SgmEvalSurfaceD(blob.data(), u, v, request, e.r, &e.status);
    return e;
}

V3 cross(const V3& a, const V3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// A central difference, whose error shrinks with the square of h. The parameter named at hides the
// helper of that name inside this function.
V3 difference(const double* hi, const double* lo, int32_t at, double h)
{
    return {(hi[at] - lo[at]) / (2 * h), (hi[at + 1] - lo[at + 1]) / (2 * h), (hi[at + 2] - lo[at + 2]) / (2 * h)};
}

double magnitude(const V3& a)
{
    return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
}

// Which vectors a case checks against differences.
enum Check : unsigned { kPu = 1, kPv = 2, kPuu = 4, kPvv = 8, kPuv = 16, kFirst = kPu | kPv, kAll = 31 };

// The blob is kept as a function, so each test builds its own. A case that leaves out checks
// compares all five derivatives.
struct DerivativeCase {
    std::string name;
    std::function<Words()> blob;
    double u, v;
    unsigned checks = kAll;
};

void PrintTo(const DerivativeCase& c, std::ostream* os)
{
    *os << c.name;
}

class OwnDifferences : public testing::TestWithParam<DerivativeCase> {};

// First derivatives are checked against differences of points, and second ones against differences
// of the returned first ones; Puv is the change of Pu along v. The normal is compared with the
// cross product of the returned Pu and Pv.
TEST_P(OwnDifferences, DerivativesAreThoseOfThePoints)
{
    const DerivativeCase& c = GetParam();
    const Words blob = c.blob();
    // The step has to keep u - h to u + h, and the same for v, inside the range and inside one
    // span, because a clamp or a knot would spoil the difference. The cases use parameters well
    // inside for this reason.
    const double h = 1e-5;
    const Eval e = evalAt(blob, c.u, c.v);
    ASSERT_EQ(e.status, 0);
    const Eval uHi = evalAt(blob, c.u + h, c.v), uLo = evalAt(blob, c.u - h, c.v);
    const Eval vHi = evalAt(blob, c.u, c.v + h), vLo = evalAt(blob, c.u, c.v - h);
    auto near = [](const V3& actual, const V3& expected, const char* what) {
        // The allowance is absolute for short vectors and relative for long ones: an expected
        // length of 3 allows 8e-5.
        EXPECT_V3_NEAR(actual, expected, 2e-5 * (1 + magnitude(expected))) << what;
    };
    if (c.checks & kPu) near(at(e.r, kSrfPu), difference(uHi.r, uLo.r, kSrfP, h), "Pu");
    if (c.checks & kPv) near(at(e.r, kSrfPv), difference(vHi.r, vLo.r, kSrfP, h), "Pv");
    if (c.checks & kPuu) near(at(e.r, kSrfPuu), difference(uHi.r, uLo.r, kSrfPu, h), "Puu");
    if (c.checks & kPvv) near(at(e.r, kSrfPvv), difference(vHi.r, vLo.r, kSrfPv, h), "Pvv");
    if (c.checks & kPuv) near(at(e.r, kSrfPuv), difference(vHi.r, vLo.r, kSrfPu, h), "Puv");
    near(at(e.r, kSrfN), cross(at(e.r, kSrfPu), at(e.r, kSrfPv)), "N");
}

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores. The interpolating case sits at v = 0.55, between the knots 0.4 and 1.
INSTANTIATE_TEST_SUITE_P(
    Evaluators, OwnDifferences,
    testing::Values(
        DerivativeCase{"TabulatedCylinder", [] { return tabCyl({0.3, -0.2, 2}, involute()); }, 0.4, 0.6},
        DerivativeCase{"Extruded", [] { return extruded(1.6f, 0.7f); }, 0.35, 0.55},
        DerivativeCase{"ExtrudedPlain", [] { return extruded(1, 0); }, 0.6, 0.3},
        DerivativeCase{"SweepNormal", [] { return sweepNormal(0.4f, 1.1f); }, 0.45, 0.6},
        DerivativeCase{"GlideKind1", [] { return glideKind1(); }, 0.3, 0.7},
        DerivativeCase{"GlideKind0Field", [] { return glideKind0(fieldSpline()); }, 0.5, 0.4},
        DerivativeCase{"GlideKind0FixedUp", [] { return glideKind0(involute()); }, 0.5, 0.4},
        DerivativeCase{"GlideTwoRailsUnscaled", [] { return glideTwoRails(2); }, 0.4, 0.6},
        DerivativeCase{"GlideTwoRailsScaled", [] { return glideTwoRails(3); }, 0.7, 0.3},
        DerivativeCase{"CylindricalSpline",
                       [] {
                           return cylSpline(bilinearBlock(1, 0.5f, 0.2f, 0.3f), bilinearBlock(0, 1, 0.5f, 0.2f),
                                            bilinearBlock(0, 0.2f, 1, 0.1f));
                       },
                       0.3, 0.6},
        DerivativeCase{"GeneralizedCoons", [] { return coons(); }, 0.35, 0.65},
        DerivativeCase{"Fillet", [] { return filletSmooth(); }, 0.4, 0.5},
        DerivativeCase{"CurveInterpolating",
                       [] {
                           return curveInterpolating({0, 0.4f, 1}, {{0, 0, 0}, {0, 1, 1}, {0.2, 1.5, 3}}, 0.5f,
                                                     1.5f);
                       },
                       0.3, 0.55},
        // The fence's Puu leaves out the normal's second change, which a
        // cylinder has along its arc.
        DerivativeCase{"FenceKind1", [] { return fence(1, 0.2f, 0.9f); }, 0.4, 0.6},
        DerivativeCase{"FenceKind2", [] { return fence(2, 0.2f, 0.9f); }, 0.4, 0.6, kAll & ~kPuu},
        DerivativeCase{"FenceKind3", [] { return fence(3, 0.2f, 0.9f); }, 0.4, 0.6},
        DerivativeCase{"FenceKind4", [] { return fence(4, 0.2f, 0.9f); }, 0.4, 0.6, kAll & ~kPuu},
        DerivativeCase{"FenceKind5", [] { return fence(5, 0.2f, 0.9f); }, 0.4, 0.6, kAll & ~kPuu}),
    [](const testing::TestParamInfo<DerivativeCase>& info) { return info.param.name; });

// ---- Swept surfaces ----

TEST(TabulatedCylinder, StandsAlongItsDirection)
{
    // The plane's u range is 0 to 2, so u = 0.5 gives x = 1, and v = 0.25 gives z = 0.25 * 2. The
    // normal is (2, 0, 0) x (0, 0, 2) = (0, -4, 0), hence the negative y.
    const Eval e = evalAt(tabCyl({0, 0, 2}, planeIsoLine(0)), 0.5, 0.25);
    ASSERT_EQ(e.status, 0);
    EXPECT_V3_NEAR(at(e.r, kSrfP), (V3{1, 0, 0.5}), 1e-12);
    EXPECT_V3_NEAR(at(e.r, kSrfPv), (V3{0, 0, 2}), 0);
    const V3 n = at(e.r, kSrfN);
    EXPECT_LT(n[1], 0);
    EXPECT_NEAR(n[0], 0, 1e-15);
    EXPECT_NEAR(n[2], 0, 1e-15);
}

// With D parallel to the curve, Pu x Pv is zero. The evaluator reports it when called directly
// with its own tolerance, and the dispatcher passes the same status on.
TEST(TabulatedCylinder, DirectionAlongTheCurveIsDegenerate)
{
    double r[kSurfaceEvalDoubles];
    int32_t st = 0;
    const Words b = tabCyl({1, 0, 0}, planeIsoLine(0));
    SgmEvalTabCylDbl(SgmBlockTypeData(b.data()), 0.5, 0.5, 1, 1e-10f, r, &st);
    EXPECT_EQ(st, 2);
    EXPECT_EQ(evalAt(b, 0.5, 0.5).status, 2);
}

TEST(TabulatedCylinder, CurveFailureIsPassedOn)
{
    Words b = tabCyl({0, 0, 1}, planeIsoLine(0));
    // The curve follows the 27 header words and the three words of D.
    b[27 + 3] = 999; // the curve's type code
    EXPECT_EQ(evalAt(b, 0.5, 0.5).status, 1);
}

TEST(ExtrudedSurface, WithoutScaleOrTwistIsAPlainExtrusion)
{
    const V3 D{0.2, 0.1, 3};
    const Words b = extruded(1, 0, D);
    for (const double u : {0.0, 0.4, 1.0}) {
        for (const double v : {0.0, 0.5, 1.0}) {
            double k[kCurveEvalDoubles];
            int32_t st = 0;
            const Words profile = arc(0.5f, 2, 0.3f, 1, 0.2f, 2.5f);
            SgmEvalCurveD(profile.data(), u, 0, k, &st);
            const Eval e = evalAt(b, u, v, 0);
            // The blob holds D as floats. 0.2 as a float is off by about 3e-9, far more than the
            // 1e-12 allowed, so the expected value is rounded the same way; 3 is exact.
            EXPECT_V3_NEAR(at(e.r, kSrfP), (V3{k[0] + v * double(float(D[0])), k[1] + v * double(float(D[1])),
                                              k[2] + v * D[2]}),
                           1e-12);
        }
    }
}

TEST(ExtrudedSurface, TwistTurnsTheProfileAboutTheAxis)
{
    // Axis z through (0.1, -0.2); at v = 1 the profile is turned by e and scaled by s.
    const Words b = surfaceBlob(1026, cat({floats({0.1f, -0.2f, 0, 0, 0, 3, 2, float(kPi / 2)}),
                                           line({1.1f, -0.2f, 0}, {1.1f, -0.2f, 1})}));
    // The profile point (1.1, -0.2, 0.5) lies one unit from the axis along x. Scaled by 2 and
    // turned by 90 degrees the offset becomes (0, 2), and the axis adds 3 to z, which gives (0.1,
    // 1.8, 3.5).
    const Eval e = evalAt(b, 0.5, 1, 0);
    EXPECT_V3_NEAR(at(e.r, kSrfP), (V3{0.1, -0.2 + 2, 3.5}), 1e-6);
}

// A zero direction gives no axis to turn about, and the call fails even with no twist asked for.
TEST(ExtrudedSurface, ZeroAxisFails)
{
    EXPECT_EQ(evalAt(extruded(1, 0, {0, 0, 0}), 0.5, 0.5).status, 1);
}

TEST(SweepNormalSurface, OffsetGrowsAlongTheUnitField)
{
    // h = 1 everywhere: P = K + v w.
    const Words b = sweepNormal(1, 1);
    // There is room for two curve results: the point curve's comes first, and the field's starts
    // at kCurveEvalDoubles.
    double c[2 * kCurveEvalDoubles] = {};
    int32_t st = 0;
    const Words spline = fieldSpline();
    SgmEvalCurveD(spline.data(), 0.3, 10, c, &st);
    ASSERT_EQ(st, 0);
    V3 w = at(c, kCurveEvalDoubles);
    const double len = magnitude(w);
    const Eval e = evalAt(b, 0.3, 0.5, 1);
    for (int x = 0; x < 3; ++x) {
        EXPECT_NEAR(e.r[kSrfP + x], c[x] + 0.5 * w[x] / len, 1e-12);
        EXPECT_NEAR(e.r[kSrfPv + x], w[x] / len, 1e-12);
    }
}

// The involute has one component only, so there is no field to offset along.
TEST(SweepNormalSurface, CurveWithoutFieldFails)
{
    EXPECT_EQ(evalAt(surfaceBlob(1028, cat({floats({0, 1}), involute()})), 0.5, 0.5).status, 1);
}

TEST(GlideSurface, PathWithoutFieldUsesTheFixedUpVector)
{
    // Profile (0, u, 0) in the identity frame at the origin; path along x.
    const Words b = surfaceBlob(1027, cat({ints({0}), floats({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1}),
                                           line({0, 0, 0}, {0, 1, 0}), line({0, 0, 0}, {2, 0, 0})}));
    // The side vector is W x T = (0, 0.2468975, -0.9876543), scaled to unit length. The point is
    // then about (1, 0.182, -0.728). W has to match the evaluator's fixed up vector to the
    // precision checked below.
    const V3 W{0.1234567, 0.9876543, 0.2468975};
    const V3 T{1, 0, 0};
    V3 B = cross(W, T);
    const double len = magnitude(B);
    for (double& x : B) {
        x /= len;
    }
    const double u = 0.75, v = 0.5;
    const Eval e = evalAt(b, u, v, 0);
    ASSERT_EQ(e.status, 0);
    EXPECT_V3_NEAR(at(e.r, kSrfP), (V3{2 * v + u * B[0], u * B[1], u * B[2]}), 1e-7);
}

// A path whose ends coincide has no tangent, so the profile cannot be turned to it.
TEST(GlideSurface, StandingPathFails)
{
    const Words b = surfaceBlob(1027, cat({ints({0}), kIdentityFrame, floats({1}), line({0, 0, 0}, {0, 1, 0}),
                                           line({1, 1, 1}, {1, 1, 1})}));
    EXPECT_EQ(evalAt(b, 0.5, 0.5).status, 1);
    // An up vector along the path leaves no side vector.
    const Words along = twoComponentSpline({0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(evalAt(glideKind0(along), 0.5, 0.5).status, 1);
    // The same frame and profile with a usable field succeed, so the failure above comes from the
    // path alone.
    EXPECT_EQ(evalAt(glideKind0(fieldSpline()), 0.5, 0.5).status, 0);
}

TEST(GeneralizedCoonsSurface, BoundaryCurveFailureIsPassedOn)
{
    Words b = coons();
    b[27 + 96] = 4242; // C1's type code
    EXPECT_EQ(evalAt(b, 0.5, 0.5).status, 1);
}

TEST(GlideSurface, KindOneCarriesTheScaledProfile)
{
    const Words b = glideKind1();
    const Eval e = evalAt(b, 0.3, 1, 0);
    double k[kCurveEvalDoubles], q[kCurveEvalDoubles];
    int32_t st = 0;
    const Words profile = arc(0.3f, 1, 0, 0.8f, 0.1f, 2), path = involute();
    SgmEvalCurveD(profile.data(), 0.3, 0, k, &st);
    SgmEvalCurveD(path.data(), 1, 0, q, &st);
    // These repeat the base point and the scale of glideKind1 and must change together with it.
    const double A[3] = {0.5, 0.2, 0}, s = 1.4;
    for (int x = 0; x < 3; ++x) {
        EXPECT_NEAR(e.r[x], (k[x] - double(float(A[x]))) * double(float(s)) + q[x], 1e-6);
    }
}

TEST(GlideSurface, TwoRailsScaleWithTheirDistance)
{
    // Rails one unit apart along x, then two: kind 3 with L = 1 doubles the profile.
    auto blob = [](int32_t kind) {
        const Words railA = line({0, 0, 0}, {0, 0, 1}), railB = line({1, 0, 0}, {2, 0, 1});
        const Words profile = line({0, 0, 0}, {1, 0, 0});
        const int32_t second = 1 + static_cast<int32_t>(railA.size());
        const int32_t third = second + static_cast<int32_t>(railB.size());
        return surfaceBlob(1027, cat({ints({kind, second, third}), floats({1}),
                                      floats({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}), railA, railB, profile}));
    };
    // At v = 1 the rails are 2 apart and rail A is at (0, 0, 1). Kind 2 sets the profile's end
    // there unscaled, giving x = 1; kind 3 multiplies by 2 / L = 2. At v = 0 the distance equals
    // L, so kind 3 leaves the profile as it is.
    EXPECT_V3_NEAR(at(evalAt(blob(2), 1, 1, 0).r, kSrfP), (V3{1, 0, 1}), 1e-12);
    EXPECT_V3_NEAR(at(evalAt(blob(3), 1, 1, 0).r, kSrfP), (V3{2, 0, 1}), 1e-12);
    EXPECT_V3_NEAR(at(evalAt(blob(3), 0.5, 0, 0).r, kSrfP), (V3{0.5, 0, 0}), 1e-12);
}

TEST(CylindricalSplineSurface, AxisPointIsDegenerateWithoutSecondDerivatives)
{
    // rho = s, theta = t, z = s: the axis lies at s = 0.
    const Words b = cylSpline(bilinearBlock(0, 1, 0, 0), bilinearBlock(0, 0, 1, 0), bilinearBlock(0, 1, 0, 0));
    double r[kSurfaceEvalDoubles];
    std::fill(r, r + kSurfaceEvalDoubles, 99.0);
    int32_t st = 0;
    // On the axis the radius is 0, so Pv and the normal vanish, while Pu = (cos 0.5, sin 0.5, 1)
    // is still regular. Request 3 asks for the second derivatives too, yet their slots must keep
    // the marker.
    SgmEvalCylSplineDbl(SgmBlockTypeData(b.data()), 0, 0.5, 3, 1e-10f, r, &st);
    EXPECT_EQ(st, 2);
    EXPECT_V3_NEAR(at(r, kSrfPu), (V3{std::cos(0.5), std::sin(0.5), 1}), 1e-6);
    EXPECT_EQ(r[kSrfPuu], 99.0);
    EXPECT_EQ(r[kSrfPuv], 99.0);
    // Away from the axis: (rho cos theta, rho sin theta, z).
    SgmEvalCylSplineDbl(SgmBlockTypeData(b.data()), 0.5, 0.5, 0, 1e-10f, r, &st);
    EXPECT_EQ(st, 0);
    EXPECT_V3_NEAR(at(r, kSrfP), (V3{0.5 * std::cos(0.5), 0.5 * std::sin(0.5), 0.5}), 1e-6);
}

// ---- Grid form ----

// A fake coefficient source: patch n is x = s + n, y = t, z = s t, each
// call counted.
int32_t gCoefCalls = 0;
// Any value but 0 makes the fake source refuse, as for a patch that cannot be computed.
int32_t gCoefFail = 0;
// Each coordinate has 16 coefficients, with s^i t^j at 4 j + i. Patch numbers start at 1 and show
// up in x, so the point tells which patch was used: patch 2 at s = 0.5, t = 0.25 gives (2.5, 0.25,
// 0.125).
int32_t fakePatchCoef(int32_t power, const int32_t*, int32_t n, double* c)
{
    ++gCoefCalls;
    // Coefficients are supplied only when the power form is asked for.
    if (gCoefFail != 0 || power == 0) {
        return 1;
    }
    std::fill(c, c + 48, 0.0);
    c[0] = n;     // x: constant
    c[1] = 1;     // x: s
    c[16 + 4] = 1; // y: t
    c[32 + 5] = 1; // z: s t
    return 0;
}

// The coefficient source is a setting for the whole process. It is put back after each test, since
// tests that run later would otherwise evaluate with the fake one.
class GridForm : public testing::Test {
protected:
    void SetUp() override
    {
        SgmPatchSurfaceServicesGet().patchCoef = fakePatchCoef;
        gCoefCalls = 0;
        gCoefFail = 0;
    }
    void TearDown() override { SgmPatchSurfaceServicesReset(); }

    static Words grid(std::initializer_list<float> uKnots, std::initializer_list<float> vKnots)
    {
        Words tail = ints({5, static_cast<int32_t>(uKnots.size()), static_cast<int32_t>(vKnots.size())});
        // The first of the three zero words after the knots is the number of the cached patch, and
        // 0 means none. 96 words have room for the patch's 48 doubles.
        tail = cat({tail, floats(uKnots), floats(vKnots), ints({0, 0, 0}), Words(96 + 4, 0)});
        return surfaceBlob(1003, tail);
    }
    static int32_t cachedIndex(const Words& blob)
    {
        const int32_t* tail = SgmBlockTypeData(blob.data());
        // With 3 and 2 knots the index is word 3 + 3 + 2 = 8 of the tail.
        return tail[tail[1] + tail[2] + 3];
    }
    // The blob is taken by non-const reference because the evaluator writes the patch it has
    // computed into the blob's own words.
    static Eval evalOwn(Words& blob, double u, double v, int32_t request = 3)
    {
        Eval e;
        SgmEvalBicubicGridDbl(blob.data(), u, v, request, 0, e.r, &e.status);
        return e;
    }
};

// A value on an inner knot belongs to the span before it, and values outside extend the end span
// instead of being clamped: u = 1.2 gives patch 2 with s = (1.2 - 0.5) / 0.5 = 1.4. The spans are
// 0.5 and 1 long, so u derivatives are doubled: Pu = (1, 0, 0.25) / 0.5.
TEST_F(GridForm, KnotSpansAndLocalParameters)
{
    Words b = grid({0, 0.5f, 1}, {0, 1});
    struct Case {
        double u;
        int32_t patch;
        double s;
    };
    for (const Case c : {Case{0.5, 1, 1}, Case{0.75, 2, 0.5}, Case{1.2, 2, 1.4}, Case{-0.1, 1, -0.2}}) {
        const Eval e = evalOwn(b, c.u, 0.25);
        ASSERT_EQ(e.status, 0) << c.u;
        EXPECT_EQ(cachedIndex(b), c.patch) << c.u;
        EXPECT_NEAR(e.r[kSrfP], c.patch + c.s, 1e-12) << c.u;
        EXPECT_NEAR(e.r[kSrfP + 2], c.s * 0.25, 1e-12) << c.u;
        EXPECT_V3_NEAR(at(e.r, kSrfPu), (V3{2, 0, 0.5}), 1e-12);
        EXPECT_V3_NEAR(at(e.r, kSrfPuv), (V3{0, 0, 2}), 1e-12);
    }
}

// Patches are numbered along u first. Two to a row makes the second patch of the second row 2 + 2
// = 4.
TEST_F(GridForm, SecondRowOfPatchesFollowsTheFirst)
{
    Words b = grid({0, 0.5f, 1}, {0, 0.5f, 1});
    evalOwn(b, 0.75, 0.75);
    EXPECT_EQ(cachedIndex(b), 4);
}

// The slope of 1 in s comes back as 1e12, so an empty span counts as 1e-12 long and there is no
// division by zero.
TEST_F(GridForm, CoincidentKnotsGiveATinySpan)
{
    Words b = grid({0, 0, 1}, {0, 1});
    const Eval e = evalOwn(b, 0, 0.5, 1);
    ASSERT_EQ(e.status, 0);
    EXPECT_NEAR(e.r[kSrfPu], 1e12, 1);
}

// The blob remembers one patch. The first two points share patch 1 and need one call; moving to
// patch 2 and back needs two more, because the return has to compute patch 1 again.
TEST_F(GridForm, CoefficientsAreComputedOncePerPatch)
{
    Words b = grid({0, 0.5f, 1}, {0, 1});
    evalOwn(b, 0.1, 0.5);
    evalOwn(b, 0.3, 0.7);
    EXPECT_EQ(gCoefCalls, 1);
    evalOwn(b, 0.8, 0.7);
    EXPECT_EQ(cachedIndex(b), 2);
    evalOwn(b, 0.2, 0.7);
    EXPECT_EQ(cachedIndex(b), 1);
    EXPECT_EQ(gCoefCalls, 3);
}

TEST_F(GridForm, StoredBlobKeepsItsCache)
{
    Words b = grid({0, 0.5f, 1}, {0, 1});
    const Words before = b;
    {
        // While this mark is set the evaluator must not write to the blob. Two points in the same
        // patch then cost two coefficient calls, and the words stay as they were.
        const SgmStoredBlobScope stored(true);
        EXPECT_EQ(evalOwn(b, 0.8, 0.5).status, 0);
        evalOwn(b, 0.9, 0.5);
    }
    EXPECT_EQ(b, before);
    EXPECT_EQ(gCoefCalls, 2);
}

// The cached number and its coefficients belong together. After a failure for patch 2 the number
// must still be 1, or the next point in patch 2 would use patch 1's coefficients.
TEST_F(GridForm, FailedCoefficientsLeaveTheCacheAlone)
{
    Words b = grid({0, 0.5f, 1}, {0, 1});
    evalOwn(b, 0.2, 0.5);
    gCoefFail = 1;
    EXPECT_EQ(evalOwn(b, 0.8, 0.5).status, 1);
    EXPECT_EQ(cachedIndex(b), 1);
}

// The dispatcher knows the grid form by its first type-data word, whatever
// the knot counts after it (three here, not the form code 5).
TEST_F(GridForm, DispatcherSendsTheGridFormToItsOwnEvaluator)
{
    Words b = grid({0, 0.5f, 1}, {0, 0.5f, 1});
    const Eval e = evalAt(b, 0.75, 0.25);
    ASSERT_EQ(e.status, 0);
    // evalAt takes a const reference, yet the cache in the blob is updated, so b itself must not
    // be const.
    EXPECT_EQ(cachedIndex(b), 2);
    const Eval own = evalOwn(b, 0.75, 0.25);
    EXPECT_V3_NEAR(at(e.r, kSrfP), at(own.r, kSrfP), 1e-12);
}

// The three refusals are a different form word, a different type in the header, and a single u
// knot, which leaves no span. Each comes before any coefficients are asked for.
TEST_F(GridForm, OtherFormsAndTypesFail)
{
    Words b = grid({0, 1}, {0, 1});
    b[27] = 4;
    EXPECT_EQ(evalOwn(b, 0.5, 0.5).status, 1);
    Words c = grid({0, 1}, {0, 1});
    c[0] = 1001;
    EXPECT_EQ(evalOwn(c, 0.5, 0.5).status, 1);
    Words d = grid({0}, {0, 1});
    EXPECT_EQ(evalOwn(d, 0.5, 0.5).status, 1);
    EXPECT_EQ(gCoefCalls, 0);
}

TEST_F(GridForm, DegenerateEdgeStepsTowardsTheMiddle)
{
    // x = s^2, y = t: Pu vanishes along s = 0, but not 1e-4 inside.
    SgmPatchSurfaceServicesGet().patchCoef = [](int32_t, const int32_t*, int32_t, double* c) {
        std::fill(c, c + 48, 0.0);
        c[2] = 1;
        c[16 + 4] = 1;
        return 0;
    };
    Words b = grid({0, 1}, {0, 1});
    // The point is the one asked for, while the derivatives come from s = 1e-4, where the slope of
    // s squared is 2e-4.
    const Eval e = evalOwn(b, 0, 0.5);
    ASSERT_EQ(e.status, 0);
    EXPECT_V3_NEAR(at(e.r, kSrfP), (V3{0, 0.5, 0}), 0);
    EXPECT_NEAR(e.r[kSrfPu], 2e-4, 1e-15) << "the derivatives are those at the moved parameters";
    // Nothing moves a surface that is degenerate everywhere.
    SgmPatchSurfaceServicesGet().patchCoef = [](int32_t, const int32_t*, int32_t, double* c) {
        std::fill(c, c + 48, 0.0);
        c[1] = 1;
        c[16 + 1] = 1;
        return 0;
    };
    // A fresh grid is needed: b already holds patch 1, so the new source would not be asked. With
    // x = y = s nothing depends on t, and Pv is zero everywhere.
    Words flat = grid({0, 1}, {0, 1});
    EXPECT_EQ(evalOwn(flat, 0.3, 0.5).status, 2);
}

// ---- Blends ----

TEST(FilletSurface, RailOnTheSpineTakesTheLimitingNormal)
{
    // The rail starts on the spine, so the radius equals v and Pu vanishes at v = 0. Pu grows from
    // there as v times Puv, which makes Puv x Pv the limiting direction of the normal.
    const Words b = fillet(line({0, 0, 0}, {0, 0, 2}), line({0, 0, 0}, {1, 0, 2}), line({0, 0, 1}, {0, 0, 1}));
    const Eval e = evalAt(b, 0.6, 0);
    ASSERT_EQ(e.status, 0);
    const V3 n = at(e.r, kSrfN);
    EXPECT_V3_NEAR(n, cross(at(e.r, kSrfPuv), at(e.r, kSrfPv)), 1e-12);
    // The normal just inside points the same way.
    const Eval in = evalAt(b, 0.6, 1e-3);
    const V3 m = at(in.r, kSrfN);
    const double cosine = (n[0] * m[0] + n[1] * m[1] + n[2] * m[2]) / (magnitude(n) * magnitude(m));
    EXPECT_NEAR(cosine, 1, 1e-6);
}

// The rail crosses the spine at v = 0.5, where x passes from -1 to 1. Unlike the same event at an
// edge, this stays degenerate.
TEST(FilletSurface, RadiusVanishingInsideIsDegenerate)
{
    const Words b = fillet(line({0, 0, 0}, {0, 0, 2}), line({-1, 0, 0}, {1, 0, 2}), line({0, 0, 1}, {0, 0, 1}));
    double r[kSurfaceEvalDoubles];
    int32_t st = 0;
    SgmEvalFilletDbl(SgmBlockTypeData(b.data()), 0.6, 0.5, 1, 1e-10f, r, &st);
    EXPECT_EQ(st, 2);
}

TEST(FilletSurface, CurveFailureIsStatusOne)
{
    Words b = filletSmooth();
    b[27] = 4242; // the spine's type code
    EXPECT_EQ(evalAt(b, 0.5, 0.5).status, 1);
}

// A direct call takes u as the angle in radians. At v = 0.5 the spine is at (0, 0, 1), and the
// unit offset along x turned by 90 degrees about z gives (0, 1, 1).
TEST(FilletSurface, ArcOfTheRadiusAboutTheAxis)
{
    const Words b = fillet(line({0, 0, 0}, {0, 0, 2}), line({1, 0, 0}, {1, 0, 2}), line({0, 0, 1}, {0, 0, 1}));
    double r[kSurfaceEvalDoubles];
    int32_t st = 0;
    SgmEvalFilletDbl(SgmBlockTypeData(b.data()), kPi / 2, 0.5, 0, 1e-10f, r, &st);
    EXPECT_EQ(st, 0);
    EXPECT_V3_NEAR(at(r, kSrfP), (V3{0, 1, 1}), 1e-12);
}

TEST(CurveInterpolatingSurface, PassesThroughItsCurves)
{
    const Words b = curveInterpolating({0, 0.4f, 1}, {{0, 0, 0}, {0, 1, 1}, {0.2, 1.5, 3}}, 1, 1);
    // The stored knot is the float 0.4, so its exact value is passed on. The middle curve starts
    // at (0, 1, 1), and half of (1, 0.5, 0.2) added to it gives (0.5, 1.25, 1.1).
    const Eval e = evalAt(b, 0.5, double(0.4f), 0);
    ASSERT_EQ(e.status, 0);
    EXPECT_V3_NEAR(at(e.r, kSrfP), (V3{0.5, 1.25, 1.1}), 1e-6);
}

// Checks both sides of the limit: 101 curves are refused before anything is written, and after one
// is dropped the remaining 100 evaluate normally.
TEST(CurveInterpolatingSurface, MoreThanAHundredCurvesIsMinusOne)
{
    std::vector<float> vs;
    std::vector<V3> offsets;
    for (int i = 0; i < 101; ++i) {
        vs.push_back(float(i) / 100);
        offsets.push_back({0, 0, double(i)});
    }
    double r[kSurfaceEvalDoubles];
    std::fill(r, r + kSurfaceEvalDoubles, 99.0);
    int32_t st = 0;
    const Words b = curveInterpolating(vs, offsets, 1, 1);
    SgmEvalCurveInterpolatingDbl(SgmBlockTypeData(b.data()), 0.5, 0.5, 1, 1e-10f, r, &st);
    EXPECT_EQ(st, -1);
    EXPECT_EQ(r[0], 99.0);
    vs.pop_back();
    offsets.pop_back();
    EXPECT_EQ(evalAt(curveInterpolating(vs, offsets, 1, 1), 0.5, 0.5).status, 0);
}

// A single curve gives no interval in v to interpolate over.
TEST(CurveInterpolatingSurface, OneCurveFails)
{
    EXPECT_EQ(evalAt(curveInterpolating({0}, {{0, 0, 0}}, 1, 1), 0.5, 0.5).status, 1);
}

TEST(CurveInterpolatingSurface, ShortPvAtAnEdgeTakesTheLimitingNormal)
{
    // |N| is well above the tolerance, but Pv is below the geometric limit.
    double r[kSurfaceEvalDoubles] = {};
    r[kSrfPu] = 1;
    r[kSrfPv + 1] = 1e-3;
    r[kSrfN + 2] = 1e-3;
    r[kSrfPuv + 1] = 1;
    double plain[kSurfaceEvalDoubles];
    std::copy(r, r + kSurfaceEvalDoubles, plain);
    int32_t st = 0;
    // The common repair looks at the normal only and leaves this one alone. The second call also
    // gets the limit 2.5e-5; the squared length of Pv, 1e-6, is below it, although the length 1e-3
    // is not.
    sgmRepairNormal(SgmNormalRepairForm::A, plain, 0, 0.5, 1e-10f, &st);
    EXPECT_V3_NEAR(at(plain, kSrfN), (V3{0, 0, 1e-3}), 0);
    sgmRepairNormalPvLimit(r, 0, 0.5, 1e-10f, 2.5e-5, &st);
    EXPECT_EQ(st, 0);
    // The replacement is Pu x Puv = (0, 0, 1) times 1e-4.
    EXPECT_V3_NEAR(at(r, kSrfN), (V3{0, 0, 1e-4}), 1e-18);
}

TEST(FenceSurface, StandsOnTheEdgeAlongTheNormal)
{
    // Kind 2 runs along the edge v' = 1 (the top of the cylinder).
    const Eval e = evalAt(fence(2, 0, 1), 0.5, 0);
    ASSERT_EQ(e.status, 0);
    const double c = std::cos(kPi / 4), s = std::sin(kPi / 4);
    EXPECT_V3_NEAR(at(e.r, kSrfP), (V3{c, s, 2}), 1e-6);
    const Eval base = evalAt(quarterCylinder(), 0.5, 1);
    // The fence rises from height 0 to 1 along the unit normal, so Pv must be the cylinder's
    // normal at the same place on the edge, scaled to length 1.
    V3 n = at(base.r, kSrfN);
    const double len = magnitude(n);
    for (double& x : n) {
        x /= len;
    }
    EXPECT_V3_NEAR(at(e.r, kSrfPv), n, 1e-12);
    EXPECT_NEAR(magnitude(at(e.r, kSrfPv)), 1, 1e-12);
}

// 6 and 0 lie just outside the kinds 1 to 5 used above.
TEST(FenceSurface, UnknownKindFails)
{
    EXPECT_EQ(evalAt(fence(6, 0, 1), 0.5, 0.5).status, 1);
    EXPECT_EQ(evalAt(fence(0, 0, 1), 0.5, 0.5).status, 1);
}

// Each order adds a row of four: the weights of the two end values, then of the two end slopes. At
// 0.25 the first is 1 - 3/16 + 2/64 = 0.84375. A count of 1 writes one row and leaves the fifth
// slot alone; a count of 5 goes up to the fourth derivative, which is zero for cubics.
TEST(HermiteBasis, RowsPerOrder)
{
    double out[20];
    std::fill(out, out + 20, 7.0);
    SgmHermiteBasisDbl(0.25, 1, out);
    EXPECT_NEAR(out[0], 0.84375, 1e-15);
    EXPECT_NEAR(out[1], 0.15625, 1e-15);
    EXPECT_NEAR(out[2], 0.140625, 1e-15);
    EXPECT_NEAR(out[3], -0.046875, 1e-15);
    EXPECT_EQ(out[4], 7.0);
    SgmHermiteBasisDbl(0, 5, out);
    const double expected[20] = {1, 0, 0, 0, 0, 0, 1, 0, -6, 6, -4, -2, 12, -12, 6, 6, 0, 0, 0, 0};
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(out[i], expected[i]) << i;
    }
}

} // namespace
