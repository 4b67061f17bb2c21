#include "zu/stream/tmp_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"
#include "zu/core/error_numbers.h"

namespace {

using zutest::ErrorListScope;
using zutest::ScratchDir;

constexpr uint32_t kPage = ZuTmpFile::kPageSize;

struct Stretch {
  uint32_t offset;
  uint32_t length;
  bool operator==(const Stretch& other) const = default;
};

std::vector<Stretch> freeList(ZuTmpFile& file) {
  std::vector<Stretch> out;
  for (uint32_t i = 0; i < file.getFreeSpaceCount(); ++i) {
    Stretch s{};
    EXPECT_EQ(file.getFreeSpace(i, &s.offset, &s.length), 0);
    out.push_back(s);
  }
  return out;
}

// Keeps the backing files of a test in a directory of its own.
class TmpFileTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("ZU_TMPDIR", dir_.path().c_str(), 1); }
  void TearDown() override { unsetenv("ZU_TMPDIR"); }

  ScratchDir dir_;
  ErrorListScope errors_;
};

// Random reads, writes and frees over a cache of two sets (four frames)
// and 64 pages, so nearly every access evicts; a vector tells what the
// bytes must be.
TEST_F(TmpFileTest, MatchesAVectorModelThroughEvictions) {
  constexpr uint32_t kSpace = 64 * kPage;
  ZuTmpFile file(2 * ZuTmpFile::kSetSize, 0);
  std::vector<unsigned char> model(kSpace, 0);
  std::mt19937 random(20261216);
  std::vector<unsigned char> buffer(3 * kPage);
  for (int step = 0; step < 3000; ++step) {
    uint32_t length = std::uniform_int_distribution<uint32_t>(0, 3 * kPage)(random);
    uint32_t offset = std::uniform_int_distribution<uint32_t>(1, kSpace - length)(random);
    switch (random() % 3) {
      case 0:
        for (uint32_t i = 0; i < length; ++i) buffer[i] = static_cast<unsigned char>(random());
        ASSERT_EQ(file.tmpWrite(offset, buffer.data(), length), 0);
        memcpy(model.data() + offset, buffer.data(), length);
        break;
      case 1:
        ASSERT_EQ(file.tmpRead(offset, buffer.data(), length), 0);
        ASSERT_EQ(0, memcmp(buffer.data(), model.data() + offset, length)) << "step " << step;
        break;
      default: {
        // Freeing space changes only the bookkeeping, never the bytes.
        uint32_t found = 0;
        ASSERT_EQ(file.tmpFindSpace(length, &found), 0);
        file.tmpFreeSpace(found, length);
        break;
      }
    }
  }
  EXPECT_TRUE(file.hasBackingFile());
  EXPECT_GT(file.getFilePages(), 4u);
  std::vector<unsigned char> whole(kSpace);
  ASSERT_EQ(file.readHuge(0, whole.data(), kSpace), 0);
  EXPECT_EQ(whole, model);
  EXPECT_EQ(errors_.list().getErrorCount(), 0);
}

TEST_F(TmpFileTest, NeverWrittenBytesReadAsZeroAcrossEvictions) {
  ZuTmpFile file(ZuTmpFile::kSetSize, 0);
  std::vector<unsigned char> ones(kPage, 0xFF);
  // Page 0 and page 5 share the single set; page 3 forces page 0 out, and
  // pages 7 and 9 were never written although the file now exists.
  ASSERT_EQ(file.tmpWrite(0, ones.data(), kPage), 0);
  ASSERT_EQ(file.tmpWrite(5 * kPage, ones.data(), kPage), 0);
  ASSERT_EQ(file.tmpWrite(3 * kPage, ones.data(), 10), 0);
  ASSERT_TRUE(file.hasBackingFile());
  for (uint32_t page : {7u, 9u, 1u}) {
    std::vector<unsigned char> got(kPage, 0xAA);
    ASSERT_EQ(file.tmpRead(page * kPage, got.data(), kPage), 0);
    EXPECT_EQ(got, std::vector<unsigned char>(kPage, 0)) << "page " << page;
  }
  std::vector<unsigned char> got(kPage);
  ASSERT_EQ(file.tmpRead(0, got.data(), kPage), 0);
  EXPECT_EQ(got, ones);
}

