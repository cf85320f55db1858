/*
 * Drives an ordered key and data index through fills, searches, deletes and batched calls, and
 * compares the results with expected lists, with a std::map or with a second run that takes the
 * plainer path. The parameterised fixture opens a store of one storage kind, hands out descriptors
 * on it and drops them before the store closes. checkIndex reads a whole tree and returns an error
 * text, its shape and its entries in order. Some tests set the root to an impossible node id for a
 * moment, so that an operation which needs a descent fails and thereby shows whether remembered
 * leaves were enough.
 */
#include "db/util/btree_index.h"
#include "db/util/persistent_segment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <functional>
#include <memory>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "db/util/store_status.h"
#include "index_check.h"
#include "index_test_support.h"

namespace {

// Two words of 4 bytes, the data length of 8 that most tests give their index. The calls take
// untyped pointers, so the two sizes have to be kept equal by hand.
struct Payload {
    int32_t a;
    int32_t b;
};

class BTreeIndex : public testing::TestWithParam<int32_t> {
protected:
    void SetUp() override { store_ = makeIndexStore(GetParam()); }
    void TearDown() override
    {
        // The nodes belong to the store, so each descriptor is dropped while the store is still
        // open. A drop that fails is reported and the remaining descriptors are still handled.
        for (DbIndexDescriptor* d : made_) {
            EXPECT_EQ(dbIndexDrop(d), 0);
            delete d;
        }
        store_.reset();
    }

    // Lengths are in bytes, and keyKind picks the compare function: kind 0 goes with one word, 1
    // with two, 2 with three, 3 with four and 4 with a float and an int. The fixture keeps
    // ownership, so a test must not delete what it gets.
    DbIndexDescriptor* index(int32_t keyKind, int32_t keyLength, int32_t dataLength)
    {
        auto* d = new DbIndexDescriptor{};
        initTestIndex(d, GetParam(), keyKind, keyLength, dataLength);
        made_.push_back(d);
        return d;
    }

