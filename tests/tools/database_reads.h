#pragma once
// Reads of the database that the tool tests share.
#include "db/fa/lc/jobs_steps.h"
#include "db/fa/mp/material.h"
#include "db/fem/node_table.h"
#include "db/pref/analysis_codes.h"
#include "db/util/database_session.h"
#include "feak7/database_entry.h"
#include "platform/schema/tables.h"
#include "utilities/product/product_identity.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// What the database at path holds, through the library's entry, which opens
// and closes it; a database that cannot be read fails the test.
inline K7DatabaseCounts ReadCounts(const std::string& database)
{
    K7DatabaseCounts counts{};
    EXPECT_EQ(K7ReadDatabaseCounts(database.c_str(), &counts), 0);
    return counts;
}

// The node ids of the database at path, read through the library's node
// walk, which opens and closes it.
inline std::vector<int32_t> StoredNodes(const std::string& path)
{
    std::vector<int32_t> ids;
    DbInitProductIdentity();
    EXPECT_EQ(DbOpenDatabase(path.c_str()), 0) << path;
    if (DbIsOpen() == 0)
        return ids;
    DbNodeIterator walk;
    EXPECT_EQ(mDbInitNodes(&walk), 0);
    while (DbNodeRecord* node = mDbNextNode(&walk))
        ids.push_back(node->id);
    EXPECT_EQ(DbCloseDatabase(), 0);
    return ids;
}

// The text of one parameter of a set, empty when it is not there.
inline std::string ParameterText(int32_t setId, const char* name)
{
    KdbRef<ParamSet> row;
    KeyStructure key(*ParamSetid::key);
    ParamSetid(key).set_id(setId);
    ParamSetid(key).set_name(name);
    if (Db::m_current->lookup(key, &row) != KdbResult::Success)
        return "";
    return row.charVal().str();
}

// The parameter-set id of a load step of the import's analysis code, 0
// when there is no such step.
inline int32_t StepParameterSet(const char* stepName)
{
    int32_t code = 0, stepId = 0;
    KdbRef<AnalysisStep> step;
    if (DbFGetAnalysisCodeId("Brevik.Quendal", &code) != 0 || DbFGetAnalysisStepId(code, stepName, &stepId) != 0 ||
        AnalysisStep::lookup(step, stepId, Db::m_current) != KdbResult::Success)
        return 0;
    return step.paramSetId();
}

// The classification of a stored material; status is DbFGetMaterial's.
struct StoredMaterial
{
    int32_t status = -1;
    int32_t category = 0, linearity = 0, directionality = 0, type = -1, hasValues = 0;
};

inline StoredMaterial ReadStoredMaterial(int32_t id)
{
    StoredMaterial m;
    char name[32] = {}, description[64] = {};
    m.status = DbFGetMaterial(id, sizeof name, name, &m.category, &m.linearity, &m.directionality,
                              sizeof description, description, &m.type, &m.hasValues);
    return m;
}
