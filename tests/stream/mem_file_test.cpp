/*
 * Tests MemFile, a block-based in-memory file. Bytes appended are packed into fixed-size blocks
 * and read back by offset. tmpPointer exposes the bytes of a single block. clear empties the file,
 * and a zero block size is refused.
 */
#include "zu/stream/mem_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "zu/core/error_numbers.h"

namespace {

using zutest::ErrorListScope;

// Appends of every size around the block size, then reads of every
// offset and length against the concatenation.
TEST(MemFile, ReadsBackWhatWasAppendedAcrossBlocks) {
  for (uint32_t blockSize : {1u, 7u, 64u}) {
    MemFile file(blockSize);
    ASSERT_EQ(file.initialize(), 0);
    std::string model;
    // Seeding with the block size makes each run repeat the same pieces.
    std::mt19937 random(blockSize);
    for (int i = 0; i < 40; ++i) {
      // Piece sizes run from 0 to 3*blockSize+1, so appends can be empty, partial or span several
      // blocks.
      std::string piece(random() % (3 * blockSize + 2), 0);
      for (char& c : piece) c = static_cast<char>('a' + random() % 26);
      ASSERT_EQ(file.append(piece.data(), static_cast<uint32_t>(piece.size())), 0);
      model += piece;
    }
    ASSERT_EQ(file.getTotal(), model.size());
    // Blocks are filled before a new one starts, e.g. 15 bytes in blocks of 7 take 3 blocks.
    EXPECT_EQ(file.getBlockCount(), (model.size() + blockSize - 1) / blockSize);
    // The offset may equal the total, where every read copies nothing.
    for (uint32_t offset = 0; offset <= model.size(); offset += 3) {
      for (uint32_t n : {0u, 1u, blockSize, 2 * blockSize + 1, 1000u}) {
        std::string got(n, '#');
        ASSERT_EQ(file.read(offset, got.data(), n), 0);
        size_t copied = std::min<size_t>(n, model.size() - offset);
        EXPECT_EQ(got.substr(0, copied), model.substr(offset, copied)) << blockSize << " " << offset;
        // A read past the total still returns 0 and leaves the caller's bytes beyond the data
        // untouched.
        EXPECT_EQ(got.substr(copied), std::string(n - copied, '#'));
      }
    }
  }
}

TEST(MemFile, AnEmptyFirstAppendDoesNotShiftTheBlocks) {
  MemFile file(4);
  ASSERT_EQ(file.append("", 0), 0);
  ASSERT_EQ(file.append("abcdef", 6), 0);
  // Six bytes in blocks of 4 need exactly two, so the empty append added no block.
  EXPECT_EQ(file.getBlockCount(), 2u);
  char got[6];
  ASSERT_EQ(file.read(0, got, 6), 0);
  EXPECT_EQ(std::string(got, 6), "abcdef");
}

TEST(MemFile, PointerStopsAtTheBlockOrTheTotal) {
  MemFile file(8);
  ASSERT_EQ(file.append("0123456789", 10), 0);
  struct Case {
    uint32_t offset;
    uint32_t available;
    char first;
  };
  // At offset 5 of an 8-byte block, 3 bytes remain; from offset 8 the second block holds only 2.
  // At or past the total of 10, there is nothing.
  const Case cases[] = {{0, 8, '0'}, {5, 3, '5'}, {8, 2, '8'}, {9, 1, '9'}, {10, 0, 0}, {99, 0, 0}};
  for (const Case& c : cases) {
    // Preset values show that tmpPointer overwrites both outputs, including with null and 0.
    void* pointer = reinterpret_cast<void*>(1);
    uint32_t available = 77;
    ASSERT_EQ(file.tmpPointer(c.offset, &pointer, &available, 0), 0);
    EXPECT_EQ(available, c.available) << c.offset;
    if (c.available == 0) {
      EXPECT_EQ(pointer, nullptr);
    } else {
      EXPECT_EQ(*static_cast<char*>(pointer), c.first);
    }
  }
}

TEST(MemFile, ClearEmptiesAndTheFileIsUsableAgain) {
  MemFile file(4);
  ASSERT_EQ(file.append("abcdefghij", 10), 0);
  file.clear();
  EXPECT_EQ(file.getTotal(), 0u);
  EXPECT_EQ(file.getBlockCount(), 0u);
  char got[3] = {'#', '#', '#'};
  ASSERT_EQ(file.read(0, got, 3), 0);
  // After clear, a read copies nothing, so the buffer keeps its '#' bytes.
  EXPECT_EQ(std::string(got, 3), "###");
  ASSERT_EQ(file.append("xyz", 3), 0);
  ASSERT_EQ(file.read(0, got, 3), 0);
  EXPECT_EQ(std::string(got, 3), "xyz");
}

TEST(MemFile, BlockSizeZeroIsRefused) {
  ErrorListScope errors;
  MemFile file(0);
  // With a zero block size the append fails, records the error and stores no bytes.
  EXPECT_EQ(file.append("a", 1), 1);
  EXPECT_EQ(errors.lastNumber(), ZU_ERR_MEMFILE_NO_BLOCK_SIZE);
  EXPECT_EQ(file.getTotal(), 0u);
}

}  // namespace
