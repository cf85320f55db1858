/*
 * Reads the parameters of a list of loads from the database and writes the loads out again group
 * by group; it also walks the elements of a group and counts zero words. Both ordering entry
 * points pack their output pointers into one Outputs and share orderLoads. That function takes
 * scratch space from the word pool, has the parameters read into the caller's arrays, forms the
 * groups and then emits them. The parameter arrays stay in input order; only the ordered outputs
 * are rearranged.
 */
#include "femeval/load_ordering.h"

#include <cstring>

#include "db/fa/lbc/lbc.h"
#include "db/fem/element_table.h"
#include "femeval/lbc_reports.h"
#include "utilities/memory/word_pool.h"
#include "utilities/util/array_sort.h"

namespace {

// If no two loads are alike there are n groups, so groupCounts needs room for n words and
// groupKeys for 3n.
struct Outputs {
    int32_t* nGroups;
    int32_t* groupCounts;
    int32_t* groupKeys;
    int32_t* keys;
    int32_t* ids;
    int32_t* frames;
    int32_t* extras;  // null without a carried integer
};

int32_t orderLoads(int32_t n, const int32_t* ids, const int32_t* keys, const int32_t* extras, int32_t* types,
                   int32_t* categories, int32_t* targetDims, int32_t* frames, int32_t* dynamicFlags,
                   const Outputs& out)
{
    *out.nGroups = 0;
    if (n <= 0)
        return 0;
    const int32_t words = (extras != nullptr ? 9 : 8) * n, zero = 0;
    int64_t index = 0;
    if (MEM_ALLOC_WORDS(&words, &zero, &index) != 0) {
        lbcReportNoWorkArray();
        return -1;
    }
    // Pool indices are 1-based, so index 1 is the word at the base itself.
    int32_t* work = static_cast<int32_t*>(mempoolbase()) + (index - 1);
    int32_t* sortedTypes = work;
    int32_t* byType = work + n;
    int32_t* groupOf = work + 2 * n;
    int32_t* members = work + 3 * n;
    int32_t* memberKeys = work + 4 * n;
    int32_t* memberOrder = work + 5 * n;
    // The callee has already reported a failed read, so this only releases the block; nGroups
    // stays 0.
    if (LBC_GET_LBC_PARAMS_NEW(&n, ids, types, categories, targetDims, frames, dynamicFlags) != 0) {
        MEM_FREE_WORDS(&index);
        return -1;
    }

    // The sort reorders its first argument, so it gets a copy: types must stay aligned with
    // categories and targetDims.
    std::memcpy(sortedTypes, types, sizeof(int32_t) * size_t(n));
    MATH_SORT_INT_INDEX(sortedTypes, byType, &n);
    int32_t groups = 0;
    for (int32_t s = 0; s < n; ++s) {
        // Sorted positions are 1-based. Types 7, 3, 7 put position 2 first, so load 1 counted from
        // 0 opens the first group.
        const int32_t i = byType[s] - 1;
        const int32_t key[3] = {types[i], categories[i], targetDims[3 * i]};
        int32_t g = 0;
        // New keys are appended while walking in type order, which keeps the groups ascending by
        // type. Groups of one type that differ in category or dimension follow in the order the
        // walk first meets them.
        while (g < groups && std::memcmp(out.groupKeys + 3 * g, key, sizeof key) != 0)
            ++g;
        if (g == groups) {
            std::memcpy(out.groupKeys + 3 * g, key, sizeof key);
            out.groupCounts[g] = 0;
            ++groups;
        }
        ++out.groupCounts[g];
        groupOf[i] = g;
    }
    *out.nGroups = groups;

    int32_t row = 0;
    // The row runs on across groups, so a group starts at the sum of the earlier groupCounts.
    auto emit = [&](int32_t i) {
        out.keys[row] = keys[i];
        out.ids[row] = ids[i];
        out.frames[row] = frames[i];
        if (out.extras != nullptr)
            out.extras[row] = extras[i];
        ++row;
    };
    for (int32_t g = 0; g < groups; ++g) {
        int32_t size = 0;
        // The group's final size is already known, so the scan ends at its last member.
        for (int32_t i = 0; i < n && size < out.groupCounts[g]; ++i)
            if (groupOf[i] == g) {
                members[size] = i;
                memberKeys[size] = keys[i];
                ++size;
            }
        if (size == 1) {
            emit(members[0]);
            continue;
        }
        // Afterwards memberKeys ascends and memberOrder tells which member each key came from.
        // Keys 5, 0, 9, 0 become 0, 0, 5, 9, and the two loops emit both zeros, then 9, then 5. A
        // negative key comes out last, after the positive ones.
        MATH_SORT_INT_INDEX(memberKeys, memberOrder, &size);
        for (int32_t s = 0; s < size; ++s)
            if (memberKeys[s] == 0)
                emit(members[memberOrder[s] - 1]);
        for (int32_t s = size - 1; s >= 0; --s)
            if (memberKeys[s] != 0)
                emit(members[memberOrder[s] - 1]);
    }
    MEM_FREE_WORDS(&index);
    return 0;
}

} // namespace

