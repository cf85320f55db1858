/*
 * Stores caller records in bucket chains whose heads sit right behind each table's header. Insert,
 * find and delete go through locate, which hashes the record to a bucket and walks the sorted
 * chain to the link where an equal entry is or would be; they then read, splice or unlink at that
 * link. Tables that are not intrusive take chain nodes from shared slabs and give them back on
 * delete and destroy. The slab and name lists are process-wide state without a lock, so concurrent
 * calls need serialising outside.
 */
#include "utilities/hash/hash_table.h"

#include "utilities/memory/raw_heap.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// A chain entry: either the caller's record (intrusive tables) or a node.
struct Entry {
    Entry* next;
};

struct Node {
    // Must stay the first member: chains are walked through Entry, which sees just this link.
    Node* next;
    void* record;
};

constexpr int32_t kNodesPerSlab = 512;

struct Slab {
    Slab* next;
    Node* freeList;
    Node nodes[kNodesPerSlab];
};
// 8 + 8 + 512 * 16 = 8208 bytes with 8-byte pointers.
static_assert(sizeof(Node) == 16 && sizeof(Slab) == 8208);

struct NameRecord {
    NameRecord* prev;
    NameRecord* next;
    HashTable* table;
    // the NUL-terminated name follows
};

char* nameText(NameRecord* rec)
{
    return reinterpret_cast<char*>(rec + 1);
}

struct HashState {
    Slab* slabs = nullptr;        // oldest first; never released
    NameRecord* names = nullptr;  // newest first
};

HashState state;

Entry** heads(const HashTable* table)
{
    return reinterpret_cast<Entry**>(const_cast<HashTable*>(table) + 1);
}

bool intrusive(const HashTable* table)
{
    return (table->flags & HASH_INTRUSIVE) != 0;
}

const void* recordOf(const HashTable* table, const Entry* entry)
{
    return intrusive(table) ? static_cast<const void*>(entry) : reinterpret_cast<const Node*>(entry)->record;
}

// Truncating remainder, moved into range for negative hashes.
int32_t bucketOf(const HashTable* table, const void* record)
{
    // A hash of -7 with 5 buckets leaves -2, which becomes bucket 3.
    int32_t b = table->hash(record) % table->bucketCount;
    return b < 0 ? b + table->bucketCount : b;
}

// Takes a node from the oldest slab that has a free one; when none has, a new slab is appended at
// the end of the list.
Node* takeNode()
{
    Slab* last = nullptr;
    for (Slab* s = state.slabs; s; s = s->next) {
        if (s->freeList) {
            Node* n = s->freeList;
            s->freeList = n->next;
            return n;
        }
        last = s;
    }
    auto* s = static_cast<Slab*>(rawheapalloc(sizeof(Slab)));
    if (!s)
        return nullptr;
    s->next = nullptr;
    for (int32_t i = 0; i < kNodesPerSlab; ++i)
        s->nodes[i].next = i + 1 < kNodesPerSlab ? &s->nodes[i + 1] : nullptr;
    // Node 0 goes to the caller at once, so the free list starts at node 1.
    s->freeList = s->nodes[0].next;
    if (last)
        last->next = s;
    else
        state.slabs = s;
    return &s->nodes[0];
}

// A node does not record its slab, so the owner is found by address range. A node outside all
// slabs is reported and left alone.
void giveNode(Node* node)
{
    auto addr = reinterpret_cast<uintptr_t>(node);
    for (Slab* s = state.slabs; s; s = s->next) {
        auto lo = reinterpret_cast<uintptr_t>(&s->nodes[0]);
        auto hi = reinterpret_cast<uintptr_t>(&s->nodes[kNodesPerSlab]);
        if (addr >= lo && addr < hi) {
            node->next = s->freeList;
            s->freeList = node;
            return;
        }
    }
    std::fprintf(stderr, "Error in hash entry free!\n");
}

// Walks the record's chain. Returns the link that points at the first entry
// not above the record; *cmp is the comparator's result against that entry.
Entry** locate(const HashTable* table, const void* record, int32_t* cmp)
{
    Entry** link = &heads(table)[bucketOf(table, record)];
    *cmp = 1;
    // With a chain 9, 6, 2, a search for 7 passes 9 and stops at 6 with a positive result;
    // inserting at that link gives 9, 7, 6, 2. At the chain's end the result is non-zero.
    while (*link) {
        *cmp = table->compare(record, recordOf(table, *link));
        if (*cmp >= 0)
            break;
        link = &(*link)->next;
    }
    return link;
}

} // namespace

