// The shipped cantilever deck, with an amplitude table and an equation
// added, imported by the deck reader through the library's import entry:
// its sets, step, job, table and constraint are in the database afterwards.
#include "database_reads.h"
#include "deck_reader/deck.h"
#include "deck_reader/reader_model.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

#include "db/fa/field/field_lookup.h"
#include "db/fa/lc/jobs_steps.h"
#include "db/fa/lc/load_cases.h"
#include "db/fem/mpc_tables.h"
#include "db/graphics/groups.h"
#include "db/pref/analysis_codes.h"
#include "db/util/database_session.h"
#include "feak7/database_entry.h"
#include "feak7/import_entry.h"
#include "platform/schema/tables.h"
#include "utilities/product/product_identity.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Every test gets a directory and a database of its own, so nothing one test writes is seen by
// another.
class ExampleFamiliesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        DbInitProductIdentity();
        std::string text = readFileText(std::string(F7_SOURCE_DIR) + "/examples/cantilever.inp");
        // Replacing zero characters inserts the text in front of the first *STEP, which makes the
        // table and equation model data and not part of the step. A deck without *STEP would make
        // replace throw, as find would return npos.
        text.replace(text.find("*STEP"), 0,
                     "*AMPLITUDE, NAME=Ramp\n0., 0., 1., 1.\n"
                     "*EQUATION\n3\n5, 3, 1., 10, 3, -1.,\n15, 3, -1.\n");
        deckPath_ = dir_.file("cantilever.inp");
        // The stream is a temporary, destroyed at the end of the statement, so the file is flushed
        // and closed before the parser reads it.
        std::ofstream(deckPath_) << text;
        database_ = dir_.file("cantilever.db");
        // The database must exist before the import, which is given its path through the reader
        // model.
        ASSERT_EQ(K7CreateDatabase(database_.c_str()), 0);

        deck::Deck parsed = deck::ParseDeckFile(deckPath_);
        deck::ReaderModel model(parsed, database_);
        CK7fea entry;
        IFMFeaModel* target = nullptr;
        ASSERT_EQ(entry.CreateObject(&target), 0);
        std::string log = dir_.file("cantilever.log");
        ASSERT_EQ(entry.ReadFeaModel(&model, log.data()), 0);
        // A zero return is not enough; the log must also carry the completion message.
        ASSERT_NE(readFileText(log).find("Translation Is Completed Successfully."), std::string::npos);
        ASSERT_EQ(DbOpenDatabase(database_.c_str()), 0);
    }
    void TearDown() override
    {
        // TearDown runs even when an assertion in SetUp failed before the open, hence the test. It
        // also runs before the members are destroyed, so the database is closed before dir_ goes.
        if (DbIsOpen())
            DbCloseDatabase();
    }

    TempDir dir_;
    std::string deckPath_;
    std::string database_;
};

TEST_F(ExampleFamiliesTest, SetsAreGroupsWithTheirMembers)
{
    for (const char* name : {"NALL", "BEAM", "FIXED", "TIP"})
    {
        int32_t id = 0;
        EXPECT_EQ(DbFGetGroupIdFromName(name, &id), 0) << name;
    }
    int32_t tip = 0;
    ASSERT_EQ(DbFGetGroupIdFromName("TIP", &tip), 0);
    // Membership is probed by adding each node again: the call must return 13000004 and not the 0
    // that the other calls here return on success.
    for (int32_t node : {5, 10, 15, 20})
    {
        const int32_t entity[3] = {123, node, 1};
        EXPECT_EQ(DbAddNodeToGroup(entity, tip), 13000004) << node;
    }
}

TEST_F(ExampleFamiliesTest, StepIsALoadCaseAndALoadStepAndTheDeckAJob)
{
    int32_t loadCase = 0;
    EXPECT_EQ(DbGetLoadCaseId("Tip load", &loadCase), 0);

    // The load case and the step share the name Tip load, and the step's LOAD CASE parameter ties
    // one to the other.
    const int32_t step = StepParameterSet("Tip load");
    ASSERT_NE(step, 0);
    EXPECT_EQ(ParameterText(step, "LOAD CASE"), "Tip load");
    EXPECT_EQ(ParameterText(step, "ANALYSIS PROCEDURE"), "STATIC");

    int32_t jobId = 0;
    // The job is named after the deck file without its extension, while its DECK NAME parameter
    // keeps the full file name.
    ASSERT_EQ(DbGetIdGivenJobNameCode(0, "cantilever", &jobId), 0);
    KdbRef<Job> job;
    // The lookup fills job, so it must succeed before paramSetId() is called.
    ASSERT_EQ(Job::lookup(job, jobId, Db::m_current), KdbResult::Success);
    EXPECT_EQ(ParameterText(job.paramSetId(), "DECK NAME"), "cantilever.inp");
}

TEST_F(ExampleFamiliesTest, AmplitudeIsATableOverTime)
{
    int32_t id = 0;
    ASSERT_EQ(getfldid("Ramp", &id), 0);
    char name[kFieldNameBuffer] = {};
    int32_t object = 0, type = 0, entityType = 0, entityId = 0, extrapolation = 0, cidType = 0, cid = 0,
            defn = 0, nvar = 0, c1 = 0, c2 = 0, c3 = 0, s1 = 0, s2 = 0, s3 = 0, linear = 0, nx = 0, ny = 0,
            nz = 0;
    ASSERT_EQ(DbFGetField(id, name, &object, &type, &entityType, &entityId, &extrapolation, &cidType, &cid, &defn,
                          &nvar, &c1, &c2, &c3, &s1, &s2, &s3, &linear, &nx, &ny, &nz),
              0);
    EXPECT_EQ(nvar, 1);
    EXPECT_EQ(nx, 2);
    // The deck's 0., 0., 1., 1. are pairs of time and value, (0, 0) and (1, 1), so times and
    // values need two places each. The table does not vary along y and z, which take one place
    // each.
    std::vector<float> times(2), y(1), z(1), values(2);
    ASSERT_EQ(DbGetFieldTableData(id, 0, nx, ny, nz, times.data(), y.data(), z.data(), values.data()), 0);
    EXPECT_EQ(times, (std::vector<float>{0, 1}));
    EXPECT_EQ(values, (std::vector<float>{0, 1}));
}

TEST_F(ExampleFamiliesTest, EquationIsAConstraintOfOneTermPerNode)
{
    DbMpcRecord* mpc = nullptr;
    ASSERT_EQ(mDbGetMpc(1, &mpc, 0), 0);
    EXPECT_EQ(mpc->typeId, 1);
    std::vector<double> coefficients;
    // No iterator is passed: this call starts the walk and each Next call continues it until it
    // returns null, so it has to come before the loop.
    ASSERT_EQ(mDbInitTermsBySubMpc(1, 1, 0), 0);
    for (const DbMpcTermRecord* t = mDbNextTermBySubMpc(); t != nullptr; t = mDbNextTermBySubMpc())
        coefficients.push_back(t->coefficient);
    // Three terms, for nodes 5, 10 and 15 of the equation added in SetUp.
    EXPECT_EQ(coefficients.size(), 3u);
}

} // namespace
