/*
 * Defines the methods of the model item classes, most of which only hand on the result of
 * CfmSharedNoOp. The working ones are chiefly the QueryInterface methods: a caller passes an
 * interface id and a place for a pointer, and Answer stores the matching part of the object there.
 * Points, frames, node groups and element groups test their own id first and forward the rest to
 * their base. These lookups return 0 whether or not the id matched, so the outcome shows only in
 * the pointer. Beyond them, a group copies out its name, a frame gives its item part, and
 * CFMDegreeOfFreedomAndCoefficient stores two field ids.
 */
#include "feak7/model_item_classes.h"

#include "import/shared_no_op.h"

#include <cstring>

// The parameters have no names, so no argument is read or written: after a generated getter the
// caller's variable holds what it held before. With int n = 5, GetNumItems(&n) leaves n at 5. The
// shared function receives neither the object nor the arguments, so its result cannot depend on
// them. The variadic part lets a parameter list with commas, such as int, void**, pass as one
// list.
#define F7_NO_OP(cls, member, ...) \
    unsigned int cls::member(__VA_ARGS__) { return CfmSharedNoOp(); }

namespace {

// Stores the part for the caller, or nothing when out is null. A part must be cast to its
// interface before it gets here: with several bases each may lie at its own offset in the object,
// and from a void* the receiver can only cast back to the very type the pointer was made from. No
// reference is counted, so the pointer is good only as long as the object lives.
void Answer(void** out, void* part)
{
    if (out)
        *out = part;
}

} // namespace

// Meshes, nodes and elements.

CFMMesh::CFMMesh() = default;
// A default written outside the class counts as user-provided. For the constructor this means that
// new CFMMesh() does not zero the members first, so a plain field added to the class needs its own
// initializer. The same holds for the other classes whose constructors are defaulted in this way.
CFMMesh::~CFMMesh() = default;

// Only IFM_ID_MESH is answered. For another id *out stays as the caller left it while the return
// is still 0, so a caller has to set its pointer to null beforehand and then test the pointer, not
// the return.
unsigned int CFMMesh::QueryInterface(int id, void** out)
{
    if (id == IFM_ID_MESH)
        Answer(out, static_cast<IFMMesh*>(this));
    return 0;
}

// Values make no round trip through these: after SetId with a pointer to 12, GetId still leaves
// the caller's int alone.
F7_NO_OP(CFMMesh, GetId, int*)
F7_NO_OP(CFMMesh, EnumItems, IFMItem**)
F7_NO_OP(CFMMesh, SetEnumItems, IFMItem**)
F7_NO_OP(CFMMesh, SetId, int*)
F7_NO_OP(CFMMesh, GetNumItems, int*)
F7_NO_OP(CFMMesh, SetNumItems, int*)

CFMMeshOutput::CFMMeshOutput() = default;
CFMMeshOutput::~CFMMeshOutput() = default;
// The buffer is not touched, not even with a terminator, so a caller that reads it afterwards must
// have put a string in it before.
F7_NO_OP(CFMMeshOutput, GetTheClassName, char*)

CFMNodeOutput::CFMNodeOutput() = default;
CFMNodeOutput::~CFMNodeOutput() = default;
F7_NO_OP(CFMNodeOutput, GetTheClassName, char*)

CFMElementOutput::CFMElementOutput() = default;
CFMElementOutput::~CFMElementOutput() = default;
F7_NO_OP(CFMElementOutput, GetTheClassName, char*)

CFMNode::CFMNode() = default;
CFMNode::~CFMNode() = default;

// Answers the mesh part or the node part, and leaves *out alone for other ids, as CFMMesh does.
// The two parts are different types, so a receiver that asked with IFM_ID_MESH must treat the
// pointer as IFMMesh* and not as IFMNode*.
unsigned int CFMNode::QueryInterface(int id, void** out)
{
    if (id == IFM_ID_MESH)
        Answer(out, static_cast<IFMMesh*>(this));
    else if (id == IFM_ID_NODE)
        Answer(out, static_cast<IFMNode*>(this));
    return 0;
}

// Written out because F7_NO_OP can only make methods that return unsigned int. The same call is
// made for every node, so the number cannot tell one node from another and must not be used as a
// key.
int CFMNode::id()
{
    return static_cast<int>(CfmSharedNoOp());
}

// GetFeaModel takes a single pointer, so by its signature it could only fill an object of the
// caller's, not hand back the address of a model.
F7_NO_OP(CFMNode, EnumItems, IFMItem**)
F7_NO_OP(CFMNode, GetFeaModel, IFMFeaModel*)
F7_NO_OP(CFMNode, SetFeaModel, IFMFeaModel*)
F7_NO_OP(CFMNode, GetTheClassName, char*)

CFMElement::CFMElement() = default;
CFMElement::~CFMElement() = default;

// Unlike CFMMesh and CFMNode, this one also answers ids it does not know, by writing null. A
// pointer the caller had in *out is therefore lost when the id does not match, and no null has to
// be set before the call.
unsigned int CFMElement::QueryInterface(int id, void** out)
{
    if (id == IFM_ID_MESH)
        Answer(out, static_cast<IFMMesh*>(this));
    else if (id == IFM_ID_ELEMENT)
        Answer(out, static_cast<IFMElement*>(this));
    else
        Answer(out, nullptr);
    return 0;
}

// The shared result cast to int, as in CFMNode::id(); it holds nothing of this element.
int CFMElement::id()
{
    return static_cast<int>(CfmSharedNoOp());
}

