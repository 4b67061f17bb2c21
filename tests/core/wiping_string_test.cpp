/*
 * Checks that buffers released by the "Ex" string types are zeroed before release, while a plain
 * string's buffer is not. The fixture installs watch as zuTextReleaseHook in SetUp and clears it
 * in TearDown. watch tallies, in the global seen, each released block and each block that still
 * holds a non-zero byte. Each test then checks those counts after its strings leave scope.
 */
#include "zu/core/zu_string.h"

#include <gtest/gtest.h>

#include <cstring>

#include "zu/core/replace_string.h"
#include "core/text_storage.h"

namespace {

// Counts released blocks and those that still held a non-zero byte.
struct Releases {
  int blocks = 0;
  int dirty = 0;
};
Releases seen;

// Stops at the first non-zero byte, so a block counts as dirty at most once; a block of zero bytes
// counts as clean.
void watch(const void* block, size_t bytes) {
  ++seen.blocks;
  const auto* p = static_cast<const unsigned char*>(block);
  for (size_t i = 0; i < bytes; ++i) {
    if (p[i] != 0) {
      ++seen.dirty;
      return;
    }
  }
}

class WipingStringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // seen is global, so it is reset here to give each test counts starting at zero.
    seen = Releases();
    zuTextReleaseHook = watch;
  }
  void TearDown() override { zuTextReleaseHook = nullptr; }
};

const unsigned char* bytes(const char* text) { return reinterpret_cast<const unsigned char*>(text); }

TEST_F(WipingStringTest, EveryReleaseOfAnExStringIsWiped) {
  {
    ZuStringEx secret;
    ASSERT_EQ(secret.initialize("hunter2"), 0);
    ASSERT_EQ(secret.concat(bytes("-and-more"), 9), 0);  // grows: old block released
    ZuString* base = &secret;
    // The release goes through the base type here and must still be wiped, since dirty has to stay
    // 0.
    base->unInitialize();
    ASSERT_EQ(secret.initialize("again"), 0);
  }
  {
    ZuStringWEx wide;
    ASSERT_EQ(wide.initialize(u"pass word"), 0);
    ASSERT_STREQ(wide.asCStr(ZU_CP_UTF8), "pass word");
    ASSERT_STREQ(wide.asCStr(ZU_CP_UTF8), "pass word");  // the first copy goes
    ASSERT_EQ(wide.concat(u" longer"), 0);
  }
  {
    ZuStringEx target;
    ASSERT_EQ(target.initialize("key"), 0);
    ZuReplaceString rewriter(target);
    ASSERT_EQ(rewriter.concat(target.data, 3), 0);  // a held copy, a widening, a shrink
  }
  // A lower bound rather than an exact count: the test only requires that at least these releases
  // happened and none left data behind.
  EXPECT_GE(seen.blocks, 8);
  EXPECT_EQ(seen.dirty, 0);
}

TEST_F(WipingStringTest, PlainStringsAreNotWiped) {
  {
    ZuString plain;
    ASSERT_EQ(plain.initialize("visible"), 0);
  }
  EXPECT_EQ(seen.blocks, 1);
  // The one block of "visible" is released with its text still in it, so it is the single dirty
  // block.
  EXPECT_EQ(seen.dirty, 1);
}

}  // namespace