    std::unique_ptr<IndexStore> store_;
    std::vector<DbIndexDescriptor*> made_;
};

int32_t insertInt(DbIndexDescriptor* d, int32_t key)
{
    // The data follows from the key, so a lookup can be checked without a record of what was
    // stored. Key 10000 carries 10000 and -10001.
    const Payload p{key, ~key};
    return dbIndexInsert(d, &key, &p);
}

TEST_P(BTreeIndex, AscendingFillLeavesFullNodesAndLastNeedsNoDescent)
{
    DbIndexDescriptor* d = index(0, 4, 8);
    for (int32_t k = 1; k <= 10000; ++k) {
        ASSERT_EQ(insertInt(d, k), 0) << k;
    }
    const IndexShape s = checkIndex(*d);
    ASSERT_EQ(s.error, "");
    EXPECT_GT(s.depth, 1);
    // An even split would leave half-empty nodes behind an ascending fill. Only nodes on the right
    // edge of the tree may have room left.
    EXPECT_EQ(s.notFullOffSpine, 0);
    std::vector<int32_t> expected(10000);
    for (int32_t k = 0; k < 10000; ++k) {
        expected[k] = k + 1;
    }
    EXPECT_EQ(firstWords(s), expected);

    // The rightmost leaf holds the largest key: no descent from the root.
    const int32_t root = d->root;
    d->root = 1 << 30;  // a descent from the root would now fail
    int32_t key = 0;
    Payload p{};
    ASSERT_EQ(dbIndexLast(d, &key, &p), 0);
    // The root goes back before the checks that follow, as the lookups below range over the whole
    // tree and may need to descend.
    d->root = root;
    EXPECT_EQ(key, 10000);
    EXPECT_EQ(p.b, ~10000);
    for (int32_t k = 1; k <= 10000; k += 97) {
        ASSERT_EQ(dbIndexLookup(d, &k, &p), 0) << k;
        EXPECT_EQ(p.a, k);
    }
}

TEST_P(BTreeIndex, AppendFillsNodesAndRefusesToBreakTheOrder)
{
    DbIndexDescriptor* d = index(0, 4, 8);
    for (int32_t k = 10; k <= 50000; k += 10) {
        // Ascending keys with gaps of ten: the 5000 keys leave room for 15 to be added later,
        // while 20 is already held.
        const Payload p{k, 0};
        ASSERT_EQ(dbIndexAppend(d, &k, &p), 0);
    }
    IndexShape s = checkIndex(*d);
    ASSERT_EQ(s.error, "");
    EXPECT_EQ(s.notFullOffSpine, 0);
    // A key that is not the largest still lands in order; a present one is refused.
    int32_t k = 15;
    // The append call is given a key that belongs near the front. It takes the ordinary place in
    // the order, which makes 5001 keys in all.
    EXPECT_EQ(dbIndexAppend(d, &k, nullptr), 0);
    k = 20;
    EXPECT_EQ(dbIndexAppend(d, &k, nullptr), kDbDuplicateKey);
    s = checkIndex(*d);
    ASSERT_EQ(s.error, "");
    EXPECT_EQ(s.keys.size(), 5001u);
    EXPECT_EQ(dbIndexLookup(d, &(k = 15), nullptr), 0);
}

TEST_P(BTreeIndex, DuplicateInsertChangesNothing)
{
    DbIndexDescriptor* d = index(0, 4, 8);
    for (int32_t k = 0; k < 3000; ++k) {
        // 7919 is prime and does not divide into 3000, so k * 7919 modulo 3000 reaches each value
        // from 0 to 2999 once in scattered order. The largest product, about 23.7 million, fits
        // the type.
        ASSERT_EQ(insertInt(d, (k * 7919) % 3000), 0);
    }
    const IndexShape before = checkIndex(*d);
    // The first key, one in the middle and the last are tried with different data. An insert that
    // overwrote the data before refusing would show in the comparison below.
    for (int32_t k : {0, 1499, 2999}) {
        const Payload other{99, 99};
        EXPECT_EQ(dbIndexInsert(d, &k, &other), kDbDuplicateKey);
    }
    const IndexShape after = checkIndex(*d);
    EXPECT_EQ(after.error, "");
    EXPECT_EQ(after.keys, before.keys);
    EXPECT_EQ(after.data, before.data);
}

// A second ascending pass of keys that fall between held ones (an element
// joining a second group, {element, group}): each lands in the leaf of the
// insert before it without a descent, except where a full leaf splits; the
// tree holds every key in order, and a repeat in the middle is refused.
TEST_P(BTreeIndex, ASecondAscendingPassBetweenHeldKeysNeedsNoDescent)
{
    DbIndexDescriptor* d = index(1, 8, 8);
    constexpr int32_t kIds = 5003;
    const auto insert = [&](int32_t id, int32_t group) {
        const int32_t key[2] = {id, group};
        const Payload p{id, group};
        return dbIndexInsert(d, key, &p);
    };
    for (int32_t id = 1; id <= kIds; ++id) {
        ASSERT_EQ(insert(id, 1), 0) << id;
    }
    int32_t descents = 0;
    for (int32_t id = 1; id <= kIds; ++id) {
        // With the root out of reach an insert that needs a descent fails,
        // changing nothing, and is made again with it.
        const int32_t root = d->root;
        // The root is restored straight after the insert, before its status is looked at, so the
        // second attempt and the duplicate checks work on an intact descriptor.
        d->root = 1 << 30;
        int32_t st = insert(id, 3);
        d->root = root;
        if (st != 0) {
            ++descents;
            st = insert(id, 3);
        }
        ASSERT_EQ(st, 0) << id;
        if (id % 1000 == 500) {
            // Both the first group's key and the one just added are offered again in the middle of
            // the pass. A leaf reached without a descent has to detect duplicates as a descent
            // would.
            EXPECT_EQ(insert(id, 1), kDbDuplicateKey);
            EXPECT_EQ(insert(id, 3), kDbDuplicateKey);
        }
    }
    // About one a split (small memory nodes split often), against one an
    // insert when each descends.
    EXPECT_LT(descents, kIds / 4);
    const IndexShape s = checkIndex(*d);
    ASSERT_EQ(s.error, "");
    ASSERT_EQ(s.keys.size(), size_t{2} * kIds);
    for (size_t i = 0; i < s.keys.size(); ++i) {
        int32_t key[2];
        Payload p{};
        std::memcpy(key, s.keys[i].data(), sizeof key);
        std::memcpy(&p, s.data[i].data(), sizeof p);
        // The two groups alternate for each id. Entry 7, for example, belongs to id 4 and group 3,
        // and entry 6 to id 4 and group 1.
        const int32_t id = static_cast<int32_t>(i / 2) + 1, group = i % 2 ? 3 : 1;
        ASSERT_EQ(key[0], id) << i;
        ASSERT_EQ(key[1], group) << i;
        EXPECT_EQ(p.a, id);
        EXPECT_EQ(p.b, group);
    }
}

TEST_P(BTreeIndex, SearchModesAtTheEdges)
{
    DbIndexDescriptor* d = index(0, 4, 8);
    for (int32_t k = 10; k <= 5000; k += 10) {
        ASSERT_EQ(insertInt(d, k), 0);
    }
    struct Case {
        int32_t mode;
        int32_t probe;
        int32_t status;
        int32_t found;
    };
    // Modes -2 and -1 look for the last key below, or at or below, the probe, 0 for an equal key,
    // 1 and 2 for the first key at or above, or above. With keys 10, 20 and so on, mode 1 from 15
    // gives 20, mode 2 from 20 gives 30, mode -1 from 25 gives 20 and mode -2 from 20 gives 10.
    // The remaining rows probe just inside and outside the ends, where a search may have no
    // answer.
    const Case cases[] = {
        {-2, 5, kDbNotFound, 0},  {-2, 10, kDbNotFound, 0}, {-1, 5, kDbNotFound, 0}, {-1, 10, 0, 10},
        {2, 5000, kDbNotFound, 0}, {2, 6000, kDbNotFound, 0}, {1, 5001, kDbNotFound, 0}, {1, 5000, 0, 5000},
        {0, 15, kDbNotFound, 0},  {0, 2500, 0, 2500},        {1, 15, 0, 20},           {2, 20, 0, 30},
        {-1, 25, 0, 20},          {-2, 20, 0, 10},           {-1, INT_MAX, 0, 5000},   {1, INT_MIN, 0, 10},
    };
    for (const Case& c : cases) {
        int32_t key = -1;
        EXPECT_EQ(dbIndexSearch(d, c.mode, &c.probe, &key, nullptr), c.status) << c.mode << " " << c.probe;
        if (c.status == 0) {
            EXPECT_EQ(key, c.found) << c.mode << " " << c.probe;
        }
    }
}

TEST_P(BTreeIndex, EmptyIndexAnswersNotFound)
{
    DbIndexDescriptor* d = index(0, 4, 8);
    int32_t k = 1;
    // Node -1 stands for no node. Stepping on from such a position has to answer not found without
    // touching a node.
    DbIndexPosition pos{-1, 0};
    void* addr = nullptr;
    EXPECT_EQ(dbIndexLookup(d, &k, nullptr), kDbNotFound);
    EXPECT_EQ(dbIndexFirst(d, nullptr, nullptr), kDbNotFound);
    EXPECT_EQ(dbIndexLast(d, nullptr, nullptr), kDbNotFound);
    EXPECT_EQ(dbIndexSearch(d, 1, &k, nullptr, nullptr), kDbNotFound);
    EXPECT_EQ(dbIndexDelete(d, &k), kDbNotFound);
    EXPECT_EQ(dbIndexNext(d, &pos, nullptr, nullptr), kDbNotFound);
    EXPECT_EQ(dbIndexCurrentData(d, &addr), kDbNotFound);
    DbIndexWalk walk;
    // Starting a walk over nothing succeeds. The end shows only at the first step, as it does
    // after the last entry of a full index.
    EXPECT_EQ(dbIndexWalkInit(&walk, d), 0);
    EXPECT_EQ(dbIndexWalkNext(&walk, nullptr, nullptr), kDbNotFound);
}

TEST_P(BTreeIndex, DeletingEveryKeyInRandomOrderEmptiesTheTree)
{
    DbIndexDescriptor* d = index(0, 4, 8);
    // Taken before the first insert, so that the same number at the end proves that the deletes
    // gave back every node the tree had taken.
    const int32_t baseline = store_->nodesInUse();
    std::vector<int32_t> keys(20000);
    for (int32_t i = 0; i < 20000; ++i) {
        keys[i] = i * 3;
    }
    // The fixed seed makes the insert and delete order the same on each run, so a failing index i
    // can be reproduced.
    std::mt19937 rng(12345);
    std::shuffle(keys.begin(), keys.end(), rng);
    for (int32_t k : keys) {
        ASSERT_EQ(insertInt(d, k), 0);
    }
    std::shuffle(keys.begin(), keys.end(), rng);
    for (size_t i = 0; i < keys.size(); ++i) {
        ASSERT_EQ(dbIndexDelete(d, &keys[i]), 0) << i;
        // The key is looked up and deleted again at once, while the cursor and the remembered
        // leaves are still near it. Neither may answer from the entry that has just gone.
        ASSERT_EQ(dbIndexLookup(d, &keys[i], nullptr), kDbNotFound);
        ASSERT_EQ(dbIndexDelete(d, &keys[i]), kDbNotFound);
        if (i % 2000 == 0) {
            const IndexShape s = checkIndex(*d);
            ASSERT_EQ(s.error, "") << i;
            // Entry i has already been deleted here. At i = 2000 that leaves 20000 - 2001 = 17999
            // keys.
            ASSERT_EQ(s.keys.size(), keys.size() - i - 1);
        }
    }
    EXPECT_EQ(d->root, -1);
    EXPECT_EQ(d->rightmostLeaf, -1);
    EXPECT_EQ(store_->nodesInUse(), baseline);
    // An emptied descriptor must take a new first key without being initialised again.
    ASSERT_EQ(insertInt(d, 42), 0);
    EXPECT_GE(d->root, 0);
    int32_t key = 0;
    EXPECT_EQ(dbIndexFirst(d, &key, nullptr), 0);
    EXPECT_EQ(key, 42);
}

TEST_P(BTreeIndex, DeletingAscendingAndDescendingRuns)
{
    for (bool ascending : {true, false}) {
        DbIndexDescriptor* d = index(0, 4, 8);
        for (int32_t k = 0; k < 8000; ++k) {
            ASSERT_EQ(insertInt(d, k), 0);
        }
        for (int32_t i = 0; i < 8000; ++i) {
            // The ascending pass uses up the tree from its left edge and the descending one from
            // its right edge, where the rightmost leaf recorded in the descriptor has to change as
            // leaves go.
            int32_t k = ascending ? i : 7999 - i;
            ASSERT_EQ(dbIndexDelete(d, &k), 0) << k;
            if (i % 1000 == 999) {
                const IndexShape s = checkIndex(*d);
                ASSERT_EQ(s.error, "");
                // After i = 999 a thousand keys are gone and 7000 are left, the same number in
                // both directions.
                ASSERT_EQ(s.keys.size(), size_t(7999 - i));
            }
        }
        EXPECT_EQ(d->root, -1);
    }
}

TEST_P(BTreeIndex, NextWalksFromTheLastPositionAndCurrentDataUpdatesInPlace)
{
    DbIndexDescriptor* d = index(0, 4, 8);
    for (int32_t k = 1; k <= 3000; ++k) {
        ASSERT_EQ(insertInt(d, k * 2), 0);
    }
    int32_t probe = 1001;
    int32_t key = 0;
    ASSERT_EQ(dbIndexSearch(d, 1, &probe, &key, nullptr), 0);
    EXPECT_EQ(key, 1002);
    // The position is copied because the call returns a pointer to what the index itself keeps.
    // The loop then advances its own copy, from 1002 through 6000, until no entry is left.
    DbIndexPosition pos = *dbIndexLastPosition(d);
    for (int32_t expect = 1004; expect <= 6000; expect += 2) {
        ASSERT_EQ(dbIndexNext(d, &pos, &key, nullptr), 0);
        ASSERT_EQ(key, expect);
    }
    EXPECT_EQ(dbIndexNext(d, &pos, &key, nullptr), kDbNotFound);

    probe = 2000;
    // The lookup makes key 2000 the current entry, and the call after it returns the address of
    // that entry's data inside the node. Writing there changes the stored data without an insert,
    // as the second lookup shows.
    ASSERT_EQ(dbIndexLookup(d, &probe, nullptr), 0);
    void* addr = nullptr;
    ASSERT_EQ(dbIndexCurrentData(d, &addr), 0);
    const Payload changed{7, 8};
    std::memcpy(addr, &changed, sizeof changed);
    Payload p{};
    ASSERT_EQ(dbIndexLookup(d, &probe, &p), 0);
    EXPECT_EQ(p.a, 7);
    EXPECT_EQ(p.b, 8);
}

TEST_P(BTreeIndex, WalkHandsOutEveryEntryInOrder)
{
    DbIndexDescriptor* d = index(1, 8, 4);
    std::mt19937 rng(7);
    std::map<std::pair<int32_t, int32_t>, int32_t> ref;
    // The loop goes by the number of keys accepted, so a random key drawn twice is refused and
    // drawn afresh. The data is the number of keys before it, which ties each entry to its insert.
    while (ref.size() < 5000) {
        // Only 50 different first words for 5000 keys, so about a hundred keys share each one and
        // the second word has to order them.
        const int32_t key[2] = {int32_t(rng() % 50), int32_t(rng())};
        const int32_t data = int32_t(ref.size());
        if (dbIndexInsert(d, key, &data) == 0) {
            ref[{key[0], key[1]}] = data;
        }
    }
    DbIndexWalk walk;
    ASSERT_EQ(dbIndexWalkInit(&walk, d), 0);
    void* k = nullptr;
    void* v = nullptr;
    // The map orders pairs by first word, then second, both signed, which is the order expected of
    // a two-word key. Both sequences can therefore be compared entry by entry.
    for (const auto& [key, data] : ref) {
        ASSERT_EQ(dbIndexWalkNext(&walk, &k, &v), 0);
        int32_t got[2];
        int32_t gotData;
        std::memcpy(got, k, 8);
        std::memcpy(&gotData, v, 4);
        ASSERT_EQ(got[0], key.first);
        ASSERT_EQ(got[1], key.second);
        ASSERT_EQ(gotData, data);
    }
    EXPECT_EQ(dbIndexWalkNext(&walk, &k, &v), kDbNotFound);
}

TEST_P(BTreeIndex, KeysFarApartOrderByValue)
{
    DbIndexDescriptor* d = index(0, 4, 0);
    const int32_t keys[] = {INT_MAX, INT_MIN, 0, INT_MIN + 1, INT_MAX - 1, -5, 5};
    for (int32_t k : keys) {
        // The data length is 0, so the index holds keys alone. INT_MAX minus INT_MIN does not fit
        // in 32 bits, and a compare that subtracted would put these keys in the wrong order.
        ASSERT_EQ(dbIndexInsert(d, &k, nullptr), 0);
    }
    const IndexShape s = checkIndex(*d);
    ASSERT_EQ(s.error, "");
    EXPECT_EQ(firstWords(s), (std::vector<int32_t>{INT_MIN, INT_MIN + 1, -5, 0, 5, INT_MAX - 1, INT_MAX}));
    int32_t key = 0;
    ASSERT_EQ(dbIndexFirst(d, &key, nullptr), 0);
    EXPECT_EQ(key, INT_MIN);
    ASSERT_EQ(dbIndexLast(d, &key, nullptr), 0);
    EXPECT_EQ(key, INT_MAX);
}

TEST_P(BTreeIndex, LookupsBackInARecentLeafNeedNoDescent)
{
    DbIndexDescriptor* d = index(0, 4, 8);
    for (int32_t k = 2; k <= 40000; k += 2) {
        ASSERT_EQ(insertInt(d, k), 0);
    }
    Payload p{};
    // Visits three leaves far apart, so that more than the latest one has to be remembered for the
    // cases below.
    for (int32_t k : {100, 20000, 30000}) {
        ASSERT_EQ(dbIndexLookup(d, &k, &p), 0);
    }
    const int32_t root = d->root;
    d->root = 1 << 30;  // a descent from the root would now fail
    struct Case {
        int32_t key;
        int32_t status;
    };
    // The even keys are close neighbours of those just looked up. For 101 and 19999 the expected
    // status is not found and not the failure of a descent: the remembered leaf must be seen to
    // cover the key's place and to lack the key.
    const Case cases[] = {{20002, 0}, {102, 0}, {101, kDbNotFound}, {29998, 0}, {19999, kDbNotFound}, {98, 0}};
    for (const Case& c : cases) {
        int32_t k = c.key;
        p = Payload{};
        EXPECT_EQ(dbIndexLookup(d, &k, &p), c.status) << c.key;
        if (c.status == 0) {
            EXPECT_EQ(p.a, c.key);
        }
    }
    d->root = root;
}

// The leaves one lookup of many keys passed through serve the next lookups
// as those of single lookups do.
TEST_P(BTreeIndex, LookupsBackInALeafOfALookupOfManyKeysNeedNoDescent)
{
    DbIndexDescriptor* d = index(0, 4, 8);
    for (int32_t k = 2; k <= 40000; k += 2) {
        ASSERT_EQ(insertInt(d, k), 0);
    }
    const int32_t keys[] = {100, 20000, 30000};
    Payload found[3]{};
    // One call passes through all three leaves. What it leaves behind is then tried with single
    // lookups and with further calls of several keys.
    ASSERT_EQ(dbIndexLookupMany(d, 3, keys, found), 0);
    const int32_t root = d->root;
    d->root = 1 << 30;  // a descent from the root would now fail
    struct Case {
        std::vector<int32_t> keys;
        int32_t status;
    };
    const Case cases[] = {
        {{20002}, 0}, {{102}, 0}, {{101}, kDbNotFound}, {{98, 29998, 19998}, 0}, {{102, 19999}, kDbNotFound},
    };
    for (const Case& c : cases) {
        std::vector<Payload> got(c.keys.size());
        const int32_t n = static_cast<int32_t>(c.keys.size());
        EXPECT_EQ(n == 1 ? dbIndexLookup(d, c.keys.data(), got.data()) : dbIndexLookupMany(d, n, c.keys.data(), got.data()),
                  c.status)
            << c.keys[0];
        // The data is compared only where the call is expected to succeed, since the arrays have
        // no defined content after a missing key.
        for (int32_t i = 0; c.status == 0 && i < n; ++i) {
            EXPECT_EQ(got[size_t(i)].a, c.keys[size_t(i)]);
        }
    }
    d->root = root;
}

// Lookups that keep returning to a few leaves (as the corners of bricks do)
// while inserts split those leaves and deletes merge them or move keys
// between them.
TEST_P(BTreeIndex, LookupsInAFewLeavesStayRightWhileKeysMoveBetweenLeaves)
{
    std::mt19937 rng(7);
    DbIndexDescriptor* d = index(0, 4, 8);
    std::map<int32_t, int32_t> ref;
    for (int32_t k = 0; k < 60000; k += 2) {
        // Even keys only, with the same data in the map as insertInt stores, so both halves of
        // later probes occur: held ones and absent ones.
        ASSERT_EQ(insertInt(d, k), 0);
        ref.emplace(k, ~k);
    }
    const int32_t layer = 10000;
    for (int32_t step = 0; step < 6000; ++step) {
        const int32_t base = int32_t(rng() % 40000);
        // Eight keys in four close pairs, two around the base and two 10000 further on. Each step
        // thus touches a few leaves again and again, as neighbouring corners do.
        const int32_t corners[8] = {base,         base + 1,         base + 102,         base + 101,
                                    base + layer, base + layer + 1, base + layer + 102, base + layer + 101};
        for (int32_t k : corners) {
            Payload p{};
            const auto it = ref.find(k);
            ASSERT_EQ(dbIndexLookup(d, &k, &p), it == ref.end() ? kDbNotFound : 0) << step << " key " << k;
            if (it != ref.end()) {
                ASSERT_EQ(p.b, it->second) << step << " key " << k;
            }
        }
        // A run of inserts or deletes next to one of the leaves just used.
        const int32_t from = corners[rng() % 8] + int32_t(rng() % 600) - 300;
        const int32_t length = int32_t(rng() % 200);
        const bool add = rng() % 2 == 0;
        for (int32_t k = from; k < from + length; ++k) {
            if (add) {
                const int32_t st = insertInt(d, k);
                // The map is changed inside the check and gives the expected answer by doing so:
                // emplace tells whether the key was new, and erase below returns how many entries
                // went.
                ASSERT_EQ(st, ref.emplace(k, ~k).second ? 0 : kDbDuplicateKey) << step;
            } else {
                ASSERT_EQ(dbIndexDelete(d, &k), ref.erase(k) ? 0 : kDbNotFound) << step;
            }
        }
        if (step % 1000 == 0) {
            const IndexShape s = checkIndex(*d);
            ASSERT_EQ(s.error, "") << step;
            ASSERT_EQ(s.keys.size(), ref.size());
        }
    }
}

// Several keys at once find what the keys one by one find, and leave the
// cursor where the last of them does; a missing key fails the call and moves
// no cursor.
TEST_P(BTreeIndex, LookupsOfManyKeysFindWhatSingleLookupsFind)
{
    DbIndexDescriptor* d = index(0, 4, 8);
    for (int32_t k = 0; k <= 60000; k += 2) {
        ASSERT_EQ(insertInt(d, k), 0);
    }
    // Uneven leaves: runs deleted here and there.
    for (int32_t k = 7000; k < 9000; k += 2) {
        ASSERT_EQ(dbIndexDelete(d, &k), 0);
    }
    for (int32_t k = 31000; k < 31400; k += 4) {
        ASSERT_EQ(dbIndexDelete(d, &k), 0);
    }
    // And leaves without gaps.
    for (int32_t k = 40001; k < 42000; k += 2) {
        ASSERT_EQ(insertInt(d, k), 0);
    }
    std::mt19937 rng(31);
    std::vector<int32_t> spread;
    for (int32_t i = 0; i < 150; ++i) {
        spread.push_back(int32_t(rng() % 30000) * 2);
    }
    std::vector<int32_t> spreadMissing = spread;
    // 43001 is odd and lies above the run where odd keys were added, so it is missing from the
    // index.
    spreadMissing[97] = 43001;
    const int32_t b = 20000;
    const int32_t layer = 10202;
    struct Case {
        const char* what;
        int32_t start;  // the cursor's key before the call
        std::vector<int32_t> keys;
    };
    const std::vector<Case> cases = {
        {"brick corners", b + layer, {b, b + 2, b + 204, b + 202, b + layer, b + layer + 2, b + layer + 204, b + layer + 202}},
        {"ascending in one leaf", 100, {100, 102, 104, 106}},
        {"ascending over many leaves", 0, {0, 2000, 4000, 9000, 15000, 30000, 45000, 60000}},
        {"descending over many leaves", 60000, {60000, 45000, 30000, 15000, 9000, 4000, 2000, 0}},
        {"duplicates", 500, {502, 500, 502, 502, 30000, 500}},
        {"one key", 0, {33332}},
        {"beside deleted runs", 0, {6998, 9000, 30998, 31002, 31006, 31402}},
        {"leaves without gaps", 0, {40000, 40001, 41999, 40500, 40777, 42000, 39998}},
        {"missing beside leaves without gaps", 40500, {40500, 40501, 42001}},
        {"runs through leaves without gaps, ending in one", 0,
         {40000, 40001, 40002, 40003, 40600, 40601, 41200, 41201, 40777}},
        {"missing first", b, {b + 1, b, b + 2}},
        {"missing in the middle", b, {b, b + 2, 7000, b + 204}},
        {"missing last", b, {b, b + 2, b + 204, 31400}},
        {"beyond both ends", b, {-2, 60002}},
        {"duplicated missing", b, {b + 3, b + 3}},
        {"more than one call's worth", 0, spread},
        {"more than one call's worth, one missing", 0, spreadMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t n = int32_t(c.keys.size());
        int32_t start = c.start;
        Payload p{};
        // One by one first, from the same cursor.
        dbIndexLookup(d, &start, &p);
        std::vector<Payload> single(n);
        int32_t singleStatus = 0;
        DbIndexPosition singleCursor{};
        // Stops at the first missing key. Its status is what the batched calls have to return, and
        // the cursor is noted only after a successful lookup.
        for (int32_t i = 0; i < n && singleStatus == 0; ++i) {
            singleStatus = dbIndexLookup(d, &c.keys[i], &single[i]);
            if (singleStatus == 0) {
                EXPECT_EQ(single[i].a, c.keys[i]);
                singleCursor = DbIndexPosition{d->cursorNode, d->cursorPosition};
            }
        }
        // The answers and the cursor the single lookups give.
        const auto expectAsSingle = [&](const std::vector<Payload>& got) {
            for (int32_t i = 0; i < n; ++i) {
                EXPECT_EQ(got[i].a, single[i].a) << i;
                EXPECT_EQ(got[i].b, single[i].b) << i;
            }
            EXPECT_EQ(d->cursorNode, singleCursor.node);
            EXPECT_EQ(d->cursorPosition, singleCursor.position);
            const DbIndexPosition last = *dbIndexLastPosition(d);
            EXPECT_EQ(last.node, singleCursor.node);
            EXPECT_EQ(last.position, singleCursor.position);
        };
        dbIndexLookup(d, &start, &p);
        // Kept for the failing cases: a batched lookup that misses any key must leave the cursor
        // here, even if keys before the missing one were found.
        const DbIndexPosition before{d->cursorNode, d->cursorPosition};
        std::vector<Payload> many(n);
        const int32_t st = dbIndexLookupMany(d, n, c.keys.data(), many.data());
        EXPECT_EQ(st, singleStatus);
        if (st == 0) {
            expectAsSingle(many);
        } else {
            EXPECT_EQ(d->cursorNode, before.node);
            EXPECT_EQ(d->cursorPosition, before.position);
        }
        // Found ahead without a cursor move, then followed in slices of
        // three: the same answers, and the cursor where the lookups leave it.
        dbIndexLookup(d, &start, &p);
        std::vector<Payload> ahead(n);
        std::vector<DbIndexFound> where(n);
        // Finds the data and records where each key was, but does not move the cursor. The
        // recorded places are needed for the step below, which makes the cursor moves afterwards.
        EXPECT_EQ(dbIndexFindMany(d, n, c.keys.data(), ahead.data(), where.data()), singleStatus);
        EXPECT_EQ(d->cursorNode, before.node);
        EXPECT_EQ(d->cursorPosition, before.position);
        if (singleStatus == 0) {
            for (int32_t at = 0; at < n; at += 3) {
                // Eight keys are followed as slices of 3, 3 and 2. Splitting them must not matter
                // to the cursor the last slice leaves.
                dbIndexFollowLookups(d, std::min(3, n - at), where.data() + at);
            }
            expectAsSingle(ahead);
        }
    }
    // With a count of 0 the pointers may be null and the call succeeds.
    EXPECT_EQ(dbIndexLookupMany(d, 0, nullptr, nullptr), 0);
    DbIndexDescriptor* empty = index(0, 4, 8);
    const int32_t one = 1;
    Payload p{};
    EXPECT_EQ(dbIndexLookupMany(empty, 1, &one, &p), kDbNotFound);
}

// Keys compared by the general compare (two words) take the same path.
TEST_P(BTreeIndex, LookupsOfManyWideKeysFindWhatSingleLookupsFind)
{
    DbIndexDescriptor* d = index(1, 8, 8);
    using K = std::array<int32_t, 2>;
    for (int32_t a = -3; a <= 3; ++a) {
        for (int32_t k = 0; k < 3000; k += 3) {
            const K key{a, k};
            const Payload data{a, k};
            // First words from -3 to 3, each with 1000 second words that are multiples of three.
            // Keys that share a first word fill whole leaves, so the second word decides there.
            ASSERT_EQ(dbIndexInsert(d, &key, &data), 0);
        }
    }
    const std::vector<std::vector<K>> found = {
        {{0, 0}, {0, 3}, {1, 0}, {-3, 2997}, {3, 2997}, {0, 3}},
        {{2, 1500}, {2, 1503}, {-2, 1500}, {-2, 1503}},
    };
    for (const auto& keys : found) {
        std::vector<Payload> many(keys.size());
        ASSERT_EQ(dbIndexLookupMany(d, int32_t(keys.size()), keys.data(), many.data()), 0);
        for (size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(many[i].a, keys[i][0]);
            EXPECT_EQ(many[i].b, keys[i][1]);
        }
        Payload p{};
        // Notes the cursor the batched lookup left, then looks up the last key by itself. If the
        // batch ended where a single lookup ends, the cursor does not move.
        const DbIndexPosition after{d->cursorNode, d->cursorPosition};
        ASSERT_EQ(dbIndexLookup(d, &keys.back(), &p), 0);
        EXPECT_EQ(d->cursorNode, after.node);
        EXPECT_EQ(d->cursorPosition, after.position);
    }
    // {0, 1} falls between two held second words and {4, 0} lies above the largest first word. One
    // of them is enough to fail the call, although {0, 0} is held.
    const std::vector<K> missing = {{0, 0}, {0, 1}, {4, 0}};
    std::vector<Payload> many(missing.size());
    EXPECT_EQ(dbIndexLookupMany(d, int32_t(missing.size()), missing.data(), many.data()), kDbNotFound);
}

// Leaves freed by deletes and taken by another index of the same storage
// answer no lookup of the first index.
TEST_P(BTreeIndex, LeavesFreedAndReusedByAnotherIndexAnswerNoLookup)
{
    DbIndexDescriptor* a = index(0, 4, 8);
    DbIndexDescriptor* b = index(0, 4, 8);
    for (int32_t k = 1; k <= 20000; ++k) {
        ASSERT_EQ(insertInt(a, k), 0);
    }
    Payload p{};
    // Alternates between two areas, so that index a remembers leaves in both before they are
    // deleted.
    for (int32_t k : {500, 9000, 600, 9100}) {
        ASSERT_EQ(dbIndexLookup(a, &k, &p), 0);
    }
    for (int32_t k = 1; k <= 9500; ++k) {
        ASSERT_EQ(dbIndexDelete(a, &k), 0) << k;
    }
    // b takes the freed nodes, with keys in the range a has just lost.
    for (int32_t k = 1; k <= 9500; ++k) {
        // The same key values go into b on purpose. A leaf that a still took for its own would
        // then contain the probed key and give a false hit. The 7 in the data differs from the ~k
        // that a stored.
        const Payload q{k, 7};
        ASSERT_EQ(dbIndexInsert(b, &k, &q), 0);
    }
    for (int32_t k : {500, 9000, 600, 9100, 1, 9500}) {
        EXPECT_EQ(dbIndexLookup(a, &k, &p), kDbNotFound) << k;
    }
    // Keys that stayed in a must still be found with their own data, so the remembered leaves may
    // not simply hide what is left.
    for (int32_t k : {9501, 15000, 20000}) {
        p = Payload{};
        ASSERT_EQ(dbIndexLookup(a, &k, &p), 0) << k;
        EXPECT_EQ(p.b, ~k);
    }
    EXPECT_EQ(checkIndex(*a).error, "");
    EXPECT_EQ(checkIndex(*b).error, "");
}

// As when the store rolls back: the descriptor starts over with its cursor
// cleared while the nodes of its former tree still hold their keys.
TEST_P(BTreeIndex, ADescriptorThatStartsOverForgetsItsFormerLeaves)
{
    DbIndexDescriptor* d = index(0, 4, 8);
    for (int32_t k = 1; k <= 20000; ++k) {
        ASSERT_EQ(insertInt(d, k), 0);
    }
    Payload p{};
    for (int32_t k : {500, 9000, 15000}) {
        ASSERT_EQ(dbIndexLookup(d, &k, &p), 0);
    }
    // Keeps the old root, without which the nodes of the former tree could not be given back. They
    // are dropped through this copy at the end, after the new tree has been tested beside them.
    DbIndexDescriptor former = *d;
    initTestIndex(d, GetParam(), 0, 4, 8);
    for (int32_t k = 30000; k < 30010; ++k) {
        ASSERT_EQ(insertInt(d, k), 0);
    }
    // None of these keys is among the ten in the new tree, but the old nodes still contain them. A
    // lookup that went to a remembered leaf without checking whose it is would find them.
    for (int32_t k : {500, 9000, 15000, 501}) {
        EXPECT_EQ(dbIndexLookup(d, &k, &p), kDbNotFound) << k;
    }
    EXPECT_EQ(dbIndexDrop(&former), 0);
}

// Leaves of dense runs, gaps and keys at both ends of the range: every search
// mode, for keys on, between and beyond the stored ones, follows the order.
TEST_P(BTreeIndex, SearchesFollowTheOrderInDenseAndSparseLeaves)
{
    DbIndexDescriptor* d = index(0, 4, 8);
    // The vector is filled in ascending order throughout, as the binary searches below are run on
    // it directly without sorting.
    std::vector<int32_t> keys = {INT_MIN, INT_MIN + 1, INT_MIN + 3, -1000000, -7, -6, -5, -1};
    for (int32_t k = 0; k < 2000; ++k) {
        keys.push_back(k);
    }
    for (int32_t k = 3000; k < 9000; k += 3) {
        keys.push_back(k);
    }
    for (int64_t k = 100000; k < INT_MAX - 50000000; k += 50000000) {
        keys.push_back(static_cast<int32_t>(k));
    }
    for (int32_t k : {INT_MAX - 2, INT_MAX}) {
        keys.push_back(k);
    }
    for (int32_t k : keys) {
        ASSERT_EQ(insertInt(d, k), 0);
    }
    std::vector<int32_t> probes;
    for (int32_t k : keys) {
        for (int32_t delta : {-1, 0, 1}) {
            // Leaves out the probe one below INT_MIN and the one above INT_MAX, which the type
            // cannot hold.
            if ((delta < 0 && k == INT_MIN) || (delta > 0 && k == INT_MAX)) {
                continue;
            }
            probes.push_back(k + delta);
        }
    }
    for (int32_t probe : probes) {
        const auto at = std::lower_bound(keys.begin(), keys.end(), probe);
        const auto above = std::upper_bound(keys.begin(), keys.end(), probe);
        struct Case {
            int32_t mode;
            std::vector<int32_t>::const_iterator want;
        };
        // The end iterator stands for no answer. For probe 3001, between the held 3000 and 3003,
        // both bounds point to 3003: the two upward modes expect 3003, the two downward modes step
        // back to 3000, and the equal mode expects nothing.
        const Case cases[] = {
            {kDbIndexEqual, at != keys.end() && *at == probe ? at : keys.cend()},
            {kDbIndexFirstAtOrAbove, at},
            {kDbIndexFirstAbove, above},
            {kDbIndexLastAtOrBelow, above == keys.begin() ? keys.cend() : above - 1},
            {kDbIndexLastBelow, at == keys.begin() ? keys.cend() : at - 1},
        };
        for (const Case& c : cases) {
            int32_t got = 0;
            const int32_t st = dbIndexSearch(d, c.mode, &probe, &got, nullptr);
            ASSERT_EQ(st, c.want == keys.cend() ? kDbNotFound : 0) << probe << " mode " << c.mode;
            if (st == 0) {
                ASSERT_EQ(got, *c.want) << probe << " mode " << c.mode;
            }
        }
        const auto found = std::binary_search(keys.begin(), keys.end(), probe);
        ASSERT_EQ(dbIndexLookup(d, &probe, nullptr), found ? 0 : kDbNotFound) << probe;
    }
}

// Random operations against std::map, with a structural check now and then.
template <typename Key>
void randomAgainstMap(DbIndexDescriptor* d, std::mt19937& rng, std::function<Key()> makeKey)
{
    // The map is the model and goes through the same changes as the index. The fatal checks return
    // only from this function, which has to be void for them to compile.
    std::map<Key, Payload> ref;
    for (int32_t step = 0; step < 60000; ++step) {
        const Key k = makeKey();
        // Of ten draws four insert, three delete, one looks up and two search. The surplus of
        // inserts lets the tree grow while deletes still hit often.
        const uint32_t op = rng() % 10;
        if (op < 4) {
            const Payload p{int32_t(rng()), step};
            const int32_t st = dbIndexInsert(d, &k, &p);
            // On a key already held emplace keeps the old data, which is what a refused insert has
            // to do too.
            const bool added = ref.emplace(k, p).second;
            ASSERT_EQ(st, added ? 0 : kDbDuplicateKey) << step;
        } else if (op < 7) {
            const int32_t st = dbIndexDelete(d, &k);
            ASSERT_EQ(st, ref.erase(k) ? 0 : kDbNotFound) << step;
        } else if (op < 8) {
            Payload p{};
            const int32_t st = dbIndexLookup(d, &k, &p);
            const auto it = ref.find(k);
            ASSERT_EQ(st, it == ref.end() ? kDbNotFound : 0) << step;
            if (it != ref.end()) {
                ASSERT_EQ(p.b, it->second.b);
            }
        } else {
            // Gives a mode from -2 to 2. The remainder is converted to a signed type before 2 is
            // taken away, as the generator's result is unsigned.
            const int32_t mode = int32_t(rng() % 5) - 2;
            typename std::map<Key, Payload>::iterator it;
            switch (mode) {
            case 0: it = ref.find(k); break;
            case 1: it = ref.lower_bound(k); break;
            case 2: it = ref.upper_bound(k); break;
            case -1:
                it = ref.upper_bound(k);
                // With no key at or below the probe the bound is the map's first entry, and there
                // is nothing to step back to. The end iterator then stands for not found.
                it = it == ref.begin() ? ref.end() : std::prev(it);
                break;
            default:
                it = ref.lower_bound(k);
                it = it == ref.begin() ? ref.end() : std::prev(it);
                break;
            }
            Key got{};
            Payload p{};
            const int32_t st = dbIndexSearch(d, mode, &k, &got, &p);
            ASSERT_EQ(st, it == ref.end() ? kDbNotFound : 0) << step << " mode " << mode;
            if (it != ref.end()) {
                ASSERT_TRUE(got == it->first) << step;
                ASSERT_EQ(p.b, it->second.b);
                // Next from here follows the map too.
                auto nx = std::next(it);
                // The search has just set the last position to the entry it found, so it is copied
                // at once, before another call on the index can change it.
                DbIndexPosition pos = *dbIndexLastPosition(d);
                ASSERT_EQ(dbIndexNext(d, &pos, &got, nullptr), nx == ref.end() ? kDbNotFound : 0);
                if (nx != ref.end()) {
                    ASSERT_TRUE(got == nx->first);
                }
            }
        }
        // The structural check reads the whole tree, so it is made every 5000 steps and after the
        // last one.
        if (step % 5000 == 0 || step == 59999) {
            const IndexShape s = checkIndex(*d);
            ASSERT_EQ(s.error, "") << step;
            ASSERT_EQ(s.keys.size(), ref.size());
            if (!ref.empty()) {
                Key first{};
                Key last{};
                ASSERT_EQ(dbIndexFirst(d, &first, nullptr), 0);
                ASSERT_EQ(dbIndexLast(d, &last, nullptr), 0);
                ASSERT_TRUE(first == ref.begin()->first);
                ASSERT_TRUE(last == ref.rbegin()->first);
            }
        }
    }
}

TEST_P(BTreeIndex, RandomOperationsMatchAnOrderedMap)
{
    std::mt19937 rng(20261215);
    DbIndexDescriptor* d = index(0, 4, 8);
    // 4000 possible keys against 60000 steps, so keys are often repeated, deleted and added again.
    randomAgainstMap<int32_t>(d, rng, [&] { return int32_t(rng() % 4000); });
}

TEST_P(BTreeIndex, RandomOperationsOnWideTwoWordKeys)
{
    std::mt19937 rng(99);
    DbIndexDescriptor* d = index(1, 8, 8);
    using K = std::array<int32_t, 2>;
    const int32_t firsts[] = {INT_MIN, -1, 0, 1, INT_MAX};
    // The second word runs from -2000000000 to 1995000000 in steps of 5000000. The product reaches
    // 3995000000, which is why it is formed in 64 bits and narrowed only after the subtraction.
    // Differences between such words can exceed 32 bits.
    randomAgainstMap<K>(d, rng, [&] { return K{firsts[rng() % 5], int32_t(int64_t(rng() % 800) * 5000000 - 2000000000)}; });
}

// Keys of three and four words, the leading ones from a few extremes so
// that later words decide most comparisons.
TEST_P(BTreeIndex, RandomOperationsOnThreeAndFourWordKeys)
{
    std::mt19937 rng(31);
    const int32_t words[] = {INT_MIN, -7, 0, 7, INT_MAX};
    {
        using K = std::array<int32_t, 3>;
        randomAgainstMap<K>(index(2, 12, 8), rng, [&] {
            // There are 5 * 5 * 300 = 7500 possible keys. Elements of a braced list are evaluated
            // from left to right, so the same seed gives the same keys with any compiler.
            return K{words[rng() % 5], words[rng() % 5], int32_t(rng() % 300) - 150};
        });
    }
    {
        using K = std::array<int32_t, 4>;
        randomAgainstMap<K>(index(3, 16, 8), rng, [&] {
            // The first word comes from only three values, which leaves 3 * 5 * 5 * 200 = 15000
            // keys that agree in their leading words often enough for the fourth to matter.
            return K{words[rng() % 3], words[rng() % 5], words[rng() % 5], int32_t(rng() % 200) - 100};
        });
    }
}

TEST_P(BTreeIndex, RandomOperationsOnFloatIntKeys)
{
    std::mt19937 rng(5);
    DbIndexDescriptor* d = index(4, 8, 8);
    struct FI {
        float f;
        int32_t i;
        bool operator<(const FI& o) const { return f != o.f ? f < o.f : i < o.i; }
        bool operator==(const FI& o) const { return f == o.f && i == o.i; }
    };
    // Quarter steps from -25 to 24.75 are exact in binary, so equal floats really are equal and
    // the integer decides among them.
    randomAgainstMap<FI>(d, rng, [&] { return FI{float(int(rng() % 200) - 100) * 0.25f, int32_t(rng() % 20)}; });
}

// Every entry's key and data, in order.
std::vector<uint8_t> entriesOf(DbIndexDescriptor& d, int32_t keyLength, int32_t dataLength = 8)
{
    std::vector<uint8_t> entries;
    DbIndexWalk walk{};
    EXPECT_EQ(dbIndexWalkInit(&walk, &d), 0);
    void* k = nullptr;
    void* v = nullptr;
    while (dbIndexWalkNext(&walk, &k, &v) == 0) {
        // The pointers lead into the nodes, so the bytes are copied out before the walk moves on.
        // Keys and data are laid end to end, and one vector comparison then covers the number,
        // order and content of the entries.
        entries.insert(entries.end(), static_cast<uint8_t*>(k), static_cast<uint8_t*>(k) + keyLength);
        entries.insert(entries.end(), static_cast<uint8_t*>(v), static_cast<uint8_t*>(v) + dataLength);
    }
    return entries;
}

// The shortcut for a key going in after the last insert at the end of the
// index leaves what the general path leaves: after every step the status,
// the descriptor's cursor and insert words, the last position and the
// rightmost leaf's used and dirty words (a save writes only dirty leaves), and
// at the end every entry.
TEST(PersistentBTree, InsertsAfterTheLastInsertLeaveWhatTheGeneralPathLeaves)
{
    // Clean: every segment marked written, as a save leaves them.
    enum Op { Insert, InsertNoData, Delete, Lookup, LookupFromLeaves, Clean };
    struct Step {
        Op op;
        std::array<int32_t, 3> key;
    };
    struct Case {
        const char* what;
        int32_t keyKind;
        int32_t keyLength;
        std::vector<Step> steps;
    };
    // Both bounds are included. Without a group the key is {k, 7k}, and with one it is {group, k},
    // so the same helper makes ascending single keys and runs within a group.
    const auto run = [](std::vector<Step>& to, Op op, int32_t from, int32_t till, int32_t stride, int32_t group = 0) {
        for (int32_t k = from; k <= till; k += stride) {
            to.push_back(group == 0 ? Step{op, {k, 7 * k, 0}} : Step{op, {group, k, 0}});
        }
    };
    std::vector<Case> cases;
    {
        Case c{"ascending ints over many leaves", 0, 4, {}};
        run(c.steps, Insert, 1, 3000, 1);
        for (int32_t k = 3001; k <= 3600; ++k) {
            c.steps.push_back({Insert, {k, 7 * k, 0}});
            if (k % 50 == 0) c.steps.push_back({Clean, {0, 0, 0}});
        }
        cases.push_back(c);
    }
    {
        Case c{"gaps, a repeat of the last key and one below it", 0, 4, {}};
        run(c.steps, Insert, 10, 6000, 10);
        // The first key repeats the last one inserted and has to be refused. The second belongs
        // between 5990 and 6000, so the place after the last insert is wrong for it. The run after
        // them starts from that disturbed state.
        c.steps.push_back({Insert, {6000, 0, 0}});
        c.steps.push_back({Insert, {5995, 0, 0}});
        run(c.steps, Insert, 6010, 9000, 10);
        cases.push_back(c);
    }
    {
        Case c{"without data", 0, 4, {}};
        run(c.steps, InsertNoData, 1, 1500, 1);
        cases.push_back(c);
    }
    {
        // Key kind 0 with 8 bytes: only the first word takes part in the order, while the second,
        // 7k, must still be stored, which the comparison of entries covers.
        Case c{"a wide key compared by its first word", 0, 8, {}};
        run(c.steps, Insert, 1, 1500, 3);
        cases.push_back(c);
    }
    {
        Case c{"two-word keys by group, then back into the first group", 1, 8, {}};
        run(c.steps, Insert, 1, 700, 1, 1);
        run(c.steps, Insert, 1, 700, 1, 2);
        // Keys 701 to 900 of group 1 come after group 2 has been filled, so they belong in the
        // middle of the tree and not after its last entry.
        run(c.steps, Insert, 701, 900, 1, 1);
        run(c.steps, Insert, 1, 900, 1, 3);
        cases.push_back(c);
    }
    {
        Case c{"equal first words, second word ascending and repeated", 1, 8, {}};
        run(c.steps, Insert, 1, 400, 1, 5);
        c.steps.push_back({Insert, {5, 400, 0}});
        run(c.steps, Insert, 401, 800, 1, 5);
        cases.push_back(c);
    }
    {
        Case c{"the last entry deleted, then appends", 0, 4, {}};
        run(c.steps, Insert, 1, 600, 1);
        // Removes the entry that the descriptor remembers as its last insert. The next insert,
        // 601, must not rely on that remembered place without noticing the change.
        c.steps.push_back({Delete, {600, 0, 0}});
        run(c.steps, Insert, 601, 1200, 1);
        c.steps.push_back({Delete, {1, 0, 0}});
        run(c.steps, Insert, 1201, 1300, 1);
        cases.push_back(c);
    }
    {
        Case c{"lookups elsewhere between appends", 0, 4, {}};
        run(c.steps, Insert, 1, 2000, 1);
        for (int32_t k = 2001; k <= 2400; ++k) {
            // The key lies between 1 and 2000 and is held from the first run. It moves the cursor
            // away from the end just before the next append.
            c.steps.push_back({Lookup, {(k * 37) % 2000 + 1, 0, 0}});
            c.steps.push_back({Insert, {k, 0, 0}});
            // Back in the leaf the insert moved the cursor from: mostly found
            // there, as the leaves the cursor left are remembered; either way
            // both paths must answer alike.
            c.steps.push_back({LookupFromLeaves, {(k * 37) % 2000 + 2, 0, 0}});
        }
        cases.push_back(c);
    }
    {
        // {member, group}: a second group's ascending members fall between
        // the first group's; repeats of both within the pass are refused.
        Case c{"a second group's members between the first's", 1, 8, {}};
        for (int32_t k = 1; k <= 2500; ++k) {
            c.steps.push_back({Insert, {k, 1, 0}});
        }
        for (int32_t k = 1; k <= 2500; ++k) {
            c.steps.push_back({Insert, {k, 3, 0}});
            if (k % 400 == 0) {
                // All three keys are held already. They try a duplicate some way back, the last
                // insert itself and the neighbour that comes after it.
                c.steps.push_back({Insert, {k, 1, 0}});
                c.steps.push_back({Insert, {k, 3, 0}});
                c.steps.push_back({Insert, {k + 1, 1, 0}});
                c.steps.push_back({Clean, {0, 0, 0}});
            }
        }
        // Keys a few and many entries on from the last insert, past the
        // largest key, and one entry on that equals a held key.
        for (int32_t k = 1; k <= 2500; k += 7) {
            // Around each k the three inserts go just after its held entries, two ids further on,
            // and to a key that is held up to id 2500. At k = 2500 the latter two fall beyond the
            // largest key.
            c.steps.push_back({Insert, {k, 5, 0}});
            c.steps.push_back({Insert, {k + 2, 4, 0}});
            c.steps.push_back({Insert, {k + 3, 3, 0}});
        }
        run(c.steps, Insert, 2501, 2600, 1, 0);
        cases.push_back(c);
    }
    {
        Case c{"three-word keys", 2, 12, {}};
        for (int32_t k = 1; k <= 1200; ++k) {
            // A hundred keys in turn share the first word, the second ascends and settles the
            // order, and the falling third word must have no influence on it.
            c.steps.push_back({Insert, {k / 100, k, -k}});
        }
        cases.push_back(c);
    }
    struct State {
        int32_t status, root, cursorNode, cursorPosition, lastInsertNode, lastInsertPosition, consecutive,
            rightmost, lastNode, lastPosition, rightmostUsed, rightmostDirty;
        // Compares all the members, so a field added to the struct takes part without a change
        // here.
        bool operator==(const State&) const = default;
    };
    struct Outcome {
        std::vector<State> states;
        std::vector<uint8_t> entries;
    };
    std::unique_ptr<IndexStore> store;
    // Whatever ends the test, later tests run with the shortcut.
    struct ShortcutBack {
        ~ShortcutBack() { dbIndexUseAppendShortcut(true); }
    } shortcutBack;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome outcome[2];
        for (const bool shortcut : {false, true}) {
            store.reset();  // the same node ids both times
            store = makeIndexStore(kDbIndexPersistent);
            dbIndexUseAppendShortcut(shortcut);
            DbIndexDescriptor d{};
            initTestIndex(&d, kDbIndexPersistent, c.keyKind, c.keyLength, 8);
            Outcome& o = outcome[shortcut ? 1 : 0];
            for (const Step& s : c.steps) {
                uint8_t key[12] = {};
                // The buffer is zeroed and takes only the bytes that belong to the key, so a
                // 4-byte key ignores the other two words of the step.
                std::memcpy(key, s.key.data(), std::min<size_t>(sizeof key, c.keyLength));
                const Payload p{s.key[0] ^ 0x5a5a, s.key[1] + 3};
                Payload out{};
                const int32_t root = d.root;
                if (s.op == LookupFromLeaves) {
                    d.root = 1 << 30;  // a descent from the root would now fail
                }
                DbSegmentTable& segments = dbSegmentTable();
                // Clears the dirty words, after which a step that marks a leaf without need, or
                // fails to mark one it changed, shows in the next recorded state.
                if (s.op == Clean) {
                    for (int32_t i = 0; i < segments.count; ++i) segments.entries[i].dirty = 0;
                }
                const int32_t st = s.op == Clean          ? 0
                                   : s.op == Insert       ? dbIndexInsert(&d, key, &p)
                                   : s.op == InsertNoData ? dbIndexInsert(&d, key, nullptr)
                                   : s.op == Delete       ? dbIndexDelete(&d, key)
                                                          : dbIndexLookup(&d, key, &out);
                if (s.op == LookupFromLeaves) {
                    // The root is put back before the state is recorded, since the state includes
                    // it and the next step needs it.
                    d.root = root;
                }
                const DbIndexPosition* last = dbIndexLastPosition(&d);
                // A persistent node id is also its index in the segment table. With no rightmost
                // leaf, as in an empty tree, -1 is recorded for both words and the table is not
                // read.
                const bool leaf = d.rightmostLeaf >= 0 && d.rightmostLeaf < segments.count;
                o.states.push_back(State{st, d.root, d.cursorNode, d.cursorPosition, d.lastInsertNode,
                                         d.lastInsertPosition, d.consecutiveInserts, d.rightmostLeaf, last->node,
                                         last->position, leaf ? segments.entries[d.rightmostLeaf].used : -1,
                                         leaf ? segments.entries[d.rightmostLeaf].dirty : -1});
            }
            o.entries = entriesOf(d, c.keyLength);
            EXPECT_EQ(dbIndexDrop(&d), 0);
        }
        dbIndexUseAppendShortcut(true);
        ASSERT_EQ(outcome[0].states.size(), outcome[1].states.size());
        // Stops at the first step that differs, as the steps after it would differ only in
        // consequence.
        for (size_t i = 0; i < outcome[0].states.size(); ++i) {
            ASSERT_TRUE(outcome[0].states[i] == outcome[1].states[i]) << "step " << i;
        }
        EXPECT_EQ(outcome[0].entries, outcome[1].entries);
        // Two empty results would also be equal. This makes sure that the case did store
        // something.
        EXPECT_FALSE(outcome[0].entries.empty());
    }
}

// Keys inserted many at a time leave what the same keys inserted one by one
// leave: each key's status, after each call the descriptor's cursor and
// insert words and every node's used and dirty words, and at the end every
// entry.
TEST(PersistentBTree, InsertingManyAtATimeLeavesWhatInsertsInTurnLeave)
{
    using Key = std::array<int32_t, 2>;
    struct Case {
        const char* what;
        int32_t storage, keyKind, keyLength;
        bool data;
        // Each inner vector is the key list of one batched call. The reference run inserts the
        // same keys one at a time, and the states of both runs are compared after each such list.
        std::vector<std::vector<Key>> calls;
        int32_t dataLength = 8;
    };
    const auto keys = [](int32_t from, int32_t till, int32_t stride, int32_t second) {
        std::vector<Key> out;
        for (int32_t k = from; k <= till; k += stride) out.push_back({k, second});
        return out;
    };
    const auto joined = [](std::vector<Key> a, const std::vector<Key>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    std::vector<Case> cases;
    // {member, group}: a second group's members between the first's, over
    // many leaves, in one call and in calls of a few.
    cases.push_back({"a second group between the first's", kDbIndexPersistent, 1, 8, true,
                     {keys(1, 3000, 1, 1), keys(1, 3000, 1, 3)}});
    {
        Case c{"calls of a few keys, without data", kDbIndexPersistent, 1, 8, false, {keys(1, 2000, 1, 1)}};
        // Three keys a call. The last call starts at 1999 and is cut at 2000, so it holds two.
        for (int32_t k = 1; k <= 2000; k += 3) c.calls.push_back(keys(k, std::min(k + 2, 2000), 1, 2));
        cases.push_back(c);
    }
    // Repeats of held keys and within the call, keys below the one before,
    // a run past the largest key, keys of an earlier group among them.
    cases.push_back({"repeats, steps back and a run past the end", kDbIndexPersistent, 1, 8, true,
                     {keys(1, 2500, 1, 1),
                      joined(joined(joined(keys(1, 900, 1, 4), keys(900, 905, 1, 4)), keys(400, 450, 5, 4)),
                             joined(keys(901, 1600, 2, 4), joined(keys(1601, 1700, 1, 1), keys(2501, 3500, 1, 0))))}});
    // Int keys with gaps: the later calls fill the gaps, then go past the end.
    cases.push_back({"int keys filling gaps", kDbIndexPersistent, 0, 4, true,
                     {keys(10, 9000, 10, 0), joined(keys(5, 9005, 10, 0), keys(9010, 12000, 1, 0))}});
    cases.push_back({"a memory index", kDbIndexMemory, 1, 8, true, {keys(1, 1500, 1, 1), keys(1, 1500, 1, 2)}});
    // Keys alone, as a group's (member, group) index holds them: merged into
    // full leaves one held entry apart, several apart (moved one by one and
    // in one move), into the half-full leaves of a descending fill, with
    // repeats and steps back, and past the end.
    cases.push_back({"keys alone between a first group's", kDbIndexPersistent, 1, 8, false,
                     {keys(1, 3000, 1, 1), keys(1, 3000, 1, 3)}, 0});
    cases.push_back({"keys alone, several held entries apart", kDbIndexPersistent, 1, 8, false,
                     {keys(1, 4000, 1, 1), keys(1, 4000, 3, 2), keys(2, 4000, 7, 3), keys(1, 4000, 2, 4)}, 0});
    {
        std::vector<Key> descending = keys(1, 3000, 1, 1);
        // A descending fill splits leaves at the front of the tree and leaves them partly empty,
        // so the second group finds room there and needs fewer splits.
        std::reverse(descending.begin(), descending.end());
        cases.push_back({"keys alone into half-full leaves", kDbIndexPersistent, 1, 8, false,
                         {descending, keys(1, 3000, 1, 2)}, 0});
    }
    cases.push_back({"keys alone: repeats, steps back and a run past the end", kDbIndexPersistent, 1, 8, false,
                     {keys(1, 2000, 1, 1),
                      joined(joined(keys(1, 1000, 1, 2), keys(995, 1005, 1, 2)),
                             joined(keys(1001, 1200, 1, 1), joined(keys(1001, 2000, 1, 2), keys(2001, 2600, 1, 2))))},
                     0});
    // A second word below zero orders below every word above it.
    cases.push_back({"second words below zero", kDbIndexPersistent, 1, 8, true,
                     {keys(1, 2000, 1, 1), keys(1, 2000, 1, -1), keys(1, 2000, 1, -7)}});
    cases.push_back({"keys alone, second words below zero", kDbIndexPersistent, 1, 8, false,
                     {keys(1, 2000, 1, 1), keys(1, 2000, 1, -1), keys(1, 2000, 1, -7)}, 0});
    struct State {
        int32_t root, cursorNode, cursorPosition, lastInsertNode, lastInsertPosition, consecutive, rightmost;
        std::vector<std::pair<int32_t, int32_t>> nodes;  // used and dirty
        bool operator==(const State&) const = default;
    };
    struct Outcome {
        std::vector<int32_t> statuses;
        std::vector<State> states;
        std::vector<uint8_t> entries;
    };
    std::unique_ptr<IndexStore> store;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome outcome[2];
        for (const bool many : {false, true}) {
            store.reset();  // the same node ids both times
            store = makeIndexStore(c.storage);
            DbIndexDescriptor d{};
            initTestIndex(&d, c.storage, c.keyKind, c.keyLength, c.dataLength);
            Outcome& o = outcome[many ? 1 : 0];
            for (const std::vector<Key>& call : c.calls) {
                std::vector<uint8_t> bytes(call.size() * c.keyLength);
                std::vector<Payload> data;
                for (size_t i = 0; i < call.size(); ++i) {
                    // Keys are packed keyLength bytes apart, as the batched call expects them. For
                    // a 4-byte key only the first word is copied and the second serves the data
                    // alone.
                    std::memcpy(&bytes[i * c.keyLength], call[i].data(), c.keyLength);
                    data.push_back(Payload{call[i][0] ^ 0x5a5a, call[i][1] + 3});
                }
                const Payload* payload = c.data ? data.data() : nullptr;
                // Starts at -1, so a key whose status the call failed to write would differ from
                // the single insert's result.
                std::vector<int32_t> st(call.size(), -1);
                if (many) {
                    const int32_t first = dbIndexInsertMany(&d, static_cast<int32_t>(call.size()), bytes.data(), payload, st.data());
                    // The batched call returns the first status that is not 0, in key order, or 0
                    // if every key went in. Later keys are still tried after a refusal, as the
                    // separate statuses show.
                    const auto failed = std::find_if(st.begin(), st.end(), [](int32_t x) { return x != 0; });
                    EXPECT_EQ(first, failed == st.end() ? 0 : *failed);
                } else {
                    for (size_t i = 0; i < call.size(); ++i)
                        st[i] = dbIndexInsert(&d, &bytes[i * c.keyLength], payload ? payload + i : nullptr);
                }
                o.statuses.insert(o.statuses.end(), st.begin(), st.end());
                // A memory index's node ids are not the same from one run to the next.
                if (c.storage == kDbIndexPersistent) {
                    State state{d.root, d.cursorNode, d.cursorPosition, d.lastInsertNode, d.lastInsertPosition,
                                d.consecutiveInserts, d.rightmostLeaf, {}};
                    const DbSegmentTable& segments = dbSegmentTable();
                    // Covers every segment, not only the tree's edge, so a split that divides a
                    // leaf differently or marks a node too many is noticed.
                    for (int32_t i = 0; i < segments.count; ++i)
                        state.nodes.emplace_back(segments.entries[i].used, segments.entries[i].dirty);
                    o.states.push_back(state);
                }
            }
            o.entries = entriesOf(d, c.keyLength, c.dataLength);
            EXPECT_EQ(dbIndexDrop(&d), 0);
        }
        EXPECT_EQ(outcome[0].statuses, outcome[1].statuses);
        ASSERT_EQ(outcome[0].states.size(), outcome[1].states.size());
        for (size_t i = 0; i < outcome[0].states.size(); ++i)
            EXPECT_TRUE(outcome[0].states[i] == outcome[1].states[i]) << "call " << i;
        EXPECT_EQ(outcome[0].entries, outcome[1].entries);
        // At least 1001 keys must have been accepted. Two runs that refused nearly everything
        // would otherwise agree as well.
        EXPECT_GT(std::count(outcome[0].statuses.begin(), outcome[0].statuses.end(), 0), 1000);
    }
}

// Without an index every key's call fails, as one insert without it does.
TEST(PersistentBTree, InsertingManyWithoutAnIndexFailsEveryKey)
{
    const int32_t keys[3] = {1, 2, 3};
    const int32_t one = dbIndexInsert(nullptr, keys, nullptr);
    ASSERT_NE(one, 0);
    // The statuses start at 0, the value for success, so each has to be overwritten with the
    // failure. The pointer to the index is null here and the call must not follow it.
    std::vector<int32_t> status(3, 0);
    EXPECT_EQ(dbIndexInsertMany(nullptr, 3, keys, nullptr, status.data()), one);
    EXPECT_EQ(status, std::vector<int32_t>(3, one));
}

// Runs each parameterised test once for every storage kind the helper returns. Every kind other
// than memory gets the second name, and test names within a suite must differ.
INSTANTIATE_TEST_SUITE_P(StorageKinds, BTreeIndex, testing::ValuesIn(indexStorageKindsUnderTest()),
                         [](const testing::TestParamInfo<int32_t>& i) {
                             return std::string(i.param == kDbIndexMemory ? "Memory" : "Persistent");
                         });

TEST(MemoryBTree, NodesStartSmallAndGrowBeforeSplitting)
{
    auto* d = static_cast<DbIndexDescriptor*>(bTreeAlloc(sizeof(DbIndexDescriptor)));
    ASSERT_EQ(bTreeInit(d, 4, 4, dbIndexCompareInt), d);
    const DbIndexStorage* s = dbIndexStorage(kDbIndexMemory);
    std::vector<int32_t> capacities;
    for (int32_t k = 0; k < 127; ++k) {
        ASSERT_EQ(dbIndexInsert(d, &k, &k), 0);
        DbSegment* root = nullptr;
        ASSERT_EQ(s->getNode(d->root, &root), 0);
        // Records a capacity only when it differs from the one before, so the vector lists the
        // sizes the single node went through and not one entry an insert.
        if (capacities.empty() || capacities.back() != root->capacity) {
            capacities.push_back(root->capacity);
        }
    }
    EXPECT_EQ(capacities, (std::vector<int32_t>{128, 256, 512, 1024}));
    EXPECT_EQ(d->root, d->rightmostLeaf);  // 127 entries of 8 bytes still fit one node
    const int32_t k = 127;
    // The 127 entries take 1016 of 1024 bytes. One more entry makes the root split, after which
    // the root is no longer the rightmost leaf.
    ASSERT_EQ(dbIndexInsert(d, &k, &k), 0);
    EXPECT_NE(d->root, d->rightmostLeaf);
    const int32_t inUse = dbIndexMemoryNodesInUse();
    bTreeDestroy(d);
    // The root and the two leaves of the split are given back. The number is compared with the
    // count just before, so nodes of other indexes do not disturb it.
    EXPECT_EQ(dbIndexMemoryNodesInUse(), inUse - 3);
}

TEST(MemoryBTree, InitRefusesEntriesTooLargeForANode)
{
    DbIndexDescriptor d{};
    // A refused init returns null instead of the descriptor. The three calls are wrong in one
    // respect each: an oversized key, a key of no length and a missing compare function.
    EXPECT_EQ(bTreeInit(&d, 400, 0, dbIndexCompareInt), nullptr);
    EXPECT_EQ(bTreeInit(&d, 0, 4, dbIndexCompareInt), nullptr);
    EXPECT_EQ(bTreeInit(&d, 4, 4, nullptr), nullptr);
    bTreeDestroy(nullptr);
}

TEST(IndexCompare, KeyKindsCompareValuesNotWrappingDifferences)
{
    struct Case {
        int32_t kind;
        std::vector<int32_t> a;
        std::vector<int32_t> b;
        int32_t sign;
    };
    // INT_MIN - 1 would wrap round to INT_MAX and give the wrong sign, as would the other pairs of
    // far apart values. The keys of several words agree until the last one, so each compare has to
    // reach it.
    const Case cases[] = {
        {0, {INT_MIN}, {1}, -1},
        {0, {INT_MAX}, {-1}, 1},
        {1, {0, INT_MAX}, {0, INT_MIN}, 1},
        {2, {1, 2, INT_MIN}, {1, 2, 3}, -1},
        {3, {1, 2, 3, 4}, {1, 2, 3, 4}, 0},
        {3, {1, 2, 3, INT_MAX}, {1, 2, 3, -2}, 1},
    };
    for (const Case& c : cases) {
        const int32_t r = dbIndexCompareForKind(c.kind)(c.a.data(), c.b.data());
        // Reduces the result to -1, 0 or 1, because a compare function only has to get the sign
        // right and not a particular number.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.kind;
    }
    struct FI {
        float f;
        int32_t i;
    };
    // x and y have equal floats, so the integers decide, again with a difference that would wrap.
    // Against z the float decides, although z has the larger integer.
    const FI x{1.5f, INT_MIN};
    const FI y{1.5f, INT_MAX};
    const FI z{-3.0f, INT_MAX};
    const DbIndexCompare fi = dbIndexCompareForKind(4);
    EXPECT_LT(fi(&x, &y), 0);
    EXPECT_GT(fi(&x, &z), 0);
    EXPECT_EQ(fi(&x, &x), 0);
    EXPECT_LT(dbIndexCompareForKind(5)("abc", "abd"), 0);
    // Kind 5 is the last one with a compare function. An unknown kind gives null, which a caller
    // has to check before calling it.
    EXPECT_EQ(dbIndexCompareForKind(6), nullptr);
}

} // namespace
