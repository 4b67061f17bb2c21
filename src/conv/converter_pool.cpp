// The lending pool: up to eight sets, three idle converters each.
#include "zu/conv/converter_pool.h"

#include <new>

#include "zu/conv/code_pages.h"
#include "conv/conv_internal.h"
#include "zu/conv/conversions.h"
#include "zu/mds/ram.h"

namespace {

// The three UTF-16 set numbers; getCharSizes answers 2 and 2 for them without finding or opening a
// converter.
bool isUtf16Set(int32_t key) {
  return key == ZU_CS_UTF16BE || key == ZU_CS_UTF16LE || key == ZU_CS_UTF16;
}

// Either pointer may be null, and that one is then left untouched, so callers can ask for only one
// of the two sizes.
void setSizes(int32_t* maximum, int32_t* minimum, int32_t max, int32_t min) {
  if (maximum != nullptr) *maximum = max;
  if (minimum != nullptr) *minimum = min;
}

// Closes first: ICU calls the callback with the record as context on close.
void discard(UConverter* converter, ICUSubstitutionErrorInfo* record) {
  if (converter != nullptr) ucnv_close(converter);
  ramFreeC(record);
}

// The registry's name of the rows whose table name is ICU's converter name
// rather than the registry's (1015 and 4971 name converters every ICU
// carries).
constexpr ZuIdToName kRegistryNames[] = {
    {17, "Shift_JIS"},      {29, "INVARIANT"},   {36, "KS_C_5601-1987"},
    {2016, "IBM-Thai"},     {2024, "Windows-31J"}, {2101, "Big5-HKSCS"},
};

// The name to try when this ICU lacks the table's converter: the registry's
// name, else the documented one; null when there is none.
const char* otherName(int32_t characterSet) {
  const char* name =
      ucnvMapToName(characterSet, kRegistryNames, sizeof kRegistryNames / sizeof kRegistryNames[0]);
  if (name != nullptr) return name;
  return ucnvMapToName(characterSet, IANAtoICUTableExport, IANAtoICUTableExportRows);
}

}  // namespace

// A null or empty name passes null to ucnv_open, which asks ICU for its default converter; the
// result is null whenever the status reports failure, so callers need test only the pointer.
UConverter* zuOpenConverter(const char* name, UErrorCode* status) {
  UConverter* converter = ucnv_open(name != nullptr && *name != 0 ? name : nullptr, status);
  return U_SUCCESS(*status) ? converter : nullptr;
}

UConverter* zuOpenConverterForSet(int32_t characterSet, UErrorCode* status) {
  // Set 0 and ZU_CS_DEFAULT both take ICU's default converter.
  if (characterSet == 0 || characterSet == ZU_CS_DEFAULT) return zuOpenConverter(nullptr, status);
  const char* name = ucnvIANAidToICUname(characterSet);
  // A set with no ICU name is reported as a missing data file, so callers record it the same way
  // as absent converter data.
  if (name == nullptr) {
    *status = U_FILE_ACCESS_ERROR;
    return nullptr;
  }
  UConverter* converter = zuOpenConverter(name, status);
  // Only a missing data file earns a second try; success and every other failure return at once.
  if (converter != nullptr || *status != U_FILE_ACCESS_ERROR) return converter;
  const char* other = otherName(characterSet);
  // Without another name, or with one that ucnvCompareNames finds equal to the first, a retry
  // would open the same converter, so the status stays U_FILE_ACCESS_ERROR.
  if (other == nullptr || ucnvCompareNames(other, name) == 0) return nullptr;
  *status = U_ZERO_ERROR;
  converter = zuOpenConverter(other, status);
  if (converter == nullptr) *status = U_FILE_ACCESS_ERROR;  // the set has no converter here
  return converter;
}

// The set count is clamped into 1 to ZU_POOL_SETS; for example, 0 gives a pool of one set.
ZuICUHandleCache::ZuICUHandleCache(uint32_t poolCapacity, int32_t mode, int32_t fallbackFlag)
    : capacity(poolCapacity < 1 ? 1 : poolCapacity > ZU_POOL_SETS ? ZU_POOL_SETS : poolCapacity),
      substitutionMode(mode),
      fallback(fallbackFlag) {}

// Linear search over the count entries filled so far.
ZuICUHandleCache::Entry* ZuICUHandleCache::find(int32_t key) {
  for (uint32_t i = 0; i < count; ++i) {
    if (entries[i].key == key) return &entries[i];
  }
  return nullptr;
}

// Substitution record and callback, fallback mappings. 1 after recording
// the failure; the caller closes the converter.
int ZuICUHandleCache::prepare(UConverter* converter, ICUSubstitutionErrorInfo** record) {
  // Cleared first so that a caller never keeps a stale record on any path, including silent mode,
  // where no record is made.
  if (record != nullptr) *record = nullptr;
  if (substitutionMode != ZU_SUBSTITUTE_SILENTLY) {
    void* block = ramAllocC(sizeof(ICUSubstitutionErrorInfo));
    if (block == nullptr) return 1;
    // Built in place in the ramAllocC block and later released with ramFreeC alone.
    auto* info = new (block) ICUSubstitutionErrorInfo;
    info->mode = substitutionMode;
    UErrorCode status = zuInstallSubstitution(converter, info);
    if (U_FAILURE(status)) {
      ramFreeC(info);
      checkICUreturn(status);
      return 1;
    }
    if (record != nullptr) {
      *record = info;
    } else {
      ramFreeC(info);
    }
  }
  // Fallback mappings are applied to every converter that prepare finishes, whether pooled or lent
  // outside the pool.
  if (fallback != 0) ucnv_setFallback(converter, 1);
  return 0;
}