// GetMaterial has two overloads told apart only by the pointer type, one for a ply sequence and
// one for a material. A call with a bare nullptr fits both equally and does not compile; the
// argument needs a typed pointer. Neither overload writes it, so whether an element has a laminate
// or a plain material cannot be learned from which one was called.
F7_NO_OP(CFMElement, EnumNodes, int**)
F7_NO_OP(CFMElement, SetEnumNodes, IFMNode**)
F7_NO_OP(CFMElement, GetMaterial, IFMLamPlySeq**)
F7_NO_OP(CFMElement, GetMaterial, IFMMaterial**)
F7_NO_OP(CFMElement, GetProperty, IFMProperty**)
F7_NO_OP(CFMElement, GetTopology, IFMTopology**)
F7_NO_OP(CFMElement, GetTheClassName, char*)
F7_NO_OP(CFMElement, GetFeaModel, IFMFeaModel*)
F7_NO_OP(CFMElement, SetFeaModel, IFMFeaModel*)
F7_NO_OP(CFMElement, SetMaterial, IFMMaterial*)
F7_NO_OP(CFMElement, SetProperty, IFMProperty*)
F7_NO_OP(CFMElement, GetNumNodes, int*)
F7_NO_OP(CFMElement, SetNumNodes, int*)
F7_NO_OP(CFMElement, SetTopology, IFMTopology*)

F7_NO_OP(CFMCurveElement, GetTheClassName, char*)
F7_NO_OP(CFMSurfaceElement, GetTheClassName, char*)
F7_NO_OP(CFMVolumeElement, GetTheClassName, char*)
F7_NO_OP(CFMPointElement, GetTheClassName, char*)

// Topologies.

F7_NO_OP(CFMTopology, GetShape, unsigned*)
F7_NO_OP(CFMTopology, SetShape, unsigned*)
F7_NO_OP(CFMTopology, GetTopologyOrder, unsigned*)
F7_NO_OP(CFMTopology, SetTopologyOrder, unsigned*)
F7_NO_OP(CFMTopology, GetNumWords, int*)
F7_NO_OP(CFMTopology, SetNumWords, int*)

F7_NO_OP(CFMCurveTopology, EnumCurveTopo, unsigned**)
F7_NO_OP(CFMCurveTopology, SetEnumCurveTopo, unsigned**)
F7_NO_OP(CFMCurveTopology, GetTheClassName, char*)
F7_NO_OP(CFMSurfaceTopolgy, EnumSurfaceTopo, unsigned**)
F7_NO_OP(CFMSurfaceTopolgy, SetEnumSurfaceTopo, unsigned**)
F7_NO_OP(CFMSurfaceTopolgy, GetTheClassName, char*)
F7_NO_OP(CFMVolumeTopology, EnumVolumeTopo, unsigned**)
F7_NO_OP(CFMVolumeTopology, SetEnumVolumeTopo, unsigned**)
F7_NO_OP(CFMVolumeTopology, GetTheClassName, char*)

F7_NO_OP(CFMElementTopologyItem, GetElement, IFMElement*)
F7_NO_OP(CFMElementTopologyItem, SetElement, IFMElement*)
F7_NO_OP(CFMElementTopologyItem, GetTopoId, int*)
F7_NO_OP(CFMElementTopologyItem, SetTopoId, int*)
F7_NO_OP(CFMElementTopologyItem, GetTheClassName, char*)
F7_NO_OP(CFMElementEdge, GetTheClassName, char*)
F7_NO_OP(CFMElementFace, GetTheClassName, char*)
F7_NO_OP(CFMElementVertex, GetTheClassName, char*)

F7_NO_OP(CFMElementTopologyGroup, GetElementGroup, IFMElementGroup*)
F7_NO_OP(CFMElementTopologyGroup, SetElementGroup, IFMElementGroup*)
F7_NO_OP(CFMElementTopologyGroup, GetTopoId, int*)
F7_NO_OP(CFMElementTopologyGroup, SetTopoId, int*)
F7_NO_OP(CFMElementTopologyGroup, GetTheClassName, char*)

// Items, points and frames.

unsigned int CFMItem::QueryInterface(int id, void** out)
{
    // Both branches of the conditional have the type IFMItem*, so a mismatch reaches Answer as a
    // plain null and clears the caller's pointer.
    Answer(out, id == IFM_ID_ITEM ? static_cast<IFMItem*>(this) : nullptr);
    return 0;
}

F7_NO_OP(CFMItem, GetName, char*)
F7_NO_OP(CFMItem, GetId, int*)
F7_NO_OP(CFMItem, SetName, char*)
F7_NO_OP(CFMItem, SetId, int*)

unsigned int CFMGeometricItem::QueryInterface(int id, void** out)
{
    // Points and frames forward the ids they do not know to this method, so it is the end of their
    // chain. Its last branch writes null, which is why those classes too leave a defined value in
    // a non-null out for every id.
    if (id == IFM_ID_ITEM)
        Answer(out, static_cast<IFMItem*>(this));
    else if (id == IFM_ID_GEOMETRIC_ITEM)
        Answer(out, static_cast<IFMGeometricItem*>(this));
    else
        Answer(out, nullptr);
    return 0;
}

// The own id comes first, then the base is asked. The base is named in full so that its version
// runs; an unqualified call would enter this method again without end. For example, IFM_ID_ITEM is
// not matched here, is matched in CFMGeometricItem, and yields the IFMItem part; an id that
// neither knows yields null.
unsigned int CFMPoint::QueryInterface(int id, void** out)
{
    if (id == IFM_ID_POINT)
        Answer(out, static_cast<IFMPoint*>(this));
    else
        CFMGeometricItem::QueryInterface(id, out);
    return 0;
}

// GetPoint leaves the caller's coordinates as they were, so an array that was not filled before
// the call is still unset after it. GetTheClassName writes nothing for any of the four point
// kinds, so it cannot serve to tell a cartesian point from a cylindrical one.
F7_NO_OP(CFMPoint, GetPoint, double*)
F7_NO_OP(CFMPoint, SetPoint, double*)
F7_NO_OP(CFMCartesianPoint, GetTheClassName, char*)
F7_NO_OP(CFMCylindricalPoint, GetTheClassName, char*)
F7_NO_OP(CFMSphericalPoint, GetTheClassName, char*)
F7_NO_OP(CFMParamatricPoint, GetTheClassName, char*)

