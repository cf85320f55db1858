#include "db/util/btree_index.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "db/util/store_status.h"
#include "utilities/hash/record_compare.h"
#include "utilities/memory/tracked_alloc.h"

// Node layout: int32 head at offset 0 (-1 in a leaf, else the rightmost
// child), entries packed from offset 4. A leaf entry is key then data; a branch
// entry is a big-endian child id, key, data. Every entry is a live key.

namespace {

constexpr int32_t kMemApplication = 3;
constexpr int32_t kMaxDepth = 64;  // far beyond any real tree; stops a corrupt cycle
constexpr int32_t kMemoryNodeSize = 1024;
constexpr int32_t kPersistentNodeSize = 4096;
// Largest entry that passes the size check of makeTree.
constexpr int32_t kMaxEntry = (kPersistentNodeSize - 4) / 3 - 4;

int32_t readBE(const uint8_t* p)
{
    return static_cast<int32_t>((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) |
                                uint32_t(p[3]));
}

void writeBE(uint8_t* p, int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    p[0] = uint8_t(u >> 24);
    p[1] = uint8_t(u >> 16);
    p[2] = uint8_t(u >> 8);
    p[3] = uint8_t(u);
}

int32_t readHead(const uint8_t* base)
{
    int32_t h;
    std::memcpy(&h, base, 4);
    return h;
}

void writeHead(uint8_t* base, int32_t h)
{
    std::memcpy(base, &h, 4);
}

int32_t compareText(const void* a, const void* b, int32_t n)
{
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    for (int32_t i = 0; i < n; ++i) {
        if (x[i] != y[i]) {
            return x[i] < y[i] ? -1 : 1;
        }
        if (x[i] == 0) {
            return 0;
        }
    }
    return 0;
}

// The last few nodes each index's cursor was on before it moved to another
// one: lookups that keep returning to a few leaves (the corners of a brick
// lie in two layers of node ids) find their key there without a descent.
// An entry counts only while its index's cursor is still the one it was
// noted with (a reset of the store clears every cursor), and freeing a node
// of an index drops its entry, so a counted finger names a live node of the
// index.
struct Finger {
    static constexpr int32_t kNodes = 4;
    const DbIndexDescriptor* d = nullptr;
    int32_t paired = -1;   // the cursor node the fingers were noted with
    int32_t nodes[kNodes] = {-1, -1, -1, -1};   // most recent first
};

struct Fingers {
    static constexpr int32_t kSlots = 256;
    Finger slots[kSlots];
} g_fingers;

Finger& fingerOf(const DbIndexDescriptor* d)
{
    const auto h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(d) >> 3) * 0x9E3779B97F4A7C15ull;
    return g_fingers.slots[h >> 56];
}

// The cursor of d moves from its node to node `to`.
void noteCursorMove(DbIndexDescriptor* d, int32_t to)
{
    Finger& f = fingerOf(d);
    const bool kept = f.d == d && f.paired >= 0 && f.paired == d->cursorNode;
    Finger next;
    next.d = d;
    next.paired = to;
    int32_t n = 0;
    if (d->cursorNode >= 0) {
        next.nodes[n++] = d->cursorNode;
    }
    for (int32_t k = 0; kept && k < Finger::kNodes && n < Finger::kNodes; ++k) {
        const int32_t id = f.nodes[k];
        if (id >= 0 && id != to && id != d->cursorNode) {
            next.nodes[n++] = id;
        }
    }
    f = next;
}

// The cursor of d on entry `position` of node id, the node it leaves
// remembered, and the index's last position there.
[[gnu::always_inline]] inline void placeCursor(DbIndexDescriptor* d, int32_t id, int32_t position,
                                               DbIndexPosition* last)
{
    if (id != d->cursorNode) {
        noteCursorMove(d, id);
    }
    d->cursorNode = id;
    d->cursorPosition = position;
    *last = DbIndexPosition{id, position};
}

struct Node {
    int32_t id = -1;
    DbSegment* rec = nullptr;
    bool leaf = true;
    int32_t es = 0;     // entry size in this node
    int32_t count = 0;

    uint8_t* entry(int32_t i) const { return rec->address + 4 + static_cast<size_t>(i) * es; }
    uint8_t* key(int32_t i) const { return entry(i) + (leaf ? 0 : 4); }
    int32_t head() const { return readHead(rec->address); }
    int32_t child(int32_t i) const { return i >= count ? head() : readBE(entry(i)); }
    void setChild(int32_t i, int32_t id)
    {
        if (i >= count) {
            writeHead(rec->address, id);
        } else {
            writeBE(entry(i), id);
        }
        rec->dirty = 1;
    }
    int32_t maxEntries() const { return (rec->capacity - 4) / es; }
    int32_t position(int32_t i) const { return 4 + i * es + (leaf ? 0 : 4); }
    void setCount(int32_t c)
    {
        count = c;
        rec->used = 4 + c * es;
        rec->dirty = 1;
    }
    // Index of the entry whose key lies at byte offset pos; false when none does.
    bool indexAt(int32_t pos, int32_t& idx) const
    {
        const int32_t off = pos - (leaf ? 4 : 8);
        if (off < 0 || off % es != 0 || off / es >= count) {
            return false;
        }
        idx = off / es;
        return true;
    }
};

struct Tree {
    DbIndexDescriptor* d = nullptr;
    const DbIndexStorage* s = nullptr;
    DbIndexCompare cmp = nullptr;
    bool text = false;
    bool intKey = false;  // cmp is dbIndexCompareInt, compared in line
    int32_t words = 0;    // cmp orders keys of this many int words (1 to 4), compared in line
    int32_t kl = 0;
    int32_t dl = 0;
    int32_t E = 0;

    int32_t compare(const void* a, const void* b) const
    {
        if (words != 0) {
            const auto* p = static_cast<const uint8_t*>(a);
            const auto* q = static_cast<const uint8_t*>(b);
            for (int32_t i = 0; i < words; ++i) {
                int32_t x;
                int32_t y;
                std::memcpy(&x, p + 4 * i, 4);
                std::memcpy(&y, q + 4 * i, 4);
                if (x != y) {
                    return x < y ? -1 : 1;
                }
            }
            return 0;
        }
        return text ? compareText(a, b, kl) : cmp(a, b);
    }

    int32_t load(int32_t id, Node& n) const
    {
        DbSegment* rec = nullptr;
        if (const int32_t st = s->getNode(id, &rec); st != 0) {
            return st;
        }
        if (rec->address == nullptr || rec->used < 4 || rec->used > rec->capacity) {
            return kDbCorruptHeap;
        }
        n.id = id;
        n.rec = rec;
        n.leaf = readHead(rec->address) < 0;
        n.es = n.leaf ? E : E + 4;
        if ((rec->used - 4) % n.es != 0) {
            return kDbCorruptHeap;
        }
        n.count = (rec->used - 4) / n.es;
        return 0;
    }

    // A freed node may soon belong to another index: the finger goes first.
    int32_t freeNode(int32_t id) const
    {
        Finger& f = fingerOf(d);
        if (f.d == d) {
            f = Finger{};
        }
        return s->freeNode(id);
    }

    // A node just allocated: empty, with the given head.
    int32_t init(int32_t id, int32_t head, Node& n) const
    {
        DbSegment* rec = nullptr;
        if (const int32_t st = s->getNode(id, &rec); st != 0) {
            return st;
        }
        writeHead(rec->address, head);
        rec->used = 4;
        rec->dirty = 1;
        return load(id, n);
    }

    // First entry whose key is >= probe (strict: > probe).
    int32_t lowerBound(const Node& n, const void* probe, bool strict) const
    {
        int32_t lo = -1;
        int32_t hi = n.count;
        if (intKey) {
            // The same halving with the key words read in place.
            int32_t p;
            std::memcpy(&p, probe, 4);
            const uint8_t* first = n.key(0);
            const size_t stride = static_cast<size_t>(n.es);
            const auto keyAt = [&](int32_t i) {
                int32_t k;
                std::memcpy(&k, first + static_cast<size_t>(i) * stride, 4);
                return k;
            };
            const auto above = [&](int32_t k) { return strict ? p < k : p <= k; };
            if (n.count >= 8) {
                // Ids are mostly dense: a guess by value, then its neighbour,
                // usually settles the place before any halving.
                const int32_t k0 = keyAt(0);
                const int32_t kn = keyAt(n.count - 1);
                if (k0 < p && p < kn) {
                    lo = 0;
                    hi = n.count - 1;
                    const auto g = static_cast<int32_t>((int64_t{p} - k0) * (n.count - 1) / (int64_t{kn} - k0));
                    if (g > lo && g < hi) {
                        if (above(keyAt(g))) {
                            hi = g;
                            if (g - 1 > lo && !above(keyAt(g - 1))) {
                                lo = g - 1;
                            }
                        } else {
                            lo = g;
                            if (g + 1 < hi && above(keyAt(g + 1))) {
                                hi = g + 1;
                            }
                        }
                    }
                }
            }
            while (hi - lo > 1) {
                const int32_t mid = (lo + hi) >> 1;
                if (above(keyAt(mid))) {
                    hi = mid;
                } else {
                    lo = mid;
                }
            }
            return hi;
        }
        while (hi - lo > 1) {
            const int32_t mid = (lo + hi) >> 1;
            const int32_t c = compare(probe, n.key(mid));
            if (strict ? c < 0 : c <= 0) {
                hi = mid;
            } else {
                lo = mid;
            }
        }
        return hi;
    }

