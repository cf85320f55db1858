#pragma once
// The direct-access results tables: process-wide arrays of results records
// (source files, load cases, result cases, global variables, result types,
// layer and element positions), each record owning a data-store array; their
// release at close, the flush of pending bulk results at commit and close,
// and the release of the in-memory layer-position index.
#include <cstdint>

struct DbIndexDescriptor;

inline constexpr int32_t kDaTableKinds = 11;
inline constexpr int32_t kDaApplication = 14;  // memory application of arrays and items
// An item pointer that marks an item already released.
inline void* const kDaReleased = reinterpret_cast<void*>(static_cast<uintptr_t>(65535));

struct DaArray {
  int32_t count;
  void** items;
};

using DaRelease = void (*)(void* item);
using DaCompare = int32_t (*)(const void* a, const void* b);

// A record: word 1 its data-store array; a source file's word 2 an object
// with a virtual destructor.
struct DaTableRecord {
  int64_t word0;
  DaArray* dataStore;
};
class DaSourceObject {
 public:
  virtual ~DaSourceObject() = default;
};
struct DaSourceFileRecord {
  int64_t word0;
  DaArray* dataStore;
  DaSourceObject* object;
};

struct DaTableDescriptor {
  DaCompare first;
  DaCompare second;
};

int32_t DaArrayCount(const DaArray* array);
void* DaArrayGet(const DaArray* array, int32_t position);
void DaArrayFree(DaArray* array);
void DaArrayReleaseItems(DaArray* array, DaRelease release);
int32_t DaBlockArrayFree(DaArray* array);
void DaTableItemRelease(void* record);
void DaSourceFileRelease(void* record);
void DaDeleteObject(DaSourceObject* object);
// The comparisons of a kind (null for a kind without descriptor).
const DaTableDescriptor* DaTableDescriptorOf(int32_t kind);

// The tables, for the session that clears them at open and the loader that
// fills them.
struct DaTables {
  DaArray* arrays[kDaTableKinds];
  int32_t counterA[kDaTableKinds];
  int32_t counterB[kDaTableKinds];
};
DaTables& DaAllTables();

// Releases every table; called by the database close.
void DaFreeAllTables();
// Writes every pending bulk results buffer, ignoring the status; called by
// the database commit and close.
int32_t DbResultsBulkFlushAll();
// The in-memory index of layer positions; none is built within this system.
DbIndexDescriptor*& DbLayerPositionIndex();
void DbLayerPositionIndexRelease();
