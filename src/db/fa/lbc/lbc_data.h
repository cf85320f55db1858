#pragma once
// The values of LBCs: one LbcData row per (LBC, variable), read one at a time
// into a process-wide record or in bulk into column arrays.
#include <cstdint>

inline constexpr int32_t kDbLbcDataTextLength = 35;  // characters of a text value, before its NUL

struct LbcDataRecord {
  int32_t lbcId;
  int32_t variableId;
  uint8_t dataType;
  uint8_t scalarOrVector;
  uint8_t dynamicFlag;
  uint8_t evalFlag;
  int32_t integerValue;
  char charValue[kDbLbcDataTextLength + 1];
  float realValue[3];
  int32_t fieldIds[3];     // 0 where null
  int32_t dynFieldIds[3];  // 0 where null
  int32_t regionIds[3];    // application-region ids, 0 where null
  int32_t nodeId;
};

// The raw result of the last field or region lookup (0 when no id is given).
int32_t DbCreateLbcInputData(int32_t lbcId, int32_t variableId, int32_t dataType, int32_t scalarOrVector,
                             int32_t dynamicFlag, int32_t evalFlag, int32_t integerValue, const char* charValue,
                             const float realValue[3], const int32_t fieldIds[3], const int32_t dynFieldIds[3],
                             const int32_t regionIds[3], int32_t nodeId);
int32_t DbCountLbcData(int32_t lbcId, int32_t* count);
int32_t DbGetAllLbcInputData(int32_t lbcId);
// The next row of the walk, or null at its end.
LbcDataRecord* DbGetNextLbcInputData();
// The arrays hold one entry (three for reals, fields and regions) per row of
// DbCountLbcData; charValues is not filled.
int32_t DbGetBulkLbcInputData(int32_t lbcId, int32_t* rowCount, int32_t* variableIds, int32_t* dataTypes,
                              int32_t* scalarOrVectors, int32_t* dynamicFlags, int32_t* evalFlags,
                              int32_t* integerValues, char* charValues, float* realValues, int32_t* fieldIds,
                              int32_t* dynFieldIds, int32_t* regionIds, int32_t* nodeIds);
// Kind 123 only: removes the rows that name the node.
int32_t DbDeleteLbcDataByNode(int32_t kind, int32_t nodeId);

// Tests: forgets the walk.
void dbLbcDataReset();
