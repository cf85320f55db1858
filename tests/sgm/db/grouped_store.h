#pragma once
// A model database whose current viewport has a current group, for the
// writers that enter what they store into it.
#include <cstring>

#include "db/analysis_fixture.h"
#include "db/graphics/groups.h"
#include "db/pref/named_settings.h"

class GroupedStore : public AnalysisStoreTest {
protected:
    void SetUp() override
    {
        AnalysisStoreTest::SetUp();
        DbGroupRecord g{};
        std::strcpy(g.name, "current");
        ASSERT_EQ(DbCreateGroup(&g), 0);
        group_ = g.id;
        KdbRef<Viewport> vp;
        KdbRef<Group> row;
        ASSERT_EQ(Viewport::insert(vp, 1, Db::m_current), KdbResult::Success);
        ASSERT_EQ(Group::lookup(row, group_, Db::m_current), KdbResult::Success);
        vp.set_activeGroup(row);
        control().set_currentVp(vp);
    }
    void TearDown() override
    {
        EnvPrefList() = nullptr;
        AnalysisStoreTest::TearDown();
    }
    int32_t group_ = 0;
};
