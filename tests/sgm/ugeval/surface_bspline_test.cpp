// The rational B-spline surface: its span search, periodic parameters, span
// cache, collapsed edges, and agreement with Open CASCADE's B-spline surface.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "sgm/ugeval/native_surface_fixture.h"

#ifdef F7_HAVE_OCCT
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>
#endif

using namespace ugtest;

namespace {

// The cast is unchecked and holds because the tests here pass in only surfaces made from
// BsplineSurface definitions. The pointer is borrowed from the record, so it must not be used
// after the Surface has released it.
NativeBsplineSurfaceData* DataOf(const Surface& s)
{
    return static_cast<NativeBsplineSurfaceData*>(s.record()->data);
}

// A biquadratic of 5 x 3 poles whose u knots are 0, 0.5 (twice) and 1: only
// continuous across u = 0.5.
BsplineNet Creased()
{
    // In each direction the pole count is the order plus the number of interior knots: 5 = 3 + 2
    // and 3 = 3 + 0. The poles at i == 2 lie on the crease, and lifting them to z = 1 makes the
    // slopes on its two sides differ.
    BsplineNet n{5, 3, 3, 3, ClampedKnots(3, {0.5, 0.5}), ClampedKnots(3, {}), {}};
    for (int32_t j = 0; j < n.b; ++j)
        for (int32_t i = 0; i < n.a; ++i)
            n.poles.push_back({double(i), double(j), i == 2 ? 1.0 : 0.1 * i * j, 1.0});
    return n;
}

TEST(BsplineSurface, InteriorKnotBelongsToTheSpanOnItsLeft)
{
    Surface s(BsplineSurface(Creased()));
    const NativeSurfaceResult at = s.Eval(3, 0.5, 0.3);
    // Counted from zero in 0, 0, 0, 0.5, 0.5, 1, 1, 1, span 2 runs from the last 0 to the first
    // 0.5; the span on the right would be 4. The check comes before the other evaluations, while a
    // single cache entry has been used.
    EXPECT_EQ(DataOf(s)->cache[0].spanU, 2);
    const NativeSurfaceResult left = s.Eval(3, 0.5 - 1e-9, 0.3), right = s.Eval(3, 0.5 + 1e-9, 0.3);
    ExpectNear(At(at.pu), At(left.pu), 1e-7, "Pu from the left");
    // The jump is large: j averages 0.6 at v = 0.3, so the z slope is 4 * (1 - 0.06) = 3.76 on the
    // left and 4 * (0.18 - 1) = -3.28 on the right. The point itself moves by only a few 1e-9
    // across the knot.
    EXPECT_GT(Len({at.pu[0] - right.pu[0], at.pu[1] - right.pu[1], at.pu[2] - right.pu[2]}), 0.1);
    ExpectNear(At(at.p), At(right.p), 1e-8, "P");
}

TEST(BsplineSurface, PeriodicParametersTakeTheirFractionalPart)
{
    BsplineNet n = WavyBspline();
    n.periodicU = n.periodicV = true;
    Surface s(BsplineSurface(n));
    struct Pair {
        double given, same;
    };
    // The pairs cover a full period, a negative value that wraps up to 0.75 instead of mirroring
    // to 0.25, a value 1e-11 short of 1 that must count as 0, and one beyond two periods.
    for (const Pair p : {Pair{1.0, 0.0}, Pair{-0.25, 0.75}, Pair{0.99999999999, 0.0}, Pair{2.3, 0.3}}) {
        const NativeSurfaceResult a = s.Eval(2047, p.given, 0.4), b = s.Eval(2047, p.same, 0.4);
        const NativeSurfaceResult c = s.Eval(2047, 0.4, p.given), d = s.Eval(2047, 0.4, p.same);
        // Starting at p, the result block is read as one run of 36 doubles, so this relies on its
        // vectors lying back to back. The tolerance absorbs the rounding left by wraps such as 2.3
        // to 0.3.
        for (int32_t i = 0; i < 36; ++i) {
            EXPECT_NEAR((&a.p[0])[i], (&b.p[0])[i], 1e-12) << p.given << " in u, slot " << i;
            EXPECT_NEAR((&c.p[0])[i], (&d.p[0])[i], 1e-12) << p.given << " in v, slot " << i;
        }
    }
}

// The entry just used has age 0 and each evaluation adds one to the others, so the expected ages
// depend on the exact order of the calls. An evaluation placed between them would shift every
// later number.
TEST(BsplineSurface, CacheEntriesFillInTurnAndAgeByUse)
{
    Surface s(BsplineSurface(WavyBspline()));
    const NativeSpanCacheEntry* cache = DataOf(s)->cache;
    auto ages = [&] { return std::array<int32_t, 4>{cache[0].age, cache[1].age, cache[2].age, cache[3].age}; };
    s.Eval(63, 0.2, 0.2);
    EXPECT_EQ(ages(), (std::array<int32_t, 4>{0, 1, 1, 1}));
    EXPECT_EQ(cache[0].spanU, 3);
    EXPECT_EQ(cache[0].spanV, 2);
    s.Eval(63, 0.7, 0.2);
    EXPECT_EQ(ages(), (std::array<int32_t, 4>{1, 0, 2, 2}));
    EXPECT_EQ(cache[1].spanU, 4);
    s.Eval(63, 0.7, 0.8);
    EXPECT_EQ(ages(), (std::array<int32_t, 4>{2, 1, 0, 3}));
    EXPECT_EQ(cache[2].spanV, 3);
    // Back in the first span: its entry again, refilled for the higher order.
    s.Eval(1023, 0.25, 0.1);
    // Entry 0 is found again and drops to 0 while the rest grow by one. Entry 3 was never used, so
    // its age equals the four evaluations made.
    EXPECT_EQ(ages(), (std::array<int32_t, 4>{0, 2, 1, 4}));
    // The built orders count derivatives, not degree. The earlier request, 63, stopped at second
    // derivatives; 1023 adds the thirds, so the same entry has to be extended in both directions.
    EXPECT_EQ(cache[0].uOrderBuilt, 3);
    EXPECT_EQ(cache[0].vOrderBuilt, 3);
}

TEST(BsplineSurface, RequestsFillTheLowerDerivativesTheyNeed)
{
    Surface s(BsplineSurface(WavyBspline()));
    // Asking for Puu alone must also deliver Pu, which lies below it, but must leave Pv unwritten.
    const NativeSurfaceResult all = s.Eval(2047, 0.3, 0.6), puu = s.Eval(8, 0.3, 0.6);
    ExpectNear(At(puu.pu), At(all.pu), 1e-12, "Pu");
    ExpectNear(At(puu.puu), At(all.puu), 1e-12, "Puu");
    EXPECT_EQ(puu.pv[0], kUntouched);
    const NativeSurfaceResult none = s.Eval(0, 0.3, 0.6);
    ExpectNear(At(none.p), At(all.p), 1e-14, "P");
    // Slots 0 to 2 hold the point, which is written even for request 0. The comparison is exact
    // because an untouched slot still holds the very value it was filled with.
    for (int32_t i = 3; i < 36; ++i)
        EXPECT_EQ((&none.p[0])[i], kUntouched) << i;
}

TEST(BsplineSurface, CollapsedEdgeTakesItsNormalFromTheSpanCentre)
{
    BsplineNet n = WavyBspline();
    // The first n.a poles are the row j = 0, so this shrinks the edge v = 0 to one point. The
    // weights may differ: a weighted mean of equal points is still that point. Pu vanishes there,
    // and with it the cross product.
    for (int32_t i = 0; i < n.a; ++i)
        n.poles[i] = {1.0, 2.0, 0.5, 1.0 + 0.1 * i};
    Surface s(BsplineSurface(n));
    const NativeSurfaceResult edge = s.Eval(1031, 0.6, 0.0);
    ExpectNear(At(edge.raw), {0, 0, 0}, 1e-14, "raw normal");
    // The raw normal stays zero, so the unit normal is judged against a regular point 1e-6 away.
    // The 1e-4 tolerance leaves room for the normal's change over that step.
    const NativeSurfaceResult inside = s.Eval(7, 0.6 + 1e-6, 1e-6);
    ExpectNear(At(edge.n), At(inside.n), 1e-4, "unit normal");
    EXPECT_NEAR(Len(At(edge.n)), 1.0, 1e-12);
}

#ifdef F7_HAVE_OCCT

// Converts a net for Open CASCADE, whose arrays here start at 1 and whose constructor takes
// weights apart from poles and degrees instead of orders. Periodicity is not passed on, so the
// result matches only nets that are not periodic.
Handle(Geom_BSplineSurface) Outside(const BsplineNet& n)
{
    TColgp_Array2OfPnt poles(1, n.a, 1, n.b);
    TColStd_Array2OfReal weights(1, n.a, 1, n.b);
    for (int32_t j = 0; j < n.b; ++j)
        for (int32_t i = 0; i < n.a; ++i) {
            const auto& p = n.poles[j * n.a + i];
            poles.SetValue(i + 1, j + 1, gp_Pnt(p[0], p[1], p[2]));
            weights.SetValue(i + 1, j + 1, p[3]);
        }
    // Folds repeated knots into values and multiplicities: 0, 0, 0, 0.5, 0.5, 1, 1, 1 becomes 0,
    // 0.5, 1 with 3, 2, 3. Equality is exact and looks only at the last value, so knots must be
    // sorted and repeats identical.
    auto distinct = [](const Words& k, std::vector<double>& values, std::vector<int>& mults) {
        for (double x : k) {
            if (!values.empty() && values.back() == x) {
                ++mults.back();
            } else {
                values.push_back(x);
                mults.push_back(1);
            }
        }
    };
    std::vector<double> uv, vv;
    std::vector<int> um, vm;
    distinct(n.uKnots, uv, um);
    distinct(n.vKnots, vv, vm);
    TColStd_Array1OfReal uk(1, int(uv.size())), vk(1, int(vv.size()));
    TColStd_Array1OfInteger umu(1, int(um.size())), vmu(1, int(vm.size()));
    for (size_t i = 0; i < uv.size(); ++i)
        uk.SetValue(int(i) + 1, uv[i]), umu.SetValue(int(i) + 1, um[i]);
    for (size_t i = 0; i < vv.size(); ++i)
        vk.SetValue(int(i) + 1, vv[i]), vmu.SetValue(int(i) + 1, vm[i]);
    return new Geom_BSplineSurface(poles, weights, uk, vk, umu, vmu, n.c - 1, n.d - 1);
}

struct OracleCase {
    std::string name;
    BsplineNet net;
    double tolerance;  // relative to each vector's size
    Words us = {0.0, 0.13, 0.38, 0.52, 0.81, 1.0};  // off the interior knots
    Words vs = {0.02, 0.27, 0.64, 0.99};
};

// Names the case in test lists instead of a dump of its bytes.
void PrintTo(const OracleCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<OracleCase> OracleCases()
{
    std::vector<OracleCase> cases;
    cases.push_back({"RationalBicubicByQuadratic", WavyBspline(), 1e-11});
    BsplineNet plain = WavyBspline();
    for (auto& p : plain.poles)
        p[3] = 1.0;
    cases.push_back({"NonRational", plain, 1e-11});
    // The double knot at 0.2 leaves a quartic with two continuous derivatives, so the third may
    // jump there; samples must avoid it for both sides to agree. Poles are pushed with i running
    // fastest, as Outside reads them.
    BsplineNet uneven{8, 6, 5, 4, ClampedKnots(5, {0.2, 0.2, 0.7}), ClampedKnots(4, {0.1, 0.55}), {}};
    for (int32_t j = 0; j < uneven.b; ++j)
        for (int32_t i = 0; i < uneven.a; ++i)
            uneven.poles.push_back({i - 0.3 * j, std::cos(0.5 * i * j), 0.2 * i + j, 0.6 + 0.15 * ((2 * i + j) % 4)});
    cases.push_back({"RationalQuarticByCubicWithDoubleKnot", uneven, 1e-10});
    // Bidegree 24: one interior knot in u, a single span in v.
    BsplineNet high{26, 25, 25, 25, ClampedKnots(25, {0.45}), ClampedKnots(25, {}), {}};
    for (int32_t j = 0; j < high.b; ++j)
        for (int32_t i = 0; i < high.a; ++i)
            high.poles.push_back({i / 25.0, j / 24.0, 0.3 * std::sin(0.7 * i + 0.4 * j), 1.0 + 0.2 * ((i * j) % 3)});
    // The outside surface's own error grows toward the span ends at this degree
    // (it differs from a long double evaluation by 3e-6 at the corners), so
    // it is asked near the span middles only.
    cases.push_back({"Bidegree24", high, 5e-8, {0.2, 0.25, 0.7}, {0.45, 0.55}});
    return cases;
}

class BsplineSurfaceOracle : public testing::TestWithParam<OracleCase> {};

// Points and every derivative to the third agree with the outside surface
// inside the knot range.
TEST_P(BsplineSurfaceOracle, AgreesToTheThirdDerivative)
{
    const OracleCase& c = GetParam();
    Surface s(BsplineSurface(c.net));
    Handle(Geom_BSplineSurface) theirs = Outside(c.net);
    for (double u : c.us)
        for (double v : c.vs) {
            const NativeSurfaceResult r = s.Eval(2047, u, v);
            gp_Pnt p;
            gp_Vec du, dv, duu, dvv, duv, duuu, dvvv, duuv, duvv;
            // D3 returns the pure derivatives before the mixed ones, unlike the result block's
            // order. The table below pairs them by meaning, so keep both orders in step when
            // editing.
            theirs->D3(u, v, p, du, dv, duu, dvv, duv, duuu, dvvv, duuv, duvv);
            const std::pair<const double*, gp_Vec> pairs[] = {
                {r.p, gp_Vec(p.XYZ())}, {r.pu, du},     {r.pv, dv},     {r.puu, duu},   {r.puv, duv},
                {r.pvv, dvv},           {r.puuu, duuu}, {r.puuv, duuv}, {r.puvv, duvv}, {r.pvvv, dvvv}};
            int32_t slot = 0;
            for (const auto& [ours, want] : pairs) {
                // The added 1 keeps the tolerance from vanishing for tiny vectors; for large ones
                // it scales with size, so a magnitude of 999 at 1e-11 allows 1e-8.
                const double tol = c.tolerance * (1.0 + want.Magnitude());
                ExpectNear(At(ours), {want.X(), want.Y(), want.Z()}, tol,
                           "slot " + std::to_string(slot++) + " at " + std::to_string(u) + ", " + std::to_string(v));
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Surfaces, BsplineSurfaceOracle, testing::ValuesIn(OracleCases()),
                         [](const testing::TestParamInfo<OracleCase>& i) { return i.param.name; });

#endif

} // namespace
