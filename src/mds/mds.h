// Per-task (process-wide) and per-thread state.
#ifndef ZU_MDS_MDS_H
#define ZU_MDS_MDS_H

#include <atomic>
#include <cstdint>

#include "core/object.h"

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

extern void* MDS_PER_TASK_GLOBALS[MDS_TASK_SLOT_COUNT];

int mdsPerTaskInit();
int mdsIsTaskInit();
void* mdsGetPerTaskData(int slot);
void mdsSetPerTaskData(int slot, void* value);
void mdsSetPerTaskData(int slot, const void* value);
void** mdsGetPerTaskDataAddress(int slot);
void mdsPerTaskTerm();

// One registered thread. Entries are appended once initialised, reused when
// free and never freed, so lookups may walk the list without the lock;
// registration and release run under MDS_PERTHREAD_LOCK.
class ZuThreadInfo : public ZuObject {
 public:
  void initialize(uint32_t threadId);
  int isDeleted() const { return useCount.load(std::memory_order_acquire) == 0; }
  void lockedDecrementCount();

  std::atomic<ZuThreadInfo*> next{nullptr};
  std::atomic<uint32_t> threadId{0};
  void* slots[MDS_THREAD_SLOT_COUNT] = {};
  std::atomic<int32_t> useCount{0};
};

int mdsPerThreadInit();   // 1 registered, 0 out of memory
void mdsPerThreadTerm();
ZuThreadInfo* findThreadInfo(uint32_t threadId);
ZuThreadInfo* findThreadInfo();
void* mdsGetPerThreadData(int slot);
void** mdsGetPerThreadDataAddress(int slot);
void mdsSetPerThreadData(int slot, void* value);

uint32_t atomicTaskExchange(uint32_t* address, uint32_t value);
uint32_t atomicThreadExchange(uint32_t* address, uint32_t value);
uint16_t countDBLibInits(int flag);

#endif
