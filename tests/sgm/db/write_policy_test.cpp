/*
 * Checks the answers given before an entity is written over an existing label or stored as a
 * duplicate. The fixture links one preference entry into the global list, and each table row or
 * step then calls the policy function with its own flag variables. Those flags are passed by
 * address and can carry a decision on to the next call.
 */
#include <gtest/gtest.h>

#include "db/pref/named_settings.h"
#include "sgm/db/write_policy.h"
#include "sgm_store.h"

namespace {

class WritePolicy : public SgmStore {
protected:
    void TearDown() override
    {
        // Unlinked before the fixture is destroyed, since the global list would otherwise keep a
        // pointer into a dead object.
        EnvPrefList() = nullptr;
        SgmStore::TearDown();
    }
    void setDuplicates(int32_t value)
    {
        setting_ = EnvPrefEntry{nullptr, kEnvPrefLogical, value, "create_dup_geometry"};
        EnvPrefList() = &setting_;
    }
    EnvPrefEntry setting_{};
};

TEST_F(WritePolicy, TheLabelCheckByFlagsAndTheDisplaysAnswer)
{
    // Label 7 is the taken one in the table; label 8 stays free.
    point(7);
    struct Case {
        const char* name;
        int32_t kind, label, createAll, refuseAll, result;
    };
    const Case cases[] = {
        {"refuse-all, free label", 1, 8, 0, 1, 1000064},
        {"free label", 1, 8, 0, 0, 0},
        {"taken, no host hook answers no", 1, 7, 0, 0, 1000064},
        {"taken, create-all", 1, 7, 1, 0, 1000035},
        {"taken, refuse-all", 1, 7, 0, 1, 1000064},
        {"kind outside the six", 9, 7, 0, 0, 1000054},
        {"a free plane label", 174, 7, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t createAll = c.createAll;
        int32_t refuseAll = c.refuseAll;
        EXPECT_EQ(SgmDbEntityExistsOk(c.kind, c.label, &createAll, &refuseAll), c.result);
        EXPECT_EQ(createAll, c.createAll);
        EXPECT_EQ(refuseAll, c.refuseAll);
    }
}

TEST_F(WritePolicy, CreateNoneSetsSkipAllOnceAndTheNextCallNeedsNoSetting)
{
    setDuplicates(2);
    int32_t createAll = 0;
    int32_t skipAll = 0;
    EXPECT_EQ(SgmDbDuplicateGeometry(1, 5, &createAll, &skipAll), 0);
    EXPECT_EQ(skipAll, 1);
    // With skipAll still 1 from the first call, the answer stays 0. Had the new value 1 been read,
    // createAll would have become 1, as in the table below.
    setDuplicates(1);  // not read again
    EXPECT_EQ(SgmDbDuplicateGeometry(1, 5, &createAll, &skipAll), 0);
    EXPECT_EQ(createAll, 0);
}

TEST_F(WritePolicy, TheDuplicatePolicyByLabelFlagsAndSetting)
{
    struct Case {
        const char* name;
        int32_t setting;  // 0: none
        int32_t label, createAll, skipAll, result, createAllAfter;
    };
    const Case cases[] = {
        {"unlabelled stored entity", 0, -1, 0, 0, 1, 0},
        {"create-all", 0, 5, 1, 0, 1, 1},
        {"create-all and skip-all", 0, 5, 1, 1, 0, 1},
        {"create every duplicate", 1, 5, 0, 0, 1, 1},
        {"asked, no host hook answers no", 3, 5, 0, 0, 0, 0},
        {"asked without a setting", 0, 5, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.setting != 0) {
            setDuplicates(c.setting);
        } else {
            EnvPrefList() = nullptr;
        }
        // Fresh copies for each row, because the call may set the flags: setting 1 turns createAll
        // from 0 to 1.
        int32_t createAll = c.createAll;
        int32_t skipAll = c.skipAll;
        EXPECT_EQ(SgmDbDuplicateGeometry(-2, c.label, &createAll, &skipAll), c.result);
        EXPECT_EQ(createAll, c.createAllAfter);
    }
}

} // namespace
