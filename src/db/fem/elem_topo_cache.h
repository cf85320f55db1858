#pragma once
// Element-topology cache: the topologies asked for, served from memory.
// Only what the mesh tables need is here; reading rows of the engine's
// ElementTopology table is not built yet, so rows come from
// DbElemTopoCacheAdd until it is.
#include <cstdint>

struct DbElemTopoRecord {
    int32_t id;
    char name[32];
    int32_t shape;
    int32_t corners;
    int32_t midEdges;
    int32_t midFaces;
    int32_t midBodies;
    int32_t dimensionality;
    int32_t degenerateId;
    int32_t edgeOrder;
    int32_t nodeCount;
    int32_t edgeCount;
    int32_t faceCount;
    int32_t faceEdges;
    int32_t faceNodes;
    int32_t valuesPerNode;
    int32_t parametricDim;
    int32_t edges[48];
    int32_t faces[126];
    float nodeValues[448];
};

constexpr int32_t kDbElemTopoCacheRows = 40;

// The row of a topology by id (name ignored), by name when id is 0; null when unknown.
const DbElemTopoRecord* DbElemTopoFind(int32_t id, const char* name);
// Puts a row into the cache (replacing one with its id); 0, 13000211 when
// full, 13000002 for a row that does not fit its arrays.
int32_t DbElemTopoCacheAdd(const DbElemTopoRecord& row);
void DbElemTopoCacheReset();

int32_t DbElemTopoGetNodeCount(int32_t id, int32_t* nodeCount);
int32_t DbFGetElemTopNCorner(int32_t id, int32_t* corners);
// order = edgeOrder - 1; edgeNodes: per edge its node positions padded with zeros to 4.
int32_t DbFGetElemEdgeDef(int32_t* id, char* name, int32_t* order, int32_t* edgeCount, int32_t* edgeNodes);
// faceEdgeList: 4 per face; faceNodeList: 16 per face (null lists are skipped).
int32_t DbFGetElemFaceDef(int32_t* id, char* name, int32_t* faceCount, int32_t* faceEdges, int32_t* faceNodes,
                          int32_t* faceCodes, int32_t* faceEdgeList, int32_t* faceNodeList);
// parametric: per node its coordinates padded with -1.0 to 3.
int32_t DbFGetElemTopoInfo(int32_t id, int32_t* dimensionality, int32_t* order, int32_t* nodeCount,
                           float* parametric);
