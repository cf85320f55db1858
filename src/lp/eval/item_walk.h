#pragma once
// The walk over the items of a list that the Location, GeometryDefinition,
// Label and Id evaluations share: operator lists on the way are evaluated,
// each item goes to the member of its kind, and the result list grows
// through the context's tail slot.
#include "feak7/picklist.h"

#include <cstdint>

namespace lpeval {

using InPlaceMember = int32_t (*)(LpContext*, LpNode*);
using ProducingMember = int32_t (*)(LpContext*, LpNode*, LpNode**);

struct ItemMember {
    InPlaceMember inPlace = nullptr;
    ProducingMember producing = nullptr;
    bool immediate = false; // counts as having stored a new item
    int32_t refusal = 0;    // no member: the code that ends the walk (0: not an item)
};

struct ItemWalk {
    ItemMember (*memberOf)(const char* kind);
    int32_t operatorResult; // an operator list gave a list that opens with an atom
    int32_t notAnItem;
};

// The geometric members of keyword column 3 that the Location and
// GeometryDefinition evaluations share; a plane only with withPlane.
ItemMember geometricMember(int32_t value, bool withPlane);

int32_t walkItems(LpContext* context, LpNode* list, LpNode** result, const ItemWalk& walk);

} // namespace lpeval
