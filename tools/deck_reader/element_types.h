#pragma once
// The deck's element type names and the shape and node count of the
// topology each one stands for.

#include <optional>
#include <string_view>

namespace deck {

struct ElementShape
{
    unsigned shape;   // 2 bar, 3 triangle, 4 quadrilateral, 5 tetrahedron, 7 wedge, 8 hexahedron
    int nodes;
    int dimension;    // 0 point, 1 curve, 2 surface, 3 volume
    bool shell;       // structural surface (shell, membrane) rather than a planar solid
};

// The shape of an element type named in upper case ("C3D8R", "S4", "CPS6"),
// or nothing when the reader does not know it. Trailing formulation letters
// (R reduced integration, H hybrid, I incompatible modes, M modified) do not
// change the shape.
std::optional<ElementShape> ShapeOfElementType(std::string_view type);

} // namespace deck
