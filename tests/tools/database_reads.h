#pragma once
// Reads of the database that the tool tests share.
#include "db/fa/lc/jobs_steps.h"
#include "db/fa/mp/material.h"
#include "db/pref/analysis_codes.h"
#include "feak7/database_entry.h"
#include "platform/schema/tables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// What the database at path holds, through the library's entry, which opens
// and closes it; a database that cannot be read fails the test.
inline K7DatabaseCounts ReadCounts(const std::string& database)
{
    K7DatabaseCounts counts{};
    EXPECT_EQ(K7ReadDatabaseCounts(database.c_str(), &counts), 0);
    return counts;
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
