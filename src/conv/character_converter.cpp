// CharacterConverter's converter and lead-byte map lookup.
#include "zu/conv/character_converter.h"

#include <cstring>

#include "zu/conv/code_pages.h"
#include "conv/conv_internal.h"
#include "zu/conv/conversions.h"
#include "zu/conv/converter_caches.h"
#include "zu/conv/converter_pool.h"
#include "zu/conv/lead_bytes.h"
#include "zu/core/error.h"
#include "zu/mds/ram.h"

namespace {

// Cache size used when a lookup finds the caches not yet created, so callers need not call
// initialize first.
constexpr uint32_t kDefaultCacheSize = 16;

// Opens the converter for a set number; on failure the reason is recorded before null is returned,
// so callers can just return 1.
UConverter* openRecording(int32_t characterSet) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = zuOpenConverterForSet(characterSet, &status);
  if (converter == nullptr) zuRecordOpenFailure(status, characterSet);
  return converter;
}

// Same as the number form, for a NUL-terminated converter name.
UConverter* openRecording(const char* name) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = zuOpenConverter(name, &status);
  if (converter == nullptr) zuRecordOpenFailure(status, name);
  return converter;
}

}  // namespace

CharacterConverter::CharacterConverter() { substitution.mode = ZU_SUBSTITUTE_NOTE; }

CharacterConverter::~CharacterConverter() { releaseCaches(); }

// Converters go before the substitution context they point to.
void CharacterConverter::releaseCaches() {
  delete numberCache;
  delete nameCache;
  delete mapCache;
  numberCache = nullptr;
  nameCache = nullptr;
  mapCache = nullptr;
  if (utf8Converter != nullptr) ucnv_close(utf8Converter);
  utf8Converter = nullptr;
  // The one-entry memos below point into the deleted caches, so they must be cleared too, or the
  // next lookup would hand back a converter that no longer exists.
  lastNumber_ = kNoCharacterSet;
  lastNumberConverter_ = nullptr;
  lastName_ = nullptr;
  lastNameLength_ = 0;
  lastNameConverter_ = nullptr;
  lastMapNumber_ = kNoCharacterSet;
  lastMap_ = nullptr;
}

// Starts from nothing: any existing caches, and every converter and map reached through them, are
// released first. Only the number and name caches are given cacheSize. Returns 0 or 1.
int CharacterConverter::initialize(uint32_t cacheSize) {
  releaseCaches();
  numberCache = new ZuIntHandleCache;
  nameCache = new ZuStrHandleCache;
  mapCache = new ZuPCU8Cache;
  if (numberCache == nullptr || nameCache == nullptr || mapCache == nullptr) {
    releaseCaches();
    return 1;
  }
  if (numberCache->initialize(cacheSize) != 0 || nameCache->initialize(cacheSize) != 0) return 1;
  return 0;
}

// The flag is kept so that prepare applies it to converters opened later; the caches are told too.
void CharacterConverter::setEnableFallbackMapping(int32_t flag) {
  fallback = flag;
  if (numberCache != nullptr) numberCache->setEnableFallbackMapping(flag);
  if (nameCache != nullptr) nameCache->setEnableFallbackMapping(flag);
}

// The shared substitution callback and fallback mappings; 1 after recording.
int CharacterConverter::prepare(UConverter* converter) {
  UErrorCode status = zuInstallSubstitution(converter, &substitution);
  if (U_FAILURE(status)) {
    addError(ZU_ERR_CONVERT_FAILED)
        .setSqlState(u"HY000", ZU_STATE_ID_HY000)
        .appendText(" Unable to set callback");
    return 1;
  }
  if (fallback != 0) ucnv_setFallback(converter, 1);
  return 0;
}

