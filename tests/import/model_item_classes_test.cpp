/*
 * Checks which base part the model classes hand out for an interface id, and how the import model
 * keeps its names and point counter. Queries go through Ask, which presets the out pointer with a
 * marker so that a part, a null and no write at all can be told apart. The part matters because an
 * object with several bases holds them at different addresses, and a caller who receives a void
 * pointer can't correct a wrong one. Small derived structs stub out members so that their bases
 * can be queried. The tests on values seed each output with junk first, so a getter that writes
 * nothing can't pass by luck.
 */
#include "feak7/model_item_classes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Only compared, never dereferenced, so the address needs no object behind it.
void* const kUntouched = reinterpret_cast<void*>(0x5a5a);

// The return code is 0 for ids the object doesn't answer too, so callers must look at the pointer
// to learn the result.
template <class Object>
void* Ask(Object& object, int id)
{
    void* out = kUntouched;
    EXPECT_EQ(object.QueryInterface(id, &out), 0u);
    return out;
}

// The stubbed members here and in the structs below return 0, and no test looks at those values.
struct Mesh : CFMMesh
{
    int id() override { return 0; }
};

struct Item : CFMItem
{
    unsigned int GetTheClassName(char*) override { return 0; }
};

struct SplineCurve : CFMSplineCurve
{
    unsigned int GetId(int*) override { return 0; }
    unsigned int SetDbId(int) override { return 0; }
    unsigned int GetDbId(int*) override { return 0; }
    unsigned int EvaluateUV(float, double*) override { return 0; }
    unsigned int GetEndPoints(double*, double*) override { return 0; }
    unsigned int Reverse() override { return 0; }
};

struct NurbSurface : CFMNurbSurface
{
    unsigned int GetId(int*) override { return 0; }
    unsigned int SetDbId(int) override { return 0; }
    unsigned int GetDbId(int*) override { return 0; }
};

struct NamedGroup : CFMNodeGroup
{
    // Both tests that use this declare the name array before the group, so the text outlives it.
    explicit NamedGroup(char* name) { m_name = name; }
};

TEST(QueryInterfaceTest, MeshAnswersItselfAndLeavesOtherIdsAlone)
{
    Mesh mesh;
    EXPECT_EQ(Ask(mesh, IFM_ID_MESH), static_cast<IFMMesh*>(&mesh));
    EXPECT_EQ(Ask(mesh, IFM_ID_NODE), kUntouched);
    EXPECT_EQ(Ask(mesh, IFM_ID_ELEMENT), kUntouched);
}

TEST(QueryInterfaceTest, NodeAnswersItsMeshAndNodePartsFromEveryPart)
{
    CFMNode node;
    IFMMesh* mesh = &node;
    IFMNode* nodePart = &node;
    // The casts go through the mesh and node parts separately so that the query enters by each
    // part in turn. Whichever part is asked, the answers must be the same addresses.
    for (IFMUnknown* part : {static_cast<IFMUnknown*>(mesh), static_cast<IFMUnknown*>(nodePart)})
    {
        EXPECT_EQ(Ask(*part, IFM_ID_MESH), mesh);
        EXPECT_EQ(Ask(*part, IFM_ID_NODE), nodePart);
        EXPECT_EQ(Ask(*part, IFM_ID_ELEMENT), kUntouched);
    }
}

TEST(QueryInterfaceTest, ElementAnswersItsPartsAndNullOtherwise)
{
    CFMElement element;
    IFMElement* elementPart = &element;
    EXPECT_EQ(Ask(*elementPart, IFM_ID_MESH), static_cast<IFMMesh*>(&element));
    EXPECT_EQ(Ask(element, IFM_ID_ELEMENT), elementPart);
    // Unlike a mesh or a node, an element writes null for an id it doesn't answer, so a caller's
    // old pointer is cleared.
    EXPECT_EQ(Ask(element, IFM_ID_NODE), nullptr);
    EXPECT_EQ(Ask(element, 99), nullptr);
}

