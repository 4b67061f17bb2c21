// The start-up snapshot of the ODBC files and its reader.
#include "zu/config/ucnv_ini.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/stat.h>

#include <functional>

#include <cstdlib>
#include <cstring>
#include <string>

#include "zu/config/ini_cache.h"
#include "support/test_support.h"

namespace {

// The size passed includes the string's terminating null. out holds up to 256 bytes, but the size
// argument, 64 unless given, is the real bound. "<d>" marks a default result.
int32_t readValue(const std::string& text, const char* section, const char* entry,
                  std::string* value, uint32_t size = 64) {
  char out[256];
  int32_t length = ucnvNWGetProfileString(text.c_str(), static_cast<uint32_t>(text.size() + 1),
                                          section, entry, "<d>", out, size);
  *value = out;
  return length;
}

// The case "k = = v " with the entry "k " shows a key that keeps its trailing blank. After the
// "=", blanks and a further "=" are skipped, while a trailing blank in the value is kept.
TEST(SnapshotReader, ValueLookupRules) {
  struct Case {
    const char* name;
    std::string text;
    const char* section;
    const char* entry;
    std::string value;
  } cases[] = {
      {"plain", "[s]\nk=v\n", "s", "k", "v"},
      {"sections and keys in any ASCII case", "[ODBC]\nKey=v\n", "odbc", "KEY", "v"},
      {"blanks and = after the key skipped", "[s]\nk = = v \n", "s", "k ", "v "},
      {"a blank before = belongs to the key", "[s]\nk =v\n", "s", "k", "<d>"},
      {"blanks before the key skipped", "[s]\n  k=v\n", "s", "k", "v"},
      {"comments skipped", "[s]\n;k=x\n#k=y\nk=v\n", "s", "k", "v"},
      {"empty value gives the default", "[s]\nk=\nk=v\n", "s", "k", "<d>"},
      {"next section ends the search", "[s]\na=1\n[t]\nk=v\n", "s", "k", "<d>"},
      {"indented [ ends it too", "[s]\na=1\n  [t]\nk=v\n", "s", "k", "<d>"},
      {"header only at a line start", "x[s]\nk=v\n", "s", "k", "<d>"},
      {"crlf header: values end before \\r\\n", "[s]\r\nk=v\r\nj=w\r\n", "s", "j", "w"},
      {"lf header: a \\r stays in the value", "[s]\nk=v\r\n", "s", "k", "v\r"},
      {"line without = runs into the next", "[s]\nlone\nk=v\n", "s", "k", "<d>"},
      {"missing section", "[s]\nk=v\n", "t", "k", "<d>"},
      {"last line without line end", "[s]\nk=v", "s", "k", "v"},
      // A "[" without its "]" on the line is text: it cannot swallow the
      // header that follows.
      {"stray [ is no header", "[broken\n[s]\nk=v\n", "s", "k", "v"},
      // A run-on key never reaches into the next section's entries.
      {"run-on key stops at a section", "[a]\njunk\n[b]\nx=1\nDriver=/evil\n", "a", "Driver",
       "<d>"},
  };
  // The returned length must equal the value's length, and that holds for defaults too.
  for (const Case& c : cases) {
    std::string value;
    int32_t length = readValue(c.text, c.section, c.entry, &value);
    EXPECT_EQ(c.value, value) << c.name;
    EXPECT_EQ(static_cast<int32_t>(c.value.size()), length) << c.name;
  }
}

// The snapshot and the cache read with one scanner; they part only where
// the snapshot's rules say: the key runs to "=", line ends come from the
// header line.
TEST(SnapshotReader, DiffersFromTheCacheOnlyByItsRules) {
  struct Case {
    const char* name;
    std::string text;
    std::string snapshot;
    std::string cache;
  } cases[] = {
      {"plain", "[s]\nk=v\n", "v", "v"},
      {"names in any ASCII case", "[S]\nK=v\n", "v", "v"},
      {"comments and blank lines", "[s]\n\n;k=x\n  k=v\n", "v", "v"},
      {"next section ends both", "[s]\na=1\n[t]\nk=v\n", "<d>", "<d>"},
      {"a blank before = belongs to the snapshot's key", "[s]\nk =v\n", "<d>", "v"},
      {"a line without = runs on in the snapshot", "[s]\nlone\nk=v\n", "<d>", "v"},
      {"lf header: the snapshot keeps a \r", "[s]\nk=v\r\n", "v\r", "v"},
      {"crlf header: the snapshot's value runs to \r\n", "[s]\r\nk=a\nb\r\n", "a\nb", "a"},
      {"a \r ends a comment for the cache only", "[s]\n;c\rk=v\n", "<d>", "v"},
  };
  // Each case gets its own file name, so no lookup can use a cache loaded for an earlier case.
  zutest::ScratchDir dir;
  int file = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string value;
    readValue(c.text, "s", "k", &value);
    EXPECT_EQ(c.snapshot, value);
    std::string path = dir.write("cache" + std::to_string(++file) + ".ini", c.text);
    char out[64];
    // The cache's result is compared by the returned length, not by the terminator.
    uint32_t length = zuGetPrivateProfileString("s", "k", "<d>", out, sizeof out, path.c_str());
    EXPECT_EQ(c.cache, std::string(out, length));
  }
}

