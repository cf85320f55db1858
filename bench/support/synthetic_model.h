/*
 * Everything is built up front by the BrickBlockModel constructor, and the other classes then
 * answer an importer's queries from that state. A caller asks for a count, provides a buffer of
 * that size and calls the matching enumeration, which fills in pointers to objects the model still
 * owns. Coordinates and node lists are computed at each query through one shared Grid, so nodes
 * and elements hold little more than an id and pointers. Those pointers lead back into the model,
 * which therefore has to stay in place and outlive whatever it hands out. Interface methods with a
 * status result return 0 and skip a null output pointer.
 */
#pragma once
// A reader's model made in memory: a block of n x n x n 8-node bricks of
// unit size, its nodes on the grid points, one node group (the nodes of the
// bottom face z = 0), one material and one solid property that every
// element uses, and one fixed displacement on the node group, held in one
// load case. Nodes and elements are small objects that work out their
// coordinates and node lists from their ids, so that a million elements
// fit in little memory next to the import.
//
// Node ids: 1 + i + s j + s^2 k for grid point (i, j, k), s = n + 1.
// Element ids: 1 + i + n j + n^2 k for the brick whose lowest corner is
// grid point (i, j, k).

#include "feak7/fea_model.h"
#include "feak7/model_item_classes.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace synth {

// Buffer sizes the import hands to the reader.
constexpr size_t kNameBuffer = 128;
// A database path longer than 255 characters is cut by CopyText, since the last byte is kept for
// the terminator.
constexpr size_t kDatabaseNameBuffer = 256;
constexpr size_t kAnalysisTypeBuffer = 80;
constexpr size_t kLoadCaseNameBuffer = 32;

// Shape code of a brick; the value of a component that is not given.
constexpr unsigned kBrickShape = 8;
constexpr double kNoData = -99999.0;
// Type tags of a Word: they tell the caller whether to read ival or dval from the value union.
constexpr unsigned kWordInteger = 1;
constexpr unsigned kWordReal = 3;

// Copies at most capacity - 1 characters and always terminates what it writes; with a capacity of
// 32, a text of 40 characters is cut to 31. The text itself must not be null, and out must have
// room for the characters copied plus the terminator.
inline void CopyText(char* out, const char* text, size_t capacity)
{
    // The zero test also keeps capacity - 1 below from wrapping around to a huge unsigned value.
    if (!out || capacity == 0)
        return;
    size_t n = std::strlen(text);
    if (n > capacity - 1)
        n = capacity - 1;
    std::memcpy(out, text, n);
    out[n] = '\0';
}

// A null pointer means the caller does not want the value, so the getters can pass their argument
// straight through without testing it.
inline void SetInt(int* out, int value)
{
    if (out)
        *out = value;
}

inline void SetReal(double* out, double value)
{
    if (out)
        *out = value;
}

// What the model holds for a given n.
struct BlockCounts
{
    int64_t nodes = 0;
    int64_t elements = 0;
    int64_t groupNodes = 0;
    // These are constants that the model's constructor does not read. They describe a model built
    // without the optional element group, which adds a second group.
    int groups = 1, materials = 1, properties = 1, lbcs = 1, loadCases = 1;
};

// For n = 100 this gives 101^3 = 1,030,301 nodes, 1,000,000 elements and 101^2 = 10,201 group
// nodes.
inline BlockCounts CountsOf(int32_t n)
{
    // Held in 64 bits so that the products below are computed in 64 bits as well.
    const int64_t s = n + 1;
    BlockCounts c;
    c.nodes = s * s * s;
    // The first factor is widened, which makes the whole chain 64-bit; at n = 1300 the product is
    // 2,197,000,000, more than a 32-bit int can hold.
    c.elements = int64_t{n} * n * n;
    c.groupNodes = s * s;
    return c;
}

