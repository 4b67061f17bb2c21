// Memory sources and sinks: one buffer, and chains of equal-sized blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "stream/stream_test_helpers.h"
#include "support/test_support.h"
#include "zu/core/error_numbers.h"
#include "zu/mds/ram.h"
#include "zu/stream/data_sink.h"
#include "zu/stream/data_source.h"

namespace {

using zutest::pattern;
using zutest::Stretch;

// Gives the lengths of the drained stretches, in order, to compare with a case's expected list.
std::vector<uint32_t> lengths(const std::vector<Stretch>& stretches) {
  std::vector<uint32_t> out;
  for (const Stretch& s : stretches) out.push_back(s.length);
  return out;
}

// Gives the more flag of each stretch; in these cases it is 1 on every stretch but the last.
std::vector<int> mores(const std::vector<Stretch>& stretches) {
  std::vector<int> out;
  for (const Stretch& s : stretches) out.push_back(s.more);
  return out;
}

TEST(MemorySource, PointerFormHandsOutEverythingWhateverThePosition) {
  std::string data = pattern(40);
  ZuMemorySource source(data.data(), 40);
  char scratch[16];
  uint32_t got = 0;
  int more = 0;
  // A copy read first moves the position, yet the pointer form below must still hand out all 40
  // bytes from the start.
  ASSERT_EQ(0, source.getData(scratch, sizeof scratch, &got, &more));
  const void* out = nullptr;
  uint32_t length = 0;
  ASSERT_EQ(0, source.getData(&out, &length, &more));
  // The pointer form lends the source's own memory, not a copy of it.
  EXPECT_EQ(data.data(), out);
  EXPECT_EQ(40u, length);
  EXPECT_EQ(0, more);
}

TEST(MemorySource, CopyFormCutsAtTheCapacity) {
  struct Case {
    uint32_t length, capacity;
    std::vector<uint32_t> pieces;
    std::vector<int> more;
  } cases[] = {
      {10, 4, {4, 4, 2}, {1, 1, 0}},
      {10, 5, {5, 5}, {1, 0}},
      {10, 10, {10}, {0}},
      {10, 11, {10}, {0}},
      {0, 8, {0}, {0}},
  };
  // The data is cut at the capacity, and the last piece is the remainder: 10 by 4 gives 4, 4, 2. A
  // capacity at or past the length gives one piece, and no data still gives one empty piece with
  // more 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " by " << c.capacity);
    std::string data = pattern(c.length, 1);
    ZuMemorySource source(data.data(), c.length);
    std::vector<Stretch> pieces;
    EXPECT_EQ(data, zutest::drainCopies(&source, c.capacity, &pieces));
    EXPECT_EQ(c.pieces, lengths(pieces));
    EXPECT_EQ(c.more, mores(pieces));
    // reset rewinds the source, so a second drain gives the same bytes.
    ASSERT_EQ(0, source.reset());
    EXPECT_EQ(data, zutest::drainCopies(&source, c.capacity, nullptr));
  }
}

TEST(MemorySource, OwnedDataIsFreedUnlentDataIsNot) {
  void* owned = ramAllocC(8);
  // The third argument tells ownership: with 1, freeMemory releases the memory and nulls data;
  // with 0, the caller's pointer stays in place.
  ZuMemorySource owner(owned, 8, 1);
  owner.freeMemory();
  EXPECT_EQ(nullptr, owner.data);
  char lent[8] = {};
  ZuMemorySource borrower(lent, 8, 0);
  borrower.freeMemory();
  EXPECT_EQ(reinterpret_cast<unsigned char*>(lent), borrower.data);
}

TEST(EmptyDataSource, IsSharedEmptyAndFlagged) {
  ZuDataSource* empty = getEmptyDataSource();
  // getEmptyDataSource returns the one shared AnEmptyDataSource, not a new object.
  EXPECT_EQ(&AnEmptyDataSource, empty);
  EXPECT_EQ(1, empty->flag);
  char buffer[4];
  uint32_t got = 7;
  int more = 7;
  // got and more start at 7, so the test can see that they are set to 0 rather than left alone.
  ASSERT_EQ(0, empty->getData(buffer, sizeof buffer, &got, &more));
  EXPECT_EQ(0u, got);
  EXPECT_EQ(0, more);
}

