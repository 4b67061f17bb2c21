#include "zu/mds/critical_section.h"

void ZuCriticalSection::init(uint32_t noLockFlag, ZuCriticalSectionRecursion kind) {
  if (hasMutex_) {
    pthread_mutex_destroy(&mutex_);
    hasMutex_ = false;
  }
  noLock_ = noLockFlag;
  recursive_ = kind == ZU_CS_RECURSIVE ? 1 : 0;
  if (noLock_ != 0) return;

  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes,
                            recursive_ != 0 ? PTHREAD_MUTEX_RECURSIVE : PTHREAD_MUTEX_NORMAL);
  hasMutex_ = pthread_mutex_init(&mutex_, &attributes) == 0;
  pthread_mutexattr_destroy(&attributes);
}

void ZuCriticalSection::enter() {
  if (noLock_ == 0 && hasMutex_) pthread_mutex_lock(&mutex_);
}

void ZuCriticalSection::leave() {
  if (noLock_ == 0 && hasMutex_) pthread_mutex_unlock(&mutex_);
}

ZuCriticalSection::~ZuCriticalSection() {
  if (!hasMutex_) return;
  // No unlock first: the destroying thread does not hold the mutex, and
  // unlocking a mutex one does not hold is an error, recursive or not.
  pthread_mutex_destroy(&mutex_);
  // Static destructors of other modules may still enter a process-wide
  // section after this one is gone: let them pass instead of touching it.
  hasMutex_ = false;
  noLock_ = 1;
}

void zuDisableStaticCriticalSections() {}

#define ZU_STATIC_SECTION(name) constinit ZuCriticalSection name{ZuCriticalSection::StaticTag{}}

ZU_STATIC_SECTION(InstallDirLock);
ZU_STATIC_SECTION(CritOpen);
ZU_STATIC_SECTION(CritCatalog);
ZU_STATIC_SECTION(LIST_LOCK);
ZU_STATIC_SECTION(MDS_PERTHREAD_LOCK);
ZU_STATIC_SECTION(DBLIB_LOCK);
ZU_STATIC_SECTION(ExchangeThreadLock);
ZU_STATIC_SECTION(VM_LOCK);
ZU_STATIC_SECTION(CallMapperLock);
ZU_STATIC_SECTION(GSSLock);
ZU_STATIC_SECTION(RAM_LOCK);
