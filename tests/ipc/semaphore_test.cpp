/*
 * Tests zuSemaphoreEnter and zuSemaphoreExit, which create a ZuSemaphore in a void* slot on the
 * first Enter and use it as a lock that admits one caller at a time. Also tests ZuSemaphore's own
 * wait and post and the ZuSemaphoreHold scope guard. Deleting a semaphore made through a slot
 * writes kDestroyed into that slot, and a later Enter then creates a new semaphore there.
 */
#include "zu/ipc/semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The value these tests expect a deleted semaphore to leave in its slot.
void* const kDestroyed = reinterpret_cast<void*>(uintptr_t{2});

TEST(ZuSemaphoreSlot, ExitOnEmptySlotDoesNothing) {
  void* slot = nullptr;
  // Exit on an empty slot or on the destroyed marker creates nothing and leaves the slot as it
  // was.
  zuSemaphoreExit(&slot);
  EXPECT_EQ(slot, nullptr);
  slot = kDestroyed;
  zuSemaphoreExit(&slot);
  EXPECT_EQ(slot, kDestroyed);
}

TEST(ZuSemaphoreSlot, SecondEnterWaitsForExit) {
  void* slot = nullptr;
  ASSERT_EQ(zuSemaphoreEnter(&slot), 0);
  ASSERT_NE(slot, nullptr);
  void* made = slot;

  std::atomic<bool> entered{false};
  std::thread other([&] {
    EXPECT_EQ(zuSemaphoreEnter(&slot), 0);
    entered.store(true);
    zuSemaphoreExit(&slot);
  });
  // The pause gives the other thread time to reach Enter; it must still be blocked, because this
  // thread holds the lock.
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(entered.load());
  zuSemaphoreExit(&slot);
  other.join();
  EXPECT_TRUE(entered.load());
  // Later Enters reuse the semaphore made by the first one instead of replacing it.
  EXPECT_EQ(slot, made);

  // Destroying the semaphore marks its slot; the next Enter makes a new one.
  delete static_cast<ZuSemaphore*>(slot);
  EXPECT_EQ(slot, kDestroyed);
  ASSERT_EQ(zuSemaphoreEnter(&slot), 0);
  EXPECT_NE(slot, kDestroyed);
  zuSemaphoreExit(&slot);
  delete static_cast<ZuSemaphore*>(slot);
  EXPECT_EQ(slot, kDestroyed);
}

// Many first Enters at once on an empty slot: one semaphore is made and
// it lets one caller in at a time.
TEST(ZuSemaphoreSlot, ConcurrentFirstEntersShareOneSemaphore) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 200;
  void* slot = nullptr;
  std::atomic<bool> go{false};
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> failures{0};
  std::vector<void*> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      for (int round = 0; round < kRounds; ++round) {
        if (zuSemaphoreEnter(&slot) != 0) ++failures;
        if (inside.fetch_add(1) != 0) ++overlaps;
        // atomic_ref reads the slot atomically, since another thread may be storing the first
        // semaphore into it at that moment.
        seen[t] = std::atomic_ref<void*>(slot).load();
        inside.fetch_sub(1);
        zuSemaphoreExit(&slot);
      }
    });
  }
  go.store(true);
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(overlaps.load(), 0);
  // Every thread saw the same pointer as the slot's final value, so only one semaphore was ever
  // created.
  for (void* s : seen) EXPECT_EQ(s, slot);
  delete static_cast<ZuSemaphore*>(slot);
}

TEST(ZuSemaphore, MemberLockStartsFree) {
  ZuSemaphore lock;
  // A semaphore built directly, and not through a slot, has no owner slot.
  EXPECT_EQ(lock.ownerSlot(), nullptr);
  // wait takes the lock, so the other thread's ZuSemaphoreHold blocks until post releases it.
  ASSERT_EQ(lock.wait(), 0);
  std::atomic<bool> entered{false};
  std::thread other([&] {
    ZuSemaphoreHold inner(lock);
    entered.store(true);
  });
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(entered.load());
  EXPECT_EQ(lock.post(), 0);
  other.join();
  EXPECT_TRUE(entered.load());

  // Would block forever if the global ExchangeTaskLock did not start free; the hold releases it
  // when the scope ends.
  ZuSemaphoreHold again(ExchangeTaskLock);
}

}  // namespace
