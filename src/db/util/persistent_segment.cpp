/*
 * Keeps a table of segments, each backed by one page of the database's cache file, and turns
 * segment and offset pairs into memory addresses. Pages are mapped and locked on first use, and
 * write access marks the segment dirty. Roll-out writes the dirty segments, a root page holding
 * the table, store block and class block, and one PersistentMemory row per written segment;
 * roll-in reads the root page back and leaves the segments to be mapped on demand. All functions
 * share g_store, whose database must be set and open before any page is touched. A checkpoint runs
 * in the order roll-out, release, commit, advance mark.
 */
#include "db/util/persistent_segment.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "db/geometry/cad_model_index.h"
#include "db/util/int_list.h"
#include "db/util/record_heap.h"
#include "db/util/store_status.h"
#include "db/util/table_class.h"
#include "platform/kdb/database.h"
#include "platform/schema/tables.h"
#include "sgm/db/cad_geometry_update.h"
#include "utilities/hash/handle_registry.h"
#include "utilities/memory/tracked_alloc.h"
#include "utilities/sys/terminate.h"

namespace {

constexpr int32_t kMemApplication = 7;
constexpr int32_t kTableGrowth = 512;
constexpr int32_t kPageKind = 108;
constexpr int32_t kPageOwner = 999;
constexpr int32_t kRootRow = -1;
// Source codes of the CAD models whose geometry is refreshed at roll-in.
constexpr int32_t kCadCodeAlways = 101254;
constexpr int32_t kCadCodeWhenPresent = 101867;
constexpr int32_t kCadNameLength = 512;

struct Store {
    DbSegmentTable table;
    Database* db = nullptr;
} g_store;

// Byte offsets of the root information.
constexpr size_t kSegmentsOffset = 8;
// The root page holds the segment count and the mark in 4 bytes each, then n segments, the store
// block and the class block. Every offset after the segments therefore depends on n, and reader
// and writer must use the same count.
size_t storeBlockOffset(int32_t n)
{
    return kSegmentsOffset + static_cast<size_t>(n) * sizeof(DbSegment);
}
size_t classBlockOffset(int32_t n)
{
    return storeBlockOffset(n) + sizeof(DbStoreBlock);
}
// The class block is copied to and from the file as raw bytes, so a change in its size would shift
// the stored layout; this stops the build when that happens.
static_assert(sizeof(DbTableClass) * kDbClassCount == 153768);

int32_t roundUp512(int32_t n)
{
    // Rounds up to a multiple of 512: 1 and 512 give 512, 513 gives 1024.
    return (n + kTableGrowth - 1) / kTableGrowth * kTableGrowth;
}

// Damage keeps a status of its own, so that callers can tell it from the other engine failures,
// which go through cacheResult.
int32_t engineStatus(KdfResult r)
{
    return r == KdfDamaged ? kDbDamaged : cacheResult(dbStoreCache(), r).value();
}

// ---- PersistentMemory rows (engine calls may throw; nothing escapes here) ----

using MemoryRow = KdbRef<PersistentMemory>;

bool rowAccess()
{
    return g_store.db != nullptr && g_store.db->isOpen() && PersistentMemory::entity != nullptr;
}

// 0, or the engine result of a failed lookup.
int32_t findRow(int32_t id, MemoryRow& row)
{
    try {
        return PersistentMemory::lookup(row, id, g_store.db).value();
    } catch (const KdbException& e) {
        // An exception with the value 0 would look like a row that was found, so it becomes
        // EngineError.
        return e.result().value() != 0 ? e.result().value() : KdbResult::EngineError;
    }
}

// Updates the row of this id, or inserts it first when the lookup gives anything but 0. Engine
// exceptions end here as false, which DbRollOutRootInfo treats as fatal for the root row.
bool writeRow(int32_t id, int32_t blobLength, int32_t page)
{
    if (!rowAccess()) {
        return false;
    }
    try {
        MemoryRow row;
        if (findRow(id, row) != 0 && PersistentMemory::insert(row, id, g_store.db) != KdbResult::Success) {
            return false;
        }
        return row.set_blobLength(blobLength) == KdbResult::Success && row.set_cachePage(page) == KdbResult::Success;
    } catch (const KdbException&) {
        return false;
    }
}

// The rows of segments that have none yet, gathered and inserted together
// (one statement per many rows, where one row took an insert and two
// updates), in the order they came, as writeRow would have made them.
class NewRows {
public:
    // false when the row could not be looked up or written; a new one may wait here.
    bool write(int32_t id, int32_t blobLength, int32_t page)
    {
        if (!rowAccess()) {
            return false;
        }
        try {
            MemoryRow row;
            // A row that exists is updated at once; only new rows wait. Until flush runs, a
            // waiting row cannot be found by findRow, so the same id must not be written twice in
            // between.
            if (findRow(id, row) == 0) {
                return row.set_blobLength(blobLength) == KdbResult::Success &&
                       row.set_cachePage(page) == KdbResult::Success;
            }
        } catch (const KdbException&) {
            return false;
        }
        pending_.insert(pending_.end(), {id, blobLength, page});
        // Three integers are kept per row, so the batch goes out when 4096 rows, or 12288
        // integers, are waiting.
        return pending_.size() < 3 * kBatch || flush();
    }

