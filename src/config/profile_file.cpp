// Lookups by file name through the task's cache list.
#include <cstring>

#include "zu/config/ini_cache.h"
#include "config/ini_lookup_access.h"
#include "config/ini_support.h"
#include "zu/core/error.h"

void zuGetProfileString(const char* section, const char* entry, const char* defaultValue,
                        char* output, uint32_t size, const char* fileName) {
  // The use is kept, so the cache stays in the list for later calls.
  bool checked = false;
  ZuIniFileCache* cache = ZuIniLookupAccess::openForReading(fileName, &checked);
  if (cache != nullptr) {
    ZuIniLookupAccess::string(cache, section, entry, defaultValue, output, size, checked);
    return;
  }
  zustrlcpy(output, defaultValue, size);
}

uint32_t zuGetPrivateProfileString(const char* section, const char* entry, const char* defaultValue,
                                   char* output, uint32_t size, const char* fileName) {
  ZuErrorMark mark;
  bool checked = false;
  ZuIniFileCache* cache = ZuIniLookupAccess::openForReading(fileName, &checked);
  if (cache != nullptr) {
    uint32_t length = ZuIniLookupAccess::string(cache, section, entry, defaultValue, output, size, checked);
    ZuIniFileCacheList::forTask()->close(cache);
    return length;
  }
  // A missing private file is not worth reporting; errors the caller had stay.
  mark.clearAdded();
  return zustrlcpy(output, defaultValue, size);
}
