// Loading an INI file into its cache and keeping the copy current.
#include "zu/config/ini_cache.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "zu/bos/bos.h"
#include "config/ini_index.h"
#include "config/ini_support.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/core/str_routines.h"
#include "zu/mds/ram.h"

namespace {

// The cache's file is held (not null) and is the one at path.
bool samePath(const char* held, const char* path) { return held != nullptr && std::strcmp(held, path) == 0; }

// Several ticks of the coarse clock the kernel stamps file times with.
constexpr int64_t kStampSettleNanoseconds = 100 * 1000 * 1000;

bool isAccessRefusal(uint16_t number) {
  return number == ZU_ERR_ACCESS_DENIED || number == ZU_ERR_NOT_PERMITTED ||
         number == ZU_ERR_READ_ONLY_KIN || number == ZU_ERR_READ_ONLY_FS;
}

// The driver file may legitimately be unreadable: its cache then stays
// present but empty, and lookups answer with their defaults.
bool isDriverFile(const char* name, const ZuErrorList* list) {
  if (strCompareCi(zuU(name), zuU("ODBCINST.INI")) == 0 ||
      strCompareCi(zuU(name), zuU(".odbcinst.ini")) == 0) {
    return true;
  }
  if (list == nullptr) return false;
  const char* configured = bosGetEnv("ODBCINST");
  return configured != nullptr && std::strcmp(configured, name) == 0;
}

// Reads up to size bytes from offset 0. Returns 0 with *got set, or 1 on a
// read error.
int readFromStart(int descriptor, char* buffer, uint32_t size, uint32_t* got) {
  uint32_t done = 0;
  bosFileRead(descriptor, 0, buffer, size, &done);
  if (done == static_cast<uint32_t>(-1)) return 1;
  *got = done;
  return 0;
}

}  // namespace

ZuIniFileCache::~ZuIniFileCache() {
  if (descriptor != 0) bosFileClose(descriptor);
  descriptor = 0;
  delete index;
  std::free(contents);
  std::free(filePath);
}

void ZuIniFileCache::releaseContents() {
  delete index;
  index = nullptr;
  std::free(contents);
  contents = nullptr;
  textLength = 0;
  std::free(filePath);
  filePath = nullptr;
}

void ZuIniFileCache::forgetStamp() {
  fileSize = 0;
  modificationTime = 0;
  modificationNanoseconds = 0;
  device = 0;
  inode = 0;
  changeTime = 0;
  changeNanoseconds = 0;
  settled = false;
}

void ZuIniFileCache::Close() {
  ZuSemaphoreHold hold(lock_);
  releaseContents();
  loaded = 0;
}

void ZuIniFileCache::incrementUseCount() {
  ZuSemaphoreHold hold(lock_);
  ++useCount;
}

int ZuIniFileCache::decrementUseCount() {
  ZuSemaphoreHold hold(lock_);
  return --useCount;
}

bool ZuIniFileCache::holdsPath(const char* path) {
  ZuSemaphoreHold hold(lock_);
  return samePath(filePath, path);
}

// A load now would open the same unchanged file: a change of its mode or
// owner, which could turn the open away, moves its status change time. The
// read-write open of a write stays with a fresh load.
bool ZuIniFileCache::resumeIfUnchanged(const struct stat* seen) {
  ZuSemaphoreHold hold(lock_);
  if (loaded == 0 || contents == nullptr || filePath == nullptr) return false;
  struct stat status;
  if (seen != nullptr) {
    status = *seen;
  } else if (stat(filePath, &status) != 0) {
    return false;
  }
  if (!sameFile(status)) return false;
  openFlags &= ~BOS_OPEN_CREATE_MISSING;
  useCount = 1;
  return true;
}

bool ZuIniFileCache::useIfPath(const char* path, const struct stat& seen, bool* checked) {
  ZuSemaphoreHold hold(lock_);
  if (!samePath(filePath, path)) return false;
  ++useCount;
  *checked = sameFile(seen);
  return true;
}

bool ZuIniFileCache::useIfPath(const char* path) {
  ZuSemaphoreHold hold(lock_);
  if (!samePath(filePath, path)) return false;
  ++useCount;
  return true;
}

int ZuIniFileCache::bosZuIniOpen(const char* name, uint32_t flags) {
  ZuSemaphoreHold hold(lock_);
  return openLocked(name, flags);
}

