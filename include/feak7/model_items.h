/*
 * Declares the abstract classes through which a finite-element model is handed over piece by
 * piece: mesh items, groups, constraints, materials, properties, loads, cases, variables, tables
 * and geometry. Results come back through pointers the caller supplies, and a list is usually read
 * with an Enum operation for the entries and a GetNum operation for their count. Declaration order
 * fixes the positions, so inserting, removing or reordering a virtual member shifts those after it
 * and breaks code built against the old order. Classes that show different sides of a model object
 * are mostly unrelated by inheritance, so QueryInterface or QueryLbc leads between them, not a
 * cast.
 */
#pragma once
// Item interfaces of the model exchange: what the solver-deck reader
// implements and the import calls. The number beside a member is its
// position (see model_types.h). Every operation returns an unsigned status
// that the import does not look at; values pass through pointers.

#include "feak7/model_types.h"

// Fills a position that no member of the interface holds.
#define F7_RESERVED_POSITION(n) \
    virtual unsigned int ReservedPosition##n() { return 0; }

// Root of the classes that can be asked for another interface. It uses up positions 0 and 1, so a
// class derived directly from it starts its own operations at 2. Classes without this base start
// theirs at 1 when they have a virtual destructor and at 0 when they do not.
class IFMUnknown
{
public:
    // The numbering counts the destructor as one position. That fits the Microsoft ABI, where a
    // virtual destructor takes one table entry; the Itanium ABI gives it two.
    virtual ~IFMUnknown() = default;                                       // 0
    // The result leaves as void**, so the compiler cannot check that the id and the pointer type
    // belong together. The caller has to pass the address of a pointer to exactly the interface
    // the id stands for; with any other type, later calls would land on the wrong positions.
    virtual unsigned int QueryInterface(int id, void** out) = 0;           // 1
};

// Container of the mesh items. Its operations continue the numbering of the base, from GetId at 2
// to SetNumItems at 7 and id() at 8.
class IFMMesh : public IFMUnknown
{
public:
    virtual unsigned int GetId(int* id) = 0;                               // 2
    // There is no length argument, so how many entries belong to the list has to come from
    // GetNumItems.
    virtual unsigned int EnumItems(IFMItem** items) = 0;                   // 3
    virtual unsigned int SetEnumItems(IFMItem** items) = 0;                // 4
    virtual unsigned int SetId(int* id) = 0;                               // 5
    virtual unsigned int GetNumItems(int* count) = 0;                      // 6
    virtual unsigned int SetNumItems(int* count) = 0;                      // 7
    // Returns the id itself instead of a status. Besides
    // IFMSinglePointConstraintLoad::GetNumComponents it is the one operation here that does so,
    // and its result must not be dropped like a status.
    virtual int id() = 0;                                                  // 8
};

// Identity of an object: id, name and class name. IFMNode, IFMElement and IFMPoint do not derive
// from it, so a pointer to one of those cannot be converted to IFMItem; the declared way across is
// QueryInterface.
class IFMItem : public IFMUnknown
{
public:
    // No buffer size is passed, here or in the other name getters, so the caller's buffer must
    // already be large enough for the text and its terminating zero.
    virtual unsigned int GetName(char* name) = 0;                          // 2
    virtual unsigned int GetId(int* id) = 0;                               // 3
    // The parameter is a plain char*, so standard C++ rejects a string literal; the caller passes
    // a writable buffer.
    virtual unsigned int SetName(char* name) = 0;                          // 4
    virtual unsigned int SetId(int* id) = 0;                               // 5
    virtual unsigned int GetTheClassName(char* name) = 0;                  // 6
};

// Adds no operation, so its positions are those of IFMUnknown, and it serves as a distinct type. A
// first operation declared here would take position 2.
class IFMGeometricItem : public IFMUnknown
{
};

// Position of a point in space. Both operations take a bare double* that means an array of three;
// the address of a single double would compile and be overrun.
class IFMPoint : public IFMUnknown
{
public:
    virtual unsigned int GetPoint(double* xyz) = 0;                        // 2
    virtual unsigned int SetPoint(double* xyz) = 0;                        // 3
};

// Despite the similar name it is not an IFMPoint and offers no coordinates, just its class name.
// IFMCurveInterval passes it to place an interval.
class IFMParametricPoint
{
public:
    virtual ~IFMParametricPoint() = default;                               // 0
    virtual unsigned int GetTheClassName(char* name) = 0;                  // 1
};

// Getters at 2 to 4 are followed by the setters in the same order, each three positions later:
// GetOrigin is 2 and SetOrigin 5, GetType is 4 and SetType 7.
class IFMCoordinateFrame : public IFMUnknown
{
public:
    virtual unsigned int GetOrigin(IFMPoint** origin) = 0;                 // 2
    // Takes the address of a double*, not an array as IFMPoint::GetPoint does. The signature
    // states neither the number of values nor who owns them. The spelling "Matix" belongs to the
    // name, and an override has to repeat it.
    virtual unsigned int GetTransformationMatix(double** matrix) = 0;      // 3
    virtual unsigned int GetType(unsigned* type) = 0;                      // 4
    virtual unsigned int SetOrigin(IFMPoint** origin) = 0;                 // 5
    virtual unsigned int SetTransformationMatix(double** matrix) = 0;      // 6
    virtual unsigned int SetType(unsigned* type) = 0;                      // 7
    // Leads from the frame to an IFMItem, which has the id and name operations that the frame
    // itself lacks.
    virtual unsigned int GetClassPointer(IFMItem** item) = 0;              // 8
    virtual unsigned int GetTheClassName(char* name) = 0;                  // 9
};

// Ties a node to its model. Neither the id nor the coordinates can be read here; those operations
// are in IFMItem and IFMPoint, which are not bases of this class.
class IFMNode : public IFMUnknown
{
public:
    // The pointer is passed by value, so the call cannot replace the caller's pointer; the caller
    // must already have a model object to pass. Compare IFMCoordinateFrame::GetOrigin, which takes
    // the address of a pointer.
    virtual unsigned int GetFeaModel(IFMFeaModel* model) = 0;              // 2
    virtual unsigned int SetFeaModel(IFMFeaModel* model) = 0;              // 3
    virtual unsigned int GetTheClassName(char* name) = 0;                  // 4
};

// No virtual destructor: position 0 is an operation.
class IFMMeshOutput
{
public:
    // The class name is the one thing that can be asked here. IFMTabularField takes this type as
    // the place at which a table is read or set.
    virtual unsigned int GetTheClassName(char* name) = 0;                  // 0

protected:
    // Protected and non-virtual, so code outside the class hierarchy cannot delete an object
    // through this interface; the implementer destroys it through its own type. Making it virtual
    // and public at the top would move GetTheClassName from 0 to 1. The same holds for the other
    // protected destructors below.
    ~IFMMeshOutput() = default;
};

// Nodal target of a load or a node variable. The class name tells which kind of target it is, and
// IFMNodeGroup builds on this class.
class IFMNodeOutput : public IFMUnknown
{
public:
    virtual unsigned int GetTheClassName(char* name) = 0;                  // 2
};

// Element-side counterpart of IFMNodeOutput with the same positions but no common type below
// IFMUnknown, which is why loads have separate operations for the two. IFMElementGroup does not
// derive from it, so going from the target to a group needs QueryInterface.
class IFMElementOutput : public IFMUnknown
{
public:
    virtual unsigned int GetTheClassName(char* name) = 0;                  // 2
};

