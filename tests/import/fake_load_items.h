/*
 * These classes play the reader's side of a load import: a test fills in public members or
 * constructor arguments, and the import reads them back through the reader's virtual interface. A
 * load points to a node or element target and a contact body to an element target, while LoadModel
 * lists the items and adds them to the frames, nodes and elements of the base Model. Lists are
 * read in two steps, first the count and then an enumeration into an array the caller has sized
 * from it. Values the import hands back, such as ids and labels, are stored for the test to check.
 * Pointers to targets, frames and listed items are borrowed, so the test must keep those objects
 * alive.
 */
#pragma once
// Reader-side loads, targets and contact bodies for the load imports.

#include "import/fake_reader_model.h"

#include "feak7/model_item_classes.h"

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fake {

// One degree of freedom with its value, as Load lists them; both are fixed at construction.
class DofValue : public CFMDegreeOfFreedomAndCoefficient
{
public:
    DofValue(int dof, double value) : dof_(dof), value_(value) {}
    unsigned int GetDegreeOfFreedom(int* dof) override
    {
        *dof = dof_;
        return 0;
    }
    unsigned int GetCoefficient(double* value) override
    {
        *value = value_;
        return 0;
    }
    unsigned int GetTheClassName(char* name) override
    {
        std::strcpy(name, "IFMDegreeOfFreedomAndCoefficient");
        return 0;
    }

private:
    int dof_;
    double value_;
};

// A node that is the target of a load by itself.
class TargetNode : public Node
{
public:
    // Built with an empty point list, so it reports no items: only its id and class name matter to
    // a load.
    explicit TargetNode(int id) : Node(id, {}) {}
    unsigned int GetTheClassName(char* name) override
    {
        std::strcpy(name, "IFMNode");
        return 0;
    }
    // Gives the output view of the node, the type that Load::nodeTarget takes.
    IFMNodeOutput* Output() { return static_cast<CFMNodeOutput*>(this); }
};

// Holds borrowed node pointers and returns them in the order given, duplicates included.
class LoadNodeGroup : public CFMNodeGroup
{
public:
    explicit LoadNodeGroup(std::vector<IFMNode*> nodes) : nodes_(std::move(nodes)) {}
    unsigned int GetTheClassName(char* name) override
    {
        std::strcpy(name, "IFMNodeGroup");
        return 0;
    }
    unsigned int GetNumNodes(int* count) override
    {
        *count = static_cast<int>(nodes_.size());
        return 0;
    }
    // Writes as many pointers as GetNumNodes reports, so the caller's array must have at least
    // that room.
    unsigned int EnumNodes(IFMNode** nodes) override
    {
        for (size_t i = 0; i < nodes_.size(); ++i)
            nodes[i] = nodes_[i];
        return 0;
    }

private:
    std::vector<IFMNode*> nodes_;
};

// Has two base classes, so the group and its element output are different views of one object;
// QueryInterface and Output() convert between them.
class LoadElementGroup : public CFMElementGroup, public CFMElementOutput
{
public:
    explicit LoadElementGroup(std::vector<IFMElement*> elements) : elements_(std::move(elements)) {}
    unsigned int QueryInterface(int id, void** out) override
    {
        // The cast to the exact interface must come before the pointer is stored as void*, since
        // with several bases the address can differ from this. Other ids are left to the base
        // class.
        if (id == IFM_ID_ELEMENT_GROUP)
        {
            *out = static_cast<IFMElementGroup*>(this);
            return 0;
        }
        return CFMElementGroup::QueryInterface(id, out);
    }
    unsigned int GetTheClassName(char* name) override
    {
        std::strcpy(name, "IFMElementGroup");
        return 0;
    }
    unsigned int GetNumElements(int* count) override
    {
        *count = static_cast<int>(elements_.size());
        return 0;
    }
    // Needs room for the number of elements that GetNumElements reports.
    unsigned int EnumElements(IFMElement** elements) override
    {
        for (size_t i = 0; i < elements_.size(); ++i)
            elements[i] = elements_[i];
        return 0;
    }
    // The view to store in Load::elementTarget or Contact::target; through QueryInterface the
    // import can get from there to the group.
    IFMElementOutput* Output() { return static_cast<IFMElementOutput*>(this); }

private:
    std::vector<IFMElement*> elements_;
};

// A nodal or element load; every answer is a public member.
class Load : public CFMSinglePointConstraintLoad
{
public:
    std::string typeName = "DISPLACEMENT";
    std::string name = "load";
    int id = 7;
    int setId = 0;                     // what the import handed back
    // Both targets start as null; a test sets the one that fits the load it is describing.
    IFMNodeOutput* nodeTarget = nullptr;
    IFMElementOutput* elementTarget = nullptr;
    // Owned by the load. EnumDegreeOfFreedomAndValue hands out bare pointers to them, which stay
    // valid while the load lives and dofs keeps its entries.
    std::vector<std::unique_ptr<DofValue>> dofs;
    std::vector<double> components;    // the whole vector when there are no dofs
    // Answers for variables 1 and 2 in GetVariableDynamicFieldId; 0 is also the answer for other
    // variables.
    int dynamicField1 = 0, dynamicField2 = 0;
    int category = 2;
    std::array<double, 3> valueComponents = {0, 0, 0};
    int applicationKind = 0;
    // Answered one value per call, not as a list, by GetFaceNumber and GetTargetDimension.
    std::vector<int> faces, dimensions;
    int shellSide = 0;
    std::array<double, 3> axis = {0, 0, 0};
    IFMCoordinateFrame* frame = nullptr;  // what GetCoordinateFrame hands

    void AddDof(int dof, double value) { dofs.push_back(std::make_unique<DofValue>(dof, value)); }
    // Numbers the values from 0 in order: {1.5, 0, 2} gives dof 0 = 1.5, dof 1 = 0 and dof 2 = 2.
    // Zeros are kept as entries, and a second call starts from 0 again, so use AddDof to skip a
    // number.
    void AddDofs(std::initializer_list<double> values)
    {
        int dof = 0;
        for (double v : values)
            AddDof(dof++, v);
    }

    unsigned int QueryInterface(int which, void** out) override
    {
        // An id not listed here gives a null pointer but still status 0, so the caller has to test
        // the pointer. Each cast picks the matching base before the type is lost in void*.
        if (which == IFM_ID_LOADS_AND_BOUNDARY_CONDITIONS)
            *out = static_cast<IFMLoadsAndBoundaryConditions*>(this);
        else if (which == IFM_ID_SINGLE_POINT_CONSTRAINT_LOAD)
            *out = static_cast<IFMSinglePointConstraintLoad*>(this);
        else
            *out = nullptr;
        return 0;
    }
    unsigned int GetName(char* out) override
    {
        std::strcpy(out, name.c_str());
        return 0;
    }
    unsigned int GetId(int* out) override
    {
        *out = id;
        return 0;
    }
    unsigned int SetId(int* in) override
    {
        // Kept apart from id, so GetId goes on answering the original id and a test can compare
        // the two.
        setId = *in;
        return 0;
    }
    unsigned int GetTypeName(char* out) override
    {
        std::strcpy(out, typeName.c_str());
        return 0;
    }
    unsigned int GetCoordinateFrame(IFMCoordinateFrame** out) override
    {
        *out = frame;
        return 0;
    }
    unsigned int GetNodeOutput(IFMNodeOutput** out) override
    {
        *out = nodeTarget;
        return 0;
    }
    unsigned int GetElementOutput(IFMElementOutput** out) override
    {
        *out = elementTarget;
        return 0;
    }
    unsigned int GetNumDofsAndValues(int* count) override
    {
        *count = static_cast<int>(dofs.size());
        return 0;
    }
    // The array must hold the count from GetNumDofsAndValues; the entries remain owned by the
    // load.
    unsigned int EnumDegreeOfFreedomAndValue(IFMDegreeOfFreedomAndCoefficient** out) override
    {
        for (size_t i = 0; i < dofs.size(); ++i)
            out[i] = dofs[i].get();
        return 0;
    }
    unsigned int QueryLbc(int which, void** out) override { return QueryInterface(which, out); }
    unsigned int GetVariableDynamicFieldId(int variable, int* field) override
    {
        *field = variable == 1 ? dynamicField1 : variable == 2 ? dynamicField2 : 0;
        return 0;
    }
    // Unlike the other counts, this one is the return value itself and not a status.
    int GetNumComponents() override { return static_cast<int>(components.size()); }
    unsigned int GetComponents(double* values) override
    {
        for (size_t i = 0; i < components.size(); ++i)
            values[i] = components[i];
        return 0;
    }
    unsigned int GetLbcCategory(int* out) override
    {
        *out = category;
        return 0;
    }
    // The component is a 0-based index into three values, so it must be 0, 1 or 2.
    unsigned int GetValueComponent(int component, double* value) override
    {
        *value = valueComponents[static_cast<size_t>(component)];
        return 0;
    }
    unsigned int GetLoadOption(int* option) override
    {
        *option = 0;
        return 0;
    }
    unsigned int GetApplicationKind(int* kind) override
    {
        *kind = applicationKind;
        return 0;
    }
    // Moves on with each call: with faces {2, 5} the answers are 2, 5, and then 0 from there on.
    // The order of the import's calls thus decides which face goes with which element.
    unsigned int GetFaceNumber(int* face) override
    {
        *face = Next(faces, nextFace_);
        return 0;
    }
    unsigned int GetShellSide(int* side) override
    {
        *side = shellSide;
        return 0;
    }
    // Has its own position, so reading dimensions does not advance the faces.
    unsigned int GetTargetDimension(int* dimension) override
    {
        *dimension = Next(dimensions, nextDimension_);
        return 0;
    }
    // Writes just the three direction values; the other six outputs keep whatever the caller put
    // there.
    unsigned int GetRotationAxis(double* direction, double*, double*, double*, double*, double*,
                                 double*) override
    {
        for (int k = 0; k < 3; ++k)
            direction[k] = axis[static_cast<size_t>(k)];
        return 0;
    }

private:
    // Returns the value at the position and advances it, or 0 once the list is used up. The
    // position is not reset, so importing the same Load object twice continues where the first
    // pass stopped.
    static int Next(const std::vector<int>& values, size_t& at)
    {
        return at < values.size() ? values[at++] : 0;
    }
    size_t nextFace_ = 0, nextDimension_ = 0;
};

// A contact body; the numbered items are public members.
class Contact : public CFMLoadsAndBoundaryConditions, public IFMContactLoad
{
public:
    std::string name = "body";
    int id = 3;
    // Starts at -1, so a test can tell that no id was handed back from an id of 0.
    int setId = -1;  // what the import hands back
    int kind = 2, rigidity = 0, modelId = 0, motion = 0, dimension = 2, form = 1, node = -1;
    std::array<double, 3> referencePoint = {0, 0, 0};
    std::array<double, 3> vector = {0, 0, 0};
    IFMElementOutput* target = nullptr;
    // The numbered getters read with operator[], which adds a zero entry for a missing position.
    // The map can therefore be larger after an import than the test made it.
    std::map<int, double> reals;       // by position; 0.0 where absent
    std::map<int, int> ints;           // by position; 0 where absent
    // Stored from index 0, so position 32 is texts[0] and position 34 is texts[2].
    std::string texts[3];              // positions 32, 33, 34
    std::array<int, 3> fieldIds = {0, 0, 0};

    unsigned int QueryInterface(int which, void** out) override
    {
        // The two bases are separate interfaces of one object, so each id needs its own cast. An
        // unknown id yields null with status 0, as in Load.
        if (which == IFM_ID_LOADS_AND_BOUNDARY_CONDITIONS)
            *out = static_cast<IFMLoadsAndBoundaryConditions*>(this);
        else if (which == IFM_ID_CONTACT_LOAD)
            *out = static_cast<IFMContactLoad*>(this);
        else
            *out = nullptr;
        return 0;
    }
    unsigned int GetName(char* out) override
    {
        std::strcpy(out, name.c_str());
        return 0;
    }
    unsigned int GetId(int* out) override
    {
        *out = id;
        return 0;
    }
    unsigned int SetId(int* in) override
    {
        // Recorded beside id, which GetId keeps answering unchanged.
        setId = *in;
        return 0;
    }
    unsigned int GetTypeName(char* out) override
    {
        std::strcpy(out, "CONTACT");
        return 0;
    }
    unsigned int QueryLbc(int which, void** out) override { return QueryInterface(which, out); }
    unsigned int GetBodyKind(int* v) override { return Set(v, kind); }
    unsigned int GetBodyRigidity(int* v) override { return Set(v, rigidity); }
    unsigned int GetGeometryModelId(int* v) override { return Set(v, modelId); }
    unsigned int GetMotionControl(int* v) override { return Set(v, motion); }
    unsigned int GetReferencePoint(double* xyz) override
    {
        for (size_t k = 0; k < 3; ++k)
            xyz[k] = referencePoint[k];
        return 0;
    }
    unsigned int GetElementOutput(IFMElementOutput** out) override
    {
        *out = target;
        return 0;
    }
    unsigned int GetDimension(int* v) override { return Set(v, dimension); }
    unsigned int GetRigidBodyForm(int* v) override { return Set(v, form); }
    unsigned int GetVectorX(double* v) override { return Set(v, vector[0]); }
    unsigned int GetVectorY(double* v) override { return Set(v, vector[1]); }
    unsigned int GetVectorZ(double* v) override { return Set(v, vector[2]); }
    unsigned int GetNodeId(int* v) override { return Set(v, node); }
// The number serves as both the method suffix and the map key: F7_CONTACT_REAL(15) defines
// GetRealItem15, which answers reals[15].
#define F7_CONTACT_REAL(n) \
    unsigned int GetRealItem##n(double* v) override { return Set(v, reals[n]); }
    // The list has gaps because the positions between are answered by the integer, flag and text
    // getters or by members of their own.
    F7_CONTACT_REAL(4)
    F7_CONTACT_REAL(5)
    F7_CONTACT_REAL(15)
    F7_CONTACT_REAL(16)
    F7_CONTACT_REAL(17)
    F7_CONTACT_REAL(18)
    F7_CONTACT_REAL(19)
    F7_CONTACT_REAL(20)
    F7_CONTACT_REAL(21)
    F7_CONTACT_REAL(22)
    F7_CONTACT_REAL(23)
    F7_CONTACT_REAL(31)
    F7_CONTACT_REAL(35)
#undef F7_CONTACT_REAL
    unsigned int GetIntegerItem24(int* v) override { return Set(v, ints[24]); }
    unsigned int GetIntegerItem25(int* v) override { return Set(v, ints[25]); }
    unsigned int GetIntegerItem26(int* v) override { return Set(v, ints[26]); }
    // Named without its number, but it reads position 27 of ints like its neighbours.
    unsigned int GetAnalyticFlag(int* v) override { return Set(v, ints[27]); }
    unsigned int GetFlag28(int* v) override { return Set(v, ints[28]); }
    unsigned int GetFlag29(int* v) override { return Set(v, ints[29]); }
    unsigned int GetFlag30(int* v) override { return Set(v, ints[30]); }
    unsigned int GetText32(char* t) override { return Copy(t, texts[0]); }
    unsigned int GetText33(char* t) override { return Copy(t, texts[1]); }
    unsigned int GetText34(char* t) override { return Copy(t, texts[2]); }
    unsigned int GetFieldIds(int* ids) override
    {
        for (size_t k = 0; k < 3; ++k)
            ids[k] = fieldIds[k];
        return 0;
    }

private:
    // T is deduced from both arguments, so the member must have exactly the type the getter
    // writes; an int member behind a double output does not compile.
    template <typename T>
    static unsigned int Set(T* out, T value)
    {
        *out = value;
        return 0;
    }
    static unsigned int Copy(char* out, const std::string& text)
    {
        // Copies the terminator as well, so an empty text still writes one byte and the caller's
        // buffer needs the text length plus one.
        std::memcpy(out, text.c_str(), text.size() + 1);
        return 0;
    }
};

// A model with loads' and properties' neighbours: properties, spline curves
// and NURBS surfaces, and a readable or failing analysis type.
class LoadModel : public Model
{
public:
    // These four lists hold borrowed pointers, unlike the owned frames, nodes and elements of the
    // base Model.
    std::vector<IFMProperty*> properties;
    std::vector<IFMSplineCurve*> curves;
    std::vector<IFMNurbSurface*> surfaces;
    std::vector<IFMLoadsAndBoundaryConditions*> lbcs;
    unsigned analysisTypeStatus = 0;
    // Lets a test check how often the import walked the element list.
    int elementEnumerations = 0;

    // Writes the text before returning the preset status, so a failing call still fills the buffer
    // and the status alone tells success from failure.
    unsigned int getAnalType(char* out) override
    {
        Model::getAnalType(out);
        return analysisTypeStatus;
    }
    // Answers from the list, so counts.lbcs of the base class has no effect here; the same goes
    // for the spline and surface counts below.
    unsigned int GetNumLoadsAndBoundaryConditions(int* n) override
    {
        *n = static_cast<int>(lbcs.size());
        return 0;
    }
    unsigned int LoadsAndBoundaryCondtions(IFMLoadsAndBoundaryConditions** out) override
    {
        for (size_t i = 0; i < lbcs.size(); ++i)
            out[i] = lbcs[i];
        return 0;
    }
    unsigned int GetNumProperties(int* n) override
    {
        *n = static_cast<int>(properties.size());
        return 0;
    }
    unsigned int EnumProperties(IFMProperty** out) override
    {
        for (size_t i = 0; i < properties.size(); ++i)
            out[i] = properties[i];
        return 0;
    }
    unsigned int EnumElements(IFMElement** out) override
    {
        // Counts the call and then lets the base class fill the array, so the elements are
        // enumerated as usual.
        ++elementEnumerations;
        return Model::EnumElements(out);
    }
    unsigned int GetNumSplines(int* n) override
    {
        *n = static_cast<int>(curves.size());
        return 0;
    }
    unsigned int EnumSplineCurves(IFMSplineCurve** out) override
    {
        for (size_t i = 0; i < curves.size(); ++i)
            out[i] = curves[i];
        return 0;
    }
    unsigned int GetNumNurbSurfaces(int* n) override
    {
        *n = static_cast<int>(surfaces.size());
        return 0;
    }
    unsigned int EnumNurbSurfaces(IFMNurbSurface** out) override
    {
        for (size_t i = 0; i < surfaces.size(); ++i)
            out[i] = surfaces[i];
        return 0;
    }
};

// A spline curve or NURBS surface of the model: its model id and the label
// the geometry import handed it.
class Curve : public CFMSplineCurve
{
public:
    // The label can be given at once, as if the geometry import had already run, or be replaced
    // later through SetDbId.
    Curve(int id, int label) : id_(id), label_(label) {}
    unsigned int SetDbId(int label) override
    {
        label_ = label;
        return 0;
    }
    // The geometric calls report success without writing their outputs, so code that depends on
    // evaluated points cannot be tested with this class.
    unsigned int EvaluateUV(float, double*) override { return 0; }
    unsigned int GetEndPoints(double*, double*) override { return 0; }
    unsigned int Reverse() override { return 0; }
    unsigned int GetId(int* id) override
    {
        *id = id_;
        return 0;
    }
    unsigned int GetDbId(int* label) override
    {
        *label = label_;
        return 0;
    }

private:
    int id_, label_;
};

// Works like Curve, with the id fixed and the label replaceable.
class Surface : public CFMNurbSurface
{
public:
    Surface(int id, int label) : id_(id), label_(label) {}
    unsigned int SetDbId(int label) override
    {
        label_ = label;
        return 0;
    }
    unsigned int GetId(int* id) override
    {
        *id = id_;
        return 0;
    }
    unsigned int GetDbId(int* label) override
    {
        *label = label_;
        return 0;
    }

private:
    int id_, label_;
};

} // namespace fake
