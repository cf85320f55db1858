// Mesh-based fields evaluated at points: located in a group of distorted
// HEX8 elements, weighted node values of element or node records.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "db/fa/mp/material.h"
#include "db/fa/mp/material_prop_values.h"
#include "fem_field_fixture.h"
#include "fields/eval/field_eval_points.h"
#include "fields/femeval/fem_field_eval.h"
#include "utilities/memory/word_pool.h"

namespace {

// These bits are a NaN, which compares unequal even to itself, so tests compare the bits and not
// the float.
constexpr uint32_t kNoDataBits = 0x7FFFFFFFu;

// Trilinear weights add up to 1 and reproduce coordinates, so interpolating this function's node
// values gives its exact value at a point inside, however distorted the element.
float linear(const float* p) { return 1.0f + p[0] + 2.0f * p[1] + 3.0f * p[2]; }

// makeBlock fills xyz_ and elemNodes_, and at and elementValues read them, so a test must call
// makeBlock first.
class FemFieldEvalTest : public FemFieldTest {
protected:
    // i runs fastest over 0 to 2, then j and k over 0 and 1, which gives ids 1 to 12: nodeId(2, 1,
    // 1) = 1 + 2 + 3 + 6 = 12.
    static int32_t nodeId(int32_t i, int32_t j, int32_t k) { return 1 + i + 3 * j + 6 * k; }

    // Two distorted HEX8 side by side along x, ids 1 and 2.
    void makeBlock()
    {
        std::vector<std::vector<float>> rows;
        for (int32_t k = 0; k < 2; ++k)
            for (int32_t j = 0; j < 2; ++j)
                for (int32_t i = 0; i < 3; ++i) {
                    // The shift is -0.15, 0 or 0.15. For node (1, 1, 0) the remainder is 0, so d =
                    // -0.15 and the node moves to (0.85, 1.075, -0.105).
                    const float d = 0.15f * float((i + 2 * j + 3 * k) % 3 - 1);
                    rows.push_back({float(nodeId(i, j, k)), i + d, j - 0.5f * d, k + 0.7f * d});
                    // The loops run in id order, so the node with a given id is found at xyz_[id -
                    // 1].
                    xyz_.push_back({i + d, j - 0.5f * d, k + 0.7f * d});
                }
        nodes(rows);
        for (int32_t e = 0; e < 2; ++e) {
            std::vector<int32_t> ids;
            // The corners go round the lower face and then the upper one, as the weights in at()
            // expect. Element 1 is 1, 2, 5, 4, 7, 8, 11, 10, and it shares nodes 2, 5, 8 and 11
            // with element 2.
            for (int32_t k = 0; k < 2; ++k)
                for (const auto& [i, j] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}}) ids.push_back(nodeId(e + i, j, k));
            element(e + 1, topology(8, 8), ids);
            elemNodes_.push_back(ids);
        }
    }
    // The physical point at natural (u, v, w) of element e.
    std::vector<float> at(int32_t e, float u, float v, float w) const
    {
        // u, v and w run from 0 to 1, and the eight weights add up to 1. At the centre each of
        // them is 0.5 * 0.5 * 0.5 = 0.125.
        const float n[8] = {(1 - u) * (1 - v) * (1 - w), u * (1 - v) * (1 - w), u * v * (1 - w), (1 - u) * v * (1 - w),
                            (1 - u) * (1 - v) * w,       u * (1 - v) * w,       u * v * w,       (1 - u) * v * w};
        std::vector<float> p(3, 0.0f);
        for (int32_t k = 0; k < 8; ++k)
            for (int32_t c = 0; c < 3; ++c) p[c] += n[k] * xyz_[elemNodes_[e - 1][k] - 1][c];
        return p;
    }
    // A values field of element records: per element its node values in
    // element node order.
    int32_t elementValues()
    {
        // Sixteen records are eight nodes for each of two elements. Shared nodes get one record
        // per element, both with the same value.
        const int32_t id = discrete(124, 0, 16);
        for (int32_t e = 1; e <= 2; ++e)
            for (int32_t k = 0; k < 8; ++k)
                elementRecord(id, e, 0, 0, k + 1, {linear(xyz_[elemNodes_[e - 1][k] - 1].data())});
        return id;
    }
    // Makes a field over the elements of kGroup that takes its node values from the discrete field
    // valuesId. The counter made_ keeps the names distinct.
    int32_t meshField(int32_t valuesId, int32_t extrap)
    {
        int32_t id = 0;
        EXPECT_EQ(DbFCreateField(&id, ("m" + std::to_string(++made_)).c_str(), 0, 0, 0, 0, extrap, 0, -1,
                                 kFieldDefnFem, 0, 0, 0, 0, kGroup, valuesId, 0, "", "", "", 0, 0, 0, 0, nullptr,
                                 nullptr, nullptr, nullptr),
                  0);
        return id;
    }

    std::vector<std::vector<float>> xyz_;
    std::vector<std::vector<int32_t>> elemNodes_;
};