    // The waiting rows go in; false when they did not.
    bool flush()
    {
        if (pending_.empty()) {
            return true;
        }
        const int32_t rows = static_cast<int32_t>(pending_.size() / 3);
        try {
            KdbRowCells cells(*PersistentMemory::entity, {PersistentMemory::a_id, PersistentMemory::a_blobLength,
                                                          PersistentMemory::a_cachePage});
            for (const int32_t v : pending_) {
                cells.addInt(v);
            }
            // The values are in cells by now. Clearing before the insert means that a failed batch
            // is not sent again by a later flush.
            pending_.clear();
            int32_t done = 0;
            // Success from the engine is not enough: the number of rows it reports must also match
            // the number handed over.
            return g_store.db->insertRows(cells, nullptr, &done) == KdbResult::Success && done == rows;
        } catch (const KdbException&) {
            return false;
        }
    }

private:
    static constexpr size_t kBatch = 4096;
    std::vector<int32_t> pending_;  // id, blob length, page of each row
};

// A row that is missing or cannot be removed is passed over silently; the caller gets no status.
void removeRow(int32_t id)
{
    if (!rowAccess()) {
        return;
    }
    try {
        MemoryRow row;
        if (findRow(id, row) == 0) {
            row.remove();
        }
    } catch (const KdbException&) {
    }
}

// Ends the process: a segment page without a matching row would leave the store inconsistent, so
// the roll-out does not go on to a commit.
[[noreturn]] void rowFailure()
{
    std::fprintf(stderr, "Error during update of PersistentMemory table.\n");
    std::fprintf(stderr, "The database integrity is in doubt!\n");
    utlterminate(1);
}

// Root row: its page and size; 13000212 when missing or unreadable.
int32_t readRootRow(int32_t* page, int32_t* size)
{
    if (!rowAccess()) {
        return kDbRootRowMissing;
    }
    try {
        MemoryRow row;
        if (findRow(kRootRow, row) != 0) {
            return kDbRootRowMissing;
        }
        int64_t p = 0;
        int64_t s = 0;
        if (row.getInt(*PersistentMemory::a_cachePage, &p) != KdbResult::Success ||
            row.getInt(*PersistentMemory::a_blobLength, &s) != KdbResult::Success) {
            return kDbRootRowMissing;
        }
        *page = static_cast<int32_t>(p);
        *size = static_cast<int32_t>(s);
        return 0;
    } catch (const KdbException&) {
        return kDbRootRowMissing;
    }
}

bool tableHasRows()
{
    if (!rowAccess()) {
        return false;
    }
    try {
        int32_t count = 0;
        return g_store.db->getCount(*PersistentMemory::entity, &count) == KdbResult::Success && count > 0;
    } catch (const KdbException&) {
        return false;
    }
}

// Covers every index slot of each class, used or not, and the two indexes of the store block. It
// has to run after those blocks were overwritten as raw bytes, since that replaces the descriptors
// as a whole.
void setAllCompares()
{
    for (int32_t c = 0; c < kDbClassCount; ++c) {
        DbTableClass& cls = dbTableClasses()[c];
        for (int32_t i = 0; i < kDbMaxClassIndexes; ++i) {
            dbIndexSetCompare(&cls.indexes[i]);
        }
    }
    dbIndexSetCompare(&dbStoreBlock()->entitySize);
    dbIndexSetCompare(&dbStoreBlock()->entityAddress);
}

// Loads the root information page into the live state. With migrate, the
// class block is brought up to this build's template (roll-in).
int32_t loadRootInfo(bool migrate)
{
    CacheFile* cache = dbStoreCache();
    if (cache == nullptr) {
        return kDbNoMemory;
    }
    int32_t page = 0;
    int32_t size = 0;
    if (const int32_t st = readRootRow(&page, &size); st != 0) {
        return st;
    }
    void* address = nullptr;
    if (cache->addrForRead(page, &address, 0) != KdfSuccess || address == nullptr) {
        return kDbNoMemory;
    }
    int32_t current = 0;
    if (cache->getPageCurrentSize(page, &current) != KdfSuccess) {
        return kDbNoMemory;
    }
    const auto* bytes = static_cast<const uint8_t*>(address);
    int32_t n = 0;
    int32_t mark = 0;
    std::memcpy(&n, bytes, 4);
    std::memcpy(&mark, bytes + 4, 4);
    // A page that does not hold what its count says is unreadable.
    if (n < 1 || n > (INT32_MAX / 32) - 4861 || size != dbRootInfoSize(n) || current < size) {
        return kDbNoMemory;
    }
    DbSegmentTable& t = g_store.table;
    const int32_t capacity = roundUp512(n);
    // The table is allocated anew only when the rounded capacity differs: 600 segments need 1024
    // entries, and a table that already has 1024 is reused.
    if (t.entries == nullptr || t.capacity != capacity) {
        void* grown = MemReAlloc(kMemApplication, t.entries, static_cast<uint64_t>(capacity) * sizeof(DbSegment),
                                 __FILE__, __LINE__);
        if (grown == nullptr) {
            return kDbNoMemory;
        }
        t.entries = static_cast<DbSegment*>(grown);
        t.capacity = capacity;
    }
    std::memset(t.entries, 0, static_cast<size_t>(capacity) * sizeof(DbSegment));
    std::memcpy(t.entries, bytes + kSegmentsOffset, static_cast<size_t>(n) * sizeof(DbSegment));
    for (int32_t i = 0; i < n; ++i) {
        DbSegment& s = t.entries[i];
        // The saved address belongs to the process that wrote the page, so only whether it was
        // null is of use. State 1 tells mapSegment to load the page the segment already has; state
        // 0 makes it allocate one.
        s.state = (s.address != nullptr || s.used != 0) ? 1 : 0;
        s.address = nullptr;
        s.dirty = 0;
    }
    t.count = n;
    t.mark = mark;
    t.committed = n;
    t.rootPage = page;

    DbStoreBlock* store = dbStoreBlock();
    std::memcpy(store, bytes + storeBlockOffset(n), sizeof(DbStoreBlock));
    // Cursor positions describe operations of the earlier run, so the loaded indexes start without
    // any.
    for (DbIndexDescriptor* d : {&store->entitySize, &store->entityAddress}) {
        d->cursorNode = -1;
        d->lastInsertNode = -1;
    }
    // The classes are checked and migrated in this copy, so the live class block is overwritten
    // only after every class has passed.
    std::vector<DbTableClass> saved(kDbClassCount);
    std::memcpy(saved.data(), bytes + classBlockOffset(n), sizeof(DbTableClass) * kDbClassCount);
    const DbTableClass* model = dbTableClassTemplate();
    for (int32_t c = 0; c < kDbClassCount; ++c) {
        DbTableClass& cls = saved[c];
        // With migrate the template's index count is the goal, otherwise the saved one. If 2
        // indexes were saved and the template has 3, the third is taken from the template with no
        // root and the count becomes 3; a saved count above the template's is kept.
        const int32_t wanted = migrate ? model[c].indexCount : cls.indexCount;
        if (cls.indexCount < 0 || cls.indexCount > kDbMaxClassIndexes) {
            return kDbNoMemory;
        }
        for (int32_t i = 0; i < std::max(wanted, cls.indexCount); ++i) {
            cls.indexes[i].cursorNode = -1;
            cls.indexes[i].lastInsertNode = -1;
        }
        if (migrate && cls.indexCount < wanted) {
            // Indexes added by a newer build start empty.
            for (int32_t i = cls.indexCount; i < wanted; ++i) {
                // The whole descriptor comes from the template, and the fields that tie an index
                // to nodes are then cleared, so no node id of the template is taken for one in
                // this file.
                cls.indexes[i] = model[c].indexes[i];
                cls.indexes[i].root = -1;
                cls.indexes[i].rightmostLeaf = -1;
                cls.indexes[i].consecutiveInserts = 0;
            }
            cls.indexCount = wanted;
        }
    }
    std::memcpy(dbTableClasses(), saved.data(), sizeof(DbTableClass) * kDbClassCount);
    dbMallocDropTail();
    *dbIndexLastPosition(&store->entitySize) = DbIndexPosition{-1, 0};
    setAllCompares();
    return 0;
}

} // namespace

