#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "zu/mds/critical_section.h"
#include "zu/mds/mds.h"

namespace {

// The kernel's id of the calling thread, asked once per thread: every
// per-thread lookup needs it. A fork's child inherits the forking thread's
// copy, which names the parent's thread, so the child forgets it.
thread_local uint32_t knownThreadId = 0;

void forgetThreadId() { knownThreadId = 0; }

uint32_t currentThreadId() {
  uint32_t id = knownThreadId;
  if (id != 0) return id;
  // Registered before the first id is kept, so no fork can copy one unseen.
  static const bool forgetsInChild = pthread_atfork(nullptr, nullptr, &forgetThreadId) == 0;
  id = static_cast<uint32_t>(syscall(SYS_gettid));
  if (forgetsInChild) knownThreadId = id;
  return id;
}

// The list head lives in a plain per-task slot; readers walk without the
// lock, so every access to it is atomic.
std::atomic_ref<void*> registryHead() {
  return std::atomic_ref<void*>(MDS_PER_TASK_GLOBALS[MDS_TASK_THREADS]);
}

ZuThreadInfo* firstEntry() {
  return static_cast<ZuThreadInfo*>(registryHead().load(std::memory_order_acquire));
}

}  // namespace

// The use count is written last: it publishes the entry to lock-free readers.
void ZuThreadInfo::initialize(uint32_t id) {
  for (void*& slot : slots) slot = nullptr;
  threadId.store(id, std::memory_order_relaxed);
  useCount.store(1, std::memory_order_release);
}

void ZuThreadInfo::lockedDecrementCount() {
  ZuCriticalSectionHold hold(MDS_PERTHREAD_LOCK);
  int32_t count = useCount.load(std::memory_order_relaxed);
  if (count != 0) useCount.store(count - 1, std::memory_order_release);
}

ZuThreadInfo* findThreadInfo(uint32_t id) {
  for (ZuThreadInfo* entry = firstEntry(); entry != nullptr;
       entry = entry->next.load(std::memory_order_acquire)) {
    if (entry->isDeleted()) continue;
    if (entry->threadId.load(std::memory_order_acquire) == id) return entry;
  }
  return nullptr;
}

ZuThreadInfo* findThreadInfo() { return findThreadInfo(currentThreadId()); }

int mdsPerThreadInit() {
  uint32_t id = currentThreadId();
  ZuCriticalSectionHold hold(MDS_PERTHREAD_LOCK);

  if (ZuThreadInfo* live = findThreadInfo(id)) {
    live->useCount.fetch_add(1, std::memory_order_acq_rel);
    return 1;
  }

  ZuThreadInfo* last = nullptr;
  for (ZuThreadInfo* entry = firstEntry(); entry != nullptr;
       entry = entry->next.load(std::memory_order_acquire)) {
    if (entry->isDeleted()) {
      entry->initialize(id);
      return 1;
    }
    last = entry;
  }

  // Entries are never freed, so a new one is linked only once complete.
  auto* entry = new ZuThreadInfo;
  if (entry == nullptr) return 0;
  entry->initialize(id);
  if (last == nullptr) {
    registryHead().store(entry, std::memory_order_release);
  } else {
    last->next.store(entry, std::memory_order_release);
  }
  return 1;
}

void mdsPerThreadTerm() {
  uint32_t id = currentThreadId();
  ZuCriticalSectionHold hold(MDS_PERTHREAD_LOCK);
  ZuThreadInfo* entry = findThreadInfo(id);
  if (entry == nullptr) return;
  entry->useCount.fetch_sub(1, std::memory_order_acq_rel);
}

void* mdsGetPerThreadData(int slot) {
  if (slot < 0 || slot >= MDS_THREAD_SLOT_COUNT) return nullptr;
  ZuThreadInfo* entry = findThreadInfo();
  return entry != nullptr ? entry->slots[slot] : nullptr;
}

void** mdsGetPerThreadDataAddress(int slot) {
  if (slot < 0 || slot >= MDS_THREAD_SLOT_COUNT) return nullptr;
  ZuThreadInfo* entry = findThreadInfo();
  return entry != nullptr ? &entry->slots[slot] : nullptr;
}

void mdsSetPerThreadData(int slot, void* value) {
  if (void** address = mdsGetPerThreadDataAddress(slot)) *address = value;
}