TEST_F(TmpFileTest, FreshCacheDoesNotMistakePageZeroForCached) {
  // With an all-zero table both frames would claim page 0 and a read of
  // it would return whatever the fresh frame held.
  ZuTmpFile file(ZuTmpFile::kSetSize, 0);
  unsigned char got[16];
  memset(got, 0x5A, sizeof got);
  ASSERT_EQ(file.tmpRead(1, got, sizeof got), 0);
  for (unsigned char c : got) EXPECT_EQ(c, 0);
  EXPECT_FALSE(file.hasBackingFile());
}

TEST_F(TmpFileTest, NoFileWithoutADirtyEviction) {
  ZuTmpFile file(4 * ZuTmpFile::kSetSize, 0);
  std::vector<unsigned char> data(8 * kPage, 7);
  ASSERT_EQ(file.tmpWrite(0, data.data(), 8 * kPage), 0);  // exactly the frames
  std::vector<unsigned char> got(8 * kPage);
  ASSERT_EQ(file.tmpRead(0, got.data(), 8 * kPage), 0);
  EXPECT_EQ(got, data);
  EXPECT_FALSE(file.hasBackingFile());
  ASSERT_EQ(file.tmpWrite(8 * kPage, data.data(), 1), 0);
  EXPECT_TRUE(file.hasBackingFile());
}

TEST_F(TmpFileTest, CacheUnderOneSetIsRefused) {
  for (uint16_t size : {uint16_t{0}, uint16_t{2048}, uint16_t{4095}}) {
    ZuTmpFile file(size, 0);
    unsigned char byte = 1;
    EXPECT_EQ(file.tmpWrite(4, &byte, 1), 1) << size;
    EXPECT_EQ(errors_.lastNumber(), ZU_ERR_TMP_CACHE_TOO_SMALL);
    uint32_t offset = 0;
    EXPECT_EQ(file.tmpFindSpace(16, &offset), 1) << size;
    void* pointer = nullptr;
    uint16_t available = 0;
    EXPECT_EQ(file.tmpPointer(4, &pointer, &available, 0), 1) << size;
  }
}

TEST_F(TmpFileTest, TransfersPastThirtyTwoBitsAreRefused) {
  ZuTmpFile file(ZuTmpFile::kSetSize, 0);
  unsigned char bytes[8] = {};
  EXPECT_EQ(file.tmpWrite(0xFFFFFFFCu, bytes, 8), 1);
  EXPECT_EQ(errors_.lastNumber(), ZU_ERR_TMP_ADDRESS_RANGE);
  EXPECT_EQ(file.tmpRead(0xFFFFFFF9u, bytes, 8), 1);
  EXPECT_EQ(file.getEnd(), 1u);
  // The last bytes below the limit are usable.
  EXPECT_EQ(file.tmpWrite(0xFFFFFFF0u, bytes, 8), 0);
  EXPECT_EQ(file.getEnd(), 0xFFFFFFF8u);
}

TEST_F(TmpFileTest, ContiguousSpaceIsRoundedToFourAndStaysInAPage) {
  ZuTmpFile file(ZuTmpFile::kSetSize, 0);
  struct Case {
    uint32_t request;
    uint32_t offset;
    uint32_t end;
  };
  const Case cases[] = {
      {100, 4, 104},            // end 1 rounded up
      {3, 104, 107},            //
      {1, 108, 109},            // 107 rounded up
      {1939, 2048, 3987},       // 2048 - 112 < 1939: next page
      {61, 3988, 4049},         // fits in the rest of the page
      {44, 4052, 4096},         // fits exactly to the page end
      {2048, 4096, 6144},       // a whole page
      {1, 6144, 6145},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(file.getContiguousSpace(c.request), c.offset) << c.request;
    EXPECT_EQ(file.getEnd(), c.end) << c.request;
  }
  EXPECT_EQ(file.getContiguousSpace(kPage + 1), 0u);
  EXPECT_EQ(errors_.lastNumber(), ZU_ERR_TMP_SPACE_TOO_LARGE);
  EXPECT_EQ(file.getEnd(), 6145u);
}

