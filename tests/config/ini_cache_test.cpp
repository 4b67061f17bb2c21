// Loading, reloading, sharing and error handling of the INI file caches,
// and the file-name lookups over the task's cache list.
#include "zu/config/ini_cache.h"
#include "config/ini_cache_peer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "zu/bos/bos.h"
#include "zu/config/profile.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/mds/mds.h"
#include "support/test_support.h"

namespace {

std::string lookup(ZuIniFileCache& cache, const char* section, const char* key,
                   const char* fallback = "<default>") {
  char out[256];
  cache.bosGetProfileString(section, key, fallback, out, sizeof out, 1);
  return out;
}

// Moves the file's modification time, so a rewrite of equal size is seen.
void touchForward(const std::string& path, int seconds) {
  struct stat status;
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  struct timespec times[2];
  times[0].tv_sec = status.st_mtime + seconds;
  times[0].tv_nsec = 0;
  times[1] = times[0];
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

bool inList(ZuIniFileCacheList& list, const ZuIniFileCache* cache) {
  for (uint32_t i = 0; i < ZuCachePeer::count(list); ++i) {
    if (ZuCachePeer::at(list, i) == cache) return true;
  }
  return false;
}

// Permission checks do not apply to root; the cases that need them run as
// an ordinary user in a child.
bool becomeUnprivileged() {
  if (geteuid() != 0) return true;
  return setgid(65534) == 0 && setuid(65534) == 0;
}

TEST(Reload, AppendedLineIsSeenByNextLookup) {
  zutest::ScratchDir dir;
  std::string path = dir.write("r.ini", "[s]\nk=1\n");
  ZuIniFileCache cache;
  ASSERT_EQ(cache.bosZuIniOpen(path.c_str(), 0), 0);
  EXPECT_EQ(lookup(cache, "s", "k2"), "<default>");
  zutest::writeFile(path, "[s]\nk=1\nk2=new\n");
  EXPECT_EQ(lookup(cache, "s", "k2"), "new");
  EXPECT_EQ(ZuCachePeer::fileSize(cache), 15u);
}

TEST(Reload, EqualSizeRewriteSeenWhenTimeMoves) {
  zutest::ScratchDir dir;
  std::string path = dir.write("r.ini", "[s]\nk=1\n");
  ZuIniFileCache cache;
  ASSERT_EQ(cache.bosZuIniOpen(path.c_str(), 0), 0);
  EXPECT_EQ(lookup(cache, "s", "k"), "1");
  zutest::writeFile(path, "[s]\nk=2\n");
  touchForward(path, 5);
  EXPECT_EQ(lookup(cache, "s", "k"), "2");
}

TEST(Reload, VanishedFileGivesDefaultsUntilItReturns) {
  zutest::ScratchDir dir;
  std::string path = dir.write("r.ini", "[s]\nk=1\n");
  ZuIniFileCache cache;
  ASSERT_EQ(cache.bosZuIniOpen(path.c_str(), 0), 0);
  ASSERT_EQ(unlink(path.c_str()), 0);
  EXPECT_EQ(cache.proFileSync(), 1);
  EXPECT_EQ(lookup(cache, "s", "k"), "<default>");
  zutest::writeFile(path, "[s]\nk=back\n");
  EXPECT_EQ(lookup(cache, "s", "k"), "back");
}

TEST(Load, RecordsResolvedPathSizeAndFlags) {
  zutest::ScratchDir dir;
  std::string path = dir.write("l.ini", "[s]\nk=1\n");
  ZuIniFileCache cache;
  ASSERT_EQ(cache.bosZuIniOpen(path.c_str(), BOS_OPEN_CREATE_MISSING), 0);
  EXPECT_EQ(ZuCachePeer::loaded(cache), 1);
  EXPECT_STREQ(ZuCachePeer::path(cache), path.c_str());
  EXPECT_EQ(ZuCachePeer::fileSize(cache), 8u);
  EXPECT_EQ(ZuCachePeer::descriptor(cache), 0);
  EXPECT_EQ(ZuCachePeer::openFlags(cache), BOS_OPEN_CREATE_MISSING | BOS_OPEN_CONFIG | BOS_OPEN_READWRITE);
  EXPECT_EQ(std::string(ZuCachePeer::contents(cache)), "[s]\nk=1\n");
}

// A read error fails the load instead of terminating at a wrapped offset.
TEST(Load, ReadErrorFailsTheLoad) {
  zutest::ScratchDir dir;
  ZuIniFileCache cache;
  EXPECT_EQ(cache.bosZuIniOpen(dir.path().c_str(), 0), 1);
  EXPECT_EQ(ZuCachePeer::loaded(cache), 0);
  EXPECT_EQ(ZuCachePeer::contents(cache), nullptr);
  EXPECT_EQ(ZuCachePeer::path(cache), nullptr);
  EXPECT_EQ(ZuCachePeer::descriptor(cache), 0);
}

// Sizes whose size + 1 would wrap, or that do not fit 32 bits, are refused
// before anything is allocated or written.
TEST(Load, OversizedFilesAreRefused) {
  zutest::ScratchDir dir;
  for (off_t size : {static_cast<off_t>(0xFFFFFFFFLL), static_cast<off_t>(0x10000000ALL)}) {
    std::string path = dir.file("huge.ini");
    int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, size), 0);
    ::close(fd);
    ZuIniFileCache cache;
    EXPECT_EQ(cache.bosZuIniOpen(path.c_str(), 0), 1) << size;
    EXPECT_EQ(ZuCachePeer::contents(cache), nullptr);
    EXPECT_EQ(ZuCachePeer::loaded(cache), 0);
    unlink(path.c_str());
  }
}