    // The entry of a key that lies between the leaf's first and last keys;
    // -1 when the leaf lacks it.
    int32_t findInLeaf(const Node& n, const void* probe) const
    {
        if (intKey && n.count > 1) {
            // Dense ids: the guess by value is usually the place.
            int32_t p;
            int32_t k0;
            int32_t kn;
            std::memcpy(&p, probe, 4);
            std::memcpy(&k0, n.key(0), 4);
            std::memcpy(&kn, n.key(n.count - 1), 4);
            if (k0 < kn && k0 <= p && p <= kn) {
                // A leaf without gaps needs no division.
                const int64_t span = int64_t{kn} - k0;
                const auto g = static_cast<int32_t>(span == n.count - 1 ? int64_t{p} - k0
                                                                        : (int64_t{p} - k0) * (n.count - 1) / span);
                int32_t k;
                std::memcpy(&k, n.key(g), 4);
                if (k == p) {
                    return g;
                }
            }
        }
        const int32_t i = lowerBound(n, probe, false);
        return i < n.count && compare(probe, n.key(i)) == 0 ? i : -1;
    }

    void setCursor(const Node& n, int32_t idx) const { placeCursor(d, n.id, n.position(idx), s->lastPosition()); }

    void copyOut(const Node& n, int32_t idx, void* keyOut, void* dataOut) const
    {
        if (keyOut != nullptr) {
            std::memcpy(keyOut, n.key(idx), kl);
        }
        if (dataOut != nullptr && dl == 8) {
            std::memcpy(dataOut, n.key(idx) + kl, 8);  // record addresses, the usual data
        } else if (dataOut != nullptr && dl > 0) {
            std::memcpy(dataOut, n.key(idx) + kl, dl);
        }
    }
};

int32_t makeTree(DbIndexDescriptor* d, Tree& t)
{
    if (d == nullptr) {
        return kDbCorruptHeap;
    }
    t.d = d;
    t.s = dbIndexStorage(d->storageKind);
    if (t.s == nullptr) {
        return kDbBadSegment;
    }
    t.kl = d->keyLength;
    t.dl = d->dataLength;
    t.E = t.kl + t.dl;
    const int32_t nodeSize = d->storageKind == kDbIndexMemory ? kMemoryNodeSize : kPersistentNodeSize;
    // A node must hold a few branch entries, or splitting could not make room.
    if (t.kl <= 0 || t.dl < 0 || 3 * (t.E + 4) + 4 > nodeSize) {
        return kDbCorruptHeap;
    }
    if (d->storageKind == kDbIndexPersistent) {
        // Never call through a pointer read back from the file.
        t.cmp = dbIndexCompareForKind(d->keyKind);
        t.text = d->keyKind == 5;
    } else {
        t.cmp = d->compare != nullptr ? d->compare : dbIndexCompareForKind(d->keyKind);
    }
    t.intKey = t.cmp == dbIndexCompareInt;
    // The word orders of these compares, without a call per comparison.
    t.words = t.intKey                      ? 1
              : t.cmp == utlcompare2ints ? 2
              : t.cmp == utlcompare3ints ? 3
              : t.cmp == utlcompare4ints ? 4
                                         : 0;
    if (t.words * 4 > t.kl) {
        t.words = 0;  // a key shorter than its compare reads: leave it to the compare itself
    }
    return t.cmp == nullptr ? kDbCorruptHeap : 0;
}


// Candidate search from a node (modes as dbIndexSearch); the deepest candidate
// wins. cand gets the candidate's node as loaded: a search allocates nothing,
// so its record stays valid.
int32_t searchFrom(const Tree& t, int32_t start, int32_t mode, const void* probe, int32_t& candNode,
                   int32_t& candIdx, Node* cand = nullptr)
{
    candNode = -1;
    candIdx = -1;
    const bool strict = mode == kDbIndexFirstAbove || mode == kDbIndexLastAtOrBelow;
    int32_t id = start;
    for (int32_t depth = 0;; ++depth) {
        if (depth > kMaxDepth) {
            return kDbCorruptHeap;
        }
        Node n;
        if (const int32_t st = t.load(id, n); st != 0) {
            return st;
        }
        const int32_t i = t.lowerBound(n, probe, strict);
        if (mode == kDbIndexEqual) {
            if (i < n.count && t.compare(probe, n.key(i)) == 0) {
                candNode = id;
                candIdx = i;
                if (cand != nullptr) {
                    *cand = n;
                }
                return 0;
            }
        } else if (mode > 0) {
            if (i < n.count) {
                candNode = id;
                candIdx = i;
                if (cand != nullptr) {
                    *cand = n;
                }
            }
        } else if (i > 0) {
            candNode = id;
            candIdx = i - 1;
            if (cand != nullptr) {
                *cand = n;
            }
        }
        if (n.leaf) {
            break;
        }
        id = n.child(i);
    }
    return candNode < 0 ? kDbNotFound : 0;
}

// First (or last) entry of a subtree: the deepest non-empty node on its edge;
// cand as for searchFrom.
int32_t edgeOf(const Tree& t, int32_t start, bool last, int32_t& candNode, int32_t& candIdx, Node* cand = nullptr)
{
    candNode = -1;
    candIdx = -1;
    int32_t id = start;
    for (int32_t depth = 0;; ++depth) {
        if (depth > kMaxDepth) {
            return kDbCorruptHeap;
        }
        Node n;
        if (const int32_t st = t.load(id, n); st != 0) {
            return st;
        }
        if (n.count > 0) {
            candNode = id;
            candIdx = last ? n.count - 1 : 0;
            if (cand != nullptr) {
                *cand = n;
            }
        }
        if (n.leaf) {
            break;
        }
        id = last ? n.head() : n.child(0);
    }
    return candNode < 0 ? kDbNotFound : 0;
}

// The found entry becomes the cursor and is copied out; n is its node as the
// search loaded it.
int32_t finishFound(const Tree& t, const Node& n, int32_t idx, void* keyOut, void* dataOut)
{
    t.setCursor(n, idx);
    t.copyOut(n, idx, keyOut, dataOut);
    return 0;
}

enum class Probe { Found, Absent, Unknown };

// Answers from a leaf of the index when it can: the entry at the given
// position, its neighbour toward the key, and the leaf's range.
Probe probeLeaf(const Tree& t, int32_t node, int32_t position, const void* key, int32_t minCount, Node& n,
                int32_t& idx)
{
    if (node < 0 || t.load(node, n) != 0 || !n.leaf || n.count < minCount) {
        return Probe::Unknown;
    }
    int32_t at;
    if (!n.indexAt(position, at)) {
        return Probe::Unknown;
    }
    const int32_t r = t.compare(key, n.key(at));
    if (r == 0) {
        idx = at;
        return Probe::Found;
    }
    const int32_t dir = r > 0 ? 1 : -1;
    const int32_t nb = at + dir;
    if (nb < 0 || nb >= n.count) {
        return Probe::Unknown;
    }
    const int32_t r2 = t.compare(key, n.key(nb));
    if (r2 == 0) {
        idx = nb;
        return Probe::Found;
    }
    if ((r2 > 0) != (r > 0)) {
        return Probe::Absent;
    }
    const int32_t end = dir > 0 ? n.count - 1 : 0;
    const int32_t r3 = t.compare(key, n.key(end));
    if (r3 == 0) {
        idx = end;
        return Probe::Found;
    }
    if (dir > 0 ? r3 < 0 : r3 > 0) {
        const int32_t i = t.lowerBound(n, key, false);
        if (i < n.count && t.compare(key, n.key(i)) == 0) {
            idx = i;
            return Probe::Found;
        }
        return Probe::Absent;
    }
    return Probe::Unknown;
}

