#pragma once
// Readers of fields: ids and names, attributes, the whole description, the
// grid and values of a table field, function texts, general-field terms and
// the values of finite-element fields.
#include <cstdint>

inline constexpr int32_t kFieldNameBuffer = 40;  // 39 characters and a terminator
inline constexpr int32_t kFieldGeneralNoTerms = 13000072;
inline constexpr int32_t kFieldFirstDynOutOfRange = 13000251;
inline constexpr int32_t kFieldLastDynOutOfRange = 13000252;

int32_t getfldid(const char* name, int32_t* id);
// name: a buffer of 40 bytes.
int32_t DbFGetFieldName(int32_t id, char* name, int32_t* fieldObject);
int32_t gtfldatt(int32_t id, char* name, int32_t* fieldObject, int32_t* nvar, int32_t* ivar1, int32_t* ivar2,
                 int32_t* ivar3);
int32_t DbGetFieldObjectMethod(int32_t id, int32_t* fieldObject, int32_t* fieldDefnType);

// Every output is 0 (the name empty) unless read. The frame id is -1 for a
// field without frame.
int32_t DbGetFieldAll(int32_t id, char* name, int32_t* fieldObject, int32_t* fieldType, int32_t* entityType,
                      int32_t* entityId, int32_t* extrapolationOption, int32_t* cidType, int32_t* cid,
                      int32_t* fieldDefnType, int32_t* spatialDynVar, int32_t* nvar, int32_t* ivar1,
                      int32_t* ivar2, int32_t* ivar3, int32_t* size1, int32_t* size2, int32_t* size3,
                      int32_t* linearDefn, int32_t* ndyn, int32_t* nx, int32_t* ny, int32_t* nz);
int32_t DbFGetField(int32_t id, char* name, int32_t* fieldObject, int32_t* fieldType, int32_t* entityType,
                    int32_t* entityId, int32_t* extrapolationOption, int32_t* cidType, int32_t* cid,
                    int32_t* fieldDefnType, int32_t* nvar, int32_t* ivar1, int32_t* ivar2, int32_t* ivar3,
                    int32_t* size1, int32_t* size2, int32_t* size3, int32_t* linearDefn, int32_t* nx,
                    int32_t* ny, int32_t* nz);

// The values of dynamic steps first to last (0 and 0 without dynamic values)
// and the leading grid values. A missing field or table reads nothing and
// gives 0; DbLastSqlCode says why. dynvals may be null.
int32_t DbGetFieldTable(int32_t id, int32_t first, int32_t last, int32_t nx, int32_t ny, int32_t nz, float* dynvals,
                        float* xvals, float* yvals, float* zvals, float* vals);
int32_t DbGetFieldTableData(int32_t id, int32_t unused, int32_t nx, int32_t ny, int32_t nz, float* xvals,
                            float* yvals, float* zvals, float* vals);
int32_t DbGetFieldDynValues(int32_t id, int32_t capacity, float* values);
int32_t DbGetFieldFunctionText(int32_t id, int32_t unused1, int32_t unused2, int32_t unused3, char* fn1, char* fn2,
                               char* fn3);

int32_t DbCountGenFld(int32_t id, int32_t* count);
int32_t DbGetGenFldLen(int32_t id, int32_t* count, int32_t* termIds, int32_t* dataLengths);
// text: room for expectedLength characters; no terminator is added.
int32_t DbGetGenFld(int32_t id, int32_t termId, int32_t expectedLength, int32_t* termFieldId,
                    int32_t* termFunctionType, char* text);

int32_t DbCountFemFieldValues(int32_t id, int32_t* count);
// Node fields fill entityIds and values; element fields every output.
int32_t DbGetFemFieldValues(int32_t id, int32_t* count, int32_t first, int32_t last, int32_t extras,
                            int32_t* extraCodes, int32_t* entityIds, int32_t* codes1, int32_t* codes2,
                            int32_t* codes3, int32_t* extraValues, float* values);
int32_t DbGetFemFieldValuesRange(int32_t id, int32_t* count, int32_t first, int32_t last, int32_t* extraCodes,
                                 int32_t* entityIds, int32_t* codes1, int32_t* codes2, int32_t* codes3,
                                 int32_t* extraValues, float* values);
int32_t DbGetFemFieldValuesFirst(int32_t id, int32_t* count, int32_t* extraCodes, int32_t* entityIds,
                                 int32_t* codes1, int32_t* codes2, int32_t* codes3, int32_t* extraValues,
                                 float* values);
int32_t DbGetFemFieldValuesPlain(int32_t id, int32_t* count, int32_t* entityIds, int32_t* codes1, int32_t* codes2,
                                 int32_t* codes3, float* values);

// The value records of one node or element of a finite-element field; the
// element outputs are unused for a node field.
int32_t gtflddfmbyent(int32_t id, int32_t* count, int32_t entityId, int32_t* extraCodes, int32_t* codes1,
                      int32_t* codes2, int32_t* codes3, int32_t* extraValues, float* values);
int32_t ctflddfmbyent(int32_t id, int32_t entityId, int32_t* count);
