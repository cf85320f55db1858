#pragma once
// Pick-list text of one keyword and a plain id array, runs of ids folded
// into ranges: "Node 1:3,7,10:16:3" (appintarraylistbuild and its users).
#include "feak7/picklist.h"
