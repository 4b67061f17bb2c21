/*
 * Tests ZuICUHandleCache, a pool of ICU converters keyed by set number. getHandleForKey lends an
 * idle converter or opens a new one, and addAssoc takes it back. Each entry keeps at most three
 * idle converters and lends the most recently returned first. Sets beyond the fixed capacity get
 * no entry, and their converters are closed when returned. The pool's mode decides whether a
 * substitution record travels with each converter; char sizes outlive clearCache, and the fallback
 * setting reaches idle and newly opened converters.
 */
#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <string>

#include "zu/conv/converter_pool.h"
#include "support/test_support.h"

namespace {

TEST(ConverterPool, LendsLastGivenBackFirstAndKeepsThreeIdle) {
  ZuICUHandleCache pool(8, ZU_SUBSTITUTE_SILENTLY, 0);
  UConverter* a = pool.getHandleForKey(4, nullptr);
  UConverter* b = pool.getHandleForKey(4, nullptr);
  UConverter* c = pool.getHandleForKey(4, nullptr);
  UConverter* d = pool.getHandleForKey(4, nullptr);
  ASSERT_NE(nullptr, a);
  EXPECT_NE(a, b);
  // Lending leaves no idle converters behind: four are out, under a single entry with idle count
  // 0.
  EXPECT_EQ(1u, pool.count);
  EXPECT_EQ(0, pool.entries[0].idleCount);
  pool.addAssoc(4, a, nullptr);
  pool.addAssoc(4, b, nullptr);
  EXPECT_EQ(2, pool.entries[0].idleCount);
  pool.addAssoc(4, c, nullptr);
  pool.addAssoc(4, d, nullptr);  // a fourth is closed
  EXPECT_EQ(3, pool.entries[0].idleCount);
  // Idle converters are lent newest first, c and then b; d was closed on return.
  EXPECT_EQ(c, pool.getHandleForKey(4, nullptr));
  EXPECT_EQ(b, pool.getHandleForKey(4, nullptr));
  pool.addAssoc(4, b, nullptr);
  pool.addAssoc(4, c, nullptr);
}

TEST(ConverterPool, SetsBeyondCapacityBelongToNoEntry) {
  ZuICUHandleCache pool(2, ZU_SUBSTITUTE_SILENTLY, 0);
  UConverter* first = pool.getHandleForKey(4, nullptr);
  UConverter* second = pool.getHandleForKey(106, nullptr);
  // A third set past capacity 2 still opens a converter but gets no entry.
  UConverter* third = pool.getHandleForKey(2252, nullptr);
  ASSERT_NE(nullptr, third);
  EXPECT_EQ(2u, pool.count);
  pool.addAssoc(2252, third, nullptr);  // no entry: closed
  EXPECT_EQ(2u, pool.count);
  pool.addAssoc(4, first, nullptr);
  pool.addAssoc(106, second, nullptr);
  EXPECT_EQ(1, pool.entries[0].idleCount);
  EXPECT_EQ(1, pool.entries[1].idleCount);
  // Capacity is clamped to the range 1 to 8: 0 becomes 1 and 99 becomes 8.
  EXPECT_EQ(1u, ZuICUHandleCache(0, 0, 0).capacity);
  EXPECT_EQ(8u, ZuICUHandleCache(99, 0, 0).capacity);
}

TEST(ConverterPool, FailedOpenRecordsAndAddsNoEntry) {
  zutest::ErrorListScope scope;
  ZuICUHandleCache pool(8, ZU_SUBSTITUTE_SILENTLY, 0);
  EXPECT_EQ(nullptr, pool.getHandleForKey(2000002024, nullptr));  // no such converter in this ICU
  // A failed open adds no entry and records 2739, with the number ending the text.
  EXPECT_EQ(0u, pool.count);
  EXPECT_EQ(2739, scope.lastNumber());
  std::u16string text = ZuErrorKeeper::getLastError()->getErrorTextW();
  EXPECT_EQ(u" 2000002024", text.substr(text.size() - 11));
  EXPECT_EQ(nullptr, pool.getHandleForKey(123456, nullptr));  // no set: not the default converter
  EXPECT_EQ(0u, pool.count);
}

TEST(ConverterPool, CharSizes) {
  zutest::ErrorListScope scope;
  ZuICUHandleCache pool(1, ZU_SUBSTITUTE_SILENTLY, 0);
  int32_t max = 0;
  int32_t min = 0;
  for (int32_t utf16 : {1013, 1014, 1015}) {
    // The three UTF-16 numbers give 2 and 2 without opening anything.
    pool.getCharSizes(utf16, &max, &min);
    EXPECT_EQ(2, max);
    EXPECT_EQ(2, min);
  }
  EXPECT_EQ(0u, pool.count);  // nothing opened for them
  pool.getCharSizes(2000002024, &max, &min);  // cannot be opened: no error either
  // A set that cannot open reports max 2 and min 1, with no error recorded and no entry added.
  EXPECT_EQ(2, max);
  EXPECT_EQ(1, min);
  EXPECT_EQ(0, scope.lastNumber());
  EXPECT_EQ(0u, pool.count);
  pool.getCharSizes(18, &max, &min);  // EUC-JP gets the one entry, its converter idle
  EXPECT_EQ(3, max);
  EXPECT_EQ(1, min);
  EXPECT_EQ(1u, pool.count);
  EXPECT_EQ(1, pool.entries[0].idleCount);
  pool.getCharSizes(1018, &max, &min);  // table full: measured and closed
  EXPECT_EQ(4, max);
  EXPECT_EQ(4, min);
  EXPECT_EQ(1u, pool.count);
  // Either out pointer may be null; min is still written.
  pool.getCharSizes(18, nullptr, &min);
  EXPECT_EQ(1, min);
}

TEST(ConverterPool, ClearCacheKeepsSizesAndOpensAfresh) {
  ZuICUHandleCache pool(8, ZU_SUBSTITUTE_SILENTLY, 0);
  UConverter* c = pool.getHandleForKey(106, nullptr);
  pool.addAssoc(106, c, nullptr);
  // Idle converters are dropped while the entry stays, so max 3 is still known and the next lend
  // opens a fresh converter.
  pool.clearCache();
  EXPECT_EQ(0, pool.entries[0].idleCount);
  int32_t max = 0;
  pool.getCharSizes(106, &max, nullptr);
  EXPECT_EQ(3, max);
  UConverter* fresh = pool.getHandleForKey(106, nullptr);
  ASSERT_NE(nullptr, fresh);
  pool.addAssoc(106, fresh, nullptr);
}

TEST(ConverterPool, FallbackReachesIdleAndNewConvertersOnly) {
  ZuICUHandleCache pool(8, ZU_SUBSTITUTE_SILENTLY, 0);
  UConverter* lent = pool.getHandleForKey(2252, nullptr);
  UConverter* idle = pool.getHandleForKey(2252, nullptr);
  pool.addAssoc(2252, idle, nullptr);
  // Fallback is set on idle converters and on converters opened later, but not on one already lent
  // out.
  pool.setEnableFallbackMapping(1);
  EXPECT_TRUE(ucnv_usesFallback(idle));
  EXPECT_FALSE(ucnv_usesFallback(lent));
  UConverter* again = pool.getHandleForKey(2252, nullptr);
  UConverter* fresh = pool.getHandleForKey(2252, nullptr);
  EXPECT_EQ(idle, again);
  EXPECT_TRUE(ucnv_usesFallback(fresh));
  for (UConverter* c : {lent, again, fresh}) pool.addAssoc(2252, c, nullptr);
}

TEST(ConverterPool, SubstitutionRecordsTravelWithTheirConverters) {
  // In note mode each lent converter comes with a record, set as the context of the from-Unicode
  // callback handleCharacterSubstitution. The record counts substitutions and is lent again
  // together with its converter.
  ZuICUHandleCache pool(8, ZU_SUBSTITUTE_NOTE, 0);
  ICUSubstitutionErrorInfo* record = nullptr;
  UConverter* converter = pool.getHandleForKey(4, &record);
  ASSERT_NE(nullptr, record);
  EXPECT_EQ(ZU_SUBSTITUTE_NOTE, record->mode);
  EXPECT_EQ(0, record->substituted);
  UConverterFromUCallback callback = nullptr;
  const void* context = nullptr;
  ucnv_getFromUCallBack(converter, &callback, &context);
  EXPECT_EQ(&handleCharacterSubstitution, callback);
  EXPECT_EQ(record, context);
  char out[8];
  UErrorCode status = U_ZERO_ERROR;
  ucnv_fromUChars(converter, out, 8, u"a\u20ac", 2, &status);
  EXPECT_EQ(1, record->substituted);
  pool.addAssoc(4, converter, record);
  ICUSubstitutionErrorInfo* again = nullptr;
  EXPECT_EQ(converter, pool.getHandleForKey(4, &again));
  EXPECT_EQ(record, again);
  pool.addAssoc(4, converter, again);
  ZuICUHandleCache silent(8, ZU_SUBSTITUTE_SILENTLY, 0);
  ICUSubstitutionErrorInfo* none = record;
  // Silent mode clears the record pointer even when it arrives non-null.
  UConverter* plain = silent.getHandleForKey(4, &none);
  EXPECT_EQ(nullptr, none);
  silent.addAssoc(4, plain, none);
}

TEST(ConverterPool, FailingModeStopsTheConversion) {
  ZuICUHandleCache pool(8, ZU_SUBSTITUTE_FAIL, 0);
  ICUSubstitutionErrorInfo* record = nullptr;
  UConverter* converter = pool.getHandleForKey(4, &record);
  char out[8];
  UErrorCode status = U_ZERO_ERROR;
  ucnv_fromUChars(converter, out, 8, u"a\u20ac", 2, &status);
  // Fail mode ends the conversion at the unmappable character with U_INVALID_CHAR_FOUND; the reset
  // clears the stopped conversion's state before the converter goes back to the pool.
  EXPECT_EQ(U_INVALID_CHAR_FOUND, status);
  ucnv_reset(converter);
  pool.addAssoc(4, converter, record);
}

}  // namespace
