#pragma once
// Readers of the values of finite-element fields kept in the record store:
// node value records (class 38) and element value records (class 37), keyed
// by field id. Values are 4-byte words, component after component.
#include <cstdint>

inline constexpr int32_t kDbClassElemFieldValue = 37;
inline constexpr int32_t kDbClassNodeFieldValue = 38;
inline constexpr int32_t kDbBadFieldValueType = 13000174;

// Node value record: field id, node id, then the values.
struct DbNodeFieldValueRecord {
  int32_t fieldId;
  int32_t nodeId;
  // values follow
};
static_assert(sizeof(DbNodeFieldValueRecord) == 8);
inline constexpr int32_t kDbNodeFieldValueHeader = 8;

// Element value record: field id, entry number, element id, three location
// codes, an extra code and an extra value, then the values.
struct DbElemFieldValueRecord {
  int32_t fieldId;
  int32_t entry;
  int32_t elementId;
  int8_t code1;
  int8_t code2;
  int8_t code3;
  int8_t extraCode;
  int32_t extraValue;
  // values follow
};
static_assert(sizeof(DbElemFieldValueRecord) == 20);
inline constexpr int32_t kDbElemFieldValueHeader = 20;

// Words per component of a value type: 0 scalar 1, 1 vector 3, 2 tensor 6;
// 0 for any other type.
int32_t dbFieldWordsPerComponent(int32_t valueType);

int32_t DbKeyedCount1(int32_t field, int32_t* count);
int32_t DbKeyedCount2(int32_t field, int32_t* count);
int32_t DbKeyedCountPair(int32_t field, int32_t node, int32_t* count);
int32_t DbKeyedCountElemPair(int32_t field, int32_t element, int32_t* count);

// At most *count node records of the field; *count gets the number read.
// Per record its node id and the words of components first to last.
int32_t DbKeyedRecordsGet3(int32_t field, int32_t valueType, int32_t* count, int32_t first, int32_t last,
                           int32_t* nodeIds, float* values);
// The same for element records; extraValues and extraCodes are written only
// when extras is not 0.
int32_t DbKeyedRecordsGet1(int32_t field, int32_t valueType, int32_t* count, int32_t first, int32_t last,
                           int32_t extras, int32_t* extraCodes, int32_t* elementIds, int32_t* codes1,
                           int32_t* codes2, int32_t* codes3, int32_t* extraValues, float* values);
// The first component of the node records of (field, node); stops silently
// at *count records.
int32_t DbKeyedRecordsGetPair(int32_t field, int32_t node, int32_t valueType, int32_t* count, float* values);
// The element records of (field, element); 13000093 when more match than
// *count, 13000213 when none does.
int32_t DbKeyedRecordsGetElemPair(int32_t field, int32_t valueType, int32_t* count, int32_t element,
                                  int32_t* extraCodes, int32_t* codes1, int32_t* codes2, int32_t* codes3,
                                  int32_t* extraValues, float* values);
