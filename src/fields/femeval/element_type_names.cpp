/*
 * Classifies elements by shape and node count and gives each distinct pair a short name. The count
 * found by LBC_ELEM_NODE_COUNT can serve, with the shape, as the key LBC_ELEM_TYPE_ENTRY looks up;
 * a new pair is named from an item of the shape list followed by the count's digits. The tables
 * belong to the caller and no state is kept between calls.
 */
#include "fields/femeval/element_type_names.h"

#include <algorithm>
#include <cstring>

#include "db/fa/field/field_lookup.h"
#include "fields/femeval/lagrange_weights.h"
#include "utilities/strings/text_utils.h"

namespace {

// The 1-based position in this list is the shape code, so the order must not change: shape 8 picks
// HEX.
constexpr char kShapeNames[] = "PT,BAR,TRIA,QUAD,TET,PYR,WEDGE,HEX";

// Shapes 5 to 7 have one corner fewer than their code; for the others the two agree, as with 4 for
// QUAD and 8 for HEX.
int32_t cornerCount(int32_t shape)
{
    switch (shape) {
    case 5:
        return 4;
    case 6:
        return 5;
    case 7:
        return 6;
    default:
        return shape;
    }
}

} // namespace

extern "C" {

int32_t LBC_ELEM_NODE_COUNT(const int32_t* connectivity, const int32_t* slots, const int32_t* shape,
                            int32_t* shapeOut, int32_t* nodeCount)
{
    const int32_t corners = cornerCount(*shape);
    bool full = true;
    // One zero beyond the corners drops the element to its corner count: a HEX with 20 slots
    // counts 20 when slots 9 to 20 are all filled, otherwise 8.
    for (int32_t k = std::max(corners, 0); k < *slots; ++k)
        if (connectivity[k] == 0)
            full = false;
    *shapeOut = *shape;
    *nodeCount = full ? *slots : corners;
    return 0;
}

int32_t LBC_ELEM_TYPE_ENTRY(int32_t* count, int32_t* shapes, int32_t* nodeCounts, char* names, const int32_t*,
                            const int32_t* shape, const int32_t* nodeCount, int32_t* index)
{
    for (int32_t i = 0; i < *count; ++i)
        if (shapes[i] == *shape && nodeCounts[i] == *nodeCount) {
            *index = i + 1;
            return 0;
        }
    char item[kListItemChars];
    int32_t itemLength = 0, status = 0;
    const int32_t listLength = static_cast<int32_t>(std::strlen(kShapeNames));
    // The table is written only after both name parts succeed, so a failure leaves it unchanged.
    LIST_ITEM(item, kShapeNames, &listLength, ",", shape, &itemLength, &status);
    if (status != 0)
        return kFldElemTypeNameFailed;
    char digits[kFldIntFieldWidth];
    int32_t failed = 0;
    FldFormatIntField(digits, &kFldIntFieldWidth, nodeCount, &failed);
    if (failed != 0)
        return kFldElemTypeNameFailed;
    // At most two digits are kept, which together with an item of up to 80 characters just fits
    // built.
    const int32_t digitCount = std::min<int32_t>(STR_LEFT_JUSTIFY(digits, &kFldIntFieldWidth), 2);
    char built[kListItemChars + 2];
    std::memcpy(built, item, itemLength);
    std::memcpy(built + itemLength, digits, digitCount);
    const int32_t builtLength = itemLength + digitCount;
    char* name = names + int64_t(*count) * kFldElemTypeNameChars;
    // Names are blank-padded and carry no terminating zero; WEDGE15 fills all 7 characters.
    std::memset(name, ' ', kFldElemTypeNameChars);
    std::memcpy(name, built, std::min(builtLength, kFldElemTypeNameChars));
    shapes[*count] = *shape;
    nodeCounts[*count] = *nodeCount;
    ++*count;
    *index = *count;
    return 0;
}

void LIST_ITEM(char* item, const char* list, const int32_t* length, const char* delimiter, const int32_t* n,
               int32_t* itemLength, int32_t* status)
{
    std::memset(item, ' ', kListItemChars);
    *itemLength = 0;
    *status = -1;
    int32_t a = std::max(*length, 0);
    while (a > 0 && list[a - 1] == ' ')
        --a;
    if (*n < 1)
        return;
    int32_t start = 0;
    // Steps over n - 1 delimiters. For item 2 of "PT,BAR,TRIA" the comma at 2 sets start to 3, and
    // the next comma ends the item at 6, giving BAR.
    for (int32_t skipped = 1; skipped < *n; ++skipped) {
        const void* at = std::memchr(list + start, *delimiter, a - start);
        if (at == nullptr)
            return;
        start = static_cast<int32_t>(static_cast<const char*>(at) - list) + 1;
    }
    // A list ending in a delimiter leaves start at a, so the bound is tested before the character
    // is read. An empty item counts as missing.
    if (start >= a || list[start] == *delimiter)
        return;
    const void* next = std::memchr(list + start, *delimiter, a - start);
    const int32_t end = next ? static_cast<int32_t>(static_cast<const char*>(next) - list) : a;
    const int32_t taken = std::min(end - start, kListItemChars);
    std::memcpy(item, list + start, taken);
    const int32_t trimmed = STR_LEFT_JUSTIFY(item, &kListItemChars);
    // An item of blanks only also keeps status -1.
    if (trimmed == 0)
        return;
    *itemLength = trimmed;
    *status = 0;
}

int32_t LBC_GET_FIELD_KIND(const int32_t* fieldId, int32_t* fieldObject, int32_t* fieldType)
{
    char name[kFieldNameBuffer] = {};
    int32_t object = 0, type = 0, entityType = 0, entityId = 0, extrap = 0, cidType = 0, cid = 0, defn = 0,
            nvar = 0, ivar1 = 0, ivar2 = 0, ivar3 = 0, size1 = 0, size2 = 0, size3 = 0, linear = 0, nx = 0, ny = 0,
            nz = 0;
    // The read fills every attribute into locals; the two outputs change only when it succeeds.
    const int32_t st = DbFGetField(*fieldId, name, &object, &type, &entityType, &entityId, &extrap, &cidType, &cid,
                                   &defn, &nvar, &ivar1, &ivar2, &ivar3, &size1, &size2, &size3, &linear, &nx, &ny,
                                   &nz);
    if (st == 0) {
        *fieldObject = object;
        *fieldType = type;
    }
    return st;
}

} // extern "C"
