/*
 * Keeps lists of the elements that use a node, as persistent pointers in heap blocks hung on the
 * node records. A build sizes and fills the lists from the element table; from then on the add and
 * remove calls keep list and elementCount in step, while without a build they change the count
 * alone. g_links.built tells the two states apart and decides whether node->links may be followed.
 * The iterator calls build the lists on demand and give the elements of a node in ascending id
 * order.
 */
#include "db/fem/node_element_links.h"

#include <climits>
#include <cstring>

#include "db/fem/element_table.h"
#include "db/fem/mesh_status.h"
#include "db/fem/node_table.h"
#include "db/util/btree_index.h"
#include "db/util/store_status.h"
#include "db/util/table_class.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

constexpr int32_t kMemApplication = 7;

// A node's list: its capacity, then the pointers of the elements that use
// the node; the node's count says how many are filled.
struct LinkList {
    int32_t capacity;
    int32_t filled;   // used only while a build fills the list
    DbPersistentPtr elements[];
};

struct Links {
    int32_t built = 0;
} g_links;

LinkList* listOf(const DbNodeRecord* node)
{
    return static_cast<LinkList*>(node->links);
}

LinkList* newList(int32_t capacity)
{
    // sizeof covers the head without the slots; the capacity is widened before the multiplication
    // so that the product is formed in 64 bits.
    const uint64_t bytes = sizeof(LinkList) + static_cast<uint64_t>(capacity) * sizeof(DbPersistentPtr);
    auto* list = static_cast<LinkList*>(MemAlloc(kMemApplication, bytes, __FILE__, __LINE__));
    if (list != nullptr) {
        // Clears filled as well, which the build uses as its append position.
        std::memset(list, 0, bytes);
        list->capacity = capacity;
    }
    return list;
}

DbIndexDescriptor* nodeIds()
{
    return &dbTableClasses()[kDbNodeClass].indexes[0];
}

DbIndexDescriptor* elementIds()
{
    return &dbTableClasses()[kDbElementClass].indexes[0];
}

// Calls visit(record address, record pointer) for every record of an id
// index in id order; stops at a failure.
template <typename Visit>
int32_t forEachRecord(DbIndexDescriptor* ids, Visit visit)
{
    DbIndexWalk walk;
    dbIndexWalkInit(&walk, ids);
    for (;;) {
        void* data = nullptr;
        int32_t st = dbIndexWalkNext(&walk, nullptr, &data);
        // Running off the end of the index is the normal way out and becomes 0; other failures are
        // passed on.
        if (st == kDbNotFound) {
            return 0;
        }
        if (st != 0) {
            return st;
        }
        DbPersistentPtr pointer;
        // Copied byte by byte, since the index gives untyped data with no promise of alignment.
        std::memcpy(&pointer, data, sizeof pointer);
        void* address = nullptr;
        if (st = dbAddressForRead(pointer, &address); st != 0) {
            return st;
        }
        if (st = visit(address, pointer); st != 0) {
            return st;
        }
    }
}

// Calls visit(node) for every node record in id order; stops at a failure.
template <typename Visit>
int32_t forEachNode(Visit visit)
{
    return forEachRecord(nodeIds(), [&](void* address, DbPersistentPtr pointer) {
        return visit(static_cast<DbNodeRecord*>(address), pointer);
    });
}