// Such a file reports a size that no read delivers: the read comes up short
// twice, and the load fails rather than record a size its contents lack.
TEST(Load, PersistentShortReadFailsTheLoad) {
  const char* shortFile = "/sys/devices/system/cpu/online";
  struct stat status;
  if (stat(shortFile, &status) != 0 || status.st_size <= 64) GTEST_SKIP() << "no sysfs";
  ZuIniFileCache cache;
  EXPECT_EQ(cache.bosZuIniOpen(shortFile, 0), 1);
  EXPECT_EQ(ZuCachePeer::loaded(cache), 0);
  EXPECT_EQ(ZuCachePeer::contents(cache), nullptr);
  EXPECT_EQ(ZuCachePeer::descriptor(cache), 0);
}

TEST(Load, OverlongNameIsRefusedLikeMissingFile) {
  std::string name(2000, 'n');
  ZuIniFileCache cache;
  EXPECT_EQ(cache.bosZuIniOpen(name.c_str(), 0), 1);
  ZuIniFileCacheList list;
  EXPECT_EQ(list.open(name.c_str(), 0), nullptr);
}

TEST(Load, MissingFileLeavesErrorMarkedAsWarning) {
  zutest::ScratchDir dir;
  std::string path = dir.file("missing.ini");
  zutest::ErrorListScope errors;
  ZuIniFileCacheList list;
  EXPECT_EQ(list.open(path.c_str(), 0), nullptr);
  ZuError* last = errors.list().getLastError();
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->getErrorNumber(), ZU_ERR_FILE_NOT_FOUND);
  EXPECT_TRUE(last->isWarning());
  EXPECT_EQ(ZuCachePeer::count(list), 0u);
}

TEST(CacheList, SharesOneCachePerPathAndCountsUses) {
  zutest::ScratchDir dir;
  std::string a = dir.write("a.ini", "[s]\nk=a\n");
  std::string b = dir.write("b.ini", "[s]\nk=b\n");
  ZuIniFileCacheList list;
  ZuIniFileCache* first = list.open(a.c_str(), 0);
  ASSERT_NE(first, nullptr);
  ZuIniFileCache* again = list.open(a.c_str(), 0);
  EXPECT_EQ(again, first);
  EXPECT_EQ(ZuCachePeer::useCount(*first), 2);
  ZuIniFileCache* other = list.open(b.c_str(), 0);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, first);
  EXPECT_EQ(lookup(*other, "s", "k"), "b");
  EXPECT_EQ(ZuCachePeer::count(list), 2u);

  list.close(first);
  EXPECT_TRUE(inList(list, first));
  EXPECT_EQ(ZuCachePeer::useCount(*first), 1);
  list.close(first);
  EXPECT_FALSE(inList(list, first));
  EXPECT_EQ(ZuCachePeer::count(list), 1u);

  // remove takes a cache out without destroying it.
  list.remove(other);
  EXPECT_EQ(ZuCachePeer::count(list), 0u);
  EXPECT_EQ(lookup(*other, "s", "k"), "b");
  delete other;
}

