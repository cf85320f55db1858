/*
 * Keeps one copy of each distinct tuple of n words, where the first k words are the key that
 * decides equality. Add and find build a record from the caller's tuple, search an intrusive hash
 * table with it and, on a match, copy the stored words back over the tuple. The table's callbacks
 * receive just records, so they learn the key length from shared state. Handles wrap the same
 * objects for by-reference callers.
 */
#include "utilities/hash/unique_tuple.h"

#include "utilities/memory/tracked_alloc.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr int32_t kApplication = 19;
constexpr const char* kFile = "utilities/hash/unique_tuple.cpp";

struct TupleRecord {
    TupleRecord* link;
    // n int32 words follow
};

struct UniqueState {
    // Key length of the table being worked on; set by every operation
    // before it calls the table, so tables of different key lengths may
    // be used in turn.
    int32_t keyLength = 0;
};

UniqueState state;

int32_t* words(const void* record)
{
    return reinterpret_cast<int32_t*>(const_cast<TupleRecord*>(static_cast<const TupleRecord*>(record)) + 1);
}

int32_t tupleHash(const void* record)
{
    // The weights repeat after five words, and unsigned arithmetic makes overflow wrap instead of
    // being undefined. A key (2, 3) gives 2 * 1 + 3 * 7 = 23.
    static constexpr uint32_t weights[5] = {1, 7, 47, 59, 87};
    const int32_t* w = words(record);
    uint32_t sum = 0;
    for (int32_t i = 0; i < state.keyLength; ++i)
        sum += static_cast<uint32_t>(w[i]) * weights[i % 5];
    return static_cast<int32_t>(sum);
}

// Value comparison from the last key word down; a wrapping difference would
// not be a consistent order and could hide stored tuples from a search.
int32_t tupleCompare(const void* a, const void* b)
{
    const int32_t* x = words(a);
    const int32_t* y = words(b);
    for (int32_t i = state.keyLength - 1; i >= 0; --i)
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    return 0;
}

// The count is n for a record to store and k for a search key; the callbacks read just the first k
// words, so a key may leave the rest unfilled.
TupleRecord* newRecord(const HashUnique* object, const int32_t* tuple, int32_t count, int32_t line)
{
    std::size_t bytes = sizeof(TupleRecord) + 4 * static_cast<std::size_t>(object->n) + 4;
    auto* rec = static_cast<TupleRecord*>(MemAlloc(kApplication, bytes, kFile, line));
    if (rec) {
        rec->link = nullptr;
        std::memcpy(words(rec), tuple, 4 * static_cast<std::size_t>(count));
    }
    return rec;
}

} // namespace

int32_t hashuniquecreate(int32_t n, int32_t k, int32_t bucketCount, HashUnique** object)
{
    *object = nullptr;
    auto* obj = static_cast<HashUnique*>(MemAlloc(kApplication, sizeof(HashUnique), kFile, __LINE__));
    if (!obj)
        return 1;
    HashTable* table = nullptr;
    // A key length outside 1 to n leaves table null and so ends in status 2, as does a failure of
    // hashcreate.
    if (n >= 1 && k >= 1 && k <= n)
        table = hashcreate(tupleHash, tupleCompare, bucketCount, HASH_INTRUSIVE, "hash_unique");
    if (!table) {
        MemFree(kApplication, obj, kFile, __LINE__);
        return 2;
    }
    obj->table = table;
    obj->n = n;
    obj->k = k;
    *object = obj;
    return 0;
}

int32_t hashuniquecreatehandle(int32_t n, int32_t k, int32_t bucketCount, Handle* handle)
{
    *handle = 0;
    HashUnique* obj;
    int32_t status = hashuniquecreate(n, k, bucketCount, &obj);
    if (status != 0)
        return status;
    *handle = utlhandleadd(obj);
    // Without a handle nobody could reach the object again, so it is taken apart here.
    if (*handle == 0) {
        hashdestroy(obj->table);
        MemFree(kApplication, obj, kFile, __LINE__);
        return 1;
    }
    return 0;
}

int32_t hashuniqueadd(HashUnique* object, int32_t* tuple)
{
    if (!object)
        return -1;
    state.keyLength = object->k;
    TupleRecord* rec = newRecord(object, tuple, object->n, __LINE__);
    if (!rec)
        return -1;
    // With n = 3, k = 2 and (4, 5, 10) stored, adding (4, 5, 99) returns 1 and turns the caller's
    // tuple into (4, 5, 10).
    if (void* stored = hashfind(object->table, rec)) {
        std::memcpy(tuple, words(stored), 4 * static_cast<std::size_t>(object->n));
        MemFree(kApplication, rec, kFile, __LINE__);
        return 1;
    }
    // On success the record itself is the chain entry, so it must live until hashuniquedestroy
    // frees it.
    if (hashinsert(object->table, rec) != 0) {
        MemFree(kApplication, rec, kFile, __LINE__);
        return -1;
    }
    return 0;
}

int32_t hashuniqueaddh(Handle handle, int32_t* tuple)
{
    return hashuniqueadd(static_cast<HashUnique*>(utlhandleget(handle)), tuple);
}

int32_t hashuniquefind(HashUnique* object, int32_t* tuple)
{
    if (!object)
        return -1;
    state.keyLength = object->k;
    TupleRecord* key = newRecord(object, tuple, object->k, __LINE__);
    if (!key)
        return -1;
    void* stored = hashfind(object->table, key);
    // Freed before the test, since neither outcome needs the key any more.
    MemFree(kApplication, key, kFile, __LINE__);
    if (!stored)
        return -1;
    std::memcpy(tuple, words(stored), 4 * static_cast<std::size_t>(object->n));
    return 0;
}

int32_t hashuniquefindh(Handle handle, int32_t* tuple)
{
    return hashuniquefind(static_cast<HashUnique*>(utlhandleget(handle)), tuple);
}

int32_t hashuniquedestroy(Handle handle)
{
    if (auto* obj = static_cast<HashUnique*>(utlhandleget(handle))) {
        HashCursor cursor{0, nullptr};
        // The records go first because hashdestroy does not free them; it does not read the
        // entries of an intrusive table either.
        while (void* rec = hashiterate(obj->table, &cursor))
            MemFree(kApplication, rec, kFile, __LINE__);
        hashdestroy(obj->table);
        MemFree(kApplication, obj, kFile, __LINE__);
    }
    return utlhandlefree(handle);
}