Probe probeCursor(const Tree& t, const void* key, int32_t minCount, Node& n, int32_t& idx)
{
    return probeLeaf(t, t.d->cursorNode, t.d->cursorPosition, key, minCount, n, idx);
}

// Answers from the fingers of the index: a leaf whose first and last keys
// bracket the key holds it or shows it absent.
Probe probeFinger(const Tree& t, const void* key, Node& n, int32_t& idx)
{
    const Finger& f = fingerOf(t.d);
    if (f.d != t.d || f.paired < 0 || f.paired != t.d->cursorNode) {
        return Probe::Unknown;
    }
    for (const int32_t node : f.nodes) {
        if (node < 0 || t.load(node, n) != 0 || !n.leaf || n.count < 1) {
            continue;
        }
        if (t.compare(key, n.key(0)) < 0 || t.compare(key, n.key(n.count - 1)) > 0) {
            continue;
        }
        const int32_t i = t.lowerBound(n, key, false);
        if (i < n.count && t.compare(key, n.key(i)) == 0) {
            idx = i;
            return Probe::Found;
        }
        return Probe::Absent;
    }
    return Probe::Unknown;
}

// Where the key sits, from the cursor's leaf, the fingers or a descent;
// kDbNotFound when absent. Moves no cursor.
int32_t findEntry(const Tree& t, const void* key, Node& n, int32_t& idx)
{
    Probe probe = probeCursor(t, key, 1, n, idx);
    if (probe == Probe::Unknown) {
        probe = probeFinger(t, key, n, idx);
    }
    switch (probe) {
    case Probe::Found:
        return 0;
    case Probe::Absent:
        return kDbNotFound;
    case Probe::Unknown:
        break;
    }
    int32_t node;
    return searchFrom(t, t.d->root, kDbIndexEqual, key, node, idx, &n);
}

// ---- insert ----

struct Split {
    bool happened = false;
    std::vector<uint8_t> sep;  // key and data of the separator; its child is the old node
    int32_t newNode = -1;
};

struct Landing {
    int32_t node = -1;
    int32_t idx = -1;
    bool up = false;  // the entry itself became the separator handed to the parent
};

// Grows a full node when its kind can; full tells whether it is still full.
int32_t ensureRoom(const Tree& t, int32_t id, bool& full)
{
    Node n;
    if (const int32_t st = t.load(id, n); st != 0) {
        return st;
    }
    while (n.count >= n.maxEntries() && t.s->growNode != nullptr) {
        bool grown = false;
        if (const int32_t st = t.s->growNode(id, &grown); st != 0) {
            return st;
        }
        if (!grown) {
            break;
        }
        if (const int32_t st = t.load(id, n); st != 0) {
            return st;
        }
    }
    full = n.count >= n.maxEntries();
    return 0;
}

// Puts an entry (in the node's own format) at place i; a full node splits into
// the node reserved for it.
int32_t placeEntry(const Tree& t, int32_t id, int32_t i, const uint8_t* bytes, bool append, int32_t reserved,
                   Split& out, Landing& land)
{
    Node n;
    if (const int32_t st = t.load(id, n); st != 0) {
        return st;
    }
    out.happened = false;
    if (n.count < n.maxEntries()) {
        std::memmove(n.entry(i + 1), n.entry(i), static_cast<size_t>(n.count - i) * n.es);
        std::memcpy(n.entry(i), bytes, n.es);
        n.setCount(n.count + 1);
        land = Landing{id, i, false};
        if (reserved >= 0) {
            return t.freeNode(reserved);
        }
        return 0;
    }
    if (reserved < 0) {
        return kDbCorruptHeap;
    }
    const int32_t c = n.count;
    const int32_t total = c + 1;
    const size_t es = n.es;
    // Every byte is copied in before it is read: no need to clear it first.
    const auto tmp = std::make_unique_for_overwrite<uint8_t[]>(total * es);
    std::memcpy(tmp.get(), n.entry(0), i * es);
    std::memcpy(tmp.get() + i * es, bytes, es);
    std::memcpy(tmp.get() + (i + 1) * es, n.entry(i), (c - i) * es);
    // Append mode keeps the left node full; the separator is the new entry.
    const int32_t k = append ? c : total / 2;

    Node r;
    if (const int32_t st = t.init(reserved, n.head(), r); st != 0) {
        return st;
    }
    if (const int32_t st = t.load(id, n); st != 0) {  // the record may have moved
        return st;
    }
    if (total - k - 1 > r.maxEntries()) {
        return kDbCorruptHeap;
    }
    const uint8_t* sep = tmp.get() + k * es;
    const int32_t sepChild = n.leaf ? -1 : readBE(sep);
    std::memcpy(r.entry(0), tmp.get() + (k + 1) * es, (total - k - 1) * es);
    r.setCount(total - k - 1);
    std::memcpy(n.entry(0), tmp.get(), k * es);
    writeHead(n.rec->address, sepChild);
    n.setCount(k);
    if (t.d->rightmostLeaf == id) {
        t.d->rightmostLeaf = reserved;
    }
    out.happened = true;
    out.newNode = reserved;
    out.sep.assign(sep + (n.leaf ? 0 : 4), sep + es);
    if (i < k) {
        land = Landing{id, i, false};
    } else if (i == k) {
        land = Landing{-1, -1, true};
    } else {
        land = Landing{reserved, i - k - 1, false};
    }
    return 0;
}

// Nodes that may split are reserved on the way down, so that a failed
// allocation leaves the tree unchanged.
int32_t insertRec(const Tree& t, int32_t id, const void* key, const void* data, bool append, Split& out,
                  Landing& land, int32_t depth)
{
    if (depth > kMaxDepth) {
        return kDbCorruptHeap;
    }
    bool full = false;
    if (const int32_t st = ensureRoom(t, id, full); st != 0) {
        return st;
    }
    int32_t reserved = -1;
    if (full) {
        if (const int32_t st = t.s->allocDefaultNode(&reserved); st != 0) {
            return st;
        }
    }
    auto fail = [&](int32_t st) {
        if (reserved >= 0) {
            t.freeNode(reserved);
        }
        return st;
    };
    Node n;
    if (const int32_t st = t.load(id, n); st != 0) {
        return fail(st);
    }
    const int32_t i = t.lowerBound(n, key, false);
    if (i < n.count && t.compare(key, n.key(i)) == 0) {
        return fail(kDbDuplicateKey);
    }
    if (n.leaf) {
        uint8_t bytes[kMaxEntry];
        std::memcpy(bytes, key, t.kl);
        if (data != nullptr) {
            std::memcpy(bytes + t.kl, data, t.dl);
        } else {
            std::memset(bytes + t.kl, 0, t.dl);
        }
        return placeEntry(t, id, i, bytes, append, reserved, out, land);
    }
    const int32_t child = n.child(i);
    Split cs;
    Landing cl;
    if (const int32_t st = insertRec(t, child, key, data, append, cs, cl, depth + 1); st != 0) {
        return fail(st);
    }
    if (!cs.happened) {
        out.happened = false;
        land = cl;
        return fail(0);
    }
    if (const int32_t st = t.load(id, n); st != 0) {
        return fail(st);
    }
    n.setChild(i, cs.newNode);
    uint8_t bytes[kMaxEntry + 4];
    writeBE(bytes, child);
    std::memcpy(bytes + 4, cs.sep.data(), t.E);
    Landing pl;
    if (const int32_t st = placeEntry(t, id, i, bytes, append, reserved, out, pl); st != 0) {
        return st;
    }
    land = cl.up ? pl : cl;
    return 0;
}

void noteInsert(const Tree& t, const Node& n, int32_t idx)
{
    DbIndexDescriptor* d = t.d;
    if (n.leaf && n.id == d->lastInsertNode) {
        ++d->consecutiveInserts;
    } else {
        d->consecutiveInserts = 0;
    }
    d->lastInsertNode = n.id;
    d->lastInsertPosition = n.position(idx);
    t.setCursor(n, idx);
}