DbSegmentTable& dbSegmentTable()
{
    return g_store.table;
}

void dbStoreSetDatabase(Database* db)
{
    g_store.db = db;
}

Database* dbStoreDatabase()
{
    return g_store.db;
}

// Null when no database is set or it is not open. The callers use this as their test for a usable
// store.
CacheFile* dbStoreCache()
{
    return g_store.db != nullptr && g_store.db->isOpen() ? g_store.db->getCacheFile() : nullptr;
}

namespace {

// Prints where the span lies and returns kDbDamaged, so that a caller can report and leave in one
// statement. The segment must be a valid table index.
[[nodiscard]] int32_t damagedSpan(int32_t segment, int32_t offset, int64_t length)
{
    const DbSegment& s = g_store.table.entries[segment];
    std::fprintf(stderr,
                 "The database is damaged: %lld bytes at offset %d of segment %d run past its page %d of %d bytes.\n",
                 static_cast<long long>(length), offset, segment, s.page, s.capacity);
    return kDbDamaged;
}

// The segment's page mapped into s.address: loaded, locked, and at least as
// large as the segment says, else the database is damaged.
int32_t mapSegment(int32_t segment)
{
    DbSegment& s = g_store.table.entries[segment];
    CacheFile* cache = dbStoreCache();
    if (cache == nullptr) {
        return kDbBadSegment;
    }
    // Called for a segment without an address. State 0 then means that it has no stored page to
    // load, so a page of its capacity is allocated; a capacity of 0 marks an empty entry and is
    // refused.
    if (s.state == 0) {
        if (s.capacity <= 0) {
            return kDbBadSegment;
        }
        int32_t page = 0;
        if (const KdfResult r = cache->allocPage(&page, s.capacity, kPageKind, kPageOwner, 0); r != KdfSuccess) {
            return engineStatus(r);
        }
        s.page = page;
    } else if (s.page == 0) {
        return kDbBadSegment;
    }
    void* mapped = nullptr;
    if (const KdfResult r = cache->addrForRead(s.page, &mapped, 0); r != KdfSuccess) {
        return engineStatus(r);
    }
    // A page that holds less than its segment says is damaged: no address
    // past its end is ever handed out.
    int32_t loaded = 0;
    if (const KdfResult r = cache->getPageCapacity(s.page, &loaded); r != KdfSuccess) {
        return engineStatus(r);
    }
    // The page may be larger than the segment but not smaller, and the used length must lie
    // between 0 and the capacity. Later span checks compare with s.capacity alone, so they depend
    // on this test.
    if (loaded < s.capacity || s.used < 0 || s.used > s.capacity) {
        std::fprintf(stderr, "The database is damaged: page %d of segment %d holds %d bytes, the segment %d.\n",
                     s.page, segment, loaded, s.capacity);
        return kDbDamaged;
    }
    // s.address is kept across calls, so the page must stay where it is in memory until
    // dbStoreReleasePages unlocks it and clears the address. The address is stored only once the
    // lock is held.
    if (const KdfResult r = cache->lockPageInMemory(s.page); r != KdfSuccess) {
        return engineStatus(r);
    }
    s.state = 0;
    s.address = static_cast<uint8_t*>(mapped);
    return 0;
}

// A record pointer of heap 0 names the byte after its header; the span is
// the block the header gives, and both must lie inside the page. Offset 0
// names a whole segment (an index node).
[[gnu::noinline]] int32_t pointerSpanChecked(DbPersistentPtr pointer, int32_t wanted, int32_t write, void** address);

inline int32_t pointerSpan(DbPersistentPtr pointer, int32_t wanted, int32_t write, void** address)
{
    // The common case in one pass: a mapped segment whose record, header
    // and block, lies inside it. Anything else takes the checks, out of
    // line so that this stays a leaf call.
    const DbSegmentTable& t = g_store.table;
    // Offsets below 8 leave no room for the 8-byte header in front of a record, so they go to the
    // checked path, as do process-memory handles in segment -1.
    if (pointer.segment >= 0 && pointer.segment < t.count && pointer.offset >= 8) {
        DbSegment& s = t.entries[pointer.segment];
        if (s.address != nullptr && pointer.offset < s.capacity) {
            int32_t length = 0;
            std::memcpy(&length, s.address + pointer.offset - 8, 4);
            // The sum is taken in 64 bits because the stored length may be any 32-bit value. For
            // offset 16, the header starts at byte 8; with a length of 40 the record ends at 56,
            // which must not exceed the capacity.
            if (length >= wanted && length >= 0 && int64_t{pointer.offset} + length <= s.capacity) {
                *address = s.address + pointer.offset;
                if (write == 1) {
                    s.dirty = 1;
                }
                return 0;
            }
        }
    }
    return pointerSpanChecked(pointer, wanted, write, address);
}

int32_t pointerSpanChecked(DbPersistentPtr pointer, int32_t wanted, int32_t write, void** address)
{
    // In segment -1 the offset is a handle and has no header to read. Offset 0 asks for the start
    // of a segment, where at least one byte must exist.
    if (pointer.segment == -1 || pointer.offset == 0) {
        const int32_t length = pointer.segment == -1 ? 0 : std::max(wanted, 1);
        return dbAddressSpan(pointer.segment, pointer.offset, length, write, address);
    }
    void* header = nullptr;
    // Reading the header maps the segment if needed and does not mark it dirty. An offset from 1
    // to 7 gives a negative header offset, which dbAddressSpan refuses.
    if (const int32_t st = dbAddressSpan(pointer.segment, pointer.offset - 8, 8, 0, &header); st != 0) {
        return st;
    }
    int32_t length = 0;
    std::memcpy(&length, header, 4);
    // The length in the header must cover what the caller wants; the larger of the two goes into
    // the message.
    if (length < 0 || length < wanted) {
        return damagedSpan(pointer.segment, pointer.offset, std::max(length, wanted));
    }
    return dbAddressSpan(pointer.segment, pointer.offset, length, write, address);
}

} // namespace

