#include "deck_reader/element_types.h"

#include <array>

namespace deck {

namespace {

struct Family
{
    std::string_view name;
    ElementShape shape;
};

constexpr std::array<Family, 49> kFamilies{{
    {"C3D4", {5, 4, 3, false}},
    {"C3D10", {5, 10, 3, false}},
    {"C3D6", {7, 6, 3, false}},
    {"C3D15", {7, 15, 3, false}},
    {"C3D8", {8, 8, 3, false}},
    {"C3D20", {8, 20, 3, false}},
    {"S3", {3, 3, 2, true}},
    {"S6", {3, 6, 2, true}},
    {"S4", {4, 4, 2, true}},
    {"S8", {4, 8, 2, true}},
    {"CPS3", {3, 3, 2, false}},
    {"CPS6", {3, 6, 2, false}},
    {"CPS4", {4, 4, 2, false}},
    {"CPS8", {4, 8, 2, false}},
    {"CPE3", {3, 3, 2, false}},
    {"CPE6", {3, 6, 2, false}},
    {"CPE4", {4, 4, 2, false}},
    {"CPE8", {4, 8, 2, false}},
    {"CAX3", {3, 3, 2, false}},
    {"CAX6", {3, 6, 2, false}},
    {"CAX4", {4, 4, 2, false}},
    {"CAX8", {4, 8, 2, false}},
    {"B21", {2, 2, 1, false}},
    {"B22", {2, 3, 1, false}},
    {"B31", {2, 2, 1, false}},
    {"B32", {2, 3, 1, false}},
    {"T2D2", {2, 2, 1, false}},
    {"T2D3", {2, 3, 1, false}},
    {"T3D2", {2, 2, 1, false}},
    {"T3D3", {2, 3, 1, false}},
    // Elements whose property the import has no form for: they are made with
    // the topology of their node count, and their section keyword is named
    // in a warning.
    {"SPRING1", {1, 1, 0, false, ElementKind::NoProperty}},
    {"SPRING2", {2, 2, 1, false, ElementKind::NoProperty}},
    {"SPRINGA", {2, 2, 1, false, ElementKind::NoProperty}},
    {"DASHPOT1", {1, 1, 0, false, ElementKind::NoProperty}},
    {"DASHPOT2", {2, 2, 1, false, ElementKind::NoProperty}},
    {"DASHPOTA", {2, 2, 1, false, ElementKind::NoProperty}},
    {"MASS", {1, 1, 0, false, ElementKind::NoProperty}},
    {"GAPUNI", {2, 2, 1, false, ElementKind::NoProperty}},
    {"DCOUP3D", {1, 1, 0, false, ElementKind::NoProperty}},
    {"D", {2, 3, 1, false, ElementKind::Network}},
    {"F3D4", {5, 4, 3, false}},
    {"F3D6", {7, 6, 3, false}},
    {"F3D8", {8, 8, 3, false}},
    // Membranes are structural surfaces with a thickness, as shells are.
    {"M3D3", {3, 3, 2, true, ElementKind::Structural, true}},
    {"M3D4", {4, 4, 2, true, ElementKind::Structural, true}},
    {"M3D6", {3, 6, 2, true, ElementKind::Structural, true}},
    {"M3D8", {4, 8, 2, true, ElementKind::Structural, true}},
    {"M3D9", {4, 9, 2, true, ElementKind::Structural, true}},
    {"US3", {3, 3, 2, true}},
}};

bool OnlyFormulationLetters(std::string_view rest)
{
    if (rest.size() > 2)
        return false;
    for (char c : rest)
        if (c != 'R' && c != 'H' && c != 'I' && c != 'M')
            return false;
    return true;
}

// The deck's face labels, as the solver's manual numbers them by corner
// nodes, and the database's faces of those corners (its topologies number
// faces in an order of their own). Quadratic elements share the faces of
// their linear kin.
struct FaceLabels
{
    unsigned shape;
    int dimension;
    int count;
    std::array<int, 6> faces;   // database face of P1, P2, ...
};

constexpr std::array<FaceLabels, 5> kFaceLabels{{
    // 1-2-3-4, 5-8-7-6, 1-5-6-2, 2-6-7-3, 3-7-8-4, 4-8-5-1
    {8, 3, 6, {3, 5, 1, 4, 2, 6}},
    // 1-2-3, 4-5-6, 1-2-5-4, 2-3-6-5, 3-1-4-6
    {7, 3, 5, {1, 2, 3, 5, 4, 0}},
    // 1-2-3, 1-4-2, 2-4-3, 3-4-1
    {5, 3, 4, {1, 2, 3, 4, 0, 0}},
    // Edges of planar elements: 1-2, 2-3, 3-4, 4-1
    {4, 2, 4, {1, 2, 3, 4, 0, 0}},
    // 1-2, 2-3, 3-1
    {3, 2, 3, {1, 2, 3, 0, 0, 0}},
}};

// The one face of a shell, which the pressures of both its sides load.
constexpr int kShellFace = 1;
// A shell's labels before those of its edges: its two sides.
constexpr int kShellSides = 2;

// The manual's node numbering against the database topology's, where they
// differ: the deck's node (from 0) at each of the topology's positions.
// The corners agree; the mid-side nodes of the other quadratic elements
// (tetrahedra, triangles, quadrilaterals) follow their edges in both.
struct NodeOrder
{
    unsigned shape;
    int nodes;
    std::array<int, 20> deck;
};

constexpr std::array<NodeOrder, 3> kNodeOrders{{
    // Hexahedron: the deck's edges 1-2 2-3 3-4 4-1 (9 to 12), 5-6 6-7 7-8
    // 8-5 (13 to 16), 1-5 2-6 3-7 4-8 (17 to 20); the topology puts the
    // upright edges before the top ones.
    {8, 20, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 18, 19, 12, 13, 14, 15}},
    // Wedge: the deck's 1-2 2-3 3-1 (7 to 9), 4-5 5-6 6-4 (10 to 12), 1-4
    // 2-5 3-6 (13 to 15); the topology, again, the upright edges first.
    {7, 15, {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 9, 10, 11}},
    // Three-node lines: the deck's middle node is its second, the
    // topology's its third.
    {2, 3, {0, 2, 1}},
}};

// A shell's edges are those of the planar element of its shape.
const FaceLabels* LabelsOf(unsigned shape, int dimension)
{
    for (const FaceLabels& labels : kFaceLabels)
        if (labels.shape == shape && labels.dimension == dimension)
            return &labels;
    return nullptr;
}

} // namespace

