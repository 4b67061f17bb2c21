// The block temporary file against a plain byte vector, its byte orders,
// refusals, failed file reads and transfers over a loopback connection.
#include "zu/net/blk_tmp_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "net/loopback.h"
#include "support/test_support.h"
#include "zu/core/error_numbers.h"
#include "zu/net/tcpip.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A pipe connected to a loopback listener, with the server's end.
struct Connected {
  nettest::Listener listener;
  ZuTCPIP pipe;
  int server = -1;
  Connected() {
    pipe.timeout = 5000;
    // The server end is accepted only after a successful open, so tests assert server >= 0 to
    // catch a failed connection.
    if (pipe.openPipe(listener.port(), nullptr, "127.0.0.1", nullptr) == ZU_NET_OK) {
      server = listener.accept();
    }
  }
  ~Connected() {
    // Tests that close the server end themselves reset it to -1, so it is not closed twice.
    if (server >= 0) close(server);
  }
};

// Reads the whole stream from offset 0; a return of 0 is success.
Bytes contents(BlkTmpFile& stream) {
  Bytes out(stream.getLength());
  EXPECT_EQ(0, stream.read(0, out.data(), stream.getLength()));
  return out;
}

Bytes fileBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Values wrap modulo 256, so counting(3, 254) gives FE FF 00.
Bytes counting(uint32_t n, uint8_t from = 0) {
  Bytes out(n);
  for (uint32_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(from + i);
  return out;
}

TEST(BlkTmpFile, OlderBlocksSpillWhileTheNewestTwoStayInMemory) {
  zutest::ErrorListScope errors;
  // With 8-byte blocks, 20 bytes form blocks 0-7, 8-15 and 16-19. Only the first is spilled,
  // giving a file size of 8.
  BlkTmpFile stream(8);
  ASSERT_EQ(0, stream.initialize(1));
  Bytes data = counting(20);
  ASSERT_EQ(0, stream.append(data.data(), 20));
  EXPECT_EQ(20u, stream.getLength());
  EXPECT_EQ(20u, stream.getPosition());
  EXPECT_EQ(8u, stream.getFileSize());
  ASSERT_NE(nullptr, stream.getPath());
  EXPECT_EQ(counting(8), fileBytes(stream.getPath()));
  EXPECT_EQ(data, contents(stream));
  // Bytes 16 to 19 sit in the current buffer: a lent pointer there covers
  // exactly them.
  void* pointer = nullptr;
  uint32_t available = 0;
  // The last argument 0 asks for a window that is only read.
  ASSERT_EQ(0, stream.tmpPointer(16, &pointer, &available, 0));
  EXPECT_EQ(4u, available);
  EXPECT_EQ(16, static_cast<uint8_t*>(pointer)[0]);
  std::string path = stream.getPath();
  // Clearing and closing removes the spill file, so the path is gone and access() no longer finds
  // it.
  stream.clearAndClose();
  EXPECT_EQ(nullptr, stream.getPath());
  EXPECT_NE(0, access(path.c_str(), F_OK));
}

TEST(BlkTmpFile, IntegersFollowTheConfiguredByteOrder) {
  struct Case {
    uint16_t bigEndianNative;
    Bytes appended32;   // appendInt32(0x01020304)
    uint16_t read16;    // readInt16 of bytes 01 02
    uint16_t readBE16;  // readBEInt16 of bytes 01 02
  };
  // Nonzero settings, 1 and 7 alike, give big-endian order, while 0 gives little-endian.
  // readBEInt16 returns the opposite of readInt16 in each case.
  const Case cases[] = {
      {1, {1, 2, 3, 4}, 0x0102, 0x0201},
      {0, {4, 3, 2, 1}, 0x0201, 0x0102},
      {7, {1, 2, 3, 4}, 0x0102, 0x0201},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bigEndianNative);
    BlkTmpFile stream(3);
    ASSERT_EQ(0, stream.initialize(c.bigEndianNative));
    ASSERT_EQ(0, stream.appendInt32(0x01020304));
    EXPECT_EQ(c.appended32, contents(stream));
    const uint8_t pair[2] = {1, 2};
    ASSERT_EQ(0, stream.append(pair, 2));
    // Offset 4 is where the two appended bytes start, after the four from appendInt32.
    stream.setPosition(4);
    uint16_t value = 0;
    ASSERT_EQ(0, stream.readInt16(&value));
    EXPECT_EQ(c.read16, value);
    // A 16-bit read advances the cursor from 4 to 6.
    EXPECT_EQ(6u, stream.getPosition());
    stream.setPosition(4);
    ASSERT_EQ(0, stream.readBEInt16(&value));
    EXPECT_EQ(c.readBE16, value);
    // Every width round-trips through append and readInt at any block split.
    stream.clear();
    ASSERT_EQ(0, stream.appendInt8(0xAB));
    ASSERT_EQ(0, stream.appendInt16(0x1234));
    ASSERT_EQ(0, stream.appendInt32(0x89ABCDEF));
    ASSERT_EQ(0, stream.appendInt64(0x0102030405060708ULL));
    // The values take 1 + 2 + 4 + 8 = 15 bytes, so 3-byte blocks split each of them. Position 1
    // skips the 8-bit value.
    stream.setPosition(1);
    uint16_t a = 0;
    uint32_t b = 0;
    uint64_t d = 0;
    ASSERT_EQ(0, stream.readInt16(&a));
    ASSERT_EQ(0, stream.readInt32(&b));
    ASSERT_EQ(0, stream.readInt64(&d));
    EXPECT_EQ(0x1234, a);
    EXPECT_EQ(0x89ABCDEFu, b);
    EXPECT_EQ(0x0102030405060708ULL, d);
    // A read past the end fails but still moves the cursor.
    EXPECT_EQ(1, stream.readInt32(&b));
    // The cursor was at 15 and moves on by the 4 requested bytes to 19.
    EXPECT_EQ(19u, stream.getPosition());
  }
}