TEST(QueryInterfaceTest, ItemsPointsAndFramesAnswerTheirParts)
{
    Item item;
    EXPECT_EQ(Ask(item, IFM_ID_ITEM), static_cast<IFMItem*>(&item));
    EXPECT_EQ(Ask(item, IFM_ID_GEOMETRIC_ITEM), nullptr);

    CFMCartesianPoint point;
    IFMPoint* pointPart = &point;
    // The point begins with its item part.
    EXPECT_EQ(static_cast<void*>(static_cast<IFMItem*>(&point)), static_cast<void*>(&point));
    for (IFMUnknown* part : {static_cast<IFMUnknown*>(static_cast<IFMItem*>(&point)),
                             static_cast<IFMUnknown*>(pointPart)})
    {
        EXPECT_EQ(Ask(*part, IFM_ID_ITEM), static_cast<IFMItem*>(&point));
        EXPECT_EQ(Ask(*part, IFM_ID_GEOMETRIC_ITEM), static_cast<IFMGeometricItem*>(&point));
        EXPECT_EQ(Ask(*part, IFM_ID_POINT), pointPart);
        EXPECT_EQ(Ask(*part, IFM_ID_COORDINATE_FRAME), nullptr);
    }

    CFMCoordinateFrame frame;
    IFMCoordinateFrame* framePart = &frame;
    EXPECT_EQ(Ask(*framePart, IFM_ID_ITEM), static_cast<IFMItem*>(&frame));
    EXPECT_EQ(Ask(frame, IFM_ID_GEOMETRIC_ITEM), static_cast<IFMGeometricItem*>(&frame));
    EXPECT_EQ(Ask(frame, IFM_ID_COORDINATE_FRAME), framePart);
    EXPECT_EQ(Ask(frame, IFM_ID_POINT), nullptr);

    IFMItem* itself = nullptr;
    // Called through the frame part but answers with the item part, so the pointer has to be
    // converted, not just passed back.
    EXPECT_EQ(framePart->GetClassPointer(&itself), 0u);
    EXPECT_EQ(itself, static_cast<IFMItem*>(&frame));
}

TEST(QueryInterfaceTest, CurvesAndSurfacesAnswerBothOfTheirIds)
{
    SplineCurve curve;
    EXPECT_EQ(Ask(curve, IFM_ID_SPLINE_CURVE), static_cast<IFMSplineCurve*>(&curve));
    // Two ids lead to one and the same part; the surface below follows the same rule with its own
    // pair.
    EXPECT_EQ(Ask(curve, IFM_ID_SPLINE_CURVE_2), static_cast<IFMSplineCurve*>(&curve));
    EXPECT_EQ(Ask(curve, IFM_ID_NURB_SURFACE), nullptr);

    NurbSurface surface;
    EXPECT_EQ(Ask(surface, IFM_ID_NURB_SURFACE), static_cast<IFMNurbSurface*>(&surface));
    EXPECT_EQ(Ask(surface, IFM_ID_NURB_SURFACE_2), static_cast<IFMNurbSurface*>(&surface));
    EXPECT_EQ(Ask(surface, IFM_ID_SPLINE_CURVE), nullptr);
}

TEST(QueryInterfaceTest, GroupsAnswerThemselvesAndTheirMemberParts)
{
    CFMGroup group;
    EXPECT_EQ(Ask(group, IFM_ID_MESH), static_cast<IFMGroup*>(&group));
    // A plain group answers the node-group id with its group part, and leaves the element-group id
    // untouched instead of writing null.
    EXPECT_EQ(Ask(group, IFM_ID_NODE_GROUP), static_cast<IFMGroup*>(&group));
    EXPECT_EQ(Ask(group, IFM_ID_ELEMENT_GROUP), kUntouched);

    // The import calls node-group operations on the id 18 answer, so a
    // node group answers with that part.
    char name[] = "g";
    NamedGroup nodes(name);
    EXPECT_EQ(Ask(nodes, IFM_ID_NODE_GROUP), static_cast<IFMNodeGroup*>(&nodes));
    EXPECT_EQ(Ask(nodes, IFM_ID_MESH), static_cast<IFMGroup*>(&nodes));

    CFMElementGroup elements;
    EXPECT_EQ(Ask(elements, IFM_ID_ELEMENT_GROUP), static_cast<IFMElementGroup*>(&elements));
    EXPECT_EQ(Ask(elements, IFM_ID_MESH), static_cast<IFMGroup*>(&elements));
}

TEST(QueryInterfaceTest, NullOutPointerIsIgnored)
{
    CFMElement element;
    EXPECT_EQ(element.QueryInterface(IFM_ID_MESH, nullptr), 0u);
    CFMCoordinateFrame frame;
    EXPECT_EQ(frame.QueryInterface(IFM_ID_ITEM, nullptr), 0u);
}

TEST(GroupTest, GetNameCopiesTheNameText)
{
    char name[] = "Left_Flange";
    NamedGroup group(name);
    char buffer[128] = "old";
    IFMGroup* asInterface = &group;
    EXPECT_EQ(asInterface->GetName(buffer), 0u);
    EXPECT_STREQ(buffer, "Left_Flange");

    CFMGroup unnamed;
    // The buffer still holds the previous name, so a group without a name has to write an empty
    // string rather than return early.
    EXPECT_EQ(unnamed.GetName(buffer), 0u);
    EXPECT_STREQ(buffer, "");
}

