#pragma once
// Property values of a material: one row per property word, a value and an
// optional field.
#include <cstdint>

struct CompositeConstituentEntry;

// Field id 0 stores no field; an entry whose field id names no field is skipped.
int32_t DbCreateMaterialPropValue(int32_t materialId, const int32_t* wordIds, const int32_t* fieldIds,
                                  const float* values, int32_t count);
// 13000168 when the count is 0.
int32_t DbCountMaterialPropValues(int32_t materialId, int32_t* count);
// Arrays sized by the count, in word order.
int32_t DbGetMaterialPropValues(int32_t materialId, int32_t* wordIds, int32_t* fieldIds, float* values);
int32_t DbGetMaterialPropWordIds(int32_t materialId, int32_t* wordIds);
// 13000168 and zeros for a word the material lacks.
int32_t DbGetMatlPropValByPropWord(int32_t materialId, int32_t wordId, float* value, int32_t* fieldId);
int32_t DbGetMatlPropValByPropWordOpt(int32_t materialId, int32_t wordId, float* value);
// A missing row is success.
int32_t DbDeleteMaterialPropValue(int32_t materialId, int32_t wordId);
// Updates or inserts each value (word ids ascending), trims a composite's
// other words below 99 and re-synthesises the composites that use it.
int32_t DbModifyMaterialPropValue(int32_t materialId, const int32_t* wordIds, const int32_t* fieldIds,
                                  const float* values, int32_t count);
// The same with the composite list given; *flag -1 lets this call start the
// composite update and becomes 0 when it does.
int32_t DbFModifyMaterialPropValues(int32_t materialId, const int32_t* wordIds, const int32_t* fieldIds,
                                    const float* values, int32_t count, int32_t* flag, int32_t entryCount,
                                    const CompositeConstituentEntry* entries);

// A material's name (kMaterialNameBuffer bytes) and the record data that index
// selects: the value of property word index, count 1, or count 0 when the
// material lacks that word. 13000120 for a missing material.
int32_t DbGetMaterialRecordData(int32_t materialId, int32_t index, char* name, int32_t* count, float* data);
