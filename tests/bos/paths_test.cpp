/*
 * Tests the path helpers. bosfpath makes a relative path absolute in place. boshpath builds a name
 * under HOME, then ZU, then the working directory. bospath joins a directory, a name and a default
 * extension, in narrow and UTF-16 forms. bosmpath shortens a path against the working directory,
 * bosParseName splits a path, and bosftest probes whether a directory can take a file. Tests that
 * call chdir or setenv run their body through zutest::inChild and expect a zero status from it.
 * Checks inside such a body use the CHILD_CHECK macros.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Lists a directory's names without "." and "..". A directory that cannot be opened gives an empty
// list.
std::vector<std::string> entries(const std::string& directory) {
  std::vector<std::string> names;
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) return names;
  while (dirent* entry = readdir(listing)) {
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
      names.push_back(entry->d_name);
    }
  }
  closedir(listing);
  return names;
}

TEST(Bosfpath, PrefixesTheWorkingDirectoryToRelativePaths) {
  zutest::ScratchDir dir;
  int status = zutest::inChild([&] {
    CHILD_CHECK(chdir(dir.path().c_str()) == 0);
    char cwd[1024];
    CHILD_CHECK(getcwd(cwd, sizeof cwd) != nullptr);
    char path[1024] = "sub/file";
    // "sub/file" is relative, so the working directory and a slash are put in front of it in the
    // same 1024-byte buffer.
    bosfpath(path);
    CHILD_CHECK_STR(std::string(cwd) + "/sub/file", path);
    char absolute[1024] = "/etc/x";
    bosfpath(absolute, 7);
    CHILD_CHECK_STR("/etc/x", absolute);
    // Too long to make absolute: left relative, which names the same file.
    std::vector<char> longPath(1024, 0);
    // 1020 bytes plus the working directory and a slash cannot fit the 1024-byte buffer, so the
    // path must come back unchanged.
    memset(longPath.data(), 'r', 1020);
    bosfpath(longPath.data());
    CHILD_CHECK(strlen(longPath.data()) == 1020 && longPath[0] == 'r');
    return 0;
  });
  EXPECT_EQ(0, status);
}

TEST(Boshpath, BaseFromHomeThenZuThenWorkingDirectory) {
  zutest::ScratchDir dir;
  struct Case {
    const char* label;
    const char* home;  // null: unset
    const char* zu;
    std::string expected;
  } cases[] = {
      {"HOME", "/h", "/z", "/h/name"},
      {"HOME ending in a slash", "/h/", nullptr, "/h/name"},
      {"ZU without HOME", nullptr, "/z", "/z/name"},
      {"empty HOME counts as unset", "", "/z", "/z/name"},
      {"working directory last", nullptr, nullptr, "{cwd}/name"},
  };
  for (const Case& c : cases) {
    int status = zutest::inChild([&] {
      // Cleared first so that values inherited from the parent's environment cannot decide the
      // base.
      clearConfigEnvironment();
      if (c.home != nullptr) setenv("HOME", c.home, 1);
      if (c.zu != nullptr) setenv("ZU", c.zu, 1);
      CHILD_CHECK(chdir(dir.path().c_str()) == 0);
      char cwd[1024];
      CHILD_CHECK(getcwd(cwd, sizeof cwd) != nullptr);
      std::string expected = c.expected;
      // The "{cwd}" placeholder is swapped for the child's real working directory, which is known
      // only after chdir.
      if (expected.compare(0, 5, "{cwd}") == 0) expected = cwd + expected.substr(5);
      char name[1024] = "name";
      boshpath(name);
      CHILD_CHECK_STR(expected, name);
      return 0;
    });
    EXPECT_EQ(0, status) << c.label;
  }
  int status = zutest::inChild([&] {
    // A 1021-byte HOME plus "/name" and its terminator exceeds the 1024-byte buffer. HOME is set
    // here, so it is the base chosen whatever ZU holds.
    setenv("HOME", ("/" + std::string(1020, 'h')).c_str(), 1);
    char name[1024] = "name";
    boshpath(name);
    CHILD_CHECK_STR("", name);  // refused rather than cut
    return 0;
  });
  EXPECT_EQ(0, status);
}

// The rows pin the rules. "name." takes the default extension, but "name.." and "name.c" keep what
// they have. Trailing blanks and tabs are trimmed before the dot is judged. A name holding a slash
// ignores the directory and is made absolute from the working directory. An absolute name ignores
// it too. A dot inside the directory does not count as an extension. An empty directory or
// extension counts as none.
TEST(Bospath, TableOfCases) {
  zutest::ScratchDir dir;
  struct Case {
    const char* directory;
    const char* name;
    const char* ext;
    const char* expected;  // {cwd} stands for the working directory
  } cases[] = {
      {nullptr, "name.", "txt", "{cwd}/name.txt"},
      {nullptr, "name..", "txt", "{cwd}/name.."},
      {nullptr, "name.c", "txt", "{cwd}/name.c"},
      {nullptr, "name \t ", nullptr, "{cwd}/name"},
      {nullptr, "name. ", "txt", "{cwd}/name.txt"},
      {"/d", "f", "txt", "/d/f.txt"},
      {"/d/", "f", nullptr, "/d/f"},
      {"/d", "f.c", "txt", "/d/f.c"},
      {"/d", "sub/f", "txt", "{cwd}/sub/f.txt"},
      {"/d", "/abs/f", "x", "/abs/f.x"},
      {"/d.dir", "f", "x", "/d.dir/f.x"},
      {"rel", "f", nullptr, "{cwd}/rel/f"},
      {"", "f", "x", "{cwd}/f.x"},
      {"/d", "f", "", "/d/f"},
  };
  int status = zutest::inChild([&] {
    CHILD_CHECK(chdir(dir.path().c_str()) == 0);
    char cwd[1024];
    CHILD_CHECK(getcwd(cwd, sizeof cwd) != nullptr);
    for (const Case& c : cases) {
      std::string expected = c.expected;
      if (expected.compare(0, 5, "{cwd}") == 0) expected = cwd + expected.substr(5);
      char result[1024];
      bospath(result, c.directory, c.name, c.ext);
      CHILD_CHECK_STR(expected, result);
    }
    return 0;
  });
  EXPECT_EQ(0, status);
}

TEST(Bospath, TooLongIsRefusedAndTraceLines) {
  zutest::ScratchDir dir;
  int status = zutest::inChild([&] {
    std::string longDirectory = "/" + std::string(1015, 'd');
    char result[1024];
    // Filling with 'Z' first shows that bospath writes an empty string rather than leaving the
    // buffer as it was.
    memset(result, 'Z', sizeof result);
    // 1016 bytes of directory plus "/file.ext" and the terminator exceed 1024, so the result is
    // emptied.
    bospath(result, longDirectory.c_str(), "file", "ext");
    CHILD_CHECK_STR("", result);

    // With ZU_DEBUG_PATH set, bospath prints two trace lines to stdout. The second comes after
    // bosfpath. A missing extension prints as "(null)".
    BOS_RUNTIME_DEBUG.flags = ZU_DEBUG_PATH;
    StdoutCapture capture(dir.file("trace.out"));
    bospath(result, "/d", "f", nullptr);
    std::string printed = capture.finish();
    CHILD_CHECK_STR("BOSPATH: dir:/d name:f default_ext:(null)\nbospath: after bosfpath path:/d/f\n",
                    printed);
    return 0;
  });
  EXPECT_EQ(0, status);
}

TEST(Bospath, Utf16FormRoundTrips) {
  char16_t result[1024];
  // The UTF-16 form returns the result's length in code units: "/dé/f.txt" is 9, "/x/y" is 4, and
  // -1 when the name cannot fit.
  EXPECT_EQ(9, bospath(result, u"/d\u00E9", u"f.", u"txt"));
  EXPECT_EQ(std::u16string(u"/d\u00E9/f.txt"), std::u16string(result));
  // A trailing dot with no default extension is dropped.
  EXPECT_EQ(4, bospath(result, nullptr, u"/x/y.", nullptr));
  EXPECT_EQ(std::u16string(u"/x/y"), std::u16string(result));
  std::u16string tooLong(1100, u'n');
  EXPECT_EQ(-1, bospath(result, nullptr, tooLong.c_str(), nullptr));
}

TEST(Bosmpath, StripsThePartSharedWithTheWorkingDirectory) {
  zutest::ScratchDir dir;
  mkdir(dir.file("a").c_str(), 0755);
  mkdir(dir.file("a/b").c_str(), 0755);
  int status = zutest::inChild([&] {
    CHILD_CHECK(chdir(dir.file("a/b").c_str()) == 0);
    char cwd[1024];
    CHILD_CHECK(getcwd(cwd, sizeof cwd) != nullptr);
    // The working directory ends in "/a/b", four characters. Cutting them leaves the scratch
    // directory as getcwd reports it, so prefixes compare byte for byte.
    std::string base = std::string(cwd).substr(0, strlen(cwd) - 4);  // without "/a/b"
    struct Case {
      std::string path;
      std::string expected;
    } cases[] = {
        {std::string(cwd) + "/c/d", "c/d"},
        {std::string(cwd) + "/", ""},
        {base + "/a/x/y", "x/y"},
        {base + "/other", "other"},
        {"relative/path", "relative/path"},
    };
    // Each case strips the longest leading part shared with base/a/b. "base/a/x/y" loses "base/a/"
    // and "base/other" loses "base/". A relative path is left alone.
    for (const Case& c : cases) {
      char path[1024];
      snprintf(path, sizeof path, "%s", c.path.c_str());
      bosmpath(path);
      CHILD_CHECK_STR(c.expected, path);
    }
    return 0;
  });
  EXPECT_EQ(0, status);
}

// On success the path is cut in place to its directory part, trailing slash included. The
// extension starts at the first dot after the last slash and is cut to the three characters the
// 4-byte buffer holds. For example, "name.abcd.ef" gives "name" and "abc", and ".hidden" gives an
// empty name with "hid".
TEST(BosParseName, SplitsDirectoryNameAndExtension) {
  struct Case {
    const char* path;
    const char* directory;
    const char* name;
    const char* ext;
  } cases[] = {
      {"dir/name.abcd.ef", "dir/", "name", "abc"},
      {"/a/b.c", "/a/", "b", "c"},
      {"name", "", "name", ""},
      {"a/.hidden", "a/", "", "hid"},
      {"dir.x/file", "dir.x/", "file", ""},
      {"dir/", "dir/", "", ""},
      {"x.", "", "x", ""},
  };
  for (const Case& c : cases) {
    char path[1024];
    snprintf(path, sizeof path, "%s", c.path);
    char name[129];
    char ext[4];
    // Filling both buffers with 'Z' shows that each is terminated even when the field is empty.
    memset(name, 'Z', sizeof name);
    memset(ext, 'Z', sizeof ext);
    EXPECT_EQ(0, bosParseName(path, name, ext, 1)) << c.path;
    EXPECT_STREQ(c.directory, path) << c.path;
    EXPECT_STREQ(c.name, name) << c.path;
    EXPECT_STREQ(c.ext, ext) << c.path;
  }
}

TEST(BosParseName, LongNameIsCutAndReportedOnRequest) {
  std::string longName = "dir/" + std::string(200, 'n') + ".txt";
  char name[129];
  char ext[4];
  {
    zutest::ErrorListScope scope;
    char path[1024];
    snprintf(path, sizeof path, "%s", longName.c_str());
    // The 200-character name is cut to the 128 that the 129-byte buffer holds. A last argument of
    // 1 makes the cut return 1 and record error 1524.
    EXPECT_EQ(1, bosParseName(path, name, ext, 1));
    EXPECT_EQ(1524, scope.lastNumber());
    EXPECT_EQ(std::string(128, 'n'), name);
    EXPECT_STREQ("txt", ext);
    EXPECT_STREQ("dir/", path);
  }
  {
    zutest::ErrorListScope scope;
    char path[1024];
    snprintf(path, sizeof path, "%s", longName.c_str());
    // With 0 the name is still cut, but the call returns 0 and adds no error.
    EXPECT_EQ(0, bosParseName(path, name, ext, 0));
    EXPECT_EQ(0, scope.lastNumber());
    EXPECT_EQ(std::string(128, 'n'), name);
  }
  // 128 bytes is still whole.
  char path[1024];
  snprintf(path, sizeof path, "%s", std::string(128, 'm').c_str());
  EXPECT_EQ(0, bosParseName(path, name, ext, 1));
  EXPECT_EQ(std::string(128, 'm'), name);
}

TEST(BosParseName, Utf16Form) {
  char16_t path[1024] = u"d\u00E9/n\u00E4me.abcd.ef";
  char16_t name[129];
  char16_t ext[4];
  // Same split as the narrow form, with each non-ASCII character taking one code unit.
  EXPECT_EQ(0, bosParseName(path, name, ext, 1));
  EXPECT_EQ(std::u16string(u"d\u00E9/"), std::u16string(path));
  EXPECT_EQ(std::u16string(u"n\u00E4me"), std::u16string(name));
  EXPECT_EQ(std::u16string(u"abc"), std::u16string(ext));
}

// A directory that exists gives 1; a missing directory or an over-long path gives 0. A file
// already carrying the probe's name, with other contents, is the only entry afterwards and is
// unchanged. So the probes neither overwrote it nor left a file of their own.
TEST(Bosftest, ProbesTheDirectoryAndRemovesOnlyItsProbe) {
  zutest::ScratchDir dir;
  zutest::writeFile(dir.file("$$$zu$$$.$zu"), "someone else's");
  EXPECT_EQ(1, bosftest(dir.file("anything").c_str()));
  // A trailing slash names the directory itself.
  EXPECT_EQ(1, bosftest((dir.path() + "/").c_str()));
  std::vector<std::string> left = entries(dir.path());
  ASSERT_EQ(1u, left.size());
  EXPECT_EQ("$$$zu$$$.$zu", left[0]);
  EXPECT_EQ("someone else's", zutest::readFile(dir.file("$$$zu$$$.$zu")));

  EXPECT_EQ(0, bosftest(dir.file("missing/file").c_str()));
  EXPECT_EQ(0, bosftest(("/" + std::string(1100, 'p')).c_str()));

  int status = zutest::inChild([&] {
    // A bare name probes the working directory.
    CHILD_CHECK(chdir(dir.path().c_str()) == 0);
    // Still one entry afterwards: the probe of the working directory is removed too.
    CHILD_CHECK(bosftest("bare") == 1);
    CHILD_CHECK(entries(".").size() == 1);
    return 0;
  });
  EXPECT_EQ(0, status);
}

}  // namespace
