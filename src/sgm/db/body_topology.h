#pragma once
// Vertices and edges of faces and solids, derived from the stored face and
// face-edge lists. Body solids (2002, 2010, 2011, 2014) list their vertices
// and edges without repetition; every other solid type is a parametric
// hexahedron of six four-sided faces, eight vertices and twelve edges.
#include <cstdint>

#include "sgm/db/topology_lists.h"

int32_t SgmDbIsSolidParametrized(int32_t type);
int32_t SgmTypeIsBrepBody(int32_t type);
int32_t SgmTypeIsParameterizedBrep(int32_t type);

// Reorders the four ids and senses of a face by its orientation code 0 to 7.
void DbReorientFaceEdges(int32_t code, int32_t* ids, int32_t* senses);

// The record's count says how many ids it has room for; it comes back as
// the number written.
int32_t DbGetFaceVertexList(DbIdList* record);
int32_t DbGetFaceVertex(int32_t surfaceId, int32_t* count);
int32_t DbGetBodyVertex(DbIdList* record);
int32_t DbGetNumberVerticesOnBody(int32_t solidId, int32_t* count);

struct DbBodyEdgeRecord {
    int32_t solidId;
    int32_t count;     // room, from DbGetNumberEdgesOnSolid; the number written on return
    int32_t* edges;    // curve ids
    int32_t* values;   // senses
};
int32_t DbGetBodyEdge(DbBodyEdgeRecord* record);
int32_t DbGetNumberEdgesOnSolid(int32_t solidId, int32_t* count);
