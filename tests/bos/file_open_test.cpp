/*
 * Tests bosFileOpen, which takes a writable name area (1024 bytes in every call here), a flag word
 * and a descriptor out-parameter, and may rewrite the name in place. A table of cases covers how
 * configuration INI names are redirected through HOME and override variables. Fixtures then check
 * open modes, locking on byte 1, descriptor numbering, temporary files, PATH search and the UTF-16
 * overload. Tests that change the environment, working directory, umask or descriptors run inside
 * zutest::inChild, and ErrorListScope captures the last error number. After a failure the tests
 * expect the descriptor to be 0.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zu/bos/bos.h"
#include "bos/bos_test_helpers.h"
#include "zu/core/error.h"
#include "support/test_support.h"

namespace {

using bostest::clearConfigEnvironment;
using bostest::StdoutCapture;

// Replaces {H} (home), {O} (elsewhere) and {C} (working directory).
std::string expand(std::string text, const zutest::ScratchDir& dir) {
  // The placeholders map to three sibling subdirectories that makeLayout creates; each key is
  // exactly three characters, which is the length replace removes.
  const std::pair<const char*, std::string> keys[] = {
      {"{H}", dir.file("home")}, {"{O}", dir.file("other")}, {"{C}", dir.file("cwd")}};
  for (const auto& [key, value] : keys) {
    // Searches again after each replacement until no occurrence is left, so a key may appear more
    // than once in one entry.
    for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, 3, value);
  }
  return text;
}

void makeLayout(const zutest::ScratchDir& dir) {
  for (const char* sub : {"home", "other", "cwd"}) mkdir(dir.file(sub).c_str(), 0755);
}

// One table row: the name passed in and the flag word, the variables and files to set up in the
// child, and the expected return value, rewritten name and last error number.
struct ConfigCase {
  const char* label;
  const char* given;
  uint32_t flags;
  std::vector<std::string> environment;  // "NAME=value"
  std::vector<std::string> files;        // created before the call
  int result;
  const char* resolved;  // the name buffer afterwards
  uint16_t error;        // 0: none
};

// Each row runs in a fresh scratch directory and child, so rows cannot see each other's files or
// variables. Together the rows show the order in which overrides are tried, that an override or
// home file must exist and not be a directory, and which names count as configuration names.
const ConfigCase kConfigCases[] = {
    {"ODBCINI wins over the home file", ".odbc.ini", 0x0202,
     {"HOME={H}", "ODBCINI={O}/my.ini"}, {"{H}/.odbc.ini", "{O}/my.ini"}, 0, "{O}/my.ini", 0},
    {"ODBC_INI when ODBCINI is unset", "ODBC.INI", 0x0202,
     {"HOME={H}", "ODBC_INI={O}/b.ini"}, {"{O}/b.ini"}, 0, "{O}/b.ini", 0},
    {"ODBCINI before ODBC_INI", "ODBC.INI", 0x0300,
     {"HOME={H}", "ODBCINI={O}/a.ini", "ODBC_INI={O}/b.ini"}, {"{O}/a.ini", "{O}/b.ini"}, 0,
     "{O}/a.ini", 0},
    {"ODBCINI naming a missing file fails", ".odbc.ini", 0x0202,
     {"HOME={H}", "ODBCINI={O}/missing.ini"}, {"{H}/.odbc.ini"}, 1, ".odbc.ini", 1509},
    {"home file missing fails even for resolve-only", ".odbc.ini", 0x0300, {"HOME={H}"}, {}, 1,
     ".odbc.ini", 1509},
    {"ODBCINI naming a directory fails", ".odbc.ini", 0x0300, {"HOME={H}", "ODBCINI={O}"}, {}, 1,
     ".odbc.ini", 1509},
    {"ODBC name in any case", ".OdBc.InI", 0x0300, {"HOME={H}"}, {"{H}/.OdBc.InI"}, 0,
     "{H}/.OdBc.InI", 0},
    {"HOME ending in a slash", ".odbc.ini", 0x0300, {"HOME={H}/"}, {"{H}/.odbc.ini"}, 0,
     "{H}/.odbc.ini", 0},
    {"HOME unset resolves against the working directory", ".odbc.ini", 0x0202, {},
     {"{C}/.odbc.ini"}, 0, ".odbc.ini", 0},
    {"empty HOME counts as unset", ".odbc.ini", 0x0300, {"HOME="}, {"{C}/.odbc.ini"}, 0,
     ".odbc.ini", 0},
    {"empty ODBCINI counts as unset", ".odbc.ini", 0x0300, {"HOME={H}", "ODBCINI="},
     {"{H}/.odbc.ini"}, 0, "{H}/.odbc.ini", 0},
    {"ODBCINST override", ".odbcinst.ini", 0x0300, {"HOME={H}", "ODBCINST={O}/i.ini"},
     {"{O}/i.ini"}, 0, "{O}/i.ini", 0},
    {"ODBCINSTINI second", "ODBCINST.INI", 0x0300, {"HOME={H}", "ODBCINSTINI={O}/j.ini"},
     {"{O}/j.ini"}, 0, "{O}/j.ini", 0},
    {"ODBCINST missing file fails", "odbcinst.ini", 0x0300, {"HOME={H}"}, {}, 1, "odbcinst.ini",
     1509},
    {"resolve-only zulib with no file anywhere", ".zulib.ini", 0x0300, {"HOME={H}"}, {}, 0,
     "{H}/.zulib.ini", 0},
    {"ZULIB_INI stands in for a missing home file", ".zulib.ini", 0x0300,
     {"HOME={H}", "ZULIB_INI={O}/z.ini"}, {}, 0, "{O}/z.ini", 0},
    {"home zulib file wins over ZULIB_INI", ".zulib.ini", 0x0300,
     {"HOME={H}", "ZULIB_INI={O}/z.ini"}, {"{H}/.zulib.ini", "{O}/z.ini"}, 0, "{H}/.zulib.ini",
     0},
    {"zulib name in other case is no configuration name", ".ZULIB.INI", 0x0300,
     {"HOME={H}", "ZULIB_INI={O}/z.ini"}, {}, 0, ".ZULIB.INI", 0},
    {"ZU_SYSTEM_INI stands in for a missing home file", ".system.defaults", 0x0300,
     {"HOME={H}", "ZU_SYSTEM_INI={O}/s.ini"}, {}, 0, "{O}/s.ini", 0},
    {"system name in other case is no configuration name", ".System.defaults", 0x0300,
     {"HOME={H}"}, {}, 0, ".System.defaults", 0},
    {"configuration names need the flag", ".odbc.ini", 0x0100, {"HOME={H}", "ODBCINI={O}/a"}, {},
     0, ".odbc.ini", 0},
    {"configuration file created when missing", ".zulib.ini", 0x0206, {"HOME={H}"}, {}, 0,
     "{H}/.zulib.ini", 0},
};

TEST(BosFileOpenConfig, TableOfConfigurationNames) {
  for (const ConfigCase& c : kConfigCases) {
    zutest::ScratchDir dir;
    makeLayout(dir);
    int status = zutest::inChild([&] {
      // The row's variables are applied after clearConfigEnvironment. Its files are written before
      // the move into cwd, which is where the HOME-unset rows resolve.
      clearConfigEnvironment();
      for (const std::string& entry : c.environment) {
        std::string expanded = expand(entry, dir);
        size_t eq = expanded.find('=');
        // Splits at the first '=', so an entry like 'HOME=' sets an empty value.
        setenv(expanded.substr(0, eq).c_str(), expanded.substr(eq + 1).c_str(), 1);
      }
      for (const std::string& file : c.files) zutest::writeFile(expand(file, dir), "[x]\n");
      CHILD_CHECK(chdir(dir.file("cwd").c_str()) == 0);
      zutest::ErrorListScope scope;
      char name[1024];
      // Copied into a writable 1024-byte area because bosFileOpen may replace the name with the
      // resolved path.
      snprintf(name, sizeof name, "%s", c.given);
      // The -7 sentinel makes the check below prove that the call wrote the descriptor.
      int descriptor = -7;
      CHILD_CHECK(bosFileOpen(name, c.flags, &descriptor) == c.result);
      CHILD_CHECK_STR(expand(c.resolved, dir), name);
      CHILD_CHECK(scope.lastNumber() == c.error);
      // A descriptor is expected only on success without the name-only flag; otherwise it must be
      // 0. When a file is opened, the rewritten name must exist on disk.
      bool opens = c.result == 0 && (c.flags & BOS_OPEN_NAME_ONLY) == 0;
      CHILD_CHECK(opens ? descriptor >= 3 : descriptor == 0);
      if (opens) CHILD_CHECK(access(name, F_OK) == 0);
      return 0;
    });
    EXPECT_EQ(0, status) << c.label;
  }
}

TEST(BosFileOpenConfig, NameTooLongForTheAreaIsRefused) {
  zutest::ScratchDir dir;
  int status = zutest::inChild([&] {
    clearConfigEnvironment();
    // HOME is padded to the length of path plus 1 plus (1015 minus path), which is 1016
    // characters. Adding '/.odbc.ini' (10) gives 1026, more than the 1024-byte area can hold.
    setenv("HOME", (dir.path() + "/" + std::string(1015 - dir.path().size(), 'h')).c_str(), 1);
    zutest::ErrorListScope scope;
    char name[1024] = ".odbc.ini";
    int descriptor = -7;
    CHILD_CHECK(bosFileOpen(name, 0x0300, &descriptor) == 1);
    CHILD_CHECK(descriptor == 0);
    CHILD_CHECK(scope.lastNumber() == 30041);  // ENAMETOOLONG, mapped
    // The refused call leaves the given name in the area.
    CHILD_CHECK_STR(".odbc.ini", name);
    return 0;
  });
  EXPECT_EQ(0, status);

  zutest::ErrorListScope scope;
  // The 1100-character name sits in a 2048-byte buffer, so it is the name's length that is
  // refused, not a missing terminator.
  std::vector<char> longName(2048, 0);
  memset(longName.data(), 'a', 1100);
  int descriptor = -7;
  EXPECT_EQ(1, bosFileOpen(longName.data(), 0x0001, &descriptor));
  EXPECT_EQ(0, descriptor);
  EXPECT_EQ(30041, scope.lastNumber());
  // No terminator inside the area at all.
  std::vector<char> unterminated(1024, 'b');
  EXPECT_EQ(1, bosFileOpen(unterminated.data(), 0x0001, &descriptor));
  EXPECT_EQ(0, descriptor);
}

TEST(BosFileOpenConfig, TraceLines) {
  zutest::ScratchDir dir;
  makeLayout(dir);
  int status = zutest::inChild([&] {
    clearConfigEnvironment();
    std::string other = dir.write("my.ini", "[x]\n");
    setenv("HOME", dir.file("home").c_str(), 1);
    setenv("ODBCINI", other.c_str(), 1);
    BOS_RUNTIME_DEBUG.flags = ZU_DEBUG_FILE_OPEN;
    // Output is captured through a file in the scratch directory until finish returns it.
    StdoutCapture capture(dir.file("trace.out"));
    char name[1024] = ".odbc.ini";
    int descriptor = 0;
    int result = bosFileOpen(name, 0x0300, &descriptor);
    std::string printed = capture.finish();
    CHILD_CHECK(result == 0);
    // One line names the file given, and one names the replacement taken from ODBCINI.
    CHILD_CHECK_STR("bosfopen - File:.odbc.ini\nbosfopen: Replacing .odbc.ini with " + other + "\n",
                    printed);
    return 0;
  });
  EXPECT_EQ(0, status);
}

// Fixture for direct opens: open copies a full path into name_ and passes it on, and scope_ keeps
// the last error number for the checks.
class BosFileOpenModes : public ::testing::Test {
 protected:
  std::string path(const char* leaf) { return dir_.file(leaf); }
  int open(const std::string& file, uint32_t flags, int* descriptor) {
    snprintf(name_, sizeof name_, "%s", file.c_str());
    return bosFileOpen(name_, flags, descriptor);
  }
  zutest::ScratchDir dir_;
  zutest::ErrorListScope scope_;
  char name_[1024];
};

TEST_F(BosFileOpenModes, CreateExclusiveTruncate) {
  int fd = 0;
  ASSERT_EQ(0, open(path("new"), BOS_OPEN_CREATE, &fd));
  EXPECT_GE(fd, 3);
  EXPECT_EQ(3, write(fd, "abc", 3));
  EXPECT_EQ(0, bosFileClose(fd));

  ASSERT_EQ(0, open(path("new"), BOS_OPEN_CREATE, &fd));
  EXPECT_EQ("abc", zutest::readFile(path("new")));  // no truncation asked
  bosFileClose(fd);

  // Exclusive creation over an existing file fails and zeroes the descriptor.
  EXPECT_EQ(1, open(path("new"), BOS_OPEN_CREATE | BOS_OPEN_EXCLUSIVE, &fd));
  EXPECT_EQ(0, fd);
  EXPECT_EQ(1520, scope_.lastNumber());

  ASSERT_EQ(0, open(path("new"), BOS_OPEN_CREATE | BOS_OPEN_TRUNCATE, &fd));
  EXPECT_EQ("", zutest::readFile(path("new")));
  // Descriptors are opened with close-on-exec set.
  int flags = fcntl(fd, F_GETFD);
  EXPECT_NE(0, flags & FD_CLOEXEC);
  bosFileClose(fd);
}

TEST_F(BosFileOpenModes, OpenModeAccessAndCreation) {
  int fd = -7;
  // Flag word 0 opens an existing file read-only, so a missing file fails.
  EXPECT_EQ(1, open(path("missing"), 0, &fd));
  EXPECT_EQ(0, fd);
  EXPECT_EQ(1509, scope_.lastNumber());

  fd = -7;
  // The name-only flag succeeds without creating the file and returns no descriptor.
  EXPECT_EQ(0, open(path("missing"), BOS_OPEN_NAME_ONLY, &fd));
  EXPECT_EQ(0, fd);
  EXPECT_NE(0, access(path("missing").c_str(), F_OK));

  ASSERT_EQ(0, open(path("made"), BOS_OPEN_READWRITE | BOS_OPEN_CREATE_MISSING, &fd));
  EXPECT_EQ(2, write(fd, "xy", 2));
  bosFileClose(fd);

  ASSERT_EQ(0, open(path("made"), 0, &fd));
  EXPECT_EQ(-1, write(fd, "z", 1));  // read-only
  bosFileClose(fd);

  // Append writes after the two existing bytes, giving 'xyz'.
  ASSERT_EQ(0, open(path("made"), BOS_OPEN_READWRITE | BOS_OPEN_APPEND, &fd));
  EXPECT_EQ(1, write(fd, "z", 1));
  bosFileClose(fd);
  EXPECT_EQ("xyz", zutest::readFile(path("made")));
}

// Asks, from another process, whether a write lock on [start, start+1)
// would conflict; returns the type of the lock in the way (F_UNLCK: none).
short lockInTheWay(const std::string& file, off_t start) {
  // A separate process is needed because F_GETLK never reports locks held by the asking process
  // itself. The lock type, or 99 if the open or the query fails, comes back as the exit status.
  int status = zutest::inChild([&] {
    int fd = ::open(file.c_str(), O_RDWR);
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = start;
    probe.l_len = 1;
    if (fd < 0 || fcntl(fd, F_GETLK, &probe) != 0) return 99;
    return static_cast<int>(probe.l_type);
  });
  return static_cast<short>(status);
}

TEST_F(BosFileOpenModes, LocksOnByteOne) {
  std::string file = dir_.write("locked", "0123456789");
  int created = 0;
  ASSERT_EQ(0, open(file, BOS_OPEN_CREATE, &created));
  // A plain create leaves a read lock on byte 1 only; bytes 0 and 2 are free.
  EXPECT_EQ(F_RDLCK, lockInTheWay(file, 1));
  EXPECT_EQ(F_UNLCK, lockInTheWay(file, 0));
  EXPECT_EQ(F_UNLCK, lockInTheWay(file, 2));
  bosFileClose(created);

  int held = 0;
  // Read-write plus the exclusive-lock flag takes a write lock on byte 1.
  ASSERT_EQ(0, open(file, BOS_OPEN_READWRITE | BOS_OPEN_EXCLUSIVE_LOCK, &held));
  EXPECT_EQ(F_WRLCK, lockInTheWay(file, 1));
  // While the parent holds the write lock, another process is refused both the exclusive and the
  // shared lock, but adding the no-lock flag skips locking so the open succeeds.
  int status = zutest::inChild([&] {
    zutest::ErrorListScope scope;
    char name[1024];
    snprintf(name, sizeof name, "%s", file.c_str());
    int fd = -7;
    CHILD_CHECK(bosFileOpen(name, BOS_OPEN_READWRITE | BOS_OPEN_EXCLUSIVE_LOCK, &fd) == 1);
    CHILD_CHECK(fd == 0);
    CHILD_CHECK(scope.lastNumber() == 1512);
    CHILD_CHECK(bosFileOpen(name, BOS_OPEN_SHARED_LOCK, &fd) == 1);
    CHILD_CHECK(bosFileOpen(name, BOS_OPEN_SHARED_LOCK | BOS_OPEN_NOLOCK, &fd) == 0);
    CHILD_CHECK(fd >= 3);
    // The exclusive lock needs read-write access; read-only takes none.
    CHILD_CHECK(bosFileOpen(name, BOS_OPEN_EXCLUSIVE_LOCK, &fd) == 0);
    return 0;
  });
  EXPECT_EQ(0, status);
  bosFileClose(held);

  // Once the write lock is released, a shared-lock open leaves a read lock on byte 1.
  ASSERT_EQ(0, open(file, BOS_OPEN_SHARED_LOCK, &held));
  EXPECT_EQ(F_RDLCK, lockInTheWay(file, 1));
  bosFileClose(held);
}

TEST(BosFileOpenDescriptors, ClosedStandardInputIsNeverHandedOut) {
  zutest::ScratchDir dir;
  std::string file = dir.write("data", "x");
  int status = zutest::inChild([&] {
    // With 0 and 1 free, a plain open would return 0. The checks show that the descriptor is 3 or
    // higher and that 0 and 1 stay closed.
    close(0);
    close(1);
    char name[1024];
    snprintf(name, sizeof name, "%s", file.c_str());
    int fd = 0;
    CHILD_CHECK(bosFileOpen(name, 0, &fd) == 0);
    CHILD_CHECK(fd >= 3);
    CHILD_CHECK(fcntl(0, F_GETFD) == -1);  // standard input stays closed
    CHILD_CHECK(fcntl(1, F_GETFD) == -1);
    CHILD_CHECK((fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0);
    char byte = 0;
    CHILD_CHECK(read(fd, &byte, 1) == 1 && byte == 'x');

    snprintf(name, sizeof name, "%s", dir.file("created").c_str());
    int created = 0;
    CHILD_CHECK(bosFileOpen(name, BOS_OPEN_CREATE, &created) == 0);
    CHILD_CHECK(created >= 3);

    // Created files and temporary files are held to the same rule.
    setenv("ZU_TMPDIR", dir.path().c_str(), 1);
    int temporary = 0;
    CHILD_CHECK(bosFileOpen(name, BOS_OPEN_TEMP | BOS_OPEN_READWRITE, &temporary) == 0);
    CHILD_CHECK(temporary >= 3);
    CHILD_CHECK(fcntl(0, F_GETFD) == -1);
    return 0;
  });
  EXPECT_EQ(0, status);
}

// Accepts the directory, then '/zu', then exactly ten letters or digits. With '/tmp' that is 7 +
// 10 = 17 characters, so a doubled slash or another directory fails.
bool isTempName(const std::string& name, const std::string& directory) {
  std::string prefix = directory + "/zu";
  if (name.size() != prefix.size() + 10 || name.compare(0, prefix.size(), prefix) != 0) {
    return false;
  }
  for (size_t i = prefix.size(); i < name.size(); ++i) {
    if (!isalnum(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

TEST(BosFileOpenTemp, UniqueExclusivePrivateFileInZuTmpdir) {
  zutest::ScratchDir dir;
  int status = zutest::inChild([&] {
    clearConfigEnvironment();
    setenv("ZU_TMPDIR", dir.path().c_str(), 1);
    umask(0);  // the mode must not depend on the caller's mask
    // The given name is replaced by the generated one.
    char first[1024] = "ignored";
    int fd = 0;
    CHILD_CHECK(bosFileOpen(first, BOS_OPEN_TEMP | BOS_OPEN_READWRITE, &fd) == 0);
    CHILD_CHECK(isTempName(first, dir.path()));
    CHILD_CHECK(fd >= 3);
    CHILD_CHECK((fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0);
    struct stat info;
    CHILD_CHECK(stat(first, &info) == 0);
    // Owner read-write only, even under umask 0.
    CHILD_CHECK((info.st_mode & 07777) == 0600);
    CHILD_CHECK(write(fd, "abc", 3) == 3);
    // A temporary file carries a read lock on byte 1, as a created file does.
    CHILD_CHECK(lockInTheWay(first, 1) == F_RDLCK);

    char second[1024] = "";
    int fd2 = 0;
    // A second temporary file, opened without read-write, gets a different name.
    CHILD_CHECK(bosFileOpen(second, BOS_OPEN_TEMP, &fd2) == 0);
    CHILD_CHECK(isTempName(second, dir.path()));
    CHILD_CHECK(strcmp(first, second) != 0);
    return 0;
  });
  EXPECT_EQ(0, status);
}

TEST(BosFileOpenTemp, DirectoryChoice) {
  zutest::ScratchDir dir;
  struct Case {
    const char* label;
    std::string zuTmpdir;  // empty: unset
    std::string tmpdir;
    std::string expectedDirectory;
  } cases[] = {
      {"TMPDIR when ZU_TMPDIR is unset", "", dir.path(), dir.path()},
      {"ZU_TMPDIR before TMPDIR", dir.file("zu"), dir.path(), dir.file("zu")},
      {"trailing slash not doubled", dir.file("zu") + "/", "", dir.file("zu")},
      {"TMPDIR that is no directory", "", dir.file("nowhere"), "/tmp"},
      {"neither set", "", "", "/tmp"},
  };
  // Created once before the loop, since each case runs in its own child.
  mkdir(dir.file("zu").c_str(), 0700);
  for (const Case& c : cases) {
    int status = zutest::inChild([&] {
      clearConfigEnvironment();
      if (!c.zuTmpdir.empty()) setenv("ZU_TMPDIR", c.zuTmpdir.c_str(), 1);
      if (!c.tmpdir.empty()) setenv("TMPDIR", c.tmpdir.c_str(), 1);
      char name[1024] = "";
      int fd = 0;
      CHILD_CHECK(bosFileOpen(name, BOS_OPEN_TEMP, &fd) == 0);
      // The result is kept before unlinking, so the file is removed even when the check below
      // fails and ends the child.
      bool placed = isTempName(name, c.expectedDirectory);
      unlink(name);
      CHILD_CHECK(placed);
      return 0;
    });
    EXPECT_EQ(0, status) << c.label;
  }
}

TEST(BosFileOpenTemp, UnusableDirectoryIsAMappedFailure) {
  zutest::ScratchDir dir;
  int status = zutest::inChild([&] {
    clearConfigEnvironment();
    zutest::ErrorListScope scope;
    setenv("ZU_TMPDIR", dir.file("missing").c_str(), 1);
    // 'keep' shows that a failed temporary open leaves the name area unchanged.
    char name[1024] = "keep";
    int fd = -7;
    CHILD_CHECK(bosFileOpen(name, BOS_OPEN_TEMP, &fd) == 1);
    CHILD_CHECK(fd == 0);
    CHILD_CHECK(scope.lastNumber() == 1509);
    CHILD_CHECK_STR("keep", name);

    // A directory name longer than the area fails with the same number as the other too-long
    // cases.
    setenv("ZU_TMPDIR", ("/" + std::string(1100, 'd')).c_str(), 1);
    CHILD_CHECK(bosFileOpen(name, BOS_OPEN_TEMP, &fd) == 1);
    CHILD_CHECK(fd == 0);
    CHILD_CHECK(scope.lastNumber() == 30041);
    return 0;
  });
  EXPECT_EQ(0, status);
}

TEST(BosFileOpenTemp, TraceNamesTheFile) {
  zutest::ScratchDir dir;
  int status = zutest::inChild([&] {
    clearConfigEnvironment();
    setenv("ZU_TMPDIR", dir.path().c_str(), 1);
    BOS_RUNTIME_DEBUG.flags = ZU_DEBUG_FILE_OPEN;
    StdoutCapture capture(dir.file("trace.out"));
    char name[1024] = "x";
    int fd = 0;
    int result = bosFileOpen(name, BOS_OPEN_TEMP, &fd);
    std::string printed = capture.finish();
    CHILD_CHECK(result == 0);
    // The temp line ends with the generated name and a space, with no newline.
    CHILD_CHECK_STR(std::string("bosfopen - File:x\nbosfopen: Temp File ") + name + " ", printed);
    return 0;
  });
  EXPECT_EQ(0, status);
}

TEST(BosFileOpenSearch, RetriesAlongPath) {
  zutest::ScratchDir dir;
  mkdir(dir.file("bin").c_str(), 0755);
  mkdir(dir.file("cwd").c_str(), 0755);
  zutest::writeFile(dir.file("bin") + "/zu_search_target", "found");
  int status = zutest::inChild([&] {
    // The target exists only in the second PATH entry; the working directory is empty.
    setenv("PATH", ("/nonexistent:" + dir.file("bin")).c_str(), 1);
    CHILD_CHECK(chdir(dir.file("cwd").c_str()) == 0);
    zutest::ErrorListScope scope;
    char name[1024] = "zu_search_target";
    int fd = 0;
    // Without the search flag, a plain open does not find the bare name.
    CHILD_CHECK(bosFileOpen(name, 0, &fd) == 1);
    CHILD_CHECK(scope.lastNumber() == 1509);
    CHILD_CHECK(bosFileOpen(name, BOS_OPEN_SEARCH, &fd) == 0);
    char text[8] = {};
    CHILD_CHECK(read(fd, text, 5) == 5);
    CHILD_CHECK_STR("found", text);
    char missing[1024] = "zu_no_such_target";
    // A name missing from every PATH entry fails as a plain open does.
    CHILD_CHECK(bosFileOpen(missing, BOS_OPEN_SEARCH, &fd) == 1);
    CHILD_CHECK(fd == 0);
    CHILD_CHECK(scope.lastNumber() == 1509);
    return 0;
  });
  EXPECT_EQ(0, status);
}

TEST(BosFileOpenUtf16, ConvertsAndOpens) {
  zutest::ScratchDir dir;
  int status = zutest::inChild([&] {
    clearConfigEnvironment();
    setenv("ODBCINI", dir.write("odbc.ini", "[x]\n").c_str(), 1);
    int fd = 0;
    // The UTF-16 name is converted and then resolved like the byte form, here through ODBCINI.
    CHILD_CHECK(bosFileOpen(u".odbc.ini", 0x0202, &fd) == 0);
    CHILD_CHECK(fd >= 3);
    zutest::ErrorListScope scope;
    std::u16string tooLong(1100, u'a');
    fd = -7;
    // 1100 units exceed the area before any conversion is tried.
    CHILD_CHECK(bosFileOpen(tooLong.c_str(), 0x0001, &fd) == 1);
    CHILD_CHECK(fd == 0);
    CHILD_CHECK(scope.lastNumber() == 30041);
    // Exactly the area: 1,023 units still fit.
    std::u16string fits = u"/" + std::u16string(1022, u'a');
    // A single component of 1022 characters under '/' passes conversion, so the failure comes from
    // the open itself.
    CHILD_CHECK(bosFileOpen(fits.c_str(), 0, &fd) == 1);
    CHILD_CHECK(scope.lastNumber() == 30041);  // the system's own ENAMETOOLONG
    return 0;
  });
  EXPECT_EQ(0, status);
}

TEST(BosFileOpenNoErrorList, FailureStillStoresNoFile) {
  char name[1024] = "/nonexistent/zu/file";
  int fd = -7;
  // No error list is installed, as checked first; the failure must still return 1 and zero the
  // descriptor.
  EXPECT_EQ(nullptr, ZuErrorKeeper::getErrorList());
  EXPECT_EQ(1, bosFileOpen(name, 0, &fd));
  EXPECT_EQ(0, fd);
}

}  // namespace