// The checked way from segment and offset to an address, on which the other address functions
// rest. It maps the segment on first use and marks it dirty only when write is 1. The address of a
// segment stays usable until its page is released, so callers should not keep it across a
// checkpoint.
int32_t dbAddressSpan(int32_t segment, int32_t offset, int32_t length, int32_t write, void** address)
{
    DbSegmentTable& t = g_store.table;
    if (segment < -1 || segment >= t.count) {
        return kDbBadSegment;
    }
    // The offset is looked up as a handle here; length and write play no part, because process
    // memory has neither a page nor a dirty flag.
    if (segment == -1) {
        // Process memory; an unknown handle names nothing.
        void* p = utlhandleget(offset);
        if (p == nullptr) {
            return kDbBadSegment;
        }
        *address = p;
        return 0;
    }
    DbSegment& s = t.entries[segment];
    if (s.address == nullptr) {
        if (const int32_t st = mapSegment(segment); st != 0) {
            return st;
        }
    }
    // A start outside the segment is a bad reference, while a start inside it whose span runs past
    // the end is damage. With capacity 100 and offset 90, a length of 10 still fits and 11 is
    // damage.
    if (offset < 0 || offset >= s.capacity) {
        return kDbBadSegment;
    }
    if (length < 0 || static_cast<int64_t>(offset) + length > s.capacity) {
        return damagedSpan(segment, offset, length);
    }
    *address = s.address + offset;
    if (write == 1) {
        s.dirty = 1;
    }
    return 0;
}

