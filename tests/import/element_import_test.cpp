// Elements of the reader's model: degenerate bricks, missing nodes, the
// creation statuses and the failures that end the process.
#include "import/fake_import_db.h"
#include "import/fake_reader_model.h"
#include "import/import_test_log.h"
#include "import/unstored_nodes.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// A model whose nodes 1 to 8 exist in the database already.
class ElementImportTest : public testing::Test
{
protected:
    // Node id sits at (id, 0, 0). Tests that check where a missing node is placed clear this set
    // first and choose their own ids and positions.
    void SetUp() override
    {
        for (int id = 1; id <= 8; ++id)
            db.nodes[id] = FakeNode{0, 0, {float(id), 0, 0}};
    }
    // The notes of unstored nodes and unmade elements live outside the fixture. Left in place, the
    // note on node 8 made by one test would reach the bricks of the others.
    void TearDown() override
    {
        ImportForgetUnstoredNodes();
        ImportForgetUnmadeElements();
    }

    // Each call uses a new CFMElement, so a second export in one test carries nothing over in that
    // object. The result is 0 even when elements were refused, so tests must look into db and out.
    unsigned int Export()
    {
        CFMElement element;
        return element.ExportElements(&model, out.log);
    }

    FakeImportDb db;
    fake::Model model;
    TestLog out;
};

// A wedge drops the fourth and eighth positions wherever the pair is: {1, 2, 3, 4, 5, 6, 7, 1} is
// stored as 1, 2, 3, 5, 6, 7, without node 4. Lists with two pairs or a triple keep all eight
// nodes and topology 308.
TEST_F(ElementImportTest, OneRepeatedPairOfABrickMakesAWedge)
{
    struct Case
    {
        std::vector<int> given;
        std::vector<int32_t> stored;
        int32_t topology;
    };
    for (const Case& c : {Case{{1, 2, 3, 3, 5, 6, 7, 8}, {1, 2, 3, 5, 6, 7}, 206},
                          Case{{1, 2, 3, 4, 5, 6, 7, 1}, {1, 2, 3, 5, 6, 7}, 206},
                          Case{{1, 2, 3, 3, 5, 6, 7, 7}, {1, 2, 3, 3, 5, 6, 7, 7}, 308},
                          Case{{1, 2, 3, 3, 3, 6, 7, 8}, {1, 2, 3, 3, 3, 6, 7, 8}, 308},
                          Case{{4, 4, 4, 4, 4, 4, 4, 4}, {4, 4, 4, 4, 4, 4, 4, 4}, 308},
                          Case{{1, 2, 3, 4, 5, 6, 8, 8}, {1, 2, 3, 5, 6, 8}, 206},
                          Case{{1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}, 308}})
    {
        // Every case reuses element id 10. Without both clears the next export would meet that id
        // again, in the model and in the database.
        db.elements.clear();
        model.elements.clear();
        model.AddElement(10, 8, c.given);
        EXPECT_EQ(Export(), 0u);
        ASSERT_EQ(db.elements.size(), 1u);
        EXPECT_EQ(db.elements[0].nodes, c.stored);
        EXPECT_EQ(db.elements[0].topology, c.topology);
    }
}

// One export of elements of several shapes in turn, a wedge given as a brick
// among them: each gets the topology of its own shape and node count.
TEST_F(ElementImportTest, ElementsOfShapesInTurnGetTheirOwnTopologies)
{
    const std::vector<int> brick = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<int> wedge = {1, 2, 3, 3, 5, 6, 7, 8};
    struct Given
    {
        unsigned shape;
        std::vector<int> nodes;
        int32_t topology;
    };
    // Shape 8 stands for both 308 and 206, next to each other in both orders, so a topology
    // carried over from the element before by shape code alone would fail here.
    const std::vector<Given> run = {
        {8, brick, 308},       {8, brick, 308},        {8, wedge, 206},         {8, brick, 308},
        {5, {1, 2, 3, 4}, 104}, {5, {1, 2, 3, 5}, 104}, {4, {1, 2, 3}, 103},     {8, wedge, 206},
        {8, wedge, 206},       {4, {2, 3, 4}, 103},    {8, brick, 308},
    };
    // Ids run from 10 to 20 without a repeat, so no element is refused as a duplicate and
    // db.elements keeps the order of run.
    for (size_t i = 0; i < run.size(); ++i)
        model.AddElement(int(10 + i), run[i].shape, run[i].nodes);
    EXPECT_EQ(Export(), 0u);
    ASSERT_EQ(db.elements.size(), run.size());
    for (size_t i = 0; i < run.size(); ++i)
        EXPECT_EQ(db.elements[i].topology, run[i].topology) << i;
}

