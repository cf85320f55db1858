#pragma once
// Loads and boundary conditions ordered into groups of like ones (same type,
// category and first target dimension), the group listing of elements, and
// a word count.
#include <cstdint>

extern "C" {

// Per load: type, category, three target dimensions, frame, dynamic flag.
// 0, or -1 after the report of the first failed read.
int32_t LBC_GET_LBC_PARAMS_NEW(const int32_t* n, const int32_t* ids, int32_t* types, int32_t* categories,
                               int32_t* targetDims, int32_t* frames, int32_t* dynamicFlags);
// Reads the loads' parameters and orders them: groups in ascending type
// order (each key three words: type, category, dimension), within a group
// the loads whose key is 0 first, then the others by descending key.
int32_t LBC_ORDER_LOADS(const int32_t* n, const int32_t* ids, const int32_t* keys, int32_t* types,
                        int32_t* categories, int32_t* targetDims, int32_t* frames, int32_t* dynamicFlags,
                        int32_t* nGroups, int32_t* groupCounts, int32_t* groupKeys, int32_t* orderedKeys,
                        int32_t* orderedIds, int32_t* orderedFrames);
// The same carrying one more integer per load.
int32_t LBC_ORDER_LOADS_X(const int32_t* n, const int32_t* ids, const int32_t* keys, const int32_t* extras,
                          int32_t* types, int32_t* categories, int32_t* targetDims, int32_t* frames,
                          int32_t* dynamicFlags, int32_t* nGroups, int32_t* groupCounts, int32_t* groupKeys,
                          int32_t* orderedKeys, int32_t* orderedIds, int32_t* orderedFrames,
                          int32_t* orderedExtras);

int32_t APP_COUNT_ZERO_WORDS(const int32_t* values, const int32_t* n);
// The group's element ids in group order, at most max of them; 0.
int32_t FLD_GROUP_ELEM_IDS(const int32_t* max, const int32_t* groupId, int32_t* ids);
int32_t FLD_GROUP_ELEM_COUNT(const int32_t* groupId, int32_t* count);

} // extern "C"