unsigned int CFMCoordinateFrame::QueryInterface(int id, void** out)
{
    // The same order as in CFMPoint. A further interface has to be tested before the fallback,
    // since the base overwrites *out with null for ids it does not know.
    if (id == IFM_ID_COORDINATE_FRAME)
        Answer(out, static_cast<IFMCoordinateFrame*>(this));
    else
        CFMGeometricItem::QueryInterface(id, out);
    return 0;
}

// Gives the IFMItem part directly, the same pointer that QueryInterface answers for IFM_ID_ITEM. A
// null item is accepted and nothing is written.
unsigned int CFMCoordinateFrame::GetClassPointer(IFMItem** item)
{
    if (item)
        *item = static_cast<IFMItem*>(this);
    return 0;
}

// The macro pastes the names as they stand, so a spelling such as GetTransformationMatix must
// agree with the class declaration; changed here alone, the definition no longer compiles.
F7_NO_OP(CFMCoordinateFrame, GetOrigin, IFMPoint**)
F7_NO_OP(CFMCoordinateFrame, GetTransformationMatix, double**)
F7_NO_OP(CFMCoordinateFrame, GetType, unsigned*)
F7_NO_OP(CFMCoordinateFrame, SetOrigin, IFMPoint**)
F7_NO_OP(CFMCoordinateFrame, SetTransformationMatix, double**)
F7_NO_OP(CFMCoordinateFrame, SetType, unsigned*)
F7_NO_OP(CFMCoordinateFrame, GetTheClassName, char*)

// Groups.

unsigned int CFMGroup::GetName(char* name)
{
    // A null buffer is a quiet no-op with the same return as a copy, so the return does not tell
    // whether a name was written.
    if (!name)
        return 0;
    // The 1 added to the length takes the terminator along: for "abc" four bytes are copied. The
    // method is not told the size of the buffer, so the caller must provide at least
    // strlen(m_name) + 1 bytes, and the buffer must not overlap m_name, as memcpy requires.
    // Without a stored name the caller still gets a valid, empty string, for which one byte is
    // enough.
    if (m_name)
        std::memcpy(name, m_name, std::strlen(m_name) + 1);
    else
        name[0] = '\0';
    return 0;
}

// Both ids lead to the IFMGroup part, so a receiver that asked a plain group with
// IFM_ID_NODE_GROUP must cast the pointer back to IFMGroup*. Other ids leave *out untouched.
unsigned int CFMGroup::QueryInterface(int id, void** out)
{
    if (id == IFM_ID_MESH || id == IFM_ID_NODE_GROUP)
        Answer(out, static_cast<IFMGroup*>(this));
    return 0;
}

// SetName does not reach m_name, so a name passed to it does not come back from GetName.
F7_NO_OP(CFMGroup, GetId, int*)
F7_NO_OP(CFMGroup, SetName, char*)
F7_NO_OP(CFMGroup, SetId, int*)
F7_NO_OP(CFMGroup, GetTheClassName, char*)

unsigned int CFMNodeGroup::QueryInterface(int id, void** out)
{
    // The node group id has to be caught before the base sees it: CFMGroup also knows that id, but
    // would answer with the IFMGroup part instead of the IFMNodeGroup part. The mesh id still goes
    // to the base, and an id unknown to both leaves *out as it was, since this chain has no branch
    // that writes null.
    if (id == IFM_ID_NODE_GROUP)
        Answer(out, static_cast<IFMNodeGroup*>(this));
    else
        CFMGroup::QueryInterface(id, out);
    return 0;
}

// EnumNodes and GetNumNodes leave both the list and the count to the caller's initial values; with
// a count set to 0 first, a loop over the nodes runs no round.
F7_NO_OP(CFMNodeGroup, GetTheClassName, char*)
F7_NO_OP(CFMNodeGroup, EnumNodes, IFMNode**)
F7_NO_OP(CFMNodeGroup, SetEnumNodes, IFMNode**)
F7_NO_OP(CFMNodeGroup, GetNumNodes, int*)
F7_NO_OP(CFMNodeGroup, SetNumNodes, int*)

unsigned int CFMElementGroup::QueryInterface(int id, void** out)
{
    // Only the element group id is special here. What the base answers stays in force, so an
    // element group also responds to IFM_ID_NODE_GROUP, with its IFMGroup part.
    if (id == IFM_ID_ELEMENT_GROUP)
        Answer(out, static_cast<IFMElementGroup*>(this));
    else
        CFMGroup::QueryInterface(id, out);
    return 0;
}

F7_NO_OP(CFMElementGroup, EnumElements, IFMElement**)
F7_NO_OP(CFMElementGroup, SetEnumElements, IFMElement**)
F7_NO_OP(CFMElementGroup, GetNumElements, int*)
F7_NO_OP(CFMElementGroup, SetNumElements, int*)
F7_NO_OP(CFMElementGroup, GetTheClassName, char*)

F7_NO_OP(CFMFeaGroup, GetFeaModel, IFMFeaModel*)
F7_NO_OP(CFMFeaGroup, SetFeaModel, IFMFeaModel*)

// Multi-point constraints.

