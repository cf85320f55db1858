/*
 * Hands out and takes back record blocks and the whole segments that serve as index nodes. A
 * record request is met first from the front of the tail chunk, then from the smallest free block
 * that is large enough, then from a new segment. A free block has an entry in the size index and
 * one in the address index, and the two must change together; the tail is in neither until
 * dbMallocFlushTail gives it back. Freeing joins a block with free neighbours found by address.
 * Freed node segments form a list linked through the segment table.
 */
#include "db/util/record_heap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "db/util/store_status.h"
#include "platform/kdb/database.h"
#include "utilities/sys/terminate.h"

namespace {

constexpr int32_t kMinBlock = 32;

// A chunk taken out of both free-space indexes and carved from the front; segment -1 means there
// is none.
struct Tail {
    int32_t segment = -1;
    int32_t offset = 0;
    int32_t length = 0;
};

struct Heap {
    DbStoreBlock block{};
    Tail tail;
} g_heap;

// Keys of the two free-space indexes; sizes include the header.
struct SizeKey {
    int32_t size;
    int32_t segment;
    int32_t offset;
};
struct AddressKey {
    int32_t segment;
    int32_t offset;
    int32_t size;
};

// Looks the entry up afresh at each call: appending a segment can grow the table, so a reference
// must not be kept across an allocation.
DbSegment& segment(int32_t g)
{
    return dbSegmentTable().entries[g];
}

int32_t writeHeader(int32_t g, int32_t start, int32_t length)
{
    void* address = nullptr;
    if (const int32_t st = dbAddressSpan(g, start, length, 1, &address); st != 0) {
        return st;
    }
    const DbRecordHeader h{length - 8, dbSegmentTable().mark};
    std::memcpy(address, &h, sizeof h);
    return 0;
}

// The key of the entry just found in "entity_address", for a change in place.
int32_t addressKeyInPlace(const AddressKey& key, AddressKey** inPlace)
{
    DbIndexDescriptor* d = &g_heap.block.entityAddress;
    if (const int32_t st = dbIndexLookup(d, &key, nullptr); st != 0) {
        return st;
    }
    void* data = nullptr;
    if (const int32_t st = dbIndexCurrentData(d, &data); st != 0) {
        return st;
    }
    // No data bytes: the key ends where the data would begin.
    *inPlace = reinterpret_cast<AddressKey*>(static_cast<uint8_t*>(data) - sizeof(AddressKey));
    return 0;
}

// The index is not reordered, so the new key must still sort between the neighbours of the old
// one.
void setAddressKey(AddressKey* inPlace, const AddressKey& value)
{
    std::memcpy(inPlace, &value, sizeof value);
}

// Rounds the request up to 8 bytes and adds the header: 20 gives 32, 25 gives 40, and 0 gives the
// minimum of 32.
int32_t blockLength(int32_t size)
{
    return std::max(kMinBlock, (size + 7) / 8 * 8 + 8);
}

int32_t mallocRecord(int32_t size, DbPersistentPtr* pointer)
{
    // The upper bound keeps the rounding and the added header in blockLength from overflowing.
    if (size < 0 || size > INT32_MAX - 16) {
        return kDbNoMemory;
    }
    int32_t L = blockLength(size);
    DbStoreBlock& b = g_heap.block;
    Tail& tail = g_heap.tail;
    if (tail.segment >= 0) {
        int32_t rest = tail.length - L;
        if (rest >= 0) {
            // A rest below 32 bytes could not be a block of its own, so the record takes it: a
            // tail of 72 cut for 48 would leave 24, and all 72 are handed out.
            if (rest < kMinBlock) {
                L = tail.length;
                rest = 0;
            }
            const int32_t g = tail.segment;
            const int32_t start = tail.offset;
            if (const int32_t st = writeHeader(g, start, L); st != 0) {
                return st;
            }
            *pointer = DbPersistentPtr{g, start + 8};
            tail.offset = start + L;
            tail.length = rest;
            if (rest == 0) {
                tail.segment = -1;
            }
            segment(g).used = std::max(segment(g).used, start + L);
            return 0;
        }
        // A tail that is too small goes back to the indexes first, where it may join a free
        // neighbour and so satisfy this very request.
        if (const int32_t st = dbMallocFlushTail(); st != 0) {
            return st;
        }
    }

    // Best fit over the free blocks.
    const SizeKey probe{L, 0, 0};
    SizeKey found{};
    int32_t st = dbIndexSearch(&b.entitySize, kDbIndexFirstAtOrAbove, &probe, &found, nullptr);
    if (st == 0) {
        const int32_t g = found.segment;
        const int32_t o = found.offset;
        const int32_t S = found.size == 32767 ? 32768 : found.size;
        if (const int32_t s2 = dbIndexDelete(&b.entitySize, &found); s2 != 0) {
            return s2;
        }
        const int32_t rest = S - L;
        const AddressKey where{g, o, found.size};
        if (rest > kMinBlock && tail.segment >= 0) {
            const SizeKey left{rest, g, o + L};
            if (const int32_t s2 = dbIndexInsert(&b.entitySize, &left, nullptr); s2 != 0) {
                return s2;
            }
            AddressKey* inPlace = nullptr;
            if (const int32_t s2 = addressKeyInPlace(where, &inPlace); s2 != 0) {
                return s2;
            }
            setAddressKey(inPlace, AddressKey{g, o + L, rest});
        } else {
            if (const int32_t s2 = dbIndexDelete(&b.entityAddress, &where); s2 != 0) {
                return s2;
            }
            // A remainder of up to 32 bytes stays with the record; a larger one becomes the new
            // tail, out of both indexes. A block of 4096 cut for 48 leaves a tail of 4048.
            if (rest <= kMinBlock) {
                L = S;
            } else {
                tail = Tail{g, o + L, rest};
            }
        }
        segment(g).dirty = 1;
        segment(g).used = std::max(segment(g).used, o + L);
        *pointer = DbPersistentPtr{g, o + 8};
        return writeHeader(g, o, L);
    }
    if (st != kDbNotFound) {
        return st;
    }

    // A new segment.
    int32_t g = -1;
    if (st = dbSegmentAppend(&g); st != 0) {
        return st;
    }
    const int32_t capacity = std::max(kDbRecordSegmentSize, L);
    if (st = dbSegmentNewPage(g, capacity); st != 0) {
        // The entry just appended is the last one, so lowering the count removes it.
        --dbSegmentTable().count;
        return st;
    }
    segment(g).used = L;
    *pointer = DbPersistentPtr{g, 8};
    const int32_t rest = capacity - L;
    if (rest <= kMinBlock) {
        L = capacity;
        segment(g).used = capacity;
    } else {
        // Here the remainder goes into the indexes, not the tail. In an empty store a first record
        // of 40 bytes takes 48 and leaves 131024 indexed; a second of the same size finds that
        // block, and its remainder of 130976 becomes the tail for the third.
        const AddressKey a{g, L, rest};
        const SizeKey s{rest, g, L};
        if (st = dbIndexInsert(&b.entityAddress, &a, nullptr); st != 0) {
            return st;
        }
        if (st = dbIndexInsert(&b.entitySize, &s, nullptr); st != 0) {
            return st;
        }
    }
    return writeHeader(g, 0, L);
}

// Takes the head of the free list, or appends a segment when the head is no usable number, such as
// the -1 of a new store. If the new page fails, the list or the count is put back.
int32_t mallocNode(DbPersistentPtr* pointer)
{
    DbIndexDescriptor& freeList = g_heap.block.indexSize;
    DbSegmentTable& t = dbSegmentTable();
    int32_t g = freeList.root;
    bool reused = false;
    if (g > 0 && g < t.count) {
        freeList.root = t.entries[g].link;
        reused = true;
    } else if (const int32_t st = dbSegmentAppend(&g); st != 0) {
        return st;
    }
    if (const int32_t st = dbSegmentNewPage(g, kDbNodeSegmentSize); st != 0) {
        if (reused) {
            t.entries[g].link = freeList.root;
            freeList.root = g;
        } else {
            --t.count;
        }
        return st;
    }
    t.entries[g].used = 0;
    *pointer = DbPersistentPtr{g, 0};
    return 0;
}

int32_t freeNode(DbPersistentPtr pointer)
{
    DbSegmentTable& t = dbSegmentTable();
    const int32_t g = pointer.segment;
    // mallocNode accepts only list heads above 0, so segment 0 is never put on the list.
    if (g == 0) {
        return 0;
    }
    if (g < 0 || g >= t.count) {
        return kDbBadSegment;
    }
    DbIndexDescriptor& freeList = g_heap.block.indexSize;
    DbSegment& s = t.entries[g];
    s.link = freeList.root;
    freeList.root = g;
    if (s.page != 0) {
        CacheFile* cache = dbStoreCache();
        if (cache == nullptr || cache->deletePage(s.page) != KdfSuccess) {
            std::fprintf(stderr, "Unable to delete page %d during index free.\n", g);
        }
    }
    s.dirty = 1;
    s.address = nullptr;
    s.used = 0;
    s.page = 0;
    s.state = 0;
    return 0;
}

// The zeroing keeps the name terminated, as its last byte is never copied, and leaves the data
// length at 0, on which addressKeyInPlace relies.
void initDescriptor(DbIndexDescriptor& d, const char* name, int32_t keyKind, int32_t keyLength)
{
    std::memset(&d, 0, sizeof d);
    std::strncpy(d.name, name, sizeof d.name - 1);
    d.storageKind = kDbIndexPersistent;
    d.root = -1;
    d.keyKind = keyKind;
    d.keyLength = keyLength;
    d.notFoundStatus = kDbNotFound;
    d.duplicateStatus = kDbDuplicateKey;
    d.cursorNode = -1;
    d.lastInsertNode = -1;
    d.rightmostLeaf = -1;
    dbIndexSetCompare(&d);
}

} // namespace

