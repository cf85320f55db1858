#pragma once
// Persistent segments of the record store and the root information that
// saves the segment table, the heap's free-space indexes and the table
// classes in one engine page.
#include <cstdint>

class CacheFile;
class Database;

// Names a record: segment and byte offset; segment -1 means the offset is a
// handle of process memory. (0, 0) is an unset pointer.
struct DbPersistentPtr {
    int32_t segment;
    int32_t offset;
};
static_assert(sizeof(DbPersistentPtr) == 8);

// One entry of the segment table, saved whole in the root information. The
// process-memory index nodes use the same layout so that the B-tree sees one
// node record: address, capacity, used bytes and dirty flag at the same places.
struct DbSegment {
    uint8_t* address;  // mapped address; null when not mapped
    int32_t capacity;  // page size in bytes
    int32_t used;      // high-water mark (records) or used bytes (nodes)
    int32_t state;     // while not mapped: 1 = page has content, 0 = no page yet
    int32_t dirty;     // 1 after write access; cleared at roll-out
    int32_t link;      // store mark at creation, or next free node segment
    int32_t page;      // engine cache page; 0 = none
};
static_assert(sizeof(DbSegment) == 32);

// The process-wide segment table; its capacity is always a multiple of 512.
struct DbSegmentTable {
    DbSegment* entries = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    int32_t committed = 0;   // count at the last commit or roll-in
    int32_t mark = 0;        // generation stamped into new records and segments
    int32_t rootPage = -1;   // root-information page; -1 when not known
};
DbSegmentTable& dbSegmentTable();

// The open database the store lives in (set by the session); null when none.
void dbStoreSetDatabase(Database* db);
Database* dbStoreDatabase();
CacheFile* dbStoreCache();

// Every address handed out lies inside the page actually loaded, with the
// bytes it names: a page or record that would run past it is damaged
// (kDbDamaged), never read or written beyond.
// length bytes at offset of the segment.
int32_t dbAddressSpan(int32_t segment, int32_t offset, int32_t length, int32_t write, void** address);
// One byte at offset (callers that check their own extent).
int32_t dbAddressFor(int32_t segment, int32_t offset, int32_t write, void** address);
// A record: its whole block, as its header gives it; offset 0 is a whole
// segment (an index node).
int32_t dbAddressForRead(DbPersistentPtr pointer, void** address);
int32_t dbAddressForWrite(DbPersistentPtr pointer, void** address);
// As above, and the record holds at least length bytes.
int32_t dbRecordAddress(DbPersistentPtr pointer, int32_t length, int32_t write, void** address);
int32_t dbSegmentAddressForRead(int32_t segment, void** address);
int32_t dbSegmentAddressForWrite(int32_t segment, void** address);

// Appends a zeroed entry, growing the table by 512 entries when full.
int32_t dbSegmentAppend(int32_t* segment);
// A new page of the given size, addressed for writing and locked, into the entry.
int32_t dbSegmentNewPage(int32_t segment, int32_t capacity);

int32_t mDbTouchLastSegment();
int32_t DbRollOutRootInfo();
int32_t DbRollInRootInfo();
// The roll-in of a read-only open: the store is read, nothing is written
// or committed, and no CAD model is brought up to date.
int32_t dbRollInRootInfoToRead();
int32_t dbMemoryDbInit();
// Re-reads the root information written by the last roll-out (undo).
int32_t dbRootInfoReadBack();
// Roll-out, page unlocking and engine commit, then a new mark.
int32_t dbStoreCheckpoint();
// Before an engine commit: unlocks the store's pages and forgets their
// addresses, so that each segment maps again on next use.
int32_t dbStoreReleasePages();
// Before an engine rollback: unlocks the pages and marks the pages of dirty
// segments for the engine (a failure is printed and the undo goes on).
int32_t dbStoreUnlockForUndo();
// Before a long run of work that leaves the store alone: the cache makes
// the rows of the dirty mapped segments' pages ahead, as the roll-out will
// size them.
void dbStorePackAhead();
// A new generation after a checkpoint or undo; the committed count catches up.
void dbStoreAdvanceMark();
// Frees the segment table and forgets the root page.
void DbStoreClose();

// Size of the root information for n segments.
constexpr int32_t dbRootInfoSize(int32_t n)
{
    return (n + 4861) * 32;
}
