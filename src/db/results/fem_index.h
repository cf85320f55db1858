#pragma once
// The results mesh index: for every node and element (connectors appended
// as two-node pseudo-elements) a position from 0 upward, the record behind
// it, and lookups from an id to its position.
#include <cstdint>

#include "db/fem/element_table.h"
#include "db/fem/node_table.h"

inline constexpr int32_t kFemIndexNoNodes = 15200001;
inline constexpr int32_t kFemIndexNoElements = 15200002;
inline constexpr int32_t kFemIndexNoMemory = 15200003;
inline constexpr int32_t kFemIndexApplication = 10;
inline constexpr int32_t kFemConnectorApplication = 14;

struct GmIdIndex;
using GmIdLookup = int32_t (*)(const GmIdIndex* index, int32_t id);

// Id-to-position lookup over ascending ids, chosen by the ids' shape: a scan
// below 9 ids, arithmetic for evenly spaced ids, else bisection.
struct GmIdIndex {
  int32_t count;
  int32_t* ids;
  int32_t step;
  int32_t owns;
  GmIdLookup lookup;
};

GmIdIndex* GmIdIndexInit(GmIdIndex* index, int32_t count, int32_t* ids, int32_t owns);
// The position of id, -1 when absent.
inline int32_t GmIdIndexFind(const GmIdIndex* index, int32_t id) { return index->lookup(index, id); }
void GmIdIndexFree(GmIdIndex* index);
void GmSortIdsIfNeeded(int32_t count, int32_t* ids);

struct FEMIndex {
  int32_t generation;
  int32_t nodeCount;
  DbNodeRecord** nodeRecords;
  int32_t* nodeIds;  // nodeCount + 1, the last the largest int32
  int32_t elementCount;  // elements and connectors
  DbElementRecord** elementRecords;
  int32_t* elementIds;  // elementCount + 1, the last the largest int32
  int8_t* shapeIndex;   // shape code - 3
  GmIdIndex* nodeIdIndex;
  GmIdIndex* elementIdIndex;
  int32_t rebuild;
  uint8_t shapePresent[9];
  int32_t connectorCount;
};

// Builds the index when it must be; otherwise answers from the counts.
int32_t FEMIndexBuild();
int32_t FEMIndexIsCurrent(int32_t generation);
int32_t FEMIndexHas2dElements();
int32_t FEMIndexHas3dElements();
int32_t FEMIndexConnectorsInit(int32_t count);
DbElementRecord* FEMIndexNextConnector();
// The index, null before the first build.
const FEMIndex* FEMIndexGet();
// Frees the index and its arrays, so that the next build starts afresh
// (a model database of another file, or tests).
void FEMIndexReset();
// The next build reads the mesh again (it may have changed since).
void FEMIndexInvalidate();
