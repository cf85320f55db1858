/*
 * Keeps the results tables and the layer-position index in one module object and tears them down.
 * DaFreeAllTables picks a release routine by table kind, DaArrayReleaseItems applies it to the
 * live items, and the table arrays are freed after their items. Null and kDaReleased both count as
 * not live, which lets a release pass run again over the same array.
 */
#include "db/results/direct_access_tables.h"

#include <cstdio>

#include "db/results/results_summary.h"
#include "db/util/btree_index.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

struct Module {
  DaTables tables{};
  DbIndexDescriptor* layerIndex = nullptr;
};

Module g_module;

bool live(const void* item) { return item != nullptr && item != kDaReleased; }

// Orders items by their first 32-bit word, with a negative, zero or positive result: 7 against 9
// gives -2.
int32_t compareFirst(const void* a, const void* b) {
  return static_cast<const int32_t*>(a)[0] - static_cast<const int32_t*>(b)[0];
}
int32_t compareSecond(const void* a, const void* b) {
  return static_cast<const int32_t*>(a)[1] - static_cast<const int32_t*>(b)[1];
}
// Fills the second comparison of kinds 3 and 4; its 0 makes any two items compare as equal.
int32_t badCompare(const void*, const void*) {
  std::printf("You have called a BAD Compare routine!!!!\n");
  std::fflush(stdout);
  return 0;
}

// Kinds 3 and 4 have a descriptor without comparisons of their own.
const DaTableDescriptor kDescriptors[kDaTableKinds] = {
    {compareFirst, compareSecond}, {compareFirst, compareSecond}, {compareFirst, compareSecond},
    {compareFirst, badCompare},    {compareFirst, badCompare},    {compareFirst, compareSecond},
    {compareFirst, compareSecond}, {compareFirst, compareSecond}, {compareFirst, compareSecond},
    {nullptr, nullptr},            {nullptr, nullptr}};

// Release of one item by table kind; kinds 3, 4, 9 and 10 have none.
const DaRelease kReleases[kDaTableKinds] = {DaSourceFileRelease, DaTableItemRelease, DaTableItemRelease, nullptr,
                                            nullptr,             DaTableItemRelease, DaTableItemRelease,
                                            DaTableItemRelease,  DaTableItemRelease, nullptr,
                                            nullptr};

}  // namespace

int32_t DaArrayCount(const DaArray* array) { return array != nullptr ? array->count : 0; }

// Valid positions run from 0 to count - 1. A valid position can still yield null or the
// kDaReleased marker, so a null test alone does not prove a usable item.
void* DaArrayGet(const DaArray* array, int32_t position) {
  if (array == nullptr || position < 0 || position >= array->count) {
    std::fprintf(stderr, "Illegal array position: %d\n", position);
    return nullptr;
  }
  return array->items[position];
}

// Frees the pointer block and the header but not the items, which must be released first or their
// pointers are lost.
void DaArrayFree(DaArray* array) {
  if (array == nullptr) return;
  if (array->items != nullptr) MemFree(kDaApplication, array->items, __FILE__, __LINE__);
  MemFree(kDaApplication, array, __FILE__, __LINE__);
}

void DaArrayReleaseItems(DaArray* array, DaRelease release) {
  if (array == nullptr || release == nullptr) return;
  for (int32_t i = 0; i < array->count; ++i) {
    if (!live(array->items[i])) continue;
    release(array->items[i]);
    // The marker replaces the stale pointer, so a later pass skips the item instead of freeing it
    // twice.
    array->items[i] = kDaReleased;
  }
}

// Frees the items as plain blocks, without releasing anything they might point to.
int32_t DaBlockArrayFree(DaArray* array) {
  if (array == nullptr) return 0;
  for (int32_t i = 0; i < array->count; ++i)
    if (live(array->items[i])) MemFree(kDaApplication, array->items[i], __FILE__, __LINE__);
  DaArrayFree(array);
  return 0;
}

void DaTableItemRelease(void* record) {
  if (!live(record)) return;
  DaBlockArrayFree(static_cast<DaTableRecord*>(record)->dataStore);
  MemFree(kDaApplication, record, __FILE__, __LINE__);
}

void DaDeleteObject(DaSourceObject* object) { delete object; }

void DaSourceFileRelease(void* record) {
  if (!live(record)) return;
  DaDeleteObject(static_cast<DaSourceFileRecord*>(record)->object);
  MemFree(kDaApplication, record, __FILE__, __LINE__);
}

const DaTableDescriptor* DaTableDescriptorOf(int32_t kind) {
  // The range test comes first so that the table is not read out of bounds; kinds 9 and 10 then
  // give null through their empty first comparison.
  if (kind < 0 || kind >= kDaTableKinds || kDescriptors[kind].first == nullptr) return nullptr;
  return &kDescriptors[kind];
}

DaTables& DaAllTables() { return g_module.tables; }

void DaFreeAllTables() {
  DaTables& t = g_module.tables;
  for (int32_t k = 0; k < kDaTableKinds; ++k) {
    // Items are released only where one of the counters is non-zero; the array itself is freed in
    // either case.
    if (t.counterA[k] != 0 || t.counterB[k] != 0) DaArrayReleaseItems(t.arrays[k], kReleases[k]);
    DaArrayFree(t.arrays[k]);
  }
  // Clears the freed pointers and the counters, so a second call finds null arrays and does
  // nothing.
  t = DaTables{};
}

int32_t DbResultsBulkFlushAll() {
  DbResultsBulkWriteAll();
  return 0;
}

DbIndexDescriptor*& DbLayerPositionIndex() { return g_module.layerIndex; }

void DbLayerPositionIndexRelease() {
  DbIndexDescriptor*& index = g_module.layerIndex;
  if (index == nullptr) return;
  bTreeDrop(index);
  bTreeFree(index);
  // The reference names the module's own pointer, so DbLayerPositionIndex sees null from here on
  // and a second release returns at once.
  index = nullptr;
}