TEST(CacheList, TaskListLivesInSlot12) {
  ZuIniFileCacheList* list = ZuIniFileCacheList::forTask();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(mdsGetPerTaskData(MDS_TASK_INI_CACHE), list);
  std::vector<ZuIniFileCacheList*> seen(4, nullptr);
  std::vector<std::thread> threads;
  for (auto& slot : seen) threads.emplace_back([&slot] { slot = ZuIniFileCacheList::forTask(); });
  for (auto& t : threads) t.join();
  for (auto* each : seen) EXPECT_EQ(each, list);
}

TEST(ZuGetPrivateProfileString, MissingFileLeavesNoErrorOfItsOwn) {
  zutest::ScratchDir dir;
  std::string path = dir.file("missing.ini");
  zutest::ErrorListScope errors;
  char out[16];
  EXPECT_EQ(zuGetPrivateProfileString("s", "k", "dflt", out, sizeof out, path.c_str()), 4u);
  EXPECT_STREQ(out, "dflt");
  EXPECT_EQ(errors.list().getCount(), 0u);
}

// Only an error that the failed open added is cleared; the caller's stay.
TEST(ZuGetPrivateProfileString, CallersEarlierErrorSurvives) {
  zutest::ScratchDir dir;
  std::string missing = dir.file("missing.ini");
  std::string overlong(2000, 'n');
  for (uint8_t keepAll : {uint8_t{1}, uint8_t{0}}) {
    for (const std::string& name : {missing, overlong}) {
      zutest::ErrorListScope errors(keepAll);
      addError(ZU_ERR_DELETE_FAILED);
      ASSERT_EQ(errors.list().getCount(), 1u);
      char out[16];
      EXPECT_EQ(zuGetPrivateProfileString("s", "k", "d", out, sizeof out, name.c_str()), 1u);
      EXPECT_EQ(errors.list().getCount(), 1u) << int(keepAll) << " " << name.size();
      EXPECT_EQ(errors.lastNumber(), ZU_ERR_DELETE_FAILED);
    }
  }
}

// The data-source file's name is resolved by looking at the file; that look
// also decides whether the kept cache is current, so every change between
// two lookups must still be seen.
TEST(ZuGetProfileString, KeptCacheSeesEveryChangeOfTheDataSourceFile) {
  zutest::ScratchDir dir;
  std::string path = dir.write("dsn.ini", "[Demo]\nDriver=one\n");
  std::string staging = dir.file("dsn.tmp");
  int status = zutest::inChild([&] {
    setenv("ODBCINI", path.c_str(), 1);
    char out[64];
    auto driver = [&] {
      zuGetProfileString("Demo", "Driver", "none", out, sizeof out, ".odbc.ini");
      return std::string(out);
    };
    if (driver() != "one") return 1;
    if (driver() != "one") return 2;
    zutest::writeFile(path, "[Demo]\nDriver=two\n");
    touchForward(path, 5);
    if (driver() != "two") return 3;
    zutest::writeFile(path, "[Demo]\nDriver=three\n");
    if (driver() != "three") return 4;
    zutest::writeFile(staging, "[Demo]\nDriver=four\n");
    if (rename(staging.c_str(), path.c_str()) != 0) return 5;
    if (driver() != "four") return 6;
    if (unlink(path.c_str()) != 0) return 7;
    if (driver() != "none") return 8;
    zutest::writeFile(path, "[Demo]\nDriver=five\n");
    if (driver() != "five") return 9;
    return 0;
  });
  EXPECT_EQ(status, 0);
}