TEST(DegreeOfFreedomTest, FieldIdsAreKeptAndStartAtZero)
{
    CFMDegreeOfFreedomAndCoefficient dof;
    int dynamicId = -1, spatialId = -1;
    // The setters and getters both take pointers; the -1 seeds show that the zeros were written.
    dof.GetDynamicFieldId(&dynamicId);
    dof.GetSpatialFieldId(&spatialId);
    EXPECT_EQ(dynamicId, 0);
    EXPECT_EQ(spatialId, 0);

    int seven = 7, nine = 9;
    dof.SetDynamicFieldId(&seven);
    dof.SetSpatialFieldId(&nine);
    dof.GetDynamicFieldId(&dynamicId);
    dof.GetSpatialFieldId(&spatialId);
    EXPECT_EQ(dynamicId, 7);
    EXPECT_EQ(spatialId, 9);
}

TEST(FeaModelTest, NewModelHasNoPointsAndEmptyNames)
{
    CFMFeaModel model;
    int points = -1;
    char name[256] = "junk";
    char fileName[256] = "junk";
    EXPECT_EQ(model.GetNumPoints(&points), 0u);
    EXPECT_EQ(model.GetName(name), 0u);
    EXPECT_EQ(model.GetFileName(fileName), 0u);
    EXPECT_EQ(points, 0);
    EXPECT_STREQ(name, "");
    EXPECT_STREQ(fileName, "");
}

TEST(FeaModelTest, NamesKeepAtMost255Characters)
{
    CFMFeaModel model;
    std::string longName(300, 'n');
    // Index 254 is the 255th and last character kept. A cut one short would lose the 'e', and a
    // cut one late would add an 'n', so either error shows.
    longName[254] = 'e';
    EXPECT_EQ(model.SetName(longName.data()), 0u);
    EXPECT_EQ(model.SetFileName(longName.data()), 0u);
    char name[300];
    char fileName[300];
    // With no zero byte in the buffer beforehand, the string ends at 255 only if GetName writes
    // the terminator.
    std::memset(name, 'z', sizeof name);
    model.GetName(name);
    model.GetFileName(fileName);
    EXPECT_EQ(std::string(name), longName.substr(0, 255));
    EXPECT_EQ(std::string(fileName), longName.substr(0, 255));

    // A shorter name after a long one must end at its own length, with no tail of the old text.
    char shortName[] = "bracket.db";
    model.SetName(shortName);
    model.GetName(name);
    EXPECT_STREQ(name, "bracket.db");
}

TEST(FeaModelTest, PointCounterIsKept)
{
    CFMFeaModel model;
    int count = 17;
    model.SetNumPoints(&count);
    // Clearing the variable proves that 17 comes back from the model and not from the caller's own
    // copy.
    count = 0;
    model.GetNumPoints(&count);
    EXPECT_EQ(count, 17);
}

TEST(FeaModelTest, EnumAndCountMembersWriteNothing)
{
    CFMFeaModel model;
    constexpr int kSentinel = -12345;
    int count = kSentinel;
    // These members have one signature, so a single loop can call them through the interface.
    // GetNumPoints is left out because it does write its result.
    for (auto get : {&IFMFeaModel::GetNumCoordniateFrames, &IFMFeaModel::GetNumNodes,
                     &IFMFeaModel::GetNumElements, &IFMFeaModel::GetNumMaterials,
                     &IFMFeaModel::GetNumProperties, &IFMFeaModel::GetNumLoadsAndBoundaryConditions,
                     &IFMFeaModel::GetNumLoadcases, &IFMFeaModel::GetNumJobs,
                     &IFMFeaModel::GetNumSubcases, &IFMFeaModel::GetNumGroups,
                     &IFMFeaModel::GetNumSplines, &IFMFeaModel::GetNumNurbSurfaces,
                     &IFMFeaModel::GetNumTabularFields, &IFMFeaModel::GetNumCompositeMats,
                     &IFMFeaModel::GetNumMPCs, &IFMFeaModel::getTranslatorOption,
                     &IFMFeaModel::GetNumLoadsets, &IFMFeaModel::GetLoadCaseType})
    {
        EXPECT_EQ((model.*get)(&count), 0u);
        EXPECT_EQ(count, kSentinel);
    }

    // The enumerators must leave the marker in place as well, so a caller can't take a changed
    // pointer as a sign of items.
    IFMNode* node = reinterpret_cast<IFMNode*>(kUntouched);
    EXPECT_EQ(model.EnumNodes(&node), 0u);
    EXPECT_EQ(node, kUntouched);
    IFMGroup* group = reinterpret_cast<IFMGroup*>(kUntouched);
    EXPECT_EQ(model.EnumGroups(&group), 0u);
    EXPECT_EQ(group, kUntouched);

    char type[80] = "STRUCTURAL";
    EXPECT_EQ(model.getAnalType(type), 0u);
    EXPECT_STREQ(type, "STRUCTURAL");
}

} // namespace
