// The "GeometryDefinition" dispatcher and its members for nodes, elements,
// MPCs, connectors and planes.
#include "geometry_eval_fixture.h"

#include "db/fem/node_queries.h"
#include "lp/eval/geometry_evaluators.h"

#include <gtest/gtest.h>

namespace {

using geomtest::show;

class GeometryDefinition : public GeometryEvalTest {
protected:
    void SetUp() override
    {
        // The base has to be set up first, since the geometry is stored in the model that it
        // opens.
        GeometryEvalTest::SetUp();
        buildGeometry();
    }
    std::string result(const std::string& items, int32_t* status) { return show(geometry(items, status)); }
};

// On success the Node item is replaced by a Point. If the lookup fails, the Node stays and carries
// the error, with the status still 0.
TEST_F(GeometryDefinition, ANodeBecomesAPointAtItsCoordinates)
{
    DbNodeXyzItem node{5, 0, 0, 0};
    ASSERT_EQ(DbGetNodeXyz(&node), 0);
    char expected[160];
    // Uses the same %g format as show, so both texts round the coordinates alike.
    std::snprintf(expected, sizeof expected, "((Point (GeometryDefinition [%g %g %g])))", double(node.x),
                  double(node.y), double(node.z));
    int32_t status = -1;
    EXPECT_EQ(result("(Node (Id 5))", &status), expected);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(result("(Node (Id 55))", &status), "((Node (Id 55) (Error (GeometryDefinition 13000020))))");
    EXPECT_EQ(status, 0);
    // A node given by an unsupported attribute comes back unchanged, whereas one with no attribute
    // gets an error.
    EXPECT_EQ(result("(Node (Origin 1)) (Node)", &status),
              "((Node (Origin 1)) (Node (Error (Origin 14000040))))");

    testing::internal::CaptureStdout();
    EXPECT_EQ(result("(Node (Label 5))", &status), expected);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "LpaEvalGeometryNode is trying to query a node by label: using id instead\n");
}

// The lookup's status is recorded even when it is 0: element 1 exists but has no geometry to give,
// so its Error holds 0.
TEST_F(GeometryDefinition, EntitiesWithoutGeometryRecordTheirLookupEachTime)
{
    int32_t status = -1;
    LpNode* list = geometry("(Element (Id 9)) (Element (Id 1)) (MPC (Id 3)) (Connector (Id 31)) (Connector (Id 99))"
                            " (Element)",
                            &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(show(list), "((Element (Id 9) (Error (GeometryDefinition 13000021)))"
                          " (Element (Id 1) (Error (GeometryDefinition 0)))"
                          " (MPC (Id 3) (Error (GeometryDefinition 13000142)))"
                          " (Connector (Id 31) (Error (GeometryDefinition 13000245)))"
                          " (Connector (Id 99) (Error (GeometryDefinition 13000243)))"
                          " (Element (Error (Origin 14000293))))");
    auto* element = static_cast<LpNode*>(list->next->value);
    LpNode* none = nullptr;
    // An earlier Error does not mark the item as evaluated, so a second call appends another one
    // and leaves the output null.
    EXPECT_EQ(LpaEvalGeometryElement(context, element, &none), 0);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(show(element), "(Element (Id 1) (Error (GeometryDefinition 0)) (Error (GeometryDefinition 0)))");
}

// The tip is the base plus the displacement: (1, 2, 3) and (0, 0, 2) give (1, 2, 5). A plane that
// cannot be found records two errors, one for the native form and one for the definition that
// depends on it.
TEST_F(GeometryDefinition, APlaneGainsItsNormalBaseAndTip)
{
    int32_t status = -1;
    EXPECT_EQ(result("(Plane (Label 4))", &status),
              "((Plane (Label 4) (Id 50) (GeometryInNativeForm <36 bytes>) (Normal [0 0 2]) (GeometryType SgmPlane)"
              " (GeometryCompanyOfOrigin CORVALA) (Displacement [0 0 2]) (Base [1 2 3]) (Tip [1 2 5])))");
    EXPECT_EQ(result("(Plane) (Plane (Id 51))", &status),
              "((Plane (Error (GeometryInNativeForm 14000351)) (Error (GeometryDefinition 14000351)))"
              " (Plane (Id 51) (Error (GeometryInNativeForm 13000220)) (Error (GeometryDefinition 13000220))))");
}

TEST_F(GeometryDefinition, OperatorListsAreEvaluatedOnTheWay)
{
    int32_t status = -1;
    EXPECT_EQ(result("", &status), "()");
    EXPECT_EQ(status, 0);
    // The items before a bad one stay in the result.
    EXPECT_EQ(result("(PointImmediate 1 2 3) (Grid (Id 2))", &status), "((Point (GeometryDefinition [1 2 3])))");
    EXPECT_EQ(status, 14000019);
    // A bare word is not an item, so the call fails and the result stays empty.
    EXPECT_EQ(result("7", &status), "()");
    EXPECT_NE(status, 0);
}

} // namespace
