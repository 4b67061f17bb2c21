// The shared, self-reloading cache of INI files: the whole file in one
// buffer with an index of its sections and entries, checked before every
// lookup for a new file at its path or a changed time or size.
#ifndef ZU_CONFIG_INI_CACHE_H
#define ZU_CONFIG_INI_CACHE_H

#include "zu/base/export.h"
#include "zu/base/thread_annotations.h"

#include <cstdint>

#include "zu/core/array.h"
#include "zu/core/str_copy.h"
#include "zu/ipc/semaphore.h"

struct stat;

// Working area for a bracketed section name or a key, with its NUL. Longer
// names are refused: they are treated as missing.
constexpr uint32_t ZU_INI_NAME_AREA = 528;

class ZuIniRewrite;
class ZuIniFileCacheTestPeer;
class ZuIniIndex;
struct ZuIniHeaderAt;
struct ZuIniEntryAt;

ZU_EXPORT void zuGetProfileString(const char* section, const char* entry, const char* defaultValue,
                                  char* output, uint32_t size, const char* fileName);
ZU_EXPORT uint32_t zuGetPrivateProfileString(const char* section, const char* entry, const char* defaultValue,
                                   char* output, uint32_t size, const char* fileName);

// One loaded file, shared by every user of the same resolved path in the
// task. Safe for concurrent use: lock_ guards contents and their index,
// path, stamps and use count, and is held for each whole lookup or rewrite.
class ZU_EXPORT ZuIniFileCache : public ZuObject {
 public:
  ZuIniFileCache() = default;
  ~ZuIniFileCache() override;

  int bosZuIniOpen(const char* name, uint32_t flags) ZU_EXCLUDES(lock_);  // 0/1
  int proFileSync() ZU_EXCLUDES(lock_);  // 0 current, 1 not
  int getSection(const char* bracketedName, const char** cursor, const char** end)
      ZU_REQUIRES(lock_);
  int getEntry(const char* key, const char** cursor, const char** valueStart, const char** valueEnd,
               unsigned int caseFlag) ZU_REQUIRES(lock_);
  uint32_t bosGetProfileString(const char* section, const char* entry, const char* defaultValue,
                               char* result, uint32_t size, unsigned int caseFlag)
      ZU_EXCLUDES(lock_);
  int32_t bosGetProfileStringW(const char16_t* section, const char16_t* entry,
                               const char16_t* defaultValue, char16_t* result, uint32_t size)
      ZU_EXCLUDES(lock_);
  uint32_t bosGetProfileSection(const char* section, char* result, uint32_t size)
      ZU_EXCLUDES(lock_);
  uint32_t bosGetProfileInt(const char* section, const char* entry, uint32_t defaultValue)
      ZU_EXCLUDES(lock_);
  // Sets (value given), deletes (value null) an entry, or deletes the whole
  // section (entry null), then reloads. 1 when the file was rewritten, 0
  // when it was left as it was. Other writers of the file, in this process
  // or another, wait until the new file is in place.
  int bosPutProfileString(const char* section, const char* entry, const char* value)
      ZU_EXCLUDES(lock_);
  void Close() ZU_EXCLUDES(lock_);
  void incrementUseCount() ZU_EXCLUDES(lock_);
  int decrementUseCount() ZU_EXCLUDES(lock_);  // returns the new count
  // Takes one more use when the cache holds the file at path; for the list.
  bool useIfPath(const char* path) ZU_EXCLUDES(lock_);

 private:
  friend class ZuIniRewrite;
  friend class ZuIniFileCacheTestPeer;
  friend class ZuIniFileCacheList;
  // The profile functions by file name, which hand a check made while
  // opening on to the lookup.
  friend class ZuIniLookupAccess;