TEST_F(TmpFileTest, FreeListRecordsOnlyStretchesOf256AndCoalesces) {
  ZuTmpFile file(ZuTmpFile::kSetSize, 0);
  uint32_t offset = 0;
  ASSERT_EQ(file.tmpFindSpace(10000, &offset), 0);
  ASSERT_EQ(offset, 1u);
  ASSERT_EQ(file.getEnd(), 10001u);

  file.tmpFreeSpace(100, 200);  // too short to keep
  EXPECT_TRUE(freeList(file).empty());
  file.tmpFreeSpace(1000, 255);
  EXPECT_TRUE(freeList(file).empty());
  file.tmpFreeSpace(2000, 300);
  file.tmpFreeSpace(3000, 256);
  file.tmpFreeSpace(1000, 500);
  EXPECT_EQ(freeList(file), (std::vector<Stretch>{{1000, 500}, {2000, 300}, {3000, 256}}));
  file.tmpFreeSpace(1500, 500);  // joins its neighbours on both sides
  EXPECT_EQ(freeList(file), (std::vector<Stretch>{{1000, 1300}, {3000, 256}}));

  // The last stretch moves the end back, and a free entry reaching the
  // new end goes back to the end too.
  file.tmpFreeSpace(5000, 5001);
  EXPECT_EQ(file.getEnd(), 5000u);
  file.tmpFreeSpace(3256, 1744);
  EXPECT_EQ(file.getEnd(), 3000u);
  EXPECT_EQ(freeList(file), (std::vector<Stretch>{{1000, 1300}}));
}

TEST_F(TmpFileTest, FindSpaceTakesFirstFitAndDropsShortRemainders) {
  struct Case {
    uint32_t request;
    std::vector<Stretch> left;
  };
  const Case cases[] = {
      {800, {{3000, 400}}},                // 200 left over: dropped whole
      {700, {{1700, 300}, {3000, 400}}},   // 300 left: kept
      {744, {{1744, 256}, {3000, 400}}},   // exactly 256 left: kept
      {1000, {{3000, 400}}},
      {300, {{1300, 700}, {3000, 400}}},
  };
  for (const Case& c : cases) {
    ZuTmpFile file(ZuTmpFile::kSetSize, 0);
    uint32_t offset = 0;
    ASSERT_EQ(file.tmpFindSpace(5000, &offset), 0);
    file.tmpFreeSpace(1000, 1000);
    file.tmpFreeSpace(3000, 400);
    ASSERT_EQ(file.tmpFindSpace(c.request, &offset), 0);
    EXPECT_EQ(offset, 1000u) << c.request;
    EXPECT_EQ(freeList(file), c.left) << c.request;
    EXPECT_EQ(file.getEnd(), 5001u);
  }
}

TEST_F(TmpFileTest, FindSpaceFromTheEndAndEverything) {
  ZuTmpFile file(ZuTmpFile::kSetSize, 0);
  uint32_t offset = 0;
  ASSERT_EQ(file.tmpFindSpace(3000, &offset), 0);
  file.tmpFreeSpace(500, 300);
  ASSERT_EQ(file.tmpFindSpace(301, &offset), 0);  // no fit: from the end
  EXPECT_EQ(offset, 3001u);
  EXPECT_EQ(file.getEnd(), 3302u);
  ASSERT_EQ(file.tmpFindSpace(ZuTmpFile::kEverything, &offset), 0);
  EXPECT_EQ(offset, 3302u);
  EXPECT_EQ(file.getEnd(), ZuTmpFile::kEverything);
  EXPECT_EQ(file.tmpFindSpace(400, &offset), 1);  // no fit, and nothing left at the end
  EXPECT_EQ(errors_.lastNumber(), ZU_ERR_TMP_SPACE_TOO_LARGE);
  // Giving everything back restores the old end, and the free entry that
  // reached it is not lost.
  file.tmpFreeSpace(3302, ZuTmpFile::kEverything);
  EXPECT_EQ(file.getEnd(), 3302u);
  EXPECT_EQ(freeList(file), (std::vector<Stretch>{{500, 300}}));
}

