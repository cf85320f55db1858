/*
 * Answers questions about SelectedElementType rows by walking them, filtering on ids and option
 * arrays, and gathering the distinct values of one attribute in a DbShortSet that is sorted before
 * it is handed out. DbSelElemTypeQuery does this work and keeps nothing between calls. The two
 * cached topology functions sit on top of it, each with its own cache in g_module: makeList sizes
 * the list, the query fills it when the parameters differ from the saved ones, and handOut copies
 * it to the caller. DbSelElemTypeCacheReset drops both answers, so the next call counts and
 * queries again.
 */
#include "db/fem/sel_elem_types.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "db/fa/ep/elem_props.h"
#include "db/util/access_frame.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

constexpr int32_t kMemApplication = 7;
constexpr int32_t kEngineNoMemory = 23;

const DbBlockTexts kQueryTexts{.source = "db/fa/ep/fgtselel",
                               .line = 120,
                               .abortText = "DbAbort in fetch - selected_element_type",
                               .alertText = "DbAlert in fetch - selected_element_type"};

// One cached question: its list of topology ids, sized by the number of
// topologies, the size of the last answer (-1: none) and its parameters.
struct QueryCache {
    int32_t* list = nullptr;
    int32_t capacity = 0;
    int32_t count = -1;
    // byOptions compares all ten; byRegion uses only the first five, for the region's option
    // codes.
    int32_t params[10] = {};

    void release()
    {
        MemFree(kMemApplication, list, __FILE__, __LINE__);
        list = nullptr;
        capacity = 0;
        count = -1;
    }
};

struct Module {
    QueryCache byOptions;
    QueryCache byRegion;
} g_module;

// The list made once, with room for every topology of the database.
int32_t makeList(QueryCache& cache)
{
    if (cache.list != nullptr) return 0;
    int32_t rows = 0;
    DbRunBlockQuiet([&](DbChain& c) {
        c.then([&] { return Db::m_current->getCount(*ElementTopology::entity, &rows); });
    });
    // Without a list an older answer is dropped too: count goes back to -1, which makes the caller
    // query again.
    cache.release();
    if (rows <= 0) return 0;
    cache.list = static_cast<int32_t*>(
        MemAlloc(kMemApplication, static_cast<uint64_t>(rows) * sizeof(int32_t), __FILE__, __LINE__));
    if (cache.list == nullptr) return kDbSelElemNoListMemory;
    cache.capacity = rows;
    return 0;
}

void handOut(const QueryCache& cache, int32_t* count, int32_t* topologies)
{
    *count = cache.count;
    // A null topologies asks for the count alone; otherwise the caller's array must have room for
    // count ids.
    if (topologies != nullptr && cache.count > 0) std::copy_n(cache.list, cache.count, topologies);
}

bool sameRow(const ObjectHandle& a, const ObjectHandle& b)
{
    // Rows are the same when their page references are equal. A null on either side is no match,
    // so a row without the reference fails the filter.
    return !a.isNull() && !b.isNull() && a.getPageReference() == b.getPageReference();
}

// Adds a value the set does not hold, growing it first when full; a failed
// growth drops the value.
void addValue(DbShortSet& set, int16_t value)
{
    if (DbShortSetFind(&set, value) == 0) return;
    // A full set grows by 64: capacity 0 becomes 64 on the first value, and 64 becomes 128 on the
    // 65th.
    if (set.count == set.capacity && DbShortSetResize(&set, set.capacity + kDbShortSetGrowth) != 0) return;
    // The value joins the unsorted tail. sorted is left alone, since the new value may be smaller
    // than those before it.
    set.values[set.count++] = value;
}

// The array of one kind of a row: what 4 to 12 in that order.
KdbVarArray<int16_t> arrayOf(const KdbRef<SelectedElementType>& row, int32_t what)
{
    switch (what) {
    case kSelGeometricOptions: return row.geometricOptions();
    case kSelCondenseOptions: return row.condenseOptions();
    case kSelLaminateOptions: return row.laminateOptions();
    case kSelFormulationOptions: return row.formulationOptions();
    case kSelDofSets: return row.dofSets();
    case kSelTopologies: return row.elementTopologies();
    case kSelMaterialDirectionalities: return row.materialDirectionalities();
    case kSelMaterialLinearities: return row.materialLinearities();
    // Both callers keep what between 4 and 12, so only kSelConfigs arrives here.
    default: return row.configs();
    }
}

} // namespace

