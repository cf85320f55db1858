/*
 * Forms the layer between the abstract item interfaces and a reader's own classes, built so that
 * one object can answer through several interface parts. A caller holding one part asks
 * QueryInterface for another; with multiple inheritance these parts lie at different addresses
 * inside the object. Data travels through pointer arguments, usually a count from a GetNum member
 * and the list from its Enum partner. The exporters are called on an item object with the model,
 * the log or both, and the load exporter also receives the variable objects that have an Export
 * for single loads. The numbered positions make declaration order part of the contract, so a
 * virtual member inserted in the middle shifts those after it.
 */
#pragma once
// Implementation classes of the item interfaces. The reader's item classes
// derive from them and override what they need; nearly every member does
// nothing and returns 0. The import's family exporters are the non-virtual
// Export... members. A member that a class leaves out stays abstract and is
// the reader's to implement.

#include "feak7/fea_model.h"
#include "feak7/model_items.h"

#include <cstdint>

// Declared early because ExportLoadsAndBoundaryCondtions names this class well before its
// definition near the end. A pointer parameter needs no complete type, so the declaration is
// enough here.
class CFMNodeVariable;

// The first part of nodes and elements alike. Counting the destructor as one, it has nine virtual
// members at positions 0 to 8, which is why CFMNode and CFMElement reserve position 9 next. Since
// id() has no body here, this class cannot be created by itself.
class CFMMesh : public IFMMesh
{
public:
    CFMMesh();
    ~CFMMesh() override;
    // The out argument is untyped, so an implementation has to convert the object to the requested
    // interface type before storing it. Storing the plain object address is right only for a part
    // that lies at the start; for a later base the caller would use the wrong function table.
    unsigned int QueryInterface(int id, void** out) override;
    unsigned int GetId(int* id) override;
    unsigned int EnumItems(IFMItem** items) override;
    unsigned int SetEnumItems(IFMItem** items) override;
    unsigned int SetId(int* id) override;
    // Where the inherited body does nothing, *count keeps whatever the caller put there, and the
    // returned 0 does not show that. A caller that starts from int n = 0 sees an empty list; one
    // that leaves n unset reads an indeterminate number.
    unsigned int GetNumItems(int* count) override;
    unsigned int SetNumItems(int* count) override;
    // id() stays abstract.
};

// The output-target base shared by nodes and elements. GetTheClassName holds position 0 and the
// virtual destructor is introduced after it at 1, so derived classes destroyed through a
// CFMMeshOutput pointer run their own destructors.
class CFMMeshOutput : public IFMMeshOutput
{
public:
    CFMMeshOutput();
    unsigned int GetTheClassName(char* name) override;                     // 0
    virtual ~CFMMeshOutput();                                              // 1
};

// Two bases mean two interface parts in one object. The single GetTheClassName below serves the
// mesh-output part, whichever derived class replaces it last.
class CFMNodeOutput : public CFMMeshOutput, public IFMNodeOutput
{
public:
    CFMNodeOutput();
    ~CFMNodeOutput() override;
    unsigned int GetTheClassName(char* name) override;
};

class CFMElementOutput : public CFMMeshOutput, public IFMElementOutput
{
public:
    CFMElementOutput();
    ~CFMElementOutput() override;
    unsigned int GetTheClassName(char* name) override;
};

// Joins three parts: the mesh item, the output target that loads refer to, and the node interface.
// Converting a CFMNode pointer to one of the later bases changes its address, so such conversions
// must go through the C++ types and not through void*.
class CFMNode : public CFMMesh, public CFMNodeOutput, public IFMNode
{
public:
    CFMNode();
    ~CFMNode() override;
    unsigned int QueryInterface(int id, void** out) override;
    unsigned int EnumItems(IFMItem** items) override;
    // Fills the member that CFMMesh leaves abstract, which makes this override necessary before a
    // node class can be created.
    int id() override;
    // Keeps the slot that follows the nine members of CFMMesh, positions 0 to 8. Removing it, or
    // declaring another new virtual member above it, moves whatever is expected at 9.
    F7_RESERVED_POSITION(9)                            // 9 of the mesh table
    unsigned int GetFeaModel(IFMFeaModel* model) override;
    unsigned int SetFeaModel(IFMFeaModel* model) override;
    unsigned int GetTheClassName(char* name) override;

    // Not virtual, so the static type of the pointer selects it. A member of the same name in a
    // reader class hides it for that class's own users but is not reached through a CFMNode
    // pointer.
    unsigned int ExportNodes(IFMFeaModel* model, CMessage& log);
};

// Built like CFMNode with element parts in place of node parts. Material, property and topology
// are separate objects reached through pointers, so an element can be read in steps and share them
// with other elements.
class CFMElement : public CFMMesh, public CFMElementOutput, public IFMElement
{
public:
    CFMElement();
    ~CFMElement() override;
    unsigned int QueryInterface(int id, void** out) override;
    int id() override;
    F7_RESERVED_POSITION(9)                            // 9 of the mesh table
    unsigned int EnumNodes(int** nodeIds) override;
    unsigned int SetEnumNodes(IFMNode** nodes) override;
    // Overloaded with the IFMMaterial form below, and the type of the argument alone picks the
    // version: an IFMLamPlySeq* variable passed by address asks for the laminate, an IFMMaterial*
    // one for the plain material. A bare nullptr would be ambiguous. SetMaterial exists for the
    // plain material only.
    unsigned int GetMaterial(IFMLamPlySeq** laminate) override;
    // A reader class that overrides just one of the two GetMaterial forms hides the other for
    // calls made through its own type, though calls through CFMElement still see both.
    unsigned int GetMaterial(IFMMaterial** material) override;
    unsigned int GetProperty(IFMProperty** property) override;
    unsigned int GetTopology(IFMTopology** topology) override;
    unsigned int GetTheClassName(char* name) override;
    unsigned int GetFeaModel(IFMFeaModel* model) override;
    unsigned int SetFeaModel(IFMFeaModel* model) override;
    unsigned int SetMaterial(IFMMaterial* material) override;
    unsigned int SetProperty(IFMProperty* property) override;
    unsigned int GetNumNodes(int* count) override;
    unsigned int SetNumNodes(int* count) override;
    unsigned int SetTopology(IFMTopology* topology) override;

