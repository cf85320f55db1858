#pragma once
// Element-topology cache: the rows of the ElementTopology table asked for
// since the last reset, loaded on first use and served from memory, sorted
// by id. It grows with the database's topologies, so none is ever refused
// for want of room.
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

// The topologies of the shape table; the cache holds more when a database has more.
constexpr int32_t kDbElemTopoCacheRows = 40;

constexpr int32_t kDbElemTopoUnknown = 13000041;        // single-attribute accessors
constexpr int32_t kDbElemTopoUnknownId = 13000131;
constexpr int32_t kDbElemTopoUnknownName = 13000113;
constexpr int32_t kDbElemTopoNameUnknown = 13000050;    // DbElemTopoIdByName
constexpr int32_t kDbElemTopoLoadFailed = 13000002;     // an engine error during the load

// The row of a topology by id (name ignored), or by name when id is 0,
// loaded from the database when not cached; null when unknown. id 0 and no
// name empties the cache. A load reports nothing: DbLastSqlCode tells why a
// row is missing. The row stays valid until the next load or reset.
const DbElemTopoRecord* DbElemTopoFind(int32_t id, const char* name);
// Puts a row into the cache (replacing one with its id), for callers that
// hold topologies outside a database; 0, or 13000002 for a row that does not
// fit its arrays. Rows loaded from the database that do not fit are not
// cached either: edge order 1 to 4, at most 4 edges and 16 nodes listed per
// face, 64 nodes, dimensionality 0 to 3, arrays within the record.
int32_t DbElemTopoCacheAdd(const DbElemTopoRecord& row);
// Empties the cache and forgets every accessor's last row (close and undo).
void DbElemTopoCacheReset();

// The accessors keep their last row; the reset call (null id pointer, id 0
// or null name as listed) forgets it and gives 0.
// order = edgeOrder - 1; edgeNodes: per edge its node positions padded with zeros to 4.
int32_t DbFGetElemEdgeDef(int32_t* id, char* name, int32_t* order, int32_t* edgeCount, int32_t* edgeNodes);
// parametric: per node its natural coordinates padded with -1.0 to 3.
int32_t DbFGetElemTopoInfo(int32_t id, int32_t* dimensionality, int32_t* order, int32_t* nodeCount,
                           float* parametric);
// faceEdgeList: 4 per face; faceNodeList: 16 per face (null lists are skipped).
int32_t DbFGetElemFaceDef(int32_t* id, char* name, int32_t* faceCount, int32_t* faceEdges, int32_t* faceNodes,
                          int32_t* faceCodes, int32_t* faceEdgeList, int32_t* faceNodeList);
// Every field; the arrays unpadded (null arrays are skipped).
int32_t DbElemTopoGetAll(int32_t* id, char* name, int32_t* dimensionality, int32_t* order, int32_t* nodeCount,
                         int32_t* corners, int32_t* midEdges, int32_t* midFaces, int32_t* midBodies,
                         int32_t* edgeCount, int32_t* faceCount, int32_t* faceEdges, int32_t* faceNodes,
                         int32_t* valuesPerNode, int32_t* parametricDim, int32_t* shape, int32_t* degenerateId,
                         int32_t* edges, int32_t* faceCodes, int32_t* faceDefs, float* leadingValues,
                         float* parametric);
int32_t DbElemTopoIdByName(const char* name, int32_t* id);
int32_t DbFGetElemShape(int32_t id, int32_t* shape);
int32_t DbFGetElemDimens(int32_t id, int32_t* dimensionality);
int32_t DbFGetElemTopNCorner(int32_t id, int32_t* corners);
int32_t DbElemTopoGetMidbodyCount(int32_t id, int32_t* midBodies);
int32_t DbElemTopoGetMidfaceCount(int32_t id, int32_t* midFaces);
int32_t DbElemTopoGetNodeCount(int32_t id, int32_t* nodeCount);

// Shape and node count per id, 0 and 0 for an unknown one; 0.
int32_t DbElemTopoShapesAndCounts(int32_t count, const int32_t* ids, int32_t* shapes, int32_t* nodeCounts);
// Rows of the ElementTopology table; 0.
int32_t DbElemTopoCount(int32_t* count);
// Ids of at most count topologies in the engine's order; 0.
int32_t DbElemTopoIds(int32_t count, int32_t* ids);
// The same two for the field evaluation: the number of topologies, and the
// ids of at most *count of them with *count set to the number written.
int32_t DbFCountElemTopos(int32_t* count);
int32_t DbFGetElemTopoIds(int32_t* count, int32_t* ids);
// The topology of a shape code and node count from the shape table; 0, or 1
// with topology untouched when the pair is not in the table.
int32_t DbElemTopoFromShape(int32_t shape, int32_t nodeCount, int32_t* topology);

// By-reference forms for the routines of other subsystems. name is a text
// of nameLength characters, blank padded.
extern "C" {
void DB_GET_ELEM_TOP_DEF(int32_t* id, char* name, int32_t* dimensionality, int32_t* order, int32_t* nodeCount,
                         int32_t* corners, int32_t* midEdges, int32_t* midFaces, int32_t* midBodies,
                         int32_t* edgeCount, int32_t* faceCount, int32_t* faceEdges, int32_t* faceNodes,
                         int32_t* valuesPerNode, int32_t* parametricDim, int32_t* shape, int32_t* degenerateId,
                         int32_t* edges, int32_t* faceCodes, int32_t* faceDefs, float* leadingValues,
                         float* parametric, int32_t* status, int32_t nameLength);
void DB_GET_ELEM_TOP_NNODES(int32_t* id, int32_t* nodeCount, int32_t* status);
void DB_GET_ELEM_TOP_NCORNER(int32_t* id, int32_t* corners, int32_t* status);
void DB_GET_ELEM_TOP_NMIDFACE(int32_t* id, int32_t* midFaces, int32_t* status);
void DB_GET_ELEM_TOP_NMIDBODY(int32_t* id, int32_t* midBodies, int32_t* status);
void DB_GET_ELEM_DIMENS(int32_t* id, int32_t* dimensionality, int32_t* status);
}
