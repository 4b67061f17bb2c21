// A lending pool of ICU converters keyed by character-set number.
#ifndef ZU_CONV_CONVERTER_POOL_H
#define ZU_CONV_CONVERTER_POOL_H

#include "zu/base/export.h"

#include <unicode/ucnv.h>

#include <cstdint>

#include "zu/conv/substitution.h"

constexpr uint32_t ZU_POOL_SETS = 8;
constexpr int32_t ZU_POOL_IDLE = 3;

// Owns its idle converters and their substitution records; a converter lent
// out belongs to the borrower until addAssoc takes it back. Entries keep
// their set's character sizes for good. No lock: one thread at a time.
struct ZU_EXPORT ZuICUHandleCache {
  struct Entry {
    int32_t key = 0;
    int32_t maxCharSize = 0;
    int32_t minCharSize = 0;
    int32_t idleCount = 0;
    UConverter* idle[ZU_POOL_IDLE] = {};
  };

  uint32_t count = 0;
  uint32_t capacity = 0;  // 1 to 8
  Entry entries[ZU_POOL_SETS];
  ICUSubstitutionErrorInfo* records[ZU_POOL_SETS][ZU_POOL_IDLE] = {};
  int32_t substitutionMode = ZU_SUBSTITUTE_SILENTLY;
  int32_t fallback = 0;

  // Capacity is clamped to 1..8. A mode other than 0 gives every converter
  // the pool opens its own record with handleCharacterSubstitution.
  ZuICUHandleCache(uint32_t capacity, int32_t substitutionMode, int32_t fallback);
  ~ZuICUHandleCache() { clearCache(); }
  ZuICUHandleCache(const ZuICUHandleCache&) = delete;
  ZuICUHandleCache& operator=(const ZuICUHandleCache&) = delete;

  // A converter for the set (the last one given back goes out first), or
  // null after recording why. *record receives its substitution record, or
  // null when the mode is 0.
  UConverter* getHandleForKey(int32_t key, ICUSubstitutionErrorInfo** record);
  // Gives a converter back: kept idle when its set has an entry with fewer
  // than three idle converters, otherwise closed. Always 0.
  int addAssoc(int32_t key, UConverter* converter, ICUSubstitutionErrorInfo* record);
  // Closes every idle converter; entries and their sizes stay.
  void clearCache();
  // Applies to the idle converters and to those opened later.
  void setEnableFallbackMapping(int32_t flag);
  // Bytes per character of the set; 2 and 1 when no converter opens (then
  // nothing is recorded). Either out argument may be null.
  void getCharSizes(int32_t key, int32_t* maximum, int32_t* minimum);

 private:
  Entry* find(int32_t key);
  UConverter* open(int32_t key, ICUSubstitutionErrorInfo** record);
  int prepare(UConverter* converter, ICUSubstitutionErrorInfo** record);
};

#endif
