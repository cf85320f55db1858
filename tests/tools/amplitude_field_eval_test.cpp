// An amplitude of an imported deck is a table field over time that the
// field evaluation at points reads back.
#include "support/k7import_run.h"
#include "support/temp_dir.h"

#include "db/fa/field/field_create.h"
#include "db/util/database_session.h"
#include "fields/eval/field_eval_points.h"
#include "utilities/product/product_identity.h"

#include <gtest/gtest.h>

namespace {

// Runs the importer on a small deck, opens the database it wrote and evaluates the field with the
// highest id at one time.
TEST(ImportedAmplitude, EvaluatesAtATime)
{
    TempDir dir;
    const std::string deck = dir.write("ramp.inp",
                                       "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n"
                                       "*ELEMENT, TYPE=T3D2, ELSET=EALL\n1, 1, 2\n"
                                       "*AMPLITUDE, NAME=RAMP\n0., 0., 1., 10.\n");
    const std::string database = dir.file("ramp.db");
    const K7importRun run = RunK7import(dir, {deck, database, dir.file("ramp.log")});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    DbInitProductIdentity();
    ASSERT_EQ(DbOpenDatabase(database.c_str()), 0);
    int32_t id = 0;
    // The highest id stands for the amplitude's field; an id of 0 ends the test before any
    // evaluation.
    ASSERT_EQ(gtmaxfld(&id), 0);
    ASSERT_GT(id, 0);
    const int32_t n = 1, stride = 1, ncomp = 1;
    const float time = 0.25f, dyn = 0.0f;
    // Starts outside the table's 0 to 10 range, so an evaluation that leaves it unwritten can't
    // pass.
    float value = -1.0f;
    EXPECT_EQ(FIELD_EVAL_AT_POINTS_E2(&id, &n, &stride, &ncomp, &time, &dyn, &value), 0);
    // Linear between the table's two points: 0 + 0.25 * (10 - 0) = 2.5.
    EXPECT_FLOAT_EQ(value, 2.5f);
    DbCloseDatabase();
    DbResetProductIdentity();
}

} // namespace
