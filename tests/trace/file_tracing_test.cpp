#include "zu/trace/file_tracing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"
#include "trace/trace_test_support.h"
#include "zu/core/error_numbers.h"

namespace {

using tracetest::filesIn;
using tracetest::text;
using zutest::ErrorListScope;
using zutest::ScratchDir;

class FileTracingTest : public ::testing::Test {
 protected:
  // Attributes naming a trace file inside the scratch directory.
  std::string traceFile(const std::string& name, const std::string& more = "") const {
    return "TraceFile=" + dir_.file(name) + ";" + more;
  }

  ScratchDir dir_;
  ErrorListScope errors_;
};

// With a limit of 0 bytes every write starts the next file, the first write
// too (file 1 stays empty), so the files show the rotation order: each file
// holds the last chunk it was given, emptied when its turn came again.
TEST_F(FileTracingTest, RotatesThroughNumberedNames) {
  struct Case {
    const char* traceFile;
    const char* extra;
    int writes;
    std::map<std::string, std::string> files;
  };
  const Case cases[] = {
      {"t", "ODBCTraceMaxNumFiles=3", 4, {{"t1.log", "2"}, {"t2.log", "3"}, {"t3.log", "1"}}},
      {"t.trc", "ODBCTraceMaxNumFiles=007", 8,
       {{"t001.trc", "6"}, {"t002.trc", "7"}, {"t003.trc", "1"}, {"t004.trc", "2"},
        {"t005.trc", "3"}, {"t006.trc", "4"}, {"t007.trc", "5"}}},
      {"odbc.trc", "", 11,
       {{"odbc01.trc", "9"}, {"odbc02.trc", "10"}, {"odbc03.trc", "1"}, {"odbc04.trc", "2"},
        {"odbc05.trc", "3"}, {"odbc06.trc", "4"}, {"odbc07.trc", "5"}, {"odbc08.trc", "6"},
        {"odbc09.trc", "7"}, {"odbc10.trc", "8"}}},
      // Only the part before the first dot is the base name; the extension
      // keeps three characters.
      {"t.trace.old", "ODBCTraceMaxNumFiles=2", 2, {{"t1.tra", "1"}, {"t2.tra", "0"}}},
      // An empty count: one file, and a number field of no digits that
      // the number must not spill out of.
      {"z.trc", "ODBCTraceMaxNumFiles=", 2, {{"z.trc", "1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.traceFile) + " " + c.extra);
    ScratchDir dir;
    ZuFileTracing tracer;
    std::string attributes = "TraceFile=" + dir.file(c.traceFile) + ";ODBCTraceMaxFileSize=0;" + c.extra;
    ASSERT_EQ(tracer.open(attributes.c_str()), 0);
    for (int i = 0; i < c.writes; ++i) {
      std::string chunk = std::to_string(i);
      ASSERT_EQ(tracer.write(chunk.data(), static_cast<uint32_t>(chunk.size())), 0);
    }
    ASSERT_EQ(tracer.close(), 0);
    EXPECT_EQ(filesIn(dir.path()), c.files);
  }
}

TEST_F(FileTracingTest, SizeLimitMovesWholeChunksToTheNextFile) {
  ZuFileTracing tracer;
  ASSERT_EQ(tracer.open(traceFile("s.trc", "ODBCTraceMaxFileSize=1;ODBCTraceMaxNumFiles=5").c_str()), 0);
  // Longer than the whole limit: into a fresh file, whole, though the
  // first one is still empty.
  std::string big = text('B', 2000);
  ASSERT_EQ(tracer.write(big.data(), 2000), 0);
  std::string line = text('l', 99) + "\n";
  for (int i = 0; i < 11; ++i) ASSERT_EQ(tracer.write(line.data(), 100), 0);
  ASSERT_EQ(tracer.close(), 0);
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += line;
  std::map<std::string, std::string> expected = {
      {"s1.trc", ""}, {"s2.trc", big}, {"s3.trc", ten}, {"s4.trc", line}};
  EXPECT_EQ(filesIn(dir_.path()), expected);
}

// 4194303 units times 1,024 would wrap to 1,024 bytes in 32 bits.
TEST_F(FileTracingTest, SizeAboveTheLargestUnitCountMeansNoPracticalLimit) {
  ZuFileTracing tracer;
  ASSERT_EQ(tracer.open(traceFile("h", "ODBCTraceMaxFileSize=4194303").c_str()), 0);
  std::string chunk = text('x', 1000);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(tracer.write(chunk.data(), 1000), 0);
  ASSERT_EQ(tracer.close(), 0);
  EXPECT_EQ(filesIn(dir_.path()), (std::map<std::string, std::string>{{"h01.log", chunk + chunk + chunk}}));
}

TEST_F(FileTracingTest, NewFilesArePrivateToTheUser) {
  ZuFileTracing tracer;
  ASSERT_EQ(tracer.open(traceFile("p").c_str()), 0);
  struct stat status;
  ASSERT_EQ(stat(dir_.file("p01.log").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(FileTracingTest, FlushModesDecideWhenTextReachesTheDisk) {
  struct Case {
    const char* flush;
    long long afterWrite;
    long long afterFlush;
  };
  // Mode 0 leaves the text to the stream's buffer until close.
  const Case cases[] = {{"", 0, 0}, {"ODBCTraceFlush=0", 0, 0}, {"ODBCTraceFlush=1", 0, 5},
                        {"ODBCTraceFlush=2", 5, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flush);
    ScratchDir dir;
    ZuFileTracing tracer;
    ASSERT_EQ(tracer.open(("TraceFile=" + dir.file("f") + ";" + c.flush).c_str()), 0);
    ASSERT_EQ(tracer.write("hello", 5), 0);
    EXPECT_EQ(tracetest::diskSize(dir.file("f01.log")), c.afterWrite);
    ASSERT_EQ(tracer.flush(), 0);
    EXPECT_EQ(tracetest::diskSize(dir.file("f01.log")), c.afterFlush);
    ASSERT_EQ(tracer.close(), 0);
    EXPECT_EQ(tracetest::diskSize(dir.file("f01.log")), 5);
  }
}

TEST_F(FileTracingTest, RefusedSettingsLeaveTheTracerAsItWas) {
  struct Case {
    std::string attributes;
    uint16_t error;
  };
  const Case cases[] = {
      {traceFile("other", "ODBCTraceMaxNumFiles=abc"), ZU_ERR_NUMBER_INVALID},
      {traceFile("other", "ODBCTraceFlush=99999999999"), ZU_ERR_NUMBER_OVERFLOW},
      {traceFile("other", "ODBCTraceMaxFileSize=x"), ZU_ERR_NUMBER_INVALID},
      {"ODBCTraceMaxNumFiles=4", ZU_ERR_SYSTEM},
      {"TraceFile=" + dir_.path() + "/" + text('n', 1100), ZU_ERR_SYSTEM},
      {traceFile(text('b', 128), "ODBCTraceMaxNumFiles=22"), ZU_ERR_SYSTEM},
  };
  ZuFileTracing tracer;
  ASSERT_EQ(tracer.open(traceFile("keep", "ODBCTraceMaxNumFiles=3").c_str()), 0);
  std::string expected;
  for (const Case& c : cases) {
    EXPECT_EQ(tracer.open(c.attributes.c_str()), 1) << c.attributes;
    EXPECT_EQ(errors_.lastNumber(), c.error) << c.attributes;
    ASSERT_EQ(tracer.write("x", 1), 0);
    expected += "x";
  }
  ASSERT_EQ(tracer.close(), 0);
  EXPECT_EQ(filesIn(dir_.path()), (std::map<std::string, std::string>{{"keep1.log", expected}}));
}

// Gives every error the text "[%d1]", so that the number and the text
// appended to it show whatever the catalog says.
class NumberTextList : public ZuErrorList {
 public:
  NumberTextList() : ZuErrorList(nullptr, 1) {}
  ZuError* allocError(uint16_t number, const char16_t*, ErrorType type, uint16_t stateId,
                      int32_t native) override {
    return new ZuError(number, u"[%d1]", type, stateId, native);
  }
};

TEST(FileTracingErrors, MissingOrLongNamesAreReportedWithTheirText) {
  auto* list = new NumberTextList;
  ASSERT_EQ(ZuErrorKeeper::setErrorList(list), 0);
  ZuFileTracing tracer;
  std::string longName = "/tmp/" + text('q', 1020);
  struct Case {
    std::string attributes;
    std::string text;
  };
  const Case cases[] = {
      {"ODBCTraceFlush=1", "[0] No trace file"},
      {"TraceFile=" + longName, "[0] Trace file too long: " + longName},
      {"TraceFile=/nonexistent-directory/t", "[" + std::to_string(ENOENT) + "]/nonexistent-directory/t01.log"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tracer.open(c.attributes.c_str()), 1);
    ZuError* error = list->getLastError();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->getErrorNumber(), ZU_ERR_SYSTEM);
    EXPECT_EQ(std::string(error->getErrorText()), c.text);
  }
  delete ZuErrorKeeper::giveUpErrorList();
}

// A name planted where the next trace file goes must not make the tracer
// empty somebody else's file, or another name of one.
TEST_F(FileTracingTest, RefusesLinksAndForeignFilesBeforeEmptyingThem) {
  struct Case {
    const char* what;
    std::function<void(const std::string& name, const std::string& victim)> plant;
  };
  // A FIFO without a reader is refused by the open itself (ENXIO).
  const Case cases[] = {
      {"symbolic link", [](const std::string& name, const std::string& victim) {
         ASSERT_EQ(symlink(victim.c_str(), name.c_str()), 0);
       }},
      {"second hard link", [](const std::string& name, const std::string& victim) {
         ASSERT_EQ(link(victim.c_str(), name.c_str()), 0);
       }},
      {"another user's file", [](const std::string& name, const std::string&) {
         zutest::writeFile(name, "theirs");
         ASSERT_EQ(chmod(name.c_str(), 0666), 0);
         ASSERT_EQ(chown(name.c_str(), geteuid() + 1, static_cast<gid_t>(-1)), 0);
       }},
      {"FIFO", [](const std::string& name, const std::string&) { ASSERT_EQ(mkfifo(name.c_str(), 0600), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (geteuid() != 0 && std::string(c.what) == "another user's file") continue;  // needs chown
    ScratchDir dir;
    std::string victim = dir.write("victim", "precious");
    std::string name = dir.file("r01.log");
    c.plant(name, victim);
    ZuFileTracing tracer;
    EXPECT_EQ(tracer.open(("TraceFile=" + dir.file("r")).c_str()), 1);
    EXPECT_EQ(errors_.lastNumber(), ZU_ERR_TRACE_FILE_REFUSED);
    EXPECT_EQ(zutest::readFile(victim), "precious");
    if (std::string(c.what) == "another user's file") EXPECT_EQ(zutest::readFile(name), "theirs");
    // Closed: text is dropped, nothing is touched.
    EXPECT_EQ(tracer.write("x", 1), 0);
    EXPECT_EQ(zutest::readFile(victim), "precious");
  }
}

// The next file's name is taken by a directory: each write tries it again
// and fails with 30041 instead of dropping the text unnoticed, until the
// name is free again.
TEST_F(FileTracingTest, FailedRotationFailsEachWriteUntilTheFileOpens) {
  ZuFileTracing tracer;
  ASSERT_EQ(tracer.open(traceFile("r", "ODBCTraceMaxFileSize=1;ODBCTraceMaxNumFiles=3").c_str()), 0);
  ASSERT_EQ(mkdir(dir_.file("r2.log").c_str(), 0700), 0);
  std::string a = text('a', 1000), b = text('b', 1000), c = text('c', 1000), d = text('d', 1000);
  ASSERT_EQ(tracer.write(a.data(), 1000), 0);
  for (int i = 0; i < 3; ++i) {
    int before = errors_.list().getErrorCount();
    EXPECT_EQ(tracer.write(b.data(), 1000), 1);
    EXPECT_EQ(errors_.list().getErrorCount(), before + 1);
    EXPECT_EQ(errors_.lastNumber(), ZU_ERR_SYSTEM);
  }
  ASSERT_EQ(rmdir(dir_.file("r2.log").c_str()), 0);
  EXPECT_EQ(tracer.write(c.data(), 1000), 0);
  EXPECT_EQ(tracer.write(d.data(), 1000), 0);
  ASSERT_EQ(tracer.close(), 0);
  EXPECT_EQ(filesIn(dir_.path()), (std::map<std::string, std::string>{{"r1.log", a}, {"r2.log", c}, {"r3.log", d}}));
}

TEST_F(FileTracingTest, FailedFirstFileClosesTheTracerCleanly) {
  ZuFileTracing tracer;
  ASSERT_EQ(tracer.open(traceFile("old").c_str()), 0);
  ASSERT_EQ(tracer.write("before", 6), 0);
  ASSERT_EQ(mkdir(dir_.file("new01.log").c_str(), 0700), 0);
  EXPECT_EQ(tracer.open(traceFile("new").c_str()), 1);
  EXPECT_EQ(errors_.lastNumber(), ZU_ERR_SYSTEM);
  EXPECT_EQ(tracer.write("after", 5), 0);
  EXPECT_EQ(tracer.flush(), 0);
  EXPECT_EQ(tracer.close(), 0);
  // The old file was closed with its text; the tracer can be opened again.
  EXPECT_EQ(zutest::readFile(dir_.file("old01.log")), "before");
  ASSERT_EQ(tracer.open(traceFile("again").c_str()), 0);
  ASSERT_EQ(tracer.write("again", 5), 0);
  ASSERT_EQ(tracer.close(), 0);
  EXPECT_EQ(zutest::readFile(dir_.file("again01.log")), "again");
}

// Threads write numbered lines of different lengths through small files
// while another flushes: every line must land whole in exactly one file,
// no file may pass the limit, and the files follow the rotation names.
TEST(ConcurrentFileTracing, EveryLineLandsWholeInExactlyOneFile) {
  ScratchDir dir;
  ErrorListScope errors;
  constexpr int kThreads = 4;
  constexpr int kLines = 400;
  constexpr uint32_t kLimit = 2048;
  ZuFileTracing tracer;
  std::string attributes = "TraceFile=" + dir.file("c.trc") +
                           ";ODBCTraceMaxFileSize=2;ODBCTraceMaxNumFiles=500;ODBCTraceFlush=1";
  ASSERT_EQ(tracer.open(attributes.c_str()), 0);
  std::atomic<bool> done{false};
  std::atomic<int> failures{0};
  std::thread flusher([&] {
    ErrorListScope own;
    while (!done.load()) {
      if (tracer.flush() != 0) failures.fetch_add(1);
    }
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&, t] {
      ErrorListScope own;
      for (int i = 0; i < kLines; ++i) {
        std::string line = "T" + std::to_string(t) + " L" + std::to_string(i) + " ";
        line += text(static_cast<char>('a' + (i + t) % 26), static_cast<size_t>(20 + (i * 7 + t * 13) % 90));
        line += "\n";
        if (tracer.write(line.data(), static_cast<uint32_t>(line.size())) != 0) failures.fetch_add(1);
      }
    });
  }
  for (auto& w : writers) w.join();
  done = true;
  flusher.join();
  ASSERT_EQ(tracer.close(), 0);
  EXPECT_EQ(failures.load(), 0);

  std::map<std::string, std::string> files = filesIn(dir.path());
  ASSERT_GT(files.size(), 10u);
  std::multiset<std::string> seen;
  int number = 0;
  for (const auto& [name, contents] : files) {
    char expected[16];
    snprintf(expected, sizeof expected, "c%03d.trc", ++number);
    EXPECT_EQ(name, expected);
    EXPECT_LE(contents.size(), kLimit);
    ASSERT_FALSE(contents.empty());
    ASSERT_EQ(contents.back(), '\n') << name;
    std::istringstream lines(contents);
    for (std::string line; std::getline(lines, line);) seen.insert(line);
  }
  ASSERT_EQ(seen.size(), static_cast<size_t>(kThreads * kLines));
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kLines; ++i) {
      std::string line = "T" + std::to_string(t) + " L" + std::to_string(i) + " ";
      line += text(static_cast<char>('a' + (i + t) % 26), static_cast<size_t>(20 + (i * 7 + t * 13) % 90));
      EXPECT_EQ(seen.count(line), 1u) << line;
    }
  }
}

}  // namespace