    unsigned int ExportElements(IFMFeaModel* model, CMessage& log);
};

// This and the surface, volume and point variants add nothing but the class name. Node lists,
// materials and ExportElements come unchanged from CFMElement, so a change there reaches all four.
class CFMCurveElement : public CFMElement
{
public:
    unsigned int GetTheClassName(char* name) override;
};

class CFMSurfaceElement : public CFMElement
{
public:
    unsigned int GetTheClassName(char* name) override;
};

class CFMVolumeElement : public CFMElement
{
public:
    unsigned int GetTheClassName(char* name) override;
};

class CFMPointElement : public CFMElement
{
public:
    unsigned int GetTheClassName(char* name) override;
};

// Holds the shape, order and word count common to the topology classes. The word lists are
// declared in the derived classes, because each kind has its own Enum member.
class CFMTopology : public IFMTopology
{
public:
    unsigned int GetShape(unsigned* shape) override;
    unsigned int SetShape(unsigned* shape) override;
    unsigned int GetTopologyOrder(unsigned* order) override;
    unsigned int SetTopologyOrder(unsigned* order) override;
    unsigned int GetNumWords(int* count) override;
    unsigned int SetNumWords(int* count) override;
};

// The word list is reached through the curve-topology part and GetNumWords through the CFMTopology
// part, so a reader of the list needs both parts of the same object. The surface and volume
// classes follow the same split.
class CFMCurveTopology : public CFMTopology, public IFMCurveTopology
{
public:
    unsigned int EnumCurveTopo(unsigned** topo) override;
    unsigned int SetEnumCurveTopo(unsigned** topo) override;
    unsigned int GetTheClassName(char* name) override;
};

// The spelling has to match the interface name exactly. The same holds for the overridden members:
// with override in place, correcting a name on one side alone stops the build.
class CFMSurfaceTopolgy : public CFMTopology, public IFMSurfaceTopolgy
{
public:
    unsigned int EnumSurfaceTopo(unsigned** topo) override;
    unsigned int SetEnumSurfaceTopo(unsigned** topo) override;
    unsigned int GetTheClassName(char* name) override;
};

class CFMVolumeTopology : public CFMTopology, public IFMVolumeTopology
{
public:
    unsigned int EnumVolumeTopo(unsigned** topo) override;
    unsigned int SetEnumVolumeTopo(unsigned** topo) override;
    unsigned int GetTheClassName(char* name) override;
};

// Ties an element to a number within that element. The number by itself does not tell an edge from
// a face or a vertex: with id 2 in all three derived classes, only the class, seen through
// GetTheClassName, separates them.
class CFMElementTopologyItem : public IFMElementTopologyItem
{
public:
    // Takes a single pointer, so an implementation can fill the object passed in but cannot hand
    // back the address of a different element. The ** getters, such as GetProperty of an element,
    // can.
    unsigned int GetElement(IFMElement* element) override;
    unsigned int SetElement(IFMElement* element) override;
    unsigned int GetTopoId(int* id) override;
    unsigned int SetTopoId(int* id) override;
    unsigned int GetTheClassName(char* name) override;
};

class CFMElementEdge : public CFMElementTopologyItem
{
public:
    unsigned int GetTheClassName(char* name) override;
};

class CFMElementFace : public CFMElementTopologyItem
{
public:
    unsigned int GetTheClassName(char* name) override;
};

class CFMElementVertex : public CFMElementTopologyItem
{
public:
    unsigned int GetTheClassName(char* name) override;
};

// The counterpart of CFMElementTopologyItem for a whole element group. The two are unrelated
// classes, so code that handles one does not accept the other.
class CFMElementTopologyGroup : public IFMElementTopologyGroup
{
public:
    unsigned int GetElementGroup(IFMElementGroup* group) override;
    unsigned int SetElementGroup(IFMElementGroup* group) override;
    unsigned int GetTopoId(int* id) override;
    unsigned int SetTopoId(int* id) override;
    unsigned int GetTheClassName(char* name) override;
};

// Items begin with their IFMItem part; geometric items follow it with their
// geometric-item part, points and frames with their point or frame part.
class CFMItem : public IFMItem
{
public:
    // Overridden again in classes that add an interface part, since a base body cannot convert to
    // a part declared further down the hierarchy.
    unsigned int QueryInterface(int id, void** out) override;
    // The text goes into the caller's buffer and no size is passed, so the caller must provide
    // room for the longest name plus its terminating null.
    unsigned int GetName(char* name) override;
    unsigned int GetId(int* id) override;
    unsigned int SetName(char* name) override;
    unsigned int SetId(int* id) override;
    // GetTheClassName stays abstract.
};

// Adds the geometric part behind the item part. GetTheClassName is still abstract, so points,
// frames and other geometric items each have to supply it before they can be created.
class CFMGeometricItem : public CFMItem, public IFMGeometricItem
{
public:
    unsigned int QueryInterface(int id, void** out) override;
};

// The base of the point kinds. They share its coordinate accessors and its QueryInterface, and
// differ by the class name they report, so the three numbers mean nothing without knowing the kind
// of point.
class CFMPoint : public CFMGeometricItem, public IFMPoint
{
public:
    unsigned int QueryInterface(int id, void** out) override;
    unsigned int GetPoint(double* xyz) override;
    unsigned int SetPoint(double* xyz) override;
};

