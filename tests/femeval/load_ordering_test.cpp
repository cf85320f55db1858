// Loads ordered into groups of like ones, the loads' parameters, the
// elements of a group and the zero-word count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/fem/element_table.h"
#include "db/geometry/coord/coordinate_frames.h"
#include "db/lbc_fixture.h"
#include "femeval/load_ordering.h"
#include "utilities/memory/word_pool.h"

namespace {

// Checks how loads read from a model database are sorted into groups that share type, category and
// dimension, together with the parameter read, the element group queries and the zero-word count.
// The fixture creates coordinate frames, load() stores a load that may refer to one, and order()
// passes the ids through the ordering call and returns its output arrays in an Ordered. Loads
// therefore have to exist before order() is called with their ids.
class LoadOrderingTest : public LbcDbTest {
protected:
    void SetUp() override
    {
        LbcDbTest::SetUp();
        // All the frames share a zero origin and identity axes; only their labels matter, as they
        // show which load ended up where.
        const float origin[3] = {}, axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        for (int32_t label : {5, 11, 12, 13, 14}) {
            int32_t next = 0;
            ASSERT_EQ(DbFCreateCoordinateFrame(&label, 1, origin, axes, &next), 0);
        }
    }
    int32_t load(int32_t type, int32_t category, int32_t dim, int32_t frame)
    {
        // The counter gives each load of a test a name of its own: load1, load2 and so on.
        const std::string name = "load" + std::to_string(++made_);
        const int32_t dims[3] = {dim, 0, 0};
        int32_t id = 0;
        // EXPECT is used because ASSERT cannot stand in a function that returns a value.
        EXPECT_EQ(DbCreateLbc_New(name.c_str(), category, type, dims, 0, frame, 1.0, nullptr, 1, 1, 0, 0, &id), 0);
        return id;
    }