// The grid: ids, coordinates and element node lists.
struct Grid
{
    int32_t n = 0;
    int32_t side() const { return n + 1; }
    // Inverts the node id formula by taking off the base of 1 and splitting the rest into digits
    // of base s. With n = 2, s is 3 and id 15 gives k = 14, hence x = 14 % 3 = 2, y = (14 / 3) % 3
    // = 1 and z = 14 / 9 = 1. The id is expected to lie in 1 to s^3 and is not checked.
    void NodeXyz(int32_t id, double xyz[3]) const
    {
        const int32_t s = side();
        const int32_t k = id - 1;
        xyz[0] = k % s;
        xyz[1] = (k / s) % s;
        xyz[2] = k / (s * s);
    }
    // Corner order of an 8-node brick: bottom face counter-clockwise, then
    // the top face above it.
    void ElementNodes(int32_t id, int32_t nodes[8]) const
    {
        // Two strides are at work: the element id is split with n, the bricks per edge, while the
        // node ids are put together with s, the grid points per edge. With n = 2, element 6 gives
        // e = 5 and (i, j, k) = (1, 0, 1), so b = 1 + 1 + 0 + 9 = 11 and the list is 11, 12, 15,
        // 14, 20, 21, 24, 23. It divides by n, so n must be at least 1.
        const int32_t s = side();
        const int32_t e = id - 1;
        const int32_t i = e % n, j = (e / n) % n, k = e / (n * n);
        const int32_t b = 1 + i + s * j + s * s * k;
        // The third and fourth entries go b + 1 + s, then b + s, to walk around the face; in plain
        // ascending order the edges would cross.
        const int32_t ids[8] = {b,         b + 1,         b + 1 + s,         b + s,
                                b + s * s, b + 1 + s * s, b + 1 + s + s * s, b + s + s * s};
        // The size is taken from ids, a real array of eight; nodes is a pointer here, and its
        // sizeof would be that of a pointer.
        std::memcpy(nodes, ids, sizeof ids);
    }
};

// Stores no coordinates, just the grid's address and the node id, so the grid must outlive the
// point and keep its address. Changing the grid's n would change what every point on it reports.
class Point : public CFMCartesianPoint
{
public:
    Point(const Grid* grid, int32_t nodeId) : grid_(grid), nodeId_(nodeId) {}
    unsigned int GetPoint(double* xyz) override
    {
        if (xyz)
            grid_->NodeXyz(nodeId_, xyz);
        return 0;
    }
    unsigned int GetTheClassName(char* name) override
    {
        // The name reported is that of the interface, not of this class; the other GetTheClassName
        // methods follow the same rule.
        CopyText(name, "IFMPoint", kNameBuffer);
        return 0;
    }

private:
    const Grid* grid_;
    int32_t nodeId_;
};

// The global rectangular frame (id 0) that every node names.
class Frame : public CFMCoordinateFrame
{
public:
    // The same id 0 is given for every node, because the nodes share one Frame object.
    unsigned int GetId(int* id) override
    {
        SetInt(id, 0);
        return 0;
    }
    unsigned int GetOrigin(IFMPoint** origin) override
    {
        if (origin)
            *origin = &origin_;
        return 0;
    }
    // The import hands a buffer of nine doubles in the place of the pointer.
    unsigned int GetTransformationMatix(double** matrix) override
    {
        if (!matrix)
            return 0;
        // The argument is reinterpreted rather than dereferenced: the nine values are written from
        // the address it holds, so a caller passing the address of a single pointer would have its
        // memory overwritten.
        double* out = reinterpret_cast<double*>(matrix);
        // Indices 0, 4 and 8 are the multiples of 4 below 9 and form the diagonal of a 3 x 3
        // matrix, so the result is the identity and reads the same by rows or by columns.
        for (int i = 0; i < 9; ++i)
            out[i] = (i % 4 == 0) ? 1.0 : 0.0;
        return 0;
    }
    unsigned int GetType(unsigned* type) override
    {
        if (type)
            *type = 1;
        return 0;
    }
    unsigned int GetTheClassName(char* name) override
    {
        CopyText(name, "IFMCoordinateFrame", kNameBuffer);
        return 0;
    }

private:
    // Grid point 1 of any grid is the origin.
    Grid originGrid_{};
    // With n = 0 the side is 1, and id 1 comes out as (0, 0, 0). The point keeps the address of
    // this object's own grid, so a copied Frame would still refer to the one it was copied from.
    Point origin_{&originGrid_, 1};
};