// Joins an element to its nodes, material, property, topology and model. The matching setters do
// not follow their getters: GetTopology is 7 while SetTopology is 15.
class IFMElement : public IFMUnknown
{
public:
    // Reading yields node ids, but SetEnumNodes below takes node objects, so the result of one
    // cannot be passed to the other. The number of ids comes from GetNumNodes.
    virtual unsigned int EnumNodes(int** nodeIds) = 0;                     // 2
    virtual unsigned int SetEnumNodes(IFMNode** nodes) = 0;                // 3
    // The two GetMaterial overloads differ just in the pointer type, so the variable passed by the
    // caller decides whether a laminate or a plain material is asked for. A bare nullptr would be
    // ambiguous and not compile.
    virtual unsigned int GetMaterial(IFMLamPlySeq** laminate) = 0;         // 4
    virtual unsigned int GetMaterial(IFMMaterial** material) = 0;          // 5
    virtual unsigned int GetProperty(IFMProperty** property) = 0;          // 6
    virtual unsigned int GetTopology(IFMTopology** topology) = 0;          // 7
    virtual unsigned int GetTheClassName(char* name) = 0;                  // 8
    virtual unsigned int GetFeaModel(IFMFeaModel* model) = 0;              // 9
    virtual unsigned int SetFeaModel(IFMFeaModel* model) = 0;              // 10
    // Accepts a plain material; there is no setter for a laminate, although GetMaterial can read
    // one.
    virtual unsigned int SetMaterial(IFMMaterial* material) = 0;           // 11
    virtual unsigned int SetProperty(IFMProperty* property) = 0;           // 12
    virtual unsigned int GetNumNodes(int* count) = 0;                      // 13
    virtual unsigned int SetNumNodes(int* count) = 0;                      // 14
    virtual unsigned int SetTopology(IFMTopology* topology) = 0;           // 15
};

// Describes an element's form through a shape code, an order code and a word count. It has no
// QueryInterface, so what IFMElement::GetTopology delivers cannot be asked for another interface
// through these operations.
class IFMTopology
{
public:
    virtual ~IFMTopology() = default;                                      // 0
    virtual unsigned int GetShape(unsigned* shape) = 0;                    // 1
    virtual unsigned int SetShape(unsigned* shape) = 0;                    // 2
    virtual unsigned int GetTopologyOrder(unsigned* order) = 0;            // 3
    virtual unsigned int SetTopologyOrder(unsigned* order) = 0;            // 4
    virtual unsigned int GetNumWords(int* count) = 0;                      // 5
    virtual unsigned int SetNumWords(int* count) = 0;                      // 6
};

// The curve, surface and volume topologies share one layout, with the list at 1, its setter at 2
// and the class name at 3, yet they are unrelated types. None has a count operation, so the list
// length has to be known from elsewhere.
class IFMCurveTopology
{
public:
    virtual ~IFMCurveTopology() = default;                                 // 0
    virtual unsigned int EnumCurveTopo(unsigned** topo) = 0;               // 1
    virtual unsigned int SetEnumCurveTopo(unsigned** topo) = 0;            // 2
    virtual unsigned int GetTheClassName(char* name) = 0;                  // 3
};

// The name is spelled "Topolgy"; forward declarations and derived classes must use the same
// spelling or they name a different type.
class IFMSurfaceTopolgy
{
public:
    virtual ~IFMSurfaceTopolgy() = default;                                // 0
    virtual unsigned int EnumSurfaceTopo(unsigned** topo) = 0;             // 1
    virtual unsigned int SetEnumSurfaceTopo(unsigned** topo) = 0;          // 2
    virtual unsigned int GetTheClassName(char* name) = 0;                  // 3
};

class IFMVolumeTopology
{
public:
    virtual ~IFMVolumeTopology() = default;                                // 0
    virtual unsigned int EnumVolumeTopo(unsigned** topo) = 0;              // 1
    virtual unsigned int SetEnumVolumeTopo(unsigned** topo) = 0;           // 2
    virtual unsigned int GetTheClassName(char* name) = 0;                  // 3
};

// Pairs one element with a topology id, so that a part of an element can be addressed rather than
// the whole.
class IFMElementTopologyItem
{
public:
    virtual ~IFMElementTopologyItem() = default;                           // 0
    virtual unsigned int GetElement(IFMElement* element) = 0;              // 1
    virtual unsigned int SetElement(IFMElement* element) = 0;              // 2
    virtual unsigned int GetTopoId(int* id) = 0;                           // 3
    virtual unsigned int SetTopoId(int* id) = 0;                           // 4
    virtual unsigned int GetTheClassName(char* name) = 0;                  // 5
};

// Same pairing and same positions as IFMElementTopologyItem, but with an element group in place of
// the single element.
class IFMElementTopologyGroup
{
public:
    virtual ~IFMElementTopologyGroup() = default;                          // 0
    virtual unsigned int GetElementGroup(IFMElementGroup* group) = 0;      // 1
    virtual unsigned int SetElementGroup(IFMElementGroup* group) = 0;      // 2
    virtual unsigned int GetTopoId(int* id) = 0;                           // 3
    virtual unsigned int SetTopoId(int* id) = 0;                           // 4
    virtual unsigned int GetTheClassName(char* name) = 0;                  // 5
};

// Id, name and class name of a group; the members are listed by IFMNodeGroup and IFMElementGroup,
// neither of which derives from this class.
class IFMGroup
{
public:
    virtual ~IFMGroup() = default;                                         // 0
    virtual unsigned int GetName(char* name) = 0;                          // 1
    virtual unsigned int GetId(int* id) = 0;                               // 2
    virtual unsigned int SetName(char* name) = 0;                          // 3
    virtual unsigned int SetId(int* id) = 0;                               // 4
    virtual unsigned int GetTheClassName(char* name) = 0;                  // 5
    // This class has its own QueryInterface at 6 and does not derive from IFMUnknown, where it is
    // 1. Forcing an IFMGroup pointer to IFMUnknown would therefore reach GetName instead.
    virtual unsigned int QueryInterface(int id, void** out) = 0;           // 6
};

// Holds just the link between a group and its model, with the same single-pointer form as
// IFMNode::GetFeaModel.
class IFMFeaGroup
{
public:
    virtual ~IFMFeaGroup() = default;                                      // 0
    virtual unsigned int GetFeaModel(IFMFeaModel* model) = 0;              // 1
    virtual unsigned int SetFeaModel(IFMFeaModel* model) = 0;              // 2
};

// A node group is also the nodal target of a load (class name
// "IFMNodeGroup"), hence the node-output operations in front.
class IFMNodeGroup : public IFMNodeOutput
{
public:
    // Keeps EnumNodes at 4; without it EnumNodes would slide to 3. The position follows from the
    // place of the line, not from the number in brackets, which merely forms the member's name. In
    // a derived class a number already used by a base would override that member and add no
    // position.
    F7_RESERVED_POSITION(3)                                                // 3
    virtual unsigned int EnumNodes(IFMNode** nodes) = 0;                   // 4
    // Reading and setting both use node objects here, unlike IFMElement, whose EnumNodes yields
    // ids.
    virtual unsigned int SetEnumNodes(IFMNode** nodes) = 0;                // 5
    virtual unsigned int GetNumNodes(int* count) = 0;                      // 6
    virtual unsigned int SetNumNodes(int* count) = 0;                      // 7
};

