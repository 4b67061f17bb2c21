#include "core/array.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/test_support.h"

namespace {

// An element that orders by key and counts its destructions.
class Keyed : public ZuObject {
 public:
  Keyed(int k, int tag, int* destroyed = nullptr) : key(k), id(tag), deaths(destroyed) {}
  ~Keyed() override {
    if (deaths != nullptr) ++*deaths;
  }
  int compare(const ZuObject* other) const override {
    return key - static_cast<const Keyed*>(other)->key;
  }
  int key;
  int id;
  int* deaths;
};

std::vector<uint32_t> distinctCapacities(int32_t increment, int adds) {
  ZuArray array;
  array.growthIncrement = increment;
  Keyed element(0, 0);
  std::vector<uint32_t> seen;
  for (int i = 0; i < adds; ++i) {
    EXPECT_EQ(array.add(&element), 0);
    if (seen.empty() || seen.back() != array.capacity) seen.push_back(array.capacity);
  }
  EXPECT_EQ(array.getCount(), static_cast<uint32_t>(adds));
  return seen;
}

TEST(ZuArray, GrowsByFixedStepOrByDoubling) {
  EXPECT_EQ(distinctCapacities(16, 17), (std::vector<uint32_t>{16, 32}));
  EXPECT_EQ(distinctCapacities(0, 32), (std::vector<uint32_t>{1, 2, 4, 8, 16, 32}));
  EXPECT_EQ(distinctCapacities(5, 11), (std::vector<uint32_t>{5, 10, 15}));
}

TEST(ZuArray, InsertAndRemoveKeepOrderAndClearVacatedSlot) {
  Keyed a(1, 1), b(2, 2), c(3, 3);
  ZuArray array;
  ASSERT_EQ(array.add(&a), 0);
  ASSERT_EQ(array.add(&c), 0);
  ASSERT_EQ(array.addAtIndex(&b, 1), 0);
  EXPECT_EQ(array.addAtIndex(&b, 5), 1);  // beyond the count
  ASSERT_EQ(array.getCount(), 3u);
  EXPECT_EQ(array.at(0), &a);
  EXPECT_EQ(array.at(1), &b);
  EXPECT_EQ(array.at(2), &c);

  array.removeAtIndex(0);
  EXPECT_EQ(array.getCount(), 2u);
  EXPECT_EQ(array.at(0), &b);
  EXPECT_EQ(array.items[2], nullptr);
  EXPECT_EQ(array.doesExist(&a), 0);
  EXPECT_EQ(array.doesExist(&c), 1);
}

// An array filled by index deletes over its whole capacity; an element
// removed earlier must not be destroyed a second time from a stale slot.
TEST(ZuArray, RemovedElementIsNotDestroyedAgain) {
  int deaths = 0;
  auto* first = new Keyed(1, 1, &deaths);
  auto* second = new Keyed(2, 2, &deaths);
  {
    ZuArray array;
    array.flags |= ZuArray::OWNS_ELEMENTS | ZuArray::DELETE_OVER_CAPACITY;
    ASSERT_EQ(array.add(first), 0);
    ASSERT_EQ(array.add(second), 0);
    array.removeAtIndex(0);
    delete first;
  }
  EXPECT_EQ(deaths, 2);
}

TEST(ZuArray, OwnershipDecidesWhetherElementsDie) {
  int deaths = 0;
  Keyed kept(1, 1, &deaths);
  {
    ZuArray borrowing;
    ASSERT_EQ(borrowing.add(&kept), 0);
  }
  EXPECT_EQ(deaths, 0);
  {
    ZuArray owning;
    owning.flags |= ZuArray::OWNS_ELEMENTS;
    ASSERT_EQ(owning.add(new Keyed(1, 1, &deaths)), 0);
    ASSERT_EQ(owning.add(nullptr), 0);
    ASSERT_EQ(owning.add(new Keyed(2, 2, &deaths)), 0);
    owning.deleteAtIndex(0);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(owning.getCount(), 2u);
  }
  EXPECT_EQ(deaths, 2);
}

TEST(ZuArray, ShrinkAndInitialSize) {
  Keyed e(0, 0);
  ZuArray array;
  ASSERT_EQ(array.setInitialSize(8), 0);
  EXPECT_EQ(array.capacity, 8u);
  EXPECT_EQ(array.getCount(), 0u);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(array.add(&e), 0);
  EXPECT_EQ(array.capacity, 8u);

  ASSERT_EQ(array.shrink(3), 0);
  EXPECT_EQ(array.capacity, 3u);
  EXPECT_EQ(array.getCount(), 3u);
  ASSERT_EQ(array.add(&e), 0);  // full again: grows by 16
  EXPECT_EQ(array.capacity, 19u);

  ASSERT_EQ(array.shrink(0), 0);
  EXPECT_EQ(array.items, nullptr);
  EXPECT_EQ(array.capacity, 0u);
}

// Growth past 2^32 slots cannot be satisfied: with keep-contents the array
// stays as it was, without it the array is left empty, never pointing at a
// released block.
TEST(ZuArray, FailedGrowthLeavesSoundState) {
  zutest::ErrorListScope errors;
  ZuObject* borrowed[2] = {};
  Keyed e(0, 0);
  borrowed[0] = &e;

  ZuArray keeping;
  keeping.items = borrowed;
  keeping.capacity = 0x80000000u;
  keeping.count = 1;
  EXPECT_EQ(keeping.increaseSize(0, 1), 1);
  EXPECT_EQ(keeping.items, borrowed);
  EXPECT_EQ(keeping.count, 1u);
  EXPECT_EQ(errors.lastNumber(), 30190);
  keeping.items = nullptr;

  ZuArray dropping;
  dropping.items = borrowed;
  dropping.capacity = 0x80000000u;
  dropping.count = 1;
  EXPECT_EQ(dropping.increaseSize(0, 0), 1);
  EXPECT_EQ(dropping.items, nullptr);
  EXPECT_EQ(dropping.capacity, 0u);
  EXPECT_EQ(dropping.count, 0u);
}

std::vector<int> ids(const ZuArray& array) {
  std::vector<int> out;
  for (uint32_t i = 0; i < array.getCount(); ++i) out.push_back(static_cast<Keyed*>(array.at(i))->id);
  return out;
}

TEST(ZuSortedArray, EqualKeysKeepOrderOfArrival) {
  ZuSortedArray sorted;
  sorted.flags |= ZuArray::OWNS_ELEMENTS;
  const int keys[] = {2, 1, 2, 3, 2, 1};
  for (int i = 0; i < 6; ++i) ASSERT_EQ(sorted.add(new Keyed(keys[i], i)), 0);
  EXPECT_EQ(ids(sorted), (std::vector<int>{1, 5, 0, 2, 4, 3}));

  Keyed two(2, 99);
  uint32_t index = 0;
  ASSERT_EQ(sorted.findIndexOf(&two, &index), 1);
  EXPECT_EQ(sorted.findIndexOfLastKey(&two, 2), 4u);
  EXPECT_EQ(sorted.seqFindIndexOf(&two, &index), 1);
  EXPECT_EQ(index, 2u);
  Keyed nine(9, 99);
  EXPECT_EQ(sorted.seqFindIndexOf(&nine, &index), 0);
}

TEST(ZuSortedArray, ThreeEqualKeysFromTheFront) {
  ZuSortedArray sorted;
  sorted.flags |= ZuArray::OWNS_ELEMENTS;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(sorted.add(new Keyed(7, i)), 0);
  Keyed seven(7, 99);
  EXPECT_EQ(sorted.findIndexOfLastKey(&seven, 0), 2u);
  EXPECT_EQ(ids(sorted), (std::vector<int>{0, 1, 2}));
}

TEST(ZuSortedArray, BinarySearchGivesMatchOrInsertionIndex) {
  Keyed ten(10, 0), twenty(20, 1), thirty(30, 2);
  ZuSortedArray sorted;
  ASSERT_EQ(sorted.add(&thirty), 0);
  ASSERT_EQ(sorted.add(&ten), 0);
  ASSERT_EQ(sorted.add(&twenty), 0);

  struct Case {
    int key;
    int found;
    uint32_t index;
  };
  const Case cases[] = {{25, 0, 2}, {5, 0, 0}, {35, 0, 3}, {20, 1, 1}, {10, 1, 0}, {30, 1, 2}, {15, 0, 1}};
  for (const Case& c : cases) {
    Keyed probe(c.key, 0);
    uint32_t index = 99;
    EXPECT_EQ(sorted.findIndexOf(&probe, &index), c.found) << c.key;
    EXPECT_EQ(index, c.index) << c.key;
  }

  ZuSortedArray empty;
  Keyed probe(1, 0);
  uint32_t index = 99;
  EXPECT_EQ(empty.findIndexOf(&probe, &index), 0);
  EXPECT_EQ(index, 0u);
}

// Only the low 16 bits of a comparison count: 0x10000 means equal.
TEST(ZuSortedArray, ComparisonReadAsSigned16Bits) {
  class Wide : public ZuObject {
   public:
    explicit Wide(int r) : result(r) {}
    int compare(const ZuObject*) const override { return result; }
    int result;
  };
  Wide a(0x10000), b(0x10000);
  ZuSortedArray sorted;
  ASSERT_EQ(sorted.add(&a), 0);
  uint32_t index = 99;
  EXPECT_EQ(sorted.findIndexOf(&b, &index), 1);
  EXPECT_EQ(index, 0u);
}

TEST(ZuSortedArray, AppendModeTakesArrivalOrder) {
  ZuSortedArray sorted;
  sorted.flags |= ZuArray::OWNS_ELEMENTS;
  sorted.mode = ZuSortedArray::APPEND;
  const int keys[] = {3, 1, 2};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(sorted.add(new Keyed(keys[i], i)), 0);
  EXPECT_EQ(ids(sorted), (std::vector<int>{0, 1, 2}));
}

}  // namespace
