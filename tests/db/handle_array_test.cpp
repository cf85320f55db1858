// Local arrays of laminate-layer and mixture-component handles grown and released.
#include <vector>

#include "db/util/aggregate_access.h"
#include "material_fixture.h"
#include "support/picket_mode.h"
#include "utilities/memory/raw_heap.h"

namespace {

// Keeps one composite material as owner and two handle arrays that hang off it. The owner row has
// to exist before fill(), because the layer and component rows are inserted under it.
class HandleArrayTest : public MaterialDbTest {
 protected:
  void SetUp() override {
    MaterialDbTest::SetUp();
    const int32_t id = material("laminate", kMaterialCategoryComposite, 1);
    ASSERT_EQ(Material::lookup(owner_, id, Db::m_current), KdbResult::Success);
  }
  void TearDown() override {
    // Capacity 0 gives up the blocks and the handles in them before the base fixture is torn down.
    // A test that has already emptied its arrays can still pass through here, since releasing an
    // empty array returns 0.
    LaminateLayerHandleArray(&layers_, 0);
    MixComponentHandleArray(&mix_, 0);
    MaterialDbTest::TearDown();
  }
  // n rows of the table in slots 0 to n-1, slot i with extra word 10 (i + 1).
  void fill(int32_t n) {
    // An ASSERT that fails in here leaves this helper but not the test that called it, which then
    // carries on with partly filled arrays.
    ASSERT_EQ(LaminateLayerHandleArray(&layers_, n), 0);
    ASSERT_EQ(MixComponentHandleArray(&mix_, n), 0);
    // Keys count from 1 and slots from 0: slot 1 holds layer 2 with ply id 101 and extra word 20.
    for (int32_t i = 0; i < n; ++i) {
      ASSERT_EQ(LaminateLayer1::insert(layers_.slots[i].handle, owner_, i + 1, 100 + i, Db::m_current),
                KdbResult::Success);
      ASSERT_EQ(MixComponent::insert(mix_.slots[i].handle, owner_, i + 1, Db::m_current), KdbResult::Success);
      layers_.slots[i].extra = mix_.slots[i].extra = 10 * (i + 1);
    }
    // The array calls set the capacity but leave the count of a new array at 0, so the caller has
    // to state how many slots are in use. A later resize goes by this count.
    layers_.count = mix_.count = n;
  }
  // The key number and extra word of each slot in use.
  static std::vector<std::pair<int32_t, int32_t>> inUse(const DbHandleArray<LaminateLayer1>& a) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t i = 0; i < a.count; ++i) out.emplace_back(a.slots[i].handle.layerIndex(), a.slots[i].extra);
    return out;
  }
  static std::vector<std::pair<int32_t, int32_t>> inUse(const DbHandleArray<MixComponent>& a) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t i = 0; i < a.count; ++i) out.emplace_back(a.slots[i].handle.componentSeq(), a.slots[i].extra);
    return out;
  }
  // Checks the slots from the given index up to the capacity, not the count, so it reaches slots
  // that hold no row yet.
  template <class T>
  static void expectEmptySlots(const DbHandleArray<T>& a, int32_t from) {
    for (int32_t i = from; i < a.capacity; ++i) {
      EXPECT_TRUE(a.slots[i].handle.isNull()) << i;
      // A null handle must still know its table. Memory that was merely filled with zeros would
      // pass the other two checks but not this one.
      EXPECT_EQ(static_cast<const ObjectHandle&>(a.slots[i].handle).entity(), T::entity) << i;
      EXPECT_EQ(a.slots[i].extra, 0) << i;
    }
  }
  KdbRef<Material> owner_;
  DbHandleArray<LaminateLayer1> layers_;
  DbHandleArray<MixComponent> mix_;
};

using Slots = std::vector<std::pair<int32_t, int32_t>>;

