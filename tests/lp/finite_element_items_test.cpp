// The "Location" evaluation on the shipped cantilever (8-node bricks) and
// shell plate (4-node shells) decks as the example caller imports them, and
// on elements of higher order and without faces built by hand.
#include "geometry_eval_fixture.h"

#include "db/util/database_session.h"
#include "lp/eval/geometry_evaluators.h"
#include "support/k7import_run.h"
#include "support/temp_dir.h"
#include "utilities/product/product_identity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>

namespace {

using geomtest::blobWords;
using geomtest::show;

// Evaluates (Evaluate Location (items)); the result list, the status in *status.
LpNode* locate(LpContext* context, const std::string& items, int32_t* status)
{
    LpNode* expression = nullptr;
    EXPECT_EQ(LpaParseExpression(context, ("(Evaluate Location (" + items + "))").c_str(), &expression), 0);
    LpNode* result = nullptr;
    *status = LpaEvaluateExpression(context, expression, &result);
    // Returned whatever the status, so that callers can check the items finished before a failure.
    return result;
}

// Counts from 0. The list must have more than n elements, because the walk does not look for its
// end.
LpNode* nth(LpNode* list, int n)
{
    while (n-- > 0)
        list = list->next;
    return static_cast<LpNode*>(list->value);
}

// An item as text up to its NodeList.
std::string withoutNodeList(LpNode* item)
{
    const std::string text = show(item);
    // Without a NodeList, find gives npos and the whole text is returned. With one, the item's
    // closing bracket is cut off as well, so the expected texts end unbalanced.
    return text.substr(0, text.find(" (NodeList"));
}

// Each deck is imported once into a directory that lives as long as the
// test program; every test opens its own database file.
class ExampleLocations : public testing::Test {
protected:
    static std::string imported(const std::string& deck)
    {
        // Function statics live until the program ends, so the imported files stay available to
        // each later test.
        static TempDir dir;
        static std::map<std::string, std::string> databases;
        if (auto found = databases.find(deck); found != databases.end())
            return found->second;
        const std::string database = dir.file(deck + ".db");
        const K7importRun run = RunK7import(dir, {std::string(F7_SOURCE_DIR) + "/examples/" + deck + ".inp",
                                                  database, dir.file(deck + ".log")});
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        // The path is remembered even after a failed run, so a deck is not imported a second time.
        return databases[deck] = database;
    }

    // A test must call this before using the context. It works on a private copy, so changes to
    // the model cannot reach the shared import. A failing ASSERT leaves only this function, not
    // the test that called it.
    void open(const std::string& deck)
    {
        const std::string database = imported(deck);
        copy_ = std::make_unique<TempDir>();
        const std::string path = copy_->file("model.db");
        std::filesystem::copy_file(database, path);
        DbInitProductIdentity();
        ASSERT_EQ(DbOpenDatabase(path.c_str()), 0);
        // Set only once the database is open, so that TearDown does not close one that never
        // opened.
        opened_ = true;
        context = LpEvalContextNew();
        ASSERT_NE(context, nullptr);
    }
    void TearDown() override
    {
        LpEvalCleanup(context);
        if (opened_) {
            DbCloseDatabase();
            DbResetProductIdentity();
        }
    }
    std::string located(const std::string& items, int32_t* status) { return show(locate(context, items, status)); }

