#pragma once
// The deck's element type names and the shape and node count of the
// topology each one stands for.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace deck {

// What the import can make of an element beyond its topology (a byte: a
// deck's mesh holds one an element).
enum class ElementKind : uint8_t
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
    bool membrane = false;  // a shell that the solver does not read every face label of as P1
};

// The shape of an element type named in upper case ("C3D8R", "S4", "CPS6"),
// or nothing when the reader does not know it. Trailing formulation letters
// (R reduced integration, H hybrid, I incompatible modes, M modified) do not
// change the shape.
std::optional<ElementShape> ShapeOfElementType(std::string_view type);

// The topology of a user element (*USER ELEMENT) of the given node count,
// or nothing when no topology has that many nodes. It has no property form.
std::optional<ElementShape> ShapeOfUserElement(int nodes);

// Face labels by number: 0 for P, n for Pn.
//
// The solver reads a *DLOAD card's label as the first element the card
// names (a set's first as written) has it: a shell (not a membrane) takes
// every label as P1, a planar element P1 to P4 as P3 to P6, a beam P2 as P5;
// other elements keep it. Every element of the card then takes that label as the solid the
// solver makes of it: on a shell or membrane P1 and P2 are its two sides and
// P3 on its edges, on a planar element P3 on its edges.
int SolverLabel(int dimension, bool shell, bool membrane, bool beam, int label);

// The element's own label (that DatabaseFace takes) of a label as the
// solver reads it: a planar element's P3 to P6 are its P1 to P4, other
// elements' labels are their own. 0 where it loads nothing: P on a solid,
// shell or planar element, the sides P1 and P2 of a planar one.
int ElementLabel(int dimension, bool shell, int solverLabel);

// The database's face that the element's own label n names on an element
// of that shape: a face of a solid, an edge of a planar element, on a shell
// the face (P1 and P2, its two sides) or an edge (P3 on). 0 when the element
// has no such face.
int DatabaseFace(unsigned shape, int dimension, bool shell, int label);

// How many numbered face labels (P1 to Pn) an element of that shape has.
int FaceLabelCount(unsigned shape, int dimension, bool shell);

// Whether the solver runs a deck whose label the element lacks: on a
// tetrahedron (P5, P6) it reads past its face table, loading what lies there
// or nothing; on a wedge or triangle it stops.
bool SolverRunsMissingLabel(unsigned shape, int dimension);

// The deck's nodes of an element of that shape and node count in the order
// of the database's topology: entry k is the index (from 0) in the deck's
// node list of the node at the topology's position k + 1. Empty where the
// two orders agree.
std::span<const int> DatabaseNodeOrder(unsigned shape, int nodes);

} // namespace deck
