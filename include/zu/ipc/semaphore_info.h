// The System V semaphore sets a host hands to the library, and the
// semaphores kept with them; both are given back when the registry goes.
#ifndef ZU_IPC_SEMAPHORE_INFO_H
#define ZU_IPC_SEMAPHORE_INFO_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/core/array.h"
#include "zu/ipc/semaphore.h"

// An array of semaphores whose operations run between two lock hooks. The
// hooks take no lock: the array belongs to one thread at a time.
class ZU_EXPORT SemArray : public ZuArray {
 public:
  int add(ZuObject* object);
  int addAtIndex(ZuObject* object, uint32_t index);
  ZuArray* deleteContents();
  void deleteAtIndex(uint32_t index);
  void removeAtIndex(uint32_t index);
  uint32_t getCount();
  ZuObject* at(uint32_t index);

  void GetSemaphore() {}
  void FreeSemaphore() {}

  int32_t lockWord = 0;
};

// Owns the recorded System V sets (removed from the system on destruction)
// and the ZuSemaphore objects in its array. One thread at a time.
class ZU_EXPORT ZuSemaphoreInfo : public ZuObject {
 public:
  static constexpr uint16_t kMaxSets = 12;

  struct SetRecord {
    uint16_t capacity;
    uint16_t used;
    int32_t id;  // System V semaphore set identifier
  };

  ZuSemaphoreInfo() = default;
  ~ZuSemaphoreInfo() override;
  ZuSemaphoreInfo(const ZuSemaphoreInfo&) = delete;
  ZuSemaphoreInfo& operator=(const ZuSemaphoreInfo&) = delete;

  // Records a set of capacity semaphores; 1 when all twelve records are taken.
  int addSet(int32_t id, uint16_t capacity, uint16_t used);
  int availableSemaphore() const;  // 1 when some set has one unused
  void allocateSemaphore(ZuSemaphore*) {}
  void remove(ZuSemaphore* semaphore);  // out of the array, not deleted

  SetRecord sets[kMaxSets] = {};
  uint16_t setCount = 0;
  SemArray semaphores;
};

#endif
