// Tabular fields imported into a new database from the template and read
// back as table fields.
#include "import/fake_family_items.h"
#include "import/import_test_log.h"

#include "db/fa/field/field_lookup.h"
#include "db/model_db_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Gathers what the two field queries return. Index k of the arrays stands for independent variable
// k + 1, and sizes[k] is the length of tables[k].
struct StoredField
{
    int32_t fieldObject, fieldType, extrapolation, cidType, cid, defnType, nvar;
    int32_t codes[3];
    int32_t sizes[3];
    std::vector<float> tables[3];
    std::vector<float> values;
};

class TabularFieldExportTest : public SessionDbTest
{
protected:
    // The header query has to come first because it supplies the sizes for the table buffers. The
    // result is false if either query fails, and the contents of f should not be used then.
    bool Read(int32_t id, StoredField& f)
    {
        char name[kFieldNameBuffer] = {};
        int32_t entityType = 0, entityId = 0, s1 = 0, s2 = 0, s3 = 0, linear = 0;
        if (DbFGetField(id, name, &f.fieldObject, &f.fieldType, &entityType, &entityId, &f.extrapolation,
                        &f.cidType, &f.cid, &f.defnType, &f.nvar, &f.codes[0], &f.codes[1], &f.codes[2], &s1,
                        &s2, &s3, &linear, &f.sizes[0], &f.sizes[1], &f.sizes[2]) != 0)
            return false;
        // No test expects -7, so an entry that the table query leaves unwritten shows up in the
        // comparisons.
        for (int k = 0; k < 3; ++k)
            f.tables[k].assign(static_cast<size_t>(f.sizes[k]), -7.0f);
        // There is one value for each combination of the three variables. Unused variables have
        // size 1, so a single variable with 3 entries gives 3 * 1 * 1 = 3 values.
        f.values.assign(static_cast<size_t>(f.sizes[0] * f.sizes[1] * f.sizes[2]), -7.0f);
        return DbGetFieldTableData(id, 0, f.sizes[0], f.sizes[1], f.sizes[2], f.tables[0].data(),
                                   f.tables[1].data(), f.tables[2].data(), f.values.data()) == 0;
    }
    // Tests for a field by asking for its name, so it needs no sizes or tables and also suits ids
    // that were never created.
    bool Exists(int32_t id)
    {
        char name[kFieldNameBuffer] = {};
        int32_t object = 0;
        return DbFGetFieldName(id, name, &object) == 0;
    }

    fake::TabularField field_;
    fake::Model model_;
    TestLog out_;
};

TEST_F(TabularFieldExportTest, OneVariableTableIsStoredWithUnitSizesForTheOthers)
{
    field_.id = 3;
    field_.type = 1;
    field_.codes[0] = 1;
    field_.sizes[0] = 3;
    // The inputs are doubles and are stored as floats. These values are exact in both, so the test
    // can compare for equality.
    field_.tables[0] = {0.0, 0.5, 1.0};
    field_.dependents = {1.0, 2.0, 4.0};
    EXPECT_EQ(field_.Export(&model_, out_.log), 0u);
    // A successful export writes nothing to the log.
    EXPECT_EQ(out_.text(), "");
    StoredField f;
    ASSERT_TRUE(Read(3, f));
    EXPECT_EQ(f.fieldObject, 1);
    // The reader's type 1 is read back as 0, so the two sides number field types differently.
    EXPECT_EQ(f.fieldType, 0);
    EXPECT_EQ(f.extrapolation, 1);
    EXPECT_EQ(f.cidType, 0);
    EXPECT_EQ(f.defnType, 1);
    EXPECT_EQ(f.nvar, 1);
    EXPECT_EQ(f.sizes[0], 3);
    EXPECT_EQ(f.sizes[1], 1);
    EXPECT_EQ(f.sizes[2], 1);
    EXPECT_EQ(f.tables[0], (std::vector<float>{0.0f, 0.5f, 1.0f}));
    // A variable the reader did not give still gets a table of one entry, 0.
    EXPECT_EQ(f.tables[1], std::vector<float>{0.0f});
    EXPECT_EQ(f.tables[2], std::vector<float>{0.0f});
    EXPECT_EQ(f.values, (std::vector<float>{1.0f, 2.0f, 4.0f}));
}

