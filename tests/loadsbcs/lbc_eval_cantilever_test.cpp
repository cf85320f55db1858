// The shipped cantilever deck imported by the example caller, then its
// step's load case evaluated onto the mesh: one FEM region row per node of
// each node set, with the load's value at every node of the tip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "db/fa/lbc/lbc.h"
#include "db/fa/lc/load_case_contents.h"
#include "db/fa/lc/load_cases.h"
#include "db/util/database_session.h"
#include "loadsbcs/fem_rows_reader.h"
#include "loadsbcs/main/lbc_eval_driver.h"
#include "platform/schema/tables.h"
#include "support/k7import_run.h"
#include "support/output_capture.h"
#include "support/temp_dir.h"
#include "utilities/product/product_identity.h"

namespace {

class CantileverEvaluation : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string deck = std::string(F7_SOURCE_DIR) + "/examples/cantilever.inp";
        database_ = dir_.file("cantilever.db");
        const K7importRun run = RunK7import(dir_, {deck, database_, dir_.file("cantilever.log")});
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        DbInitProductIdentity();
        ASSERT_EQ(DbOpenDatabase(database_.c_str()), 0);
    }
    void TearDown() override
    {
        DbCloseDatabase();
        DbResetProductIdentity();
    }
    // The Load/BCs of the load case by type: 6 the displacement, 7 the force.
    static void lbcsOf(const std::string& loadCase, int32_t* displacement, int32_t* force)
    {
        int32_t count = 0;
        ASSERT_EQ(DbCountLbcByLoadCaseName(loadCase.c_str(), &count), 0);
        std::vector<int32_t> ids(size_t(count) + 1);
        int32_t id = 0, type = 0, listed = 0;
        char description[257] = {}, dynamic[81] = {};
        float map = 0;
        ASSERT_EQ(DbGetLoadCaseExpanded(loadCase.c_str(), &id, &type, description, &listed, ids.data(), dynamic, &map,
                                        nullptr),
                  0);
        for (int32_t i = 0; i < listed; ++i) {
            LbcRecord* r = nullptr;
            ASSERT_EQ(DbLoadLbc(ids[i], &r), 0);
            (r->typeId == 6 ? *displacement : *force) = ids[i];
        }
    }
    // The import stores its rows as not to be evaluated (evalFlag 0); a
    // host marks the variables it evaluates.
    static void evaluatedRows(int32_t lbcId)
    {
        KdbRef<Lbc> lbc;
        ASSERT_EQ(Lbc::lookup(lbc, lbcId, Db::m_current), KdbResult::Success);
        KeyStructure key(*LbcDatalbcVariable::key);
        LbcDatalbcVariable(key).set_lbc(lbc);
        BaseIter it;
        ASSERT_EQ(Db::m_current->partialLookup(key, 1, &it), KdbResult::Success);
        KdbRef<LbcData> row;
        std::vector<KdbRef<LbcData>> rows;
        while (it.next(&row) == KdbResult::Success)
            rows.push_back(row);
        for (KdbRef<LbcData>& r : rows)
            r.set_evalFlag(1);
        ASSERT_FALSE(rows.empty());
    }
    // The template names no target types: the Load/BC's region gets the
    // nodal ones of a host's type tables.
    static void nodalTargetTypes(int32_t lbcId)
    {
        LbcRecord* r = nullptr;
        ASSERT_EQ(DbLoadLbc(lbcId, &r), 0);
        KdbRef<LbcType> type;
        ASSERT_EQ(LbcType::lookup(type, r->typeId, Db::m_current), KdbResult::Success);
        KdbRef<ApplicationRegion> region;
        ASSERT_EQ(ApplicationRegion::lookup(region, type, 1, Db::m_current), KdbResult::Success);
        KdbRef<LbcSelectDatatype> s;
        ASSERT_EQ(LbcSelectDatatype::insert(s, type, static_cast<int16_t>(r->category), r->targetElemDim[0], region,
                                            Db::m_current),
                  KdbResult::Success);
        s.set_geoSelectDatatype("GEO_NODAL");
        s.set_femSelectDatatype("FEM_NODAL");
    }
    static int32_t byLoadCase(const std::string& name)
    {
        std::string padded = name;
        padded.resize(80, ' ');
        return LBC_EVAL_FEM_BY_LC(padded.data(), 80);
    }

    std::string shown() const
    {
        std::string all;
        for (const f7test::HookCall& c : capture_.calls())
            all += c.text + "\n";
        return all;
    }

    TempDir dir_;
    std::string database_;
    f7test::OutputCapture capture_;
};

TEST_F(CantileverEvaluation, TheStepsLoadCaseBecomesOneRowPerNodeOfEachSet)
{
    char active[81] = {};
    ASSERT_EQ(DbFGetActiveLoadCase(active), 0);
    int32_t displacement = 0, force = 0;
    lbcsOf(active, &displacement, &force);
    ASSERT_NE(displacement, 0);
    ASSERT_NE(force, 0);
    nodalTargetTypes(displacement);
    nodalTargetTypes(force);
    evaluatedRows(displacement);
    evaluatedRows(force);
    ASSERT_EQ(byLoadCase(active), 0) << shown();

    const std::vector<FemRowRead> tip = readFemRows(force);
    ASSERT_EQ(tip.size(), 4u);
    for (size_t i = 0; i < tip.size(); ++i) {
        EXPECT_EQ(tip[i].type, 123);
        EXPECT_EQ(tip[i].id, 5 + 5 * int32_t(i));
        ASSERT_FALSE(tip[i].values.empty());
        EXPECT_EQ(tip[i].values[0][2], -250.0f);
    }
    const std::vector<FemRowRead> fixed = readFemRows(displacement);
    ASSERT_EQ(fixed.size(), 4u);
    for (size_t i = 0; i < fixed.size(); ++i)
        EXPECT_EQ(fixed[i].id, 1 + 5 * int32_t(i));
    for (int32_t id : {displacement, force}) {
        int32_t evaluated = 0;
        ASSERT_EQ(DbLbcGetEvaluated(id, &evaluated), 0);
        EXPECT_EQ(evaluated, 1);
    }

    // A second run finds both evaluated and writes nothing.
    ASSERT_EQ(byLoadCase(active), 0);
    EXPECT_EQ(readFemRows(force).size(), 4u);
    EXPECT_EQ(readFemRows(displacement).size(), 4u);
}

TEST_F(CantileverEvaluation, UnknownAndEmptyLoadCases)
{
    capture_.clear();
    EXPECT_EQ(byLoadCase("no such case"), -1);
    EXPECT_NE(shown().find("no such case"), std::string::npos) << shown();
    int32_t id = 0;
    ASSERT_EQ(DbCreateLoadCase("empty", 1, "", 0, nullptr, nullptr, 0.0f, nullptr, &id), 0);
    EXPECT_EQ(byLoadCase("empty"), 3001301);
}

} // namespace
