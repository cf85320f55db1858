// Loads, boundary conditions and a contact body imported into a real new
// database and read back after the import has closed it.
#include "import/fake_load_items.h"
#include "import/import_test_log.h"

#include "db/fa/field/field_lookup.h"
#include "db/fa/lbc/app_region_query.h"
#include "db/fa/lbc/lbc.h"
#include "db/fa/lbc/lbc_data.h"
#include "db/fa/lc/load_case_contents.h"
#include "db/fa/lc/load_cases.h"
#include "db/fem/node_queries.h"
#include "db/geometry/coord/coordinate_frames.h"
#include "db/template/template_database.h"
#include "db/util/database_session.h"
#include "support/output_capture.h"
#include "utilities/product/product_identity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Imports loads, boundary conditions and a contact body into a database file made from the
// template and checks what the file holds afterwards. SetUp creates the file and a small mesh of
// four nodes and one element; a test adds its LBCs to the model and calls ImportAndReopen, which
// runs the import and opens the file again for the queries. LBC ids are expected to follow the
// order of the model's list, starting at 1. A component given as this value counts as not set and
// gives no data row.
constexpr double kNone = -99999.0;

class LoadImportDatabaseTest : public testing::Test
{
protected:
    // The model's name is the path of the new database, which is how the import and the later
    // queries come to use the same file. The nodes get the ids 1 to 4 and lie at x = 1 to 4, and
    // the element refers to them by id.
    void SetUp() override
    {
        DbInitProductIdentity();
        path_ = dir_.file("model.db");
        ASSERT_EQ(DbCreateFromTemplate(path_.c_str()), 0);
        model_.name = path_;
        for (int id = 1; id <= 4; ++id)
            model_.AddNode(id, {double(id), 0, 0});
        model_.AddElement(1, 5, {1, 2, 3, 4});
    }
    // A test can stop while the database is closed, hence the question before closing. TearDown
    // runs before the fixture's members are destroyed, so the file is closed by the time dir_
    // goes.
    void TearDown() override
    {
        if (DbIsOpen())
            DbCloseDatabase();
    }

    // The import leaves the database closed, so it has to be opened again before anything can be
    // read. The success line is checked first, and its failure prints the whole log. An ASSERT
    // that fails here ends this function only; the test body that called it goes on.
    void ImportAndReopen()
    {
        CFMFeaModel target;
        target.ReadFromFeaModel(&model_, out_.log);
        ASSERT_TRUE(out_.has("Translation Is Completed Successfully.")) << out_.text();
        ASSERT_EQ(DbOpenDatabase(path_.c_str()), 0);
    }

    static int32_t InLoadCase(const char* name)
    {
        // Starts at -1, so that a call which writes nothing is not taken for an empty load case.
        int32_t count = -1;
        EXPECT_EQ(DbCountLbcByLoadCaseName(name, &count), 0) << name;
        return count;
    }

    f7test::OutputCapture capture_;
    TempDir dir_;
    std::string path_;
    fake::LoadModel model_;
    TestLog out_;
};

