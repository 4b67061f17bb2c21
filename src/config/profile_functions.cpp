// Profile functions over the task's shared caches, by file name and through
// a cache pointer. Functions that do not release their use leave the cache
// in the task's list for later calls.
#include "zu/bos/bos.h"
#include "zu/config/profile.h"
#include "config/ini_lookup_access.h"

namespace {

// Reading passes no open flags, so a missing file is not created.
constexpr uint32_t kRead = 0;
constexpr uint32_t kWrite = BOS_OPEN_CREATE_MISSING;  // a missing private file is created

// Returns null for a null file name or when the task has no cache list. Otherwise returns the
// list's open result, a use that must be released with releaseShared or left held in the list.
ZuIniFileCache* openShared(const char* fileName, uint32_t flags) {
  if (fileName == nullptr) return nullptr;
  ZuIniFileCacheList* list = ZuIniFileCacheList::forTask();
  return list != nullptr ? list->open(fileName, flags) : nullptr;
}

// Hands a use back to the task's list; a null cache or a missing list makes this do nothing.
void releaseShared(ZuIniFileCache* cache) {
  if (cache == nullptr) return;
  if (ZuIniFileCacheList* list = ZuIniFileCacheList::forTask()) list->close(cache);
}

}  // namespace

int zuWriteProfileString(const char* section, const char* entry, const char* value,
                         const char* fileName) {
  // kWrite creates a missing file before the write, and this use is never released.
  ZuIniFileCache* cache = openShared(fileName, kWrite);
  return cache != nullptr ? cache->bosPutProfileString(section, entry, value) : 0;
}

uint32_t zuGetProfileInt(const char* section, const char* entry, uint32_t defaultValue,
                         const char* fileName) {
  // This open is read-only, so a missing file yields defaultValue and is not created.
  ZuIniFileCache* cache = openShared(fileName, kRead);
  return cache != nullptr ? cache->bosGetProfileInt(section, entry, defaultValue) : defaultValue;
}

// Both init functions open in the same way, for writing; the use stays held until
// zuPrivateProfileTerm releases it.
ZuIniFileCache* zuProfileInit(const char* fileName) { return openShared(fileName, kWrite); }

ZuIniFileCache* zuPrivateProfileInit(const char* fileName) { return openShared(fileName, kWrite); }

void zuPrivateProfileTerm(ZuIniFileCache* cache) { releaseShared(cache); }

int zuWritePrivateProfileString(const char* section, const char* entry, const char* value,
                                const char* fileName) {
  ZuIniFileCache* cache = openShared(fileName, kWrite);
  if (cache == nullptr) return 0;
  // The result is taken before the use is released, and it is returned as the rewrite gave it.
  int result = cache->bosPutProfileString(section, entry, value);
  releaseShared(cache);
  return result;
}

uint32_t zuGetPrivateProfileInt(const char* section, const char* entry, uint32_t defaultValue,
                                const char* fileName) {
  bool checked = false;
  // openForReading fills checked, which is passed on with the cache so the number lookup can tell
  // whether the reload check already ran.
  ZuIniFileCache* cache = ZuIniLookupAccess::openForReading(fileName, &checked);
  if (cache == nullptr) return defaultValue;
  uint32_t number = ZuIniLookupAccess::number(cache, section, entry, defaultValue, checked);
  releaseShared(cache);
  return number;
}

uint32_t zuGetPrivateProfileSection(const char* section, char* output, uint32_t size,
                                    const char* fileName) {
  bool checked = false;
  ZuIniFileCache* cache = ZuIniLookupAccess::openForReading(fileName, &checked);
  if (cache == nullptr) {
    // Without a file the listing is empty: output gets a lone NUL when it has room, and 0 is
    // returned.
    if (output != nullptr && size > 0) output[0] = '\0';
    return 0;
  }
  // This use is not released, unlike the number lookup above.
  return ZuIniLookupAccess::section(cache, section, output, size, checked);
}

// ---- through a cache pointer ----

uint32_t zuGetPrivateProfileString(const char* section, const char* entry,
                                   const char* defaultValue, char* output, uint32_t size,
                                   ZuIniFileCache* cache, unsigned int caseFlag) {
  // Without a cache, the default is copied with zustrlcpy and that function's result is returned.
  if (cache == nullptr) return zustrlcpy(output, defaultValue, size);
  // caseFlag passes straight to the cache's lookup, and the use stays with the caller.
  return cache->bosGetProfileString(section, entry, defaultValue, output, size, caseFlag);
}

int zuWritePrivateProfileString(const char* section, const char* entry, const char* value,
                                ZuIniFileCache* cache) {
  // A null cache refuses the write and returns 0, the same as an unopenable file.
  return cache != nullptr ? cache->bosPutProfileString(section, entry, value) : 0;
}

uint32_t zuGetPrivateProfileInt(const char* section, const char* entry, uint32_t defaultValue,
                                ZuIniFileCache* cache) {
  return cache != nullptr ? cache->bosGetProfileInt(section, entry, defaultValue) : defaultValue;
}
