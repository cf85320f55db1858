// Whether an eight-node element is a wedge given as a brick.
#pragma once

#include <cstdint>

#include "utilities/util/equal_pairs.h"

// Exactly one repeated pair among the eight nodes (a node three times makes
// three pairs).
inline bool IsDegenerateBrick(const int32_t* nodes, int32_t nodeCount)
{
    return nodeCount == 8 && utlEqualPairsOfEight(nodes) == 1;
}
