/*
 * Builds the points, frames, nodes, elements and groups of a mesh and answers the import's
 * interface calls from their members. The getters of numbers and pointers write through the
 * pointer they are given unless it is null, and return 0 either way. Nodes and elements hold no
 * pointer to their frame or section but a signed distance, which StepsTo measures when it is set
 * and AtSteps turns back into an address. Such an object must therefore be built where it will
 * stay, and its frame or section must not move either.
 */
#include "deck_reader/mesh_items.h"

#include "deck_reader/text_copy.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace deck {

ReaderPoint::ReaderPoint(const double xyz[3]) : xyz_{xyz[0], xyz[1], xyz[2]} {}

unsigned int ReaderPoint::GetPoint(double* xyz)
{
    if (xyz)
        for (int i = 0; i < 3; ++i)
            xyz[i] = xyz_[i];
    return 0;
}

unsigned int ReaderPoint::GetTheClassName(char* name)
{
    CopyText(name, "IFMPoint", kNameBuffer);
    return 0;
}

ReaderFrame::ReaderFrame(int32_t id, unsigned type, const double origin[3], const double axes[9])
    : id_(id), type_(type), origin_(origin)
{
    std::copy(axes, axes + 9, axes_);
}

unsigned int ReaderFrame::GetId(int* id)
{
    if (id)
        *id = id_;
    return 0;
}

unsigned int ReaderFrame::GetOrigin(IFMPoint** origin)
{
    if (origin)
        *origin = &origin_;
    return 0;
}

// The import hands a buffer of nine doubles in the place of the pointer.
unsigned int ReaderFrame::GetTransformationMatix(double** matrix)
{
    if (!matrix)
        return 0;
    // The caller's pointer is taken as the start of the buffer itself, which must have room for
    // nine doubles; the address of a lone double* would be overrun.
    std::copy(axes_, axes_ + 9, reinterpret_cast<double*>(matrix));
    return 0;
}

unsigned int ReaderFrame::GetType(unsigned* type)
{
    if (type)
        *type = type_;
    return 0;
}

unsigned int ReaderFrame::GetTheClassName(char* name)
{
    CopyText(name, "IFMCoordinateFrame", kNameBuffer);
    return 0;
}

static_assert(sizeof(ReaderNode) <= 80, "a mesh of millions holds one node object per node");
// Frames that directly follow an array of nodes then start on a proper boundary, a multiple of
// eight bytes from each node, as StepsTo needs.
static_assert(alignof(ReaderFrame) <= alignof(ReaderNode) && alignof(ReaderNode) == 8);

static_assert(sizeof(ReaderElement) <= 48, "a mesh of millions holds one element object per element");
static_assert(alignof(ElementSection) <= alignof(ReaderElement));

namespace {

// What an object reaches at a distance from itself, in steps of eight
// bytes: 0 is none, since nothing else is where the object is.
constexpr std::ptrdiff_t kStep = 8;

// Works on integer addresses, as the two objects need not be in one array, and keeps the sign: 800
// bytes ahead gives 100, 800 bytes behind gives -100. An int32_t of such steps reaches about 16
// GiB either way; a longer distance, or one such as 804 bytes that is no multiple of eight,
// throws.
int32_t StepsTo(const void* from, const void* to, const char* what)
{
    if (!to)
        return 0;
    const std::ptrdiff_t bytes = reinterpret_cast<std::intptr_t>(to) - reinterpret_cast<std::intptr_t>(from);
    if (bytes % kStep != 0 || !std::in_range<int32_t>(bytes / kStep))
        throw std::length_error(std::string(what) + " too far away");
    return static_cast<int32_t>(bytes / kStep);
}

template <class T>
T* AtSteps(const void* from, int32_t steps)
{
    if (steps == 0)
        return nullptr;
    return reinterpret_cast<T*>(reinterpret_cast<std::intptr_t>(from) + std::ptrdiff_t(steps) * kStep);
}

} // namespace

ReaderNode::ReaderNode(int32_t id, const double xyz[3], const ReaderFrame* frame)
    : xyz_{xyz[0], xyz[1], xyz[2]}, id_(id), frameSteps_(StepsTo(this, frame, "node's frame"))
{
}

