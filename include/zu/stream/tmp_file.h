// Paged scratch storage addressed by byte offset: a small two-way page
// cache in memory, spilled to a private temporary file on first eviction.
#ifndef ZU_STREAM_TMP_FILE_H
#define ZU_STREAM_TMP_FILE_H

#include "zu/base/export.h"

#include <sys/types.h>
#include <time.h>

#include <cstdint>

#include "zu/base/object.h"
#include "zu/base/thread_annotations.h"
#include "zu/core/array.h"
#include "zu/core/zu_string.h"
#include "zu/mds/critical_section.h"

// A released stretch of a ZuTmpFile's address space, ordered by offset.
class ZU_EXPORT TmpSpace : public ZuObject {
 public:
  TmpSpace(uint32_t at, uint32_t count) : offset(at), length(count) {}
  int compare(const ZuObject* other) const override;

  uint32_t offset;
  uint32_t length;
};

// Safe for concurrent use (one lock per object) unless made with noLock.
// Pointers lent by tmpPointer are used outside the lock and stay valid only
// until another operation may evict their frame.
class ZU_EXPORT ZuTmpFile : public ZuObject {
 public:
  static constexpr uint32_t kPageSize = 2048;
  static constexpr uint32_t kSetSize = 2 * kPageSize;
  static constexpr uint32_t kEverything = 0xFFFFFFFF;  // "all from the end"
  static constexpr uint32_t kMinimumFreeStretch = 256;

  // cacheSize: bytes of page frames, at least one 4,096-byte set (smaller
  // sizes are refused at first use). No memory or file is taken yet.
  ZuTmpFile(uint16_t cacheSize, uint32_t noLock);
  ~ZuTmpFile() override;
  ZuTmpFile(const ZuTmpFile&) = delete;
  ZuTmpFile& operator=(const ZuTmpFile&) = delete;

  // n fresh bytes within one page at an offset rounded up to 4; 0 (with
  // an error) when n cannot fit in a page or the space is exhausted.
  uint32_t getContiguousSpace(uint32_t n);
  // First fit in the free list, else from the end; n = kEverything takes
  // all from the end. 0/1.
  int tmpFindSpace(uint32_t n, uint32_t* offset);
  void tmpFreeSpace(uint32_t offset, uint32_t n);
  void coalesceFreeSpace();

  int tmpRead(uint32_t offset, void* buffer, uint32_t n);
  int tmpWrite(uint32_t offset, const void* data, uint32_t n);
  // n bytes at offset into text's buffer (grown through its resize to n +
  // its length + 1 when smaller), which then holds exactly them. 0/1.
  int read(uint32_t offset, ZuString* text, uint32_t n);
  int readHuge(uint32_t offset, void* buffer, uint32_t n);
  int writeHuge(uint32_t offset, const void* data, uint32_t n);
  // The byte at offset in its cached page and the bytes to the page's end.
  // 0/1.
  int tmpPointer(uint32_t offset, void** pointer, uint16_t* available, uint16_t forWrite);

  // Closes the backing file between uses; the next transfer reopens it.
  void tmpLoseFocus();
  // Back to the initial state, the file deleted; keepCache keeps the frames.
  void tmpTruncate(uint32_t keepCache);

  // Observers, each taken under the lock.
  uint32_t getEnd();
  uint32_t getFilePages();
  bool hasBackingFile();                    // created (open or closed)
  bool isFileOpen();
  // REQUIRES: out holds 1,025 bytes; empty when there is no backing file.
  void getPath(char* out);
  uint32_t getFreeSpaceCount();
  int getFreeSpace(uint32_t index, uint32_t* offset, uint32_t* length);  // 0/1

 private:
  struct SetEntry;

  int ensureTables() ZU_REQUIRES(lock_);
  int pageFrame(uint32_t page, bool forWrite, bool wholePage, unsigned char** frame) ZU_REQUIRES(lock_);
  int writeBack(uint32_t page, const unsigned char* frame) ZU_REQUIRES(lock_);
  int readPage(uint32_t page, unsigned char* frame) ZU_REQUIRES(lock_);
  int openFile() ZU_REQUIRES(lock_);
  int transfer(uint32_t offset, unsigned char* buffer, const unsigned char* data, uint32_t n)
      ZU_REQUIRES(lock_);
  void coalesce() ZU_REQUIRES(lock_);
  void truncate(uint32_t keepCache) ZU_REQUIRES(lock_);

  const uint16_t cacheSize_;
  uint32_t highestPage_ ZU_GUARDED_BY(lock_) = 0;
  uint32_t end_ ZU_GUARDED_BY(lock_) = 1;
  int handle_ ZU_GUARDED_BY(lock_) = 0;
  char* path_ ZU_GUARDED_BY(lock_) = nullptr;
  uint32_t filePages_ ZU_GUARDED_BY(lock_) = 0;
  SetEntry* sets_ ZU_GUARDED_BY(lock_) = nullptr;
  unsigned char* cache_ ZU_GUARDED_BY(lock_) = nullptr;
  ZuSortedArray freeList_ ZU_GUARDED_BY(lock_);
  // The file created and its last change by us, so that a reopened path is
  // known to be the same, untouched file (an inode number alone may have
  // been reused since the close).
  dev_t device_ ZU_GUARDED_BY(lock_) = 0;
  ino_t inode_ ZU_GUARDED_BY(lock_) = 0;
  struct timespec changed_ ZU_GUARDED_BY(lock_) = {};
  ZuCriticalSection lock_;
};

#endif
