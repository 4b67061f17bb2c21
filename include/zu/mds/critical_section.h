// The mutex class behind every lock of the library, and the process-wide
// critical sections made during static start-up.
#ifndef ZU_MDS_CRITICAL_SECTION_H
#define ZU_MDS_CRITICAL_SECTION_H

#include "zu/base/export.h"

#include <pthread.h>

#include <cstdint>

#include "zu/base/object.h"
#include "zu/base/thread_annotations.h"

enum ZuCriticalSectionRecursion : int32_t {
  ZU_CS_RECURSIVE = 0,
  ZU_CS_NONRECURSIVE = 2,
};

// Owns one pthread mutex (none with the no-lock switch). Any thread may
// enter; a non-recursive section must not be entered twice by one thread.
// A capability for clang's analysis: state it guards says ZU_GUARDED_BY.
class ZU_CAPABILITY("mutex") ZU_EXPORT ZuCriticalSection : public ZuObject {
 public:
  ZuCriticalSection() = default;
  ZuCriticalSection(uint32_t noLockSwitch, ZuCriticalSectionRecursion kind) { init(noLockSwitch, kind); }
  ~ZuCriticalSection() override;
  ZuCriticalSection(const ZuCriticalSection&) = delete;
  ZuCriticalSection& operator=(const ZuCriticalSection&) = delete;

  void init(uint32_t noLock, ZuCriticalSectionRecursion kind);
  void enter() ZU_ACQUIRE();
  void leave() ZU_RELEASE();

  bool isRecursive() const { return recursive_ != 0; }
  // False with the no-lock switch, before init and after destruction.
  bool locks() const { return noLock_ == 0 && hasMutex_; }

  // The process-wide sections: a ready non-recursive mutex made at compile
  // time, so code running in other static initialisers may already enter.
  struct StaticTag {};
  constexpr explicit ZuCriticalSection(StaticTag) : noLock_(0), recursive_(0), hasMutex_(true) {}

 private:
  uint32_t noLock_ = 1;  // until init: entering does nothing
  int32_t recursive_ = 0;
  pthread_mutex_t mutex_ = PTHREAD_MUTEX_INITIALIZER;
  bool hasMutex_ = false;
};

// Holds a critical section for one scope.
class ZU_SCOPED_CAPABILITY ZU_EXPORT ZuCriticalSectionHold {
 public:
  explicit ZuCriticalSectionHold(ZuCriticalSection& section) ZU_ACQUIRE(section) : section_(section) {
    section_.enter();
  }
  ~ZuCriticalSectionHold() ZU_RELEASE() { section_.leave(); }
  ZuCriticalSectionHold(const ZuCriticalSectionHold&) = delete;
  ZuCriticalSectionHold& operator=(const ZuCriticalSectionHold&) = delete;

 private:
  ZuCriticalSection& section_;
};

// Nested order: InstallDirLock, then CritOpen, then CritCatalog.
extern ZU_EXPORT ZuCriticalSection CritCatalog;
extern ZU_EXPORT ZuCriticalSection CritOpen ZU_ACQUIRED_BEFORE(CritCatalog);
extern ZU_EXPORT ZuCriticalSection InstallDirLock ZU_ACQUIRED_BEFORE(CritOpen);
extern ZU_EXPORT ZuCriticalSection LIST_LOCK;
extern ZU_EXPORT ZuCriticalSection MDS_PERTHREAD_LOCK;
extern ZU_EXPORT ZuCriticalSection DBLIB_LOCK;
extern ZU_EXPORT ZuCriticalSection ExchangeThreadLock;
extern ZU_EXPORT ZuCriticalSection VM_LOCK;
extern ZU_EXPORT ZuCriticalSection CallMapperLock;
extern ZU_EXPORT ZuCriticalSection GSSLock;
extern ZU_EXPORT ZuCriticalSection RAM_LOCK;

ZU_EXPORT void zuDisableStaticCriticalSections();

#endif
