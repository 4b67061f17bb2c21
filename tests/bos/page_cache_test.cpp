#include "zu/bos/page_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/mds/mds.h"
#include "support/test_support.h"

namespace {

constexpr uint32_t Page = 8192;

std::vector<unsigned char> pattern(size_t size, uint32_t seed) {
  std::vector<unsigned char> bytes(size);
  std::mt19937 random(seed);
  for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
  return bytes;
}

class PageCacheTest : public ::testing::Test {
 protected:
  int openFile(const std::string& name, const std::vector<unsigned char>& contents, int flags = O_RDWR) {
    std::string path = dir_.file(name);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(static_cast<ssize_t>(contents.size()), ::pwrite(fd, contents.data(), contents.size(), 0));
    if (flags != O_RDWR) {
      ::close(fd);
      fd = ::open(path.c_str(), flags | O_CLOEXEC);
      EXPECT_GE(fd, 0);
    }
    fds_.push_back(fd);
    return fd;
  }
  void TearDown() override {
    for (int fd : fds_) ::close(fd);
  }

  // What the file holds, read with pread.
  static std::vector<unsigned char> direct(int fd, int64_t offset, uint32_t count) {
    std::vector<unsigned char> out(count);
    ssize_t got = ::pread(fd, out.data(), count, offset);
    out.resize(got < 0 ? 0 : static_cast<size_t>(got));
    return out;
  }
  static std::vector<unsigned char> cached(void* cache, int fd, int64_t offset, uint32_t count,
                                           VmHintType hint = VM_HINT_NORMAL) {
    std::vector<unsigned char> out(count);
    uint32_t got = 0;
    EXPECT_EQ(0, bvmFileRead(cache, fd, offset, out.data(), count, &got, hint));
    out.resize(got);
    return out;
  }

