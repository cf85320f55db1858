// Each shipped deck imported by the example caller into a new database:
// the database holds the deck's nodes, elements, sections, boundary
// conditions and loads, read back through the library, and the log is the
// checked-in one. The laminate deck's cross-ply laminate is stored with its
// stiffness and layers, kept in step with its ply and not created twice.
#include "database_reads.h"
#include "deck_reader/deck.h"
#include "support/file_text.h"
#include "support/k7import_run.h"
#include "support/temp_dir.h"

#include "db/fa/ep/elem_props.h"
#include "db/fa/mp/laminate.h"
#include "db/fa/mp/constitutive_models.h"
#include "db/fa/mp/material.h"
#include "db/fa/mp/material_prop_values.h"
#include "db/fa/lbc/app_region_query.h"
#include "db/fa/lbc/lbc.h"
#include "db/fa/lbc/lbc_data.h"
#include "db/fa/lc/load_case_contents.h"
#include "db/fa/lc/load_cases.h"
#include "db/fem/element_table.h"
#include "db/fem/node_table.h"
#include "db/util/database_session.h"
#include "utilities/product/product_identity.h"
#include "deck_nodes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// The log with the database path, which differs from run to run, as
// "<database>".
std::string NormalisedLog(const std::string& log, const std::string& database)
{
    std::string text = readFileText(log);
    // The search resumes where the marker was just put. It ends because the marker does not
    // contain the path, so database must be neither empty nor a piece of the marker text.
    for (size_t at = text.find(database); at != std::string::npos;
         at = text.find(database, at))
        text.replace(at, database.size(), "<database>");
    return text;
}

// The parameter is the name of a deck in the examples directory without its extension; the deck,
// the expected log and the output files are all named from it.
class ExampleImportTest : public testing::TestWithParam<const char*>
{
};