  // bosGetProfileString; checked: the caller compared the file's status
  // with the stamp during this same call, so it is not asked again.
  uint32_t lookupString(const char* section, const char* entry, const char* defaultValue,
                        char* result, uint32_t size, unsigned int caseFlag, bool checked)
      ZU_EXCLUDES(lock_);
  // bosGetProfileStringW, bosGetProfileSection and bosGetProfileInt, with
  // checked as above.
  int32_t lookupStringW(const char16_t* section, const char16_t* entry, const char16_t* defaultValue,
                        char16_t* result, uint32_t size, bool checked) ZU_EXCLUDES(lock_);
  uint32_t lookupSection(const char* section, char* result, uint32_t size, bool checked) ZU_EXCLUDES(lock_);
  uint32_t lookupInt(const char* section, const char* entry, uint32_t defaultValue, bool checked)
      ZU_EXCLUDES(lock_);
  // useIfPath; *checked when seen, the status of path taken by this open,
  // shows the file the contents came from.
  bool useIfPath(const char* path, const struct stat& seen, bool* checked) ZU_EXCLUDES(lock_);
  // True when the path is this cache's file.
  bool holdsPath(const char* path) ZU_EXCLUDES(lock_);
  // For a parked cache (no uses): takes a use when the file is unchanged.
  // seen: the file's status when this open has already taken it, or null.
  bool resumeIfUnchanged(const struct stat* seen) ZU_EXCLUDES(lock_);
  // The first section bracketedName names, through the index where it
  // serves; *section is its number there, else UINT32_MAX. 0 found.
  int findSectionLocked(const char* bracketedName, ZuIniHeaderAt* at, uint32_t* section)
      ZU_REQUIRES(lock_);
  // The first entry key of the section found at at. 0 found.
  int findEntryLocked(const ZuIniHeaderAt& at, uint32_t section, const char* key,
                      unsigned int caseFlag, ZuIniEntryAt* found) ZU_REQUIRES(lock_);
  // True when status describes the file the contents came from.
  bool sameFile(const struct stat& status) const ZU_REQUIRES(lock_);
  void recordStamp(const struct stat& status) ZU_REQUIRES(lock_);
  int openLocked(const char* name, uint32_t flags) ZU_REQUIRES(lock_);
  int proFileSyncLocked() ZU_REQUIRES(lock_);
  int loadContents(int from) ZU_REQUIRES(lock_);
  void releaseContents() ZU_REQUIRES(lock_);
  void forgetStamp() ZU_REQUIRES(lock_);
  int rewriteLocked(const char* section, const char* entry, const char* value, bool trace)
      ZU_REQUIRES(lock_);
  uint32_t listEntriesLocked(const char* prefix, const char* bracketedName, char* result,
                             uint32_t size, int* found) ZU_REQUIRES(lock_);
  uint32_t listSectionsLocked(char* result, uint32_t size) ZU_REQUIRES(lock_);
  // One past the last byte of text: the first NUL, or contents + fileSize.
  // REQUIRES: contents is set.
  const char* contentsEnd() const ZU_REQUIRES(lock_) { return contents + textLength; }

  ZuSemaphore lock_;
  int descriptor ZU_GUARDED_BY(lock_) = 0;  // only while loading
  uint32_t fileSize ZU_GUARDED_BY(lock_) = 0;
  uint32_t openFlags ZU_GUARDED_BY(lock_) = 0;
  char* filePath ZU_GUARDED_BY(lock_) = nullptr;
  uint32_t modificationTime ZU_GUARDED_BY(lock_) = 0;  // seconds
  int useCount ZU_GUARDED_BY(lock_) = 1;
  char* contents ZU_GUARDED_BY(lock_) = nullptr;
  int loaded ZU_GUARDED_BY(lock_) = 0;
  uint32_t textLength ZU_GUARDED_BY(lock_) = 0;  // bytes of contents before the first NUL
  // Sections and entries of contents, made with them; null when memory was
  // short, and lookups then scan.
  ZuIniIndex* index ZU_GUARDED_BY(lock_) = nullptr;
  // With the size and time above, which file the contents came from: a
  // rewrite puts a new file at the path, and two versions may share their
  // second and size.
  uint64_t device ZU_GUARDED_BY(lock_) = 0;
  uint64_t inode ZU_GUARDED_BY(lock_) = 0;
  uint32_t modificationNanoseconds ZU_GUARDED_BY(lock_) = 0;
  // Moves with any change of mode, owner or links: a parked cache resumes
  // only when an open would meet the file as its load did.
  int64_t changeTime ZU_GUARDED_BY(lock_) = 0;
  uint32_t changeNanoseconds ZU_GUARDED_BY(lock_) = 0;
  // False when the file had changed just before its load: a rewrite of the
  // same size within that clock tick would leave every stamp as it was.
  bool settled ZU_GUARDED_BY(lock_) = false;
};

// The task's caches, kept in per-task slot 12. Safe for concurrent use; the
// list's lock is taken before a cache's.
class ZU_EXPORT ZuIniFileCacheList : public ZuObject {
 public:
  ZuIniFileCacheList();
  ~ZuIniFileCacheList() override;

  ZuIniFileCache* open(const char* name, uint32_t flags, unsigned int ignored = 0)
      ZU_EXCLUDES(lock_);
  void close(ZuIniFileCache* cache) ZU_EXCLUDES(lock_);
  void remove(ZuIniFileCache* cache) ZU_EXCLUDES(lock_);

  // The task's list, made on first need; null after recording out-of-memory.
  static ZuIniFileCacheList* forTask();

 private:
  friend class ZuIniFileCacheTestPeer;
  friend class ZuIniLookupAccess;

  // open; *checked tells that the file's status, taken during this open,
  // was found to match the cache's stamp (resolving a name that must exist
  // or resuming a parked cache): it stands for the lookup's own check.
  ZuIniFileCache* openChecked(const char* name, uint32_t flags, bool* checked) ZU_EXCLUDES(lock_);
  int indexOf(const ZuIniFileCache* cache, uint32_t* index) const ZU_REQUIRES(lock_);

  ZuSemaphore lock_;
  ZuArray caches ZU_GUARDED_BY(lock_);
  // Caches whose last use was released, newest last, kept so that opening
  // an unchanged file again reads nothing. Out of caches: to every caller
  // they are gone.
  ZuArray parked ZU_GUARDED_BY(lock_);
};

ZU_EXPORT void zuGetProfileString(const char* section, const char* entry, const char* defaultValue,
                        char* output, uint32_t size, const char* fileName);
ZU_EXPORT uint32_t zuGetPrivateProfileString(const char* section, const char* entry, const char* defaultValue,
                                   char* output, uint32_t size, const char* fileName);

#endif
