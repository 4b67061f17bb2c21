/*
 * Tests ZuIni's profile access against a scratch file. Before open, each getter writes its
 * default, writers and deleters return 0, and each of the seven calls adds error 2717 to the error
 * list. After open, keys match without regard to case, writes and deletes change what later reads
 * see, and a size past 16 bits is held at 65535. A child process checks that the per-task file
 * cache gains one entry per open ZuIni, so reopening drops the first file.
 */
#include "zu/config/zu_ini.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/ini_cache_peer.h"
#include "support/test_support.h"

namespace {

TEST(ZuIni, BeforeOpenDefaultsAndError2717EachCall) {
  zutest::ErrorListScope errors;
  ZuIni ini;
  char out[8] = "xxxxxxx";
  EXPECT_EQ(0u, ini.getEntry("s", "k", out, sizeof out, "dflt", 1));
  EXPECT_STREQ("dflt", out);
  // The default is copied even though the result is 0; a size of 3 holds two characters and the
  // terminator.
  EXPECT_EQ(0u, ini.getEntryWithLen("s", "k", out, 3, "dflt"));
  EXPECT_STREQ("df", out);  // bounded by the size
  int16_t number = 0;
  EXPECT_EQ(0, ini.getEntry("s", "n", &number, int16_t{-3}));
  EXPECT_EQ(-3, number);
  EXPECT_EQ(0u, ini.getSectionWithValues("s", out, sizeof out, "none"));
  EXPECT_STREQ("none", out);
  EXPECT_EQ(0, ini.writeEntry("s", "k", "v"));
  EXPECT_EQ(0, ini.deleteEntry("s", "k"));
  EXPECT_EQ(1, ini.validState());
  EXPECT_EQ(7, errors.list().getErrorCount());
  EXPECT_EQ(2717, errors.lastNumber());
}

TEST(ZuIni, ReadsAndWritesItsProfile) {
  zutest::ScratchDir dir;
  std::string file = dir.write("z.ini", "[s]\nName=zu\nn=-2\nm=300\n");
  zutest::ErrorListScope errors;
  ZuIni ini;
  ASSERT_EQ(0, ini.open(file.c_str()));
  EXPECT_EQ(0, ini.validState());
  char out[16];
  // "NAME" finds the file's "Name"; the result is the length of the value copied, here 2.
  EXPECT_EQ(2u, ini.getEntry("s", "NAME", out, sizeof out, "d", 1));
  EXPECT_STREQ("zu", out);
  EXPECT_EQ(1u, ini.getEntry("s", "NAME", out, sizeof out, "d", 0));
  EXPECT_STREQ("d", out);
  EXPECT_EQ(2u, ini.getEntryWithLen("s", "name", out, sizeof out, "d"));
  int16_t number = 0;
  ini.getEntry("s", "m", &number, int16_t{5});
  EXPECT_EQ(300, number);
  ini.getEntry("s", "n", &number, int16_t{5});
  EXPECT_EQ(5, number);  // a sign is no digit: the default
  // After open, writeEntry and deleteEntry return 1 where before open they returned 0.
  EXPECT_EQ(1, ini.writeEntry("s", "w", "new"));
  EXPECT_EQ(3u, ini.getEntryWithLen("s", "w", out, sizeof out, ""));
  EXPECT_EQ(1, ini.deleteEntry("s", "w"));
  // The deleted key now falls back to the default "-", length 1.
  EXPECT_EQ(1u, ini.getEntryWithLen("s", "w", out, sizeof out, "-"));
  // Key names come back in file order, each followed by a NUL, with one more NUL at the end: 5 + 2
  // + 2 + 1 gives the 10 counted.
  uint32_t length = ini.getSectionWithValues("s", out, sizeof out, "");
  EXPECT_EQ(std::string("Name\0n\0m\0", 10), std::string(out, length));
  EXPECT_EQ(0, errors.list().getErrorCount());

  EXPECT_EQ(0, ini.close());
  EXPECT_EQ(1, ini.validState());
  // A path under a directory that does not exist makes open return 1.
  EXPECT_EQ(1, ini.open(dir.file("no/such/dir.ini").c_str()));
}

TEST(ZuIni, SizesAboveSixteenBitsAreHeldNotWrapped) {
  zutest::ScratchDir dir;
  std::string value(70000, 'v');
  std::string file = dir.write("big.ini", "[s]\nk=" + value + "\n");
  ZuIni ini;
  ASSERT_EQ(0, ini.open(file.c_str()));
  std::string out(70001, '\0');
  // 70,000 masked to 16 bits would be 4,464.
  EXPECT_EQ(65535u, ini.getEntry("s", "k", out.data(), 70000, "", 1));
  // The copy stops at 65534 characters plus its terminator, one short of the value returned.
  EXPECT_EQ(65534u, std::strlen(out.c_str()));
}

TEST(ZuIni, ReopenReleasesTheFirstFile) {
  zutest::ScratchDir dir;
  std::string first = dir.write("a.ini", "[s]\nk=a\n");
  std::string second = dir.write("b.ini", "[s]\nk=b\n");
  // The cache count is read per task, so the check runs in a child whose count no other test
  // touches; a nonzero status reports a failed check.
  int status = zutest::inChild([&] {
    ZuIniFileCacheList* list = ZuIniFileCacheList::forTask();
    CHILD_CHECK(list != nullptr);
    uint32_t before = ZuCachePeer::count(*list);
    ZuIni ini;
    CHILD_CHECK(ini.open(first.c_str()) == 0);
    CHILD_CHECK(ini.open(second.c_str()) == 0);
    char out[8];
    ini.getEntry("s", "k", out, sizeof out, "", 1);
    CHILD_CHECK_STR("b", out);
    // Two opens add only one entry, so the second open let go of the first file, and close then
    // removes the remaining one.
    CHILD_CHECK(ZuCachePeer::count(*list) == before + 1);
    ini.close();
    CHILD_CHECK(ZuCachePeer::count(*list) == before);
    return 0;
  });
  EXPECT_EQ(0, status);
}

}  // namespace
