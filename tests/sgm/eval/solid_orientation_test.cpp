// The solid orientation check: the sign of the unit first derivatives'
// determinant at up to three samples, (1/3, 1/3, 1/3), (2/3, 1/3, 1/3) and
// (2/3, 2/3, 1/3).
#include <gtest/gtest.h>

#include "sgm/db/float_eval.h"
#include "sgm/eval/geometry_eval.h"
#include "solid_blobs.h"

namespace {

struct Verdict {
    int32_t status = -7, flag = -7;
};

Verdict verify(const Words& blob, float tolerance)
{
    Verdict v;
    v.status = SgmVerifySolid(blob.data(), tolerance, &v.flag);
    return v;
}

// Two surfaces stacked along w from the plane z = 0 to a plane whose height
// is zero exactly at (1/3, 1/3): there the w derivative vanishes. The second
// plane's height is z = a u + b v + c, so the sign of the determinant at a
// sample is that of its height there.
Words wedge(float a, float b, float c)
{
    return surfaceInterpolating({0, 1}, {unitPlane(), placedPlane({1, 0, 0, 0, 0, 1, 0, 0, a, b, 0, c})});
}

constexpr float kThird = 1.0f / 3;

TEST(SgmVerifySolid, TheParametersThemselvesAreRightHanded)
{
    const Verdict v = verify(sixFace(cubeFaces()), 0.005f);
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.flag, 0);
}

TEST(SgmVerifySolid, ExchangingUAndVMakesItLeftHanded)
{
    Words cube = sixFace(cubeFaces());
    cube[4] = 1;
    const Verdict v = verify(cube, 0.005f);
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.flag, 1);
}

TEST(SgmVerifySolid, ADegenerateFirstSampleLeavesTheDecisionToTheSecond)
{
    // Height u - 2 v + 1/3: zero at the first sample, positive at the second
    // and negative at the third.
    const Words s = wedge(1, -2, kThird);
    float r[33];
    const int32_t level = 1;
    int32_t st = -1;
    SgmEvalSolidFloat(s.data(), &kThird, &kThird, &kThird, &level, r, &st);
    ASSERT_EQ(st, 0);
    ASSERT_EQ(r[9], 0.0f);
    ASSERT_EQ(r[10], 0.0f);
    ASSERT_EQ(r[11], 0.0f) << "Pw vanishes at the first sample";
    const Verdict v = verify(s, 0.005f);
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.flag, 0);
}

TEST(SgmVerifySolid, AToleranceAboveOneLeavesTheDecisionToTheThirdSample)
{
    // No determinant of unit vectors reaches 1.5: the third sample decides.
    const Verdict wedged = verify(wedge(1, -2, kThird), 1.5f);
    EXPECT_EQ(wedged.status, 0);
    EXPECT_EQ(wedged.flag, 1);
    const Verdict cube = verify(sixFace(cubeFaces()), 1.5f);
    EXPECT_EQ(cube.status, 0);
    EXPECT_EQ(cube.flag, 0);
}

TEST(SgmVerifySolid, ADegenerateSolidIsUndecidedAndLeavesTheFlag)
{
    // Two coincident surfaces: Pw vanishes everywhere.
    const Words flat = surfaceInterpolating({0, 1}, {unitPlane(), unitPlane()});
    const Verdict v = verify(flat, 0.005f);
    EXPECT_EQ(v.status, 1);
    EXPECT_EQ(v.flag, -7);
}

TEST(SgmVerifySolid, ASolidThatCannotBeEvaluatedGivesItsCode)
{
    for (const int32_t type : {2002, 2011}) {
        const Verdict v = verify(solidBlob(type, Words(4, 0)), 0.005f);
        EXPECT_EQ(v.status, 38000452) << type;
        EXPECT_EQ(v.flag, -7) << type;
    }
}

} // namespace