class CFMCartesianPoint : public CFMPoint
{
public:
    unsigned int GetTheClassName(char* name) override;
};

class CFMCylindricalPoint : public CFMPoint
{
public:
    unsigned int GetTheClassName(char* name) override;
};

class CFMSphericalPoint : public CFMPoint
{
public:
    unsigned int GetTheClassName(char* name) override;
};

// The one point kind here with a further interface part. A conversion to IFMParametricPoint, as a
// curve interval takes it, therefore yields another address than a conversion to IFMPoint.
class CFMParamatricPoint : public CFMPoint, public IFMParametricPoint
{
public:
    unsigned int GetTheClassName(char* name) override;
};

// Combines an item part, a geometric part and a frame part. The origin is a point object of its
// own, not three numbers in the frame, so reading a frame fully takes a second step through that
// point.
class CFMCoordinateFrame : public CFMGeometricItem, public IFMCoordinateFrame
{
public:
    unsigned int QueryInterface(int id, void** out) override;
    unsigned int GetOrigin(IFMPoint** origin) override;
    unsigned int GetTransformationMatix(double** matrix) override;
    unsigned int GetType(unsigned* type) override;
    unsigned int SetOrigin(IFMPoint** origin) override;
    unsigned int SetTransformationMatix(double** matrix) override;
    unsigned int SetType(unsigned* type) override;
    // Hands back an IFMItem pointer, which lets code that holds only the frame part return to the
    // item part and from there to the name and id.
    unsigned int GetClassPointer(IFMItem** item) override;
    unsigned int GetTheClassName(char* name) override;

    unsigned int ExportCoordinateFrames(IFMFeaModel* model, CMessage& log);
};

// Declares no destructor, so nothing here frees m_name and copying a group copies just the
// pointer. Whoever sets the text must keep it valid while the group is in use and release it
// afterwards. Until then the pointer is null.
class CFMGroup : public IFMGroup
{
public:
    unsigned int GetName(char* name) override;
    unsigned int GetId(int* id) override;
    unsigned int SetName(char* name) override;
    unsigned int SetId(int* id) override;
    unsigned int GetTheClassName(char* name) override;
    unsigned int QueryInterface(int id, void** out) override;

    // Without a log this form has nowhere to report members that it leaves out. The overload below
    // takes the log for that purpose, and the number of arguments selects between them.
    unsigned int ExportGroups(IFMFeaModel* model);
    // The same, with the members left out (nodes of the deck that were not
    // stored) logged.
    unsigned int ExportGroups(IFMFeaModel* model, CMessage& log);

protected:
    // The group's name text, read by GetName; the reader sets it.
    char* m_name = nullptr;
};

// Node groups put IFMNodeGroup after the CFMGroup part, so the pointer stored for id 18 differs
// from the address of the object and must be used as an IFMNodeGroup pointer. Taken as a CFMGroup
// pointer it would reach the wrong function table.
class CFMNodeGroup : public CFMGroup, public IFMNodeGroup
{
public:
    // Id 18 answers the node-group part, which the import calls next.
    unsigned int QueryInterface(int id, void** out) override;
    unsigned int GetTheClassName(char* name) override;
    // Deals in node objects, unlike EnumNodes of an element, which gives ids. The length comes
    // from GetNumNodes, so the two overrides must agree.
    unsigned int EnumNodes(IFMNode** nodes) override;
    unsigned int SetEnumNodes(IFMNode** nodes) override;
    unsigned int GetNumNodes(int* count) override;
    unsigned int SetNumNodes(int* count) override;
};

// Arranged like CFMNodeGroup, with id 19 leading to the element-group part. A reader that
// overrides EnumElements must also override GetNumElements, or the count stays as the caller set
// it.
class CFMElementGroup : public CFMGroup, public IFMElementGroup
{
public:
    // Id 19 answers the element-group part, which the import calls next.
    unsigned int QueryInterface(int id, void** out) override;
    unsigned int EnumElements(IFMElement** elements) override;
    unsigned int SetEnumElements(IFMElement** elements) override;
    unsigned int GetNumElements(int* count) override;
    unsigned int SetNumElements(int* count) override;
    unsigned int GetTheClassName(char* name) override;
};

class CFMFeaGroup : public IFMFeaGroup
{
public:
    unsigned int GetFeaModel(IFMFeaModel* model) override;
    unsigned int SetFeaModel(IFMFeaModel* model) override;
};

// Dependent and independent sides each have their own node list, degree-of-freedom list and
// counts, while GetCoefficient gives one list with no count of its own. The 25 interface members
// take positions 0 to 24, which puts the destructor at 25.
class CFMMultiPointConstraint : public IFMMultiPointConstraint
{
public:
    unsigned int GetMPCId(int* id) override;
    unsigned int SetMPCId(int* id) override;
    // Fills a frame that the caller supplies; the single pointer cannot return another frame
    // object. In CFMSinglePointConstraintLoad the member of the same name takes a pointer to a
    // pointer and can.
    unsigned int GetCoordinateFrame(IFMCoordinateFrame* frame) override;
    unsigned int GetCoefficient(double** coefficients) override;
    unsigned int SetCoefficient(double* coefficients) override;
    unsigned int SetCoordinateFrame(IFMCoordinateFrame* frame) override;
    unsigned int GetTheClassName(char* name) override;
    unsigned int GetMpcTypeId(int* type) override;
    unsigned int GetDepNode(int** nodeIds) override;
    unsigned int SetDepNode(int* nodeIds) override;
    unsigned int GetIndNode(int** nodeIds) override;
    unsigned int SetIndNode(int* nodeIds) override;
    unsigned int SetMpcTypeId(int* type) override;
    // Separate from GetNumDepDofs: the node list and the degree-of-freedom list are sized by
    // different calls, so one count must not be used to walk the other list.
    unsigned int GetNumDepNode(int* count) override;
    unsigned int SetNumDepNode(int* count) override;
    unsigned int GetNumIndNode(int* count) override;
    unsigned int GetDepDofs(int** dofs) override;
    unsigned int SetDepDofs(int* dofs) override;
    unsigned int GetIndDofs(int** dofs) override;
    unsigned int SetIndDofs(int* dofs) override;
    unsigned int SetNumIndNode(int* count) override;
    unsigned int GetNumDepDofs(int* count) override;
    unsigned int SetNumDepDofs(int* count) override;
    unsigned int GetNumIndDofs(int* count) override;
    unsigned int SetNumIndDofs(int* count) override;
    virtual ~CFMMultiPointConstraint();                                    // 25

