#pragma once
// Stand-ins for the field and element-property calls until those layers
// join the library: each writes nothing and answers 0 (a field id of 0, no
// property region yet). Replace each by the library's call in
// load_db_calls.cpp when it lands.

#include <cstdint>

int32_t SeamCreateField(int32_t* id, const char* name, int32_t fieldObject, int32_t fieldType,
                        int32_t entityType, int32_t entityId, int32_t extrapolationOption,
                        int32_t cidType, int32_t cid, int32_t fieldDefnType, int32_t nvar,
                        int32_t ivar1, int32_t ivar2, int32_t ivar3, int32_t size1, int32_t size2,
                        int32_t size3, const char* fn1, const char* fn2, const char* fn3,
                        int32_t linearDefn, int32_t nx, int32_t ny, int32_t nz,
                        const float* xvals, const float* yvals, const float* zvals,
                        const float* vals);
int32_t SeamCreateGeneralField(int32_t fieldId, int32_t termFieldId, int32_t termFunctionType,
                               int32_t termId, int32_t dataLength, const char* data);
// 13000127: no field exists yet.
int32_t SeamGetFieldName(int32_t id, char* name, int32_t* fieldObject);
int32_t SeamGetMaxPhysicalProperty(int32_t* id);
int32_t SeamCreatePhysPropRegion(int32_t id, const char* name, int32_t elementType,
                                 int32_t geometricOption, int32_t condenseOption,
                                 int32_t formulationOption, int32_t laminateOption,
                                 int32_t dofSet);
int32_t SeamCreatePhysPropValue(int32_t regionId, int32_t wordId, int32_t materialId,
                                int32_t valueType, int32_t fieldId, const float reals[3],
                                const char* text, int32_t nodeId, int32_t integer1,
                                int32_t integer2);
int32_t SeamAssociateElementToRegion(int32_t elementId, int32_t regionId);
int32_t SeamAssociateGeometryToRegion(int32_t entityId, int32_t entityType, int32_t subId,
                                      int32_t regionId);
