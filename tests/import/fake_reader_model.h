/*
 * A test builds a model with AddFrame, AddNode and AddElement, and the importer reads it through
 * the CFM interfaces as it would a real reader model. The model owns its items and hands out bare
 * pointers, which stay valid as long as the model keeps them. Lists are read as a count followed
 * by an enumeration into the caller's array. Some counts can be overridden separately from the
 * lists, so that a test can feed the importer numbers that do not match the items.
 */
#pragma once
// A small reader model for the import tests: frames, nodes and elements
// held in vectors, every other family given only by its count.

#include "feak7/fea_model.h"
#include "feak7/model_item_classes.h"

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace fake {

// A null buffer is skipped without an error; otherwise it must have room for the text and its
// terminator.
inline void CopyName(char* out, const char* text)
{
    if (out)
        std::strcpy(out, text);
}

class Point : public CFMCartesianPoint
{
public:
    explicit Point(std::array<double, 3> xyz) : xyz_(xyz) {}
    unsigned int GetPoint(double* xyz) override
    {
        for (int i = 0; i < 3; ++i)
            xyz[i] = xyz_[i];
        return 0;
    }
    unsigned int GetTheClassName(char* name) override
    {
        CopyName(name, "IFMPoint");
        return 0;
    }

private:
    std::array<double, 3> xyz_;
};

class Frame : public CFMCoordinateFrame
{
public:
    Frame(int id, unsigned type, std::array<double, 3> origin, std::array<double, 9> matrix)
        : id_(id), type_(type), origin_(origin), matrix_(matrix)
    {
    }
    unsigned int GetId(int* id) override
    {
        *id = id_;
        return 0;
    }
    // Points into the frame itself, so the origin is valid only as long as the frame is, and the
    // caller must not delete it.
    unsigned int GetOrigin(IFMPoint** origin) override
    {
        *origin = &origin_;
        return 0;
    }
    unsigned int GetTransformationMatix(double** matrix) override
    {
        // Although declared double**, the argument is treated as the address of nine consecutive
        // doubles. The caller has to pass its own buffer through a cast, not the address of a
        // pointer; the values go out in stored order.
        double* out = reinterpret_cast<double*>(matrix);
        for (int i = 0; i < 9; ++i)
            out[i] = matrix_[i];
        return 0;
    }
    unsigned int GetType(unsigned* type) override
    {
        *type = type_;
        return 0;
    }
    unsigned int GetTheClassName(char* name) override
    {
        CopyName(name, "IFMCoordinateFrame");
        return 0;
    }

private:
    int id_;
    unsigned type_;
    Point origin_;
    std::array<double, 9> matrix_;
};

// Symmetric, so it reads the same by rows or by columns.
inline constexpr std::array<double, 9> kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// A node's items: its points (normally one) and its frame, if any.
class Node : public CFMNode
{
public:
    // Takes any number of points, so a test can build a node with none or several. The frame is
    // borrowed and may be null.
    Node(int id, std::vector<std::array<double, 3>> points, Frame* frame = nullptr)
        : id_(id), frame_(frame)
    {
        for (const auto& xyz : points)
            points_.push_back(std::make_unique<Point>(xyz));
    }
    unsigned int GetId(int* id) override
    {
        *id = id_;
        return 0;
    }
    // Must agree with EnumItems: one point and a frame make 2, with the point at items[0] and the
    // frame at items[1].
    unsigned int GetNumItems(int* count) override
    {
        *count = static_cast<int>(points_.size()) + (frame_ ? 1 : 0);
        return 0;
    }
    unsigned int EnumItems(IFMItem** items) override
    {
        size_t k = 0;
        for (auto& point : points_)
            items[k++] = point.get();
        // The frame comes after the points, and without one no slot is written for it.
        if (frame_)
            items[k] = frame_;
        return 0;
    }
    int id() override { return id_; }

private:
    int id_;
    std::vector<std::unique_ptr<Point>> points_;
    Frame* frame_;
};

class Topology : public CFMTopology
{
public:
    explicit Topology(unsigned shape) : shape_(shape) {}
    unsigned int GetShape(unsigned* shape) override
    {
        *shape = shape_;
        return 0;
    }

private:
    unsigned shape_;
};

class Element : public CFMElement
{
public:
    Element(int id, unsigned shape, std::vector<int> nodes)
        : id_(id), nodes_(std::move(nodes)), topology_(shape)
    {
    }
    unsigned int GetId(int* id) override
    {
        *id = id_;
        return 0;
    }
    // nodeCount_ wins when set, even if it is 0 or negative; otherwise the length of the list is
    // reported.
    unsigned int GetNumNodes(int* count) override
    {
        *count = nodeCount_ ? *nodeCount_ : static_cast<int>(nodes_.size());
        return 0;
    }
    // The argument is the address of the caller's array pointer; nothing is allocated here. The
    // whole list is written whatever nodeCount_ says: with 8 nodes and a reported count of 3, 8
    // ids still go out.
    unsigned int EnumNodes(int** nodeIds) override
    {
        for (size_t i = 0; i < nodes_.size(); ++i)
            (*nodeIds)[i] = nodes_[i];
        return 0;
    }
    // The topology is a member of the element, so the pointer lasts as long as the element.
    unsigned int GetTopology(IFMTopology** topology) override
    {
        *topology = &topology_;
        return 0;
    }
    int id() override { return id_; }

    // A node count other than the list's (to feed the importer a bad one).
    std::unique_ptr<int> nodeCount_;

private:
    int id_;
    std::vector<int> nodes_;
    Topology topology_;
};

// Counts of the families without items here; the reader's own count of a
// family may be set to anything, negative included.
struct Counts
{
    int materials = 0, lbcs = 0, jobs = 0, groups = 0, splines = 0, surfaces = 0, fields = 0,
        composites = 0, mpcs = 0, loadCases = 0, subcases = 0;
    // A pointer, so that null can mean no override and 0 stays a usable count. The integer belongs
    // to the test and must outlive the calls; the enumerations still follow the real list.
    int* nodes = nullptr;       // overrides the node count when set
    int* frames = nullptr;      // overrides the frame count when set
};

class Model : public CFMFeaModel
{
public:
    std::string name = "model.db";
    std::string analysisType = "Structural";
    int option = 1;
    // When false, getTranslatorOption reports success but leaves the output alone, so the importer
    // sees whatever it had put there.
    bool optionWritten = true;
    Counts counts;
    std::vector<std::unique_ptr<Frame>> frames;
    std::vector<std::unique_ptr<Node>> nodes;
    std::vector<std::unique_ptr<Element>> elements;

    // The returned pointer stays valid when more frames are added, because the vector moves the
    // owning pointers and not the frames. It can be passed on to AddNode.
    Frame* AddFrame(int id, unsigned type, std::array<double, 3> origin = {0, 0, 0},
                    std::array<double, 9> matrix = kIdentity)
    {
        frames.push_back(std::make_unique<Frame>(id, type, origin, matrix));
        return frames.back().get();
    }
    // Gives the node exactly one point. For another number of points, push a Node into nodes
    // directly.
    Node* AddNode(int id, std::array<double, 3> xyz, Frame* frame = nullptr)
    {
        nodes.push_back(std::make_unique<Node>(id, std::vector<std::array<double, 3>>{xyz}, frame));
        return nodes.back().get();
    }
    // Ids and node references are taken as given: duplicates or nodes missing from the model are
    // not rejected.
    Element* AddElement(int id, unsigned shape, std::vector<int> nodeIds)
    {
        elements.push_back(std::make_unique<Element>(id, shape, std::move(nodeIds)));
        return elements.back().get();
    }

    unsigned int GetName(char* out) override
    {
        CopyName(out, name.c_str());
        return 0;
    }
    unsigned int getAnalType(char* out) override
    {
        CopyName(out, analysisType.c_str());
        return 0;
    }
    unsigned int getTranslatorOption(int* out) override
    {
        if (optionWritten)
            *out = option;
        return 0;
    }
    // The override changes the number alone; EnumCoordinateFrames still writes one pointer per
    // stored frame.
    unsigned int GetNumCoordniateFrames(int* n) override
    {
        *n = counts.frames ? *counts.frames : static_cast<int>(frames.size());
        return 0;
    }
    unsigned int EnumCoordinateFrames(IFMCoordinateFrame** out) override
    {
        for (size_t i = 0; i < frames.size(); ++i)
            out[i] = frames[i].get();
        return 0;
    }
    unsigned int GetNumNodes(int* n) override
    {
        *n = counts.nodes ? *counts.nodes : static_cast<int>(nodes.size());
        return 0;
    }
    unsigned int EnumNodes(IFMNode** out) override
    {
        for (size_t i = 0; i < nodes.size(); ++i)
            out[i] = nodes[i].get();
        return 0;
    }
    unsigned int GetNumElements(int* n) override
    {
        *n = static_cast<int>(elements.size());
        return 0;
    }
    unsigned int EnumElements(IFMElement** out) override
    {
        for (size_t i = 0; i < elements.size(); ++i)
            out[i] = elements[i].get();
        return 0;
    }
// Each use defines one count getter that passes on the matching Counts member unchanged, negative
// values included. A derived model with real items overrides the getter, as LoadModel does for
// loads, splines and surfaces.
#define F7_FAKE_COUNT(member, field) \
    unsigned int member(int* n) override { *n = counts.field; return 0; }
    F7_FAKE_COUNT(GetNumMaterials, materials)
    F7_FAKE_COUNT(GetNumLoadsAndBoundaryConditions, lbcs)
    F7_FAKE_COUNT(GetNumJobs, jobs)
    F7_FAKE_COUNT(GetNumGroups, groups)
    F7_FAKE_COUNT(GetNumSplines, splines)
    F7_FAKE_COUNT(GetNumNurbSurfaces, surfaces)
    F7_FAKE_COUNT(GetNumTabularFields, fields)
    F7_FAKE_COUNT(GetNumCompositeMats, composites)
    F7_FAKE_COUNT(GetNumMPCs, mpcs)
    F7_FAKE_COUNT(GetNumLoadcases, loadCases)
    F7_FAKE_COUNT(GetNumSubcases, subcases)
#undef F7_FAKE_COUNT
};

} // namespace fake
