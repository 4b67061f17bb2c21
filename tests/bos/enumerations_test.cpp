/*
 * Tests the cursor-driven listings bosFindFiles, bosGetDirectoryNames and bosGetFileSystems. Each
 * is called over and over with the same cursor and name buffer. A call that fills the buffer with
 * the next name leaves the cursor non-null, and a null cursor after a call ends the listing.
 * listAll drives that protocol and collects the names. The FindFiles fixture builds a scratch
 * directory with plain, dot, spaced and nested entries to match patterns against.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "zu/bos/bos.h"
#include "bos/bos_test_helpers.h"
#include "support/test_support.h"

namespace {

// Runs a listing to its end; *result receives the first non-zero status.
template <typename Next>
std::vector<std::string> listAll(Next next, const std::string& first, int* result) {
  std::vector<std::string> names;
  void* cursor = nullptr;
  char name[1024] = {};
  // The seed, a pattern or an empty string, goes into the buffer; at most 1023 bytes are copied,
  // so the zero-initialised array supplies the terminator.
  first.copy(name, sizeof name - 1);
  *result = 0;
  // Bounds the loop at 10000 calls, so a listing whose cursor never returns to null cannot hang
  // the test.
  for (int guard = 0; guard < 10000; ++guard) {
    int status = next(&cursor, name);
    if (status != 0) {
      *result = status;
      break;
    }
    // A null cursor after a successful call is the end marker, and the buffer then holds no new
    // name, so nothing is collected.
    if (cursor == nullptr) break;
    names.push_back(name);
  }
  // If the loop left through a non-zero status or the guard limit with the cursor still set, this
  // check fails.
  EXPECT_EQ(nullptr, cursor);
  return names;
}

std::vector<std::string> findFiles(const std::string& pattern, int* result = nullptr) {
  int ignored = 0;
  // Callers that ignore the status pass nothing, and the status then lands in a local.
  return listAll(bosFindFiles, pattern, result != nullptr ? result : &ignored);
}

class FindFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"b.ini", "a.ini", "c.txt", "ab.ini", ".hidden.ini", "x y.ini"}) {
      dir_.write(name, "x");
    }
    // The subdirectory holds one visible entry and one dot entry, for the cases where a matched
    // directory is listed.
    ASSERT_EQ(0, mkdir(dir_.file("sub").c_str(), 0755));
    dir_.write("sub/inner", "x");
    dir_.write("sub/.dot", "x");
  }
  zutest::ScratchDir dir_;
};

TEST_F(FindFiles, ShellPatternsOneNamePerCallSorted) {
  using Names = std::vector<std::string>;
  struct Case {
    std::string pattern;
    Names names;
  } cases[] = {
      {"?.ini", {"a.ini", "b.ini"}},
      {"*.ini", {"a.ini", "ab.ini", "b.ini", "x y.ini"}},  // "*" skips dot files
      {"[ab]*.ini", {"a.ini", "ab.ini", "b.ini"}},
      {"[!ab]*", {"c.txt", "inner", "x y.ini"}},  // a matched directory lists its entries
      {"c.txt", {"c.txt"}},                       // no wildcard: the one path
      {"sub", {"inner"}},
      {"missing*", {}},
      {"missing.txt", {}},
  };
  for (const Case& c : cases) {
    int result = -1;
    // Results arrive sorted, so the whole vector is compared; the pattern is streamed so a failing
    // case can be identified.
    EXPECT_EQ(c.names, findFiles(dir_.file(c.pattern), &result)) << c.pattern;
    EXPECT_EQ(0, result) << c.pattern;
  }
}

TEST_F(FindFiles, PatternIsNeverRunByAShell) {
  std::string marker = dir_.file("ran");
  for (std::string pattern : {"$(touch " + marker + ")", "`touch " + marker + "`",
                              "*; touch " + marker, "*.ini && touch " + marker}) {
    // Each pattern carries shell syntax that would create the marker file, so the marker existing
    // afterwards means the pattern reached a shell.
    findFiles(dir_.file(pattern));
    EXPECT_FALSE(bosexist(marker.c_str())) << pattern;
  }
}

TEST_F(FindFiles, NothingMatchedEndsAtTheFirstCallLeavingTheName) {
  void* cursor = nullptr;
  char name[1024];
  std::string pattern = dir_.file("none*");
  pattern.copy(name, sizeof name - 1);
  // Terminated by hand because this buffer is not zero-initialised.
  name[pattern.size()] = 0;
  EXPECT_EQ(0, bosFindFiles(&cursor, name));
  EXPECT_EQ(nullptr, cursor);
  // With nothing matched, the buffer still holds the pattern it was given.
  EXPECT_EQ(pattern, name);
}

TEST_F(FindFiles, TracesSearchAndResults) {
  std::string pattern = dir_.file("c.*");
  std::string printed = zutest::captureStdout([&] {
    // The flag is set inside the capture, so only this search is recorded: one line for the search
    // and one for each name returned.
    BOS_RUNTIME_DEBUG.flags = ZU_DEBUG_FIND_FILES;
    findFiles(pattern);
    return 0;
  });
  EXPECT_EQ("bosFindFiles: Search for " + pattern + "\nbosFindFiles: returns fileName=c.txt\n",
            printed);
}

TEST(GetDirectoryNames, VisibleSubdirectoriesOfTheWorkingDirectory) {
  zutest::ScratchDir dir;
  for (const char* sub : {"one", "two", ".hidden"}) mkdir(dir.file(sub).c_str(), 0755);
  dir.write("file", "x");
  // A symlink to a directory is listed as a directory name, while the regular file and .hidden are
  // left out.
  symlink(dir.file("one").c_str(), dir.file("link").c_str());
  int status = zutest::inChild([&] {
    CHILD_CHECK(chdir(dir.path().c_str()) == 0);
    int result = -1;
    std::vector<std::string> names = listAll(bosGetDirectoryNames, "", &result);
    // Sorted before comparing, so the check does not depend on the listing order.
    std::sort(names.begin(), names.end());
    CHILD_CHECK(result == 0);
    CHILD_CHECK(names == (std::vector<std::string>{"link", "one", "two"}));
    // Each call empties the name first; the end leaves it empty.
    void* cursor = nullptr;
    // Starts with leftover text to show that the calls overwrite it.
    char name[1024] = "stale";
    do {
      CHILD_CHECK(bosGetDirectoryNames(&cursor, name) == 0);
    } while (cursor != nullptr);
    CHILD_CHECK_STR("", name);
    return 0;
  });
  EXPECT_EQ(0, status);
}

TEST(GetFileSystems, ListsTheRootMount) {
  int result = -1;
  std::vector<std::string> mounts = listAll(bosGetFileSystems, "", &result);
  EXPECT_EQ(0, result);
  // Only the presence of / is checked, since other mounts differ from machine to machine.
  EXPECT_NE(mounts.end(), std::find(mounts.begin(), mounts.end(), "/"));
}

}  // namespace
