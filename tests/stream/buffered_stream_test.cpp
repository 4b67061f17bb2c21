/*
 * Tests the buffered stream calls: buffopen opens a file from a byte or UTF-16 name, buffwrite
 * writes items or converts UTF-16 text, bufflush pushes the buffer out, and buffclose closes the
 * stream. Every failure returns 1 and records an error number in the scoped error list, which the
 * last test checks after each call.
 */
#include "zu/stream/buffered_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "support/test_support.h"
#include "zu/core/error_numbers.h"

namespace {

using zutest::ErrorListScope;
using zutest::ScratchDir;

// Reads the whole file in binary mode, so embedded NUL bytes survive in the returned string.
std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

TEST(BufferedStream, WritesItemsAndConvertedText) {
  ScratchDir dir;
  ErrorListScope errors;
  std::string path = dir.file("out.txt");
  FILE* stream = nullptr;
  ASSERT_EQ(buffopen(&stream, reinterpret_cast<const unsigned char*>(path.c_str()), "wb"), 0);
  unsigned char buffer[64];
  // With a 64-byte fully buffered space, nothing reaches the file until bufflush, so contents() is
  // only read after the flush.
  ASSERT_EQ(setvbuffer(stream, buffer, _IOFBF, sizeof buffer), 0);
  // Two items of three bytes each write all six bytes of "abcdef".
  ASSERT_EQ(buffwrite(stream, "abcdef", 3, 2), 0);
  ASSERT_EQ(buffwrite(stream, "ignored", 0, 5), 0);
  ASSERT_EQ(buffwrite(stream, "ignored", 5, 0), 0);
  // Units past count are not written; the NUL inside is.
  const char16_t text[] = u"-\u00e9\u20ac\0x\U0001F600zz";
  // Seven units of two bytes are '-', é, €, NUL, 'x' and one surrogate pair. They convert to 1+2+3
  // = 6 bytes, then NUL, 'x' and four bytes, which gives the 12-byte prefix expected below.
  ASSERT_EQ(buffwrite(stream, text, 2, 7, 1), 0);
  ASSERT_EQ(bufflush(stream), 0);
  EXPECT_EQ(contents(path), std::string("abcdef-\xC3\xA9\xE2\x82\xAC", 12) + std::string(1, '\0') +
                                "x\xF0\x9F\x98\x80");
  ASSERT_EQ(buffclose(stream), 0);
  EXPECT_EQ(errors.list().getErrorCount(), 0);
}

TEST(BufferedStream, Utf16NamesOpenAndStreamsCloseOnExec) {
  ScratchDir dir;
  std::string path = dir.file("caf\xC3\xA9.txt");
  std::u16string wide;
  // Each byte of the directory path becomes one UTF-16 unit, so the name should match the UTF-8
  // path built above.
  for (char c : dir.file("caf")) wide += static_cast<char16_t>(c);
  wide += u"\u00e9.txt";
  FILE* stream = nullptr;
  ASSERT_EQ(buffopen(&stream, wide.c_str(), u"w"), 0);
  EXPECT_EQ(fcntl(fileno(stream), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  ASSERT_EQ(buffwrite(stream, "x", 1, 1), 0);
  ASSERT_EQ(buffclose(stream), 0);
  EXPECT_EQ(contents(path), "x");
}

TEST(BufferedStream, FailuresAreRecorded) {
  ScratchDir dir;
  ErrorListScope errors;
  // A non-null value shows that a failed buffopen resets the stream pointer to null.
  FILE* stream = reinterpret_cast<FILE*>(1);
  std::string missing = dir.file("no/such/dir");
  EXPECT_EQ(buffopen(&stream, reinterpret_cast<const unsigned char*>(missing.c_str()), "r"), 1);
  EXPECT_EQ(stream, nullptr);
  EXPECT_EQ(errors.lastNumber(), ZU_ERR_FILE_NOT_FOUND);

  EXPECT_EQ(buffwrite(nullptr, "x", 1, 1), 1);
  EXPECT_EQ(errors.lastNumber(), ZU_ERR_NO_STREAM);

  const char16_t lone[] = {0xD800, u'a', 0};  // an unpaired surrogate
  FILE* sink = fopen("/dev/null", "w");
  ASSERT_NE(sink, nullptr);
  // The lone high surrogate cannot be converted, so nothing counts as written and the call fails.
  EXPECT_EQ(buffwrite(sink, lone, 2, 2, 1), 1);
  EXPECT_EQ(errors.lastNumber(), ZU_ERR_CONVERT_FAILED);
  fclose(sink);

  // A stream open for reading refuses every item.
  std::string path = dir.write("read-only", "data");
  FILE* reading = nullptr;
  ASSERT_EQ(buffopen(&reading, reinterpret_cast<const unsigned char*>(path.c_str()), "r"), 0);
  EXPECT_EQ(buffwrite(reading, "abc", 1, 3), 1);
  EXPECT_EQ(errors.lastNumber(), ZU_ERR_NO_SPACE);
  ASSERT_EQ(buffclose(reading), 0);

  // /dev/full takes the buffered bytes, then refuses them at the flush.
  FILE* full = nullptr;
  ASSERT_EQ(buffopen(&full, reinterpret_cast<const unsigned char*>("/dev/full"), "w"), 0);
  // The write only fills the buffer, so it succeeds; the device's refusal appears at the flush.
  ASSERT_EQ(buffwrite(full, "abc", 1, 3), 0);
  EXPECT_EQ(bufflush(full), 1);
  EXPECT_EQ(errors.lastNumber(), ZU_ERR_SYSTEM);
  fclose(full);
}

}  // namespace