HashTable* hashcreate(HashFunction hash, HashCompare compare, int32_t bucketCount, int32_t flags,
                      const char* name)
{
    if (bucketCount < 1 || !hash || !compare)
        return nullptr;
    auto* table = static_cast<HashTable*>(
        rawheapalloc(sizeof(HashTable) + sizeof(Entry*) * static_cast<std::size_t>(bucketCount)));
    if (!table)
        return nullptr;
    table->bucketCount = bucketCount;
    table->hash = hash;
    table->compare = compare;
    table->flags = flags;
    std::memset(heads(table), 0, sizeof(Entry*) * static_cast<std::size_t>(bucketCount));

    const char* text = name && *name ? name : "NoName";
    std::size_t len = std::strlen(text);
    auto* rec = static_cast<NameRecord*>(rawheapalloc(sizeof(NameRecord) + len + 1));
    // Without memory for the name the table is still returned and works; hashtablename then gives
    // null for it.
    if (rec) {
        rec->prev = nullptr;
        rec->next = state.names;
        rec->table = table;
        std::memcpy(nameText(rec), text, len + 1);
        if (state.names)
            state.names->prev = rec;
        state.names = rec;
    }
    return table;
}

int32_t hashinsert(HashTable* table, void* record)
{
    int32_t cmp;
    Entry** link = locate(table, record, &cmp);
    if (*link && cmp == 0)
        return 1;
    Entry* entry;
    if (intrusive(table)) {
        entry = static_cast<Entry*>(record);
    } else {
        // The node is taken before the chain is touched, so a failure leaves the table unchanged.
        Node* node = takeNode();
        if (!node)
            return 2;
        node->record = record;
        entry = reinterpret_cast<Entry*>(node);
    }
    entry->next = *link;
    *link = entry;
    return 0;
}

void* hashfind(const HashTable* table, const void* key)
{
    int32_t cmp;
    Entry** link = locate(table, key, &cmp);
    if (!*link || cmp != 0)
        return nullptr;
    return const_cast<void*>(recordOf(table, *link));
}

int32_t hashdelete(HashTable* table, const void* key)
{
    int32_t cmp;
    Entry** link = locate(table, key, &cmp);
    if (!*link || cmp != 0)
        return 1;
    Entry* entry = *link;
    *link = entry->next;
    if (!intrusive(table))
        giveNode(reinterpret_cast<Node*>(entry));
    return 0;
}

void* hashiterate(const HashTable* table, HashCursor* cursor)
{
    if (cursor->bucket == 0) {
        cursor->bucket = 1;
        cursor->next = nullptr;
    }
    while (!cursor->next) {
        // The bucket number stays past the last one, so further calls at the end keep returning
        // null.
        if (cursor->bucket > table->bucketCount)
            return nullptr;
        cursor->next = heads(table)[cursor->bucket - 1];
        ++cursor->bucket;
    }
    auto* entry = static_cast<Entry*>(cursor->next);
    // The successor is saved now because the caller may free this entry, and its link with it.
    cursor->next = entry->next;
    return const_cast<void*>(recordOf(table, entry));
}

void hashdestroy(HashTable* table)
{
    if (!table)
        return;
    for (NameRecord* rec = state.names; rec; rec = rec->next) {
        if (rec->table != table)
            continue;
        if (rec->prev)
            rec->prev->next = rec->next;
        else
            state.names = rec->next;
        if (rec->next)
            rec->next->prev = rec->prev;
        rawheapfree(rec);
        // Leaving the loop here matters: its step would read rec->next from freed memory.
        break;
    }
    // Just the nodes go back; the records themselves remain the caller's to free.
    if (!intrusive(table)) {
        for (int32_t b = 0; b < table->bucketCount; ++b) {
            for (Entry* e = heads(table)[b]; e;) {
                // Read first, because giveNode overwrites the link with the free list.
                Entry* next = e->next;
                giveNode(reinterpret_cast<Node*>(e));
                e = next;
            }
        }
    }
    rawheapfree(table);
}

const char* hashtablename(const HashTable* table)
{
    for (NameRecord* rec = state.names; rec; rec = rec->next)
        if (rec->table == table)
            return nameText(rec);
    return nullptr;
}

HashSlabStats hashslabstats()
{
    HashSlabStats stats{0, 0};
    for (Slab* s = state.slabs; s; s = s->next) {
        ++stats.slabs;
        for (Node* n = s->freeList; n; n = n->next)
            ++stats.freeNodes;
    }
    return stats;
}
