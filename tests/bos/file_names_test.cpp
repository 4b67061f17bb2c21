/*
 * Tests the name-level file operations, namely delete, rename and change directory, plus the
 * UTF-16 overloads of the attribute, existence and date-size queries, against a scratch directory.
 * Failures return 1 and are checked through TemplateErrors. Its template puts each string
 * parameter between brackets, so the test can see which names an error reported.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "zu/bos/bos.h"
#include "bos/bos_test_helpers.h"
#include "support/test_support.h"

namespace {

using bostest::TemplateErrors;

// Widens each byte to one UTF-16 unit, which matches a real conversion only for ASCII text.
std::u16string wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

TEST(BosFileDelete, RemovesOrIgnoresMissingNames) {
  zutest::ScratchDir dir;
  TemplateErrors errors(u"[%s1]");
  std::string file = dir.write("f", "x");
  EXPECT_EQ(0, bosFileDelete(file.c_str()));
  EXPECT_FALSE(bosexist(file.c_str()));
  EXPECT_EQ(0, bosFileDelete(file.c_str()));  // already gone: no error
  EXPECT_EQ(0, errors.count());

  std::string other = dir.write("g", "x");
  EXPECT_EQ(0, bosFileDelete(wide(other).c_str()));
  EXPECT_FALSE(bosexist(other.c_str()));

  // A directory is not removed by name deletion.
  std::string sub = dir.file("sub");
  ASSERT_EQ(0, mkdir(sub.c_str(), 0755));
  EXPECT_EQ(1, bosFileDelete(sub.c_str()));
  EXPECT_EQ(1502, errors.number());
  // The directory's path is the one string parameter of the error.
  EXPECT_EQ(wide("[" + sub + "]"), errors.text());
}

TEST(Bosrname, LinksThenRemovesTheOldName) {
  zutest::ScratchDir dir;
  TemplateErrors errors(u"[%s1][%s2]");
  std::string from = dir.write("from", "contents");
  std::string to = dir.file("to");
  // Success removes the old name, and the contents appear under the new one.
  EXPECT_EQ(0, bosrname(from.c_str(), to.c_str()));
  EXPECT_FALSE(bosexist(from.c_str()));
  EXPECT_EQ("contents", zutest::readFile(to));

  // An existing new name is never replaced.
  std::string again = dir.write("again", "other");
  // On failure both files keep their contents, as the next lines check.
  EXPECT_EQ(1, bosrname(again.c_str(), to.c_str()));
  EXPECT_EQ(30042, errors.number());
  EXPECT_EQ(wide("[" + again + "][" + to + "]"), errors.text());
  EXPECT_EQ("contents", zutest::readFile(to));
  EXPECT_EQ("other", zutest::readFile(again));

  EXPECT_EQ(0, bosrname(wide(again).c_str(), wide(dir.file("third")).c_str()));
  EXPECT_EQ("other", zutest::readFile(dir.file("third")));
}

TEST(Bosstcwd, ChangesDirectoryOrReports) {
  zutest::ScratchDir dir;
  int status = zutest::inChild([&] {
    TemplateErrors errors(u"[%s1]");
    // Runs in a child so the change of working directory does not reach other tests.
    CHILD_CHECK(bosstcwd(dir.path().c_str(), 0) == 0);
    char here[1024];
    bosgtcwd(here, 0);
    char resolved[4096];
    // The scratch path may pass through a symlink, so it is resolved before comparing it with what
    // bosgtcwd reports.
    CHILD_CHECK(realpath(dir.path().c_str(), resolved) != nullptr);
    CHILD_CHECK_STR(resolved, here);
    CHILD_CHECK(bosstcwd("/nonexistent/dir") == 1);
    CHILD_CHECK(errors.number() == 1504);
    CHILD_CHECK(errors.text() == u"[/nonexistent/dir]");
    CHILD_CHECK(bosstcwd(u"/") == 0);
    bosgtcwd(here, 0);
    CHILD_CHECK_STR("/", here);
    return 0;
  });
  EXPECT_EQ(0, status);
}

TEST(Utf16Forms, AttributesAndDates) {
  zutest::ScratchDir dir;
  std::string file = dir.write("f", "12345");
  // Attribute codes as checked here: 1 for this regular file, 2 for a directory, 8 for a missing
  // name, and 16 for the unconvertible name below.
  EXPECT_EQ(1, bosfattr(wide(file).c_str()));
  EXPECT_EQ(2, bosfattr(wide(dir.path()).c_str()));
  EXPECT_EQ(8, bosfattr(wide(dir.file("missing")).c_str()));
  EXPECT_EQ(1, bosexist(wide(file).c_str()));
  uint32_t time = 0;
  uint32_t size = 0;
  EXPECT_EQ(0, bosFileDateSize(wide(file).c_str(), &time, &size));
  EXPECT_EQ(5u, size);
  struct stat status;
  ASSERT_EQ(0, stat(file.c_str(), &status));
  // The reported time is the modification time cut to 32 bits.
  EXPECT_EQ(static_cast<uint32_t>(status.st_mtime), time);

  // A name too long to convert is no usable file (not "writable", 1).
  std::u16string longName(2000, u'a');
  EXPECT_EQ(16, bosfattr(longName.c_str()));
  EXPECT_EQ(0, bosexist(longName.c_str()));
  EXPECT_EQ(1, bosFileDateSize(longName.c_str(), &time, &size));
}

}  // namespace
