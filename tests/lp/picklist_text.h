#pragma once
// Parsed pick lists as plain text: atoms as their text, lists in
// parentheses, the nil atom as "()".
#include "feak7/picklist.h"

#include <string>
#include <vector>

namespace picktest {

inline std::string show(const LpNode* node)
{
    if (node->tag == LP_TAG_ATOM)
        return node->type == LP_STRING ? static_cast<const char*>(node->value) : "()";
    std::string text = "(";
    for (const LpNode* cell = node; cell->tag == LP_TAG_CELL; cell = cell->next) {
        if (cell != node)
            text += ' ';
        text += show(static_cast<const LpNode*>(cell->value));
    }
    return text + ")";
}

// The items of a parsed list, each as text.
inline std::vector<std::string> items(const LpNode* list)
{
    std::vector<std::string> out;
    for (const LpNode* cell = list; cell->tag == LP_TAG_CELL; cell = cell->next)
        out.push_back(show(static_cast<const LpNode*>(cell->value)));
    return out;
}

} // namespace picktest