// The reader's order has variable 1 fastest, the database's variable 3.
TEST_F(TabularFieldExportTest, TwoVariableTableIsReordered)
{
    field_.id = 4;
    field_.codes[0] = 1;
    field_.codes[1] = 2;
    field_.sizes[0] = 2;
    field_.sizes[1] = 3;
    field_.tables[0] = {0.0, 1.0};
    field_.tables[1] = {10.0, 20.0, 30.0};
    // With i for variable 1 and j for variable 2, each dependent equals i + 2 * j, so its value is
    // also its place in the reader's order.
    field_.dependents = {0, 1, 2, 3, 4, 5};
    field_.Export(&model_, out_.log);
    StoredField f;
    ASSERT_TRUE(Read(4, f)) << out_.text();
    EXPECT_EQ(f.nvar, 2);
    // Variable 1 is now the slowest: i = 0 gives 0, 2, 4 for the three values of j, and i = 1
    // gives 1, 3, 5.
    EXPECT_EQ(f.values, (std::vector<float>{0, 2, 4, 1, 3, 5}));
    EXPECT_EQ(f.tables[1], (std::vector<float>{10, 20, 30}));
}

TEST_F(TabularFieldExportTest, ParametricVariablesGiveCoordinateTypeOne)
{
    field_.id = 5;
    // Negative codes mark parametric variables. They turn the coordinate type to 1, where the
    // positive code of the one-variable test gave 0.
    field_.codes[0] = -1;
    field_.codes[1] = -2;
    field_.sizes[0] = 2;
    field_.sizes[1] = 2;
    field_.tables[0] = {0, 1};
    field_.tables[1] = {0, 1};
    field_.dependents = {1, 2, 3, 4};
    field_.Export(&model_, out_.log);
    StoredField f;
    ASSERT_TRUE(Read(5, f)) << out_.text();
    EXPECT_EQ(f.cidType, 1);
}

TEST_F(TabularFieldExportTest, RejectedFieldsAreLoggedAndNothingIsCreated)
{
    struct Case
    {
        int codes[3];
        int s1;
        const char* line;
    };
    // The first two cases mix positive and negative codes. The second also skips a variable, yet
    // gets the message about mixing, so that check takes precedence. The third gives variable 2
    // without variable 1, and the fourth gives variable 1 no entries.
    const Case cases[] = {
        {{1, -2, 0}, 2, "Can not create field with Real AND Parameteric type."},
        {{-1, 0, 3}, 2, "Can not create field with Real AND Parameteric type."},
        {{0, 2, 0}, 2, "Independent Variables not in proper order."},
        {{1, 0, 0}, 0, "Independent Variables not in proper order."},
    };
    int id = 10;
    for (const Case& c : cases)
    {
        // A new log for each case lets the whole text be compared with one line.
        TestLog out;
        fake::TabularField field;
        field.id = ++id;
        std::copy(c.codes, c.codes + 3, field.codes);
        field.sizes[0] = c.s1;
        field.sizes[1] = 2;
        EXPECT_EQ(field.Export(&model_, out.log), 0u);
        EXPECT_EQ(out.lines(), std::vector<std::string>{c.line}) << id;
        EXPECT_FALSE(Exists(id)) << id;
        // The tables and dependents were never filled in: codes and sizes alone are enough for the
        // refusal.
        EXPECT_TRUE(field.askedPositions.empty());
    }
}

TEST_F(TabularFieldExportTest, AValueBeyondSinglePrecisionRefusesTheField)
{
    // Both values are finite doubles beyond the largest float, about 3.4e38 in magnitude. One sits
    // in an independent table and the other among the dependents, so both arrays have to be
    // checked.
    struct Case
    {
        std::vector<double> table, dependents;
        const char* line;
    } cases[] = {
        {{0.0, 1.7e308}, {1.0, 2.0}, "Error in creating field table: the value 1.7e+308 does not fit single precision"},
        {{0.0, 1.0}, {1.0, -1e39}, "Error in creating field table: the value -1e+39 does not fit single precision"},
    };
    int id = 20;
    for (const Case& c : cases)
    {
        TestLog out;
        fake::TabularField field;
        field.id = ++id;
        field.codes[0] = 1;
        field.sizes[0] = 2;
        field.tables[0] = c.table;
        field.dependents = c.dependents;
        EXPECT_EQ(field.Export(&model_, out.log), 0u);
        EXPECT_EQ(out.lines(), std::vector<std::string>{c.line}) << id;
        // The refusal must leave no field behind, not even one without a table.
        EXPECT_FALSE(Exists(id)) << id;
    }
}

TEST_F(TabularFieldExportTest, FieldOfAnExistingNameIsLogged)
{
    field_.id = 6;
    field_.dependents = {1.0};
    field_.tables[0] = {0.0};
    field_.Export(&model_, out_.log);
    fake::TabularField again;
    again.id = 7;
    // Only the name collides; the id is new. Both exports share one log, so the single expected
    // line also shows that the first export logged nothing.
    again.name = field_.name;
    again.Export(&model_, out_.log);
    EXPECT_EQ(out_.lines(), std::vector<std::string>{"DbFCreateField failed with status13000124"});
    EXPECT_FALSE(Exists(7));
}

} // namespace