  zutest::ScratchDir dir_;
  zutest::ErrorListScope errors_;
  std::vector<int> fds_;
};

// Random reads and writes over two files larger than the cache, with gaps
// and reads past the end, always agree with the file itself.
TEST_F(PageCacheTest, RandomAccessMatchesTheFile) {
  void* cache = bvmInit(2);  // 16 pages
  ASSERT_NE(nullptr, cache);
  int fds[2] = {openFile("a", pattern(300000, 1)), openFile("b", pattern(90001, 2))};
  std::mt19937 random(42);
  for (int step = 0; step < 4000; ++step) {
    int fd = fds[random() % 2];
    int64_t offset = random() % 320000;
    uint32_t count = random() % 3 == 0 ? random() % 20000 : random() % 300;
    switch (random() % 4) {
      case 0: {
        std::vector<unsigned char> data = pattern(count, static_cast<uint32_t>(step));
        ASSERT_EQ(0, bvmFileWrite(cache, fd, offset, data.data(), count));
        break;
      }
      default: {
        VmHintType hint = random() % 3 == 0 ? VM_HINT_NO_EVICT : VM_HINT_NORMAL;
        ASSERT_EQ(direct(fd, offset, count), cached(cache, fd, offset, count, hint))
            << "step " << step << " offset " << offset << " count " << count;
      }
    }
  }
  EXPECT_EQ(0u, errors_.list().getErrorCount());
  bvmTerm(cache);
}

// With chunks, pages are served from memory: a change made behind the
// cache's back stays unseen until the pages are flushed. Without, every
// read goes to the file.
TEST_F(PageCacheTest, CachedPagesAreServedFromMemory) {
  std::vector<unsigned char> original = pattern(3 * Page, 3);
  for (uint16_t chunks : {0, 1}) {
    SCOPED_TRACE(chunks);
    int fd = openFile("c" + std::to_string(chunks), original);
    void* cache = bvmInit(chunks);
    ASSERT_NE(nullptr, cache);
    ASSERT_EQ(direct(fd, 100, 2 * Page), cached(cache, fd, 100, 2 * Page));  // across a page boundary
    ASSERT_EQ(4, ::pwrite(fd, "XXXX", 4, Page + 10));
    std::vector<unsigned char> seen = cached(cache, fd, Page, 100);
    std::vector<unsigned char> expected(original.begin() + Page, original.begin() + Page + 100);
    if (chunks == 0) expected = direct(fd, Page, 100);
    EXPECT_EQ(expected, seen);
    EXPECT_EQ(0, bvmFlush(cache, fd));
    EXPECT_EQ(direct(fd, Page, 100), cached(cache, fd, Page, 100));
    bvmTerm(cache);
  }
}

TEST_F(PageCacheTest, ReadsPastTheEndGiveWhatExists) {
  void* cache = bvmInit(1);
  int fd = openFile("short", pattern(Page + 500, 4));
  EXPECT_EQ(direct(fd, Page - 100, 5000), cached(cache, fd, Page - 100, 5000));
  EXPECT_EQ(600u, cached(cache, fd, Page - 100, 5000).size());
  EXPECT_EQ(0u, cached(cache, fd, 5 * Page, 100).size());
  bvmTerm(cache);
}

// A write does not load its page: a later read finds the file's bytes.
TEST_F(PageCacheTest, WritesDoNotLoadPages) {
  void* cache = bvmInit(1);
  int fd = openFile("w", pattern(2 * Page, 5));
  ASSERT_EQ(0, bvmFileWrite(cache, fd, Page + 5, "abc", 3));
  ASSERT_EQ(3, ::pwrite(fd, "XYZ", 3, Page + 20));  // behind the cache's back
  EXPECT_EQ(direct(fd, Page, 100), cached(cache, fd, Page, 100));
  // Now cached: a write through the cache updates the page too.
  ASSERT_EQ(0, bvmFileWrite(cache, fd, Page + 30, "def", 3));
  EXPECT_EQ(direct(fd, Page, 100), cached(cache, fd, Page, 100));
  bvmTerm(cache);
}

// Writes beyond the bytes a page holds, after a gap, never make the gap's
// stale frame bytes look like file bytes; writes that continue the valid
// bytes extend them.
TEST_F(PageCacheTest, WritesOverAGapServeNoStaleBytes) {
  void* cache = bvmInit(1);
  // A frame used before for another page holds that page's bytes.
  int other = openFile("other", pattern(Page, 6));
  ASSERT_EQ(Page, cached(cache, other, 0, Page).size());
  ASSERT_EQ(0, bvmFlush(cache, other));
  int fd = openFile("gap", pattern(100, 7));
  ASSERT_EQ(100u, cached(cache, fd, 0, 100).size());
  ASSERT_EQ(0, bvmFileWrite(cache, fd, 500, "tail", 4));
  EXPECT_EQ(direct(fd, 0, 504), cached(cache, fd, 0, 504));
  EXPECT_EQ(direct(fd, 0, Page), cached(cache, fd, 0, Page));
  ASSERT_EQ(0, bvmFileWrite(cache, fd, 100, "more", 4));
  EXPECT_EQ(direct(fd, 0, 104), cached(cache, fd, 0, 104));
  ASSERT_EQ(4, ::pwrite(fd, "XXXX", 4, 0));  // behind the cache's back: the page still serves 0..104
  EXPECT_EQ(std::vector<unsigned char>({'m', 'o', 'r', 'e'}), cached(cache, fd, 100, 4));
  EXPECT_NE(direct(fd, 0, 4), cached(cache, fd, 0, 4));
  ASSERT_EQ(0, bvmFlush(cache, fd));
  EXPECT_EQ(direct(fd, 0, Page), cached(cache, fd, 0, Page));
  bvmTerm(cache);
}

// With every page taken, a read with the no-evict hint goes to the file and
// leaves the cached pages in place.
TEST_F(PageCacheTest, NoEvictHintKeepsTheCachedPages) {
  void* cache = bvmInit(1);
  std::vector<unsigned char> original = pattern(10 * Page, 8);
  int fd = openFile("full", original);
  for (uint32_t p = 0; p < 8; ++p) ASSERT_EQ(Page, cached(cache, fd, p * Page, Page).size());
  EXPECT_EQ(direct(fd, 9 * Page, Page), cached(cache, fd, 9 * Page, Page, VM_HINT_NO_EVICT));
  for (uint32_t p = 0; p < 8; ++p) ASSERT_EQ(1, ::pwrite(fd, "!", 1, p * Page));
  for (uint32_t p = 0; p < 8; ++p)
    EXPECT_EQ(original[p * Page], cached(cache, fd, p * Page, 1)[0]) << "page " << p << " was evicted";
  // Without the hint the least recently used page (0, read first) goes.
  EXPECT_EQ(direct(fd, 9 * Page, 10), cached(cache, fd, 9 * Page, 10));
  EXPECT_EQ(direct(fd, 0, 1), cached(cache, fd, 0, 1));
  EXPECT_EQ(original[Page * 2], cached(cache, fd, 2 * Page, 1)[0]);
  bvmTerm(cache);
}

// A failed read reports failure and stores nothing: once the descriptor
// reads, the file's bytes come back.
TEST_F(PageCacheTest, FailedReadsAreNotCached) {
  void* cache = bvmInit(1);
  std::vector<unsigned char> original = pattern(Page, 9);
  int readable = openFile("r", original);
  int writeOnly = openFile("wo", original, O_WRONLY);
  std::vector<unsigned char> out(100);
  uint32_t got = 7;
  EXPECT_EQ(1, bvmFileRead(cache, writeOnly, 0, out.data(), 100, &got, VM_HINT_NORMAL));
  EXPECT_EQ(0u, got);
  EXPECT_EQ(ZU_ERR_BAD_DESCRIPTOR, errors_.lastNumber());
  ASSERT_EQ(writeOnly, ::dup2(readable, writeOnly));
  EXPECT_EQ(std::vector<unsigned char>(original.begin(), original.begin() + 100), cached(cache, writeOnly, 0, 100));
  bvmTerm(cache);
}

TEST_F(PageCacheTest, SizeIsLimited) {
  EXPECT_EQ(nullptr, bvmInit(VM_MAX_CHUNKS + 1));
  EXPECT_EQ(ZU_ERR_VM_TOO_LARGE, errors_.lastNumber());
  EXPECT_EQ(nullptr, mdsGetPerTaskData(MDS_TASK_PAGE_CACHE));
  void* cache = bvmInit(VM_MAX_CHUNKS);
  ASSERT_NE(nullptr, cache);
  int fd = openFile("big", pattern(3 * Page, 10));
  EXPECT_EQ(direct(fd, 10, 2 * Page), cached(cache, fd, 10, 2 * Page));
  bvmTerm(cache);
}

TEST_F(PageCacheTest, OneCachePerTaskCounted) {
  void* first = bvmInit(1);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(first, bvmInit(4));
  EXPECT_EQ(first, mdsGetPerTaskData(MDS_TASK_PAGE_CACHE));
  bvmTerm(first);
  EXPECT_EQ(first, mdsGetPerTaskData(MDS_TASK_PAGE_CACHE));
  bvmTerm(first);
  EXPECT_EQ(nullptr, mdsGetPerTaskData(MDS_TASK_PAGE_CACHE));
}

TEST_F(PageCacheTest, CloseFlushesAndCloses) {
  void* cache = bvmInit(1);
  EXPECT_EQ(0, bvmFileClose(cache, 0));
  int fd = openFile("close", pattern(Page, 11));
  ASSERT_EQ(10u, cached(cache, fd, 0, 10).size());
  fds_.pop_back();
  EXPECT_EQ(0, bvmFileClose(cache, fd));
  EXPECT_EQ(-1, ::fcntl(fd, F_GETFD));
  bvmTerm(cache);
}

}  // namespace
