/*
 * Tests the ZuArray pointer container with its sorted, typed and bit-array variants, and the
 * alignment helpers. Keyed gives elements an ordering key, a tag that names each object and an
 * optional counter of destructor calls, so tests can see order, the stability of equal keys and
 * which objects an array destroys. The ZuArray tests cover growth steps, insertion and removal
 * with vacated slots cleared, the ownership flags that decide destruction, shrinking and failed
 * growth. The ZuSortedArray tests cover stable insertion, binary and sequential search, duplicate
 * removal and which element's compare each search calls, and the typed arrays are checked by
 * round-tripping values through their slots.
 */
#include "zu/core/array.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "zu/core/align.h"
#include "zu/core/bit_array.h"
#include "zu/core/typed_arrays.h"

#include "support/test_support.h"

namespace {

// An element that orders by key and counts its destructions.
class Keyed : public ZuObject {
 public:
  // destroyed may be null, in which case destruction is not counted.
  Keyed(int k, int tag, int* destroyed = nullptr) : key(k), id(tag), deaths(destroyed) {}
  ~Keyed() override {
    if (deaths != nullptr) ++*deaths;
  }
  // Orders by key difference: negative, zero or positive, with only the key taken into account.
  int compare(const ZuObject* other) const override {
    return key - static_cast<const Keyed*>(other)->key;
  }
  int key;
  // A tag separate from the key, so elements with equal keys can still be told apart.
  int id;
  int* deaths;
};

// Adds the same element adds times and records each capacity change in order; e.g. step 16 with 17
// adds gives 16, then 32 on the 17th add.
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
  // A step of 0 doubles the capacity, starting from 1.
  EXPECT_EQ(distinctCapacities(0, 32), (std::vector<uint32_t>{1, 2, 4, 8, 16, 32}));
  EXPECT_EQ(distinctCapacities(5, 11), (std::vector<uint32_t>{5, 10, 15}));
}

TEST(ZuArray, InsertAndRemoveKeepOrderAndClearVacatedSlot) {
  Keyed a(1, 1), b(2, 2), c(3, 3);
  ZuArray array;
  ASSERT_EQ(array.add(&a), 0);
  ASSERT_EQ(array.add(&c), 0);
  // Inserts b at index 1, between a and c, shifting c up.
  ASSERT_EQ(array.addAtIndex(&b, 1), 0);
  // Index 5 is past the count, so the call returns 1 and nothing is inserted.
  EXPECT_EQ(array.addAtIndex(&b, 5), 1);  // beyond the count
  ASSERT_EQ(array.getCount(), 3u);
  EXPECT_EQ(array.at(0), &a);
  EXPECT_EQ(array.at(1), &b);
  EXPECT_EQ(array.at(2), &c);

  array.removeAtIndex(0);
  EXPECT_EQ(array.getCount(), 2u);
  EXPECT_EQ(array.at(0), &b);
  // The slot left empty by the shift is set to null and no longer holds c.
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
    // DELETE_OVER_CAPACITY makes destruction walk every slot up to the capacity, not only up to
    // the count.
    array.flags |= ZuArray::OWNS_ELEMENTS | ZuArray::DELETE_OVER_CAPACITY;
    ASSERT_EQ(array.add(first), 0);
    ASSERT_EQ(array.add(second), 0);
    // removeAtIndex takes first out without destroying it, so the test deletes it itself.
    array.removeAtIndex(0);
    delete first;
  }
  // 2 is first, deleted by the test, plus second, destroyed by the array; a stale copy of second
  // left in slot 1 would have added one more.
  EXPECT_EQ(deaths, 2);
}