TEST(BlkTmpFile, RefusesAZeroBlockAndWritesPastTheEnd) {
  {
    zutest::ErrorListScope errors;
    // A zero block size fails initialization with ZU_ERR_BLOCK_SIZE_ZERO, and later appends fail
    // without adding anything.
    BlkTmpFile stream(0);
    EXPECT_EQ(1, stream.initialize(1));
    EXPECT_EQ(ZU_ERR_BLOCK_SIZE_ZERO, errors.lastNumber());
    const uint8_t byte = 1;
    EXPECT_EQ(1, stream.append(&byte, 1));
    EXPECT_EQ(0u, stream.getLength());
  }
  zutest::ErrorListScope errors;
  BlkTmpFile stream(4);
  ASSERT_EQ(0, stream.initialize(1));
  Bytes data = counting(10);
  ASSERT_EQ(0, stream.append(data.data(), 10));
  const uint8_t patch[2] = {0xEE, 0xEE};
  // The stream holds 10 bytes, so starting at 11 would leave a gap and is refused with the
  // contents unchanged. A start equal to the length is allowed.
  EXPECT_EQ(1, stream.write(11, patch, 2));
  EXPECT_EQ(data, contents(stream));
  // Four bytes starting two before the end extend the stream by two.
  const uint8_t four[4] = {0xA0, 0xA1, 0xA2, 0xA3};
  ASSERT_EQ(0, stream.write(8, four, 4));
  EXPECT_EQ(12u, stream.getLength());
  Bytes expected = counting(8);
  expected.insert(expected.end(), four, four + 4);
  EXPECT_EQ(expected, contents(stream));
  uint8_t out[4];
  // 10 + 3 reaches past the 12-byte end. A zero-length read at 13 fails because its start lies
  // beyond the end.
  EXPECT_EQ(1, stream.read(10, out, 3));
  EXPECT_EQ(1, stream.read(13, out, 0));
}