DbStoreBlock* dbStoreBlock()
{
    return &g_heap.block;
}

// Key length 12 is the three 32-bit fields of SizeKey or AddressKey. The tail goes too, since it
// would name a segment of the former store.
void dbStoreBlockInit()
{
    DbStoreBlock& b = g_heap.block;
    std::memset(&b, 0, sizeof b);
    b.heap0SegmentSize = kDbRecordSegmentSize;
    b.heap1SegmentSize = kDbNodeSegmentSize;
    initDescriptor(b.entitySize, "entity_size", 2, 12);
    initDescriptor(b.entityAddress, "entity_address", 2, 12);
    initDescriptor(b.indexSize, "index_size", 2, 12);
    initDescriptor(b.indexAddress, "index_address", 2, 12);
    g_heap.tail = Tail{};
}

int32_t dbMalloc(int32_t heap, int32_t size, DbPersistentPtr* pointer)
{
    switch (heap) {
    case 0: return mallocRecord(size, pointer);
    case 1: return mallocNode(pointer);
    default:
        std::fprintf(stderr, "dbMalloc entered with bad heapSelector!!!\n");
        utlterminate(52054);
    }
}

int32_t dbFree(int32_t heap, DbPersistentPtr pointer)
{
    switch (heap) {
    case 0:
        // The tail must be in the indexes before the neighbours are looked up, or a block next to
        // it would not merge with it.
        if (const int32_t st = dbMallocFlushTail(); st != 0) {
            return st;
        }
        return dbRelease(pointer);
    case 1: return freeNode(pointer);
    default: std::fprintf(stderr, "dbFree entered with bad heapSelector!!!\n"); return 0;
    }
}

