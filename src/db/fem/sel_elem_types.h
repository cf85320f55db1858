#pragma once
// Selected element types: which values of one attribute occur in the
// SelectedElementType rows that match a set of options, and two cached
// answers for the element topologies valid for a set of options or for the
// options of one element-property region.
#include <cstdint>

#include "platform/schema/tables.h"

constexpr int32_t kDbSelElemNoListMemory = 13000210;
constexpr int32_t kDbSelElemNoTopology = 13000112;

// What DbSelElemTypeQuery answers: 0 the number of matching rows, else the
// distinct values of one attribute.
enum DbSelElemWhat : int32_t {
    kSelRows = 0,
    kSelAnalysisCodes = 1,
    kSelAnalysisTypes = 2,
    kSelElementTypes = 3,
    kSelGeometricOptions = 4,
    kSelCondenseOptions = 5,
    kSelLaminateOptions = 6,
    kSelFormulationOptions = 7,
    kSelDofSets = 8,
    kSelTopologies = 9,
    kSelMaterialDirectionalities = 10,
    kSelMaterialLinearities = 11,
    kSelConfigs = 12,
};

// Distinct 16-bit values: a sorted prefix and a short unsorted tail, sorted
// whole when the tail reaches 32 values.
struct DbShortSet {
    int16_t* values;
    int32_t capacity;
    int32_t count;
    int32_t sorted;   // length of the sorted prefix
    int32_t cursor;   // -1 before the first read
};
constexpr int32_t kDbShortSetTailLimit = 32;
constexpr int32_t kDbShortSetGrowth = 64;

int DbShortCompare(const void* a, const void* b);
// A new array of capacity values takes over what fits; capacity 0 frees.
// 23 when the allocation fails (the set is then unchanged).
int32_t DbShortSetResize(DbShortSet* set, int32_t capacity);
void DbShortSetClear(DbShortSet* set);
// 0 found, 1 absent.
int32_t DbShortSetFind(DbShortSet* set, int16_t value);
// 1 when the ascending engine array holds value.
int32_t DbShortArrayContains(int16_t value, const KdbVarArray<int16_t>& array);

// Filters of 0 (below 1 for the three ids) match anything. values (may be
// null) gets count values in ascending order; limit > 0 ends the walk once
// the row count (what 0) or the number of distinct values reaches it, and
// no more than limit values are handed out.
int32_t DbSelElemTypeQuery(int32_t analysisCode, int32_t analysisType, int32_t elementType, int32_t geometricOption,
                           int32_t condenseOption, int32_t laminateOption, int32_t formulationOption, int32_t dofSet,
                           int32_t topology, int32_t materialDirectionality, int32_t materialLinearity,
                           int32_t config, int32_t what, int32_t limit, int32_t* count, int32_t* values);

// The topologies of the matching rows, cached; analysisCode 0 frees the cache.
int32_t DbSelElemTopologiesByOptions(int32_t analysisCode, int32_t analysisType, int32_t elementType,
                                     int32_t geometricOption, int32_t condenseOption, int32_t laminateOption,
                                     int32_t formulationOption, int32_t dofSet, int32_t materialDirectionality,
                                     int32_t materialLinearity, int32_t* count, int32_t* topologies);
int32_t DbSelElemTopologiesByType(int32_t elementType, int32_t analysisType, int32_t analysisCode, int32_t* count,
                                  int32_t* topologies);
// The topologies valid for the options of one element-property region,
// cached; region 0 frees the cache. topologies takes as many ids as the
// ElementTopology table has rows. The region lookup's SQL code is returned
// when it is not 0 (100: no such region); 13000112 when no topology fits.
int32_t DbFGetSelElemTopologies(int32_t physPropRegion, int32_t* count, int32_t* topologies);
// Frees both caches' lists (close and undo).
void DbSelElemTypeCacheReset();