TEST_F(TmpFileTest, PointerLendsTheRestOfThePage) {
  ZuTmpFile file(ZuTmpFile::kSetSize, 0);
  void* pointer = nullptr;
  uint16_t available = 0;
  ASSERT_EQ(file.tmpPointer(kPage + 100, &pointer, &available, 1), 0);
  EXPECT_EQ(available, kPage - 100);
  memcpy(pointer, "lent", 4);
  // Evict the page through two others in the single set.
  unsigned char byte = 1;
  ASSERT_EQ(file.tmpWrite(3 * kPage, &byte, 1), 0);
  ASSERT_EQ(file.tmpWrite(5 * kPage, &byte, 1), 0);
  ASSERT_EQ(file.getFilePages(), 2u);
  char got[4];
  ASSERT_EQ(file.tmpRead(kPage + 100, got, 4), 0);
  EXPECT_EQ(std::string(got, 4), "lent");
}

TEST_F(TmpFileTest, ReopensAfterLosingFocus) {
  ZuTmpFile file(ZuTmpFile::kSetSize, 0);
  std::vector<unsigned char> data(6 * kPage);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7);
  ASSERT_EQ(file.tmpWrite(0, data.data(), 6 * kPage), 0);
  ASSERT_TRUE(file.isFileOpen());
  file.tmpLoseFocus();
  EXPECT_FALSE(file.isFileOpen());
  std::vector<unsigned char> got(6 * kPage);
  ASSERT_EQ(file.tmpRead(0, got.data(), 6 * kPage), 0);
  EXPECT_EQ(got, data);
  EXPECT_TRUE(file.isFileOpen());

  char path[1025];
  file.getPath(path);
  struct stat status;
  ASSERT_EQ(stat(path, &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  file.tmpTruncate(0);
  EXPECT_NE(stat(path, &status), 0);
  EXPECT_FALSE(file.hasBackingFile());
  EXPECT_EQ(file.getEnd(), 1u);
}

// After tmpLoseFocus the name sits unopened in a shared directory: what
// someone puts there in its place must not be read or written.
TEST_F(TmpFileTest, ReplacedPathIsRefusedOnReopening) {
  enum Plant { LINK, OTHER_FILE, CHANGED_IN_PLACE };
  for (Plant plant : {LINK, OTHER_FILE, CHANGED_IN_PLACE}) {
    ZuTmpFile file(ZuTmpFile::kSetSize, 0);
    std::vector<unsigned char> data(3 * kPage, 0x11);
    ASSERT_EQ(file.tmpWrite(0, data.data(), 3 * kPage), 0);
    file.tmpLoseFocus();
    char path[1025];
    file.getPath(path);
    std::string target = dir_.write("victim", "do not touch");
    // Made while the original still exists, so it cannot reuse its inode.
    std::string standIn = dir_.file("stand-in");
    if (plant == LINK) {
      ASSERT_EQ(symlink(target.c_str(), standIn.c_str()), 0);
      ASSERT_EQ(rename(standIn.c_str(), path), 0);
    } else if (plant == OTHER_FILE) {
      dir_.write("stand-in", std::string(3 * kPage, 'x'));
      ASSERT_EQ(rename(standIn.c_str(), path), 0);
    } else {
      // Past the file system's timestamp tick, so the change shows.
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
      int fd = open(path, O_WRONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(pwrite(fd, "x", 1, 0), 1);
      close(fd);
    }
    std::vector<unsigned char> got(kPage);
    EXPECT_EQ(file.tmpRead(0, got.data(), kPage), 1) << plant;
    if (plant != LINK) {
      EXPECT_EQ(errors_.lastNumber(), ZU_ERR_TMP_FILE_REPLACED);
    }
    EXPECT_FALSE(file.isFileOpen());
    FILE* victim = fopen(target.c_str(), "r");
    ASSERT_NE(victim, nullptr);
    char text[32] = {};
    fread(text, 1, sizeof text - 1, victim);
    fclose(victim);
    EXPECT_STREQ(text, "do not touch");
  }
}

TEST_F(TmpFileTest, ReadIntoAStringGrowsItAndSetsItsLength) {
  ZuTmpFile file(ZuTmpFile::kSetSize, 0);
  const char text[] = "scratch bytes spanning a page boundary";
  ASSERT_EQ(file.tmpWrite(kPage - 10, text, sizeof text - 1), 0);
  ZuString into;
  ASSERT_EQ(into.initialize("previous"), 0);
  ASSERT_EQ(file.read(kPage - 10, &into, sizeof text - 1), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(into.getData()), into.getLength()), text);
  EXPECT_GE(into.getCapacity(), sizeof text - 1 + 8 + 1);
  EXPECT_EQ(into.getData()[into.getLength()], 0);
  // A caller's buffer does not grow: the read is refused.
  unsigned char small[8];
  ZuString fixed;
  fixed.initializeWithBuffer(small, sizeof small, 0);
  EXPECT_EQ(file.read(kPage - 10, &fixed, sizeof text - 1), 1);
  EXPECT_EQ(errors_.lastNumber(), ZU_ERR_FIXED_BUFFER);
}

// The descriptor the object holds on path, found through /proc.
int descriptorOn(const char* path) {
  for (int fd = 3; fd < 1024; ++fd) {
    char link[64];
    char target[1100];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t length = readlink(link, target, sizeof target - 1);
    if (length <= 0) continue;
    target[length] = 0;
    if (strcmp(target, path) == 0) return fd;
  }
  return -1;
}

TEST_F(TmpFileTest, FailedPageReadIsNeitherDataNorACachedPage) {
  ZuTmpFile file(ZuTmpFile::kSetSize, 0);
  std::vector<unsigned char> data(3 * kPage);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i % 253 + 1);
  ASSERT_EQ(file.tmpWrite(0, data.data(), 3 * kPage), 0);  // page 0 goes to the file
  char path[1025];
  file.getPath(path);
  int held = descriptorOn(path);
  ASSERT_GT(held, 2);
  // A write-only descriptor in its place makes every read fail.
  int writeOnly = open(path, O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writeOnly, 0);
  int readWrite = dup(held);
  ASSERT_GE(readWrite, 0);
  ASSERT_EQ(dup2(writeOnly, held), held);
  std::vector<unsigned char> got(kPage, 0);
  EXPECT_EQ(file.tmpRead(0, got.data(), kPage), 1);
  EXPECT_EQ(errors_.lastNumber(), ZU_ERR_TMP_READ_FAILED);
  // Restored, the page is read again rather than taken from the frame
  // the failed read left behind.
  ASSERT_EQ(dup2(readWrite, held), held);
  close(writeOnly);
  close(readWrite);
  ASSERT_EQ(file.tmpRead(0, got.data(), kPage), 0);
  EXPECT_EQ(0, memcmp(got.data(), data.data(), kPage));
}

