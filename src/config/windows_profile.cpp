// The Windows-named profile functions: each call loads the file into a
// cache of its own, outside the task's list, and drops it afterwards.
#include <cstring>

#include "zu/bos/bos.h"
#include "zu/config/profile.h"

namespace {

// Owns a private cache for one call.
class PrivateCache {
 public:
  PrivateCache(const char* fileName, uint32_t flags) : cache_(new ZuIniFileCache) {
    if (cache_ != nullptr && fileName != nullptr && cache_->bosZuIniOpen(fileName, flags) == 0) {
      loaded_ = true;
    }
  }
  ~PrivateCache() { delete cache_; }
  PrivateCache(const PrivateCache&) = delete;
  PrivateCache& operator=(const PrivateCache&) = delete;

  ZuIniFileCache* get() const { return loaded_ ? cache_ : nullptr; }

 private:
  ZuIniFileCache* cache_;
  bool loaded_ = false;
};

}  // namespace

// A file that cannot be loaded gives the default, as callers of these
// functions expect, not a bare failure code in place of a length.
uint32_t GetPrivateProfileString(const char* section, const char* entry, const char* defaultValue,
                                 char* output, uint32_t size, const char* fileName) {
  PrivateCache cache(fileName, 0);
  if (cache.get() == nullptr) return zustrlcpy(output, defaultValue, size);
  return cache.get()->bosGetProfileString(section, entry, defaultValue, output, size, 1);
}

uint32_t GetPrivateProfileInt(const char* section, const char* entry, int32_t defaultValue,
                              const char* fileName) {
  PrivateCache cache(fileName, 0);
  uint32_t fallback = static_cast<uint32_t>(defaultValue);
  if (cache.get() == nullptr) return fallback;
  return cache.get()->bosGetProfileInt(section, entry, fallback);
}

int WritePrivateProfileString(const char* section, const char* entry, const char* value,
                              const char* fileName) {
  PrivateCache cache(fileName, BOS_OPEN_CREATE_MISSING);
  if (cache.get() == nullptr) return 0;
  return cache.get()->bosPutProfileString(section, entry, value);
}