// Largest key of the index into buf; false when the index holds none.
int32_t largestKey(const Tree& t, std::vector<uint8_t>& buf, bool& found)
{
    found = false;
    if (t.d->root < 0) {
        return 0;
    }
    Node n;
    int32_t node = -1;
    int32_t idx = -1;
    if (t.d->rightmostLeaf >= 0 && t.load(t.d->rightmostLeaf, n) == 0 && n.count > 0) {
        node = n.id;
        idx = n.count - 1;
    } else {
        const int32_t st = edgeOf(t, t.d->root, true, node, idx);
        if (st == kDbNotFound) {
            return 0;
        }
        if (st != 0) {
            return st;
        }
        if (const int32_t st2 = t.load(node, n); st2 != 0) {
            return st2;
        }
    }
    buf.assign(n.key(idx), n.key(idx) + t.kl);
    found = true;
    return 0;
}

int32_t insertFromRoot(const Tree& t, const void* key, const void* data, bool append)
{
    DbIndexDescriptor* d = t.d;
    if (d->root < 0) {
        int32_t id = -1;
        if (const int32_t st = t.s->allocNode(3 * t.E + 4, &id); st != 0) {
            return st;
        }
        Node n;
        if (const int32_t st = t.init(id, -1, n); st != 0) {
            return st;
        }
        d->root = id;
        d->rightmostLeaf = id;
    } else if (!append) {
        // A key past the largest one splits like an append, so that ascending
        // fills leave every node but the rightmost full.
        Node r;
        if (d->rightmostLeaf >= 0 && t.load(d->rightmostLeaf, r) == 0 && r.count > 0 &&
            t.compare(key, r.key(r.count - 1)) > 0) {
            append = true;
        }
    }
    const int32_t root = d->root;
    bool full = false;
    if (const int32_t st = ensureRoom(t, root, full); st != 0) {
        return st;
    }
    int32_t newRoot = -1;
    if (full) {
        if (const int32_t st = t.s->allocDefaultNode(&newRoot); st != 0) {
            return st;
        }
    }
    Split sp;
    Landing land;
    if (const int32_t st = insertRec(t, root, key, data, append, sp, land, 0); st != 0) {
        if (newRoot >= 0) {
            t.freeNode(newRoot);
        }
        return st;
    }
    if (sp.happened) {
        Node nr;
        if (const int32_t st = t.init(newRoot, sp.newNode, nr); st != 0) {
            return st;
        }
        writeBE(nr.entry(0), root);
        std::memcpy(nr.entry(0) + 4, sp.sep.data(), t.E);
        nr.setCount(1);
        d->root = newRoot;
        if (land.up) {
            land = Landing{newRoot, 0, false};
        }
    } else if (newRoot >= 0) {
        if (const int32_t st = t.freeNode(newRoot); st != 0) {
            return st;
        }
    }
    Node n;
    if (const int32_t st = t.load(land.node, n); st != 0) {
        return st;
    }
    noteInsert(t, n, land.idx);
    return 0;
}

// Copies n bytes; the usual key and data lengths as fixed-size copies.
[[gnu::always_inline]] inline void copyBytes(uint8_t* to, const void* from, int32_t n)
{
    switch (n) {
    case 4: std::memcpy(to, from, 4); return;
    case 8: std::memcpy(to, from, 8); return;
    case 12: std::memcpy(to, from, 12); return;
    case 16: std::memcpy(to, from, 16); return;
    default: std::memcpy(to, from, static_cast<size_t>(n)); return;
    }
}

// An entry's bytes at `to`: the key, then the data (zeros without any).
[[gnu::always_inline]] inline void writeEntryBytes(uint8_t* to, const void* key, int32_t kl, const void* data,
                                                   int32_t dl)
{
    copyBytes(to, key, kl);
    if (dl > 0) {
        if (data != nullptr) {
            copyBytes(to + kl, data, dl);
        } else {
            std::memset(to + kl, 0, dl);
        }
    }
}

// Writes a leaf entry at place i of a leaf known to have room.
[[gnu::always_inline]] inline void writeLeafEntry(const Tree& t, Node& n, int32_t i, const void* key, const void* data)
{
    if (i < n.count) {  // appends, the usual case, move nothing
        std::memmove(n.entry(i + 1), n.entry(i), static_cast<size_t>(n.count - i) * n.es);
    }
    writeEntryBytes(n.entry(i), key, t.kl, data, t.dl);
    n.setCount(n.count + 1);
}

// ---- delete ----

int32_t freeSubtree(const Tree& t, int32_t id, int32_t depth)
{
    if (depth > kMaxDepth) {
        return kDbCorruptHeap;
    }
    Node n;
    if (const int32_t st = t.load(id, n); st != 0) {
        return st;
    }
    if (!n.leaf) {
        std::vector<int32_t> children;
        for (int32_t i = 0; i <= n.count; ++i) {
            children.push_back(n.child(i));
        }
        for (const int32_t c : children) {
            if (const int32_t st = freeSubtree(t, c, depth + 1); st != 0) {
                return st;
            }
        }
    }
    return t.freeNode(id);
}

// Left node, separator and right node as one run of entries in the children's format.
std::vector<uint8_t> combine(const Tree& t, const Node& l, const Node& p, int32_t li, const Node& r)
{
    const size_t es = l.es;
    std::vector<uint8_t> tmp((l.count + 1 + r.count) * es);
    uint8_t* out = tmp.data();
    std::memcpy(out, l.entry(0), l.count * es);
    out += l.count * es;
    if (!l.leaf) {
        writeBE(out, l.head());
        out += 4;
    }
    std::memcpy(out, p.key(li), t.E);
    out += t.E;
    std::memcpy(out, r.entry(0), r.count * es);
    return tmp;
}

// Rebalances the child at place j of node pid with a neighbour.
int32_t rebalance(const Tree& t, int32_t pid, int32_t j, bool& cont)
{
    DbIndexDescriptor* d = t.d;
    Node p;
    if (const int32_t st = t.load(pid, p); st != 0) {
        return st;
    }
    cont = true;
    if (p.count == 0) {
        return 0;
    }
    const int32_t li = j < p.count ? j : p.count - 1;
    const int32_t leftId = p.child(li);
    const int32_t rightId = p.child(li + 1);
    Node l;
    Node r;
    if (const int32_t st = t.load(leftId, l); st != 0) {
        return st;
    }
    if (const int32_t st = t.load(rightId, r); st != 0) {
        return st;
    }
    if (l.leaf != r.leaf) {
        return kDbCorruptHeap;
    }
    const int32_t es = l.es;
    const int32_t total = l.count + 1 + r.count;
    const bool isRoot = pid == d->root;
    const bool intoRoot = isRoot && p.count == 1;
    const int32_t destCapacity = intoRoot ? p.rec->capacity : r.rec->capacity;
    if (4 + total * es <= destCapacity && (p.count > 1 || isRoot)) {
        const std::vector<uint8_t> tmp = combine(t, l, p, li, r);
        if (intoRoot) {
            writeHead(p.rec->address, r.head());
            std::memcpy(p.rec->address + 4, tmp.data(), tmp.size());
            p.rec->used = 4 + total * es;
            p.rec->dirty = 1;
            if (d->rightmostLeaf == rightId) {
                d->rightmostLeaf = pid;
            }
            if (const int32_t st = t.freeNode(leftId); st != 0) {
                return st;
            }
            return t.freeNode(rightId);
        }
        std::memcpy(r.entry(0), tmp.data(), tmp.size());
        r.setCount(total);
        std::memmove(p.entry(li), p.entry(li + 1), static_cast<size_t>(p.count - li - 1) * p.es);
        p.setCount(p.count - 1);
        return t.freeNode(leftId);
    }
    const int32_t w = (l.count + r.count) * es;
    const int32_t th = std::max(w / 8, es);
    if (p.count > 1 && p.count * p.es > th) {
        cont = false;
    }
    if (l.count * es <= w / 2 - th || r.count * es <= w / 2 - th) {
        const std::vector<uint8_t> tmp = combine(t, l, p, li, r);
        int32_t nl = (l.count + r.count) / 2;
        nl = std::min(nl, l.maxEntries());
        nl = std::max(nl, total - 1 - r.maxEntries());
        const uint8_t* sep = tmp.data() + static_cast<size_t>(nl) * es;
        std::memcpy(l.entry(0), tmp.data(), static_cast<size_t>(nl) * es);
        if (!l.leaf) {
            writeHead(l.rec->address, readBE(sep));
        }
        l.setCount(nl);
        std::memcpy(p.key(li), sep + (l.leaf ? 0 : 4), t.E);
        p.rec->dirty = 1;
        std::memcpy(r.entry(0), sep + es, static_cast<size_t>(total - nl - 1) * es);
        r.setCount(total - nl - 1);
    }
    return 0;
}