// Lists elements as IFMNodeGroup lists nodes, but without a base class, so the list is at 1 and
// the class name comes last at 5. A shift in one group class says nothing about the other.
class IFMElementGroup
{
public:
    virtual ~IFMElementGroup() = default;                                  // 0
    virtual unsigned int EnumElements(IFMElement** elements) = 0;          // 1
    virtual unsigned int SetEnumElements(IFMElement** elements) = 0;       // 2
    virtual unsigned int GetNumElements(int* count) = 0;                   // 3
    virtual unsigned int SetNumElements(int* count) = 0;                   // 4
    virtual unsigned int GetTheClassName(char* name) = 0;                  // 5
};

// No virtual destructor: position 0 is an operation.
class IFMMultiPointConstraint
{
public:
    // Describes a constraint as two sides, dependent and independent, each with a list of node ids
    // and a list of degrees of freedom. Each of the four lists has its own count operation, so a
    // node count should not be used as the length of a degree-of-freedom list.
    virtual unsigned int GetMPCId(int* id) = 0;                            // 0
    virtual unsigned int SetMPCId(int* id) = 0;                            // 1
    // Takes a plain frame pointer, whereas IFMSinglePointConstraintLoad::GetCoordinateFrame takes
    // the address of one; the two calls are not written alike.
    virtual unsigned int GetCoordinateFrame(IFMCoordinateFrame* frame) = 0; // 2
    // Reading needs the address of a pointer, while SetCoefficient takes the array itself. The
    // class has no count for the coefficients.
    virtual unsigned int GetCoefficient(double** coefficients) = 0;        // 3
    virtual unsigned int SetCoefficient(double* coefficients) = 0;         // 4
    virtual unsigned int SetCoordinateFrame(IFMCoordinateFrame* frame) = 0; // 5
    virtual unsigned int GetTheClassName(char* name) = 0;                  // 6
    virtual unsigned int GetMpcTypeId(int* type) = 0;                      // 7
    virtual unsigned int GetDepNode(int** nodeIds) = 0;                    // 8
    virtual unsigned int SetDepNode(int* nodeIds) = 0;                     // 9
    virtual unsigned int GetIndNode(int** nodeIds) = 0;                    // 10
    virtual unsigned int SetIndNode(int* nodeIds) = 0;                     // 11
    virtual unsigned int SetMpcTypeId(int* type) = 0;                      // 12
    virtual unsigned int GetNumDepNode(int* count) = 0;                    // 13
    virtual unsigned int SetNumDepNode(int* count) = 0;                    // 14
    virtual unsigned int GetNumIndNode(int* count) = 0;                    // 15
    virtual unsigned int GetDepDofs(int** dofs) = 0;                       // 16
    virtual unsigned int SetDepDofs(int* dofs) = 0;                        // 17
    virtual unsigned int GetIndDofs(int** dofs) = 0;                       // 18
    virtual unsigned int SetIndDofs(int* dofs) = 0;                        // 19
    // Stands apart from GetNumIndNode at 15. Moving it next to its getter would renumber
    // GetDepDofs through SetIndDofs, now 16 to 19.
    virtual unsigned int SetNumIndNode(int* count) = 0;                    // 20
    virtual unsigned int GetNumDepDofs(int* count) = 0;                    // 21
    virtual unsigned int SetNumDepDofs(int* count) = 0;                    // 22
    virtual unsigned int GetNumIndDofs(int* count) = 0;                    // 23
    virtual unsigned int SetNumIndDofs(int* count) = 0;                    // 24

protected:
    ~IFMMultiPointConstraint() = default;
};

// Expresses a constraint term by term: one node, one degree of freedom with its coefficient, and a
// flag. IFMMultiPointConstraint gives the same kind of data as separate lists.
class IFMMpcNodalTerm
{
public:
    virtual ~IFMMpcNodalTerm() = default;                                  // 0
    virtual unsigned int GetDegreeOfFreedomAndCoefficient(
        IFMDegreeOfFreedomAndCoefficient* dof) = 0;                        // 1
    virtual unsigned int SetDegreeOfFreedomAndCoefficient(
        IFMDegreeOfFreedomAndCoefficient* dof) = 0;                        // 2
    // One flag in each term tells the sides apart, where IFMMultiPointConstraint has separate
    // dependent and independent operations.
    virtual unsigned int GetDependFlag(int* flag) = 0;                     // 3
    virtual unsigned int SetDependFlag(int* flag) = 0;                     // 4
    virtual unsigned int GetNode(IFMNode* node) = 0;                       // 5
    virtual unsigned int SetNode(IFMNode* node) = 0;                       // 6
};

// One degree of freedom with a number attached. It is shared by constraint terms, curve end
// releases and the values of a single-point load, so a change here reaches all three.
class IFMDegreeOfFreedomAndCoefficient
{
public:
    virtual ~IFMDegreeOfFreedomAndCoefficient() = default;                 // 0
    virtual unsigned int GetDegreeOfFreedom(int* dof) = 0;                 // 1
    virtual unsigned int SetDegreeOfFreedom(int* dof) = 0;                 // 2
    // When the object comes from IFMSinglePointConstraintLoad::EnumDegreeOfFreedomAndValue, this
    // is where the load's value is read, despite the word coefficient.
    virtual unsigned int GetCoefficient(double* value) = 0;                // 3
    virtual unsigned int SetCoefficient(double* value) = 0;                // 4
    // Fields are referred to by integer id and not by pointer, so the caller has to look the field
    // up itself.
    virtual unsigned int GetDynamicFieldId(int* id) = 0;                   // 5
    virtual unsigned int SetDynamicFieldId(int* id) = 0;                   // 6
    virtual unsigned int GetSpatialFieldId(int* id) = 0;                   // 7
    virtual unsigned int SetSpatialFieldId(int* id) = 0;                   // 8
    virtual unsigned int GetTheClassName(char* name) = 0;                  // 9
};

// No virtual destructor: position 0 is an operation.
class IFMWordAndValue
{
public:
    // A generic entry of id, name, type and value. Materials, point and volume properties, curve
    // and surface sections, subcases and jobs all hand out their parameters as lists of it.
    virtual unsigned int GetWordId(int* id) = 0;                           // 0
    virtual unsigned int GetName(char* name) = 0;                          // 1
    // One value type serves every word, so a reader needs the word type to know how to interpret
    // what GetValue delivers.
    virtual unsigned int GetWordType(unsigned* type) = 0;                  // 2
    virtual unsigned int GetValue(UNIONDATATYPE* value) = 0;               // 3
    virtual unsigned int GetTheClassName(char* name) = 0;                  // 4
    virtual unsigned int SetWordId(int* id) = 0;                           // 5
    virtual unsigned int SetName(char* name) = 0;                          // 6
    virtual unsigned int SetWordType(unsigned* type) = 0;                  // 7
    virtual unsigned int SetValue(UNIONDATATYPE* value) = 0;               // 8

protected:
    ~IFMWordAndValue() = default;
};