TEST(ZuArray, OwnershipDecidesWhetherElementsDie) {
  int deaths = 0;
  Keyed kept(1, 1, &deaths);
  {
    ZuArray borrowing;
    // Without OWNS_ELEMENTS the array leaves its elements alone when it is destroyed.
    ASSERT_EQ(borrowing.add(&kept), 0);
  }
  EXPECT_EQ(deaths, 0);
  {
    ZuArray owning;
    owning.flags |= ZuArray::OWNS_ELEMENTS;
    ASSERT_EQ(owning.add(new Keyed(1, 1, &deaths)), 0);
    // Null slots are allowed; the final count of 2 deaths shows the null slot added none.
    ASSERT_EQ(owning.add(nullptr), 0);
    ASSERT_EQ(owning.add(new Keyed(2, 2, &deaths)), 0);
    // deleteAtIndex both destroys the element and removes its slot.
    owning.deleteAtIndex(0);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(owning.getCount(), 2u);
  }
  EXPECT_EQ(deaths, 2);
}

TEST(ZuArray, ShrinkAndInitialSize) {
  Keyed e(0, 0);
  ZuArray array;
  // Reserves 8 slots without adding any.
  ASSERT_EQ(array.setInitialSize(8), 0);
  EXPECT_EQ(array.capacity, 8u);
  EXPECT_EQ(array.getCount(), 0u);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(array.add(&e), 0);
  EXPECT_EQ(array.capacity, 8u);

  // Shrinking below the count trims the count to 3 as well; e is not owned, so nothing is
  // destroyed.
  ASSERT_EQ(array.shrink(3), 0);
  EXPECT_EQ(array.capacity, 3u);
  EXPECT_EQ(array.getCount(), 3u);
  // The default step of 16 takes the capacity from 3 to 19.
  ASSERT_EQ(array.add(&e), 0);  // full again: grows by 16
  EXPECT_EQ(array.capacity, 19u);

  // Shrinking to 0 releases the block entirely.
  ASSERT_EQ(array.shrink(0), 0);
  EXPECT_EQ(array.items, nullptr);
  EXPECT_EQ(array.capacity, 0u);
}

// Growth past 2^32 slots cannot be satisfied: with keep-contents the array
// stays as it was, without it the array is left empty, never pointing at a
// released block.
TEST(ZuArray, FailedGrowthLeavesSoundState) {
  // errors.lastNumber() reads the number of the last error reported while the scope lives.
  zutest::ErrorListScope errors;
  ZuObject* borrowed[2] = {};
  Keyed e(0, 0);
  borrowed[0] = &e;

  ZuArray keeping;
  keeping.items = borrowed;
  // A capacity of 2^31 set directly makes the next growth step pass 2^32 slots, with no real
  // allocation made.
  keeping.capacity = 0x80000000u;
  keeping.count = 1;
  EXPECT_EQ(keeping.increaseSize(0, 1), 1);
  EXPECT_EQ(keeping.items, borrowed);
  EXPECT_EQ(keeping.count, 1u);
  EXPECT_EQ(errors.lastNumber(), 30190);
  // borrowed is a stack array and not the array's own block, so it is detached before keeping goes
  // out of scope.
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

// Collects the tags in slot order to show how elements were arranged.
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
  // Keys 1 come first (tags 1, 5), then keys 2 (0, 2, 4), then key 3 (3): equal keys keep their
  // order of arrival.
  EXPECT_EQ(ids(sorted), (std::vector<int>{1, 5, 0, 2, 4, 3}));

  Keyed two(2, 99);
  uint32_t index = 0;
  // The binary search finds some key-2 slot; findIndexOfLastKey then walks forward from index 2 to
  // the last of the run, 4.
  ASSERT_EQ(sorted.findIndexOf(&two, &index), 1);
  EXPECT_EQ(sorted.findIndexOfLastKey(&two, 2), 4u);
  // The sequential search scans from the front, so it finds the first key 2, at index 2.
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
  // From index 0 over three equal keys, the last is at index 2.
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
  // A missing key gives its insertion index: 25 falls between 20 and 30, so 2; 35 lies past the
  // end, so 3, the count.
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
  // An empty array reports not found with insertion index 0.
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
  // APPEND places each element at the end, without sorting.
  sorted.mode = ZuSortedArray::APPEND;
  const int keys[] = {3, 1, 2};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(sorted.add(new Keyed(keys[i], i)), 0);
  EXPECT_EQ(ids(sorted), (std::vector<int>{0, 1, 2}));
}


