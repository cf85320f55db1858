#pragma once
// Calls of the element-property layer into node creation, which is being
// built beside it. The weak stand-in gives way to the real definition.
#include <cstdint>

#include "db/fem/node_table.h"

// The node's record, or null when there is none. Stand-in: the node table.
const DbNodeRecord* DbNodeExists(int32_t id);
