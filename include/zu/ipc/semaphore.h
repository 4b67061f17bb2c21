// Semaphores: a POSIX semaphore used as a lock, and the lazily created
// semaphore reached through a caller-owned slot.
#ifndef ZU_IPC_SEMAPHORE_H
#define ZU_IPC_SEMAPHORE_H

#include "zu/base/export.h"
#include "zu/base/thread_annotations.h"

#include <semaphore.h>

#include "zu/base/object.h"
#include "zu/base/thread_annotations.h"

// Owns one POSIX unnamed semaphore (process-shared, value 1) and, when it
// was made for a slot, that slot's address. Safe for concurrent use. Used
// as a lock, it is a capability: wait() takes it, post() releases it.
class ZU_CAPABILITY("mutex") ZU_EXPORT ZuPosixSemaphore : public ZuObject {
 public:
  explicit ZuPosixSemaphore(void** ownerSlot = nullptr);
  ~ZuPosixSemaphore() override;
  ZuPosixSemaphore(const ZuPosixSemaphore&) = delete;
  ZuPosixSemaphore& operator=(const ZuPosixSemaphore&) = delete;

  int wait() ZU_ACQUIRE();
  int post() ZU_RELEASE();

  void** ownerSlot() const { return ownerSlot_; }

 private:
  sem_t sem_;
  void** ownerSlot_;
};

// A semaphore that starts free. As a member or static object (null slot) it
// is a plain lock: wait() takes it, post() releases it.
class ZU_CAPABILITY("mutex") ZU_EXPORT ZuSemaphore : public ZuObject {
 public:
  ZuSemaphore() : ZuSemaphore(nullptr, nullptr) {}
  // With a slot, the slot is remembered whatever it held before, so the
  // destructor always leaves the destroyed marker (2) in it.
  ZuSemaphore(void** slot, void* previousValue);
  ~ZuSemaphore() override;

  int wait() ZU_ACQUIRE() { return semaphore_.wait(); }
  int post() ZU_RELEASE() { return semaphore_.post(); }

  void** ownerSlot() const { return semaphore_.ownerSlot(); }

 private:
  ZuPosixSemaphore semaphore_;
};

// Holds a ZuSemaphore used as a lock for one scope.
class ZU_SCOPED_CAPABILITY ZU_EXPORT ZuSemaphoreHold {
 public:
  explicit ZuSemaphoreHold(ZuSemaphore& sem) ZU_ACQUIRE(sem) : sem_(sem) { sem_.wait(); }
  ~ZuSemaphoreHold() ZU_RELEASE() { sem_.post(); }
  ZuSemaphoreHold(const ZuSemaphoreHold&) = delete;
  ZuSemaphoreHold& operator=(const ZuSemaphoreHold&) = delete;

 private:
  ZuSemaphore& sem_;
};

// The slot semaphore is made on first need and not known to the caller, so
// these two are not lock-shaped for the analysis.
ZU_EXPORT int zuSemaphoreEnter(void** slot);
ZU_EXPORT void zuSemaphoreExit(void** slot);

extern ZU_EXPORT ZuSemaphore ExchangeTaskLock;

// Stores value at address under ExchangeTaskLock; returns the old value.
// atomicThreadExchange (zu/mds/mds.h) is the same under a thread lock.
ZU_EXPORT uint32_t atomicTaskExchange(uint32_t* address, uint32_t value);

#endif
