// Element node counts and type names, list items and the kind of a field.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "db/fa/field/field_create.h"
#include "db/model_db_fixture.h"
#include "fields/femeval/element_type_names.h"

namespace {

// Runs the count on one element, with the number of slots taken from the list's length, and checks
// that the shape comes back unchanged.
int32_t nodeCount(const std::vector<int32_t>& connectivity, int32_t shape)
{
    const auto slots = static_cast<int32_t>(connectivity.size());
    int32_t shapeOut = 0, count = -1;
    EXPECT_EQ(LBC_ELEM_NODE_COUNT(connectivity.data(), &slots, &shape, &shapeOut, &count), 0);
    EXPECT_EQ(shapeOut, shape);
    return count;
}

TEST(LbcElemNodeCount, MidSideSlotsCountOnlyWhenAllHoldNodes)
{
    EXPECT_EQ(nodeCount({1, 2, 3, 4, 5, 6, 7, 8}, 4), 8);
    // One 0 among the mid-side slots drops the count from 8 to the 4 corners; it does not give 7.
    EXPECT_EQ(nodeCount({1, 2, 3, 4, 5, 0, 7, 8}, 4), 4);
    EXPECT_EQ(nodeCount({1, 2, 3, 4, 5, 6}, 7), 6);
    std::vector<int32_t> hex20(20);
    for (int32_t i = 0; i < 20; ++i)
        hex20[i] = i + 1;
    EXPECT_EQ(nodeCount(hex20, 8), 20);
    // Slot 13 lies beyond the eight corners, so emptying it takes the count from 20 down to 8.
    hex20[12] = 0;
    EXPECT_EQ(nodeCount(hex20, 8), 8);
}

TEST(LbcElemTypeEntry, AppendsNewPairsWithTheirNames)
{
    // The table starts empty, and the call itself advances count and fills the arrays, so the
    // cases below depend on their order.
    int32_t count = 0, shapes[4] = {}, counts[4] = {}, index = 0;
    char names[4 * kFldElemTypeNameChars + 1] = {};
    const int32_t unused = 0;
    // The third case repeats the first and must get index 1 back without a new entry. In the last
    // case the node count 100 appears in the name with two digits only, HEX10.
    struct Case {
        int32_t shape, nodes, index;
        const char* name;
    } cases[] = {{4, 8, 1, "QUAD8  "}, {8, 20, 2, "HEX20  "}, {4, 8, 1, "QUAD8  "}, {7, 15, 3, "WEDGE15"},
                 {8, 100, 4, "HEX10  "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(LBC_ELEM_TYPE_ENTRY(&count, shapes, counts, names, &unused, &c.shape, &c.nodes, &index), 0);
        EXPECT_EQ(index, c.index);
        // The index starts at 1, so entry 3 begins at character 14 of the names.
        EXPECT_EQ(std::string(names + (index - 1) * kFldElemTypeNameChars, kFldElemTypeNameChars), c.name);
    }
    EXPECT_EQ(count, 4);
    const int32_t badShape = 9, nodes = 9;
    EXPECT_EQ(LBC_ELEM_TYPE_ENTRY(&count, shapes, counts, names, &unused, &badShape, &nodes, &index),
              kFldElemTypeNameFailed);
    // A refused shape must leave the table as it was.
    EXPECT_EQ(count, 4);
}

TEST(ListItem, ItemsByPosition)
{
    // The third item has blanks on both sides, the fourth is empty and the fifth holds blanks
    // only.
    const char* list = "PT,BAR, TRIA ,,  ";
    const int32_t length = static_cast<int32_t>(std::strlen(list));
    // Positions start at 1, so 0 is out of range. It gets the same status -1 and zero length as an
    // empty or blank item.
    struct Case {
        int32_t n, status;
        const char* item;
    } cases[] = {{1, 0, "PT"}, {3, 0, "TRIA"}, {4, -1, ""}, {5, -1, ""}, {0, -1, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        char item[kListItemChars];
        int32_t itemLength = -1, status = 1;
        LIST_ITEM(item, list, &length, ",", &c.n, &itemLength, &status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(itemLength, int32_t(std::strlen(c.item)));
        std::string expected(c.item);
        // The item fills its whole buffer, padded with blanks and without a terminator, so the
        // expected text is padded before comparing.
        expected.resize(kListItemChars, ' ');
        EXPECT_EQ(std::string(item, kListItemChars), expected);
    }
}

using FieldKindTest = ModelStoreTest;

TEST_F(FieldKindTest, ObjectAndTypeOfTheField)
{
    int32_t id = 0;
    // Two table points with three components each need six values.
    const float x[2] = {0.0f, 1.0f}, v[6] = {};
    ASSERT_EQ(DbFCreateField(&id, "vector", 0, 1, 0, 0, 1, 0, -1, kFieldDefnTable, 1, 1, 0, 0, 0, 0, 0, "", "", "", 0,
                             2, 0, 0, x, nullptr, nullptr, v),
              0);
    int32_t object = -1, type = -1;
    ASSERT_EQ(LBC_GET_FIELD_KIND(&id, &object, &type), 0);
    EXPECT_EQ(object, 0);
    EXPECT_EQ(type, 1);
    const int32_t missing = 404;
    // An unknown field id gives an error code instead of a kind.
    EXPECT_EQ(LBC_GET_FIELD_KIND(&missing, &object, &type), 13000127);
}

} // namespace
