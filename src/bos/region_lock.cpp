// Exclusive byte-range locks. The system's record locks belong to the
// whole process, so a process-wide table records which thread holds which
// range and how often; it is read and changed only under LIST_LOCK, which is
// held across the system call so that the table and the system agree.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>

#include "zu/base/thread_annotations.h"
#include "zu/bos/bos.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/mds/critical_section.h"

namespace {

constexpr int64_t kEndless = INT64_MAX;  // a range of length 0 runs on forever

int64_t rangeEnd(int64_t start, uint32_t length) {
  return length == 0 || start > kEndless - length ? kEndless : start + length;
}

struct RegionEntry {
  uint32_t thread;
  uint64_t inode;
  uint64_t device;
  int64_t start;
  uint32_t length;
  uint32_t useCount;
  RegionEntry* previous;
  RegionEntry* next;

  int64_t end() const { return rangeEnd(start, length); }
};

RegionEntry* regionHead ZU_GUARDED_BY(LIST_LOCK) ZU_PT_GUARDED_BY(LIST_LOCK) = nullptr;
uint32_t regionCount ZU_GUARDED_BY(LIST_LOCK) = 0;

struct Request {
  int descriptor;
  uint32_t thread;
  uint64_t inode;
  uint64_t device;
  int64_t start;
  uint32_t length;
  int64_t end;

  bool sameFile(const RegionEntry& e) const { return e.inode == inode && e.device == device; }
  bool overlaps(const RegionEntry& e) const { return e.start < end && start < e.end(); }
  bool sameRange(const RegionEntry& e) const {
    return sameFile(e) && e.start == start && e.length == length;
  }
};

// 0 or the errno value of the refusal.
int systemLock(int descriptor, short type, int64_t start, int64_t end) {
  struct flock range = {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(start);
  range.l_len = end == kEndless ? 0 : static_cast<off_t>(end - start);
  return fcntl(descriptor, F_SETLK, &range) == 0 ? 0 : errno;
}

// Releases the system lock on the request's range except for the bytes that
// another entry of the same file still holds: the system would otherwise
// drop them too, since all of the process's locks on a file are one.
int releaseUncovered(const Request& request) ZU_REQUIRES(LIST_LOCK) {
  int64_t position = request.start;
  while (position < request.end) {
    int64_t coveredTo = position;
    int64_t nextHeld = request.end;
    for (RegionEntry* e = regionHead; e != nullptr; e = e->next) {
      if (!request.sameFile(*e)) continue;
      if (e->start <= position && position < e->end()) {
        if (e->end() > coveredTo) coveredTo = e->end();
      } else if (e->start > position && e->start < nextHeld) {
        nextHeld = e->start;
      }
    }
    if (coveredTo > position) {
      position = coveredTo;
      continue;
    }
    int failure = systemLock(request.descriptor, F_UNLCK, position, nextHeld);
    if (failure != 0) return failure;
    position = nextHeld;
  }
  return 0;
}

// A refusal by the system: its error, with "access refused" told as
// "locked elsewhere" like a conflict inside the process.
int refuse(int systemError) {
  bosMapError(systemError, static_cast<const char*>(nullptr));
  if (ZuErrorKeeper::getLastErrorNumber() == ZU_ERR_ACCESS_DENIED) {
    ZuErrorKeeper::clearLastError();
    addError(ZU_ERR_TRY_AGAIN);
  }
  return 1;
}

void unlinkEntry(RegionEntry* entry) ZU_REQUIRES(LIST_LOCK) {
  if (entry->previous != nullptr) entry->previous->next = entry->next;
  if (entry->next != nullptr) entry->next->previous = entry->previous;
  if (regionHead == entry) regionHead = entry->next;
  --regionCount;
  std::free(entry);
}

int lockRange(const Request& request) ZU_REQUIRES(LIST_LOCK) {
  RegionEntry* own = nullptr;
  for (RegionEntry* e = regionHead; e != nullptr; e = e->next) {
    if (!request.sameFile(*e) || !request.overlaps(*e)) continue;
    if (e->thread != request.thread) {
      addError(ZU_ERR_TRY_AGAIN);
      return 1;
    }
    if (request.sameRange(*e)) own = e;
  }
  // Asked again even for a range the thread holds: closing any descriptor
  // of the file drops the process's locks without the table knowing.
  int failure = systemLock(request.descriptor, F_WRLCK, request.start, request.end);
  if (failure != 0) return refuse(failure);
  if (own != nullptr) {
    ++own->useCount;
    return 0;
  }
  auto* made = static_cast<RegionEntry*>(std::malloc(sizeof(RegionEntry)));
  if (made == nullptr) {
    releaseUncovered(request);
    addError(ZU_ERR_SYSTEM_NO_MEMORY);
    return 1;
  }
  *made = RegionEntry{request.thread, request.inode, request.device, request.start,
                      request.length, 1, nullptr, regionHead};
  if (regionHead != nullptr) regionHead->previous = made;
  regionHead = made;
  ++regionCount;
  return 0;
}

int unlockRange(const Request& request) ZU_REQUIRES(LIST_LOCK) {
  for (RegionEntry* e = regionHead; e != nullptr; e = e->next) {
    if (e->thread != request.thread || !request.sameRange(*e)) continue;
    // The range stays locked for the system until its last use goes.
    if (--e->useCount > 0) return 0;
    unlinkEntry(e);
    break;
  }
  int failure = releaseUncovered(request);
  return failure != 0 ? refuse(failure) : 0;
}

}  // namespace

int bosRegionLock(int descriptor, uint16_t unlock, int64_t start, uint32_t length) {
  if (descriptor == 0) return 0;
  struct stat status;
  if (fstat(descriptor, &status) != 0) {
    bosMapError(errno, static_cast<const char*>(nullptr));
    return 1;
  }
  if (start < 0) {
    bosMapError(EINVAL, static_cast<const char*>(nullptr));
    return 1;
  }
  Request request{descriptor, bosGetThreadID(), static_cast<uint64_t>(status.st_ino),
                  static_cast<uint64_t>(status.st_dev), start, length, rangeEnd(start, length)};
  ZuCriticalSectionHold hold(LIST_LOCK);
  return unlock != 0 ? unlockRange(request) : lockRange(request);
}