TEST_F(FemFieldEvalTest, TrilinearNodeValuesReproduceALinearFunctionInside)
{
    makeBlock();
    const int32_t field = meshField(elementValues(), 2);
    std::vector<float> points;
    // Two of the points lie close to a face, at w = 0.95 and u = 0.99, where a small error in
    // locating could put them outside.
    for (const auto& p : {at(1, 0.3f, 0.6f, 0.2f), at(2, 0.8f, 0.1f, 0.5f), at(2, 0.5f, 0.5f, 0.95f),
                          at(1, 0.99f, 0.4f, 0.4f)})
        points.insert(points.end(), p.begin(), p.end());
    const int32_t n = 4, three = 3, one = 1;
    std::vector<float> results(n, -1.0f);
    ASSERT_EQ(FIELD_EVAL_AT_POINTS(&field, &n, &three, &one, points.data(), results.data()), 0);
    for (int32_t i = 0; i < n; ++i) EXPECT_NEAR(results[i], linear(&points[3 * i]), 1e-3f) << i;
}

TEST_F(FemFieldEvalTest, PointsBeyondTheToleranceAreZeroWithOption3)
{
    makeBlock();
    const int32_t field = meshField(elementValues(), 3);
    const std::vector<float> inside = at(1, 0.5f, 0.5f, 0.5f);
    // The outside point comes first, so the second result also shows that a miss does not disturb
    // the point after it.
    std::vector<float> points{9.0f, 9.0f, 9.0f};
    points.insert(points.end(), inside.begin(), inside.end());
    const int32_t n = 2, three = 3, one = 1;
    std::vector<float> results(n, -1.0f);
    ASSERT_EQ(FIELD_EVAL_AT_POINTS(&field, &n, &three, &one, points.data(), results.data()), 0);
    // The results start at -1, so an exact 0 must have been written by the evaluation.
    EXPECT_EQ(results[0], 0.0f);
    EXPECT_NEAR(results[1], linear(inside.data()), 1e-3f);
}

TEST_F(FemFieldEvalTest, VectorNodeRecordsGiveAVectorPerPoint)
{
    makeBlock();
    // Field type 1 with twelve records: one vector for each node of the block.
    const int32_t values = discrete(123, 1, 12);
    for (int32_t id = 1; id <= 12; ++id) {
        const float f = linear(xyz_[id - 1].data());
        // The three components differ in size and sign, so a swapped or repeated component would
        // show.
        nodeRecord(values, id, {f, 2 * f, -f});
    }
    std::vector<float> point = at(2, 0.25f, 0.75f, 0.5f);
    const float f = linear(point.data());
    const int32_t group = kGroup, n = 1, three = 3, extrap = 2, none = 0;
    float results[3] = {};
    ASSERT_EQ(FIELD_EVAL_FEM_AT_POINTS(&group, &values, &n, &three, &three, point.data(), &extrap, results, &none,
                                       &none),
              0);
    EXPECT_NEAR(results[0], f, 1e-3f);
    // The second component is twice as large, so its allowed error is doubled as well.
    EXPECT_NEAR(results[1], 2 * f, 2e-3f);
    EXPECT_NEAR(results[2], -f, 1e-3f);
}