// The checks come before the first index change, so a refused block leaves the indexes as they
// were. The tail must not be pending here: dbFree flushes it first, and dbMallocFlushTail clears
// it before the call.
int32_t dbRelease(DbPersistentPtr pointer)
{
    DbStoreBlock& b = g_heap.block;
    const int32_t g = pointer.segment;
    const int32_t p = pointer.offset;
    if (g < 0 || g >= dbSegmentTable().count) {
        std::printf("bad pageId in dbRelease (%d)!\n", g);
        return kDbCorruptHeap;
    }
    if (p < 8 || p >= segment(g).used) {
        std::printf("bad header in dbRelease (%d)!\n", -1);
        return kDbCorruptHeap;
    }
    void* address = nullptr;
    if (const int32_t st = dbAddressSpan(g, p - 8, 8, 0, &address); st != 0) {
        return st;
    }
    DbRecordHeader h;
    std::memcpy(&h, address, sizeof h);
    // The sum is taken in 64 bits because a damaged length could overflow 32.
    if (h.length < 0 || static_cast<int64_t>(p) + h.length > segment(g).used) {
        std::printf("bad header in dbRelease (%d)!\n", h.length);
        return kDbCorruptHeap;
    }
    int32_t s = p - 8;
    int32_t z = h.length + 8;

    // Neighbours by address.
    const AddressKey self{g, s, z};
    AddressKey prev{};
    AddressKey next{};
    int32_t st = dbIndexSearch(&b.entityAddress, kDbIndexLastBelow, &self, &prev, nullptr);
    if (st != 0 && st != kDbNotFound) {
        return st;
    }
    const bool hasPrev = st == 0;
    if (hasPrev) {
        DbIndexPosition pos = *dbIndexLastPosition(&b.entityAddress);
        st = dbIndexNext(&b.entityAddress, &pos, &next, nullptr);
    } else {
        // At or above: a block freed twice finds itself and is refused.
        st = dbIndexSearch(&b.entityAddress, kDbIndexFirstAtOrAbove, &self, &next, nullptr);
    }
    if (st != 0 && st != kDbNotFound) {
        return st;
    }
    const bool hasNext = st == 0;
    // An overlap with the block before means that these bytes are already free, as when a block is
    // freed again after it was merged.
    if (hasPrev && prev.segment == g && prev.offset + prev.size > s) {
        std::printf("bad offset 1 in dbRelease!\n");
        return kDbCorruptHeap;
    }
    if (hasNext && next.segment == g && s + z > next.offset) {
        std::printf(hasPrev ? "bad offset 2 in dbRelease!\n" : "bad offset 3 in dbRelease!\n");
        return kDbCorruptHeap;
    }

    const bool mergePrev = hasPrev && prev.segment == g && prev.offset + prev.size == s;
    const bool mergeNext = hasNext && next.segment == g && s + z == next.offset;
    AddressKey* inPlace = nullptr;
    // With free blocks at 0 (64 bytes) and 112 (200 bytes), freeing 48 bytes at 64 first turns the
    // lower entry into (0, 112), then the upper one into (0, 312), and deletes (0, 112). The size
    // index loses 64 and 200 and gains 312.
    if (mergePrev) {
        const SizeKey k{prev.size, g, prev.offset};
        if (st = dbIndexDelete(&b.entitySize, &k); st != 0) {
            return st;
        }
        if (st = addressKeyInPlace(prev, &inPlace); st != 0) {
            return st;
        }
        s = prev.offset;
        z = prev.size + z;
        setAddressKey(inPlace, AddressKey{g, s, z});
    }
    if (mergeNext) {
        const SizeKey k{next.size, g, next.offset};
        if (st = dbIndexDelete(&b.entitySize, &k); st != 0) {
            return st;
        }
        if (st = addressKeyInPlace(next, &inPlace); st != 0) {
            return st;
        }
        // The key moves down to s but still sorts after the block before it; if that block was
        // merged, both keys share the offset and the larger size keeps this one behind.
        setAddressKey(inPlace, AddressKey{g, s, z + next.size});
        if (mergePrev) {
            const AddressKey merged{g, s, z};
            if (st = dbIndexDelete(&b.entityAddress, &merged); st != 0) {
                return st;
            }
        }
        z += next.size;
    }
    if (!mergePrev && !mergeNext) {
        const AddressKey k{g, s, z};
        if (st = dbIndexInsert(&b.entityAddress, &k, nullptr); st != 0) {
            return st;
        }
    }
    const SizeKey k{z, g, s};
    if (st = dbIndexInsert(&b.entitySize, &k, nullptr); st != 0) {
        return st;
    }

    DbSegment& seg = segment(g);
    // The block reaches the high-water mark, so the mark drops to its start; the free entry stays
    // indexed beyond it, and mallocRecord raises the mark again on reuse.
    if (s + z >= seg.used) {
        seg.used = s;
        if (s == 0) {
            // The whole segment is free: its page goes, a later allocation gets a fresh one.
            CacheFile* cache = dbStoreCache();
            if (seg.page != 0 && cache != nullptr) {
                void* a = nullptr;
                if (seg.dirty == 1 && cache->addrForWrite(seg.page, &a) != KdfSuccess) {
                    std::fprintf(stderr, "Unable to mark page %d dirty during release.\n", g);
                }
                if (cache->deletePage(seg.page) != KdfSuccess) {
                    std::fprintf(stderr, "Unable to delete page %d during release.\n", g);
                }
            }
            seg.page = 0;
            seg.address = nullptr;
            seg.state = 0;
            seg.dirty = 1;
        }
    }
    return 0;
}

int32_t dbMallocFlushTail()
{
    Tail& tail = g_heap.tail;
    if (tail.segment < 0) {
        return 0;
    }
    const Tail t = tail;
    tail.segment = -1;
    // The chunk gets a header of its own only now, because dbRelease reads the length from it.
    if (const int32_t st = writeHeader(t.segment, t.offset, t.length); st != 0) {
        return st;
    }
    DbSegment& s = segment(t.segment);
    // dbRelease refuses blocks above the high-water mark, so the mark is raised over the tail for
    // the call; the release then lowers it again.
    if (t.offset >= s.used) {
        s.dirty = 1;
        s.used = t.offset + t.length;
    }
    return dbRelease(DbPersistentPtr{t.segment, t.offset + 8});
}

void dbMallocDropTail()
{
    g_heap.tail = Tail{};
}