int32_t deleteRec(const Tree& t, int32_t id, const void* key, bool& cont, int32_t depth)
{
    if (depth > kMaxDepth) {
        return kDbCorruptHeap;
    }
    Node n;
    if (const int32_t st = t.load(id, n); st != 0) {
        return st;
    }
    const int32_t i = t.lowerBound(n, key, false);
    const bool equal = i < n.count && t.compare(key, n.key(i)) == 0;
    if (n.leaf) {
        if (!equal) {
            return kDbNotFound;
        }
        std::memmove(n.entry(i), n.entry(i + 1), static_cast<size_t>(n.count - i - 1) * n.es);
        n.setCount(n.count - 1);
        cont = true;
        return 0;
    }
    int32_t j = i;
    if (equal) {
        // Replace the branch entry by its predecessor (or successor) and
        // remove that one from below.
        int32_t cn = -1;
        int32_t ci = -1;
        int32_t st = edgeOf(t, n.child(i), true, cn, ci);
        if (st == kDbNotFound) {
            j = i + 1;
            st = edgeOf(t, n.child(i + 1), false, cn, ci);
        }
        if (st == kDbNotFound) {
            // Both neighbouring subtrees are empty: drop the entry and its left one.
            if (const int32_t st2 = freeSubtree(t, n.child(i), depth + 1); st2 != 0) {
                return st2;
            }
            if (const int32_t st2 = t.load(id, n); st2 != 0) {
                return st2;
            }
            std::memmove(n.entry(i), n.entry(i + 1), static_cast<size_t>(n.count - i - 1) * n.es);
            n.setCount(n.count - 1);
            cont = true;
            return 0;
        }
        if (st != 0) {
            return st;
        }
        Node c;
        if (const int32_t st2 = t.load(cn, c); st2 != 0) {
            return st2;
        }
        std::vector<uint8_t> rep(c.key(ci), c.key(ci) + t.E);
        if (const int32_t st2 = t.load(id, n); st2 != 0) {
            return st2;
        }
        std::memcpy(n.key(i), rep.data(), t.E);
        n.rec->dirty = 1;
        if (const int32_t st2 = deleteRec(t, n.child(j), rep.data(), cont, depth + 1); st2 != 0) {
            return st2;
        }
    } else if (const int32_t st = deleteRec(t, n.child(i), key, cont, depth + 1); st != 0) {
        return st;
    }
    return cont ? rebalance(t, id, j, cont) : 0;
}

// An emptied root goes; a branch root without entries hands over to its child.
int32_t collapseRoot(const Tree& t)
{
    DbIndexDescriptor* d = t.d;
    while (d->root >= 0) {
        Node n;
        if (const int32_t st = t.load(d->root, n); st != 0) {
            return st;
        }
        if (n.count > 0) {
            break;
        }
        const int32_t next = n.leaf ? -1 : n.head();
        if (n.leaf) {
            d->rightmostLeaf = -1;
        }
        if (const int32_t st = t.freeNode(d->root); st != 0) {
            return st;
        }
        d->root = next;
    }
    return 0;
}

} // namespace

int32_t dbIndexSearch(DbIndexDescriptor* d, int32_t mode, const void* probe, void* keyOut, void* dataOut)
{
    Tree t;
    if (const int32_t st = makeTree(d, t); st != 0) {
        return st;
    }
    if (mode < -2 || mode > 2) {
        return kDbNotFound;
    }
    if (d->root < 0) {
        return kDbNotFound;
    }
    int32_t node;
    int32_t idx;
    Node found;
    if (const int32_t st = searchFrom(t, d->root, mode, probe, node, idx, &found); st != 0) {
        return st;
    }
    return finishFound(t, found, idx, keyOut, dataOut);
}

int32_t dbIndexLookup(DbIndexDescriptor* d, const void* key, void* dataOut)
{
    Tree t;
    if (const int32_t st = makeTree(d, t); st != 0) {
        return st;
    }
    if (d->root < 0) {
        return kDbNotFound;
    }
    Node n;
    int32_t idx = -1;
    if (const int32_t st = findEntry(t, key, n, idx); st != 0) {
        return st;
    }
    return finishFound(t, n, idx, nullptr, dataOut);
}

int32_t dbIndexFindMany(DbIndexDescriptor* d, int32_t count, const void* keys, void* dataOut, DbIndexFound* where)
{
    Tree t;
    if (const int32_t st = makeTree(d, t); st != 0) {
        return st;
    }
    if (count <= 0) {
        return 0;
    }
    if (d->root < 0) {
        return kDbNotFound;
    }
    const auto* keyBytes = static_cast<const uint8_t*>(keys);
    auto* dataBytes = static_cast<uint8_t*>(dataOut);
    // Leaves worth a look before a descent: the cursor's, then the fingers'.
    int32_t hints[1 + Finger::kNodes];
    int32_t hintCount = 0;
    if (d->cursorNode >= 0) {
        hints[hintCount++] = d->cursorNode;
    }
    const Finger& f = fingerOf(d);
    if (f.d == d && f.paired >= 0 && f.paired == d->cursorNode) {
        for (const int32_t node : f.nodes) {
            if (node >= 0 && node != d->cursorNode) {
                hints[hintCount++] = node;
            }
        }
    }
    int32_t nextHint = 0;
    // The leaves looked at so far: a leaf's keys follow each other in order,
    // so a key between its first and last is there or nowhere.
    struct Known {
        Node n;
        int32_t first;  // int keys: the first and last key
        int32_t last;
        bool dense;     // int keys without a gap: a key's entry is its distance from the first
    };
    constexpr int32_t kKnown = 8;
    // Slots made only as leaves are remembered: most calls use two or three.
    union KnownSlots {
        KnownSlots() {}
        Known at[kKnown];
    } slots;
    Known* const known = slots.at;
    int32_t knownCount = 0;
    int32_t replace = 0;
    const auto remember = [&](const Node& n) {
        const int32_t at = knownCount < kKnown ? knownCount++ : replace++ % kKnown;
        int32_t first = 0;
        int32_t last = 0;
        if (t.intKey) {
            std::memcpy(&first, n.key(0), 4);
            std::memcpy(&last, n.key(n.count - 1), 4);
        }
        const bool dense = t.intKey && int64_t{last} - first == n.count - 1;
        new (&known[at]) Known{n, first, last, dense};
        return at;
    };
    const auto holds = [&](const Known& k, const uint8_t* key) {
        if (t.intKey) {
            int32_t v;
            std::memcpy(&v, key, 4);
            return k.first <= v && v <= k.last;
        }
        return t.compare(key, k.n.key(0)) >= 0 && t.compare(key, k.n.key(k.n.count - 1)) <= 0;
    };
    Node searched;
    const Node* n = nullptr;  // the node of the key at hand
    int32_t idx = -1;
    int32_t lastKnown = -1;  // the known leaf of the key before: ascending keys stay in it
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* key = keyBytes + static_cast<size_t>(i) * t.kl;
        int32_t k = 0;
        if (lastKnown >= 0 && holds(known[lastKnown], key)) {
            k = lastKnown;
        } else {
            while (k < knownCount && !holds(known[k], key)) {
                ++k;
            }
        }
        if (k == knownCount) {
            k = -1;
            while (k < 0 && nextHint < hintCount) {
                Node h;
                if (t.load(hints[nextHint++], h) == 0 && h.leaf && h.count > 0) {
                    const int32_t at = remember(h);
                    if (holds(known[at], key)) {
                        k = at;
                    }
                }
            }
        }
        if (k >= 0 && known[k].dense) {
            // This key and those after it that the gapless leaf holds, each
            // at its distance from the first key.
            const Known& leaf = known[k];
            const uint8_t* const first = leaf.n.key(0);
            const auto es = static_cast<size_t>(leaf.n.es);
            int32_t j = i;
            for (; j < count; ++j) {
                int32_t p;
                std::memcpy(&p, keyBytes + static_cast<size_t>(j) * t.kl, 4);
                if (p < leaf.first || p > leaf.last) {
                    break;
                }
                const int32_t at = p - leaf.first;
                int32_t held;
                std::memcpy(&held, first + static_cast<size_t>(at) * es, 4);
                if (held != p) {
                    break;  // not gapless after all: the general way answers
                }
                if (dataBytes != nullptr) {
                    t.copyOut(leaf.n, at, nullptr, dataBytes + static_cast<size_t>(j) * t.dl);
                }
                where[j] = DbIndexFound{leaf.n.id, leaf.n.position(at)};
            }
            if (j > i) {
                lastKnown = k;
                i = j - 1;
                continue;
            }
        }
        if (k >= 0) {
            lastKnown = k;
            n = &known[k].n;
            idx = t.findInLeaf(*n, key);
            if (idx < 0) {
                return kDbNotFound;
            }
        } else {
            int32_t node;
            if (const int32_t st = searchFrom(t, d->root, kDbIndexEqual, key, node, idx, &searched); st != 0) {
                return st;
            }
            n = &searched;
            if (searched.leaf) {
                lastKnown = remember(searched);
            }
        }
        if (dataBytes != nullptr) {
            t.copyOut(*n, idx, nullptr, dataBytes + static_cast<size_t>(i) * t.dl);
        }
        where[i] = DbIndexFound{n->id, n->position(idx)};
    }
    return 0;
}