// The first attempt fails with 13000020, node 4 is made, and the second attempt stores the
// element. The mean of (0, 0, 0), (3, 0, 0) and (0, 3, 0) is (1, 1, 0).
TEST_F(ElementImportTest, MissingNodeIsMadeAtTheMeanOfTheNodesBeforeIt)
{
    db.nodes.clear();
    db.nodes[1] = FakeNode{0, 0, {0, 0, 0}};
    db.nodes[2] = FakeNode{0, 0, {3, 0, 0}};
    db.nodes[3] = FakeNode{0, 0, {0, 3, 0}};
    model.AddElement(1, 5, {1, 2, 3, 4});
    EXPECT_EQ(Export(), 0u);
    ASSERT_EQ(db.nodes.count(4), 1u);
    EXPECT_EQ(db.nodes[4].xyz, (std::array<float, 3>{1, 1, 0}));
    ASSERT_EQ(db.elements.size(), 1u);
    EXPECT_EQ(db.elements[0].nodes, (std::vector<int32_t>{1, 2, 3, 4}));
    std::vector<std::string> lines = out.lines();
    // The whole log is compared: the failed first attempt is reported in full, and the second adds
    // no line when it succeeds.
    std::vector<std::string> expected = {
        "Total 1 Element(s) To Be Exported. ",
        "ERROR - CFMElement::ExportElements() - : ",
        "in calling DbFCreateElems().",
        "Element ID = 1",
        "Number of nodes = 4",
        "Topology code = 104",
        "Geometry type = 0",
        "Geometry ID = 0",
        "Status = 13000020",
        "Creating non existant nodes .",
        "Trying to create node 4",
    };
    EXPECT_EQ(lines, expected);
}

