// Rewriting INI files through their cache: the exact bytes of each kind of
// change, the refusals, the replacement of the file as a whole, and the
// one-byte adjustment that keeps other readers' reload checks reliable.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <dirent.h>

#include <atomic>
#include <thread>
#include <algorithm>
#include <string>
#include <vector>

#include "zu/bos/bos.h"
#include "zu/config/ini_cache.h"
#include "config/ini_cache_peer.h"
#include "zu/core/error.h"
#include "support/test_support.h"

namespace {

// A recorded time far from now, so a rewrite never falls into its second.
constexpr time_t kOldTime = 1000000000;

// Sets both the access and modification times to a whole second. A failing ASSERT_EQ here returns
// only from this helper, so the calling test goes on and gtest reports the failure.
void setTime(const std::string& path, time_t seconds) {
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0));
}

// Backdates the file it writes. Each rewrite then lands in a later second than the load, so the
// one-byte size adjustment never runs and the exact-bytes expectations hold as written.
std::string writeOld(const zutest::ScratchDir& dir, const std::string& contents,
                     const char* name = "r.ini") {
  std::string path = dir.write(name, contents);
  setTime(path, kOldTime);
  return path;
}

// A missing entry comes back as "<default>", which tells absence apart from an empty value. The
// answer is cut to the 256-byte buffer, and the returned string ends at its first NUL.
std::string lookup(ZuIniFileCache& cache, const char* section, const char* key) {
  char out[256];
  cache.bosGetProfileString(section, key, "<default>", out, sizeof out, 1);
  return out;
}

// Reads the cache's own copy through the peer. A null copy becomes "", so the empty-file case
// compares equal to an empty expectation.
std::string cachedText(ZuIniFileCache& cache) {
  const char* contents = ZuCachePeer::contents(cache);
  return contents != nullptr ? contents : "";
}

