/*
 * Checks the RAM helpers for zero-size allocation, resizing that zeroes what it does not keep,
 * failed resizes, and conversion between byte strings and 16-bit strings. Every block, including
 * converted strings, is released with ramFreeC.
 */
#include "zu/mds/ram.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "support/test_support.h"

namespace {

TEST(Ram, ZeroSizeGivesOneByte) {
  // A zero-size request still returns one writable byte, yet ramSize reports the requested 0.
  auto* block = static_cast<unsigned char*>(ramAllocC(0));
  ASSERT_NE(block, nullptr);
  block[0] = 0xAB;
  EXPECT_EQ(block[0], 0xAB);
  EXPECT_EQ(ramSize(block), 0u);
  ramFreeC(block);
}

TEST(Ram, ResizeKeepsFirstFourBytesAndZeroesTheRest) {
  void* block = ramAllocC(16);
  ASSERT_NE(block, nullptr);
  std::memset(block, 0x5A, 16);
  // Growing from 16 to 64 bytes keeps only the first four bytes. Bytes 4 to 15, though written,
  // come back zero like the new ones.
  ASSERT_EQ(ramResizeZ(&block, 64), 0);
  auto* bytes = static_cast<unsigned char*>(block);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(bytes[i], 0x5A) << i;
  for (int i = 4; i < 64; ++i) EXPECT_EQ(bytes[i], 0) << i;

  std::memset(block, 0x11, 64);
  // Shrinking to 3 keeps the leading bytes, so byte 2 still reads 0x11.
  ASSERT_EQ(ramResizeZ(&block, 3), 0);
  EXPECT_EQ(static_cast<unsigned char*>(block)[2], 0x11);
  ramFreeC(block);
}

TEST(Ram, FailedResizeKeepsBlockAndRecordsError) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizer allocators abort on impossible requests";
#endif
  zutest::ErrorListScope errors;
  void* block = ramAllocC(8);
  ASSERT_NE(block, nullptr);
  void* before = block;
  // An unsatisfiable size returns 1, leaves the block pointer untouched so the block can still be
  // freed, and adds error 30190 to the list.
  EXPECT_EQ(ramResizeZ(&block, SIZE_MAX - 64), 1);
  EXPECT_EQ(block, before);
  EXPECT_EQ(errors.lastNumber(), 30190);
  ramFreeC(block);
}

TEST(Ram, WidenAndNarrowStrings) {
  const unsigned char bytes[] = {'a', 0xE9, 0xFF};
  // Each byte becomes the code unit of the same value, so 0xE9 becomes U+00E9. The result is
  // terminated, which lets the u16string constructor find its end.
  char16_t* wide = ramAllocStrW(bytes, 3u);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(std::u16string(wide), u"a\u00e9\u00ff");
  ramFreeC(wide);

  // A negative length yields an empty, terminated string.
  wide = ramAllocStrW(bytes, int32_t{-1});
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide[0], 0);
  ramFreeC(wide);

  const char16_t units[] = {u'a', 0x1234, 0x00E9};
  // Narrowing keeps only each unit's low byte, so 0x1234 becomes 0x34, and a terminator follows at
  // index 3.
  unsigned char* narrow = ramAllocStr(units, 3u);
  ASSERT_NE(narrow, nullptr);
  EXPECT_EQ(narrow[0], 'a');
  EXPECT_EQ(narrow[1], 0x34);
  EXPECT_EQ(narrow[2], 0xE9);
  EXPECT_EQ(narrow[3], 0);
  ramFreeC(narrow);

  // A negative signed length and UINT32_MAX both give an empty, terminated string.
  for (unsigned char* empty : {ramAllocStr(units, int32_t{-3}), ramAllocStr(units, UINT32_MAX)}) {
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0], 0);
    ramFreeC(empty);
  }
}

}  // namespace