// No virtual destructor: position 0 is an operation.
class IFMMaterial
{
public:
    // Id, name and a list of words holding the material data. There is no QueryInterface here, in
    // contrast to the laminate IFMLamPlySeq.
    virtual unsigned int GetId(int* id) = 0;                               // 0
    virtual unsigned int EnumMaterialProperty(IFMWordAndValue** words) = 0; // 1
    virtual unsigned int GetName(char* name) = 0;                          // 2
    virtual unsigned int SetId(int* id) = 0;                               // 3
    virtual unsigned int SetEnumMaterialProperty(IFMWordAndValue** words) = 0; // 4
    virtual unsigned int SetName(char* name) = 0;                          // 5
    virtual unsigned int GetNumWords(int* count) = 0;                      // 6
    // Spelled with a lower-case w, as in IFMCurveSection and IFMSurfaceSection, while other
    // classes have SetNumWords. A member with the other spelling would not override this one and
    // would leave the class abstract; the override keyword catches that.
    virtual unsigned int SetNumwords(int* count) = 0;                      // 7
    virtual unsigned int GetTheClassName(char* name) = 0;                  // 8

protected:
    ~IFMMaterial() = default;
};

// One layer: material id, angle and thickness. Here each setter stands before its getter, SetMatId
// at 2 and GetMatId at 3, the reverse of the usual order, so the pairs must not be swapped to look
// like the rest.
class IFMLamPly : public IFMUnknown
{
public:
    virtual unsigned int SetMatId(int* id) = 0;                            // 2
    // Gives an id, not an IFMMaterial, so the material must be found by that number.
    virtual unsigned int GetMatId(int* id) = 0;                            // 3
    virtual unsigned int SetOrientation(double* angle) = 0;                // 4
    virtual unsigned int GetOrientation(double* angle) = 0;                // 5
    virtual unsigned int SetThickness(double* thickness) = 0;              // 6
    virtual unsigned int GetThickness(double* thickness) = 0;              // 7
    // The ply number is passed by address too, so the caller needs a variable for it and cannot
    // pass a literal.
    virtual unsigned int GetLayerName(int* ply, char* name) = 0;           // 8
    virtual unsigned int SetLayerName(int* ply, char* name) = 0;           // 9
};

// The stack of layers that IFMElement::GetMaterial can deliver in place of a plain material.
// GetNumPlies gives the length of the list from EnumPlies.
class IFMLamPlySeq : public IFMUnknown
{
public:
    virtual unsigned int EnumPlies(IFMLamPly** plies) = 0;                 // 2
    virtual unsigned int SetEnumPlies(IFMLamPly** plies) = 0;              // 3
    virtual unsigned int GetName(char* name) = 0;                          // 4
    virtual unsigned int SetName(char* name) = 0;                          // 5
    virtual unsigned int GetNumPlies(int* count) = 0;                      // 6
    virtual unsigned int SetNumPlies(int* count) = 0;                      // 7
    virtual unsigned int GetId(int* id) = 0;                               // 8
    virtual unsigned int SetId(int* id) = 0;                               // 9
    // Written "OffSet" with a capital S, unlike CurveEndOffset in IFMCurveProperty; an override
    // must match it.
    virtual unsigned int GetOffSet(double* offset) = 0;                    // 10
    virtual unsigned int SetOffSet(double* offset) = 0;                    // 11
};

// Carries just id and name. The actual data is in the point, curve, surface and volume property
// classes, which do not derive from this one, so an IFMProperty pointer has to be queried for
// them.
class IFMProperty : public IFMUnknown
{
public:
    virtual unsigned int GetId(int* id) = 0;                               // 2
    virtual unsigned int GetName(char* name) = 0;                          // 3
    virtual unsigned int SetId(int* id) = 0;                               // 4
    virtual unsigned int SetName(char* name) = 0;                          // 5
};

// No virtual destructor: position 0 is an operation.
class IFMPointProperty
{
public:
    // The words belong directly to the property, with no section level between. IFMVolumeProperty
    // has the same five operations in the same order.
    virtual unsigned int EnumPointProperty(IFMWordAndValue** words) = 0;   // 0
    virtual unsigned int SetEnumPointProperty(IFMWordAndValue** words) = 0; // 1
    virtual unsigned int GetNumWords(int* count) = 0;                      // 2
    virtual unsigned int SetNumWords(int* count) = 0;                      // 3
    virtual unsigned int GetTheClassName(char* name) = 0;                  // 4

protected:
    ~IFMPointProperty() = default;
};

// Top of a chain: a curve property lists intervals, an interval lists sections, and a section
// lists the words with the values. Each level has its own count, read before going down to the
// next.
class IFMCurveProperty
{
public:
    virtual ~IFMCurveProperty() = default;                                 // 0
    virtual unsigned int EnumCurveInterval(IFMCurveInterval** intervals) = 0; // 1
    virtual unsigned int SetEnumCurveInterval(IFMCurveInterval** intervals) = 0; // 2
    virtual unsigned int GetNumCurveIntervals(int* count) = 0;             // 3
    virtual unsigned int SetNumCurveIntervals(int* count) = 0;             // 4
    // This is the reading half of the pair although its name has no "Get"; the same goes for
    // CurveEndRelease at 7.
    virtual unsigned int CurveEndOffset(double* offset) = 0;               // 5
    virtual unsigned int SetCurveEndOffset(double* offset) = 0;            // 6
    virtual unsigned int CurveEndRelease(IFMDegreeOfFreedomAndCoefficient* release) = 0; // 7
    virtual unsigned int SetCurveEndRelease(IFMDegreeOfFreedomAndCoefficient* release) = 0; // 8
    // Name, class name and curve id can be read but have no setters in this class.
    virtual unsigned int GetName(char* name) = 0;                          // 9
    virtual unsigned int GetTheClassName(char* name) = 0;                  // 10
    virtual unsigned int GetCurveId(int* id) = 0;                          // 11
};

// A stretch of the curve, placed by a parametric point, with its orientation and its list of
// sections.
class IFMCurveInterval
{
public:
    virtual ~IFMCurveInterval() = default;                                 // 0
    virtual unsigned int GetParametricPoint(IFMParametricPoint* point) = 0; // 1
    virtual unsigned int SetParametricPoint(IFMParametricPoint* point) = 0; // 2
    virtual unsigned int EnumCurveSections(IFMCurveSection** sections) = 0; // 3
    virtual unsigned int SetCurveSections(IFMCurveSection** sections) = 0; // 4
    virtual unsigned int GetNumCurveSections(int* count) = 0;              // 5
    virtual unsigned int SetNumCurveSections(int* count) = 0;              // 6
    // Euler angles come in threes, so the caller's array needs room for three doubles.
    virtual unsigned int GetEulerAngles(double* angles) = 0;               // 7
    virtual unsigned int SetEulerAngles(double* angles) = 0;               // 8
};

// Last level of the curve chain, where the section data appears as words.
class IFMCurveSection
{
public:
    virtual ~IFMCurveSection() = default;                                  // 0
    virtual unsigned int EnumCurveSectionProperty(IFMWordAndValue** words) = 0; // 1
    virtual unsigned int SetEnumCurveSectionProperty(IFMWordAndValue** words) = 0; // 2
    virtual unsigned int GetNumWords(int* count) = 0;                      // 3
    virtual unsigned int SetNumwords(int* count) = 0;                      // 4
};