    unsigned int ExportMPCs(IFMFeaModel* model, CMessage& log);
};

// One term of a constraint as an object: a node, its degree of freedom with coefficient, and a
// flag for the dependent side. The three are set by separate calls, so a term is usable only after
// all of them.
class CFMMpcNodalTerm : public IFMMpcNodalTerm
{
public:
    unsigned int GetDegreeOfFreedomAndCoefficient(IFMDegreeOfFreedomAndCoefficient* dof) override;
    unsigned int SetDegreeOfFreedomAndCoefficient(IFMDegreeOfFreedomAndCoefficient* dof) override;
    unsigned int GetDependFlag(int* flag) override;
    unsigned int SetDependFlag(int* flag) override;
    unsigned int GetNode(IFMNode* node) override;
    unsigned int SetNode(IFMNode* node) override;
};

class CFMDegreeOfFreedomAndCoefficient : public IFMDegreeOfFreedomAndCoefficient
{
public:
    unsigned int GetDegreeOfFreedom(int* dof) override;
    unsigned int SetDegreeOfFreedom(int* dof) override;
    unsigned int GetCoefficient(double* value) override;
    unsigned int SetCoefficient(double* value) override;
    unsigned int GetDynamicFieldId(int* id) override;
    unsigned int SetDynamicFieldId(int* id) override;
    unsigned int GetSpatialFieldId(int* id) override;
    unsigned int SetSpatialFieldId(int* id) override;
    unsigned int GetTheClassName(char* name) override;

private:
    // Both field ids start at 0, so an item on which neither was set holds 0 and not a random
    // number. They are private, so a derived reader class reaches them through the four accessors
    // above or overrides those.
    int32_t m_dynamicFieldId = 0;
    int32_t m_spatialFieldId = 0;
};

// One numbered or named value, the common unit in which materials, properties, sections, subcases
// and jobs pass their data. Type and value are set by separate calls, so code that changes one
// must keep the other in step. Nine members at positions 0 to 8 place the destructor at 9.
class CFMWordAndValue : public IFMWordAndValue
{
public:
    unsigned int GetWordId(int* id) override;
    unsigned int GetName(char* name) override;
    unsigned int GetWordType(unsigned* type) override;
    unsigned int GetValue(UNIONDATATYPE* value) override;
    unsigned int GetTheClassName(char* name) override;
    unsigned int SetWordId(int* id) override;
    unsigned int SetName(char* name) override;
    unsigned int SetWordType(unsigned* type) override;
    unsigned int SetValue(UNIONDATATYPE* value) override;
    virtual ~CFMWordAndValue();                                            // 9
};

// A material is a list of words: GetNumWords gives the length and EnumMaterialProperty the list.
// The setter is spelled SetNumwords here but SetNumWords in the point and volume properties;
// override ties each spelling to its interface.
class CFMMaterial : public IFMMaterial
{
public:
    unsigned int GetId(int* id) override;
    unsigned int EnumMaterialProperty(IFMWordAndValue** words) override;
    unsigned int GetName(char* name) override;
    unsigned int SetId(int* id) override;
    unsigned int SetEnumMaterialProperty(IFMWordAndValue** words) override;
    unsigned int SetName(char* name) override;
    unsigned int GetNumWords(int* count) override;
    unsigned int SetNumwords(int* count) override;
    unsigned int GetTheClassName(char* name) override;
    virtual ~CFMMaterial();                                                // 9

    unsigned int ExportMaterials(IFMFeaModel* model, CMessage& log);
};

// Refers to its material by id, not by pointer, so the material has to be looked up elsewhere
// before its values can be used.
class CFMLamPly : public IFMLamPly
{
public:
    CFMLamPly();
    ~CFMLamPly() override;
    unsigned int QueryInterface(int id, void** out) override;
    unsigned int SetMatId(int* id) override;
    unsigned int GetMatId(int* id) override;
    unsigned int SetOrientation(double* angle) override;
    unsigned int GetOrientation(double* angle) override;
    unsigned int SetThickness(double* thickness) override;
    unsigned int GetThickness(double* thickness) override;
    // The ply number is passed by address although the name is what comes back, so the caller sets
    // *ply before the call.
    unsigned int GetLayerName(int* ply, char* name) override;
    unsigned int SetLayerName(int* ply, char* name) override;
};

class CFMLamPlySeq : public IFMLamPlySeq
{
public:
    CFMLamPlySeq();
    ~CFMLamPlySeq() override;
    unsigned int QueryInterface(int id, void** out) override;
    unsigned int EnumPlies(IFMLamPly** plies) override;
    unsigned int SetEnumPlies(IFMLamPly** plies) override;
    unsigned int GetName(char* name) override;
    unsigned int SetName(char* name) override;
    unsigned int GetNumPlies(int* count) override;
    unsigned int SetNumPlies(int* count) override;
    unsigned int GetId(int* id) override;
    unsigned int SetId(int* id) override;
    unsigned int GetOffSet(double* offset) override;
    unsigned int SetOffSet(double* offset) override;