// Lookup order: the one-entry memo of the last set, then the number cache, then a fresh open. A
// fresh converter is prepared and added to the cache; if either step fails it is closed, so
// nothing is left open.
int CharacterConverter::getHandle(int32_t characterSet, UConverter** converter) {
  if (converter == nullptr) return 1;
  *converter = nullptr;
  // The converter test matters: after releaseCaches the memo holds kNoCharacterSet with a null
  // converter, so it must not match.
  if (lastNumberConverter_ != nullptr && characterSet == lastNumber_) {
    *converter = lastNumberConverter_;
    return 0;
  }
  if (numberCache == nullptr && initialize(kDefaultCacheSize) != 0) return 1;
  UConverter* found = numberCache->getHandleForKey(characterSet);
  if (found == nullptr) {
    found = openRecording(characterSet);
    if (found == nullptr) return 1;
    if (prepare(found) != 0 || numberCache->addAssoc(characterSet, found) != 0) {
      ucnv_close(found);
      return 1;
    }
  }
  lastNumber_ = characterSet;
  lastNumberConverter_ = found;
  *converter = found;
  return 0;
}

// The name need not be NUL-terminated; exactly length bytes are compared and copied.
int CharacterConverter::getHandle(const char* name, uint32_t length, UConverter** converter) {
  if (converter == nullptr || name == nullptr) return 1;
  *converter = nullptr;
  // The converter check guards memcmp, since lastName_ is null whenever lastNameConverter_ is.
  if (lastNameConverter_ != nullptr && length == lastNameLength_ &&
      memcmp(name, lastName_, length) == 0) {
    *converter = lastNameConverter_;
    return 0;
  }
  if (nameCache == nullptr && initialize(kDefaultCacheSize) != 0) return 1;
  const char* key = name;
  UConverter* found = nameCache->getHandleForKey(&key, length);
  if (found == nullptr) {
    // A NUL-terminated copy is needed for opening by name. The copy is given to the cache with the
    // converter and freed here if any step fails.
    auto* copy = static_cast<char*>(ramAllocC(static_cast<size_t>(length) + 1));
    if (copy == nullptr) return 1;
    memcpy(copy, name, length);
    copy[length] = 0;
    found = openRecording(copy);
    if (found == nullptr || prepare(found) != 0 || nameCache->addAssoc(copy, length, found) != 0) {
      if (found != nullptr) ucnv_close(found);
      ramFreeC(copy);
      return 1;
    }
    // The memo then points at the stored copy rather than the caller's buffer. On a hit, key keeps
    // whatever getHandleForKey, which takes it by address, left in it.
    key = copy;
  }
  lastName_ = key;
  lastNameLength_ = length;
  lastNameConverter_ = found;
  *converter = found;
  return 0;
}

// Same memo, cache and build pattern as getHandle. On a miss the converter comes from getHandle,
// which may open and cache it; the built map is freed if the cache will not take it.
int CharacterConverter::getPossibleLeadByteMap(int32_t characterSet, unsigned char** map) {
  if (map == nullptr) return 1;
  if (lastMap_ != nullptr && characterSet == lastMapNumber_) {
    *map = lastMap_;
    return 0;
  }
  if (mapCache == nullptr && initialize(kDefaultCacheSize) != 0) return 1;
  unsigned char* found = mapCache->getHandleForKey(characterSet);
  if (found == nullptr) {
    UConverter* converter = nullptr;
    if (getHandle(characterSet, &converter) != 0) return 1;
    if (generateLeadByteMap(converter, &found) != 0) return 1;
    if (mapCache->addAssoc(characterSet, found) != 0) {
      ramFreeC(found);
      return 1;
    }
  }
  lastMapNumber_ = characterSet;
  lastMap_ = found;
  *map = found;
  return 0;
}

int CharacterConverter::isPossibleLeadByte(int32_t characterSet, unsigned char byte, int* flag) {
  unsigned char* map = nullptr;
  if (getPossibleLeadByteMap(characterSet, &map) != 0) return 1;
  // The map is indexed by the byte's value; a null flag only makes sure the map exists.
  if (flag != nullptr) *flag = map[byte];
  return 0;
}

// 0 means no converter could be had for the set; the same holds for vqMinCharSize.
int32_t CharacterConverter::vqMaxCharSize(int32_t characterSet) {
  UConverter* converter = nullptr;
  return getHandle(characterSet, &converter) == 0 ? ucnv_getMaxCharSize(converter) : 0;
}

int32_t CharacterConverter::vqMinCharSize(int32_t characterSet) {
  UConverter* converter = nullptr;
  return getHandle(characterSet, &converter) == 0 ? ucnv_getMinCharSize(converter) : 0;
}
