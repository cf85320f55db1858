// Tangents through a row of points and the Hermite segment between two.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "eval_blobs.h"
#include "sgm/eval/vector_routines.h"

namespace {

// Checks the tangent estimate for a row of points and the cubic segment built from two points and
// their tangents. Points on the unit circle serve as input because the true tangent at each angle
// is known. The tangent tests go through tangentsOf, which sizes the arrays, while the segment
// tests call the routine directly and read its twelve coefficients.
constexpr double kPi = 3.14159265358979323846;

// Points on the unit circle in the xy plane at the given angles, flattened.
std::vector<double> onCircle(const std::vector<double>& angles)
{
    std::vector<double> p;
    for (const double a : angles) {
        p.insert(p.end(), {std::cos(a), std::sin(a), 0});
    }
    return p;
}

V3 circleTangent(double a)
{
    return {-std::sin(a), std::cos(a), 0};
}

struct Tangents {
    std::vector<double> t;
    int32_t returned;
};

// The number of points is taken from flags, so points and given must each hold three doubles per
// flag. Flag 0 leaves a tangent free, 1 fixes it to the given vector and 2 makes it perpendicular
// to that vector.
Tangents tangentsOf(const std::vector<double>& points, const std::vector<int32_t>& flags,
                    const std::vector<double>& given)
{
    const int32_t n = static_cast<int32_t>(flags.size());
    Tangents r{std::vector<double>(3 * n, 0.0), 0};
    // The routine needs five doubles of scratch space per point.
    std::vector<double> work(5 * n);
    r.returned = CrvInterpTangents(points.data(), given.data(), r.t.data(), flags.data(), n, work.data());
    return r;
}

TEST(CrvInterpTangents, ThreeFreePointsOnACircleGetItsTangents)
{
    // Unequal spacing: the chords' weights still give the exact tangents.
    const std::vector<double> angles{0.1, 0.5, 1.3};
    const Tangents r = tangentsOf(onCircle(angles), {0, 0, 0}, std::vector<double>(9, 0.0));
    EXPECT_EQ(r.returned, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_V3_NEAR(at(r.t.data(), 3 * i), circleTangent(angles[i]), 1e-12) << i;
    }
}

TEST(CrvInterpTangents, GivenEndFixesTheOtherOfTwo)
{
    const std::vector<double> angles{0.2, 1.1};
    const V3 t0 = circleTangent(0.2);
    // Twice the unit tangent, to show that a given vector is normalised before it is returned.
    std::vector<double> given{2 * t0[0], 2 * t0[1], 0, 0, 0, 0};
    const Tangents r = tangentsOf(onCircle(angles), {1, 0}, given);
    EXPECT_V3_NEAR(at(r.t.data(), 0), t0, 1e-15);
    // Two circle tangents lie symmetrically about their chord, so the given one determines the
    // other exactly.
    EXPECT_V3_NEAR(at(r.t.data(), 3), circleTangent(1.1), 1e-12);
    // Given at the last point instead.
    std::vector<double> last{0, 0, 0, circleTangent(1.1)[0], circleTangent(1.1)[1], 0};
    const Tangents q = tangentsOf(onCircle(angles), {0, 1}, last);
    EXPECT_V3_NEAR(at(q.t.data(), 0), t0, 1e-12);
}

TEST(CrvInterpTangents, TwoFreePointsTakeTheChord)
{
    const std::vector<double> p{0, 0, 0, 3, 4, 0};
    const Tangents r = tangentsOf(p, {0, 0}, std::vector<double>(6, 0.0));
    // With nothing given, both ends take the chord's direction, (3, 4, 0) / 5.
    EXPECT_V3_NEAR(at(r.t.data(), 0), (V3{0.6, 0.8, 0}), 1e-15);
    EXPECT_V3_NEAR(at(r.t.data(), 3), (V3{0.6, 0.8, 0}), 1e-15);
}

TEST(CrvInterpTangents, PerpendicularFlagHoldsAtTheEnd)
{
    // Points on a circle; the last tangent must be perpendicular to x.
    const std::vector<double> angles{0.3, 0.9, 1.4, kPi / 2};
    std::vector<double> given(12, 0.0);
    // The circle's own tangent at the last point is (-1, 0, 0), so a result with no x component
    // can only come from the flag.
    given[9] = 1;
    const Tangents r = tangentsOf(onCircle(angles), {0, 0, 0, 2}, given);
    EXPECT_NEAR(r.t[9], 0, 1e-12);
    EXPECT_NEAR(std::hypot(r.t[9], r.t[10], r.t[11]), 1, 1e-12);
}

TEST(CrvInterpTangents, ManyPointsOnACircleComeClose)
{
    std::vector<double> angles;
    for (int i = 0; i < 9; ++i) {
        angles.push_back(0.15 * i + 0.01 * i * i);
    }
    const Tangents r = tangentsOf(onCircle(angles), std::vector<int32_t>(9, 0), std::vector<double>(27, 0.0));
    for (int i = 0; i < 9; ++i) {
        // The result is approximate for longer rows, hence 1e-3 here against 1e-12 for three
        // points.
        EXPECT_V3_NEAR(at(r.t.data(), 3 * i), circleTangent(angles[i]), 1e-3) << i;
    }
}

TEST(CrvInterpTangents, CountOutsideTheLimitsChangesNothing)
{
    // Both counts are outside the accepted limits. The routine then returns the count and leaves
    // the tangents and the scratch space as they were.
    for (const int32_t n : {1, 402}) {
        std::vector<double> p(3 * n), t(3 * n, 5.0), work(5 * n, 6.0);
        for (int32_t i = 0; i < 3 * n; ++i) {
            p[i] = i;
        }
        const std::vector<double> given(3 * n, 1.0);
        const std::vector<int32_t> flags(n, 0);
        EXPECT_EQ(CrvInterpTangents(p.data(), given.data(), t.data(), flags.data(), n, work.data()), n);
        EXPECT_EQ(t, std::vector<double>(3 * n, 5.0));
        EXPECT_EQ(work, std::vector<double>(5 * n, 6.0));
    }
}

TEST(CrvInterpHermiteSegment, CoincidentPointsGiveZeroTangentTerms)
{
    const double p[3] = {1, 2, 3};
    double t0[3] = {0, 3, 4}, t1[3] = {2, 0, 0}, seg[12];
    CrvInterpHermiteSegment(p, t0, p, t1, seg);
    // The caller's tangents are normalised in place: (0, 3, 4) becomes (0, 0.6, 0.8). The
    // segment's terms are still zero, because they scale with the distance between the points.
    EXPECT_V3_NEAR((V3{t0[0], t0[1], t0[2]}), (V3{0, 0.6, 0.8}), 1e-15);
    EXPECT_V3_NEAR((V3{t1[0], t1[1], t1[2]}), (V3{1, 0, 0}), 0);
    for (int x = 0; x < 3; ++x) {
        // Each axis takes four consecutive values: start point, end point, start tangent and end
        // tangent.
        EXPECT_EQ(seg[4 * x], p[x]);
        EXPECT_EQ(seg[4 * x + 1], p[x]);
        EXPECT_EQ(seg[4 * x + 2], 0);
        EXPECT_EQ(seg[4 * x + 3], 0);
    }
}

TEST(CrvInterpHermiteSegment, ArcTangentLengths)
{
    // A quarter circle: both cosines are cos(pi/4), so both lengths are 2L / (1 + cos).
    const double p0[3] = {1, 0, 0}, p1[3] = {0, 1, 0};
    double t0[3] = {0, 1, 0}, t1[3] = {-1, 0, 0}, seg[12];
    CrvInterpHermiteSegment(p0, t0, p1, t1, seg);
    // Here L is the chord, about 1.414, which gives a length of 2.828 / 1.707 = 1.657.
    const double L = std::sqrt(2.0), len = 2 * L / (1 + std::cos(kPi / 4));
    EXPECT_NEAR(seg[2], 0, 1e-15);
    EXPECT_NEAR(seg[6], len, 1e-12);
    EXPECT_NEAR(seg[3], -len, 1e-12);
    // The midpoint lies close to the circle.
    const double mid = 0.5 * (seg[0] + seg[1]) + 0.125 * (seg[2] - seg[3]);
    const double midY = 0.5 * (seg[4] + seg[5]) + 0.125 * (seg[6] - seg[7]);
    EXPECT_NEAR(std::hypot(mid, midY), 1, 2e-3);
    // A tangent turned against the chord takes the longer form 2L (1 - cos).
    double back[3] = {0, -1, 0}, end[3] = {-1, 0, 0};
    CrvInterpHermiteSegment(p0, back, p1, end, seg);
    // Only the start tangent was turned, yet its length stays 1.657 while the end tangent grows to
    // 4.828. Each length follows from the angle at the opposite end.
    EXPECT_NEAR(seg[6], -len, 1e-12);
    EXPECT_NEAR(seg[3], -2 * L * (1 + std::cos(kPi / 4)), 1e-12);
}

} // namespace
