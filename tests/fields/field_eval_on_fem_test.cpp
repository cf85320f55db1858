// Fields evaluated on mesh entities: discrete node and element records
// resolved per entity, other fields at the entities' points.
#include <gtest/gtest.h>

#include <bit>
#include <tuple>
#include <vector>

#include "fem_field_fixture.h"
#include "fields/eval/field_eval_on_fem.h"
#include "platform/schema/tables.h"
#include "regions/posted_messages.h"

namespace {

constexpr uint32_t kNoDataBits = 0x7FFFFFFFu;

// Compares bits because the marker is a NaN, for which a float comparison with == is false.
bool noData(float v) { return std::bit_cast<uint32_t>(v) == kNoDataBits; }

class FieldEvalOnFemTest : public FemFieldTest {
protected:
    // Two QUAD8 elements over nodes 1 to 13 (ids 1 and 2).
    void makeQuads()
    {
        std::vector<std::vector<float>> rows;
        for (int32_t id = 1; id <= 13; ++id) rows.push_back({float(id), float(id), 0.0f, 0.0f});
        nodes(rows);
        // The first four ids are the corners and the last four the mid-side nodes.
        element(1, topology(4, 8), {1, 2, 3, 4, 5, 6, 7, 8});
        // Shares corners 2 and 3 and mid-side node 6 with element 1.
        element(2, topology(4, 8), {2, 9, 10, 3, 11, 12, 13, 6});
    }
    struct Call {
        int32_t status;
        std::vector<float> results;
    };
    // Evaluates one field for a list of targets. Faces, edges and nodes may be left out, and 0
    // then means that no such part is selected.
    static Call eval(int32_t field, int32_t targetKind, std::vector<int32_t> ids, int32_t ncomp = 1,
                     std::vector<int32_t> faces = {}, std::vector<int32_t> edges = {}, std::vector<int32_t> nodes = {})
    {
        const auto n = static_cast<int32_t>(ids.size());
        // The lists are copies, so padding them with zeros to one entry per target does not touch
        // the caller's.
        for (auto* v : {&faces, &edges, &nodes}) v->resize(n, 0);
        std::vector<float> points(3 * n, 0.0f);
        // The -1 fill keeps an entry that was not written apart from both a value and the no-data
        // marker.
        Call c{0, std::vector<float>(n * ncomp, -1.0f)};
        const int32_t stride = 3;
        c.status = FIELD_EVAL_ON_FEM(&field, &n, &stride, &ncomp, points.data(), &targetKind, ids.data(),
                                     faces.data(), edges.data(), nodes.data(), c.results.data());
        return c;
    }
};

TEST_F(FieldEvalOnFemTest, ElementTargetsAverageNodeRecordsSkippingMissingMidSideNodes)
{
    makeQuads();
    f7test::PostedMessages posted;
    // Node 8 (mid-side of element 1) and node 10 (corner of element 2) have no record.
    const int32_t field = discrete(123, 0, 11);
    // Every value equals its node's id, so an average shows which nodes went into it.
    for (int32_t id = 1; id <= 13; ++id)
        if (id != 8 && id != 10) nodeRecord(field, id, {float(id)});
    const Call c = eval(field, kFldTargetElements, {1, 2});
    ASSERT_EQ(c.status, 0);
    // The missing mid-side node is left out of the divisor as well: 28 / 7 = 4.
    EXPECT_FLOAT_EQ(c.results[0], (1 + 2 + 3 + 4 + 5 + 6 + 7) / 7.0f);
    // A missing corner, unlike a missing mid-side node, leaves the whole element without a value.
    EXPECT_TRUE(noData(c.results[1]));
    // The call posts one message in all and still returns 0, so an incomplete result is not a
    // failure.
    ASSERT_EQ(posted.all().size(), 1u);
    EXPECT_EQ(posted.all()[0].code, kFldOnFemIncomplete);
    EXPECT_EQ(posted.all()[0].type, 1);

    // A node of the element, an edge, and node targets.
    const Call node = eval(field, kFldTargetElements, {2, 1}, 1, {0, 0}, {0, 1}, {2, 0});
    ASSERT_EQ(node.status, 0);
    // The node argument is a position in the element, not an id: the second node of element 2 is
    // node 9.
    EXPECT_FLOAT_EQ(node.results[0], 9.0f);
    // Edge 1 joins corners 1 and 2 and includes their mid-side node 5, so the mean is 8 / 3.
    EXPECT_FLOAT_EQ(node.results[1], (1 + 2 + 5) / 3.0f);
    const Call direct = eval(field, kFldTargetNodes, {4, 8, 13});
    ASSERT_EQ(direct.status, 0);
    EXPECT_FLOAT_EQ(direct.results[0], 4.0f);
    // Addressed directly, node 8 has nothing to fall back on and gives no data.
    EXPECT_TRUE(noData(direct.results[1]));
    EXPECT_FLOAT_EQ(direct.results[2], 13.0f);
}

TEST_F(FieldEvalOnFemTest, ElementRecordsFallBackFromTheFaceToTheElement)
{
    makeQuads();
    const int32_t field = discrete(124, 1, 3);
    // Face, edge and node are all 0 here, which makes this the record for the whole element.
    elementRecord(field, 1, 0, 0, 0, {1.0f, 2.0f, 3.0f});
    elementRecord(field, 1, 2, 0, 0, {7.0f, 8.0f, 9.0f});
    elementRecord(field, 2, 0, 0, 1, {5.0f, 5.0f, 5.0f});
    // The four targets are face 2 and face 3 of element 1, element 2 as a whole, and node 1 of
    // element 2, with three components each.
    const Call c = eval(field, kFldTargetElements, {1, 1, 2, 2}, 3, {2, 3, 0, 0}, {}, {0, 0, 0, 1});
    ASSERT_EQ(c.status, 0);
    // Face 2 has its record; face 3 falls back to the element's; node 1 of
    // element 2 has its own.
    EXPECT_EQ(std::vector<float>(c.results.begin(), c.results.begin() + 6), (std::vector<float>{7, 8, 9, 1, 2, 3}));
    // The fourth target starts at entry 9, after three targets of three components.
    EXPECT_EQ(std::vector<float>(c.results.begin() + 9, c.results.end()), (std::vector<float>{5, 5, 5}));
    // Element 2 has records of only one of its eight nodes: no value.
    EXPECT_TRUE(noData(c.results[6]));

    // One entity of the field's own kind reads its records alone.
    const Call one = eval(field, kFldTargetElements, {1}, 3);
    ASSERT_EQ(one.status, 0);
    EXPECT_EQ(one.results, (std::vector<float>{1, 2, 3}));
}

TEST_F(FieldEvalOnFemTest, DynamicRecordsBlendTheirTwoSteps)
{
    makeQuads();
    int32_t field = 0;
    ASSERT_EQ(DbFCreateField(&field, "dyn", 2, 0, 123, 0, 1, 0, -1, kDiscrete, 2, 13, 0, 0, 0, 0, 0, "", "", "", 0, 0,
                             0, 0, nullptr, nullptr, nullptr, nullptr),
              0);
    {
        // The step values of a discrete field live in its table part.
        KdbRef<Field> f;
        KdbRef<FieldTable> t;
        ASSERT_EQ(Field::lookup(f, field, Db::m_current), KdbResult::Success);
        ASSERT_EQ(FieldTable::insert(t, f, Db::m_current), KdbResult::Success);
        // Two steps, at 0 and 10, to go with the two values in each node record.
        t.xvals().setSize(2);
        t.xvals().set(0, 0.0f);
        t.xvals().set(1, 10.0f);
    }
    // Node 1 goes from 10 at the first step to 20 at the second, and node 2 from 0 to 4.
    nodeRecord(field, 1, {10.0f, 20.0f});
    nodeRecord(field, 2, {0.0f, 4.0f});
    const int32_t n = 2, stride = 3, ncomp = 1, kind = kFldTargetNodes;
    const int32_t ids[2] = {1, 2}, zeros[2] = {0, 0};
    const float points[6] = {};
    float results[2] = {};
    // At 2.5, a quarter of the way, the results are 10 + 0.25 * 10 = 12.5 and 0.25 * 4 = 1. At -3,
    // before the first step, the first values hold and nothing is extrapolated.
    for (const auto& [key, first, second] : {std::tuple{2.5f, 12.5f, 1.0f}, {10.0f, 20.0f, 4.0f}, {-3.0f, 10.0f, 0.0f}}) {
        ASSERT_EQ(FIELD_EVAL_ON_FEM_E2(&field, &n, &stride, &ncomp, points, &kind, ids, zeros, zeros, zeros, &key,
                                       results),
                  0);
        EXPECT_FLOAT_EQ(results[0], first) << key;
        EXPECT_FLOAT_EQ(results[1], second) << key;
    }
}

TEST_F(FieldEvalOnFemTest, Refusals)
{
    makeQuads();
    const int32_t elementRecords = discrete(124, 0, 1);
    elementRecord(elementRecords, 1, 0, 0, 0, {1.0f});
    // Records kept by element cannot answer for a node target, so the call refuses it.
    EXPECT_EQ(eval(elementRecords, kFldTargetNodes, {1}).status, kFldOnFemBadTarget);
    const int32_t vectors = discrete(123, 1, 1);
    nodeRecord(vectors, 1, {1.0f, 2.0f, 3.0f});
    // A vector field needs three components per target, and this call makes room for one.
    EXPECT_EQ(eval(vectors, kFldTargetNodes, {1}, 1).status, kFldOnFemBadComponents);
    const int32_t tensorsOfAnotherType = discrete(123, 7, 1);
    // This field has no records, yet the component count is still refused, so that check does not
    // depend on stored data.
    EXPECT_EQ(eval(tensorsOfAnotherType, kFldTargetNodes, {1}, 1).status, kFldOnFemBadComponents);
    // No records stored: every entity has no value.
    const int32_t empty = discrete(123, 0, 0);
    const Call c = eval(empty, kFldTargetNodes, {1, 2});
    // A field without records is not an error: the call succeeds and marks each target as no data.
    ASSERT_EQ(c.status, 0);
    EXPECT_TRUE(noData(c.results[0]) && noData(c.results[1]));
    // An unknown field id comes back as an error code in the status.
    EXPECT_EQ(eval(9999, kFldTargetNodes, {1}).status, 13000127);
}

} // namespace