CFMMultiPointConstraint::~CFMMultiPointConstraint() = default;
// The getters for nodes, dofs and coefficients take a pointer to a pointer and leave it alone, and
// the count getters do the same with their int. A caller that means to walk the terms must start
// from null pointers and zero counts, or it follows unset values.
F7_NO_OP(CFMMultiPointConstraint, GetMPCId, int*)
F7_NO_OP(CFMMultiPointConstraint, SetMPCId, int*)
F7_NO_OP(CFMMultiPointConstraint, GetCoordinateFrame, IFMCoordinateFrame*)
F7_NO_OP(CFMMultiPointConstraint, GetCoefficient, double**)
F7_NO_OP(CFMMultiPointConstraint, SetCoefficient, double*)
F7_NO_OP(CFMMultiPointConstraint, SetCoordinateFrame, IFMCoordinateFrame*)
F7_NO_OP(CFMMultiPointConstraint, GetTheClassName, char*)
F7_NO_OP(CFMMultiPointConstraint, GetMpcTypeId, int*)
F7_NO_OP(CFMMultiPointConstraint, GetDepNode, int**)
F7_NO_OP(CFMMultiPointConstraint, SetDepNode, int*)
F7_NO_OP(CFMMultiPointConstraint, GetIndNode, int**)
F7_NO_OP(CFMMultiPointConstraint, SetIndNode, int*)
F7_NO_OP(CFMMultiPointConstraint, SetMpcTypeId, int*)
F7_NO_OP(CFMMultiPointConstraint, GetNumDepNode, int*)
F7_NO_OP(CFMMultiPointConstraint, SetNumDepNode, int*)
F7_NO_OP(CFMMultiPointConstraint, GetNumIndNode, int*)
F7_NO_OP(CFMMultiPointConstraint, GetDepDofs, int**)
F7_NO_OP(CFMMultiPointConstraint, SetDepDofs, int*)
F7_NO_OP(CFMMultiPointConstraint, GetIndDofs, int**)
F7_NO_OP(CFMMultiPointConstraint, SetIndDofs, int*)
F7_NO_OP(CFMMultiPointConstraint, SetNumIndNode, int*)
F7_NO_OP(CFMMultiPointConstraint, GetNumDepDofs, int*)
F7_NO_OP(CFMMultiPointConstraint, SetNumDepDofs, int*)
F7_NO_OP(CFMMultiPointConstraint, GetNumIndDofs, int*)
F7_NO_OP(CFMMultiPointConstraint, SetNumIndDofs, int*)

F7_NO_OP(CFMMpcNodalTerm, GetDegreeOfFreedomAndCoefficient, IFMDegreeOfFreedomAndCoefficient*)
F7_NO_OP(CFMMpcNodalTerm, SetDegreeOfFreedomAndCoefficient, IFMDegreeOfFreedomAndCoefficient*)
F7_NO_OP(CFMMpcNodalTerm, GetDependFlag, int*)
F7_NO_OP(CFMMpcNodalTerm, SetDependFlag, int*)
F7_NO_OP(CFMMpcNodalTerm, GetNode, IFMNode*)
F7_NO_OP(CFMMpcNodalTerm, SetNode, IFMNode*)

unsigned int CFMDegreeOfFreedomAndCoefficient::GetDynamicFieldId(int* id)
{
    // The stored id is copied out, so a later change of the caller's int does not reach the
    // object.
    if (id)
        *id = m_dynamicFieldId;
    return 0;
}

unsigned int CFMDegreeOfFreedomAndCoefficient::SetDynamicFieldId(int* id)
{
    // The value is read through the pointer at once and the pointer is not kept, so it may point
    // to a local variable. Null leaves the stored id as it is, which means that an id can be
    // replaced but not cleared by passing null. No range is checked.
    if (id)
        m_dynamicFieldId = *id;
    return 0;
}

unsigned int CFMDegreeOfFreedomAndCoefficient::GetSpatialFieldId(int* id)
{
    if (id)
        *id = m_spatialFieldId;
    return 0;
}

unsigned int CFMDegreeOfFreedomAndCoefficient::SetSpatialFieldId(int* id)
{
    // Independent of the dynamic id: setting the spatial id to 7 makes GetSpatialFieldId give 7
    // and leaves the result of GetDynamicFieldId unchanged.
    if (id)
        m_spatialFieldId = *id;
    return 0;
}

// In contrast to the two field ids above, the degree of freedom and the coefficient are neither
// stored nor given back by their methods.
F7_NO_OP(CFMDegreeOfFreedomAndCoefficient, GetDegreeOfFreedom, int*)
F7_NO_OP(CFMDegreeOfFreedomAndCoefficient, SetDegreeOfFreedom, int*)
F7_NO_OP(CFMDegreeOfFreedomAndCoefficient, GetCoefficient, double*)
F7_NO_OP(CFMDegreeOfFreedomAndCoefficient, SetCoefficient, double*)
F7_NO_OP(CFMDegreeOfFreedomAndCoefficient, GetTheClassName, char*)

// Words, materials and laminates.

CFMWordAndValue::~CFMWordAndValue() = default;
// GetWordType and GetValue belong together for a reader, as a union does not itself record which
// member is in use. Since neither writes its target, the caller must not pick a union member from
// a type it did not set itself.
F7_NO_OP(CFMWordAndValue, GetWordId, int*)
F7_NO_OP(CFMWordAndValue, GetName, char*)
F7_NO_OP(CFMWordAndValue, GetWordType, unsigned*)
F7_NO_OP(CFMWordAndValue, GetValue, UNIONDATATYPE*)
F7_NO_OP(CFMWordAndValue, GetTheClassName, char*)
F7_NO_OP(CFMWordAndValue, SetWordId, int*)
F7_NO_OP(CFMWordAndValue, SetName, char*)
F7_NO_OP(CFMWordAndValue, SetWordType, unsigned*)
F7_NO_OP(CFMWordAndValue, SetValue, UNIONDATATYPE*)

CFMMaterial::~CFMMaterial() = default;
// The spelling SetNumwords, with a small w, is part of the method name here, while
// CFMPointProperty has SetNumWords; C++ treats them as two different names.
F7_NO_OP(CFMMaterial, GetId, int*)
F7_NO_OP(CFMMaterial, EnumMaterialProperty, IFMWordAndValue**)
F7_NO_OP(CFMMaterial, GetName, char*)
F7_NO_OP(CFMMaterial, SetId, int*)
F7_NO_OP(CFMMaterial, SetEnumMaterialProperty, IFMWordAndValue**)
F7_NO_OP(CFMMaterial, SetName, char*)
F7_NO_OP(CFMMaterial, GetNumWords, int*)
F7_NO_OP(CFMMaterial, SetNumwords, int*)
F7_NO_OP(CFMMaterial, GetTheClassName, char*)

