// The diagnostic lines of INI loading and lookups, and the masking of
// secrets in them. The switch word is read once at start-up, so each case
// sets it inside a child whose standard output goes to a file.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "bos/bos.h"
#include "config/ini_cache.h"
#include "support/test_support.h"

namespace {

std::string traceOf(uint32_t flags, const std::function<void()>& body) {
  int status = -1;
  std::string out = zutest::captureStdout(
      [&] {
        BOS_RUNTIME_DEBUG.flags = flags;
        body();
        return 0;
      },
      &status);
  EXPECT_EQ(status, 0);
  return out;
}

TEST(Trace, LoadAndValueLookupLines) {
  zutest::ScratchDir dir;
  std::string path = dir.write("t.ini", "[s]\nk=v\n");
  std::string out = traceOf(ZU_DEBUG_INI_LOAD | ZU_DEBUG_PROFILE_READ, [&] {
    ZuIniFileCache cache;
    cache.bosZuIniOpen(path.c_str(), 0);
    char buf[16];
    cache.bosGetProfileString("s", "k", "d", buf, sizeof buf, 1);
    cache.bosGetProfileString("x", "k", "", buf, sizeof buf, 1);
  });
  EXPECT_EQ(out, "ZuIniOpen: File:" + path + " \n" + "ZuIniOpen: File:" + path + " FileSize 8\n" +
                     "GetProfileString: File:" + path + " Section:[s] Entry:k\n" +
                     "GetProfileString: defaultStr:d\n"
                     "GetProfileString: Section [s] found.\n"
                     "GetProfileString: Entry k found.\n"
                     "GetProfileString: Value=v\n"
                     "GetProfileString: Return Len=1 returnBuf=v\n"
                     "GetProfileString: File:" +
                     path + " Section:[x] Entry:k\n" +
                     "GetProfileString: defaultStr:NULL\n"
                     "GetProfileString: Section [x] not found.\n"
                     "GetProfileString: Return Len=0 returnBuf=\n");
}

TEST(Trace, EntryListLines) {
  zutest::ScratchDir dir;
  std::string path = dir.write("t.ini", "[s]\na=1\nbc=2\n");
  std::string out = traceOf(ZU_DEBUG_PROFILE_READ | ZU_DEBUG_PROFILE_LIST, [&] {
    ZuIniFileCache cache;
    cache.bosZuIniOpen(path.c_str(), 0);
    char buf[32];
    cache.bosGetProfileString("s", nullptr, "d", buf, sizeof buf, 1);
  });
  EXPECT_EQ(out, "GetProfileString: File:" + path + " Section:[s] Entry:NULL\n" +
                     "GetProfileString: defaultStr:d\n"
                     "GetProfileString: Section [s] found.\n"
                     "GetProfileString: Fecthing all entries for [s]\n"
                     "GetProfileString: Multi-Entry Output Requested.\n"
                     "GetProfileString: Entry a Len=1\n"
                     "GetProfileString: Entry bc Len=2\n");
}

TEST(Trace, NothingPrintedWhenSwitchedOff) {
  zutest::ScratchDir dir;
  std::string path = dir.write("t.ini", "[s]\nk=v\n");
  std::string out = traceOf(0, [&] {
    ZuIniFileCache cache;
    cache.bosZuIniOpen(path.c_str(), 0);
    char buf[16];
    cache.bosGetProfileString("s", "k", "d", buf, sizeof buf, 1);
    cache.bosGetProfileString("s", nullptr, "d", buf, sizeof buf, 1);
  });
  EXPECT_EQ(out, "");
}

// Values and defaults of keys that name passwords never reach the trace.
TEST(Trace, SecretsAreMasked) {
  zutest::ScratchDir dir;
  std::string path =
      dir.write("t.ini", "[s]\nDbPwd=hunter2\nuser_password=opensesame\nuser=alice\n");
  struct Case {
    const char* key;
    const char* fallback;
    const char* secret;  // must not appear
    const char* masked;  // lines that must appear
  } cases[] = {
      {"DbPwd", "fallbackpw", "hunter2", "Value=****\n"},
      {"USER_PASSWORD", "notshown", "opensesame", "returnBuf=****\n"},
      {"pwd_missing", "s3cret", "s3cret", "defaultStr:****\n"},
      {"PassWord", "topsecret", "topsecret", "returnBuf=****\n"},
  };
  for (const Case& c : cases) {
    std::string out = traceOf(ZU_DEBUG_PROFILE_READ, [&] {
      ZuIniFileCache cache;
      cache.bosZuIniOpen(path.c_str(), 0);
      char buf[32];
      cache.bosGetProfileString("s", c.key, c.fallback, buf, sizeof buf, 1);
    });
    EXPECT_EQ(out.find(c.secret), std::string::npos) << c.key << "\n" << out;
    EXPECT_EQ(out.find(c.fallback), std::string::npos) << c.key << "\n" << out;
    EXPECT_NE(out.find(c.masked), std::string::npos) << c.key << "\n" << out;
  }
  std::string plain = traceOf(ZU_DEBUG_PROFILE_READ, [&] {
    ZuIniFileCache cache;
    cache.bosZuIniOpen(path.c_str(), 0);
    char buf[32];
    cache.bosGetProfileString("s", "user", "bob", buf, sizeof buf, 1);
  });
  EXPECT_NE(plain.find("Value=alice\n"), std::string::npos);
  EXPECT_NE(plain.find("returnBuf=alice\n"), std::string::npos);
  EXPECT_NE(plain.find("defaultStr:bob\n"), std::string::npos);
}

}  // namespace
