#pragma once
#include "feak7/picklist.h"

#include <cstddef>

// Node makers of the list module for its own callers: a string atom of
// length bytes of text (not terminated there) in one heap request, and a
// cell of first and rest. 0 or 14000001.
int32_t lpnewstring(LpContext* context, const char* text, size_t length, LpNode** node);
int32_t lpnewcell(LpContext* context, LpNode* first, LpNode* rest, LpNode** cell);

// A cell, and the text of a string atom (null for any other node).
inline bool lpiscell(const LpNode* node)
{
    return node && node->tag == LP_TAG_CELL;
}

inline const char* lpstringof(const LpNode* node)
{
    return node && node->tag == LP_TAG_ATOM && node->type == LP_STRING ? static_cast<const char*>(node->value)
                                                                        : nullptr;
}
