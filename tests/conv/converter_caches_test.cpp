/*
 * Exercises the keyed caches behind CharacterConverter and its handle lookups by number and by
 * name. The int, string and lead-byte-map caches are tested directly: how they grow, which entry a
 * repeated key returns, and how a string key is swapped for the cache's stored copy. The
 * CharacterConverter tests go through getHandle, which fills those caches. When no converter
 * opens, getHandle returns 1 and records error 2739 with the failing key at the end of its text.
 * One substitution notice and one fallback setting apply across all of its converters.
 */
#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "zu/conv/character_converter.h"
#include "zu/conv/converter_caches.h"
#include "support/test_support.h"

namespace {

UConverter* open(const char* name) {
  UErrorCode status = U_ZERO_ERROR;
  return ucnv_open(name, &status);
}

// Makes a heap copy, including the terminator, to hand to the string cache as its key; lookups
// later hand back this same pointer.
char* copyOf(const char* name) {
  char* copy = static_cast<char*>(malloc(strlen(name) + 1));
  memcpy(copy, name, strlen(name) + 1);
  return copy;
}

TEST(IntHandleCache, GrowsAndFindsTheFirstEqualKey) {
  ZuIntHandleCache cache;
  ASSERT_EQ(0, cache.initialize(1));
  UConverter* a = open("UTF-8");
  UConverter* b = open("ISO-8859-1");
  UConverter* c = open("UTF-8");
  EXPECT_EQ(0, cache.addAssoc(106, a));
  EXPECT_EQ(0, cache.addAssoc(4, b));
  // A second entry for 106 is stored beside the first, not over it: count reaches 3, and lookups
  // keep returning the first converter, a.
  EXPECT_EQ(0, cache.addAssoc(106, c));
  EXPECT_EQ(3u, cache.count);
  EXPECT_EQ(4u, cache.capacity);  // 1, doubled twice
  EXPECT_EQ(a, cache.getHandleForKey(106));
  EXPECT_EQ(a, cache.getHandleForKey(106));
  EXPECT_EQ(b, cache.getHandleForKey(4));
  EXPECT_EQ(nullptr, cache.getHandleForKey(5));
  // The fallback switch reaches converters already held by the cache.
  cache.setEnableFallbackMapping(1);
  EXPECT_TRUE(ucnv_usesFallback(b));
}

TEST(IntHandleCache, UninitialisedCacheStillGrows) {
  ZuIntHandleCache cache;
  EXPECT_EQ(0, cache.addAssoc(4, open("ISO-8859-1")));
  // Without initialize, the first addAssoc still allocates, starting at capacity 16.
  EXPECT_EQ(16u, cache.capacity);
}

TEST(StrHandleCache, NamesMatchByteForByte) {
  ZuStrHandleCache cache;
  ASSERT_EQ(0, cache.initialize(2));
  UConverter* upper = open("UTF8");
  UConverter* lower = open("utf8");
  char* upperName = copyOf("UTF8");
  ASSERT_EQ(0, cache.addAssoc(upperName, 4, upper));
  ASSERT_EQ(0, cache.addAssoc(copyOf("utf8"), 4, lower));
  const char* key = "utf8-and-more";
  // Only the first length bytes are compared, byte for byte, so "utf8-and-more" with length 4
  // matches the utf8 entry and not UTF8. On a hit the caller's key pointer is redirected to the
  // stored copy.
  EXPECT_EQ(lower, cache.getHandleForKey(&key, 4));
  EXPECT_STREQ("utf8", key);  // now the cache's own copy
  key = "UTF8";
  EXPECT_EQ(upper, cache.getHandleForKey(&key, 4));
  EXPECT_EQ(upperName, key);
  key = "UTF";
  // A 3-byte key matches neither 4-byte entry.
  EXPECT_EQ(nullptr, cache.getHandleForKey(&key, 3));
}

TEST(PCU8Cache, KeepsMapsFromSixteenUp) {
  ZuPCU8Cache cache;
  auto* map = static_cast<unsigned char*>(calloc(256, 1));
  EXPECT_EQ(nullptr, cache.getHandleForKey(4));
  EXPECT_EQ(0, cache.addAssoc(4, map));
  EXPECT_EQ(16u, cache.capacity);
  EXPECT_EQ(map, cache.getHandleForKey(4));
  // Adding 20 keys to the first one makes 21 entries, past 16, so capacity doubles to 32 and the
  // earlier map stays reachable.
  for (int32_t key = 100; key < 120; ++key) {
    EXPECT_EQ(0, cache.addAssoc(key, static_cast<unsigned char*>(calloc(256, 1))));
  }
  EXPECT_EQ(32u, cache.capacity);
  EXPECT_EQ(map, cache.getHandleForKey(4));
}

TEST(CharacterConverter, HandlesByNumber) {
  zutest::ErrorListScope scope;
  CharacterConverter converter;
  ASSERT_EQ(0, converter.initialize(4));
  UConverter* utf8 = nullptr;
  UConverter* again = nullptr;
  UConverter* latin1 = nullptr;
  ASSERT_EQ(0, converter.getHandle(106, &utf8));
  ASSERT_EQ(0, converter.getHandle(4, &latin1));
  ASSERT_EQ(0, converter.getHandle(106, &again));  // from the cache, not the last one
  EXPECT_EQ(utf8, again);
  EXPECT_NE(utf8, latin1);
  UErrorCode status = U_ZERO_ERROR;
  EXPECT_STREQ("UTF-8", ucnv_getName(utf8, &status));
  UConverter* fallback = nullptr;
  // Number 0 opens ICU's default converter and is cached as well, so the count is 3, for 106, 4
  // and 0.
  ASSERT_EQ(0, converter.getHandle(0, &fallback));  // ICU's default converter
  EXPECT_EQ(3u, converter.numberCache->count);
  // On a failed open the handle is set to nullptr and the result is 1; the recorded text ends with
  // a space and the number.
  EXPECT_EQ(1, converter.getHandle(2000002024, &again));  // no converter in this ICU
  EXPECT_EQ(nullptr, again);
  EXPECT_EQ(2739, scope.lastNumber());
  std::u16string text = ZuErrorKeeper::getLastError()->getErrorTextW();
  EXPECT_EQ(u" 2000002024", text.substr(text.size() - 11));
  EXPECT_EQ(1, converter.getHandle(123456, &again));  // not the default converter
  EXPECT_EQ(nullptr, again);
  EXPECT_EQ(2739, scope.lastNumber());
  ASSERT_EQ(0, converter.getHandle(17, &again));  // through the registry's name
  EXPECT_STREQ("ibm-943_P15A-2003", ucnv_getName(again, &status));
  // Sizes are read from the cached converter: UTF-8 takes 1 to 3 bytes, and a number with no
  // converter gives 0.
  EXPECT_EQ(3, converter.vqMaxCharSize(106));
  EXPECT_EQ(1, converter.vqMinCharSize(106));
  EXPECT_EQ(0, converter.vqMaxCharSize(2000002024));
}

TEST(CharacterConverter, HandlesByName) {
  zutest::ErrorListScope scope;
  CharacterConverter converter;
  ASSERT_EQ(0, converter.initialize(4));
  UConverter* upper = nullptr;
  UConverter* lower = nullptr;
  UConverter* again = nullptr;
  // Only the given length is read, so "UTF8 and more" is cached as UTF8. The lower-case name gets
  // its own entry because matching is exact, and the later "UTF8" is a hit.
  ASSERT_EQ(0, converter.getHandle("UTF8 and more", 4, &upper));
  ASSERT_EQ(0, converter.getHandle("utf8", 4, &lower));
  ASSERT_EQ(0, converter.getHandle("UTF8", 4, &again));
  EXPECT_NE(upper, lower);
  EXPECT_EQ(upper, again);
  EXPECT_EQ(2u, converter.nameCache->count);
  EXPECT_EQ(1, converter.getHandle("no-such-converter", 17, &again));
  EXPECT_EQ(2739, scope.lastNumber());
  std::u16string text = ZuErrorKeeper::getLastError()->getErrorTextW();
  EXPECT_EQ(u" no-such-converter", text.substr(text.size() - 18));
}

TEST(CharacterConverter, SharedSubstitutionNoticeAndFallback) {
  CharacterConverter converter;
  ASSERT_EQ(0, converter.initialize(4));
  UConverter* latin1 = nullptr;
  ASSERT_EQ(0, converter.getHandle(4, &latin1));
  char out[8];
  UErrorCode status = U_ZERO_ERROR;
  ucnv_fromUChars(latin1, out, 8, u"ab", 2, &status);
  // One notice covers the converter: "ab" converts cleanly, then the euro sign, which ISO-8859-1
  // lacks, is replaced by 0x1A and sets it.
  EXPECT_EQ(0, converter.wasSubstituted());
  ucnv_fromUChars(latin1, out, 8, u"a\u20ac", 2, &status);
  EXPECT_EQ(1, converter.wasSubstituted());
  EXPECT_EQ(std::string("a\x1A"), std::string(out, 2));
  // Fallback reaches handles already open and handles opened afterwards, such as 2252 here.
  converter.setEnableFallbackMapping(1);
  EXPECT_TRUE(ucnv_usesFallback(latin1));
  UConverter* later = nullptr;
  ASSERT_EQ(0, converter.getHandle(2252, &later));
  EXPECT_TRUE(ucnv_usesFallback(later));
}

TEST(CharacterConverter, LeadByteMapsAreGeneratedOnce) {
  CharacterConverter converter;
  ASSERT_EQ(0, converter.initialize(4));
  unsigned char* map = nullptr;
  // A number's map is built on the first request and the same buffer comes back afterwards;
  // mapCache holds one map per number.
  ASSERT_EQ(0, converter.getPossibleLeadByteMap(2024, &map));  // Windows-31J
  unsigned char* other = nullptr;
  ASSERT_EQ(0, converter.getPossibleLeadByteMap(106, &other));
  unsigned char* again = nullptr;
  ASSERT_EQ(0, converter.getPossibleLeadByteMap(2024, &again));
  EXPECT_EQ(map, again);
  EXPECT_EQ(2u, converter.mapCache->count);
  int flag = -1;
  // 0x81 is flagged as a possible lead byte for 2024, and 'A' is not.
  EXPECT_EQ(0, converter.isPossibleLeadByte(2024, 0x81, &flag));
  EXPECT_EQ(1, flag);
  EXPECT_EQ(0, converter.isPossibleLeadByte(2024, 'A', &flag));
  EXPECT_EQ(0, flag);
  // A number with no converter gets no map, and the call returns 1.
  EXPECT_EQ(1, converter.getPossibleLeadByteMap(2000002024, &again));
}

TEST(CharacterConverter, WorksWithoutAnExplicitInitialize) {
  CharacterConverter* converter = new CharacterConverter;
  ASSERT_NE(nullptr, converter);
  UConverter* handle = nullptr;
  // getHandle works before any initialize call.
  EXPECT_EQ(0, converter->getHandle(4, &handle));
  EXPECT_NE(nullptr, handle);
  EXPECT_EQ(0, converter->initialize(2));  // starts over with empty caches
  EXPECT_EQ(0u, converter->numberCache->count);
  delete converter;
}

}  // namespace