// A node's items: its point and the global frame.
class Node : public CFMNode
{
public:
    // The point is held by value, one per node, while the frame is only borrowed and shared by all
    // the nodes.
    Node(const Grid* grid, int32_t id, Frame* frame) : point_(grid, id), frame_(frame), id_(id) {}
    unsigned int GetId(int* id) override
    {
        SetInt(id, id_);
        return 0;
    }
    unsigned int GetNumItems(int* count) override
    {
        SetInt(count, 2);
        return 0;
    }
    // The buffer needs two slots, matching GetNumItems. The first pointer leads inside this Node,
    // so it becomes invalid if the node is moved or destroyed.
    unsigned int EnumItems(IFMItem** items) override
    {
        if (!items)
            return 0;
        items[0] = &point_;
        items[1] = frame_;
        return 0;
    }
    unsigned int GetTheClassName(char* name) override
    {
        CopyText(name, "IFMNode", kNameBuffer);
        return 0;
    }
    int id() override { return id_; }

private:
    Point point_;
    Frame* frame_;
    int32_t id_;
};

// Has no state that differs between elements, so one instance in ElementShared serves them all.
class Topology : public CFMTopology
{
public:
    unsigned int GetShape(unsigned* shape) override
    {
        if (shape)
            *shape = kBrickShape;
        return 0;
    }
};

// What every element shares.
struct ElementShared
{
    // The three pointers are null until the model's constructor sets them. Elements read them at
    // each query, not when they are constructed.
    const Grid* grid = nullptr;
    Topology topology;
    IFMProperty* property = nullptr;
    IFMMaterial* material = nullptr;
};

class Element : public CFMElement
{
public:
    Element(const ElementShared* shared, int32_t id) : shared_(shared), id_(id) {}
    unsigned int GetId(int* id) override
    {
        SetInt(id, id_);
        return 0;
    }
    unsigned int GetNumNodes(int* count) override
    {
        SetInt(count, 8);
        return 0;
    }
    unsigned int EnumNodes(int** nodeIds) override
    {
        // The caller passes the address of its own array pointer, and the array must already have
        // room for eight ids. Nothing is allocated here, which is why both levels are tested.
        if (nodeIds && *nodeIds)
            shared_->grid->ElementNodes(id_, *nodeIds);
        return 0;
    }
    unsigned int GetTopology(IFMTopology** topology) override
    {
        // The element sees the shared data through a pointer to const, so the embedded topology is
        // const here while the interface asks for a mutable pointer. Property and material need no
        // cast because they are stored as pointers, and const does not reach what they point to.
        if (topology)
            *topology = const_cast<Topology*>(&shared_->topology);
        return 0;
    }
    unsigned int GetProperty(IFMProperty** property) override
    {
        if (property)
            *property = shared_->property;
        return 0;
    }
    unsigned int GetMaterial(IFMMaterial** material) override
    {
        if (material)
            *material = shared_->material;
        return 0;
    }
    // Overload for laminates: the bricks have none, and the output is set to null so that the
    // caller does not read a leftover value.
    unsigned int GetMaterial(IFMLamPlySeq** laminate) override
    {
        if (laminate)
            *laminate = nullptr;
        return 0;
    }
    unsigned int GetTheClassName(char* name) override
    {
        CopyText(name, "IFMElement", kNameBuffer);
        return 0;
    }
    int id() override { return id_; }

private:
    const ElementShared* shared_;
    int32_t id_;
};

