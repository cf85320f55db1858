#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "sgm/ugeval/native_definitions.h"
#include "sgm/ugeval/native_records.h"

using namespace ugtest;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kUntouched = -777.0;

using Vec = std::array<double, 3>;

Vec At(const double* a) { return {a[0], a[1], a[2]}; }
Vec Cross(const Vec& a, const Vec& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
[[maybe_unused]] Vec Neg(const Vec& a) { return {-a[0], -a[1], -a[2]}; }
double Len(const Vec& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

void ExpectNear(const Vec& got, const Vec& want, double tol, const std::string& what)
{
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(got[c], want[c], tol) << what << " component " << c;
}

NativeSurfaceResult Untouched()
{
    NativeSurfaceResult r;
    double* w = r.p;
    for (int i = 0; i < 36; ++i)
        w[i] = kUntouched;
    return r;
}

// One surface definition turned into a record, released at the end.
class Surface {
public:
    explicit Surface(const Words& definition)
    {
        int32_t status = -1;
        c_srf_make(definition.data(), &status, &record_);
        EXPECT_EQ(status, 0);
    }
    ~Surface()
    {
        if (record_)
            evsrff(record_);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    NativeSurfaceResult Eval(int32_t request, double u, double v) const
    {
        NativeSurfaceResult r = Untouched();
        const double uv[2] = {u, v};
        evsrfe(record_, request, uv, &r);
        return r;
    }
    NativeSurfaceRecord* record() const { return record_; }

private:
    NativeSurfaceRecord* record_ = nullptr;
};

Words SurfaceOf(int32_t type, int32_t formFlag, int32_t reversed, std::initializer_list<Words> parts,
                std::initializer_list<double> words = {})
{
    Words w = SurfaceHeader(2, type, formFlag, reversed);
    Append(w, words);
    for (const Words& p : parts)
        AppendAll(w, p);
    return Sized(w);
}

Words Plane(double magnitude, V3 origin, V3 u, V3 v, V3 n, int32_t reversed = 0)
{
    Words w = SurfaceHeader(2, 22, 1, reversed);
    w.push_back(magnitude);
    Append(w, origin);
    Append(w, u);
    Append(w, v);
    Append(w, n);
    return Sized(w);
}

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

Words RevolvedArc(int32_t form, double s0, double s1, V3 centre, V3 x, V3 y, V3 point = {0, 0, 0},
                  V3 axis = {0, 0, 1})
{
    Words w = SurfaceHeader(2, 18, form);
    Append(w, {s0, s1, 0.0});
    Append(w, centre);
    Append(w, x);
    Append(w, y);
    Append(w, point);
    Append(w, axis);
    Append(w, {0.0, 0.0});
    return Sized(w);
}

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

Words ThreeCurve(const Words& m, const Words& a, const Words& b) { return SurfaceOf(23, 1, 0, {m, a, b}); }

// A wavy cubic through three pieces, of parameter range [start, start + length].
Words Wavy(double start, double length, double z, double lift = 0.0)
{
    Words w = HermiteCurve({{0, {0, lift, z}, {1, 0.5, 0.2}},
                            {1, {1, 0.3 + lift, z + 0.1}, {1, -0.4, 0.3}},
                            {2, {2, lift, z}, {1, 0.6, -0.2}}});
    w[3] = start;
    w[4] = length;
    return w;
}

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
    double u, v;
};

std::vector<DiffCase> DiffCases()
{
    const Words arcCurve = ArcCurve(0, kPi, {2, 0, 0}, {1, 0, 0.5}, {0, 0.3, 1}, 0.2, 1.5);
    const Words hermite = Wavy(0.1, 1.8, 0.0, 1.5);
    std::vector<DiffCase> cases;
    for (int32_t form : {0, 1}) {
        const std::string f = "Form" + std::to_string(form);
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
    cases.push_back({"Plane", Plane(2, {1, 2, 3}, {1, 0.5, 0}, {0, 1, 2}, {0, 0, 1}), 0.3, 0.7});
    cases.push_back({"ConicSection",
                     ThreeCurve(OffsetCurve(Wavy(0, 2, 0.5, 1.0), 0, 2), OffsetCurve(Wavy(0, 2, 0), 0, 1.5),
                                OffsetCurve(Wavy(0, 2, 1.2, 0.2), 0, 2)),
                     0.3, 0.35});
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
    const Check checks[] = {
        {"Pu", r.pu, up.p, um.p},         {"Pv", r.pv, vp.p, vm.p},         {"Puu", r.puu, up.pu, um.pu},
        {"Puv", r.puv, vp.pu, vm.pu},     {"Pvv", r.pvv, vp.pv, vm.pv},     {"Puuu", r.puuu, up.puu, um.puu},
        {"Puuv", r.puuv, vp.puu, vm.puu}, {"Puvv", r.puvv, vp.puv, vm.puv}, {"Pvvv", r.pvvv, vp.pvv, vm.pvv},
    };
    for (const Check& k : checks) {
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

} // namespace