// Leaves out "." and "..". Entries come in readdir order, so callers sort them before comparing.
std::vector<std::string> directoryNames(const std::string& path) {
  std::vector<std::string> names;
  DIR* listing = opendir(path.c_str());
  while (struct dirent* entry = readdir(listing)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(listing);
  return names;
}

// One row of the rewrite table. A null entry deletes the whole section, a null value deletes the
// entry, and after holds the whole file once a single call has run.
struct RewriteCase {
  const char* name;
  std::string before;
  const char* section;
  const char* entry;
  const char* value;
  std::string after;
};

// Each row traces one call. For example, setting a=9 in "[s]\na=1\nb=2\nc=3\n" takes out the a
// line and appends "a=9\n" after c=3. In the ODBC and ODBC Data Sources sections a changed entry
// keeps its line, and a new one goes right under the header. Lines the call writes end in "\n"
// even when the rest of the file uses "\r\n".
const RewriteCase kRewrites[] = {
    {"new section after a blank line", "[a]\nk=v\n", "b", "x", "1", "[a]\nk=v\n\n[b]\nx=1\n"},
    {"new section, file ends in blank line", "[a]\nk=v\n\n", "b", "x", "1",
     "[a]\nk=v\n\n[b]\nx=1\n"},
    {"new section, no final line end", "[a]\nk=v", "b", "x", "1", "[a]\nk=v\n\n[b]\nx=1\n"},
    {"new section in an empty file", "", "b", "x", "1", "[b]\nx=1\n"},
    {"new section after two bytes", "x\n", "b", "x", "1", "x\n[b]\nx=1\n"},
    {"new section after one byte without line end", "x", "b", "x", "1", "x\n[b]\nx=1\n"},
    {"changed entry moves to the section's end", "[s]\na=1\nb=2\nc=3\n", "s", "a", "9",
     "[s]\nb=2\nc=3\na=9\n"},
    {"changed entry keeps its place in ODBC Data Sources", "[ODBC Data Sources]\na=1\nb=2\n",
     "ODBC Data Sources", "a", "9", "[ODBC Data Sources]\na=9\nb=2\n"},
    {"new entry before the section's blank lines", "[s]\na=1\n\n\n[t]\nx=1\n", "s", "b", "2",
     "[s]\na=1\nb=2\n\n\n[t]\nx=1\n"},
    {"new entry under the header of ODBC", "[ODBC]\nA=1\n\n[t]\n", "ODBC", "B", "2",
     "[ODBC]\nB=2\nA=1\n\n[t]\n"},
    {"in-place sections are named exactly", "[odbc]\nA=1\n", "odbc", "B", "2",
     "[odbc]\nA=1\nB=2\n"},
    {"header takes the caller's spelling", "[S]\na=1\n", "s", "b", "2", "[s]\na=1\nb=2\n"},
    {"blank line put before a rewritten header", "[a]\nx=1\n[s]\na=1\n", "s", "b", "2",
     "[a]\nx=1\n\n[s]\na=1\nb=2\n"},
    {"deleted entry", "[s]\na=1\nb=2\n", "s", "a", nullptr, "[s]\nb=2\n"},
    {"deleted only entry leaves the header", "[s]\na=1\n", "s", "a", nullptr, "[s]\n"},
    {"deleted section", "[a]\nx=1\n\n[s]\na=1\n\n[b]\ny=2\n", "s", nullptr, nullptr,
     "[a]\nx=1\n\n[b]\ny=2\n"},
    {"deleted missing entry rewrites the header", "[S]\na=1\n", "s", "zz", nullptr, "[s]\na=1\n"},
    {"deleted missing section changes nothing", "[a]\nx=1\n", "b", nullptr, nullptr, "[a]\nx=1\n"},
    {"value holding [ is never split", "[s]\na=x[y\nb=2\n", "s", "c", "3",
     "[s]\na=x[y\nb=2\nc=3\n"},
    {"indented [ ends the section as for lookups", "[s]\na=1\n  [t]\nx=1\n", "s", "b", "2",
     "[s]\na=1\nb=2\n  [t]\nx=1\n"},
    {"last entry without line end, entry added", "[s]\na=1", "s", "b", "2", "[s]\na=1\nb=2\n"},
    {"last entry without line end, changed", "[s]\na=1", "s", "a", "2", "[s]\na=2\n"},
    {"header without line end, entry added", "[s]", "s", "a", "1", "[s]\na=1\n"},
    {"text after the header's ] stays", "[s] ; note\na=1\n", "s", "b", "2",
     "[s] ; note\na=1\nb=2\n"},
    {"crlf lines lose exactly one line", "[s]\r\na=1\r\nb=2\r\n", "s", "a", "9",
     "[s]\r\nb=2\r\na=9\n"},
    {"indented entry goes with its indentation", "[s]\n  a=1\n[t]\nx=1\n", "s", "a", nullptr,
     "[s]\n[t]\nx=1\n"},
    {"key found in any case", "[s]\nKey=1\n", "s", "KEY", "2", "[s]\nKEY=2\n"},
    {"changed last entry stays before the blank line", "[s]\na=1\n\n[t]\nb=2\n", "s", "a", "3",
     "[s]\na=3\n\n[t]\nb=2\n"},
    {"entry added to a section of blank lines only", "[s]\n\n\n[t]\n", "s", "a", "1",
     "[s]\na=1\n\n\n[t]\n"},
    // A key's later lines would answer once its first is gone: they go too,
    // in this section only.
    {"changed key loses its later lines", "[s]\na=1\nb=2\n  A=3\r\nc=4\na = 5\n\n[t]\na=6\n", "s", "a", "9",
     "[s]\nb=2\nc=4\na=9\n\n[t]\na=6\n"},
    {"deleted key loses its later lines", "[s]\na=1\nb=2\na=3", "s", "a", nullptr, "[s]\nb=2\n"},
    {"deleted section takes its namesakes", "[s]\na=1\n[t]\nx=1\n\n[S]\nb=2\n[u]\n", "s", nullptr, nullptr,
     "[t]\nx=1\n\n[u]\n"},
    {"changed key in ODBC keeps its place, later lines go", "[ODBC]\nT=1\nU=2\nT=3\n", "ODBC", "T", "9",
     "[ODBC]\nT=9\nU=2\n"},
};

// Every case gets a fresh directory and cache, so no row sees another row's file. A put that
// succeeds returns 1.
TEST(PutProfileString, ExactBytesOfEachChange) {
  for (const RewriteCase& c : kRewrites) {
    zutest::ScratchDir dir;
    std::string path = writeOld(dir, c.before);
    ZuIniFileCache cache;
    ASSERT_EQ(0, cache.bosZuIniOpen(path.c_str(), 0)) << c.name;
    EXPECT_EQ(1, cache.bosPutProfileString(c.section, c.entry, c.value)) << c.name;
    EXPECT_EQ(c.after, zutest::readFile(path)) << c.name;
    // The cache holds the new file at once.
    EXPECT_EQ(c.after, cachedText(cache)) << c.name;
  }
}

// The second "a=old" line would answer once the first a line is replaced. The new value found here
// shows that both lines went, and after the delete nothing is left to answer but the default.
TEST(PutProfileString, ChangedValueIsFoundAgain) {
  zutest::ScratchDir dir;
  std::string path = writeOld(dir, "[s]\na=1\na=old\n");
  ZuIniFileCache cache;
  ASSERT_EQ(0, cache.bosZuIniOpen(path.c_str(), 0));
  ASSERT_EQ(1, cache.bosPutProfileString("s", "a", "new value"));
  EXPECT_EQ("new value", lookup(cache, "s", "a"));
  ASSERT_EQ(1, cache.bosPutProfileString("s", "a", nullptr));
  EXPECT_EQ("<default>", lookup(cache, "s", "a"));
}

// Each refused case returns 0 and leaves the file byte for byte as it was. The cases cover a CR or
// LF in any argument, "]" in a section name, "=" in a key, and a key that begins with "[", ";" or
// "#", also after leading blanks.
TEST(PutProfileString, RefusesTextThatWouldAddLinesSectionsOrEntries) {
  struct Case {
    const char* section;
    const char* entry;
    const char* value;
  } cases[] = {
      {"s", "a", "1\nDriver=/tmp/evil.so"},
      {"s", "a", "1\r[x]"},
      {"s\n[t]", "a", "1"},
      {"s]x", "a", "1"},
      {"s\r", "a", "1"},
      {"s", "a\nDriver", "1"},
      {"s", "Driver=x", "1"},
      {"s", "[t]", "1"},
      {"s", "  [t", "1"},
      {"s", ";a", "1"},
      {"s", "\t#a", "1"},
      {"s", "a\r", nullptr},
  };
  zutest::ScratchDir dir;
  const std::string before = "[s]\na=1\n";
  std::string path = writeOld(dir, before);
  ZuIniFileCache cache;
  ASSERT_EQ(0, cache.bosZuIniOpen(path.c_str(), 0));
  for (const Case& c : cases) {
    EXPECT_EQ(0, cache.bosPutProfileString(c.section, c.entry, c.value)) << c.section << "/" << c.entry;
    EXPECT_EQ(before, zutest::readFile(path));
  }
  // Names of 600 characters are refused for both the section and the key.
  std::string longName(600, 'n');
  EXPECT_EQ(0, cache.bosPutProfileString(longName.c_str(), "a", "1"));
  EXPECT_EQ(0, cache.bosPutProfileString("s", longName.c_str(), "1"));
  EXPECT_EQ(before, zutest::readFile(path));
  // Blanks and "[" or ";" inside a key or value are harmless.
  EXPECT_EQ(1, cache.bosPutProfileString("s", "my key", "a;b [c] #d"));
  EXPECT_EQ("a;b [c] #d", lookup(cache, "s", "my key"));
}

// A cache that never loaded a file refuses the put. So does one whose file was unlinked after
// loading, and that refusal does not recreate the file.
TEST(PutProfileString, NotLoadedOrVanishedChangesNothing) {
  ZuIniFileCache unloaded;
  EXPECT_EQ(0, unloaded.bosPutProfileString("s", "a", "1"));

  zutest::ScratchDir dir;
  std::string path = writeOld(dir, "[s]\na=1\n");
  ZuIniFileCache cache;
  ASSERT_EQ(0, cache.bosZuIniOpen(path.c_str(), 0));
  unlink(path.c_str());
  EXPECT_EQ(0, cache.bosPutProfileString("s", "a", "2"));
  EXPECT_FALSE(bosexist(path.c_str()));  // not created again
}

// Another writer changes the file and moves its time by five seconds. The put builds on the file
// on disk, not on the cached copy, so the other writer's line stays in the result.
TEST(PutProfileString, ChangeMadeByAnotherWriterIsKept) {
  zutest::ScratchDir dir;
  std::string path = writeOld(dir, "[s]\na=1\n");
  ZuIniFileCache cache;
  ASSERT_EQ(0, cache.bosZuIniOpen(path.c_str(), 0));
  zutest::writeFile(path, "[s]\na=1\nother=2\n");
  setTime(path, kOldTime + 5);
  ASSERT_EQ(1, cache.bosPutProfileString("s", "b", "3"));
  EXPECT_EQ("[s]\na=1\nother=2\nb=3\n", zutest::readFile(path));
}

// The file is opened through a symlink. The rewrite follows the link and puts a new inode in place
// of the real file. That is why the hard link still holds the old bytes while the mode, owner and
// group carry over.
TEST(PutProfileString, ReplacesTheFileWholeKeepingModeAndLinks) {
  zutest::ScratchDir dir;
  std::string real = writeOld(dir, "[s]\na=1\n", "real.ini");
  ASSERT_EQ(0, chmod(real.c_str(), 0640));
  std::string link = dir.file("link.ini");
  ASSERT_EQ(0, symlink(real.c_str(), link.c_str()));
  std::string hard = dir.file("hard.ini");
  ASSERT_EQ(0, ::link(real.c_str(), hard.c_str()));
  struct stat before;
  ASSERT_EQ(0, stat(real.c_str(), &before));

  ZuIniFileCache cache;
  // The cache is opened by the link's name, not the real file's.
  ASSERT_EQ(0, cache.bosZuIniOpen(link.c_str(), 0));
  ASSERT_EQ(1, cache.bosPutProfileString("s", "b", "2"));

  struct stat linkStatus;
  ASSERT_EQ(0, lstat(link.c_str(), &linkStatus));
  EXPECT_TRUE(S_ISLNK(linkStatus.st_mode));  // the link stays a link
  struct stat after;
  ASSERT_EQ(0, stat(real.c_str(), &after));
  EXPECT_EQ("[s]\na=1\nb=2\n", zutest::readFile(real));
  EXPECT_NE(before.st_ino, after.st_ino);  // a new file took the old one's place
  EXPECT_EQ("[s]\na=1\n", zutest::readFile(hard));  // a hard link keeps the old one
  EXPECT_EQ(0640u, after.st_mode & 07777);
  EXPECT_EQ(before.st_uid, after.st_uid);
  EXPECT_EQ(before.st_gid, after.st_gid);
  // Nothing is left beside the file but the writers' lock file.
  std::vector<std::string> names = directoryNames(dir.path());
  std::sort(names.begin(), names.end());
  // The lock file takes the real file's name, not the link's.
  EXPECT_EQ((std::vector<std::string>{".real.ini.zulock", "hard.ini", "link.ini", "real.ini"}), names);
}

// Handing a file to other ids needs root, so other users skip this case. The rewrite must keep the
// uid and gid set here.
TEST(PutProfileString, OwnerAndGroupAreKept) {
  if (geteuid() != 0) GTEST_SKIP() << "needs to give files away";
  zutest::ScratchDir dir;
  std::string path = writeOld(dir, "[s]\na=1\n");
  ASSERT_EQ(0, chown(path.c_str(), 4321, 4322));
  ZuIniFileCache cache;
  ASSERT_EQ(0, cache.bosZuIniOpen(path.c_str(), 0));
  ASSERT_EQ(1, cache.bosPutProfileString("s", "a", "2"));
  struct stat after;
  ASSERT_EQ(0, stat(path.c_str(), &after));
  EXPECT_EQ(4321u, after.st_uid);
  EXPECT_EQ(4322u, after.st_gid);
}

// Permission checks do not apply to root: these cases run as an ordinary
// user in a child.
bool becomeUnprivileged() {
  // Already unprivileged when not root. The group is dropped first, because after setuid the
  // process could no longer change its group.
  if (geteuid() != 0) return true;
  return setgid(65534) == 0 && setuid(65534) == 0;
}

// The file is writable by everyone (0666), but the directory is 0755. An ordinary user in the
// child can therefore write the file yet make nothing beside it, so the rewrite goes into the
// existing file and its inode stays the same.
TEST(PutProfileString, DirectoryWithoutWriteAccessIsRewrittenInPlace) {
  zutest::ScratchDir dir;
  std::string path = writeOld(dir, "[s]\na=1\n");
  ASSERT_EQ(0, chmod(path.c_str(), 0666));
  ASSERT_EQ(0, chmod(dir.path().c_str(), 0755));
  struct stat before;
  ASSERT_EQ(0, stat(path.c_str(), &before));
  int status = zutest::inChild([&] {
    if (geteuid() == 0) CHILD_CHECK(becomeUnprivileged());
    if (access(dir.path().c_str(), W_OK) == 0) return 0;  // owner of the directory
    ZuIniFileCache cache;
    CHILD_CHECK(cache.bosZuIniOpen(path.c_str(), 0) == 0);
    CHILD_CHECK(cache.bosPutProfileString("s", "a", "2") == 1);
    CHILD_CHECK(lookup(cache, "s", "a") == "2");
    return 0;
  });
  EXPECT_EQ(0, status);
  // Only a root run drops privileges in the child and takes the in-place path. A run as an
  // ordinary user ends early in the child, so the parent has nothing here to check.
  if (geteuid() != 0) return;
  EXPECT_EQ("[s]\na=2\n", zutest::readFile(path));
  struct stat after;
  ASSERT_EQ(0, stat(path.c_str(), &after));
  EXPECT_EQ(before.st_ino, after.st_ino);
}

// A 0444 file in a 0777 directory. Root ignores the file's mode, so the child always drops
// privileges before trying the put.
TEST(PutProfileString, UnwritableFileChangesNothing) {
  zutest::ScratchDir dir;
  std::string path = writeOld(dir, "[s]\na=1\n");
  ASSERT_EQ(0, chmod(path.c_str(), 0444));
  ASSERT_EQ(0, chmod(dir.path().c_str(), 0777));
  int status = zutest::inChild([&] {
    CHILD_CHECK(becomeUnprivileged());
    zutest::ErrorListScope errors;
    ZuIniFileCache cache;
    CHILD_CHECK(cache.bosZuIniOpen(path.c_str(), 0) == 0);  // read-only retry
    CHILD_CHECK(cache.bosPutProfileString("s", "a", "2") == 0);
    // Checks the error number this refusal records, and that the cache still answers with the old
    // value.
    CHILD_CHECK(errors.lastNumber() == 1508);
    CHILD_CHECK(lookup(cache, "s", "a") == "1");
    return 0;
  });
  EXPECT_EQ(0, status);
  EXPECT_EQ("[s]\na=1\n", zutest::readFile(path));
}

// Only the lock file may be left next to the file afterward. No partial copy, and no change to the
// original's bytes.
TEST(PutProfileString, FailedWriteLeavesTheOldFileWhole) {
  zutest::ScratchDir dir;
  std::string before = "[s]\na=1\n";
  std::string path = writeOld(dir, before);
  int status = zutest::inChild([&] {
    zutest::ErrorListScope errors;
    ZuIniFileCache cache;
    CHILD_CHECK(cache.bosZuIniOpen(path.c_str(), 0) == 0);
    // Files may not grow past 20 bytes now: the new contents cannot be written.
    signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limits are both 20 bytes. The 8-byte original fits under them, but the new
    // contents with the long value do not. With SIGXFSZ ignored the oversized write fails with an
    // error instead of killing the child.
    struct rlimit limit = {20, 20};
    CHILD_CHECK(setrlimit(RLIMIT_FSIZE, &limit) == 0);
    CHILD_CHECK(cache.bosPutProfileString("s", "b", "a value too long for the limit") == 0);
    CHILD_CHECK(errors.lastNumber() == 30041);
    CHILD_CHECK(lookup(cache, "s", "a") == "1");
    return 0;
  });
  EXPECT_EQ(0, status);
  EXPECT_EQ(before, zutest::readFile(path));
  std::vector<std::string> names = directoryNames(dir.path());
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{".r.ini.zulock", "r.ini"}), names);
}