// A named group of mesh items; the node and the element group answer their
// own count and list from it.
template <typename Base, typename Item>
class MemberGroup : public Base
{
public:
    // The name is copied and the member list is moved in, but className is kept as a bare pointer,
    // so it must be something that lasts, such as the string literals the two derived groups pass.
    MemberGroup(int32_t id, const char* name, const char* className, std::vector<Item*> members)
        : id_(id), name_(name), className_(className), members_(std::move(members))
    {
        // The inherited m_name points into this object's own string, so name_ must not change
        // afterwards, and a copied group would still point at the source's text. The this-> is
        // required because Base is a template parameter and its members are not found by plain
        // name lookup.
        this->m_name = name_.data();
    }
    unsigned int GetId(int* id) override
    {
        SetInt(id, id_);
        return 0;
    }
    unsigned int GetTheClassName(char* name) override
    {
        CopyText(name, className_, kNameBuffer);
        return 0;
    }

protected:
    unsigned int Count(int* count)
    {
        SetInt(count, static_cast<int>(members_.size()));
        return 0;
    }
    // Writes as many pointers as Count reports; the caller must have sized the buffer from that,
    // as no capacity is passed in. The members stay owned by the model.
    unsigned int Fill(Item** out)
    {
        if (out)
            for (size_t i = 0; i < members_.size(); ++i)
                out[i] = members_[i];
        return 0;
    }

private:
    int32_t id_;
    std::string name_;
    const char* className_;
    std::vector<Item*> members_;
};

class NodeGroup : public MemberGroup<CFMNodeGroup, IFMNode>
{
public:
    NodeGroup(int32_t id, const char* name, std::vector<IFMNode*> nodes)
        : MemberGroup(id, name, "IFMNodeGroup", std::move(nodes))
    {
    }
    unsigned int GetNumNodes(int* count) override { return Count(count); }
    unsigned int EnumNodes(IFMNode** nodes) override { return Fill(nodes); }
};

class ElementGroup : public MemberGroup<CFMElementGroup, IFMElement>
{
public:
    ElementGroup(int32_t id, const char* name, std::vector<IFMElement*> elements)
        : MemberGroup(id, name, "IFMElementGroup", std::move(elements))
    {
    }
    unsigned int GetNumElements(int* count) override { return Count(count); }
    unsigned int EnumElements(IFMElement** elements) override { return Fill(elements); }
};

// The constructor is private, so a word can be made only by Integer or Real, and each of them sets
// the type tag together with the union member that belongs to it. The name is stored as a pointer
// and has to outlive the word.
class Word : public CFMWordAndValue
{
public:
    static Word Integer(const char* name, int32_t wordId, int32_t value)
    {
        Word word(name, wordId, kWordInteger);
        word.value_.ival = value;
        return word;
    }
    static Word Real(const char* name, int32_t wordId, double value)
    {
        Word word(name, wordId, kWordReal);
        word.value_.dval = value;
        return word;
    }
    unsigned int GetWordId(int* id) override
    {
        SetInt(id, wordId_);
        return 0;
    }
    unsigned int GetName(char* name) override
    {
        CopyText(name, name_, kNameBuffer);
        return 0;
    }
    unsigned int GetWordType(unsigned* type) override
    {
        if (type)
            *type = type_;
        return 0;
    }
    unsigned int GetValue(UNIONDATATYPE* value) override
    {
        // The whole union is copied whatever the type; the caller picks the valid member from
        // GetWordType.
        if (value)
            std::memcpy(value, &value_, sizeof value_);
        return 0;
    }
    unsigned int GetTheClassName(char* name) override
    {
        CopyText(name, "IFMWordAndValue", kNameBuffer);
        return 0;
    }

private:
    Word(const char* name, int32_t wordId, unsigned type) : name_(name), wordId_(wordId), type_(type) {}
    const char* name_;
    int32_t wordId_;
    unsigned type_;
    UNIONDATATYPE value_{};
};

// Isotropic (category 1), plain (type 0), linear elastic (model 1) steel.
class Material : public CFMMaterial
{
public:
    // The first three words share word id 0, so only their names tell them apart; the elastic
    // constants and the density have ids of their own.
    Material()
        : words_{Word::Integer("MATERIALCATEGORY", 0, 1), Word::Integer("MATERIALTYPE", 0, 0),
                 Word::Integer("MATERIALMODEL", 0, 1), Word::Real("Elastic Modulus", 2, 2.1e5),
                 Word::Real("Poisson Ratio", 5, 0.3), Word::Real("Density", 16, 7.85e-9)}
    {
    }
    unsigned int GetId(int* id) override
    {
        SetInt(id, 1);
        return 0;
    }
    unsigned int GetName(char* name) override
    {
        CopyText(name, "STEEL", kNameBuffer);
        return 0;
    }
    unsigned int GetNumWords(int* count) override
    {
        SetInt(count, static_cast<int>(words_.size()));
        return 0;
    }
    unsigned int EnumMaterialProperty(IFMWordAndValue** words) override
    {
        if (!words)
            return 0;
        // The pointers lead into words_, which is not changed after construction, so they hold for
        // as long as the material does.
        for (size_t i = 0; i < words_.size(); ++i)
            words[i] = &words_[i];
        return 0;
    }
    unsigned int GetTheClassName(char* name) override
    {
        CopyText(name, "IFMMaterial", kNameBuffer);
        return 0;
    }

private:
    std::vector<Word> words_;
};