int32_t dbAddressFor(int32_t segment, int32_t offset, int32_t write, void** address)
{
    return dbAddressSpan(segment, offset, 1, write, address);
}

int32_t dbAddressForRead(DbPersistentPtr pointer, void** address)
{
    return pointerSpan(pointer, 0, 0, address);
}

int32_t dbAddressForWrite(DbPersistentPtr pointer, void** address)
{
    return pointerSpan(pointer, 0, 1, address);
}

// The block length in the record's header must be at least length. dbAddressForRead and
// dbAddressForWrite pass 0 instead and accept a block of any size that lies inside the page.
int32_t dbRecordAddress(DbPersistentPtr pointer, int32_t length, int32_t write, void** address)
{
    return pointerSpan(pointer, length, write, address);
}

int32_t dbSegmentAddressForRead(int32_t segment, void** address)
{
    // For a segment above 0 the span is its whole capacity. Other numbers get a length of 1, and
    // dbAddressSpan decides whether they name anything.
    const int32_t length = segment > 0 && segment < g_store.table.count ? g_store.table.entries[segment].capacity : 1;
    return dbAddressSpan(segment, 0, length, 0, address);
}

int32_t dbSegmentAddressForWrite(int32_t segment, void** address)
{
    const int32_t length = segment > 0 && segment < g_store.table.count ? g_store.table.entries[segment].capacity : 1;
    return dbAddressSpan(segment, 0, length, 1, address);
}

// Adds an empty entry at the end of the table; it has no page until dbSegmentNewPage gives it one.
// Growing may move the table, so a DbSegment reference or pointer taken earlier must be fetched
// again after this call.
int32_t dbSegmentAppend(int32_t* segment)
{
    DbSegmentTable& t = g_store.table;
    if (t.count == t.capacity) {
        const int32_t capacity = t.capacity + kTableGrowth;
        void* grown = MemReAlloc(kMemApplication, t.entries, static_cast<uint64_t>(capacity) * sizeof(DbSegment),
                                 __FILE__, __LINE__);
        if (grown == nullptr) {
            return kDbNoMemory;
        }
        t.entries = static_cast<DbSegment*>(grown);
        // Entries past the old capacity are cleared here: growing from 512 to 1024 clears entries
        // 512 to 1023.
        std::memset(t.entries + t.capacity, 0, static_cast<size_t>(kTableGrowth) * sizeof(DbSegment));
        t.capacity = capacity;
    }
    t.entries[t.count] = DbSegment{};
    *segment = t.count++;
    return 0;
}