TEST(ZuGetProfileString, FindsDriverOfDataSourceThroughHome) {
  zutest::ScratchDir dir;
  dir.write(".odbc.ini", "[ODBC Data Sources]\nDemo=x\n\n[Demo]\nDriver=/opt/lib/demo.so\n");
  std::string other = dir.write("other.ini", "[Demo]\nDriver=/elsewhere.so\n");
  int status = zutest::inChild([&] {
    for (const char* name : {"ODBCINI", "ODBC_INI"}) unsetenv(name);
    setenv("HOME", dir.path().c_str(), 1);
    char out[4096];
    zuGetProfileString("Demo", "Driver", "", out, sizeof out, ".odbc.ini");
    if (std::string(out) != "/opt/lib/demo.so") return 1;
    std::memset(out, 'x', sizeof out);
    zuGetProfileString("NoSuchSource", "Driver", "", out, sizeof out, ".odbc.ini");
    if (out[0] != '\0') return 2;
    // The use is kept: the cache stays in the task's list.
    ZuIniFileCacheList* list = ZuIniFileCacheList::forTask();
    bool kept = false;
    for (uint32_t i = 0; i < ZuCachePeer::count(*list); ++i) {
      auto* cache = ZuCachePeer::at(*list, i);
      if (ZuCachePeer::path(*cache) != nullptr && dir.file(".odbc.ini") == ZuCachePeer::path(*cache)) kept = true;
    }
    if (!kept) return 3;
    setenv("ODBCINI", other.c_str(), 1);
    zuGetProfileString("Demo", "Driver", "", out, sizeof out, ".odbc.ini");
    if (std::string(out) != "/elsewhere.so") return 4;
    // No such file: the default, cut to the buffer.
    setenv("ODBCINI", (dir.path() + "/none.ini").c_str(), 1);
    char small[4];
    zuGetProfileString("Demo", "Driver", "default", small, sizeof small, ".odbc.ini");
    if (std::string(small) != "def") return 5;
    return 0;
  });
  EXPECT_EQ(status, 0);
}

TEST(OpenRetry, ReadOnlyFileLoadsWithoutReadWrite) {
  zutest::ScratchDir dir;
  std::string path = dir.write("ro.ini", "[s]\nk=ro\n");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  int status = zutest::inChild([&] {
    if (!becomeUnprivileged()) return 10;
    {
      ZuIniFileCache bare;
      if (bare.bosZuIniOpen(path.c_str(), BOS_OPEN_CREATE_MISSING) != 0) return 1;
      if ((ZuCachePeer::openFlags(bare) & (BOS_OPEN_READWRITE | BOS_OPEN_CREATE_MISSING)) != 0) return 2;
      if (lookup(bare, "s", "k") != "ro") return 3;
    }
    zutest::ErrorListScope errors;
    ZuIniFileCache listed;
    if (listed.bosZuIniOpen(path.c_str(), BOS_OPEN_CREATE_MISSING) != 0) return 4;
    if ((ZuCachePeer::openFlags(listed) & BOS_OPEN_READWRITE) != 0) return 5;
    if ((ZuCachePeer::openFlags(listed) & BOS_OPEN_CREATE_MISSING) == 0) return 6;
    if (errors.list().getCount() != 0) return 7;
    return 0;
  });
  EXPECT_EQ(status, 0);
}

TEST(OpenRetry, UnreadableDriverFileAnswersDefaultsWithoutErrorList) {
  zutest::ScratchDir dir;
  std::string path = dir.write(".odbcinst.ini", "[ODBC]\nTrace=Yes\n");
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  int status = zutest::inChild([&] {
    for (const char* name : {"ODBCINST", "ODBCINSTINI"}) unsetenv(name);
    setenv("HOME", dir.path().c_str(), 1);
    if (!becomeUnprivileged()) return 10;
    ZuIniFileCacheList list;
    ZuIniFileCache* cache = list.open(".odbcinst.ini", 0);
    if (cache == nullptr) return 1;
    if (ZuCachePeer::loaded(*cache) != 0 || ZuCachePeer::path(*cache) != nullptr) return 2;
    if (lookup(*cache, "ODBC", "Trace") != "<default>") return 3;
    // With an error list the refusal is reported and no cache is made.
    zutest::ErrorListScope errors;
    if (list.open(".odbcinst.ini", 0) != nullptr) return 4;
    if (errors.lastNumber() != ZU_ERR_ACCESS_DENIED) return 5;
    return 0;
  });
  EXPECT_EQ(status, 0);
}

TEST(OpenRetry, FileNamedByOdbcinstMissingIsSilentlyEmpty) {
  zutest::ScratchDir dir;
  std::string path = dir.file("inst.ini");
  int status = zutest::inChild([&] {
    setenv("ODBCINST", path.c_str(), 1);
    zutest::ErrorListScope errors;
    ZuIniFileCacheList list;
    ZuIniFileCache* cache = list.open(path.c_str(), 0);
    if (cache == nullptr) return 1;
    if (ZuCachePeer::loaded(*cache) != 0) return 2;
    if (errors.list().getCount() != 0) return 3;
    if (lookup(*cache, "ODBC", "Trace") != "<default>") return 4;
    unsetenv("ODBCINST");
    if (list.open(path.c_str(), 0) != nullptr) return 5;
    return 0;
  });
  EXPECT_EQ(status, 0);
}