// A header line with text after its "\r" (a stray blank, or old Mac line
// ends) used to stop the scan from moving: the snapshot is read while the
// library loads, so the process hung there. Run in a child with a time limit.
TEST(SnapshotReader, HeaderWithTextAfterItsCarriageReturn) {
  int status = zutest::inChild([] {
    // If the scan stops moving, SIGALRM ends the child after 10 seconds and the nonzero status
    // fails the test instead of hanging it.
    alarm(10);
    struct Case { std::string text; const char* value; } cases[] = {
        {"[s]\r \nk=v\r\n", "v"},
        {"[s]\rk=v\rj=w\r", "<d>"},  // no "\n" at all: one long header line
        {"[t]\r\n[s]\r;x\nk=v\r\n", "v"},
    };
    for (const Case& c : cases) {
      std::string value;
      readValue(c.text, "s", "k", &value);
      CHILD_CHECK_STR(c.value, value.c_str());
    }
    return 0;
  });
  EXPECT_EQ(0, status);
}

// The size counts the terminator. A size of 4 gives 3 bytes, and a size of 3 gives the default cut
// to "<d".
TEST(SnapshotReader, CutsToTheSize) {
  std::string value;
  EXPECT_EQ(3, readValue("[s]\nk=abcdef\n", "s", "k", &value, 4));
  EXPECT_EQ("abc", value);
  EXPECT_EQ(3, readValue("[s]\nk=abc\n", "s", "k", &value, 4));
  EXPECT_EQ("abc", value);
  EXPECT_EQ(3, readValue("[s]\n", "s", "k", &value, 4));  // the default, bounded
  EXPECT_EQ("<d>", value);
  EXPECT_EQ(2, readValue("[s]\n", "s", "k", &value, 3));
  EXPECT_EQ("<d", value);
}

TEST(SnapshotReader, NeverReadsPastTheBuffer) {
  // No terminator inside the given size: the reader stops at the size.
  const char text[] = {'[', 's', ']', '\n', 'k', '=', 'v', 'X', 'Y'};
  char out[16];
  // Size 8 covers "[s]\nk=vX", so 'Y' is never read. The result still ends with a null in out.
  EXPECT_EQ(2, ucnvNWGetProfileString(text, 8, "s", "k", "", out, sizeof out));
  EXPECT_STREQ("vX", out);
}

// The snapshot is taken during start-up; a child resets it and takes its
// own after setting the environment.
int withSnapshot(const std::string& odbcIni, const std::string& odbcInst,
                 const std::function<int()>& body) {
  // The child frees the start-up buffers and clears their sizes. It also unsets all four variable
  // names, so only the two set next are seen. Building IniInitialize then fills both buffers
  // again.
  return zutest::inChild([&] {
    std::free(XKSYS_UCNV_INI_Buf);
    std::free(XKSYS_UCNV_INST_Buf);
    XKSYS_UCNV_INI_Buf = XKSYS_UCNV_INST_Buf = nullptr;
    XKSYS_UCNV_INI_BufSize = XKSYS_UCNV_INST_BufSize = 0;
    for (const char* name : {"ODBCINI", "ODBC_INI", "ODBCINST", "ODBCINSTINI"}) unsetenv(name);
    setenv("ODBCINI", odbcIni.c_str(), 1);
    setenv("ODBCINST", odbcInst.c_str(), 1);
    IniInitialize snapshot;
    return body();
  });
}

