#pragma once
// Creation of nodes and elements in the record store, and the topology code
// of an element shape and node count.
#include <cstdint>

constexpr int32_t kDbNodeMissing = 13000020;
constexpr int32_t kDbTooFewNodeSlots = 13000072;
constexpr int32_t kDbCreationInterrupted = 13000095;

// count nodes with three coordinates each, floats from xyzFloat when it is
// not null, else doubles from xyzDouble. Frames per node (0 none). groupId 0
// joins the active group of the current viewport. ids are given when ids[0]
// is not 0 (a later 0 takes the next free id), else assigned; either way
// written back. failingId gets an id that exists already (13000004).
int32_t createNodes(int32_t count, const int32_t* referenceFrames, const int32_t* analysisFrames,
                    const float* xyzFloat, const double* xyzDouble, int32_t groupId, int32_t* ids,
                    int32_t* failingId);
int32_t DbFCreateNodes(int32_t count, const int32_t* referenceFrames, const int32_t* analysisFrames,
                       const float* xyz, int32_t groupId, int32_t* ids, int32_t* failingId);

// count elements; element i has topology topologies[i], the geometry entity
// geometryKinds[i] / geometryIds[i] (kind 0: none) and the node ids
// nodeIds[i * maxNodes + j] in topology order (0 at a mid-side position:
// no node there). ids and failingId as for nodes.
int32_t DbFCreateElems(int32_t count, int32_t maxNodes, const int32_t* topologies, const int32_t* geometryKinds,
                       const int32_t* geometryIds, const int32_t* nodeIds, int32_t groupId, int32_t* ids,
                       int32_t* failingId);
// count elements as count calls of DbFCreateElems for one element each would
// make them, in turn, until one fails: its status, with made = the elements
// made before it. failingId has one entry per element.
int32_t dbCreateElementsInTurn(int32_t count, int32_t maxNodes, const int32_t* topologies,
                               const int32_t* geometryKinds, const int32_t* geometryIds, const int32_t* nodeIds,
                               int32_t groupId, int32_t* ids, int32_t* failingId, int32_t* made);

// The topology code of a shape code and node count: 0, or 1 with topology
// unchanged when the pair is not in the shape table.
int32_t FemGetCorvala25Etop(int32_t shape, int32_t nodeCount, int32_t* topology);
// The same with every argument by address.
int32_t FEM_GET_CORVALA25_ETOP(const int32_t* shape, const int32_t* nodeCount, int32_t* topology);

// The shape table: shape code, node count, topology code per row.
struct FemShapeTopology {
    int32_t shape;
    int32_t nodeCount;
    int32_t topology;
};
constexpr int32_t kFemShapeTableRows = 40;
const FemShapeTopology* femShapeTable();