// Calls visit(node, element pointer) once for every distinct node of every
// element, in element id order; stops at a failure.
template <typename Visit>
int32_t forEachElementNode(Visit visit)
{
    return forEachRecord(elementIds(), [&](void* address, DbPersistentPtr elementPointer) -> int32_t {
        const auto* element = static_cast<const DbElementRecord*>(address);
        if (element->nodes.segment == 0 || element->nodeCount == 0) {
            return 0;
        }
        void* slotsAddress = nullptr;
        int32_t st = 0;
        if (st = dbAddressForRead(element->nodes, &slotsAddress); st != 0) {
            return st;
        }
        const auto* slots = static_cast<const DbPersistentPtr*>(slotsAddress);
        const int32_t n = element->nodeCount;
        for (int32_t i = 0; i < n; ++i) {
            const DbPersistentPtr p = slots[i];
            // Segment 0 marks an empty slot, which is skipped without ending the element.
            if (p.segment == 0) {
                continue;
            }
            // A node can fill several slots of one element. Slots {A, B, A} visit A and B once
            // each, so the element counts once for A; without this the lists would hold
            // duplicates. The search looks back over earlier slots only.
            bool seen = false;
            for (int32_t j = 0; j < i && !seen; ++j) {
                seen = slots[j].segment == p.segment && slots[j].offset == p.offset;
            }
            if (seen) {
                continue;
            }
            void* nodeAddress = nullptr;
            // Addressed for writing because the visitors change the node record.
            if (st = dbAddressForWrite(p, &nodeAddress); st != 0) {
                return st;
            }
            if (st = visit(static_cast<DbNodeRecord*>(nodeAddress), elementPointer); st != 0) {
                return st;
            }
        }
        return 0;
    });
}

int32_t elementIdAt(DbPersistentPtr pointer, int32_t* id)
{
    void* address = nullptr;
    if (const int32_t st = dbAddressForRead(pointer, &address); st != 0) {
        return st;
    }
    *id = static_cast<const DbElementRecord*>(address)->id;
    return 0;
}

} // namespace

int32_t mDbNodeElementLinksBuilt()
{
    return g_links.built;
}

// The lists are sized from the elements really there, never from the stored
// counts, which a stopped build or an older file may have left wrong.
int32_t mDbBuildNodeElementLinks()
{
    if (g_links.built != 0) {
        return 0;
    }
    // The stored list addresses are stale: forget them before anything is allocated.
    int32_t st = forEachNode([](DbNodeRecord* node, DbPersistentPtr pointer) {
        // The walk gives an address for reading, so one for writing is asked for before the fields
        // change.
        void* address = nullptr;
        if (const int32_t s = dbAddressForWrite(pointer, &address); s != 0) {
            return s;
        }
        node->links = nullptr;
        node->elementCount = 0;
        return 0;
    });
    if (st != 0) {
        return st;
    }
    // Counts first, so that each list can be allocated at its final size. The fill pass below
    // repeats the same walk and therefore meets the same pairs of node and element.
    st = forEachElementNode([](DbNodeRecord* node, DbPersistentPtr) {
        ++node->elementCount;
        return 0;
    });
    if (st != 0) {
        return st;
    }
    // Set before any list exists, because mDbFreeNodeElementLinks returns at once while it is 0. A
    // failure in either pass below could otherwise not free the lists already made.
    g_links.built = 1;
    st = forEachNode([](DbNodeRecord* node, DbPersistentPtr) {
        // A node without elements keeps a null list; addElementToNode makes one when its first
        // element arrives.
        if (node->elementCount <= 0) {
            return 0;
        }
        LinkList* list = newList(node->elementCount);
        if (list == nullptr) {
            return kDbLinkBuildNoMemory;
        }
        node->links = list;
        return 0;
    });
    if (st == 0) {
        st = forEachElementNode([](DbNodeRecord* node, DbPersistentPtr element) {
            LinkList* list = listOf(node);
            if (list != nullptr && list->filled < list->capacity) {
                list->elements[list->filled++] = element;
            }
            return 0;
        });
    }
    // A failed build drops its partial lists and leaves built at 0, so a later call starts again
    // from the counting.
    if (st != 0) {
        mDbFreeNodeElementLinks();
    }
    return st;
}

// Frees the lists but leaves elementCount, which the add and remove calls go on changing while
// nothing is built.
void mDbFreeNodeElementLinks()
{
    if (g_links.built == 0) {
        return;
    }
    // The address carries nothing on file, so clearing it needs no page write.
    forEachNode([](DbNodeRecord* node, DbPersistentPtr) {
        if (node->links != nullptr) {
            MemFree(kMemApplication, node->links, __FILE__, __LINE__);
            node->links = nullptr;
        }
        return 0;
    });
    g_links.built = 0;
}

