// Region id lists: the sortable id list and its walks, tuple sorting and
// search, id arrays and their failures, and arrays shared by assignment
// (run in picket mode, so that a wrong or a double free shows).
#include <gtest/gtest.h>

#include <vector>

#include "regions/femeval/app_exceptions.h"
#include "regions/femeval/region_lists.h"
#include "support/picket_mode.h"
#include "utilities/memory/raw_heap.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

// Runs each test on freshly reset memory bookkeeping in picket mode and checks the pickets
// afterwards, so an overrun or a bad free fails the test that caused it.
class RegionLists : public testing::Test {
 protected:
  void SetUp() override {
    memresetfortests();
    startPicketMode();
    memdebugsettings().statistics = true;
    memdebugsettings().outOfMemoryText = false;
  }
  void TearDown() override {
    // Turns off a simulated allocation failure that a test left armed. The picket check has to
    // come before the reset, while the test's bookkeeping is still there.
    rawheapfailafter(0);
    EXPECT_EQ(MemCheckPickets(), 1);
    memresetfortests();
  }
  // Id arrays belong to application 33, counted with the unnamed ones.
  static double idBlocksFreed() { return memstatistics(kRegnIdsApplication).blocksFreed; }

  // An emptied list has null items and count 0, which gives an empty vector here.
  static std::vector<int32_t> itemsOf(const RegnIntList& list) {
    return std::vector<int32_t>(list.items(), list.items() + list.count());
  }
  static void fill(RegnIntList& list, const std::vector<int32_t>& ids) {
    for (int32_t id : ids) list.add(id);
  }
};

