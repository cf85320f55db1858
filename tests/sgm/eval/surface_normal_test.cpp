// The surface normal that steps off a degenerate point.
#include <gtest/gtest.h>

#include <cmath>

#include "eval_blobs.h"
#include "db/model_db_fixture.h"
#include "db/pref/preferences.h"
#include "sgm/eval/geometry_eval.h"

namespace {

// The threshold comes from the open database's geometric tolerance.
class SurfaceNormal : public SessionDbTest {
protected:
    void SetUp() override
    {
        SessionDbTest::SetUp();
        DbFGetPreference(0, nullptr, nullptr, nullptr, nullptr); // no cached preference rows
    }
    void TearDown() override
    {
        DbFGetPreference(0, nullptr, nullptr, nullptr, nullptr);
        SessionDbTest::TearDown();
    }
};

TEST_F(SurfaceNormal, ConeApexKeepsThePointAndTakesTheNormalFromInside)
{
    Words cone = surfaceBlob(1015, floats({1}));
    setFloat(cone, 26, 0.5f); // a known area: step 1e-4 / 0.5
    double r[kSurfaceEvalDoubles] = {};
    EXPECT_EQ(SrfNormalDbl(cone.data(), 0.3, 0, 1, r), 0);
    EXPECT_V3_NEAR(at(r, kSrfP), (V3{0, 0, 0}), 0);
    double inside[kSurfaceEvalDoubles] = {};
    int32_t st = -1;
    SgmEvalSurfaceD(cone.data(), 0.3 + 2e-4, 2e-4, 1, inside, &st);
    EXPECT_V3_NEAR(at(r, kSrfN), at(inside, kSrfN), 1e-15);
    EXPECT_GT(std::abs(r[kSrfN + 2]), 0);
}

TEST_F(SurfaceNormal, RegularPointIsEvaluatedOnce)
{
    const Words sphere = surfaceBlob(1032, floats({2}));
    double a[kSurfaceEvalDoubles] = {}, b[kSurfaceEvalDoubles] = {};
    int32_t st = -1;
    EXPECT_EQ(SrfNormalAtDbl(sphere.data(), 0.4, 0.7, 2, a), 0);
    SgmEvalSurfaceD(sphere.data(), 0.4, 0.7, 2, b, &st);
    for (int i = 0; i < 18; ++i) {
        EXPECT_EQ(a[i], b[i]) << i;
    }
    Words bad = sphere;
    bad[4] = 9;
    EXPECT_EQ(SrfNormalDbl(bad.data(), 0.4, 0.7, 1, a), 1);
}

TEST_F(SurfaceNormal, CollapsedPlaneFallsBackToTheDifferenceQuotient)
{
    // A plane with an empty v range: Pv vanishes everywhere, the point does not move in v.
    Words strip = surfaceBlob(1013, {});
    setRange(strip, 20, 0, 0);
    double r[kSurfaceEvalDoubles] = {};
    EXPECT_EQ(SrfNormalDbl(strip.data(), 0.2, 0.2, 1, r), 0);
    EXPECT_V3_NEAR(at(r, kSrfP), (V3{0.2, 0, 0}), 1e-15);
    EXPECT_V3_NEAR(at(r, kSrfPv), (V3{1, 0, 0}), 1e-12) << "Pv replaced by the step along u";
}

} // namespace