TEST_P(ExampleImportTest, DatabaseHoldsTheDecksMeshAndTheLogIsTheExpectedOne)
{
    std::string name = GetParam();
    std::string deckPath = std::string(F7_SOURCE_DIR) + "/examples/" + name + ".inp";
    TempDir dir;
    std::string database = dir.file(name + ".db");
    std::string log = dir.file(name + ".log");
    K7importRun run = RunK7import(dir, {deckPath, database, log});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

    const std::string text = NormalisedLog(log, database);
    EXPECT_EQ(text, readFileText(std::string(F7_SOURCE_DIR) + "/examples/" + name + ".expected.log"));
    // Holds apart from the comparison above, so an expected log that itself recorded a failure
    // would not pass.
    EXPECT_EQ(text.find("Failed"), std::string::npos) << text;

    // The deck is parsed again here to serve as the reference for all the checks below.
    deck::Deck deck = deck::ParseDeckFile(deckPath);
    DbInitProductIdentity();
    ASSERT_EQ(DbOpenDatabase(database.c_str()), 0);

    size_t nodes = 0;
    DbNodeIterator walk;
    ASSERT_EQ(mDbInitNodes(&walk), 0);
    while (mDbNextNode(&walk))
        ++nodes;
    // The equal count rules out extra nodes and the lookup by id below rules out missing ones;
    // neither check does both.
    EXPECT_EQ(nodes, deck.nodes.size());
    for (const deck::Node& node : deck.nodes)
    {
        DbNodeRecord* record = nullptr;
        ASSERT_EQ(mDbGetNode(node.id, &record), 0) << node.id;
        ASSERT_NE(record, nullptr);
        // The deck's coordinate is rounded to single precision before the comparison, which can
        // then be exact. A value such as 0.1 would otherwise differ from its stored form.
        EXPECT_EQ(record->x, static_cast<float>(node.xyz[0])) << node.id;
        EXPECT_EQ(record->y, static_cast<float>(node.xyz[1])) << node.id;
        EXPECT_EQ(record->z, static_cast<float>(node.xyz[2])) << node.id;
    }

    int32_t elements = 0;
    ASSERT_EQ(mDbGetElementCount(&elements), 0);
    EXPECT_EQ(static_cast<size_t>(elements), deck.elements.size());
    for (const deck::Element& element : deck.elements)
    {
        DbElementNodeIterator slots;
        ASSERT_EQ(mDbInitNodesByElement(&slots, element.id), 0) << element.id;
        std::vector<int32_t> stored;
        int32_t nodeId = 0, position = 0, topology = 0;
        while (mDbNextNodeByElement(&slots, &nodeId, &position, &topology) == 0)
            stored.push_back(nodeId);
        // The vectors are compared in order, so the right nodes in another sequence fail too.
        EXPECT_EQ(stored, NodesOf(deck, element)) << element.id;
    }

    // Every element in the region of its section, which names its material.
    for (const deck::Element& element : deck.elements)
    {
        int32_t region = 0;
        ASSERT_EQ(DbGetPhysPropRegionOfElem(element.id, &region), 0) << element.id;
        int32_t material = 0, valueType = 0, field = 0, first = 0, node = 0, second = 0;
        float reals[3] = {};
        char text[32] = {};
        // Word 13 of the region is read as its material. Each element is expected to name material
        // 1, so a deck fits this suite only if all its sections use the material with that id.
        ASSERT_EQ(DbGetPhysPropValue(region, 13, &material, &valueType, &field, reals, text, &first,
                                     &node, &second),
                  0)
            << element.id;
        EXPECT_EQ(valueType, 5);
        EXPECT_EQ(material, 1);
    }

    // Every material of the deck, isotropic and linear elastic, with its
    // constants.
    for (const deck::Material& m : deck.materials)
    {
        SCOPED_TRACE(m.name);
        int32_t id = 0;
        ASSERT_EQ(DbFGetMaterialIdFromName(m.name.c_str(), &id), 0);
        StoredMaterial stored = ReadStoredMaterial(id);
        ASSERT_EQ(stored.status, 0);
        EXPECT_EQ(stored.category, 1);
        EXPECT_EQ(stored.linearity, 1);
        EXPECT_EQ(stored.directionality, 1);
        EXPECT_EQ(stored.hasValues, 1);
        // The count is asserted before the ids are fetched, because the fetch below writes into a
        // single integer and has room for one model.
        int32_t models = 0;
        ASSERT_EQ(DbCountMatlConstModelDefns(id, &models), 0);
        ASSERT_EQ(models, m.hasElastic ? 1 : 0);
        if (m.hasElastic)
        {
            int32_t model = 0;
            ASSERT_EQ(DbGetMatlConstModelDefns(id, &model), 0);
            EXPECT_EQ(model, 1);
        }
        const std::pair<int32_t, double> words[] = {
            {2, m.Value(deck::kWordYoungsModulus)}, {5, m.Value(deck::kWordPoissonRatio)},
            {16, m.Value(deck::kWordDensity)}};
        for (const auto& [word, value] : words)
        {
            float real = 0;
            // Starts at -1 so that the 0 expected below must have been written by the call.
            int32_t field = -1;
            const int32_t st = DbGetMatlPropValByPropWord(id, word, &real, &field);
            // A constant that the deck gives as 0 is expected to have no stored word at all, so
            // the read has to fail and there is no value to compare.
            if (value == 0)
            {
                EXPECT_NE(st, 0) << word;
                continue;
            }
            ASSERT_EQ(st, 0) << word;
            EXPECT_EQ(real, static_cast<float>(value)) << word;
            EXPECT_EQ(field, 0) << word;
        }
    }

    // Every boundary condition and load of the deck, with its region and
    // values, in the active load case.
    size_t expectedLbcs = deck.nodalLoads.size() + deck.pressures.size() + 2 * deck.contactPairs.size();
    int32_t lbcs = 0;
    ASSERT_EQ(DbCountLbcs(&lbcs), 0);
    EXPECT_EQ(static_cast<size_t>(lbcs), expectedLbcs);
    std::vector<int32_t> lbcIds(static_cast<size_t>(lbcs), 0);
    // With no entries the vector is empty and its data pointer may be null, so the fetch is left
    // out.
    if (lbcs > 0)
    {
        ASSERT_EQ(DbGetLbcIds(lbcs, lbcIds.data()), 0);
    }
    for (int32_t id : lbcIds)
    {
        int32_t entities = 0, rows = 0;
        EXPECT_EQ(DbCountLbcEntities(id, &entities), 0) << id;
        EXPECT_GT(entities, 0) << id;
        EXPECT_EQ(DbCountLbcData(id, &rows), 0) << id;
        EXPECT_GT(rows, 0) << id;
        // in the global frame
        char lbcName[kDbLbcNameLength + 1] = {};
        // frame starts at -7, so the 0 checked below cannot be a leftover of the initial value.
        int32_t category = 0, type = 0, dims[3] = {}, dynamic = 0, frame = -7, allFem[3] = {}, couple = 0,
                order = 0, equiv = 0, modAcid = 0;
        float scale = 0;
        ASSERT_EQ(DbGetLbc_New(id, lbcName, &category, &type, dims, &dynamic, &frame, &scale, allFem, &couple,
                               &order, &equiv, &modAcid),
                  0);
        EXPECT_EQ(frame, 0) << lbcName;
    }
    char active[81] = {};
    ASSERT_EQ(DbFGetActiveLoadCase(active), 0);
    int32_t inActive = 0;
    ASSERT_EQ(DbCountLbcByLoadCaseName(active, &inActive), 0);
    // Equal to the count for the whole database, so no entry lies outside the active load case.
    EXPECT_EQ(inActive, lbcs);
    EXPECT_EQ(DbCloseDatabase(), 0);
}