// A private lookup releases its use; the next one, through any of the
// lookups by file name, must still answer from the file as it is then,
// however it changed in between.
TEST(ReleasedCache, NextPrivateLookupSeesEveryChange) {
  struct Change {
    const char* name;
    void (*change)(const std::string& path, const std::string& staging);
    const char* value;  // null: the file is gone
  };
  const Change changes[] = {
      {"equal size, time moved",
       [](const std::string& path, const std::string&) {
         zutest::writeFile(path, "[s]\nk=2\nk2=x\n");
         touchForward(path, 5);
       },
       "2"},
      {"appended",
       [](const std::string& path, const std::string&) { zutest::writeFile(path, "[s]\nk=12345\nk12345=x\n"); },
       "12345"},
      {"replaced by rename",
       [](const std::string& path, const std::string& staging) {
         zutest::writeFile(staging, "[s]\nk=3\nk3=x\n");
         ASSERT_EQ(rename(staging.c_str(), path.c_str()), 0);
       },
       "3"},
      {"removed", [](const std::string& path, const std::string&) { ASSERT_EQ(unlink(path.c_str()), 0); },
       nullptr},
  };
  struct Reader {
    const char* name;
    std::string (*read)(const std::string& path);
    std::string (*expected)(const char* value);
  };
  const Reader readers[] = {
      {"string",
       [](const std::string& path) {
         char out[32];
         zuGetPrivateProfileString("s", "k", "dflt", out, sizeof out, path.c_str());
         return std::string(out);
       },
       [](const char* value) { return std::string(value != nullptr ? value : "dflt"); }},
      {"number",
       [](const std::string& path) { return std::to_string(zuGetPrivateProfileInt("s", "k", 99, path.c_str())); },
       [](const char* value) { return std::string(value != nullptr ? value : "99"); }},
      {"section",  // the section's keys, one of them named after the value
       [](const std::string& path) {
         char out[64];
         uint32_t length = zuGetPrivateProfileSection("s", out, sizeof out, path.c_str());
         std::string keys(out, length);
         std::replace(keys.begin(), keys.end(), '\0', ',');
         return keys;
       },
       [](const char* value) { return value != nullptr ? "k,k" + std::string(value) + ",," : std::string(); }},
      {"UTF-16",
       [](const std::string& path) {
         std::u16string file(path.begin(), path.end());
         char16_t out[32];
         zuGetPrivateProfileStringW(u"s", u"k", u"dflt", out, 32, file.c_str());
         std::string narrow;
         for (const char16_t* c = out; *c != 0; ++c) narrow += static_cast<char>(*c);
         return narrow;
       },
       [](const char* value) { return std::string(value != nullptr ? value : "dflt"); }},
  };
  zutest::ScratchDir dir;
  std::vector<std::string> paths;
  for (size_t i = 0; i < std::size(readers) * std::size(changes); ++i) {
    paths.push_back(dir.write("p" + std::to_string(i) + ".ini", "[s]\nk=1\nk1=x\n"));
  }
  // Past the window in which a fresh change is not trusted, so the kept
  // copies are resumed on their stamps alone.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  size_t next = 0;
  for (const Reader& r : readers) {
    for (const Change& c : changes) {
      const std::string& path = paths[next++];
      zutest::ErrorListScope errors;
      ASSERT_EQ(r.read(path), r.expected("1")) << r.name;
      c.change(path, dir.file("p.tmp"));
      EXPECT_EQ(r.read(path), r.expected(c.value)) << r.name << ": " << c.name;
      // (A number from a missing file leaves the open's error, as it did.)
      if (c.value != nullptr) {
        EXPECT_EQ(errors.list().getCount(), 0u) << r.name << ": " << c.name;
      }
    }
  }
}

// A file whose mode changed keeps its time and size, yet a fresh open
// would be refused: the released cache must not answer for it.
TEST(ReleasedCache, FileMadeUnreadableAnswersDefault) {
  zutest::ScratchDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  std::string path = dir.file("u.ini");
  int status = zutest::inChild([&] {
    if (!becomeUnprivileged()) return 10;
    setenv("ODBCINI", path.c_str(), 1);
    // By path, and by the data-source file's name, whose resolving looks
    // at the file first.
    for (const char* name : {path.c_str(), ".odbc.ini"}) {
      zutest::writeFile(path, "[s]\nk=1\n");
      char out[16];
      if (zuGetPrivateProfileString("s", "k", "dflt", out, sizeof out, name) != 1u) return 1;
      if (chmod(path.c_str(), 0) != 0) return 2;
      zuGetPrivateProfileString("s", "k", "dflt", out, sizeof out, name);
      if (std::strcmp(out, "dflt") != 0) return 3;
      if (chmod(path.c_str(), 0644) != 0) return 4;
    }
    return 0;
  });
  EXPECT_EQ(status, 0);
}

