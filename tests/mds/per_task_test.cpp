/*
 * Exercises the per-task slot table and the helpers built on it. The tests set and read numbered
 * slots, free the INI cache list through termination, and drive the DBLib init counter stored in
 * one slot. They also check that both atomic exchange functions return the old value without
 * losing updates under contention. Slot values persist across tests in the task, so each test
 * clears what it stored or measures from a starting value it reads first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

#include "zu/ipc/semaphore.h"  // atomicTaskExchange
#include "zu/mds/mds.h"

namespace {

TEST(PerTask, SlotsHoldValues) {
  EXPECT_EQ(mdsPerTaskInit(), 1);
  EXPECT_EQ(mdsIsTaskInit(), 1);
  int value = 0;
  const int constant = 0;
  mdsSetPerTaskData(17, &value);
  EXPECT_EQ(mdsGetPerTaskData(17), &value);
  EXPECT_EQ(*mdsGetPerTaskDataAddress(17), &value);
  // A pointer to const is accepted too and replaces the earlier value.
  mdsSetPerTaskData(17, &constant);
  EXPECT_EQ(mdsGetPerTaskData(17), &constant);
  // Cleared so no later test finds a pointer to this test's stack variable in slot 17.
  mdsSetPerTaskData(17, static_cast<void*>(nullptr));
}

// Stands in for the INI cache list: termination must reach the most
// derived destructor through the root.
class FakeCacheList : public ZuObject {
 public:
  explicit FakeCacheList(int* deaths) : deaths_(deaths) {}
  ~FakeCacheList() override { ++*deaths_; }

 private:
  int* deaths_;
};

TEST(PerTask, TermDeletesCacheListUnlessHostMarked) {
  int deaths = 0;
  auto* list = new FakeCacheList(&deaths);
  int marker = 0;
  // Stored as the ZuObject root pointer, so termination can delete through the root only if the
  // destructor is virtual.
  mdsSetPerTaskData(MDS_TASK_INI_CACHE, static_cast<ZuObject*>(list));
  mdsSetPerTaskData(MDS_TASK_HOST_MARKER, &marker);
  // While the host marker slot is non-null, termination leaves the list and its slot alone.
  mdsPerTaskTerm();
  EXPECT_EQ(deaths, 0);
  EXPECT_EQ(mdsGetPerTaskData(MDS_TASK_INI_CACHE), static_cast<ZuObject*>(list));

  mdsSetPerTaskData(MDS_TASK_HOST_MARKER, static_cast<void*>(nullptr));
  mdsPerTaskTerm();
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(mdsGetPerTaskData(MDS_TASK_INI_CACHE), nullptr);
  mdsPerTaskTerm();  // nothing left: nothing happens
  EXPECT_EQ(deaths, 1);
}

TEST(PerTask, CountDBLibInits) {
  // Other tests may have left the counter above zero, so its starting value is read from the slot
  // it lives in.
  auto before = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(mdsGetPerTaskData(MDS_TASK_DBLIB_INITS)));
  // An increment returns the count before it and a decrement returns the count after it: from 0
  // the calls give 0, 1, 1, 0.
  EXPECT_EQ(countDBLibInits(1), before);
  EXPECT_EQ(countDBLibInits(1), before + 1);
  EXPECT_EQ(countDBLibInits(0), before + 1);
  EXPECT_EQ(countDBLibInits(0), before);
  while (before > 0) before = countDBLibInits(0);
  // At 0: the first initialisation reports 0, and a stray termination stays at 0.
  EXPECT_EQ(countDBLibInits(0), 0);
  EXPECT_EQ(countDBLibInits(1), 0);
  EXPECT_EQ(countDBLibInits(1), 1);
  EXPECT_EQ(countDBLibInits(0), 1);
  EXPECT_EQ(countDBLibInits(0), 0);
}

TEST(PerTask, ExchangesReturnOldValue) {
  uint32_t word = 7;
  EXPECT_EQ(atomicTaskExchange(&word, 9), 7u);
  EXPECT_EQ(atomicThreadExchange(&word, 11), 9u);
  EXPECT_EQ(word, 11u);
}

// Exchanges from many threads at once: every value put in comes out exactly
// once (as an old value or as the final one), so none was lost or doubled.
TEST(PerTask, ConcurrentExchangesLoseNothing) {
  constexpr uint32_t kThreads = 4;
  constexpr uint32_t kRounds = 500;
  // Both exchange functions go through the same run.
  for (auto exchange : {&atomicTaskExchange, &atomicThreadExchange}) {
    uint32_t word = 0;
    std::vector<std::vector<uint32_t>> seen(kThreads);
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        // Values are distinct and nonzero: thread 1 in round 0 stores 1 + 500 = 501, so the 2000
        // stored values are 1 to 2000.
        for (uint32_t r = 0; r < kRounds; ++r) seen[t].push_back(exchange(&word, 1 + t * kRounds + r));
      });
    }
    for (auto& th : threads) th.join();
    std::vector<uint32_t> all{word};
    for (auto& values : seen) all.insert(all.end(), values.begin(), values.end());
    std::sort(all.begin(), all.end());
    // The 2000 old values plus the final word, together with the initial 0, must sort to exactly 0
    // to 2000.
    for (uint32_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], i);
  }
}

TEST(PerTask, ConcurrentInitCountsAddUp) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 300;
  // Returns the old count, so the counter is now before + 1.
  uint16_t before = countDBLibInits(1);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([] {
      for (int r = 0; r < kRounds; ++r) countDBLibInits(1);
    });
  }
  for (auto& th : threads) th.join();
  // The counter holds before + 1 + 1200, and the decrement returns before + 1200.
  EXPECT_EQ(countDBLibInits(0), before + kThreads * kRounds);
  // Undoes the threads' increments, leaving the counter where the test found it.
  for (int i = 0; i < kThreads * kRounds; ++i) countDBLibInits(0);
}

}  // namespace
