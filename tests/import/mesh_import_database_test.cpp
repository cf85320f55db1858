// Frames, nodes and elements imported into a real new database and read
// back after the import has closed it.
#include "import/fake_reader_model.h"
#include "import/import_test_log.h"

#include "db/fem/element_table.h"
#include "db/fa/lbc/lbc.h"
#include "db/fem/node_table.h"
#include "db/geometry/coord/coordinate_frames.h"
#include "db/template/template_database.h"
#include "db/util/database_session.h"
#include "support/output_capture.h"
#include "utilities/product/product_identity.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace {

// Each test fills model_ with a deck, lets the import write it into the database at path_, then
// opens that file itself and reads the rows back. The Db calls take no handle, so the open
// database is state of the whole process, and every test has to leave it closed for the next one.
class MeshImportDatabaseTest : public testing::Test
{
protected:
    // The database path and model_.name are the same text, which is how the import finds the file
    // created here. A failed ASSERT in SetUp keeps the test body from running.
    void SetUp() override
    {
        DbInitProductIdentity();
        path_ = dir_.file("model.db");
        ASSERT_EQ(DbCreateFromTemplate(path_.c_str()), 0);
        model_.name = path_;
    }
    // A test that stopped before its reopen has nothing open here, hence the check. TearDown runs
    // before the members are destroyed, so the database is closed by the time dir_ goes.
    void TearDown() override
    {
        if (DbIsOpen())
            DbCloseDatabase();
    }

    // The outcome of an import is judged by its log line, with the whole log printed on failure.
    // The database has to be opened again because the import closes it; TearDown closes this
    // second session.
    void ImportAndReopen()
    {
        CFMFeaModel target;
        target.ReadFromFeaModel(&model_, out_.log);
        ASSERT_TRUE(out_.has("Translation Is Completed Successfully.")) << out_.text();
        ASSERT_EQ(DbOpenDatabase(path_.c_str()), 0);
    }

    // The database holds another model's nodes before the deck's import.
    void ImportEarlierNodes(std::initializer_list<std::pair<int32_t, double>> nodes)
    {
        fake::Model earlier;
        earlier.name = path_;
        for (const auto& [id, x] : nodes)
            earlier.AddNode(id, {x, x, x});
        // A log of its own keeps this run's success line out of out_, where it would satisfy the
        // check in ImportAndReopen even if the deck's import had failed.
        TestLog log;
        CFMFeaModel target;
        target.ReadFromFeaModel(&earlier, log.log);
        ASSERT_TRUE(log.has("Translation Is Completed Successfully.")) << log.text();
    }

    // Walks the element's slots until the iterator returns nonzero, so nodes come in slot order
    // and a repeated node appears once per slot. An element that was not made yields an empty
    // vector, which the clash test relies on.
    static std::vector<int32_t> ElementNodes(int32_t id)
    {
        DbElementNodeIterator slots;
        mDbInitNodesByElement(&slots, id);
        std::vector<int32_t> nodes;
        int32_t node = 0, position = 0, topology = 0;
        while (mDbNextNodeByElement(&slots, &node, &position, &topology) == 0)
            nodes.push_back(node);
        return nodes;
    }

    f7test::OutputCapture capture_;
    TempDir dir_;
    std::string path_;
    fake::Model model_;
    TestLog out_;
};

