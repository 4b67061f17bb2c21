#include "zu/ipc/semaphore.h"

#include <errno.h>
#include <sched.h>

#include <atomic>
#include <cstdint>

namespace {

// Slot markers: no semaphore yet, creation under way, semaphore destroyed.
void* const kSlotCreating = reinterpret_cast<void*>(uintptr_t{1});
void* const kSlotDestroyed = reinterpret_cast<void*>(uintptr_t{2});

bool isMarker(void* value) { return reinterpret_cast<uintptr_t>(value) <= 2; }

}  // namespace

ZuPosixSemaphore::ZuPosixSemaphore(void** ownerSlot) : ownerSlot_(ownerSlot) {
  sem_init(&sem_, 1, 1);
}

ZuPosixSemaphore::~ZuPosixSemaphore() {
  sem_destroy(&sem_);
  // Callers of zuSemaphoreEnter find the marker and make a new semaphore
  // instead of following a pointer to this dead one.
  if (ownerSlot_ != nullptr) {
    std::atomic_ref<void*>(*ownerSlot_).store(kSlotDestroyed, std::memory_order_release);
  }
}

int ZuPosixSemaphore::wait() {
  int result;
  do {
    result = sem_wait(&sem_);
  } while (result != 0 && errno == EINTR);
  return result;
}

int ZuPosixSemaphore::post() { return sem_post(&sem_); }

// Every slot semaphore remembers its slot, whatever the slot held before, so
// that its destruction always leaves the destroyed marker behind.
ZuSemaphore::ZuSemaphore(void** slot, void* previousValue) : semaphore_(slot) {}

ZuSemaphore::~ZuSemaphore() = default;

// Returns holding a semaphore that the caller cannot name; the analysis
// would see a lock kept past its scope.
int zuSemaphoreEnter(void** slot) ZU_NO_THREAD_SAFETY_ANALYSIS {
  std::atomic_ref<void*> cell(*slot);
  for (;;) {
    void* value = cell.load(std::memory_order_acquire);
    if (value == kSlotCreating) {
      // Another caller is making the semaphore; it stores it shortly.
      sched_yield();
      continue;
    }
    if (!isMarker(value)) return static_cast<ZuSemaphore*>(value)->wait();

    // Empty or destroyed: the caller that wins the marker makes the semaphore.
    if (!cell.compare_exchange_strong(value, kSlotCreating, std::memory_order_acq_rel)) continue;
    auto* made = new ZuSemaphore(slot, value);
    if (made == nullptr) {
      cell.store(value, std::memory_order_release);
      return -1;
    }
    cell.store(made, std::memory_order_release);
    return made->wait();
  }
}

// Releases the semaphore zuSemaphoreEnter left held.
void zuSemaphoreExit(void** slot) ZU_NO_THREAD_SAFETY_ANALYSIS {
  void* value = std::atomic_ref<void*>(*slot).load(std::memory_order_acquire);
  if (isMarker(value)) return;
  static_cast<ZuSemaphore*>(value)->post();
}

ZuSemaphore ExchangeTaskLock;