TEST_F(RegionLists, NextDistinctSkipsRepeatsAndNextDoesNot) {
  RegnIntList list;
  fill(list, {1, 1, 2, 2, 3});
  std::vector<int32_t> distinct, all;
  int32_t id = 0;
  list.rewind();
  while (list.nextDistinct(&id)) distinct.push_back(id);
  // Both walks move the same position in the list, so without this second rewind next would start
  // where nextDistinct stopped.
  list.rewind();
  while (list.next(&id)) all.push_back(id);
  EXPECT_EQ(distinct, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(all, (std::vector<int32_t>{1, 1, 2, 2, 3}));
}

TEST_F(RegionLists, InsertSortedKeepsOrderAndAddsAnIdOnce) {
  RegnIntList list;
  EXPECT_FALSE(list.contains(4));
  EXPECT_EQ(list.insertSorted(9), 1);
  EXPECT_EQ(list.insertSorted(4), 1);
  EXPECT_EQ(list.insertSorted(6), 1);
  EXPECT_EQ(list.insertSorted(4), 0);
  EXPECT_EQ(itemsOf(list), (std::vector<int32_t>{4, 6, 9}));
  EXPECT_TRUE(list.contains(6));
  EXPECT_FALSE(list.contains(5));
  // The ids run from 1000 down to 401, so each one lands in front of the previous one and behind
  // 9. That moves the tail on nearly every insert, also across the growth, and ends with 3 + 600 =
  // 603 entries.
  for (int32_t i = 0; i < 600; ++i) list.insertSorted(1000 - i);  // grows past 256 entries
  EXPECT_EQ(list.count(), 603);
  EXPECT_TRUE(list.contains(401));
}

TEST_F(RegionLists, TuplesSortLexicographicallyAndAnIncompleteOneStaysLast) {
  struct Case {
    int32_t width;
    std::vector<int32_t> in, out;
  };
  // The seven values of the first case are the pairs (3,1), (1,2), (1,1) and a lone 8, which stays
  // at the end although the pairs are reordered. The triples (1,9,9) and (1,9,8) agree in two
  // places, so the third decides.
  const Case cases[] = {
      {2, {3, 1, 1, 2, 1, 1, 8}, {1, 1, 1, 2, 3, 1, 8}},
      {2, {5, 4, 1}, {5, 4, 1}},  // one pair: nothing moves
      {3, {2, 0, 0, 1, 9, 9, 1, 9, 8, 7}, {1, 9, 8, 1, 9, 9, 2, 0, 0, 7}},
      {6, {2, 1, 1, 1, 1, 1, 1, 9, 9, 9, 9, 9}, {1, 9, 9, 9, 9, 9, 2, 1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    RegnIntList list;
    fill(list, c.in);
    if (c.width == 2) list.sortPairs();
    if (c.width == 3) list.sortTriples();
    if (c.width == 6) list.sortSextuples();
    EXPECT_EQ(itemsOf(list), c.out) << c.width;
  }
}

TEST_F(RegionLists, PairsAreFoundBySearchAfterSorting) {
  RegnIntList list;
  fill(list, {7, 2, 3, 5, 3, 1, 7, 1});
  // The array becomes 3 1, 3 5, 7 1, 7 2. The search relies on this order and compares whole
  // pairs: 5 and 3 were neighbours in the input but belonged to different pairs.
  list.sortPairs();
  EXPECT_TRUE(list.findPair(3, 1));
  EXPECT_TRUE(list.findPair(7, 2));
  EXPECT_FALSE(list.findPair(3, 2));
  EXPECT_FALSE(list.findPair(5, 3));  // across two pairs
}

TEST_F(RegionLists, SortUniqueDropsRepeats) {
  RegnIntList list;
  fill(list, {5, 3, 5, 1, 3, 3});
  list.sortUnique();
  EXPECT_EQ(itemsOf(list), (std::vector<int32_t>{1, 3, 5}));
}

TEST_F(RegionLists, MoveToHandsTheArrayOverAndClearFreesIt) {
  RegnIntList list;
  fill(list, {4, 5});
  DbIntList target{};
  list.moveTo(&target);
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.items(), nullptr);
  ASSERT_EQ(target.count, 2);
  EXPECT_EQ(target.items[1], 5);
  EXPECT_TRUE(RegnSortedIdFind(target, 5));
  EXPECT_FALSE(RegnSortedIdFind(DbIntList{}, 5));
  // After moveTo the list holds no array, so the receiver has to free it.
  MemFree(7, target.items, __FILE__, __LINE__);
}

TEST_F(RegionLists, AFailedGrowthThrowsBadAllocation) {
  RegnIntList list;
  testing::internal::CaptureStderr();
  // Makes the next raw allocation fail, which is the one the empty list needs for its first entry.
  // The count checked at the end shows that the failed add left the list empty.
  rawheapfailafter(1);
  try {
    list.add(3);
    ADD_FAILURE() << "no throw";
  } catch (const RegnBadAllocExcept& e) {
    EXPECT_EQ(e.code(), 67001002);
  }
  rawheapfailafter(0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Bad memory allocation from "), std::string::npos) << err;
  EXPECT_EQ(list.count(), 0);
}

TEST_F(RegionLists, IdArraysAreNullForNoIdsAndFailWithTheRequestedSize) {
  EXPECT_EQ(RegnAllocIds(0, 1), nullptr);
  EXPECT_EQ(RegnAllocIds(-3, 1), nullptr);
  int32_t* ids = RegnAllocIds(5, 1);
  ASSERT_NE(ids, nullptr);
  EXPECT_EQ(ids[4], 0);
  RegnFreeIds(&ids);
  EXPECT_EQ(ids, nullptr);
  // The first call set the pointer to null, and freeing a null pointer again is allowed.
  RegnFreeIds(&ids);
  testing::internal::CaptureStderr();
  rawheapfailafter(1);
  try {
    // 25 ids of 4 bytes each give the 100 bytes that the exception reports. The failure stays
    // armed here until TearDown turns it off.
    RegnAllocIds(25, 0);
    ADD_FAILURE() << "no throw";
  } catch (const RegnMemAllocExcept& e) {
    EXPECT_EQ(e.code(), 67001003);
    EXPECT_EQ(e.requestedSize(), 100);
    EXPECT_EQ(e.params().intAt(0), 100);
  }
  testing::internal::GetCapturedStderr();
}

// One id array shared by assignment.
class SharedIds : public RegnRefCount {
 public:
  explicit SharedIds(int32_t n) : ids_(RegnAllocIds(n, 1)) {}
  // The release has to happen in this destructor: once the base destructor runs, a virtual call no
  // longer reaches this class's freeBuffers.
  ~SharedIds() override { release(); }
  SharedIds& operator=(const SharedIds& other) {
    // share returns false for the object itself and for one already sharing the array, and ids_
    // then stays. When it returns true, an array this object held alone has already been freed
    // through freeBuffers, so overwriting the pointer loses nothing.
    if (share(other)) ids_ = other.ids_;
    return *this;
  }
  void freeBuffers() override { RegnFreeIds(&ids_); }
  int32_t* ids() const { return ids_; }

 private:
  int32_t* ids_;
};

TEST_F(RegionLists, SharedArraysAreFreedOnceByTheLastSharer) {
  // The statistic also counts other blocks of the application, so the test compares differences.
  // The 4-id array goes at the first assignment (+1), and the 3-id array goes when second is
  // deleted (+2), not when first leaves its scope.
  const double before = idBlocksFreed();
  auto* second = new SharedIds(4);
  {
    SharedIds first(3);
    *second = first;  // second's own array goes, first's is shared
    EXPECT_EQ(idBlocksFreed(), before + 1);
    EXPECT_EQ(second->ids(), first.ids());
    *second = first;  // already sharing: nothing changes
    SharedIds& same = first;  // itself, by a second name
    first = same;
    EXPECT_EQ(idBlocksFreed(), before + 1);
  }
  EXPECT_EQ(idBlocksFreed(), before + 1);
  second->ids()[2] = 9;  // still the second's
  delete second;
  EXPECT_EQ(idBlocksFreed(), before + 2);
}

}  // namespace
