#pragma once
// The local frames of *TRANSFORM as the database's coordinate frames, and
// the nodes each one applies to.

#include "deck_reader/deck.h"

#include <vector>

namespace deck {

// A coordinate frame as the import reads it.
struct FrameAxes
{
    unsigned type = 1;                       // 1 rectangular, 2 cylindrical
    double origin[3] = {0, 0, 0};
    double axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // row by row: the first, second, third axis
};

// The frame of a transform, its axes those the solver derives: rectangular
// through the origin; cylindrical with its origin at a and its third axis
// toward b, its first axis the direction the solver takes as radial on the
// axis. False when the points give no axes (a rectangular a of length 0 or
// b along it, a cylindrical a equal to b).
bool TransformFrame(const Transform& transform, FrameAxes& frame);

// A global position in the frame: its rectangular components, or of a
// cylindrical frame (r, theta in degrees, z); a point on the axis has
// theta 0, whose radial direction is the solver's there.
void PositionInFrame(const FrameAxes& frame, const double xyz[3], double position[3]);

// The transform of each node of the deck (by index), -1 for none: of
// several that name a node, the last in the deck's order.
std::vector<int> NodeTransforms(const Deck& deck);

} // namespace deck
