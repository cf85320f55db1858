/*
 * Turns the evaluated values of a Load/BC into the flat arrays that the database's FEM region
 * writers take. LBC_FEM_REGION admits one or two regions and passes them to writeRegions, which
 * counts the locations, repeats the entity attributes for each location, reorders the values from
 * variable-major to location-major and packs them into data rows. The reordering has to come
 * before the packing, because LBC_FEM_DATA_ROWS walks the values with one running pointer. The
 * working arrays belong to a single call, so nothing is kept between calls.
 */
#include "loadsbcs/femeval/lbc_fem_rows.h"

#include <bit>
#include <cstring>
#include <vector>

#include "db/fa/lbc/lbc_fem_writers.h"
#include "femeval/lbc_reports.h"
#include "utilities/util/vector_math.h"

namespace {

// Every data row is marked with this type, and its integer value stays 0.
constexpr int32_t kDataTypeReal = 3;

// Working arrays of one call in three sizes: types to setFlags hold one item per location, varIds
// to ints one per possible data row, and dynFields, reals and byLocation three per possible row.
struct Rows {
    std::vector<int32_t> types, ids, subIds, positions, regions, entries, setOrder, setFlags;
    std::vector<int32_t> varIds, dataTypes, sov, dynFlags, ints, dynFields;
    std::vector<float> reals, byLocation;
};

// The arrays of all locations; the two-region form adds set orders and flags.
int32_t writeRegions(const int32_t* lbcId, const int32_t* dynamicFlag, int32_t nRegions, const int32_t* regionIds,
                     const int32_t* entitiesPerRegion, const int32_t* locationsPerEntity, const int32_t* femTypes,
                     const int32_t* ids, const int32_t* subIds, const int32_t* nodePositions, const int32_t* nVars,
                     const int32_t* varIds, const int32_t* scalarOrVector, const float* values,
                     const int32_t* dynFieldIds, const int32_t* evalFlag, const int32_t* nEval)
{
    // With one region the second slot stays 0, so the sum L below holds for both forms.
    int32_t perRegion[2] = {};
    int32_t entity = 0;
    for (int32_t r = 0; r < nRegions; ++r) {
        // The entities of the regions lie one after another, so entity is the index of the first
        // entity of region r.
        perRegion[r] = LBC_SUM_INTS(locationsPerEntity + entity, entitiesPerRegion + r);
        entity += entitiesPerRegion[r];
    }
    const int32_t L = perRegion[0] + perRegion[1];
    // Upper bound of the data rows, reached when every variable has a value at every location: 2
    // variables at 5 locations need 10 rows and 30 reals. A negative nEval counts as 0.
    const size_t rows = size_t(*nEval > 0 ? *nEval : 0) * size_t(L);
    Rows w;
    for (auto* v : {&w.types, &w.ids, &w.subIds, &w.positions, &w.regions, &w.entries, &w.setOrder, &w.setFlags})
        v->assign(size_t(L), 0);
    for (auto* v : {&w.varIds, &w.dataTypes, &w.sov, &w.dynFlags, &w.ints})
        v->assign(rows, 0);
    w.dynFields.assign(3 * rows, 0);
    w.reals.assign(3 * rows, 0.0f);
    w.byLocation.assign(3 * rows, 0.0f);
    LBC_EXPAND_TO_LOCATIONS(&nRegions, entitiesPerRegion, femTypes, ids, subIds, locationsPerEntity, nodePositions,
                            regionIds, w.types.data(), w.ids.data(), w.subIds.data(), w.positions.data(),
                            w.regions.data());
    // Without evaluated variables the region rows are still written, each with the 0 entries
    // assigned above.
    if (*nEval > 0) {
        const int32_t three = 3;
        LBC_VALUES_BY_LOCATION(values, &three, &L, nEval, w.byLocation.data());
        LBC_FEM_DATA_ROWS(dynamicFlag, &L, nVars, varIds, scalarOrVector, dynFieldIds, evalFlag, w.byLocation.data(),
                          nEval, w.entries.data(), w.varIds.data(), w.dataTypes.data(), w.sov.data(),
                          w.dynFlags.data(), w.ints.data(), w.reals.data(), w.dynFields.data());
    }
    int32_t st = 0;
    if (nRegions == 1) {
        st = DbCreateLbcFemRegionData(*lbcId, L, w.types.data(), w.ids.data(), w.subIds.data(), w.positions.data(),
                                      w.regions.data(), w.entries.data(), w.varIds.data(), w.dataTypes.data(),
                                      w.sov.data(), w.dynFlags.data(), w.ints.data(), w.reals.data(),
                                      w.dynFields.data());
    } else {
        for (int32_t h = 0; h < L; ++h) {
            // The order restarts at 1 in the second region: 3 and 2 locations give 1, 2, 3, 1, 2.
            w.setOrder[size_t(h)] = h < perRegion[0] ? h + 1 : h - perRegion[0] + 1;
            w.setFlags[size_t(h)] = 1;
        }
        // The same array of ones is passed for two arguments of this writer.
        st = DbCreateLbcFemRegionDataOrdered(*lbcId, L, w.types.data(), w.ids.data(), w.subIds.data(),
                                             w.positions.data(), w.regions.data(), w.setOrder.data(),
                                             w.setFlags.data(), w.setFlags.data(), w.entries.data(), w.varIds.data(),
                                             w.dataTypes.data(), w.sov.data(), w.dynFlags.data(), w.ints.data(),
                                             w.reals.data(), w.dynFields.data());
    }
    if (st != 0) {
        // The writer's own status goes only into the report; the caller gets -1.
        lbcReportCall("DB_CREATE_LBC_FEM_DATA", nRegions == 1 ? "LBC_FEM_REGION1" : "LBC_FEM_REGION2", st);
        return -1;
    }
    return 0;
}

} // namespace

