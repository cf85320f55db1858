/*
 * Checks the store that keeps records and index trees in numbered memory segments and saves them
 * as pages of a database file. Records come from dbMalloc and are named by segment and offset; the
 * address calls turn such a pointer into memory, give a segment its page when it has none, and
 * mark it dirty on a write. A commit rolls the changed segments and the root information out, and
 * opening the file rolls them back in. The segment table and class indexes belong to the one open
 * store, so a test closes one store before making another.
 */
#include "db/util/persistent_segment.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "db/util/record_heap.h"
#include "db/util/store_status.h"
#include "db/util/table_class.h"
#include "engine_file_edit.h"
#include "index_check.h"
#include "platform/schema/tables.h"
#include "store_fixture.h"
#include "support/page_rows.h"
#include "utilities/hash/handle_registry.h"

namespace {

class PersistentSegments : public StoreTest {
protected:
    // blobLength and cachePage of a PersistentMemory row; false when absent.
    bool row(int32_t id, int64_t* length, int64_t* page)
    {
        // Rows are keyed by segment number, and id -1 holds the root information.
        KdbRef<PersistentMemory> h;
        if (PersistentMemory::lookup(h, id, &file_->db()) != KdbResult::Success) {
            return false;
        }
        return h.getInt(*PersistentMemory::a_blobLength, length) == KdbResult::Success &&
               h.getInt(*PersistentMemory::a_cachePage, page) == KdbResult::Success;
    }

