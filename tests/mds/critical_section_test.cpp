/*
 * Checks that ZuCriticalSection keeps other threads out, nests on one thread when recursive, does
 * nothing when its locking is switched off, and that the predefined static sections lock. The
 * helper holds a section, starts a second thread that tries to enter, and samples after 100ms
 * whether that thread already got in. A false result means the second thread was held off until
 * release.
 */
#include "zu/mds/critical_section.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Enters the section on another thread; reports whether that thread got in
// while this one still held it.
bool otherThreadGetsInWhileHeld(ZuCriticalSection& section) {
  // Atomic because the second thread writes it while this thread reads it.
  std::atomic<bool> entered{false};
  section.enter();
  std::thread other([&] {
    section.enter();
    entered.store(true);
    section.leave();
  });
  std::this_thread::sleep_for(100ms);
  bool early = entered.load();
  section.leave();
  other.join();
  // After release and join, the other thread must have entered at some point, so a false "early"
  // comes from waiting, not from never entering.
  EXPECT_TRUE(entered.load());
  return early;
}

TEST(ZuCriticalSection, ExcludesOtherThreads) {
  // A first constructor argument of 0 gives a locking section, unlike the 1 used below.
  ZuCriticalSection section(0, ZU_CS_NONRECURSIVE);
  EXPECT_FALSE(otherThreadGetsInWhileHeld(section));
  ZuCriticalSection recursive(0, ZU_CS_RECURSIVE);
  EXPECT_FALSE(otherThreadGetsInWhileHeld(recursive));
}

TEST(ZuCriticalSection, RecursiveSectionNestsInOneThread) {
  ZuCriticalSection section(0, ZU_CS_RECURSIVE);
  EXPECT_TRUE(section.isRecursive());
  section.enter();
  section.enter();
  section.leave();
  section.leave();
}

TEST(ZuCriticalSection, NoLockSwitchMakesEnteringFree) {
  // Argument 1 turns locking off: locks() is false, the same thread can enter twice, and another
  // thread gets in while it is held.
  ZuCriticalSection section(1, ZU_CS_NONRECURSIVE);
  EXPECT_FALSE(section.locks());
  section.enter();
  section.enter();  // would deadlock with a mutex
  section.leave();
  section.leave();
  EXPECT_TRUE(otherThreadGetsInWhileHeld(section));

  ZuCriticalSection unset;  // entering before init does nothing either
  unset.enter();
  unset.leave();
}

TEST(ZuCriticalSection, StaticSectionsAreReadyNonRecursiveLocks) {
  ZuCriticalSection* sections[] = {&InstallDirLock, &CritOpen,           &CritCatalog, &LIST_LOCK,
                                   &MDS_PERTHREAD_LOCK, &DBLIB_LOCK,    &ExchangeThreadLock,
                                   &VM_LOCK,        &CallMapperLock,     &GSSLock,     &RAM_LOCK};
  for (ZuCriticalSection* section : sections) {
    EXPECT_TRUE(section->locks());
    EXPECT_FALSE(section->isRecursive());
  }
  EXPECT_FALSE(otherThreadGetsInWhileHeld(RAM_LOCK));
  // RAM_LOCK still keeps the other thread out after this call, as the second check asserts.
  zuDisableStaticCriticalSections();
  EXPECT_FALSE(otherThreadGetsInWhileHeld(RAM_LOCK));
}

}  // namespace
