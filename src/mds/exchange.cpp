#include <cstdint>

#include "zu/mds/critical_section.h"
#include "zu/mds/mds.h"

uint32_t atomicThreadExchange(uint32_t* address, uint32_t value) {
  ZuCriticalSectionHold hold(ExchangeThreadLock);
  uint32_t old = *address;
  *address = value;
  return old;
}

// The count lives in per-task slot 1 as an integer, not as a pointer.
uint16_t countDBLibInits(int flag) {
  ZuCriticalSectionHold hold(DBLIB_LOCK);
  auto count = static_cast<uint16_t>(
      reinterpret_cast<uintptr_t>(mdsGetPerTaskData(MDS_TASK_DBLIB_INITS)));
  uint16_t result;
  if (flag != 0) {
    result = count;
    ++count;
  } else {
    // A termination without an initialisation leaves the count at 0.
    if (count != 0) --count;
    result = count;
  }
  mdsSetPerTaskData(MDS_TASK_DBLIB_INITS, reinterpret_cast<void*>(static_cast<uintptr_t>(count)));
  return result;
}
