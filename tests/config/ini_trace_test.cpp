// The diagnostic lines of INI loading and lookups, and the masking of
// secrets in them. The switch word is read once at start-up, so each case
// sets it inside a child whose standard output goes to a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "zu/bos/bos.h"
#include "zu/config/ini_cache.h"
#include "support/test_support.h"

namespace {

// Runs the body inside zutest::captureStdout with the given switch word set just before it, and
// returns everything the body printed. The status starts at -1, so a run that never reports a
// status fails the check. The body's lambda returns 0, so any other status means the body did not
// finish normally.
std::string traceOf(uint32_t flags, const std::function<void()>& body) {
  int status = -1;
  std::string out = zutest::captureStdout(
      [&] {
        BOS_RUNTIME_DEBUG.flags = flags;
        body();
        return 0;
      },
      &status);
  // This check does not stop the test, so the caller still gets the output to compare and sees
  // both failures.
  EXPECT_EQ(status, 0);
  return out;
}

// The expected trace shows two ZuIniOpen lines. The first has only the path and a trailing blank.
// The second gives FileSize 8, the length of "[s]\nk=v\n": 4 + 4 bytes.
TEST(Trace, LoadAndValueLookupLines) {
  zutest::ScratchDir dir;
  std::string path = dir.write("t.ini", "[s]\nk=v\n");
  // A file loaded just after it changed is loaded again at the next lookup;
  // this trace shows one load.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  // ZU_DEBUG_INI_LOAD brings the ZuIniOpen lines and ZU_DEBUG_PROFILE_READ brings the
  // GetProfileString lines. The expected text holds exactly these two kinds and nothing else.
  std::string out = traceOf(ZU_DEBUG_INI_LOAD | ZU_DEBUG_PROFILE_READ, [&] {
    ZuIniFileCache cache;
    cache.bosZuIniOpen(path.c_str(), 0);
    char buf[16];
    cache.bosGetProfileString("s", "k", "d", buf, sizeof buf, 1);
    // An empty default is traced as "defaultStr:NULL". A missing section ends the trace at once
    // with Len=0 and an empty buffer, with no entry lines.
    cache.bosGetProfileString("x", "k", "", buf, sizeof buf, 1);
  });
  // Each found lookup traces, in order: the header with file, section and entry, then the default,
  // the section, the entry, the raw value, and the returned length and buffer.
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

// A null entry asks for every entry of the section. The per-entry "Len=" is the length of the key,
// not the value: "a" gives 1 and "bc" gives 2, though both values are one byte long. No Return
// line follows the list.
TEST(Trace, EntryListLines) {
  zutest::ScratchDir dir;
  std::string path = dir.write("t.ini", "[s]\na=1\nbc=2\n");
  // Without ZU_DEBUG_INI_LOAD the file is opened but no ZuIniOpen line appears.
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
  // With the word at 0, neither the single-value form nor the list form prints anything.
  std::string out = traceOf(0, [&] {
    ZuIniFileCache cache;
    cache.bosZuIniOpen(path.c_str(), 0);
    char buf[16];
    cache.bosGetProfileString("s", "k", "d", buf, sizeof buf, 1);
    cache.bosGetProfileString("s", nullptr, "d", buf, sizeof buf, 1);
  });
  // The comparison is exact, so a single stray line or blank fails the test.
  EXPECT_EQ(out, "");
}

// Values and defaults of keys that name passwords never reach the trace.
TEST(Trace, SecretsAreMasked) {
  zutest::ScratchDir dir;
  std::string path =
      dir.write("t.ini", "[s]\nDbPwd=hunter2\nuser_password=opensesame\nuser=alice\n");
  // secret is the stored value or default that must never be printed. masked is a fragment that
  // must show "****" in place of it.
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
  // The keys vary the pieces "pwd" and "password" in letter case and position. The key
  // "USER_PASSWORD" finds "user_password". The keys "pwd_missing" and "PassWord" match no entry,
  // so their defaults are returned and must be masked both as defaultStr and as returnBuf.
  for (const Case& c : cases) {
    std::string out = traceOf(ZU_DEBUG_PROFILE_READ, [&] {
      ZuIniFileCache cache;
      cache.bosZuIniOpen(path.c_str(), 0);
      char buf[32];
      cache.bosGetProfileString("s", c.key, c.fallback, buf, sizeof buf, 1);
    });
    EXPECT_EQ(out.find(c.secret), std::string::npos) << c.key << "\n" << out;
    // The fallback must be absent even in cases where the stored value was returned, because the
    // defaultStr line is traced before the lookup.
    EXPECT_EQ(out.find(c.fallback), std::string::npos) << c.key << "\n" << out;
    EXPECT_NE(out.find(c.masked), std::string::npos) << c.key << "\n" << out;
  }
  // This is a control run with a key that is not a secret. The value, the returned buffer and the
  // default all appear in clear, so masking everything would fail here.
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

namespace {

TEST(Trace, RewriteLines) {
  zutest::ScratchDir dir;
  std::string path = dir.write("t.ini", "[s]\na=1\n");
  // Far from now: no rewrite falls into the loaded file's second.
  struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  // With flags 0, utimensat sets both the access and the modification time, following links.
  ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), old, 0));
  std::string out = traceOf(ZU_DEBUG_PROFILE_LIST, [&] {
    ZuIniFileCache cache;
    cache.bosZuIniOpen(path.c_str(), 0);
    // Changing a=1 to 2 traces both "Updating" and "Entry missing adding it", and the entry is
    // re-added. The dumped cache "[s]\na=2\n" gives Len=8.
    cache.bosPutProfileString("s", "a", "2");
    // The new section follows a blank line: "[s]\na=2\n" (8) + "\n" (1) + "[n]\n" (4) + "b=3\n"
    // (4) = 17.
    cache.bosPutProfileString("n", "b", "3");
    // A null value deletes only the entry. The remainder is "[s]\n\n[n]\nb=3\n" = 4 + 1 + 4 + 4 =
    // 13.
    cache.bosPutProfileString("s", "a", nullptr);
    // A null key and value delete the whole section. The separating blank line stays, leaving
    // "[s]\n\n", Len=5.
    cache.bosPutProfileString("n", nullptr, nullptr);
  });
  const std::string file = "PutProfileString: File:" + path;
  // "|->" starts each added piece and each full dump, and each dump ends with one extra line end.
  EXPECT_EQ(out, file + " Section:[s] Entry:a\n" +
                     "PutProfileString: newStr:2\n"
                     "PutProfileString: Section [s] found.\n"
                     "PutProfileString: Updating Entry Value with: 2\n"
                     "PutProfileString: Entry missing adding it.\n|->a=2\n\n"
                     "PutProfileString: Updated FileCache: Len=8\n"
                     "PutProfileString: Updated FileCache:\n|->[s]\na=2\n\n" +
                     file + " Section:[n] Entry:b\n" +
                     "PutProfileString: newStr:3\n"
                     "PutProfileString: Section [n] not found.\n"
                     "PutProfileString: Section missing adding it.\n|->[n]\n"
                     "PutProfileString: Entry missing adding it.\n|->b=3\n\n"
                     "PutProfileString: Updated FileCache: Len=17\n"
                     "PutProfileString: Updated FileCache:\n|->[s]\na=2\n\n[n]\nb=3\n\n" +
                     file + " Section:[s] Entry:a\n" +
                     "PutProfileString: newStr:NULL\n"
                     "PutProfileString: Section [s] found.\n"
                     "PutProfileString: Deleting Entry: a\n"
                     "PutProfileString: Updated FileCache: Len=13\n"
                     "PutProfileString: Updated FileCache:\n|->[s]\n\n[n]\nb=3\n\n" +
                     file + " Section:[n] Entry:NULL\n" +
                     "PutProfileString: newStr:NULL\n"
                     "PutProfileString: Section [n] found.\n"
                     "PutProfileString: Deleting section [n]\n"
                     "PutProfileString: Updated FileCache: Len=5\n"
                     "PutProfileString: Updated FileCache:\n|->[s]\n\n\n");
}

// The cache dumps hold the whole file, so secrets already stored under other keys must be masked
// too, not only the value being written.
TEST(Trace, RewriteMasksSecretValuesEverywhere) {
  zutest::ScratchDir dir;
  std::string path = dir.write("t.ini", "[s]\nPWD=old-secret\nUser Password = other-secret\nuser=alice\n");
  std::string out = traceOf(ZU_DEBUG_PROFILE_LIST, [&] {
    ZuIniFileCache cache;
    cache.bosZuIniOpen(path.c_str(), 0);
    // The key "pwd" replaces the stored "PWD" entry, and the addition is traced under the caller's
    // spelling "pwd".
    cache.bosPutProfileString("s", "pwd", "new-secret");
    cache.bosPutProfileString("ODBC", "DbPassword", "third-secret");
  });
  for (const char* secret : {"old-secret", "other-secret", "new-secret", "third-secret"}) {
    EXPECT_EQ(out.find(secret), std::string::npos) << secret << "\n" << out;
  }
  // "User Password =****" shows that the text up to and including "=" is kept and everything after
  // it is replaced, including the blank. The line "user=alice" stays in clear.
  for (const char* masked :
       {"newStr:****\n", "Updating Entry Value with: ****\n", "|->pwd=****\n\n",
        "|->DbPassword=****\n\n", "User Password =****\n", "user=alice\n"}) {
    EXPECT_NE(out.find(masked), std::string::npos) << masked << "\n" << out;
  }
}

}  // namespace
