// The task's list of shared INI caches, found by resolved path.
#include <cstring>

#include "zu/bos/bos.h"
#include "bos/name_status.h"
#include "zu/config/ini_cache.h"
#include "zu/mds/mds.h"

namespace {

// Released caches kept for a quick reopen; beyond this the oldest goes.
constexpr uint32_t kParkedCaches = 4;

// Empties the array from its last slot down, taking each pointer out of the array before deleting
// it, so the array never holds a freed object.
void destroyAll(ZuArray& array) {
  while (array.getCount() > 0) {
    uint32_t last = array.getCount() - 1;
    ZuObject* cache = array.at(last);
    array.removeAtIndex(last);
    delete cache;
  }
}

}  // namespace

ZuIniFileCacheList::ZuIniFileCacheList() { caches.growthIncrement = 16; }

ZuIniFileCacheList::~ZuIniFileCacheList() {
  // Both arrays are emptied under the list's lock, so the teardown excludes any open, close or
  // remove running under that lock.
  ZuSemaphoreHold hold(lock_);
  destroyAll(caches);
  destroyAll(parked);
}

// Returns the one list kept in the task's per-task slot, making it on first use; null when the
// task has no such slot or the list cannot be made.
ZuIniFileCacheList* ZuIniFileCacheList::forTask() {
  void** slot = mdsGetPerTaskDataAddress(MDS_TASK_INI_CACHE);
  if (slot == nullptr) return nullptr;
  // The acquire load pairs with the acquire-release exchange below, so a list published by another
  // thread is seen fully constructed.
  void* present = __atomic_load_n(slot, __ATOMIC_ACQUIRE);
  if (present != nullptr) return static_cast<ZuIniFileCacheList*>(present);

  ZuIniFileCacheList* made = new ZuIniFileCacheList;  // records out-of-memory itself
  if (made == nullptr) return nullptr;
  // Two threads may race to make the first list; the loser's goes away.
  void* expected = nullptr;
  // On a lost race the exchange writes the winner's pointer into expected, and that list is
  // returned in place of the one just made.
  if (__atomic_compare_exchange_n(slot, &expected, static_cast<void*>(made), false,
                                  __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
    return made;
  }
  delete made;
  return static_cast<ZuIniFileCacheList*>(expected);
}

// Finds the cache by pointer identity with a linear scan; 0 with *index set, 1 when absent,
// leaving *index untouched.
int ZuIniFileCacheList::indexOf(const ZuIniFileCache* cache, uint32_t* index) const {
  for (uint32_t i = 0; i < caches.getCount(); ++i) {
    if (caches.at(i) == cache) {
      *index = i;
      return 0;
    }
  }
  return 1;
}

ZuIniFileCache* ZuIniFileCacheList::open(const char* name, uint32_t flags, unsigned int) {
  bool checked = false;
  return openChecked(name, flags, &checked);
}

// Resolves the name first, then tries live caches, then parked ones, and only then loads a new
// cache; *checked is true only when a cache compared the file's status on this call.
ZuIniFileCache* ZuIniFileCacheList::openChecked(const char* name, uint32_t flags, bool* checked) {
  *checked = false;
  if (name == nullptr) return nullptr;
  size_t nameLength = std::strlen(name);
  // The copy needs room for its terminator, so a name of ZU_PATH_AREA - 1 bytes is the longest
  // accepted.
  if (nameLength >= ZU_PATH_AREA) return nullptr;  // refused like a missing file
  char resolved[ZU_PATH_AREA];
  std::memcpy(resolved, name, nameLength + 1);
  int descriptor = 0;
  BosNameStatus seen;
  if (bosFileOpen(resolved, BOS_OPEN_CONFIG | BOS_OPEN_NAME_ONLY, &descriptor, &seen) != 0) return nullptr;
  if (descriptor != 0) bosFileClose(descriptor);
  resolved[ZU_PATH_AREA - 1] = '\0';

  ZuSemaphoreHold hold(lock_);
  for (uint32_t i = 0; i < caches.getCount(); ++i) {
    auto* cache = static_cast<ZuIniFileCache*>(caches.at(i));
    // With a known status the cache can compare it against its stamp and report that through
    // checked; otherwise only the path is compared.
    if (seen.known ? cache->useIfPath(resolved, seen.status, checked) : cache->useIfPath(resolved)) {
      return cache;
    }
  }
  // A parked cache serves a read as a fresh load would; otherwise it goes.
  for (uint32_t i = 0; i < parked.getCount(); ++i) {
    auto* cache = static_cast<ZuIniFileCache*>(parked.at(i));
    if (!cache->holdsPath(resolved)) continue;
    // A parked cache with the path leaves the parked list whether or not it is reused, and only
    // the first such cache is considered.
    parked.removeAtIndex(i);
    if (flags == 0 && cache->resumeIfUnchanged(seen.known ? &seen.status : nullptr) &&
        caches.add(cache) == 0) {
      *checked = true;
      return cache;
    }
    delete cache;
    break;
  }

  auto* cache = new ZuIniFileCache;
  if (cache == nullptr) return nullptr;
  // The name as given: the cache resolves it again, with the open flags.
  if (cache->bosZuIniOpen(name, flags) != 0 || caches.add(cache) != 0) {
    delete cache;
    return nullptr;
  }
  return cache;
}

// At use count zero the cache moves from the live list to the end of the parked list. With four
// caches already parked, a fifth makes the count 5, over kParkedCaches, and the one at index 0
// (the oldest) is deleted.
void ZuIniFileCacheList::close(ZuIniFileCache* cache) {
  if (cache == nullptr) return;
  ZuSemaphoreHold hold(lock_);
  uint32_t index = 0;
  // A cache that is not in the live list is ignored, and its use count is left unchanged.
  if (indexOf(cache, &index) != 0) return;
  if (cache->decrementUseCount() > 0) return;
  caches.removeAtIndex(index);
  if (parked.add(cache) != 0) {
    delete cache;
    return;
  }
  if (parked.getCount() > kParkedCaches) {
    ZuObject* oldest = parked.at(0);
    parked.removeAtIndex(0);
    delete oldest;
  }
}

// Takes the cache out of the live list only: it is neither deleted nor parked, and its use count
// is untouched.
void ZuIniFileCacheList::remove(ZuIniFileCache* cache) {
  ZuSemaphoreHold hold(lock_);
  uint32_t index = 0;
  if (indexOf(cache, &index) == 0) caches.removeAtIndex(index);
}
