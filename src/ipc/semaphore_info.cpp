/*
 * Keeps the library's semaphore bookkeeping. SemArray runs each single ZuArray call between
 * GetSemaphore and FreeSemaphore, so a sequence of calls is not held under one lock.
 * ZuSemaphoreInfo records System V semaphore sets (id, capacity, used) up to kMaxSets, reports
 * whether any set has room left, and keeps a list of semaphore objects that its destructor empties
 * and deletes.
 */
#include "zu/ipc/semaphore_info.h"

#include <sys/sem.h>

// ---- SemArray: each operation between the lock hooks ----

int SemArray::add(ZuObject* object) {
  GetSemaphore();
  int result = ZuArray::add(object);
  FreeSemaphore();
  return result;
}

int SemArray::addAtIndex(ZuObject* object, uint32_t index) {
  GetSemaphore();
  int result = ZuArray::addAtIndex(object, index);
  FreeSemaphore();
  return result;
}

ZuArray* SemArray::deleteContents() {
  GetSemaphore();
  ZuArray* result = ZuArray::deleteContents();
  FreeSemaphore();
  return result;
}

void SemArray::deleteAtIndex(uint32_t index) {
  GetSemaphore();
  ZuArray::deleteAtIndex(index);
  FreeSemaphore();
}

void SemArray::removeAtIndex(uint32_t index) {
  GetSemaphore();
  ZuArray::removeAtIndex(index);
  FreeSemaphore();
}

uint32_t SemArray::getCount() {
  GetSemaphore();
  uint32_t result = ZuArray::getCount();
  FreeSemaphore();
  return result;
}

ZuObject* SemArray::at(uint32_t index) {
  GetSemaphore();
  ZuObject* result = ZuArray::at(index);
  FreeSemaphore();
  return result;
}

// ---- ZuSemaphoreInfo ----

ZuSemaphoreInfo::~ZuSemaphoreInfo() {
  // Each recorded set is removed from the system with IPC_RMID; the results are not checked.
  for (uint16_t i = 0; i < setCount; ++i) semctl(sets[i].id, 0, IPC_RMID);
  setCount = 0;
  // Walks from the end, so removing index i-1 never shifts an entry not yet visited.
  for (uint32_t i = semaphores.getCount(); i > 0; --i) {
    ZuObject* semaphore = semaphores.at(i - 1);
    semaphores.removeAtIndex(i - 1);
    delete semaphore;
  }
}

int ZuSemaphoreInfo::addSet(int32_t id, uint16_t capacity, uint16_t used) {
  // A full table returns 1 and records nothing; success returns 0.
  if (setCount >= kMaxSets) return 1;
  sets[setCount++] = SetRecord{capacity, used, id};
  return 0;
}

int ZuSemaphoreInfo::availableSemaphore() const {
  for (uint16_t i = 0; i < setCount; ++i) {
    if (sets[i].used < sets[i].capacity) return 1;
  }
  return 0;
}

void ZuSemaphoreInfo::remove(ZuSemaphore* semaphore) {
  for (uint32_t i = 0; i < semaphores.getCount(); ++i) {
    if (semaphores.at(i) != semaphore) continue;
    // Only the first matching entry is removed, and the object itself is not deleted here.
    semaphores.removeAtIndex(i);
    return;
  }
}
