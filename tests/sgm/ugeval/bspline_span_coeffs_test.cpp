/*
 * Checks that bspline_span_coeffs turns the p + 1 poles that shape one B-spline span into the
 * Bezier points of that same span. Poles supplies the input, Mix forms each expected point as a
 * weighted sum of those same poles, and ExpectPoint compares all four components, the weight
 * included. The cases run through uniform knots of degree 0 to 3, separate and shared output
 * buffers, a stride above one, a span that is already Bezier and a span with uneven knots.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sgm/ugeval/native_records.h"

namespace {

using Points = std::vector<double>;  // 4 doubles a point

// Distinct values in every component, the weight included.
Points Poles(int32_t count)
{
    Points p;
    for (int32_t i = 0; i < count; ++i) {
        const double d = i + 1;
        // The first two poles are (1, -3, 11, 1.25) and (4, -6, 12, 1.5), so a mixed-up pole or
        // component shows in the result.
        p.insert(p.end(), {d * d, -3.0 * d, 10.0 + d, 1.0 + 0.25 * d});
    }
    return p;
}

// sum of c_i d_i, component by component
Points Mix(const Points& d, std::vector<double> c)
{
    Points out(4, 0.0);
    for (size_t i = 0; i < c.size(); ++i)
        for (int32_t k = 0; k < 4; ++k)
            out[k] += c[i] * d[4 * i + k];
    return out;
}

void ExpectPoint(const double* got, const Points& want, const char* what)
{
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_NEAR(got[k], want[k], 1e-12) << what << " component " << k;
}

struct UniformCase {
    const char* name;
    int32_t degree;
    std::vector<std::vector<double>> bezier;  // each Bezier point as weights of d0 .. dp
};

// Names the case in test lists instead of a dump of its bytes.
void PrintTo(const UniformCase& c, std::ostream* os)
{
    *os << c.name;
}

class UniformSpans : public testing::TestWithParam<UniformCase> {};

TEST_P(UniformSpans, GiveTheKnownBezierPointsIntoACopyAndInPlace)
{
    const UniformCase& c = GetParam();
    const int32_t p = c.degree;
    // The converted span is the middle one, from knots[p] to knots[p + 1]: the cubic gets the
    // eight knots 0 .. 7 and its span is [3, 4].
    std::vector<double> knots(2 * p + 2);
    for (size_t i = 0; i < knots.size(); ++i)
        knots[i] = double(i);
    const Points d = Poles(p + 1);
    Points out(d.size(), -7.0);
    bspline_span_coeffs(p, knots.data(), d.data(), 1, out.data());
    // Input and output are the same buffer here, so a conversion that overwrote a pole it still
    // had to read would pass as a copy and fail in place.
    Points inPlace = d;
    bspline_span_coeffs(p, knots.data(), inPlace.data(), 1, inPlace.data());
    for (int32_t k = 0; k <= p; ++k) {
        const Points want = Mix(d, c.bezier[k]);
        ExpectPoint(&out[4 * k], want, "copy");
        ExpectPoint(&inPlace[4 * k], want, "in place");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Conversion, UniformSpans,
    testing::Values(UniformCase{"Constant", 0, {{1}}},
                    UniformCase{"Linear", 1, {{1, 0}, {0, 1}}},
                    UniformCase{"Quadratic", 2, {{0.5, 0.5, 0}, {0, 1, 0}, {0, 0.5, 0.5}}},
                    UniformCase{"Cubic", 3,
                                {{1.0 / 6, 4.0 / 6, 1.0 / 6, 0},
                                 {0, 2.0 / 3, 1.0 / 3, 0},
                                 {0, 1.0 / 3, 2.0 / 3, 0},
                                 {0, 1.0 / 6, 4.0 / 6, 1.0 / 6}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SpanToBezier, StrideTouchesOnlyEveryStridethPoint)
{
    const double knots[] = {0, 1, 2, 3, 4, 5, 6, 7};
    const Points d = Poles(4);
    Points spread(4 * 3 * 4, -9.0);  // stride 3: the poles at 0, 3, 6, 9
    for (int32_t k = 0; k < 4; ++k)
        for (int32_t c = 0; c < 4; ++c)
            spread[4 * 3 * k + c] = d[4 * k + c];
    bspline_span_coeffs(3, knots, spread.data(), 3, spread.data());
    ExpectPoint(&spread[0], Mix(d, {1.0 / 6, 4.0 / 6, 1.0 / 6, 0}), "first");
    // With stride 3 the fourth pole is point 9, which starts at double 36.
    ExpectPoint(&spread[4 * 9], Mix(d, {0, 1.0 / 6, 4.0 / 6, 1.0 / 6}), "last");
    for (int32_t i = 0; i < 12; ++i) {
        if (i % 3 == 0)
            continue;
        for (int32_t c = 0; c < 4; ++c)
            EXPECT_EQ(spread[4 * i + c], -9.0) << "point " << i;
    }
}

TEST(SpanToBezier, ABezierSpanComesBackUnchanged)
{
    // Both ends of the span carry p + 1 = 3 equal knots, which makes the B-spline basis the
    // Bernstein basis, so the poles already are the Bezier points.
    const double knots[] = {0, 0, 0, 2, 2, 2};
    const Points d = Poles(3);
    Points out(d.size());
    bspline_span_coeffs(2, knots, d.data(), 1, out.data());
    for (size_t i = 0; i < d.size(); ++i)
        EXPECT_NEAR(out[i], d[i], 1e-14);
}

// Uneven knots: the clamped quadratic 0 0 0 1 3 3 3 on its span [1, 3].
TEST(SpanToBezier, EndPointsOfANonUniformSpanAreTheSplineValues)
{
    // Knots 0 0 0 1 3 3 3, span [1, 3] of the poles 1 .. 3.
    const double knots[] = {0, 0, 1, 3, 3};  // from knot i - p = 1
    const Points d = Poles(3);
    Points out(d.size());
    bspline_span_coeffs(2, knots, d.data(), 1, out.data());
    // At t = 1 the basis functions of d0 and d1 are 2/3 and 1/3.
    ExpectPoint(&out[0], Mix(d, {2.0 / 3, 1.0 / 3, 0}), "start");
    ExpectPoint(&out[8], Mix(d, {0, 0, 1}), "end");
    // The middle Bezier point belongs to the knot pair (1, 3), the two ends of the span, and that
    // is the very pair of d1, so its weight is one.
    ExpectPoint(&out[4], Mix(d, {0, 1, 0}), "middle");
}

} // namespace
