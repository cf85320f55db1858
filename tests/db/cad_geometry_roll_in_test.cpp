// The roll-in of the store refreshes the CAD geometry definitions.
#include <gtest/gtest.h>

#include <vector>

#include "geometry_fixture.h"
#include "sgm/db/cad_geometry_update.h"

namespace {

// The hook is handed over as a plain function, so what it records and which code it fails live in
// one global that SetUp replaces before each test.
struct UpdateCalls {
    std::vector<int32_t> codes;
    int32_t failCode = 0;  // the code whose refresh fails
} g_calls;

int32_t recordUpdate(int32_t code)
{
    // The code is recorded before the result is chosen, so a failing code is still the last entry
    // of the list.
    g_calls.codes.push_back(code);
    return code == g_calls.failCode ? 13000211 : 0;
}

class CadRollIn : public GeometryStore {
protected:
    void SetUp() override
    {
        GeometryStore::SetUp();
        g_calls = UpdateCalls{};
        SgmDbCadUpdateSetHook(recordUpdate);
    }
    void TearDown() override
    {
        SgmDbCadUpdateSetHook(nullptr);
        GeometryStore::TearDown();
    }
};

TEST_F(CadRollIn, ModelOfTheSecondCodeIsRefreshedAfterTheFirst)
{
    cadModel(101867);
    ASSERT_EQ(file_->commit(), 0);
    // Set to a value other than 0 beforehand, so the 0 read after the reopen shows that the reopen
    // reset it.
    SgmDbCadUpdateState() = 3;
    EXPECT_EQ(file_->reopen(), 0);
    EXPECT_EQ(g_calls.codes, (std::vector<int32_t>{101254, 101867}));
    EXPECT_EQ(SgmDbCadUpdateState(), 0);
}

TEST_F(CadRollIn, WithoutSuchAModelOnlyTheFirstCodeIsRefreshed)
{
    cadModel(101254);
    ASSERT_EQ(file_->commit(), 0);
    EXPECT_EQ(file_->reopen(), 0);
    EXPECT_EQ(g_calls.codes, std::vector<int32_t>{101254});
}

TEST_F(CadRollIn, FailedRefreshIsPassedBackAndEndsTheUpdate)
{
    cadModel(101867);
    ASSERT_EQ(file_->commit(), 0);
    for (const int32_t code : {101254, 101867}) {
        // Replacing the whole struct also empties the list. With 101254 failing, the list ends at
        // 101254 and the second code is not reached.
        g_calls = UpdateCalls{{}, code};
        EXPECT_EQ(file_->reopen(), 13000211) << code;
        EXPECT_EQ(g_calls.codes.back(), code);
    }
    EXPECT_EQ(g_calls.codes, (std::vector<int32_t>{101254, 101867}));
}

} // namespace
