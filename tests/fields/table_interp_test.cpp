// Table interpolation at a point: one, two and three axes, the inside test
// with extrapolation option 3, complex tables with their phase kept near the
// stored one, and the conversions between complex forms.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <vector>

#include "fields/eval/table_interp.h"

namespace {

// Checks table interpolation through thin helpers that size the axes, call the routine and hand
// back its result. Real tables go through interp(), with grid() laying out the values of a known
// function in storage order. Complex tables go through complexAt(), which needs the same data
// twice: as real and imaginary parts to interpolate, and in the stored form to choose the phase.
// The last tests cover how a frequency variable selects a complex form and how pairs are converted
// in place. kSlots tells the routine which entry of the point, counted from 1, belongs to which
// axis.
constexpr int32_t kSlots[3] = {1, 2, 3};

float interp(const std::vector<float>& x, const std::vector<float>& y, const std::vector<float>& z,
             const std::vector<float>& t, const float* point, int32_t extrap)
{
    const auto nx = int32_t(x.size()), ny = int32_t(y.size()), nz = int32_t(z.size());
    // The preset differs from the 0 expected outside the table, so an unwritten result is not
    // mistaken for one.
    float result = -99.0f;
    EXPECT_EQ(FIELD_TABLE_INTERP(&nx, &ny, &nz, x.data(), y.data(), z.data(), t.data(), point, &result, kSlots,
                                 &extrap),
              0);
    return result;
}

// Values of f on the grid, z fastest, then y, then x.
std::vector<float> grid(const std::vector<float>& x, const std::vector<float>& y, const std::vector<float>& z,
                        float (*f)(float, float, float))
{
    // The entry for (ix, iy, iz) lands at (ix * ny + iy) * nz + iz.
    std::vector<float> t;
    for (float a : x)
        for (float b : y)
            for (float c : z)
                t.push_back(f(a, b, c));
    return t;
}

TEST(FieldTableInterp, MultilinearDataIsReproduced)
{
    const std::vector<float> x{0.0f, 1.0f}, y{0.0f, 1.0f};
    // The four values come out as 0, 2, 1, 3. At (0.25, 0.5) the function is 0.25 + 1 = 1.25.
    const auto planar = grid(x, y, {0.0f}, [](float a, float b, float) { return a + 2 * b; });
    const float p[3] = {0.25f, 0.5f, 0.0f};
    EXPECT_FLOAT_EQ(interp(x, y, {0.0f}, planar, p, 3), 1.25f);

    const std::vector<float> x3{0.0f, 2.0f, 5.0f}, y3{-1.0f, 1.0f}, z3{0.0f, 1.0f, 4.0f};
    // Each variable appears to the first power at most, so linear interpolation along each axis
    // must give f exactly, even with unequal intervals.
    auto f = [](float a, float b, float c) { return 1.0f + a - 3 * b + 0.5f * c + a * b * c; };
    const auto solid = grid(x3, y3, z3, f);
    // The points fall in different cells, and the last is the upper corner of the table, which
    // still counts as inside.
    for (const auto& q : std::vector<std::array<float, 3>>{{1.0f, 0.5f, 2.0f}, {4.0f, -0.25f, 0.5f}, {5.0f, 1.0f, 4.0f}})
        EXPECT_NEAR(interp(x3, y3, z3, solid, q.data(), 3), f(q[0], q[1], q[2]), 1e-5f);

    // One axis; y and z axes of one value are not interpolated.
    const float q[3] = {3.5f, 7.0f, 7.0f};
    // 3.5 is halfway from 2 to 5, so the result is halfway from 20 to 50. The keys 7 differ from
    // the single y and z values 9, yet option 3 does not reject them.
    EXPECT_FLOAT_EQ(interp(x3, {9.0f}, {9.0f}, {10.0f, 20.0f, 50.0f}, q, 3), 35.0f);
}

TEST(FieldTableInterp, InsideAndExtrapolation)
{
    const std::vector<float> x{0.0f, 10.0f};
    const std::vector<float> t{0.0f, 100.0f};
    auto at = [&](float key, int32_t extrap) {
        const float p[3] = {key, 0.0f, 0.0f};
        return interp(x, {0.0f}, {0.0f}, t, p, extrap);
    };
    EXPECT_FLOAT_EQ(at(10.0f, 3), 100.0f);         // the last value is inside
    // A key within the tolerance is carried on along the line, not clamped: 100 would miss the
    // expected 100.004 by more than 1e-3.
    EXPECT_NEAR(at(10.0004f, 3), 100.004f, 1e-3f);  // within the tolerance
    // Outside the tolerance option 3 gives zero, and the call still reports success.
    EXPECT_EQ(at(10.01f, 3), 0.0f);
    // Option 2 continues the last interval, 10 per unit of x, whereas option 1 holds the end value
    // 100.
    EXPECT_NEAR(at(12.0f, 2), 120.0f, 1e-4f);
    EXPECT_FLOAT_EQ(at(12.0f, 1), 100.0f);
    EXPECT_EQ(at(-1.0f, 3), 0.0f);

    const float p[3] = {4.0f, 0.0f, 0.0f};
    EXPECT_EQ(interp({2.0f}, {0.0f}, {0.0f}, {7.0f}, p, 3), 0.0f);  // a single x value is never inside
    // Option 1 returns the one value for a key that does not match it, 4 against 2.
    EXPECT_EQ(interp({2.0f}, {0.0f}, {0.0f}, {7.0f}, p, 1), 7.0f);
}

// r has room for three components so that the call with ncomp = 3 has somewhere to write.
struct Complex {
    int32_t status;
    float r[3];
};

// Both tables hold the first component for all x and then the second; form describes the stored
// table, not the converted one.
Complex complexAt(const std::vector<float>& x, const std::vector<float>& converted, const std::vector<float>& stored,
                  int32_t form, float key, int32_t extrap, int32_t ncomp = 2)
{
    const auto nx = int32_t(x.size());
    const int32_t one = 1;
    const float y = 0.0f, z = 0.0f, p[3] = {key, 0.0f, 0.0f};
    Complex c{-1, {-9.0f, -9.0f, -9.0f}};
    c.status = FIELD_TABLE_INTERP_COMPLEX(&nx, &one, &one, &ncomp, x.data(), &y, &z, converted.data(), &form,
                                          stored.data(), p, kSlots, &extrap, c.r);
    return c;
}

TEST(FieldTableInterpComplex, PhaseStaysNearTheStoredPhase)
{
    const std::vector<float> x{0.0f, 1.0f};
    // -10 degrees and 350 degrees are the same direction, but an arctangent of the parts gives
    // -10.
    const float a = -10.0f * 0.017453292f;
    // Both entries stored as magnitude 2 and phase 350 degrees.
    const std::vector<float> stored{2.0f, 2.0f, 350.0f, 350.0f};
    const std::vector<float> converted{2 * std::cos(a), 2 * std::cos(a), 2 * std::sin(a), 2 * std::sin(a)};
    Complex c = complexAt(x, converted, stored, 2, 0.5f, 3);
    ASSERT_EQ(c.status, 0);
    EXPECT_NEAR(c.r[0], 2.0f, 1e-5f);
    // The computed phase of -10 has to be moved by a full turn to 350 to lie next to the stored
    // phase.
    EXPECT_NEAR(c.r[1], 350.0f, 1e-3f);

    // Radians: stored 6 (about 344 degrees), pair at about -16 degrees.
    const float b = 6.0f - 6.2831855f;
    const std::vector<float> storedRad{1.0f, 1.0f, 6.0f, 6.0f};
    const std::vector<float> convertedRad{std::cos(b), std::cos(b), std::sin(b), std::sin(b)};
    c = complexAt(x, convertedRad, storedRad, 3, 0.25f, 3);
    EXPECT_NEAR(c.r[1], 6.0f, 1e-5f);

    // A zero pair keeps the stored phase interpolated along x.
    const std::vector<float> zero{0.0f, 0.0f, 0.0f, 0.0f};
    const std::vector<float> phases{0.0f, 0.0f, 10.0f, 30.0f};
    c = complexAt(x, zero, phases, 2, 0.5f, 3);
    EXPECT_EQ(c.r[0], 0.0f);
    // With both parts zero there is no direction to compute, so the phase is the mean of the
    // stored 10 and 30.
    EXPECT_FLOAT_EQ(c.r[1], 20.0f);

    // Form 1 gives the interpolated parts; outside with option 3 gives zeros.
    c = complexAt(x, converted, stored, 1, 0.5f, 3);
    EXPECT_FLOAT_EQ(c.r[0], converted[0]);
    c = complexAt(x, converted, stored, 2, 1.5f, 3);
    EXPECT_EQ(c.r[0], 0.0f);
    EXPECT_EQ(c.r[1], 0.0f);
    // Six values match three components at two x values, so it is the component count itself that
    // is refused.
    EXPECT_EQ(complexAt(x, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}, 2, 0.5f, 3, 3).status, kFldComplexNeedsTwo);
}