TEST_F(FemFieldEvalTest, NoDataNodeValueCountsOnlyWithAWeightThatMatters)
{
    nodes({{1, 0, 0, 0}, {2, 1, 0, 0}, {3, 1, 1, 0}, {4, 0, 1, 0}, {5, 0, 0, 1}, {6, 1, 0, 1}, {7, 1, 1, 1}, {8, 0, 1, 1}});
    element(1, topology(8, 8), {1, 2, 3, 4, 5, 6, 7, 8});
    const int32_t values = discrete(124, 0, 8);
    const float noData = std::bit_cast<float>(kNoDataBits);
    // Only node 1 lacks data. With 1 at the other seven nodes, a result equals the sum of the
    // weights that were counted.
    for (int32_t k = 1; k <= 8; ++k) elementRecord(values, 1, 0, 0, k, {k == 1 ? noData : 1.0f});
    // Node 1 weighs 0.1 * 0.1 * 0.05 = 0.0005 at the first point, 0.5 at the second.
    std::vector<float> points{0.9f, 0.9f, 0.95f, 0.5f, 0.0f, 0.0f};
    const int32_t group = kGroup, n = 2, three = 3, one = 1, extrap = 2, none = 0;
    float results[2] = {};
    ASSERT_EQ(FIELD_EVAL_FEM_AT_POINTS(&group, &values, &n, &three, &one, points.data(), &extrap, results, &none,
                                       &none),
              0);
    // The tiny weight of node 1 is dropped and the others are not scaled up to make good for it: 1
    // - 0.0005 = 0.9995.
    EXPECT_NEAR(results[0], 0.9995f, 1e-4f);
    // With a weight of 0.5 the missing value matters, and the whole result becomes no data.
    EXPECT_EQ(std::bit_cast<uint32_t>(results[1]), kNoDataBits);
}

TEST_F(FemFieldEvalTest, ScalarRecordsBeyondTheNodeSlotsAreNotTaken)
{
    nodes({{1, 0, 0, 0}, {2, 1, 0, 0}});
    element(1, topology(2, 2), {1, 2});
    // Three records are made for an element of two nodes, so the last one belongs to no node slot.
    const int32_t values = discrete(124, 0, 3);
    for (int32_t k = 1; k <= 3; ++k) elementRecord(values, 1, 0, 0, k, {float(10 * k)});
    std::vector<float> point{0.25f, 0.0f, 0.0f};
    const int32_t group = kGroup, n = 1, three = 3, one = 1, extrap = 2, none = 0;
    float result = 0;
    ASSERT_EQ(FIELD_EVAL_FEM_AT_POINTS(&group, &values, &n, &three, &one, point.data(), &extrap, &result, &none,
                                       &none),
              0);
    // 0.75 * 10 + 0.25 * 20 = 12.5. The third record's 30 must not enter.
    EXPECT_NEAR(result, 12.5f, 1e-4f);
}

TEST_F(FemFieldEvalTest, Refusals)
{
    makeBlock();
    const int32_t values = elementValues();
    std::vector<float> point = at(1, 0.5f, 0.5f, 0.5f);
    // Group 42 has no elements. Each call below changes one thing in an otherwise valid request,
    // so its code can come only from that change.
    const int32_t group = kGroup, empty = 42, n = 1, three = 3, two = 2, one = 1, extrap = 2, none = 0;
    float results[3] = {};
    EXPECT_EQ(FIELD_EVAL_FEM_AT_POINTS(&empty, &values, &n, &three, &one, point.data(), &extrap, results, &none,
                                       &none),
              kFldFemEmptyGroup);
    EXPECT_EQ(FIELD_EVAL_FEM_AT_POINTS(&group, &values, &n, &two, &one, point.data(), &extrap, results, &none, &none),
              kFldFemBadCoordinates);
    EXPECT_EQ(FIELD_EVAL_FEM_AT_POINTS(&group, &values, &n, &three, &two, point.data(), &extrap, results, &none,
                                       &none),
              kFldFemBadComponents);
    // The field exists but has no records, which is a different error from an empty group.
    const int32_t bare = discrete(124, 0, 0);
    EXPECT_EQ(FIELD_EVAL_FEM_AT_POINTS(&group, &bare, &n, &three, &one, point.data(), &extrap, results, &none, &none),
              kFldFemNoRecords);
    // The node count's scratch falls back to 64 nodes; array A is refused.
    MemWordPoolRefuseNext(2);
    EXPECT_EQ(FIELD_EVAL_FEM_AT_POINTS(&group, &values, &n, &three, &one, point.data(), &extrap, results, &none,
                                       &none),
              kFldFemNoPool);
    // Sets the number of refusals back to 0, so that none is left over for a later test.
    MemWordPoolRefuseNext(0);
}

