// The mesh utility entries: next free region id, default analysis ids, the
// dimensionality of a selectable topology, and the per-element material
// entries that lay out their tables in the word pool.
#include "elements/mesh/mesh_db_services.h"
#include "elements/mesh/mesh_utilities.h"

#include "db/fem/elem_topo_cache.h"
#include "db/fem/sel_elem_types.h"
#include "db/pref/analysis_codes.h"
#include "feak7/elements.h"
#include "femeval/int_search.h"
#include "sgm/builders/pool_words.h"
#include "utilities/util/array_sort.h"

#include <algorithm>
#include <cstring>
#include <vector>


extern "C" {

// Takes the largest region id in use plus one, so gaps are not reused: ids 1, 2 and 7 give 8. With
// no regions the answer is 1. A failed count, pool request or id read leaves 0 in nextId.
int32_t fem_u_next_id(int32_t* nextId)
{
    *nextId = 0;
    int32_t count = 0;
    if (const int32_t st = DB_COUNT_PROP_REGIONS(&count); st != 0) return st;
    if (count <= 0) {
        *nextId = 1;
        return 0;
    }
    PoolWords ids(count);
    if (!ids) return kFemUPoolExhausted;
    const int32_t st = DB_GET_PROP_REGION_IDS(&count, ids.ints());
    if (st == 0) *nextId = *std::max_element(ids.ints(), ids.ints() + count) + 1;
    return st;
}

// Resolves in a chain: default code name, its id, the code's default type name, that type's id.
// The first failure skips the remaining steps, so the code id may already be written when the type
// lookup fails.
int32_t fem_u_default_anal_ids(int32_t* analysisTypeId, int32_t* analysisCodeId)
{
    char code[33] = {}, type[33] = {};
    int32_t st = DbFGetDefaultAnalysisCode(code);
    if (st == 0) st = DbFGetAnalysisCodeId(code, analysisCodeId);
    if (st == 0) st = DbFGetAnalCodeDefaultType(code, type);
    if (st == 0) st = DbFGetAnalysisTypeId(type, analysisTypeId);
    return st;
}

// The topology list is as long as the topology table; with no selectable
// topology nothing is read and the dimensionality stays 3.
int32_t fem_u_topology_dimension(const int32_t* elementType, const int32_t* analysisType, const int32_t* analysisCode,
                                 int32_t* dimensionality)
{
    *dimensionality = 3;
    int32_t rows = 0;
    DbElemTopoCount(&rows);
    // At least one slot is allocated so that data() points at real storage even when the topology
    // table is empty.
    std::vector<int32_t> topologies(static_cast<size_t>(std::max(rows, 1)));
    int32_t count = 0;
    const int32_t st = DbSelElemTopologiesByType(*elementType, *analysisType, *analysisCode, &count, topologies.data());
    if (st != 0 || count <= 0) return st;
    int32_t dim = 3;
    // The first topology in the list alone decides the dimensionality.
    const int32_t read = DbFGetElemDimens(topologies[0], &dim);
    if (read == 0) *dimensionality = dim;
    return read;
}

int32_t fem_u_elem_matl_orient(const int32_t* n, const int32_t* elementIds, float* angles)
{
    if (*n <= 0) return 0;
    const int32_t count = *n;
    // Six words per element: three for the table row and three for the work array the inner
    // routine needs. The region ids borrow the start of that work area, which is free again once
    // they are copied into the table.
    PoolWords block(6 * count);
    if (!block) return kFemUPoolExhausted;
    int32_t* table = block.ints();
    int32_t* regions = table + 3 * count;
    DB_GET_ELEM_PROP_REGIONS(n, elementIds, regions);
    for (int32_t j = 0; j < count; ++j) {
        table[3 * j] = elementIds[j];
        table[3 * j + 1] = regions[j];
        table[3 * j + 2] = 0;
    }
    const int32_t st = FEM_U_ELEM_MATL_ORIENT(n, table, regions);
    if (st != 0) return st;
    const int32_t stride = 3;
    for (int32_t j = 0; j < count; ++j) {
        // The binary search needs the element ids in the table's first column ascending when the
        // inner routine returns. It gives a row counted from 1; an element that is not found keeps
        // the caller's angle.
        const int32_t row = APP_BSEARCH_INT(&elementIds[j], table, &stride, n);
        // The angle sits in an integer word as float bits, so it is copied bytewise rather than
        // converted.
        if (row > 0) std::memcpy(&angles[j], &table[3 * (row - 1) + 2], sizeof(float));
    }
    return 0;
}

int32_t fem_u_elem_materials(const int32_t* n, const int32_t* elementIds, const int32_t* capacity, int32_t* count,
                             int32_t* pairs)
{
    *count = 0;
    if (*n <= 0) return 0;
    const int32_t m = *n;
    // 2m words hold the (element, region) rows and the other 2m + 1 are the work space that the
    // region grouping requires.
    PoolWords block(4 * m + 1);
    if (!block) return kFemUPoolExhausted;
    int32_t* table = block.ints();
    int32_t* regions = table + 2 * m;
    if (const int32_t st = DB_GET_ELEM_PROP_REGIONS(n, elementIds, regions); st != 0) return st;
    for (int32_t j = 0; j < m; ++j) {
        table[2 * j] = elementIds[j];
        table[2 * j + 1] = regions[j];
    }
    return FEM_U_ELEM_MATERIALS(n, table, regions, capacity, count, pairs);
}

int32_t fem_u_elem_ply_angles(const int32_t* n, const int32_t* layer, const int32_t* elementIds, float* angles)
{
    if (*n <= 0) return 0;
    const int32_t count = *n;
    PoolWords block(3 * count);
    if (!block) return kFemUPoolExhausted;
    int32_t* regions = block.ints();
    int32_t* distinct = regions + count;
    DB_GET_ELEM_PROP_REGIONS(n, elementIds, regions);
    // The sorting and removal of duplicates work on a copy, because regions must stay in element
    // order for the lookup at the end.
    std::copy(regions, regions + count, distinct);
    int32_t m = count;
    INT_LIST_SORT_UNIQUE(distinct, &m, n);
    // The angles start right after the m distinct ids. As m is at most count, ids and angles fit
    // in the last 2 * count words. For regions 5, 2, 5 the distinct list is 2, 5, and an element
    // of region 5 finds row 2 and takes regionAngles[1].
    float* regionAngles = reinterpret_cast<float*>(distinct + m);
    const int32_t st = FEM_U_REGION_PLY_ANGLES(&m, layer, distinct, regionAngles);
    if (st != 0) return st;
    const int32_t stride = 1;
    for (int32_t j = 0; j < count; ++j) {
        const int32_t row = APP_BSEARCH_INT(&regions[j], distinct, &stride, &m);
        if (row > 0) angles[j] = regionAngles[row - 1];
    }
    return 0;
}

} // extern "C"
