/*
 * Runs the hash table through insertion, lookup, deletion and iteration in two kinds: node tables,
 * which take a node from a slab for each record, and intrusive tables, which chain the records
 * through their own link. The parameterised tests use Records, makeTable and itemOf to run the
 * same steps on both kinds. The table keeps pointers to the caller's records, so these must stay
 * in place while they are in it. Slabs are shared by all tables and outlive them, so the slab
 * tests count from the state they find.
 */
#include "utilities/hash/hash_table.h"
#include "utilities/memory/raw_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Node tables hold Items; intrusive tables hold Linked records.
struct Item {
    // Kept apart from the key so that a test can choose which records share a bucket.
    int32_t hash;
    int32_t key;
};

struct Linked {
    // hashcreate is told of no offset for the link, so it stands at the start of the record.
    void* link;
    Item item;
};

int32_t itemHash(const void* r)
{
    return static_cast<const Item*>(r)->hash;
}

int32_t itemCompare(const void* a, const void* b)
{
    int32_t x = static_cast<const Item*>(a)->key, y = static_cast<const Item*>(b)->key;
    // Compares instead of subtracting, because 2000000000 minus -2000000000 does not fit in 32
    // bits.
    return x < y ? -1 : (x > y ? 1 : 0);
}

int32_t linkedHash(const void* r)
{
    return static_cast<const Linked*>(r)->item.hash;
}

int32_t linkedCompare(const void* a, const void* b)
{
    return itemCompare(&static_cast<const Linked*>(a)->item, &static_cast<const Linked*>(b)->item);
}

// The flag must match the table's kind: reading a Linked record as an Item would take the bytes of
// its link for hash and key.
const Item& itemOf(const void* record, bool intrusive)
{
    return intrusive ? static_cast<const Linked*>(record)->item : *static_cast<const Item*>(record);
}

// Records of both table kinds over the same items.
class Records {
public:
    // Both vectors get their full size here and do not grow later, so the addresses that
    // operator[] gives out stay valid while a table holds them.
    Records(bool intrusive, std::vector<Item> items) : intrusive_(intrusive), items_(items)
    {
        for (const Item& i : items_)
            linked_.push_back(Linked{nullptr, i});
    }
    void* operator[](size_t i) { return intrusive_ ? static_cast<void*>(&linked_[i]) : &items_[i]; }
    size_t size() const { return items_.size(); }

private:
    bool intrusive_;
    std::vector<Item> items_;
    std::vector<Linked> linked_;
};

HashTable* makeTable(bool intrusive, int32_t buckets)
{
    // The flag and the two callbacks belong together, since the callbacks cast to the record type
    // of that kind.
    return intrusive ? hashcreate(linkedHash, linkedCompare, buckets, HASH_INTRUSIVE, "test")
                     : hashcreate(itemHash, itemCompare, buckets, 0, "test");
}

std::vector<int32_t> walkKeys(const HashTable* table, bool intrusive)
{
    std::vector<int32_t> keys;
    // A cursor of zero and null starts a new walk, which goes through the buckets in rising order
    // and down each chain from the largest key.
    HashCursor cursor{0, nullptr};
    while (void* r = hashiterate(table, &cursor))
        keys.push_back(itemOf(r, intrusive).key);
    return keys;
}

class HashTableKinds : public testing::TestWithParam<bool> {
protected:
    bool intrusive() const { return GetParam(); }
};

TEST_P(HashTableKinds, NegativeHashesFallIntoRangeAndChainsDescend)
{
    // With 5 buckets: hash 2 -> bucket 2, -7 -> 3, 4 and -1 -> 4.
    Records r(intrusive(), {{4, 1}, {-7, 2}, {-1, 5}, {2, 3}});
    HashTable* t = makeTable(intrusive(), 5);
    for (size_t i = 0; i < r.size(); ++i)
        ASSERT_EQ(hashinsert(t, r[i]), 0);
    // Key 3 comes from bucket 2 and key 2 from bucket 3; bucket 4 holds 5 and 1, with the larger
    // key first although it was inserted later.
    EXPECT_EQ(walkKeys(t, intrusive()), (std::vector<int32_t>{3, 2, 5, 1}));
    hashdestroy(t);
}