// No virtual destructor: position 0 is an operation.
class IFMSurfaceProperty
{
public:
    // Goes from the property to its sections, whose words hold the values. Unlike the curve
    // classes, this one has no operation for the number of sections, and the call is named Get
    // instead of Enum.
    virtual unsigned int GetSurfaceSections(IFMSurfaceSection** sections) = 0; // 0
    virtual unsigned int SetSurfaceSections(IFMSurfaceSection** sections) = 0; // 1
    virtual unsigned int GetName(char* name) = 0;                          // 2
    virtual unsigned int GetTheClassName(char* name) = 0;                  // 3
    virtual unsigned int GetSurfaceId(int* id) = 0;                        // 4

protected:
    ~IFMSurfaceProperty() = default;
};

// No virtual destructor: position 0 is an operation.
class IFMSurfaceSection
{
public:
    // Position 0 here but 1 in IFMCurveSection, because that class has a virtual destructor in
    // front. The two section classes look alike and still cannot share calling code by position.
    virtual unsigned int EnumSurfaceSectionProperty(IFMWordAndValue** words) = 0; // 0
    virtual unsigned int SetEnumSurfaceSectionProperty(IFMWordAndValue** words) = 0; // 1
    virtual unsigned int GetNumWords(int* count) = 0;                      // 2
    virtual unsigned int SetNumwords(int* count) = 0;                      // 3

protected:
    ~IFMSurfaceSection() = default;
};

// No virtual destructor: position 0 is an operation.
class IFMVolumeProperty
{
public:
    // Words directly on the property, with the count at 2, as in IFMPointProperty; the types
    // remain unrelated.
    virtual unsigned int EnumVolumeProperty(IFMWordAndValue** words) = 0;  // 0
    virtual unsigned int SetEnumVolumeProperty(IFMWordAndValue** words) = 0; // 1
    virtual unsigned int GetNumWords(int* count) = 0;                      // 2
    virtual unsigned int SetNumWords(int* count) = 0;                      // 3
    virtual unsigned int GetTheClassName(char* name) = 0;                  // 4

protected:
    ~IFMVolumeProperty() = default;
};

// The common head of a load or boundary condition, with id, name and type. It holds no values or
// targets; those are in classes such as IFMSinglePointConstraintLoad, which does not derive from
// it.
class IFMLoadsAndBoundaryConditions : public IFMUnknown
{
public:
    virtual unsigned int GetName(char* name) = 0;                          // 2
    virtual unsigned int GetId(int* id) = 0;                               // 3
    // The type name is separate from the class name at 7; only the type name has a setter, at 8.
    virtual unsigned int GetTypeName(char* name) = 0;                      // 4
    virtual unsigned int SetName(char* name) = 0;                          // 5
    virtual unsigned int SetId(int* id) = 0;                               // 6
    virtual unsigned int GetTheClassName(char* name) = 0;                  // 7
    virtual unsigned int SetTypeName(char* name) = 0;                      // 8
};

// No virtual destructor: position 0 is an operation.
class IFMSinglePointConstraintLoad
{
public:
    // A load has a nodal and an element target operation. The setter at 3 exists just for the
    // nodal one.
    virtual unsigned int GetNodeOutput(IFMNodeOutput** target) = 0;        // 0
    virtual unsigned int GetElementOutput(IFMElementOutput** target) = 0;  // 1
    virtual unsigned int EnumDegreeOfFreedomAndValue(
        IFMDegreeOfFreedomAndCoefficient** values) = 0;                    // 2
    virtual unsigned int SetNodeOutput(IFMNodeOutput* target) = 0;         // 3
    virtual unsigned int GetCoordinateFrame(IFMCoordinateFrame** frame) = 0; // 4
    virtual unsigned int SetCoordinateFrame(IFMCoordinateFrame* frame) = 0; // 5
    virtual unsigned int EnumLoadCases(IFMLoadCase** loadCases) = 0;       // 6
    virtual unsigned int SetEnumLoadCases(IFMLoadCase** loadCases) = 0;    // 7
    virtual unsigned int GetNumLoadcases(int* count) = 0;                  // 8
    virtual unsigned int SetNumLoadcases(int* count) = 0;                  // 9
    virtual unsigned int EnumJobs(IFMAnalysisJob** jobs) = 0;              // 10
    virtual unsigned int SetEnumJobs(IFMAnalysisJob** jobs) = 0;           // 11
    virtual unsigned int GetNumJobs(int* count) = 0;                       // 12
    // Two similar count pairs follow, one for values at 13 and 14 and one for coefficients at 15
    // and 16. They are separate operations, so neither should be dropped as a duplicate.
    virtual unsigned int GetNumDofsAndValues(int* count) = 0;              // 13
    virtual unsigned int SetNumDofsAndValues(int* count) = 0;              // 14
    virtual unsigned int GetNumDofsAndCoeffcient(int* count) = 0;          // 15
    virtual unsigned int SetNumDofsAndCoeffcient(int* count) = 0;          // 16
    virtual unsigned int SetNumJobs(int* count) = 0;                       // 17
    virtual unsigned int GetTheClassName(char* name) = 0;                  // 18
    // Three placeholders hold 19 to 21 so that QueryLbc stays at 22. Their bodies return 0 and are
    // not pure, so an implementing class need not define them.
    F7_RESERVED_POSITION(19)                                               // 19
    F7_RESERVED_POSITION(20)                                               // 20
    F7_RESERVED_POSITION(21)                                               // 21
    virtual unsigned int QueryLbc(int id, void** out) = 0;                 // 22
    // The variable number is passed by value and just the field id by address, unlike the
    // older-style operations above, where numbers also go by pointer.
    virtual unsigned int GetVariableDynamicFieldId(int variable, int* fieldId) = 0; // 23
    // Returns the count itself, not a status. GetComponents at 25 has no length argument, so this
    // is the number to size its array by.
    virtual int GetNumComponents() = 0;                                    // 24
    virtual unsigned int GetComponents(double* values) = 0;                // 25
    virtual unsigned int GetLbcCategory(int* category) = 0;                // 26
    // Reads a single component by its number, where GetComponents writes them together.
    virtual unsigned int GetValueComponent(int component, double* value) = 0; // 27
    virtual unsigned int GetLoadOption(int* option) = 0;                   // 28
    virtual unsigned int GetApplicationKind(int* kind) = 0;                // 29
    virtual unsigned int GetFaceNumber(int* face) = 0;                     // 30
    virtual unsigned int GetShellSide(int* side) = 0;                      // 31
    virtual unsigned int GetTargetDimension(int* dimension) = 0;           // 32
    // The direction (three doubles) and six further outputs that the
    // import does not use.
    virtual unsigned int GetRotationAxis(double* direction, double* out1, double* out2,
                                         double* out3, double* out4, double* out5,
                                         double* out6) = 0;                // 33

protected:
    ~IFMSinglePointConstraintLoad() = default;
};

