#pragma once
// Table classes of the record store: per class a record saved with the root
// information (record size, counters, cached maxima, up to eight indexes) and
// a table of ten operations.
#include <cstdint>

#include "db/util/btree_index.h"
#include "db/util/persistent_segment.h"

struct DbTableClass {
    int32_t reserved0[2];
    int32_t classNumber;
    int32_t reserved12;
    int32_t largestId;       // -1 = not known
    int32_t largestLabel;    // -1 = not known
    int32_t recordSize;
    int32_t recordCount;
    int32_t lastCreatedKey;
    int32_t reserved36[3];
    int32_t indexCount;      // at most 8
    int32_t reserved52;
    DbIndexDescriptor indexes[8];
};
static_assert(sizeof(DbTableClass) == 3576);

constexpr int32_t kDbClassCount = 43;
constexpr int32_t kDbMaxClassIndexes = 8;

// The live class table (43 records, saved as the class block).
DbTableClass* dbTableClasses();
// The class block this build starts from: new stores, and indexes missing
// from stores written by an older build.
const DbTableClass* dbTableClassTemplate();
// The descriptor of a class's index by name; null when absent.
DbIndexDescriptor* dbClassIndex(int32_t classNumber, const char* name);

// A zero-filled heap-0 block of the class's record size (size 0) or of size bytes.
int32_t mDbAllocRecord(int32_t classNumber, DbPersistentPtr* pointer, void** address, int32_t size);

// The ten operations of a class; every slot returns a status and a non-zero
// status stops the caller's sequence.
using DbClassAllocate = int32_t (*)(int32_t classNumber, int32_t countOrSize, DbPersistentPtr* pointer);
using DbClassRecordOp = int32_t (*)(int32_t classNumber, DbPersistentPtr* pointer);
using DbClassHook = int32_t (*)(int32_t classNumber, void* address);
struct DbClassOps {
    DbClassAllocate allocate;
    DbClassRecordOp construct;
    DbClassRecordOp destruct;
    DbClassRecordOp deallocate;
    DbClassHook afterConstruct;
    DbClassHook beforeConstruct;
    DbClassHook afterDestruct;   // the delete trigger
    DbClassHook beforeDestruct;
    DbClassHook unused8;
    DbClassHook unused9;
};
// Null for a class number outside 0 to 42.
const DbClassOps* dbClassOps(int32_t classNumber);
