#pragma once
// Writers of fields: the field row, its function, table or finite-element
// part, and the free-text terms of a general field.
#include <cstdint>

// Field definition types.
inline constexpr int16_t kFieldDefnFunction = 0;
inline constexpr int16_t kFieldDefnTable = 1;
inline constexpr int16_t kFieldDefnFem = 2;

inline constexpr int32_t kFieldNameInUse = 13000124;
inline constexpr int32_t kFieldDynNotPlainTable = 13000248;
inline constexpr int32_t kFieldDynBadVariable = 13000249;
inline constexpr int32_t kFieldDynBadCount = 13000250;
inline constexpr int32_t kFieldNoSuchFrame = 13000056;

// Components per grid point of a table field: 3 for a vector (type 1), 2 for
// type 10, else 1.
int32_t fieldTableComponents(int32_t fieldType);
// Dependent values of a table field of that grid (0 for nvar outside 1..3),
// times ndyn when spatialDynVar is set.
int32_t fieldTableValueCount(int32_t fieldType, int32_t nvar, int32_t nx, int32_t ny, int32_t nz,
                             int32_t spatialDynVar, int32_t ndyn);

// A new field. *id 0 takes the largest id plus 1 and is written back. The
// sizes are the lengths of fn1..fn3 for a function field, the group, result
// element and result node ids for a finite-element field. A negative frame
// id means no frame; a frame id that names no frame gives 13000056 and
// writes nothing.
int32_t DbCreateField(int32_t* id, const char* name, int32_t fieldObject, int32_t fieldType, int32_t entityType,
                      int32_t entityId, int32_t extrapolationOption, int32_t cidType, int32_t cid,
                      int32_t fieldDefnType, int32_t nvar, int32_t ivar1, int32_t ivar2, int32_t ivar3,
                      int32_t size1, int32_t size2, int32_t size3, const char* fn1, const char* fn2,
                      const char* fn3, int32_t linearDefn, int32_t spatialDynVar, int32_t ndyn, int32_t nx,
                      int32_t ny, int32_t nz, const float* dynvals, const float* xvals, const float* yvals,
                      const float* zvals, const float* vals);

// The same without a dynamic variable.
int32_t DbFCreateField(int32_t* id, const char* name, int32_t fieldObject, int32_t fieldType, int32_t entityType,
                       int32_t entityId, int32_t extrapolationOption, int32_t cidType, int32_t cid,
                       int32_t fieldDefnType, int32_t nvar, int32_t ivar1, int32_t ivar2, int32_t ivar3,
                       int32_t size1, int32_t size2, int32_t size3, const char* fn1, const char* fn2,
                       const char* fn3, int32_t linearDefn, int32_t nx, int32_t ny, int32_t nz,
                       const float* xvals, const float* yvals, const float* zvals, const float* vals);

// The largest field id, 0 when there is none.
int32_t gtmaxfld(int32_t* largest);

// One term of a general field; termFieldId 0 for none.
int32_t DbCreateGeneralField(int32_t fieldId, int32_t termFieldId, int32_t termFunctionType, int32_t termId,
                             int32_t dataLength, const char* data);
