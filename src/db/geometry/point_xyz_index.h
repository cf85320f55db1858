#pragma once
// Points by the sum of their coordinates ("xyz"): one float key per point.
#include <cstdint>

#include "db/util/persistent_segment.h"

// The key value of a coordinate sum: 0 below the float range, clamped above it.
float mDbPointXyzKey(double sum);
int32_t mDbInsertPointXyz(const float xyz[3], int32_t id, const DbPersistentPtr* pointer);
// Exact key first; a miss scans a window around the key for the id.
int32_t mDbDeletePointXyz(const float xyz[3], int32_t id);
int32_t mDbFindFirstPointXyz(double value, void** address);
int32_t mDbFindNextPointXyz(void** address);
