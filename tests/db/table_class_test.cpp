/*
 * Checks the descriptions of the table classes and the operations that create and remove their
 * records. The first test reads the template alone and needs no database. The others run on a
 * fresh store and call allocate, construct, destruct and deallocate in that order, then look at
 * the record header, the id index and the counters.
 */
#include "db/util/table_class.h"

#include <gtest/gtest.h>

#include <cstring>

#include "db/util/record_heap.h"
#include "db/util/store_status.h"
#include "store_fixture.h"

namespace {

TEST(TableClassTemplate, ClassesAndIndexesAsTheStoreExpects)
{
    const DbTableClass* t = dbTableClassTemplate();
    struct Case {
        int32_t cls;
        int32_t recordSize;
        int32_t indexes;
        int32_t probe;  // index checked below
        const char* name;
        int32_t keyKind;
        int32_t keyLength;
        int32_t dataLength;
    };
    // The samples cover different key kinds and lengths, and class 22, whose record size is 0.
    const Case cases[] = {
        {0, 40, 5, 2, "xyz", 4, 8, 8},
        {5, 284, 5, 4, "entity_id_model_tag_id", 2, 12, 0},
        {22, 0, 6, 4, "entity-hardgeom", 3, 16, 16},
        {24, 64, 7, 5, "geo_node_index", 2, 12, 12},
        {26, 1024, 2, 1, "name", 5, 80, 8},
        {42, 128, 1, 0, "name", 5, 32, 8},
    };
    for (const Case& c : cases) {
        const DbTableClass& cls = t[c.cls];
        EXPECT_EQ(cls.classNumber, c.cls);
        EXPECT_EQ(cls.recordSize, c.recordSize) << c.cls;
        EXPECT_EQ(cls.indexCount, c.indexes) << c.cls;
        const DbIndexDescriptor& d = cls.indexes[c.probe];
        EXPECT_STREQ(d.name, c.name);
        EXPECT_EQ(d.keyKind, c.keyKind);
        EXPECT_EQ(d.keyLength, c.keyLength);
        EXPECT_EQ(d.dataLength, c.dataLength);
        // In the template no index has a tree yet, so both page numbers are -1 and not 0.
        EXPECT_EQ(d.root, -1);
        EXPECT_EQ(d.rightmostLeaf, -1);
        EXPECT_EQ(d.storageKind, kDbIndexPersistent);
        EXPECT_EQ(d.notFoundStatus, kDbNotFound);
        EXPECT_EQ(d.duplicateStatus, kDbDuplicateKey);
        // Unused slots are zero.
        for (int32_t i = cls.indexCount; i < kDbMaxClassIndexes; ++i) {
            EXPECT_EQ(cls.indexes[i].name[0], 0);
            EXPECT_EQ(cls.indexes[i].keyLength, 0);
        }
    }
    // An unknown class number or index name gives null, which callers have to check before use.
    EXPECT_EQ(dbClassOps(43), nullptr);
    EXPECT_EQ(dbClassIndex(24, "nope"), nullptr);
}

class TableClasses : public StoreTest {};

TEST_F(TableClasses, AllocRecordGivesAZeroFilledBlockOfTheRecordSize)
{
    DbPersistentPtr p{};
    void* a = nullptr;
    // Dirty the heap first, so that zeroing is seen.
    ASSERT_EQ(dbMalloc(0, 64, &p), 0);
    ASSERT_EQ(dbAddressForWrite(p, &a), 0);
    std::memset(a, 0xff, 64);
    // The freed block has the 64 bytes that a class 24 record needs, so the next allocation can
    // take it over with its 0xff bytes still inside.
    ASSERT_EQ(dbFree(0, p), 0);
    ASSERT_EQ(mDbAllocRecord(24, &p, &a, 0), 0);
    DbRecordHeader h{};
    void* hdr = nullptr;
    // The header lies in the 8 bytes before the record, so its address is the record's offset less
    // 8.
    ASSERT_EQ(dbAddressFor(p.segment, p.offset - 8, 0, &hdr), 0);
    std::memcpy(&h, hdr, sizeof h);
    EXPECT_EQ(h.length, 64);
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(static_cast<uint8_t*>(a)[i], 0);
    }
    // Passing 0 as the size asks for the class's own record size.
    ASSERT_EQ(dbClassOps(25)->allocate(25, 0, &p), 0);  // the default slot 0
    ASSERT_EQ(dbAddressFor(p.segment, p.offset - 8, 0, &hdr), 0);
    std::memcpy(&h, hdr, sizeof h);
    EXPECT_EQ(h.length, 48);  // 44 bytes rounded up
}

TEST_F(TableClasses, IdOnlyClassesEnterAndRemoveTheirIds)
{
    const DbClassOps* ops = dbClassOps(6);
    // A reference to the live class, not the template, so the counters are seen to change.
    DbTableClass& cls = dbTableClasses()[6];
    DbPersistentPtr first{};
    DbPersistentPtr second{};
    // The 100 bytes leave room for the four-byte id at byte 88, which ends at 92.
    ASSERT_EQ(ops->allocate(6, 100, &first), 0);
    ASSERT_EQ(ops->construct(6, &first), 0);
    ASSERT_EQ(ops->allocate(6, 100, &second), 0);
    ASSERT_EQ(ops->construct(6, &second), 0);
    EXPECT_EQ(cls.recordCount, 2);
    // Construct gives out the ids itself, 1 and then 2, and enters them in the index.
    EXPECT_EQ(cls.largestId, 2);
    DbPersistentPtr got{};
    const int32_t id = 2;
    ASSERT_EQ(dbIndexLookup(&cls.indexes[0], &id, &got), 0);
    EXPECT_EQ(got.offset, second.offset);

    // Destruct reads the id the caller keeps at byte 88.
    void* a = nullptr;
    ASSERT_EQ(dbAddressForWrite(second, &a), 0);
    std::memcpy(static_cast<uint8_t*>(a) + 88, &id, 4);
    // Destruct comes before deallocate because it needs the id stored in the record to find the
    // index entry.
    ASSERT_EQ(ops->destruct(6, &second), 0);
    ASSERT_EQ(ops->deallocate(6, &second), 0);
    EXPECT_EQ(cls.recordCount, 1);
    EXPECT_EQ(dbIndexLookup(&cls.indexes[0], &id, nullptr), kDbNotFound);
    EXPECT_EQ(ops->destruct(6, &second), kDbNotFound);  // a second removal counts nothing
    EXPECT_EQ(cls.recordCount, 1);
    // Ids are not reused within a session.
    DbPersistentPtr third{};
    ASSERT_EQ(ops->allocate(6, 100, &third), 0);
    ASSERT_EQ(ops->construct(6, &third), 0);
    // The largest id stayed at 2 when its record was removed, so the third record gets 3.
    EXPECT_EQ(cls.largestId, 3);
}

} // namespace