// Gives an existing table entry a new page, mapped, locked and marked dirty. The used length is
// left as it was.
int32_t dbSegmentNewPage(int32_t segment, int32_t capacity)
{
    CacheFile* cache = dbStoreCache();
    if (cache == nullptr) {
        return kDbBadSegment;
    }
    int32_t page = 0;
    if (const KdfResult r = cache->allocPage(&page, capacity, kPageKind, kPageOwner, 0); r != KdfSuccess) {
        return engineStatus(r);
    }
    void* address = nullptr;
    KdfResult r = cache->addrForWrite(page, &address);
    if (r == KdfSuccess) {
        r = cache->lockPageInMemory(page);
    }
    if (r != KdfSuccess) {
        // The entry has not been changed yet, so dropping the page is all that is needed to undo
        // the allocation.
        cache->deletePage(page);
        return engineStatus(r);
    }
    DbSegment& s = g_store.table.entries[segment];
    s.address = static_cast<uint8_t*>(address);
    s.capacity = capacity;
    s.state = 0;
    s.dirty = 1;
    // Records the mark in force when the page was made. dbStoreAdvanceMark raises the mark after
    // each checkpoint, so pages made later carry a larger one.
    s.link = g_store.table.mark;
    s.page = page;
    return 0;
}

// Marks the highest segment that holds data dirty by asking for write access. DbRollOutRootInfo
// returns early when nothing is dirty, so this makes the next roll-out write the root page. A
// store without data gives 0.
int32_t mDbTouchLastSegment()
{
    const DbSegmentTable& t = g_store.table;
    for (int32_t i = t.count - 1; i >= 0; --i) {
        if (t.entries[i].capacity > 0 && t.entries[i].used > 0) {
            void* address = nullptr;
            return dbSegmentAddressForWrite(i, &address);
        }
    }
    return 0;
}

int32_t DbRollOutRootInfo()
{
    dbMallocFlushTail();
    CacheFile* cache = dbStoreCache();
    DbSegmentTable& t = g_store.table;
    if (cache == nullptr || t.entries == nullptr) {
        return 0;
    }
    bool anyDirty = false;
    for (int32_t i = 0; i < t.count; ++i) {
        DbSegment& s = t.entries[i];
        if (s.dirty != 1) {
            continue;
        }
        anyDirty = true;
        if (s.page != 0) {
            void* address = nullptr;
            if (cache->addrForWrite(s.page, &address) != KdfSuccess) {
                std::fprintf(stderr, "Unable to mark page %d dirty during roll out.\n", i);
            }
        }
    }
    // Without a dirty segment the root page and its row stay as they are on file.
    if (!anyDirty) {
        return 0;
    }
    const int32_t size = dbRootInfoSize(t.count);
    int32_t current = -1;
    if (t.rootPage == -1 || cache->getPageCurrentSize(t.rootPage, &current) != KdfSuccess) {
        // -1 stands both for having no root page and for one whose size cannot be read; in either
        // case the test below leads to a new page.
        current = -1;
    }
    // The old root page is reused as long as its current size is enough. It is replaced when the
    // table has outgrown it, and the new page number reaches the file through the root row.
    if (current < size) {
        if (t.rootPage != -1 && current != -1 && cache->deletePage(t.rootPage) != KdfSuccess) {
            std::fprintf(stderr, "KDM_ROLLOUT - An error occurred in delete of rootInfo!!\n");
        }
        int32_t page = 0;
        if (cache->allocPage(&page, size, kPageKind, kPageOwner, 1) != KdfSuccess) {
            std::fprintf(stderr, "An error occurred during allocation of rootInfo\n");
            std::fprintf(stderr, "The database data security is in doubt.\n");
            utlterminate(1);
        }
        t.rootPage = page;
    }
    void* address = nullptr;
    if (cache->addrForWrite(t.rootPage, &address) != KdfSuccess || address == nullptr) {
        std::fprintf(stderr, "Unable to dereference root info page during roll out.\n");
        utlterminate(1);
    }
    auto* bytes = static_cast<uint8_t*>(address);
    std::memcpy(bytes, &t.count, 4);
    std::memcpy(bytes + 4, &t.mark, 4);
    // The entries are copied with their run-time fields, such as the address and the dirty flag;
    // loadRootInfo resets those when it reads them.
    std::memcpy(bytes + kSegmentsOffset, t.entries, static_cast<size_t>(t.count) * sizeof(DbSegment));
    std::memcpy(bytes + storeBlockOffset(t.count), dbStoreBlock(), sizeof(DbStoreBlock));
    std::memcpy(bytes + classBlockOffset(t.count), dbTableClasses(), sizeof(DbTableClass) * kDbClassCount);
    if (cache->setPageCurrentSize(t.rootPage, size) != KdfSuccess) {
        std::fprintf(stderr, "Unable to dereference root info page during roll out.\n");
        utlterminate(1);
    }
    // The root row has id -1, which no segment number can equal. It stores the size as well as the
    // page, and loadRootInfo compares that size with the one computed from the count.
    if (!writeRow(kRootRow, size, t.rootPage)) {
        rowFailure();
    }
    NewRows rows;
    for (int32_t j = 0; j < t.count; ++j) {
        DbSegment& s = t.entries[j];
        if (s.dirty != 1 || s.page == 0) {
            continue;
        }
        // A dirty segment with an address is live: its used length becomes the page's current size
        // and goes into its row. A dirty one without an address has been given up, so its page and
        // row are removed. The roll-out must therefore come before the addresses are released.
        if (s.address != nullptr) {
            cache->setPageCurrentSize(s.page, s.used);
            if (!rows.write(j, s.used, s.page)) {
                rowFailure();
            }
        } else {
            if (cache->deletePage(s.page) != KdfSuccess) {
                std::fprintf(stderr, "Unable to delete page %d during roll out.\n", j);
            }
            s.used = 0;
            s.capacity = 0;
            s.page = 0;
            // The rows before it first: a removed row's number may be the next one's.
            if (!rows.flush()) {
                rowFailure();
            }
            removeRow(j);
        }
        s.dirty = 0;
    }
    // Writes the last, partly filled batch; without this, fewer than 4096 new rows would never
    // reach the table.
    if (!rows.flush()) {
        rowFailure();
    }
    return 0;
}