TEST(FieldComplexForm, FrequencyVariables)
{
    struct Case {
        int32_t var, flag, form, variable;
    } cases[] = {{19, 1, 1, 14}, {20, 1, 2, 14}, {21, 1, 3, 14}, {14, 0, 0, 0}, {22, 0, 0, 0}};
    // Variables 19, 20 and 21 select forms 1, 2 and 3 of variable 14. Variable 14 itself and 22
    // are not complex, and the outputs must then be set to zero, not left at -1.
    for (const Case& c : cases) {
        int32_t flag = -1, form = -1, variable = -1;
        FIELD_COMPLEX_FORM(&c.var, &flag, &form, &variable);
        EXPECT_EQ(flag, c.flag) << c.var;
        EXPECT_EQ(form, c.form) << c.var;
        EXPECT_EQ(variable, c.variable) << c.var;
    }
}

// Converts one pair; the status and the pair after.
std::pair<int32_t, std::array<float, 2>> convert(int32_t from, int32_t to, float a, float b)
{
    std::array<float, 2> pair{a, b};
    // The count is in pairs, not in floats.
    const int32_t one = 1;
    const int32_t st = FIELD_COMPLEX_CONVERT(&from, &to, &one, pair.data());
    return {st, pair};
}

TEST(FieldComplexConvert, EveryPairOfForms)
{
    // Form 1 is real and imaginary, 2 magnitude and degrees, 3 magnitude and radians, 4 decibels
    // and degrees. Decibels are 20 * log10 of the magnitude, so 10 gives 20, 100 gives 40 and 1
    // gives 0. Equal forms leave the pair unchanged.
    struct Case {
        int32_t from, to;
        float a, b, wantA, wantB;
    } cases[] = {
        {2, 1, 2.0f, 90.0f, 0.0f, 2.0f},         {3, 1, 2.0f, 3.1415927f, -2.0f, 0.0f},
        {1, 2, 0.0f, -3.0f, 3.0f, -90.0f},        {1, 3, -1.0f, 0.0f, 1.0f, 3.1415927f},
        {3, 2, 1.0f, 1.0f, 1.0f, 57.29578f},      {2, 3, 1.0f, 180.0f, 1.0f, 3.1415927f},
        {1, 4, 0.0f, 10.0f, 20.0f, 90.0f},        {2, 4, 100.0f, 45.0f, 40.0f, 45.0f},
        {3, 4, 1.0f, 3.1415927f, 0.0f, 180.0f},   {1, 2, 0.0f, 0.0f, 0.0f, 0.0f},
        {2, 2, 5.0f, 7.0f, 5.0f, 7.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        const auto [st, pair] = convert(c.from, c.to, c.a, c.b);
        EXPECT_EQ(st, 0);
        EXPECT_NEAR(pair[0], c.wantA, 1e-5f);
        EXPECT_NEAR(pair[1], c.wantB, 1e-4f);
    }
}

TEST(FieldComplexConvert, DecibelsOfNothingAndRefusedForms)
{
    const auto [st, pair] = convert(1, 4, 0.0f, 0.0f);
    EXPECT_EQ(st, kFldComplexNoDecibels);
    // Read as a float this bit pattern is a NaN, which equals nothing, so the comparison is made
    // on the integer bits.
    EXPECT_EQ(std::bit_cast<int32_t>(pair[0]), 2147483647);
    EXPECT_EQ(pair[1], 0.0f);

    // The conversion goes on past a pair without decibels.
    float pairs[4] = {0.0f, 10.0f, 30.0f, 60.0f};  // magnitudes 0, 10; phases 30, 60
    const int32_t two = 2, from = 2, to = 4;
    // For several pairs the first components come before the second ones, so pair 1 is pairs[1]
    // and pairs[3]. Its 10 still becomes 20 decibels although pair 0 failed.
    EXPECT_EQ(FIELD_COMPLEX_CONVERT(&from, &to, &two, pairs), kFldComplexNoDecibels);
    EXPECT_EQ(std::bit_cast<int32_t>(pairs[0]), 2147483647);
    EXPECT_FLOAT_EQ(pairs[1], 20.0f);
    EXPECT_EQ(pairs[3], 60.0f);

    // Form 4 can be converted to but not from. A bad source and a bad target have different status
    // codes.
    EXPECT_EQ(convert(4, 1, 1.0f, 1.0f).first, kFldComplexBadPair);
    EXPECT_EQ(convert(5, 2, 1.0f, 1.0f).first, kFldComplexBadPair);
    EXPECT_EQ(convert(1, 5, 1.0f, 1.0f).first, kFldComplexBadForm);
    EXPECT_EQ(convert(1, 0, 1.0f, 1.0f).first, kFldComplexBadForm);
}

} // namespace