    // Takes no model, unlike ExportMaterials and ExportProperties. A change that needs the model
    // here has to alter this signature and its callers.
    unsigned int ExportComposites(CMessage& log);
};

class CFMProperty : public IFMProperty
{
public:
    CFMProperty();
    ~CFMProperty() override;
    unsigned int QueryInterface(int id, void** out) override;
    unsigned int GetId(int* id) override;
    unsigned int GetName(char* name) override;
    unsigned int SetId(int* id) override;
    unsigned int SetName(char* name) override;
    // Introduced by this class and not by IFMProperty, at position 6 after the interface's 0 to 5.
    // Code that holds just an IFMProperty pointer cannot call it.
    virtual int id();                                                      // 6

    unsigned int ExportProperties(IFMFeaModel* model, CMessage& log);
};

// Independent of CFMProperty: it supplies the words but neither id nor name members. The curve,
// surface and volume property classes stand apart from CFMProperty in the same way.
class CFMPointProperty : public IFMPointProperty
{
public:
    unsigned int EnumPointProperty(IFMWordAndValue** words) override;
    unsigned int SetEnumPointProperty(IFMWordAndValue** words) override;
    unsigned int GetNumWords(int* count) override;
    unsigned int SetNumWords(int* count) override;
    unsigned int GetTheClassName(char* name) override;
    virtual ~CFMPointProperty();                                           // 5
};

// The top of a three-level walk: the property lists intervals, an interval lists sections and a
// section lists words. For 2 intervals with 1 section each, that takes one GetNumCurveIntervals
// call, two GetNumCurveSections calls and two GetNumWords calls. Each level needs its own count
// variable.
class CFMCurveProperty : public IFMCurveProperty
{
public:
    unsigned int EnumCurveInterval(IFMCurveInterval** intervals) override;
    unsigned int SetEnumCurveInterval(IFMCurveInterval** intervals) override;
    unsigned int GetNumCurveIntervals(int* count) override;
    unsigned int SetNumCurveIntervals(int* count) override;
    // The getter of the pair despite the name without Get: the argument receives the offset, and
    // SetCurveEndOffset is the other direction. CurveEndRelease is named the same way.
    unsigned int CurveEndOffset(double* offset) override;
    unsigned int SetCurveEndOffset(double* offset) override;
    unsigned int CurveEndRelease(IFMDegreeOfFreedomAndCoefficient* release) override;
    unsigned int SetCurveEndRelease(IFMDegreeOfFreedomAndCoefficient* release) override;
    unsigned int GetTheClassName(char* name) override;
    // GetName and GetCurveId stay abstract.
};

class CFMCurveInterval : public IFMCurveInterval
{
public:
    unsigned int GetParametricPoint(IFMParametricPoint* point) override;
    unsigned int SetParametricPoint(IFMParametricPoint* point) override;
    unsigned int EnumCurveSections(IFMCurveSection** sections) override;
    unsigned int SetCurveSections(IFMCurveSection** sections) override;
    unsigned int GetNumCurveSections(int* count) override;
    unsigned int SetNumCurveSections(int* count) override;
    unsigned int GetEulerAngles(double* angles) override;
    unsigned int SetEulerAngles(double* angles) override;
};

class CFMCurveSection : public IFMCurveSection
{
public:
    unsigned int EnumCurveSectionProperty(IFMWordAndValue** words) override;
    unsigned int SetEnumCurveSectionProperty(IFMWordAndValue** words) override;
    unsigned int GetNumWords(int* count) override;
    unsigned int SetNumwords(int* count) override;
};

class CFMSurfaceProperty : public IFMSurfaceProperty
{
public:
    // Passes the sections without a count, since this class has no member for their number. The
    // words inside a section do have one, in GetNumWords of CFMSurfaceSection.
    unsigned int GetSurfaceSections(IFMSurfaceSection** sections) override;
    unsigned int SetSurfaceSections(IFMSurfaceSection** sections) override;
    unsigned int GetTheClassName(char* name) override;
    // GetName and GetSurfaceId stay abstract.
    virtual ~CFMSurfaceProperty();                                         // 5
};

class CFMSurfaceSection : public IFMSurfaceSection
{
public:
    unsigned int EnumSurfaceSectionProperty(IFMWordAndValue** words) override;
    unsigned int SetEnumSurfaceSectionProperty(IFMWordAndValue** words) override;
    unsigned int GetNumWords(int* count) override;
    unsigned int SetNumwords(int* count) override;
    virtual ~CFMSurfaceSection();                                          // 4
};

class CFMVolumeProperty : public IFMVolumeProperty
{
public:
    unsigned int EnumVolumeProperty(IFMWordAndValue** words) override;
    unsigned int SetEnumVolumeProperty(IFMWordAndValue** words) override;
    unsigned int GetNumWords(int* count) override;
    unsigned int SetNumWords(int* count) override;
    unsigned int GetTheClassName(char* name) override;
    virtual ~CFMVolumeProperty();                                          // 5
};

// Common base of the loads. It answers name, id and type name, but a class derived from it must
// still implement QueryInterface before it can be created.
class CFMLoadsAndBoundaryConditions : public IFMLoadsAndBoundaryConditions
{
public:
    // QueryInterface stays abstract.
    unsigned int GetName(char* name) override;
    unsigned int GetId(int* id) override;
    unsigned int GetTypeName(char* name) override;
    unsigned int SetName(char* name) override;
    unsigned int SetId(int* id) override;
    unsigned int GetTheClassName(char* name) override;
    unsigned int SetTypeName(char* name) override;

