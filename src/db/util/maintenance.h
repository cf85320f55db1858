#pragma once
// Size and fragmentation of the open database with compaction, and the
// resets of process-wide result caches that open, undo and close run.
#include <cstdint>

int32_t DbGetDatabaseSizeInfo(int32_t mode, int32_t* size);
int32_t DbCompactIfFragmented(int32_t mode, int32_t* size);
void DbResultIndexReset();
void DbResultIndexFlagClear();
void DbDirectAccessRegistryClear();

extern "C" void FIX_UVW_ON_CLOSED_GEOM(...);
