#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "zu/mds/mds.h"

namespace {

uint32_t ownThreadId() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

size_t registrySize() {
  size_t n = 0;
  for (auto* e = static_cast<ZuThreadInfo*>(mdsGetPerTaskData(MDS_TASK_THREADS)); e != nullptr;
       e = e->next.load())
    ++n;
  return n;
}

// Each case runs on a fresh thread, which starts unregistered.
template <typename Body>
void onNewThread(Body body) {
  std::thread t(body);
  t.join();
}

TEST(PerThread, RegistrationsNest) {
  onNewThread([] {
    EXPECT_EQ(findThreadInfo(), nullptr);
    ASSERT_EQ(mdsPerThreadInit(), 1);
    ASSERT_EQ(mdsPerThreadInit(), 1);
    ZuThreadInfo* entry = findThreadInfo();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->threadId.load(), ownThreadId());
    EXPECT_EQ(findThreadInfo(ownThreadId()), entry);
    EXPECT_EQ(entry->useCount.load(), 2);

    mdsPerThreadTerm();
    EXPECT_EQ(findThreadInfo(), entry);
    mdsPerThreadTerm();
    EXPECT_EQ(findThreadInfo(), nullptr);
    EXPECT_TRUE(entry->isDeleted());
    mdsPerThreadTerm();  // not registered: nothing happens
    EXPECT_EQ(entry->useCount.load(), 0);
  });
}

TEST(PerThread, UnregisteredThreadHasNoSlots) {
  onNewThread([] {
    EXPECT_EQ(mdsGetPerThreadData(MDS_THREAD_ERROR_LIST), nullptr);
    EXPECT_EQ(mdsGetPerThreadDataAddress(MDS_THREAD_ERROR_LIST), nullptr);
    int marker = 0;
    mdsSetPerThreadData(1, &marker);  // dropped
    ASSERT_EQ(mdsPerThreadInit(), 1);
    EXPECT_EQ(mdsGetPerThreadData(1), nullptr);
    mdsSetPerThreadData(1, &marker);
    EXPECT_EQ(mdsGetPerThreadData(1), &marker);
    EXPECT_EQ(*mdsGetPerThreadDataAddress(1), &marker);
    EXPECT_EQ(mdsGetPerThreadData(MDS_THREAD_SLOT_COUNT), nullptr);
    mdsPerThreadTerm();
  });
}

// A released entry is taken by the next thread that registers, with its
// slots emptied, instead of a new one being appended.
TEST(PerThread, FreedEntryIsReusedWithEmptySlots) {
  int marker = 0;
  ZuThreadInfo* first = nullptr;
  onNewThread([&] {
    ASSERT_EQ(mdsPerThreadInit(), 1);
    first = findThreadInfo();
    for (int slot = 0; slot < MDS_THREAD_SLOT_COUNT; ++slot) mdsSetPerThreadData(slot, &marker);
    mdsPerThreadTerm();
  });
  size_t size = registrySize();
  ZuThreadInfo* second = nullptr;
  onNewThread([&] {
    ASSERT_EQ(mdsPerThreadInit(), 1);
    second = findThreadInfo();
    for (int slot = 0; slot < MDS_THREAD_SLOT_COUNT; ++slot) EXPECT_EQ(mdsGetPerThreadData(slot), nullptr);
    mdsPerThreadTerm();
  });
  EXPECT_EQ(second, first);
  EXPECT_EQ(registrySize(), size);
}

// Threads registering, working and leaving at the same time: each one sees
// only its own entry and slots, and the registry grows no longer than the
// number of threads alive at once.
TEST(PerThread, ConcurrentRegistrationReusesEntries) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 300;
  size_t before = registrySize();
  std::atomic<int> failures{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      while (!go.load()) std::this_thread::yield();
      uint32_t me = ownThreadId();
      int mine = 0;
      for (int round = 0; round < kRounds; ++round) {
        if (mdsPerThreadInit() != 1) ++failures;
        ZuThreadInfo* entry = findThreadInfo();
        if (entry == nullptr || entry->threadId.load() != me) {
          ++failures;
          continue;
        }
        if (mdsGetPerThreadData(2) != nullptr) ++failures;
        mdsSetPerThreadData(2, &mine);
        std::this_thread::yield();
        if (mdsGetPerThreadData(2) != &mine) ++failures;
        mdsSetPerThreadData(2, nullptr);
        mdsPerThreadTerm();
        if (findThreadInfo() != nullptr) ++failures;
      }
    });
  }
  go.store(true);
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_LE(registrySize(), before + kThreads);
}

TEST(PerThread, LockedDecrementStopsAtZero) {
  ZuThreadInfo info;
  info.initialize(12345);
  EXPECT_FALSE(info.isDeleted());
  info.lockedDecrementCount();
  EXPECT_TRUE(info.isDeleted());
  info.lockedDecrementCount();
  EXPECT_EQ(info.useCount.load(), 0);
}

}  // namespace

// The thread id is kept per thread; a forked child runs as a new thread
// and must not find the parent thread's entry through a kept id.
TEST(PerThread, ForkedChildIsNotItsParentThread) {
  onNewThread([] {
    ASSERT_EQ(mdsPerThreadInit(), 1);
    int marker = 0;
    mdsSetPerThreadData(1, &marker);
    ASSERT_EQ(mdsGetPerThreadData(1), &marker);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      bool own = findThreadInfo() == nullptr && mdsGetPerThreadData(1) == nullptr;
      _exit(own ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(mdsGetPerThreadData(1), &marker);
    mdsPerThreadTerm();
  });
}