// A solid property has no words of its own: the material carries them.
class VolumePart : public CFMVolumeProperty
{
public:
    unsigned int GetNumWords(int* count) override
    {
        SetInt(count, 0);
        return 0;
    }
    // Writes nothing, in keeping with the count of zero above.
    unsigned int EnumVolumeProperty(IFMWordAndValue**) override { return 0; }
    unsigned int GetTheClassName(char* name) override
    {
        CopyText(name, "IFMVolumeProperty", kNameBuffer);
        return 0;
    }
};

class Property : public CFMProperty
{
public:
    // The cast to the interface type comes before the conversion to void*, because the caller
    // turns the void* back into that interface and needs the address of exactly that base. Any
    // other id yields null while the result is still 0, so a caller has to test the pointer, not
    // the status.
    unsigned int QueryInterface(int id, void** out) override
    {
        if (!out)
            return 0;
        *out = id == IFM_ID_VOLUME_PROPERTY ? static_cast<IFMVolumeProperty*>(&volume_) : nullptr;
        return 0;
    }
    unsigned int GetId(int* id) override
    {
        SetInt(id, 1);
        return 0;
    }
    unsigned int GetName(char* name) override
    {
        CopyText(name, "3D", kNameBuffer);
        return 0;
    }
    int id() override { return 1; }

private:
    VolumePart volume_;
};

class DofValue : public CFMDegreeOfFreedomAndCoefficient
{
public:
    DofValue(int32_t dof, double value) : dof_(dof), value_(value) {}
    unsigned int GetDegreeOfFreedom(int* dof) override
    {
        SetInt(dof, dof_);
        return 0;
    }
    unsigned int GetCoefficient(double* value) override
    {
        SetReal(value, value_);
        return 0;
    }
    unsigned int GetTheClassName(char* name) override
    {
        CopyText(name, "IFMDegreeOfFreedomAndCoefficient", kNameBuffer);
        return 0;
    }

private:
    int32_t dof_;
    double value_;
};