// A rewrite within the second of the load that leaves the size as it was
// would be invisible to other readers' time-and-size check. Retried when a
// second boundary falls in between, which also shows the other outcome.
struct SameSecondCase {
  // adjusted is the expected file after the rewrite when it falls in the load's second.
  std::string before;
  const char* section;
  const char* entry;
  const char* value;
  std::string adjusted;
};

// Case one writes an equal value, so the file keeps its 8 bytes. A "\n" is added to make it 9.
// Case two turns a=1 into a=2, again the same size, and the file's final blank line is dropped
// instead. Case three deletes a missing entry.
TEST(PutProfileString, SameSecondSameSizeChangesTheSizeByOne) {
  const SameSecondCase cases[] = {
      // An equal value: a line end is added.
      {"[s]\na=1\n", "s", "a", "1", "[s]\na=1\n\n"},
      // A file ending in a blank line loses it instead.
      {"[s]\na=1\n\n[t]\nx=1\n\n", "s", "a", "2", "[s]\na=2\n\n[t]\nx=1\n"},
      // Deleting a missing entry.
      {"[s]\na=1\n", "s", "zz", nullptr, "[s]\na=1\n\n"},
  };
  for (const SameSecondCase& c : cases) {
    bool sawSameSecond = false;
    // Up to five attempts. Each stamps the new file with the current second before loading it.
    for (int attempt = 0; attempt < 5 && !sawSameSecond; ++attempt) {
      zutest::ScratchDir dir;
      time_t now = time(nullptr);
      std::string path = dir.write("r.ini", c.before);
      setTime(path, now);
      ZuIniFileCache cache;
      ASSERT_EQ(0, cache.bosZuIniOpen(path.c_str(), 0));
      ASSERT_EQ(1, cache.bosPutProfileString(c.section, c.entry, c.value));
      struct stat after;
      ASSERT_EQ(0, stat(path.c_str(), &after));
      // The rewrite landed in a later second, so no adjustment is expected. sawSameSecond stays
      // false and the loop tries again.
      if (after.st_mtime != now) continue;
      sawSameSecond = true;
      EXPECT_EQ(c.adjusted, zutest::readFile(path));
    }
    // Fails only when all five attempts crossed a second boundary.
    EXPECT_TRUE(sawSameSecond);
  }
}

