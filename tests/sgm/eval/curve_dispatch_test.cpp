// The curve dispatcher and the derived curves: range mapping and reversal,
// derivative scaling, placement, references, composites, curves on
// surfaces, plane projections, native curves and involutes.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "eval_blobs.h"
#include "sgm/db/float_eval.h"
#include "sgm/db/sgm_store.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/eval/type_evaluators.h"
#include "sgm/ugeval/native_records.h"
#include "sgm/ugeval/native_definitions.h"

namespace {

// Builds curve blobs word by word, evaluates them and compares the results with values worked out
// by hand or with a direct call of the type's own evaluator. Most tests go through the dispatcher
// with evalAt, while involuteAt skips the blob header and so supplies the reference numbers. A
// result set holds P, P', P'' and P''' as triples at offsets 0, 3, 6 and 9. Results start at 99
// and the status at -7, so a slot that was left alone can be told from one that was written.
struct Eval {
    double r[kCurveEvalDoubles];
    int32_t status = -7;
    Eval() { std::fill(r, r + kCurveEvalDoubles, 99.0); }
};

Eval evalAt(const Words& blob, double t, int32_t request = 3)
{
    Eval e;
    SgmEvalCurveD(blob.data(), t, request, e.r, &e.status);
    return e;
}

// Calls the involute evaluator directly with the three type-data floats, so no range, reversal or
// placement from a header is applied. The dispatcher tests use it for the unscaled derivatives.
Eval involuteAt(double t, float a = 1, float theta0 = 0, float delta = 1)
{
    Eval e;
    SgmEvalInvoluteDbl(floats({a, theta0, delta}).data(), t, 3, e.r, &e.status);
    return e;
}

Words involute(float start = 0, float end = 1)
{
    Words c = curveBlob(121, floats({1, 0, 1}));
    // Words 18 and 19 hold the stored range; the dispatcher maps its parameter 0..1 onto it, so
    // start 2 and end 6 turn 0.5 into 4.
    setRange(c, 18, start, end);
    return c;
}

V3 scaled(const double* r, int32_t offset, double f)
{
    return {f * r[offset], f * r[offset + 1], f * r[offset + 2]};
}

TEST(Involute, StartsOnTheBaseCircleAtRest)
{
    const Eval e = involuteAt(0);
    EXPECT_EQ(e.status, 0);
    EXPECT_V3_NEAR(at(e.r, 0), (V3{1, 0, 0}), 0);
    // The involute leaves its base circle with zero speed, so P' vanishes at the start even though
    // the curve is regular beyond it. The tolerance of 0 demands exact values.
    EXPECT_V3_NEAR(at(e.r, 3), (V3{0, 0, 0}), 0);
}

TEST(Involute, DerivativesAreThoseOfItsPoints)
{
    // Each derivative is checked against the central difference of the order below it, so P''' is
    // compared with differences of P''. The step 1e-5 balances truncation against rounding and
    // fits the 1e-5 tolerance.
    const double t = 0.8, h = 1e-5;
    const Eval e = involuteAt(t, 1.5f, 0.25f, 2);
    const Eval lo = involuteAt(t - h, 1.5f, 0.25f, 2), hi = involuteAt(t + h, 1.5f, 0.25f, 2);
    for (int32_t j = 0; j < 3; ++j) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_NEAR(e.r[3 * (j + 1) + x], (hi.r[3 * j + x] - lo.r[3 * j + x]) / (2 * h), 1e-5)
                << "derivative " << j + 1;
        }
    }
}