// The three translations of the node group held at zero.
class FixedDisplacement : public CFMSinglePointConstraintLoad
{
public:
    // Records the same data in two forms, a plain array for GetComponents and a list of objects
    // for EnumDegreeOfFreedomAndValue. The target group is borrowed and must outlive the load.
    explicit FixedDisplacement(IFMNodeOutput* target) : target_(target)
    {
        for (int dof = 0; dof < 6; ++dof)
        {
            // Zero is a real prescribed value here, so the rotations need a different mark: dof 2
            // gets 0.0 and is held, dof 3 gets kNoData.
            components_[dof] = dof < 3 ? 0.0 : kNoData;
            dofs_.emplace_back(dof, components_[dof]);
        }
    }
    unsigned int QueryInterface(int id, void** out) override
    {
        if (!out)
            return 0;
        // Each branch casts this to the requested interface first, as the two bases need not share
        // one address once the type is lost in void*.
        if (id == IFM_ID_LOADS_AND_BOUNDARY_CONDITIONS)
            *out = static_cast<IFMLoadsAndBoundaryConditions*>(this);
        else if (id == IFM_ID_SINGLE_POINT_CONSTRAINT_LOAD)
            *out = static_cast<IFMSinglePointConstraintLoad*>(this);
        else
            *out = nullptr;
        return 0;
    }
    unsigned int GetName(char* name) override
    {
        CopyText(name, "Displacement_1", kNameBuffer);
        return 0;
    }
    unsigned int GetId(int* id) override
    {
        SetInt(id, 1);
        return 0;
    }
    unsigned int GetTypeName(char* name) override
    {
        CopyText(name, "DISPLACEMENT", kNameBuffer);
        return 0;
    }
    unsigned int GetTheClassName(char* name) override
    {
        CopyText(name, "IFMSinglePointConstraintLoad", kNameBuffer);
        return 0;
    }
    unsigned int GetNodeOutput(IFMNodeOutput** target) override
    {
        if (target)
            *target = target_;
        return 0;
    }
    // The load acts on nodes, so the element target is explicitly null.
    unsigned int GetElementOutput(IFMElementOutput** target) override
    {
        if (target)
            *target = nullptr;
        return 0;
    }
    // Counts all six entries, including the three rotations that carry kNoData, so a caller must
    // compare the coefficients with that mark.
    unsigned int GetNumDofsAndValues(int* count) override
    {
        SetInt(count, static_cast<int>(dofs_.size()));
        return 0;
    }
    unsigned int EnumDegreeOfFreedomAndValue(IFMDegreeOfFreedomAndCoefficient** values) override
    {
        if (!values)
            return 0;
        for (size_t i = 0; i < dofs_.size(); ++i)
            values[i] = &dofs_[i];
        return 0;
    }
    unsigned int QueryLbc(int id, void** out) override { return QueryInterface(id, out); }
    unsigned int GetVariableDynamicFieldId(int, int* fieldId) override
    {
        SetInt(fieldId, 0);
        return 0;
    }
    // Must agree with the size of components_ and the loop in GetComponents, which writes six
    // doubles into the caller's buffer.
    int GetNumComponents() override { return 6; }
    unsigned int GetComponents(double* values) override
    {
        if (values)
            for (int i = 0; i < 6; ++i)
                values[i] = components_[i];
        return 0;
    }
    unsigned int GetLbcCategory(int* category) override
    {
        SetInt(category, 2);
        return 0;
    }
    unsigned int GetValueComponent(int component, double* value) override
    {
        // The range test keeps the index inside the array. Rotations and indices out of range read
        // as 0.0 here, whereas GetComponents reports the rotations as kNoData.
        SetReal(value, (component >= 0 && component < 3) ? components_[component] : 0.0);
        return 0;
    }
    unsigned int GetLoadOption(int* option) override
    {
        SetInt(option, 0);
        return 0;
    }
    unsigned int GetApplicationKind(int* kind) override
    {
        SetInt(kind, 0);
        return 0;
    }
    unsigned int GetFaceNumber(int* face) override
    {
        SetInt(face, 0);
        return 0;
    }
    unsigned int GetShellSide(int* side) override
    {
        SetInt(side, 0);
        return 0;
    }
    unsigned int GetTargetDimension(int* dimension) override
    {
        SetInt(dimension, 0);
        return 0;
    }
    unsigned int GetRotationAxis(double* direction, double* out1, double* out2, double* out3,
                                 double* out4, double* out5, double* out6) override
    {
        if (direction)
            direction[0] = direction[1] = direction[2] = 0.0;
        // Each of the six outputs is optional by itself, because SetReal skips the null ones;
        // direction, when given, needs room for three doubles.
        for (double* out : {out1, out2, out3, out4, out5, out6})
            SetReal(out, 0.0);
        return 0;
    }

private:
    IFMNodeOutput* target_;
    double components_[6];
    std::vector<DofValue> dofs_;
};

class LoadCase : public CFMLoadCase
{
public:
    explicit LoadCase(IFMLoadsAndBoundaryConditions* lbc) : lbc_(lbc) {}
    unsigned int GetName(char* name) override
    {
        // The load case name goes into a much smaller buffer than the other names, hence its own
        // limit.
        CopyText(name, "Step-1", kLoadCaseNameBuffer);
        return 0;
    }
    unsigned int GetId(int* id) override
    {
        SetInt(id, 1);
        return 0;
    }
    unsigned int GetLoadCaseType(int* type) override
    {
        SetInt(type, 1);
        return 0;
    }
    unsigned int GetNumLoadsAndBoundaryConditions(int* count) override
    {
        SetInt(count, 1);
        return 0;
    }
    unsigned int EnumLoadsAndBoundaryConditions(IFMLoadsAndBoundaryConditions** lbcs) override
    {
        if (lbcs)
            lbcs[0] = lbc_;
        return 0;
    }
    unsigned int GetTheClassName(char* name) override
    {
        CopyText(name, "IFMLoadCase", kNameBuffer);
        return 0;
    }
    int id() override { return 1; }

private:
    IFMLoadsAndBoundaryConditions* lbc_;
};

