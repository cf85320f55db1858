#pragma once
// Types shared by the model interfaces that the solver-deck reader implements
// and the import calls.
//
// Positions of the operations: every interface declares its virtual members
// in the order of their positions in its table of virtual operations, and
// fills positions that no member of its own holds with reserved members.
// A position counts a virtual destructor as one operation. On this platform's
// C++ ABI the destructor fills two slots of the table (complete and deleting
// destructor), so the slot of a member behind a virtual destructor is its
// position plus one.

#include <cstdint>

class CMessage;

class IFMUnknown;
class IFMFeaModel;
class IFMMesh;
class IFMItem;
class IFMGeometricItem;
class IFMPoint;
class IFMParametricPoint;
class IFMCoordinateFrame;
class IFMNode;
class IFMMeshOutput;
class IFMNodeOutput;
class IFMElementOutput;
class IFMElement;
class IFMTopology;
class IFMCurveTopology;
class IFMSurfaceTopolgy;
class IFMVolumeTopology;
class IFMElementTopologyItem;
class IFMElementTopologyGroup;
class IFMGroup;
class IFMFeaGroup;
class IFMNodeGroup;
class IFMElementGroup;
class IFMMultiPointConstraint;
class IFMMpcNodalTerm;
class IFMDegreeOfFreedomAndCoefficient;
class IFMWordAndValue;
class IFMMaterial;
class IFMLamPly;
class IFMLamPlySeq;
class IFMProperty;
class IFMPointProperty;
class IFMCurveProperty;
class IFMCurveInterval;
class IFMCurveSection;
class IFMSurfaceProperty;
class IFMSurfaceSection;
class IFMVolumeProperty;
class IFMLoadsAndBoundaryConditions;
class IFMSinglePointConstraintLoad;
class IFMContactLoad;
class IFMLoadCase;
class IFMLoadCaseAndLbcRelation;
class IFMSubCase;
class IFMDynamicSubCase;
class IFMAnalysisJob;
class IFMFieldVariable;
class IFMFieldVariableValueType;
class IFMFieldVariableValue;
class IFMElementVariable;
class IFMNodeVariable;
class IFMContactVariable;
class IFMTabularField;
class IFMSplineCurve;
class IFMNurbSurface;

// The value of a parameter word: a 32-bit integer, a double or a text of at
// most 127 characters and its terminator. Callers provide all 128 bytes.
union UNIONDATATYPE
{
    int32_t ival;
    double dval;
    char text[128];
};
static_assert(sizeof(UNIONDATATYPE) == 128);

// Interface ids of QueryInterface.
enum IFMInterfaceId : int
{
    IFM_ID_MESH = 1,
    IFM_ID_NODE = 2,
    IFM_ID_ITEM = 3,
    IFM_ID_GEOMETRIC_ITEM = 4,
    IFM_ID_POINT = 5,
    IFM_ID_COORDINATE_FRAME = 6,
    IFM_ID_ELEMENT = 7,
    IFM_ID_POINT_PROPERTY = 9,
    IFM_ID_CURVE_PROPERTY = 10,
    IFM_ID_SURFACE_PROPERTY = 11,
    IFM_ID_VOLUME_PROPERTY = 12,
    IFM_ID_SPLINE_CURVE = 13,
    IFM_ID_SPLINE_CURVE_2 = 14,
    IFM_ID_NURB_SURFACE = 15,
    IFM_ID_NURB_SURFACE_2 = 16,
    IFM_ID_NODE_GROUP = 18,
    IFM_ID_ELEMENT_GROUP = 19,
    IFM_ID_LOADS_AND_BOUNDARY_CONDITIONS = 21,
    IFM_ID_SINGLE_POINT_CONSTRAINT_LOAD = 22,
    IFM_ID_CONTACT_LOAD = 23,
};