TEST(Snapshot, ReadsBothFilesOnce) {
  zutest::ScratchDir dir;
  const std::string text = "[dsn]\nIANAAppCodePage=-12ab\nText=hello\n";
  std::string ini = dir.write("odbc.ini", text);
  std::string inst = dir.write("odbcinst.ini", "[drv]\nn=  77\n");
  int status = withSnapshot(ini, inst, [&] {
    // The buffer holds the file's text plus a terminating null.
    CHILD_CHECK(XKSYS_UCNV_INI_BufSize == text.size() + 1);
    CHILD_CHECK(std::string(XKSYS_UCNV_INI_Buf) == text);
    char out[16];
    CHILD_CHECK(ucnvGetProfileString("dsn", "text", "d", out, sizeof out) == 5);
    CHILD_CHECK_STR("hello", out);
    // The number is read from the leading digits and sign: "-12ab" gives -12.
    CHILD_CHECK(ucnvGetProfileInt("dsn", "IANAAppCodePage", 4) == -12);
    CHILD_CHECK(ucnvGetProfileInt("dsn", "missing", 4) == 4);
    // Leading blanks are skipped: "  77" gives 77.
    CHILD_CHECK(ucnvGetProfileIntInst("drv", "n", 4) == 77);
    CHILD_CHECK(ucnvGetProfileStringInst("drv", "x", "dd", out, sizeof out) == 2);
    // Never refreshed.
    zutest::writeFile(ini, "[dsn]\nText=changed\n");
    // The file now says "changed", but the lookup still returns "hello" from the snapshot, length
    // 5.
    CHILD_CHECK(ucnvGetProfileString("dsn", "text", "d", out, sizeof out) == 5);
    return 0;
  });
  EXPECT_EQ(0, status);
}

// Text with no leading digit gives 0, except "&5", which gives the default 99. Values out of range
// are held at the int32 limits.
TEST(Snapshot, NumberRules) {
  struct Case {
    const char* value;
    int32_t number;
  } cases[] = {
      {"-12ab", -12}, {"&5", 99},  {"abc", 0},   {"  31", 31},
      {"+4", 0},      {"-", 0},    {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1},
  };
  zutest::ScratchDir dir;
  std::string text = "[s]\n";
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    text += "k" + std::to_string(i) + "=" + cases[i].value + "\n";
  }
  std::string ini = dir.write("odbc.ini", text);
  // The driver file does not exist, so its buffer stays null and its lookups return the default.
  int status = withSnapshot(ini, dir.file("none"), [&] {
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
      std::string key = "k" + std::to_string(i);
      CHILD_CHECK(ucnvGetProfileInt("s", key.c_str(), 99) == cases[i].number);
    }
    CHILD_CHECK(XKSYS_UCNV_INST_Buf == nullptr);
    CHILD_CHECK(ucnvGetProfileIntInst("s", "k0", 99) == 99);
    return 0;
  });
  EXPECT_EQ(0, status);
}

TEST(Snapshot, MissingDataSourceFileStopsBeforeTheDriverFile) {
  zutest::ScratchDir dir;
  std::string inst = dir.write("odbcinst.ini", "[drv]\nn=1\n");
  // The driver file exists, but neither buffer is filled once the data-source file is missing. The
  // lookup returns "dflt", 4 bytes.
  int status = withSnapshot(dir.file("missing"), inst, [&] {
    CHILD_CHECK(XKSYS_UCNV_INI_Buf == nullptr && XKSYS_UCNV_INI_BufSize == 0);
    CHILD_CHECK(XKSYS_UCNV_INST_Buf == nullptr);
    char out[8];
    CHILD_CHECK(ucnvGetProfileString("drv", "n", "dflt", out, sizeof out) == 4);
    return 0;
  });
  EXPECT_EQ(0, status);
}

TEST(Snapshot, PipeOrDirectoryIsNotRead) {
  zutest::ScratchDir dir;
  std::string fifo = dir.file("fifo");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0644));
  // A FIFO stands in for the data-source file and a directory for the driver file, and neither
  // fills a buffer.
  int status = withSnapshot(fifo, dir.path(), [&] {
    CHILD_CHECK(XKSYS_UCNV_INI_Buf == nullptr);
    CHILD_CHECK(XKSYS_UCNV_INST_Buf == nullptr);
    return 0;
  });
  EXPECT_EQ(0, status);
}

}  // namespace
