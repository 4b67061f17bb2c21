/*
 * Tests the lead byte maps. generateLeadByteMap builds a 256-entry table for a converter that
 * marks each byte able to begin a multibyte character. getPossibleLeadByteMap caches one map per
 * code page in a ZuPCU8Cache, building it with a converter borrowed from a ZuICUHandleCache, and
 * the count functions step through text by that map. Byte counts made by a converter and by the
 * UTF-8 routine are checked separately for characters longer than two bytes.
 */
#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <cstdlib>
#include <string>

#include "zu/conv/converter_caches.h"
#include "zu/conv/converter_pool.h"
#include "zu/conv/lead_bytes.h"
#include "conv_test_support.h"

namespace {

using convtest::Converter;

// The ranges of bytes marked 1, as text ("81-9F E0-FC").
std::string ranges(const unsigned char* map) {
  // A range starts only at a marked byte whose predecessor is unmarked, and the inner loop extends
  // it, so Shift_JIS gives 81-9F E0-FC. A map with no marks gives an empty string.
  std::string text;
  for (int i = 0; i < 256; ++i) {
    if (map[i] == 0 || (i > 0 && map[i - 1] != 0)) continue;
    int last = i;
    while (last + 1 < 256 && map[last + 1] != 0) ++last;
    char piece[16];
    // The blank goes only before the second and later ranges.
    snprintf(piece, sizeof piece, "%s%02X-%02X", text.empty() ? "" : " ", i, last);
    text += piece;
  }
  return text;
}

TEST(LeadByteMap, MarksBytesThatStartLongerCharacters) {
  struct Case {
    const char* set;
    const char* leads;
  } cases[] = {
      {"Shift_JIS", "81-9F E0-FC"}, {"EUC-JP", "8E-8F A1-FE"}, {"GB18030", "81-FE"},
      {"UTF-8", "C2-F4"},  // 80-BF and F5-FF are invalid alone, not lead bytes
      {"windows-1252", ""}, {"IBM037", ""},
  };
  for (const Case& c : cases) {
    Converter converter(c.set);
    unsigned char* map = nullptr;
    // The map comes back allocated and is released with free below, so the caller owns it.
    ASSERT_EQ(0, generateLeadByteMap(converter.get(), &map));
    EXPECT_EQ(c.leads, ranges(map)) << c.set;
    // The converter is left usable and reset.
    UErrorCode status = U_ZERO_ERROR;
    char16_t units[4];
    // Converting the single byte A to exactly one unit shows the converter holds no partial
    // character after the map is built.
    EXPECT_EQ(1, ucnv_toUChars(converter.get(), units, 4, "A", 1, &status));
    free(map);
  }
}

TEST(LeadByteMap, CachedPerSetThroughThePool) {
  ZuPCU8Cache maps;
  ZuICUHandleCache pool(8, ZU_SUBSTITUTE_SILENTLY, 0);
  unsigned char* map = nullptr;
  ASSERT_EQ(0, getPossibleLeadByteMap(&maps, &pool, 2024, &map));
  EXPECT_EQ(1, pool.entries[0].idleCount);  // its converter went back
  unsigned char* again = nullptr;
  ASSERT_EQ(0, getPossibleLeadByteMap(&maps, &pool, 2024, &again));
  // The second call returns the same pointer and the cache still has one entry, so each code
  // page's map is built once.
  EXPECT_EQ(map, again);
  EXPECT_EQ(1u, maps.count);
  // Code page 2000002024 fails with 1 and adds no entry, so the count stays at one until 2028 is
  // looked up.
  EXPECT_EQ(1, getPossibleLeadByteMap(&maps, &pool, 2000002024, &again));
  int flag = -1;
  ASSERT_EQ(0, isPossibleLeadByte(&maps, 2024, 0xE0, &flag));
  EXPECT_EQ(1, flag);
  ASSERT_EQ(0, isPossibleLeadByte(&maps, 2028, 0xE0, &flag));  // generated on the thread's pool
  EXPECT_EQ(0, flag);
  EXPECT_EQ(2u, maps.count);
}

// getCounts steps with the 2024 map. A marked byte swallows the next byte whatever its value, so
// \x81\x81 is one complete two-byte character. A lead byte with nothing after it counts as a
// character but adds no complete bytes, so \x81 gives 1 and 0.
TEST(LeadByteCounts, StepByTheMap) {
  ZuPCU8Cache maps;
  struct Case {
    std::string text;
    int32_t chars;
    int32_t bytes;  // of complete characters
  } cases[] = {
      {"ab", 2, 2},
      {"a\x82\xA0" "b", 3, 4},
      {"a\x82\xA0\x81", 3, 3},   // a lone lead byte at the end
      {"\x81\x81", 1, 2},        // the trail byte has a lead value: still complete
      {"\x81\x81\x81", 2, 2},
      {"\x81", 1, 0},
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    int32_t chars = -1;
    int32_t bytes = -1;
    auto length = static_cast<int32_t>(c.text.size());
    ASSERT_EQ(0, getCounts(&maps, 2024, c.text.data(), length, &bytes, &chars));
    EXPECT_EQ(c.chars, chars) << c.text;
    EXPECT_EQ(c.bytes, bytes) << c.text;
    ASSERT_EQ(0, getCountOfChars(&maps, 2024, c.text.data(), length, &chars));
    EXPECT_EQ(c.chars, chars);
    ASSERT_EQ(0, getCountOfBytes(&maps, 2024, c.text.data(), length, &bytes));
    EXPECT_EQ(c.bytes, bytes);
  }
  int32_t bytes = 0;
  // Null text with a nonzero length fails with 1.
  EXPECT_EQ(1, getCountOfBytes(&maps, 2024, nullptr, 3, &bytes));
}

// Here the converter decides, so an EUC-JP three-byte or GB18030 four-byte character counts only
// when whole. For example, a\x8F\xA1 stops at 1 byte.
TEST(LeadByteCounts, ByConverterForAnyCharacterLength) {
  struct Case {
    const char* set;
    std::string text;
    int32_t bytes;
  } cases[] = {
      {"EUC-JP", "a\x8F\xA1\xA1", 4},   // a complete three-byte character
      {"EUC-JP", "a\x8F\xA1", 1},
      {"GB18030", "a\x81\x30\x81", 1},  // three bytes of a four-byte character
      {"GB18030", "a\x81\x30\x81\x30", 5},
      {"Shift_JIS", "\x81\x81", 2},
      {"Shift_JIS", "\x81\x81\x81", 2},
      {"UTF-8", "ab\xE2\x82", 2},
      {"windows-1252", "ab\x81", 3},
  };
  for (const Case& c : cases) {
    Converter converter(c.set);
    int32_t bytes = -1;
    ASSERT_EQ(0, getCountOfBytes(converter.get(), c.text.data(), static_cast<int32_t>(c.text.size()),
                                 &bytes));
    EXPECT_EQ(c.bytes, bytes) << c.set << " " << c.text.size();
  }
}

// getCountOfUTF8Bytes returns the whole length when the text ends on a complete sequence. It
// returns 0 when the final bytes do not form one, including a stray continuation byte after a
// complete character.
TEST(LeadByteCounts, Utf8EndsInsideACharacter) {
  struct Case {
    std::string text;
    int32_t result;
  } cases[] = {
      {"abc", 3},      {"ab\xE2\x82\xAC", 5}, {"ab\xE2\x82", 0}, {"\xC3", 0},
      {"\xF0\x9F\x98", 0}, {"\xF0\x9F\x98\x80", 4}, {"", 0}, {"\xC3\xA9", 2},
      // A last high byte that no lead byte of the right length completes.
      {"a\x80", 0},    {"a\xC0", 0},          {"\xC3\xA9\xA9", 0}, {"\xC3\xA9\x80", 0},
      {"\xE2\x82\xAC\x80", 0}, {"\x80\x80\x80\x80", 0}, {"a\xF0\x9F\x98\x80\x80", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, getCountOfUTF8Bytes(c.text.data(), static_cast<int32_t>(c.text.size())))
        << c.text.size();
  }
}

}  // namespace
