// The spilling temporary-file sink, its hand-off to a source, and the
// source filled by itself.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "stream/stream_test_helpers.h"
#include "support/test_support.h"
#include "zu/core/error_numbers.h"
#include "zu/stream/data_sink.h"
#include "zu/stream/data_source.h"

namespace {

using zutest::pattern;
using zutest::Stretch;

// Block size for every sink and source here; the case lengths sit on either side of it, because
// data longer than one block is what makes them spill to a file.
constexpr uint32_t kBlock = 64;

// lstat does not follow links, so a link at the path counts as existing even when its target is
// gone.
bool exists(const char* path) {
  struct stat status;
  return lstat(path, &status) == 0;
}

// Returns -1 when nothing is at the path; for a link it gives the link's own size, not its
// target's.
off_t sizeOf(const char* path) {
  struct stat status;
  return lstat(path, &status) == 0 ? status.st_size : -1;
}

// Writes data in pieces of the given size, the last one with more = 0.
void writeAll(ZuTmpFileSink* sink, const std::string& data, uint32_t piece) {
  // The do-while makes even empty data send one write of 0 bytes with more = 0. For example, 65
  // bytes in pieces of 10 go as six writes of 10 with more = 1, then one of 5 with more = 0,
  // because 60 + 5 < 65 is false.
  uint32_t at = 0;
  do {
    uint32_t n = std::min<uint32_t>(piece, static_cast<uint32_t>(data.size()) - at);
    int more = at + n < data.size() ? 1 : 0;
    ASSERT_EQ(0, sink->writeData(data.data() + at, n, more));
    at += n;
  } while (at < data.size());
}

// Fills through lent space, the way a converter that writes in place does.
void fillInPlace(ZuTmpFileSink* sink, const std::string& data, uint32_t piece) {
  // Each round asks the sink for space again, because the room it lends may change once it has
  // taken data.
  uint32_t at = 0;
  do {
    void* space = nullptr;
    uint32_t room = 0;
    int more = 0;
    ASSERT_EQ(0, sink->getData(&space, &room, &more));
    // The sink is expected to always report more = 1 when lending space, since it can keep taking
    // bytes.
    ASSERT_EQ(1, more);
    // A round is bounded by the piece size, the room lent and the bytes still left, so a piece
    // larger than the lent room is split across rounds.
    uint32_t n = std::min({piece, room, static_cast<uint32_t>(data.size()) - at});
    memcpy(space, data.data() + at, n);
    at += n;
    // The flag is worked out after at has moved on, so the round that reaches the end reports 0.
    ASSERT_EQ(0, sink->dataWritten(n, at < data.size() ? 1 : 0));
  } while (at < data.size());
}

// Data of up to kBlock bytes must stay in memory however finely it is written, even one byte at a
// time. Any length past kBlock must spill, whether it comes in one piece or many.
TEST(TmpFileSink, SpillsOnlyWhenTheDataOutgrowsOneBlock) {
  struct Case {
    uint32_t length;
    uint32_t piece;
    bool spills;
  } cases[] = {
      {kBlock - 1, kBlock, false},  {kBlock, kBlock, false},      {kBlock, 1, false},
      {kBlock + 1, kBlock + 1, true}, {kBlock + 1, 1, true},       {kBlock + 1, 10, true},
      {2 * kBlock, kBlock, true},   {5 * kBlock / 2, 7, true},    {5 * kBlock / 2, 1000, true},
      {0, 0, false},
  };
  for (const Case& c : cases) {
    for (bool inPlace : {false, true}) {
      // Empty data is tried only through writeData.
      if (inPlace && c.length == 0) continue;
      SCOPED_TRACE(testing::Message() << c.length << " in pieces of " << c.piece
                                      << (inPlace ? " in place" : " handed over"));
      std::string data = pattern(c.length, c.piece);
      std::string path;
      {
        ZuTmpFileSink sink(kBlock, inPlace ? 1 : 0);
        if (inPlace) {
          fillInPlace(&sink, data, c.piece);
        } else {
          writeAll(&sink, data, c.piece);
        }
        EXPECT_EQ(c.length, sink.total);
        // A spill is visible as a non-empty path.
        EXPECT_EQ(c.spills, sink.path[0] != 0);
        EXPECT_EQ(0, sink.file);  // the last write closed a spill file
        if (c.spills) {
          path = sink.path;
          EXPECT_EQ(static_cast<off_t>(c.length), sizeOf(sink.path));
        }
        // A second pass checks that the sink can hand over its data again after a source has let
        // go of it.
        for (int pass = 0; pass < 2; ++pass) {
          ZuTmpFileSource source;
          ASSERT_EQ(0, sink.getDataSource(&source));
          // The source borrows the sink's buffer and descriptor and has no path of its own, so it
          // has no file to delete.
          EXPECT_EQ(1, source.borrowed);
          EXPECT_EQ(sink.buffer, source.buffer);
          EXPECT_EQ(c.spills, source.file != 0);
          EXPECT_EQ(c.spills ? sink.file : 0, source.file);
          EXPECT_EQ(0, source.path[0]);
          std::vector<Stretch> stretches;
          EXPECT_EQ(data, zutest::drainPointers(&source, &stretches));
          // Rewound, the same source drains again in copies of 10 bytes, which are smaller than a
          // block and so cross block boundaries.
          ASSERT_EQ(0, source.reset());
          EXPECT_EQ(data, zutest::drainCopies(&source, 10, nullptr));
          // The source forgets what it borrowed; the sink still owns it.
          source.freeMemory();
          EXPECT_EQ(0, source.borrowed);
          EXPECT_EQ(nullptr, source.buffer);
        }
      }
      // The sink has left scope by now, so its destructor must have removed the spill file.
      if (!path.empty()) {
        EXPECT_FALSE(exists(path.c_str())) << "the sink deletes its file";
      }
    }
  }
}

TEST(TmpFileSink, SpillFileIsPrivateToItsOwner) {
  // Writing kBlock + 1 bytes forces a spill so that the file's mode can be checked.
  ZuTmpFileSink sink(kBlock);
  std::string data = pattern(kBlock + 1);
  writeAll(&sink, data, kBlock + 1);
  struct stat status;
  ASSERT_EQ(0, lstat(sink.path, &status));
  EXPECT_TRUE(S_ISREG(status.st_mode));
  // Masking with 0777 drops the file-type bits; 0600 means only the owner can read or write it.
  EXPECT_EQ(0600u, status.st_mode & 0777u);
}

TEST(TmpFileSink, HandsOverBytesStillBufferedWithoutALastWrite) {
  ZuTmpFileSink sink(kBlock);
  std::string data = pattern(kBlock + 10);
  // With more = 1 the sink has not been told the data is finished: 64 bytes are spilled and 10 are
  // still in its buffer, and the source must yield all 74.
  ASSERT_EQ(0, sink.writeData(data.data(), kBlock + 10, 1));
  ZuTmpFileSource source;
  ASSERT_EQ(0, sink.getDataSource(&source));
  EXPECT_EQ(data, zutest::drainCopies(&source, 1000, nullptr));
}

TEST(TmpFileSink, PrepareToCacheEmptiesTheFileAndKeepsItsName) {
  for (bool closed : {true, false}) {
    SCOPED_TRACE(closed ? "closed" : "open");
    ZuTmpFileSink sink(kBlock);
    std::string first = pattern(3 * kBlock, 1);
    // The closed run ends its writes with more = 0; the open run leaves the file open with more =
    // 1.
    ASSERT_EQ(0, sink.writeData(first.data(), 3 * kBlock, closed ? 0 : 1));
    std::string path = sink.path;
    unsigned char* buffer = sink.buffer;
    ASSERT_EQ(0, sink.prepareToCache());
    EXPECT_EQ(path, sink.path);
    EXPECT_EQ(0, sizeOf(path.c_str()));
    EXPECT_EQ(0, sink.file);
    EXPECT_EQ(buffer, sink.buffer);
    EXPECT_EQ(0u, sink.total);

    // Reused, the sink spills to the same file again.
    std::string second = pattern(kBlock + 5, 2);
    // 69 bytes in pieces of 9 make seven writes of 9 and one of 6.
    writeAll(&sink, second, 9);
    EXPECT_EQ(path, sink.path);
    ZuTmpFileSource source;
    ASSERT_EQ(0, sink.getDataSource(&source));
    EXPECT_EQ(second, zutest::drainCopies(&source, 1000, nullptr));
  }
}

// A link or another file put at the spill file's name is never opened, cut
// or deleted in its place.
TEST(TmpFileSink, RefusesAFilePlantedAtItsPath) {
  zutest::ScratchDir dir;
  // The victim stands outside the sink's reach; its content must come through the test unchanged.
  std::string victim = dir.write("victim", "precious");
  enum Plant { kLink, kOtherFile };
  for (Plant plant : {kLink, kOtherFile}) {
    SCOPED_TRACE(plant == kLink ? "link" : "other file");
    zutest::ErrorListScope errors;
    ZuTmpFileSink sink(kBlock);
    std::string data = pattern(2 * kBlock);
    writeAll(&sink, data, kBlock);
    ASSERT_NE(0, sink.path[0]);
    std::string path = sink.path;
    // Moved aside rather than deleted, so that its inode is not handed to
    // the planted file.
    std::string aside = path + ".aside";
    // The rename keeps the old file alive under another name.
    ASSERT_EQ(0, rename(path.c_str(), aside.c_str()));
    if (plant == kLink) {
      ASSERT_EQ(0, symlink(victim.c_str(), path.c_str()));
    } else {
      zutest::writeFile(path, "planted");
    }

    ZuTmpFileSource source;
    // Both handing over and preparing to cache must detect the swap, return 1 and log the same
    // error number.
    EXPECT_EQ(1, sink.getDataSource(&source));
    EXPECT_EQ(ZU_ERR_SPILL_FILE_REPLACED, errors.lastNumber());
    EXPECT_EQ(1, sink.prepareToCache());
    EXPECT_EQ(ZU_ERR_SPILL_FILE_REPLACED, errors.lastNumber());
    // Freeing must leave the planted link or file in place rather than deleting it.
    sink.freeMemory();
    EXPECT_TRUE(exists(path.c_str())) << "what was planted is left where it was";
    EXPECT_EQ("precious", zutest::readFile(victim));
    // Reading through the link reaches the victim, which is why that run reads "precious" at the
    // path.
    EXPECT_EQ(plant == kLink ? "precious" : "planted", zutest::readFile(path));
    // Both names are removed before the next plant is made.
    unlink(path.c_str());
    unlink(aside.c_str());
  }
}

TEST(TmpFileSink, ReportsOfMoreThanWasLentAreRefused) {
  zutest::ErrorListScope errors;
  ZuTmpFileSink sink(kBlock, 1);
  void* space = nullptr;
  uint32_t room = 0;
  int more = 0;
  ASSERT_EQ(0, sink.getData(&space, &room, &more));
  // The sink lent room bytes, so reporting room + 1 must fail and leave the total unchanged.
  EXPECT_EQ(1, sink.dataWritten(room + 1, 0));
  EXPECT_EQ(ZU_ERR_SINK_OVERRUN, errors.lastNumber());
  EXPECT_EQ(0u, sink.total);
}

TEST(TmpFileStreams, ABlockSizeOfZeroIsRefused) {
  zutest::ErrorListScope errors;
  char byte = 'x';
  // With a block size of zero, each of the three calls below must fail and log the same error.
  ZuTmpFileSink sink(0);
  EXPECT_EQ(1, sink.writeData(&byte, 1, 0));
  EXPECT_EQ(ZU_ERR_BLOCK_SIZE_ZERO, errors.lastNumber());
  // The outputs start out non-zero so the test can see a failed call clear them.
  void* space = &byte;
  uint32_t room = 5;
  int more = 5;
  EXPECT_EQ(1, sink.getData(&space, &room, &more));
  EXPECT_EQ(nullptr, space);
  EXPECT_EQ(0u, room);
  ZuTmpFileSource source(0);
  EXPECT_EQ(1, source.append(&byte, 1));
  // One error each from writeData, getData and append.
  EXPECT_EQ(3, errors.list().getErrorCount());
  EXPECT_EQ(0u, source.total);
}

// The pointer form yields whole blocks and then the remainder, whatever sizes were appended. For
// example, 160 bytes come back as 64, 64 and 32, with more = 0 only on the last.
TEST(TmpFileSource, AppendedDataReadsBackInBlocks) {
  struct Case {
    uint32_t length;
    std::vector<uint32_t> pieces;
    std::vector<int> more;
  } cases[] = {
      {5 * kBlock / 2, {kBlock, kBlock, kBlock / 2}, {1, 1, 0}},
      {2 * kBlock, {kBlock, kBlock}, {1, 0}},
      {kBlock + 1, {kBlock, 1}, {1, 0}},
      {kBlock, {kBlock}, {0}},
      {kBlock - 1, {kBlock - 1}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    ZuTmpFileSource source(kBlock);
    std::string data = pattern(c.length, 5);
    // Pieces of 23 do not divide 64, so appends straddle block boundaries.
    for (uint32_t at = 0; at < c.length; at += 23) {
      ASSERT_EQ(0, source.append(data.data() + at, std::min<uint32_t>(23, c.length - at)));
    }
    EXPECT_EQ(c.length > kBlock, source.path[0] != 0);
    // done is called before any read.
    ASSERT_EQ(0, source.done());
    std::vector<Stretch> stretches;
    EXPECT_EQ(data, zutest::drainPointers(&source, &stretches));
    std::vector<uint32_t> lengths;
    std::vector<int> mores;
    for (const Stretch& s : stretches) {
      lengths.push_back(s.length);
      mores.push_back(s.more);
    }
    EXPECT_EQ(c.pieces, lengths);
    EXPECT_EQ(c.more, mores);
    // The capacities cover one byte, sizes around a block and one larger than all the data.
    for (uint32_t capacity : {1u, kBlock - 1, kBlock, kBlock + 1, 5 * kBlock}) {
      ASSERT_EQ(0, source.reset());
      EXPECT_EQ(data, zutest::drainCopies(&source, capacity, nullptr)) << capacity;
    }
  }
}

TEST(TmpFileSource, CopyEndingAtTheEndReportsNoMoreAndReadsNoFurther) {
  ZuTmpFileSource source(kBlock);
  std::string data = pattern(2 * kBlock);
  ASSERT_EQ(0, source.append(data.data(), 2 * kBlock));
  ASSERT_EQ(0, source.done());
  std::vector<Stretch> pieces;
  // Two copies of one block each; only the second reports more = 0.
  EXPECT_EQ(data, zutest::drainCopies(&source, kBlock, &pieces));
  ASSERT_EQ(2u, pieces.size());
  EXPECT_EQ(1, pieces[0].more);
  EXPECT_EQ(0, pieces[1].more);
  // With the file gone a read past the end would fail; the end is quiet.
  uint32_t got = 9;
  int more = 9;
  EXPECT_EQ(0, source.getData(pieces.data(), 4, &got, &more));
  EXPECT_EQ(0u, got);
  EXPECT_EQ(0, more);
}

TEST(TmpFileSource, ResetForAppendDeletesTheSpillFile) {
  ZuTmpFileSource source(kBlock);
  std::string first = pattern(3 * kBlock, 1);
  ASSERT_EQ(0, source.append(first.data(), 3 * kBlock));
  std::string path = source.path;
  ASSERT_TRUE(exists(path.c_str()));
  // Unlike a source that borrowed its file, this one created its own, so resetForAppend removes it
  // and sets the total back to 0.
  ASSERT_EQ(0, source.resetForAppend());
  EXPECT_FALSE(exists(path.c_str()));
  EXPECT_EQ(0u, source.total);
  std::string second = pattern(10, 2);
  // 10 bytes fit in one block, so the reuse stays in memory.
  ASSERT_EQ(0, source.append(second.data(), 10));
  ASSERT_EQ(0, source.done());
  EXPECT_EQ(second, zutest::drainCopies(&source, 100, nullptr));
  ASSERT_EQ(0, source.append(first.data(), 0));  // nothing appended keeps the value
  source.freeMemory();
  EXPECT_EQ(nullptr, source.buffer);
}

TEST(TmpFileSource, FreeMemoryDeletesItsOwnFile) {
  std::string path;
  {
    ZuTmpFileSource source(kBlock);
    std::string data = pattern(2 * kBlock + 3);
    ASSERT_EQ(0, source.append(data.data(), 2 * kBlock + 3));
    path = source.path;
    ASSERT_TRUE(exists(path.c_str()));
    // prepareToCache closes the descriptor but leaves the file, which still exists until the
    // source is destroyed.
    ASSERT_EQ(0, source.prepareToCache());
    EXPECT_EQ(0, source.file);
  }
  // The source's destructor removes the file it created.
  EXPECT_FALSE(exists(path.c_str()));
}

// A read that fails, or finds fewer bytes than were written, yields no data.
TEST(TmpFileSource, AFailedReadIsNotData) {
  zutest::ScratchDir dir;
  enum Fault { kReadFails, kFileCut };
  // Each fault gets a fresh sink and error list.
  for (Fault fault : {kReadFails, kFileCut}) {
    SCOPED_TRACE(fault == kReadFails ? "read fails" : "file cut");
    zutest::ErrorListScope errors;
    ZuTmpFileSink sink(kBlock);
    std::string data = pattern(3 * kBlock);
    writeAll(&sink, data, kBlock);
    ZuTmpFileSource source;
    ASSERT_EQ(0, sink.getDataSource(&source));
    int directory = -1;
    if (fault == kReadFails) {
      // A directory opens but cannot be read.
      directory = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      // The directory's descriptor must lie above the three standard ones.
      ASSERT_GE(directory, 3);
      // The borrowed descriptor is replaced with the directory's, so the next read fails at the
      // system call.
      source.file = directory;
    } else {
      // Cutting the file to kBlock + 1 bytes leaves the first block whole and only one byte of the
      // second.
      ASSERT_EQ(0, ftruncate(sink.file, kBlock + 1));
    }
    // The outputs start out non-zero so the test can see a failure clear them all.
    const void* out = &data;
    uint32_t length = 7;
    int more = 7;
    int failed = fault == kReadFails ? 1 : 0;
    if (fault == kFileCut) {
      // The first block is whole; the second is not.
      ASSERT_EQ(0, source.getData(&out, &length, &more));
      // The first block still reads as all 64 bytes.
      EXPECT_EQ(kBlock, length);
      failed = source.getData(&out, &length, &more);
    } else {
      failed = source.getData(&out, &length, &more);
    }
    EXPECT_EQ(1, failed);
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(0u, length);
    EXPECT_EQ(0, more);
    // A failed read reports the system's reason; a cut file, what is missing.
    EXPECT_EQ(fault == kReadFails ? ZU_ERR_SYSTEM : ZU_ERR_SPILL_FILE_SHORT, errors.lastNumber());

    ASSERT_EQ(0, source.reset());
    std::vector<Stretch> pieces;
    int copyFailed = 0;
    // Copies of 32 bytes stop at the first failure; whatever arrived before it must be a prefix of
    // the data.
    std::string copied = zutest::drainCopies(&source, kBlock / 2, &pieces, &copyFailed);
    EXPECT_EQ(1, copyFailed);
    EXPECT_EQ(data.substr(0, copied.size()), copied);
    // A failing read yields nothing; the cut file can give at most its whole first block of 64
    // bytes.
    EXPECT_LE(copied.size(), fault == kReadFails ? 0u : size_t{kBlock});
    source.freeMemory();
    if (directory >= 0) close(directory);
  }
}

}  // namespace
