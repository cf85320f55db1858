// A group's members held as runs of the model's objects give the import
// what a pointer a member gave: each member, in the set's order, as its
// interface, and how many there are; a set of objects side by side is one
// run.
#include "deck_reader/deck.h"
#include "deck_reader/member_runs.h"
#include "support/id_runs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// An interface that is not the object's first base, so that each member's
// pointer is adjusted as the model's interfaces are.
struct First
{
    virtual ~First() = default;
    int32_t padding = 0;
};
struct Interface
{
    virtual ~Interface() = default;
    virtual int32_t Id() const = 0;
};
struct Object : First, Interface
{
    int32_t id = 0;
    int32_t Id() const override { return id; }
};

struct Case
{
    const char* what;
    std::vector<int32_t> defined;  // ids in the order the deck defines them
    std::vector<int32_t> members;  // the set's ids in its order
    size_t runs;
};

std::vector<Case> Cases()
{
    return {
        {"no member", Range(1, 10), {}, 0},
        {"one member", Range(1, 10), {7}, 1},
        {"every object in order", Range(1, 5000), Range(1, 5000), 1},
        {"ids with gaps at places side by side", Joined({Range(1, 10), Range(20, 30)}),
         Joined({Range(1, 10), Range(20, 30)}), 1},
        {"a run within the objects", Range(1, 100), Range(40, 60), 1},
        {"a step back between two runs", Range(1, 100), Joined({Range(50, 60), Range(10, 20)}), 2},
        {"a gap between two runs", Range(1, 100), Joined({Range(10, 20), Range(22, 30)}), 2},
        {"objects in falling order", Range(1, 50), {5, 4, 3, 2, 1}, 5},
        {"the deck's order is not the ids'", {9, 3, 4, 5, 1, 2}, {3, 4, 5, 9, 1, 2}, 3},
        {"rising ids at places apart", {1, 10, 2, 11, 3, 12}, {1, 2, 3, 10, 11, 12}, 6},
        {"a member twice in a row", Range(1, 10), {3, 3, 4}, 2},
        {"a run that ends within the index's run", Range(1, 100), Joined({Range(1, 30), Range(31, 31)}), 1},
        {"rising ids past the end of the index's run", Joined({Range(1, 10), Range(100, 105), Range(11, 20)}),
         Range(5, 15), 2},
        {"ids defined in two blocks, the second below the first", Joined({Range(50, 60), Range(1, 10)}),
         Joined({Range(5, 10), Range(50, 55)}), 2},
    };
}

TEST(MemberRunsTest, GivesEachMemberInTheSetsOrderAsAPointerEachDid)
{
    for (const Case& c : Cases())
    {
        SCOPED_TRACE(c.what);
        deck::IdIndex index;
        std::vector<Object> objects(c.defined.size());
        for (size_t i = 0; i < c.defined.size(); ++i)
        {
            ASSERT_TRUE(index.Insert(c.defined[i], static_cast<int>(i)));
            objects[i].id = c.defined[i];
        }
        // Looked up member by member, and a run of the index at a time.
        const deck::MemberRuns<Object> eachMember(objects.data(), c.members,
                                                  [&](int32_t id) { return index.at(id); });
        const deck::MemberRuns<Object> byIndexRuns(objects.data(), c.members, index);
        for (const deck::MemberRuns<Object>* runs : {&eachMember, &byIndexRuns})
        {
            SCOPED_TRACE(runs == &eachMember ? "member by member" : "by the index's runs");
            EXPECT_EQ(runs->size(), c.members.size());
            EXPECT_EQ(runs->runs(), c.runs);
            std::vector<Interface*> expected, got(c.members.size(), nullptr);
            for (int32_t id : c.members)
                expected.push_back(&objects[static_cast<size_t>(index.at(id))]);
            runs->CopyTo(got.data());
            EXPECT_EQ(got, expected);
            std::vector<int32_t> ids;
            for (const Interface* member : got)
                ids.push_back(member ? member->Id() : -1);
            EXPECT_EQ(ids, c.members);
        }
    }
}

TEST(MemberRunsTest, AnIdWithoutAnObjectIsRefused)
{
    deck::IdIndex index;
    std::vector<Object> objects(3);
    for (int32_t id = 1; id <= 3; ++id)
        ASSERT_TRUE(index.Insert(id, id - 1));
    EXPECT_THROW(deck::MemberRuns<Object>(objects.data(), {1, 2, 4}, [&](int32_t id) { return index.at(id); }),
                 std::out_of_range);
    EXPECT_THROW(deck::MemberRuns<Object>(objects.data(), {1, 2, 4}, index), std::out_of_range);
    EXPECT_THROW(deck::MemberRuns<Object>(objects.data(), {0, 1}, index), std::out_of_range);
}

} // namespace