void dbNodeElementListRelease(DbNodeRecord* node)
{
    // While nothing is built, links may hold a stale address from the file, so it is cleared but
    // not freed.
    if (g_links.built != 0 && node->links != nullptr) {
        MemFree(kMemApplication, node->links, __FILE__, __LINE__);
    }
    node->links = nullptr;
}

int32_t mDbInitElementsByNode(DbNodeElementIterator* iterator, int32_t nodeId)
{
    DbPersistentPtr pointer{};
    if (mDbLookupNodeKeyId(nodeId, &pointer) != 0) {
        // An unknown node is no error here: the -1 makes the first next call answer kDbNotFound.
        iterator->nodeId = -1;
        iterator->lastElementId = 0;
        return 0;
    }
    mDbBuildNodeElementLinks();
    iterator->nodeId = nodeId;
    iterator->lastElementId = 0;
    return 0;
}

int32_t mDbNextElementByNode(DbNodeElementIterator* iterator, int32_t* elementId, int32_t* position,
                             int32_t* topology)
{
    // The second test covers lists freed since the init, and a build that did not succeed.
    if (iterator->nodeId < 0 || g_links.built == 0) {
        return kDbNotFound;
    }
    DbPersistentPtr nodePointer{};
    if (const int32_t st = mDbLookupNodeKeyId(iterator->nodeId, &nodePointer); st != 0) {
        return st;
    }
    void* address = nullptr;
    if (const int32_t st = dbAddressForRead(nodePointer, &address); st != 0) {
        return st;
    }
    const auto* node = static_cast<const DbNodeRecord*>(address);
    const LinkList* list = listOf(node);
    if (node->elementCount <= 0 || list == nullptr) {
        return kDbNotFound;
    }
    const int32_t n = node->elementCount < list->capacity ? node->elementCount : list->capacity;
    // Scans the whole list for the smallest id above the last one given, as the list itself is
    // unsorted. {30, 10, 20} gives 10, 20 and 30, then kDbNotFound. Since the iterator holds an id
    // and not a slot, elements may be added or removed between calls. It starts from 0, so only
    // ids above 0 are found.
    int32_t best = INT32_MAX;
    bool found = false;
    DbPersistentPtr bestPointer{};
    for (int32_t i = 0; i < n; ++i) {
        int32_t id = 0;
        if (const int32_t st = elementIdAt(list->elements[i], &id); st != 0) {
            return st;
        }
        if (id > iterator->lastElementId && (!found || id < best)) {
            best = id;
            bestPointer = list->elements[i];
            found = true;
        }
    }
    if (!found) {
        return kDbNotFound;
    }
    if (const int32_t st = dbAddressForRead(bestPointer, &address); st != 0) {
        return st;
    }
    const auto* element = static_cast<const DbElementRecord*>(address);
    // One past the last slot stands for a node that is not among the slots of the element;
    // otherwise the position is its first slot, counted from 1.
    int32_t at = element->nodeCount + 1;
    if (element->nodes.segment != 0) {
        void* slotsAddress = nullptr;
        if (const int32_t st = dbAddressForRead(element->nodes, &slotsAddress); st != 0) {
            return st;
        }
        const auto* slots = static_cast<const DbPersistentPtr*>(slotsAddress);
        for (int32_t i = 0; i < element->nodeCount; ++i) {
            if (slots[i].segment == nodePointer.segment && slots[i].offset == nodePointer.offset) {
                at = i + 1;
                break;
            }
        }
    }
    *elementId = best;
    *position = at;
    *topology = element->topology;
    iterator->lastElementId = best;
    return 0;
}