TEST(BlkTmpFile, CopyTakesAnotherStreamsBytesAndFailsPastItsEnd) {
  zutest::ErrorListScope errors;
  BlkTmpFile from(5);
  BlkTmpFile to(3);
  ASSERT_EQ(0, from.initialize(1));
  ASSERT_EQ(0, to.initialize(1));
  Bytes data = counting(40, 100);
  ASSERT_EQ(0, from.append(data.data(), 40));
  // Takes 30 bytes from offset 3 of the source, which are data[3] to data[32].
  ASSERT_EQ(0, to.copy(3, &from, 30));
  EXPECT_EQ(Bytes(data.begin() + 3, data.begin() + 33), contents(to));
  // 35 + 10 = 45 runs past the source's 40 bytes. A start of 41 lies beyond it even for one byte.
  EXPECT_EQ(1, to.copy(35, &from, 10));
  EXPECT_EQ(1, to.copy(41, &from, 1));
}

// Random appends, overwrites, reads, lent windows and truncations against a
// plain vector, with blocks small enough that every call crosses the tail
// buffers and the spill file.
TEST(BlkTmpFile, BehavesLikeAByteVector) {
  // Block size 1 makes every byte its own block, while 64 lets short operations stay inside one
  // block.
  for (uint32_t blockSize : {1u, 5u, 16u, 64u}) {
    for (uint32_t seed = 1; seed <= 4; ++seed) {
      SCOPED_TRACE(testing::Message() << "block " << blockSize << " seed " << seed);
      zutest::ErrorListScope errors;
      std::mt19937 random(seed * 7919 + blockSize);
      // Yields a value in [0, n); n == 0 returns 0 rather than dividing by zero.
      auto below = [&](uint32_t n) { return n == 0 ? 0u : static_cast<uint32_t>(random() % n); };
      BlkTmpFile stream(blockSize);
      ASSERT_EQ(0, stream.initialize(1));
      Bytes model;
      uint8_t next = 1;
      // Bytes come from a running counter, so a byte put in the wrong place usually differs from
      // the model.
      auto fresh = [&](uint32_t n) {
        Bytes out(n);
        for (auto& byte : out) byte = next++;
        return out;
      };
      for (int step = 0; step < 600; ++step) {
        uint32_t length = static_cast<uint32_t>(model.size());
        // Above 3000 bytes, appends drop from two cases out of six to one out of five, which keeps
        // the length from running away.
        switch (below(model.size() > 3000 ? 5 : 6)) {
          case 0:
          case 5: {
            Bytes data = fresh(below(3 * blockSize + 20));
            ASSERT_EQ(0, stream.append(data.data(), static_cast<uint32_t>(data.size())));
            model.insert(model.end(), data.begin(), data.end());
            break;
          }
          case 1: {
            // The start may equal the length, which makes the write an append.
            uint32_t at = below(length + 1);
            Bytes data = fresh(below(2 * blockSize + 10));
            ASSERT_EQ(0, stream.write(at, data.data(), static_cast<uint32_t>(data.size())));
            if (model.size() < at + data.size()) model.resize(at + data.size());
            std::copy(data.begin(), data.end(), model.begin() + at);
            break;
          }
          case 2: {
            uint32_t at = below(length + 1);
            // n is chosen so that the read ends at or before the end. A read one byte longer must
            // then fail.
            uint32_t n = below(length - at + 1);
            Bytes out(n);
            ASSERT_EQ(0, stream.read(at, out.data(), n));
            ASSERT_EQ(Bytes(model.begin() + at, model.begin() + at + n), out);
            Bytes beyond(n + 1);
            EXPECT_EQ(1, stream.read(at, beyond.data(), length - at + 1));
            break;
          }
          case 3: {
            uint32_t at = below(length + 1);
            uint32_t before = stream.getPosition();
            ASSERT_EQ(0, stream.truncate(at));
            model.resize(at);
            // Truncating below the length moves the cursor to the cut, while a cut at the length
            // leaves the cursor where it was.
            EXPECT_EQ(at < length ? at : before, stream.getPosition());
            break;
          }
          case 4: {
            if (length == 0) break;
            uint32_t at = below(length);
            uint16_t forWrite = static_cast<uint16_t>(below(2));
            void* pointer = nullptr;
            uint32_t available = 0;
            // Whether for reading or writing, a window never reaches past the end or beyond one
            // block.
            ASSERT_EQ(0, stream.tmpPointer(at, &pointer, &available, forWrite));
            ASSERT_GE(available, 1u);
            ASSERT_LE(available, length - at);
            ASSERT_LE(available, blockSize);
            auto* bytes = static_cast<uint8_t*>(pointer);
            ASSERT_EQ(0, std::memcmp(bytes, model.data() + at, available));
            // Changes go only through the raw pointer and into the model. Later reads and the
            // final comparison show whether the stream picked them up.
            if (forWrite != 0) {
              uint32_t n = 1 + below(available);
              Bytes data = fresh(n);
              std::memcpy(bytes, data.data(), n);
              std::copy(data.begin(), data.end(), model.begin() + at);
            }
            break;
          }
        }
        ASSERT_EQ(model.size(), stream.getLength());
      }
      ASSERT_EQ(model, contents(stream));
      // Reading back through a fresh window writes the last changes home.
      void* pointer = nullptr;
      uint32_t available = 0;
      ASSERT_EQ(0, stream.tmpPointer(stream.getLength(), &pointer, &available, 0));
      EXPECT_EQ(0u, available);
      if (stream.getPath() != nullptr) {
        Bytes file = fileBytes(stream.getPath());
        // The file may hold more than the spilled length, so only the first getFileSize() bytes
        // are compared.
        ASSERT_GE(file.size(), stream.getFileSize());
        file.resize(stream.getFileSize());
        EXPECT_EQ(Bytes(model.begin(), model.begin() + stream.getFileSize()), file);
      }
      // None of the random operations may have recorded an error.
      EXPECT_EQ(0, errors.list().getErrorCount());
    }
  }
}

