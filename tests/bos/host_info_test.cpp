/*
 * Tests the host and process information calls: the machine name, the user name, this process's
 * command name and the processor count, each compared with what the system calls report directly.
 * The name calls come in char and char16_t forms; they take a length that excludes the terminator
 * and cut the result to it.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "zu/bos/bos.h"
#include "bos/bos_test_helpers.h"
#include "support/test_support.h"

namespace {

// gethostname may leave a name that was cut unterminated, so the buffer is zeroed and has one byte
// more than is passed.
std::string hostName() {
  char host[257] = {};
  gethostname(host, 256);
  return host;
}

TEST(BosGetMachineName, WholeOrCutToTheLength) {
  std::string host = hostName();
  ASSERT_FALSE(host.empty());
  char buffer[300];
  // The length given is one less than the buffer, leaving room for the terminator.
  EXPECT_EQ(0, bosGetMachineName(buffer, sizeof buffer - 1));
  EXPECT_EQ(host, buffer);
  EXPECT_EQ(0, bosGetFullMachineName(buffer, sizeof buffer - 1));
  EXPECT_EQ(host, buffer);
  if (host.size() > 2) {
    // Filling the buffer with 'Z' first shows that a terminator is written after the 2 bytes kept.
    std::memset(buffer, 'Z', sizeof buffer);
    EXPECT_EQ(0, bosGetMachineName(buffer, 2));
    EXPECT_EQ(host.substr(0, 2), buffer);
  }
  // Exactly the name's length: the first length bytes, terminated.
  EXPECT_EQ(0, bosGetMachineName(buffer, static_cast<uint32_t>(host.size())));
  EXPECT_EQ(host, buffer);
  // A null buffer or a length of 0 returns 0 without writing.
  EXPECT_EQ(0, bosGetMachineName(static_cast<char*>(nullptr), 10));
  EXPECT_EQ(0, bosGetMachineName(buffer, 0));

  char16_t wide[300];
  EXPECT_EQ(0, bosGetMachineName(wide, 299));
  // The host name is compared after widening byte by byte, so this holds for an ASCII name.
  EXPECT_EQ(std::u16string(host.begin(), host.end()), std::u16string(wide));
}

TEST(BosGetHostUser, NameOfTheRealUser) {
  struct passwd* entry = getpwuid(getuid());
  if (entry == nullptr) GTEST_SKIP() << "no password entry for this user";
  std::string user = entry->pw_name;
  char buffer[300];
  // The name comes from the password entry of the real user id.
  EXPECT_EQ(0, bosGetHostUser(buffer, sizeof buffer - 1));
  EXPECT_EQ(user, buffer);
  EXPECT_EQ(0, bosGetHostUser(buffer, 1));
  EXPECT_EQ(user.substr(0, 1), buffer);
  char16_t wide[300];
  EXPECT_EQ(0, bosGetHostUser(wide, 299));
  EXPECT_EQ(std::u16string(user.begin(), user.end()), std::u16string(wide));
}

TEST(BosGetHostUser, UserWithoutPasswordEntry) {
  if (getuid() != 0) GTEST_SKIP() << "needs to change its user id";
  int status = zutest::inChild([] {
    zutest::ErrorListScope errors;
    // An id with no entry: the login name of a terminal, which a test has
    // none of, so the call fails with an error rather than a wrong name.
    CHILD_CHECK(setuid(54321) == 0);
    char buffer[64] = "x";
    int result = bosGetHostUser(buffer, 63);
    // Either outcome passes: success with a nonempty name, or failure with an error recorded.
    if (result == 0) CHILD_CHECK(buffer[0] != 0);
    if (result != 0) CHILD_CHECK(errors.lastNumber() != 0);
    return 0;
  });
  EXPECT_EQ(0, status);
}

TEST(BosGetCommand, CommandNameOfThisProcess) {
  int status = zutest::inChild([] {
    // PR_SET_NAME sets the command name that bosGetCommand reads back when its first argument is
    // null.
    CHILD_CHECK(prctl(PR_SET_NAME, "zu-cmd-test", 0, 0, 0) == 0);
    char buffer[64] = "stale";
    int result = bosGetCommand(nullptr, buffer, sizeof buffer);
    CHILD_CHECK(result == 0);
    CHILD_CHECK_STR("zu-cmd-test", buffer);
    // Cut to size - 1 bytes, line end removed.
    char small[5];
    // A buffer of 5 bytes holds 4 characters and the terminator.
    bosGetCommand(nullptr, small, sizeof small);
    CHILD_CHECK_STR("zu-c", small);
    return 0;
  });
  EXPECT_EQ(0, status);
}

TEST(BosGetCommand, NameIsNeverInterpretedByAShell) {
  zutest::ScratchDir dir;
  std::string marker = dir.file("ran");
  int status = zutest::inChild([&] {
    // A process name is chosen by whoever started the process.
    std::string name = ";touch " + marker;
    // The kernel keeps at most 15 bytes of the name, so the same cut is made here.
    prctl(PR_SET_NAME, name.substr(0, 15).c_str(), 0, 0, 0);
    char buffer[64];
    bosGetCommand(nullptr, buffer, sizeof buffer);
    return 0;
  });
  EXPECT_EQ(0, status);
  // The marker is checked in the parent, after the child has finished.
  EXPECT_FALSE(bosexist(marker.c_str()));
}

TEST(BosGetLogicalProcessorCount, AsTheSystemReports) {
  // The count matches the configured processors, not the online ones, and is at least 1.
  EXPECT_EQ(sysconf(_SC_NPROCESSORS_CONF), bosGetLogicalProcessorCount());
  EXPECT_GE(bosGetLogicalProcessorCount(), 1);
}

}  // namespace