namespace {

// The engine commit of the store's database: 0, or the session's status of
// a failed commit.
int32_t commitStore()
{
    KdbResult r = KdbResult::EngineError;
    try {
        r = g_store.db->commit();
    } catch (const KdbException& e) {
        // As in findRow, a result of 0 inside an exception must not be read as a successful
        // commit.
        r = e.result().value() != 0 ? e.result() : KdbResult(KdbResult::EngineError);
    }
    if (r == KdbResult::Success) {
        return 0;
    }
    return r.SQLCode() < 0 ? kDbCommitFailedNegative : kDbCommitFailed;
}

// The record store of the file into the live state; for a read, nothing is
// committed or written (a file without a store reads as an empty one).
int32_t rollIn(bool forReading)
{
    dbMallocDropTail();
    // Any row in the table means that a store exists, which is loaded and brought up to the
    // template. Otherwise an empty store is set up in memory and, unless only reading, written out
    // by a checkpoint.
    if (tableHasRows()) {
        if (const int32_t st = loadRootInfo(true); st != 0) {
            return st;
        }
        if (!forReading) {
            // An open whose commit fails holds no transaction to write in.
            if (const int32_t st = commitStore(); st != 0) {
                return st;
            }
        }
    } else {
        if (const int32_t st = dbMemoryDbInit(); st != 0) {
            return st;
        }
        if (!forReading) {
            if (const int32_t st = dbStoreCheckpoint(); st != 0) {
                return st;
            }
        }
    }
    setAllCompares();
    // The update state and the changed lists describe the store that was live before, so they are
    // cleared once the new one is in place.
    SgmDbCadUpdateState() = 0;
    DbChangedListsReset();
    return 0;
}

} // namespace

int32_t dbRollInRootInfoToRead()
{
    return rollIn(true);
}

int32_t DbRollInRootInfo()
{
    if (const int32_t st = rollIn(false); st != 0) {
        return st;
    }
    // The store has to be rolled in before the geometry is refreshed. The second code is refreshed
    // only when a model name is found for it, and each step runs only if the one before returned
    // 0.
    int32_t r = SgmDbCadUpdateGeometryDefs(kCadCodeAlways);
    if (r == 0) {
        char name[kCadNameLength] = {};
        if (mDbGetModelNameByCode(kCadCodeWhenPresent, name, kCadNameLength) == 0) {
            r = SgmDbCadUpdateGeometryDefs(kCadCodeWhenPresent);
        }
    }
    if (r == 0) {
        r = mDbTouchLastSegment();
    }
    return r;
}