TEST_F(LoadImportDatabaseTest, LbcsRegionsValuesLoadCasesAndTheContactField)
{
    std::vector<IFMNode*> firstTwo = {model_.nodes[0].get(), model_.nodes[1].get()};
    fake::LoadNodeGroup group(firstTwo);
    fake::TargetNode third(3);

    fake::Load blank;
    blank.name = "clamp";
    blank.nodeTarget = static_cast<IFMNodeOutput*>(&group);
    // None of the six components is set. The LBC is still created with its two nodes, but it has
    // no data rows, as the counts for id 1 show.
    blank.AddDofs({kNone, kNone, kNone, kNone, kNone, kNone});
    fake::Load force;
    force.typeName = "FORCE";
    force.name = "push";
    force.nodeTarget = third.Output();
    // Zeros are real values here, unlike kNone. The six components come back as two rows, not six.
    force.AddDofs({0, 0, -5, 1, 1, 1});
    fake::LoadElementGroup elements({model_.elements[0].get()});
    fake::Contact body;
    body.target = elements.Output();
    // The contact body brings no field ids, yet the import makes a field for it, which is looked
    // up by name further down.
    body.fieldIds = {0, 0, 0};
    // The order fixes the ids used below: 1 for the clamp, 2 for the force, 3 for the contact
    // body.
    model_.lbcs = {&blank, &force, &body};
    ImportAndReopen();

    int32_t lbcs = 0;
    ASSERT_EQ(DbCountLbcs(&lbcs), 0);
    ASSERT_EQ(lbcs, 3) << out_.text();
    int32_t rows = -1, entities = -1;
    EXPECT_EQ(DbCountLbcData(1, &rows), 0);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(DbCountLbcEntities(1, &entities), 0);
    EXPECT_EQ(entities, 2);
    EXPECT_EQ(DbCountLbcData(2, &rows), 0);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(InLoadCase("Default"), 3);
    // Every LBC is given in the global frame 0.
    for (int32_t id = 1; id <= 3; ++id)
    {
        // The frame starts at -7 because 0 is the expected answer; a call that left it alone would
        // otherwise pass.
        char lbcName[kDbLbcNameLength + 1] = {};
        int32_t category = 0, type = 0, dims[3] = {}, dynamic = 0, frame = -7, allFem[3] = {}, couple = 0,
                order = 0, equiv = 0, modAcid = 0;
        float scale = 0;
        ASSERT_EQ(DbGetLbc_New(id, lbcName, &category, &type, dims, &dynamic, &frame, &scale, allFem, &couple,
                               &order, &equiv, &modAcid),
                  0);
        EXPECT_EQ(frame, 0) << lbcName;
    }

    char name[40] = {};
    int32_t object = 0, fieldId = 0;
    ASSERT_EQ(getfldid("._Lbc_body", &fieldId), 0);
    ASSERT_EQ(DbFGetFieldName(fieldId, name, &object), 0);
    EXPECT_EQ(object, 2);
    {
        char fieldName[40] = {};
        int32_t fieldObject = 0, fieldType = 0, entityType = 0, entityId = 0, extrapolation = 0, cidType = 0,
                cid = -7, defn = 0, nvar = 0, codes[3] = {}, sizes[3] = {}, linear = 0, grid[3] = {};
        ASSERT_EQ(DbFGetField(fieldId, fieldName, &fieldObject, &fieldType, &entityType, &entityId, &extrapolation,
                              &cidType, &cid, &defn, &nvar, &codes[0], &codes[1], &codes[2], &sizes[0],
                              &sizes[1], &sizes[2], &linear, &grid[0], &grid[1], &grid[2]),
                  0);
        EXPECT_EQ(cid, 0); // the global frame
    }
    int32_t terms = 0;
    ASSERT_EQ(DbCountGenFld(fieldId, &terms), 0);
    ASSERT_EQ(terms, 2);
    int32_t termIds[2] = {}, lengths[2] = {};
    // The lengths have to be read before the texts, since the caller provides the buffer for each
    // term. Both arrays have room for the two terms asserted above.
    ASSERT_EQ(DbGetGenFldLen(fieldId, &terms, termIds, lengths), 0);
    std::string text(static_cast<size_t>(lengths[1]), '\0');
    int32_t termField = 0, functionType = 0;
    ASSERT_EQ(DbGetGenFld(fieldId, termIds[1], lengths[1], &termField, &functionType, text.data()), 0);
    EXPECT_EQ(functionType, 1);
    EXPECT_EQ(text.rfind("1_contact_lbc(42|11|22|", 0), 0u) << text;
    EXPECT_NE(text.find("|60.000000|"), std::string::npos) << text;
    // The last 12 characters are exactly the expected ending, so the length reported for the term
    // covers the text alone, without padding or a terminating zero.
    EXPECT_EQ(text.substr(text.size() - 12), "|FEM||FEM||)");
}