// The contact body of a contact LBC. "Real" operations write one double,
// "int" ones one 32-bit integer, "text" ones a text into a cleared buffer of
// 10000 bytes; the meaning of the numbered items is the reader's.
// No virtual destructor: position 0 is an operation.
class IFMContactLoad
{
public:
    // Position 0 here, whereas IFMSinglePointConstraintLoad has its QueryLbc at 22. The shared
    // name does not make the two interchangeable.
    virtual unsigned int QueryLbc(int id, void** out) = 0;                 // 0
    virtual unsigned int GetBodyKind(int* kind) = 0;                       // 1
    virtual unsigned int GetBodyRigidity(int* rigid) = 0;                  // 2
    virtual unsigned int GetGeometryModelId(int* id) = 0;                  // 3
    // In the numbered items, the number in the name equals the position: GetRealItem4 is 4,
    // GetText34 is 34. Inserting an operation before them would break both the layout and this
    // correspondence.
    virtual unsigned int GetRealItem4(double* value) = 0;                  // 4
    virtual unsigned int GetRealItem5(double* value) = 0;                  // 5
    virtual unsigned int GetMotionControl(int* control) = 0;               // 6
    // Fills three doubles in one call, while the vector further down is read by three calls, at 11
    // to 13, of one double each.
    virtual unsigned int GetReferencePoint(double* xyz) = 0;               // 7
    virtual unsigned int GetElementOutput(IFMElementOutput** target) = 0;  // 8
    virtual unsigned int GetDimension(int* dimension) = 0;                 // 9
    virtual unsigned int GetRigidBodyForm(int* form) = 0;                  // 10
    virtual unsigned int GetVectorX(double* value) = 0;                    // 11
    virtual unsigned int GetVectorY(double* value) = 0;                    // 12
    virtual unsigned int GetVectorZ(double* value) = 0;                    // 13
    virtual unsigned int GetNodeId(int* id) = 0;                           // 14
    virtual unsigned int GetRealItem15(double* value) = 0;                 // 15
    virtual unsigned int GetRealItem16(double* value) = 0;                 // 16
    virtual unsigned int GetRealItem17(double* value) = 0;                 // 17
    virtual unsigned int GetRealItem18(double* value) = 0;                 // 18
    virtual unsigned int GetRealItem19(double* value) = 0;                 // 19
    virtual unsigned int GetRealItem20(double* value) = 0;                 // 20
    virtual unsigned int GetRealItem21(double* value) = 0;                 // 21
    virtual unsigned int GetRealItem22(double* value) = 0;                 // 22
    virtual unsigned int GetRealItem23(double* value) = 0;                 // 23
    virtual unsigned int GetIntegerItem24(int* value) = 0;                 // 24
    virtual unsigned int GetIntegerItem25(int* value) = 0;                 // 25
    virtual unsigned int GetIntegerItem26(int* value) = 0;                 // 26
    virtual unsigned int GetAnalyticFlag(int* flag) = 0;                   // 27
    virtual unsigned int GetFlag28(int* flag) = 0;                         // 28
    virtual unsigned int GetFlag29(int* flag) = 0;                         // 29
    virtual unsigned int GetFlag30(int* flag) = 0;                         // 30
    virtual unsigned int GetRealItem31(double* value) = 0;                 // 31
    // With a buffer of 10000 bytes a text can have at most 9999 characters plus the terminating
    // zero. Because the buffer is cleared first, a call that writes nothing leaves an empty text,
    // not old content.
    virtual unsigned int GetText32(char* text) = 0;                        // 32
    virtual unsigned int GetText33(char* text) = 0;                        // 33
    virtual unsigned int GetText34(char* text) = 0;                        // 34
    virtual unsigned int GetRealItem35(double* value) = 0;                 // 35
    // The argument must point to three ints; the address of a single int would be overrun.
    virtual unsigned int GetFieldIds(int* ids) = 0;                        // 36: three ids

protected:
    ~IFMContactLoad() = default;
};

// Groups loads and boundary conditions under an id and a name. The list holds
// IFMLoadsAndBoundaryConditions heads, from which the particular load has to be queried.
class IFMLoadCase
{
public:
    virtual ~IFMLoadCase() = default;                                      // 0
    virtual unsigned int GetName(char* name) = 0;                          // 1
    virtual unsigned int SetName(char* name) = 0;                          // 2
    virtual unsigned int EnumLoadsAndBoundaryConditions(
        IFMLoadsAndBoundaryConditions** lbcs) = 0;                         // 3
    virtual unsigned int SetEnumLoadsAndBoundaryConditions(
        IFMLoadsAndBoundaryConditions** lbcs) = 0;                         // 4
    virtual unsigned int GetId(int* id) = 0;                               // 5
    virtual unsigned int SetId(int* id) = 0;                               // 6
    virtual unsigned int GetNumLoadsAndBoundaryConditions(int* count) = 0; // 7
    virtual unsigned int SetNumLoadsAndBoundaryConditions(int* count) = 0; // 8
    // The type can be read here but not set.
    virtual unsigned int GetLoadCaseType(int* type) = 0;                   // 9
};

// Ties one load case to one load or boundary condition, the same link that IFMLoadCase expresses
// as a list. Both getters take plain pointers, so the caller supplies the objects.
class IFMLoadCaseAndLbcRelation
{
public:
    virtual ~IFMLoadCaseAndLbcRelation() = default;                        // 0
    virtual unsigned int GetLoadCase(IFMLoadCase* loadCase) = 0;           // 1
    virtual unsigned int SetLoadCase(IFMLoadCase* loadCase) = 0;           // 2
    virtual unsigned int GetLoadsAndBoundaryConditions(IFMLoadsAndBoundaryConditions* lbc) = 0; // 3
    virtual unsigned int SetLoadsAndBoundaryConditions(IFMLoadsAndBoundaryConditions* lbc) = 0; // 4
};

// No virtual destructor: position 0 is an operation.
class IFMSubCase
{
public:
    // Joins a load case, parameters and the jobs that use it. The class has neither a class name
    // operation nor QueryInterface.
    virtual unsigned int GetName(char* name) = 0;                          // 0
    virtual unsigned int GetId(int* id) = 0;                               // 1
    virtual unsigned int SetName(char* name) = 0;                          // 2
    virtual unsigned int EnumAnalysisJobs(IFMAnalysisJob** jobs) = 0;      // 3
    virtual unsigned int EnumSubCaseParameters(IFMWordAndValue** words) = 0; // 4
    // Yields a numeric code despite "Name" in its name, so an unsigned must be passed and not a
    // text buffer. IFMAnalysisJob::GetAnalysisName works the same way.
    virtual unsigned int GetAnalysisName(unsigned* code) = 0;              // 5
    virtual unsigned int SetId(int* id) = 0;                               // 6
    virtual unsigned int GetLoadCase(IFMLoadCase* loadCase) = 0;           // 7
    virtual unsigned int GetNumJobs(int* count) = 0;                       // 8
    virtual unsigned int SetAnalysisName(unsigned* code) = 0;              // 9
    virtual unsigned int SetEnumAnalysisJobs(IFMAnalysisJob** jobs) = 0;   // 10
    virtual unsigned int SetEnumSubCaseParameters(IFMWordAndValue** words) = 0; // 11
    // Length of the list from EnumSubCaseParameters; GetNumJobs at 8 belongs to the list of jobs.
    virtual unsigned int GetNumSubcaseParameters(int* count) = 0;          // 12
    virtual unsigned int SetLoadCase(IFMLoadCase* loadCase) = 0;           // 13
    virtual unsigned int SetNumJobs(int* count) = 0;                       // 14
    virtual unsigned int SetNumSubcaseParameters(int* count) = 0;          // 15

protected:
    ~IFMSubCase() = default;
};

// Adds a frequency range and a number of modes for a dynamic analysis. It does not derive from
// IFMSubCase, so id, name and load case are not available through it.
class IFMDynamicSubCase
{
public:
    virtual ~IFMDynamicSubCase() = default;                                // 0
    virtual unsigned int GetTheClassName(char* name) = 0;                  // 1
    virtual unsigned int GetFrequencyRange(double* range) = 0;             // 2
    virtual unsigned int SetFrequencyRange(double* range) = 0;             // 3
    virtual unsigned int GetNumberOfModes(int* count) = 0;                 // 4
    virtual unsigned int SetNumberOfModes(int* count) = 0;                 // 5
};

