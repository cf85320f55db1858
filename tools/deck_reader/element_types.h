#pragma once
// The deck's element type names and the shape and node count of the
// topology each one stands for.

#include <optional>
#include <span>
#include <string_view>

namespace deck {

// What the import can make of an element beyond its topology.
enum class ElementKind
{
    Structural,  // takes the property of its section
    NoProperty,  // springs, dashpots, masses, gaps, couplings: no property form
    Network,     // a fluid or gas network element: end nodes may be 0, an open end
};

struct ElementShape
{
    unsigned shape;   // 1 point, 2 bar, 3 triangle, 4 quadrilateral, 5 tetrahedron, 7 wedge, 8 hexahedron
    int nodes;
    int dimension;    // 0 point, 1 curve, 2 surface, 3 volume
    bool shell;       // structural surface (shell, membrane) rather than a planar solid
    ElementKind kind = ElementKind::Structural;
};

// The shape of an element type named in upper case ("C3D8R", "S4", "CPS6"),
// or nothing when the reader does not know it. Trailing formulation letters
// (R reduced integration, H hybrid, I incompatible modes, M modified) do not
// change the shape.
std::optional<ElementShape> ShapeOfElementType(std::string_view type);

// The topology of a user element (*USER ELEMENT) of the given node count,
// or nothing when no topology has that many nodes. It has no property form.
std::optional<ElementShape> ShapeOfUserElement(int nodes);

// The database's face that face label n (Pn) of the deck names on an
// element of that shape: a face of a solid, an edge of a planar element;
// label 0 (P) is the face of a shell. 0 when the element has no such face.
int DatabaseFace(unsigned shape, int dimension, bool shell, int label);

// How many numbered face labels (P1 to Pn) an element of that shape has.
int FaceLabelCount(unsigned shape, int dimension, bool shell);

// The deck's nodes of an element of that shape and node count in the order
// of the database's topology: entry k is the index (from 0) in the deck's
// node list of the node at the topology's position k + 1. Empty where the
// two orders agree.
std::span<const int> DatabaseNodeOrder(unsigned shape, int nodes);

} // namespace deck