TEST(MemorySink, KeepsWhatFitsAndMarksTheRestTruncated) {
  struct Case {
    std::vector<uint32_t> writes;
    uint32_t kept;
    int truncated;
  } cases[] = {
      {{6, 6}, 10, 1},
      {{4, 6}, 10, 0},
      {{10, 0}, 10, 0},
      {{11}, 10, 1},
      {{10, 1}, 10, 1},
  };
  // The sink has 10 bytes of room. Writes past the room keep only the prefix that fits and set
  // truncated, while filling it exactly does not, even when a zero-length write follows.
  for (const Case& c : cases) {
    char buffer[10];
    ZuMemorySink sink(buffer, sizeof buffer);
    std::string expected;
    unsigned seed = 0;
    for (uint32_t n : c.writes) {
      std::string bytes = pattern(n, ++seed);
      expected += bytes;
      // writeData returns 0 even when it drops bytes; the loss shows only in truncated.
      EXPECT_EQ(0, sink.writeData(bytes.data(), n, 1));
    }
    EXPECT_EQ(c.kept, sink.written);
    EXPECT_EQ(c.truncated, sink.truncated);
    EXPECT_EQ(expected.substr(0, c.kept), std::string(buffer, sink.written));
    // reset clears both the count and the truncated mark.
    ASSERT_EQ(0, sink.reset());
    EXPECT_EQ(0u, sink.written);
    EXPECT_EQ(0, sink.truncated);
  }
}

TEST(MemorySink, LendsItsWholeBufferAndCountsWhatWasWritten) {
  char buffer[10];
  ZuMemorySink sink(buffer, sizeof buffer, 0, 1);
  void* space = nullptr;
  uint32_t room = 0;
  int more = 1;
  // getData lends the whole buffer in one piece and sets more to 0, since nothing is left to lend.
  ASSERT_EQ(0, sink.getData(&space, &room, &more));
  EXPECT_EQ(buffer, space);
  EXPECT_EQ(10u, room);
  EXPECT_EQ(0, more);
  // dataWritten adds the bytes the caller put in the lent space; here its second argument 1 sets
  // truncated.
  ASSERT_EQ(0, sink.dataWritten(7, 1));
  EXPECT_EQ(7u, sink.written);
  EXPECT_EQ(1, sink.truncated);
  // More than was lent is never counted past the capacity.
  ASSERT_EQ(0, sink.dataWritten(7, 0));
  // 7 + 7 = 14 is held at the 10-byte capacity.
  EXPECT_EQ(10u, sink.written);
}

TEST(MultiMemorySource, PointerFormHandsOutBlocksAndTheRest) {
  struct Case {
    uint32_t total;
    std::vector<uint32_t> pieces;
    std::vector<int> more;
  } cases[] = {
      {250, {100, 100, 50}, {1, 1, 0}},
      {300, {100, 100, 100}, {1, 1, 0}},
      {301, {100, 100, 100, 1}, {1, 1, 1, 0}},
      {99, {99}, {0}},
      {100, {100}, {0}},
      {101, {100, 1}, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total);
    // With 100-byte blocks the pointer form hands out each full block and then the part-filled
    // last one, so 250 gives 100, 100, 50 and 301 gives a fourth piece of 1.
    ZuMultiMemorySource source(100);
    std::string data = pattern(c.total, 3);
    // Appended in uneven pieces so that the room-filling loop is crossed.
    for (uint32_t at = 0; at < c.total; at += 37) {
      ASSERT_EQ(0, source.append(data.data() + at, std::min<uint32_t>(37, c.total - at)));
    }
    EXPECT_EQ(c.total, source.total);
    // Back to the first block for reading; init would empty the source.
    source.blockIndex = 0;
    source.position = 0;
    std::vector<Stretch> stretches;
    EXPECT_EQ(data, zutest::drainPointers(&source, &stretches));
    EXPECT_EQ(c.pieces, lengths(stretches));
    EXPECT_EQ(c.more, mores(stretches));
    // The copy form reads the same bytes across block boundaries.
    for (uint32_t capacity : {1u, 60u, 100u, 250u, 400u}) {
      source.position = 0;
      EXPECT_EQ(data, zutest::drainCopies(&source, capacity, nullptr)) << capacity;
    }
  }
}

TEST(MultiMemorySource, ReuseAfterResetHandsOutOnlyTheNewValue) {
  ZuMultiMemorySource source(100);
  std::string first = pattern(250, 1);
  ASSERT_EQ(0, source.append(first.data(), 250));
  ASSERT_EQ(0, source.reset());
  std::string second = pattern(50, 2);
  ASSERT_EQ(0, source.append(second.data(), 50));
  // The three blocks stay allocated; only the first carries the new value.
  EXPECT_EQ(3u, source.blocks.getCount());
  std::vector<Stretch> stretches;
  // blockIndex is not set back here: the 50 bytes stay in the first block. The 320-byte value
  // below spans four blocks, and there it is set back.
  EXPECT_EQ(second, zutest::drainPointers(&source, &stretches));
  ASSERT_EQ(1u, stretches.size());
  EXPECT_EQ(50u, stretches[0].length);
  EXPECT_EQ(0, stretches[0].more);

  // A longer value after a shorter one grows into the kept blocks.
  ASSERT_EQ(0, source.reset());
  std::string third = pattern(320, 3);
  ASSERT_EQ(0, source.append(third.data(), 320));
  // 320 bytes need four 100-byte blocks: the three kept ones and one new.
  EXPECT_EQ(4u, source.blocks.getCount());
  source.blockIndex = 0;
  stretches.clear();
  EXPECT_EQ(third, zutest::drainPointers(&source, &stretches));
  EXPECT_EQ((std::vector<uint32_t>{100, 100, 100, 20}), lengths(stretches));
}

