// Values of Load/BC variables at evaluation locations: constants, scalar and
// vector fields, and discrete fields over two regions.
#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "fields/fem_field_fixture.h"
#include "loadsbcs/femeval/lbc_values.h"
#include "utilities/util/vector_math.h"

namespace {

// Evaluates single Load/BC variables and compares the three floats each location receives. Set-up
// stores four nodes and an element, and the tests add discrete fields with a record per node. The
// run helper fills in the arrays that LBC_EVAL_VALUES needs for one location per entity and
// returns status, component flags and values; the last test calls the routine itself because it
// needs four locations on one entity. Absent data is recognised by comparing bits with
// NoDataMarker, not by comparing floats.
bool noData(float v)
{
    return std::bit_cast<int32_t>(v) == NoDataMarker;
}

class LbcValuesTest : public FemFieldTest {
protected:
    void SetUp() override
    {
        FemFieldTest::SetUp();
        // The nodes are the corners of the unit square in order round it; they come first because
        // the element names them.
        nodes({{1, 0, 0, 0}, {2, 1, 0, 0}, {3, 1, 1, 0}, {4, 0, 1, 0}});
        element(1, topology(4, 4), {1, 2, 3, 4});
    }
    // One variable over the entities of the regions, one location each.
    struct Run {
        int32_t status = 0;
        // One flag per component: -1 where a value was absent, 0 where none was.
        int32_t flags[3] = {};
        // Three floats per entity, for a scalar too, so entity k starts at index 3 * k.
        std::vector<float> values;
    };
    // perRegion splits types and ids in order: {2, 1} puts the first two entities in the first
    // region and the third in the second. Its counts must add up to the length of ids, and fields
    // and reals need three entries, one per component.
    static Run run(int32_t scalarOrVector, std::vector<int32_t> fields, std::vector<float> reals,
                   std::vector<int32_t> perRegion, std::vector<int32_t> types, std::vector<int32_t> ids)
    {
        Run r;
        const int32_t nVars = 1, evalFlag = 1, nullVector = 0, nRegions = int32_t(perRegion.size());
        const size_t n = ids.size();
        // Region ids 1 and 2 cover the one or two regions the tests pass; sub ids, codes and
        // positions stay 0.
        std::vector<int32_t> locs(n, 1), subs(n, 0), codes(n, 0), positions(n, 0), regions = {1, 2, 0};
        std::vector<float> points(3 * n, 0.0f);
        r.values.assign(3 * n, 0.0f);
        const float dyn = 0.0f;
        r.status = LBC_EVAL_VALUES(&nVars, &scalarOrVector, &nullVector, r.flags, fields.data(), reals.data(),
                                   &evalFlag, regions.data(), &nRegions, perRegion.data(), locs.data(), types.data(),
                                   ids.data(), subs.data(), codes.data(), positions.data(), points.data(), &dyn,
                                   r.values.data());
        return r;
    }
};

TEST_F(LbcValuesTest, AScalarConstantFillsTheFirstComponentOnly)
{
    // The sevens belong to components a scalar does not have, so they must not turn up in the
    // values.
    const Run r = run(0, {0, 0, 0}, {2.5f, 7, 7}, {3}, {123, 123, 123}, {1, 2, 3});
    ASSERT_EQ(r.status, 0);
    for (int32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(r.values[3 * k], 2.5f);
        EXPECT_EQ(r.values[3 * k + 1], 0.0f);
        EXPECT_EQ(r.values[3 * k + 2], 0.0f);
    }
    // A vector whose first field id is 0 is all constants.
    const Run v = run(1, {0, 99, 99}, {1, 2, 3}, {2}, {123, 123}, {1, 2});
    ASSERT_EQ(v.status, 0);
    EXPECT_EQ(v.values, (std::vector<float>{1, 2, 3, 1, 2, 3}));
}

TEST_F(LbcValuesTest, AVectorFieldFillsAllComponentsAndFlagsTheAbsentOnes)
{
    const float none = std::bit_cast<float>(NoDataMarker);
    // The second argument is 1 for a vector field and 0 for a scalar one; the third matches the
    // number of records stored below.
    const int32_t field = discrete(123, 1, 2);
    nodeRecord(field, 1, {1, 2, none});
    nodeRecord(field, 2, {4, 5, 6});
    // One vector field id in the first slot supplies all three components; the other two slots
    // stay 0.
    const Run r = run(1, {field, 0, 0}, {0, 0, 0}, {2}, {123, 123}, {1, 2});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.values[0], 1.0f);
    EXPECT_EQ(r.values[1], 2.0f);
    EXPECT_EQ(r.values[3], 4.0f);
    EXPECT_EQ(r.values[5], 6.0f);
    EXPECT_EQ(r.flags[0], 0);
    EXPECT_EQ(r.flags[1], 0);
    // A single absent value is enough: node 1 lacks the third component, and the flag is -1
    // although node 2 has 6 there.
    EXPECT_EQ(r.flags[2], -1);
}

