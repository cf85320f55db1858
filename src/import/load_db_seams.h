#pragma once
// Stand-ins for the element-property calls until that layer joins the
// library: each writes nothing and answers 0 (no property region yet).
// Replace each by the library's call in load_db_calls.cpp when it lands.

#include <cstdint>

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
