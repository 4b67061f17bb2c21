#include "zu/mds/mds.h"

// Process-wide slots; each owner serialises its own slot.
void* MDS_PER_TASK_GLOBALS[MDS_TASK_SLOT_COUNT] = {};

int mdsPerTaskInit() { return 1; }

int mdsIsTaskInit() { return 1; }

void* mdsGetPerTaskData(int slot) { return MDS_PER_TASK_GLOBALS[slot]; }

void mdsSetPerTaskData(int slot, void* value) { MDS_PER_TASK_GLOBALS[slot] = value; }

void mdsSetPerTaskData(int slot, const void* value) {
  MDS_PER_TASK_GLOBALS[slot] = const_cast<void*>(value);
}

void** mdsGetPerTaskDataAddress(int slot) { return &MDS_PER_TASK_GLOBALS[slot]; }

// The host's last call. The INI cache list is deleted through the root's
// virtual destructor so this module needs no knowledge of the config area.
// REQUIRES: slot 12 was filled from a pointer to a class that derives from
// ZuObject by single inheritance (the object starts at the slot's address).
void mdsPerTaskTerm() {
  if (MDS_PER_TASK_GLOBALS[MDS_TASK_HOST_MARKER] != nullptr) return;
  void* list = MDS_PER_TASK_GLOBALS[MDS_TASK_INI_CACHE];
  if (list == nullptr) return;
  MDS_PER_TASK_GLOBALS[MDS_TASK_INI_CACHE] = nullptr;
  delete static_cast<ZuObject*>(list);
}