    // The node variable is passed as its implementation class and the other two as interfaces.
    // Their Export members differ: those for nodes and elements take a load and its type, the
    // contact one takes the model and a contact load, so a new load kind must go to the variable
    // with the fitting form.
    unsigned int ExportLoadsAndBoundaryCondtions(IFMFeaModel* model, CFMNodeVariable* nodeVariable,
                                                 IFMElementVariable* elementVariable,
                                                 IFMContactVariable* contactVariable,
                                                 CMessage& log);
};

// Adds the target, frame, load-case and job accessors to the common load part. Several interface
// members stay abstract, so this class serves as a base only, and a missing override shows up as a
// build error where the reader creates its load.
class CFMSinglePointConstraintLoad : public CFMLoadsAndBoundaryConditions,
                                     public IFMSinglePointConstraintLoad
{
public:
    unsigned int GetNodeOutput(IFMNodeOutput** target) override;
    unsigned int SetNodeOutput(IFMNodeOutput* target) override;
    unsigned int GetCoordinateFrame(IFMCoordinateFrame** frame) override;
    unsigned int SetCoordinateFrame(IFMCoordinateFrame* frame) override;
    unsigned int EnumLoadCases(IFMLoadCase** loadCases) override;
    unsigned int SetEnumLoadCases(IFMLoadCase** loadCases) override;
    unsigned int GetNumLoadcases(int* count) override;
    unsigned int SetNumLoadcases(int* count) override;
    unsigned int EnumJobs(IFMAnalysisJob** jobs) override;
    unsigned int SetEnumJobs(IFMAnalysisJob** jobs) override;
    unsigned int GetNumJobs(int* count) override;
    // The value list and the coefficient list have separate counts, this one and
    // GetNumDofsAndCoeffcient. Using one for the other misreads the list when they differ.
    unsigned int GetNumDofsAndValues(int* count) override;
    unsigned int SetNumDofsAndValues(int* count) override;
    unsigned int GetNumDofsAndCoeffcient(int* count) override;
    unsigned int SetNumDofsAndCoeffcient(int* count) override;
    unsigned int SetNumJobs(int* count) override;
    unsigned int GetTheClassName(char* name) override;
    // The load operations that the element and nodal imports read stay
    // abstract: GetElementOutput, EnumDegreeOfFreedomAndValue, QueryLbc and
    // positions 23 to 33.
};

class CFMLoadCase : public IFMLoadCase
{
public:
    CFMLoadCase();
    ~CFMLoadCase() override;
    unsigned int GetName(char* name) override;
    unsigned int SetName(char* name) override;
    unsigned int EnumLoadsAndBoundaryConditions(IFMLoadsAndBoundaryConditions** lbcs) override;
    unsigned int SetEnumLoadsAndBoundaryConditions(IFMLoadsAndBoundaryConditions** lbcs) override;
    unsigned int GetId(int* id) override;
    unsigned int SetId(int* id) override;
    unsigned int GetNumLoadsAndBoundaryConditions(int* count) override;
    unsigned int SetNumLoadsAndBoundaryConditions(int* count) override;
    unsigned int GetLoadCaseType(int* type) override;
    // New in this class, at position 10 after the ten interface members, with id() following at
    // 11. Neither can be called through an IFMLoadCase pointer, and swapping the two exchanges
    // their positions.
    virtual unsigned int GetTheClassName(char* name);                      // 10
    virtual int id();                                                      // 11

    unsigned int ExportLoadcases(IFMFeaModel* model, CMessage& log);
};

class CFMLoadCaseAndLbcRelation : public IFMLoadCaseAndLbcRelation
{
public:
    unsigned int GetLoadCase(IFMLoadCase* loadCase) override;
    unsigned int SetLoadCase(IFMLoadCase* loadCase) override;
    unsigned int GetLoadsAndBoundaryConditions(IFMLoadsAndBoundaryConditions* lbc) override;
    unsigned int SetLoadsAndBoundaryConditions(IFMLoadsAndBoundaryConditions* lbc) override;
};

// Sixteen members at positions 0 to 15, then the destructor at 16 and id() at 17. The analysis
// kind is passed as a code through GetAnalysisName, while jobs and parameters are lists with their
// own counts.
class CFMSubCase : public IFMSubCase
{
public:
    CFMSubCase();
    unsigned int GetName(char* name) override;
    unsigned int GetId(int* id) override;
    unsigned int SetName(char* name) override;
    unsigned int EnumAnalysisJobs(IFMAnalysisJob** jobs) override;
    unsigned int EnumSubCaseParameters(IFMWordAndValue** words) override;
    unsigned int GetAnalysisName(unsigned* code) override;
    unsigned int SetId(int* id) override;
    unsigned int GetLoadCase(IFMLoadCase* loadCase) override;
    unsigned int GetNumJobs(int* count) override;
    unsigned int SetAnalysisName(unsigned* code) override;
    unsigned int SetEnumAnalysisJobs(IFMAnalysisJob** jobs) override;
    unsigned int SetEnumSubCaseParameters(IFMWordAndValue** words) override;
    unsigned int GetNumSubcaseParameters(int* count) override;
    unsigned int SetLoadCase(IFMLoadCase* loadCase) override;
    unsigned int SetNumJobs(int* count) override;
    unsigned int SetNumSubcaseParameters(int* count) override;
    virtual ~CFMSubCase();                                                 // 16
    virtual int id();                                                      // 17

    unsigned int ExportSubCases(IFMFeaModel* model, CMessage& log);
};

class CFMStaticSubcase : public CFMSubCase
{
public:
    // Declared without override because CFMSubCase has no such member. It takes the next position
    // after id(), so it can be called through CFMStaticSubcase but not through a CFMSubCase
    // pointer.
    virtual unsigned int GetTheClassName(char* name);
};

