// Fields at element centroids and element nodes: the type table, the
// centroid weights per type and the points handed to the field evaluation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fem_field_fixture.h"
#include "fields/femeval/elem_centroid_eval.h"

namespace {

// The function field and linear() hold the same formula, so a test can compute the expected value
// at whatever point it believes the evaluation used.
class ElemCentroidEvalTest : public FemFieldTest {
protected:
    // x + 2y + 3z.
    int32_t linearField()
    {
        const char* text = "'x + 2*'y + 3*'z";
        int32_t id = 0;
        EXPECT_EQ(DbFCreateField(&id, "linear", 0, 0, 0, -1, 1, 0, -1, kFieldDefnFunction, 3, 1, 2, 3,
                                 int32_t(std::strlen(text)), 0, 0, text, "", "", 0, 0, 0, 0, nullptr, nullptr, nullptr,
                                 nullptr),
                  0);
        return id;
    }
    static float linear(float x, float y, float z) { return x + 2 * y + 3 * z; }
};

TEST_F(ElemCentroidEvalTest, CentroidsAndSelectedNodesByElementType)
{
    // A unit hexahedron given as HEX20 slots with a 0 beyond its corners, a
    // triangle, and a pyramid.
    nodes({{1, 0, 0, 0}, {2, 1, 0, 0}, {3, 1, 1, 0}, {4, 0, 1, 0}, {5, 0, 0, 1}, {6, 1, 0, 1}, {7, 1, 1, 1},
           {8, 0, 1, 1}, {9, 0.5f, 0, 0}, {10, 4, 0, 0}, {11, 4, 3, 0}, {12, 4, 0, 6}});
    // nmax is the stride of nodeIds: element e owns the slots from e * nmax on, whatever its own
    // node count.
    const int32_t nelem = 4, nmax = 20, nfields = 1;
    std::vector<int32_t> nodeIds(nelem * nmax, 0);
    // Slots 1 to 9 hold nodes and slots 10 to 20 hold 0, though the count passed for this element
    // is 20. The type table must therefore reduce it to HEX8.
    for (int32_t k = 0; k < 9; ++k) nodeIds[k] = k + 1;  // a mid-side node, then zeros
    // The second and third elements are the same triangle, nodes 10, 11 and 12, so that they
    // differ only in their selector.
    for (int32_t e : {1, 2})
        for (int32_t k = 0; k < 3; ++k) nodeIds[e * nmax + k] = 10 + k;
    // The pyramid's nodes run downwards, 12, 11, 10, 9, 8, which makes node 12 at (4, 0, 6) its
    // first.
    for (int32_t k = 0; k < 5; ++k) nodeIds[3 * nmax + k] = 12 - k;
    const int32_t ids[4] = {1, 2, 3, 4}, shapes[4] = {8, 3, 3, 6}, counts[4] = {20, 3, 3, 5};
    // A selector of 0 asks for the type's centroid weights, and 3 asks for the element's third
    // node instead.
    const int32_t selector[4] = {0, 0, 3, 0};
    const int32_t field = linearField();
    std::vector<float> results(nelem, -1.0f);
    int32_t status = -1;
    ASSERT_EQ(FLD_EVAL_ELEM_CENTROIDS_SEL(&nelem, &nmax, &nfields, ids, nodeIds.data(), selector, shapes, counts,
                                          &field, results.data(), &status),
              0);
    EXPECT_EQ(status, 0);
    // Node 9 at (0.5, 0, 0) would pull the mean off centre if it were counted. The corners alone
    // give 0.5 + 1 + 1.5 = 3.
    EXPECT_NEAR(results[0], linear(0.5f, 0.5f, 0.5f), 1e-5f);        // the eight corners only
    // The mean of (4, 0, 0), (4, 3, 0) and (4, 0, 6) is (4, 1, 2), which gives 4 + 2 + 6 = 12.
    EXPECT_NEAR(results[1], linear(4, 1, 2), 1e-5f);                  // (1/3, 1/3) of the triangle
    EXPECT_NEAR(results[2], linear(4, 0, 6), 1e-5f);                  // its third node
    EXPECT_NEAR(results[3], linear(4, 0, 6), 1e-5f);                  // a pyramid's first node

    int32_t typeOf[4] = {}, ntypes = 0, typeShapes[4] = {}, typeCounts[4] = {};
    // Each name takes seven characters with no terminator between or after them, so a string must
    // be built with an explicit length.
    char names[4 * 7];
    ASSERT_EQ(FldElemTypeTable(&nelem, &nmax, shapes, counts, nodeIds.data(), typeOf, &ntypes, typeShapes, typeCounts,
                               names),
              0);
    EXPECT_EQ(ntypes, 3);
    // Type numbers start at 1 and follow first appearance. Both triangles share type 2, and the
    // pyramid gets 3.
    EXPECT_EQ(std::vector<int32_t>(typeOf, typeOf + 4), (std::vector<int32_t>{1, 2, 2, 3}));
    EXPECT_EQ(std::string(names, 7 * 3), "HEX8   TRIA3  PYR5   ");
}

TEST_F(ElemCentroidEvalTest, EveryNodeOfEveryElement)
{
    nodes({{1, 0, 0, 0}, {2, 1, 0, 0}, {3, 1, 1, 0}, {4, 0, 1, 0}, {5, 2, 0, 0}});
    element(1, topology(4, 4), {1, 2, 3, 4});
    element(2, topology(3, 3), {2, 5, 3});
    const int32_t nelem = 2, nmax = 4, nfields = 2;
    // The triangle fills three of its four slots; the trailing 0 marks the unused one.
    const int32_t nodeIds[8] = {1, 2, 3, 4, 2, 5, 3, 0};
    const int32_t ids[2] = {1, 2}, shapes[2] = {4, 3}, counts[2] = {4, 3};
    // One field is computed from coordinates and the other read from node records, so both kinds
    // go through the same call.
    const int32_t fields[2] = {linearField(), discrete(123, 0, 5)};
    for (int32_t id = 1; id <= 5; ++id) nodeRecord(fields[1], id, {10.0f * id});
    std::vector<float> results(nfields * nelem * nmax, -1.0f);
    int32_t statuses[2] = {-1, -1};
    ASSERT_EQ(FLD_EVAL_ELEM_NODES(&nelem, &nmax, &nfields, ids, nodeIds, shapes, counts, fields, results.data(),
                                  statuses),
              0);
    EXPECT_EQ(statuses[0], 0);
    EXPECT_EQ(statuses[1], 0);
    // Results run by field, then element, then node slot. The triangle's nodes 2, 5 and 3 give 1,
    // 2 and 3 in the first field and 20, 50 and 30 in the second. Its empty fourth slot keeps the
    // -1 set beforehand.
    EXPECT_EQ(results, (std::vector<float>{0, 1, 3, 2, 1, 2, 3, -1, 10, 20, 30, 40, 20, 50, 30, -1}));
}

TEST_F(ElemCentroidEvalTest, MoreTypesThanTwentyAndEmptyCalls)
{
    // Bars of 2 to 26 nodes: 25 types in one call.
    const int32_t nelem = 25, nmax = 26;
    // The type arrays have room for one type per element, which this case needs because no two
    // bars have the same node count.
    std::vector<int32_t> nodeIds(nelem * nmax, 0), shapes(nelem, 2), counts(nelem), typeOf(nelem);
    for (int32_t e = 0; e < nelem; ++e) {
        counts[e] = e + 2;
        for (int32_t k = 0; k < counts[e]; ++k) nodeIds[e * nmax + k] = k + 1;
    }
    std::vector<int32_t> typeShapes(nelem), typeCounts(nelem);
    std::vector<char> names(7 * nelem);
    int32_t ntypes = 0;
    ASSERT_EQ(FldElemTypeTable(&nelem, &nmax, shapes.data(), counts.data(), nodeIds.data(), typeOf.data(), &ntypes,
                               typeShapes.data(), typeCounts.data(), names.data()),
              0);
    EXPECT_EQ(ntypes, 25);
    EXPECT_EQ(typeCounts[24], 26);
    // The 25th name starts at character 168, so this also checks that the seven-character stride
    // holds to the end of the table.
    EXPECT_EQ(std::string(names.data() + 7 * 24, 7), "BAR26  ");

    const int32_t none = 0, one = 1;
    int32_t status = -1;
    // With no elements the null arrays are accepted, and the status is still set to 0.
    EXPECT_EQ(FLD_EVAL_ELEM_CENTROIDS(&none, &nmax, &one, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      &status),
              0);
    EXPECT_EQ(status, 0);
}

TEST(ElemCentroidWeights, ShapeFunctionsAtTheCentroid)
{
    const int32_t ntypes = 3, length = 7, shapes[3] = {2, 4, 1};
    const char names[] = "BAR2   QUAD4  PT1    ";
    // Each type owns kFldCentroidWeights entries. The -1 fill shows whether entries past a type's
    // own nodes are written.
    std::vector<float> w(3 * kFldCentroidWeights, -1.0f);
    ASSERT_EQ(FldElemCentroidWeights(&ntypes, names, &length, shapes, w.data()), 0);
    EXPECT_FLOAT_EQ(w[0], 0.5f);
    EXPECT_FLOAT_EQ(w[1], 0.5f);
    for (int32_t k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(w[kFldCentroidWeights + k], 0.25f);
    EXPECT_FLOAT_EQ(w[2 * kFldCentroidWeights], 1.0f);
    // A point has one node, so its second weight must have been cleared to 0.
    EXPECT_FLOAT_EQ(w[2 * kFldCentroidWeights + 1], 0.0f);
    const int32_t oneType = 1, quad = 4;
    // A name with no known shape functions is refused with an error code, even though its shape is
    // a valid quadrilateral.
    EXPECT_EQ(FldElemCentroidWeights(&oneType, "QUAD99 ", &length, &quad, w.data()), 29005002);
}

} // namespace
