// The offset surface: a zero distance, spheres, reversed bases, poles and
// offsets of offsets.
#include <gtest/gtest.h>

#include "sgm/ugeval/native_surface_fixture.h"

using namespace ugtest;

namespace {

constexpr double kR = 2.0;

// A sphere of radius kR about the origin whose normal Pu x Pv points outward.
Words Sphere(int32_t reversed = 0)
{
    // The third vector points down, so the arc starts at the north pole at u = -pi/2 and ends at
    // the south pole; that order turns the normal outward. Word 12 is the reversed flag.
    Words w = RevolvedArc(1, -kPi / 2, kPi / 2, {0, 0, 0}, {kR, 0, 0}, {0, 0, -kR});
    w[12] = reversed;
    return w;
}

TEST(OffsetSurface, ZeroDistanceReproducesTheBase)
{
    const Words base = BsplineSurface(WavyBspline());
    Surface plain(base), offset(OffsetSurface(0.0, base));
    const NativeSurfaceResult a = plain.Eval(1087, 0.3, 0.6), b = offset.Eval(1087, 0.3, 0.6);
    ExpectNear(At(b.p), At(a.p), 0, "P");
    ExpectNear(At(b.pu), At(a.pu), 0, "Pu");
    ExpectNear(At(b.pv), At(a.pv), 0, "Pv");
    ExpectNear(At(b.puu), At(a.puu), 1e-14, "Puu");
    ExpectNear(At(b.puv), At(a.puv), 1e-14, "Puv");
    ExpectNear(At(b.pvv), At(a.pvv), 1e-14, "Pvv");
    ExpectNear(At(b.n), At(a.n), 1e-15, "N");
}

TEST(OffsetSurface, SphereGrowsByTheDistance)
{
    const double d = 0.5;
    Surface sphere(Sphere()), offset(OffsetSurface(d, Sphere()));
    const NativeSurfaceResult b = sphere.Eval(63, 0.3, 0.7), r = offset.Eval(63 | 1024, 0.3, 0.7);
    // Offsetting a sphere about the origin only scales it, here by 2.5 / 2 = 1.25, so the point
    // and its derivatives grow by that factor while the unit normal stays.
    const double scale = (kR + d) / kR;
    EXPECT_NEAR(Len(At(r.p)), kR + d, 1e-13);
    ExpectNear(At(r.p), {scale * b.p[0], scale * b.p[1], scale * b.p[2]}, 1e-13, "P");
    EXPECT_NEAR(Len(At(r.pu)), scale * Len(At(b.pu)), 1e-13);
    EXPECT_NEAR(Len(At(r.pv)), scale * Len(At(b.pv)), 1e-13);
    ExpectNear(At(r.puu), {scale * b.puu[0], scale * b.puu[1], scale * b.puu[2]}, 1e-12, "Puu");
    ExpectNear(At(r.puv), {scale * b.puv[0], scale * b.puv[1], scale * b.puv[2]}, 1e-12, "Puv");
    ExpectNear(At(r.pvv), {scale * b.pvv[0], scale * b.pvv[1], scale * b.pvv[2]}, 1e-12, "Pvv");
    ExpectNear(At(r.n), At(b.n), 1e-14, "N");
}

TEST(OffsetSurface, ReversedBaseOffsetsToTheOtherSide)
{
    const double d = 0.5;
    // The distance runs along the base's normal after its reversed flag has been applied, so the
    // radius shrinks to 2 - 0.5 = 1.5.
    Surface offset(OffsetSurface(d, Sphere(1)));
    const NativeSurfaceResult r = offset.Eval(1031, 0.3, 0.7);
    EXPECT_NEAR(Len(At(r.p)), kR - d, 1e-13);
    const Vec n = Cross(At(r.pv), At(r.pu));
    ExpectNear(At(r.raw), n, 1e-14, "raw normal");
    ExpectNear(At(r.n), {n[0] / Len(n), n[1] / Len(n), n[2] / Len(n)}, 1e-14, "N");
    // Inward, as the reversed base's normal.
    ExpectNear(At(r.n), {-r.p[0] / (kR - d), -r.p[1] / (kR - d), -r.p[2] / (kR - d)}, 1e-13, "inward");
}

TEST(OffsetSurface, OwnReversedFlagIsNotApplied)
{
    Words flagged = OffsetSurface(0.5, Sphere());
    // Sets the flag on the offset's own definition, not on its base; only the base's flag may
    // influence the normals.
    flagged[12] = 1;
    Surface plain(OffsetSurface(0.5, Sphere())), reversed(flagged);
    const NativeSurfaceResult a = plain.Eval(1031, 0.3, 0.7), b = reversed.Eval(1031, 0.3, 0.7);
    ExpectNear(At(b.n), At(a.n), 0, "N");
    ExpectNear(At(b.raw), At(a.raw), 0, "raw normal");
}

TEST(OffsetSurface, ThirdDerivativeSlotsAreLeftAsTheyWere)
{
    Surface offset(OffsetSurface(0.5, Sphere()));
    // The mask asks for third derivatives, yet an offset supplies none, so a caller must not read
    // those slots.
    const NativeSurfaceResult r = offset.Eval(2047, 0.3, 0.7);
    for (const double* slot : {r.puuu, r.puuv, r.puvv, r.pvvv})
        ExpectNear(At(slot), {kUntouched, kUntouched, kUntouched}, 0, "third derivative");
    EXPECT_NE(r.puu[0], kUntouched);
}

TEST(OffsetSurface, PoleTakesItsDirectionFromANudgedPoint)
{
    const double d = 0.5;
    Surface offset(OffsetSurface(d, Sphere()));
    // At u = pi/2 Pu x Pv vanishes and gives no offset direction. One taken slightly beside the
    // pole is a little off, hence the tolerance of 1e-3 around z = -2.5.
    const NativeSurfaceResult r = offset.Eval(63, kPi / 2, 0.7);
    ExpectNear(At(r.p), {0, 0, -(kR + d)}, 1e-3, "P");
    // The first 21 doubles are seven vectors: the point, the unit normal and the derivatives up to
    // second order. Dividing by a normal of length zero would put NaN or infinity among them.
    for (int32_t i = 0; i < 21; ++i)
        EXPECT_TRUE(std::isfinite((&r.p[0])[i])) << i;
}

TEST(OffsetSurface, OffsetOfAnOffsetAddsTheDistances)
{
    Surface once(OffsetSurface(0.7, Sphere())), twice(OffsetSurface(0.4, OffsetSurface(0.3, Sphere())));
    const NativeSurfaceResult a = once.Eval(63, 0.3, 0.7), b = twice.Eval(63, 0.3, 0.7);
    ExpectNear(At(b.p), At(a.p), 1e-13, "P");
    ExpectNear(At(b.pu), At(a.pu), 1e-13, "Pu");
    ExpectNear(At(b.pv), At(a.pv), 1e-13, "Pv");
    ExpectNear(At(b.n), At(a.n), 1e-13, "N");
    // The inner offset hands no third derivatives on: the same every time.
    const NativeSurfaceResult c = twice.Eval(63, 0.3, 0.7);
    // Exact equality matters: second derivatives built on unset inner values would be liable to
    // change between calls.
    for (int32_t i = 0; i < 21; ++i)
        EXPECT_EQ((&c.p[0])[i], (&b.p[0])[i]) << i;
}

} // namespace