TEST_F(LbcValuesTest, AScalarFieldPerComponentAndConstantsBesideIt)
{
    const int32_t field = discrete(123, 0, 2);
    nodeRecord(field, 1, {3});
    nodeRecord(field, 2, {8});
    // A field id of 0 in the middle slot means the constant 9, so node 1 gives 3, 9, 3 and node 2
    // gives 8, 9, 8.
    const Run r = run(1, {field, 0, field}, {0, 9, 0}, {2}, {123, 123}, {1, 2});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.values, (std::vector<float>{3, 9, 3, 8, 9, 8}));
    // The ids are passed in reverse, and the values come back in the order of the ids, not of the
    // records.
    const Run s = run(0, {field, 0, 0}, {0, 0, 0}, {2}, {123, 123}, {2, 1});
    ASSERT_EQ(s.status, 0);
    EXPECT_EQ(s.values, (std::vector<float>{8, 0, 0, 3, 0, 0}));
}

TEST_F(LbcValuesTest, ADiscreteFieldOverTwoRegionsMarksTheSecondFemType)
{
    const int32_t field = discrete(123, 0, 2);
    nodeRecord(field, 1, {3});
    nodeRecord(field, 2, {8});
    // The third entity has id 1 like a node with a record, but type 124. A lookup by id alone
    // would give 3 instead of the marker.
    const Run r = run(0, {field, 0, 0}, {0, 0, 0}, {2, 1}, {123, 123, 124}, {1, 2, 1});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.values[0], 3.0f);
    EXPECT_EQ(r.values[3], 8.0f);
    for (int32_t c = 0; c < 3; ++c)
        EXPECT_TRUE(noData(r.values[6 + c]));
}

TEST_F(LbcValuesTest, AnEntityWithSeveralLocationsRepeatsItsAttributes)
{
    const int32_t field = discrete(123, 0, 4);
    for (int32_t id = 1; id <= 4; ++id)
        nodeRecord(field, id, {float(10 * id)});
    // One element with four node locations: the node positions pick the values.
    const int32_t nVars = 1, sv = 0, evalFlag = 1, nullVector = 0, nRegions = 1, perRegion = 1, locs = 4,
                  type = 124, id = 1, sub = 0, code = 0, fields[3] = {field, 0, 0};
    // Position k + 1 picks node k + 1 of the element, whose record holds 10 * (k + 1), so the
    // values run 10, 20, 30, 40.
    const int32_t positions[4] = {1, 2, 3, 4};
    int32_t flags[3] = {}, regions[3] = {1, 0, 0};
    const float reals[3] = {}, points[12] = {}, dyn = 0.0f;
    float values[12] = {};
    ASSERT_EQ(LBC_EVAL_VALUES(&nVars, &sv, &nullVector, flags, fields, reals, &evalFlag, regions, &nRegions,
                              &perRegion, &locs, &type, &id, &sub, &code, positions, points, &dyn, values),
              0);
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_EQ(values[3 * k], float(10 * (k + 1)));
}

} // namespace
