#pragma once
// The few geometry-store services the record store calls: walking a
// geometry blob, building a surface reference, and the reference lists of
// points, curves, surfaces and solids read as id sets.
#include <cstdint>

#include "sgm/db/blob_queries.h"

// Called for a blob and then, depth first, for every blob embedded in it;
// the first non-zero result ends the walk and is returned.
using SgmWalkCallback = int32_t (*)(int32_t* blob);
int32_t SgmDbWalkGeometry(int32_t* blob, SgmWalkCallback callback);
// The nesting depth of the running walk: 1 for the blob given, more for members.
int32_t& SgmDbWalkDepth();

int32_t DbDeleteAllCadModels();

int32_t DbGetNumberEdgesOnSolid(int32_t solidId, int32_t* count);
struct DbBodyEdgeRecord {
    int32_t solidId;
    int32_t count;     // from DbGetNumberEdgesOnSolid
    int32_t* edges;    // count curve ids
    int32_t* values;   // count values, one per edge
};
int32_t DbGetBodyEdge(DbBodyEdgeRecord* record);
int32_t DbDeleteFromSurfaceBody(int32_t surfaceId, int32_t solidId);

int32_t DbCountSurfacesForEdge(int32_t curveId, int32_t* count);
int32_t DbGetSurfacesForEdge(int32_t curveId, int32_t n, int32_t* ids);
int32_t DbCountCurvesForPoint(int32_t pointId, int32_t* count);
int32_t DbGetCurvesForPoint(int32_t pointId, int32_t n, int32_t* ids);
