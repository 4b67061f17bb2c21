/*
 * Checks ZuSort against std::sort on records whose first two 4-byte fields are keys and whose
 * third is the input position, so each record can be traced. Records are sorted in memory up to
 * blockLimit blocks; past that, sorted runs go to a merge file and are merged on reading, and both
 * paths are covered. The tests also cover caller arrays sorted in place, object, callback and text
 * keys, key search with leading-key counts, range re-sorting, and the layouts and call orders that
 * are refused. Refusals return 1 with an error number read through ErrorListScope.
 */
#include "zu/stream/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "zu/core/array.h"
#include "zu/core/error_numbers.h"

#include "support/test_support.h"

namespace {

// Records: a big-endian 32-bit key A at 0 (ascending), a 32-bit key B at 4
// (descending), then the input position at 8, so every record stays
// distinguishable whatever the keys.
struct Keys {
  uint32_t a;
  uint32_t b;
  bool operator==(const Keys&) const = default;
};

// The most significant byte comes first, so comparing the four bytes in order gives the same order
// as comparing the numbers, which keyLess relies on.
void putBig(unsigned char* at, uint32_t v) {
  at[0] = static_cast<unsigned char>(v >> 24);
  at[1] = static_cast<unsigned char>(v >> 16);
  at[2] = static_cast<unsigned char>(v >> 8);
  at[3] = static_cast<unsigned char>(v);
}
uint32_t getBig(const unsigned char* at) {
  return (uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) | (uint32_t{at[2]} << 8) | at[3];
}

// This is the order the two keys ask for: A ascending, then B descending on ties.
bool keyLess(const Keys& x, const Keys& y) { return x.a != y.a ? x.a < y.a : x.b > y.b; }

// The shapes give random keys, all keys tied, rising then falling, already sorted, reversed, and
// only a few distinct values.
enum class Shape { Random, AllEqual, OrganPipe, Sorted, Reversed, FewValues };

std::vector<Keys> makeKeys(Shape shape, uint32_t n, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<Keys> keys(n);
  for (uint32_t i = 0; i < n; ++i) {
    switch (shape) {
      case Shape::Random: keys[i] = {static_cast<uint32_t>(random()), static_cast<uint32_t>(random())}; break;
      case Shape::AllEqual: keys[i] = {7, 7}; break;
      // A rises to n/2 and then falls: for n = 6 it is 0, 1, 2, 3, 2, 1.
      case Shape::OrganPipe: keys[i] = {i < n / 2 ? i : n - i, 0}; break;
      case Shape::Sorted: keys[i] = {i, 0}; break;
      case Shape::Reversed: keys[i] = {n - i, 0}; break;
      // There are only 16 distinct key pairs, so most records tie on both keys and only the id
      // tells them apart.
      case Shape::FewValues: keys[i] = {static_cast<uint32_t>(random() % 4), static_cast<uint32_t>(random() % 4)}; break;
    }
  }
  return keys;
}

void fill(unsigned char* record, uint16_t length, const Keys& k, uint32_t id) {
  // The bytes past the id are zeroed, so every byte of each record is set.
  memset(record, 0, length);
  putBig(record, k.a);
  putBig(record + 4, k.b);
  putBig(record + 8, id);
}

void addKeys(ZuSort& sort) {
  // Flags 0 sort bytes 0-3 ascending; ZU_SORT_DESCENDING sorts bytes 4-7 in reverse.
  ASSERT_EQ(0, sort.addKey(0, 0, 4));
  ASSERT_EQ(0, sort.addKey(ZU_SORT_DESCENDING, 4, 4));
}

// Reads everything back, from the first record when fromStart: the keys in
// order, and each input position exactly once.
void expectSorted(ZuSort& sort, std::vector<Keys> input, bool fromStart = false) {
  std::vector<Keys> got;
  std::vector<bool> seen(input.size(), false);
  void* record = nullptr;
  // first is true only on the first pass, so with fromStart the read restarts through
  // getFirstRecord, and otherwise getSorted goes on from where reading stood.
  for (bool first = fromStart;; first = false) {
    ASSERT_EQ(0, first ? sort.getFirstRecord(&record) : sort.getSorted(&record));
    // A null record marks the end of the sorted output.
    if (record == nullptr) break;
    auto* bytes = static_cast<unsigned char*>(record);
    uint32_t id = getBig(bytes + 8);
    ASSERT_LT(id, input.size());
    // The id at bytes 8-11 catches a record handed out twice, and the final size check catches one
    // that is lost.
    ASSERT_FALSE(seen[id]) << "record " << id << " handed out twice";
    seen[id] = true;
    Keys k{getBig(bytes), getBig(bytes + 4)};
    // The keys must still match the input at that id, so a record mixed from two slots fails.
    ASSERT_EQ(input[id], k) << "record " << id << " damaged";
    got.push_back(k);
  }
  std::sort(input.begin(), input.end(), keyLess);
  ASSERT_EQ(input.size(), got.size());
  // Only the keys are compared, so records with equal keys may come out in any order.
  EXPECT_TRUE(input == got);
}

struct MemoryCase {
  Shape shape;
  uint32_t count;
};

TEST(ZuSortTest, InMemoryOrderMatchesStdSortOnEveryShape) {
  // The counts are tiny, near 152, and 30000 of each shape; all stay in memory with 16-byte
  // records, as the MERGING check confirms.
  const MemoryCase cases[] = {
      {Shape::Random, 0},        {Shape::Random, 1},       {Shape::Random, 2},
      {Shape::Random, 3},        {Shape::Random, 4},       {Shape::Random, 5},
      {Shape::Random, 151},      {Shape::Random, 152},     {Shape::Random, 153},
      {Shape::Random, 30000},    {Shape::AllEqual, 30000}, {Shape::OrganPipe, 30000},
      {Shape::Sorted, 30000},    {Shape::Reversed, 30000}, {Shape::FewValues, 30000},
      {Shape::FewValues, 150},   {Shape::OrganPipe, 151},
  };
  for (uint32_t c = 0; c < std::size(cases); ++c) {
    SCOPED_TRACE("case " + std::to_string(c));
    auto input = makeKeys(cases[c].shape, cases[c].count, c);
    // Each size within the small-range code paths is sorted from every seed.
    for (uint32_t seed = 0; seed < (cases[c].count <= 5 ? 30u : 1u); ++seed) {
      // Later seeds switch to FewValues, so the small inputs also get many ties.
      if (seed > 0) input = makeKeys(Shape::FewValues, cases[c].count, seed);
      // The argument is the record length in bytes; nextSlot hands out room for one record, filled
      // in place.
      ZuSort sort(16);
      addKeys(sort);
      for (uint32_t i = 0; i < input.size(); ++i) {
        void* slot = nullptr;
        ASSERT_EQ(0, sort.nextSlot(&slot));
        fill(static_cast<unsigned char*>(slot), 16, input[i], i);
      }
      // None of these counts reaches the merge path.
      EXPECT_EQ(0, sort.flags & ZuSort::MERGING);
      expectSorted(sort, input);
    }
  }
}

TEST(ZuSortTest, CallerArraySortedInPlace) {
  auto input = makeKeys(Shape::Random, 1000, 3);
  std::vector<unsigned char> records(1000 * 12);
  for (uint32_t i = 0; i < 1000; ++i) fill(&records[i * 12], 12, input[i], i);
  ZuSort sort(12);
  addKeys(sort);
  // setBuf makes the caller's 1000 records of 12 bytes the data, and sortBuf then reorders that
  // memory itself.
  ASSERT_EQ(0, sort.setBuf(1000, records.data()));
  ASSERT_EQ(0, sort.sortBuf());
  std::sort(input.begin(), input.end(), keyLess);
  for (uint32_t i = 0; i < 1000; ++i)
    ASSERT_EQ(input[i], (Keys{getBig(&records[i * 12]), getBig(&records[i * 12 + 4])}));
}

// An object key compares the objects the records point to.
class Boxed : public ZuObject {
 public:
  explicit Boxed(int v) : value(v) {}
  int compare(const ZuObject* other) const override { return value - static_cast<const Boxed*>(other)->value; }
  int value;
};

TEST(ZuSortTest, ObjectKeysOrderThePointedObjects) {
  std::vector<Boxed> boxes;
  for (int v : {5, -3, 9, 0, 5, 2}) boxes.emplace_back(v);
  std::vector<ZuObject*> items;
  for (auto& box : boxes) items.push_back(&box);
  ZuSort sort(sizeof(ZuObject*));
  // With ZU_SORT_OBJECT at offset 0 and length 0, each record is a ZuObject pointer, and compare
  // is called on the objects pointed to.
  ASSERT_EQ(0, sort.addKey(ZU_SORT_OBJECT, 0, 0));
  ASSERT_EQ(0, sort.setBuf(static_cast<uint32_t>(items.size()), items.data()));
  ASSERT_EQ(0, sort.sortBuf());
  std::vector<int> values;
  for (auto* item : items) values.push_back(static_cast<Boxed*>(item)->value);
  // Both 5s are kept.
  EXPECT_EQ((std::vector<int>{-3, 0, 2, 5, 5, 9}), values);
}

TEST(ZuSortTest, SortedArrayAppendedOutOfOrderIsResortedInPlace) {
  std::mt19937 random(1);
  std::vector<int> values;
  ZuSortedArray array;
  // APPEND mode takes the elements in the order they are added, so realResort has to put them in
  // order.
  array.mode = ZuSortedArray::APPEND;
  for (int i = 0; i < 500; ++i) {
    values.push_back(static_cast<int>(random() % 200) - 100);
    ASSERT_EQ(0, array.add(new Boxed(values.back())));
  }
  // From here the array is flagged as owning the Boxed elements made with new above.
  array.flags |= ZuArray::OWNS_ELEMENTS;
  ASSERT_EQ(0, array.realResort());
  std::sort(values.begin(), values.end());
  ASSERT_EQ(values.size(), array.getCount());
  for (uint32_t i = 0; i < array.getCount(); ++i)
    ASSERT_EQ(values[i], static_cast<Boxed*>(array.at(i))->value) << i;
}

// a and b point at each record's key byte, byte 3 here, as the expected order shows; data is the
// userData counter, raised on each call.
int16_t byLastByte(void* data, const void* a, const void* b) {
  ++*static_cast<int*>(data);
  return static_cast<int16_t>(static_cast<const unsigned char*>(a)[0] - static_cast<const unsigned char*>(b)[0]);
}

TEST(ZuSortTest, CallbackAndTextKeys) {
  // Callback on byte 3; ties broken by text of bytes 0-2, descending.
  const char* rows[] = {"abc1", "abd1", "zzz0", "aaa1", "abc0"};
  std::vector<unsigned char> records;
  for (const char* row : rows) records.insert(records.end(), row, row + 4);
  int calls = 0;
  ZuSort sort(4);
  ASSERT_EQ(0, sort.addKey(ZU_SORT_CALLBACK, 3, 1));
  sort.keys[0].compare = byLastByte;
  sort.keys[0].userData = &calls;
  ASSERT_EQ(0, sort.addKey(ZU_SORT_TEXT | ZU_SORT_DESCENDING, 0, 3));
  ASSERT_EQ(0, sort.setBuf(5, records.data()));
  ASSERT_EQ(0, sort.sortBuf());
  // Last byte 0 comes before 1; within each group bytes 0-2 run descending: zzz before abc, then
  // abd, abc, aaa.
  EXPECT_EQ("zzz0abc0abd1abc1aaa1", std::string(records.begin(), records.end()));
  EXPECT_GT(calls, 0);
}

TEST(ZuSortTest, KeySearchAndLeadingKeyCounts) {
  // Keys A then B (descending); A in {1,3}, B in {1,2}.
  const Keys input[] = {{3, 1}, {1, 2}, {3, 2}, {1, 1}, {3, 2}, {1, 2}};
  ZuSort sort(16);
  addKeys(sort);
  std::vector<unsigned char> record(16);
  for (uint32_t i = 0; i < std::size(input); ++i) {
    fill(record.data(), 16, input[i], i);
    // addRecord copies the record into the sorter, so one buffer serves for every row.
    ASSERT_EQ(0, sort.addRecord(record.data()));
  }
  // Sorted: (1,2) (1,2) (1,1) (3,2) (3,2) (3,1).
  const uint32_t leading[] = {0, 2, 1, 0, 2, 1};
  void* got = nullptr;
  for (uint32_t expected : leading) {
    uint32_t count = 99;
    ASSERT_EQ(0, sort.getSortedWithCompare(&got, &count));
    ASSERT_NE(nullptr, got);
    EXPECT_EQ(expected, count);
  }
  uint32_t count = 99;
  // After the sixth record, the next call gives null.
  ASSERT_EQ(0, sort.getSortedWithCompare(&got, &count));
  EXPECT_EQ(nullptr, got);

  fill(record.data(), 16, {3, 2}, 0);
  // The first record equal to (3,2) on all keys is found, and readPosition is left just past it.
  ASSERT_EQ(0, sort.getFirstRecordWithKey(record.data(), &got));
  ASSERT_NE(nullptr, got);
  EXPECT_EQ(4u, sort.readPosition);  // after the first (3,2), at index 3
  ASSERT_EQ(0, sort.getNextRecord(&got));
  EXPECT_EQ(3u, getBig(static_cast<unsigned char*>(got)));
  EXPECT_EQ(2u, getBig(static_cast<unsigned char*>(got) + 4));
  ASSERT_EQ(0, sort.getNextRecord(&got));
  EXPECT_EQ(1u, getBig(static_cast<unsigned char*>(got) + 4));

  fill(record.data(), 16, {2, 5}, 0);  // falls between (1,1) and (3,2)
  ASSERT_EQ(0, sort.getFirstRecordWithKey(record.data(), &got));
  EXPECT_EQ(nullptr, got);
  // With no match the result is null, and readPosition is 3, where (3,2) comes.
  EXPECT_EQ(3u, sort.readPosition);
}

TEST(ZuSortTest, ResortRangeSortsOnlyTheRangeOnFurtherKeys) {
  // Sorted on A only; then the A == 2 stretch is re-sorted on B too.
  const Keys input[] = {{2, 1}, {1, 9}, {4, 0}, {2, 3}, {3, 0}, {2, 2}, {1, 8}};
  ZuSort sort(16);
  ASSERT_EQ(0, sort.addKey(0, 0, 4));
  std::vector<unsigned char> record(16);
  for (uint32_t i = 0; i < std::size(input); ++i) {
    fill(record.data(), 16, input[i], i);
    ASSERT_EQ(0, sort.addRecord(record.data()));
  }
  // B is added as a second key after all the records are in, for resortRange to use.
  ASSERT_EQ(0, sort.addKey(ZU_SORT_DESCENDING, 4, 4));
  void* got = nullptr;
  std::vector<uint32_t> before;
  bool started = false;
  for (;;) {
    ASSERT_EQ(0, sort.getSorted(&got));
    if (got == nullptr) break;
    uint32_t a = getBig(static_cast<unsigned char*>(got));
    before.push_back(getBig(static_cast<unsigned char*>(got) + 4));
    // startResortRange is called when the first A == 2 record is read, and endResortRange when the
    // A == 3 record is read.
    if (a == 2 && !started) {
      started = true;
      sort.startResortRange();
    }
    if (a == 3) sort.endResortRange();
  }
  // The range runs from index 2, the first A == 2, to index 4, the last record before the A == 3
  // one read when it was closed; both ends are included.
  EXPECT_EQ(2u, sort.rangeStart);
  EXPECT_EQ(4u, sort.rangeEnd);
  // With arguments 1 and 0 the range is sorted on B as well; startKey reads 0 afterwards.
  ASSERT_EQ(0, sort.resortRange(1, 0));
  EXPECT_EQ(0u, sort.startKey);
  std::vector<uint32_t> after;
  ASSERT_EQ(0, sort.getFirstRecordInRange(&got));
  while (got != nullptr) {
    after.push_back(getBig(static_cast<unsigned char*>(got) + 4));
    ASSERT_EQ(0, sort.getNextRecordInRange(&got));
  }
  // B runs descending within A == 2: the inputs (2,1), (2,3), (2,2) give 3, 2, 1.
  EXPECT_EQ((std::vector<uint32_t>{3, 2, 1}), after);
  // Outside the range nothing moved.
  ASSERT_EQ(0, sort.getFirstRecord(&got));
  // The first record lies outside the range and has the same B as before the re-sort.
  EXPECT_EQ(before[0], getBig(static_cast<unsigned char*>(got) + 4));
}

TEST(ZuSortTest, LayoutsThatCannotWorkAreRefused) {
  zutest::ErrorListScope errors;
  {
    // A length of 0 leaves no way to lay out records, so nextSlot refuses and nulls slot, and
    // getSorted refuses too.
    ZuSort sort(0);
    void* slot = &sort;
    EXPECT_EQ(1, sort.nextSlot(&slot));
    EXPECT_EQ(nullptr, slot);
    EXPECT_EQ(ZU_ERR_SORT_LAYOUT, errors.lastNumber());
    void* got = &sort;
    EXPECT_EQ(1, sort.getSorted(&got));
  }
  {
    ZuSort sort(8);
    // A key at bytes 6-9 runs past an 8-byte record and is not added; bytes 4-7 fit exactly.
    EXPECT_EQ(1, sort.addKey(0, 6, 4));
    EXPECT_EQ(ZU_ERR_SORT_LAYOUT, errors.lastNumber());
    EXPECT_EQ(0u, sort.keyCount);
    EXPECT_EQ(0, sort.addKey(0, 4, 4));
  }
  {
    ZuSort sort(0);  // a key set before the length is checked at first use
    EXPECT_EQ(0, sort.addKey(0, 6, 4));
    // setRecordLength accepts 8 here; the key that does not fit is caught only when nextSlot lays
    // out blocks.
    sort.setRecordLength(8);
    void* slot = nullptr;
    EXPECT_EQ(1, sort.nextSlot(&slot));
    EXPECT_EQ(ZU_ERR_SORT_LAYOUT, errors.lastNumber());
  }
  {
    ZuSort sort(8);  // an empty caller array leaves no records per block
    int none = 0;
    ASSERT_EQ(0, sort.setBuf(0, &none));
    ASSERT_EQ(0, sort.sortBuf());
    void* slot = nullptr;
    EXPECT_EQ(1, sort.nextSlot(&slot));
    EXPECT_EQ(ZU_ERR_SORT_LAYOUT, errors.lastNumber());
  }
  {
    ZuSort sort(8);  // the blocks are laid out by the length of the records in them
    ASSERT_EQ(0, sort.addKey(0, 0, 4));
    const unsigned char record[8] = {0, 0, 0, 7, 1, 2, 3, 4};
    ASSERT_EQ(0, sort.addRecord(record));
    // Once a record is stored, a change of length is refused, and the 8 stored bytes read back
    // unchanged.
    EXPECT_EQ(1, sort.setRecordLength(16));
    EXPECT_EQ(ZU_ERR_SORT_LENGTH_IN_USE, errors.lastNumber());
    void* got = nullptr;
    ASSERT_EQ(0, sort.getSorted(&got));
    ASSERT_NE(nullptr, got);
    EXPECT_EQ(0, memcmp(got, record, 8));
  }
  {
    ZuSort sort(8);
    // MAX_KEYS keys are taken, even identical ones; one more is refused.
    for (uint32_t k = 0; k < ZuSort::MAX_KEYS; ++k) ASSERT_EQ(0, sort.addKey(0, 0, 1));
    EXPECT_EQ(1, sort.addKey(0, 0, 1));
    EXPECT_EQ(ZU_ERR_SORT_TOO_MANY_KEYS, errors.lastNumber());
  }
}

struct MergeCase {
  uint16_t length;
  uint16_t blockLimit;
  uint32_t count;
  Shape shape;
  bool shared;
};

TEST(ZuSortTest, RunsThroughTheMergeFileMatchStdSort) {
  const MergeCase cases[] = {
      {256, 64, 60000, Shape::Random, false},    // 4 runs of 16384
      {256, 64, 60000, Shape::FewValues, false},
      {4096, 2, 1300, Shape::Random, true},      // 41 runs of 32: one slot each
      {4096, 2, 1300, Shape::AllEqual, true},
      {4096, 2, 1300, Shape::OrganPipe, true},
      {16384, 2, 60, Shape::Reversed, true},     // 8 records in memory, 8 runs
      {16384, 2, 50, Shape::Sorted, false},      // 7 runs of 1 cache record
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("length " + std::to_string(c.length) + " count " + std::to_string(c.count));
    auto input = makeKeys(c.shape, c.count, c.count);
    std::string path;
    {
      ZuSort sort(c.length);
      // blockLimit caps the blocks kept in memory; once they are full, further records go out as
      // sorted runs to the merge file.
      sort.blockLimit = c.blockLimit;
      addKeys(sort);
      for (uint32_t i = 0; i < input.size(); ++i) {
        void* slot = nullptr;
        ASSERT_EQ(0, sort.nextSlot(&slot));
        fill(static_cast<unsigned char*>(slot), c.length, input[i], i);
      }
      // MERGING being set shows that the records spilled to a merge file.
      ASSERT_NE(0, sort.flags & ZuSort::MERGING);
      path = sort.mergePath;
      struct stat status;
      ASSERT_EQ(0, stat(path.c_str(), &status));
      // The merge file must give read and write to its owner only, 0600.
      EXPECT_EQ(0600u, status.st_mode & 0777u) << "merge file readable by others";
      expectSorted(sort, input);
      ASSERT_NE(nullptr, sort.merge);
      // shared is the low bit of merge->flags that each case expects.
      EXPECT_EQ(c.shared, (sort.merge->flags & 1) != 0);
      // Reading again from the start gives the same order.
      void* first = nullptr;
      // getFirstRecord restarts the merge from its start after a full read.
      ASSERT_EQ(0, sort.getFirstRecord(&first));
      ASSERT_NE(nullptr, first);
      auto sorted = input;
      std::sort(sorted.begin(), sorted.end(), keyLess);
      EXPECT_EQ(sorted[0].a, getBig(static_cast<unsigned char*>(first)));
    }
    // The file at mergePath is gone once the sorter is destroyed at the end of the block above.
    EXPECT_NE(0, access(path.c_str(), F_OK)) << "merge file left behind";
  }
}

struct ManyRunsCase {
  uint16_t length;
  uint16_t blockLimit;
  uint32_t count;
  Shape shape;
  uint32_t runs;
  bool shared;
};

TEST(ZuSortTest, ManyRecordsInManyRunsMatchStdSort) {
  const ManyRunsCase cases[] = {
      {16, 64, 1000000, Shape::Random, 4, false},    // the default memory: 262144 a run
      {16, 2, 1000000, Shape::Random, 123, false},    // 8192 a run
      {16, 2, 200000, Shape::AllEqual, 25, false},
      {1024, 2, 20000, Shape::Random, 157, true},     // 128 a run: fewer cache records than runs
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("length " + std::to_string(c.length) + " count " + std::to_string(c.count));
    auto input = makeKeys(c.shape, c.count, c.runs);
    ZuSort sort(c.length);
    sort.blockLimit = c.blockLimit;
    addKeys(sort);
    for (uint32_t i = 0; i < c.count; ++i) {
      void* slot = nullptr;
      ASSERT_EQ(0, sort.nextSlot(&slot));
      fill(static_cast<unsigned char*>(slot), c.length, input[i], i);
    }
    expectSorted(sort, input);
    // This is read after reading, when the records still in memory count as the last run: 1000000
    // records in runs of 8192 need 123, and 20000 in runs of 128 need 157.
    EXPECT_EQ(c.runs, sort.runCount);
    ASSERT_NE(nullptr, sort.merge);
    EXPECT_EQ(c.shared, (sort.merge->flags & 1) != 0);
  }
}

TEST(ZuSortTest, SixtyFourBlocksFillBeforeTheFirstRunSpills) {
  // 4096 16-byte records per block: 262144 fit in memory, the next spills.
  const uint32_t inMemory = 64 * 4096;
  auto input = makeKeys(Shape::Random, inMemory + 1000, 11);
  ZuSort sort(16);
  addKeys(sort);
  for (uint32_t i = 0; i < input.size(); ++i) {
    void* slot = nullptr;
    ASSERT_EQ(0, sort.nextSlot(&slot));
    fill(static_cast<unsigned char*>(slot), 16, input[i], i);
    // At exactly 262144 records all 64 blocks are full, yet nothing has spilled; the next slot
    // starts the first run.
    if (i + 1 == inMemory) {
      EXPECT_EQ(0, sort.flags & ZuSort::MERGING);
      EXPECT_EQ(64u, sort.blockCount);
    }
  }
  EXPECT_NE(0, sort.flags & ZuSort::MERGING);
  EXPECT_EQ(1u, sort.runCount);
  // The spill wrote one run, and the 1000 later records are counted in runRecords.
  EXPECT_EQ(1000u, sort.runRecords);
  expectSorted(sort, input);
}

TEST(ZuSortTest, MergingKeySearchCountsAndResort) {
  auto input = makeKeys(Shape::FewValues, 200, 5);
  ZuSort sort(4096);
  sort.blockLimit = 2;  // 32 records in memory: 7 runs
  ASSERT_EQ(0, sort.addKey(0, 0, 4));
  std::vector<unsigned char> record(4096);
  for (uint32_t i = 0; i < input.size(); ++i) {
    fill(record.data(), 4096, input[i], i);
    ASSERT_EQ(0, sort.addRecord(record.data()));
  }
  auto sorted = input;
  // Only key A is in use, so the expected order compares A alone, and ties may come out in any
  // order.
  std::sort(sorted.begin(), sorted.end(), [](const Keys& x, const Keys& y) { return x.a < y.a; });
  // Leading-key counts with one key: 1 within a group of equal A.
  void* got = nullptr;
  for (uint32_t i = 0; i < sorted.size(); ++i) {
    uint32_t count = 99;
    ASSERT_EQ(0, sort.getSortedWithCompare(&got, &count));
    ASSERT_NE(nullptr, got);
    ASSERT_EQ(sorted[i].a, getBig(static_cast<unsigned char*>(got)));
    EXPECT_EQ(i > 0 && sorted[i - 1].a == sorted[i].a ? 1u : 0u, count) << i;
  }
  // The first record with A == 2, skipping every smaller one in all runs.
  fill(record.data(), 4096, {2, 0}, 0);
  ASSERT_EQ(0, sort.getFirstRecordWithKey(record.data(), &got));
  ASSERT_NE(nullptr, got);
  uint32_t below = static_cast<uint32_t>(std::count_if(input.begin(), input.end(), [](const Keys& k) { return k.a < 2; }));
  // readPosition counts the records consumed, so it lies one past the first match: below + 1.
  EXPECT_EQ(below + 1, sort.readPosition);
  uint32_t rest = 1;
  for (;;) {
    ASSERT_EQ(0, sort.getNextRecord(&got));
    if (got == nullptr) break;
    EXPECT_GE(getBig(static_cast<unsigned char*>(got)), 2u);
    ++rest;
  }
  // Every record with A of 2 or more comes from there on, the match itself included in rest.
  EXPECT_EQ(input.size() - below, rest);
  // A second key, then every run sorted again on both.
  ASSERT_EQ(0, sort.addKey(ZU_SORT_DESCENDING, 4, 4));
  ASSERT_EQ(0, sort.reSort());
  expectSorted(sort, input);
}

TEST(ZuSortTest, MergingResortRangeSortsEachRunsStretch) {
  auto input = makeKeys(Shape::FewValues, 300, 9);
  ZuSort sort(4096);
  sort.blockLimit = 2;  // 32 records in memory: 10 runs
  ASSERT_EQ(0, sort.addKey(0, 0, 4));
  std::vector<unsigned char> record(4096);
  for (uint32_t i = 0; i < input.size(); ++i) {
    fill(record.data(), 4096, input[i], i);
    ASSERT_EQ(0, sort.addRecord(record.data()));
  }
  ASSERT_EQ(0, sort.addKey(ZU_SORT_DESCENDING, 4, 4));
  // The range is the stretch with A == 1, found while reading in order.
  void* got = nullptr;
  bool inRange = false;
  uint32_t leading = 0;
  for (;;) {
    // The leading count is read only so that the walk goes through getSortedWithCompare while the
    // range is marked.
    ASSERT_EQ(0, sort.getSortedWithCompare(&got, &leading));
    if (got == nullptr) break;
    uint32_t a = getBig(static_cast<unsigned char*>(got));
    if (a == 1 && !inRange) {
      inRange = true;
      sort.startResortRange();
    } else if (a == 2 && inRange) {
      inRange = false;
      sort.endResortRange();
    }
  }
  std::vector<uint32_t> expected;
  for (const auto& k : input)
    if (k.a == 1) expected.push_back(k.b);
  std::sort(expected.begin(), expected.end(), std::greater<>());
  // While merging, each run's part of the range is sorted again, and reading the range must give
  // every A == 1 record, B descending.
  ASSERT_EQ(0, sort.resortRange(1, 0));
  std::vector<uint32_t> range;
  ASSERT_EQ(0, sort.getFirstRecordInRange(&got));
  while (got != nullptr) {
    ASSERT_EQ(1u, getBig(static_cast<unsigned char*>(got)));
    range.push_back(getBig(static_cast<unsigned char*>(got) + 4));
    ASSERT_EQ(0, sort.getNextRecordInRange(&got));
  }
  EXPECT_EQ(expected, range);
}

// Records of 32769 bytes leave one record a block, so the merge header in
// block 0 has room for 1023 runs; two blocks make a run of 2 records.
TEST(ZuSortTest, RunsPastTheMergeHeaderAreRefusedAndTheRestStillSorts) {
  zutest::ErrorListScope errors;
  const uint16_t length = 32769;
  // 1023 runs of 2 records each is as many as the merge header has room for.
  const uint32_t fits = 1023 * 2;
  auto input = makeKeys(Shape::Random, fits, 17);
  ZuSort sort(length);
  sort.blockLimit = 2;
  addKeys(sort);
  for (uint32_t i = 0; i < fits; ++i) {
    void* slot = nullptr;
    ASSERT_EQ(0, sort.nextSlot(&slot)) << i;
    fill(static_cast<unsigned char*>(slot), length, input[i], i);
  }
  // The records in memory would need a 1024th run: refused, every time.
  for (int attempt = 0; attempt < 2; ++attempt) {
    void* slot = &sort;
    EXPECT_EQ(1, sort.nextSlot(&slot));
    EXPECT_EQ(nullptr, slot);
    EXPECT_EQ(ZU_ERR_SORT_TOO_MANY_RUNS, errors.lastNumber());
  }
  std::vector<unsigned char> record(length);
  // addRecord meets the same limit, and total stays at the records already taken.
  EXPECT_EQ(1, sort.addRecord(record.data()));
  EXPECT_EQ(ZU_ERR_SORT_TOO_MANY_RUNS, errors.lastNumber());
  EXPECT_EQ(fits, sort.total);
  // What was taken is merged whole, the last two records as the final run.
  expectSorted(sort, input);
  EXPECT_EQ(1023u, sort.runCount);
}

// Reading a merge puts its header and the runs' caches in memory, where a
// new record would land; in memory, a new record is sorted in on the next read.
TEST(ZuSortTest, RecordsAddedAfterReadingBegan) {
  zutest::ErrorListScope errors;
  for (bool merging : {false, true}) {
    SCOPED_TRACE(merging ? "merging" : "in memory");
    auto input = makeKeys(Shape::Random, 200, 23);
    ZuSort sort(4096);
    // With blockLimit 64, 200 records of 4096 bytes stay in memory; with 2 they spill.
    sort.blockLimit = merging ? 2 : 64;  // 32 records in memory: 7 runs
    addKeys(sort);
    std::vector<unsigned char> record(4096);
    for (uint32_t i = 0; i < input.size(); ++i) {
      fill(record.data(), 4096, input[i], i);
      ASSERT_EQ(0, sort.addRecord(record.data()));
    }
    ASSERT_EQ(merging, (sort.flags & ZuSort::MERGING) != 0);
    auto sorted = input;
    std::sort(sorted.begin(), sorted.end(), keyLess);
    void* got = nullptr;
    // 50 records are read before another is added.
    for (uint32_t i = 0; i < 50; ++i) ASSERT_EQ(0, sort.getSorted(&got));
    ASSERT_NE(nullptr, got);
    ASSERT_EQ(sorted[49].a, getBig(static_cast<unsigned char*>(got)));

    Keys extra{0, 0};  // sorts first
    fill(record.data(), 4096, extra, static_cast<uint32_t>(input.size()));
    if (merging) {
      // Once a merge is being read, both addRecord and nextSlot refuse new records, and total
      // stays at 200.
      EXPECT_EQ(1, sort.addRecord(record.data()));
      EXPECT_EQ(ZU_ERR_SORT_MERGE_READING, errors.lastNumber());
      void* slot = &sort;
      EXPECT_EQ(1, sort.nextSlot(&slot));
      EXPECT_EQ(nullptr, slot);
      EXPECT_EQ(input.size(), sort.total);
      // Reading goes on where it was, over records that are unharmed.
      for (uint32_t i = 50; i < sorted.size(); ++i) {
        ASSERT_EQ(0, sort.getSorted(&got));
        ASSERT_NE(nullptr, got) << i;
        auto* bytes = static_cast<unsigned char*>(got);
        ASSERT_EQ(sorted[i], (Keys{getBig(bytes), getBig(bytes + 4)})) << i;
      }
      ASSERT_EQ(0, sort.getSorted(&got));
      EXPECT_EQ(nullptr, got);
      // A new read from the start still gives all 200 records.
      expectSorted(sort, input, true);
    } else {
      // In memory the record is taken, and the next getSorted starts again from the first record,
      // so all 201 come out, each once.
      ASSERT_EQ(0, sort.addRecord(record.data()));
      input.push_back(extra);
      expectSorted(sort, input);
    }
  }
}

TEST(ZuSortTest, CallerArrayTakesNoFurtherRecords) {
  zutest::ErrorListScope errors;
  auto input = makeKeys(Shape::Random, 100, 29);
  std::vector<unsigned char> records(100 * 16);
  for (uint32_t i = 0; i < 100; ++i) fill(&records[i * 16], 16, input[i], i);
  ZuSort sort(16);
  addKeys(sort);
  ASSERT_EQ(0, sort.setBuf(100, records.data()));
  std::vector<unsigned char> record(16);
  fill(record.data(), 16, {1, 1}, 100);
  // A caller array takes no more records, and the sort still holds the 100 it had.
  EXPECT_EQ(1, sort.addRecord(record.data()));
  EXPECT_EQ(ZU_ERR_SORT_CALLER_ARRAY, errors.lastNumber());
  EXPECT_EQ(100u, sort.total);
  expectSorted(sort, input);
  // The array is still the caller's, sorted in place.
  std::sort(input.begin(), input.end(), keyLess);
  for (uint32_t i = 0; i < 100; ++i)
    ASSERT_EQ(input[i], (Keys{getBig(&records[i * 16]), getBig(&records[i * 16 + 4])}));
}

// A caller's array given in the middle of a merge replaces the runs: the
// merge file goes and reading sees the array alone.
TEST(ZuSortTest, CallerArrayDuringAMergeEndsIt) {
  // The array is given once before any read, and once after 60 records of the merge were read.
  for (uint32_t readBefore : {0u, 60u}) {
    SCOPED_TRACE("records read before " + std::to_string(readBefore));
    auto collected = makeKeys(Shape::Random, 200, 31);
    ZuSort sort(4096);
    sort.blockLimit = 2;
    addKeys(sort);
    std::vector<unsigned char> record(4096);
    for (uint32_t i = 0; i < collected.size(); ++i) {
      fill(record.data(), 4096, collected[i], i);
      ASSERT_EQ(0, sort.addRecord(record.data()));
    }
    void* got = nullptr;
    for (uint32_t i = 0; i < readBefore; ++i) ASSERT_EQ(0, sort.getSorted(&got));
    std::string path = sort.mergePath;
    ASSERT_EQ(0, access(path.c_str(), F_OK));

    auto input = makeKeys(Shape::FewValues, 300, 37);
    std::vector<unsigned char> records(300 * 4096);
    for (uint32_t i = 0; i < 300; ++i) fill(&records[i * 4096], 4096, input[i], i);
    // setBuf ends the merge: MERGING is cleared, and the merge file is removed at once.
    ASSERT_EQ(0, sort.setBuf(300, records.data()));
    EXPECT_EQ(0, sort.flags & ZuSort::MERGING);
    EXPECT_NE(0, access(path.c_str(), F_OK)) << "merge file left behind";
    ASSERT_EQ(0, sort.sortBuf());
    expectSorted(sort, input);
    // The previous record now lies in the array, not in the merge's copy.
    ASSERT_EQ(0, sort.getFirstRecord(&got));
    uint32_t leading = 99;
    // The second record read is the array's own slot at index 1, 4096 bytes in, not a copy.
    ASSERT_EQ(0, sort.getSortedWithCompare(&got, &leading));
    ASSERT_EQ(&records[4096], got);
    std::sort(input.begin(), input.end(), keyLess);
    // The leading count for the second record is 0 if A differs from the first, 1 if only B does,
    // and 2 if both match.
    EXPECT_EQ(input[0].a != input[1].a ? 0u : input[0].b != input[1].b ? 1u : 2u, leading);
  }
}

}  // namespace
