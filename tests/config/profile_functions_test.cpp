// The profile functions over the task's caches: by file name, through a
// cache pointer, in UTF-16, and the Windows-named ones with a private cache.
#include "zu/config/profile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "zu/bos/bos.h"
#include "zu/core/error.h"
#include "config/ini_cache_peer.h"
#include "support/test_support.h"

namespace {

// Each byte becomes one UTF-16 unit, which gives the right text only for ASCII input.
std::u16string wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// A file whose time lies far back, so no rewrite falls into its second (a
// rewrite that keeps time and size would otherwise gain a line end).
std::string writeOld(const zutest::ScratchDir& dir, const std::string& name,
                     const std::string& contents) {
  std::string path = dir.write(name, contents);
  // Both the access and the modification time are set to the same second.
  struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  utimensat(AT_FDCWD, path.c_str(), old, 0);
  return path;
}

// "<default>" lets a caller tell a missing key apart from an empty value.
std::string privateValue(const std::string& file, const char* section, const char* key) {
  char out[256];
  zuGetPrivateProfileString(section, key, "<default>", out, sizeof out, file.c_str());
  return out;
}

// This runs in a child, so setenv and the task's cache list stay out of the parent. The parent
// then reads the file to see that the write reached the disk.
TEST(ProfileFunctions, SharedCachesByShortNames) {
  zutest::ScratchDir dir;
  std::string odbcIni = writeOld(dir, "odbc.ini", "[dsn]\nDriver=/lib/d.so\nPort=5432\n");
  int status = zutest::inChild([&] {
    setenv("ODBCINI", odbcIni.c_str(), 1);
    CHILD_CHECK(zuGetProfileInt("dsn", "Port", 7, ".odbc.ini") == 5432);
    CHILD_CHECK(zuGetProfileInt("dsn", "Missing", 7, ".odbc.ini") == 7);
    CHILD_CHECK(zuWriteProfileString("dsn", "Port", "6000", ".odbc.ini") == 1);
    CHILD_CHECK(zuGetProfileInt("dsn", "Port", 7, ".odbc.ini") == 6000);
    char names[64];
    // The list holds key names, each followed by a null, plus one more null. "Driver\0" (7) +
    // "Port\0" (5) + the final null gives 13.
    uint32_t length = zuGetPrivateProfileSection("dsn", names, sizeof names, ".odbc.ini");
    CHILD_CHECK(std::string(names, length) == std::string("Driver\0Port\0", 13));
    // The functions that keep their use leave the cache in the list.
    ZuIniFileCacheList* list = ZuIniFileCacheList::forTask();
    // One shared cache for ".odbc.ini" is left after all the calls above.
    CHILD_CHECK(list != nullptr && ZuCachePeer::count(*list) == 1);
    return 0;
  });
  EXPECT_EQ(0, status);
  EXPECT_EQ("[dsn]\nDriver=/lib/d.so\nPort=6000\n", zutest::readFile(odbcIni));
}

TEST(ProfileFunctions, PrivateFilesAreCreatedOnWriteAndReleased) {
  zutest::ScratchDir dir;
  std::string file = dir.file("new.ini");
  int status = zutest::inChild([&] {
    // Reading a file that does not exist yet returns the default.
    CHILD_CHECK(zuGetPrivateProfileInt("s", "n", 3, file.c_str()) == 3);
    CHILD_CHECK(zuWritePrivateProfileString("s", "n", "12", file.c_str()) == 1);
    CHILD_CHECK(zuGetPrivateProfileInt("s", "n", 3, file.c_str()) == 12);
    CHILD_CHECK(zuWritePrivateProfileString("s", "n", nullptr, file.c_str()) == 1);
    CHILD_CHECK(privateValue(file, "s", "n") == "<default>");
    // Every private use was released: the list holds no cache.
    ZuIniFileCacheList* list = ZuIniFileCacheList::forTask();
    CHILD_CHECK(list != nullptr && ZuCachePeer::count(*list) == 0);
    return 0;
  });
  EXPECT_EQ(0, status);
  // Deleting the only entry leaves the empty section header in the file.
  EXPECT_EQ("[s]\n", zutest::readFile(file));
}

// zuPrivateProfileInit and zuProfileInit return the same pointer, so the cache carries two uses.
// That is why zuPrivateProfileTerm is called twice below.
TEST(ProfileFunctions, CachePointerForms) {
  zutest::ScratchDir dir;
  std::string file = dir.write("c.ini", "[s]\nKey=Value\nn=41\n");
  ZuIniFileCache* cache = zuPrivateProfileInit(file.c_str());
  ASSERT_NE(nullptr, cache);
  EXPECT_EQ(cache, zuProfileInit(file.c_str()));  // the same shared cache, one more use
  char out[32];
  EXPECT_EQ(5u, zuGetPrivateProfileString("s", "key", "d", out, sizeof out, cache, 1));
  EXPECT_STREQ("Value", out);
  // With flag 0, "key" does not find "Key". The default "d" is returned with length 1.
  EXPECT_EQ(1u, zuGetPrivateProfileString("s", "key", "d", out, sizeof out, cache, 0));
  EXPECT_STREQ("d", out);  // exact comparison with flag 0
  EXPECT_EQ(41u, zuGetPrivateProfileInt("s", "n", 0, cache));
  EXPECT_EQ(1, zuWritePrivateProfileString("s", "n", "42", cache));
  EXPECT_EQ(42u, zuGetPrivateProfileInt("s", "n", 0, cache));

  char16_t units[32];
  // The UTF-16 form finds "Key" from "KEY" even with 0 as its last argument.
  EXPECT_EQ(5, zuGetPrivateProfileStringW(u"s", u"KEY", u"d", units, 32, cache, 0));
  EXPECT_EQ(std::u16string(u"Value"), units);
  EXPECT_EQ(1, zuWritePrivateProfileStringW(u"s", u"w", u"caf\u00e9", cache));
  // "café" reads back as 4 units, so é stays one unit.
  EXPECT_EQ(4, zuGetPrivateProfileStringW(u"s", u"w", u"", units, 32, cache, 1));
  EXPECT_EQ(std::u16string(u"caf\u00e9"), units);
  EXPECT_EQ(42u, zuGetPrivateProfileIntW(u"s", u"n", 0, cache));
  zuPrivateProfileTerm(cache);
  zuPrivateProfileTerm(cache);

  // Without a cache: defaults.
  EXPECT_EQ(1u, zuGetPrivateProfileString("s", "key", "d", out, sizeof out,
                                          static_cast<ZuIniFileCache*>(nullptr), 1));
  // With a null cache, the read functions return their defaults and the writer returns 0.
  EXPECT_EQ(9u, zuGetPrivateProfileInt("s", "n", 9, static_cast<ZuIniFileCache*>(nullptr)));
  EXPECT_EQ(0, zuWritePrivateProfileString("s", "n", "1", static_cast<ZuIniFileCache*>(nullptr)));
}

TEST(ProfileFunctionsW, ByFileName) {
  zutest::ScratchDir dir;
  std::string file = dir.file("w.ini");
  std::u16string name = wide(file);
  EXPECT_EQ(1, zuWritePrivateProfileStringW(u"S\u00e9ction", u"k\u00e9y", u"v\u00e0lue", name.c_str()));
  // é and à are each stored as one byte in the file.
  EXPECT_EQ("[S\xe9" "ction]\nk\xe9y=v\xe0lue\n", zutest::readFile(file));  // ISO-8859-1
  char16_t out[32];
  // Only the ASCII letters differ in case from the stored names here, and the lookup still finds
  // the value.
  EXPECT_EQ(5, zuGetPrivateProfileStringW(u"s\u00e9ction", u"K\u00e9Y", u"d", out, 32, name.c_str()));
  EXPECT_EQ(std::u16string(u"v\u00e0lue"), out);
  EXPECT_EQ(1, zuWritePrivateProfileStringW(u"n", u"i", u"17", name.c_str()));
  EXPECT_EQ(17u, zuGetPrivateProfileIntW(u"n", u"i", 3, name.c_str()));
  EXPECT_EQ(3u, zuGetPrivateProfileIntW(u"n", u"missing", 3, name.c_str()));

  // A value too long for the 1,024-byte area is refused, never cut.
  std::u16string longValue(1500, u'x');
  // The writer returns 0, and the later read still gives the default 3, so no part of the value
  // was stored.
  EXPECT_EQ(0, zuWritePrivateProfileStringW(u"n", u"long", longValue.c_str(), name.c_str()));
  EXPECT_EQ(3u, zuGetPrivateProfileIntW(u"n", u"long", 3, name.c_str()));
}

TEST(ProfileFunctionsW, MissingFileGivesDefaultAndClearsOnlyItsOwnError) {
  zutest::ScratchDir dir;
  std::u16string missing = wide(dir.file("missing.ini"));
  // The scope gives the test its own error list, so counts start from zero.
  zutest::ErrorListScope errors;
  char16_t out[8];
  EXPECT_EQ(4, zuGetPrivateProfileStringW(u"s", u"k", u"dflt", out, 8, missing.c_str()));
  EXPECT_EQ(std::u16string(u"dflt"), out);
  EXPECT_EQ(0, errors.list().getErrorCount());
  // An error the caller had stays.
  addError(1509) << "earlier";
  // A size of 4 gives 3 units, "lon", plus the terminator. The error count staying at 1 shows the
  // call removed only the error it added.
  EXPECT_EQ(3, zuGetPrivateProfileStringW(u"s", u"k", u"long default", out, 4, missing.c_str()));
  EXPECT_EQ(std::u16string(u"lon"), out);  // at most size - 1 units
  EXPECT_EQ(1, errors.list().getErrorCount());
  // A size of 0 returns 0.
  EXPECT_EQ(0, zuGetPrivateProfileStringW(u"s", u"k", u"d", out, 0, missing.c_str()));
}

TEST(WindowsNamed, PrivateCacheOfOneCall) {
  zutest::ScratchDir dir;
  std::string file = writeOld(dir, "win.ini", "[s]\nk=value\nn=12\n");
  char out[16];
  // "K" finds "k" here.
  EXPECT_EQ(5u, GetPrivateProfileString("s", "K", "d", out, sizeof out, file.c_str()));
  EXPECT_STREQ("value", out);
  EXPECT_EQ(12u, GetPrivateProfileInt("s", "n", 5, file.c_str()));
  EXPECT_NE(0, WritePrivateProfileString("s", "k", "other", file.c_str()));
  // The rewritten entry moves to the section's end, after n=12.
  EXPECT_EQ("[s]\nn=12\nk=other\n", zutest::readFile(file));
  // Nothing of these calls stays in the task's list.
  ZuIniFileCacheList* list = ZuIniFileCacheList::forTask();
  // The loop also accepts a list that does not exist.
  for (uint32_t i = 0; list != nullptr && i < ZuCachePeer::count(*list); ++i) {
    auto* cache = ZuCachePeer::at(*list, i);
    EXPECT_STRNE(file.c_str(), ZuCachePeer::path(*cache));
  }
}

TEST(WindowsNamed, UnloadableFileGivesDefaultsAndFailure) {
  zutest::ScratchDir dir;
  std::string missing = dir.file("missing.ini");
  char out[16] = "untouched";
  EXPECT_EQ(7u, GetPrivateProfileString("s", "k", "default", out, sizeof out, missing.c_str()));
  EXPECT_STREQ("default", out);
  EXPECT_EQ(3u, GetPrivateProfileString("s", "k", "default", out, 4, missing.c_str()));
  EXPECT_STREQ("def", out);
  // The negative default comes back as its unsigned bit pattern.
  EXPECT_EQ(static_cast<uint32_t>(-4), GetPrivateProfileInt("s", "n", -4, missing.c_str()));
  // A directory cannot be loaded, so nothing can be written.
  EXPECT_EQ(0, WritePrivateProfileString("s", "k", "v", dir.path().c_str()));
  // A missing file is created by the writer.
  EXPECT_NE(0, WritePrivateProfileString("s", "k", "v", missing.c_str()));
  EXPECT_EQ("[s]\nk=v\n", zutest::readFile(missing));
}

TEST(ModuleNames, FileNameAndNameWithSuffix) {
  char16_t out[16];
  // The ".so" suffix is added: 5 + 3 = 8 units.
  EXPECT_EQ(8, zuGetModFileNameW("libzu", 16, out));
  EXPECT_EQ(std::u16string(u"libzu.so"), std::u16string(out));
  // A size of 5 leaves room for 4 units and the terminator.
  EXPECT_EQ(4, zuGetModFileNameW("libzu", 5, out));  // cut by the conversion
  EXPECT_EQ(std::u16string(u"libz"), out);

  // zuGetModName takes the buffer before the size, in the opposite order to zuGetModFileNameW.
  EXPECT_EQ(8, zuGetModName("libzu", out, 16));
  EXPECT_EQ(std::u16string(u"libzu.so"), out);
  // It still returns 8, but the output holds only "libzu": the suffix is left off whole rather
  // than cut.
  EXPECT_EQ(8, zuGetModName("libzu", out, 8));  // needs 8 units and the terminator
  EXPECT_EQ(std::u16string(u"libzu"), out);
}

}  // namespace
