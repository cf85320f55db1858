/*
 * Gives the index tests a store and a ready descriptor for each storage kind. The store object
 * counts the nodes in use, and the persistent one also keeps a StoreFile for as long as it lives.
 * initTestIndex() then describes an empty index for the same kind, without creating a node.
 */
#include "index_test_support.h"

#include <cstring>

#include "db/util/persistent_segment.h"
#include "db/util/store_status.h"
#include "store_fixture.h"

namespace {

class MemoryStore : public IndexStore {
public:
    int32_t nodesInUse() const override { return dbIndexMemoryNodesInUse(); }
};

// Persistent nodes are node segments (4096 bytes) holding a page.
class PersistentStore : public IndexStore {
public:
    int32_t nodesInUse() const override
    {
        const DbSegmentTable& t = dbSegmentTable();
        int32_t n = 0;
        for (int32_t i = 0; i < t.count; ++i) {
            n += t.entries[i].page != 0 && t.entries[i].capacity == 4096;
        }
        return n;
    }

private:
    StoreFile file_;
};

} // namespace

std::unique_ptr<IndexStore> makeIndexStore(int32_t storageKind)
{
    if (storageKind == kDbIndexPersistent) {
        return std::make_unique<PersistentStore>();
    }
    return std::make_unique<MemoryStore>();
}

std::vector<int32_t> indexStorageKindsUnderTest()
{
    return {kDbIndexMemory, kDbIndexPersistent};
}

void initTestIndex(DbIndexDescriptor* d, int32_t storageKind, int32_t keyKind, int32_t keyLength,
                   int32_t dataLength)
{
    std::memset(d, 0, sizeof(*d));
    std::strcpy(d->name, "test");
    d->keyKind = keyKind;
    if (storageKind == kDbIndexMemory) {
        // The memory kind is set up by bTreeInit(); the other kind has its fields filled in by
        // hand below.
        bTreeInit(d, keyLength, dataLength, dbIndexCompareForKind(keyKind));
        return;
    }
    d->storageKind = storageKind;
    d->keyLength = keyLength;
    d->dataLength = dataLength;
    d->notFoundStatus = kDbNotFound;
    d->duplicateStatus = kDbDuplicateKey;
    // The memset left 0 here, and 0 counts as a node number; an empty index needs a negative root.
    d->root = -1;
    d->rightmostLeaf = -1;
    d->cursorNode = -1;
    d->lastInsertNode = -1;
    // Comes after keyKind and keyLength are in place.
    dbIndexSetCompare(d);
}
