/*
 * Tests bosRegionLock(descriptor, flag, start, length), where the tests pass 0 to lock and 1 to
 * unlock, and a length of 0 covers everything from start on. A range locked twice by one thread
 * needs two unlocks. Another thread's overlapping request is refused with error 1512, and so is a
 * range held by another process. lockableElsewhere asks the system from a separate process whether
 * the record lock is still held.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <functional>

#include "zu/bos/bos.h"
#include "bos/bos_test_helpers.h"
#include "support/test_support.h"

namespace {

// Whether another process could lock the range now, asked of the system
// directly (a forked child also inherits this process's table).
bool lockableElsewhere(const std::string& path, off_t start, off_t length) {
  // The check runs in a child because fcntl record locks belong to a process, so the parent's own
  // request would always succeed. Status 2 means the file would not open and fails the test.
  int status = zutest::inChild([&] {
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return 2;
    struct flock range = {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = start;
    range.l_len = length;
    // F_SETLK does not wait: 0 means the whole range was free, 1 that some lock covers part of it.
    return fcntl(fd, F_SETLK, &range) == 0 ? 0 : 1;
  });
  EXPECT_NE(2, status);
  return status == 0;
}

class RegionLock : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets a fresh 100-byte file and a read-write descriptor, closed again in TearDown.
    path_ = dir_.write("locked", std::string(100, 'x'));
    fd_ = open(path_.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GT(fd_, 0);
  }
  void TearDown() override { close(fd_); }

  // Runs body on another thread of this process with its own error list.
  static uint16_t onOtherThread(const std::function<int()>& body, int* result) {
    uint16_t number = 0;
    std::thread other([&] {
      // The scope lives on the new thread, so the number returned is the last error that thread
      // recorded, or 0.
      zutest::ErrorListScope errors;
      *result = body();
      number = errors.lastNumber();
    });
    // Joining before returning makes result and number safe to read.
    other.join();
    return number;
  }

  zutest::ScratchDir dir_;
  std::string path_;
  int fd_ = -1;
};

TEST_F(RegionLock, DescriptorZeroIsIgnored) { EXPECT_EQ(0, bosRegionLock(0, 0, 0, 10)); }

TEST_F(RegionLock, SameRangeTwiceNeedsTwoUnlocks) {
  zutest::ErrorListScope errors;
  ASSERT_EQ(0, bosRegionLock(fd_, 0, 10, 5));
  ASSERT_EQ(0, bosRegionLock(fd_, 0, 10, 5));
  EXPECT_FALSE(lockableElsewhere(path_, 10, 5));
  EXPECT_EQ(0, bosRegionLock(fd_, 1, 10, 5));
  // One use is left: the system lock must still keep other processes out.
  EXPECT_FALSE(lockableElsewhere(path_, 10, 5));
  EXPECT_EQ(0, bosRegionLock(fd_, 1, 10, 5));
  // Only after the second unlock is the range free to other processes.
  EXPECT_TRUE(lockableElsewhere(path_, 10, 5));
  EXPECT_EQ(0, errors.list().getErrorCount());
}

TEST_F(RegionLock, OtherThreadsOverlapIsRefused) {
  zutest::ErrorListScope errors;
  // This thread holds bytes 10 to 29.
  ASSERT_EQ(0, bosRegionLock(fd_, 0, 10, 20));
  struct Case {
    int64_t start;
    uint32_t length;
    int result;
  } cases[] = {
      {15, 2, 1},   // inside
      {5, 6, 1},    // overlapping the start
      {29, 10, 1},  // overlapping the last byte
      {0, 0, 1},    // open-ended from before
      {30, 5, 0},   // just after
      {0, 10, 0},   // just before
  };
  for (const Case& c : cases) {
    int result = -1;
    uint16_t number = onOtherThread(
        [&] {
          int r = bosRegionLock(fd_, 0, c.start, c.length);
          // A lock the other thread gets is released at once, so each case starts from the same
          // state.
          if (r == 0) bosRegionLock(fd_, 1, c.start, c.length);
          return r;
        },
        &result);
    EXPECT_EQ(c.result, result) << c.start << "+" << c.length;
    if (c.result == 1) {
      EXPECT_EQ(1512, number);
    }
  }
  EXPECT_EQ(0, bosRegionLock(fd_, 1, 10, 20));
}

TEST_F(RegionLock, OpenEndedRangeOfAnotherThreadBlocksEverythingAfter) {
  zutest::ErrorListScope errors;
  ASSERT_EQ(0, bosRegionLock(fd_, 0, 50, 0));
  int result = -1;
  // An open-ended range from 50 covers byte 1000000. A range ending at 49 does not.
  EXPECT_EQ(1512, onOtherThread([&] { return bosRegionLock(fd_, 0, 1000000, 1); }, &result));
  EXPECT_EQ(1, result);
  EXPECT_EQ(0, onOtherThread(
                   [&] {
                     int r = bosRegionLock(fd_, 0, 0, 50);
                     bosRegionLock(fd_, 1, 0, 50);
                     return r;
                   },
                   &result));
  EXPECT_EQ(0, result);
  EXPECT_EQ(0, bosRegionLock(fd_, 1, 50, 0));
}

TEST_F(RegionLock, OtherThreadsUnlockDoesNotFreeMyRange) {
  zutest::ErrorListScope errors;
  ASSERT_EQ(0, bosRegionLock(fd_, 0, 0, 10));
  int result = -1;
  // The other thread unlocks a range it never locked. This thread's lock, and the system lock,
  // must stay.
  onOtherThread([&] { return bosRegionLock(fd_, 1, 0, 10); }, &result);
  EXPECT_FALSE(lockableElsewhere(path_, 0, 10));
  EXPECT_EQ(0, bosRegionLock(fd_, 1, 0, 10));
  EXPECT_TRUE(lockableElsewhere(path_, 0, 10));
}

TEST_F(RegionLock, OwnOverlappingRangesKeepTheirCommonBytes) {
  zutest::ErrorListScope errors;
  ASSERT_EQ(0, bosRegionLock(fd_, 0, 0, 10));
  ASSERT_EQ(0, bosRegionLock(fd_, 0, 5, 10));
  ASSERT_EQ(0, bosRegionLock(fd_, 1, 0, 10));
  // Unlocking 0..9 frees only the bytes that no remaining use covers. Here 0..4 are free and
  // 5..14, still under the second lock, stay held.
  EXPECT_TRUE(lockableElsewhere(path_, 0, 5));
  EXPECT_FALSE(lockableElsewhere(path_, 5, 10));
  ASSERT_EQ(0, bosRegionLock(fd_, 1, 5, 10));
  EXPECT_TRUE(lockableElsewhere(path_, 0, 15));
}

TEST_F(RegionLock, RangeHeldByAnotherProcessIsRefusedAs1512) {
  int ready[2];
  int release[2];
  ASSERT_EQ(0, pipe(ready));
  ASSERT_EQ(0, pipe(release));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child locks 20..29 through its own descriptor, reports 'y' on the ready pipe, then holds
    // the lock until the parent writes to the release pipe.
    int fd = open(path_.c_str(), O_RDWR | O_CLOEXEC);
    char byte = bosRegionLock(fd, 0, 20, 10) == 0 ? 'y' : 'n';
    if (write(ready[1], &byte, 1) != 1) _exit(1);
    if (read(release[0], &byte, 1) != 1) _exit(1);
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(1, read(ready[0], &byte, 1));
  ASSERT_EQ('y', byte);
  {
    zutest::ErrorListScope errors;
    // Byte 25 lies inside the child's range: the call fails with exactly one error, 1512.
    EXPECT_EQ(1, bosRegionLock(fd_, 0, 25, 1));
    EXPECT_EQ(1512, errors.lastNumber());
    EXPECT_EQ(1, errors.list().getErrorCount());
    EXPECT_EQ(0, bosRegionLock(fd_, 0, 30, 1));  // next to it
    EXPECT_EQ(0, bosRegionLock(fd_, 1, 30, 1));
  }
  ASSERT_EQ(1, write(release[1], "x", 1));
  int status = 0;
  waitpid(child, &status, 0);
  // After waitpid the child has exited and the system has dropped its locks.
  EXPECT_EQ(0, bosRegionLock(fd_, 0, 25, 1));  // free once the holder is gone
  EXPECT_EQ(0, bosRegionLock(fd_, 1, 25, 1));
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

TEST_F(RegionLock, BadDescriptorIsMapped) {
  zutest::ErrorListScope errors;
  // The failed call on descriptor -1 is recorded as error 1507.
  EXPECT_EQ(1, bosRegionLock(-1, 0, 0, 1));
  EXPECT_EQ(1507, errors.lastNumber());
}

}  // namespace