ReaderFrame* ReaderNode::frame()
{
    return AtSteps<ReaderFrame>(this, frameSteps_);
}

ReaderNode& ReaderNodeMesh::node()
{
    // The downcast is valid only for the base part of a ReaderNode; a ReaderNodeMesh made on its
    // own has no such members.
    return static_cast<ReaderNode&>(*this);
}

unsigned int ReaderNodeMesh::GetId(int* id)
{
    if (id)
        *id = node().id_;
    return 0;
}

unsigned int ReaderNodeMesh::GetNumItems(int* count)
{
    // Must agree with EnumItems, which fills as many places of the caller's array.
    if (count)
        *count = node().frame() ? 2 : 1;
    return 0;
}

unsigned int ReaderNodeMesh::EnumItems(IFMItem** items)
{
    if (!items)
        return 0;
    ReaderNode& self = node();
    // Names the position's part of the node, so that the import gets the item that answers as a
    // point and not the node.
    items[0] = static_cast<ReaderNodePoint*>(&self);
    if (ReaderFrame* frame = self.frame())
        items[1] = frame;
    return 0;
}

unsigned int ReaderNodeMesh::GetTheClassName(char* name)
{
    CopyText(name, "IFMNode", kNameBuffer);
    return 0;
}

int ReaderNodeMesh::id()
{
    return node().id_;
}

unsigned int ReaderNodePoint::QueryInterface(int id, void** out)
{
    if (id == IFM_ID_POINT)
    {
        // IFMPoint is the second base, so the cast moves the pointer to that part; a plain this
        // would lead the caller to the CFMItem part.
        if (out)
            *out = static_cast<IFMPoint*>(this);
        return 0;
    }
    return CFMItem::QueryInterface(id, out);
}

unsigned int ReaderNodePoint::GetTheClassName(char* name)
{
    CopyText(name, "IFMPoint", kNameBuffer);
    return 0;
}

unsigned int ReaderNodePoint::GetPoint(double* xyz)
{
    const ReaderNode& node = static_cast<const ReaderNode&>(*this);
    if (xyz)
        for (int i = 0; i < 3; ++i)
            xyz[i] = node.xyz_[i];
    return 0;
}

// The position cannot be changed through the interface: the new one is ignored, and 0 is returned
// all the same.
unsigned int ReaderNodePoint::SetPoint(double*)
{
    return 0;
}

unsigned int ReaderTopology::GetShape(unsigned* shape)
{
    if (shape)
        *shape = shape_;
    return 0;
}

namespace {

// One topology object per shape code, shared by every element of the shape.
IFMTopology* TopologyOfShape(uint8_t shape)
{
    // Built once, on the first call, and kept to the end of the program, so the pointers handed
    // out stay good. With 256 entries every uint8_t is a valid index and no check is needed.
    static std::array<ReaderTopology, 256> table = [] {
        std::array<ReaderTopology, 256> made;
        for (unsigned i = 0; i < made.size(); ++i)
            made[i] = ReaderTopology(i);
        return made;
    }();
    return &table[shape];
}

template <class To, class From>
To Narrowed(From value, const char* what)
{
    // in_range compares the values themselves, so a count of -1 throws instead of turning into
    // 65535.
    if (!std::in_range<To>(value))
        throw std::length_error(std::string("element ") + what + " out of range");
    return static_cast<To>(value);
}

} // namespace

ReaderElement::ReaderElement(int32_t id, unsigned shape, int dimension, const ElementSection* section,
                             size_t firstNode, int32_t count)
    : id_(id),
      sectionSteps_(StepsTo(this, section, "element's section")),
      firstNode_(Narrowed<uint32_t>(firstNode, "first node")),
      count_(Narrowed<uint16_t>(count, "node count")),
      shape_(Narrowed<uint8_t>(shape, "shape")),
      dimension_(Narrowed<int8_t>(dimension, "dimension"))
{
}

void ReaderElement::SetSection(const ElementSection* section)
{
    sectionSteps_ = StepsTo(this, section, "element's section");
}