TEST_F(MeshImportDatabaseTest, CylindricalNodeAndDegenerateBricksAreStored)
{
    model_.option = 2;
    fake::Frame* frame = model_.AddFrame(4, 2);
    // The coordinates are read in the cylindrical frame: radius 10, angle 90 degrees, height 5,
    // which is about (0, 10, 5) in global axes.
    model_.AddNode(1, {10, 90, 5}, frame);
    for (int id = 2; id <= 8; ++id)
        model_.AddNode(id, {double(id), 0, 0});
    model_.AddElement(1, 8, {1, 2, 3, 3, 5, 6, 7, 8});
    model_.AddElement(2, 8, {1, 2, 3, 3, 5, 6, 7, 7});
    ImportAndReopen();
    EXPECT_TRUE(out_.has("Export of Elements Complete.")) << out_.text();

    int32_t frameId = 0, type = 0;
    float origin[3], axes[9];
    EXPECT_EQ(DbGetCoordFrameAxes(4, &frameId, &type, origin, axes), 0);
    EXPECT_EQ(type, 2);

    DbNodeRecord* node = nullptr;
    ASSERT_EQ(mDbGetNode(1, &node), 0);
    ASSERT_NE(node, nullptr);
    // The small negative x is expected, not noise: it matches an angle conversion with pi as
    // 3.1416, where 90 degrees becomes 1.5708, its cosine is about -3.67e-6, and the radius of 10
    // scales that to -3.67e-5. A more exact pi would fail this check.
    EXPECT_NEAR(node->x, -0.0000367, 1e-6);
    EXPECT_NEAR(node->y, 10.0, 1e-5);
    EXPECT_NEAR(node->z, 5.0, 1e-6);

    // Both bricks repeat node 3 in slot four. The first has distinct nodes 7 and 8 at its end and
    // is stored with six nodes, slots four and eight dropped; the second also repeats node 7 and
    // keeps all eight slots.
    EXPECT_EQ(ElementNodes(1), (std::vector<int32_t>{1, 2, 3, 5, 6, 7}));
    EXPECT_EQ(ElementNodes(2), (std::vector<int32_t>{1, 2, 3, 3, 5, 6, 7, 7}));
}

TEST_F(MeshImportDatabaseTest, MissingNodeOfAnElementIsMadeAtTheMeanOfTheOthers)
{
    model_.AddNode(1, {0, 0, 0});
    model_.AddNode(2, {3, 0, 0});
    model_.AddNode(3, {0, 3, 0});
    // Node 4 is not in the deck. The three known corners (0,0,0), (3,0,0) and (0,3,0) average to
    // (1,1,0), which is where the import has to create it.
    model_.AddElement(1, 5, {1, 2, 3, 4});
    ImportAndReopen();
    EXPECT_TRUE(out_.has("Trying to create node 4")) << out_.text();
    DbNodeRecord* node = nullptr;
    ASSERT_EQ(mDbGetNode(4, &node), 0);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->x, 1.0);
    EXPECT_EQ(node->y, 1.0);
    EXPECT_EQ(node->z, 0.0);
    EXPECT_EQ(ElementNodes(1), (std::vector<int32_t>{1, 2, 3, 4}));
}

// Deck nodes whose ids the database holds already, or that the deck gives
// twice: each clash is logged by id, every other node keeps its coordinates,
// and no element makes up a node of the deck or takes the database's node
// of a deck node's id; a deck's repeat names its first node.
TEST_F(MeshImportDatabaseTest, NodesThatClashAreNamedAndTheOthersKeepTheirCoordinates)
{
    // A failed ASSERT inside a helper returns only from that helper; this wrapper stops the test
    // as well. The earlier x values 7 and 8 differ from the deck's 200 and 400, so the reads below
    // show whose node survived.
    ASSERT_NO_FATAL_FAILURE(ImportEarlierNodes({{11, 7}, {40, 8}}));
    model_.AddNode(10, {100, 0, 0});
    model_.AddNode(11, {200, 0, 0});
    model_.AddNode(12, {300, 0, 0});
    model_.AddNode(12, {301, 0, 0});
    model_.AddNode(40, {400, 0, 0});
    model_.AddNode(13, {500, 0, 0});
    // Refused: beyond single precision.
    model_.AddNode(14, {1e39, 0, 0});
    // Elements 1, 2 and 3 each name one node that was not stored: 11, 14 and 40. Element 4 names
    // stored nodes only and uses 10 twice, so it must be made with the repeat intact.
    model_.AddElement(1, 5, {10, 11, 12, 13});
    model_.AddElement(2, 5, {10, 12, 13, 14});
    model_.AddElement(3, 5, {10, 12, 13, 40});
    model_.AddElement(4, 5, {10, 12, 13, 10});
    ImportAndReopen();
    for (const char* line :
         {" Duplicate Node Id exists. ", "Node 11 exists already; the deck's node is not stored.",
          "Node 12 exists already; the deck's node is not stored.",
          "Node 40 exists already; the deck's node is not stored.",
          "Node 11 of element 1 is given by the deck but was not stored; the element is not made.",
          "Node 14 of element 2 is given by the deck but was not stored; the element is not made."})
        EXPECT_TRUE(out_.has(line)) << line << "\n" << out_.text();

    const struct {
        int32_t id;
        float x;
    } stored[] = {{10, 100}, {11, 7}, {12, 300}, {13, 500}, {40, 8}};
    for (const auto& want : stored) {
        DbNodeRecord* node = nullptr;
        ASSERT_EQ(mDbGetNode(want.id, &node), 0) << want.id;
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->x, want.x) << want.id;
    }
    DbNodeRecord* node = nullptr;
    // Either a failing lookup or a null record counts as absent.
    EXPECT_TRUE(mDbGetNode(14, &node) != 0 || node == nullptr);
    EXPECT_TRUE(ElementNodes(1).empty());
    EXPECT_TRUE(ElementNodes(2).empty());
    EXPECT_TRUE(ElementNodes(3).empty());
    EXPECT_EQ(ElementNodes(4), (std::vector<int32_t>{10, 12, 13, 10}));
}

