// Foreign geometry: chosen, evaluated and bounded through the frustrum's
// foreign-geometry slots with the handle the key slot gave.
#include "platform/kernel/kernel_fixture.h"

#include <cmath>

namespace kt {
namespace {

using KernelForeign = KernelTest;

constexpr double kPi = 3.14159265358979323846;

TEST_F(KernelForeign, SineCurveEvaluatesThroughTheSlotsWithItsHandle)
{
    // Amplitude 1 and a range that ends at 1.
    const double reals[] = {1, 1};
    const PK_TAG_t curve = KsForeignCurve("SDL/sine", 0, nullptr, 2, reals);
    ASSERT_GT(curve, 0);
    int32_t cls = 0;
    ASSERT_EQ(PK_ENTITY_ask_class(curve, &cls), 0);
    EXPECT_EQ(cls, PK_CLASS_fcurve);

    int c = curve, two = 2, ifail = -1;
    double t = 0.25, r[9];
    ENPOPC(&c, &t, &two, r, &ifail);
    ASSERT_EQ(ifail, 0);
    EXPECT_NEAR(r[0], 0.25, 1e-15);
    EXPECT_NEAR(r[1], 1, 1e-15);
    EXPECT_NEAR(r[3], 1, 1e-15);
    EXPECT_NEAR(r[4], 0, 1e-12);
    // The second derivative is -(2 pi)^2 sin(2 pi t), and the sine is 1 at t = 0.25.
    EXPECT_NEAR(r[7], -4 * kPi * kPi, 1e-12);
    // Without this check the loop below would pass when no slot had been called at all.
    ASSERT_FALSE(frustrum().foreignHandles.empty());
    for (int h : frustrum().foreignHandles)
        EXPECT_EQ(h, 41);

    double interval[2];
    ASSERT_EQ(PK_CURVE_ask_interval(curve, interval), 0);
    EXPECT_EQ(interval[0], 0);
    EXPECT_EQ(interval[1], 1);
    // Past the end of the range 0 to 1 that the range slot gave.
    double outside = 1.5;
    int n3 = 3;
    ENPOPC(&c, &outside, &two, r, &ifail);
    EXPECT_EQ(ifail, PK_ERROR_bad_parameter);
    // Room for the point and three derivatives, though the curve slot refuses order 3.
    double big[12];
    ENPOPC(&c, &t, &n3, big, &ifail);
    EXPECT_EQ(ifail, PK_ERROR_cant_get_derivs);
}

TEST_F(KernelForeign, CorrugatedSurfaceTakesTheUnitSquareWhenNoRangeIsGiven)
{
    // The first number is the amplitude, so the height at u = 0.25 is 2 sin(pi / 2) = 2.
    const double reals[] = {2, 1, 1};
    const PK_TAG_t surf = KsForeignSurface("SDL/corrugated", 0, nullptr, 3, reals);
    ASSERT_GT(surf, 0);
    // Order 1 in each parameter makes four vectors of three, the mixed derivative included.
    double p[12];
    ASSERT_EQ(PK_SURF_eval(surf, 0.25, 0.5, 1, p), 0);
    EXPECT_NEAR(p[2], 2, 1e-15);     // P = (u, v, 2 sin 2 pi u)
    EXPECT_NEAR(p[3], 1, 1e-15);     // Pu
    EXPECT_NEAR(p[5], 0, 1e-12);
    EXPECT_NEAR(p[7], 1, 1e-15);     // Pv
    EXPECT_NEAR(p[11], 0, 1e-15);    // Puv
    double q[27];
    EXPECT_EQ(PK_SURF_eval(surf, 0.25, 0.5, 2, q), PK_ERROR_cant_get_derivs);
    // The formula itself has a value at u = 1.5. It is the unit square, taken for want of a range,
    // that rules it out.
    EXPECT_EQ(PK_SURF_eval(surf, 1.5, 0.5, 0, q), PK_ERROR_bad_parameter);
    for (int h : frustrum().foreignHandles)
        EXPECT_EQ(h, 43);
}

TEST_F(KernelForeign, RefusedKeyMakesNothing)
{
    // One number too many: the key slot accepts "SDL/sine" only with exactly two.
    const double reals[] = {1, 1, 1};
    EXPECT_EQ(KsForeignCurve("SDL/sine", 0, nullptr, 3, reals), 0);
    PK_ERROR_code_t code = 0;
    const char* fn = nullptr;
    // The maker returns just 0, so the reason has to be fetched from the last error.
    PK_ERROR_ask_last(&code, &fn);
    EXPECT_EQ(code, F7K_ERR_GEOMETRY);
    EXPECT_STREQ(fn, "KsForeignCurve");
    EXPECT_EQ(KsForeignSurface("SDL/unknown", 0, nullptr, 0, nullptr), 0);
}

} // namespace
} // namespace kt