TEST_P(HashTableKinds, EqualRecordIsInsertedOnce)
{
    Records r(intrusive(), {{1, 10}, {1, 10}});
    HashTable* t = makeTable(intrusive(), 3);
    EXPECT_EQ(hashinsert(t, r[0]), 0);
    EXPECT_EQ(hashinsert(t, r[1]), 1);
    EXPECT_EQ(walkKeys(t, intrusive()).size(), 1u);
    // The search uses the second record but must return the address of the first, so the refused
    // insertion replaced nothing.
    EXPECT_EQ(hashfind(t, r[1]), r[0]) << "the first record stays";
    hashdestroy(t);
}

TEST_P(HashTableKinds, FindAndDeleteInSharedChains)
{
    // Every record in the one bucket, inserted out of order.
    std::vector<Item> items;
    // The keys have both signs and lie further apart than an int32_t can express, which would
    // expose a comparison by subtraction.
    for (int32_t k : {5, -3, 17, 0, 9, 2000000000, -2000000000})
        items.push_back({42, k});
    Records r(intrusive(), items);
    // In the descending chain 3000 belongs after 2000000000 and 6 between 9 and 5, so those
    // searches can stop early; -2100000000 lies beyond the last key and runs to the end.
    Records absent(intrusive(), {{42, 6}, {42, 3000}, {42, -2100000000}});
    HashTable* t = makeTable(intrusive(), 1);
    for (size_t i = 0; i < r.size(); ++i)
        ASSERT_EQ(hashinsert(t, r[i]), 0);
    for (size_t i = 0; i < r.size(); ++i)
        EXPECT_EQ(hashfind(t, r[i]), r[i]);
    for (size_t i = 0; i < absent.size(); ++i) {
        EXPECT_EQ(hashfind(t, absent[i]), nullptr);
        EXPECT_EQ(hashdelete(t, absent[i]), 1);
    }
    // r[3] has key 0, in the middle of the chain between 5 and -3, so its neighbours have to be
    // joined. Deleting it again returns 1, for not found.
    EXPECT_EQ(hashdelete(t, r[3]), 0);
    EXPECT_EQ(hashdelete(t, r[3]), 1);
    EXPECT_EQ(hashfind(t, r[3]), nullptr);
    EXPECT_EQ(hashfind(t, r[4]), r[4]);
    EXPECT_EQ(walkKeys(t, intrusive()), (std::vector<int32_t>{2000000000, 17, 9, 5, -3, -2000000000}));
    hashdestroy(t);
}

TEST_P(HashTableKinds, IterationSurvivesDeletingTheReturnedRecord)
{
    std::vector<Item> items;
    for (int32_t k = 0; k < 50; ++k)
        items.push_back({k * 31 - 700, k});
    Records r(intrusive(), items);
    HashTable* t = makeTable(intrusive(), 7);
    for (size_t i = 0; i < r.size(); ++i)
        ASSERT_EQ(hashinsert(t, r[i]), 0);
    std::vector<bool> seen(50, false);
    HashCursor cursor{0, nullptr};
    while (void* rec = hashiterate(t, &cursor)) {
        int32_t k = itemOf(rec, intrusive()).key;
        EXPECT_FALSE(seen[static_cast<size_t>(k)]);
        seen[static_cast<size_t>(k)] = true;
        // The record goes while the cursor is still in its chain, so the next step must not depend
        // on it still being linked.
        ASSERT_EQ(hashdelete(t, rec), 0);
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 50);
    EXPECT_TRUE(walkKeys(t, intrusive()).empty());
    EXPECT_EQ(hashiterate(t, &cursor), nullptr) << "a finished cursor stays at the end";
    hashdestroy(t);
}

TEST_P(HashTableKinds, EmptyTableIteratesToNullAtOnce)
{
    HashTable* t = makeTable(intrusive(), 11);
    HashCursor cursor{0, nullptr};
    EXPECT_EQ(hashiterate(t, &cursor), nullptr);
    hashdestroy(t);
}