void dbIndexFollowLookups(DbIndexDescriptor* d, int32_t count, const DbIndexFound* where)
{
    if (count <= 0) {
        return;
    }
    // The fingers as the lookups one by one leave them: the cursor passes
    // through each key's node in turn, so that the next call finds the
    // leaves of this one (a brick's two layers) without a descent.
    for (int32_t i = 0; i + 1 < count; ++i) {
        if (where[i].node != d->cursorNode) {
            noteCursorMove(d, where[i].node);
            d->cursorNode = where[i].node;
        }
    }
    const DbIndexFound& last = where[count - 1];
    if (last.node != d->cursorNode) {
        noteCursorMove(d, last.node);
    }
    d->cursorNode = last.node;
    d->cursorPosition = last.position;
    if (const DbIndexStorage* s = dbIndexStorage(d->storageKind); s != nullptr) {
        *s->lastPosition() = DbIndexPosition{d->cursorNode, d->cursorPosition};
    }
}

int32_t dbIndexLookupMany(DbIndexDescriptor* d, int32_t count, const void* keys, void* dataOut)
{
    DbIndexFound few[64];
    std::vector<DbIndexFound> spill;
    DbIndexFound* where = few;
    if (count > 64) {
        spill.resize(static_cast<size_t>(count));
        where = spill.data();
    }
    if (const int32_t st = dbIndexFindMany(d, count, keys, dataOut, where); st != 0) {
        return st;
    }
    dbIndexFollowLookups(d, count, where);
    return 0;
}


int32_t dbIndexFirst(DbIndexDescriptor* d, void* keyOut, void* dataOut)
{
    Tree t;
    if (const int32_t st = makeTree(d, t); st != 0) {
        return st;
    }
    if (d->root < 0) {
        return kDbNotFound;
    }
    int32_t node;
    int32_t idx;
    Node found;
    if (const int32_t st = edgeOf(t, d->root, false, node, idx, &found); st != 0) {
        return st;
    }
    return finishFound(t, found, idx, keyOut, dataOut);
}

int32_t dbIndexLast(DbIndexDescriptor* d, void* keyOut, void* dataOut)
{
    Tree t;
    if (const int32_t st = makeTree(d, t); st != 0) {
        return st;
    }
    if (d->root < 0) {
        return kDbNotFound;
    }
    Node n;
    if (d->rightmostLeaf >= 0 && t.load(d->rightmostLeaf, n) == 0 && n.count > 0) {
        t.setCursor(n, n.count - 1);
        t.copyOut(n, n.count - 1, keyOut, dataOut);
        return 0;
    }
    // The rightmost leaf is empty after an append split: the largest key sits above it.
    int32_t node;
    int32_t idx;
    Node found;
    if (const int32_t st = edgeOf(t, d->root, true, node, idx, &found); st != 0) {
        return st;
    }
    return finishFound(t, found, idx, keyOut, dataOut);
}

int32_t dbIndexNext(DbIndexDescriptor* d, DbIndexPosition* position, void* keyOut, void* dataOut)
{
    Tree t;
    if (const int32_t st = makeTree(d, t); st != 0) {
        return st;
    }
    if (d->root < 0 || position == nullptr || position->node < 0) {
        return kDbNotFound;
    }
    Node n;
    int32_t idx;
    if (t.load(position->node, n) != 0 || !n.indexAt(position->position, idx)) {
        return kDbNotFound;
    }
    int32_t node = n.id;
    if (n.leaf && idx + 1 < n.count) {
        ++idx;
    } else {
        const std::vector<uint8_t> probe(n.key(idx), n.key(idx) + t.kl);
        Node found;
        if (const int32_t st = searchFrom(t, d->root, kDbIndexFirstAbove, probe.data(), node, idx, &found); st != 0) {
            return st;
        }
        n = found;
    }
    if (const int32_t st = finishFound(t, n, idx, keyOut, dataOut); st != 0) {
        return st;
    }
    *position = DbIndexPosition{d->cursorNode, d->cursorPosition};
    return 0;
}