    LpContext* context = nullptr;

private:
    // Destroyed with the fixture, after TearDown has closed the database, so the directory
    // outlasts the open file.
    std::unique_ptr<TempDir> copy_;
    bool opened_ = false;
};

// A failed lookup is written into its own item and the next item is still evaluated, so the status
// stays 0 although two of the four nodes fail.
TEST_F(ExampleLocations, NodesGainTheirCoordinatesOnce)
{
    open("cantilever");
    int32_t status = -1;
    LpNode* result = locate(context, "(Node (Id 12)) (Node (Id 99999)) (Node (Id 5)) (Node)", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(show(result), "((Node (Id 12) (Location [1 0 1])) (Node (Id 99999) (Error (Location 13000020)))"
                            " (Node (Id 5) (Location [4 0 0])) (Node (Error (Location 14000152))))");
    LpNode* node = nth(result, 0);
    EXPECT_EQ(LpaEvalFiniteElementNode(context, node), 0);
    EXPECT_EQ(show(node), "(Node (Id 12) (Location [1 0 1]))") << "an evaluated node is left alone";

    testing::internal::CaptureStdout();
    EXPECT_EQ(located("(Node (Label 12))", &status), "((Node (Label 12) (Location [1 0 1])))");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "LpaEvalFiniteElementNode is trying to query a node by label: using id instead\n");
    // The number is above the int32 maximum of 2147483647. The item gains neither a location nor
    // an error.
    EXPECT_EQ(located("(Node (Id 99999999999))", &status), "((Node (Id 99999999999)))")
        << "an overflowing id is only returned";
}

// An id reads as element.face.edge.vertex, each part counted from 1 within the one before.
TEST_F(ExampleLocations, BrickFacesGiveTheirCornersInFaceTableOrder)
{
    open("cantilever");
    int32_t status = -1;
    // Element 2 has the nodes 2, 3, 8, 7, 12, 13, 18, 17.
    LpNode* item = nth(locate(context, "(Element (Id 2.3))", &status), 0);
    EXPECT_EQ(status, 0);
    // The dotted id is split: "2.3" becomes Id 2 and FaceNumber 3. The node list holds four int32
    // values, hence 16 bytes.
    EXPECT_EQ(show(item), "(Element (Id 2) (FaceNumber 3) (ClassName HEX8) (TopologyId 28) (Dimensionality 3)"
                          " (NodeCount 4) (NodeList <16 bytes>))");
    // The order does not run round the face: the element lists these corners as 2, 3, 8, 7, so 3
    // and 7 lie opposite each other.
    EXPECT_EQ(blobWords(item, "NodeList"), (std::vector<int32_t>{2, 3, 7, 8}));
    EXPECT_EQ(LpaEvalFiniteElementElement(context, item), 0);
    // The name and seven sublists make 8. A second evaluation that added anything would raise the
    // count.
    EXPECT_EQ(LpCOUNT(item), 8) << "the rewritten element is evaluated already";

    // A trailing dot names no face, so "2." gives the whole element. Each further part narrows the
    // list: face 3 has four nodes, its edge 3 has 8 and 7, and vertex 1 of that edge is 8.
    const struct {
        const char* id;
        std::vector<int32_t> nodes;
    } cases[] = {
        {"2", {2, 3, 8, 7, 12, 13, 18, 17}},
        {"2.", {2, 3, 8, 7, 12, 13, 18, 17}},
        {"2.2", {8, 7, 17, 18}},
        {"2.3.3", {8, 7}},
        {"2.3.3.1", {8}},
        {"2.6.4.2", {7}},
    };
    for (const auto& c : cases) {
        item = nth(locate(context, std::string("(Element (Id ") + c.id + "))", &status), 0);
        EXPECT_EQ(blobWords(item, "NodeList"), c.nodes) << c.id;
    }
}

TEST_F(ExampleLocations, PickedFacesReadBackThroughTheSublistInterface)
{
    open("cantilever");
    LpContext* picked = nullptr;
    ASSERT_EQ(LpEval("Element 2.3 Node 12", 7, &picked), 0);
    const int32_t nodeCount = 20;
    const int32_t nodeList = 21;
    const int32_t location = 10;
    int32_t count = 0;
    int32_t length = 0;
    // Attributes are read from the current sublist, at first the element. The size passed is in
    // bytes: 4 for one integer, 16 for four, and 12 for three floats.
    EXPECT_EQ(LpSublistAttributeGet(picked, nodeCount, LP_WANT_INTEGER, 4, &count, &length), 0);
    EXPECT_EQ(count, 4);
    int32_t nodes[4] = {};
    EXPECT_EQ(LpSublistAttributeGet(picked, nodeList, LP_WANT_INTEGER_ARRAY, 16, nodes, &length), 0);
    EXPECT_EQ(std::vector<int32_t>(nodes, nodes + 4), (std::vector<int32_t>{2, 3, 7, 8}));
    // Moves on to the node, without which the location would be asked of the element.
    ASSERT_EQ(LpaSublistNext(picked), 0);
    float xyz[3] = {};
    EXPECT_EQ(LpSublistAttributeGet(picked, location, LP_WANT_FLOAT_ARRAY, 12, xyz, &length), 0);
    EXPECT_EQ(std::vector<float>(xyz, xyz + 3), (std::vector<float>{1, 0, 1}));
    // This context was created by LpEval and is separate from the fixture's, so TearDown does not
    // release it.
    EXPECT_EQ(LpEvalCleanup(picked), 0);
}

// Parts are checked from the outside in, and those already accepted stay in the item: 2.1.5 keeps
// face 1 and fails at edge 5, as the face has four edges. Counting starts at 1, so face 0 fails
// just like face 7 of a six-faced brick. With five parts the id is left unsplit.
TEST_F(ExampleLocations, BadSubEntityNumbersAreRecordedWithoutTheTopology)
{
    open("cantilever");
    int32_t status = -1;
    EXPECT_EQ(located("(Element (Id 2.7)) (Element (Id 2.0)) (Element (Id 2.1.5)) (Element (Id 2.1.1.3))"
                      " (Element (Id 2.1.1.1.1)) (Element (Id 9)) (Element)",
                      &status),
              "((Element (Id 2) (Error (FaceNumber 14000158))) (Element (Id 2) (Error (FaceNumber 14000158)))"
              " (Element (Id 2) (FaceNumber 1) (Error (EdgeNumber 14000159)))"
              " (Element (Id 2) (FaceNumber 1) (EdgeNumber 1) (Error (VertexNumber 14000160)))"
              " (Element (Id 2.1.1.1.1) (Error (TopologyId 14000156)))"
              " (Element (Id 9) (Error (TopologyId 13000021))) (Element (Error (TopologyId 14000153))))");
    EXPECT_EQ(status, 0);
}

// Face 2 gives the same four nodes, in the same order, as the element itself. Edge 2 of face 1 is
// 8, 13, so its vertex 2 is node 13. The class and dimensionality remain those of the element even
// when a single node is left.
TEST_F(ExampleLocations, ShellFacesReadAsTheirOneFace)
{
    open("shell_plate");
    int32_t status = -1;
    // Element 6 has the nodes 7, 8, 13, 12.
    LpNode* result = locate(context, "(Element (Id 6.2)) (Element (Id 6.1.2.2)) (Element (Id 6.1.2))", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(show(nth(result, 0)), "(Element (Id 6) (FaceNumber 2) (ClassName QUAD4) (TopologyId 4)"
                                    " (Dimensionality 2) (NodeCount 4) (NodeList <16 bytes>))");
    EXPECT_EQ(blobWords(nth(result, 0), "NodeList"), (std::vector<int32_t>{7, 8, 13, 12}));
    EXPECT_EQ(withoutNodeList(nth(result, 1)), "(Element (Id 6) (FaceNumber 1) (EdgeNumber 2) (VertexNumber 2)"
                                               " (ClassName QUAD4) (TopologyId 4) (Dimensionality 2) (NodeCount 1)");
    EXPECT_EQ(blobWords(nth(result, 1), "NodeList"), std::vector<int32_t>{13});
    EXPECT_EQ(blobWords(nth(result, 2), "NodeList"), (std::vector<int32_t>{8, 13}));
}

// A label is looked up as if it were an id, so (Label 3) fails with the same code as (Id 3) and
// also prints the notice.
TEST_F(ExampleLocations, MpcsAndConnectorsAreOnlyChecked)
{
    open("shell_plate");
    int32_t status = -1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(located("(MPC (Id 3)) (MPC (Label 3)) (Connector (Id 4)) (MPC)", &status),
              "((MPC (Id 3) (Error (Location 13000142))) (MPC (Label 3) (Error (Location 13000142)))"
              " (Connector (Id 4) (Error (Location 13000243))) (MPC (Error (Location 14000261))))");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "LpaEvalFiniteElementMPC is trying to query a MPC by label: using id instead\n");
}

// Unlike a failed lookup, an item of unknown kind sets the status and stops the run: node 1 is
// kept, and node 2 behind the Grid is not reached. The kind must be a text atom, so a list or nil
// in its place fails in the same way.
TEST_F(ExampleLocations, KindsWithoutAnEvaluatorEndTheEvaluation)
{
    open("shell_plate");
    const struct {
        const char* items;
        int32_t status;
        const char* result;
    } cases[] = {
        {"", 0, "()"},
        {"(Node (Id 1)) (Grid (Id 1)) (Node (Id 2))", 14000151, "((Node (Id 1) (Location [0 0 0])))"},
        {"(Plane (Label 1))", 14000151, "()"},
        {"((Node) (Id 1))", 14000151, "()"},
        {"(() (Id 1))", 14000151, "()"},
        {"(Unknown (Id 1))", 14000151, "()"},
        // An operator list at the tail is evaluated and its items follow.
        {"(Node (Id 2)) Evaluate Label ((Node (Id 3)))", 0,
         "((Node (Id 2) (Location [100 0 0])) (Node (Id 3) (Label 3) (Location [200 0 0])))"},
    };
    for (const auto& c : cases) {
        int32_t status = -1;
        EXPECT_EQ(located(c.items, &status), c.result) << c.items;
        EXPECT_EQ(status, c.status) << c.items;
    }
}

// Elements of higher order and a bar, on the pick-list model.
class HandMadeLocations : public GeometryEvalTest {
protected:
    void SetUp() override
    {
        GeometryEvalTest::SetUp();
        makeNodes(ids());
    }
    // Builds element 50 from the first count nodes, so the id passed in has to begin with 50.
    std::vector<int32_t> nodesOf(int32_t topology, int32_t count, const char* id)
    {
        int32_t element = 50;
        EXPECT_EQ(createElement(topology, std::vector<int32_t>(ids().begin(), ids().begin() + count), &element), 0);
        int32_t status = -1;
        LpNode* item = nth(locate(context, std::string("(Element (Id ") + id + "))", &status), 0);
        EXPECT_EQ(status, 0);
        return blobWords(item, "NodeList");
    }
    // The 27 ids suffice for the largest element used here. Local node n has the id 100 + n, so
    // 109 in an expected list is local node 9.
    static const std::vector<int32_t>& ids()
    {
        static const std::vector<int32_t> all = [] {
            std::vector<int32_t> v;
            for (int32_t id = 101; id <= 127; ++id)
                v.push_back(id);
            return v;
        }();
        return all;
    }
};

// The face is gathered edge by edge, and a node already taken is not repeated: edge 1 gives 1 9 2,
// edge 2 adds 14 6, edge 3 adds 5 17, and edge 4 adds only 13.
TEST_F(HandMadeLocations, AQuadraticBrickFaceHasEightNodes)
{
    // HEX20 face 1: edges 1 (1 9 2), 2 (2 14 6), 3 (5 17 6) and 4 (1 13 5).
    EXPECT_EQ(nodesOf(femtest::kHex20, 20, "50.1"), (std::vector<int32_t>{101, 109, 102, 114, 106, 105, 117, 113}));
}

TEST_F(HandMadeLocations, AFullBrickFaceAddsItsMiddleNode)
{
    // The first eight nodes match the 20-node brick, and local node 26 follows them.
    EXPECT_EQ(nodesOf(27, 27, "50.1"), (std::vector<int32_t>{101, 109, 102, 114, 106, 105, 117, 113, 126}));
}

// A bar has no faces to select from, so the face number is accepted and recorded while both nodes
// stay in the list.
TEST_F(HandMadeLocations, ABarFaceKeepsTheBarsNodes)
{
    int32_t element = 50;
    ASSERT_EQ(createElement(2, {101, 102}, &element), 0);
    int32_t status = -1;
    LpNode* item = nth(locate(context, "(Element (Id 50.1)) (Element (Id 50.3.1))", &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(withoutNodeList(item), "(Element (Id 50) (FaceNumber 1) (ClassName BAR2) (TopologyId 2)"
                                     " (Dimensionality 1) (NodeCount 2)");
    EXPECT_EQ(blobWords(item, "NodeList"), (std::vector<int32_t>{101, 102}));
}

// The replaced entry succeeds but returns bare words instead of items. That ends the run with
// 14000150, not the 14000151 of an unknown kind, and the node before it is kept.
TEST_F(HandMadeLocations, AnOperatorListThatGivesNoItemsEndsTheEvaluation)
{
    *lpevaluateentry(30) = [](LpContext* c, LpNode*, LpNode** result) { return LpaParseExpression(c, "(a b)", result); };
    int32_t status = -1;
    EXPECT_EQ(show(locate(context, "(Node (Id 101)) Evaluate Token x", &status)),
              "((Node (Id 101) (Location [101 202 303])))");
    EXPECT_EQ(status, 14000150);
}

TEST_F(HandMadeLocations, GeometricItemsGoToTheirOwnEvaluators)
{
    // Must come before the evaluation, because it stores the point labelled 7 and sets p7, the id
    // expected below.
    buildGeometry();
    int32_t status = -1;
    LpNode* result = locate(context, "(Point (Label 7)) (PointImmediate 1 2 3) (Node (Id 1))", &status);
    EXPECT_EQ(status, 0);
    // The native form is six 4-byte words, three of header and three coordinates, which makes 24
    // bytes.
    EXPECT_EQ(show(nth(result, 0)), "(Point (Label 7) (Id " + std::to_string(p7) +
                                        ") (GeometryInNativeForm <24 bytes>) (GeometryType CartesianPoint)"
                                        " (GeometryCompanyOfOrigin CORVALA) (EvaluatedPoint [1 2 3]))");
    EXPECT_EQ(show(nth(result, 1)), "(Point (GeometryDefinition [1 2 3]))");
    EXPECT_EQ(show(nth(result, 2)), "(Node (Id 1) (Location [1 2 3]))");
}

} // namespace