extern "C" {

int32_t LBC_GET_LBC_PARAMS_NEW(const int32_t* n, const int32_t* ids, int32_t* types, int32_t* categories,
                               int32_t* targetDims, int32_t* frames, int32_t* dynamicFlags)
{
    // The locals only receive values the database call also delivers and are dropped. Loads before
    // a failing one keep what was read for them.
    for (int32_t i = 0; i < *n; ++i) {
        char name[kDbLbcNameLength + 1];
        float scale = 0.0f;
        int32_t allFem[3], couple = 0, order = 0, equivalence = 0, modification = 0;
        const int32_t st = DbGetLbc_New(ids[i], name, &categories[i], &types[i], targetDims + 3 * i,
                                        &dynamicFlags[i], &frames[i], &scale, allFem, &couple, &order,
                                        &equivalence, &modification);
        if (st != 0) {
            lbcReportCall("DB_GET_LBC_NEW", "LBC_GET_LBC_PARAMS_NEW", st);
            return -1;
        }
    }
    return 0;
}

int32_t LBC_ORDER_LOADS(const int32_t* n, const int32_t* ids, const int32_t* keys, int32_t* types,
                        int32_t* categories, int32_t* targetDims, int32_t* frames, int32_t* dynamicFlags,
                        int32_t* nGroups, int32_t* groupCounts, int32_t* groupKeys, int32_t* orderedKeys,
                        int32_t* orderedIds, int32_t* orderedFrames)
{
    const Outputs out{nGroups, groupCounts, groupKeys, orderedKeys, orderedIds, orderedFrames, nullptr};
    return orderLoads(*n, ids, keys, nullptr, types, categories, targetDims, frames, dynamicFlags, out);
}

int32_t LBC_ORDER_LOADS_X(const int32_t* n, const int32_t* ids, const int32_t* keys, const int32_t* extras,
                          int32_t* types, int32_t* categories, int32_t* targetDims, int32_t* frames,
                          int32_t* dynamicFlags, int32_t* nGroups, int32_t* groupCounts, int32_t* groupKeys,
                          int32_t* orderedKeys, int32_t* orderedIds, int32_t* orderedFrames,
                          int32_t* orderedExtras)
{
    const Outputs out{nGroups, groupCounts, groupKeys, orderedKeys, orderedIds, orderedFrames, orderedExtras};
    return orderLoads(*n, ids, keys, extras, types, categories, targetDims, frames, dynamicFlags, out);
}

int32_t APP_COUNT_ZERO_WORDS(const int32_t* values, const int32_t* n)
{
    int32_t zeros = 0;
    for (int32_t i = 0; i < *n; ++i)
        if (values[i] == 0)
            ++zeros;
    return zeros;
}

int32_t FLD_GROUP_ELEM_IDS(const int32_t* max, const int32_t* groupId, int32_t* ids)
{
    DbElementGroupIterator it;
    if (mDbInitElementsByGroup(&it, *groupId) != 0)
        return 0;
    int32_t id = 0;
    // The limit is tested before the iterator moves, so a full array takes no further element.
    // Slots past the end of a shorter group stay as they were.
    for (int32_t k = 0; k < *max && mDbNextElementByGroup(&it, &id) == 0; ++k)
        ids[k] = id;
    return 0;
}

int32_t FLD_GROUP_ELEM_COUNT(const int32_t* groupId, int32_t* count)
{
    *count = 0;
    DbElementGroupIterator it;
    if (mDbInitElementsByGroup(&it, *groupId) != 0)
        return 0;
    int32_t id = 0;
    // This is the same iteration as in FLD_GROUP_ELEM_IDS, so the count can size its array. A
    // group that cannot be opened counts 0.
    while (mDbNextElementByGroup(&it, &id) == 0)
        ++*count;
    return 0;
}

} // extern "C"
