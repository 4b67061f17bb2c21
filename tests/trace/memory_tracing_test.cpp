#include "zu/trace/mem_file_tracing.h"
#include "zu/trace/memory_tracing.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <atomic>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "trace/trace_test_support.h"
#include "zu/core/error_numbers.h"

namespace {

using tracetest::diskSize;
using tracetest::text;
using zutest::ErrorListScope;
using zutest::ScratchDir;

std::string counted(ZuMemoryTracing& tracer) { return std::string(tracer.getBuffer(), tracer.getUsed()); }

// A buffer of 1,024 bytes: chunks that do not fit behind the counted text
// restart it at offset 0; a chunk longer than the buffer keeps its end.
TEST(MemoryTracing, RestartsAtTheBeginningWhenAChunkDoesNotFit) {
  ErrorListScope errors;
  const std::string first = text('a', 600), second = text('b', 600), small = text('c', 400);
  std::string big;
  for (int i = 0; i < 1500; ++i) big += static_cast<char>('0' + i % 10);
  struct Case {
    std::vector<std::string> chunks;
    std::string counted;
    std::string bufferStart;  // bytes at offset 0, counted or not
  };
  const Case cases[] = {
      {{big}, big.substr(476), big.substr(476)},
      {{first, second}, second, second},
      {{small, small}, small + small, small + small},
      // The older text past the new count stays in the buffer uncounted.
      {{first, first, small}, first + small, first + small},
      {{first, second, small}, second + small, second + small},
      {{first, text('d', 1024)}, text('d', 1024), text('d', 1024)},
      {{first, small, text('e', 700)}, text('e', 700), text('e', 700) + text('c', 300)},
  };
  for (const Case& c : cases) {
    ZuMemoryTracing tracer;
    ASSERT_EQ(tracer.open("ODBCTraceMemBuffSize=1"), 0);
    ASSERT_EQ(tracer.getCapacity(), 1024u);
    for (const std::string& chunk : c.chunks) {
      ASSERT_EQ(tracer.write(chunk.data(), static_cast<uint32_t>(chunk.size())), 0);
    }
    EXPECT_EQ(counted(tracer), c.counted);
    EXPECT_EQ(std::string(tracer.getBuffer(), c.bufferStart.size()), c.bufferStart);
    EXPECT_EQ(tracer.close(), 0);
    EXPECT_EQ(counted(tracer), c.counted);  // close keeps the text
  }
}

TEST(MemoryTracing, SizesAndReopening) {
  ErrorListScope errors;
  ZuMemoryTracing tracer;
  EXPECT_EQ(tracer.write("dropped", 7), 0);  // not open: nothing kept
  EXPECT_EQ(tracer.getUsed(), 0u);
  ASSERT_EQ(tracer.open("ODBCTraceMode=2"), 0);
  EXPECT_EQ(tracer.getCapacity(), 1048576u);
  ASSERT_EQ(tracer.write("text", 4), 0);
  ASSERT_EQ(tracer.open("ODBCTraceMemBuffSize=2"), 0);
  EXPECT_EQ(tracer.getCapacity(), 2048u);
  EXPECT_EQ(tracer.getUsed(), 0u);
  // A refused size leaves the buffer and its text as they were.
  ASSERT_EQ(tracer.write("kept", 4), 0);
  EXPECT_EQ(tracer.open("ODBCTraceMemBuffSize=lots"), 1);
  EXPECT_EQ(errors.lastNumber(), ZU_ERR_NUMBER_INVALID);
  EXPECT_EQ(tracer.getCapacity(), 2048u);
  EXPECT_EQ(counted(tracer), "kept");
  // A buffer of no bytes keeps nothing, without failing.
  ASSERT_EQ(tracer.open("ODBCTraceMemBuffSize=0"), 0);
  EXPECT_EQ(tracer.write("gone", 4), 0);
  EXPECT_EQ(tracer.getUsed(), 0u);
}

// A chunk close to 4 GB: in 32 bits, used + length would wrap to a small
// number and the whole chunk would be copied into the buffer.
TEST(MemoryTracing, ChunkLengthsDoNotWrapAt32Bits) {
  ErrorListScope errors;
  constexpr uint32_t kLength = 0xFFFFFFF0u;
  void* area = mmap(nullptr, kLength, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (area == MAP_FAILED) GTEST_SKIP() << "no 4 GB of address space";
  char* chunk = static_cast<char*>(area);
  memcpy(chunk + kLength - 1024, text('z', 1024).data(), 1024);
  ZuMemoryTracing tracer;
  ASSERT_EQ(tracer.open("ODBCTraceMemBuffSize=1"), 0);
  ASSERT_EQ(tracer.write(text('y', 600).data(), 600), 0);
  ASSERT_EQ(tracer.write(chunk, kLength), 0);
  EXPECT_EQ(counted(tracer), text('z', 1024));
  munmap(area, kLength);
}

class MemFileTracingTest : public ::testing::Test {
 protected:
  std::string attributes(const std::string& more) const {
    return "TraceFile=" + dir_.file("m") + ";ODBCTraceMemBuffSize=1;" + more;
  }
  std::string traceFile() const { return dir_.file("m01.log"); }

  ScratchDir dir_;
  ErrorListScope errors_;
};

// Text reaches the file only when a chunk does not fit in the buffer, and
// then is flushed to disk if the attributes name a flush mode at all
// (whatever its value); flush itself writes nothing.
TEST_F(MemFileTracingTest, BufferGoesToTheFileWhenItFillsAndOnClose) {
  struct Case {
    std::string flush;
    long long onDiskAfterOverflow;
  };
  const Case cases[] = {
      {"", 0},
      {"ODBCTraceFlush=0", 900},
      {"ODBCTraceFlush=2", 900},
      {"ODBCTraceFlush=;ODBCTraceMaxNumFiles=10", 900},
      // Only the key itself counts, not its name inside another key.
      {"NoODBCTraceFlush=1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flush);
    ScratchDir dir;
    ZuMemFileTracing tracer;
    std::string attrs = "TraceFile=" + dir.file("m") + ";ODBCTraceMemBuffSize=1;" + c.flush;
    ASSERT_EQ(tracer.open(attrs.c_str()), 0);
    std::string expected;
    for (char fill : {'a', 'b', 'c'}) {
      ASSERT_EQ(tracer.write(text(fill, 300).data(), 300), 0);
      expected += text(fill, 300);
    }
    EXPECT_EQ(tracer.flush(), 0);
    EXPECT_EQ(diskSize(dir.file("m01.log")), 0);
    ASSERT_EQ(tracer.write(text('d', 300).data(), 300), 0);
    EXPECT_EQ(diskSize(dir.file("m01.log")), c.onDiskAfterOverflow);
    expected += text('d', 300);
    ASSERT_EQ(tracer.close(), 0);
    EXPECT_EQ(zutest::readFile(dir.file("m01.log")), expected);
    // Closed: the text goes nowhere.
    EXPECT_EQ(tracer.write("late", 4), 0);
    EXPECT_EQ(zutest::readFile(dir.file("m01.log")), expected);
  }
}

// The empty flush value followed by other keys: those keys still reach the
// file tracer (three files of 1,024 bytes here). Each full buffer goes out
// as one chunk, into a file of its own; the last one on close.
TEST_F(MemFileTracingTest, KeysAfterAnEmptyFlushValueStillApply) {
  ZuMemFileTracing tracer;
  ASSERT_EQ(tracer.open(attributes("ODBCTraceFlush=;ODBCTraceMaxNumFiles=3;ODBCTraceMaxFileSize=1").c_str()), 0);
  for (char fill : {'a', 'b', 'c', 'd', 'e'}) ASSERT_EQ(tracer.write(text(fill, 1000).data(), 1000), 0);
  // The fourth chunk has just gone out, flushed, into the emptied first file.
  EXPECT_EQ(zutest::readFile(dir_.file("m1.log")), text('d', 1000));
  ASSERT_EQ(tracer.close(), 0);
  std::map<std::string, std::string> expected = {
      {"m1.log", text('d', 1000)}, {"m2.log", text('e', 1000)}, {"m3.log", text('c', 1000)}};
  EXPECT_EQ(tracetest::filesIn(dir_.path()), expected);
}

TEST_F(MemFileTracingTest, ChunksLongerThanTheBufferGoOutInBufferSizedPieces) {
  ZuMemFileTracing tracer;
  ASSERT_EQ(tracer.open(attributes("ODBCTraceFlush=1").c_str()), 0);
  std::string head = text('h', 100);
  std::string big;
  for (int i = 0; i < 2500; ++i) big += static_cast<char>('A' + i % 26);
  ASSERT_EQ(tracer.write(head.data(), 100), 0);
  ASSERT_EQ(tracer.write(big.data(), 2500), 0);
  // The head and two full pieces are out; the rest waits in memory.
  EXPECT_EQ(zutest::readFile(traceFile()), head + big.substr(0, 2048));
  ASSERT_EQ(tracer.close(), 0);
  EXPECT_EQ(zutest::readFile(traceFile()), head + big);
}

// With no buffer bytes everything goes straight to the file.
TEST_F(MemFileTracingTest, BufferOfNoBytesPassesTextThrough) {
  ZuMemFileTracing tracer;
  ASSERT_EQ(tracer.open(("TraceFile=" + dir_.file("m") + ";ODBCTraceMemBuffSize=0;ODBCTraceFlush=1").c_str()), 0);
  ASSERT_EQ(tracer.write("one", 3), 0);
  ASSERT_EQ(tracer.write("two", 3), 0);
  EXPECT_EQ(zutest::readFile(traceFile()), "onetwo");
  ASSERT_EQ(tracer.close(), 0);
}

TEST_F(MemFileTracingTest, FailedOpenLeavesItClosed) {
  ZuMemFileTracing tracer;
  ASSERT_EQ(tracer.open(attributes("").c_str()), 0);
  ASSERT_EQ(tracer.write("first", 5), 0);
  // The reopen writes out what was kept, then fails for want of a file.
  EXPECT_EQ(tracer.open("ODBCTraceMemBuffSize=1"), 1);
  EXPECT_EQ(errors_.lastNumber(), ZU_ERR_SYSTEM);
  EXPECT_EQ(zutest::readFile(traceFile()), "first");
  EXPECT_EQ(tracer.write("lost", 4), 0);
  EXPECT_EQ(tracer.close(), 0);
  ASSERT_EQ(tracer.open(attributes("").c_str()), 0);
  ASSERT_EQ(tracer.write("again", 5), 0);
  ASSERT_EQ(tracer.close(), 0);
  EXPECT_EQ(zutest::readFile(traceFile()), "again");
}

// Threads share a memory-then-file tracer over small files: every line
// ends whole in the files after close.
TEST(ConcurrentMemFileTracing, EveryLineLandsWholeInTheFiles) {
  ScratchDir dir;
  ErrorListScope errors;
  ZuMemFileTracing tracer;
  std::string attrs = "TraceFile=" + dir.file("c") + ";ODBCTraceMemBuffSize=1;ODBCTraceMaxFileSize=4;"
                      "ODBCTraceMaxNumFiles=200;ODBCTraceFlush=1";
  ASSERT_EQ(tracer.open(attrs.c_str()), 0);
  std::vector<std::thread> writers;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&, t] {
      ErrorListScope own;
      for (int i = 0; i < 300; ++i) {
        std::string line = "T" + std::to_string(t) + " L" + std::to_string(i) + " " + text('x', i % 50) + "\n";
        if (tracer.write(line.data(), static_cast<uint32_t>(line.size())) != 0) failures.fetch_add(1);
      }
    });
  }
  for (auto& w : writers) w.join();
  ASSERT_EQ(tracer.close(), 0);
  EXPECT_EQ(failures.load(), 0);
  std::multiset<std::string> seen;
  for (const auto& [name, contents] : tracetest::filesIn(dir.path())) {
    std::istringstream lines(contents);
    for (std::string line; std::getline(lines, line);) seen.insert(line);
  }
  EXPECT_EQ(seen.size(), 1200u);
  for (int t = 0; t < 4; ++t) {
    for (int i = 0; i < 300; ++i) {
      EXPECT_EQ(seen.count("T" + std::to_string(t) + " L" + std::to_string(i) + " " + text('x', i % 50)), 1u);
    }
  }
}

}  // namespace
