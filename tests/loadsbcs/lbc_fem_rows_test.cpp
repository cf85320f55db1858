// FEM data rows of evaluated Load/BCs: entries per location, values and
// dynamic fields, and the reordering of value blocks by location.
#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "loadsbcs/femeval/lbc_fem_rows.h"
#include "utilities/util/vector_math.h"

namespace {

// Drives the calls that lay out evaluated Load/BC values as FEM data rows. The rows helper makes
// up variable ids and dynamic field ids, sizes the output arrays from the evaluation flags, calls
// LBC_FEM_DATA_ROWS and returns the arrays it filled. Outputs start as -1, so a zero the tests
// expect there must have been written by the call. The later tests call the reordering, expansion
// and region routines directly on small hand-made arrays.
const float kNone = std::bit_cast<float>(NoDataMarker);

struct DataRows {
    std::vector<int32_t> entries, varIds, dataTypes, sov, dynFlags, ints, dynFields;
    std::vector<float> reals;
};

DataRows rows(int32_t dynamicFlag, int32_t nLocations, std::vector<int32_t> sov, std::vector<int32_t> evalFlag,
              const std::vector<float>& values)
{
    const int32_t nVars = int32_t(sov.size());
    int32_t nEval = 0;
    // Flags 1 to 3 count as evaluated: {1, 0, 2} gives nEval = 2, and the variable with flag 0
    // gets no floats in values.
    for (int32_t f : evalFlag)
        nEval += f >= 1 && f <= 3;
    std::vector<int32_t> varIds, dyn;
    for (int32_t i = 0; i < nVars; ++i) {
        varIds.push_back(100 + i);
        // The id tells variable and component apart: the third variable (i = 2) gets 30, 31 and
        // 32.
        for (int32_t c = 0; c < 3; ++c)
            dyn.push_back(10 * (i + 1) + c);
    }
    // Room for a row per evaluated variable at each location; rows left out keep their -1 at the
    // end.
    const size_t n = size_t(nEval) * size_t(nLocations);
    DataRows r;
    r.entries.assign(size_t(nLocations), -1);
    for (auto* v : {&r.varIds, &r.dataTypes, &r.sov, &r.dynFlags, &r.ints})
        v->assign(n, -1);
    r.dynFields.assign(3 * n, -1);
    r.reals.assign(3 * n, -1.0f);
    LBC_FEM_DATA_ROWS(&dynamicFlag, &nLocations, &nVars, varIds.data(), sov.data(), dyn.data(), evalFlag.data(),
                      values.data(), &nEval, r.entries.data(), r.varIds.data(), r.dataTypes.data(), r.sov.data(),
                      r.dynFlags.data(), r.ints.data(), r.reals.data(), r.dynFields.data());
    return r;
}

TEST(LbcFemDataRows, AScalarWithoutDataGivesNoRowAVectorAlwaysOne)
{
    // Two locations; a scalar, a skipped variable, a vector.
    const std::vector<float> values = {kNone, 0, 0, kNone, kNone, kNone,   // location 1
                                       4, 0, 0, 1, 2, 3};                  // location 2
    const DataRows r = rows(1, 2, {0, 0, 1}, {1, 0, 2}, values);
    // The counts are per location: location 1 yields the vector's row alone, location 2 the
    // scalar's and the vector's, so three of the four possible rows are filled.
    EXPECT_EQ(r.entries, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(r.varIds[0], 102);
    EXPECT_EQ(r.varIds[1], 100);
    EXPECT_EQ(r.varIds[2], 102);
    // Three floats per row, so row 1 starts at index 3 (the scalar 4, padded with zeros) and row 2
    // ends at index 8.
    EXPECT_EQ(r.reals[3], 4.0f);
    EXPECT_EQ(r.reals[4], 0.0f);
    EXPECT_EQ(r.reals[8], 3.0f);
    EXPECT_EQ(r.dataTypes[0], 3);
    EXPECT_EQ(r.ints[0], 0);
    // Dynamic fields: a vector's three, a scalar's first only.
    EXPECT_EQ(r.dynFields[0], 30);
    EXPECT_EQ(r.dynFields[2], 32);
    EXPECT_EQ(r.dynFields[3], 10);
    EXPECT_EQ(r.dynFields[4], 0);
    EXPECT_EQ(r.dynFlags[0], 1);
}

TEST(LbcFemDataRows, NoDynamicFieldsUnlessTheFlagIsOne)
{
    for (const int32_t flag : {0, 2}) {
        const DataRows r = rows(flag, 1, {1}, {1}, {1, 2, 3});
        ASSERT_EQ(r.entries[0], 1);
        // The ids passed in are 10, 11 and 12; zeros here show that they were held back and that
        // the -1 fill was overwritten.
        EXPECT_EQ(r.dynFields, (std::vector<int32_t>{0, 0, 0}));
        EXPECT_EQ(r.dynFlags[0], flag);
    }
}

TEST(LbcFemDataRows, ValueBlocksAreReorderedByLocationAndEntitiesExpanded)
{
    // Two variables over two locations, variable-major in.
    const float src[12] = {1, 1, 1, 2, 2, 2, 5, 5, 5, 6, 6, 6};
    float dst[12];
    const int32_t k = 3, L = 2, nEval = 2;
    // The value of variable v at location l moves from 3 * (v * L + l) to 3 * (l * nEval + v): the
    // fives go from offset 6 to 3.
    LBC_VALUES_BY_LOCATION(src, &k, &L, &nEval, dst);
    EXPECT_EQ(std::vector<float>(dst, dst + 12), (std::vector<float>{1, 1, 1, 5, 5, 5, 2, 2, 2, 6, 6, 6}));

    const int32_t nRegions = 2, perRegion[2] = {1, 1}, types[2] = {124, 123}, ids[2] = {7, 9}, subs[2] = {0, 0},
                  locs[2] = {2, 1}, positions[3] = {1, 2, 0}, regions[2] = {11, 12};
    int32_t t[3], i[3], s[3], p[3], r[3];
    // Entity 7 has two locations and entity 9 has one, so type, id and region are repeated 2 and 1
    // times, while positions are already per location.
    LBC_EXPAND_TO_LOCATIONS(&nRegions, perRegion, types, ids, subs, locs, positions, regions, t, i, s, p, r);
    EXPECT_EQ(std::vector<int32_t>(t, t + 3), (std::vector<int32_t>{124, 124, 123}));
    EXPECT_EQ(std::vector<int32_t>(i, i + 3), (std::vector<int32_t>{7, 7, 9}));
    EXPECT_EQ(std::vector<int32_t>(p, p + 3), (std::vector<int32_t>{1, 2, 0}));
    EXPECT_EQ(std::vector<int32_t>(r, r + 3), (std::vector<int32_t>{11, 11, 12}));
    EXPECT_EQ(LBC_SUM_INTS(locs, &nRegions), 3);
}

TEST(LbcFemDataRows, NoRegionsWriteNothing)
{
    const int32_t lbc = 1, zero = 0;
    EXPECT_EQ(LBC_FEM_REGION(&lbc, &zero, &zero, &zero, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, &zero, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, &zero),
              0);
}

} // namespace