// A job lists its subcases, and a subcase lists its jobs. Code that follows both lists can come
// back to where it started, so it should descend in one direction only.
class IFMAnalysisJob
{
public:
    virtual ~IFMAnalysisJob() = default;                                   // 0
    virtual unsigned int GetName(char* name) = 0;                          // 1
    virtual unsigned int GetId(int* id) = 0;                               // 2
    virtual unsigned int SetName(char* name) = 0;                          // 3
    virtual unsigned int EnumJobParameters(IFMWordAndValue** words) = 0;   // 4
    virtual unsigned int SetEnumJobParameters(IFMWordAndValue** words) = 0; // 5
    virtual unsigned int SetId(int* id) = 0;                               // 6
    virtual unsigned int EnumSubCases(IFMSubCase** subcases) = 0;          // 7
    virtual unsigned int GetTheClassName(char* name) = 0;                  // 8
    // Counts the words from EnumJobParameters, while GetNumSubcases at 10 counts the subcases.
    virtual unsigned int GetNumJobsParameters(int* count) = 0;             // 9
    virtual unsigned int GetNumSubcases(int* count) = 0;                   // 10
    virtual unsigned int SetNumJobsParameters(int* count) = 0;             // 11
    virtual unsigned int SetEnumSubCases(IFMSubCase** subcases) = 0;       // 12
    virtual unsigned int SetNumSubcases(int* count) = 0;                   // 13
    virtual unsigned int GetAnalysisName(unsigned* code) = 0;              // 14
    virtual unsigned int SetAnalysisName(unsigned* code) = 0;              // 15
};

// Top of a chain for results or fields: a variable lists value types, and each value type lists
// values. The variable also names the load cases and degrees of freedom it covers, its frame and
// its scale.
class IFMFieldVariable
{
public:
    virtual ~IFMFieldVariable() = default;                                 // 0
    virtual unsigned int GetTheClassName(char* name) = 0;                  // 1
    // Degrees of freedom appear here as plain unsigned codes, not as
    // IFMDegreeOfFreedomAndCoefficient objects, so they carry no number of their own.
    virtual unsigned int EnumDegreeOfFreedom(unsigned** dofs) = 0;         // 2
    virtual unsigned int SetEnumDegreeOfFreedom(unsigned** dofs) = 0;      // 3
    virtual unsigned int GetNumDofs(int* count) = 0;                       // 4
    virtual unsigned int SetNumDofs(int* count) = 0;                       // 5
    virtual unsigned int EnumLoadCases(IFMLoadCase** loadCases) = 0;       // 6
    virtual unsigned int SetEnumLoadCases(IFMLoadCase** loadCases) = 0;    // 7
    virtual unsigned int GetNumLoadcases(int* count) = 0;                  // 8
    virtual unsigned int SetNumLoadcases(int* count) = 0;                  // 9
    virtual unsigned int EnumVariableValueType(IFMFieldVariableValueType** types) = 0; // 10
    virtual unsigned int SetEnumVariableValueType(IFMFieldVariableValueType** types) = 0; // 11
    virtual unsigned int GetNumVariableValueTypes(int* count) = 0;         // 12
    virtual unsigned int SetNumVariableValueTypes(int* count) = 0;         // 13
    virtual unsigned int GetCoordinateFrame(IFMCoordinateFrame* frame) = 0; // 14
    virtual unsigned int SetCoordinateFrame(IFMCoordinateFrame* frame) = 0; // 15
    virtual unsigned int GetScale(double* scale) = 0;                      // 16
    virtual unsigned int SetScale(double* scale) = 0;                      // 17
};

// Middle level of the chain, between IFMFieldVariable and the single values.
class IFMFieldVariableValueType
{
public:
    virtual ~IFMFieldVariableValueType() = default;                        // 0
    virtual unsigned int EnumVariableValues(IFMFieldVariableValue** values) = 0; // 1
    virtual unsigned int SetEnumVariableValues(IFMFieldVariableValue** values) = 0; // 2
    virtual unsigned int GetNumVariableValues(int* count) = 0;             // 3
    virtual unsigned int SetNumVariableValues(int* count) = 0;             // 4
    virtual unsigned int GetValueType(unsigned* type) = 0;                 // 5
    virtual unsigned int SetValueType(unsigned* type) = 0;                 // 6
    // A text, whereas GetValueType at 5 yields an unsigned code; the two need different kinds of
    // buffers.
    virtual unsigned int GetVariableType(char* type) = 0;                  // 7
    virtual unsigned int SetVariableType(char* type) = 0;                  // 8
};

// Offers its class name alone. IFMElementVariable, IFMNodeVariable and IFMContactVariable do not
// derive from it, so no plain conversion leads from a value to one of them.
class IFMFieldVariableValue
{
public:
    virtual ~IFMFieldVariableValue() = default;                            // 0
    virtual unsigned int GetTheClassName(char* name) = 0;                  // 1
};

// Values attached to an element target, together with the Export operation that works on a load.
class IFMElementVariable
{
public:
    virtual ~IFMElementVariable() = default;                               // 0
    // Takes a plain UNIONDATATYPE pointer, so the values lie in the caller's array, whose needed
    // length comes from GetNumValues. Unlike IFMWordAndValue, the class has no operation that
    // tells the type of a value.
    virtual unsigned int EnumVariableValues(UNIONDATATYPE* values) = 0;    // 1
    virtual unsigned int SetEnumVariableValues(UNIONDATATYPE* values) = 0; // 2
    virtual unsigned int GetNumValues(int* count) = 0;                     // 3
    virtual unsigned int SetNumValues(int* count) = 0;                     // 4
    virtual unsigned int GetElementOutput(IFMElementOutput* target) = 0;   // 5
    virtual unsigned int SetElementOutput(IFMElementOutput* target) = 0;   // 6
    virtual unsigned int GetTheClassName(char* name) = 0;                  // 7
    // The log is a reference, so a live message object must be passed; the load is a pointer and
    // the load type a plain int.
    virtual unsigned int Export(IFMSinglePointConstraintLoad* load, int lbcType,
                                CMessage& log) = 0;                        // 8
};

// No virtual destructor: position 0 is an operation.
class IFMNodeVariable
{
public:
    // Nodal twin of IFMElementVariable. Without a virtual destructor each operation sits one
    // position lower: GetNumValues is 2 here and 3 there.
    virtual unsigned int EnumVariableValues(UNIONDATATYPE* values) = 0;    // 0
    virtual unsigned int SetEnumVariableValues(UNIONDATATYPE* values) = 0; // 1
    virtual unsigned int GetNumValues(int* count) = 0;                     // 2
    virtual unsigned int SetNumValues(int* count) = 0;                     // 3
    virtual unsigned int GetNodeOutput(IFMNodeOutput* target) = 0;         // 4
    virtual unsigned int SetNodeOutput(IFMNodeOutput* target) = 0;         // 5
    virtual unsigned int GetTheClassName(char* name) = 0;                  // 6
    // Same arguments as IFMElementVariable::Export but at 7 instead of 8. There is no common base,
    // so callers have to treat the two types separately.
    virtual unsigned int Export(IFMSinglePointConstraintLoad* load, int lbcType,
                                CMessage& log) = 0;                        // 7

protected:
    ~IFMNodeVariable() = default;
};

