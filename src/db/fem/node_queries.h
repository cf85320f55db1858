#pragma once
// Node queries of the import, the pick lists and the region evaluation, the
// analysis-frame update of existing nodes, and the nodes of a geometry
// entity. A missing node gives 13000020 unless said otherwise.
#include <cstdint>

#include "db/fem/node_table.h"

constexpr int32_t kDbNoNodesOnGeometry = 13000086;

struct DbNodeXyzItem {
    int32_t id;  // in
    float x, y, z;
};

int32_t DbGetNodeXyz(DbNodeXyzItem* item);
// Floats (narrowed) when xyzFloat is not null, else doubles.
int32_t DbGetNodeLocation(int32_t id, float* xyzFloat, double* xyzDouble);
int32_t DbFGetNode(int32_t id, float* xyz);
// Per node its frames and coordinates; a missing node gets zeros and the
// walk goes on, 13000020 at the end.
int32_t DbGetNodesDataD(int32_t count, const int32_t* ids, int32_t* referenceFrames, int32_t* analysisFrames,
                        float* xyzFloat, double* xyzDouble);
int32_t DbGetNodesData(int32_t count, const int32_t* ids, int32_t* referenceFrames, int32_t* analysisFrames,
                       float* xyz);
// The first count node ids in ascending order (fewer when there are fewer); 0.
int32_t DbGetFirstNodeIds(int32_t count, int32_t* ids);
// The node's read address; null when it does not exist.
const DbNodeRecord* DbNodeExists(int32_t id);
// Coordinates, then the first geometry association (kind, id, 12 data bytes; zeros when none).
int32_t DbGetNodeWithGeometryD(int32_t id, float* xyzFloat, double* xyzDouble, int32_t* geometryKind,
                               int32_t* geometryId, void* data);
int32_t DbGetNodeWithGeometry(int32_t id, float* xyz, int32_t* geometryKind, int32_t* geometryId, void* data);

// Sets the analysis frame of existing nodes; 13000020 when one was missing.
int32_t updateNodes(int32_t count, const int32_t* ids, const int32_t* analysisFrames);
// Nodes of a geometry entity (1 point, 2 curve, 3 surface, 4 solid) and of
// the lower-order geometry attached to it; 13000086 when there are none.
int32_t DbFCountNodesForGeometry(int32_t kind, int32_t id, int32_t* count);

extern "C" {
void DB_GET_NODES(int32_t* count, const int32_t* ids, int32_t* referenceFrames, int32_t* analysisFrames, float* xyz,
                  int32_t* status);
void DB_UPDATE_NODE_ACID(int32_t* count, const int32_t* ids, const int32_t* analysisFrames, int32_t* status);
}