// A node in a frame of its own and a load given in that frame: the database
// holds the frame, the node's frames and the LBC's frame, the values as the
// load gives them.
TEST_F(LoadImportDatabaseTest, ALoadInANodesFrameNamesTheFrame)
{
    fake::Frame* axis = model_.AddFrame(2, 2, {0, 0, 1}, {0, 1, 0, 0, 0, 1, 1, 0, 0});
    // Node 1 of SetUp is replaced by one with the same id, so the element that names it stays
    // valid. The frame must exist first because the node takes a pointer to it.
    model_.nodes[0] = std::make_unique<fake::Node>(1, std::vector<std::array<double, 3>>{{3, 30, 0.5}}, axis);
    fake::TargetNode first(1);
    fake::Load radial;
    radial.name = "radial";
    radial.nodeTarget = first.Output();
    radial.frame = axis;
    // One component is set and five are not, which gives the single data row counted at the end.
    radial.AddDofs({0.25, kNone, kNone, kNone, kNone, kNone});
    model_.lbcs = {&radial};
    ImportAndReopen();

    int32_t id = 0, type = 0;
    float origin[3] = {}, axes[9] = {};
    ASSERT_EQ(DbGetCoordFrameAxes(2, &id, &type, origin, axes), 0);
    EXPECT_EQ(type, 2);
    EXPECT_EQ((std::vector<float>(origin, origin + 3)), (std::vector<float>{0, 0, 1}));
    EXPECT_EQ((std::vector<float>(axes, axes + 9)), (std::vector<float>{0, 1, 0, 0, 0, 1, 1, 0, 0}));
    // Node 2 has no frame of its own and serves as the comparison: it must report 0 for both
    // frames while node 1 reports 2. The arrays start at -1, so neither answer can be left over
    // from the initial values.
    const int32_t nodeIds[2] = {1, 2};
    int32_t reference[2] = {-1, -1}, analysis[2] = {-1, -1};
    float xyz[6] = {};
    ASSERT_EQ(DbGetNodesData(2, nodeIds, reference, analysis, xyz), 0);
    EXPECT_EQ(reference[0], 2);
    EXPECT_EQ(analysis[0], 2);
    EXPECT_EQ(reference[1], 0);
    EXPECT_EQ(analysis[1], 0);
    EXPECT_EQ(xyz[1], 30.0f);  // as the reader gives them, in the node's frame

    char lbcName[kDbLbcNameLength + 1] = {};
    int32_t category = 0, lbcType = 0, dims[3] = {}, dynamic = 0, frame = -7, allFem[3] = {}, couple = 0,
            order = 0, equiv = 0, modAcid = 0;
    float scale = 0;
    ASSERT_EQ(DbGetLbc_New(1, lbcName, &category, &lbcType, dims, &dynamic, &frame, &scale, allFem, &couple,
                           &order, &equiv, &modAcid),
              0);
    EXPECT_EQ(frame, 2);
    int32_t rows = -1;
    EXPECT_EQ(DbCountLbcData(1, &rows), 0);
    EXPECT_EQ(rows, 1);
}

TEST_F(LoadImportDatabaseTest, AfterATimeDependentLbcTheStaticOnesJoinItsLoadCase)
{
    fake::TargetNode node(2);
    fake::Load first, dynamic, after;
    // The three loads are alike except for their names and the dynamic field, so only that field
    // and the order of the list can decide which load case each one joins.
    for (fake::Load* load : {&first, &dynamic, &after})
    {
        load->typeName = "FORCE";
        load->nodeTarget = node.Output();
        load->AddDofs({1, 2, 3});
    }
    first.name = "before";
    dynamic.name = "pulse";
    dynamic.dynamicField1 = 7;
    after.name = "after";
    model_.lbcs = {&first, &dynamic, &after};
    ImportAndReopen();

    // The first load goes to "Default". The second has a dynamic field and moves the import on to
    // "Default_Time_Dependent", where the third joins it although it is static: 1 and 2, not 2 and
    // 1. That load case also stays the active one.
    EXPECT_EQ(InLoadCase("Default"), 1);
    EXPECT_EQ(InLoadCase("Default_Time_Dependent"), 2);
    char active[81] = {};
    ASSERT_EQ(DbFGetActiveLoadCase(active), 0);
    EXPECT_STREQ(active, "Default_Time_Dependent");
}

} // namespace