TEST(ZuSortedArray, DeleteAndRemoveDuplicatesKeepTheFirstOfEachRun) {
  int deaths = 0;
  const int keys[] = {1, 1, 2, 2, 2, 3};
  {
    ZuSortedArray sorted;
    sorted.flags |= ZuArray::OWNS_ELEMENTS;
    for (int i = 0; i < 6; ++i) ASSERT_EQ(sorted.add(new Keyed(keys[i], i, &deaths)), 0);
    // Destroys the later elements of each equal-key run (tags 1, 3 and 4), hence 3 deaths; the
    // other three die with the array, making 6.
    sorted.deleteDuplicates();
    EXPECT_EQ(ids(sorted), (std::vector<int>{0, 2, 5}));
    EXPECT_EQ(deaths, 3);
  }
  EXPECT_EQ(deaths, 6);

  std::vector<Keyed> kept;
  for (int i = 0; i < 6; ++i) kept.emplace_back(keys[i], i, &deaths);
  // Growing the vector moves its elements and destroys the old copies, which count as deaths; the
  // count is reset once kept is filled, and kept does not grow after this, so the pointers added
  // below stay valid.
  deaths = 0;
  ZuSortedArray sorted;
  for (Keyed& k : kept) ASSERT_EQ(sorted.add(&k), 0);
  // removeDuplicates takes the same elements out without destroying any of them.
  sorted.removeDuplicates();
  EXPECT_EQ(ids(sorted), (std::vector<int>{0, 2, 5}));
  EXPECT_EQ(deaths, 0);
  EXPECT_EQ(sorted.items[3], nullptr);  // vacated slots are cleared
}

// The earlier element's compare decides: an order that is not symmetric
// shows which side is asked.
TEST(ZuSortedArray, SearchesCallTheNamedSidesCompare) {
  class Asking : public ZuObject {
   public:
    // Logs its tag each time its compare runs and reports every pair as equal.
    explicit Asking(std::vector<int>* log, int tag) : log_(log), tag_(tag) {}
    int compare(const ZuObject*) const override {
      log_->push_back(tag_);
      return 0;
    }
    std::vector<int>* log_;
    int tag_;
  };
  std::vector<int> log;
  Asking first(&log, 1), second(&log, 2), probe(&log, 9);
  ZuSortedArray sorted;
  // APPEND keeps both elements in arrival order without running compare on insertion.
  sorted.mode = ZuSortedArray::APPEND;
  ASSERT_EQ(sorted.add(&first), 0);
  ASSERT_EQ(sorted.add(&second), 0);
  uint32_t index = 99;
  // The sequential search calls the element's compare, and the first element already matches.
  ASSERT_EQ(sorted.seqFindIndexOf(&probe, &index), 1);
  EXPECT_EQ(log, (std::vector<int>{1}));  // the element's compare
  log.clear();
  ASSERT_EQ(sorted.findIndexOf(&probe, &index), 1);
  EXPECT_EQ(log.front(), 9);  // the object's compare
  log.clear();
  // From index 0, with everything equal, the run ends at index 1 after a single call on the probe.
  EXPECT_EQ(sorted.findIndexOfLastKey(&probe, 0), 1u);
  EXPECT_EQ(log, (std::vector<int>{9}));
  log.clear();
  // first is asked about second, finds it equal, and second is dropped.
  sorted.removeDuplicates();
  EXPECT_EQ(log, (std::vector<int>{1}));  // the earlier element's compare
  EXPECT_EQ(sorted.getCount(), 1u);
}

