#include "zu/stream/shared_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "zu/core/error_numbers.h"

namespace {

using zutest::ErrorListScope;

std::string pattern(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string s(n, 0);
  for (char& c : s) c = static_cast<char>(random());
  return s;
}

TEST(ZuSharedFile, AWriteAcrossPagesTakesPagesAndSplitsByPage) {
  ZuTmpFile space(32768, 0);
  ZuSharedFile file(&space);
  const std::string data = pattern(5000, 1);
  ASSERT_EQ(file.write(4000, data.data(), 5000), 0);
  ASSERT_EQ(file.getPageCount(), 3u);
  // 96 bytes end page 0, 4,096 fill page 1, 808 start page 2: each piece
  // sits in its own page's place in the space.
  struct Piece {
    uint32_t page, inPage, from, n;
  } pieces[] = {{0, 4000, 0, 96}, {1, 0, 96, 4096}, {2, 0, 4192, 808}};
  for (const Piece& p : pieces) {
    std::string got(p.n, 0);
    ASSERT_EQ(space.tmpRead(file.pagePosition(p.page) + p.inPage, got.data(), p.n), 0);
    EXPECT_EQ(got, data.substr(p.from, p.n)) << p.page;
  }
  std::string back(5000, 0);
  ASSERT_EQ(file.read(4000, back.data(), 5000), 0);
  EXPECT_EQ(back, data);
}

TEST(ZuSharedFile, ReadingPastTheLastPageFails) {
  ErrorListScope errors;
  ZuTmpFile space(32768, 0);
  ZuSharedFile file(&space);
  char byte = 0;
  EXPECT_EQ(file.read(0, &byte, 1), 1);
  EXPECT_EQ(errors.lastNumber(), ZU_ERR_SHARED_FILE_PAST_END);
  ASSERT_EQ(file.write(0, "abc", 3), 0);
  std::string page(4096, 0);
  EXPECT_EQ(file.read(0, page.data(), 4096), 0);  // the whole first page exists
  EXPECT_EQ(file.read(4000, page.data(), 97), 1);
  EXPECT_EQ(file.read(0xFFFFFFFF, page.data(), 2), 1);
}

// Two files in one space, written in turns, over many pages so the space
// evicts to its backing file; each reads back its own bytes.
TEST(ZuSharedFile, FilesSharingASpaceKeepTheirOwnPages) {
  ZuTmpFile space(4096, 0);
  ZuSharedFile a(&space);
  ZuSharedFile b(&space);
  std::string modelA(40000, 0), modelB(40000, 0);
  std::mt19937 random(7);
  for (int i = 0; i < 60; ++i) {
    uint32_t offset = random() % 36000;
    uint32_t n = 1 + random() % 4000;
    std::string piece = pattern(n, i);
    ZuSharedFile& file = i % 2 ? a : b;
    std::string& model = i % 2 ? modelA : modelB;
    ASSERT_EQ(file.write(offset, piece.data(), n), 0);
    model.replace(offset, n, piece);
  }
  for (auto [file, model] : {std::pair{&a, &modelA}, std::pair{&b, &modelB}}) {
    uint32_t size = file->getPageCount() * ZuSharedFile::kPageSize;
    std::string got(size, 0);
    ASSERT_EQ(file->read(0, got.data(), size), 0);
    // Bytes never written read as zero, like the model's.
    std::string expected = model->substr(0, size);
    expected.resize(size, '\0');
    EXPECT_EQ(got, expected);
  }
}

TEST(ZuSharedFile, TruncateGivesThePagesBackForReuse) {
  ZuTmpFile space(32768, 0);
  ZuSharedFile file(&space);
  ASSERT_EQ(file.write(0, pattern(3 * 4096, 3).data(), 3 * 4096), 0);
  const uint32_t end = space.getEnd();
  file.truncate();
  EXPECT_EQ(file.getPageCount(), 0u);
  // The pages went back: the space shrank to where they began.
  EXPECT_LT(space.getEnd(), end);
  ASSERT_EQ(file.write(0, "again", 5), 0);
  EXPECT_LE(space.getEnd(), end);
  char got[5];
  ASSERT_EQ(file.read(0, got, 5), 0);
  EXPECT_EQ(std::string(got, 5), "again");
}

}  // namespace