// Node 1 has no node before it and goes to the origin. It then counts for node 3, which lands
// halfway between (0, 0, 0) and (5, 6, 7). Node 14 has just node 13 before it and takes its place;
// node 2, which comes later in the list, has no part in that.
TEST_F(ElementImportTest, MissingFirstNodeGoesToTheOriginAndSecondToTheFirsts)
{
    db.nodes.clear();
    db.nodes[2] = FakeNode{0, 0, {5, 6, 7}};
    db.nodes[13] = FakeNode{0, 0, {2, 4, 6}};
    model.AddElement(1, 4, {1, 2, 3});
    model.AddElement(2, 4, {13, 14, 2});
    EXPECT_EQ(Export(), 0u);
    EXPECT_EQ(db.nodes[1].xyz, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(db.nodes[3].xyz, (std::array<float, 3>{2.5f, 3, 3.5f}));
    EXPECT_EQ(db.nodes[14].xyz, (std::array<float, 3>{2, 4, 6}));
    EXPECT_EQ(db.elements.size(), 2u);
}

// The running sum is turned into the mean and back in single precision:
// 0.1 / 3 * 3 is one step above 0.1, and the second missing node shows it.
TEST_F(ElementImportTest, SecondMissingNodeSeesTheSumScaledBack)
{
    // Just 4 and 5 are missing. Node 4 gets 0.1 / 3. Node 5 gets the scaled-back 0.1 over 4, so
    // node 4 counts in the divisor while its own position adds nothing to the sum.
    db.nodes.clear();
    db.nodes[1] = FakeNode{0, 0, {0.1f, 0, 0}};
    db.nodes[2] = FakeNode{0, 0, {0, 0, 0}};
    db.nodes[3] = FakeNode{0, 0, {0, 0, 0}};
    for (int id = 6; id <= 8; ++id)
        db.nodes[id] = FakeNode{0, 0, {0, 0, 0}};
    model.AddElement(1, 8, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(Export(), 0u);
    EXPECT_EQ(db.nodes[4].xyz, (std::array<float, 3>{0.0333333351f, 0, 0}));
    EXPECT_EQ(db.nodes[5].xyz, (std::array<float, 3>{0.0250000022f, 0, 0}));
    EXPECT_EQ(db.elements.size(), 1u);
}

// The second element 1 has other nodes, so the id alone makes it a duplicate. It is not fatal:
// element 2 is still stored, right behind the first.
TEST_F(ElementImportTest, DuplicateIdIsLoggedAndTheNextElementFollows)
{
    model.AddElement(1, 4, {1, 2, 3});
    model.AddElement(1, 4, {4, 5, 6});
    model.AddElement(2, 4, {4, 5, 6});
    EXPECT_EQ(Export(), 0u);
    EXPECT_TRUE(out.has("Status = 13000004"));
    EXPECT_TRUE(out.has("Duplicat Element Id exists. "));
    ASSERT_EQ(db.elements.size(), 2u);
    EXPECT_EQ(db.elements[1].id, 2);
}

// Element 2 has all its nodes and would be stored if it were reached. The two calls for element 1
// and none for element 2 show that the loop stopped, though Export still returns 0.
TEST_F(ElementImportTest, FailedSecondAttemptEndsTheFamily)
{
    model.AddElement(1, 4, {1, 2, 30});
    model.AddElement(2, 4, {1, 2, 3});
    // Node 30 cannot be made: the batch reports a failure.
    db.nodeStatus = 13000008;
    EXPECT_EQ(Export(), 0u);
    std::vector<std::string> lines = out.lines();
    ASSERT_GE(lines.size(), 4u);
    // The status of the failed node batch comes first, then the 13000020 of the second attempt,
    // each followed by the same message.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
              (std::vector<std::string>{"13000008", "This is an internal error. Contact Brevik.",
                                        "13000020",
                                        "This is an internal error. Contact Brevik."}));
    EXPECT_TRUE(db.elements.empty());
    EXPECT_EQ(db.calls, (std::vector<std::string>{"element 1", "element 1"}));
}

// What the export did not make is what the later families leave out: an id
// the database held (another model's), an element on a node that was not
// stored, the elements after a failed second attempt; an id of which the
// model gives an element that was made is not among them.
TEST_F(ElementImportTest, ElementsNotMadeAreTheOnesLaterFamiliesLeaveOut)
{
    // Makes the model's element 7 a duplicate of one that this export did not create.
    db.elements.push_back(FakeElement{7, 103, {1, 2, 3}});
    // SetUp put node 8 into the database, so it is the note, not a missing node, that keeps
    // element 3 from being made.
    ImportNoteUnstoredNode(8);
    model.AddElement(7, 4, {4, 5, 6});
    model.AddElement(3, 4, {1, 2, 8});
    model.AddElement(5, 4, {1, 2, 3});
    // Refused as a duplicate, but the element 5 before it was made, so id 5 must not be reported
    // as unmade.
    model.AddElement(5, 4, {4, 5, 6});
    model.AddElement(6, 4, {1, 2, 30});
    // Its nodes all exist; it stays unmade because element 6 before it ends the family.
    model.AddElement(9, 4, {1, 2, 3});
    db.nodeStatus = 13000008;  // node 30 cannot be made: the family ends
    EXPECT_EQ(Export(), 0u);
    std::vector<int32_t> unmade;
    for (int32_t id : {3, 5, 6, 7, 9})
        if (ImportElementUnmade(id))
            unmade.push_back(id);
    EXPECT_EQ(unmade, (std::vector<int32_t>{3, 6, 7, 9}));
}

// Comparing the whole text shows that an empty model logs nothing besides the total.
TEST_F(ElementImportTest, NoElementsWriteOnlyTheTotalLine)
{
    EXPECT_EQ(Export(), 0u);
    EXPECT_EQ(out.text(), "Total 0 Element(s) To Be Exported. \n");
}

// With the count taken as 0, the topology is looked up for shape 4 and no nodes. The entry {4, 0}
// lets that lookup succeed; without it the export would end the process.
TEST_F(ElementImportTest, NegativeNodeCountOfAnElementSizesNothing)
{
    fake::Element* element = model.AddElement(1, 4, {});
    element->nodeCount_ = std::make_unique<int>(-5);
    db.topologies[{4, 0}] = 100;
    EXPECT_EQ(Export(), 0u);
    EXPECT_TRUE(out.has("Count of Element Nodes = -5 is negative; taken as 0."));
}

using ElementImportDeathTest = ElementImportTest;

// EXPECT_EXIT runs the export in a child process. Changes to db there are not seen here, so the
// checks rest on the exit code, the child's stderr and the log text it wrote before ending.
TEST_F(ElementImportDeathTest, UnknownTopologyClosesTheDatabaseAndEnds)
{
    model.AddElement(7, 99, {1, 2, 3});
    db.reportClose = true;
    EXPECT_EXIT(Export(), testing::ExitedWithCode(1), "database closed");
    std::vector<std::string> lines = out.lines();
    std::vector<std::string> expected = {
        "Total 1 Element(s) To Be Exported. ",
        "ERROR - CFMElement::ExportElements() - : ",
        "in calling FemGetCorvala25Etop().",
        "Element ID = 7",
        "Shape code = 99",
        "Number of nodes = 3",
        "This may be a special element topology. Contact Brevik.",
    };
    EXPECT_EQ(lines, expected);
}

// The lookup that fails is for shape 7 with six nodes, the key erased here, yet the log gives the
// eight nodes of the element as it came from the model.
TEST_F(ElementImportDeathTest, UnknownWedgeTopologyNamesShapeSevenAndEightNodes)
{
    db.topologies.erase({7, 6});
    model.AddElement(3, 8, {1, 2, 3, 3, 5, 6, 7, 8});
    EXPECT_EXIT(Export(), testing::ExitedWithCode(1), "");
    EXPECT_TRUE(out.has("Shape code = 7"));
    EXPECT_TRUE(out.has("Number of nodes = 8"));
}

// 13000007 is neither the duplicate id (13000004) nor the missing node (13000020), the two
// statuses after which the export goes on. It closes the database and exits with code 1.
TEST_F(ElementImportDeathTest, UnexpectedCreationStatusEndsTheProcess)
{
    db.elementStatus = 13000007;
    db.reportClose = true;
    model.AddElement(1, 4, {1, 2, 3});
    EXPECT_EXIT(Export(), testing::ExitedWithCode(1), "database closed");
    std::vector<std::string> lines = out.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "This is an internal error. Contact Brevik.");
    EXPECT_TRUE(out.has("Status = 13000007"));
}

} // namespace
