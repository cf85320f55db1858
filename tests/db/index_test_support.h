#pragma once
// What the index tests need of a storage kind: its setup, and a count of the
// nodes it holds.
#include <cstdint>
#include <memory>
#include <vector>

#include "db/util/btree_index.h"

class IndexStore {
public:
    virtual ~IndexStore() = default;
    virtual int32_t nodesInUse() const = 0;
};

std::unique_ptr<IndexStore> makeIndexStore(int32_t storageKind);
std::vector<int32_t> indexStorageKindsUnderTest();
void initTestIndex(DbIndexDescriptor* d, int32_t storageKind, int32_t keyKind, int32_t keyLength,
                   int32_t dataLength);
