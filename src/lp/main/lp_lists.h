#pragma once
#include "feak7/picklist.h"

#include <cstddef>

// Node makers of the list module for its own callers: a string atom of
// length bytes of text (not terminated there) in one heap request, and a
// cell of first and rest. 0 or 14000001.
int32_t lpnewstring(LpContext* context, const char* text, size_t length, LpNode** node);
int32_t lpnewcell(LpContext* context, LpNode* first, LpNode* rest, LpNode** cell);
