// The bounds-checked cursor over outside bytes: both byte orders, and reads
// that would pass the end refused without moving.
#include "security/byte_cursor.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

const unsigned char kBytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};

TEST(ZuByteCursor, ReadsBothByteOrders) {
  ZuByteCursor cursor(kBytes, sizeof kBytes);
  uint16_t u16 = 0;
  uint32_t u32 = 0;
  ASSERT_EQ(cursor.readU16BE(&u16), 0);
  EXPECT_EQ(u16, 0x0102);
  ASSERT_EQ(cursor.readU32LE(&u32), 0);
  EXPECT_EQ(u32, 0x06050403u);
  ASSERT_EQ(cursor.seek(1), 0);
  ASSERT_EQ(cursor.readU32BE(&u32), 0);
  EXPECT_EQ(u32, 0x02030405u);
  ASSERT_EQ(cursor.seek(4), 0);
  ASSERT_EQ(cursor.readU16LE(&u16), 0);
  EXPECT_EQ(u16, 0x0605);
  EXPECT_EQ(cursor.remaining(), 0u);
}

// Every kind of read that needs more than is left fails, stays put and
// names the end it needed.
TEST(ZuByteCursor, RefusedReadsStayPutAndNameTheEndNeeded) {
  struct Case {
    const char* what;
    int (*read)(ZuByteCursor&);
    uint64_t needed;
  };
  const Case cases[] = {
      {"u8",
       [](ZuByteCursor& c) {
         uint8_t v;
         return c.readU8(&v);
       },
       7},
      {"u16",
       [](ZuByteCursor& c) {
         uint16_t v;
         return c.readU16BE(&v);
       },
       8},
      {"u32",
       [](ZuByteCursor& c) {
         uint32_t v;
         return c.readU32LE(&v);
       },
       10},
      {"view",
       [](ZuByteCursor& c) {
         const unsigned char* v;
         return c.readView(&v, 0xFFFFFFFFu);
       },
       6 + uint64_t{0xFFFFFFFFu}},
      {"skip", [](ZuByteCursor& c) { return c.skip(SIZE_MAX); }, UINT64_MAX},  // saturates
      {"seek", [](ZuByteCursor& c) { return c.seek(7); }, 7},
  };
  for (const Case& c : cases) {
    ZuByteCursor cursor(kBytes, sizeof kBytes);
    ASSERT_EQ(cursor.skip(6), 0);
    EXPECT_EQ(c.read(cursor), 1) << c.what;
    EXPECT_EQ(cursor.position(), 6u) << c.what;
    EXPECT_EQ(cursor.needed(), c.needed) << c.what;
  }
  // A read that fits exactly at the end succeeds.
  ZuByteCursor cursor(kBytes, sizeof kBytes);
  ASSERT_EQ(cursor.skip(2), 0);
  uint32_t value = 0;
  EXPECT_EQ(cursor.readU32BE(&value), 0);
  EXPECT_EQ(value, 0x03040506u);
}

}  // namespace