TEST_F(FemFieldEvalTest, LocatingInAGroupGivesElementsWeightsAndFlags)
{
    makeBlock();
    int32_t nmax = 0;
    const int32_t group = kGroup, empty = 42, n = 2, three = 3, extrap = 2;
    // This count comes first because it sets the stride of the weights array in the locating call.
    ASSERT_EQ(FLD_MAX_NODES_PER_ELEM(&group, &nmax), 0);
    EXPECT_EQ(nmax, 8);
    std::vector<float> points = at(2, 0.5f, 0.5f, 0.5f);
    // The second point is far outside in x but within the block in y and z.
    points.insert(points.end(), {50.0f, 0.5f, 0.5f});
    // Room for two points: nmax weights and three coordinates for each.
    std::vector<float> weights(2 * nmax), nearest(6);
    int32_t ids[2] = {-1, -1}, flags[2] = {-1, -1};
    ASSERT_EQ(FLD_LOCATE_POINTS_IN_GROUP(&group, &n, &three, points.data(), &extrap, &nmax, weights.data(), ids,
                                         nearest.data(), flags),
              0);
    EXPECT_EQ(ids[0], 2);
    EXPECT_EQ(flags[0], 0);
    for (int32_t k = 0; k < 8; ++k) EXPECT_NEAR(weights[k], 0.125f, 1e-4f);
    // A flag of 1 marks the point that lies in no element; the point inside has 0.
    EXPECT_EQ(flags[1], 1);
    EXPECT_EQ(FLD_LOCATE_POINTS_IN_GROUP(&empty, &n, &three, points.data(), &extrap, &nmax, weights.data(), ids,
                                         nearest.data(), flags),
              kFldFemEmptyGroupLocate);
    int32_t none = 0;
    // Unlike locating, asking for the node count of an empty group succeeds and gives a default,
    // so a caller can still size its arrays.
    ASSERT_EQ(FLD_MAX_NODES_PER_ELEM(&empty, &none), 0);
    EXPECT_EQ(none, kFldFemDefaultNodes);
}

TEST_F(FemFieldEvalTest, MaterialDataFetchGivesTheSelectedWordAndAlwaysSucceeds)
{
    int32_t steel = 0;
    ASSERT_EQ(DbFCreateMaterial("steel", "", 1, 1, 1, 0, &steel), 0);
    const int32_t word = 2, none = 0;
    const float modulus = 210e3f;
    // Stores a single value under word 2, which is the word the first fetch selects.
    ASSERT_EQ(DbCreateMaterialPropValue(steel, &word, &none, &modulus, 1), 0);
    float data[2] = {-1.0f, -1.0f};
    int32_t count = -1;
    ASSERT_EQ(FLD_MAT_DATA_FETCH(&word, &steel, &count, data), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(data[0], modulus);
    const int32_t otherWord = 5, missing = steel + 10;
    // A word the material has no value for gives a count of 0 with status 0.
    EXPECT_EQ(FLD_MAT_DATA_FETCH(&otherWord, &steel, &count, data), 0);
    EXPECT_EQ(count, 0);
    char name[kMaterialNameBuffer];
    // The record call reports the missing material with an error code. The fetch below returns 0
    // for the same id, so its callers can tell only from the count.
    EXPECT_EQ(DbGetMaterialRecordData(missing, word, name, &count, data), 13000120);
    EXPECT_EQ(FLD_MAT_DATA_FETCH(&word, &missing, &count, data), 0);
    EXPECT_EQ(count, 0);
}

} // namespace
