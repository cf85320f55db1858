// Decks imported by the example caller into a new database, then their
// step's load case evaluated onto the mesh with the target types the new
// database gives the Load/BC types: the shipped cantilever (one FEM region
// row per node of each node set, the load's value at every node of the tip)
// and a deck with a pressure on element faces and a temperature.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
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
    void SetUp() override { import(std::string(F7_SOURCE_DIR) + "/examples/cantilever.inp"); }
    void import(const std::string& deck)
    {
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
        std::map<int32_t, int32_t> byType = lbcsByType(loadCase);
        *displacement = byType[6];
        *force = byType[7];
    }
    // The Load/BCs of the load case by their type.
    static std::map<int32_t, int32_t> lbcsByType(const std::string& loadCase)
    {
        std::map<int32_t, int32_t> byType;
        for (int32_t id : lbcsOfLoadCase(loadCase)) {
            LbcRecord* r = nullptr;
            EXPECT_EQ(DbLoadLbc(id, &r), 0);
            if (r)
                byType[r->typeId] = id;
        }
        return byType;
    }
    // The import marks every value row to be evaluated: a row left at 0 is
    // skipped and its Load/BC gets no values.
    static void evaluatedRows(int32_t lbcId)
    {
        KdbRef<Lbc> lbc;
        ASSERT_EQ(Lbc::lookup(lbc, lbcId, Db::m_current), KdbResult::Success);
        KeyStructure key(*LbcDatalbcVariable::key);
        LbcDatalbcVariable(key).set_lbc(lbc);
        BaseIter it;
        ASSERT_EQ(Db::m_current->partialLookup(key, 1, &it), KdbResult::Success);
        KdbRef<LbcData> row;
        int rows = 0;
        while (it.next(&row) == KdbResult::Success) {
            EXPECT_EQ(int(row.evalFlag()), 1) << "Load/BC " << lbcId << ", variable " << row.lbcVariableId();
            ++rows;
        }
        ASSERT_GT(rows, 0);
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
    for (size_t i = 0; i < fixed.size(); ++i) {
        EXPECT_EQ(fixed[i].id, 1 + 5 * int32_t(i));
        ASSERT_FALSE(fixed[i].values.empty());
        EXPECT_EQ(fixed[i].values[0], (std::vector<float>{0.0f, 0.0f, 0.0f}));
    }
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

// Two bricks side by side, a pressure on the top face (P2, corners 5-8-7-6,
// the database's face 5) of each and
// a fixed temperature on the nodes of the first.
const char kFacesDeck[] =
    "*NODE\n"
    "1, 0, 0, 0\n2, 1, 0, 0\n3, 1, 1, 0\n4, 0, 1, 0\n5, 0, 0, 1\n6, 1, 0, 1\n7, 1, 1, 1\n8, 0, 1, 1\n"
    "9, 2, 0, 0\n10, 2, 1, 0\n11, 2, 0, 1\n12, 2, 1, 1\n"
    "*ELEMENT, TYPE=C3D8, ELSET=EALL\n"
    "1, 1, 2, 3, 4, 5, 6, 7, 8\n2, 2, 9, 10, 3, 6, 11, 12, 7\n"
    "*NSET, NSET=HOT\n1, 2, 3, 4, 5, 6, 7, 8\n"
    "*MATERIAL, NAME=STEEL\n*ELASTIC\n210000., 0.3\n"
    "*SOLID SECTION, ELSET=EALL, MATERIAL=STEEL\n"
    "*STEP, NAME=Loads\n*STATIC\n1., 1.\n"
    "*DLOAD\nEALL, P2, 7.5\n"
    "*BOUNDARY\nHOT, 11, 11, 350.\n"
    "*END STEP\n";

class FacesAndTemperature : public CantileverEvaluation {
protected:
    void SetUp() override { import(dir_.write("faces.inp", kFacesDeck)); }
};

TEST_F(FacesAndTemperature, EveryFaceAndNodeTheDeckNamesGetsItsValue)
{
    char active[81] = {};
    ASSERT_EQ(DbFGetActiveLoadCase(active), 0);
    std::map<int32_t, int32_t> byType = lbcsByType(active);
    const int32_t pressure = byType[8], temperature = byType[15];
    ASSERT_NE(pressure, 0);
    ASSERT_NE(temperature, 0);
    evaluatedRows(pressure);
    evaluatedRows(temperature);
    capture_.clear();
    ASSERT_EQ(byLoadCase(active), 0) << shown();
    EXPECT_EQ(shown().find("13000101"), std::string::npos) << shown();

    const std::vector<FemRowRead> faces = readFemRows(pressure);
    ASSERT_EQ(faces.size(), 2u);
    for (size_t i = 0; i < faces.size(); ++i) {
        EXPECT_EQ(faces[i].type, 153);
        EXPECT_EQ(faces[i].id, int32_t(i) + 1);
        EXPECT_EQ(faces[i].subId, 5);
        ASSERT_EQ(faces[i].values.size(), 1u);
        EXPECT_EQ(faces[i].values[0][0], 7.5f);
    }
    const std::vector<FemRowRead> nodes = readFemRows(temperature);
    ASSERT_EQ(nodes.size(), 8u);
    for (size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(nodes[i].type, 123);
        EXPECT_EQ(nodes[i].id, int32_t(i) + 1);
        ASSERT_EQ(nodes[i].values.size(), 1u);
        EXPECT_EQ(nodes[i].values[0][0], 350.0f);
    }
}

} // namespace
