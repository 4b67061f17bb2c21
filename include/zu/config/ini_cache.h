// The shared, self-reloading cache of INI files: the whole file in one
// buffer, checked for a changed time or size before every lookup.
#ifndef ZU_CONFIG_INI_CACHE_H
#define ZU_CONFIG_INI_CACHE_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/core/array.h"
#include "zu/core/str_copy.h"
#include "zu/ipc/semaphore.h"

// Working area for a bracketed section name or a key, with its NUL. Longer
// names are refused: they are treated as missing.
constexpr uint32_t ZU_INI_NAME_AREA = 528;

// One loaded file, shared by every user of the same resolved path in the
// task. The lock guards contents, path and use count; any thread may look up.
class ZU_EXPORT ZuIniFileCache : public ZuObject {
 public:
  ZuIniFileCache() = default;
  ~ZuIniFileCache() override;

  // REQUIRES: the cache is not yet shared, or the caller holds lock.
  int bosZuIniOpen(const char* name, uint32_t flags);  // 0/1
  int proFileSync();                                   // 0 current, 1 not
  // The same check for a caller that already holds lock (it is not recursive).
  int proFileSyncLocked();
  // REQUIRES (both): the caller holds lock, or is the cache's only user.
  int getSection(const char* bracketedName, const char** cursor, const char** end);
  int getEntry(const char* key, const char** cursor, const char** valueStart, const char** valueEnd,
               unsigned int caseFlag);
  uint32_t bosGetProfileString(const char* section, const char* entry, const char* defaultValue,
                               char* result, uint32_t size, unsigned int caseFlag);
  int32_t bosGetProfileStringW(const char16_t* section, const char16_t* entry,
                               const char16_t* defaultValue, char16_t* result, uint32_t size);
  uint32_t bosGetProfileSection(const char* section, char* result, uint32_t size);
  uint32_t bosGetProfileInt(const char* section, const char* entry, uint32_t defaultValue);
  // Sets (value given), deletes (value null) an entry, or deletes the whole
  // section (entry null), then reloads. 1 when the file was rewritten, 0
  // when it was left as it was. Takes lock itself.
  int bosPutProfileString(const char* section, const char* entry, const char* value);
  void Close();
  void incrementUseCount();
  int decrementUseCount();  // returns the new count

  // One past the last byte of text: the first NUL, or contents + fileSize.
  // REQUIRES: contents is set.
  const char* contentsEnd() const { return contents + textLength; }

  int descriptor = 0;
  uint32_t fileSize = 0;
  uint32_t openFlags = 0;
  char* filePath = nullptr;
  uint32_t modificationTime = 0;
  int useCount = 1;
  char* contents = nullptr;
  int loaded = 0;
  ZuSemaphore lock;
  uint32_t textLength = 0;  // bytes of contents before the first NUL

 private:
  int loadContents();
  void releaseContents();
  uint32_t listEntriesLocked(const char* prefix, const char* bracketedName, char* result,
                             uint32_t size, int* found);
  uint32_t listSectionsLocked(char* result, uint32_t size);
};

// The task's caches, kept in per-task slot 12. Safe for concurrent use; the
// list's lock is taken before a cache's.
class ZU_EXPORT ZuIniFileCacheList : public ZuObject {
 public:
  ZuIniFileCacheList();
  ~ZuIniFileCacheList() override;

  ZuIniFileCache* open(const char* name, uint32_t flags, unsigned int ignored = 0);
  void close(ZuIniFileCache* cache);
  void remove(ZuIniFileCache* cache);

  // The task's list, made on first need; null after recording out-of-memory.
  static ZuIniFileCacheList* forTask();

  ZuSemaphore lock;
  ZuArray caches;

 private:
  int indexOf(const ZuIniFileCache* cache, uint32_t* index) const;
};

ZU_EXPORT void zuGetProfileString(const char* section, const char* entry, const char* defaultValue,
                        char* output, uint32_t size, const char* fileName);
ZU_EXPORT uint32_t zuGetPrivateProfileString(const char* section, const char* entry, const char* defaultValue,
                                   char* output, uint32_t size, const char* fileName);

#endif
