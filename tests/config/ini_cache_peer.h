// Read access to the INI caches' guarded state for tests: each value is
// read under the lock that guards it.
#ifndef ZU_TESTS_CONFIG_INI_CACHE_PEER_H
#define ZU_TESTS_CONFIG_INI_CACHE_PEER_H

#include <cstdint>

#include "zu/config/ini_cache.h"

class ZuIniFileCacheTestPeer {
 public:
  static int loaded(ZuIniFileCache& cache) {
    ZuSemaphoreHold hold(cache.lock_);
    return cache.loaded;
  }
  // The pointers stay valid until the cache next reloads.
  static const char* path(ZuIniFileCache& cache) {
    ZuSemaphoreHold hold(cache.lock_);
    return cache.filePath;
  }
  static const char* contents(ZuIniFileCache& cache) {
    ZuSemaphoreHold hold(cache.lock_);
    return cache.contents;
  }
  static uint32_t fileSize(ZuIniFileCache& cache) {
    ZuSemaphoreHold hold(cache.lock_);
    return cache.fileSize;
  }
  static int descriptor(ZuIniFileCache& cache) {
    ZuSemaphoreHold hold(cache.lock_);
    return cache.descriptor;
  }
  static uint32_t openFlags(ZuIniFileCache& cache) {
    ZuSemaphoreHold hold(cache.lock_);
    return cache.openFlags;
  }
  static int useCount(ZuIniFileCache& cache) {
    ZuSemaphoreHold hold(cache.lock_);
    return cache.useCount;
  }

  static uint32_t count(ZuIniFileCacheList& list) {
    ZuSemaphoreHold hold(list.lock_);
    return list.caches.getCount();
  }
  static ZuIniFileCache* at(ZuIniFileCacheList& list, uint32_t index) {
    ZuSemaphoreHold hold(list.lock_);
    return static_cast<ZuIniFileCache*>(list.caches.at(index));
  }
};

using ZuCachePeer = ZuIniFileCacheTestPeer;

#endif
