// The deck's id index against an ordered map, over the orders in which
// decks give ids: rising without gaps, with gaps, falling, mixed, repeated,
// at the ends of the id range.
#include "deck_reader/deck.h"
#include "support/id_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Case
{
    const char* what;
    std::vector<int32_t> ids;  // in the order given; an index is its place
};

std::vector<Case> Cases()
{
    return {
        {"rising without gaps", Range(1, 5003, 1)},
        {"rising with gaps", Range(7, 9001, 3)},
        {"runs with gaps between them", Joined({Range(1, 100, 1), Range(200, 350, 1), {351}, Range(1000, 1010, 1)})},
        {"falling", Range(-2000, 2000, 7)},
        {"a later id below the runs, then the runs go on",
         Joined({Range(100, 200, 1), Range(1, 50, 1), Range(201, 300, 1), {60, 55}, Range(301, 320, 1)})},
        {"repeats within a run, below it and of a lower one",
         Joined({Range(1, 20, 1), {5, 20, 1}, Range(30, 40, 1), {25, 25, 35}})},
        {"the ends of the id range", {INT32_MIN, INT32_MIN + 1, -1, 0, 1, INT32_MAX - 1, INT32_MAX, INT32_MIN}},
    };
}

TEST(IdIndexTest, HoldsWhatAnOrderedMapOfFirstMentionsHolds)
{
    // Inserted one at a time, or as runs of ids one apart wherever such a
    // run lies above every id held, as a block taken whole inserts them.
    for (const bool runs : {false, true})
    for (const Case& c : Cases())
    {
        SCOPED_TRACE(std::string(c.what) + (runs ? ", as runs" : ""));
        deck::IdIndex index;
        std::map<int32_t, int> expected;
        for (size_t i = 0; i < c.ids.size();)
        {
            size_t run = 1;
            while (runs && i + run < c.ids.size() && int64_t{c.ids[i + run]} == int64_t{c.ids[i]} + int64_t(run))
                ++run;
            if (run > 1 && index.Above(c.ids[i]))
            {
                index.InsertRun(c.ids[i], static_cast<int>(i), static_cast<int32_t>(run));
                for (size_t k = 0; k < run; ++k)
                    expected.emplace(c.ids[i + k], static_cast<int>(i + k));
                i += run;
                continue;
            }
            const bool fresh = expected.emplace(c.ids[i], static_cast<int>(i)).second;
            ASSERT_EQ(index.Insert(c.ids[i], static_cast<int>(i)), fresh) << c.ids[i];
            ++i;
        }
        EXPECT_EQ(index.size(), expected.size());
        int32_t low = INT32_MAX, high = INT32_MIN;
        for (const auto& [id, at] : expected)
        {
            ASSERT_EQ(index.Find(id), at) << id;
            EXPECT_EQ(index.at(id), at);
            EXPECT_EQ(index.count(id), 1u);
            low = std::min(low, id);
            high = std::max(high, id);
        }
        // Ids beside every held one and past the ends.
        for (const auto& [id, at] : expected)
            for (const int64_t near : {int64_t{id} - 1, int64_t{id} + 1})
                if (near >= INT32_MIN && near <= INT32_MAX && !expected.count(static_cast<int32_t>(near)))
                {
                    EXPECT_EQ(index.Find(static_cast<int32_t>(near)), -1) << near;
                    EXPECT_EQ(index.count(static_cast<int32_t>(near)), 0u);
                    EXPECT_THROW(index.at(static_cast<int32_t>(near)), std::out_of_range);
                }
        // Every stretch that starts and ends at held ids, or beside them.
        std::vector<int32_t> bounds = {low, high};
        for (size_t i = 0; i < c.ids.size(); i += std::max<size_t>(1, c.ids.size() / 20))
            bounds.push_back(c.ids[i]);
        for (int32_t first : bounds)
            for (int32_t last : bounds)
                for (const int32_t shift : {-1, 0, 1})
                {
                    const int64_t from = int64_t{first} + shift;
                    if (from < INT32_MIN || from > INT32_MAX || last < from)
                        continue;
                    std::vector<int32_t> got, want;
                    index.ForEachIn(static_cast<int32_t>(from), last, [&](int32_t id) { got.push_back(id); });
                    for (auto it = expected.lower_bound(static_cast<int32_t>(from));
                         it != expected.end() && it->first <= last; ++it)
                        want.push_back(it->first);
                    ASSERT_EQ(got, want) << from << " to " << last;
                }
    }
}

} // namespace
