/*
 * Checks what the evaluator returns for single surfaces, against central differences, geometry
 * worked by hand or a second evaluation. Builder functions assemble each definition as Words,
 * nesting whole curve definitions in it; a Surface is made from those words, and Eval takes a
 * request mask with u and v. In the mask 1 and 2 ask for Pu and Pv, 4 for the unit normal, 8 to 32
 * for second derivatives, 64 to 512 for third ones and 1024 for the raw normal. A slot that still
 * holds kUntouched was not written, and several tests rely on that.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "sgm/ugeval/native_surface_fixture.h"

using namespace ugtest;

namespace {



// Line origin + t dir revolved about the axis through point with direction axis.
Words RevolvedLine(int32_t form, V3 origin, V3 dir, V3 point = {0, 0, 0}, V3 axis = {0, 0, 1},
                   int32_t reversed = 0)
{
    Words w = SurfaceHeader(2, 17, form, reversed);
    Append(w, origin);
    Append(w, dir);
    Append(w, point);
    Append(w, axis);
    Append(w, {0.0, 0.0});
    return Sized(w);
}


// Embeds a whole curve definition behind the fixed words. The role, stored as a double, picks the
// parameter that runs along the curve: 1 gives u, 0 gives v, and the other one turns about the
// axis.
Words Revolution(int32_t form, int32_t role, const Words& curve, V3 point = {0, 0, 0},
                 V3 axis = {0, 0, 1})
{
    Words w = SurfaceHeader(2, 19, form);
    Append(w, point);
    Append(w, axis);
    Append(w, {0.0, 0.0, double(role)});
    AppendAll(w, curve);
    return Sized(w);
}

Words Extrusion(int32_t form, const Words& curve, V3 d)
{
    Words w = SurfaceHeader(2, 20, form);
    Append(w, d);
    Append(w, {0.0, 0.0});
    AppendAll(w, curve);
    return Sized(w);
}

Words Ruled21(int32_t form, const Words& c1, const Words& c2)
{
    return SurfaceOf(21, form, 0, {c1, c2});
}

Words Ruled16(int32_t form, const Words& c1, const Words& c2)
{
    return SurfaceOf(16, form, 0, {c1, c2}, {9.0, 1, 2, 3, 4, 5, 6});
}

// The middle curve goes first: the section at each u starts on a at v = 0, meets m at v = 1/2 and
// ends on b at v = 1.
Words ThreeCurve(const Words& m, const Words& a, const Words& b) { return SurfaceOf(23, 1, 0, {m, a, b}); }

// A wavy cubic through three pieces, of parameter range [start, start + length].
Words Wavy(double start, double length, double z, double lift = 0.0)
{
    // The knots are fixed at 0, 1 and 2; words 3 and 4 then narrow the range, so a start of 0.1
    // and a length of 1.8 run from 0.1 to 1.9.
    Words w = HermiteCurve({{0, {0, lift, z}, {1, 0.5, 0.2}},
                            {1, {1, 0.3 + lift, z + 0.1}, {1, -0.4, 0.3}},
                            {2, {2, lift, z}, {1, 0.6, -0.2}}});
    w[3] = start;
    w[4] = length;
    return w;
}

// Replaces the parameter range in a copy of the curve and moves no point of it; this is not a
// geometric offset.
Words OffsetCurve(Words c, double start, double length)
{
    c[3] = start;
    c[4] = length;
    return c;
}

// ---- Derivatives against central differences ----

struct DiffCase {
    std::string name;
    Words definition;
    // Where the derivatives are compared. The Wavy cases keep clear of the inner knot, where
    // Hermite pieces are only bound to agree in point and slope: RevolutionForm1Role0 puts v = 0.8
    // at 0.1 + 0.8 * 1.8 = 1.54, well past knot 1.
    double u, v;
    int32_t highestOrder = 3;  // an offset gives no third derivatives
};

// Names the case in test lists instead of a dump of its bytes.
void PrintTo(const DiffCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<DiffCase> DiffCases()
{
    const Words arcCurve = ArcCurve(0, kPi, {2, 0, 0}, {1, 0, 0.5}, {0, 0.3, 1}, 0.2, 1.5);
    const Words hermite = Wavy(0.1, 1.8, 0.0, 1.5);
    std::vector<DiffCase> cases;
    for (int32_t form : {0, 1}) {
        const std::string f = "Form" + std::to_string(form);
        // This generator is skew to its axis and never meets it, so in spite of the case name
        // there is no apex.
        cases.push_back({"Cone" + f, RevolvedLine(form, {1, 0, 0}, {0.5, 0.2, 1}, {0.1, 0, 0}, {0, 0.6, 0.8}),
                         0.4, 0.9});
        cases.push_back({"Torus" + f, RevolvedArc(form, 0, 2 * kPi, {3, 0, 0}, {1, 0, 0}, {0, 0, 1}), 0.7, 1.3});
        for (int32_t role : {0, 1})
            cases.push_back({"Revolution" + f + "Role" + std::to_string(role),
                             Revolution(form, role, hermite, {0, 0.2, 0}, {0.6, 0, 0.8}), 0.4, 0.8});
        cases.push_back({"RevolutionOfArc" + f, Revolution(form, 1, arcCurve), 0.6, 0.5});
        cases.push_back({"Extrusion" + f, Extrusion(form, hermite, {0.2, 0.1, 2}), 0.45, 0.3});
        cases.push_back({"Ruled21" + f, Ruled21(form, Wavy(0, 2, 0), Wavy(0.5, 1, 1.5, 0.7)), 0.35, 0.6});
        cases.push_back({"Ruled16" + f, Ruled16(form, arcCurve, Wavy(0.5, 1, 1.5, 0.7)), 0.35, 0.6});
    }
    // U x V is (1, -2, 1) while the stored normal is (0, 0, 1), so normals derived from Pu and Pv
    // would not match; the test leaves planes out of that check.
    cases.push_back({"Plane", Plane(2, {1, 2, 3}, {1, 0.5, 0}, {0, 1, 2}, {0, 0, 1}), 0.3, 0.7});
    // Curve a spans 1.5 against 2 for the others, so each needs its own scale in the
    // u-derivatives: u = 0.3 means 0.45 on a and 0.6 on m and b.
    cases.push_back({"ConicSection",
                     ThreeCurve(OffsetCurve(Wavy(0, 2, 0.5, 1.0), 0, 2), OffsetCurve(Wavy(0, 2, 0), 0, 1.5),
                                OffsetCurve(Wavy(0, 2, 1.2, 0.2), 0, 2)),
                     0.3, 0.35});
    const Words torus = RevolvedArc(1, 0, 2 * kPi, {3, 0, 0}, {1, 0, 0}, {0, 0, 1});
    cases.push_back({"Bspline", BsplineSurface(WavyBspline()), 0.55, 0.45});
    cases.push_back({"CurveNetwork", CurveNetworkSurface(WavyNetwork()), 0.7, 0.6});
    cases.push_back({"OffsetOfTorus", OffsetSurface(0.4, torus), 0.7, 1.3, 2});
    cases.push_back({"OffsetOfBspline", OffsetSurface(-0.3, BsplineSurface(WavyBspline())), 0.55, 0.45, 2});
    return cases;
}

class SurfaceDerivatives : public testing::TestWithParam<DiffCase> {};

// Every requested derivative matches central differences of the point and of
// the lower derivatives; the normals follow from Pu and Pv.
TEST_P(SurfaceDerivatives, MatchCentralDifferences)
{
    const DiffCase& c = GetParam();
    Surface s(c.definition);
    ASSERT_NE(s.record(), nullptr);
    // Central differences err by about h squared, 1e-10, plus rounding of about 1e-16 / h, 1e-11;
    // both lie far below the tolerance of 1e-5.
    const double h = 1e-5;
    const NativeSurfaceResult r = s.Eval(2047, c.u, c.v);
    const NativeSurfaceResult up = s.Eval(2047, c.u + h, c.v), um = s.Eval(2047, c.u - h, c.v);
    const NativeSurfaceResult vp = s.Eval(2047, c.u, c.v + h), vm = s.Eval(2047, c.u, c.v - h);
    auto du = [&](const double* plus, const double* minus) {
        return Vec{(plus[0] - minus[0]) / (2 * h), (plus[1] - minus[1]) / (2 * h), (plus[2] - minus[2]) / (2 * h)};
    };
    struct Check {
        const char* name;
        const double* got;
        const double* plus;
        const double* minus;
    };
    // Each row pairs a derivative with the one an order lower at two neighbours, so a wrong Pu
    // also upsets Puu and Puv. Mixed rows step in v: Puuv is the change of Puu from vm to vp.
    const Check checks[] = {
        {"Pu", r.pu, up.p, um.p},         {"Pv", r.pv, vp.p, vm.p},         {"Puu", r.puu, up.pu, um.pu},
        {"Puv", r.puv, vp.pu, vm.pu},     {"Pvv", r.pvv, vp.pv, vm.pv},     {"Puuu", r.puuu, up.puu, um.puu},
        {"Puuv", r.puuv, vp.puu, vm.puu}, {"Puvv", r.puvv, vp.puv, vm.puv}, {"Pvvv", r.pvvv, vp.pvv, vm.pvv},
    };
    for (const Check& k : checks) {
        const int32_t order = int32_t(std::string(k.name).size()) - 1;  // "Pu" is 1
        if (order > c.highestOrder)
            continue;
        const Vec want = du(k.plus, k.minus);
        ExpectNear(At(k.got), want, 1e-5 * (1.0 + Len(want)), k.name);
    }
    // The plane's normals are stored, not derived.
    if (c.definition[1] != 22) {
        const Vec raw = Cross(At(r.pu), At(r.pv));
        ExpectNear(At(r.raw), raw, 1e-12 * (1 + Len(raw)), "raw normal");
        const double l = Len(raw);
        ExpectNear(At(r.n), {raw[0] / l, raw[1] / l, raw[2] / l}, 1e-12, "unit normal");
    }
}

INSTANTIATE_TEST_SUITE_P(AllTypes, SurfaceDerivatives, testing::ValuesIn(DiffCases()),
                         [](const testing::TestParamInfo<DiffCase>& i) { return i.param.name; });

// ---- Dispatch ----

TEST(SurfaceDispatch, ReversedRecordNegatesOnlyTheNormals)
{
    Surface plain(RevolvedLine(1, {1, 0, 0}, {0.5, 0, 1}));
    Surface reversed(RevolvedLine(1, {1, 0, 0}, {0.5, 0, 1}, {0, 0, 0}, {0, 0, 1}, 1));
    const NativeSurfaceResult a = plain.Eval(7, 0.3, 0.4), b = reversed.Eval(7, 0.3, 0.4);
    ExpectNear(At(b.n), Neg(At(a.n)), 1e-15, "N");
    ExpectNear(At(b.pu), At(a.pu), 0, "Pu");
    ExpectNear(At(b.pv), At(a.pv), 0, "Pv");
    const NativeSurfaceResult c = reversed.Eval(1027, 0.3, 0.4);
    ExpectNear(At(c.raw), Neg(Cross(At(c.pu), At(c.pv))), 1e-15, "raw");
    EXPECT_EQ(c.n[0], kUntouched);
}

TEST(SurfaceDispatch, RevolvedLineFormZeroSwapsTheParameters)
{
    Surface one(RevolvedLine(1, {1, 0, 0}, {0.5, 0.2, 1}, {0, 0, 0}, {0, 0.6, 0.8}));
    Surface zero(RevolvedLine(0, {1, 0, 0}, {0.5, 0.2, 1}, {0, 0, 0}, {0, 0.6, 0.8}));
    // The same point reached with the arguments exchanged. Pu and Pv trade places, and since Pv x
    // Pu = -(Pu x Pv), both normals change sign.
    const NativeSurfaceResult a = one.Eval(1031, 0.7, 0.2), b = zero.Eval(1031, 0.2, 0.7);
    ExpectNear(At(b.p), At(a.p), 1e-15, "P");
    ExpectNear(At(b.pu), At(a.pv), 1e-15, "Pu");
    ExpectNear(At(b.pv), At(a.pu), 1e-15, "Pv");
    ExpectNear(At(b.n), Neg(At(a.n)), 1e-15, "N");
    ExpectNear(At(b.raw), Neg(At(a.raw)), 1e-15, "raw");
}

TEST(SurfaceDispatch, Type21IgnoresTheFormFlag)
{
    Surface one(Ruled21(1, Wavy(0, 2, 0), Wavy(0.5, 1, 1)));
    Surface zero(Ruled21(0, Wavy(0, 2, 0), Wavy(0.5, 1, 1)));
    const NativeSurfaceResult a = one.Eval(2047, 0.3, 0.6), b = zero.Eval(2047, 0.3, 0.6);
    // Reads the result as one run of 36 doubles, twelve vectors starting at p, so the members have
    // to stay contiguous.
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ((&b.p[0])[i], (&a.p[0])[i]) << i;
}

TEST(SurfaceDispatch, RequestZeroWritesThePointOnly)
{
    Surface s(RevolvedArc(1, 0, 2 * kPi, {3, 0, 0}, {1, 0, 0}, {0, 0, 1}));
    const NativeSurfaceResult r = s.Eval(0, 0.5, 0.5);
    EXPECT_NE(r.p[0], kUntouched);
    for (int i = 3; i < 36; ++i)
        EXPECT_EQ((&r.p[0])[i], kUntouched) << i;
}

TEST(SurfaceDispatch, TypeWithoutEvaluatorYieldsNothing)
{
    Surface s(Plane(1, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1));
    // The record is built as a valid plane and only then given a type without an evaluator, so the
    // dispatch is tested and not the building. The type is put back before s is destroyed.
    s.record()->type = 99;
    const NativeSurfaceResult r = s.Eval(2047, 0.5, 0.5);
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ((&r.p[0])[i], kUntouched) << i;
    s.record()->type = 22;
}

// ---- Plane ----

TEST(PlaneSurface, PointsAndStoredNormals)
{
    Surface s(Plane(0, {1, 2, 3}, {2, 0, 0}, {0.5, 1, 0}, {0, 0, 1}));
    ExpectNear(At(s.Eval(0, 0, 0).p), {1, 2, 3}, 0, "origin");
    ExpectNear(At(s.Eval(0, 1, 0).p), {3, 2, 3}, 0, "origin + U");
    ExpectNear(At(s.Eval(0, 0, 1).p), {1.5, 3, 3}, 0, "origin + V");
    ExpectNear(At(s.Eval(0, -1, 2).p), {0, 4, 3}, 0, "outside the unit square");
    // A raw normal taken from U x V would be (0, 0, 2); the zero shows that the stored magnitude
    // is used instead.
    const NativeSurfaceResult r = s.Eval(1028, 0.2, 0.3);
    ExpectNear(At(r.raw), {0, 0, 0}, 0, "raw normal of magnitude 0");
    ExpectNear(At(r.n), {0, 0, 1}, 0, "unit normal");
    const NativeSurfaceResult alone = s.Eval(4, 0.2, 0.3);
    ExpectNear(At(alone.n), {0, 0, 1}, 0, "bit 2 alone");
    EXPECT_EQ(alone.pu[0], kUntouched);
}

// ---- Revolved lines and arcs ----

TEST(RevolvedSurface, ConeApexNormalTurnsAtTheMiddle)
{
    // Apex at u = 0 on the z axis; the generator rises at 45 degrees.
    Surface apexFirst(RevolvedLine(1, {0, 0, 0}, {1, 0, 1}));
    // Pv vanishes at the apex, so Pu x Pv has no direction. The expected normal is the limit from
    // inside the surface: at a small u, (1, 0, 1) x (0, u, 0) = (-u, 0, u).
    const NativeSurfaceResult a = apexFirst.Eval(7, 0.0, 0.0);
    ExpectNear(At(a.pv), {0, 0, 0}, 1e-15, "Pv at the apex");
    const double h = std::sqrt(0.5);
    ExpectNear(At(a.n), {-h, 0, h}, 1e-12, "apex normal, u <= 0.5");
    // The same cone with the apex at u = 1.
    Surface apexLast(RevolvedLine(1, {-1, 0, -1}, {1, 0, 1}));
    // Here the radius term is u - 1, below zero, so the cross product beside the apex is (1 - u,
    // 0, u - 1) and the limit points the other way.
    const NativeSurfaceResult b = apexLast.Eval(7, 1.0, 0.0);
    ExpectNear(At(b.pv), {0, 0, 0}, 1e-15, "Pv at the apex");
    ExpectNear(At(b.n), {h, 0, -h}, 1e-12, "apex normal, u > 0.5");
}

TEST(RevolvedSurface, SpherePolesFlipAtTheArcMiddle)
{
    // A half circle from the south pole to the north pole, in the xz plane.
    Surface s(RevolvedArc(1, -kPi / 2, kPi / 2, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}));
    // This parametrisation faces inward; each pole agrees with the normal beside it.
    ExpectNear(At(s.Eval(7, -kPi / 2, 0.3).n), {0, 0, 1}, 1e-9, "south pole");
    // A millionth of a radian from the pole the true normal tilts by about 1e-6, hence the looser
    // tolerance. Here u is the arc angle itself, not a fraction of the arc.
    ExpectNear(At(s.Eval(7, -kPi / 2 + 1e-6, 0.3).n), {0, 0, 1}, 1e-5, "beside the south pole");
    ExpectNear(At(s.Eval(7, kPi / 2, 0.3).n), {0, 0, -1}, 1e-9, "north pole");
    ExpectNear(At(s.Eval(7, kPi / 2 - 1e-6, 0.3).n), {0, 0, -1}, 1e-5, "beside the north pole");
}

TEST(RevolvedSurface, GeneratorOnTheAxisTakesTheAxis)
{
    // With the whole generator on the axis Pv is zero at every u, so no neighbouring normal can
    // help and the axis direction stands in.
    Surface s(RevolvedLine(1, {0, 0, 0}, {0, 0, 2}, {0, 0, 0}, {0, 0, 1}));
    ExpectNear(At(s.Eval(7, 0.3, 1.0).n), {0, 0, 1}, 0, "N");
}

// ---- Surface of revolution ----

TEST(RevolutionSurface, PolesTakeTheAxisBothWays)
{
    // A half circle meeting the z axis at right angles at both ends.
    const Words arc = ArcCurve(0, kPi, {0, 0, 0}, {0, 0, -1}, {1, 0, 0}, 0.0, kPi);
    for (int32_t role : {1, 0}) {
        Surface s(Revolution(1, role, arc));
        const double sign = role ? 1.0 : -1.0;
        // The curve's range of pi is mapped on 0 to 1, so its ends are at 0 and 1, on u for role 1
        // and on v for role 0.
        const NativeSurfaceResult start = role ? s.Eval(7, 0, 0.4) : s.Eval(7, 0.4, 0);
        const NativeSurfaceResult end = role ? s.Eval(7, 1, 0.4) : s.Eval(7, 0.4, 1);
        ExpectNear(At(start.n), {0, 0, sign}, 1e-9, "start pole, role " + std::to_string(role));
        ExpectNear(At(end.n), {0, 0, -sign}, 1e-9, "end pole, role " + std::to_string(role));
    }
}

// ---- Ruled and extruded ----

TEST(RuledSurface, FromAPointTakesTheConeNormal)
{
    const Words circle = ArcCurve(0, 2 * kPi, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 0, 2 * kPi);
    Surface s(Ruled21(1, PointCurve({0, 0, 0}), circle));
    const NativeSurfaceResult r = s.Eval(7, 0.0, 0.0);
    ExpectNear(At(r.pu), {0, 0, 0}, 1e-15, "Pu at the apex");
    // C2' x (C2 - C1) at the circle's start: (0, 1, 0) x (1, 0, 1).
    const double h = std::sqrt(0.5);
    ExpectNear(At(r.n), {h, 0, -h}, 1e-12, "N");
}

TEST(ExtrudedSurface, MappedMatchesDirectAtTheMappedParameter)
{
    const Words curve = Wavy(0.25, 1.5, 0);
    Surface mapped(Extrusion(1, curve, {0, 0, 3}));
    Surface direct(Extrusion(0, curve, {0, 0, 3}));
    // Form 1 maps u from 0..1 on the curve's range, 0.25 + 0.4 * 1.5 = 0.85, while form 0 takes
    // 0.85 directly. By the chain rule the mapped Pu gains the factor 1.5.
    const NativeSurfaceResult a = mapped.Eval(3, 0.4, 0.5), b = direct.Eval(3, 0.25 + 0.4 * 1.5, 0.5);
    ExpectNear(At(a.p), At(b.p), 1e-14, "P");
    ExpectNear(At(a.pu), {1.5 * b.pu[0], 1.5 * b.pu[1], 1.5 * b.pu[2]}, 1e-14, "Pu");
    ExpectNear(At(a.pv), {0, 0, 3}, 0, "Pv is D as stored");
}

// ---- Conic sections ----

// A piecewise cubic that stays at one point.
Words Fixed(V3 p)
{
    return HermiteCurve({{0, p, {0, 0, 0}}, {1, p, {0, 0, 0}}});
}

TEST(ConicSectionSurface, PassesThroughItsThreeCurves)
{
    const Words m = OffsetCurve(Wavy(0, 2, 0.5, 1.0), 0, 2), a = OffsetCurve(Wavy(0, 2, 0), 0, 2),
                b = OffsetCurve(Wavy(0, 2, 1.2, 0.2), 0, 2);
    Surface s(ThreeCurve(m, a, b));
    // The curves are taken from the built record, so evcrve gets the very ones the surface uses.
    // With ranges of 0 to 2, surface u = 0.35 is curve parameter 0.7.
    NativeCurveRecord* curves[3] = {};
    for (int i = 0; i < 3; ++i)
        curves[i] = static_cast<NativeThreeCurveData*>(s.record()->data)->curves[i];
    const double u = 0.35;
    NativeCurveResult cm{}, ca{}, cb{};
    evcrve(curves[0], 0, 2 * u, &cm);
    evcrve(curves[1], 0, 2 * u, &ca);
    evcrve(curves[2], 0, 2 * u, &cb);
    ExpectNear(At(s.Eval(0, u, 0).p), At(ca.p), 1e-14, "A at v = 0");
    ExpectNear(At(s.Eval(0, u, 1).p), At(cb.p), 1e-14, "B at v = 1");
    ExpectNear(At(s.Eval(0, u, 0.5).p), At(cm.p), 1e-14, "M at v = 1/2");
}

TEST(ConicSectionSurface, QuarterCircleStaysOnTheCircle)
{
    const double h = std::sqrt(0.5);
    Surface s(ThreeCurve(Fixed({h, h, 0}), Fixed({1, 0, 0}), Fixed({0, 1, 0})));
    for (double v : {0.1, 0.25, 0.4, 0.6, 0.8, 0.95}) {
        const NativeSurfaceResult r = s.Eval(0, 0.5, v);
        EXPECT_NEAR(Len(At(r.p)), 1.0, 1e-14) << v;
    }
    // At v = 1/4 the weight shows: W = 1/4 + 3w/4 with w = (1 + cos 45)/2.
    const double w = (1 + h) / 2;
    // At v = 1/4 the quadratic weights of A, M and B, placed at v = 0, 1/2 and 1, are 0.375, 0.75
    // and -0.125. Only M's is multiplied by w, giving W of about 0.890 and x of about 0.930. At v
    // = 1/2 M stands alone and w would cancel.
    const double W = 0.25 + 0.75 * w;
    const NativeSurfaceResult q = s.Eval(0, 0.5, 0.25);
    EXPECT_NEAR(q.p[0], (0.375 + 0.75 * w * h) / W, 1e-14);
    // Fixed curves: every u-derivative is zero.
    const NativeSurfaceResult d = s.Eval(1 + 8 + 16 + 64, 0.5, 0.3);
    ExpectNear(At(d.pu), {0, 0, 0}, 0, "Pu");
    ExpectNear(At(d.puuu), {0, 0, 0}, 0, "Puuu");
}

TEST(ConicSectionSurface, MiddleAtTheChordMidpointIsStraight)
{
    // With M midway on the chord w is 1 and so is W, which leaves a section linear in v: at v =
    // 0.3, x = 0.84 * 1 - 0.12 * 2 = 0.6.
    Surface s(ThreeCurve(Fixed({1, 1, 0}), Fixed({0, 0, 0}), Fixed({2, 2, 0})));
    for (double v : {0.1, 0.3, 0.7})
        ExpectNear(At(s.Eval(0, 0.2, v).p), {2 * v, 2 * v, 0}, 1e-14, "straight section");
}

TEST(ConicSectionSurface, ThirdDerivativeAloneFillsTheLowerOnes)
{
    Surface s(ThreeCurve(OffsetCurve(Wavy(0, 2, 0.5, 1.0), 0, 2), OffsetCurve(Wavy(0, 2, 0), 0, 2),
                         OffsetCurve(Wavy(0, 2, 1.2, 0.2), 0, 2)));
    // The section is a quotient, whose third derivative is built from the lower ones, so 64 alone
    // leaves Pu and Puu filled as well, but not Pv.
    const NativeSurfaceResult all = s.Eval(2047, 0.3, 0.4), r = s.Eval(64, 0.3, 0.4);
    ExpectNear(At(r.puuu), At(all.puuu), 1e-14, "Puuu");
    ExpectNear(At(r.pu), At(all.pu), 1e-14, "Pu");
    ExpectNear(At(r.puu), At(all.puu), 1e-14, "Puu");
    EXPECT_EQ(r.pv[0], kUntouched);
}

} // namespace
