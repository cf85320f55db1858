#pragma once
// Small lookups of stored entities for the pick-list processor. Each copies
// what it needs into the caller's record, so the caller keeps a stable
// snapshot while the store's read buffers move on. 0 or the store's status.
#include <cstdint>

extern "C" {

// 17 words: 0 id, 1 label (-1 none), 8-9 blob pointer, 11 vertex count,
// 12-13 the pointer of the vertex id array.
typedef struct LpCurveRecord {
    int32_t words[17];
} LpCurveRecord;

// 10 words: 0 id, 1 label (-1 none), 5-6 the pointer of the point's data,
// whose words 3 to 5 are x, y, z as floats.
typedef struct LpPointRecord {
    int32_t words[10];
} LpPointRecord;

int32_t LpGetCurveRecord(int32_t* record);
// list[0] holds the curve id; list[1] and list[2] are cleared, then at most
// capacity vertex ids go to list[1] on.
int32_t LpGetCurveIdList(int32_t* list, int32_t capacity);
int32_t LpGetEntityRecord(int32_t* record);
int32_t LpGetLabelRecord(int32_t* record);
int32_t LpGetMaxPointLabel(int32_t* label);
int32_t LpGetMaxSolidLabel(int32_t* label);
int32_t LpGetMaxPlaneLabel(int32_t* label);
int32_t LpGetMaxVectorLabel(int32_t* label);
// 1 Fast, 2 Seam, 3 Spot; 13000243 no such connector, 13000245 another type
// (kind 0).
int32_t LpGetConnectorKind(int32_t id, int32_t* kind);
}