class CFMDynamicSubCase : public CFMSubCase, public IFMDynamicSubCase
{
public:
    // Overrides the member of the IFMDynamicSubCase part, in contrast to the static subcase, which
    // introduces its own. A caller holding a CFMSubCase pointer has to get to that second part
    // first.
    unsigned int GetTheClassName(char* name) override;
    unsigned int GetFrequencyRange(double* range) override;
    unsigned int SetFrequencyRange(double* range) override;
    unsigned int GetNumberOfModes(int* count) override;
    unsigned int SetNumberOfModes(int* count) override;
};

class CFMAnalysisJob : public IFMAnalysisJob
{
public:
    CFMAnalysisJob();
    ~CFMAnalysisJob() override;
    unsigned int GetName(char* name) override;
    unsigned int GetId(int* id) override;
    unsigned int EnumJobParameters(IFMWordAndValue** words) override;
    unsigned int SetEnumJobParameters(IFMWordAndValue** words) override;
    unsigned int SetId(int* id) override;
    unsigned int GetTheClassName(char* name) override;
    unsigned int SetNumJobsParameters(int* count) override;
    unsigned int SetEnumSubCases(IFMSubCase** subcases) override;
    unsigned int SetNumSubcases(int* count) override;
    unsigned int GetAnalysisName(unsigned* code) override;
    unsigned int SetAnalysisName(unsigned* code) override;
    // Positions 3 (SetName), 7 (EnumSubCases), 9 (GetNumJobsParameters) and
    // 10 (GetNumSubcases) stay abstract.
    virtual int id();                                                      // 16
    // Positions 17 to 20 stay occupied behind id() at 16. A new virtual member belongs after them;
    // placed before, it would push the reserved ones and break the numbering.
    F7_RESERVED_POSITION(17)                                               // 17
    F7_RESERVED_POSITION(18)                                               // 18
    F7_RESERVED_POSITION(19)                                               // 19
    F7_RESERVED_POSITION(20)                                               // 20

    unsigned int ExportJobs(IFMFeaModel* model, CMessage& log);
    unsigned int ExportLoadStep(IFMFeaModel* model, CMessage& log);
};

// The outer level of a results walk: a variable lists value types, and a value type lists values.
// Load cases and degrees of freedom hang directly on the variable, each with a count of its own.
class CFMFieldVariable : public IFMFieldVariable
{
public:
    unsigned int GetTheClassName(char* name) override;
    unsigned int EnumDegreeOfFreedom(unsigned** dofs) override;
    unsigned int SetEnumDegreeOfFreedom(unsigned** dofs) override;
    unsigned int GetNumDofs(int* count) override;
    unsigned int SetNumDofs(int* count) override;
    unsigned int EnumLoadCases(IFMLoadCase** loadCases) override;
    unsigned int SetEnumLoadCases(IFMLoadCase** loadCases) override;
    unsigned int GetNumLoadcases(int* count) override;
    unsigned int SetNumLoadcases(int* count) override;
    unsigned int EnumVariableValueType(IFMFieldVariableValueType** types) override;
    unsigned int SetEnumVariableValueType(IFMFieldVariableValueType** types) override;
    unsigned int GetNumVariableValueTypes(int* count) override;
    unsigned int SetNumVariableValueTypes(int* count) override;
    unsigned int GetCoordinateFrame(IFMCoordinateFrame* frame) override;
    unsigned int SetCoordinateFrame(IFMCoordinateFrame* frame) override;
    unsigned int GetScale(double* scale) override;
    unsigned int SetScale(double* scale) override;
};

class CFMFieldVariableValueType : public IFMFieldVariableValueType
{
public:
    unsigned int EnumVariableValues(IFMFieldVariableValue** values) override;
    unsigned int SetEnumVariableValues(IFMFieldVariableValue** values) override;
    unsigned int GetNumVariableValues(int* count) override;
    unsigned int SetNumVariableValues(int* count) override;
    unsigned int GetValueType(unsigned* type) override;
    unsigned int SetValueType(unsigned* type) override;
    unsigned int GetVariableType(char* type) override;
    unsigned int SetVariableType(char* type) override;
};

// Keeps GetTheClassName abstract, so it cannot be created alone. The element and contact variables
// below fill that gap with their own overrides.
class CFMFieldVariableValue : public IFMFieldVariableValue
{
public:
    CFMFieldVariableValue();
    ~CFMFieldVariableValue() override;
    // Position 1 (GetTheClassName) stays abstract.
};

class CFMElementVariable : public CFMFieldVariableValue, public IFMElementVariable
{
public:
    CFMElementVariable();
    ~CFMElementVariable() override;
    unsigned int EnumVariableValues(UNIONDATATYPE* values) override;
    unsigned int SetEnumVariableValues(UNIONDATATYPE* values) override;
    unsigned int GetNumValues(int* count) override;
    unsigned int SetNumValues(int* count) override;
    unsigned int GetElementOutput(IFMElementOutput* target) override;
    unsigned int SetElementOutput(IFMElementOutput* target) override;
    unsigned int GetTheClassName(char* name) override;
    // Virtual, unlike the family exporters, so a reader's replacement is reached through the
    // interface pointer that the load exporter receives.
    unsigned int Export(IFMSinglePointConstraintLoad* load, int lbcType, CMessage& log) override;
};

class CFMNodeVariable : public IFMNodeVariable
{
public:
    CFMNodeVariable();
    unsigned int EnumVariableValues(UNIONDATATYPE* values) override;
    unsigned int SetEnumVariableValues(UNIONDATATYPE* values) override;
    unsigned int GetNumValues(int* count) override;
    unsigned int SetNumValues(int* count) override;
    unsigned int GetNodeOutput(IFMNodeOutput* target) override;
    unsigned int SetNodeOutput(IFMNodeOutput* target) override;
    unsigned int GetTheClassName(char* name) override;
    unsigned int Export(IFMSinglePointConstraintLoad* load, int lbcType, CMessage& log) override;
    // Introduced here at position 8, behind eight interface members. The element variable has no
    // such line because its destructor overrides the one of CFMFieldVariableValue.
    virtual ~CFMNodeVariable();                                            // 8
};