// Ascending order for qsort. It must agree with the order std::binary_search assumes in
// DbShortSetFind, or values already held would be missed and added twice.
int DbShortCompare(const void* a, const void* b)
{
    const int16_t x = *static_cast<const int16_t*>(a);
    const int16_t y = *static_cast<const int16_t*>(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

int32_t DbShortSetResize(DbShortSet* set, int32_t capacity)
{
    int16_t* values = nullptr;
    if (capacity > 0) {
        values = static_cast<int16_t*>(
            MemAlloc(kMemApplication, static_cast<uint64_t>(capacity) * sizeof(int16_t), __FILE__, __LINE__));
        if (values == nullptr) return kEngineNoMemory;
    }
    // Shrinking cuts values off the end: count 40 with capacity 10 keeps 10, while count 5 with
    // capacity 64 keeps 5.
    const int32_t kept = std::max(0, std::min(set->count, capacity));
    if (kept > 0) std::memcpy(values, set->values, static_cast<size_t>(kept) * sizeof(int16_t));
    MemFree(kMemApplication, set->values, __FILE__, __LINE__);
    set->values = values;
    set->capacity = std::max(capacity, 0);
    set->count = kept;
    // The front part of a sorted prefix is still sorted, so the prefix only has to be cut to the
    // values kept.
    set->sorted = std::min(set->sorted, kept);
    return 0;
}

void DbShortSetClear(DbShortSet* set)
{
    // Capacity 0 allocates nothing, so this resize cannot fail and its result needs no check.
    DbShortSetResize(set, 0);
    set->cursor = -1;
}

int32_t DbShortSetFind(DbShortSet* set, int16_t value)
{
    // Sorts everything once 32 values have gathered behind the prefix: with sorted 0 that happens
    // at count 32, then again at 64. The loop below therefore compares at most 31 values, but a
    // call may move the values to other positions.
    if (set->count - set->sorted >= kDbShortSetTailLimit) {
        std::qsort(set->values, static_cast<size_t>(set->count), sizeof(int16_t), DbShortCompare);
        set->sorted = set->count;
    }
    if (std::binary_search(set->values, set->values + set->sorted, value)) return 0;
    for (int32_t i = set->sorted; i < set->count; ++i) {
        if (set->values[i] == value) return 0;
    }
    return 1;
}

int32_t DbShortArrayContains(int16_t value, const KdbVarArray<int16_t>& array)
{
    // An array without a valid handle counts as empty, so the row fails a filter on that
    // attribute.
    const int32_t n = array.checkValidHandle() == KdbResult::Success ? array.getCount() : 0;
    for (int32_t i = 0; i < n; ++i) {
        const int16_t v = array.get(i);
        // The order allows an early end: looking for 4 in 2, 5, 9 stops at 5 and answers 0.
        if (v >= value) return v == value ? 1 : 0;
    }
    return 0;
}

int32_t DbSelElemTypeQuery(int32_t analysisCode, int32_t analysisType, int32_t elementType, int32_t geometricOption,
                           int32_t condenseOption, int32_t laminateOption, int32_t formulationOption, int32_t dofSet,
                           int32_t topology, int32_t materialDirectionality, int32_t materialLinearity,
                           int32_t config, int32_t what, int32_t limit, int32_t* count, int32_t* values)
{
    DbShortSet set{nullptr, 0, 0, 0, -1};
    *count = 0;
    const int32_t st = DbRunBlock(kQueryTexts, [&](DbChain& c) {
        KdbRef<AnalysisCode> code;
        KdbRef<AnalysisType> type;
        KdbRef<ElementType> element;
        KeyStructure key(*SelectedElementTypeac_at_e::key);
        BaseIter rows;
        // Only ids above 0 are looked up; one that fails ends the block below before any row is
        // read, with count still 0.
        if (analysisCode > 0) c.then([&] { return AnalysisCode::lookup(code, analysisCode, Db::m_current); });
        if (analysisType > 0) c.then([&] { return AnalysisType::lookup(type, analysisType, Db::m_current); });
        if (elementType > 0) c.then([&] { return ElementType::lookup(element, elementType, Db::m_current); });
        if (!c.ok()) return;

        KdbResult found = KdbResult::Success;
        // The key is filled from its front, and a field counts only when the ones before it are
        // set. Code, type and element type give 3 fields; code and element type without a type
        // give 1, and the element type is then tested row by row.
        if (analysisCode > 0) {
            int32_t fields = 1;
            DbValue(key, *SelectedElementTypeac_at_e::a_analysisCode).set(code);
            if (analysisType > 0) {
                DbValue(key, *SelectedElementTypeac_at_e::a_analysisType).set(type);
                ++fields;
                if (elementType > 0) {
                    DbValue(key, *SelectedElementTypeac_at_e::a_elementType).set(element);
                    ++fields;
                }
            }
            found = Db::m_current->partialLookup(key, fields, &rows);
        } else {
            found = Db::m_current->getAll(*SelectedElementType::entity, &rows);
        }
        // No matching row is a valid answer of 0, so this result is kept away from the chain and
        // is not treated as an error.
        if (found == KdbResult::NoRow) return;
        if (c.then([&] { return found; }) != KdbResult::Success) return;

        // The order must follow kSelGeometricOptions to kSelConfigs, because the loop below turns
        // index k into the attribute 4 + k.
        const int32_t options[9] = {geometricOption, condenseOption,  laminateOption,
                                    formulationOption, dofSet,        topology,
                                    materialDirectionality, materialLinearity, config};
        // With a limit the set starts with that much room; without one it starts empty and
        // addValue grows it. Counting rows needs no set.
        if (what >= 1 && DbShortSetResize(&set, std::max(limit, 0)) != 0) return;
        // These two flags mark the ids the key could not cover. Code 0 with type 3 tests the type
        // on each row; code 7 with type 3 leaves it to the key.
        const bool typeByRow = analysisCode < 1 && analysisType >= 1;
        const bool elementByRow = elementType >= 1 && !(analysisCode > 0 && analysisType > 0);
        int32_t matched = 0;
        for (;;) {
            KdbRef<SelectedElementType> row;
            const KdbResult next = rows.next(&row);
            // The normal end is tested before the result goes to the chain, so that it is not
            // taken for a failure.
            if (next == KdbResult::EndOfIteration) break;
            if (c.then([&] { return next; }) != KdbResult::Success) return;
            if (typeByRow && !sameRow(row.analysisType(), type)) continue;
            if (elementByRow && !sameRow(row.elementType(), element)) continue;
            bool passes = true;
            for (int32_t k = 0; k < 9 && passes; ++k) {
                if (options[k] != 0)
                    passes = DbShortArrayContains(static_cast<int16_t>(options[k]), arrayOf(row, kSelGeometricOptions + k)) == 1;
            }
            if (!passes) continue;
            ++matched;
            if (what == kSelAnalysisCodes || what == kSelAnalysisTypes || what == kSelElementTypes) {
                // A row without the reference names nothing (0 is never an id).
                const int32_t id = what == kSelAnalysisCodes   ? (row.analysisCode_is_null() ? 0 : row.analysisCode().id())
                                   : what == kSelAnalysisTypes ? (row.analysisType_is_null() ? 0 : row.analysisType().id())
                                                               : (row.elementType_is_null() ? 0 : row.elementType().id());
                // Many rows share one id; addValue keeps it once, so set.count is the number of
                // distinct ids and not of rows.
                if (id != 0) addValue(set, static_cast<int16_t>(id));
            } else if (what >= kSelGeometricOptions && what <= kSelConfigs) {
                const KdbVarArray<int16_t> array = arrayOf(row, what);
                const int32_t n = array.checkValidHandle() == KdbResult::Success ? array.getCount() : 0;
                for (int32_t i = 0; i < n; ++i) addValue(set, array.get(i));
            }
            // Tested after the whole row has been added. With kSelRows and limit 1 the walk ends
            // at the first match, which makes a cheap test for existence.
            if (limit > 0 && (what == kSelRows ? matched : set.count) >= limit) break;
        }
        if (what == kSelRows) {
            *count = matched;
            return;
        }
        // Up to 31 values may still be in the unsorted tail, and the caller is promised ascending
        // order.
        if (set.sorted < set.count) {
            std::qsort(set.values, static_cast<size_t>(set.count), sizeof(int16_t), DbShortCompare);
            set.sorted = set.count;
        }
        // A row may add more than the caller has room for.
        *count = limit > 0 ? std::min(set.count, limit) : set.count;
        if (values != nullptr) {
            for (int32_t i = 0; i < *count; ++i) values[i] = set.values[i];
        }
    });
    // The early returns above leave only the block, so they too come through here and the set's
    // array is freed.
    DbShortSetClear(&set);
    return st;
}

int32_t DbSelElemTopologiesByOptions(int32_t analysisCode, int32_t analysisType, int32_t elementType,
                                     int32_t geometricOption, int32_t condenseOption, int32_t laminateOption,
                                     int32_t formulationOption, int32_t dofSet, int32_t materialDirectionality,
                                     int32_t materialLinearity, int32_t* count, int32_t* topologies)
{
    QueryCache& cache = g_module.byOptions;
    if (analysisCode == 0) {
        cache.release();
        return 0;
    }
    if (const int32_t st = makeList(cache); st != 0) return st;
    const int32_t params[10] = {analysisCode,  analysisType,      elementType, geometricOption,        condenseOption,
                                laminateOption, formulationOption, dofSet,      materialDirectionality, materialLinearity};
    // An answer of 0 topologies is also kept: only count -1 or a changed parameter leads to a new
    // query.
    if (cache.count < 0 || !std::equal(params, params + 10, cache.params)) {
        std::copy_n(params, 10, cache.params);
        int32_t n = 0;
        // The answer goes straight into the cached list. Its capacity is passed as the limit, so a
        // list made for 120 topologies receives at most 120 ids.
        const int32_t st = DbSelElemTypeQuery(analysisCode, analysisType, elementType, geometricOption,
                                              condenseOption, laminateOption, formulationOption, dofSet, 0,
                                              materialDirectionality, materialLinearity, 0, kSelTopologies,
                                              cache.capacity, &n, cache.list);
        if (st != 0) {
            // The parameters were saved before the query, so a failure must undo them or the next
            // call would take the list for a valid answer.
            cache.params[0] = 0;
            cache.count = -1;
            return st;
        }
        cache.count = n;
    }
    handOut(cache, count, topologies);
    return 0;
}

int32_t DbSelElemTopologiesByType(int32_t elementType, int32_t analysisType, int32_t analysisCode, int32_t* count,
                                  int32_t* topologies)
{
    // The ids arrive in the opposite order and are turned round here. The cache is the one
    // DbSelElemTopologiesByOptions uses, so each function can replace the other's answer, and
    // analysisCode 0 frees it.
    return DbSelElemTopologiesByOptions(analysisCode, analysisType, elementType, 0, 0, 0, 0, 0, 0, 0, count,
                                        topologies);
}

int32_t DbFGetSelElemTopologies(int32_t physPropRegion, int32_t* count, int32_t* topologies)
{
    QueryCache& cache = g_module.byRegion;
    if (physPropRegion == 0) {
        cache.release();
        return 0;
    }
    if (const int32_t st = makeList(cache); st != 0) return st;
    int32_t options[5] = {};
    // The options are read on every call and the cache is compared by them, not by region. Two
    // regions with equal options share one answer, and changed options lead to a new query.
    DbLastSqlCode = dbPhysPropRegionOptions(physPropRegion, options);
    if (DbLastSqlCode != 0) return DbLastSqlCode;
    if (cache.count < 0 || !std::equal(options, options + 5, cache.params)) {
        std::copy_n(options, 5, cache.params);
        int32_t n = 0;
        const int32_t st = DbSelElemTypeQuery(0, 0, 0, options[0], options[1], options[2], options[3], options[4], 0,
                                              0, 0, 0, kSelTopologies, cache.capacity, &n, cache.list);
        if (st != 0) {
            cache.params[0] = 0;
            // This is what forces the next query: an options[0] of 0 is possible here, so the
            // cleared parameter alone could still match.
            cache.count = -1;
            return st;
        }
        cache.count = n;
    }
    // Also reached from a cached answer of 0; count and topologies are then left as the caller
    // passed them.
    if (cache.count == 0) return kDbSelElemNoTopology;
    handOut(cache, count, topologies);
    return 0;
}

void DbSelElemTypeCacheReset()
{
    // Freeing the lists also drops their capacity, so makeList counts the topologies afresh on the
    // next use.
    g_module.byOptions.release();
    g_module.byRegion.release();
}