// Shrinking to more than the count makes the slots up to n live: they must
// not bring back an element removed earlier by a direct slot write.
TEST(ZuArray, ShrinkAboveCountNeverRevivesStaleSlots) {
  Keyed a(1, 1), b(2, 2);
  ZuArray array;
  ASSERT_EQ(array.setInitialSize(4), 0);
  array.items[0] = &a;
  array.items[1] = &b;  // written by the owner, count still 1
  // The count is set directly to 1 while slot 1 still holds b.
  array.count = 1;
  // Shrinking to more than the count raises the count to 3; slots 1 and 2 come back null, not b.
  ASSERT_EQ(array.shrink(3), 0);
  EXPECT_EQ(array.getCount(), 3u);
  EXPECT_EQ(array.at(0), &a);
  EXPECT_EQ(array.at(1), nullptr);
  EXPECT_EQ(array.at(2), nullptr);
  // Above the capacity the new slots are null as well.
  ASSERT_EQ(array.shrink(6), 0);
  EXPECT_EQ(array.capacity, 6u);
  EXPECT_EQ(array.at(5), nullptr);
  // An array filled by index owns every slot up to its capacity.
  ZuArray byIndex;
  // With DELETE_OVER_CAPACITY every slot up to the capacity is already live, so shrinking keeps b
  // in slot 2.
  byIndex.flags |= ZuArray::DELETE_OVER_CAPACITY;
  ASSERT_EQ(byIndex.setInitialSize(4), 0);
  byIndex.items[2] = &b;
  ASSERT_EQ(byIndex.shrink(3), 0);
  EXPECT_EQ(byIndex.at(2), &b);
}

template <class Array, class Value>
void expectRoundTrip(const std::vector<Value>& values) {
  Array array;
  array.flags |= ZuArray::OWNS_ELEMENTS;  // values are never released
  for (Value v : values) ASSERT_EQ(array.add(v), 0);
  ASSERT_EQ(array.getCount(), values.size());
  for (uint32_t i = 0; i < values.size(); ++i) EXPECT_EQ(array.valueAt(i), values[i]);
  EXPECT_EQ(array.doesExist(values.back()), 1);
  // Deleting slot 0 shifts the rest down, so the second value moves to slot 0.
  array.deleteAtIndex(0);
  EXPECT_EQ(array.valueAt(0), values[1]);
  array.deleteContents();
  EXPECT_EQ(array.getCount(), 0u);
}

TEST(TypedArrays, ValuesRoundTripThroughTheSlots) {
  expectRoundTrip<ZuArrayS32>(std::vector<int32_t>{-1, INT32_MIN, INT32_MAX, 0});
  expectRoundTrip<ZuArrayZUSSIZE_T>(std::vector<ZUSSIZE_T>{-7, 7});
  expectRoundTrip<ZuArrayU32>(std::vector<uint32_t>{0xFFFFFFFFu, 1, 0x80000000u});
  expectRoundTrip<ZuArrayZUSIZE_T>(std::vector<ZUSIZE_T>{5, 0, 9});
  ZuArrayU32 array;
  ASSERT_EQ(array.add(3u), 0);
  // Overwrites the slot in place; the old value 3 is no longer found.
  array.setValueAt(0, 0xDEADBEEFu);
  EXPECT_EQ(array.valueAt(0), 0xDEADBEEFu);
  EXPECT_EQ(array.doesExist(3u), 0);
}

TEST(TypedArrays, BlocksAreFreedOnlyWhenOwned) {
  {
    ZuArrayPVoid owning;
    owning.flags |= ZuArray::OWNS_ELEMENTS;
    // Owned blocks are freed by the array; the null slot beside them is allowed.
    ASSERT_EQ(owning.add(std::malloc(16)), 0);
    ASSERT_EQ(owning.add(nullptr), 0);
    ASSERT_EQ(owning.add(std::malloc(32)), 0);
    owning.deleteAtIndex(0);  // freed here; the sanitizer sees any leak or double free
    EXPECT_EQ(owning.getCount(), 2u);
  }
  void* block = std::malloc(8);
  {
    ZuArrayPVoid borrowing;
    ASSERT_EQ(borrowing.add(block), 0);
    EXPECT_EQ(borrowing.blockAt(0), block);
    EXPECT_EQ(borrowing.doesExist(block), 1);
  }
  // The borrowing array left the block alone, so the test frees it.
  std::free(block);
}

