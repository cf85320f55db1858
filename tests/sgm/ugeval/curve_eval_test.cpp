/*
 * Evaluates curve records with evcrve and checks the point and the first three derivatives. The
 * expected values come from central differences of the next lower derivative, from worked values
 * for simple kinds and edge parameters, and, where OCCT is built in, from Geom_BSplineCurve. Curve
 * holds a record from c_crv_make until evcrvf, and its at() marks the whole result before each
 * evaluation, so unwritten words can be told apart. Several tests look into the record's data,
 * because the spans cached by one evaluation are used again by the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sgm/ugeval/native_definitions.h"
#include "sgm/ugeval/native_records.h"

#ifdef F7_HAVE_OCCT
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>
#endif

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;
using namespace ugtest;

namespace {

constexpr double kUntouched = -12345.0;

NativeCurveResult Untouched()
{
    NativeCurveResult r;
    // The loop runs on from p through the derivatives, so the twelve doubles of NativeCurveResult
    // have to lie in one unbroken run. ExpectSame relies on the same layout.
    double* w = r.p;
    for (int32_t i = 0; i < 12; ++i)
        w[i] = kUntouched;
    return r;
}

// A record built from a definition, released at the end of the test.
class Curve {
public:
    explicit Curve(const Words& def)
    {
        // Starts at a value other than 0, so a call that never sets the status fails the check.
        int32_t status = 5;
        c_crv_make(def.data(), &status, &rec_);
        EXPECT_EQ(status, 0);
    }
    ~Curve() { evcrvf(rec_); }
    // The destructor releases the record, so a copy would release it a second time.
    Curve(const Curve&) = delete;
    Curve& operator=(const Curve&) = delete;

    NativeCurveResult at(double t, int32_t order = 3) const
    {
        // A fresh marked result for every call keeps values of an earlier evaluation from passing
        // as new ones.
        NativeCurveResult r = Untouched();
        evcrve(rec_, order, t, &r);
        return r;
    }
    NativeCurveRecord* record() const { return rec_; }

private:
    NativeCurveRecord* rec_ = nullptr;
};

void ExpectVec(const double* got, const V3& want, double tol, const std::string& what)
{
    for (int32_t k = 0; k < 3; ++k)
        EXPECT_NEAR(got[k], want[k], tol) << what << " component " << k;
}

void ExpectSame(const NativeCurveResult& a, const NativeCurveResult& b, double tol, const std::string& what)
{
    const double* x = a.p;
    const double* y = b.p;
    for (int32_t i = 0; i < 12; ++i)
        EXPECT_NEAR(x[i], y[i], tol) << what << " word " << i;
}

// ---- Derivatives agree with differences of the next lower level ----

struct DerivativeCase {
    // Becomes the last part of the test name, so it has to be unique within the suite and made of
    // letters, digits and underscores.
    const char* name;
    Words definition;
    std::vector<double> params;
    // Relative bound: the allowed error is tol * (1 + |derivative|), so large derivatives get
    // proportionally more room.
    double tol;
};

// Names the case in test lists instead of a dump of its bytes.
void PrintTo(const DerivativeCase& c, std::ostream* os)
{
    *os << c.name;
}

Words Conic(int32_t kind, double c2, double c3)
{
    // After the header come four scalars, the kind, the centre (1, 2, 3), x = (2, 0, 1) and y =
    // (0, 3, -1). The axes are neither of unit length nor perpendicular, so an evaluation that
    // assumed either would fail.
    Words w = CurveHeader(6);
    Append(w, {0, 0, c2, c3, double(kind), 1, 2, 3, 2, 0, 1, 0, 3, -1});
    return Sized(w);
}

Words Arc()
{
    Words w = CurveHeader(5);
    Append(w, {0, 6.28, 0, 1, -1, 0.5, 2, 0, 0, 0, 1.5, 0.5});
    return Sized(w);
}

std::vector<std::array<double, 4>> WavyPoles(int32_t count, bool rational)
{
    std::vector<std::array<double, 4>> poles;
    // Poles are given unweighted, since BsplineCurve multiplies by the weight itself. The rational
    // weights stay between 0.6 and 1.4, so the denominator cannot reach zero.
    for (int32_t i = 0; i < count; ++i)
        poles.push_back({double(i), std::sin(1.3 * i), 0.1 * i * i,
                         rational ? 1.0 + 0.4 * std::cos(2.1 * i) : 1.0});
    return poles;
}

// Clamped knots with inner knots at uneven spacing.
Words ClampedKnots(int32_t poles, int32_t order)
{
    Words knots;
    for (int32_t i = 0; i < order; ++i)
        knots.push_back(0.0);
    // Needs poles >= order, and then returns poles + order knots. Six poles of order 3 give three
    // inner knots at about 0.165, 0.406 and 0.688 between three zeros and three ones, nine in all.
    const int32_t inner = poles - order;
    for (int32_t i = 1; i <= inner; ++i)
        knots.push_back(std::pow(double(i) / (inner + 1), 1.3));
    for (int32_t i = 0; i < order; ++i)
        knots.push_back(1.0);
    return knots;
}

std::vector<DerivativeCase> DerivativeCases()
{
    // For the piecewise kinds below the parameters stay clear of the joints by far more than the
    // difference step. Across a joint a higher derivative may jump, and the difference would then
    // match neither side.
    const std::vector<double> angles = {-2.0, 0.3, 1.7, 4.0};
    return {
        {"Arc", Arc(), angles, 1e-6},
        {"Ellipse", Conic(2, 0, 0), angles, 1e-6},
        {"Parabola", Conic(3, 0, 0), {-1.5, 0.0, 2.2}, 1e-6},
        {"Hyperbola", Conic(4, 1.5, 2.0), {-1.5, 0.0, 0.7, 2.2}, 1e-6},
        {"PiecewiseCubic",
         HermiteCurve({{0, {0, 0, 0}, {1, 2, 0}}, {0.5, {1, 1, 0}, {0, 1, 1}}, {2, {2, 0, 1}, {3, 0, -1}}}),
         {0.1, 0.4, 0.6, 1.9},
         1e-5},
        {"QuadraticBspline", BsplineCurve(3, ClampedKnots(6, 3), WavyPoles(6, false)), {0.05, 0.37, 0.8}, 1e-4},
        {"RationalCubicBspline", BsplineCurve(4, ClampedKnots(7, 4), WavyPoles(7, true)), {0.05, 0.37, 0.8}, 1e-4},
        {"RationalQuinticBspline", BsplineCurve(6, ClampedKnots(8, 6), WavyPoles(8, true)), {0.1, 0.45, 0.9}, 1e-3},
        {"RationalOrder8Bspline", BsplineCurve(8, ClampedKnots(9, 8), WavyPoles(9, true)), {0.2, 0.7}, 1e-3},
    };
}

class CurveDerivatives : public testing::TestWithParam<DerivativeCase> {};

TEST_P(CurveDerivatives, MatchCentralDifferences)
{
    const DerivativeCase& c = GetParam();
    Curve curve(c.definition);
    // The central difference is off by a term of order h * h = 1e-10, and rounding adds roughly
    // 1e-16 / 1e-5 = 1e-11, both well below the tolerances of the cases.
    const double h = 1e-5;
    for (double t : c.params) {
        const NativeCurveResult r = curve.at(t, 3);
        // Order 2 is enough at the neighbours, because the third derivative is compared with the
        // difference of the second.
        const NativeCurveResult lo = curve.at(t - h, 2);
        const NativeCurveResult hi = curve.at(t + h, 2);
        for (int32_t k = 0; k < 3; ++k) {
            const std::string at = " at t = " + std::to_string(t) + " component " + std::to_string(k);
            const double scale = 1.0 + std::fabs(r.d3[k]);
            EXPECT_NEAR(r.d1[k], (hi.p[k] - lo.p[k]) / (2 * h), c.tol * (1.0 + std::fabs(r.d1[k]))) << "P'" << at;
            EXPECT_NEAR(r.d2[k], (hi.d1[k] - lo.d1[k]) / (2 * h), c.tol * (1.0 + std::fabs(r.d2[k]))) << "P''" << at;
            EXPECT_NEAR(r.d3[k], (hi.d2[k] - lo.d2[k]) / (2 * h), c.tol * scale) << "P'''" << at;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Evaluation, CurveDerivatives, testing::ValuesIn(DerivativeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Simple kinds ----

TEST(NativeCurveEval, OrderGatesTheDerivativesWritten)
{
    Curve line(LineCurve({1, 2, 3}, {0.5, 0, -1}));
    NativeCurveResult r = line.at(2.0, 0);
    // (1, 2, 3) + 2 * (0.5, 0, -1) = (2, 2, 1) is exact in binary, hence the tolerance of zero.
    ExpectVec(r.p, {2, 2, 1}, 0, "P");
    EXPECT_EQ(r.d1[0], kUntouched);
    r = line.at(2.0, 2);
    ExpectVec(r.d1, {0.5, 0, -1}, 0, "P'");
    ExpectVec(r.d2, {0, 0, 0}, 0, "P''");
    EXPECT_EQ(r.d3[0], kUntouched);

    Curve point(PointCurve({4, 5, 6}));
    r = point.at(99.0, 3);
    ExpectVec(r.p, {4, 5, 6}, 0, "point");
    ExpectVec(r.d3, {0, 0, 0}, 0, "point P'''");
}

TEST(NativeCurveEval, ArcUsesItsAxesAsGiven)
{
    Curve arc(Arc());  // centre (1, -1, 0.5), X (2, 0, 0), Y (0, 1.5, 0.5)
    const NativeCurveResult r = arc.at(M_PI / 2);
    // At a quarter turn the cosine vanishes and the sine is one, so the point is centre + Y and
    // the derivative is -X. The axes' lengths enter as they are, with no separate radius.
    ExpectVec(r.p, {1, 0.5, 1.0}, 1e-12, "P");
    ExpectVec(r.d1, {-2, 0, 0}, 1e-12, "P'");
}

TEST(NativeCurveEval, UnknownTypeIsReportedAndWritesNothing)
{
    NativePointData data = {{1, 2, 3}};
    NativeCurveRecord rec = {&data, 4, 0.0, 1.0, 0};
    NativeCurveResult r = Untouched();
    // Capturing has to begin before the call, as the message goes to stdout. The record lives on
    // the stack, so it is not passed to evcrvf.
    CaptureStdout();
    evcrve(&rec, 3, 0.5, &r);
    EXPECT_EQ(GetCapturedStdout(), "evcrve: Unknown curve type 4\n");
    ExpectSame(r, Untouched(), 0, "result");
}

// ---- Piecewise cubic ----

std::vector<Piece> ThreePieces()
{
    return {{0, {0, 0, 0}, {1, 1, 0}}, {1, {1, 2, 0}, {1, 0, 0}}, {2, {3, 0, 1}, {2, -1, 0}}};
}

TEST(NativeCurveEval, PiecewiseCubicPassesThroughItsPiecesAndFollowsEndTangents)
{
    Curve c(HermiteCurve(ThreePieces()));
    for (const Piece& p : ThreePieces()) {
        const NativeCurveResult r = c.at(p.t, 1);
        ExpectVec(r.p, p.point, 1e-12, "point at " + std::to_string(p.t));
        ExpectVec(r.d1, p.tangent, 1e-12, "tangent at " + std::to_string(p.t));
    }
    // 1.5 past the last piece at t = 2: (3, 0, 1) + 1.5 * (2, -1, 0) = (6, -1.5, 1).
    NativeCurveResult r = c.at(3.5, 3);  // the last piece's tangent line
    ExpectVec(r.p, {6, -1.5, 1}, 1e-12, "beyond the end");
    ExpectVec(r.d1, {2, -1, 0}, 0, "P' beyond the end");
    ExpectVec(r.d2, {0, 0, 0}, 0, "P'' beyond the end");
    r = c.at(-2.0, 1);
    ExpectVec(r.p, {-2, -2, 0}, 1e-12, "before the start");
}

TEST(NativeCurveEval, PeriodicPiecewiseCubicWrapsIntoItsRange)
{
    Curve periodic(HermiteCurve(ThreePieces(), true));
    Curve plain(HermiteCurve(ThreePieces()));
    // The range is [0, 2], so 5 wraps to 5 - 2 * 2 = 1 and -0.5 wraps to 1.5.
    ExpectSame(periodic.at(5.0), plain.at(1.0), 1e-12, "t = 5");
    ExpectSame(periodic.at(-0.5), plain.at(1.5), 1e-12, "t = -0.5");
}

TEST(NativeCurveEval, OnePieceCurveIsItsTangentLine)
{
    // One piece spans a range of length zero, so there is no period to wrap by even though the
    // curve is marked periodic. The point is (1, 2, 3) + (3 - 1) * (0, 1, 0).
    Curve c(HermiteCurve({{1.0, {1, 2, 3}, {0, 1, 0}}}, true));
    const NativeCurveResult r = c.at(3.0, 2);
    ExpectVec(r.p, {1, 4, 3}, 0, "P");
    ExpectVec(r.d1, {0, 1, 0}, 0, "P'");
    ExpectVec(r.d2, {0, 0, 0}, 0, "P''");
}

TEST(NativeCurveEval, HigherOrderRebuildsTheWholeSpan)
{
    Curve stepped(HermiteCurve(ThreePieces()));
    Curve fresh(HermiteCurve(ThreePieces()));
    stepped.at(1.4, 1);
    auto* d = static_cast<NativeHermiteData*>(stepped.record()->data);
    ASSERT_NE(d->spans[1], nullptr);
    EXPECT_EQ(d->spans[1]->level, 1);
    // 1.6 lies in the span already cached by 1.4 at level 1, which lacks the higher derivatives.
    // The cached span has to be raised to level 3, and the result must equal that of a curve that
    // never held the lower level.
    const NativeCurveResult r = stepped.at(1.6, 3);
    EXPECT_EQ(d->spans[1]->level, 3);
    ExpectSame(r, fresh.at(1.6, 3), 1e-12, "after order 1");
    EXPECT_EQ(d->lastSpan, 1);

    Curve spline(BsplineCurve(4, ClampedKnots(6, 4), WavyPoles(6, true)));
    Curve splineFresh(BsplineCurve(4, ClampedKnots(6, 4), WavyPoles(6, true)));
    spline.at(0.5, 1);
    auto* b = static_cast<NativeBsplineData*>(spline.record()->data);
    const int32_t s = b->basis->lastSpan;
    EXPECT_EQ(b->spans[s]->level, 1);
    const NativeCurveResult rs = spline.at(0.5, 3);
    EXPECT_EQ(b->spans[s]->level, 3);
    ExpectSame(rs, splineFresh.at(0.5, 3), 1e-12, "spline after order 1");
}

// ---- B-spline ----

TEST(NativeCurveEval, PeriodicBsplineTakesTheParameterModuloOne)
{
    // Six poles of order 3 use nine knots, and the curve's own range runs from knots[2] = 0 to
    // knots[6] = 1, which makes the period one.
    Words knots = {-0.5, -0.25, 0, 0.25, 0.5, 0.75, 1, 1.25, 1.5};
    const auto poles = WavyPoles(6, true);
    Curve c(BsplineCurve(3, knots, poles, true));
    // The tolerance is zero, so a remainder of 1e-11 has to be taken as exactly 0; merely
    // subtracting the period would leave a small shift.
    ExpectSame(c.at(1.00000000001), c.at(0.0), 0, "just above 1");
    ExpectSame(c.at(3.0), c.at(0.0), 0, "t = 3");
    ExpectSame(c.at(-0.25), c.at(0.75), 1e-14, "t = -0.25");
}

TEST(NativeCurveEval, ClampedBsplineMeetsItsEndPoles)
{
    const auto poles = WavyPoles(7, true);
    Curve c(BsplineCurve(5, ClampedKnots(7, 5), poles));
    ExpectVec(c.at(0.0).p, {poles[0][0], poles[0][1], poles[0][2]}, 1e-12, "start");
    ExpectVec(c.at(1.0).p, {poles[6][0], poles[6][1], poles[6][2]}, 1e-12, "end");
    // Beyond the knots the end spans' polynomials go on.
    const NativeCurveResult in = c.at(0.999, 1);
    const NativeCurveResult out = c.at(1.001, 1);
    // The two parameters lie 0.002 apart on either side of the end, and the tolerance leaves room
    // for the curvature that this straight step ignores.
    EXPECT_NEAR(out.p[0], in.p[0] + 0.002 * in.d1[0], 1e-4);
}

TEST(NativeCurveEval, UnitWeightsGiveTheSamePointsThroughEitherRoad)
{
    Curve c(BsplineCurve(4, ClampedKnots(6, 4), WavyPoles(6, false)));
    auto* b = static_cast<NativeBsplineData*>(c.record()->data);
    ASSERT_EQ(b->basis->nonRational, 1);
    const NativeCurveResult direct = c.at(0.63);
    // Sends the same curve down the rational path. The cached span entries are emptied as well, or
    // the second evaluation could be answered from coefficients built under the old flag.
    b->basis->nonRational = 0;
    for (int32_t i = 0; i < b->basis->n; ++i)
        b->spans[i] = nullptr;
    ExpectSame(c.at(0.63), direct, 1e-12, "rational road");
}

#ifdef F7_HAVE_OCCT

Handle(Geom_BSplineCurve) OutsideCurve(int32_t order, const Words& flatKnots,
                                       const std::vector<std::array<double, 4>>& poles)
{
    const int32_t n = int32_t(poles.size());
    TColgp_Array1OfPnt pts(1, n);
    TColStd_Array1OfReal weights(1, n);
    for (int32_t i = 0; i < n; ++i) {
        pts.SetValue(i + 1, gp_Pnt(poles[i][0], poles[i][1], poles[i][2]));
        weights.SetValue(i + 1, poles[i][3]);
    }
    std::vector<double> distinct;
    std::vector<int32_t> mults;
    // OCCT wants distinct knots with multiplicities: 0 0 0 0.5 1 1 1 becomes 0, 0.5, 1 with 3, 1,
    // 3. Comparing with == is enough, because repeated knots are copies of one value.
    for (double k : flatKnots) {
        if (!distinct.empty() && k == distinct.back()) {
            ++mults.back();
        } else {
            distinct.push_back(k);
            mults.push_back(1);
        }
    }
    TColStd_Array1OfReal knots(1, int32_t(distinct.size()));
    TColStd_Array1OfInteger multiplicities(1, int32_t(distinct.size()));
    for (size_t i = 0; i < distinct.size(); ++i) {
        knots.SetValue(int32_t(i) + 1, distinct[i]);
        multiplicities.SetValue(int32_t(i) + 1, mults[i]);
    }
    // OCCT takes the degree, one less than the order, and unweighted poles with separate weights,
    // unlike the native definition.
    return new Geom_BSplineCurve(pts, weights, knots, multiplicities, order - 1);
}

struct OutsideCase {
    const char* name;
    int32_t order;
    int32_t poles;
    bool rational;
    double oneWeight;  // 0: keep the weights; else the weight of pole 2
};

// Names the case in test lists instead of a dump of its bytes.
void PrintTo(const OutsideCase& c, std::ostream* os)
{
    *os << c.name;
}

class AgainstOutsideKernel : public testing::TestWithParam<OutsideCase> {};

TEST_P(AgainstOutsideKernel, PointsAndDerivativesAgree)
{
    const OutsideCase& c = GetParam();
    auto poles = WavyPoles(c.poles, c.rational);
    if (c.oneWeight != 0.0)
        poles[2][3] = c.oneWeight;
    Words knots = ClampedKnots(c.poles, c.order);
    // knots[order] is the first inner knot, so at least two inner knots are needed, and the cases
    // below have three. Order 2 is left out because a double inner knot would let a polyline break
    // apart there.
    if (c.order >= 3)
        knots[c.order] = knots[c.order + 1];  // a double inner knot
    Curve ours(BsplineCurve(c.order, knots, poles));
    EXPECT_EQ(static_cast<NativeBsplineData*>(ours.record()->data)->basis->nonRational,
              c.rational || c.oneWeight != 0.0 ? 0 : 1);
    Handle(Geom_BSplineCurve) theirs = OutsideCurve(c.order, knots, poles);
    EXPECT_EQ(theirs->IsRational(), c.rational || c.oneWeight != 0.0);
    for (int32_t i = 0; i <= 40; ++i) {
        // Runs from 0.003 to 0.997, inside the end knots.
        const double t = 0.003 + 0.994 * i / 40.0;
        gp_Pnt p;
        gp_Vec d1, d2, d3;
        theirs->D3(t, p, d1, d2, d3);
        const NativeCurveResult r = ours.at(t, 3);
        const std::string at = "t = " + std::to_string(t);
        const double tol = 1e-9;
        ExpectVec(r.p, {p.X(), p.Y(), p.Z()}, tol, "P " + at);
        ExpectVec(r.d1, {d1.X(), d1.Y(), d1.Z()}, tol * (1 + d1.Magnitude()), "P' " + at);
        ExpectVec(r.d2, {d2.X(), d2.Y(), d2.Z()}, tol * (1 + d2.Magnitude()), "P'' " + at);
        ExpectVec(r.d3, {d3.X(), d3.Y(), d3.Z()}, 1e-8 * (1 + d3.Magnitude()), "P''' " + at);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Evaluation, AgainstOutsideKernel,
    testing::Values(OutsideCase{"Linear", 2, 5, false, 0}, OutsideCase{"Quadratic", 3, 6, false, 0},
                    OutsideCase{"UnitWeightsCubic", 4, 7, false, 0},
                    OutsideCase{"OneWeightOffByATenMillionthCubic", 4, 7, false, 1.0000001},
                    OutsideCase{"RationalQuartic", 5, 8, true, 0},
                    OutsideCase{"RationalQuintic", 6, 9, true, 0},
                    OutsideCase{"RationalOrder9", 9, 12, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

#endif

} // namespace
