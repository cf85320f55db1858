#pragma once
// By-reference views of the database reads that the mesh utilities make:
// element property regions and their values, element topologies and nodes,
// laminate layers. Every argument by address; the status is the result.
#include <cstdint>

extern "C" {

int32_t DB_COUNT_PROP_REGIONS(int32_t* count);
// Clears n words, then the region ids ascending, at most n.
int32_t DB_GET_PROP_REGION_IDS(const int32_t* n, int32_t* ids);
// One property value record of a region; 13000121 when it has none for the word.
int32_t DB_GET_REGION_PROP_VALUE(const int32_t* regionId, const int32_t* wordId, int32_t* referencedId,
                                 int32_t* dataType, int32_t* intValue, float* reals, char* text, int32_t* frameId,
                                 int32_t* otherInt, int32_t* fieldId, int32_t textLength);
int32_t DB_COUNT_REGION_PROPS(const int32_t* regionId, int32_t* count);
// The property word ids of the region's records in key order, at most count.
int32_t DB_GET_REGION_PROP_IDS(const int32_t* count, const int32_t* regionId, int32_t* ids);
// The layer materials of a laminate, at most capacity; count 0 when the
// material is no laminate or cannot be read. Always 0.
int32_t DB_GET_LAMINATE_MATERIALS(const int32_t* capacity, const int32_t* materialId, int32_t* count,
                                  int32_t* materialIds);
int32_t DB_GET_LAYER_ANGLE_GLOBAL(const int32_t* materialId, const int32_t* layer, float* angle);
int32_t DB_GET_LAYER_ANGLE_LOCAL(const int32_t* materialId, const int32_t* layer, float* angle);
// Shape code and node count per topology id, 0 and 0 when unknown; the
// arrays may be the same. 0.
int32_t DB_GET_TOPO_SHAPES(const int32_t* n, const int32_t* topologyIds, int32_t* shapes, int32_t* nodeCounts);
// Per element its own region, else the region of its geometry when that
// region offers the element's topology, else 0; -1 for an element that
// cannot be read. The status of the last element that failed, else 0.
int32_t DB_GET_ELEM_PROP_REGIONS(const int32_t* n, const int32_t* elementIds, int32_t* regionIds);
// Per element topology, geometry kind and id, and slots node ids (zeros
// for a missing element). 0.
int32_t DB_GET_ELEMS_TOPO_NODES(const int32_t* n, const int32_t* slots, const int32_t* elementIds,
                                int32_t* topologyIds, int32_t* geometryKinds, int32_t* geometryIds,
                                int32_t* nodeIds);
// The default analysis type of a code (33-byte buffers); 13000090 unknown
// code, 13000091 none.
int32_t DbFGetAnalCodeDefaultType(const char* codeName, char* typeName);

} // extern "C"
