#pragma once
// Definitions of the input variables of LBC types (per category and element
// dimensionality) and the data types an application region may select.
#include <cstdint>

inline constexpr int32_t kDbLbcLabelLength = 39;  // characters of a data-box label

struct LbcVarDisplayDefn {
  int32_t databoxType;
  int32_t scalarOrVector;
  int32_t nullVectorFlag;
  int32_t normalDirFlag;
  int32_t graphSymbolArray[3];
  int32_t connectLabel[4];
  int32_t anchorStyleArray[3];
  int32_t resolveConflict;
  int32_t displayType[3];
  int32_t evalFlag;
};

// Writes the outputs only when the type and the variable exist; always 0.
int32_t DbGetLbcVarDisplayDefn(int32_t typeId, int32_t category, int32_t dimensionality, int32_t variableId,
                               int32_t* databoxType, int32_t* scalarOrVector, int32_t* nullVectorFlag,
                               int32_t* normalDirFlag, int32_t graphSymbolArray[3], int32_t connectLabel[4],
                               int32_t anchorStyleArray[3], int32_t* resolveConflict, int32_t displayType[3],
                               int32_t* evalFlag);
// count in: room of ids; out: ids written, in display order. More variables
// than room gives 13000093 with the first ones written.
int32_t DbFGetValidLbcVarIds(int32_t typeId, int32_t category, int32_t dimensionality, int32_t* count,
                             int32_t* ids);
// The first variable whose whole label is label; 13000101 when none.
int32_t DbFGetLbcVarDefn(int32_t typeId, int32_t category, int32_t dimensionality, const char* label,
                         int32_t* variableId);
// The texts are copied whole with their terminators.
int32_t DbGetLbcSelectDatatype(int32_t typeId, int32_t category, int32_t dimensionality, int32_t regionId,
                               char* geoDatatype, char* femDatatype);
// flag 1 when the type displays as a vector; -1 after a reported failure.
int32_t lbcDisplTypeCheck(int32_t typeId, int32_t category, int32_t dimensionality, int32_t* flag);
