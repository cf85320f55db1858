#pragma once
// One element of an engine aggregate, as a typed reference or as a nested
// aggregate. Each output starts as an empty handle of its table. Local
// arrays of row handles that the composite readers grow.
#include <cstdint>

#include "platform/schema/tables.h"

KdbResult KdbRefAssignedLoadSetGet(const AggregateHandle& aggregate, KdbRef<AssignedLoadSet>* reference,
                                   int32_t index);
KdbResult KdbRefLoadCaseGet(const AggregateHandle& aggregate, KdbRef<LoadCase>* reference, int32_t index);
KdbResult DbAggregateElementGet(const AggregateHandle& aggregate, AggregateHandle* element, int32_t index);

// One slot of a local handle array: a row handle and a word kept with it.
template <class T>
struct DbHandleSlot {
    KdbRef<T> handle;
    int32_t extra = 0;
};

// count slots in use out of capacity; slots is null while capacity is 0.
template <class T>
struct DbHandleArray {
    DbHandleSlot<T>* slots = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};

// Sets the capacity: a new block of empty handles that takes over the first
// count slots (down to the new capacity), the old block released. 0 releases
// the block. 0, or 13000211 when no block could be had: the array is then
// empty with a null block.
int32_t LaminateLayerHandleArray(DbHandleArray<LaminateLayer1>* array, int32_t capacity);
int32_t MixComponentHandleArray(DbHandleArray<MixComponent>* array, int32_t capacity);
