#pragma once
// The reader's nodes, frames, elements and groups, as the import reads them
// through the model interfaces.

#include "feak7/model_item_classes.h"

#include <cstdint>
#include <string>
#include <vector>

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

// A rectangular frame with the global axes; only frame 0 is made.
class ReaderFrame : public CFMCoordinateFrame
{
public:
    ReaderFrame(int32_t id, const double origin[3]);
    unsigned int GetId(int* id) override;
    unsigned int GetOrigin(IFMPoint** origin) override;
    unsigned int GetTransformationMatix(double** matrix) override;
    unsigned int GetType(unsigned* type) override;
    unsigned int GetTheClassName(char* name) override;

private:
    int32_t id_;
    ReaderPoint origin_;
};

// A node carries its position and its frame as its two items.
class ReaderNode : public CFMNode
{
public:
    ReaderNode(int32_t id, const double xyz[3], ReaderFrame* frame);
    unsigned int GetId(int* id) override;
    unsigned int GetNumItems(int* count) override;
    unsigned int EnumItems(IFMItem** items) override;
    unsigned int GetTheClassName(char* name) override;
    int id() override;

private:
    int32_t id_;
    ReaderPoint point_;
    ReaderFrame* frame_;
};

class ReaderTopology : public CFMTopology
{
public:
    explicit ReaderTopology(unsigned shape) : shape_(shape) {}
    unsigned int GetShape(unsigned* shape) override;

private:
    unsigned shape_;
};

// Its node ids are a run of the model's connectivity, which outlives it.
class ReaderElement : public CFMElement
{
public:
    ReaderElement(int32_t id, unsigned shape, int dimension, const int32_t* nodes, int32_t count);
    unsigned int GetId(int* id) override;
    unsigned int GetNumNodes(int* count) override;
    unsigned int EnumNodes(int** nodeIds) override;
    unsigned int GetTopology(IFMTopology** topology) override;
    unsigned int GetProperty(IFMProperty** property) override;
    unsigned int SetProperty(IFMProperty* property) override;
    unsigned int GetMaterial(IFMMaterial** material) override;
    unsigned int SetMaterial(IFMMaterial* material) override;
    unsigned int GetMaterial(IFMLamPlySeq** laminate) override;
    void SetLaminate(IFMLamPlySeq* laminate) { laminate_ = laminate; }
    unsigned int GetTheClassName(char* name) override;
    int id() override;

    int dimension() const { return dimension_; }

private:
    int32_t id_;
    int dimension_;
    const int32_t* nodes_;
    int32_t count_;
    ReaderTopology topology_;
    IFMProperty* property_ = nullptr;
    IFMMaterial* material_ = nullptr;
    IFMLamPlySeq* laminate_ = nullptr;
};

class ReaderNodeGroup : public CFMNodeGroup
{
public:
    ReaderNodeGroup(int32_t id, std::string name, std::vector<IFMNode*> nodes);
    unsigned int GetId(int* id) override;
    unsigned int GetTheClassName(char* name) override;
    unsigned int GetNumNodes(int* count) override;
    unsigned int EnumNodes(IFMNode** nodes) override;

private:
    int32_t id_;
    std::string name_;
    std::vector<IFMNode*> nodes_;
};

// An element group is also the element target of a load, hence the
// element-output part.
class ReaderElementGroup : public CFMElementGroup, public CFMElementOutput
{
public:
    ReaderElementGroup(int32_t id, std::string name, std::vector<IFMElement*> elements);
    unsigned int QueryInterface(int id, void** out) override;
    unsigned int GetId(int* id) override;
    unsigned int GetTheClassName(char* name) override;
    unsigned int GetNumElements(int* count) override;
    unsigned int EnumElements(IFMElement** elements) override;

private:
    int32_t id_;
    std::string name_;
    std::vector<IFMElement*> elements_;
};

} // namespace deck