// Builds field text by repeated StringCheckAndConcat calls. The buffer is passed by address
// because growing may move it, so no older copy of the pointer may be used afterwards. A text of 4
// characters adds 5 with its "|", and the terminating null needs room too.
class CFMContactVariable : public CFMFieldVariableValue, public IFMContactVariable
{
public:
    CFMContactVariable();
    ~CFMContactVariable() override;
    unsigned int GetTheClassName(char* name) override;
    unsigned int Export(IFMFeaModel* model, IFMContactLoad* load, CMessage& log) override;

    // Appends text and "|" to the field text, growing the buffer first
    // when needed.
    unsigned int StringCheckAndConcat(char** buffer, char* text);

private:
    // Both counters start at 0 and belong to the object, while the buffer belongs to the call. One
    // object can therefore follow one buffer at a time; passing a second buffer midway would apply
    // the first one's numbers to it.
    int32_t m_length = 0;
    int32_t m_capacity = 0;
};

class CFMTabularField : public IFMTabularField
{
public:
    unsigned int GetDependentsAtPosition(int* position, double* value) override;
    // Needs two selectors, the variable and the position, where the dependent value needs just the
    // position. Both are passed by address but are inputs, so the caller sets them before the
    // call.
    unsigned int GetIndependentsAtPosition(int* variable, int* position, double* value) override;
    unsigned int GetId(int* id) override;
    unsigned int GetName(char* name) override;
    unsigned int GetType(int* type) override;
    // Gives three sizes in one call, so a caller has to supply three variables even for a table
    // that uses fewer.
    unsigned int GetNumEntries(int* s1, int* s2, int* s3) override;
    unsigned int GetDependentsForIndependents(IFMMeshOutput* at, double* values) override;
    unsigned int SetDependentsAtPosition(int* position, double* value) override;
    unsigned int SetDependentsForIndependents(IFMMeshOutput* at, double* values) override;
    unsigned int SetId(int* id) override;
    unsigned int SetIndependentsAtPosition(int* position, IFMMeshOutput* at) override;
    unsigned int SetName(char* name) override;
    unsigned int SetNumEntries(int* s1, int* s2, int* s3) override;
    unsigned int SetType(int* type) override;
    // GetActiveIndependentVariable stays abstract.

    unsigned int Export(IFMFeaModel* model, CMessage& log);
};

// Points are fetched one by one by index, but weights and knots are written as whole arrays with
// no size passed. The caller must therefore ask for the point count and order first. By the usual
// definition a full knot vector has points plus order values, so 4 points of order 4 need 8.
class CFMSplineCurve : public IFMSplineCurve
{
public:
    unsigned int QueryInterface(int id, void** out) override;
    unsigned int GetTheClassName(char* name) override;
    unsigned int GetNumPoints(int* count) override;
    unsigned int GetSplinePoints(int index, double* xyz) override;
    unsigned int SetNumPoints(int* count) override;
    unsigned int GetOrder(int* order) override;
    unsigned int SetOrder(int* order) override;
    unsigned int GetWeights(float* weights) override;
    unsigned int SetWeights(float* weights) override;
    unsigned int GetKnots(float* knots) override;
    unsigned int SetKnots(float* knots) override;
    // Positions 14 to 20 stay abstract.

    unsigned int ExportSplineCurves(IFMFeaModel* model, CMessage& log);
};

// The control net is addressed by one index, so 5 U points by 4 V points make 20 control points,
// with as many weights. Trimming loops hold at least one curve each, so FindTrimCurveLoops can
// need up to count entries in loopSizes. Its result 0 must be checked before the sizes are used.
class CFMNurbSurface : public IFMNurbSurface
{
public:
    unsigned int QueryInterface(int id, void** out) override;
    unsigned int GetTheClassName(char* name) override;
    unsigned int GetNumUPoints(int* count) override;
    unsigned int SetNumUPoints(int* count) override;
    unsigned int GetNumVPoints(int* count) override;
    unsigned int SetNumVPoints(int* count) override;
    unsigned int GetControlPoint(int index, double* xyz) override;
    unsigned int SetControlPoint(double* xyz) override;
    unsigned int GetUOrder(int* order) override;
    unsigned int SetUOrder(int* order) override;
    unsigned int GetVOrder(int* order) override;
    unsigned int SetVOrder(int* order) override;
    unsigned int GetWeights(float* weights) override;
    unsigned int SetWeights(float* weights) override;
    unsigned int GetUKnots(float* knots) override;
    unsigned int SetUKnots(float* knots) override;
    unsigned int GetVKnots(float* knots) override;
    unsigned int SetVKnots(float* knots) override;
    unsigned int GetNumTrimCurves(int* count) override;
    unsigned int SetNumTrimCurves(int* count) override;
    // Fills the one curve object supplied by the caller, whereas EnumTrimCurves works on curve
    // pointers. The index must stay below the number from GetNumTrimCurves.
    unsigned int GetTrimCurve(int index, IFMSplineCurve* curve) override;
    unsigned int EnumTrimCurves(IFMSplineCurve** curves) override;
    // GetId, SetDbId and GetDbId stay abstract.

    unsigned int ExportNurbSurfaces(IFMFeaModel* model, CMessage& log);
    // Orders the trimming curves into closed loops, outer loop first;
    // returns the number of loops, 0 when they cannot be ordered.
    unsigned int FindTrimCurveLoops(int count, int* loopSizes, IFMSplineCurve** curves);
};