// The reader's model of the block, importing into the database at
// databasePath; with elementGroup, every element is also in a second group
// (EALL), as a deck's section set puts it.
class BrickBlockModel : public CFMFeaModel
{
public:
    // Builds from the bottom up, since each stage takes addresses from the one before: nodes and
    // elements, then groups, then the load on the node group, then the load case. Ids are 32-bit,
    // so the node count has to fit: n = 1289 is the largest, with 1290^3 = 2,146,689,000 nodes.
    BrickBlockModel(int32_t n, std::string databasePath, bool elementGroup = false)
        : path_(std::move(databasePath))
    {
        grid_.n = n;
        const BlockCounts counts = CountsOf(n);
        // Reserving the exact count avoids reallocation while a large vector is filled. Pointers
        // to the nodes are taken only after the loop, and the vector must not grow from then on,
        // or the groups would be left with dangling pointers.
        nodes_.reserve(static_cast<size_t>(counts.nodes));
        for (int64_t id = 1; id <= counts.nodes; ++id)
            nodes_.emplace_back(&grid_, static_cast<int32_t>(id), &frame_);
        shared_.grid = &grid_;
        shared_.property = &property_;
        shared_.material = &material_;
        elements_.reserve(static_cast<size_t>(counts.elements));
        for (int64_t id = 1; id <= counts.elements; ++id)
            elements_.emplace_back(&shared_, static_cast<int32_t>(id));
        std::vector<IFMNode*> bottom;
        bottom.reserve(static_cast<size_t>(counts.groupNodes));
        // Ids run along x, then y, then z, so the bottom face is simply the first s^2 nodes; for n
        // = 2 these are ids 1 to 9, at indices 0 to 8.
        for (int64_t i = 0; i < counts.groupNodes; ++i)
            bottom.push_back(&nodes_[static_cast<size_t>(i)]);
        group_ = std::make_unique<NodeGroup>(1, "BOTTOM", std::move(bottom));
        groups_.push_back(group_.get());
        if (elementGroup)
        {
            std::vector<IFMElement*> all;
            all.reserve(elements_.size());
            // Iterates by reference because the address is kept; a copy would be gone after each
            // pass.
            for (Element& element : elements_)
                all.push_back(&element);
            elementGroup_ = std::make_unique<ElementGroup>(2, "EALL", std::move(all));
            groups_.push_back(elementGroup_.get());
        }
        // The load sees the node group only through its IFMNodeOutput interface, and that group
        // must already exist at this point.
        load_ = std::make_unique<FixedDisplacement>(static_cast<IFMNodeOutput*>(group_.get()));
        loadCase_ = std::make_unique<LoadCase>(load_.get());
    }
    // Nodes, elements, groups and the load all hold addresses inside this object, so a copy would
    // refer back to the original. Deleting the copy operations also leaves the class without
    // implicit moves.
    BrickBlockModel(const BrickBlockModel&) = delete;
    BrickBlockModel& operator=(const BrickBlockModel&) = delete;

    // Gives a caller the same id arithmetic that the nodes and elements answer from.
    const Grid& grid() const { return grid_; }