int ZuIniFileCache::openLocked(const char* name, uint32_t flags) {
  if (BOS_RUNTIME_DEBUG.on(ZU_DEBUG_INI_LOAD)) {
    std::printf("ZuIniOpen: File:%s \n", name != nullptr ? name : "<NULL>");
  }
  if (name == nullptr) return 1;
  size_t nameLength = std::strlen(name);
  if (nameLength >= ZU_PATH_AREA) return 1;  // refused like a missing file

  openFlags = flags | BOS_OPEN_CONFIG | BOS_OPEN_READWRITE;
  char area[ZU_PATH_AREA];
  for (;;) {
    std::memcpy(area, name, nameLength + 1);
    ZuErrorMark mark;
    descriptor = 0;
    if (bosFileOpen(area, openFlags, &descriptor) == 0 && descriptor != 0) break;
    descriptor = 0;
    ZuErrorList* list = mark.list();

    if (isDriverFile(name, list)) {
      if ((openFlags & BOS_OPEN_READWRITE) != 0) {
        mark.clearAdded();
        openFlags &= ~(BOS_OPEN_READWRITE | BOS_OPEN_CREATE_MISSING);
        continue;
      }
      if (list == nullptr) return 0;
      if (mark.addedSince() && ZuErrorKeeper::getLastErrorNumber() == ZU_ERR_FILE_NOT_FOUND) {
        list->clearLastError();
        return 0;
      }
      return 1;
    }
    if (list == nullptr) {
      if ((openFlags & BOS_OPEN_READWRITE) == 0) return 1;
      openFlags &= ~(BOS_OPEN_READWRITE | BOS_OPEN_CREATE_MISSING);
      continue;
    }
    // Only an error that this open recorded is judged, cleared or marked.
    bool ours = mark.addedSince();
    uint16_t number = ours ? ZuErrorKeeper::getLastErrorNumber() : 0;
    if (isAccessRefusal(number) && (openFlags & BOS_OPEN_READWRITE) != 0) {
      openFlags &= ~BOS_OPEN_READWRITE;
      list->clearLastError();
      continue;
    }
    if (ours) ZuErrorKeeper::setLastErrorType(ZU_WARNING);
    return 1;
  }

  area[ZU_PATH_AREA - 1] = '\0';
  releaseContents();
  size_t pathLength = std::strlen(area);
  filePath = static_cast<char*>(std::malloc(pathLength + 1));
  if (filePath == nullptr) {
    ramAddMemoryError();
    bosFileClose(descriptor);
    descriptor = 0;
    return 1;
  }
  std::memcpy(filePath, area, pathLength + 1);

  int failed = loadContents(descriptor);
  bosFileClose(descriptor);
  descriptor = 0;
  if (failed != 0) {
    releaseContents();
    return 1;
  }
  loaded = 1;
  if (BOS_RUNTIME_DEBUG.on(ZU_DEBUG_INI_LOAD)) {
    std::printf("ZuIniOpen: File:%s FileSize %d\n", filePath, static_cast<int>(fileSize));
  }
  return 0;
}

// Time, size and identity come from the open descriptor, so the recorded
// stamp always describes the bytes read even when the file is replaced
// meanwhile.
int ZuIniFileCache::loadContents(int from) {
  for (int attempt = 0;; ++attempt) {
    struct stat status;
    if (fstat(from, &status) != 0) return 1;
    // size + 1 must not wrap in the 32-bit size.
    if (status.st_size < 0 || static_cast<uint64_t>(status.st_size) >= UINT32_MAX) {
      ramAddMemoryError();
      return 1;
    }
    uint32_t size = static_cast<uint32_t>(status.st_size);
    char* buffer = static_cast<char*>(std::malloc(static_cast<size_t>(size) + 1));
    if (buffer == nullptr) {
      ramAddMemoryError();
      return 1;
    }
    uint32_t got = 0;
    if (readFromStart(from, buffer, size, &got) != 0) {
      std::free(buffer);
      return 1;
    }
    if (got < size) {
      // Cut short by a writer: look at the size again and read once more.
      std::free(buffer);
      if (attempt == 0) continue;
      return 1;
    }
    buffer[size] = '\0';
    delete index;
    std::free(contents);
    contents = buffer;
    textLength = static_cast<uint32_t>(std::strlen(buffer));
    index = ZuIniIndex::build(contents, textLength);
    recordStamp(status);
    return 0;
  }
}

void ZuIniFileCache::recordStamp(const struct stat& status) {
  fileSize = static_cast<uint32_t>(status.st_size);
  modificationTime = static_cast<uint32_t>(status.st_mtim.tv_sec);
  modificationNanoseconds = static_cast<uint32_t>(status.st_mtim.tv_nsec);
  device = static_cast<uint64_t>(status.st_dev);
  inode = static_cast<uint64_t>(status.st_ino);
  changeTime = static_cast<int64_t>(status.st_ctim.tv_sec);
  changeNanoseconds = static_cast<uint32_t>(status.st_ctim.tv_nsec);
  // File times come from the kernel's coarse clock; a change less than a
  // few of its ticks before now may yet be followed by one that stamps the
  // same time. Such a load is trusted for no longer than the next check.
  struct timespec now;
  settled = clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0 &&
            (static_cast<int64_t>(now.tv_sec) - changeTime) * 1000000000 +
                    (static_cast<int64_t>(now.tv_nsec) - static_cast<int64_t>(changeNanoseconds)) >
                kStampSettleNanoseconds;
}

// Any difference reloads: a rewrite puts a new file (device and inode) at
// the path, and versions written within one second differ in nanoseconds.
// The change time moves with every write and cannot be set back, so an
// in-place rewrite that restores the old modification time is seen too.
bool ZuIniFileCache::sameFile(const struct stat& status) const {
  return settled && static_cast<uint64_t>(status.st_dev) == device &&
         static_cast<uint64_t>(status.st_ino) == inode &&
         static_cast<uint32_t>(status.st_size) == fileSize &&
         static_cast<uint32_t>(status.st_mtim.tv_sec) == modificationTime &&
         static_cast<uint32_t>(status.st_mtim.tv_nsec) == modificationNanoseconds &&
         static_cast<int64_t>(status.st_ctim.tv_sec) == changeTime &&
         static_cast<uint32_t>(status.st_ctim.tv_nsec) == changeNanoseconds;
}

int ZuIniFileCache::proFileSync() {
  ZuSemaphoreHold hold(lock_);
  return proFileSyncLocked();
}

int ZuIniFileCache::proFileSyncLocked() {
  if (filePath == nullptr) return 1;
  struct stat status;
  if (stat(filePath, &status) != 0) return 1;
  if (sameFile(status)) return 0;

  char copy[ZU_PATH_AREA];
  std::snprintf(copy, sizeof copy, "%s", filePath);
  releaseContents();
  return openLocked(copy, 0);
}
