/*
 * Tests ZuSemaphoreInfo, which records System V semaphore sets and owns ZuSemaphore objects in a
 * SemArray, and tests SemArray's add, remove and delete operations. Real sets are made with semget
 * and probed with semctl. CountedSemaphore appends its tag to a shared vector when destroyed, so
 * the tests can see which objects the registry deleted and in what order.
 */
#include "zu/ipc/semaphore_info.h"

#include <gtest/gtest.h>
#include <sys/sem.h>

#include <cstdint>
#include <vector>

namespace {

// IPC_STAT succeeds only while the set id still exists, so this turns false once the set is
// removed.
bool setExists(int id) {
  struct semid_ds status {};
  return semctl(id, 0, IPC_STAT, &status) == 0;
}

// Counts its own destruction, to see what the registry deletes and when.
class CountedSemaphore : public ZuSemaphore {
 public:
  CountedSemaphore(std::vector<int>* order, int tag) : order_(order), tag_(tag) {}
  // order_ must outlive every CountedSemaphore that points at it.
  ~CountedSemaphore() override { order_->push_back(tag_); }

 private:
  std::vector<int>* order_;
  int tag_;
};

TEST(ZuSemaphoreInfo, DestructionRemovesSetsAndDeletesSemaphoresLastFirst) {
  std::vector<int> order;
  int first = semget(IPC_PRIVATE, 2, IPC_CREAT | 0600);
  int second = semget(IPC_PRIVATE, 1, IPC_CREAT | 0600);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  auto* kept = new CountedSemaphore(&order, 9);
  {
    ZuSemaphoreInfo info;
    EXPECT_EQ(info.availableSemaphore(), 0);  // no sets yet
    // A set of 2 with the third argument also 2 counts as full, as the next check shows.
    ASSERT_EQ(info.addSet(first, 2, 2), 0);
    EXPECT_EQ(info.availableSemaphore(), 0);  // full
    ASSERT_EQ(info.addSet(second, 1, 0), 0);
    EXPECT_EQ(info.availableSemaphore(), 1);
    for (int tag = 1; tag <= 3; ++tag) ASSERT_EQ(info.semaphores.add(new CountedSemaphore(&order, tag)), 0);
    ASSERT_EQ(info.semaphores.add(kept), 0);
    info.allocateSemaphore(kept);  // accepted, changes nothing
    EXPECT_EQ(info.semaphores.getCount(), 4u);
    // remove only unlinks kept, so it is deleted at the end of the test and its tag comes last.
    info.remove(kept);  // out of the array, not deleted
    EXPECT_EQ(info.semaphores.getCount(), 3u);
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(setExists(first));
  }
  // Destruction deletes the three owned semaphores from last added to first and removes both sets
  // from the system.
  EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
  EXPECT_FALSE(setExists(first));
  EXPECT_FALSE(setExists(second));
  delete kept;
  EXPECT_EQ(order.back(), 9);
}

TEST(ZuSemaphoreInfo, HoldsTwelveSets) {
  ZuSemaphoreInfo info;
  // Id -1 works here because no real set is involved; twelve entries fill the registry, so the
  // thirteenth returns 1.
  for (int i = 0; i < 12; ++i) ASSERT_EQ(info.addSet(-1, 1, 1), 0);
  EXPECT_EQ(info.addSet(-1, 1, 0), 1);
  EXPECT_EQ(info.availableSemaphore(), 0);
  info.setCount = 0;  // nothing to remove from the system
}

TEST(SemArray, OperationsPassThrough) {
  SemArray array;
  EXPECT_EQ(array.lockWord, 0);
  auto* a = new ZuSemaphore;
  auto* b = new ZuSemaphore;
  ASSERT_EQ(array.add(a), 0);
  // Inserting at index 0 puts b in front of a.
  ASSERT_EQ(array.addAtIndex(b, 0), 0);
  EXPECT_EQ(array.getCount(), 2u);
  EXPECT_EQ(array.at(0), b);
  // removeAtIndex takes b out without deleting it; b is added back later and freed by
  // deleteContents, while deleteAtIndex frees a.
  array.removeAtIndex(0);
  EXPECT_EQ(array.at(0), a);
  array.deleteAtIndex(0);
  EXPECT_EQ(array.getCount(), 0u);
  ASSERT_EQ(array.add(b), 0);
  array.deleteContents();
  EXPECT_EQ(array.getCount(), 0u);
}

}  // namespace
