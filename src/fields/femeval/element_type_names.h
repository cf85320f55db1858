#pragma once
// Element types by shape and node count with their short names (QUAD8,
// HEX20), items of a delimited text list, the kind of a field, and the
// text form of a vector value.
#include <cstdint>

inline constexpr int32_t kFldElemTypeNameFailed = 29005001;
inline constexpr int32_t kFldElemTypeNameChars = 7;
inline constexpr int32_t kListItemChars = 80;
inline constexpr int32_t kVectorTextUnreadable = 26005001;
inline constexpr int32_t kVectorTextNotVectorField = 26005004;

extern "C" {

// The element's node count: all slots when every slot beyond the corners
// holds a node, else the shape's corner count. 0.
int32_t LBC_ELEM_NODE_COUNT(const int32_t* connectivity, const int32_t* slots, const int32_t* shape,
                            int32_t* shapeOut, int32_t* nodeCount);
// The 1-based index of (shape, nodeCount) in the table, appended with its
// name (7 blank-padded characters) when new; the caller sizes the table for
// one more entry. 0 or 29005001.
int32_t LBC_ELEM_TYPE_ENTRY(int32_t* count, int32_t* shapes, int32_t* nodeCounts, char* names, const int32_t* unused,
                            const int32_t* shape, const int32_t* nodeCount, int32_t* index);
// Item n of a list of length characters into item (80 characters,
// left-justified, blank-padded); status 0, or -1 with a blank item.
void LIST_ITEM(char* item, const char* list, const int32_t* length, const char* delimiter, const int32_t* n,
               int32_t* itemLength, int32_t* status);
// The field's object kind and component layout; the read's status.
int32_t LBC_GET_FIELD_KIND(const int32_t* fieldId, int32_t* fieldObject, int32_t* fieldType);

// A vector value's text of length characters: three components in angle
// brackets ("~" for one not given) or the "f:" name of a spatial vector
// field. Per component its field id, flag (0 given, -1 not given) and real.
// 0, 26005001, 26005004, or the pick-list status of a text that is neither.
int32_t LBC_PARSE_VECTOR_TEXT(const char* text, const int32_t* length, int32_t* fieldIds, int32_t* flags,
                              float* reals);

} // extern "C"