// The descriptor this process holds on path, or -1.
int descriptorOf(const std::string& path) {
  // Follows the links in the Linux /proc/self/fd directory and keeps the last descriptor whose
  // target equals path.
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int found = -1;
  while (dirent* entry = readdir(dir)) {
    std::string link = std::string("/proc/self/fd/") + entry->d_name;
    // readlink does not terminate its output, so the string is built from the returned count n.
    char target[1100] = {};
    ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n > 0 && path == std::string(target, static_cast<size_t>(n))) found = atoi(entry->d_name);
  }
  closedir(dir);
  return found;
}

TEST(BlkTmpFile, AFailedFileReadIsNeverTakenAsData) {
  zutest::ErrorListScope errors;
  BlkTmpFile stream(4);
  ASSERT_EQ(0, stream.initialize(1));
  Bytes data = counting(30);
  ASSERT_EQ(0, stream.append(data.data(), 30));
  // 30 bytes in 4-byte blocks leave the newest two blocks (24-27 and 28-29) in memory, and the
  // first six, 24 bytes, in the file.
  ASSERT_EQ(24u, stream.getFileSize());
  int fd = descriptorOf(stream.getPath());
  ASSERT_GE(fd, 0);
  // The spill descriptor now refuses reads, so every read fails outright.
  int writeOnly = open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writeOnly, 0);
  int saved = dup(fd);
  // The spill descriptor number now refers to /dev/null opened write-only. saved keeps the real
  // file for restoring it.
  ASSERT_EQ(fd, dup2(writeOnly, fd));
  close(writeOnly);
  uint8_t out[8];
  // Prefilled so that any bytes a failed read leaves behind can be seen.
  std::memset(out, 0x5A, sizeof out);
  EXPECT_EQ(1, stream.read(2, out, 8));
  EXPECT_NE(0, errors.list().getErrorCount());
  void* pointer = nullptr;
  // Preset to 7 so the test can see the failure reset it to 0.
  uint32_t available = 7;
  EXPECT_EQ(1, stream.tmpPointer(3, &pointer, &available, 0));
  EXPECT_EQ(0u, available);
  // Truncating to 6 falls inside the spilled 24 bytes and fails while the file cannot be read.
  EXPECT_EQ(1, stream.truncate(6));
  Connected link;
  ASSERT_GE(link.server, 0);
  EXPECT_EQ(1, stream.writeToWire(0, &link.pipe, 10, 0));
  // With the file restored, the same read succeeds, so the earlier failures left the stream
  // usable.
  ASSERT_EQ(fd, dup2(saved, fd));
  close(saved);
  ASSERT_EQ(0, stream.read(2, out, 8));
  EXPECT_EQ(Bytes(data.begin() + 2, data.begin() + 10), Bytes(out, out + 8));
}