TEST_F(TmpFileTest, HugeTransfersCrossTheirPieces) {
  ZuTmpFile file(2 * ZuTmpFile::kSetSize, 0);
  std::vector<unsigned char> data(200000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i % 251);
  ASSERT_EQ(file.writeHuge(3, data.data(), static_cast<uint32_t>(data.size())), 0);
  EXPECT_EQ(file.getEnd(), 200003u);
  std::vector<unsigned char> got(data.size());
  ASSERT_EQ(file.readHuge(3, got.data(), static_cast<uint32_t>(got.size())), 0);
  EXPECT_EQ(got, data);
}

// Threads share one object and its small cache: each writes and checks
// its own pages while the others evict them.
TEST(ConcurrentTmpFile, ThreadsKeepTheirOwnBytesThroughSharedEvictions) {
  ScratchDir dir;
  setenv("ZU_TMPDIR", dir.path().c_str(), 1);
  ZuTmpFile file(2 * ZuTmpFile::kSetSize, 0);
  constexpr int kThreads = 4;
  constexpr uint32_t kPagesEach = 6;
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 random(t);
      std::vector<unsigned char> mine(kPagesEach * kPage, 0);
      uint32_t base = static_cast<uint32_t>(t) * kPagesEach * kPage;
      unsigned char buffer[700];
      for (int step = 0; step < 400; ++step) {
        uint32_t at = random() % (kPagesEach * kPage - sizeof buffer);
        if (random() % 2) {
          for (unsigned char& c : buffer) c = static_cast<unsigned char>(random());
          if (file.tmpWrite(base + at, buffer, sizeof buffer) != 0) ++failures[t];
          memcpy(mine.data() + at, buffer, sizeof buffer);
        } else {
          if (file.tmpRead(base + at, buffer, sizeof buffer) != 0 ||
              memcmp(buffer, mine.data() + at, sizeof buffer) != 0) {
            ++failures[t];
          }
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  unsetenv("ZU_TMPDIR");
  EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
  EXPECT_TRUE(file.hasBackingFile());
}

}  // namespace
