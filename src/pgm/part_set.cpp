/*
 * Keeps one kernel rollback mark in step with a list of kernel parts held in two stages. A part is
 * added as pending; a commit replaces the mark and then moves the pending parts into the sorted
 * loaded list, while an undo goes back to the mark and drops them. Name lookups read both stages,
 * the walk only the loaded one. All state is one file-wide object with a single walk position, so
 * a walk begins with the First call and two walks cannot overlap.
 */
#include "pgm/part_set.h"

#include <cstring>

#include "db/util/int_list.h"
#include "pgm/delta_store.h"
#include "platform/kernel/kernel.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

constexpr int32_t kPendingApplication = 15;
constexpr int32_t kPendingGrowth = 50;

struct PartSet {
    DbIntList loaded{};
    int32_t* pending = nullptr;
    int32_t pendingCount = 0;
    int32_t pendingCapacity = 0;
} g_parts;

// Same rules for a pending and a loaded entry: 1 on a match, a failure
// status with the entry, else 0 to go on.
int32_t matchPart(int32_t candidate, const char* name, int32_t* part)
{
    char partName[512] = {};
    const int32_t st = SgmDbGetCadPartName(candidate, partName);
    // A part whose name cannot be read ends the whole search, because the caller stops at the
    // first nonzero value.
    if (st != 0) {
        *part = candidate;
        return st;
    }
    if (std::strcmp(partName, name) == 0) {
        *part = candidate;
        return 1;
    }
    return 0;
}

} // namespace

int32_t EdsPsMarkCommit()
{
    int32_t& mark = edsPsRollbackMark();
    if (mark > 0) {
        PK_MARK_delete(mark);
        mark = 0;
    }
    if (const PK_ERROR_code_t rc = PK_MARK_create(&mark); rc != 0) {
        mark = 0;
        return rc;
    }
    // Pending parts move over only once the new mark exists; when its creation fails they stay
    // pending.
    return EdsPsPartListApply();
}

int32_t EdsPsMarkUndo()
{
    int32_t& mark = edsPsRollbackMark();
    if (mark <= 0) {
        return 0;
    }
    // A failed return to the mark leaves both the mark and the pending parts as they were.
    if (const PK_ERROR_code_t rc = PK_MARK_goto(mark); rc != 0) {
        return rc;
    }
    const PK_ERROR_code_t rc = PK_MARK_delete(mark);
    mark = 0;
    EdsPsPartListDiscard();
    return rc;
}

int32_t EdsPsMarkExists()
{
    return edsPsRollbackMark() > 0 ? 1 : 0;
}

int32_t EdsPsPartListAdd(int32_t part)
{
    // The block grows by 50 entries when full, so the 51st part takes the capacity from 50 to 100.
    // Apply, discard and clear reset only the count and keep the block for reuse.
    if (g_parts.pendingCount == g_parts.pendingCapacity) {
        const int32_t capacity = g_parts.pendingCapacity + kPendingGrowth;
        const uint64_t bytes = static_cast<uint64_t>(capacity) * sizeof(int32_t);
        void* block = g_parts.pending == nullptr
                          ? MemAlloc(kPendingApplication, bytes, __FILE__, __LINE__)
                          : MemReAlloc(kPendingApplication, g_parts.pending, bytes, __FILE__, __LINE__);
        if (block == nullptr) {
            return 0;
        }
        g_parts.pending = static_cast<int32_t*>(block);
        g_parts.pendingCapacity = capacity;
    }
    g_parts.pending[g_parts.pendingCount++] = part;
    return 0;
}

int32_t EdsPsPartListApply()
{
    for (int32_t i = 0; i < g_parts.pendingCount; ++i) {
        listInsertSorted(&g_parts.loaded, g_parts.pending[i]);
    }
    g_parts.pendingCount = 0;
    return 0;
}

void EdsPsPartListDiscard()
{
    g_parts.pendingCount = 0;
}

void EdsPsPartListClear()
{
    if (g_parts.loaded.items != nullptr) {
        MemFree(7, g_parts.loaded.items, __FILE__, __LINE__);
    }
    g_parts.loaded = DbIntList{};
    g_parts.pendingCount = 0;
}

int32_t EdsPsPartSetFirst(int32_t* part)
{
    g_parts.loaded.cursor = 0;
    return listNext(&g_parts.loaded, part);
}

int32_t EdsPsPartSetNext(int32_t* part)
{
    return listNext(&g_parts.loaded, part);
}

int32_t EdsPsFindLoadedPart(const char* name, int32_t* part)
{
    // Runs backwards so that, of two pending parts with one name, the one added last is found.
    for (int32_t i = g_parts.pendingCount - 1; i >= 0; --i) {
        if (const int32_t st = matchPart(g_parts.pending[i], name, part); st != 0) {
            return st;
        }
    }
    for (int32_t i = g_parts.loaded.count - 1; i >= 0; --i) {
        if (const int32_t st = matchPart(g_parts.loaded.items[i], name, part); st != 0) {
            return st;
        }
    }
    *part = 0;
    return 0;
}

int32_t edsPsPendingCount()
{
    return g_parts.pendingCount;
}
