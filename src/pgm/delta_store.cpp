// Deltas in memory: numbers are slot indexes plus 1; a slot emptied by a
// delete is the next new delta's.
#include "pgm/delta_store.h"

#include "platform/kernel/kernel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr unsigned kBlockBytes = 1024;
constexpr size_t kFirstSlots = 10;

// The data bytes from used onwards have not been written.
struct Block {
    uint64_t used = 0;
    Block* next = nullptr;
    char data[kBlockBytes];
};

// A delta is open for writing while open is 1 and reading is 0. Writing appends at current, and
// reading moves current and offset along the chain from first.
struct Delta {
    int32_t pmark = 0;
    int32_t open = 0;
    int32_t reading = 0;
    Block* first = nullptr;
    Block* current = nullptr;
    uint32_t offset = 0;
};

// A null slot is free; made tells an existing table from one not yet created.
struct DeltaStore {
    std::vector<Delta*> slots;
    bool made = false;
    int32_t rollbackMark = 0;
} g_store;

void freeDelta(Delta* d)
{
    for (Block* b = d->first; b;) {
        Block* next = b->next;
        std::free(b);
        b = next;
    }
    delete d;
}

// Null for a number out of range as well as for an empty slot, so callers need one test only.
Delta* deltaOf(int delta)
{
    if (delta < 1 || static_cast<size_t>(delta) > g_store.slots.size())
        return nullptr;
    return g_store.slots[delta - 1];
}

Block* newBlock()
{
    // malloc runs no member initialisers, so used and next are set by hand.
    auto* b = static_cast<Block*>(std::malloc(sizeof(Block)));
    if (b) {
        b->used = 0;
        b->next = nullptr;
    }
    return b;
}

bool makeTable()
{
    if (g_store.made)
        return false;
    g_store.slots.assign(kFirstSlots, nullptr);
    g_store.made = true;
    return true;
}

} // namespace

extern "C" {

int EdsPsDeltaOpenWrite(int pmark, int* delta)
{
    *delta = 0;
    if (!g_store.made)
        makeTable();
    auto empty = std::find(g_store.slots.begin(), g_store.slots.end(), nullptr);
    // Kept as an index because the resize invalidates the iterator. With 10 full slots, at is 10,
    // the table grows to 20 and the new delta gets number 11.
    size_t at = empty - g_store.slots.begin();
    if (empty == g_store.slots.end()) {
        try {
            g_store.slots.resize(std::max<size_t>(g_store.slots.size() * 2, kFirstSlots), nullptr);
        } catch (const std::bad_alloc&) {
            return kDeltaNoMemory;
        }
    }
    auto* d = new (std::nothrow) Delta;
    if (!d)
        return kDeltaNoMemory;
    d->pmark = pmark;
    d->open = 1;
    // The slot is filled last, so a failed allocation leaves it free and the returned number 0.
    g_store.slots[at] = d;
    *delta = static_cast<int>(at + 1);
    return 0;
}

int EdsPsDeltaOpenRead(int delta)
{
    Delta* d = deltaOf(delta);
    // A delta still open for writing must be closed before it can be read.
    if (!d || d->open)
        return kDeltaBadNumber;
    d->open = 1;
    d->reading = 1;
    d->current = d->first;
    d->offset = 0;
    return 0;
}

int EdsPsDeltaClose(int delta)
{
    Delta* d = deltaOf(delta);
    if (!d || !d->open)
        return kDeltaBadNumber;
    d->open = 0;
    return 0;
}

int EdsPsDeltaWrite(int delta, unsigned n, const char* bytes)
{
    Delta* d = deltaOf(delta);
    if (!d || !d->open || d->reading || (n > 0 && !bytes))
        return kDeltaBadNumber;
    // The first block is made by the first write, even one of zero bytes.
    if (!d->current) {
        if (!(d->first = d->current = newBlock()))
            return kDeltaNoMemory;
    }
    // Fills the current block before chaining another: 1500 bytes into a new delta put 1024 in the
    // first block and 476 in the second. Exactly 1024 bytes leave one full block and no empty one
    // after it.
    while (n > 0) {
        Block* b = d->current;
        if (b->used == kBlockBytes) {
            if (!(b->next = newBlock()))
                return kDeltaNoMemory;
            d->current = b = b->next;
        }
        const unsigned piece = std::min<unsigned>(n, kBlockBytes - static_cast<unsigned>(b->used));
        std::memcpy(b->data + b->used, bytes, piece);
        b->used += piece;
        bytes += piece;
        n -= piece;
    }
    return 0;
}

int EdsPsDeltaRead(int delta, unsigned n, char* bytes)
{
    Delta* d = deltaOf(delta);
    if (!d || !d->open || !d->reading)
        return kDeltaBadNumber;
    while (n > 0) {
        Block* b = d->current;
        // Only the bytes written are handed out; beyond them the read fails.
        if (b && d->offset == b->used && b->used == kBlockBytes) {
            d->current = b = b->next;
            d->offset = 0;
        }
        // Pieces already copied stay in the caller's buffer and the read position stays advanced
        // when a read fails part way.
        if (!b || d->offset >= b->used)
            return kDeltaReadPastEnd;
        const unsigned piece = std::min<unsigned>(n, static_cast<unsigned>(b->used) - d->offset);
        // A null buffer skips the bytes without copying them.
        if (bytes) {
            std::memcpy(bytes, b->data + d->offset, piece);
            bytes += piece;
        }
        d->offset += piece;
        n -= piece;
    }
    return 0;
}

int EdsPsDeltaDelete(int delta)
{
    Delta* d = deltaOf(delta);
    // An open delta is refused; close it first.
    if (!d || d->open)
        return kDeltaBadNumber;
    freeDelta(d);
    g_store.slots[delta - 1] = nullptr;
    return 0;
}

void EdsPsRegisterDeltas()
{
    const PK_DELTA_frustrum_t callbacks{EdsPsDeltaOpenWrite, EdsPsDeltaOpenRead, EdsPsDeltaClose,
                                        EdsPsDeltaWrite,     EdsPsDeltaRead,     EdsPsDeltaDelete};
    PK_DELTA_register_callbacks(&callbacks);
    // An existing table is left alone, so registering again keeps the deltas.
    makeTable();
}

int EdsPsDeltaBlockStoreInit(int mode)
{
    if (mode == 1)
        return makeTable() ? 1 : 0;
    if (mode != 2 || !g_store.made)
        return 0;
    // Open deltas are freed as well, and their numbers stop being valid.
    for (Delta* d : g_store.slots)
        if (d)
            freeDelta(d);
    g_store = DeltaStore{};
    return 1;
}

} // extern "C"

int32_t& edsPsRollbackMark()
{
    return g_store.rollbackMark;
}

int edsPsDeltaSlots()
{
    return static_cast<int>(g_store.slots.size());
}

int edsPsDeltaBlocks(int delta)
{
    const Delta* d = deltaOf(delta);
    int n = 0;
    for (const Block* b = d ? d->first : nullptr; b; b = b->next)
        ++n;
    return n;
}