    struct Ordered {
        // The starting values are ones no successful call leaves behind, so an output that was not
        // written is noticed.
        int32_t status = -9, groups = -1;
        std::vector<int32_t> counts, groupKeys, keys, ids, frames, extras;
    };
    // Every load could form its own group, so counts has n entries and groupKeys has three per
    // load. Passing extras selects the variant that carries one more word along with each load.
    Ordered order(const std::vector<int32_t>& ids, const std::vector<int32_t>& keys,
                  const std::vector<int32_t>* extras = nullptr)
    {
        const auto n = int32_t(ids.size());
        std::vector<int32_t> types(n), categories(n), dims(3 * n), frames(n), dynamic(n);
        Ordered o;
        o.counts.assign(n, -1);
        o.groupKeys.assign(3 * n, -1);
        o.keys.assign(n, -1);
        o.ids.assign(n, -1);
        o.frames.assign(n, -1);
        o.extras.assign(n, -1);
        if (extras == nullptr)
            o.status = LBC_ORDER_LOADS(&n, ids.data(), keys.data(), types.data(), categories.data(), dims.data(),
                                       frames.data(), dynamic.data(), &o.groups, o.counts.data(), o.groupKeys.data(),
                                       o.keys.data(), o.ids.data(), o.frames.data());
        else
            o.status = LBC_ORDER_LOADS_X(&n, ids.data(), keys.data(), extras->data(), types.data(),
                                         categories.data(), dims.data(), frames.data(), dynamic.data(), &o.groups,
                                         o.counts.data(), o.groupKeys.data(), o.keys.data(), o.ids.data(),
                                         o.frames.data(), o.extras.data());
        return o;
    }
    int32_t made_ = 0;
};

TEST_F(LoadOrderingTest, InAGroupZeroKeysComeFirstThenDescendingKeys)
{
    makeType(7, 1);
    const std::vector<int32_t> ids{load(7, 4, 2, 11), load(7, 4, 2, 12), load(7, 4, 2, 13), load(7, 4, 2, 14)};
    // Loads 2 and 4 have key zero and keep their given order; then come keys 7 and 3. Ids and
    // frames must move together with the keys.
    const Ordered o = order(ids, {3, 0, 7, 0});
    ASSERT_EQ(o.status, 0);
    EXPECT_EQ(o.groups, 1);
    EXPECT_EQ(o.counts[0], 4);
    EXPECT_EQ(std::vector<int32_t>(o.groupKeys.begin(), o.groupKeys.begin() + 3), (std::vector<int32_t>{7, 4, 2}));
    EXPECT_EQ(o.keys, (std::vector<int32_t>{0, 0, 7, 3}));
    EXPECT_EQ(o.ids, (std::vector<int32_t>{ids[1], ids[3], ids[2], ids[0]}));
    EXPECT_EQ(o.frames, (std::vector<int32_t>{12, 14, 13, 11}));
}

TEST_F(LoadOrderingTest, GroupsFollowAscendingTypeAndTheirKey)
{
    makeType(7, 1);
    makeType(9, 1);
    // Type 9; type 7 category 4; type 9; type 7 category 2; type 7 category 4.
    const std::vector<int32_t> ids{load(9, 4, 2, -1), load(7, 4, 2, -1), load(9, 4, 2, -1), load(7, 2, 2, -1),
                                   load(7, 4, 2, -1)};
    const std::vector<int32_t> extras{50, 51, 52, 53, 54};
    // Type 7 precedes type 9, and its category 4 group precedes category 2. Within a group the
    // larger key leads, so the pair with keys 5 and 6 comes out as 6, 5, and the extras 51 and 54
    // as 54, 51.
    const Ordered o = order(ids, {1, 5, 2, 8, 6}, &extras);
    ASSERT_EQ(o.status, 0);
    ASSERT_EQ(o.groups, 3);
    EXPECT_EQ(std::vector<int32_t>(o.counts.begin(), o.counts.begin() + 3), (std::vector<int32_t>{2, 1, 2}));
    // Three words describe each group: type, category and dimension.
    EXPECT_EQ(std::vector<int32_t>(o.groupKeys.begin(), o.groupKeys.begin() + 9),
              (std::vector<int32_t>{7, 4, 2, 7, 2, 2, 9, 4, 2}));
    EXPECT_EQ(o.keys, (std::vector<int32_t>{6, 5, 8, 2, 1}));
    EXPECT_EQ(o.ids, (std::vector<int32_t>{ids[4], ids[1], ids[3], ids[2], ids[0]}));
    EXPECT_EQ(o.extras, (std::vector<int32_t>{54, 51, 53, 52, 50}));
}

TEST_F(LoadOrderingTest, ParametersAndFailures)
{
    makeType(7, 1);
    const int32_t first = load(7, 3, 1, 5);
    const int32_t n = 1;
    int32_t type = 0, category = 0, dims[3] = {}, frame = 0, dynamic = -1;
    ASSERT_EQ(LBC_GET_LBC_PARAMS_NEW(&n, &first, &type, &category, dims, &frame, &dynamic), 0);
    EXPECT_EQ(type, 7);
    EXPECT_EQ(category, 3);
    EXPECT_EQ(dims[0], 1);
    EXPECT_EQ(frame, 5);
    EXPECT_EQ(dynamic, 0);

    // One id that does not exist fails the whole call, even though the other is valid.
    const std::vector<int32_t> missing{first, 404};
    EXPECT_EQ(order(missing, {0, 0}).status, -1);
    EXPECT_FALSE(messages().empty());  // the failed read is reported

    // The failed read above has already left messages, so only a growing count shows that the
    // refused allocation is reported too.
    const size_t before = messages().size();
    MemWordPoolRefuseNext(1);
    EXPECT_EQ(order({first}, {0}).status, -1);
    // Ends the refusal so that later calls get their memory again.
    MemWordPoolRefuseNext(0);
    EXPECT_GT(messages().size(), before);
    EXPECT_EQ(order({}, {}).groups, 0);
}

TEST_F(LoadOrderingTest, ElementsOfAGroupInGroupOrder)
{
    // Added as 6, 1, 4 but expected back in ascending order.
    for (int32_t id : {6, 1, 4}) {
        DbPersistentPtr p{};
        ASSERT_EQ(mDbCreateElement(id, &p), 0);
        ASSERT_EQ(mDbAddElementToGroup(p, 7), 0);
    }
    const int32_t group = 7, empty = 8, two = 2, ten = 10;
    int32_t count = -1;
    EXPECT_EQ(FLD_GROUP_ELEM_COUNT(&group, &count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(FLD_GROUP_ELEM_COUNT(&empty, &count), 0);
    EXPECT_EQ(count, 0);
    // Filled with -1 to show which entries are written: asking for two fills two, and asking for
    // ten fills only the three that exist.
    std::vector<int32_t> ids(4, -1);
    EXPECT_EQ(FLD_GROUP_ELEM_IDS(&two, &group, ids.data()), 0);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 4, -1, -1}));
    EXPECT_EQ(FLD_GROUP_ELEM_IDS(&ten, &group, ids.data()), 0);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 4, 6, -1}));
}

TEST(AppCountZeroWords, CountsWordsEqualToZero)
{
    // Only exact zeros count; -1 does not.
    const int32_t words[5] = {0, 3, 0, -1, 0};
    const int32_t n = 5, none = 0;
    EXPECT_EQ(APP_COUNT_ZERO_WORDS(words, &n), 3);
    EXPECT_EQ(APP_COUNT_ZERO_WORDS(words, &none), 0);
}

} // namespace
