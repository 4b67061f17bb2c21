/*
 * Tests the C-style converters from UTF-16 to ISO-8859-1 or UTF-8, the reverse ANSI conversion,
 * and vqUTF8ToUTF16. The ANSI direction substitutes characters it cannot map. Failures return -1
 * with an emptied output, recording 2735 for too small an output and 2737 for a null buffer or an
 * unpaired surrogate. Output is cut on character boundaries and never written past the given size.
 * The last test runs four threads converting at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>
#include <string>

#include "zu/conv/conversions.h"
#include "zu/core/error.h"
#include "support/test_support.h"

namespace {

TEST(ZuGetANSIStrFromUTF16Str, ConvertsLatin1AndTerminates) {
  char out[16];
  memset(out, 'Z', sizeof out);
  // The return counts the bytes written, without the terminator.
  EXPECT_EQ(4, zuGetANSIStrFromUTF16Str(u"abc\u00E9", out, sizeof out));
  EXPECT_STREQ("abc\xE9", out);
  EXPECT_EQ(0, zuGetANSIStrFromUTF16Str(u"", out, sizeof out));
  EXPECT_STREQ("", out);
  // Not in ISO-8859-1: substituted, not refused.
  EXPECT_EQ(1, zuGetANSIStrFromUTF16Str(u"\u4E00", out, sizeof out));
  EXPECT_NE('\0', out[0]);
  EXPECT_EQ('\0', out[1]);
}

TEST(ZuGetANSIStrFromUTF16Str, OutputTooSmallFailsAndRecords) {
  zutest::ErrorListScope scope;
  char out[4];
  memset(out, 'Z', sizeof out);
  EXPECT_EQ(-1, zuGetANSIStrFromUTF16Str(u"abcdef", out, sizeof out));
  EXPECT_STREQ("", out);
  EXPECT_EQ(2735, scope.lastNumber());
}

TEST(ZuGetANSIStrFromUTF16Str, ConvertsAtMost1023Units) {
  std::u16string longText(2000, u'a');
  static char out[4096];
  // The 2000 units are cut to 1023 even though the buffer has room for more.
  EXPECT_EQ(1023, zuGetANSIStrFromUTF16Str(longText.c_str(), out, sizeof out));
  EXPECT_EQ(1023u, strlen(out));
}

TEST(ZuGetANSIStrFromUTF16Str, RefusesMissingOutput) {
  zutest::ErrorListScope scope;
  EXPECT_EQ(-1, zuGetANSIStrFromUTF16Str(u"a", nullptr, 10));
  EXPECT_EQ(2737, scope.lastNumber());
}

TEST(ZuGetUTF16StrFromANSIStr, ConvertsWithinSize) {
  char16_t out[8];
  EXPECT_EQ(2, zuGetUTF16StrFromANSIStr("\xE9" "b", out, 8));
  EXPECT_EQ(std::u16string(u"\u00E9b"), std::u16string(out));
  // Size 3 leaves room for two units and the terminator, and size 1 holds only the terminator.
  EXPECT_EQ(2, zuGetUTF16StrFromANSIStr("abcdef", out, 3));
  EXPECT_EQ(std::u16string(u"ab"), std::u16string(out));
  EXPECT_EQ(0, zuGetUTF16StrFromANSIStr("abc", out, 1));
  EXPECT_EQ(u'\0', out[0]);
}

TEST(ZuGetUTF8StrFromUTF16Str, ConvertsAndCutsOnCharacterBoundary) {
  char out[16];
  // The 10 bytes are 1 for a, 2 for é, 3 for the euro sign and 4 for the emoji.
  EXPECT_EQ(10, zuGetUTF8StrFromUTF16Str(u"a\u00E9\u20AC\U0001F600", out, sizeof out));
  EXPECT_STREQ("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", out);
  struct Case {
    int32_t size;
    const char* expected;
  } cuts[] = {{1, ""}, {2, "a"}, {3, "a"}, {4, "a\xC3\xA9"}, {7, "a\xC3\xA9\xE2\x82\xAC"},
              {10, "a\xC3\xA9\xE2\x82\xAC"}};
  // Each cut keeps only whole characters plus a terminator. Size 7 fits 1+2+3 bytes and the
  // terminator, but size 10 cannot add the four-byte emoji and still terminate, so it stops after
  // the euro sign.
  for (const Case& c : cuts) {
    memset(out, 'Z', sizeof out);
    int32_t length = zuGetUTF8StrFromUTF16Str(u"a\u00E9\u20AC\U0001F600", out, c.size);
    EXPECT_STREQ(c.expected, out) << c.size;
    EXPECT_EQ(static_cast<int32_t>(strlen(c.expected)), length) << c.size;
    EXPECT_EQ('Z', out[c.size]) << c.size;  // nothing written past size
  }
}

TEST(ZuGetUTF8StrFromUTF16Str, UnpairedSurrogateFails) {
  zutest::ErrorListScope scope;
  char out[16];
  const char16_t broken[] = {u'a', 0xD800, u'b', 0};
  EXPECT_EQ(-1, zuGetUTF8StrFromUTF16Str(broken, out, sizeof out));
  EXPECT_STREQ("", out);
  EXPECT_EQ(2737, scope.lastNumber());
}

// Lengths -1 and -3 both convert the whole terminated text, while -2 is refused below. A positive
// length converts only that many bytes.
TEST(VqUTF8ToUTF16, CompleteConversions) {
  struct Case {
    const char* in;
    int32_t length;
    std::u16string expected;
  } cases[] = {
      {"abc", -1, u"abc"},
      {"abc", -3, u"abc"},
      {"abcdef", 2, u"ab"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", -1, u"\u00E9\u20AC\U0001F600"},
      {"", -1, u""},
  };
  for (const Case& c : cases) {
    char16_t out[16];
    int32_t written = -5;
    EXPECT_EQ(0, vqUTF8ToUTF16(out, 16, c.in, c.length, &written, 0)) << c.in;
    EXPECT_EQ(static_cast<int32_t>(c.expected.size()), written) << c.in;
    EXPECT_EQ(c.expected, std::u16string(out)) << c.in;
  }
}

TEST(VqUTF8ToUTF16, SwapWritesByteSwappedUnits) {
  char16_t out[4];
  int32_t written = 0;
  EXPECT_EQ(0, vqUTF8ToUTF16(out, 4, "A\xC3\xA9", -1, &written, 1));
  ASSERT_EQ(2, written);
  EXPECT_EQ(0x4100, out[0]);
  EXPECT_EQ(0xE900, out[1]);
  EXPECT_EQ(0, out[2]);
}

TEST(VqUTF8ToUTF16, CutOutputReportsOneAndNeverSplitsAPair) {
  char16_t out[4] = {9, 9, 9, 9};
  int32_t written = 0;
  // Result 1 signals cut output, with written giving the units kept.
  EXPECT_EQ(1, vqUTF8ToUTF16(out, 2, "abc", -1, &written, 0));
  EXPECT_EQ(2, written);
  EXPECT_EQ(u'a', out[0]);
  EXPECT_EQ(u'b', out[1]);
  EXPECT_EQ(9, out[2]);  // no room for a terminator, none written past size

  char16_t pair[4] = {9, 9, 9, 9};
  // Size 2 could take a and only the high surrogate, so the pair is dropped whole and the
  // terminator fits after a.
  EXPECT_EQ(1, vqUTF8ToUTF16(pair, 2, "a\xF0\x9F\x98\x80", -1, &written, 0));
  EXPECT_EQ(1, written);
  EXPECT_EQ(u'a', pair[0]);
  EXPECT_EQ(0, pair[1]);
}

TEST(VqUTF8ToUTF16, BadInputAndArguments) {
  char16_t out[8];
  int32_t written = 7;
  // An invalid byte gives 4 and resets written to 0. A null output, zero size, null input and
  // length -2 give 4 as well.
  EXPECT_EQ(4, vqUTF8ToUTF16(out, 8, "a\xFF" "b", -1, &written, 0));
  EXPECT_EQ(0, written);
  EXPECT_EQ(4, vqUTF8ToUTF16(nullptr, 8, "a", -1, &written, 0));
  EXPECT_EQ(4, vqUTF8ToUTF16(out, 0, "a", -1, &written, 0));
  EXPECT_EQ(4, vqUTF8ToUTF16(out, 8, nullptr, -1, &written, 0));
  EXPECT_EQ(4, vqUTF8ToUTF16(out, 8, "a", -2, &written, 0));
}

}  // namespace

namespace {

// Every thread borrows from its own pool, so threads convert at once
// without sharing a converter.
TEST(ThreadConverters, ThreadsConvertAtTheSameTime) {
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  // Each thread puts its own digit in the text, so output produced with another thread's converter
  // would fail the check.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&failures, t] {
      for (int i = 0; i < 300; ++i) {
        char16_t text[] = u"caf\u00e9 0";
        text[5] = static_cast<char16_t>(u'0' + t);
        char out[16];
        if (zuGetANSIStrFromUTF16Str(text, out, sizeof out) != 6 || memcmp(out, "caf\xE9 ", 5) != 0 ||
            out[5] != '0' + t) {
          ++failures;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(0, failures.load());
}

}  // namespace
