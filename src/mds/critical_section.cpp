#include "zu/mds/critical_section.h"

void ZuCriticalSection::init(uint32_t noLockFlag, ZuCriticalSectionRecursion kind) {
  if (hasMutex) {
    pthread_mutex_destroy(&mutex);
    hasMutex = false;
  }
  noLock = noLockFlag;
  recursive = kind == ZU_CS_RECURSIVE ? 1 : 0;
  if (noLock != 0) return;

  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes,
                            recursive != 0 ? PTHREAD_MUTEX_RECURSIVE : PTHREAD_MUTEX_NORMAL);
  hasMutex = pthread_mutex_init(&mutex, &attributes) == 0;
  pthread_mutexattr_destroy(&attributes);
}

void ZuCriticalSection::enter() {
  if (noLock == 0 && hasMutex) pthread_mutex_lock(&mutex);
}

void ZuCriticalSection::leave() {
  if (noLock == 0 && hasMutex) pthread_mutex_unlock(&mutex);
}

ZuCriticalSection::~ZuCriticalSection() {
  if (!hasMutex) return;
  // No unlock first: the destroying thread does not hold the mutex, and
  // unlocking a mutex one does not hold is an error, recursive or not.
  pthread_mutex_destroy(&mutex);
  // Static destructors of other modules may still enter a process-wide
  // section after this one is gone: let them pass instead of touching it.
  hasMutex = false;
  noLock = 1;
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
