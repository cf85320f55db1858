// The tolerances of the mesh-based field evaluation from the preferences.
#include <gtest/gtest.h>

#include "db/model_db_fixture.h"
#include "db/pref/preferences.h"
#include "fields/femeval/eval_tolerances.h"

namespace {

using EvalTolerancesTest = SessionDbTest;

TEST_F(EvalTolerancesTest, ReadsTheTemplatePreferences)
{
    int32_t flag = -1, level = -1;
    float tol = -1.0f;
    ASSERT_EQ(FLD_EVAL_TOLERANCES(&flag, &level, &tol), 0);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(level, 1);
    EXPECT_FLOAT_EQ(tol, 0.005f);
    // Preference 303 holds the tolerance. The second call must return the new value, so the
    // evaluation may not keep the one it read first.
    ASSERT_EQ(DbSetRealPreference(303, 0.0002f), 0);
    ASSERT_EQ(FLD_EVAL_TOLERANCES(&flag, &level, &tol), 0);
    EXPECT_FLOAT_EQ(tol, 0.0002f);
}

using EvalTolerancesBareTest = ModelStoreTest;

// Uses a different fixture from the test above; here the call has to report failure through its
// return value of 1.
TEST_F(EvalTolerancesBareTest, AMissingPreferenceGivesOne)
{
    int32_t flag = -1, level = -1;
    float tol = -1.0f;
    EXPECT_EQ(FLD_EVAL_TOLERANCES(&flag, &level, &tol), 1);
}

} // namespace