int SolverLabel(int dimension, bool shell, bool membrane, bool beam, int label)
{
    if (shell && !membrane)
        return 1;
    if (beam && label == 2)
        return 5;
    if (dimension == 2 && !shell && label >= 1 && label <= 4)
        return label + kShellSides;
    return label;
}

int ElementLabel(int dimension, bool shell, int solverLabel)
{
    if (dimension == 2 && !shell)
        return solverLabel > kShellSides ? solverLabel - kShellSides : 0;
    return solverLabel;
}

int DatabaseFace(unsigned shape, int dimension, bool shell, int label)
{
    if (shell && (label == 1 || label == kShellSides))
        return kShellFace;
    if (shell)
        label -= kShellSides;
    const FaceLabels* labels = LabelsOf(shape, dimension);
    if (!labels || label < 1 || label > labels->count)
        return 0;
    return labels->faces[static_cast<size_t>(label - 1)];
}

int FaceLabelCount(unsigned shape, int dimension, bool shell)
{
    const FaceLabels* labels = LabelsOf(shape, dimension);
    return labels ? labels->count + (shell ? kShellSides : 0) : 0;
}

bool SolverRunsMissingLabel(unsigned shape, int dimension)
{
    return shape == 5 && dimension == 3;
}

std::span<const int> DatabaseNodeOrder(unsigned shape, int nodes)
{
    for (const NodeOrder& order : kNodeOrders)
        if (order.shape == shape && order.nodes == nodes)
            return {order.deck.data(), static_cast<size_t>(nodes)};
    return {};
}

std::optional<ElementShape> ShapeOfUserElement(int nodes)
{
    // Points, lines and surfaces of their first-order node counts; volumes
    // of theirs and of the second order.
    static constexpr std::array<ElementShape, 9> kShapes{{
        {1, 1, 0, false, ElementKind::NoProperty},
        {2, 2, 1, false, ElementKind::NoProperty},
        {3, 3, 2, false, ElementKind::NoProperty},
        {4, 4, 2, false, ElementKind::NoProperty},
        {7, 6, 3, false, ElementKind::NoProperty},
        {8, 8, 3, false, ElementKind::NoProperty},
        {5, 10, 3, false, ElementKind::NoProperty},
        {7, 15, 3, false, ElementKind::NoProperty},
        {8, 20, 3, false, ElementKind::NoProperty},
    }};
    for (const ElementShape& shape : kShapes)
        if (shape.nodes == nodes)
            return shape;
    return std::nullopt;
}

std::optional<ElementShape> ShapeOfElementType(std::string_view type)
{
    // The longest family name that starts the type wins, so that C3D20R is
    // not read as C3D2 followed by junk.
    const Family* best = nullptr;
    for (const Family& family : kFamilies)
    {
        if (type.substr(0, family.name.size()) != family.name)
            continue;
        if (!OnlyFormulationLetters(type.substr(family.name.size())))
            continue;
        if (!best || family.name.size() > best->name.size())
            best = &family;
    }
    if (!best)
        return std::nullopt;
    return best->shape;
}

} // namespace deck