const ElementSection& ReaderElement::section() const
{
    // Dereferenced without a test, so an element needs a section before its nodes, property or
    // materials are asked for.
    return *AtSteps<const ElementSection>(this, sectionSteps_);
}

unsigned int ReaderElement::GetId(int* id)
{
    if (id)
        *id = id_;
    return 0;
}

unsigned int ReaderElement::GetNumNodes(int* count)
{
    if (count)
        *count = count_;
    return 0;
}

unsigned int ReaderElement::EnumNodes(int** nodeIds)
{
    if (!nodeIds || !*nodeIds)
        return 0;
    // With firstNode_ 16 and count_ 8 this copies places 16 to 23; the caller's buffer must hold
    // GetNumNodes ids.
    const int32_t* run = section().connectivity + firstNode_;
    for (int32_t i = 0; i < count_; ++i)
        (*nodeIds)[i] = run[i];
    return 0;
}

unsigned int ReaderElement::GetTopology(IFMTopology** topology)
{
    if (topology)
        *topology = TopologyOfShape(shape_);
    return 0;
}

unsigned int ReaderElement::GetProperty(IFMProperty** property)
{
    if (property)
        *property = section().property;
    return 0;
}

unsigned int ReaderElement::GetMaterial(IFMMaterial** material)
{
    if (material)
        *material = section().material;
    return 0;
}

unsigned int ReaderElement::GetMaterial(IFMLamPlySeq** laminate)
{
    if (laminate)
        *laminate = section().laminate;
    return 0;
}

unsigned int ReaderElement::GetTheClassName(char* name)
{
    CopyText(name, "IFMElement", kNameBuffer);
    return 0;
}

int ReaderElement::id()
{
    return id_;
}

ReaderNodeGroup::ReaderNodeGroup(int32_t id, std::string name, MemberRuns<ReaderNode> nodes)
    : id_(id), name_(std::move(name)), nodes_(std::move(nodes))
{
    // Taken from name_ and not from the parameter, which has been moved from. A short string may
    // lie inside the object, so a group copied or moved elsewhere would keep a pointer into the
    // old one.
    m_name = name_.data();
}

unsigned int ReaderNodeGroup::GetId(int* id)
{
    if (id)
        *id = id_;
    return 0;
}

unsigned int ReaderNodeGroup::GetTheClassName(char* name)
{
    CopyText(name, "IFMNodeGroup", kNameBuffer);
    return 0;
}

unsigned int ReaderNodeGroup::GetNumNodes(int* count)
{
    if (count)
        *count = static_cast<int>(nodes_.size());
    return 0;
}

unsigned int ReaderNodeGroup::EnumNodes(IFMNode** nodes)
{
    // The caller's array needs room for GetNumNodes pointers.
    if (nodes)
        nodes_.CopyTo(nodes);
    return 0;
}

ReaderElementGroup::ReaderElementGroup(int32_t id, std::string name,
                                       MemberRuns<ReaderElement> elements)
    : id_(id), name_(std::move(name)), elements_(std::move(elements))
{
    m_name = name_.data();
}

unsigned int ReaderElementGroup::QueryInterface(int id, void** out)
{
    if (id == IFM_ID_ELEMENT_GROUP)
    {
        if (out)
            *out = static_cast<IFMElementGroup*>(this);
        return 0;
    }
    // Other ids are answered by the CFMElementGroup base and not by the CFMElementOutput one.
    return CFMElementGroup::QueryInterface(id, out);
}

unsigned int ReaderElementGroup::GetId(int* id)
{
    if (id)
        *id = id_;
    return 0;
}

unsigned int ReaderElementGroup::GetTheClassName(char* name)
{
    CopyText(name, "IFMElementGroup", kNameBuffer);
    return 0;
}

unsigned int ReaderElementGroup::GetNumElements(int* count)
{
    if (count)
        *count = static_cast<int>(elements_.size());
    return 0;
}

unsigned int ReaderElementGroup::EnumElements(IFMElement** elements)
{
    if (elements)
        elements_.CopyTo(elements);
    return 0;
}

} // namespace deck
