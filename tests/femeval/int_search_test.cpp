// Searches of an integer key: rows of a table by their first word, and a
// list searched sorted or unsorted.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "femeval/int_search.h"

namespace {

// Checks two integer searches that answer with positions counted from 1 and with 0 for a key that
// is absent, including searches of an empty table or list.
TEST(AppBsearchInt, RowsByTheirFirstWord)
{
    // With a stride of 2 only words 0, 2, 4 and 6 are keys, so key 9 is row 3.
    const int32_t table[] = {2, 90, 5, 91, 9, 92, 14, 93};
    const int32_t stride = 2, n = 4, none = 0;
    for (const auto& [key, row] : std::vector<std::pair<int32_t, int32_t>>{{2, 1}, {9, 3}, {14, 4}, {6, 0}, {1, 0}})
        EXPECT_EQ(APP_BSEARCH_INT(&key, table, &stride, &n), row) << key;
    const int32_t key = 2;
    EXPECT_EQ(APP_BSEARCH_INT(&key, table, &stride, &none), 0);
}

TEST(AppFindInList, SortedAndUnsortedSearch)
{
    // The unsorted list repeats 3 and 7, and the first occurrence is expected.
    const int32_t sorted[4] = {2, 5, 9, 12}, unsorted[5] = {7, 3, 7, 1, 3};
    struct Case {
        const int32_t* list;
        int32_t n, key, isSorted, pos;
    } cases[] = {{sorted, 4, 9, 1, 3}, {sorted, 4, 4, 1, 0}, {unsorted, 5, 3, 0, 2},
                 {unsorted, 5, 7, 0, 1}, {unsorted, 5, 8, 0, 0}, {unsorted, 0, 7, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " n " << c.n);
        // Starts at -1, so a miss must write 0.
        int32_t pos = -1;
        EXPECT_EQ(APP_FIND_IN_LIST(c.list, &c.n, &c.key, &c.isSorted, &pos), c.pos != 0 ? 1 : 0);
        EXPECT_EQ(pos, c.pos);
    }
}

} // namespace