namespace {

// known: the element's pointer when the caller has it, else it is looked up.
int32_t addElementToNode(DbPersistentPtr nodePointer, int32_t elementId, const DbPersistentPtr* known)
{
    // With lists built, the pointer is appended and the count raised; without them the element is
    // not even looked up and the count alone goes up.
    void* address = nullptr;
    if (const int32_t st = dbAddressForWrite(nodePointer, &address); st != 0) {
        return st;
    }
    auto* node = static_cast<DbNodeRecord*>(address);
    if (g_links.built != 0) {
        DbPersistentPtr elementPointer{};
        if (known != nullptr) {
            elementPointer = *known;
        } else if (const int32_t st = mDbLookupElementKeyId(elementId, &elementPointer); st != 0) {
            return st;
        }
        LinkList* list = listOf(node);
        const int32_t count = node->elementCount > 0 ? node->elementCount : 0;
        if (list == nullptr || count >= list->capacity) {
            // Adds 4 slots below a count of 4 and half the count from there on, so that not every
            // addition reallocates: a full list of 3 grows to 7, one of 10 to 15.
            const int32_t capacity = count + (count < 4 ? 4 : count / 2);
            const uint64_t bytes = sizeof(LinkList) + static_cast<uint64_t>(capacity) * sizeof(DbPersistentPtr);
            auto* grown = static_cast<LinkList*>(MemReAlloc(kMemApplication, list, bytes, __FILE__, __LINE__));
            if (grown == nullptr) {
                // Nothing in the node record has changed yet, so its count still matches the list.
                return kDbNoMemory;
            }
            // This block did not come from newList, which would have cleared the field.
            if (list == nullptr) {
                grown->filled = 0;
            }
            grown->capacity = capacity;
            list = grown;
            node->links = list;
        }
        list->elements[count] = elementPointer;
        // Writes back the count used as slot number: a stored -1 was taken as 0, and the increment
        // below makes it 1.
        node->elementCount = count;
    }
    ++node->elementCount;
    return 0;
}

} // namespace

int32_t mDbAddElementToNode(DbPersistentPtr nodePointer, int32_t elementId)
{
    return addElementToNode(nodePointer, elementId, nullptr);
}

// Needs no lookup by id, so it also works for an element that is not yet in the id index; the 0
// passed as id is not used.
int32_t dbAddElementToNode(DbPersistentPtr nodePointer, DbPersistentPtr elementPointer)
{
    return addElementToNode(nodePointer, 0, &elementPointer);
}

int32_t mDbRemoveElementFromNode(int32_t nodeId, int32_t elementId)
{
    DbPersistentPtr nodePointer{};
    if (const int32_t st = mDbLookupNodeKeyId(nodeId, &nodePointer); st != 0) {
        return st;
    }
    void* address = nullptr;
    if (const int32_t st = dbAddressForWrite(nodePointer, &address); st != 0) {
        return st;
    }
    auto* node = static_cast<DbNodeRecord*>(address);
    // Without lists there is nothing to check the element against, so the caller must name one
    // that really uses the node, or the count drifts.
    if (g_links.built == 0) {
        --node->elementCount;
        return 0;
    }
    LinkList* list = listOf(node);
    if (list == nullptr || node->elementCount <= 0) {
        return kDbNotFound;
    }
    const int32_t n = node->elementCount < list->capacity ? node->elementCount : list->capacity;
    for (int32_t i = 0; i < n; ++i) {
        int32_t id = 0;
        if (const int32_t st = elementIdAt(list->elements[i], &id); st != 0) {
            return st;
        }
        if (id != elementId) {
            continue;
        }
        // Set from the bounded n, so that count and list agree again after the removal.
        node->elementCount = n - 1;
        // The last element takes the block with it; the null list is the same state that a build
        // gives a node without elements.
        if (node->elementCount == 0) {
            MemFree(kMemApplication, list, __FILE__, __LINE__);
            node->links = nullptr;
        } else {
            // Closes the gap and keeps the order of the rest: removing slot 1 of 4 moves 4 - 1 - 1
            // = 2 pointers down. The capacity stays, so a later addition can reuse the slot.
            std::memmove(&list->elements[i], &list->elements[i + 1],
                         static_cast<size_t>(n - i - 1) * sizeof(DbPersistentPtr));
        }
        return 0;
    }
    return kDbNotFound;
}