// A writer that puts the two versions at path in turn, 300 times, each
// written beside it and renamed over it, as an editor saves.
std::thread replaceInTurns(const std::string (&versions)[2], const std::string& staging, const std::string& path,
                           std::atomic<int>* wrong) {
  return std::thread([&versions, &staging, &path, wrong] {
    for (int i = 1; i <= 300; ++i) {
      zutest::writeFile(staging, versions[i % 2]);
      if (rename(staging.c_str(), path.c_str()) != 0) ++*wrong;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
}

// Readers look up while a writer keeps replacing the file with versions of
// different sizes; every answer must be one whole version's value.
TEST(Concurrency, LookupsWhileFileIsReplaced) {
  zutest::ScratchDir dir;
  const std::string versions[2] = {"[s]\nk=alpha\n", "[pad]\nx=1\n[s]\nk=betaversion\n"};
  std::string path = dir.write("c.ini", versions[0]);
  std::string staging = dir.file("c.tmp");
  ZuIniFileCache shared;
  ASSERT_EQ(shared.bosZuIniOpen(path.c_str(), 0), 0);

  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::atomic<int> lookups{0};
  auto valid = [](const char* value) {
    return std::strcmp(value, "alpha") == 0 || std::strcmp(value, "betaversion") == 0;
  };
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&, r] {
      char out[64];
      for (int i = 0; i < 3000 && !stop.load(); ++i) {
        if (r == 0) {
          zuGetPrivateProfileString("s", "k", "none", out, sizeof out, path.c_str());
        } else {
          shared.bosGetProfileString("s", "k", "none", out, sizeof out, 1);
        }
        if (!valid(out)) ++wrong;
        ++lookups;
      }
    });
  }
  std::thread writer = replaceInTurns(versions, staging, path, &wrong);
  writer.join();
  stop = true;
  for (auto& t : readers) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GT(lookups.load(), 0);
}

// Readers of many sections, each indexing its entries on first need, while
// a writer replaces the file by versions that order the sections anew:
// every value and entry list must come whole from one version.
TEST(Concurrency, IndexedLookupsWhileFileIsReplaced) {
  constexpr int kSections = 12;
  std::string versions[2];
  for (int i = 0; i < kSections; ++i) {
    versions[0] += "[s" + std::to_string(i) + "]\nk=a" + std::to_string(i) + "\n";
    int j = kSections - 1 - i;
    versions[1] += "[S" + std::to_string(j) + "]\n; note\nother=x\nk = b" + std::to_string(j) + "\n\n";
  }
  zutest::ScratchDir dir;
  std::string path = dir.write("i.ini", versions[0]);
  std::string staging = dir.file("i.tmp");
  ZuIniFileCache shared;
  ASSERT_EQ(shared.bosZuIniOpen(path.c_str(), 0), 0);

  std::atomic<int> wrong{0};
  std::atomic<int> lookups{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&, r] {
      char out[64];
      for (int i = 0; i < 2000; ++i) {
        int n = (i * 7 + r) % kSections;
        std::string section = "s" + std::to_string(n);
        if (r == 0) {
          zuGetPrivateProfileString(section.c_str(), "K", "none", out, sizeof out, path.c_str());
        } else {
          shared.bosGetProfileString(section.c_str(), "K", "none", out, sizeof out, 1);
        }
        std::string value = out;
        if (value != "a" + std::to_string(n) && value != "b" + std::to_string(n)) ++wrong;
        if (r == 2) {
          uint32_t length = shared.bosGetProfileString(section.c_str(), nullptr, "", out, sizeof out, 1);
          bool first = length == 3 && std::memcmp(out, "k\0", 3) == 0;
          bool second = length == 10 && std::memcmp(out, "other\0k \0", 10) == 0;
          if (!first && !second) ++wrong;
        }
        ++lookups;
      }
    });
  }
  std::thread writer = replaceInTurns(versions, staging, path, &wrong);
  writer.join();
  for (auto& t : readers) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GT(lookups.load(), 0);
}

}  // namespace
