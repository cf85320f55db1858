#pragma once
// Sublists that the item evaluators add, each read from its list text and
// joined to the item. 0, or the heap's or the reader's status.
#include "feak7/picklist.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace lpeval {

// The pieces joined and read as one list.
int32_t readJoined(LpContext* context, std::initializer_list<const char*> pieces, LpNode** list);
// A copy of text on the context's heap, for the value of an atom.
int32_t heapCopy(LpContext* context, const char* text, void** copy);
// A blob atom's block: the byte count, then the bytes.
int32_t newBlock(LpContext* context, const void* bytes, int32_t count, void** block);
// (attribute text) appended to item.
int32_t appendText(LpContext* context, LpNode* item, const char* attribute, const char* text);
int32_t appendNumber(LpContext* context, LpNode* item, const char* attribute, int32_t value);
// (attribute blob) appended to item.
int32_t appendBlob(LpContext* context, LpNode* item, const char* attribute, const void* bytes, int32_t count);
// A new item (kind (attribute blob)).
int32_t newBlobItem(LpContext* context, const char* kind, const char* attribute, const float* xyz, LpNode** item);
// The same sublist node appended to item as a one-element list.
int32_t appendSame(LpContext* context, LpNode* item, const char* attribute, LpNode* from);

// The first value of item's (attribute value ...) as text; null when item
// has no such sublist or its first value is not a string atom.
LpNode* sublistValue(LpContext* context, const char* attribute, LpNode* item);
bool hasSublist(LpContext* context, const char* attribute, LpNode* item);
// Both error sublists, GeometryInNativeForm first; returns code.
int32_t recordTwoErrors(LpContext* context, int32_t code, LpNode* item);

// Evaluates (Evaluate attribute ((subKind (Id text) E...))), attribute a
// column-6 value, subKind a column-3 value and E... the elements of
// copiedFrom (when given) other than its kind, Id and Label. *sub gets the
// first item of the result, null when it is not an item.
int32_t evaluateSubEntity(LpContext* context, LpNode* copiedFrom, int32_t attribute, int32_t subKind,
                          const std::string& text, LpNode** sub);
// item takes sub's kind and, as the value of its identification sublist
// (tagged identity), the value of sub's copied sublist; that sublist's tag
// becomes copied.
int32_t rewriteAs(LpContext* context, LpNode* item, LpNode* sub, const char* identity, const char* copied);

// Where the blanks, sign and digits that LpAtoi reads end.
const char* afterNumber(const char* text);

// The names that GeometryType and GeometryCompanyOfOrigin carry.
const char* geometryTypeName(int32_t code, bool ofKind);
const char* companyName(int32_t code);

} // namespace lpeval
