// The shipped laminate deck imported by the example caller: the log is the
// checked-in one, the cross-ply laminate is stored with its stiffness and
// layers, the elements use it, a change of the ply material rewrites it,
// and a second import declines to create it again.
#include "database_reads.h"
#include "support/file_text.h"
#include "support/k7import_run.h"
#include "support/temp_dir.h"

#include "db/fa/ep/elem_props.h"
#include "db/fa/mp/laminate.h"
#include "db/fa/mp/material.h"
#include "db/fa/mp/material_prop_values.h"
#include "db/util/database_session.h"
#include "utilities/product/product_identity.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string NormalisedLog(const std::string& log, const std::string& database)
{
    std::string text = readFileText(log);
    for (size_t at = text.find(database); at != std::string::npos; at = text.find(database, at))
        text.replace(at, database.size(), "<database>");
    return text;
}

float Word(int32_t id, int32_t word)
{
    float v = 0;
    int32_t field = 0;
    EXPECT_EQ(DbGetMatlPropValByPropWord(id, word, &v, &field), 0) << word;
    return v;
}

// 2 t (Q11 + Q22) of the lamina, the A11 of the [0/90/90/0] stack.
double CrossPlyA11(double e1)
{
    const double e2 = 10300, nu12 = 0.28, t = 0.125, d = 1 - nu12 * nu12 * e2 / e1;
    return 2 * t * (e1 / d + e2 / d);
}

} // namespace

TEST(LaminateExampleTest, TheCrossPlyLaminateIsStoredUsedAndKeptInStepWithItsPly)
{
    const std::string deck = std::string(F7_SOURCE_DIR) + "/examples/laminate_plate.inp";
    TempDir dir;
    const std::string database = dir.file("laminate.db"), log = dir.file("laminate.log");
    K7importRun run = RunK7import(dir, {deck, database, log});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string text = NormalisedLog(log, database);
    EXPECT_EQ(text, readFileText(std::string(F7_SOURCE_DIR) + "/examples/laminate_plate.expected.log"));
    EXPECT_NE(text.find("Total 1 Composite Material(s) To Be Exported.\n"), std::string::npos);
    EXPECT_EQ(text.find("ERROR"), std::string::npos) << text;

    DbInitProductIdentity();
    ASSERT_EQ(DbOpenDatabase(database.c_str()), 0);
    int32_t laminate = 0, ply = 0;
    ASSERT_EQ(DbFGetMaterialIdFromName("PLATE", &laminate), 0);
    ASSERT_EQ(DbFGetMaterialIdFromName("CFRP", &ply), 0);
    const StoredMaterial stored = ReadStoredMaterial(laminate);
    EXPECT_EQ(stored.category, 6);
    EXPECT_EQ(stored.type, 1);
    EXPECT_EQ(stored.directionality, 4);
    EXPECT_EQ(ReadStoredMaterial(ply).directionality, 4);

    EXPECT_NEAR(Word(laminate, 81), 48039.0, 1.0);
    EXPECT_NEAR(Word(laminate, 87), 1670.6, 0.1);
    for (int32_t w = 93; w <= 98; ++w)
        EXPECT_NEAR(Word(laminate, w), 0.0, 1e-3) << w;
    EXPECT_FLOAT_EQ(Word(laminate, 41), -0.25f);
    for (int32_t layer = 1; layer <= 4; ++layer)
    {
        float angle = -1;
        ASSERT_EQ(DbGetLamPlyOrientation(laminate, -layer, &angle), 0) << layer;
        EXPECT_EQ(angle, layer == 2 || layer == 3 ? 90.0f : 0.0f);
    }

    // Every element's property names the laminate.
    for (int32_t element = 1; element <= 4; ++element)
    {
        int32_t region = 0;
        ASSERT_EQ(DbGetPhysPropRegionOfElem(element, &region), 0) << element;
        int32_t material = 0, valueType = 0, field = 0, first = 0, node = 0, second = 0;
        float reals[3] = {};
        char name[32] = {};
        ASSERT_EQ(DbGetPhysPropValue(region, 13, &material, &valueType, &field, reals, name, &first, &node, &second),
                  0);
        EXPECT_EQ(material, laminate) << element;
    }

    // A stiffer ply rewrites the laminate.
    const int32_t word = 2, noField = 0;
    const float e1 = 200000.0f;
    ASSERT_EQ(DbModifyMaterialPropValue(ply, &word, &noField, &e1, 1), 0);
    EXPECT_NEAR(Word(laminate, 81), CrossPlyA11(200000.0), 1.0);
    EXPECT_EQ(DbCloseDatabase(), 0);

    // The same deck again: the laminate exists and is not created twice.
    const std::string second = dir.file("second.log");
    RunK7import(dir, {deck, database, second});
    EXPECT_NE(readFileText(second).find("ERROR - CFMFeaModel::Export() - : Export of composite material No. 1 failed."),
              std::string::npos)
        << readFileText(second);
}