// reader loads the file before the writer changes it. Its lookups must pick up each new version
// from the file's stamp. "2" to "3" keeps the size, so seeing "3" may rest on the one-byte
// adjustment.
TEST(PutProfileString, OtherCachesSeeTheChange) {
  zutest::ScratchDir dir;
  std::string path = writeOld(dir, "[s]\na=1\n");
  ZuIniFileCache writer;
  ZuIniFileCache reader;
  ASSERT_EQ(0, writer.bosZuIniOpen(path.c_str(), 0));
  ASSERT_EQ(0, reader.bosZuIniOpen(path.c_str(), 0));
  EXPECT_EQ("1", lookup(reader, "s", "a"));
  ASSERT_EQ(1, writer.bosPutProfileString("s", "a", "2"));
  EXPECT_EQ("2", lookup(reader, "s", "a"));
  ASSERT_EQ(1, writer.bosPutProfileString("s", "a", "3"));  // same size, maybe same second
  EXPECT_EQ("3", lookup(reader, "s", "a"));
}

}  // namespace

namespace {

// Lookups on other threads wait for a rewrite and never see a half-made
// file: every answer is one of the values written.
TEST(PutProfileString, LookupsDuringRewritesSeeWholeValues) {
  // Two reader threads look up both sections without pause while this thread makes 40 rewrites
  // through the same cache. bad counts every answer that is not some "value..." or not "1" for
  // t/x.
  zutest::ScratchDir dir;
  std::string path = writeOld(dir, "[s]\nk=value0\n[t]\nx=1\n");
  ZuIniFileCache cache;
  ASSERT_EQ(0, cache.bosZuIniOpen(path.c_str(), 0));
  std::atomic<bool> done{false};
  std::atomic<int> bad{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 2; ++r) {
    readers.emplace_back([&] {
      while (!done.load()) {
        std::string value = lookup(cache, "s", "k");
        std::string other = lookup(cache, "t", "x");
        // rfind with position 0 only tests whether value begins with "value".
        if (value.rfind("value", 0) != 0 || other != "1") ++bad;
      }
    });
  }
  // Each put must succeed while the readers run. The values run from "value1" to "value40", so the
  // last one must be what stays.
  for (int i = 1; i <= 40; ++i) {
    std::string value = "value" + std::to_string(i);
    EXPECT_EQ(1, cache.bosPutProfileString("s", "k", value.c_str()));
  }
  // Stops the readers only after the last rewrite has returned. The join below then makes every
  // count of bad visible before it is checked.
  done = true;
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(0, bad.load());
  EXPECT_EQ("value40", lookup(cache, "s", "k"));
}

}  // namespace
