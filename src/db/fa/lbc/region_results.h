#pragma once
// Statuses of the load, boundary-condition and region layer, the two mappers
// of its engine results, and the entity kinds it tells apart.
#include <cstdint>

#include "platform/kdb/kdb_result.h"

inline constexpr int32_t kRgnStatusRecordCorrupt = 13000002;
inline constexpr int32_t kRgnStatusDuplicate = 13000004;
inline constexpr int32_t kRgnStatusNamedDuplicate = 13000025;
inline constexpr int32_t kRgnStatusFrameMissing = 13000056;
inline constexpr int32_t kRgnStatusCountMismatch = 13000072;
inline constexpr int32_t kRgnStatusFemRegionMissing = 13000086;
inline constexpr int32_t kRgnStatusLbcIdTaken = 13000092;
inline constexpr int32_t kRgnStatusLbcMissing = 13000103;
inline constexpr int32_t kRgnStatusEnd = 13000117;
inline constexpr int32_t kRgnStatusRowMissing = 13000119;
inline constexpr int32_t kRgnStatusLbcTypeMissing = 13000174;
inline constexpr int32_t kRgnStatusNoMemory = 13000210;
inline constexpr int32_t kRgnStatusNotFound = 13000213;
inline constexpr int32_t kRgnStatusLbcBadArguments = 13000242;
inline constexpr int32_t kRgnStatusItemMissing = 13000256;
inline constexpr int32_t kRgnStatusBundleReferenced = 13000258;
inline constexpr int32_t kRgnStatusBundleNamedFirst = 13000259;
inline constexpr int32_t kRgnStatusBundleItemKind = 13000260;
inline constexpr int32_t kRgnStatusBadMode = 13000261;
inline constexpr int32_t kRgnStatusSecondList = 13000263;
inline constexpr int32_t kRgnStatusLbcListsUneven = 13000264;
inline constexpr int32_t kRgnStatusBundleKind = 13000266;

// Entity kinds: geometry 1 point, 2 curve, 3 surface, 4 solid; finite
// elements 123 node, 124 element, 153 element face, 154 element edge.
inline constexpr int32_t kRgnKindNode = 123;
inline constexpr int32_t kRgnKindElement = 124;
inline constexpr int32_t kRgnKindFace = 153;
inline constexpr int32_t kRgnKindEdge = 154;

inline bool DbIsFemKind(int32_t kind) {
  return kind == kRgnKindNode || kind == kRgnKindElement || kind == kRgnKindFace || kind == kRgnKindEdge;
}

// The kinds an entity of kind is also held under (3: 149; 4: 146; 124: 153
// and 154); count gets how many (at most 2).
const int32_t* DbRegionKindAliases(int32_t kind, int32_t* count);

// 2 end of rows 13000117, 23 13000210, any other failure 13000002.
int32_t DbRegionGeneralResult(KdbResult r);
// No row: 13000213 for "ApplicationRegion", 13000086 for "LbcFemRegion",
// 13000103 otherwise; duplicate 13000025; the rest as the general mapping.
int32_t DbLbcResultToStatus(KdbResult r, const char* table);
// No row: 13000256 for "AppRegionItem", 13000119 otherwise; duplicate
// 13000025 for "NamedAppRegion", 13000004 otherwise; the rest as the
// general mapping.
int32_t DbAppRegionResultToStatus(KdbResult r, const char* table);

class ObjectHandle;
class KdbEntity;
// The entity of the row a handle names (the table classes hide entity()).
const KdbEntity* DbRowEntity(const ObjectHandle& row);
