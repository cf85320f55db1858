// The positions of the interface operations are the contract with readers
// compiled elsewhere: each member must sit in its fixed slot.
#include "feak7/model_item_classes.h"
#include "import/table_slots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using f7test::SlotOf;
using f7test::SlotOfPosition;

// One row of the contract: where a member should be and where the compiler put it. Positions count
// a virtual destructor as one entry, but it fills two adjacent table slots, so members after it
// sit one slot further on. With the destructor at 0, position 3 is slot 4; with none before it,
// position 3 is slot 3.
struct PositionCase
{
    // Used only to name the row when a check fails.
    std::string member;
    // The slot measured from the class as compiled. A negative value means the member is not
    // virtual.
    std::ptrdiff_t slot;
    // Counts from 0 in the contract's numbering, not in raw slots.
    int position;
    int destructorPosition; // -1: the interface has no virtual destructor
};

// Builds a row from the names alone, so the text and the measured member can't drift apart. It
// can't be used for an overloaded member, because taking its address is ambiguous; the two
// GetMaterial rows therefore cast to an exact signature first.
#define AT(cls, member, position, destructor) \
    PositionCase{#cls "::" #member, SlotOf(&cls::member), position, destructor}

// The numbers are written by hand and must not be changed to suit a reordered class: a mismatch
// means that the class has moved away from its readers. Adding, removing or reordering a virtual
// member shifts the members after it, so new ones belong at the end of a table.
std::vector<PositionCase> FixedPositions()
{
    using LaminateOf = unsigned int (IFMElement::*)(IFMLamPlySeq**);
    using MaterialOf = unsigned int (IFMElement::*)(IFMMaterial**);
    // Not every position has a row, yet a shift inside a gap still shows at the next member listed
    // after it. The destructor column belongs to the class named in the row: IFMSubCase has none,
    // so its GetId is slot 1, while CFMSubCase adds one at 16, which puts its id, position 17, in
    // slot 18.
    return {
        AT(IFMFeaModel, EnumCoordinateFrames, 3, 0),
        AT(IFMFeaModel, EnumNodes, 4, 0),
        AT(IFMFeaModel, EnumElements, 5, 0),
        AT(IFMFeaModel, EnumMaterials, 6, 0),
        AT(IFMFeaModel, EnumTabularFields, 7, 0),
        AT(IFMFeaModel, EnumProperties, 8, 0),
        AT(IFMFeaModel, LoadsAndBoundaryCondtions, 9, 0),
        AT(IFMFeaModel, Loadcases, 10, 0),
        AT(IFMFeaModel, EnumJobs, 11, 0),
        AT(IFMFeaModel, EnumSubcases, 12, 0),
        AT(IFMFeaModel, WriteToFeaModel, 23, 0),
        AT(IFMFeaModel, ReadFromFeaModel, 24, 0),
        AT(IFMFeaModel, GetNumCoordniateFrames, 25, 0),
        AT(IFMFeaModel, GetNumNodes, 27, 0),
        AT(IFMFeaModel, GetNumPoints, 31, 0),
        AT(IFMFeaModel, SetNumPoints, 32, 0),
        AT(IFMFeaModel, GetNumElements, 33, 0),
        AT(IFMFeaModel, GetNumMaterials, 35, 0),
        AT(IFMFeaModel, GetNumProperties, 37, 0),
        AT(IFMFeaModel, GetNumLoadsAndBoundaryConditions, 39, 0),
        AT(IFMFeaModel, GetNumLoadcases, 41, 0),
        AT(IFMFeaModel, GetNumJobs, 43, 0),
        AT(IFMFeaModel, GetNumSubcases, 45, 0),
        AT(IFMFeaModel, EnumGroups, 47, 0),
        AT(IFMFeaModel, GetNumGroups, 49, 0),
        AT(IFMFeaModel, EnumSplineCurves, 53, 0),
        AT(IFMFeaModel, GetNumSplines, 54, 0),
        AT(IFMFeaModel, EnumNurbSurfaces, 56, 0),
        AT(IFMFeaModel, GetNumNurbSurfaces, 58, 0),
        AT(IFMFeaModel, GetNumTabularFields, 59, 0),
        AT(IFMFeaModel, GetName, 61, 0),
        AT(IFMFeaModel, SetName, 62, 0),
        AT(IFMFeaModel, GetFileName, 63, 0),
        AT(IFMFeaModel, SetFileName, 64, 0),
        AT(IFMFeaModel, getAnalType, 65, 0),
        AT(IFMFeaModel, GetNumCompositeMats, 68, 0),
        AT(IFMFeaModel, EnumCompositeMats, 69, 0),
        AT(IFMFeaModel, EnumMPCs, 71, 0),
        AT(IFMFeaModel, GetNumMPCs, 74, 0),
        AT(IFMFeaModel, getTranslatorOption, 75, 0),

        AT(IFMMesh, QueryInterface, 1, 0),
        AT(IFMMesh, GetId, 2, 0),
        AT(IFMMesh, EnumItems, 3, 0),
        AT(IFMMesh, GetNumItems, 6, 0),
        AT(IFMItem, QueryInterface, 1, 0),
        AT(IFMItem, GetId, 3, 0),
        AT(IFMItem, GetTheClassName, 6, 0),
        AT(IFMGeometricItem, QueryInterface, 1, 0),
        AT(IFMPoint, GetPoint, 2, 0),
        AT(IFMCoordinateFrame, QueryInterface, 1, 0),
        AT(IFMCoordinateFrame, GetOrigin, 2, 0),
        AT(IFMCoordinateFrame, GetTransformationMatix, 3, 0),
        AT(IFMCoordinateFrame, GetType, 4, 0),

        AT(IFMElement, QueryInterface, 1, 0),
        AT(IFMElement, EnumNodes, 2, 0),
        PositionCase{"IFMElement::GetMaterial(IFMLamPlySeq**)",
                     SlotOf(static_cast<LaminateOf>(&IFMElement::GetMaterial)), 4, 0},
        PositionCase{"IFMElement::GetMaterial(IFMMaterial**)",
                     SlotOf(static_cast<MaterialOf>(&IFMElement::GetMaterial)), 5, 0},
        AT(IFMElement, GetProperty, 6, 0),
        AT(IFMElement, GetTopology, 7, 0),
        AT(IFMElement, GetNumNodes, 13, 0),
        AT(IFMTopology, GetShape, 1, 0),

        AT(IFMGroup, GetName, 1, 0),
        AT(IFMGroup, GetId, 2, 0),
        AT(IFMGroup, GetTheClassName, 5, 0),
        AT(IFMGroup, QueryInterface, 6, 0),
        AT(IFMNodeGroup, EnumNodes, 4, 0),
        AT(IFMNodeGroup, GetNumNodes, 6, 0),
        AT(IFMElementGroup, EnumElements, 1, 0),
        AT(IFMElementGroup, GetNumElements, 3, 0),

        AT(IFMMultiPointConstraint, GetMPCId, 0, -1),
        AT(IFMMultiPointConstraint, GetCoefficient, 3, -1),
        AT(IFMMultiPointConstraint, GetMpcTypeId, 7, -1),
        AT(IFMMultiPointConstraint, GetDepNode, 8, -1),
        AT(IFMMultiPointConstraint, GetIndNode, 10, -1),
        AT(IFMMultiPointConstraint, GetNumDepNode, 13, -1),
        AT(IFMMultiPointConstraint, GetNumIndNode, 15, -1),
        AT(IFMMultiPointConstraint, GetDepDofs, 16, -1),
        AT(IFMMultiPointConstraint, GetIndDofs, 18, -1),
        AT(IFMMultiPointConstraint, GetNumDepDofs, 21, -1),
        AT(IFMMultiPointConstraint, GetNumIndDofs, 23, -1),

        AT(IFMLoadCase, GetName, 1, 0),
        AT(IFMLoadCase, EnumLoadsAndBoundaryConditions, 3, 0),
        AT(IFMLoadCase, GetNumLoadsAndBoundaryConditions, 7, 0),
        AT(IFMLoadCase, GetLoadCaseType, 9, 0),
        AT(IFMSubCase, GetName, 0, -1),
        AT(IFMSubCase, GetId, 1, -1),
        AT(IFMSubCase, EnumSubCaseParameters, 4, -1),
        AT(IFMSubCase, SetId, 6, -1),
        AT(IFMSubCase, GetNumSubcaseParameters, 12, -1),
        AT(IFMAnalysisJob, GetName, 1, 0),
        AT(IFMAnalysisJob, GetId, 2, 0),
        AT(IFMAnalysisJob, EnumJobParameters, 4, 0),
        AT(IFMAnalysisJob, GetNumJobsParameters, 9, 0),
        AT(IFMAnalysisJob, GetAnalysisName, 14, 0),
        AT(IFMWordAndValue, GetWordId, 0, -1),
        AT(IFMWordAndValue, GetName, 1, -1),
        AT(IFMWordAndValue, GetWordType, 2, -1),
        AT(IFMWordAndValue, GetValue, 3, -1),

        AT(IFMMaterial, GetId, 0, -1),
        AT(IFMMaterial, EnumMaterialProperty, 1, -1),
        AT(IFMMaterial, GetName, 2, -1),
        AT(IFMMaterial, GetNumWords, 6, -1),
        AT(IFMLamPlySeq, EnumPlies, 2, 0),
        AT(IFMLamPlySeq, GetName, 4, 0),
        AT(IFMLamPlySeq, GetNumPlies, 6, 0),
        AT(IFMLamPlySeq, GetId, 8, 0),
        AT(IFMLamPlySeq, GetOffSet, 10, 0),
        AT(IFMLamPly, GetMatId, 3, 0),
        AT(IFMLamPly, GetOrientation, 5, 0),
        AT(IFMLamPly, GetThickness, 7, 0),
        AT(IFMLamPly, GetLayerName, 8, 0),

        AT(IFMProperty, QueryInterface, 1, 0),
        AT(IFMProperty, GetId, 2, 0),
        AT(IFMProperty, GetName, 3, 0),
        AT(IFMPointProperty, EnumPointProperty, 0, -1),
        AT(IFMPointProperty, GetNumWords, 2, -1),
        AT(IFMCurveProperty, EnumCurveInterval, 1, 0),
        AT(IFMCurveProperty, GetName, 9, 0),
        AT(IFMCurveProperty, GetCurveId, 11, 0),
        AT(IFMCurveInterval, EnumCurveSections, 3, 0),
        AT(IFMCurveSection, EnumCurveSectionProperty, 1, 0),
        AT(IFMCurveSection, GetNumWords, 3, 0),
        AT(IFMSurfaceProperty, GetSurfaceSections, 0, -1),
        AT(IFMSurfaceProperty, GetName, 2, -1),
        AT(IFMSurfaceProperty, GetSurfaceId, 4, -1),
        AT(IFMSurfaceSection, EnumSurfaceSectionProperty, 0, -1),
        AT(IFMSurfaceSection, GetNumWords, 2, -1),
        AT(IFMVolumeProperty, EnumVolumeProperty, 0, -1),
        AT(IFMVolumeProperty, GetNumWords, 2, -1),

        AT(IFMLoadsAndBoundaryConditions, QueryInterface, 1, 0),
        AT(IFMLoadsAndBoundaryConditions, GetName, 2, 0),
        AT(IFMLoadsAndBoundaryConditions, GetId, 3, 0),
        AT(IFMLoadsAndBoundaryConditions, GetTypeName, 4, 0),
        AT(IFMLoadsAndBoundaryConditions, SetId, 6, 0),
        AT(IFMNodeOutput, QueryInterface, 1, 0),
        AT(IFMNodeOutput, GetTheClassName, 2, 0),
        AT(IFMElementOutput, QueryInterface, 1, 0),
        AT(IFMElementOutput, GetTheClassName, 2, 0),
        AT(IFMDegreeOfFreedomAndCoefficient, GetDegreeOfFreedom, 1, 0),
        AT(IFMDegreeOfFreedomAndCoefficient, GetCoefficient, 3, 0),
        AT(IFMSinglePointConstraintLoad, GetNodeOutput, 0, -1),
        AT(IFMSinglePointConstraintLoad, GetElementOutput, 1, -1),
        AT(IFMSinglePointConstraintLoad, EnumDegreeOfFreedomAndValue, 2, -1),
        AT(IFMSinglePointConstraintLoad, GetNumDofsAndValues, 13, -1),
        AT(IFMSinglePointConstraintLoad, QueryLbc, 22, -1),
        AT(IFMSinglePointConstraintLoad, GetVariableDynamicFieldId, 23, -1),
        AT(IFMSinglePointConstraintLoad, GetNumComponents, 24, -1),
        AT(IFMSinglePointConstraintLoad, GetComponents, 25, -1),
        AT(IFMSinglePointConstraintLoad, GetLbcCategory, 26, -1),
        AT(IFMSinglePointConstraintLoad, GetValueComponent, 27, -1),
        AT(IFMSinglePointConstraintLoad, GetLoadOption, 28, -1),
        AT(IFMSinglePointConstraintLoad, GetApplicationKind, 29, -1),
        AT(IFMSinglePointConstraintLoad, GetFaceNumber, 30, -1),
        AT(IFMSinglePointConstraintLoad, GetShellSide, 31, -1),
        AT(IFMSinglePointConstraintLoad, GetTargetDimension, 32, -1),
        AT(IFMSinglePointConstraintLoad, GetRotationAxis, 33, -1),

        AT(IFMContactLoad, QueryLbc, 0, -1),
        AT(IFMContactLoad, GetBodyKind, 1, -1),
        AT(IFMContactLoad, GetBodyRigidity, 2, -1),
        AT(IFMContactLoad, GetGeometryModelId, 3, -1),
        AT(IFMContactLoad, GetRealItem4, 4, -1),
        AT(IFMContactLoad, GetRealItem5, 5, -1),
        AT(IFMContactLoad, GetMotionControl, 6, -1),
        AT(IFMContactLoad, GetReferencePoint, 7, -1),
        AT(IFMContactLoad, GetElementOutput, 8, -1),
        AT(IFMContactLoad, GetDimension, 9, -1),
        AT(IFMContactLoad, GetRigidBodyForm, 10, -1),
        AT(IFMContactLoad, GetVectorX, 11, -1),
        AT(IFMContactLoad, GetVectorZ, 13, -1),
        AT(IFMContactLoad, GetNodeId, 14, -1),
        AT(IFMContactLoad, GetRealItem15, 15, -1),
        AT(IFMContactLoad, GetRealItem23, 23, -1),
        AT(IFMContactLoad, GetIntegerItem24, 24, -1),
        AT(IFMContactLoad, GetIntegerItem26, 26, -1),
        AT(IFMContactLoad, GetAnalyticFlag, 27, -1),
        AT(IFMContactLoad, GetFlag28, 28, -1),
        AT(IFMContactLoad, GetFlag30, 30, -1),
        AT(IFMContactLoad, GetRealItem31, 31, -1),
        AT(IFMContactLoad, GetText32, 32, -1),
        AT(IFMContactLoad, GetText34, 34, -1),
        AT(IFMContactLoad, GetRealItem35, 35, -1),
        AT(IFMContactLoad, GetFieldIds, 36, -1),

        AT(IFMTabularField, GetDependentsAtPosition, 1, 0),
        AT(IFMTabularField, GetIndependentsAtPosition, 2, 0),
        AT(IFMTabularField, GetId, 3, 0),
        AT(IFMTabularField, GetName, 4, 0),
        AT(IFMTabularField, GetType, 5, 0),
        AT(IFMTabularField, GetActiveIndependentVariable, 6, 0),
        AT(IFMTabularField, GetNumEntries, 7, 0),

        AT(IFMSplineCurve, GetNumPoints, 3, 0),
        AT(IFMSplineCurve, GetSplinePoints, 4, 0),
        AT(IFMSplineCurve, GetOrder, 6, 0),
        AT(IFMSplineCurve, GetWeights, 8, 0),
        AT(IFMSplineCurve, GetKnots, 10, 0),
        AT(IFMSplineCurve, GetId, 14, 0),
        AT(IFMSplineCurve, SetDbId, 15, 0),
        AT(IFMSplineCurve, GetDbId, 16, 0),
        AT(IFMSplineCurve, EvaluateUV, 18, 0),
        AT(IFMSplineCurve, GetEndPoints, 19, 0),
        AT(IFMSplineCurve, Reverse, 20, 0),
        AT(IFMNurbSurface, GetNumUPoints, 3, 0),
        AT(IFMNurbSurface, GetNumVPoints, 5, 0),
        AT(IFMNurbSurface, GetControlPoint, 7, 0),
        AT(IFMNurbSurface, GetUOrder, 9, 0),
        AT(IFMNurbSurface, GetVOrder, 11, 0),
        AT(IFMNurbSurface, GetWeights, 13, 0),
        AT(IFMNurbSurface, GetUKnots, 15, 0),
        AT(IFMNurbSurface, GetVKnots, 17, 0),
        AT(IFMNurbSurface, GetNumTrimCurves, 19, 0),
        AT(IFMNurbSurface, GetId, 21, 0),
        AT(IFMNurbSurface, SetDbId, 22, 0),
        AT(IFMNurbSurface, GetDbId, 23, 0),
        AT(IFMNurbSurface, EnumTrimCurves, 25, 0),

        AT(IFMMeshOutput, GetTheClassName, 0, -1),
        AT(IFMFieldVariableValue, GetTheClassName, 1, 0),
        AT(IFMElementVariable, GetTheClassName, 7, 0),
        AT(IFMElementVariable, Export, 8, 0),
        AT(IFMNodeVariable, Export, 7, -1),
        AT(IFMContactVariable, GetTheClassName, 0, -1),
        AT(IFMContactVariable, Export, 1, -1),

        // Members that the implementation classes add behind the interface.
        AT(CFMProperty, id, 6, 0),
        AT(CFMLoadCase, GetTheClassName, 10, 0),
        AT(CFMLoadCase, id, 11, 0),
        AT(CFMSubCase, id, 17, 16),
        AT(CFMAnalysisJob, id, 16, 0),
        AT(IFMMesh, id, 8, 0),

        // The last members, which fix the sizes of the tables.
        AT(IFMNode, GetTheClassName, 4, 0),
        AT(IFMElement, SetTopology, 15, 0),
        AT(IFMProperty, SetName, 5, 0),
        AT(IFMLamPly, SetLayerName, 9, 0),
        AT(IFMLamPlySeq, SetOffSet, 11, 0),
        AT(IFMSubCase, SetNumSubcaseParameters, 15, -1),
        AT(IFMAnalysisJob, SetAnalysisName, 15, 0),
        AT(IFMFeaModel, SetNumMPCs, 76, 0),
        AT(CFMNode, ReservedPosition9, 9, 0),
        AT(CFMElement, ReservedPosition9, 9, 0),
        AT(CFMAnalysisJob, ReservedPosition20, 20, 0),
    };
}

#undef AT

// Compares compiled slots with the contract without creating an object or calling a member, so a
// wrong layout is reported by name instead of crashing in a call.
TEST(ModelPositionsTest, EveryFixedMemberSitsInItsSlot)
{
    for (const PositionCase& c : FixedPositions())
    {
        // The loop reports every failure from the same source lines, so the trace is what tells
        // which member is out of place.
        SCOPED_TRACE(c.member);
        // A member that is not virtual has no slot to compare, so the test stops here. A wrong
        // slot below is only an EXPECT, which lets one run list all the members that a shift has
        // moved.
        ASSERT_GE(c.slot, 0) << "not virtual";
        EXPECT_EQ(c.slot, SlotOfPosition(c.position, c.destructorPosition));
    }
}

// Destructors at fixed positions: calling the deleting destructor in the
// position's second slot must run the object's destructor.
template <class Base>
struct DestructorProbe : Base
{
    // Must be set before the probe is destroyed, because the destructor writes through it without
    // a check. It points to the caller's local flag, since the probe's own memory is gone by the
    // time the result is read.
    bool* destroyed = nullptr;
    // The override makes this compile only for a base whose destructor is virtual.
    ~DestructorProbe() override { *destroyed = true; }
};

// Reports whether the slot after the given position destroys the object. The position is used as a
// raw slot, which holds because no other destructor comes before it in the table.
template <class Base>
bool DeletingDestructorRanAt(int position)
{
    bool destroyed = false;
    // Has to come from new, because the deleting destructor also frees the memory. The slot call
    // below is what releases it, so nothing may delete or touch the probe afterwards.
    auto* probe = new DestructorProbe<Base>;
    probe->destroyed = &destroyed;
    // The conversion to Base picks the part whose table is under test.
    Base* object = probe;
    // Of a destructor's two slots, the first destroys without freeing and the second destroys and
    // frees. For CFMSubCase at position 16 this calls slot 17. With a wrong position another
    // member would be called without its arguments, so a layout error here may crash rather than
    // fail the check.
    f7test::CallSlot(object, position + 1);
    return destroyed;
}

// CFMFeaModel has its destructor at the front. The other classes here have theirs behind the
// interface's members, so the slots of those members equal their positions; that is why the
// interface rows in the table above carry -1.
TEST(ModelPositionsTest, DestructorsSitAtTheirPositions)
{
    EXPECT_TRUE(DeletingDestructorRanAt<CFMFeaModel>(0));
    EXPECT_TRUE(DeletingDestructorRanAt<CFMNodeVariable>(8));
    EXPECT_TRUE(DeletingDestructorRanAt<CFMSubCase>(16));
    EXPECT_TRUE(DeletingDestructorRanAt<CFMMultiPointConstraint>(25));
    EXPECT_TRUE(DeletingDestructorRanAt<CFMWordAndValue>(9));
    EXPECT_TRUE(DeletingDestructorRanAt<CFMMaterial>(9));
}

// A caller may hold only the node part, whose address is not the start of the object. Its table
// entry has to lead back to the whole object before destroying it, or the memory would be freed at
// the wrong address.
TEST(ModelPositionsTest, DeletingThroughASecondaryPartDestroysTheWholeObject)
{
    bool destroyed = false;
    auto* probe = new DestructorProbe<CFMNode>;
    probe->destroyed = &destroyed;
    IFMNode* nodePart = probe;
    // If both parts shared one address, the delete below would prove nothing about this
    // adjustment. It is checked first because the pointers are no longer valid after the delete.
    ASSERT_NE(static_cast<void*>(nodePart), static_cast<void*>(probe));
    delete nodePart;
    EXPECT_TRUE(destroyed);
}

// Calls the model as a separately compiled reader does, by slot number and with the object as an
// explicit first argument. This covers the calling convention as well as the layout, and relies on
// a member function taking its object the way a plain function takes a first pointer.
TEST(ModelPositionsTest, SystemModelAnswersThroughItsTable)
{
    CFMFeaModel model;
    char name[] = "deck_model.db";
    int points = 41;

    // SetName (62), SetNumPoints (32), then the getters 61 and 31.
    using SetText = unsigned int (*)(void*, char*);
    using GetCount = unsigned int (*)(void*, int*);
    // The table pointer is the first word of the object, so the object's address is read as a
    // pointer to the table.
    void** table = *reinterpret_cast<void***>(&model);
    // Position 62 lies behind the destructor at 0, so this calls slot 63. The function type must
    // match the member's real parameters, since the casts switch off the compiler's checks.
    reinterpret_cast<SetText>(table[SlotOfPosition(62, 0)])(&model, name);
    reinterpret_cast<GetCount>(table[SlotOfPosition(32, 0)])(&model, &points);

    // The seeds differ from the stored values, so both getters have to write for the checks to
    // pass.
    char read[256] = "x";
    int readPoints = -1;
    reinterpret_cast<SetText>(table[SlotOfPosition(61, 0)])(&model, read);
    reinterpret_cast<GetCount>(table[SlotOfPosition(31, 0)])(&model, &readPoints);
    EXPECT_STREQ(read, "deck_model.db");
    EXPECT_EQ(readPoints, 41);
}

// An element's IFMElement part has its own table with its own numbering, and readers that hold
// only this part call through it.
TEST(ModelPositionsTest, SecondaryPartOfAnElementAnswersThroughItsOwnTable)
{
    CFMElement element;
    void* part = nullptr;
    element.QueryInterface(IFM_ID_ELEMENT, &part);
    // Needs to be an ASSERT: the table is read through this pointer next, and a null or a
    // different part would lead to the wrong memory.
    ASSERT_EQ(part, static_cast<IFMElement*>(&element));

    // QueryInterface is position 1 of IFMElement's table.
    using Query = unsigned int (*)(void*, int, void**);
    void** table = *static_cast<void***>(part);
    void* mesh = nullptr;
    // Position 1 behind the destructor is slot 2. The part itself is passed as the object, not the
    // element's address, because the entries of this table expect the address of the part. The
    // answer must still be the mesh part of the whole element.
    reinterpret_cast<Query>(table[SlotOfPosition(1, 0)])(part, IFM_ID_MESH, &mesh);
    EXPECT_EQ(mesh, static_cast<IFMMesh*>(&element));
}

} // namespace
