/*
 * Growable int32 arrays read through one built-in cursor, and two process-wide lists of changed
 * ids built on them. The adding functions first go through makeRoom and then append or insert; the
 * reading functions return 1 with a value, or 0 once the cursor has left the entries. Forward and
 * backward reading share that cursor, so listRewind has to come before a walk with listPrev. When
 * memory runs out, an add leaves the entries as they were and reports only on stderr.
 */
#include "db/util/int_list.h"

#include <cstdio>
#include <cstring>

#include "utilities/memory/tracked_alloc.h"

namespace {

constexpr int32_t kMemApplication = 7;
constexpr int32_t kGrowth = 256;

struct ChangedLists {
    DbIntList curves{};
    DbIntList surfaces{};
} g_changed;

// Room for one more entry; false (and a message) when the array cannot grow.
bool makeRoom(DbIntList* list)
{
    if (list->items != nullptr && list->count < list->capacity) {
        return true;
    }
    // A list without an array starts with 256 entries and then grows by 256 at a time, so 256
    // becomes 512.
    const int32_t capacity = list->items == nullptr ? kGrowth : list->capacity + kGrowth;
    const uint64_t bytes = static_cast<uint64_t>(capacity) * sizeof(int32_t);
    void* block = list->items == nullptr ? MemAlloc(kMemApplication, bytes, __FILE__, __LINE__)
                                         : MemReAlloc(kMemApplication, list->items, bytes, __FILE__, __LINE__);
    if (block == nullptr) {
        std::fprintf(stderr, "Memory allocation failure in \"listAdd\"\n");
        return false;
    }
    list->items = static_cast<int32_t*>(block);
    list->capacity = capacity;
    return true;
}

void freeList(DbIntList* list)
{
    if (list->items != nullptr) {
        MemFree(kMemApplication, list->items, __FILE__, __LINE__);
    }
    *list = DbIntList{};
}

} // namespace

void listAdd(DbIntList* list, int32_t value)
{
    if (makeRoom(list)) {
        list->items[list->count++] = value;
    }
}

void listAddUnique(DbIntList* list, int32_t value)
{
    if (!makeRoom(list)) {
        return;
    }
    // Room was made before this search, so a full list may grow even when the value turns out to
    // be present.
    for (int32_t i = 0; i < list->count; ++i) {
        if (list->items[i] == value) {
            return;
        }
    }
    list->items[list->count++] = value;
}

void listInsertSorted(DbIntList* list, int32_t value)
{
    if (!makeRoom(list)) {
        return;
    }
    int32_t lo = 0;
    int32_t hi = list->count;  // first entry larger than the value lies in [lo, hi]
    while (lo < hi) {
        const int32_t mid = (lo + hi) / 2;
        if (list->items[mid] == value) {
            return;
        }
        if (list->items[mid] < value) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    // Here lo is the number of smaller entries: for 2, 5, 9 and the value 7 it is 2, so 9 moves up
    // and 7 takes its slot. The search relies on the entries being in ascending order already.
    std::memmove(list->items + lo + 1, list->items + lo, static_cast<size_t>(list->count - lo) * sizeof(int32_t));
    list->items[lo] = value;
    ++list->count;
}

int32_t listNext(DbIntList* list, int32_t* value)
{
    if (list->cursor < 0 || list->cursor >= list->count) {
        return 0;
    }
    *value = list->items[list->cursor++];
    return 1;
}

void listRewind(DbIntList* list)
{
    // An empty list gets cursor -1, on which listPrev returns 0.
    list->cursor = list->count - 1;
    list->last = list->count - 1;
}

int32_t listPrev(DbIntList* list, int32_t* value)
{
    if (list->cursor < 0 || list->cursor >= list->count) {
        return 0;
    }
    *value = list->items[list->cursor--];
    return 1;
}

int32_t listNextOther(DbIntList* list, int32_t* value)
{
    while (list->cursor >= 0 && list->cursor < list->count) {
        const int32_t v = list->items[list->cursor++];
        // Repeats that stand together come out once: after a different value, 5, 5, 7, 5 gives 5,
        // 7, 5.
        if (v != list->last) {
            list->last = v;
            *value = v;
            return 1;
        }
    }
    return 0;
}

void DbChangedListAdd(int32_t id)
{
    listAdd(&g_changed.curves, id);
}

void DbChangedListAdd2(int32_t id)
{
    listAdd(&g_changed.surfaces, id);
}

// The arrays are freed here: emptying a list by dropping its array would leak it.
void DbChangedListsReset()
{
    freeList(&g_changed.curves);
    freeList(&g_changed.surfaces);
}

const DbIntList* DbChangedList(int32_t which)
{
    switch (which) {
    case 1: return &g_changed.curves;
    case 2: return &g_changed.surfaces;
    default: return nullptr;
    }
}