    DbIndexDescriptor* ids() { return dbClassIndex(24, "id"); }
};

TEST_F(PersistentSegments, ProcessMemoryPointerResolvesThroughTheHandleRegistry)
{
    int32_t value = 77;
    // Segment -1 stands for process memory: the offset is then a registry handle, not a byte
    // position, and no segment is added to the table. Once the handle is freed the same pointer is
    // refused.
    const Handle h = utlhandleadd(&value);
    const int32_t segments = dbSegmentTable().count;
    void* address = nullptr;
    ASSERT_EQ(dbAddressForRead(DbPersistentPtr{-1, h}, &address), 0);
    EXPECT_EQ(address, &value);
    EXPECT_EQ(dbSegmentTable().count, segments);
    ASSERT_EQ(utlhandlefree(h), 0);
    EXPECT_EQ(dbAddressForRead(DbPersistentPtr{-1, h}, &address), kDbBadSegment);
    EXPECT_EQ(dbAddressForRead(DbPersistentPtr{-2, 0}, &address), kDbBadSegment);
    EXPECT_EQ(dbAddressForRead(DbPersistentPtr{segments, 0}, &address), kDbBadSegment);
    EXPECT_EQ(dbAddressForRead(DbPersistentPtr{0, 0}, &address), kDbBadSegment);  // segment 0 has no capacity
}

TEST_F(PersistentSegments, EmptyStoreStartsWithOneUnusedSegment)
{
    const DbSegmentTable& t = dbSegmentTable();
    EXPECT_EQ(t.count, 1);
    EXPECT_EQ(t.capacity % 512, 0);
    EXPECT_GE(t.capacity, 512);
    EXPECT_EQ(t.entries[0].capacity, 0);
    EXPECT_EQ(t.entries[0].page, 0);
    EXPECT_EQ(dbStoreBlock()->entitySize.root, -1);
    EXPECT_EQ(dbStoreBlock()->indexSize.root, -1);
    EXPECT_EQ(dbTableClasses()[24].indexCount, 7);
    EXPECT_EQ(ids()->root, -1);
}

TEST_F(PersistentSegments, SegmentWithoutAPageGetsOneOnFirstAccess)
{
    int32_t g = -1;
    ASSERT_EQ(dbSegmentAppend(&g), 0);
    // The capacity is set by hand and no page exists yet. The read below has to supply one without
    // making the segment dirty, while the write access after it does mark it.
    dbSegmentTable().entries[g].capacity = 4096;
    void* address = nullptr;
    ASSERT_EQ(dbSegmentAddressForRead(g, &address), 0);
    EXPECT_NE(address, nullptr);
    EXPECT_NE(dbSegmentTable().entries[g].page, 0);
    EXPECT_EQ(dbSegmentTable().entries[g].dirty, 0);
    ASSERT_EQ(dbAddressFor(g, 100, 1, &address), 0);
    EXPECT_EQ(dbSegmentTable().entries[g].dirty, 1);
    EXPECT_EQ(dbAddressFor(g, 4096, 0, &address), kDbBadSegment);
}

// Damage made to a committed file behind the store's back: every address
// handed out must lie inside the page loaded, with all the bytes it names;
// anything else is "database damaged", never a read or write past the page.
TEST_F(PersistentSegments, AddressesRunningPastTheLoadedPageAreDamaged)
{
    struct Case {
        const char* what;
        // Edits the closed file, given the page and the record's offset.
        std::string (*edit)(int32_t page, int32_t offset);
        int32_t wanted;  // bytes the reader asks the record to hold
    };
    const Case cases[] = {
        {"page shorter than its recorded segment",
         [](int32_t page, int32_t) {
             // Data, capacity and current size shrink to 16 together, so the page agrees with
             // itself and only the segment's recorded length contradicts it. The checksum of the
             // old bytes no longer fits and is cleared.
             return "UPDATE kdb_page SET data = substr(data, 1, 16), capacity = 16, cur_size = 16, checksum = NULL "
                    "WHERE id = " + std::to_string(page);
         },
         0},
        {"record header running past the page",
         [](int32_t page, int32_t offset) {
             // The header's length word, little-endian 0x7fff0000.
             return "UPDATE kdb_page SET data = substr(data, 1, " + std::to_string(offset - 8) +
                    ") || x'0000ff7f' || substr(data, " + std::to_string(offset - 3) +
                    "), checksum = NULL WHERE id = " + std::to_string(page);
         },
         0},
        {"reader wanting more than the record holds", [](int32_t, int32_t) { return std::string(); },
         kDbRecordSegmentSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A plain assignment would construct the new StoreFile before destroying the old one,
        // leaving two alive for a moment.
        file_.reset();  // the store names one file at a time
        file_ = std::make_unique<StoreFile>();
        DbPersistentPtr first{};
        DbPersistentPtr last{};
        // An 8-byte header precedes the data. The first record takes 8 + 64 = 72 bytes, so the
        // second has its header at 72, its data at 80 and the remaining kDbRecordSegmentSize - 80
        // bytes to fill.
        ASSERT_EQ(dbMalloc(0, 64, &first), 0);
        // The last record of the segment ends at the page's end.
        ASSERT_EQ(dbMalloc(0, kDbRecordSegmentSize - 72 - 8, &last), 0);
        ASSERT_EQ(last.segment, first.segment);
        void* address = nullptr;
        ASSERT_EQ(dbAddressForWrite(last, &address), 0);
        // Bytes that do not pack, so that the page is stored as it is and
        // the edits below find its bytes where the store put them.
        uint32_t x = 12345;
        for (int32_t i = 0; i < kDbRecordSegmentSize - 80; ++i) {
            x = x * 1103515245u + 12345u;
            static_cast<uint8_t*>(address)[i] = static_cast<uint8_t>(x >> 24);
        }
        const int32_t page = dbSegmentTable().entries[last.segment].page;
        ASSERT_EQ(file_->commit(), 0);
        file_->close();
        if (const std::string sql = c.edit(page, last.offset); !sql.empty()) {
            editEngineFile(file_->path(), sql);
        }
        // Rolling in touches the last segment: that may find the damage first.
        const int32_t opened = file_->reopen();
        ASSERT_TRUE(opened == 0 || opened == kDbDamaged) << opened;

        address = nullptr;
        // Whether or not the open reported damage, the access itself must refuse and leave address
        // null.
        EXPECT_EQ(dbRecordAddress(last, c.wanted, 1, &address), kDbDamaged);
        EXPECT_EQ(address, nullptr);
    }
    // A span of one segment checks its length too.
    DbPersistentPtr p{};
    // This uses the store of the last case, the one whose file was not edited; a damaging case
    // placed last would leave an unsound store here.
    ASSERT_EQ(dbMalloc(0, 64, &p), 0);
    void* address = nullptr;
    const int32_t g = p.segment;
    EXPECT_EQ(dbAddressSpan(g, 0, kDbRecordSegmentSize, 0, &address), 0);
    EXPECT_EQ(dbAddressSpan(g, 8, kDbRecordSegmentSize, 0, &address), kDbDamaged);
    EXPECT_EQ(dbAddressSpan(g, 8, -1, 0, &address), kDbDamaged);
}

// A record of a mapped segment: its header's length decides what a reader
// gets, and only a write access marks the segment dirty.
TEST_F(PersistentSegments, RecordAddressesFollowTheirHeaderInAMappedSegment)
{
    DbPersistentPtr first{};
    DbPersistentPtr last{};
    ASSERT_EQ(dbMalloc(0, 64, &first), 0);
    ASSERT_EQ(dbMalloc(0, kDbRecordSegmentSize - 72 - 8, &last), 0);  // ends at the page's end
    ASSERT_EQ(last.segment, first.segment);
    DbSegment& s = dbSegmentTable().entries[last.segment];
    ASSERT_NE(s.address, nullptr);
    int32_t held = 0;
    // The header sits in the 8 bytes before the data, with the record's length in its first four.
    // The check after it makes sure that one byte more would leave the page, on which the cases
    // below rest.
    std::memcpy(&held, s.address + last.offset - 8, 4);
    ASSERT_EQ(last.offset + held, kDbRecordSegmentSize);

    struct Case {
        const char* what;
        int32_t offset;  // of the pointer
        int32_t length;  // written into its header
        int32_t wanted;
        int32_t write;
        int32_t status;
    };
    const int32_t at = last.offset;
    // The two refusals differ. An offset with no room for a header before it (4 - 8 is below 0),
    // or one at the segment's end, is a bad pointer; a header length that is negative, leaves the
    // page or falls short of what is wanted means damage. Zero is a valid length.
    const Case cases[] = {
        {"read of the whole record", at, held, 0, 0, 0},
        {"write of the whole record", at, held, 0, 1, 0},
        {"reader wanting all it holds", at, held, held, 0, 0},
        {"reader wanting one byte more", at, held, held + 1, 0, kDbDamaged},
        {"length one byte past the page", at, held + 1, 0, 1, kDbDamaged},
        {"negative length", at, -1, 0, 0, kDbDamaged},
        {"length of zero", at, 0, 0, 1, 0},
        {"header before the segment's start", 4, held, 0, 0, kDbBadSegment},
        {"offset at the segment's end", kDbRecordSegmentSize, held, 0, 0, kDbBadSegment},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memcpy(s.address + at - 8, &c.length, 4);
        // Cleared for each case, so that dirty afterwards shows what this call did; the setup
        // wrote through the mapped address, which marks nothing.
        s.dirty = 0;
        void* address = nullptr;
        EXPECT_EQ(dbRecordAddress(DbPersistentPtr{last.segment, c.offset}, c.wanted, c.write, &address), c.status);
        EXPECT_EQ(address, c.status == 0 ? static_cast<void*>(s.address + c.offset) : nullptr);
        EXPECT_EQ(s.dirty, c.status == 0 ? c.write : 0);
    }
    std::memcpy(s.address + at - 8, &held, 4);
}

TEST_F(PersistentSegments, RootPageGrowsWithTheSegmentCount)
{
    DbPersistentPtr p{};
    while (dbSegmentTable().count < 10) {
        ASSERT_EQ(dbMalloc(0, 131072, &p), 0);
    }
    ASSERT_EQ(file_->commit(), 0);
    int64_t length = 0;
    int64_t page = 0;
    ASSERT_TRUE(row(-1, &length, &page));
    // The size is 32 bytes for each segment plus a fixed 155552: 10 * 32 + 155552 = 155872, and an
    // eleventh segment makes it 155904.
    EXPECT_EQ(length, 155872);
    EXPECT_EQ(page, dbSegmentTable().rootPage);
    int32_t size = 0;
    ASSERT_EQ(file_->db().getCacheFile()->getPageCurrentSize(int32_t(page), &size), KdfSuccess);
    EXPECT_EQ(size, 155872);
    ASSERT_TRUE(row(5, &length, &page));
    // 131072 bytes of data plus the 8-byte header.
    EXPECT_EQ(length, 131080);

    ASSERT_EQ(dbMalloc(0, 131072, &p), 0);
    ASSERT_EQ(dbSegmentTable().count, 11);
    const int32_t oldPage = dbSegmentTable().rootPage;
    ASSERT_EQ(file_->commit(), 0);
    ASSERT_TRUE(row(-1, &length, &page));
    EXPECT_EQ(length, 155904);
    // The grown root information has moved to another page, so a root page number kept from before
    // a commit may be stale.
    EXPECT_NE(page, oldPage);
    EXPECT_EQ(dbRootInfoSize(11), 155904);
}

// Each segment's row, made in bulk at a roll-out, is the one a row written
// at a time would be: its length and page, numbered in segment order after
// the rows there were; rows of segments written before change in place.
TEST_F(PersistentSegments, RollOutRowsOfManySegmentsAreNumberedAsOneAtATime)
{
    const auto rowid = [&](int32_t id) {
        KdbRef<PersistentMemory> h;
        return PersistentMemory::lookup(h, id, &file_->db()) == KdbResult::Success ? h.rowid() : int64_t{-1};
    };
    // Makes segments without dbMalloc, so that their count is exact. The used length, 8 + g %
    // 4000, lies between 8 and 4007, inside the 4096 capacity, and differs between neighbours, so
    // that a row given to the wrong segment shows. Segment 100, for instance, gets 108.
    const auto grow = [&](int32_t count) {
        for (int32_t k = 0; k < count; ++k) {
            int32_t g = -1;
            ASSERT_EQ(dbSegmentAppend(&g), 0);
            dbSegmentTable().entries[g].capacity = 4096;
            void* address = nullptr;
            ASSERT_EQ(dbAddressFor(g, 0, 1, &address), 0);
            dbSegmentTable().entries[g].used = 8 + g % 4000;
        }
    };
    // A negative firstRowid leaves the numbering unchecked, for rows that were not made in one
    // run.
    const auto check = [&](int32_t from, int32_t to, int64_t firstRowid) {
        for (int32_t g = from; g < to; ++g) {
            int64_t length = 0;
            int64_t page = 0;
            ASSERT_TRUE(row(g, &length, &page)) << g;
            EXPECT_EQ(length, dbSegmentTable().entries[g].used) << g;
            EXPECT_EQ(page, dbSegmentTable().entries[g].page) << g;
            if (firstRowid >= 0) {
                ASSERT_EQ(rowid(g), firstRowid + (g - from)) << g;
            }
        }
    };
    grow(1);
    ASSERT_EQ(file_->commit(), 0);
    const int64_t before = rowid(-1);
    ASSERT_GE(before, 0);
    const int32_t first = dbSegmentTable().count;
    grow(4100);  // more than one batch
    ASSERT_EQ(file_->commit(), 0);
    const int32_t second = dbSegmentTable().count;
    ASSERT_EQ(rowid(-1), before);
    int64_t largest = 0;
    // The new rows should form one unbroken run ending at the largest rowid: if that is R, the
    // 4100 segments start at R - 4099.
    for (int32_t g = first; g < second; ++g) largest = std::max(largest, rowid(g));
    check(first, second, largest - (second - first) + 1);

    // Some rows change, some are new.
    for (int32_t g = first; g < second; g += 3) {
        void* address = nullptr;
        // The write access marks the segment dirty, so that the roll-out rewrites its row with the
        // new length.
        ASSERT_EQ(dbAddressFor(g, 0, 1, &address), 0);
        dbSegmentTable().entries[g].used = 100;
    }
    const int64_t kept = rowid(first);
    grow(70);
    ASSERT_EQ(file_->commit(), 0);
    EXPECT_EQ(rowid(first), kept);
    check(first, second, -1);
    check(second, dbSegmentTable().count, largest + 1);
    ASSERT_EQ(file_->reopen(), 0);
    check(first, dbSegmentTable().count, -1);
}

TEST_F(PersistentSegments, StoreRollsOutAtCommitAndBackInAtOpen)
{
    std::mt19937 rng(3);
    std::vector<std::pair<DbPersistentPtr, int32_t>> records;
    for (int32_t id = 1; id <= 400; ++id) {
        // The fixed seed repeats the same sizes, 8 to 2007 bytes. With at least 8, the id in the
        // first four bytes and the fill byte checked at the record's end do not overlap.
        const int32_t size = int32_t(rng() % 2000) + 8;
        DbPersistentPtr p{};
        ASSERT_EQ(dbMalloc(0, size, &p), 0);
        void* a = nullptr;
        ASSERT_EQ(dbAddressForWrite(p, &a), 0);
        std::memset(a, id & 0xff, size);
        std::memcpy(a, &id, 4);
        ASSERT_EQ(dbIndexInsert(ids(), &id, &p), 0);
        records.emplace_back(p, size);
    }
    // Ids 2, 9, 16 and so on to 394 go, 57 in all. A size of 0 marks them for the check after the
    // reopen.
    for (int32_t id = 2; id <= 400; id += 7) {  // some holes
        ASSERT_EQ(dbFree(0, records[id - 1].first), 0);
        ASSERT_EQ(dbIndexDelete(ids(), &id), 0);
        records[id - 1].second = 0;
    }
    const int32_t segments = dbSegmentTable().count;
    const int32_t mark = dbSegmentTable().mark;
    ASSERT_EQ(file_->commit(), 0);
    for (int32_t i = 0; i < dbSegmentTable().count; ++i) {
        if (dbSegmentTable().entries[i].page != 0) {
            EXPECT_EQ(dbSegmentTable().entries[i].dirty, 0) << i;
        }
    }
    ASSERT_EQ(file_->reopen(), 0);

    EXPECT_EQ(dbSegmentTable().count, segments);
    EXPECT_EQ(dbSegmentTable().mark, mark);  // the mark saved by the roll-out
    EXPECT_EQ(dbSegmentTable().capacity % 512, 0);
    const IndexShape s = checkIndex(*ids());
    ASSERT_EQ(s.error, "");
    for (int32_t id = 1; id <= 400; ++id) {
        const auto& [p, size] = records[id - 1];
        DbPersistentPtr got{};
        if (size == 0) {
            EXPECT_EQ(dbIndexLookup(ids(), &id, &got), kDbNotFound);
            continue;
        }
        ASSERT_EQ(dbIndexLookup(ids(), &id, &got), 0) << id;
        // A pointer stored in an index must mean the same after reopening, so segment and offset
        // have to match, not just the contents.
        EXPECT_EQ(got.segment, p.segment);
        EXPECT_EQ(got.offset, p.offset);
        void* a = nullptr;
        ASSERT_EQ(dbAddressForRead(got, &a), 0);
        int32_t word = 0;
        std::memcpy(&word, a, 4);
        ASSERT_EQ(word, id);
        ASSERT_EQ(static_cast<uint8_t*>(a)[size - 1], id & 0xff);
    }
    // The free space came back too: a hole is reused.
    DbPersistentPtr q{};
    ASSERT_EQ(dbMalloc(0, 8, &q), 0);
    EXPECT_LT(q.segment, segments);
}


// The pages packed ahead are the dirty mapped segments' at the sizes the
// roll-out gives them: the commit takes every row but that of a page
// written after its copy, and stores what it stores without them.
TEST_F(PersistentSegments, PagesPackedAheadAreTheDirtySegmentsAtTheirRollOutSizes)
{
    if (std::thread::hardware_concurrency() <= 1) {
        GTEST_SKIP() << "no helper threads";
    }
    // Pass 0 commits without packing ahead and gives the reference rows; pass 1 repeats the same
    // steps with it. Both start from the same seed, so that their rows can be compared.
    std::vector<std::string> rows[2];
    for (int ahead = 0; ahead < 2; ++ahead) {
        file_.reset();  // one store at a time
        file_ = std::make_unique<StoreFile>();
        std::mt19937 rng(5);
        std::vector<DbPersistentPtr> records;
        const auto fill = [](DbPersistentPtr p, int32_t byte) {
            void* a = nullptr;
            ASSERT_EQ(dbAddressForWrite(p, &a), 0);
            std::memset(a, byte, 8);
        };
        for (int32_t i = 0; i < 3000; ++i) {
            DbPersistentPtr p{};
            ASSERT_EQ(dbMalloc(0, int32_t(rng() % 300) + 8, &p), 0);
            fill(p, i & 0xff);
            records.push_back(p);
        }
        ASSERT_EQ(file_->commit(), 0);
        // Record 1000 is among those changed, which puts its page on the list that is packed
        // ahead; the late write below depends on that.
        for (size_t i = 0; i < records.size(); i += 500) {
            fill(records[i], 0x5a);
        }
        for (int32_t i = 0; i < 40; ++i) {  // grows the last segment
            DbPersistentPtr p{};
            ASSERT_EQ(dbMalloc(0, 200, &p), 0);
            fill(p, 0x33);
        }
        ASSERT_EQ(dbMallocFlushTail(), 0);  // the roll-out then leaves the pages as they are
        size_t made = 0;
        if (ahead) {
            dbStorePackAhead();
            // Finishing here makes sure that the copies are older than the write that follows.
            made = kdbCachePackAheadFinish(*dbStoreCache());
            EXPECT_GT(made, size_t(2));
        }
        fill(records[1000], 0x77);  // a listed page, after its copy
        ASSERT_EQ(file_->commit(), 0);
        // One page was written after its copy, so its packed row is stale and the commit must not
        // take it: made - 1 rows are used.
        EXPECT_EQ(kdbCacheRowsTakenAhead(*dbStoreCache()), ahead ? made - 1 : 0);
        // The root information holds this process's addresses.
        rows[ahead] = storedPageRows(file_->path(), "flag <> 1");
    }
    EXPECT_EQ(rows[1], rows[0]);
}

TEST_F(PersistentSegments, TreeSurvivesReopenAndLosesUncommittedKeysAtRollback)
{
    DbIndexDescriptor* d = dbClassIndex(6, "id");
    for (int32_t k = 1; k <= 5000; ++k) {
        // The pointers are plain payload with no record behind them; the index calls here store
        // and return them without following them.
        const DbPersistentPtr p{k, k};
        ASSERT_EQ(dbIndexInsert(d, &k, &p), 0);
    }
    ASSERT_EQ(file_->commit(), 0);
    ASSERT_EQ(file_->reopen(), 0);
    d = dbClassIndex(6, "id");
    IndexShape s = checkIndex(*d);
    ASSERT_EQ(s.error, "");
    ASSERT_EQ(s.keys.size(), 5000u);

    // Both kinds of uncommitted change are made: 4000 keys added at the end, and 667 taken out (1,
    // 4, 7 and so on to 1999).
    for (int32_t k = 5001; k <= 9000; ++k) {
        ASSERT_EQ(dbIndexInsert(d, &k, nullptr), 0);
    }
    for (int32_t k = 1; k <= 2000; k += 3) {
        ASSERT_EQ(dbIndexDelete(d, &k), 0);
    }
    ASSERT_EQ(file_->rollback(), 0);
    s = checkIndex(*d);
    ASSERT_EQ(s.error, "");
    EXPECT_EQ(s.keys.size(), 5000u);
    int32_t k = 0;
    ASSERT_EQ(dbIndexLast(d, &k, nullptr), 0);
    EXPECT_EQ(k, 5000);
    DbPersistentPtr p{};
    // Key 1 was among those deleted, so finding it with its old offset shows that rollback
    // restores deletions as well as dropping insertions.
    k = 1;
    ASSERT_EQ(dbIndexLookup(d, &k, &p), 0);
    EXPECT_EQ(p.offset, 1);
}

TEST_F(PersistentSegments, TreeNeverCommittedIsGoneAfterRollback)
{
    DbIndexDescriptor* d = dbClassIndex(7, "id");
    for (int32_t k = 1; k <= 3000; ++k) {
        ASSERT_EQ(dbIndexInsert(d, &k, nullptr), 0);
    }
    DbPersistentPtr p{};
    ASSERT_EQ(dbMalloc(0, 64, &p), 0);
    ASSERT_EQ(dbMalloc(0, 64, &p), 0);  // gives the store something to roll out
    ASSERT_EQ(file_->commit(), 0);
    // The drop is committed, so the last saved state of this index is empty, and rollback must
    // return to that and not to the 3000 keys committed earlier. The same keys can go in again
    // below because the drop removed them.
    ASSERT_EQ(dbIndexDrop(d), 0);
    ASSERT_EQ(file_->commit(), 0);
    for (int32_t k = 1; k <= 3000; ++k) {
        ASSERT_EQ(dbIndexInsert(d, &k, nullptr), 0);
    }
    ASSERT_EQ(file_->rollback(), 0);
    EXPECT_EQ(d->root, -1);
    EXPECT_EQ(checkIndex(*d).keys.size(), 0u);
}

TEST_F(PersistentSegments, OlderClassLayoutGainsTheMissingIndexEmpty)
{
    DbIndexDescriptor* pointIds = dbClassIndex(0, "id");
    const int32_t k = 12;
    ASSERT_EQ(dbIndexInsert(pointIds, &k, nullptr), 0);
    const int32_t groupPoint[2] = {5, 12};
    ASSERT_EQ(dbIndexInsert(dbClassIndex(0, "group_point"), groupPoint, nullptr), 0);
    ASSERT_EQ(file_->commit(), 0);

    // Rewrite the saved point class as a build with four indexes wrote it.
    const int32_t n = dbSegmentTable().count;
    void* address = nullptr;
    ASSERT_EQ(file_->db().getCacheFile()->addrForWrite(dbSegmentTable().rootPage, &address), KdfSuccess);
    // In the root page the saved classes follow 8 bytes, 32 for each of the n segments and 1776
    // more; for n = 2 the point class starts at 8 + 64 + 1776 = 1848. The check of indexCount
    // stops the test before it writes if this layout has moved.
    auto* cls = reinterpret_cast<DbTableClass*>(static_cast<uint8_t*>(address) + 8 + 32 * n + 1776);
    ASSERT_EQ(cls->indexCount, 5);
    cls->indexCount = 4;
    std::memset(&cls->indexes[4], 0, sizeof(DbIndexDescriptor));
    // Committed through the database and not file_->commit(), whose roll-out could write the live
    // five-index class over the edit.
    ASSERT_EQ(file_->db().commit(), KdbResult::Success);

    ASSERT_EQ(file_->reopen(), 0);
    const DbTableClass& point = dbTableClasses()[0];
    EXPECT_EQ(point.indexCount, 5);
    EXPECT_STREQ(point.indexes[4].name, "group_point");
    // The key (5, 12) was stored in this index earlier, yet the index comes back empty: its
    // descriptor is rebuilt, but existing points are not entered. The id index keeps its key.
    EXPECT_EQ(point.indexes[4].root, -1);
    EXPECT_EQ(point.indexes[4].rightmostLeaf, -1);
    EXPECT_EQ(point.indexes[4].keyLength, 8);
    EXPECT_EQ(dbIndexLookup(dbClassIndex(0, "id"), &k, nullptr), 0);
    EXPECT_EQ(dbIndexFirst(dbClassIndex(0, "group_point"), nullptr, nullptr), kDbNotFound);
}

TEST_F(PersistentSegments, TouchingTheLastSegmentMakesTheNextRollOutWrite)
{
    DbPersistentPtr p{};
    ASSERT_EQ(dbMalloc(0, 64, &p), 0);
    ASSERT_EQ(file_->commit(), 0);
    for (int32_t i = 0; i < dbSegmentTable().count; ++i) {
        ASSERT_EQ(dbSegmentTable().entries[i].dirty, 0);
    }
    ASSERT_EQ(mDbTouchLastSegment(), 0);
    EXPECT_EQ(dbSegmentTable().entries[dbSegmentTable().count - 1].dirty, 1);
}

TEST_F(PersistentSegments, TextKeysCompareWithinTheirLength)
{
    DbIndexDescriptor* names = dbClassIndex(33, "name");  // four-byte text keys
    // Keys fill their four bytes without needing a terminator; a zero byte ends the text earlier,
    // and what follows it does not count. So "abc" sorts before "abcd", and b, 0, x, y equals b,
    // 0, q, q.
    const char keys[][4] = {{'a', 'b', 'c', 'd'}, {'a', 'b', 'c', '\0'}, {'a', 'b', 'c', 'e'}, {'b', '\0', 'x', 'y'}};
    for (const auto& key : keys) {
        ASSERT_EQ(dbIndexInsert(names, key, nullptr), 0);
    }
    const char again[4] = {'b', '\0', 'q', 'q'};  // same text as "b"
    EXPECT_EQ(dbIndexInsert(names, again, nullptr), kDbDuplicateKey);
    char first[4];
    ASSERT_EQ(dbIndexFirst(names, first, nullptr), 0);
    EXPECT_EQ(std::memcmp(first, keys[1], 4), 0);
}

TEST(PersistentSegmentsDeathTest, RootPageThatCannotBeAllocatedEndsTheProcess)
{
    StoreFile file;  // made here, so that its directory goes with the parent
    DbPersistentPtr p{};
    ASSERT_EQ(dbMalloc(0, 64, &p), 0);
    // The block runs in a child process, so the injected fault and the exit do not reach the
    // parent.
    EXPECT_EXIT(
        {
            KdbFaultInjector::failNext(KdfIoError, "allocPage");
            DbRollOutRootInfo();
        },
        testing::ExitedWithCode(1), "An error occurred during allocation of rootInfo");
}

} // namespace

namespace {

TEST(PersistentSegmentsDeathTest, EndingAtRollOutLosesNothingCommitted)
{
    StoreFile file;
    DbIndexDescriptor* d = dbClassIndex(6, "id");
    for (int32_t k = 1; k <= 1000; ++k) {
        ASSERT_EQ(dbIndexInsert(d, &k, nullptr), 0);
    }
    ASSERT_EQ(file.commit(), 0);
    // Closed so that the child can open the file by itself and the parent can reopen it
    // afterwards.
    file.close();
    EXPECT_EXIT(
        {
            if (file.reopen() != 0) {
                // 3 and 4 are the test's own codes, for a failed open and for a roll-out that
                // returns; either one fails the expected exit code 1.
                std::exit(3);
            }
            DbIndexDescriptor* live = dbClassIndex(6, "id");
            for (int32_t k = 1001; k <= 2000; ++k) {
                dbIndexInsert(live, &k, nullptr);
            }
            DbPersistentPtr p{};
            dbMalloc(0, 131072, &p);  // one more segment: the root page must grow
            KdbFaultInjector::failNext(KdfIoError, "allocPage");
            DbRollOutRootInfo();
            std::exit(4);
        },
        testing::ExitedWithCode(1), "The database data security is in doubt.");
    ASSERT_EQ(file.reopen(), 0);
    d = dbClassIndex(6, "id");
    const IndexShape s = checkIndex(*d);
    ASSERT_EQ(s.error, "");
    EXPECT_EQ(s.keys.size(), 1000u);
    int32_t k = 0;
    ASSERT_EQ(dbIndexLast(d, &k, nullptr), 0);
    EXPECT_EQ(k, 1000);
}

} // namespace
