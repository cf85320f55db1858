#pragma once
// The database calls of the import, gathered in one table so that the
// driver and the exporters reach them in one way and tests can put a fake
// database behind them. Each entry has the argument order of the call it
// stands for; the defaults are the library's own calls.

#include <cstdint>

// The close status of an import whose work was undone at close: it was not
// committed.
inline constexpr int32_t kImportWorkUndone = 13000083;

struct ImportDbCalls
{
    int32_t (*openDatabase)(const char* name);
    int32_t (*closeDatabase)();
    // name: a buffer of 80 characters.
    int32_t (*getDefaultAnalysisType)(char* name);
    // name: a buffer of 33 characters (32 and the terminator).
    int32_t (*getDefaultAnalysisCode)(char* name);
    int32_t (*setAnalysisTypeForACode)(const char* code, const char* type);
    int32_t (*createCoordinateFrame)(int32_t* id, int32_t type, const float* origin,
                                     const float* matrix, int32_t* nextId);
    int32_t (*createNodes)(int32_t count, const int32_t* analysisFrames,
                           const int32_t* referenceFrames, const float* xyz, int32_t group,
                           int32_t* ids, int32_t* results);
    int32_t (*getNodesData)(int32_t count, const int32_t* ids, int32_t* referenceFrames,
                            int32_t* analysisFrames, float* xyz);
    int32_t (*getElementTopology)(int32_t shape, int32_t nodeCount, int32_t* topology);
    int32_t (*createElements)(int32_t count, int32_t nodesPerElement, const int32_t* topologies,
                              const int32_t* geometryTypes, const int32_t* geometryIds,
                              const int32_t* nodeIds, int32_t group, int32_t* ids,
                              int32_t* results);
    // As count createElements calls of one element each, until one fails:
    // its status, with made = the elements made before it. results has one
    // entry per element. Null: the import makes its elements one a call.
    int32_t (*createElementsInTurn)(int32_t count, int32_t nodesPerElement, const int32_t* topologies,
                                    const int32_t* geometryTypes, const int32_t* geometryIds,
                                    const int32_t* nodeIds, int32_t group, int32_t* ids,
                                    int32_t* results, int32_t* made);
    // The number of nodes the database holds. Null: a node batch that meets
    // an id the database holds is not gone on with.
    int32_t (*countNodes)(int32_t* count);
    // Whether the database holds a coordinate frame of the id (1) or not
    // (0). Null: a frame is created under the reader's id whatever it holds.
    int32_t (*frameExists)(int32_t id);
};

// The table in use.
const ImportDbCalls& ImportDb();
// Replaces the table in use (tests); null restores the defaults.
void SetImportDbCalls(const ImportDbCalls* calls);

// Rolls the open database back to its last commit, whatever the table in
// use; nothing when none is open. For an import that ends the process.
void ImportDbRollBack() noexcept;