namespace {

bool g_appendShortcut = true;

// The import's usual insert, without setting up the whole tree: a persistent
// index of int or two-int keys, the key above its last insert's entry, in
// that leaf with room: right after it, a few entries on, below a later key
// (a second group's members among the first's), or past the largest key
// where that leaf is the rightmost. It leaves the leaf, the descriptor, the
// fingers and the last position exactly as the general path does; false,
// having changed nothing, when any condition fails.
// The leaf of a persistent index's last insert, of int or two-int keys, as
// the shortcuts below take it; false when they cannot. A single insert takes
// it only after a run of inserts in that leaf, as the general path's
// shortcut does; a batch of ascending keys takes it right after a split or
// after its keys crossed into the next leaf, where the next key lands as well.
struct LastInsertLeaf {
    DbSegment* rec;
    uint8_t* base;
    int32_t id, used, at, words, kl, dl, es;
};

[[gnu::always_inline]] inline bool lastInsertLeaf(DbIndexDescriptor* d, LastInsertLeaf& l, int32_t runBefore)
{
    if (!g_appendShortcut || d == nullptr || d->storageKind != kDbIndexPersistent || d->root < 0 ||
        d->consecutiveInserts < runBefore || d->lastInsertNode < 0 || d->lastInsertNode == d->root) {
        return false;
    }
    l.words = d->keyKind == 0 ? 1 : d->keyKind == 1 ? 2 : 0;
    l.kl = d->keyLength;
    l.dl = d->dataLength;
    l.es = l.kl + l.dl;
    if (l.words == 0 || l.words * 4 > l.kl || l.dl < 0 || 3 * (l.es + 4) + 4 > kPersistentNodeSize) {
        return false;
    }
    l.id = d->lastInsertNode;
    DbSegmentTable& table = dbSegmentTable();
    if (l.id <= 0 || l.id >= table.count) {
        return false;
    }
    l.rec = &table.entries[l.id];
    l.base = l.rec->address;
    l.used = l.rec->used;
    l.at = d->lastInsertPosition;
    return l.base != nullptr && l.used >= 4 && l.used <= l.rec->capacity && readHead(l.base) < 0 &&
           (l.used - 4) % l.es == 0 && l.at >= 4 && l.at <= l.used - l.es && (l.at - 4) % l.es == 0;
}

// -1, 0 or 1 as key a is below, equal to or above key b, of words ints.
[[gnu::always_inline]] inline int32_t orderOfWords(const void* a, const void* b, int32_t words)
{
    for (int32_t i = 0; i < words; ++i) {
        int32_t x;
        int32_t y;
        std::memcpy(&x, static_cast<const uint8_t*>(a) + 4 * i, 4);
        std::memcpy(&y, static_cast<const uint8_t*>(b) + 4 * i, 4);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return 0;
}

// What noteInsert does for count entries into the leaf of the last insert,
// the last of them at position.
[[gnu::always_inline]] inline void noteInsertsInLastLeaf(DbIndexDescriptor* d, const LastInsertLeaf& l, int32_t count,
                                                        int32_t position)
{
    l.rec->used = l.used + count * l.es;
    l.rec->dirty = 1;
    d->consecutiveInserts += count;
    d->lastInsertPosition = position;
    placeCursor(d, l.id, position, &g_dbPersistentIndexLast);
}

// The import's usual insert, without setting up the whole tree: the key
// above its last insert's entry, in that leaf with room: right after it, a
// few entries on, below a later key (a second group's members among the
// first's), or past the largest key where that leaf is the rightmost. It
// leaves the leaf, the descriptor, the fingers and the last position exactly
// as the general path does; false, having changed nothing, when any
// condition fails.
[[gnu::always_inline]] inline bool appendAfterLastInsert(DbIndexDescriptor* d, const void* key, const void* data)
{
    LastInsertLeaf l;
    if (!lastInsertLeaf(d, l, 2) || l.used + l.es > l.rec->capacity) {
        return false;
    }
    uint8_t* const base = l.base;
    const int32_t used = l.used;
    const auto order = [&](int32_t offset) { return orderOfWords(key, base + offset, l.words); };
    if (order(l.at) <= 0) {
        return false;  // below: elsewhere; equal: the general path reports the duplicate
    }
    // A few entries on at most; further, the general path's search finds it.
    constexpr int32_t kEntriesOn = 4;
    int32_t place = l.at + l.es;
    for (int32_t on = 0; place < used && on < kEntriesOn; ++on, place += l.es) {
        const int32_t o = order(place);
        if (o == 0) {
            return false;
        }
        if (o < 0) {
            break;
        }
    }
    if (place < used ? order(place) >= 0 : l.id != d->rightmostLeaf) {
        return false;
    }
    if (place < used) {
        std::memmove(base + place + l.es, base + place, static_cast<size_t>(used - place));
    }
    writeEntryBytes(base + place, key, l.kl, data, l.dl);
    noteInsertsInLastLeaf(d, l, 1, place);
    return true;
}

// A key of one or two int words as one number of the same order: the
// second word, signed too, is moved up by 2^31 into the low half.
template <int32_t Words>
[[gnu::always_inline]] inline int64_t orderValue(const uint8_t* p)
{
    int32_t x;
    std::memcpy(&x, p, 4);
    if constexpr (Words == 1) {
        return x;
    } else {
        uint32_t y;
        std::memcpy(&y, p + 4, 4);
        return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | (y ^ 0x80000000u));
    }
}

// Moves the entries of `bytes` bytes at from up to to, above them: the runs
// between merged keys are mostly one entry or none, too short for a call.
template <int32_t ES>
[[gnu::always_inline]] inline void moveEntriesUp(uint8_t* to, const uint8_t* from, int32_t bytes, int32_t es)
{
    if constexpr (ES != 0) {
        es = ES;
    }
    if (bytes > 4 * es) {
        std::memmove(to, from, static_cast<size_t>(bytes));
        return;
    }
    // From the last entry down: to lies at least an entry above from, so no
    // entry is overwritten before it is copied.
    for (int32_t at = bytes - es; at >= 0; at -= es) {
        copyBytes(to + at, from + at, es);
    }
}

// KL and DL, when not 0, are the key and data lengths known when compiled:
// the usual ones copy without a call or a switch.
template <int32_t Words, int32_t KL, int32_t DL>
int32_t mergeIntoLastLeaf(DbIndexDescriptor* d, const LastInsertLeaf& l, const uint8_t* keys, const uint8_t* data,
                          int32_t count)
{
    // Where each key goes among the leaf's entries as they stand.
    constexpr int32_t kMost = kPersistentNodeSize / 4;
    int32_t places[kMost];
    uint8_t* const base = l.base;
    const int32_t used = l.used;
    const int32_t kl = KL != 0 ? KL : l.kl;
    const int32_t dl = KL != 0 ? DL : l.dl;
    const int32_t es = kl + dl;
    const int32_t most = std::min({count, (l.rec->capacity - used) / es, kMost});
    const bool rightmost = l.id == d->rightmostLeaf;
    int64_t below = orderValue<Words>(base + l.at);
    int32_t place = l.at + es;
    int64_t entry = place < used ? orderValue<Words>(base + place) : 0;  // the entry at place
    int32_t m = 0;
    for (; m < most; ++m) {
        const int64_t key = orderValue<Words>(keys + static_cast<size_t>(m) * kl);
        if (key <= below) {
            break;
        }
        while (place < used && entry < key) {
            place += es;
            if (place < used) {
                entry = orderValue<Words>(base + place);
            }
        }
        if (place >= used || entry == key) {
            break;
        }
        places[m] = place;
        below = key;
    }
    // Past the leaf's last entry, which only the rightmost leaf takes: the
    // keys that go on ascending are written where they end, after the
    // entries and the keys that go among them.
    const int32_t among = m;
    if (m < most && place >= used && rightmost) {
        for (; m < most; ++m) {
            const uint8_t* key = keys + static_cast<size_t>(m) * kl;
            const int64_t value = orderValue<Words>(key);
            if (value <= below) {
                break;
            }
            writeEntryBytes(base + used + m * es, key, kl, data != nullptr ? data + static_cast<size_t>(m) * dl : nullptr,
                            dl);
            below = value;
        }
    }
    if (m == 0) {
        return 0;
    }
    const int32_t lastPlace = m > among ? used + (m - 1) * es : places[m - 1] + (m - 1) * es;
    // From the back, each run of entries moved once.
    int32_t from = used;
    int32_t to = used + among * es;
    for (int32_t k = among - 1; k >= 0; --k) {
        const int32_t run = from - places[k];
        to -= run;
        moveEntriesUp<KL != 0 ? KL + DL : 0>(base + to, base + places[k], run, es);
        to -= es;
        writeEntryBytes(base + to, keys + static_cast<size_t>(k) * kl, kl,
                        data != nullptr ? data + static_cast<size_t>(k) * dl : nullptr, dl);
        from = places[k];
    }
    noteInsertsInLastLeaf(d, l, m, lastPlace);
    return m;
}

// Keys from the last insert's entry on, merged into that leaf in one pass:
// as many as it has room for, each above the one before, none equal to an
// entry, none past the leaf's largest key unless the leaf is the rightmost.
// The leaf and the descriptor end as that many inserts one by one leave
// them; how many went in (0: none could).
int32_t mergeAfterLastInsert(DbIndexDescriptor* d, const uint8_t* keys, const uint8_t* data, int32_t count)
{
    LastInsertLeaf l;
    if (count < 2 || !lastInsertLeaf(d, l, 0)) {
        return 0;
    }
    if (l.words == 2 && l.kl == 8 && l.dl == 0) {
        return mergeIntoLastLeaf<2, 8, 0>(d, l, keys, data, count);  // (member, group)
    }
    if (l.words == 2 && l.kl == 8 && l.dl == 8) {
        return mergeIntoLastLeaf<2, 8, 8>(d, l, keys, data, count);  // (group, member) -> record
    }
    return l.words == 1 ? mergeIntoLastLeaf<1, 0, 0>(d, l, keys, data, count)
                        : mergeIntoLastLeaf<2, 0, 0>(d, l, keys, data, count);
}

// Out of line, so that the shortcut pays for none of its set-up.
[[gnu::noinline]] int32_t insertGeneral(DbIndexDescriptor* d, const void* key, const void* data)
{
    Tree t;
    if (const int32_t st = makeTree(d, t); st != 0) {
        return st;
    }
    bool append = false;
    Node n;
    int32_t at;
    // Sequential fast path: after the last insert in the same leaf, below
    // the leaf's next key (or past the largest key, in the rightmost leaf).
    // Ascending keys that fall between ones the index holds (a second group
    // of elements already in the first) land in that leaf, entry after entry.
    if (d->root >= 0 && d->consecutiveInserts > 1 && d->lastInsertNode >= 0 && d->lastInsertNode != d->root &&
        t.load(d->lastInsertNode, n) == 0 && n.leaf && n.indexAt(d->lastInsertPosition, at) &&
        t.compare(key, n.key(at)) > 0) {
        bool fits = false;
        int32_t place = at + 1;
        if (at + 1 < n.count && t.compare(key, n.key(at + 1)) > 0) {
            place = t.lowerBound(n, key, false);
        }
        if (place < n.count) {
            // An equal key is the general path's to report.
            fits = t.compare(key, n.key(place)) < 0;
        } else if (n.id == d->rightmostLeaf) {
            fits = true;
            append = true;
        }
        if (fits && n.count < n.maxEntries()) {
            writeLeafEntry(t, n, place, key, data);
            noteInsert(t, n, place);
            return 0;
        }
    }
    return insertFromRoot(t, key, data, append);
}

} // namespace

void dbIndexUseAppendShortcut(bool on)
{
    g_appendShortcut = on;
}

int32_t dbIndexInsert(DbIndexDescriptor* d, const void* key, const void* data)
{
    return appendAfterLastInsert(d, key, data) ? 0 : insertGeneral(d, key, data);
}