TEST_F(HandleArrayTest, GrowingKeepsTheHandlesAndExtraWordsInUse) {
  fill(2);
  // Copied before the growth, as the old block may be gone afterwards; its page reference is
  // compared with that of slot 0 in the new block.
  const KdbRef<LaminateLayer1> first = layers_.slots[0].handle;
  ASSERT_EQ(LaminateLayerHandleArray(&layers_, 5), 0);
  ASSERT_EQ(MixComponentHandleArray(&mix_, 5), 0);
  EXPECT_EQ(layers_.capacity, 5);
  EXPECT_EQ(mix_.capacity, 5);
  EXPECT_EQ(inUse(layers_), (Slots{{1, 10}, {2, 20}}));
  EXPECT_EQ(inUse(mix_), (Slots{{1, 10}, {2, 20}}));
  EXPECT_EQ(layers_.slots[0].handle.getPageReference(), first.getPageReference());
  // Slot 1 was written with ply id 100 + 1.
  EXPECT_EQ(layers_.slots[1].handle.gPlyId(), 101);
  expectEmptySlots(layers_, 2);
  expectEmptySlots(mix_, 2);
  // The taken-over handles still write their rows.
  EXPECT_EQ(mix_.slots[1].handle.set_volFraction(0.5f), KdbResult::Success);
  // Looked up afresh by key 2, so the fraction comes from the row and not from the handle that set
  // it.
  KdbRef<MixComponent> again;
  ASSERT_EQ(MixComponent::lookup(again, owner_, 2, Db::m_current), KdbResult::Success);
  EXPECT_FLOAT_EQ(again.volFraction(), 0.5f);
}

TEST_F(HandleArrayTest, NewArrayHoldsEmptyHandlesOfItsTable) {
  ASSERT_EQ(LaminateLayerHandleArray(&layers_, 3), 0);
  ASSERT_EQ(MixComponentHandleArray(&mix_, 1), 0);
  // Room for three slots does not make them used: the count stays 0, and the checks from slot 0
  // cover the whole capacity.
  EXPECT_EQ(layers_.count, 0);
  expectEmptySlots(layers_, 0);
  expectEmptySlots(mix_, 0);
}

TEST_F(HandleArrayTest, CapacityBelowTheCountKeepsTheFirstSlots) {
  fill(3);
  ASSERT_EQ(LaminateLayerHandleArray(&layers_, 2), 0);
  EXPECT_EQ(layers_.capacity, 2);
  // inUse() runs up to the count, so two pairs here also show that the count was cut from 3 to 2.
  EXPECT_EQ(inUse(layers_), (Slots{{1, 10}, {2, 20}}));
}

TEST_F(HandleArrayTest, CapacityZeroOnlyReleasesTheBlock) {
  fill(2);
  // The second pass releases arrays that are already empty, which must succeed and change nothing.
  for (int32_t pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(LaminateLayerHandleArray(&layers_, 0), 0);
    EXPECT_EQ(MixComponentHandleArray(&mix_, 0), 0);
    EXPECT_EQ(layers_.slots, nullptr);
    EXPECT_EQ(mix_.slots, nullptr);
    EXPECT_EQ(layers_.count + layers_.capacity + mix_.count + mix_.capacity, 0);
  }
  // The rows themselves stay.
  EXPECT_EQ(rows(LaminateLayer1::entity), 2);
  EXPECT_EQ(rows(MixComponent::entity), 2);
}

TEST_F(HandleArrayTest, FailedAllocationLeavesAnEmptyArrayWithANullBlock) {
  memdebugsettings().outOfMemoryText = false;
  startPicketMode();
  ASSERT_EQ(LaminateLayerHandleArray(&layers_, 2), 0);
  // Marks one slot as used so that the failing call has a count to clear; with 0 the check of the
  // count below would prove nothing.
  layers_.count = 1;
  // Set after the first block exists, so the failure strikes the growth from 2 to 4 slots. It is
  // set back to 0 right after that call, before anything else allocates.
  rawheapfailafter(1);
  EXPECT_EQ(LaminateLayerHandleArray(&layers_, 4), 13000211);
  rawheapfailafter(0);
  EXPECT_EQ(layers_.slots, nullptr);
  EXPECT_EQ(layers_.count, 0);
  EXPECT_EQ(layers_.capacity, 0);
  memresetfortests();
}

}  // namespace
