// Per-task (process-wide) and per-thread state.
#ifndef ZU_MDS_MDS_H
#define ZU_MDS_MDS_H

#include "zu/base/export.h"

#include <atomic>
#include <cstdint>

#include "zu/base/object.h"
#include "zu/base/thread_annotations.h"
#include "zu/mds/critical_section.h"

enum PerTaskData : int {
  MDS_TASK_DBLIB_INITS = 1,   // count of library initialisations
  MDS_TASK_PAGE_CACHE = 4,    // file page cache state
  MDS_TASK_HOST_MARKER = 9,   // host-owned; keeps the INI caches at term
  MDS_TASK_INI_CACHE = 12,    // ZuIniFileCacheList
  MDS_TASK_THREADS = 13,      // head of the thread-information list
  MDS_TASK_SLOT_COUNT = 18,
};

enum PerThreadData : int {
  MDS_THREAD_ERROR_LIST = 0,  // the thread's current ZuErrorList
  MDS_THREAD_SLOT_COUNT = 8,
};

extern ZU_EXPORT void* MDS_PER_TASK_GLOBALS[MDS_TASK_SLOT_COUNT];

ZU_EXPORT int mdsPerTaskInit();
ZU_EXPORT int mdsIsTaskInit();
ZU_EXPORT void* mdsGetPerTaskData(int slot);
ZU_EXPORT void mdsSetPerTaskData(int slot, void* value);
ZU_EXPORT void mdsSetPerTaskData(int slot, const void* value);
ZU_EXPORT void** mdsGetPerTaskDataAddress(int slot);
ZU_EXPORT void mdsPerTaskTerm();

// One registered thread. Entries are appended once initialised, reused when
// free and never freed, so lookups may walk the list without the lock;
// registration and release run under MDS_PERTHREAD_LOCK.
class ZU_EXPORT ZuThreadInfo : public ZuObject {
 public:
  void initialize(uint32_t threadId) ZU_REQUIRES(MDS_PERTHREAD_LOCK);
  int isDeleted() const { return useCount.load(std::memory_order_acquire) == 0; }
  void lockedDecrementCount() ZU_EXCLUDES(MDS_PERTHREAD_LOCK);

  std::atomic<ZuThreadInfo*> next{nullptr};
  std::atomic<uint32_t> threadId{0};
  void* slots[MDS_THREAD_SLOT_COUNT] = {};
  std::atomic<int32_t> useCount{0};
};

ZU_EXPORT int mdsPerThreadInit() ZU_EXCLUDES(MDS_PERTHREAD_LOCK);  // 1 registered, 0 out of memory
ZU_EXPORT void mdsPerThreadTerm() ZU_EXCLUDES(MDS_PERTHREAD_LOCK);
ZU_EXPORT ZuThreadInfo* findThreadInfo(uint32_t threadId);
ZU_EXPORT ZuThreadInfo* findThreadInfo();
ZU_EXPORT void* mdsGetPerThreadData(int slot);
ZU_EXPORT void** mdsGetPerThreadDataAddress(int slot);
ZU_EXPORT void mdsSetPerThreadData(int slot, void* value);

ZU_EXPORT uint32_t atomicThreadExchange(uint32_t* address, uint32_t value)
    ZU_EXCLUDES(ExchangeThreadLock);
ZU_EXPORT uint16_t countDBLibInits(int flag) ZU_EXCLUDES(DBLIB_LOCK);

#endif