TEST(CurveDispatch, ComponentsBeyondTheRequestAreLeftAlone)
{
    // Three components, two asked for: the third set is not touched.
    Words data = {1, 3};
    const Words rest = floats({0, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                               0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    data.insert(data.end(), rest.begin(), rest.end());
    Words c = curveBlob(117, data);
    setRange(c, 18, 0, 2);
    // Room for three full sets although only two are requested, so a write to the third would be
    // seen as a lost 99.
    double r[3 * kCurveEvalDoubles];
    std::fill(r, r + 3 * kCurveEvalDoubles, 99.0);
    int32_t st = -7;
    SgmEvalCurveD(c.data(), 0.25, 12, r, &st);
    ASSERT_EQ(st, 0);
    // The range 0..2 maps 0.25 to 0.5. The first component runs from 0 to 1 with slope 1 there,
    // and the range length 2 multiplies that slope to 2.
    EXPECT_NEAR(r[3], 2, 1e-12) << "first component's derivative scaled by the range";
    for (int32_t i = 2 * kCurveEvalDoubles; i < 3 * kCurveEvalDoubles; ++i) {
        EXPECT_EQ(r[i], 99.0) << i;
    }
}

TEST(CurveDispatch, FloatFrontEndNarrowsEverySetOfTheSpline)
{
    // Three components, request 12 (two asked for): the front end's working
    // sets start at zero, so the third comes back as zeros up to the order.
    Words data = {1, 3};
    const Words rest = floats({0, 1, 0, 1, 1, 1, 0, 0, 0.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                               0, 0, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    data.insert(data.end(), rest.begin(), rest.end());
    Words c = curveBlob(117, data);
    setRange(c, 18, 0, 2);
    // Zeroed rather than filled with 99, so that the unrequested third set compares equal to the
    // zeros the float front end returns for it.
    double d[3 * kCurveEvalDoubles] = {};
    int32_t st = -7;
    SgmEvalCurveD(c.data(), 0.25, 12, d, &st);
    ASSERT_EQ(st, 0);
    // One float more than three sets, kept at 99 as a guard against a write past the last set.
    float f[3 * kCurveEvalDoubles + 1];
    std::fill(f, f + 3 * kCurveEvalDoubles + 1, 99.0f);
    const float t = 0.25f;
    const int32_t level = 12;
    SgmEvalCurveFloat(c.data(), &t, &level, f, &st);
    ASSERT_EQ(st, 0);
    for (int32_t k = 0; k < 3; ++k) {
        for (int32_t i = 0; i < kCurveEvalDoubles; ++i) {
            const int32_t w = kCurveEvalDoubles * k + i;
            // Request 12 asks for order 2, so the first 9 words of a set are P, P' and P'',
            // narrowed from the double results. Words 9 to 11 belong to P''' and must keep their
            // 99.
            EXPECT_EQ(f[w], i < 9 ? static_cast<float>(d[w]) : 99.0f) << "set " << k << ", word " << i;
        }
    }
    // Makes sure the comparison above was not satisfied by zeros alone.
    EXPECT_NE(f[3], 0.0f);
    EXPECT_EQ(f[3 * kCurveEvalDoubles], 99.0f);
}

TEST(CurveDispatch, StoredRangeScalesEachDerivativeByItsPower)
{
    // The stored range 2..6 turns 0.5 into 2 + 0.5 * 4 = 4, so the direct evaluation at 4 is the
    // reference. By the chain rule the length 4 enters as 4, 16 and 64 in the three derivatives.
    const Eval own = involuteAt(4);
    const Eval e = evalAt(involute(2, 6), 0.5);
    ASSERT_EQ(e.status, 0);
    EXPECT_V3_NEAR(at(e.r, 0), at(own.r, 0), 1e-12);
    EXPECT_V3_NEAR(at(e.r, 3), scaled(own.r, 3, 4), 1e-12);
    EXPECT_V3_NEAR(at(e.r, 6), scaled(own.r, 6, 16), 1e-12);
    EXPECT_V3_NEAR(at(e.r, 9), scaled(own.r, 9, 64), 1e-11);
}

TEST(CurveDispatch, ReversedCurveStartsAtItsStoredEnd)
{
    Words c = involute(2, 6);
    const Eval forward = evalAt(c, 1.0, 1);
    // Word 4 is the reversal flag. With it set, parameter 0 gives the point that 1 gave before,
    // and the first derivative changes sign.
    c[4] = 1;
    const Eval reversed = evalAt(c, 0.0, 1);
    EXPECT_V3_NEAR(at(reversed.r, 0), at(forward.r, 0), 1e-12);
    EXPECT_V3_NEAR(at(reversed.r, 3), scaled(forward.r, 3, -1), 1e-12);
}

TEST(CurveDispatch, PlacementTurnsDerivativesAndMovesOnlyThePoint)
{
    Words c = involute(0, 2);
    const Eval local = evalAt(c, 0.7, 1);
    // The placement is three rows of four, with the translation in the last column. This one turns
    // by 90 degrees about z and moves by (5, 6, 7), so (x, y, z) goes to (-y + 5, x + 6, z + 7).
    // Derivatives are directions and take the turn alone.
    setPlacement(c, {0, -1, 0, 5, 1, 0, 0, 6, 0, 0, 1, 7});
    const Eval e = evalAt(c, 0.7, 1);
    const V3 p = at(local.r, 0), d = at(local.r, 3);
    EXPECT_V3_NEAR(at(e.r, 0), (V3{-p[1] + 5, p[0] + 6, p[2] + 7}), 1e-12);
    EXPECT_V3_NEAR(at(e.r, 3), (V3{-d[1], d[0], d[2]}), 1e-12);
    for (int k = 6; k < kCurveEvalDoubles; ++k) {
        EXPECT_EQ(e.r[k], 99.0) << "request 1 writes P and P' only";
    }
}

TEST(CurveDispatch, TypesWithoutEvaluatorFailAndWriteNothing)
{
    for (const int32_t type : {100, 122, 115}) {
        const Eval e = evalAt(curveBlob(type, Words(6, 0)), 0.5);
        EXPECT_EQ(e.status, 1) << type;
        EXPECT_EQ(e.r[0], 99.0) << type;
    }
}

TEST(CurveDispatch, ParametricCubicIsItsHermiteSegment)
{
    // x, y, z blocks of the cubic kernel's segment: (0,0,0)-(1,2,3) evenly.
    const float third = 1.0f / 3, twoThirds = 2.0f / 3;
    Words c = curveBlob(111, floats({0, third, twoThirds, 1, 0, 2 * third, 2 * twoThirds, 2, 0, 3 * third,
                                     3 * twoThirds, 3}));
    // The evenly spaced values make the cubic a straight line with derivative (1, 2, 3). The range
    // 0..0.5 maps 1.0 to 0.5, which halves both the point and the derivative.
    setRange(c, 18, 0, 0.5f);
    const Eval e = evalAt(c, 1.0, 1);
    EXPECT_EQ(e.status, 0);
    EXPECT_V3_NEAR(at(e.r, 0), (V3{0.5, 1, 1.5}), 1e-7);
    EXPECT_V3_NEAR(at(e.r, 3), (V3{0.5, 1, 1.5}), 1e-7);
}

// A composite of two involutes with breakpoints 0, 0.4, 1.
Words composite(float middle = 0.4f)
{
    const Words m1 = curveBlob(121, floats({1, 0, 1}));
    Words m2 = curveBlob(121, floats({2, 0.5f, 1}));
    Words data = {2};
    const Words b = floats({0, middle, 1});
    data.insert(data.end(), b.begin(), b.end());
    // The count, three breakpoints and two positions take 6 words, so the first member starts at
    // word 7 counted from 1. The second position adds the whole length of the first blob, header
    // included; a change in either layout must be carried into both positions.
    const int32_t first = 4 + 2 + 1; // n, 3 breakpoints, 2 positions: member 1 at 1-based word 7
    data.push_back(first);
    data.push_back(first + static_cast<int32_t>(m1.size()));
    data.insert(data.end(), m1.begin(), m1.end());
    data.insert(data.end(), m2.begin(), m2.end());
    return curveBlob(105, data);
}

TEST(CompositeCurve, ParameterPicksTheMemberAndRescalesIt)
{
    const Words c = composite();
    // The breakpoint is stored as a float, so the expected values use 0.4f widened to double. The
    // literal 0.4 would differ by about 6e-9, too much for the 1e-12 tolerances.
    const double b = double(0.4f);
    Eval member;
    SgmEvalInvoluteDbl(floats({2, 0.5f, 1}).data(), (0.41 - b) / (1 - b), 3, member.r, &member.status);
    const Eval e = evalAt(c, 0.41);
    ASSERT_EQ(e.status, 0);
    EXPECT_NEAR((0.41 - b) / (1 - b), 1.0 / 60, 1e-7);
    EXPECT_V3_NEAR(at(e.r, 0), at(member.r, 0), 1e-12);
    // The member runs over 0..1 while its interval is 1 - b = 0.6 long, so each order of
    // derivative gains another factor of 1 / 0.6.
    EXPECT_V3_NEAR(at(e.r, 3), scaled(member.r, 3, 1 / (1 - b)), 1e-12);
    EXPECT_V3_NEAR(at(e.r, 6), scaled(member.r, 6, 1 / ((1 - b) * (1 - b))), 1e-10);

    // A parameter exactly on a breakpoint belongs to the member that ends there. The first member
    // is therefore evaluated at its own end, 1, and its derivative is scaled by 1 / 0.4 = 2.5.
    const Eval atBreak = evalAt(c, b, 1);
    const Eval first = involuteAt(1);
    EXPECT_V3_NEAR(at(atBreak.r, 0), at(first.r, 0), 1e-12);
    EXPECT_V3_NEAR(at(atBreak.r, 3), scaled(first.r, 3, 1 / b), 1e-9);
}

TEST(CompositeCurve, BeyondTheLastBreakTheLastMemberExtrapolates)
{
    const double b = double(0.4f);
    Words data = composite();
    // Let the composite extrapolate: a range past its end.
    setRange(data, 18, 0, 1.2f);
    const Eval e = evalAt(data, 1.0, 0);
    Eval member;
    // The range end 1.2 lies past the last breakpoint, so the last member is evaluated at (1.2 -
    // 0.4) / 0.6, about 1.333, without clamping to 1.
    SgmEvalInvoluteDbl(floats({2, 0.5f, 1}).data(), (double(1.2f) - b) / (1 - b), 0, member.r, &member.status);
    EXPECT_V3_NEAR(at(e.r, 0), at(member.r, 0), 1e-9);
}

TEST(CompositeCurve, MemberOfNoLengthFails)
{
    // Breakpoints 0, 0, 1: the parameter 0 falls to the empty first member.
    EXPECT_EQ(evalAt(composite(0.0f), 0.0).status, 1);
    // The same blob still works at 0.5, which falls in the second interval 0..1. Only a parameter
    // that selects the empty interval fails.
    EXPECT_EQ(evalAt(composite(0.0f), 0.5).status, 0);
}

// Surfaces to put curves on.
Words planeBlob()
{
    Words p = surfaceBlob(1013, {});
    // Words 18 and 19 are the u range and words 20 and 21 the v range, so the surface point is
    // (2u, 3v, 0) for parameters in 0..1.
    setRange(p, 18, 0, 2);
    setRange(p, 20, 0, 3);
    return p;
}

// A curve on an embedded surface along v at u = fixed (or along u).
Words isoCurve(const Words& surface, bool alongV, float fixed)
{
    // The type data is the form 1, the surface's position 5 counted from 1, the direction flag and
    // the fixed parameter. The float goes in by its bit pattern, since the blob is made of integer
    // words.
    Words data = {1, 5, alongV ? 1 : 0, std::bit_cast<int32_t>(fixed)};
    data.insert(data.end(), surface.begin(), surface.end());
    return curveBlob(110, data);
}

TEST(CurveOnSurface, IsoLineFollowsTheSurface)
{
    const Eval v = evalAt(isoCurve(planeBlob(), true, 0.25f), 0.5);
    ASSERT_EQ(v.status, 0);
    // The fixed u = 0.25 gives x = 2 * 0.25 and t = 0.5 gives y = 3 * 0.5. P' is the surface's v
    // derivative, 3 along y, and the higher derivatives vanish because the surface is flat.
    EXPECT_V3_NEAR(at(v.r, 0), (V3{0.5, 1.5, 0}), 1e-15);
    EXPECT_V3_NEAR(at(v.r, 3), (V3{0, 3, 0}), 1e-15);
    EXPECT_V3_NEAR(at(v.r, 6), (V3{0, 0, 0}), 0);
    EXPECT_V3_NEAR(at(v.r, 9), (V3{0, 0, 0}), 0);
    const Eval u = evalAt(isoCurve(planeBlob(), false, 0.5f), 0.25, 1);
    EXPECT_V3_NEAR(at(u.r, 0), (V3{0.5, 1.5, 0}), 1e-15);
    EXPECT_V3_NEAR(at(u.r, 3), (V3{2, 0, 0}), 1e-15);
}

TEST(CurveOnSurface, OutsideTheRangeSwitchesTheSurfaceToExtrapolation)
{
    Words c = isoCurve(planeBlob(), true, 0.25f);
    // Word 24 of the embedded surface's blob is the flag that turns extrapolation on. The
    // evaluation sets it in the caller's blob when the curve's parameter leaves 0..1, so
    // evaluating this kind of curve can change its input.
    const int32_t noClamp = 21 + 4 + 24; // type data from word 21, surface at type-data word 4
    ASSERT_EQ(c[noClamp], 0);
    const Eval e = evalAt(c, 0.0, 0);
    EXPECT_EQ(c[noClamp], 0) << "inside the range nothing changes";
    // The curve's own range reaches below 0.
    setRange(c, 18, -0.1f, 1);
    const Eval below = evalAt(c, 0.0, 0);
    EXPECT_EQ(c[noClamp], 1);
    // The range -0.1..1 maps 0 to v = -0.1, and the v range of length 3 gives y = -0.3. A clamped
    // surface would have returned 0.
    EXPECT_NEAR(below.r[1], 3 * -0.1, 1e-7);
    EXPECT_EQ(e.r[1], 0.0);
}

TEST(CurveOnSurface, UnknownFormFails)
{
    Words c = isoCurve(planeBlob(), true, 0.25f);
    // Word 21 is the first word of type data, here the form; it was 1.
    c[21] = 3;
    EXPECT_EQ(evalAt(c, 0.5).status, 1);
}

// Plane projections of an involute.
// The mode word, then the projection's floats.
Words projected(int32_t mode, std::initializer_list<float> values)
{
    Words data = {mode};
    const Words w = floats(values);
    data.insert(data.end(), w.begin(), w.end());
    const Words base = involute(0, 2);
    data.insert(data.end(), base.begin(), base.end());
    return curveBlob(120, data);
}

TEST(PlaneProjection, CurveInThePlaneIsUnchanged)
{
    const Eval own = evalAt(involute(0, 2), 0.6);
    const Eval e = evalAt(projected(1, {0, 0, 1, 0}), 0.6);
    EXPECT_EQ(e.status, 0);
    for (int32_t k = 0; k < 4; ++k) {
        EXPECT_V3_NEAR(at(e.r, 3 * k), at(own.r, 3 * k), 1e-15) << k;
    }
}

TEST(PlaneProjection, OrthogonalAndDirectedProjectionsLandOnThePlane)
{
    const Eval own = evalAt(involute(0, 2), 0.6);
    // Plane y = 0.5: orthogonally, y becomes 0.5 and y' 0.
    const Eval ortho = evalAt(projected(1, {0, 1, 0, 0.5f}), 0.6);
    EXPECT_V3_NEAR(at(ortho.r, 0), (V3{own.r[0], 0.5, 0}), 1e-12);
    EXPECT_V3_NEAR(at(ortho.r, 3), (V3{own.r[3], 0, 0}), 1e-12);
    // Along (1, 1, 0) onto x = 2: the point moves by (2 - x) (1, 1, 0).
    const Eval along = evalAt(projected(2, {1, 1, 0, 1, 0, 0, 2}), 0.6);
    const double s = 2 - own.r[0];
    EXPECT_V3_NEAR(at(along.r, 0), (V3{2, own.r[1] + s, 0}), 1e-12);
    // The shift 2 - x varies along the curve with rate -x', so the projected derivative is (0, y'
    // - x', 0).
    EXPECT_V3_NEAR(at(along.r, 3), (V3{0, own.r[4] - own.r[3], 0}), 1e-12);
}

TEST(PlaneProjection, DirectionParallelToThePlaneFails)
{
    // The direction y is perpendicular to the normal x, so moving along it never reaches the plane
    // x = 2 and the projection has no solution.
    const Eval e = evalAt(projected(2, {0, 1, 0, 1, 0, 0, 2}), 0.6);
    EXPECT_EQ(e.status, 1);
}

class NativeCurve : public testing::Test {
protected:
    void TearDown() override
    {
        if (id_ != 0) {
            // The test owns the native record it created and hands it to evcrvf here. Only one id
            // is kept, so a second nativeBlob call in a test would lose the first record.
            evcrvf(SgmUGV9CurveStructFromId(id_));
        }
    }
    Words nativeBlob(const ugtest::Words& definition)
    {
        int32_t st = -1;
        SgmUGV9CreateCurveStructId(definition.data(), &id_, &st);
        EXPECT_EQ(st, 0);
        return curveBlob(118, {0, 0, 7, id_, 0});
    }
    int32_t id_ = 0;
};

TEST_F(NativeCurve, EvaluatesThroughTheNativeRecord)
{
    const Words c = nativeBlob(ugtest::LineCurve({1, 2, 3}, {2, 0, -1}));
    NativeCurveResult own{};
    // The reference comes from the native evaluator itself, asked for more than the dispatcher is,
    // so that P'' is available for comparison.
    evcrve(SgmUGV9CurveStructFromId(id_), 3, 0.25, &own);
    const Eval e = evalAt(c, 0.25, 2);
    ASSERT_EQ(e.status, 0);
    EXPECT_V3_NEAR(at(e.r, 0), (V3{own.p[0], own.p[1], own.p[2]}), 1e-15);
    EXPECT_V3_NEAR(at(e.r, 3), (V3{own.d1[0], own.d1[1], own.d1[2]}), 1e-15);
    EXPECT_V3_NEAR(at(e.r, 6), (V3{own.d2[0], own.d2[1], own.d2[2]}), 1e-15);
    EXPECT_EQ(e.r[9], 99.0);
}

TEST_F(NativeCurve, WrapperReportsWhatIsMissing)
{
    // Called only to fill id_; the blob it returns is not needed.
    nativeBlob(ugtest::LineCurve({0, 0, 0}, {1, 0, 0}));
    NativeCurveRecord* rec = SgmUGV9CurveStructFromId(id_);
    const int32_t word = 0;
    double p[3], d[9];
    int32_t st = 0;
    SgmUGCurveStructureEvaluator(nullptr, &word, &word, 0.5, 30009, p, d, &st);
    EXPECT_EQ(st, 1);
    SgmUGCurveStructureEvaluator(rec, nullptr, &word, 0.5, 30009, p, d, &st);
    EXPECT_EQ(st, 2);
    SgmUGCurveStructureEvaluator(rec, &word, nullptr, 0.5, 30009, p, d, &st);
    EXPECT_EQ(st, 3);
    SgmUGCurveStructureEvaluator(rec, &word, &word, 0.5, 30009, nullptr, d, &st);
    EXPECT_EQ(st, 6);
    // Level 30007 needs the derivative array and reports its absence as 8. Level 30000 below
    // accepts a null array, gives status 10001 and still delivers the point.
    SgmUGCurveStructureEvaluator(rec, &word, &word, 0.5, 30007, p, nullptr, &st);
    EXPECT_EQ(st, 8);
    SgmUGCurveStructureEvaluator(rec, &word, &word, 0.5, 30000, p, nullptr, &st);
    EXPECT_EQ(st, 10001);
    EXPECT_V3_NEAR((V3{p[0], p[1], p[2]}), (V3{0.5, 0, 0}), 1e-15);
    // A curve without a live record reaches the dispatcher as 1.
    EXPECT_EQ(evalAt(curveBlob(118, {0, 0, 7, 0, 0}), 0.5).status, 1);
}

// References to stored curves: the reference's own header applies.
class CurveReference : public SgmStore {};

TEST_F(CurveReference, ReferenceEvaluatesTheStoredTypeDataWithItsOwnHeader)
{
    const int32_t id = curve(3, {});
    ASSERT_NE(id, 0);
    Words stored = involute(0, 100); // its range and placement are not used
    // The stored range 0..100 and the reversal flag would change the result if they were used. The
    // reference's own range 2..6 turns 0.5 into 4, and its placement moves x by 1.
    stored[4] = 1;
    setBlob(2, id, stored);
    Words ref = curveBlob(119, {0, id});
    setRange(ref, 18, 2, 6);
    setPlacement(ref, {1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0});
    const Eval e = evalAt(ref, 0.5, 1);
    const Eval own = involuteAt(4);
    ASSERT_EQ(e.status, 0);
    EXPECT_V3_NEAR(at(e.r, 0), (V3{own.r[0] + 1, own.r[1], 0}), 1e-12);
    EXPECT_V3_NEAR(at(e.r, 3), scaled(own.r, 3, 4), 1e-12);
    // No curve was stored under this id, so the lookup failure comes back as status 1.
    EXPECT_EQ(evalAt(curveBlob(119, {0, id + 40}), 0.5).status, 1);
}

TEST_F(CurveReference, CurveOnSurfaceInAStoredBlobExtrapolatesWithoutWritingIt)
{
    const int32_t id = curve(4, {});
    ASSERT_NE(id, 0);
    Words cos = isoCurve(planeBlob(), true, 0.25f);
    setRange(cos, 18, -0.1f, 1);
    setBlob(2, id, cos);
    Words ref = curveBlob(119, {0, id});
    setRange(ref, 18, -0.1f, 1);
    const Eval e = evalAt(ref, 0.0, 0);
    ASSERT_EQ(e.status, 0);
    EXPECT_NEAR(e.r[1], 3 * -0.1, 1e-7) << "extrapolated all the same";
    // Unlike a blob evaluated directly, one reached through a reference keeps its extrapolation
    // flag at 0, although the result is extrapolated. The stored-blob state must also be back at 0
    // afterwards, or later evaluations would be treated as nested.
    EXPECT_EQ(storedBlob(2, id)[21 + 4 + 24], 0) << "the stored blob is not written";
    EXPECT_EQ(SgmEvalInStoredBlob(), 0);
}

} // namespace
