#pragma once
// The reader's nodes, frames, elements and groups, as the import reads them
// through the model interfaces.

#include "deck_reader/member_runs.h"
#include "feak7/model_item_classes.h"
#include "utilities/memory/large_array.h"

#include <cstdint>
#include <string>

namespace deck {

class ReaderPoint : public CFMCartesianPoint
{
public:
    explicit ReaderPoint(const double xyz[3]);
    unsigned int GetPoint(double* xyz) override;
    unsigned int GetTheClassName(char* name) override;

private:
    double xyz_[3];
};

// A coordinate frame: the global one (id 0, rectangular, the global axes)
// or a *TRANSFORM's.
class ReaderFrame : public CFMCoordinateFrame
{
public:
    // axes row by row, as the import reads them.
    ReaderFrame(int32_t id, unsigned type, const double origin[3], const double axes[9]);
    unsigned int GetId(int* id) override;
    unsigned int GetOrigin(IFMPoint** origin) override;
    unsigned int GetTransformationMatix(double** matrix) override;
    unsigned int GetType(unsigned* type) override;
    unsigned int GetTheClassName(char* name) override;

private:
    int32_t id_;
    unsigned type_;
    ReaderPoint origin_;
    double axes_[9];
};

class ReaderNode;

// A node's interface parts, each a base of the node that answers from the
// node's own members (so that a node needs no object of its own for its
// position, nor a pointer back to itself). The node's part:
class ReaderNodeMesh : public CFMNode
{
public:
    unsigned int GetId(int* id) override;
    unsigned int GetNumItems(int* count) override;
    unsigned int EnumItems(IFMItem** items) override;
    unsigned int GetTheClassName(char* name) override;
    int id() override;

private:
    ReaderNode& node();
};

// Its position as the item the import reads: a Cartesian point that answers
// for its item and point parts.
class ReaderNodePoint : public CFMItem, public IFMPoint
{
public:
    unsigned int QueryInterface(int id, void** out) override;
    unsigned int GetTheClassName(char* name) override;
    unsigned int GetPoint(double* xyz) override;
    unsigned int SetPoint(double* xyz) override;
};

// A node carries its position and its frame as its two items; the
// position is in that frame. Kept small: a mesh of millions holds one per
// node. The frame is reached at a distance from the node, which therefore
// must lie within some gigabytes of it (the model puts its frames just
// after its nodes).
class ReaderNode : public ReaderNodeMesh, public ReaderNodePoint
{
public:
    ReaderNode(int32_t id, const double xyz[3], const ReaderFrame* frame);

    ReaderFrame* frame();

private:
    friend class ReaderNodeMesh;
    friend class ReaderNodePoint;
    double xyz_[3];
    int32_t id_;
    // From the node to its frame in steps of eight bytes, 0 for none.
    int32_t frameSteps_;
};

class ReaderTopology : public CFMTopology
{
public:
    ReaderTopology() = default;
    explicit ReaderTopology(unsigned shape) : shape_(shape) {}
    unsigned int GetShape(unsigned* shape) override;

private:
    unsigned shape_ = 0;
};

// What a section gives each of its elements, and where their runs of node
// ids are; the model holds one per section and one for elements of none,
// which outlive its elements.
struct ElementSection
{
    const int32_t* connectivity = nullptr;
    IFMProperty* property = nullptr;
    IFMMaterial* material = nullptr;
    IFMLamPlySeq* laminate = nullptr;
};

// Its node ids are a run of the model's connectivity, which outlives it.
// Kept small: a mesh of millions holds one per element. Its section is
// reached at a distance from the element, as a node's frame is.
class ReaderElement : public CFMElement
{
public:
    // shape below 256, count at most 65535, the run's first place below 2^32.
    ReaderElement(int32_t id, unsigned shape, int dimension, const ElementSection* section,
                  size_t firstNode, int32_t count);
    unsigned int GetId(int* id) override;
    unsigned int GetNumNodes(int* count) override;
    unsigned int EnumNodes(int** nodeIds) override;
    unsigned int GetTopology(IFMTopology** topology) override;
    unsigned int GetProperty(IFMProperty** property) override;
    unsigned int GetMaterial(IFMMaterial** material) override;
    unsigned int GetMaterial(IFMLamPlySeq** laminate) override;
    // One of the same connectivity.
    void SetSection(const ElementSection* section);
    unsigned int GetTheClassName(char* name) override;
    int id() override;

    int dimension() const { return dimension_; }

private:
    const ElementSection& section() const;

    int32_t id_;
    int32_t sectionSteps_;
    uint32_t firstNode_;
    uint16_t count_;
    uint8_t shape_;
    int8_t dimension_;
};

class ReaderNodeGroup : public CFMNodeGroup
{
public:
    ReaderNodeGroup(int32_t id, std::string name, MemberRuns<ReaderNode> nodes);
    unsigned int GetId(int* id) override;
    unsigned int GetTheClassName(char* name) override;
    unsigned int GetNumNodes(int* count) override;
    unsigned int EnumNodes(IFMNode** nodes) override;

private:
    int32_t id_;
    std::string name_;
    MemberRuns<ReaderNode> nodes_;
};

// An element group is also the element target of a load, hence the
// element-output part.
class ReaderElementGroup : public CFMElementGroup, public CFMElementOutput
{
public:
    ReaderElementGroup(int32_t id, std::string name, MemberRuns<ReaderElement> elements);
    unsigned int QueryInterface(int id, void** out) override;
    unsigned int GetId(int* id) override;
    unsigned int GetTheClassName(char* name) override;
    unsigned int GetNumElements(int* count) override;
    unsigned int EnumElements(IFMElement** elements) override;

private:
    int32_t id_;
    std::string name_;
    MemberRuns<ReaderElement> elements_;
};

} // namespace deck