// The laminate deck could not join this list: its ply has directionality 4 where the test above
// expects 1 of every material.
INSTANTIATE_TEST_SUITE_P(ShippedDecks, ExampleImportTest,
                         testing::Values("cantilever", "shell_plate"));

// Returns a value and so cannot use ASSERT_EQ. A failed read returns 0 and records a failure,
// which matters where the caller expects 0 anyway.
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
    // d is 1 - nu12 * nu21, with nu21 = nu12 * e2 / e1, so e1 / d is Q11 and e2 / d is Q22. Two of
    // the four plies lie at 0 degrees and add Q11, two at 90 and add Q22, each 0.125 thick. For e1
    // = 181000, d is about 0.99554 and the result about 48039, the figure the test expects before
    // the ply is changed.
    const double e2 = 10300, nu12 = 0.28, t = 0.125, d = 1 - nu12 * nu12 * e2 / e1;
    return 2 * t * (e1 / d + e2 / d);
}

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
    // Both ids are looked up by name, so the checks do not depend on the order in which ply and
    // laminate were created.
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
        // Layers are asked for by negative number, -1 to -4. Layers 2 and 3 are the 90-degree
        // plies of the stack, and angle starts at -1, which is neither expected value.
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
    // Nothing between the change and this read touches the laminate, so the change to the ply must
    // itself have updated it. The new value is about 52788, far enough from the old 48039 for the
    // tolerance of 1 to tell them apart.
    EXPECT_NEAR(Word(laminate, 81), CrossPlyA11(200000.0), 1.0);
    // Closed here because the second import below works on the same database file.
    EXPECT_EQ(DbCloseDatabase(), 0);

    // The same deck again, under another file name (so another job): the
    // laminate exists and is not created twice.
    const std::string second = dir.file("second.log");
    // The text is the same and only the file name differs. The second run writes a log of its own,
    // so the error looked for below cannot come from the first.
    RunK7import(dir, {dir.write("again.inp", readFileText(deck)), database, second});
    EXPECT_NE(readFileText(second).find("ERROR - CFMFeaModel::Export() - : Export of composite material No. 1 failed."),
              std::string::npos)
        << readFileText(second);
}

} // namespace