// After a clash the rest of the deck's nodes go again in a batch of their
// own; one with id 0 at its head leaves the given ids after it as given.
TEST_F(MeshImportDatabaseTest, GivenIdsAfterAClashAndANodeOfIdZeroStayGiven)
{
    ASSERT_NO_FATAL_FAILURE(ImportEarlierNodes({{11, 7}}));
    model_.AddNode(10, {100, 0, 0});
    model_.AddNode(11, {200, 0, 0});
    model_.AddNode(0, {250, 0, 0});
    model_.AddNode(50, {500, 0, 0});
    model_.AddNode(60, {600, 0, 0});
    ImportAndReopen();
    EXPECT_TRUE(out_.has("Node 11 exists already; the deck's node is not stored.")) << out_.text();
    EXPECT_FALSE(out_.has("13000213")) << out_.text();
    const struct {
        int32_t id;
        double x;
    } stored[] = {{10, 100}, {11, 7}, {12, 250}, {50, 500}, {60, 600}};
    // The node given as id 0 is expected under 12, one above the 11 already present, while 50 and
    // 60 keep their ids.
    for (const auto& want : stored) {
        DbNodeRecord* node = nullptr;
        ASSERT_EQ(mDbGetNode(want.id, &node), 0) << want.id;
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->x, want.x) << want.id;
    }
    int32_t count = 0;
    ASSERT_EQ(DbCountNodes(&count), 0);
    // One earlier node plus four from the deck; the deck's own node 11 adds nothing.
    EXPECT_EQ(count, 5);
}

using MeshImportDatabaseDeathTest = MeshImportDatabaseTest;

TEST_F(MeshImportDatabaseDeathTest, DatabaseThatCannotBeOpenedEndsTheImport)
{
    model_.name = dir_.file("none/model.db");
    // The statement runs in a child process, so the parent's memory does not change. The checks
    // below work only because the log's text can be read from the parent.
    EXPECT_EXIT(
        {
            CFMFeaModel target;
            target.ReadFromFeaModel(&model_, out_.log);
        },
        testing::ExitedWithCode(1), "");
    std::vector<std::string> lines = out_.lines();
    ASSERT_EQ(lines.size(), 11u) << out_.text();
    EXPECT_EQ(lines[8], "ERROR - CFMFeaModel::ReadFromFeaModel() - : ");
    EXPECT_EQ(lines[9], "Cannot open database " + model_.name);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The status value itself is left open, except that the next line rules out 0.
    EXPECT_EQ(lines[10].rfind("status = DbOpenDatabase() = ", 0), 0u);
    EXPECT_NE(lines[10], "status = DbOpenDatabase() = 0");
}

// The element family ends the process on an unknown topology; what the
// earlier families wrote and the last commit stay.
TEST_F(MeshImportDatabaseDeathTest, UnknownTopologyEndsTheImportAndTheDatabaseStillOpens)
{
    model_.AddNode(1, {0, 0, 0});
    model_.AddNode(2, {1, 0, 0});
    model_.AddElement(1, 99, {1, 2});
    EXPECT_EXIT(
        {
            CFMFeaModel target;
            target.ReadFromFeaModel(&model_, out_.log);
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EQ(out_.lines().back(), "This may be a special element topology. Contact Brevik.");
    // The import ran in the child, so this is the parent's first open of the file.
    EXPECT_EQ(DbOpenDatabase(path_.c_str()), 0);
}

} // namespace
