#pragma once
// Weld and fastener connectors of the analysis model: their data through
// the connector classes, group joining, a process-wide scan, the ids they
// share with elements and MPCs, their count and an existence test.
#include <cstdint>

#include "db/util/persistent_segment.h"

inline constexpr int32_t kDbNoSuchConnector = 13000243;
inline constexpr int32_t kDbConnectorVariantUnknown = 13000245;
inline constexpr int32_t kDbConnectorScanNotStarted = 13000085;
inline constexpr int32_t kDbConnectorScanEnd = 13000117;

struct DbConnectorRecord {
  int32_t id;  // in
  float diameter;
  float P0[3];
  float P1[3];
  float P2[3];
};

// Weld connectors only; patternA and patternB have room for 34 entries each,
// name for 32 characters, point for 3.
int32_t DbConnectorMakeObject(int32_t id, char* name, int32_t* kind, int32_t* gs, double* point, int32_t* ga,
                              int32_t* gb, int32_t* patternA, int32_t* patternB);
// idsA and idsB have room for 32 entries each.
int32_t DbConnectorGetFastenerData(int32_t id, int32_t* gs, int32_t* ga, int32_t* gb, int32_t* countA, int32_t* idsA,
                                   int32_t* countB, int32_t* idsB);
// count = countA + countB + 2 always; pointers (may be null) gets a process-wide
// array of count entries: GA, GB, the nodes of side A, those of side B. It
// stays valid until the next call.
int32_t DbConnectorNodePointers(int32_t id, int32_t* count, DbPersistentPtr** pointers);
int32_t DbConnectorLoad(DbConnectorRecord* record);
int32_t DbConnectorAddToGroup(int32_t id, int32_t groupId);

// Largest connector id: 0 and success for an empty table; another engine
// result is returned with id 0. The id read is kept while the database's
// rows are unchanged.
int32_t DbGetMaxConnectorId(int32_t* id);
// The scan: start not 0 (re)starts it and gives no id; then each call gives
// the next connector of typeId (any for 0), 13000117 at the end and
// 13000085 when no scan is running.
int32_t DbGetConnectorId(int32_t* id, int32_t start, int32_t typeId);
int32_t DbGetNextConnectorId(int32_t* id);
int32_t DbStartConnectorScan();
int32_t DbGetNextMpcId(int32_t* id);
int32_t DbGetNextSharedId(int32_t* id);
int32_t DbCountConnector(int32_t* count);
// 1 exists, 0 does not, or a status.
int32_t DbConnectorExists(int32_t id);