// No virtual destructor: position 0 is an operation.
class IFMContactVariable
{
public:
    // The contact counterpart has no value list; its data is read from the IFMContactLoad given to
    // Export.
    virtual unsigned int GetTheClassName(char* name) = 0;                  // 0
    // Needs the model as well as the load and takes no load type, in contrast to the element and
    // node versions.
    virtual unsigned int Export(IFMFeaModel* model, IFMContactLoad* load,
                                CMessage& log) = 0;                        // 1

protected:
    ~IFMContactVariable() = default;
};

// A table of dependent values over independent variables, with an id, a name and a type. Entries
// can be read by position or by a place given as IFMMeshOutput.
class IFMTabularField
{
public:
    virtual ~IFMTabularField() = default;                                  // 0
    // The position is passed by address, so a loop over entries passes the address of its counter.
    virtual unsigned int GetDependentsAtPosition(int* position, double* value) = 0; // 1
    // Reads one number for a given variable and position. The setter at 12 is no mirror of it: it
    // takes a position and an IFMMeshOutput instead of a variable number and a double.
    virtual unsigned int GetIndependentsAtPosition(int* variable, int* position,
                                                   double* value) = 0;     // 2
    virtual unsigned int GetId(int* id) = 0;                               // 3
    virtual unsigned int GetName(char* name) = 0;                          // 4
    virtual unsigned int GetType(int* type) = 0;                           // 5
    // Three outputs, like the three sizes of GetNumEntries below; a caller has to provide all the
    // addresses, even when it is interested in one.
    virtual unsigned int GetActiveIndependentVariable(int* c1, int* c2, int* c3) = 0; // 6
    virtual unsigned int GetNumEntries(int* s1, int* s2, int* s3) = 0;     // 7
    virtual unsigned int GetDependentsForIndependents(IFMMeshOutput* at, double* values) = 0; // 8
    virtual unsigned int SetDependentsAtPosition(int* position, double* value) = 0; // 9
    virtual unsigned int SetDependentsForIndependents(IFMMeshOutput* at, double* values) = 0; // 10
    virtual unsigned int SetId(int* id) = 0;                               // 11
    virtual unsigned int SetIndependentsAtPosition(int* position, IFMMeshOutput* at) = 0; // 12
    virtual unsigned int SetName(char* name) = 0;                          // 13
    virtual unsigned int SetNumEntries(int* s1, int* s2, int* s3) = 0;     // 14
    virtual unsigned int SetType(int* type) = 0;                           // 15
};

// A spline curve by its points, order, weights and knots. The arrays are passed without lengths,
// so the number of points and the order have to be read first to size them.
class IFMSplineCurve : public IFMUnknown
{
public:
    virtual unsigned int GetTheClassName(char* name) = 0;                  // 2
    virtual unsigned int GetNumPoints(int* count) = 0;                     // 3
    // The index goes by value and the point comes back as three doubles, one point for each call,
    // unlike the weights and knots, which are read as whole arrays.
    virtual unsigned int GetSplinePoints(int index, double* xyz) = 0;      // 4
    virtual unsigned int SetNumPoints(int* count) = 0;                     // 5
    virtual unsigned int GetOrder(int* order) = 0;                         // 6
    virtual unsigned int SetOrder(int* order) = 0;                         // 7
    // Weights and knots are float while points are double, so the buffers cannot be shared.
    virtual unsigned int GetWeights(float* weights) = 0;                   // 8
    virtual unsigned int SetWeights(float* weights) = 0;                   // 9
    // By the standard B-spline relation the number of knots is points plus order: 5 points of
    // order 4 give 9 knots. An array sized by the points alone would be too short.
    virtual unsigned int GetKnots(float* knots) = 0;                       // 10
    virtual unsigned int SetKnots(float* knots) = 0;                       // 11
    // Two placeholders that keep GetId at 14; the one further down keeps EvaluateUV at 18.
    F7_RESERVED_POSITION(12)                                               // 12
    F7_RESERVED_POSITION(13)                                               // 13
    virtual unsigned int GetId(int* id) = 0;                               // 14
    // Takes the label by value, unlike SetId in other classes. The label is separate from the id
    // at 14.
    virtual unsigned int SetDbId(int label) = 0;                           // 15
    virtual unsigned int GetDbId(int* label) = 0;                          // 16
    F7_RESERVED_POSITION(17)                                               // 17
    virtual unsigned int EvaluateUV(float parameter, double* xy) = 0;      // 18
    // Two arrays of three doubles, not two single values.
    virtual unsigned int GetEndPoints(double* start, double* end) = 0;     // 19
    // Takes no arguments and acts on the curve itself, so points or end points read before the
    // call should be read again.
    virtual unsigned int Reverse() = 0;                                    // 20
};

// The surface counterpart of IFMSplineCurve, with points, order and knots once for U and once for
// V, and a list of trim curves.
class IFMNurbSurface : public IFMUnknown
{
public:
    virtual unsigned int GetTheClassName(char* name) = 0;                  // 2
    virtual unsigned int GetNumUPoints(int* count) = 0;                    // 3
    virtual unsigned int SetNumUPoints(int* count) = 0;                    // 4
    virtual unsigned int GetNumVPoints(int* count) = 0;                    // 5
    virtual unsigned int SetNumVPoints(int* count) = 0;                    // 6
    // One index runs over a grid that has two counts: 4 points in U and 3 in V make 12 control
    // points.
    virtual unsigned int GetControlPoint(int index, double* xyz) = 0;      // 7
    // Has no index argument, unlike the getter.
    virtual unsigned int SetControlPoint(double* xyz) = 0;                 // 8
    virtual unsigned int GetUOrder(int* order) = 0;                        // 9
    virtual unsigned int SetUOrder(int* order) = 0;                        // 10
    virtual unsigned int GetVOrder(int* order) = 0;                        // 11
    virtual unsigned int SetVOrder(int* order) = 0;                        // 12
    // One weight belongs to each control point, so the array needs the product of the U and V
    // counts, 12 floats in a 4 by 3 grid.
    virtual unsigned int GetWeights(float* weights) = 0;                   // 13
    virtual unsigned int SetWeights(float* weights) = 0;                   // 14
    // The U and V knots are sized separately, each by the points and order of its own direction.
    virtual unsigned int GetUKnots(float* knots) = 0;                      // 15
    virtual unsigned int SetUKnots(float* knots) = 0;                      // 16
    virtual unsigned int GetVKnots(float* knots) = 0;                      // 17
    virtual unsigned int SetVKnots(float* knots) = 0;                      // 18
    virtual unsigned int GetNumTrimCurves(int* count) = 0;                 // 19
    virtual unsigned int SetNumTrimCurves(int* count) = 0;                 // 20
    virtual unsigned int GetId(int* id) = 0;                               // 21
    virtual unsigned int SetDbId(int label) = 0;                           // 22
    virtual unsigned int GetDbId(int* label) = 0;                          // 23
    // The caller passes a curve object here, while EnumTrimCurves at 25 deals in curve pointers.
    // GetNumTrimCurves at 19 gives the count for both.
    virtual unsigned int GetTrimCurve(int index, IFMSplineCurve* curve) = 0; // 24
    virtual unsigned int EnumTrimCurves(IFMSplineCurve** curves) = 0;      // 25
};
