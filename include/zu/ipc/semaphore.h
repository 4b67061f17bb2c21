// Semaphores: a POSIX semaphore used as a lock, and the lazily created
// semaphore reached through a caller-owned slot.
#ifndef ZU_IPC_SEMAPHORE_H
#define ZU_IPC_SEMAPHORE_H

#include "zu/base/export.h"

#include <semaphore.h>

#include "zu/base/object.h"

// Owns one POSIX unnamed semaphore (process-shared, value 1) and, when it
// was made for a slot, that slot's address. Safe for concurrent use.
class ZU_EXPORT ZuPosixSemaphore : public ZuObject {
 public:
  ZuPosixSemaphore();
  ~ZuPosixSemaphore() override;
  ZuPosixSemaphore(const ZuPosixSemaphore&) = delete;
  ZuPosixSemaphore& operator=(const ZuPosixSemaphore&) = delete;

  int wait();
  int post();

  sem_t sem;
  void** ownerSlot = nullptr;
};

// A semaphore that starts free. As a member or static object (null slot) it
// is a plain lock: wait() takes it, post() releases it.
class ZU_EXPORT ZuSemaphore : public ZuObject {
 public:
  ZuSemaphore() : ZuSemaphore(nullptr, nullptr) {}
  // With a slot, the slot is remembered whatever it held before, so the
  // destructor always leaves the destroyed marker (2) in it.
  ZuSemaphore(void** slot, void* previousValue);
  ~ZuSemaphore() override;

  int wait() { return semaphore.wait(); }
  int post() { return semaphore.post(); }

  ZuPosixSemaphore semaphore;
};

// Holds a ZuSemaphore used as a lock for one scope.
class ZU_EXPORT ZuSemaphoreHold {
 public:
  explicit ZuSemaphoreHold(ZuSemaphore& sem) : sem_(sem) { sem_.wait(); }
  ~ZuSemaphoreHold() { sem_.post(); }
  ZuSemaphoreHold(const ZuSemaphoreHold&) = delete;
  ZuSemaphoreHold& operator=(const ZuSemaphoreHold&) = delete;

 private:
  ZuSemaphore& sem_;
};

ZU_EXPORT int zuSemaphoreEnter(void** slot);
ZU_EXPORT void zuSemaphoreExit(void** slot);

extern ZU_EXPORT ZuSemaphore ExchangeTaskLock;

// Stores value at address under ExchangeTaskLock; returns the old value.
// atomicThreadExchange (zu/mds/mds.h) is the same under a thread lock.
ZU_EXPORT uint32_t atomicTaskExchange(uint32_t* address, uint32_t value);

#endif
