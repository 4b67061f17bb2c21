// The exchange under the task semaphore; in ipc beside the semaphore it
// takes (mds keeps the exchange under a critical section).
#include <cstdint>

#include "zu/ipc/semaphore.h"

uint32_t atomicTaskExchange(uint32_t* address, uint32_t value) {
  ZuSemaphoreHold hold(ExchangeTaskLock);
  uint32_t old = *address;
  *address = value;
  return old;
}
