// Lookups by file name through the task's cache list.
#include <cstring>

#include "zu/config/ini_cache.h"
#include "config/ini_support.h"
#include "zu/core/error.h"

void zuGetProfileString(const char* section, const char* entry, const char* defaultValue,
                        char* output, uint32_t size, const char* fileName) {
  ZuIniFileCacheList* list = ZuIniFileCacheList::forTask();
  // The use is kept, so the cache stays in the list for later calls.
  bool checked = false;
  ZuIniFileCache* cache = list != nullptr ? list->openChecked(fileName, 0, &checked) : nullptr;
  if (cache != nullptr) {
    cache->lookupString(section, entry, defaultValue, output, size, 1, checked);
    return;
  }
  zustrlcpy(output, defaultValue, size);
}

uint32_t zuGetPrivateProfileString(const char* section, const char* entry, const char* defaultValue,
                                   char* output, uint32_t size, const char* fileName) {
  ZuIniFileCacheList* list = ZuIniFileCacheList::forTask();
  ZuErrorMark mark;
  bool checked = false;
  ZuIniFileCache* cache =
      list != nullptr && fileName != nullptr ? list->openChecked(fileName, 0, &checked) : nullptr;
  if (cache != nullptr) {
    uint32_t length =
        cache->lookupString(section, entry, defaultValue, output, size, 1, checked);
    list->close(cache);
    return length;
  }
  // A missing private file is not worth reporting; errors the caller had stay.
  mark.clearAdded();
  return zustrlcpy(output, defaultValue, size);
}