int32_t dbIndexInsertMany(DbIndexDescriptor* d, int32_t count, const void* keys, const void* data, int32_t* status)
{
    if (d == nullptr) {
        // Each key's call answers as one without an index does.
        const int32_t st = dbIndexInsert(d, keys, data);
        if (status != nullptr) {
            std::fill(status, status + std::max(count, 0), st);
        }
        return count > 0 ? st : 0;
    }
    const auto* k = static_cast<const uint8_t*>(keys);
    const auto* v = static_cast<const uint8_t*>(data);
    const size_t kl = static_cast<size_t>(d->keyLength);
    const size_t dl = static_cast<size_t>(std::max(d->dataLength, 0));
    int32_t first = 0;
    for (int32_t i = 0; i < count;) {
        const size_t at = static_cast<size_t>(i);
        const int32_t merged = mergeAfterLastInsert(d, k + at * kl, v != nullptr ? v + at * dl : nullptr, count - i);
        if (merged > 0) {
            if (status != nullptr) {
                std::fill(status + i, status + i + merged, 0);
            }
            i += merged;
            continue;
        }
        const int32_t st = dbIndexInsert(d, k + at * kl, v != nullptr ? v + at * dl : nullptr);
        if (status != nullptr) {
            status[i] = st;
        }
        if (st != 0 && first == 0) {
            first = st;
        }
        ++i;
    }
    return first;
}

int32_t dbIndexAppend(DbIndexDescriptor* d, const void* key, const void* data)
{
    Tree t;
    if (const int32_t st = makeTree(d, t); st != 0) {
        return st;
    }
    if (d->root >= 0) {
        // One comparison keeps a key that is not the largest from breaking the order.
        std::vector<uint8_t> largest;
        bool found = false;
        if (const int32_t st = largestKey(t, largest, found); st != 0) {
            return st;
        }
        if (found && t.compare(key, largest.data()) <= 0) {
            return dbIndexInsert(d, key, data);
        }
        Node n;
        if (const int32_t st = t.load(d->rightmostLeaf, n); st != 0) {
            return st;
        }
        if (n.count < n.maxEntries()) {
            writeLeafEntry(t, n, n.count, key, data);
            noteInsert(t, n, n.count - 1);
            return 0;
        }
    }
    const int32_t st = insertFromRoot(t, key, data, true);
    if (st == 0) {
        d->consecutiveInserts = 0;
    }
    return st;
}

int32_t dbIndexDelete(DbIndexDescriptor* d, const void* key)
{
    Tree t;
    if (const int32_t st = makeTree(d, t); st != 0) {
        return st;
    }
    if (d->root < 0) {
        return kDbNotFound;
    }
    Node n;
    int32_t idx = -1;
    switch (probeCursor(t, key, 3, n, idx)) {
    case Probe::Found:
        std::memmove(n.entry(idx), n.entry(idx + 1), static_cast<size_t>(n.count - idx - 1) * n.es);
        n.setCount(n.count - 1);
        t.setCursor(n, idx < n.count ? idx : idx - 1);
        d->consecutiveInserts = 0;
        d->lastInsertNode = -1;
        return 0;
    case Probe::Absent:
        return kDbNotFound;
    case Probe::Unknown:
        break;
    }
    bool cont = true;
    if (const int32_t st = deleteRec(t, d->root, key, cont, 0); st != 0) {
        return st;
    }
    if (const int32_t st = collapseRoot(t); st != 0) {
        return st;
    }
    d->consecutiveInserts = 0;
    d->lastInsertNode = -1;
    d->cursorNode = -1;
    if (d->root >= 0) {
        // The cursor names the entry now at the deleted place.
        int32_t node;
        if (searchFrom(t, d->root, kDbIndexFirstAtOrAbove, key, node, idx) == 0 ||
            searchFrom(t, d->root, kDbIndexLastAtOrBelow, key, node, idx) == 0) {
            if (t.load(node, n) == 0) {
                t.setCursor(n, idx);
            }
        }
    }
    return 0;
}

int32_t dbIndexDrop(DbIndexDescriptor* d)
{
    Tree t;
    if (const int32_t st = makeTree(d, t); st != 0) {
        return st;
    }
    if (d->root >= 0) {
        if (const int32_t st = freeSubtree(t, d->root, 0); st != 0) {
            return st;
        }
    }
    d->root = -1;
    d->rightmostLeaf = -1;
    d->cursorNode = -1;
    d->lastInsertNode = -1;
    d->consecutiveInserts = 0;
    return 0;
}

int32_t dbIndexCurrentData(DbIndexDescriptor* d, void** address)
{
    Tree t;
    if (const int32_t st = makeTree(d, t); st != 0) {
        return st;
    }
    Node n;
    int32_t idx;
    if (d->root < 0 || d->cursorNode < 0 || t.load(d->cursorNode, n) != 0 || !n.indexAt(d->cursorPosition, idx)) {
        return kDbNotFound;
    }
    n.rec->dirty = 1;
    *address = n.key(idx) + t.kl;
    return 0;
}

int32_t dbIndexWalkInit(DbIndexWalk* walk, DbIndexDescriptor* d)
{
    std::memset(walk, 0, sizeof(*walk));
    walk->descriptor = d;
    walk->keyLength = d->keyLength;
    walk->entrySize = d->keyLength + d->dataLength;
    walk->storageKind = d->storageKind;
    walk->level = d->root < 0 ? -1 : 0;
    walk->depth = d->root < 0 ? 0 : 1;
    walk->levels[0] = DbIndexWalkLevel{d->root, 0, 0};
    return 0;
}

int32_t dbIndexWalkNext(DbIndexWalk* walk, void** keyAddress, void** dataAddress)
{
    Tree t;
    if (const int32_t st = makeTree(walk->descriptor, t); st != 0) {
        return st;
    }
    while (walk->level >= 0) {
        DbIndexWalkLevel& at = walk->levels[walk->level];
        Node n;
        if (const int32_t st = t.load(at.node, n); st != 0) {
            return st;
        }
        uint8_t* key = nullptr;
        if (n.leaf) {
            if (at.next < n.count) {
                key = n.key(at.next++);
            }
        } else if (at.phase == 0) {
            if (walk->level + 1 >= kDbIndexWalkMaxDepth) {
                return kDbCorruptHeap;
            }
            at.phase = 1;
            walk->levels[++walk->level] = DbIndexWalkLevel{n.child(at.next), 0, 0};
            walk->depth = std::max(walk->depth, walk->level + 1);
            continue;
        } else if (at.next < n.count) {
            key = n.key(at.next++);
            at.phase = 0;
        }
        if (key == nullptr) {
            --walk->level;
            continue;
        }
        if (keyAddress != nullptr) {
            *keyAddress = key;
        }
        if (dataAddress != nullptr) {
            *dataAddress = key + t.kl;
        }
        return 0;
    }
    return kDbNotFound;
}

DbIndexPosition* dbIndexLastPosition(const DbIndexDescriptor* d)
{
    const DbIndexStorage* s = dbIndexStorage(d->storageKind);
    return s == nullptr ? nullptr : s->lastPosition();
}

void dbIndexSetCompare(DbIndexDescriptor* d)
{
    d->compare = dbIndexCompareForKind(d->keyKind);
}

void* bTreeAlloc(int32_t size)
{
    if (size <= 0) {
        return nullptr;
    }
    void* block = MemAlloc(kMemApplication, size, __FILE__, __LINE__);
    if (block != nullptr) {
        std::memset(block, 0, size);
    }
    return block;
}

DbIndexDescriptor* bTreeInit(DbIndexDescriptor* d, int32_t keyLength, int32_t dataLength, DbIndexCompare compare)
{
    if (d == nullptr || compare == nullptr || keyLength <= 0 || dataLength < 0 ||
        3 * (keyLength + dataLength + 4) + 4 > kMemoryNodeSize) {
        return nullptr;
    }
    d->storageKind = kDbIndexMemory;
    d->keyLength = keyLength;
    d->dataLength = dataLength;
    d->compare = compare;
    d->notFoundStatus = kDbNotFound;
    d->duplicateStatus = kDbDuplicateKey;
    d->root = -1;
    d->rightmostLeaf = -1;
    d->cursorNode = -1;
    d->lastInsertNode = -1;
    d->consecutiveInserts = 0;
    return d;
}

int32_t bTreeDrop(DbIndexDescriptor* d)
{
    return d->root < 0 ? 0 : dbIndexDrop(d);
}

void bTreeFree(void* block)
{
    if (block != nullptr) {
        MemFree(kMemApplication, block, __FILE__, __LINE__);
    }
}

void bTreeDestroy(DbIndexDescriptor* d)
{
    if (d == nullptr) {
        return;
    }
    bTreeDrop(d);
    bTreeFree(d);
}