CFMLamPly::CFMLamPly() = default;
CFMLamPly::~CFMLamPly() = default;
// QueryInterface is a no-op too, so no id is answered and *out keeps the caller's value, even for
// an interface the class does have.
F7_NO_OP(CFMLamPly, QueryInterface, int, void**)
F7_NO_OP(CFMLamPly, SetMatId, int*)
F7_NO_OP(CFMLamPly, GetMatId, int*)
F7_NO_OP(CFMLamPly, SetOrientation, double*)
F7_NO_OP(CFMLamPly, GetOrientation, double*)
F7_NO_OP(CFMLamPly, SetThickness, double*)
F7_NO_OP(CFMLamPly, GetThickness, double*)
F7_NO_OP(CFMLamPly, GetLayerName, int*, char*)
F7_NO_OP(CFMLamPly, SetLayerName, int*, char*)

CFMLamPlySeq::CFMLamPlySeq() = default;
CFMLamPlySeq::~CFMLamPlySeq() = default;
// As with the single ply, QueryInterface writes nothing here. The ply list and its count are also
// left alone, so a sequence looks empty to a caller that began with null and 0.
F7_NO_OP(CFMLamPlySeq, QueryInterface, int, void**)
F7_NO_OP(CFMLamPlySeq, EnumPlies, IFMLamPly**)
F7_NO_OP(CFMLamPlySeq, SetEnumPlies, IFMLamPly**)
F7_NO_OP(CFMLamPlySeq, GetName, char*)
F7_NO_OP(CFMLamPlySeq, SetName, char*)
F7_NO_OP(CFMLamPlySeq, GetNumPlies, int*)
F7_NO_OP(CFMLamPlySeq, SetNumPlies, int*)
F7_NO_OP(CFMLamPlySeq, GetId, int*)
F7_NO_OP(CFMLamPlySeq, SetId, int*)
F7_NO_OP(CFMLamPlySeq, GetOffSet, double*)
F7_NO_OP(CFMLamPlySeq, SetOffSet, double*)

// Properties and sections.

CFMProperty::CFMProperty() = default;
CFMProperty::~CFMProperty() = default;
// Asking a property for an interface changes nothing in *out. Code that holds a property as a
// void* therefore cannot find its kind through this call.
F7_NO_OP(CFMProperty, QueryInterface, int, void**)
F7_NO_OP(CFMProperty, GetId, int*)
F7_NO_OP(CFMProperty, GetName, char*)
F7_NO_OP(CFMProperty, SetId, int*)
F7_NO_OP(CFMProperty, SetName, char*)

int CFMProperty::id()
{
    // Not the property's own number: the shared result is merely cast from unsigned to int.
    return static_cast<int>(CfmSharedNoOp());
}

CFMPointProperty::~CFMPointProperty() = default;
F7_NO_OP(CFMPointProperty, EnumPointProperty, IFMWordAndValue**)
F7_NO_OP(CFMPointProperty, SetEnumPointProperty, IFMWordAndValue**)
F7_NO_OP(CFMPointProperty, GetNumWords, int*)
F7_NO_OP(CFMPointProperty, SetNumWords, int*)
F7_NO_OP(CFMPointProperty, GetTheClassName, char*)

F7_NO_OP(CFMCurveProperty, EnumCurveInterval, IFMCurveInterval**)
F7_NO_OP(CFMCurveProperty, SetEnumCurveInterval, IFMCurveInterval**)
F7_NO_OP(CFMCurveProperty, GetNumCurveIntervals, int*)
F7_NO_OP(CFMCurveProperty, SetNumCurveIntervals, int*)
F7_NO_OP(CFMCurveProperty, CurveEndOffset, double*)
F7_NO_OP(CFMCurveProperty, SetCurveEndOffset, double*)
F7_NO_OP(CFMCurveProperty, CurveEndRelease, IFMDegreeOfFreedomAndCoefficient*)
F7_NO_OP(CFMCurveProperty, SetCurveEndRelease, IFMDegreeOfFreedomAndCoefficient*)
F7_NO_OP(CFMCurveProperty, GetTheClassName, char*)

F7_NO_OP(CFMCurveInterval, GetParametricPoint, IFMParametricPoint*)
F7_NO_OP(CFMCurveInterval, SetParametricPoint, IFMParametricPoint*)
F7_NO_OP(CFMCurveInterval, EnumCurveSections, IFMCurveSection**)
F7_NO_OP(CFMCurveInterval, SetCurveSections, IFMCurveSection**)
F7_NO_OP(CFMCurveInterval, GetNumCurveSections, int*)
F7_NO_OP(CFMCurveInterval, SetNumCurveSections, int*)
F7_NO_OP(CFMCurveInterval, GetEulerAngles, double*)
F7_NO_OP(CFMCurveInterval, SetEulerAngles, double*)

F7_NO_OP(CFMCurveSection, EnumCurveSectionProperty, IFMWordAndValue**)
F7_NO_OP(CFMCurveSection, SetEnumCurveSectionProperty, IFMWordAndValue**)
F7_NO_OP(CFMCurveSection, GetNumWords, int*)
F7_NO_OP(CFMCurveSection, SetNumwords, int*)

CFMSurfaceProperty::~CFMSurfaceProperty() = default;
// Sections would be reached in two steps, from the property to its sections and from a section to
// its words. The first step already leaves the caller's pointer unset by the call, so that pointer
// must not be followed unless the caller gave it a valid value.
F7_NO_OP(CFMSurfaceProperty, GetSurfaceSections, IFMSurfaceSection**)
F7_NO_OP(CFMSurfaceProperty, SetSurfaceSections, IFMSurfaceSection**)
F7_NO_OP(CFMSurfaceProperty, GetTheClassName, char*)

CFMSurfaceSection::~CFMSurfaceSection() = default;
F7_NO_OP(CFMSurfaceSection, EnumSurfaceSectionProperty, IFMWordAndValue**)
F7_NO_OP(CFMSurfaceSection, SetEnumSurfaceSectionProperty, IFMWordAndValue**)
F7_NO_OP(CFMSurfaceSection, GetNumWords, int*)
F7_NO_OP(CFMSurfaceSection, SetNumwords, int*)