int32_t dbMemoryDbInit()
{
    DbSegmentTable& t = g_store.table;
    // The table's capacity is a multiple of 512 from the first allocation on.
    void* block = MemAlloc(kMemApplication, static_cast<uint64_t>(kTableGrowth) * sizeof(DbSegment), __FILE__,
                           __LINE__);
    // The new table is allocated before the old one is freed, so running out of memory leaves the
    // old table in place.
    if (block == nullptr) {
        return kDbNoMemory;
    }
    if (t.entries != nullptr) {
        MemFree(kMemApplication, t.entries, __FILE__, __LINE__);
    }
    t.entries = static_cast<DbSegment*>(block);
    std::memset(t.entries, 0, static_cast<size_t>(kTableGrowth) * sizeof(DbSegment));
    t.capacity = kTableGrowth;
    t.count = 1;  // segment 0 stays empty, so (0, 0) never names a record
    dbStoreBlockInit();
    std::memcpy(dbTableClasses(), dbTableClassTemplate(), sizeof(DbTableClass) * kDbClassCount);
    dbMallocDropTail();
    setAllCompares();
    return 0;
}

// Loads the root page without migration, so each class keeps the index count that was saved with
// it.
int32_t dbRootInfoReadBack()
{
    return loadRootInfo(false);
}

// Unlocks the store's pages and forgets their addresses; each segment is mapped again on its next
// use. Addresses handed out earlier must not be used after this.
int32_t dbStoreReleasePages()
{
    CacheFile* cache = dbStoreCache();
    if (cache == nullptr) {
        return kDbBadSegment;
    }
    if (const KdfResult r = cache->unlockAllPagesInMemory(kPageKind, kPageOwner); r != KdfSuccess) {
        return engineStatus(r);
    }
    DbSegmentTable& t = g_store.table;
    for (int32_t i = 0; i < t.count; ++i) {
        t.entries[i].address = nullptr;
        // A segment with data gets state 1, so that mapSegment loads its page again. With state 0
        // it would allocate a new page and lose sight of the stored content.
        t.entries[i].state = t.entries[i].used > 0 ? 1 : 0;
    }
    return 0;
}

// Unlocks the pages but, unlike dbStoreReleasePages, leaves the addresses and states in the table.
// The pages of dirty segments are then requested for writing, so that the cache counts them as
// changed too.
int32_t dbStoreUnlockForUndo()
{
    CacheFile* cache = dbStoreCache();
    if (cache == nullptr) {
        return kDbBadSegment;
    }
    if (const KdfResult r = cache->unlockAllPagesInMemory(kPageKind, kPageOwner); r != KdfSuccess) {
        return engineStatus(r);
    }
    const DbSegmentTable& t = g_store.table;
    for (int32_t i = 0; i < t.count; ++i) {
        const DbSegment& s = t.entries[i];
        if (s.dirty != 0 && s.page != 0) {
            void* address = nullptr;
            if (cache->addrForWrite(s.page, &address) != KdfSuccess) {
                std::fprintf(stderr, "Unable to mark page %d dirty during undo.\n", i);
            }
        }
    }
    return 0;
}

void dbStorePackAhead()
{
    CacheFile* cache = dbStoreCache();
    const DbSegmentTable& t = g_store.table;
    if (cache == nullptr || t.entries == nullptr) {
        return;
    }
    try {
        std::vector<KdfPageAhead> pages;
        for (int32_t i = 0; i < t.count; ++i) {
            const DbSegment& s = t.entries[i];
            // Picks the segments that DbRollOutRootInfo would write: dirty, mapped and with a
            // page. Each is passed with its used length.
            if (s.dirty == 1 && s.address != nullptr && s.page != 0) {
                pages.push_back(KdfPageAhead{s.page, s.used});
            }
        }
        kdbCachePackAhead(*cache, pages);
    } catch (const std::bad_alloc&) {
    }
}

// Starts a new generation: with mark 3 this sets 4, and pages made from now on carry 4. The
// committed count tells the segments that existed at this point from those appended later.
void dbStoreAdvanceMark()
{
    ++g_store.table.mark;
    g_store.table.committed = g_store.table.count;
}

// Writes the store out and commits it. The roll-out has to see the addresses, because it deletes
// the page of a dirty segment that has none; releasing first would therefore remove live data. The
// mark advances only after the commit succeeded, so a failed one leaves the mark and the committed
// count unchanged.
int32_t dbStoreCheckpoint()
{
    if (dbStoreCache() == nullptr) {
        return kDbBadSegment;
    }
    DbRollOutRootInfo();
    if (const int32_t st = dbStoreReleasePages(); st != 0) {
        return st;
    }
    if (const int32_t st = commitStore(); st != 0) {
        return st;
    }
    dbStoreAdvanceMark();
    return 0;
}

// Drops the in-memory table without writing anything, so changes that were not rolled out are
// lost. The database pointer stays as it is; dbStoreSetDatabase changes it.
void DbStoreClose()
{
    DbSegmentTable& t = g_store.table;
    if (t.entries != nullptr) {
        MemFree(kMemApplication, t.entries, __FILE__, __LINE__);
    }
    t = DbSegmentTable{};
    dbMallocDropTail();
}
