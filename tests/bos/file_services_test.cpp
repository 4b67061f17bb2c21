/*
 * Tests the single-call file and process services: the classification codes of bosfattr, bosexist
 * with and without its trace, bosFileClose, bosFileDateSize, bosFileRead at an offset or at the
 * current position, bosgtcwd and bosGetThreadID. Tests that set the global debug flags, redirect
 * stdout or change the working directory do so inside zutest::inChild, and pass only when the
 * status it returns is 0. Error recording is watched through zutest::ErrorListScope, whose
 * lastNumber() is 0 while nothing has been recorded.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "zu/bos/bos.h"
#include "bos/bos_test_helpers.h"
#include "zu/core/error.h"
#include "support/test_support.h"

namespace {

using bostest::StdoutCapture;

// The codes bosfattr returns: 1 for a writable regular file, 5 for a read-only one, 2 for a
// directory, 8 for a name that is not found (the empty name too), 32 for a FIFO and 16 for any
// other stat failure.
TEST(Bosfattr, ClassifiesByKindAndOwnWriteBit) {
  zutest::ScratchDir dir;
  std::string writable = dir.write("writable", "x");
  chmod(writable.c_str(), 0644);
  // The caller owns these files, so the owner's bit decides, even for root.
  std::string readOnly = dir.write("readonly", "x");
  // Mode 0466 gives the owner read only while group and others may write, so 5 here shows that
  // only the owner's bit counts.
  chmod(readOnly.c_str(), 0466);
  std::string fifo = dir.file("fifo");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0644));
  struct Case {
    std::string name;
    int code;
  } cases[] = {
      {writable, 1},
      {readOnly, 5},
      {dir.path(), 2},
      {"..", 2},
      {dir.file("missing"), 8},
      {"", 8},
      {fifo, 32},
      {writable + "/below", 16},  // ENOTDIR: a failure other than not found
  };
  // Each failure message names the case, because one loop checks them all.
  for (const Case& c : cases) EXPECT_EQ(c.code, bosfattr(c.name.c_str())) << c.name;
}

TEST(Bosfattr, GroupAndOtherBitsForFilesOfAnotherOwner) {
  // Giving a file to uid 4321 with chown takes privilege, so the test runs only as root.
  if (getuid() != 0) GTEST_SKIP() << "needs to give files away";
  zutest::ScratchDir dir;
  std::string file = dir.write("theirs", "x");
  struct Case {
    uid_t owner;
    gid_t group;
    mode_t mode;
    int code;
  } cases[] = {
      {4321, getgid(), 0464, 1},      // our group may write
      {4321, getgid(), 0646, 5},      // our group may not, others may: group decides
      {4321, getgid() + 1, 0642, 1},  // neither owner nor group: others' bit
      {4321, getgid() + 1, 0664, 5},
      {getuid(), 4321, 0466, 5},      // owner first, whatever the rest allows
  };
  // One file serves every case; it is re-owned and re-moded before each check.
  for (const Case& c : cases) {
    ASSERT_EQ(0, chown(file.c_str(), c.owner, c.group));
    ASSERT_EQ(0, chmod(file.c_str(), c.mode));
    EXPECT_EQ(c.code, bosfattr(file.c_str())) << std::oct << c.mode << " gid " << c.group;
  }
}

// Only a regular file counts: a directory gives 0, as does a missing name.
TEST(Bosexist, RegularFilesOnlyWithTrace) {
  zutest::ScratchDir dir;
  std::string file = dir.write("file", "x");
  EXPECT_EQ(1, bosexist(file.c_str()));
  EXPECT_EQ(0, bosexist(dir.path().c_str()));
  EXPECT_EQ(0, bosexist(dir.file("missing").c_str()));
  int status = zutest::inChild([&] {
    // The flag is set inside the child, so the changed global and the redirected stdout end with
    // it.
    BOS_RUNTIME_DEBUG.flags = ZU_DEBUG_EXIST;
    StdoutCapture capture(dir.file("trace.out"));
    bosexist(file.c_str());
    bosexist("/nonexistent");
    std::string printed = capture.finish();
    // One line per call, "bosexist: Name=<name>  exists: <0 or 1>", with two blanks before
    // "exists".
    CHILD_CHECK_STR("bosexist: Name=" + file + "  exists: 1\nbosexist: Name=/nonexistent  exists: 0\n",
                    printed);
    return 0;
  });
  EXPECT_EQ(0, status);
}

TEST(BosFileClose, IgnoresNoFileAndMapsFailure) {
  zutest::ErrorListScope scope;
  // Descriptors 0 and -1 are taken as no file and give 0 without a close.
  EXPECT_EQ(0, bosFileClose(0));
  EXPECT_EQ(0, bosFileClose(-1));
  int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(0, bosFileClose(fd));
  EXPECT_EQ(0, scope.lastNumber());
  // Closing a descriptor that is already closed returns 1 and records 1507, the number bosMapError
  // gives EBADF.
  EXPECT_EQ(1, bosFileClose(fd));  // already closed
  EXPECT_EQ(1507, scope.lastNumber());
}

TEST(BosFileDateSize, ModificationTimeAndSize) {
  zutest::ScratchDir dir;
  std::string file = dir.write("data", "hello");
  // Access and modification times are both set, so the time that comes back is the modification
  // time in whole seconds.
  struct timeval times[2] = {{1234567890, 0}, {1234567890, 0}};
  ASSERT_EQ(0, utimes(file.c_str(), times));
  uint32_t time = 0;
  uint32_t size = 0;
  EXPECT_EQ(0, bosFileDateSize(file.c_str(), &time, &size));
  EXPECT_EQ(1234567890u, time);
  EXPECT_EQ(5u, size);
  zutest::ErrorListScope scope;
  // A missing file returns 1 but records no error, unlike the close and write failures.
  EXPECT_EQ(1, bosFileDateSize(dir.file("missing").c_str(), &time, &size));
  EXPECT_EQ(0, scope.lastNumber());  // nothing recorded
}

TEST(BosFileRead, OffsetCountAndFailure) {
  zutest::ScratchDir dir;
  std::string file = dir.write("data", "abcdefgh");
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  char buffer[16] = {};
  // The count starts at 99 to show that each call overwrites it.
  uint32_t count = 99;
  // Offset 2 and 3 bytes read "cde" and leave the position at 5, which the next call uses.
  EXPECT_EQ(0, bosFileRead(fd, 2, buffer, 3, &count));
  EXPECT_EQ(3u, count);
  EXPECT_EQ("cde", std::string(buffer, 3));
  // Offset -1 reads from the current position: 10 bytes are asked for and only "fgh" is left, so
  // the count is 3.
  EXPECT_EQ(0, bosFileRead(fd, -1, buffer, 10, &count));  // from the current position
  EXPECT_EQ(3u, count);
  EXPECT_EQ("fgh", std::string(buffer, 3));
  EXPECT_EQ(0, bosFileRead(fd, -1, buffer, 4, &count));
  // At end of file the result is still 0, and the count of 0 is the only sign.
  EXPECT_EQ(0u, count);
  close(fd);
  EXPECT_EQ(0, bosFileRead(fd, 0, buffer, 4, &count));
  // After close the call still returns 0; the failure shows only as a count of 0xFFFFFFFF, with an
  // offset or with -1.
  EXPECT_EQ(0xFFFFFFFFu, count);
  EXPECT_EQ(0, bosFileRead(fd, -1, buffer, 4, &count));
  EXPECT_EQ(0xFFFFFFFFu, count);
}

// A pipe or socket holding fewer bytes than asked, its writer still open:
// the read gives what is there. Should it wait for more, a watchdog fills
// the rest after a few seconds, so the test fails instead of hanging.
TEST(BosFileRead, StreamGivesWhatOneReadBrings) {
  struct Case {
    const char* kind;
    int (*make)(int ends[2]);
  } cases[] = {
      {"pipe", [](int ends[2]) { return pipe(ends); }},
      {"socket", [](int ends[2]) { return socketpair(AF_UNIX, SOCK_STREAM, 0, ends); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    int ends[2];
    ASSERT_EQ(0, c.make(ends));
    ASSERT_EQ(3, write(ends[1], "abc", 3));
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    // The watchdog waits up to 5 seconds for done. On timeout it writes 7 more bytes, which wakes
    // a read still waiting, so the count becomes 10 and the test fails.
    std::thread watchdog([&] {
      std::unique_lock<std::mutex> held(lock);
      // The predicate form also covers spurious wakeups and a done set before the wait started.
      if (!changed.wait_for(held, std::chrono::seconds(5), [&] { return done; })) {
        ASSERT_EQ(7, write(ends[1], "defghij", 7));
      }
    });
    char buffer[16] = {};
    uint32_t count = 0;
    EXPECT_EQ(0, bosFileRead(ends[0], -1, buffer, 10, &count));
    {
      // done is set under the lock before notify_one, so the watchdog cannot check the flag and
      // then miss the signal.
      std::lock_guard<std::mutex> held(lock);
      done = true;
    }
    changed.notify_one();
    watchdog.join();
    // The count is checked only after join, once the watchdog can no longer write.
    EXPECT_EQ(3u, count);
    EXPECT_EQ("abc", std::string(buffer, 3));
    close(ends[0]);
    close(ends[1]);
  }
}

TEST(Bosgtcwd, WithAndWithoutTrailingSlash) {
  zutest::ScratchDir dir;
  int status = zutest::inChild([&] {
    CHILD_CHECK(chdir(dir.path().c_str()) == 0);
    char expected[1024];
    // The expected text is whatever getcwd reports for the directory, not the spelling of
    // dir.path().
    CHILD_CHECK(getcwd(expected, sizeof expected) != nullptr);
    char buffer[1024];
    bosgtcwd(buffer, 0);
    CHILD_CHECK_STR(expected, buffer);
    // Flag 1 adds one trailing slash; the root stays "/" and does not become "//".
    bosgtcwd(buffer, 1);
    CHILD_CHECK_STR(std::string(expected) + "/", buffer);
    CHILD_CHECK(chdir("/") == 0);
    bosgtcwd(buffer, 1);
    CHILD_CHECK_STR("/", buffer);
    // Unreadable (removed) working directory: empty, also with the flag.
    CHILD_CHECK(mkdir((dir.path() + "/gone").c_str(), 0755) == 0);
    CHILD_CHECK(chdir((dir.path() + "/gone").c_str()) == 0);
    CHILD_CHECK(rmdir((dir.path() + "/gone").c_str()) == 0);
    // Once the directory is removed, getcwd fails and the buffer comes back empty.
    bosgtcwd(buffer, 1);
    CHILD_CHECK_STR("", buffer);
    return 0;
  });
  EXPECT_EQ(0, status);
}

TEST(BosGetThreadID, KernelThreadIdPerThread) {
  uint32_t mine = bosGetThreadID();
  // The id is the kernel thread id from gettid, cut to 32 bits.
  EXPECT_EQ(static_cast<uint32_t>(syscall(SYS_gettid)), mine);
  uint32_t other = 0;
  // A second thread must get a different, nonzero id.
  std::thread([&] { other = bosGetThreadID(); }).join();
  EXPECT_NE(0u, other);
  EXPECT_NE(mine, other);
}

}  // namespace