TEST(MultiMemorySource, PrepareToCacheReleasesTheBlocks) {
  ZuMultiMemorySource source(16);
  std::string data = pattern(40);
  ASSERT_EQ(0, source.append(data.data(), 40));
  ASSERT_EQ(0, source.prepareToCache());
  EXPECT_EQ(0u, source.blocks.getCount());
}

TEST(MultiMemorySink, WritesFillBlocksInOrder) {
  struct Case {
    std::vector<uint32_t> writes;
    uint32_t blocks;
  } cases[] = {
      {{100}, 1}, {{101}, 2}, {{60, 40}, 1}, {{60, 41}, 2}, {{250}, 3}, {{0, 0}, 1},
  };
  // The block count is the total rounded up to 100, but never below one: two zero-length writes
  // still make a block.
  for (const Case& c : cases) {
    ZuMultiMemorySink sink(100);
    std::string expected;
    unsigned seed = 0;
    for (uint32_t n : c.writes) {
      std::string bytes = pattern(n, ++seed);
      expected += bytes;
      ASSERT_EQ(0, sink.writeData(bytes.data(), n, 1));
    }
    EXPECT_EQ(expected.size(), sink.total);
    ASSERT_EQ(c.blocks, sink.blocks.getCount());
    std::string stored;
    for (uint32_t i = 0; i < c.blocks; ++i) {
      // The last block holds only the remainder, so at most 100 bytes are taken from each block.
      size_t take = std::min<size_t>(100, expected.size() - stored.size());
      stored.append(static_cast<const char*>(sink.blocks.blockAt(i)), take);
    }
    EXPECT_EQ(expected, stored);
  }
}

TEST(MultiMemorySink, ResetStartsAFreshFirstBlock) {
  ZuMultiMemorySink sink(10);
  std::string first = pattern(25, 1);
  ASSERT_EQ(0, sink.writeData(first.data(), 25, 0));
  // Unlike the source, whose reset keeps its blocks, a reset sink drops them, and the next write
  // makes a fresh first block.
  ASSERT_EQ(0, sink.reset());
  EXPECT_EQ(0u, sink.blocks.getCount());
  std::string second = pattern(4, 2);
  ASSERT_EQ(0, sink.writeData(second.data(), 4, 0));
  ASSERT_EQ(1u, sink.blocks.getCount());
  EXPECT_EQ(second, std::string(static_cast<const char*>(sink.blocks.blockAt(0)), 4));
  EXPECT_EQ(4u, sink.total);
}

TEST(MultiMemorySink, LendsNewBlocksAndCountsWhatWasWritten) {
  // Here getData lends a whole new 32-byte block on each call and adds it to the chain.
  ZuMultiMemorySink sink(32, 1);
  void* space[2] = {};
  uint32_t room = 0;
  int more = 0;
  for (void*& lent : space) {
    ASSERT_EQ(0, sink.getData(&lent, &room, &more));
    EXPECT_EQ(32u, room);
    EXPECT_EQ(1, more);
  }
  EXPECT_NE(space[0], space[1]);
  EXPECT_EQ(2u, sink.blocks.getCount());
  // The counts reported for the lent blocks add up: 32 + 5 = 37.
  ASSERT_EQ(0, sink.dataWritten(32, 1));
  ASSERT_EQ(0, sink.dataWritten(5, 0));
  EXPECT_EQ(37u, sink.total);
}

TEST(MultiMemoryStreams, ABlockSizeOfZeroIsRefused) {
  zutest::ErrorListScope errors;
  char byte = 'x';
  // A block size of 0 holds nothing, so the append, the write and the lend below are all refused,
  // each logging one error, three in all.
  ZuMultiMemorySource source(0);
  EXPECT_EQ(1, source.append(&byte, 1));
  EXPECT_EQ(ZU_ERR_BLOCK_SIZE_ZERO, errors.lastNumber());
  ZuMultiMemorySink sink(0);
  EXPECT_EQ(1, sink.writeData(&byte, 1, 0));
  void* space = &byte;
  uint32_t room = 9;
  int more = 9;
  // The refused lend sets its out parameters to null and 0 rather than leaving their old values.
  EXPECT_EQ(1, sink.getData(&space, &room, &more));
  EXPECT_EQ(nullptr, space);
  EXPECT_EQ(0u, room);
  EXPECT_EQ(3, errors.list().getErrorCount());
}

}  // namespace