// Opens a converter that is not yet pooled; an open failure is recorded with the set number, and a
// prepare failure closes the converter.
UConverter* ZuICUHandleCache::open(int32_t key, ICUSubstitutionErrorInfo** record) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = zuOpenConverterForSet(key, &status);
  if (converter == nullptr) {
    zuRecordOpenFailure(status, key);
    return nullptr;
  }
  if (prepare(converter, record) != 0) {
    ucnv_close(converter);
    return nullptr;
  }
  return converter;
}

// Lends the most recently returned idle converter; for example, with idleCount 2 it takes idle[1]
// and records[index][1], clears both slots and leaves idleCount at 1.
UConverter* ZuICUHandleCache::getHandleForKey(int32_t key, ICUSubstitutionErrorInfo** record) {
  ICUSubstitutionErrorInfo* ignored = nullptr;
  if (record == nullptr) record = &ignored;
  *record = nullptr;
  if (Entry* entry = find(key)) {
    if (entry->idleCount > 0) {
      int32_t last = --entry->idleCount;
      UConverter* converter = entry->idle[last];
      // The records live in a separate array indexed by the entry's position, so that position is
      // needed to reach the slot.
      uint32_t index = static_cast<uint32_t>(entry - entries);
      *record = records[index][last];
      entry->idle[last] = nullptr;
      records[index][last] = nullptr;
      return converter;
    }
    // A known set with no idle converter gets a fresh one; addAssoc pools it later only if an idle
    // slot is free.
    return open(key, record);
  }
  // With every set slot in use, an unknown set still gets a converter, but addAssoc will close it
  // because find cannot match the set.
  if (count >= capacity) return open(key, record);
  // The entry is filled before the open but count grows only after success, so a failed open
  // leaves the slot to be overwritten by the next new set.
  Entry& entry = entries[count];
  entry = Entry{};
  entry.key = key;
  UConverter* converter = open(key, record);
  if (converter == nullptr) return nullptr;
  // The sizes are read once here so getCharSizes can answer without a converter.
  entry.maxCharSize = ucnv_getMaxCharSize(converter);
  entry.minCharSize = ucnv_getMinCharSize(converter);
  ++count;
  return converter;
}

// Takes ownership of the converter and its record and always returns 0; a converter for an unknown
// set, or one beyond ZU_POOL_IDLE idle converters, is closed with its record instead.
int ZuICUHandleCache::addAssoc(int32_t key, UConverter* converter,
                               ICUSubstitutionErrorInfo* record) {
  Entry* entry = find(key);
  if (converter == nullptr || entry == nullptr || entry->idleCount >= ZU_POOL_IDLE) {
    discard(converter, record);
    return 0;
  }
  uint32_t index = static_cast<uint32_t>(entry - entries);
  entry->idle[entry->idleCount] = converter;
  records[index][entry->idleCount] = record;
  ++entry->idleCount;
  return 0;
}

// Closes only the idle converters; entries keep their sets and sizes, and lent converters are not
// reached.
void ZuICUHandleCache::clearCache() {
  for (uint32_t i = 0; i < count; ++i) {
    Entry& entry = entries[i];
    for (int32_t j = entry.idleCount - 1; j >= 0; --j) {
      discard(entry.idle[j], records[i][j]);
      entry.idle[j] = nullptr;
      records[i][j] = nullptr;
    }
    entry.idleCount = 0;
  }
}

// The flag is stored for converters opened later but applied now only to idle ones; lent
// converters are not reached.
void ZuICUHandleCache::setEnableFallbackMapping(int32_t flag) {
  fallback = flag;
  for (uint32_t i = 0; i < count; ++i) {
    for (int32_t j = 0; j < entries[i].idleCount; ++j) {
      ucnv_setFallback(entries[i].idle[j], flag != 0);
    }
  }
}

void ZuICUHandleCache::getCharSizes(int32_t key, int32_t* maximum, int32_t* minimum) {
  if (isUtf16Set(key)) {
    setSizes(maximum, minimum, 2, 2);
    return;
  }
  if (Entry* entry = find(key)) {
    setSizes(maximum, minimum, entry->maxCharSize, entry->minCharSize);
    return;
  }
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = zuOpenConverterForSet(key, &status);
  // When no converter opens, the guess of 2 and 1 is returned and nothing is recorded.
  if (converter == nullptr) {
    setSizes(maximum, minimum, 2, 1);
    return;
  }
  int32_t max = ucnv_getMaxCharSize(converter);
  int32_t min = ucnv_getMinCharSize(converter);
  setSizes(maximum, minimum, max, min);
  ICUSubstitutionErrorInfo* record = nullptr;
  // The sizes are already written, so a full pool or a failed prepare only closes the converter.
  if (count >= capacity || prepare(converter, &record) != 0) {
    ucnv_close(converter);
    return;
  }
  // Otherwise the converter becomes the new set's first idle converter, and the next
  // getHandleForKey lends it without opening another.
  Entry& entry = entries[count];
  entry = Entry{};
  entry.key = key;
  entry.maxCharSize = max;
  entry.minCharSize = min;
  entry.idle[0] = converter;
  entry.idleCount = 1;
  records[count][0] = record;
  ++count;
}
