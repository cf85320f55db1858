/*
 * Reads single elements out of engine aggregates and manages the local arrays that hold row
 * handles. The typed getters share one template that empties the output before reading. The array
 * functions share another that builds a new block, carries the used slots over and then releases
 * the old one, so the slots move and pointers into them do not survive a resize.
 */
#include "db/util/aggregate_access.h"

#include <algorithm>
#include <new>

#include "utilities/memory/tracked_alloc.h"

namespace {

constexpr int32_t kMemApplication = 7;
constexpr int32_t kNoMemory = 13000211;

template <class T>
void releaseSlots(DbHandleArray<T>* array) {
  if (array->slots != nullptr) {
    // Runs to capacity, not count, because resizeHandles constructs every slot, used or not.
    // MemFree gets raw memory, so the destructors must be called by hand first.
    for (int32_t i = 0; i < array->capacity; ++i) array->slots[i].~DbHandleSlot<T>();
    MemFree(kMemApplication, array->slots, __FILE__, __LINE__);
  }
  *array = DbHandleArray<T>();
}

template <class T>
int32_t resizeHandles(DbHandleArray<T>* array, int32_t capacity) {
  if (capacity <= 0) {
    releaseSlots(array);
    return 0;
  }
  void* block = MemAlloc(kMemApplication, sizeof(DbHandleSlot<T>) * static_cast<uint64_t>(capacity), __FILE__,
                         __LINE__);
  if (block == nullptr) {
    releaseSlots(array);
    return kNoMemory;
  }
  auto* slots = static_cast<DbHandleSlot<T>*>(block);
  for (int32_t i = 0; i < capacity; ++i) new (&slots[i]) DbHandleSlot<T>();
  // With 3 slots used, growing to 8 keeps 3 and shrinking to 2 keeps 2.
  const int32_t kept = std::min(array->count, capacity);
  for (int32_t i = 0; i < kept; ++i) {
    const ObjectHandle& old = array->slots[i].handle;
    // A handle lacking a database, row or entity stays empty in the new slot; its extra word is
    // copied all the same.
    if (old.database() != nullptr && !old.isNull() && old.entity() != nullptr) {
      slots[i].handle.init(old.database(), *old.entity(), old.rowid());
    }
    slots[i].extra = array->slots[i].extra;
  }
  // Only now, since the loop above reads the old slots. It also resets the array's fields, so they
  // are set afterwards.
  releaseSlots(array);
  array->slots = slots;
  array->count = kept;
  array->capacity = capacity;
  return 0;
}

// A failed read leaves the reference empty, not at its earlier row.
template <class T>
KdbResult refGet(const AggregateHandle& aggregate, KdbRef<T>* reference, int32_t index) {
  *reference = KdbRef<T>();
  AggregateHandle a = aggregate;
  InstanceHandle row;
  KdbResult r = DbValue(a, index).get(&row);
  if (r == KdbResult::Success) *reference = row;
  return r;
}

}  // namespace

KdbResult KdbRefAssignedLoadSetGet(const AggregateHandle& aggregate, KdbRef<AssignedLoadSet>* reference,
                                   int32_t index) {
  return refGet(aggregate, reference, index);
}

KdbResult KdbRefLoadCaseGet(const AggregateHandle& aggregate, KdbRef<LoadCase>* reference, int32_t index) {
  return refGet(aggregate, reference, index);
}

KdbResult DbAggregateElementGet(const AggregateHandle& aggregate, AggregateHandle* element, int32_t index) {
  *element = AggregateHandle();
  return aggregate.getElement(index, element);
}

int32_t LaminateLayerHandleArray(DbHandleArray<LaminateLayer1>* array, int32_t capacity) {
  return resizeHandles(array, capacity);
}

int32_t MixComponentHandleArray(DbHandleArray<MixComponent>* array, int32_t capacity) {
  return resizeHandles(array, capacity);
}