std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(BlkTmpFile, ReceivesFromAndSendsToTheWire) {
  // Blocks of 3 and 16 bytes spread the 700 received bytes over many blocks, while 4096 holds them
  // in one.
  for (uint32_t blockSize : {3u, 16u, 4096u}) {
    SCOPED_TRACE(blockSize);
    zutest::ErrorListScope errors;
    Connected link;
    ASSERT_GE(link.server, 0);
    BlkTmpFile stream(blockSize);
    ASSERT_EQ(0, stream.initialize(1));
    const uint8_t head[2] = {0xFE, 0xFF};
    ASSERT_EQ(0, stream.append(head, 2));
    Bytes data = counting(700, 9);
    ASSERT_TRUE(nettest::sendBytes(link.server, text(data)));
    // Preset to 7 to show that the call writes 0 when the full count arrives.
    int ended = 7;
    // The 700 bytes land after the 2-byte head, giving a length of 702 with the cursor at the end.
    ASSERT_EQ(0, stream.appendFromWire(&link.pipe, 700, 0, 0, &ended));
    EXPECT_EQ(0, ended);
    EXPECT_EQ(702u, stream.getLength());
    EXPECT_EQ(702u, stream.getPosition());
    Bytes all(head, head + 2);
    all.insert(all.end(), data.begin(), data.end());
    EXPECT_EQ(all, contents(stream));
    // A changed window is part of what is sent.
    void* pointer = nullptr;
    uint32_t available = 0;
    // A writable window at offset 1. The byte is changed through the pointer alone, and the send
    // starting at 1 must carry it.
    ASSERT_EQ(0, stream.tmpPointer(1, &pointer, &available, 1));
    static_cast<uint8_t*>(pointer)[0] = 0x77;
    all[1] = 0x77;
    ASSERT_EQ(0, stream.writeToWire(1, &link.pipe, 690, 0));
    EXPECT_EQ(text(Bytes(all.begin() + 1, all.begin() + 691)), nettest::readBytes(link.server, 690));
    // Asking to send past the end sends nothing and says why.
    EXPECT_EQ(1, stream.writeToWire(600, &link.pipe, 103, 0));
    EXPECT_EQ(ZU_ERR_NET_LIBRARY, errors.lastNumber());
    // The peer closing ends the receive: reported through the flag when
    // there is one, as a failure otherwise.
    ASSERT_TRUE(nettest::sendBytes(link.server, "xyz"));
    close(link.server);
    link.server = -1;
    ended = 0;
    // Ten bytes are requested but only three arrive before the close. The call still returns 0,
    // sets the flag and appends the three bytes, giving a length of 705.
    EXPECT_EQ(0, stream.appendFromWire(&link.pipe, 10, 0, 0, &ended));
    EXPECT_EQ(1, ended);
    EXPECT_EQ(705u, stream.getLength());
    Bytes tail(3);
    ASSERT_EQ(0, stream.read(702, tail.data(), 3));
    EXPECT_EQ("xyz", text(tail));
    // Without a flag to report the closed peer, the same situation returns 1.
    EXPECT_EQ(1, stream.appendFromWire(&link.pipe, 1, 0, 0, nullptr));
  }
}

}  // namespace
