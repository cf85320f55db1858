#pragma once
#include "utilities/hash/handle_registry.h"
#include "utilities/hash/hash_table.h"

#include <cstdint>

// A set of fixed-length int32 tuples, unique on their first k words, that
// hands back the stored tuple for a key.
struct HashUnique {
    HashTable* table; // "hash_unique", intrusive
    int32_t n;        // words per stored tuple
    int32_t k;        // leading words that form the key
};

// 0; 1 the object cannot be allocated; 2 its table cannot be made (also for
// lengths outside 1 <= k <= n).
int32_t hashuniquecreate(int32_t n, int32_t k, int32_t bucketCount, HashUnique** object);
// As hashuniquecreate, registering the object; the handle is 0 on failure.
int32_t hashuniquecreatehandle(int32_t n, int32_t k, int32_t bucketCount, Handle* handle);

// 0 added; 1 a tuple with the same key is present and its n words are copied
// into the buffer; -1 no memory or insertion failure.
int32_t hashuniqueadd(HashUnique* object, int32_t* tuple);
int32_t hashuniqueaddh(Handle handle, int32_t* tuple);
// 0 found and the stored n words copied into the buffer; -1 not found or no
// memory for the search.
int32_t hashuniquefind(HashUnique* object, int32_t* tuple);
int32_t hashuniquefindh(Handle handle, int32_t* tuple);
// Frees the tuples, the table and the object and releases the handle; the
// result is that of the release.
int32_t hashuniquedestroy(Handle handle);
