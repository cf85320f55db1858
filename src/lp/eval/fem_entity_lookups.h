#pragma once
// What the evaluators of nodes, elements, MPCs and connectors share: the
// number an item names and the lookups that prove an entity exists.
#include "feak7/picklist.h"

#include <cstdint>

namespace lpeval {

// The identification sublist of an item: preferred when the item has one,
// else other. value is its first value (a string atom), null when the item
// has neither sublist or the one found has no value.
struct Identity {
    LpNode* value = nullptr;
    const char* attribute = nullptr; // the tag of the sublist found
};
Identity identityOf(LpContext* context, LpNode* item, const char* preferred, const char* other);

// A fixed notice on standard output, with its line end.
void printNotice(const char* notice);

// The number of an entity item, read from its Id, else from its Label (the
// notice, when there is one, printed then). Without a number the item gains
// (Error (errorAttribute missing)) and missing is returned; an overflowing
// number is returned without a sublist. *value gets the atom read.
int32_t itemNumber(LpContext* context, LpNode* item, const char* errorAttribute, const char* notice,
                   int32_t missing, int32_t* number, LpNode** value = nullptr);

// 0 when the entity exists, else the store's status. info, when given, has
// room for the element information record.
int32_t lookupElement(int32_t id, int32_t* info = nullptr);
int32_t lookupMpc(int32_t id);
int32_t loadConnector(int32_t id);
// The existence test: 13000243 for a connector that is not there.
int32_t connectorExists(int32_t id);

} // namespace lpeval
