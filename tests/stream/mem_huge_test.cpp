/*
 * Checks that memCopyHuge copies front to back one byte at a time, so a destination ahead of an
 * overlapping source repeats the first bytes. It also checks that memFillHuge writes only the
 * range it is given.
 */
#include "zu/stream/mem_huge.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MemHuge, CopiesForwardByteByByte) {
  struct Case {
    int from;
    int to;
    int length;
    const char* expected;
  };
  const Case cases[] = {
      {0, 10, 6, "abcdefghijabcdef"},  // apart
      {2, 0, 6, "cdefghghijklmnop"},   // behind the source
      {0, 2, 8, "abababababklmnop"},   // ahead of it: the first bytes repeat
      {0, 1, 5, "aaaaaaghijklmnop"},
      {3, 3, 4, "abcdefghijklmnop"},
      {0, 5, 0, "abcdefghijklmnop"},
  };
  for (const Case& c : cases) {
    std::string text = "abcdefghijklmnop";
    memCopyHuge(text.data() + c.to, text.data() + c.from, static_cast<uint32_t>(c.length));
    EXPECT_EQ(text, c.expected) << c.from << " " << c.to << " " << c.length;
  }
}

TEST(MemHuge, FillsExactlyTheRange) {
  std::string text(10, '.');
  memFillHuge(text.data() + 2, 'x', 5);
  EXPECT_EQ(text, "..xxxxx...");
}

}  // namespace