CFMVolumeProperty::~CFMVolumeProperty() = default;
// The word list and its count are separate calls with nothing that ties them together; setting one
// does not change what the other reports.
F7_NO_OP(CFMVolumeProperty, EnumVolumeProperty, IFMWordAndValue**)
F7_NO_OP(CFMVolumeProperty, SetEnumVolumeProperty, IFMWordAndValue**)
F7_NO_OP(CFMVolumeProperty, GetNumWords, int*)
F7_NO_OP(CFMVolumeProperty, SetNumWords, int*)
F7_NO_OP(CFMVolumeProperty, GetTheClassName, char*)

// Loads and boundary conditions.

F7_NO_OP(CFMLoadsAndBoundaryConditions, GetName, char*)
F7_NO_OP(CFMLoadsAndBoundaryConditions, GetId, int*)
F7_NO_OP(CFMLoadsAndBoundaryConditions, GetTypeName, char*)
F7_NO_OP(CFMLoadsAndBoundaryConditions, SetName, char*)
F7_NO_OP(CFMLoadsAndBoundaryConditions, SetId, int*)
F7_NO_OP(CFMLoadsAndBoundaryConditions, GetTheClassName, char*)
F7_NO_OP(CFMLoadsAndBoundaryConditions, SetTypeName, char*)

F7_NO_OP(CFMSinglePointConstraintLoad, GetNodeOutput, IFMNodeOutput**)
F7_NO_OP(CFMSinglePointConstraintLoad, SetNodeOutput, IFMNodeOutput*)
F7_NO_OP(CFMSinglePointConstraintLoad, GetCoordinateFrame, IFMCoordinateFrame**)
F7_NO_OP(CFMSinglePointConstraintLoad, SetCoordinateFrame, IFMCoordinateFrame*)
F7_NO_OP(CFMSinglePointConstraintLoad, EnumLoadCases, IFMLoadCase**)
F7_NO_OP(CFMSinglePointConstraintLoad, SetEnumLoadCases, IFMLoadCase**)
F7_NO_OP(CFMSinglePointConstraintLoad, GetNumLoadcases, int*)
F7_NO_OP(CFMSinglePointConstraintLoad, SetNumLoadcases, int*)
F7_NO_OP(CFMSinglePointConstraintLoad, EnumJobs, IFMAnalysisJob**)
F7_NO_OP(CFMSinglePointConstraintLoad, SetEnumJobs, IFMAnalysisJob**)
F7_NO_OP(CFMSinglePointConstraintLoad, GetNumJobs, int*)
F7_NO_OP(CFMSinglePointConstraintLoad, GetNumDofsAndValues, int*)
F7_NO_OP(CFMSinglePointConstraintLoad, SetNumDofsAndValues, int*)
F7_NO_OP(CFMSinglePointConstraintLoad, GetNumDofsAndCoeffcient, int*)
F7_NO_OP(CFMSinglePointConstraintLoad, SetNumDofsAndCoeffcient, int*)
F7_NO_OP(CFMSinglePointConstraintLoad, SetNumJobs, int*)
F7_NO_OP(CFMSinglePointConstraintLoad, GetTheClassName, char*)

// Load cases, subcases and jobs.

CFMLoadCase::CFMLoadCase() = default;
CFMLoadCase::~CFMLoadCase() = default;
// A count has to be initialized by the caller: with int n = 0,
// GetNumLoadsAndBoundaryConditions(&n) leaves 0 and a loop over n does nothing, whereas an
// uninitialized n would stay indeterminate.
F7_NO_OP(CFMLoadCase, GetName, char*)
F7_NO_OP(CFMLoadCase, SetName, char*)
F7_NO_OP(CFMLoadCase, EnumLoadsAndBoundaryConditions, IFMLoadsAndBoundaryConditions**)
F7_NO_OP(CFMLoadCase, SetEnumLoadsAndBoundaryConditions, IFMLoadsAndBoundaryConditions**)
F7_NO_OP(CFMLoadCase, GetId, int*)
F7_NO_OP(CFMLoadCase, SetId, int*)
F7_NO_OP(CFMLoadCase, GetNumLoadsAndBoundaryConditions, int*)
F7_NO_OP(CFMLoadCase, SetNumLoadsAndBoundaryConditions, int*)
F7_NO_OP(CFMLoadCase, GetLoadCaseType, int*)
F7_NO_OP(CFMLoadCase, GetTheClassName, char*)

int CFMLoadCase::id()
{
    // Does not read the load case, so two load cases cannot be told apart by it.
    return static_cast<int>(CfmSharedNoOp());
}

// The getters take single pointers, the same types as the setters, so their signatures offer no
// place to return the address of a related object.
F7_NO_OP(CFMLoadCaseAndLbcRelation, GetLoadCase, IFMLoadCase*)
F7_NO_OP(CFMLoadCaseAndLbcRelation, SetLoadCase, IFMLoadCase*)
F7_NO_OP(CFMLoadCaseAndLbcRelation, GetLoadsAndBoundaryConditions, IFMLoadsAndBoundaryConditions*)
F7_NO_OP(CFMLoadCaseAndLbcRelation, SetLoadsAndBoundaryConditions, IFMLoadsAndBoundaryConditions*)

CFMSubCase::CFMSubCase() = default;
CFMSubCase::~CFMSubCase() = default;
// SetLoadCase and SetEnumAnalysisJobs keep no pointer, so they tie neither a load case nor a job
// to the subcase, and the passed objects need not outlive the call on their account.
F7_NO_OP(CFMSubCase, GetName, char*)
F7_NO_OP(CFMSubCase, GetId, int*)
F7_NO_OP(CFMSubCase, SetName, char*)
F7_NO_OP(CFMSubCase, EnumAnalysisJobs, IFMAnalysisJob**)
F7_NO_OP(CFMSubCase, EnumSubCaseParameters, IFMWordAndValue**)
F7_NO_OP(CFMSubCase, GetAnalysisName, unsigned*)
F7_NO_OP(CFMSubCase, SetId, int*)
F7_NO_OP(CFMSubCase, GetLoadCase, IFMLoadCase*)
F7_NO_OP(CFMSubCase, GetNumJobs, int*)
F7_NO_OP(CFMSubCase, SetAnalysisName, unsigned*)
F7_NO_OP(CFMSubCase, SetEnumAnalysisJobs, IFMAnalysisJob**)
F7_NO_OP(CFMSubCase, SetEnumSubCaseParameters, IFMWordAndValue**)
F7_NO_OP(CFMSubCase, GetNumSubcaseParameters, int*)
F7_NO_OP(CFMSubCase, SetLoadCase, IFMLoadCase*)
F7_NO_OP(CFMSubCase, SetNumJobs, int*)
F7_NO_OP(CFMSubCase, SetNumSubcaseParameters, int*)