extern "C" {

int32_t LBC_SUM_INTS(const int32_t* values, const int32_t* n)
{
    int32_t s = 0;
    for (int32_t i = 0; i < *n; ++i)
        s += values[i];
    return s;
}

void LBC_EXPAND_TO_LOCATIONS(const int32_t* nRegions, const int32_t* entitiesPerRegion, const int32_t* femTypes,
                             const int32_t* ids, const int32_t* subIds, const int32_t* locationsPerEntity,
                             const int32_t* nodePositions, const int32_t* regionIds, int32_t* typesOut,
                             int32_t* idsOut, int32_t* subIdsOut, int32_t* positionsOut, int32_t* regionsOut)
{
    // Neither index restarts at a region: e runs over all entities, h over all locations. Ids 7
    // and 9 with 2 and 1 locations come out as 7, 7, 9. An entity with 0 locations adds no output.
    int32_t e = 0, h = 0;
    for (int32_t r = 0; r < *nRegions; ++r)
        for (int32_t k = 0; k < entitiesPerRegion[r]; ++k, ++e)
            for (int32_t j = 0; j < locationsPerEntity[e]; ++j, ++h) {
                typesOut[h] = femTypes[e];
                idsOut[h] = ids[e];
                subIdsOut[h] = subIds[e];
                positionsOut[h] = nodePositions[h];
                regionsOut[h] = regionIds[r];
            }
}

void LBC_VALUES_BY_LOCATION(const float* src, const int32_t* k, const int32_t* nLocations, const int32_t* nEval,
                            float* dst)
{
    // A transpose of k-real items. With k = 3, 2 locations and 2 variables, variable 0 at location
    // 1 moves from real 3 to real 6. Copying bytes keeps the bit pattern of the no-data marker,
    // which LBC_FEM_DATA_ROWS tests later. src and dst must not overlap.
    for (int32_t h = 0; h < *nLocations; ++h)
        for (int32_t v = 0; v < *nEval; ++v)
            std::memcpy(dst + size_t(*k) * (size_t(h) * size_t(*nEval) + size_t(v)),
                        src + size_t(*k) * (size_t(v) * size_t(*nLocations) + size_t(h)), size_t(*k) * sizeof(float));
}

void LBC_FEM_DATA_ROWS(const int32_t* dynamicFlag, const int32_t* nLocations, const int32_t* nVars,
                       const int32_t* varIds, const int32_t* scalarOrVector, const int32_t* dynFieldIds,
                       const int32_t* evalFlag, const float* values, const int32_t* nEval, int32_t* entries,
                       int32_t* varIdsOut, int32_t* dataTypes, int32_t* scalarOrVectorOut, int32_t* dynamicFlags,
                       int32_t* integerValues, float* realValues, int32_t* dynFieldsOut)
{
    const size_t rows = size_t(*nEval) * size_t(*nLocations);
    // These fills cover all possible rows, so the second and third real of a scalar, the field ids
    // of a non-dynamic row and the rows left over at the end hold defined values.
    std::fill(dataTypes, dataTypes + rows, kDataTypeReal);
    std::fill(integerValues, integerValues + rows, 0);
    std::fill(realValues, realValues + 3 * rows, 0.0f);
    std::fill(dynFieldsOut, dynFieldsOut + 3 * rows, 0);
    const float* v = values;
    size_t row = 0;
    for (int32_t h = 0; h < *nLocations; ++h) {
        entries[h] = 0;
        for (int32_t i = 0; i < *nVars; ++i) {
            if (evalFlag[i] < 1 || evalFlag[i] > 3)
                continue;
            // The pointer moves on before the no-data test, so a dropped value still uses up its
            // three reals and the next variable reads its own. For the same reason nEval must
            // equal the number of variables with flags 1 to 3.
            const float* value = v;
            v += 3;
            const bool vector = scalarOrVector[i] != 0;
            // The marker is a bit pattern, so it is compared as an integer. Only a scalar is
            // dropped; a vector gets its row whatever its components hold.
            if (!vector && std::bit_cast<int32_t>(value[0]) == NoDataMarker)
                continue;
            // Rows are packed without gaps, so the rows of a location begin after the sum of the
            // entries before it. If the first of 2 scalars is missing at the first of 2 locations,
            // the entries are 1 and 2, and 3 of the 4 possible rows are used.
            ++entries[h];
            varIdsOut[row] = varIds[i];
            scalarOrVectorOut[row] = scalarOrVector[i];
            dynamicFlags[row] = *dynamicFlag;
            const int32_t n = vector ? 3 : 1;
            for (int32_t c = 0; c < n; ++c) {
                realValues[3 * row + c] = value[c];
                // Field ids come three per variable, one for each component, and are carried over
                // only for a dynamic flag of 1.
                if (*dynamicFlag == 1)
                    dynFieldsOut[3 * row + c] = dynFieldIds[3 * i + c];
            }
            ++row;
        }
    }
}

int32_t LBC_FEM_REGION(const int32_t* lbcId, const int32_t* /*category*/, const int32_t* dynamicFlag,
                       const int32_t* nRegions, const int32_t* regionIds, const int32_t* entitiesPerRegion,
                       const int32_t* locationsPerEntity, const int32_t* femTypes, const int32_t* ids,
                       const int32_t* subIds, const int32_t* nodePositions, const int32_t* nVars,
                       const int32_t* varIds, const int32_t* scalarOrVector, const int32_t* /*nullVectorFlag*/,
                       const int32_t* /*componentFlags*/, const int32_t* /*dataTypes*/, const float* values,
                       const int32_t* dynFieldIds, const int32_t* evalFlag, const int32_t* /*appRegionIds*/,
                       const int32_t* nEval)
{
    // Other region counts are no error and write nothing. writeRegions depends on this limit, as
    // it has room for two region totals.
    if (*nRegions != 1 && *nRegions != 2)
        return 0;
    return writeRegions(lbcId, dynamicFlag, *nRegions, regionIds, entitiesPerRegion, locationsPerEntity, femTypes,
                        ids, subIds, nodePositions, nVars, varIds, scalarOrVector, values, dynFieldIds, evalFlag,
                        nEval);
}

} // extern "C"