INSTANTIATE_TEST_SUITE_P(NodesAndIntrusive, HashTableKinds, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Intrusive" : "Nodes"; });

// --- node slabs ------------------------------------------------------------

TEST(HashTableSlabs, FiveHundredAndThirteenNodesTakeASecondSlab)
{
    HashSlabStats before = hashslabstats();
    std::vector<Item> items;
    // Uses up the free nodes left by earlier tests, then the 512 of one new slab and a single node
    // of a second, which leaves 511 free.
    const int64_t count = before.freeNodes + 513;
    for (int64_t k = 0; k < count; ++k)
        items.push_back({static_cast<int32_t>(k), static_cast<int32_t>(k)});
    HashTable* t = hashcreate(itemHash, itemCompare, 101, 0, "slabs");
    for (Item& i : items)
        ASSERT_EQ(hashinsert(t, &i), 0);
    HashSlabStats full = hashslabstats();
    EXPECT_EQ(full.slabs, before.slabs + 2);
    EXPECT_EQ(full.freeNodes, 511);

    // Nodes go back to their slabs and are handed out again.
    for (size_t i = 0; i < 100; ++i)
        ASSERT_EQ(hashdelete(t, &items[i]), 0);
    EXPECT_EQ(hashslabstats().freeNodes, 611);
    hashdestroy(t);
    // The two new slabs add 1024 nodes to those free before. Destroying the table frees its nodes
    // but keeps the slabs.
    EXPECT_EQ(hashslabstats().freeNodes, before.freeNodes + 1024);
    EXPECT_EQ(hashslabstats().slabs, before.slabs + 2);
}

TEST(HashTableSlabs, NoSlabForANodeGivesTwo)
{
    HashSlabStats before = hashslabstats();
    // One record more than there are free nodes, so that only the last insertion has to ask for a
    // slab.
    std::vector<Item> items(static_cast<size_t>(before.freeNodes) + 1);
    for (size_t i = 0; i < items.size(); ++i)
        items[i] = {static_cast<int32_t>(i), static_cast<int32_t>(i)};
    HashTable* t = hashcreate(itemHash, itemCompare, 13, 0, "full");
    for (size_t i = 0; i + 1 < items.size(); ++i)
        ASSERT_EQ(hashinsert(t, &items[i]), 0);
    // With 1 the next heap request fails, and 0 switches the failing off. The refused insertion
    // returns 2 and must leave the table as it was, so the same record goes in on the second try.
    rawheapfailafter(1);
    EXPECT_EQ(hashinsert(t, &items.back()), 2);
    rawheapfailafter(0);
    EXPECT_EQ(hashfind(t, &items.back()), nullptr);
    EXPECT_EQ(hashinsert(t, &items.back()), 0);
    hashdestroy(t);
}

// --- creation and the named-table list ---------------------------------------

TEST(HashTableCreate, NamesAndFailures)
{
    HashTable* named = hashcreate(itemHash, itemCompare, 3, 0, "pick list");
    HashTable* unnamed = hashcreate(itemHash, itemCompare, 3, 0, nullptr);
    HashTable* empty = hashcreate(itemHash, itemCompare, 3, 0, "");
    EXPECT_STREQ(hashtablename(named), "pick list");
    EXPECT_STREQ(hashtablename(unnamed), "NoName");
    EXPECT_STREQ(hashtablename(empty), "NoName");
    // The table created between the other two goes first, to show that their names are still found
    // after it has left the list.
    hashdestroy(unnamed);
    EXPECT_EQ(hashtablename(unnamed), nullptr);
    EXPECT_STREQ(hashtablename(named), "pick list");
    EXPECT_STREQ(hashtablename(empty), "NoName");
    hashdestroy(named);
    hashdestroy(empty);

    EXPECT_EQ(hashcreate(itemHash, itemCompare, 0, 0, "none"), nullptr);
    rawheapfailafter(1);
    EXPECT_EQ(hashcreate(itemHash, itemCompare, 3, 0, "no room"), nullptr);
    // Now the first request, for the table, succeeds and the second, for its name, fails. The
    // table still works, but its name is null and not "NoName".
    rawheapfailafter(2);
    HashTable* nameless = hashcreate(itemHash, itemCompare, 3, 0, "no room for the name");
    ASSERT_NE(nameless, nullptr);
    EXPECT_EQ(hashtablename(nameless), nullptr);
    Item i{1, 1};
    EXPECT_EQ(hashinsert(nameless, &i), 0);
    hashdestroy(nameless);
}

} // namespace
