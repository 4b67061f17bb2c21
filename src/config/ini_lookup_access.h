// For the profile functions by file name: an open that compared the file's
// status with the cache's stamp hands that check on to the lookup, so a
// warm lookup asks the file's status once.
#pragma once

#include "zu/config/ini_cache.h"

class ZuIniLookupAccess {
 public:
  // The task's cache of fileName for reading; *checked as the list's
  // openChecked tells. Null when there is no list or no cache.
  static ZuIniFileCache* openForReading(const char* fileName, bool* checked) {
    *checked = false;
    if (fileName == nullptr) return nullptr;
    ZuIniFileCacheList* list = ZuIniFileCacheList::forTask();
    return list != nullptr ? list->openChecked(fileName, 0, checked) : nullptr;
  }

  static uint32_t string(ZuIniFileCache* cache, const char* section, const char* entry,
                         const char* defaultValue, char* result, uint32_t size, bool checked) {
    return cache->lookupString(section, entry, defaultValue, result, size, 1, checked);
  }
  static int32_t stringW(ZuIniFileCache* cache, const char16_t* section, const char16_t* entry,
                         const char16_t* defaultValue, char16_t* result, uint32_t size, bool checked) {
    return cache->lookupStringW(section, entry, defaultValue, result, size, checked);
  }
  static uint32_t section(ZuIniFileCache* cache, const char* name, char* result, uint32_t size,
                          bool checked) {
    return cache->lookupSection(name, result, size, checked);
  }
  static uint32_t number(ZuIniFileCache* cache, const char* section, const char* entry,
                         uint32_t defaultValue, bool checked) {
    return cache->lookupInt(section, entry, defaultValue, checked);
  }
};