TEST(ZuSortedArrayZUSIZE_T, NumericOrderAndInsertionIndex) {
  ZuSortedArrayZUSIZE_T sorted;
  // Values sort as unsigned numbers: both 20s stay, and 0xFFFFFFFF goes to the end.
  for (ZUSIZE_T v : {30u, 10u, 20u, 20u, 0xFFFFFFFFu}) ASSERT_EQ(sorted.add(v), 0);
  std::vector<ZUSIZE_T> got;
  for (uint32_t i = 0; i < sorted.getCount(); ++i) got.push_back(sorted.valueAt(i));
  EXPECT_EQ(got, (std::vector<ZUSIZE_T>{10, 20, 20, 30, 0xFFFFFFFFu}));
  struct Case {
    ZUSIZE_T value;
    int found;
    uint32_t index;
  } cases[] = {{25, 0, 3}, {5, 0, 0}, {35, 0, 4}, {30, 1, 3}};
  for (const Case& c : cases) {
    uint32_t index = 99;
    EXPECT_EQ(sorted.findIndexOf(c.value, &index), c.found) << c.value;
    EXPECT_EQ(index, c.index) << c.value;
  }
  // From index 1 the run of 20s ends at index 2.
  EXPECT_EQ(sorted.findIndexOfLastKey(20, 1), 2u);
}

TEST(ZuBitArray, BitsInBytesFromTheLeastSignificant) {
  ZuBitArray bits;
  // Ten bits take two bytes; bit 9 is bit 1 of the second byte, hence 0x02.
  ASSERT_EQ(bits.resize(10), 0);
  bits.set(0);
  bits.set(9);
  bits.set(10);  // beyond the count: ignored
  EXPECT_EQ(bits.bits[0], 0x01);
  EXPECT_EQ(bits.bits[1], 0x02);
  EXPECT_EQ(bits.test(9), 1);
  EXPECT_EQ(bits.test(10), 0);
  bits.clear(0);
  EXPECT_EQ(bits.test(0), 0);
  // Shrinking keeps the common bits; growing back brings no old bit back.
  bits.set(3);
  // Shrinking to 2 bits drops bits 3 and 9, and growing to 24 brings them back cleared.
  ASSERT_EQ(bits.resize(2), 0);
  ASSERT_EQ(bits.resize(24), 0);
  EXPECT_EQ(bits.test(3), 0);
  EXPECT_EQ(bits.test(9), 0);
  bits.set(23);
  // Bit 23 is the top bit of the third byte.
  EXPECT_EQ(bits.bits[2], 0x80);
}

TEST(Alignment, RoundUpAndVerify) {
  struct Case {
    uint32_t value;
    uint16_t boundary;
    uint32_t expected;
  } cases[] = {{13, 8, 16}, {16, 8, 16}, {0, 8, 0}, {1, 4096, 4096}, {17, 2, 18}};
  for (const Case& c : cases) {
    uint32_t value = c.value;
    EXPECT_EQ(alignOnByteBoundary(value, c.boundary), c.expected);
    // The value is rounded in place as well as returned.
    EXPECT_EQ(value, c.expected);
    uint16_t shortValue = static_cast<uint16_t>(c.value);
    EXPECT_EQ(alignOnByteBoundary(shortValue, c.boundary), c.expected);
  }
  uint16_t wraps = 65535;
  // 65535 rounded up to a multiple of 8 is 65536, which wraps to 0 in 16 bits.
  EXPECT_EQ(alignOnByteBoundary(wraps, 8), 0);  // computed in 16 bits
  alignas(16) unsigned char area[32];
  unsigned char* p = area + 3;
  // area is 16-aligned, so area + 3 rounds up to area + 8, and the pointer is moved in place too.
  EXPECT_EQ(alignOnByteBoundary(p, 8), area + 8);
  EXPECT_EQ(p, area + 8);
  // The checks accept 2, 4, 64 and 4096 and refuse 0, 1, 8192 and the non-powers of two 3, 6 and
  // 12.
  for (uint32_t b : {0u, 1u, 3u, 6u, 8192u, 12u}) EXPECT_EQ(verifyByteBoundary(b), 0) << b;
  for (uint32_t b : {2u, 4u, 64u, 4096u}) EXPECT_EQ(verifyByteBoundary(b), 1) << b;
}

}  // namespace
