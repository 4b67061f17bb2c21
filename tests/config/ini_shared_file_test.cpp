// INI files that several writers and readers share: writers in other
// processes or on other threads take turns and lose nothing, readers notice
// every new version, and a full disk or a killed writer leaves the file
// whole and no copy behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "zu/config/ini_cache.h"
#include "config/ini_rewrite.h"
#include "support/test_support.h"

namespace {

// Every rewrite flushes the file; on tmpfs that costs nothing, so the cases
// with hundreds of rewrites run there when they can.
class FastScratchDir {
 public:
  FastScratchDir() {
    std::string base = access("/dev/shm", W_OK) == 0 ? std::string("/dev/shm")
                                                     : std::filesystem::temp_directory_path().string();
    std::string pattern = base + "/zutest.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~FastScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  FastScratchDir(const FastScratchDir&) = delete;
  FastScratchDir& operator=(const FastScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Forks a child that runs body and ends with its result.
pid_t spawn(const std::function<int()>& body) {
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  return pid;
}

// The child's exit status; -1 when it died, -2 when it was still running
// after the given seconds (it is killed then), -3 when it is no child.
int waitFor(pid_t pid, int seconds) {
  for (int tick = 0; tick < seconds * 100; ++tick) {
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (done < 0) return -3;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -2;
}

// Looks without reaping, so waitFor still finds the child.
bool running(pid_t pid) {
  siginfo_t info = {};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

bool exists(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

std::string lookup(ZuIniFileCache& cache, const char* section, const char* key) {
  char out[256];
  cache.bosGetProfileString(section, key, "<default>", out, sizeof out, 1);
  return out;
}

std::vector<std::string> namesIn(const std::string& directory) {
  std::vector<std::string> names;
  DIR* listing = opendir(directory.c_str());
  while (struct dirent* entry = readdir(listing)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(listing);
  std::sort(names.begin(), names.end());
  return names;
}

void setStamp(const std::string& path, time_t seconds, long nanoseconds) {
  struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0));
}

// Puts a reservation function in place for one scope.
class ReserveSeam {
 public:
  explicit ReserveSeam(int (*reserve)(int, off_t, off_t)) : saved_(zuIniReserveSpace) {
    zuIniReserveSpace = reserve;
  }
  ~ReserveSeam() { zuIniReserveSpace = saved_; }
  ReserveSeam(const ReserveSeam&) = delete;
  ReserveSeam& operator=(const ReserveSeam&) = delete;

 private:
  int (*saved_)(int, off_t, off_t);
};

int noSpace(int, off_t, off_t) { return ENOSPC; }

// Ends the process once its temporary file exists, as a kill would.
int dieHere(int, off_t, off_t) { _exit(7); }

TEST(SharedIniFile, WritersInOtherProcessesAndThreadsKeepEveryKey) {
  constexpr int kProcesses = 2;
  constexpr int kKeys = 200;
  FastScratchDir dir;
  std::string path = dir.file("shared.ini");
  zutest::writeFile(path, "[s]\nfirst=1\n");
  auto writeKeys = [&](const std::string& prefix) {
    ZuIniFileCache cache;
    if (cache.bosZuIniOpen(path.c_str(), 0) != 0) return 90;
    for (int k = 0; k < kKeys; ++k) {
      std::string key = prefix + std::to_string(k);
      if (cache.bosPutProfileString("s", key.c_str(), key.c_str()) != 1) return 91;
    }
    return 0;
  };

  int gate[2];
  ASSERT_EQ(0, pipe(gate));
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    children.push_back(spawn([&, p] {
      close(gate[1]);
      char go = 0;
      if (read(gate[0], &go, 1) != 1) return 89;
      return writeKeys("p" + std::to_string(p) + "k");
    }));
  }
  close(gate[0]);
  // A cache of this process writes too, on a thread of its own.
  std::atomic<int> threadResult{-1};
  std::thread writer([&] { threadResult = writeKeys("t"); });
  ASSERT_EQ(kProcesses, write(gate[1], "gg", kProcesses));
  close(gate[1]);
  writer.join();
  for (pid_t child : children) EXPECT_EQ(0, waitFor(child, 120));
  EXPECT_EQ(0, threadResult.load());

  ZuIniFileCache reader;
  ASSERT_EQ(0, reader.bosZuIniOpen(path.c_str(), 0));
  std::vector<std::string> prefixes = {"t"};
  for (int p = 0; p < kProcesses; ++p) prefixes.push_back("p" + std::to_string(p) + "k");
  std::vector<std::string> missing;
  for (const std::string& prefix : prefixes) {
    for (int k = 0; k < kKeys; ++k) {
      std::string key = prefix + std::to_string(k);
      if (lookup(reader, "s", key.c_str()) != key) missing.push_back(key);
    }
  }
  EXPECT_EQ(std::vector<std::string>{}, missing);
  EXPECT_EQ("1", lookup(reader, "s", "first"));
  // The lock file stays: removing it would let a later writer lock another.
  EXPECT_EQ((std::vector<std::string>{".shared.ini.zulock", "shared.ini"}), namesIn(dir.path()));
}

// A writer that finds the file locked waits, and touches nothing meanwhile;
// when the file it waited for was replaced, it changes the new one.
TEST(SharedIniFile, WriterWaitsForTheLockAndChangesTheFileThenAtThePath) {
  struct Case {
    const char* name;
    const char* replacement;  // put at the path while the writer waits; null: none
    const char* after;
  } cases[] = {
      {"same file", nullptr, "[s]\na=1\nb=2\n"},
      {"file replaced meanwhile", "[s]\nnew=1\n", "[s]\nnew=1\nb=2\n"},
  };
  for (const Case& c : cases) {
    FastScratchDir dir;
    std::string path = dir.file("r.ini");
    zutest::writeFile(path, "[s]\na=1\n");
    std::string leftover = dir.file(".r.ini.zuAb12Cd");
    zutest::writeFile(leftover, "[s]\nPWD=old\n");

    int holder = open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(0, flock(holder, LOCK_EX));
    pid_t child = spawn([&] {
      close(holder);  // the lock belongs to the open file, which fork shares
      ZuIniFileCache cache;
      if (cache.bosZuIniOpen(path.c_str(), 0) != 0) return 90;
      return cache.bosPutProfileString("s", "b", "2") == 1 ? 0 : 91;
    });
    usleep(300000);
    EXPECT_TRUE(running(child)) << c.name;
    EXPECT_TRUE(exists(leftover)) << c.name;  // only a lock holder clears
    EXPECT_EQ("[s]\na=1\n", zutest::readFile(path)) << c.name;
    if (c.replacement != nullptr) {
      std::string made = dir.file("made.ini");
      zutest::writeFile(made, c.replacement);
      ASSERT_EQ(0, rename(made.c_str(), path.c_str()));
    }
    close(holder);
    EXPECT_EQ(0, waitFor(child, 20)) << c.name;
    EXPECT_EQ(c.after, zutest::readFile(path)) << c.name;
    EXPECT_FALSE(exists(leftover)) << c.name;
  }
}

// A reader holding one version sees the next whatever part of the file's
// stamp differs: two versions may share their second and their size, and a
// rewrite in place may set the modification time back (the change time
// still moves).
TEST(SharedIniFile, ReloadCheckNoticesAnyDifferenceOfTheFile) {
  constexpr time_t kSecond = 1700000000;
  enum Change { kNone, kInPlace, kNewFile };
  struct Case {
    const char* name;
    Change change;
    long nanoseconds;  // of the new version; the old one has 100
    const char* seen;
  } cases[] = {
      {"untouched: the copy stands", kNone, 100, "aa"},
      {"same file, modification time set back", kInPlace, 100, "cc"},
      {"another file with the same second, nanoseconds and size", kNewFile, 100, "cc"},
      {"same file, nanoseconds differ", kInPlace, 200, "cc"},
  };
  for (const Case& c : cases) {
    zutest::ScratchDir dir;
    std::string path = dir.write("r.ini", "[s]\nk=aa\n");
    setStamp(path, kSecond, 100);
    // Past the window in which a fresh change is not trusted, so the stamps
    // alone decide.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ZuIniFileCache reader;
    ASSERT_EQ(0, reader.bosZuIniOpen(path.c_str(), 0));
    ASSERT_EQ("aa", lookup(reader, "s", "k"));
    if (c.change == kNone) {
    } else if (c.change == kNewFile) {
      std::string made = dir.write("made.ini", "[s]\nk=cc\n");
      setStamp(made, kSecond, c.nanoseconds);
      ASSERT_EQ(0, rename(made.c_str(), path.c_str()));
    } else {
      zutest::writeFile(path, "[s]\nk=cc\n");
      setStamp(path, kSecond, c.nanoseconds);
    }
    EXPECT_EQ(c.seen, lookup(reader, "s", "k")) << c.name;
  }
}

TEST(SharedIniFile, ReaderSeesVersionsWrittenWithinOneSecond) {
  for (int round = 0; round < 3; ++round) {
    zutest::ScratchDir dir;
    std::string path = dir.write("r.ini", "[s]\nk=aa\n");
    ZuIniFileCache reader;
    ZuIniFileCache writer;
    ASSERT_EQ(0, reader.bosZuIniOpen(path.c_str(), 0));
    ASSERT_EQ(0, writer.bosZuIniOpen(path.c_str(), 0));
    ASSERT_EQ("aa", lookup(reader, "s", "k"));
    ASSERT_EQ(1, writer.bosPutProfileString("s", "k", "bbb"));
    ASSERT_EQ(1, writer.bosPutProfileString("s", "k", "cc"));  // the size of "aa" again
    EXPECT_EQ("cc", lookup(reader, "s", "k")) << round;
  }
}

// A full disk refuses the rewrite before anything is written, whether the
// new contents go to a file beside the target or over the target itself.
TEST(SharedIniFile, FullDiskFailsTheRewriteAndLeavesTheFileWhole) {
  std::string before;
  for (int section = 0; section < 6; ++section) {
    before += "[s" + std::to_string(section) + "]\n";
    for (int key = 0; key < 100; ++key) {
      before += "k" + std::to_string(key) + "=value " + std::to_string(key) + "\n";
    }
    before += "\n";
  }
  for (bool inPlace : {false, true}) {
    zutest::ScratchDir dir;
    std::string path = dir.write("r.ini", before);
    ASSERT_EQ(0, chmod(path.c_str(), 0666));
    // Without write access to the directory no file can be made beside the
    // target. Root passes that check, so the child gives up root.
    bool root = geteuid() == 0;
    if (inPlace) {
      ASSERT_EQ(0, chmod(dir.path().c_str(), root ? 0755 : 0555));
    }
    int status = zutest::inChild([&] {
      if (inPlace && root) CHILD_CHECK(setgid(65534) == 0 && setuid(65534) == 0);
      if (inPlace) CHILD_CHECK(access(dir.path().c_str(), W_OK) != 0);
      zutest::ErrorListScope errors;
      ZuIniFileCache cache;
      CHILD_CHECK(cache.bosZuIniOpen(path.c_str(), 0) == 0);
      ReserveSeam seam(noSpace);
      std::string longer(300, 'x');
      CHILD_CHECK(cache.bosPutProfileString("s0", "k0", longer.c_str()) == 0);
      CHILD_CHECK(errors.lastNumber() == 1506);
      CHILD_CHECK(lookup(cache, "s0", "k0") == "value 0");
      CHILD_CHECK(lookup(cache, "s5", "k99") == "value 99");
      return 0;
    });
    ASSERT_EQ(0, chmod(dir.path().c_str(), 0755));
    EXPECT_EQ(0, status) << (inPlace ? "in place" : "beside");
    EXPECT_EQ(before, zutest::readFile(path)) << (inPlace ? "in place" : "beside");
    // No lock file either where the directory may not be written.
    std::vector<std::string> names = {"r.ini"};
    if (!inPlace) names.insert(names.begin(), ".r.ini.zulock");
    EXPECT_EQ(names, namesIn(dir.path()));
  }
}

// Writers killed after making their temporary file leave it private; the
// next writer, holding the lock, removes what they left and nothing else.
TEST(SharedIniFile, TemporaryFilesOfKilledWritersArePrivateAndGoAway) {
  zutest::ScratchDir dir;
  std::string path = dir.write("r.ini", "[s]\nPWD=secret\n");
  ASSERT_EQ(0, chmod(path.c_str(), 0644));
  // Each killed writer held the lock, so it removed its forerunner's file.
  for (int kill = 0; kill < 3; ++kill) {
    int status = zutest::inChild([&] {
      ZuIniFileCache cache;
      CHILD_CHECK(cache.bosZuIniOpen(path.c_str(), 0) == 0);
      ReserveSeam seam(dieHere);
      cache.bosPutProfileString("s", "PWD", "new secret");
      return 0;
    });
    ASSERT_EQ(7, status);
    std::vector<std::string> left = namesIn(dir.path());
    left.erase(std::remove(left.begin(), left.end(), ".r.ini.zulock"), left.end());
    ASSERT_EQ(2u, left.size());
    EXPECT_EQ(0u, left[0].rfind(".r.ini.zu", 0)) << left[0];
    struct stat file;
    ASSERT_EQ(0, stat(dir.file(left[0]).c_str(), &file));
    EXPECT_EQ(0600u, file.st_mode & 07777) << left[0];
  }
  // Names of another file's, or not of the temporary pattern, stay.
  std::vector<std::string> others = {".r.ini.zuAb12C", ".r.ini.zuAb12Cde", ".q.ini.zuAb12Cd", "r.ini.zuAb12Cd"};
  for (const std::string& name : others) zutest::writeFile(dir.file(name), "x");
  ASSERT_EQ(0, symlink("r.ini", dir.file(".r.ini.zuLinked").c_str()));

  ZuIniFileCache cache;
  ASSERT_EQ(0, cache.bosZuIniOpen(path.c_str(), 0));
  ASSERT_EQ(1, cache.bosPutProfileString("s", "a", "1"));
  others.push_back(".r.ini.zuLinked");
  others.push_back(".r.ini.zulock");
  others.push_back("r.ini");
  std::sort(others.begin(), others.end());
  EXPECT_EQ(others, namesIn(dir.path()));
  EXPECT_EQ("[s]\nPWD=secret\na=1\n", zutest::readFile(path));
  struct stat status;
  ASSERT_EQ(0, stat(path.c_str(), &status));
  EXPECT_EQ(0644u, status.st_mode & 07777);
}

// Writers killed at any moment never leave a damaged file, and what they
// left behind goes with the next complete rewrite.
TEST(SharedIniFile, WritersKilledAtRandomLeaveTheFileWhole) {
  FastScratchDir dir;
  std::string path = dir.file("r.ini");
  zutest::writeFile(path, "[s]\nfirst=1\n\n[t]\nlast=1\n");
  std::srand(12345);
  for (int round = 0; round < 12; ++round) {
    pid_t child = spawn([&] {
      ZuIniFileCache cache;
      if (cache.bosZuIniOpen(path.c_str(), 0) != 0) return 90;
      for (int k = 0;; ++k) {  // until killed
        std::string key = "r" + std::to_string(k % 40);
        cache.bosPutProfileString("s", key.c_str(), "a value of some length");
      }
    });
    usleep(static_cast<useconds_t>(std::rand() % 20000));
    kill(child, SIGKILL);
    EXPECT_EQ(-1, waitFor(child, 20));
    ZuIniFileCache reader;
    ASSERT_EQ(0, reader.bosZuIniOpen(path.c_str(), 0));
    EXPECT_EQ("1", lookup(reader, "s", "first")) << round;
    EXPECT_EQ("1", lookup(reader, "t", "last")) << round;
  }
  ZuIniFileCache cache;
  ASSERT_EQ(0, cache.bosZuIniOpen(path.c_str(), 0));
  ASSERT_EQ(1, cache.bosPutProfileString("s", "done", "1"));
  EXPECT_EQ((std::vector<std::string>{".r.ini.zulock", "r.ini"}), namesIn(dir.path()));
}

// Two caches of one file in one process: a rewrite through one, with
// lookups through it on another thread that reload it, loses no change
// made through the other. (ThreadSanitizer builds also check the cache's
// state is only touched under its lock.)
TEST(SharedIniFile, RewritesThroughTwoCachesOnTwoThreadsLoseNothing) {
  FastScratchDir dir;
  std::string path = dir.file("r.ini");
  zutest::writeFile(path, "[s]\n");
  ZuIniFileCache first;
  ZuIniFileCache second;
  ASSERT_EQ(0, first.bosZuIniOpen(path.c_str(), 0));
  ASSERT_EQ(0, second.bosZuIniOpen(path.c_str(), 0));
  constexpr int kRounds = 200;
  std::atomic<int> failures{0};
  std::thread other([&] {
    for (int i = 0; i < kRounds; ++i) {
      std::string key = "b" + std::to_string(i);
      if (second.bosPutProfileString("s", key.c_str(), "2") != 1) ++failures;
      lookup(first, "s", "a0");  // reloads first after each change
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    std::string key = "a" + std::to_string(i);
    if (first.bosPutProfileString("s", key.c_str(), "1") != 1) ++failures;
  }
  other.join();
  EXPECT_EQ(0, failures.load());
  ZuIniFileCache reader;
  ASSERT_EQ(0, reader.bosZuIniOpen(path.c_str(), 0));
  int missing = 0;
  for (int i = 0; i < kRounds; ++i) {
    if (lookup(reader, "s", ("a" + std::to_string(i)).c_str()) != "1") ++missing;
    if (lookup(reader, "s", ("b" + std::to_string(i)).c_str()) != "2") ++missing;
  }
  EXPECT_EQ(0, missing);
}

}  // namespace