int CFMSubCase::id()
{
    return static_cast<int>(CfmSharedNoOp());
}

// The range goes through a bare double*, with no length beside it. GetFrequencyRange does not
// write it, so the limits a caller reads afterwards are the ones it put there itself.
F7_NO_OP(CFMStaticSubcase, GetTheClassName, char*)
F7_NO_OP(CFMDynamicSubCase, GetTheClassName, char*)
F7_NO_OP(CFMDynamicSubCase, GetFrequencyRange, double*)
F7_NO_OP(CFMDynamicSubCase, SetFrequencyRange, double*)
F7_NO_OP(CFMDynamicSubCase, GetNumberOfModes, int*)
F7_NO_OP(CFMDynamicSubCase, SetNumberOfModes, int*)

CFMAnalysisJob::CFMAnalysisJob() = default;
CFMAnalysisJob::~CFMAnalysisJob() = default;
// The subcases have setters but no getter in this group, and the setters drop what they are given,
// so a job does not gain subcases through them.
F7_NO_OP(CFMAnalysisJob, GetName, char*)
F7_NO_OP(CFMAnalysisJob, GetId, int*)
F7_NO_OP(CFMAnalysisJob, EnumJobParameters, IFMWordAndValue**)
F7_NO_OP(CFMAnalysisJob, SetEnumJobParameters, IFMWordAndValue**)
F7_NO_OP(CFMAnalysisJob, SetId, int*)
F7_NO_OP(CFMAnalysisJob, GetTheClassName, char*)
F7_NO_OP(CFMAnalysisJob, SetNumJobsParameters, int*)
F7_NO_OP(CFMAnalysisJob, SetEnumSubCases, IFMSubCase**)
F7_NO_OP(CFMAnalysisJob, SetNumSubcases, int*)
F7_NO_OP(CFMAnalysisJob, GetAnalysisName, unsigned*)
F7_NO_OP(CFMAnalysisJob, SetAnalysisName, unsigned*)

int CFMAnalysisJob::id()
{
    return static_cast<int>(CfmSharedNoOp());
}

// Field variables and the LBC variable objects.

F7_NO_OP(CFMFieldVariable, GetTheClassName, char*)
F7_NO_OP(CFMFieldVariable, EnumDegreeOfFreedom, unsigned**)
F7_NO_OP(CFMFieldVariable, SetEnumDegreeOfFreedom, unsigned**)
F7_NO_OP(CFMFieldVariable, GetNumDofs, int*)
F7_NO_OP(CFMFieldVariable, SetNumDofs, int*)
F7_NO_OP(CFMFieldVariable, EnumLoadCases, IFMLoadCase**)
F7_NO_OP(CFMFieldVariable, SetEnumLoadCases, IFMLoadCase**)
F7_NO_OP(CFMFieldVariable, GetNumLoadcases, int*)
F7_NO_OP(CFMFieldVariable, SetNumLoadcases, int*)
F7_NO_OP(CFMFieldVariable, EnumVariableValueType, IFMFieldVariableValueType**)
F7_NO_OP(CFMFieldVariable, SetEnumVariableValueType, IFMFieldVariableValueType**)
F7_NO_OP(CFMFieldVariable, GetNumVariableValueTypes, int*)
F7_NO_OP(CFMFieldVariable, SetNumVariableValueTypes, int*)
F7_NO_OP(CFMFieldVariable, GetCoordinateFrame, IFMCoordinateFrame*)
F7_NO_OP(CFMFieldVariable, SetCoordinateFrame, IFMCoordinateFrame*)
F7_NO_OP(CFMFieldVariable, GetScale, double*)
F7_NO_OP(CFMFieldVariable, SetScale, double*)

F7_NO_OP(CFMFieldVariableValueType, EnumVariableValues, IFMFieldVariableValue**)
F7_NO_OP(CFMFieldVariableValueType, SetEnumVariableValues, IFMFieldVariableValue**)
F7_NO_OP(CFMFieldVariableValueType, GetNumVariableValues, int*)
F7_NO_OP(CFMFieldVariableValueType, SetNumVariableValues, int*)
F7_NO_OP(CFMFieldVariableValueType, GetValueType, unsigned*)
F7_NO_OP(CFMFieldVariableValueType, SetValueType, unsigned*)
F7_NO_OP(CFMFieldVariableValueType, GetVariableType, char*)
F7_NO_OP(CFMFieldVariableValueType, SetVariableType, char*)

CFMFieldVariableValue::CFMFieldVariableValue() = default;
CFMFieldVariableValue::~CFMFieldVariableValue() = default;

CFMElementVariable::CFMElementVariable() = default;
CFMElementVariable::~CFMElementVariable() = default;
// The values pass through a pointer to the union itself, not a pointer to a pointer, so the array
// belongs to the caller. Its size cannot be asked for beforehand, as GetNumValues leaves the count
// untouched.
F7_NO_OP(CFMElementVariable, EnumVariableValues, UNIONDATATYPE*)
F7_NO_OP(CFMElementVariable, SetEnumVariableValues, UNIONDATATYPE*)
F7_NO_OP(CFMElementVariable, GetNumValues, int*)
F7_NO_OP(CFMElementVariable, SetNumValues, int*)
F7_NO_OP(CFMElementVariable, GetElementOutput, IFMElementOutput*)
F7_NO_OP(CFMElementVariable, SetElementOutput, IFMElementOutput*)
F7_NO_OP(CFMElementVariable, GetTheClassName, char*)