    unsigned int GetName(char* name) override
    {
        // The model's name is the database path, not a title.
        CopyText(name, path_.c_str(), kDatabaseNameBuffer);
        return 0;
    }
    unsigned int getAnalType(char* type) override
    {
        CopyText(type, "Structural", kAnalysisTypeBuffer);
        return 0;
    }
    // Node coordinates are global: no frame conversion.
    unsigned int getTranslatorOption(int* option) override
    {
        SetInt(option, 1);
        return 0;
    }
    unsigned int GetNumCoordniateFrames(int* count) override
    {
        // None is listed, although each node does name the global frame, id 0, among its items.
        SetInt(count, 0);
        return 0;
    }
    unsigned int GetNumNodes(int* count) override
    {
        SetInt(count, static_cast<int>(nodes_.size()));
        return 0;
    }
    unsigned int EnumNodes(IFMNode** nodes) override
    {
        // The buffer must hold GetNumNodes pointers. They come in id order, so index i holds node
        // i + 1; the elements below follow the same rule.
        if (nodes)
            for (size_t i = 0; i < nodes_.size(); ++i)
                nodes[i] = &nodes_[i];
        return 0;
    }
    unsigned int GetNumElements(int* count) override
    {
        SetInt(count, static_cast<int>(elements_.size()));
        return 0;
    }
    unsigned int EnumElements(IFMElement** elements) override
    {
        if (elements)
            for (size_t i = 0; i < elements_.size(); ++i)
                elements[i] = &elements_[i];
        return 0;
    }
    unsigned int GetNumGroups(int* count) override
    {
        // Either 1 or 2, depending on the constructor's elementGroup argument.
        SetInt(count, static_cast<int>(groups_.size()));
        return 0;
    }
    unsigned int EnumGroups(IFMGroup** groups) override
    {
        if (groups)
            for (size_t i = 0; i < groups_.size(); ++i)
                groups[i] = groups_[i];
        return 0;
    }
    unsigned int GetNumMaterials(int* count) override
    {
        SetInt(count, 1);
        return 0;
    }
    unsigned int EnumMaterials(IFMMaterial** materials) override
    {
        if (materials)
            materials[0] = &material_;
        return 0;
    }
    unsigned int GetNumProperties(int* count) override
    {
        SetInt(count, 1);
        return 0;
    }
    unsigned int EnumProperties(IFMProperty** properties) override
    {
        if (properties)
            properties[0] = &property_;
        return 0;
    }
    unsigned int GetNumLoadsAndBoundaryConditions(int* count) override
    {
        SetInt(count, 1);
        return 0;
    }
    unsigned int LoadsAndBoundaryCondtions(IFMLoadsAndBoundaryConditions** lbcs) override
    {
        if (lbcs)
            lbcs[0] = load_.get();
        return 0;
    }
    unsigned int GetNumLoadcases(int* count) override
    {
        SetInt(count, 1);
        return 0;
    }
    unsigned int Loadcases(IFMLoadCase** loadCases) override
    {
        if (loadCases)
            loadCases[0] = loadCase_.get();
        return 0;
    }
// Defines a count method that reports zero, for the kinds of item this block does not contain. The
// macro is undefined right after its last use so that the name does not leak to files including
// this header.
#define F7_SYNTH_NONE(member)                 \
    unsigned int member(int* count) override \
    {                                        \
        SetInt(count, 0);                    \
        return 0;                            \
    }
    F7_SYNTH_NONE(GetNumJobs)
    F7_SYNTH_NONE(GetNumSubcases)
    F7_SYNTH_NONE(GetNumSplines)
    F7_SYNTH_NONE(GetNumNurbSurfaces)
    F7_SYNTH_NONE(GetNumTabularFields)
    F7_SYNTH_NONE(GetNumCompositeMats)
    F7_SYNTH_NONE(GetNumMPCs)
    F7_SYNTH_NONE(GetNumPoints)
    F7_SYNTH_NONE(GetNumLoadsets)
#undef F7_SYNTH_NONE

private:
    // Objects that others point to are declared first. Members are destroyed in reverse order, so
    // the load case and the load go before the groups, and the groups before the nodes and
    // elements.
    std::string path_;
    Grid grid_;
    Frame frame_;
    Material material_;
    Property property_;
    ElementShared shared_;
    std::vector<Node> nodes_;
    std::vector<Element> elements_;
    std::unique_ptr<NodeGroup> group_;
    std::unique_ptr<ElementGroup> elementGroup_;
    // Borrowed pointers in the order in which EnumGroups lists them; the two unique_ptr members
    // above own the groups.
    std::vector<IFMGroup*> groups_;
    std::unique_ptr<FixedDisplacement> load_;
    std::unique_ptr<LoadCase> loadCase_;
};

} // namespace synth