CFMNodeVariable::CFMNodeVariable() = default;
CFMNodeVariable::~CFMNodeVariable() = default;
// The same pattern as for element variables, with the node output in place of the element output;
// a change to one set of signatures does not carry over to the other.
F7_NO_OP(CFMNodeVariable, EnumVariableValues, UNIONDATATYPE*)
F7_NO_OP(CFMNodeVariable, SetEnumVariableValues, UNIONDATATYPE*)
F7_NO_OP(CFMNodeVariable, GetNumValues, int*)
F7_NO_OP(CFMNodeVariable, SetNumValues, int*)
F7_NO_OP(CFMNodeVariable, GetNodeOutput, IFMNodeOutput*)
F7_NO_OP(CFMNodeVariable, SetNodeOutput, IFMNodeOutput*)
F7_NO_OP(CFMNodeVariable, GetTheClassName, char*)

CFMContactVariable::CFMContactVariable() = default;
CFMContactVariable::~CFMContactVariable() = default;
F7_NO_OP(CFMContactVariable, GetTheClassName, char*)

// Tabular fields, spline curves and NURBS surfaces.

F7_NO_OP(CFMTabularField, GetDependentsAtPosition, int*, double*)
F7_NO_OP(CFMTabularField, GetIndependentsAtPosition, int*, int*, double*)
F7_NO_OP(CFMTabularField, GetId, int*)
F7_NO_OP(CFMTabularField, GetName, char*)
F7_NO_OP(CFMTabularField, GetType, int*)
F7_NO_OP(CFMTabularField, GetNumEntries, int*, int*, int*)
F7_NO_OP(CFMTabularField, GetDependentsForIndependents, IFMMeshOutput*, double*)
F7_NO_OP(CFMTabularField, SetDependentsAtPosition, int*, double*)
F7_NO_OP(CFMTabularField, SetDependentsForIndependents, IFMMeshOutput*, double*)
F7_NO_OP(CFMTabularField, SetId, int*)
F7_NO_OP(CFMTabularField, SetIndependentsAtPosition, int*, IFMMeshOutput*)
F7_NO_OP(CFMTabularField, SetName, char*)
F7_NO_OP(CFMTabularField, SetNumEntries, int*, int*, int*)
F7_NO_OP(CFMTabularField, SetType, int*)

unsigned int CFMSplineCurve::QueryInterface(int id, void** out)
{
    // Two ids stand for the same interface, so a caller may ask with either and gets the same
    // pointer.
    bool mine = id == IFM_ID_SPLINE_CURVE || id == IFM_ID_SPLINE_CURVE_2;
    // A mismatch clears the caller's pointer. Nothing is forwarded to a base, so base interfaces
    // are not reachable from a curve by this call.
    Answer(out, mine ? static_cast<IFMSplineCurve*>(this) : nullptr);
    return 0;
}

// GetSplinePoints takes its int by value while the counts and orders go through pointers; a caller
// must not expect that first argument to return anything.
F7_NO_OP(CFMSplineCurve, GetTheClassName, char*)
F7_NO_OP(CFMSplineCurve, GetNumPoints, int*)
F7_NO_OP(CFMSplineCurve, GetSplinePoints, int, double*)
F7_NO_OP(CFMSplineCurve, SetNumPoints, int*)
F7_NO_OP(CFMSplineCurve, GetOrder, int*)
F7_NO_OP(CFMSplineCurve, SetOrder, int*)
F7_NO_OP(CFMSplineCurve, GetWeights, float*)
F7_NO_OP(CFMSplineCurve, SetWeights, float*)
F7_NO_OP(CFMSplineCurve, GetKnots, float*)
F7_NO_OP(CFMSplineCurve, SetKnots, float*)

unsigned int CFMNurbSurface::QueryInterface(int id, void** out)
{
    // Again two ids for one part; a further id for the surface only has to be added to this
    // condition, as the answer below depends on mine alone.
    bool mine = id == IFM_ID_NURB_SURFACE || id == IFM_ID_NURB_SURFACE_2;
    Answer(out, mine ? static_cast<IFMNurbSurface*>(this) : nullptr);
    return 0;
}

// GetControlPoint takes an int by value before the coordinates, but SetControlPoint takes only the
// double*. GetTrimCurve has a single pointer and so could at most fill a curve of the caller's,
// while EnumTrimCurves has room for an address. None of them writes anything, so orders, knots and
// weights read afterwards are the caller's own initial values.
F7_NO_OP(CFMNurbSurface, GetTheClassName, char*)
F7_NO_OP(CFMNurbSurface, GetNumUPoints, int*)
F7_NO_OP(CFMNurbSurface, SetNumUPoints, int*)
F7_NO_OP(CFMNurbSurface, GetNumVPoints, int*)
F7_NO_OP(CFMNurbSurface, SetNumVPoints, int*)
F7_NO_OP(CFMNurbSurface, GetControlPoint, int, double*)
F7_NO_OP(CFMNurbSurface, SetControlPoint, double*)
F7_NO_OP(CFMNurbSurface, GetUOrder, int*)
F7_NO_OP(CFMNurbSurface, SetUOrder, int*)
F7_NO_OP(CFMNurbSurface, GetVOrder, int*)
F7_NO_OP(CFMNurbSurface, SetVOrder, int*)
F7_NO_OP(CFMNurbSurface, GetWeights, float*)
F7_NO_OP(CFMNurbSurface, SetWeights, float*)
F7_NO_OP(CFMNurbSurface, GetUKnots, float*)
F7_NO_OP(CFMNurbSurface, SetUKnots, float*)
F7_NO_OP(CFMNurbSurface, GetVKnots, float*)
F7_NO_OP(CFMNurbSurface, SetVKnots, float*)
F7_NO_OP(CFMNurbSurface, GetNumTrimCurves, int*)
F7_NO_OP(CFMNurbSurface, SetNumTrimCurves, int*)
F7_NO_OP(CFMNurbSurface, GetTrimCurve, int, IFMSplineCurve*)
F7_NO_OP(CFMNurbSurface, EnumTrimCurves, IFMSplineCurve**)
