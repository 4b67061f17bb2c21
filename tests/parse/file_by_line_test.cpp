/*
 * Exercises ZuFileByLine, which reads a file through a buffer whose size is chosen at openFile and
 * hands out each line as a ZuSubString view, with flags for completeness and end of file and the
 * line's byte offset. A file is opened first, and settings such as setKeepLineBreak and
 * setDecryption are applied after openFile; a later openFile starts without the decryption
 * setting. readAll drives getNextLine until isEof and records the reader state after every call,
 * so tests can check the pieces, their offsets and the final empty end-of-file entry. Push-back,
 * blank-line skipping, deciphering, refused sizes and reopening each get their own test.
 */
#include "zu/parse/file_by_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"
#include "zu/security/scrambler.h"

namespace {

using zutest::ErrorListScope;
using zutest::ScratchDir;

// Copies exactly length bytes from the view; no terminator is read.
std::string text(const ZuSubString& line) {
  return std::string(reinterpret_cast<const char*>(line.data), line.length);
}

// State recorded right after one getNextLine: the copied text plus what isComplete, isEof and
// getLineOffset report for that same line.
struct Line {
  std::string text;
  bool complete;
  bool eof;
  int64_t offset;
};

// Every line up to and including the empty one at the end.
std::vector<Line> readAll(ZuFileByLine& reader) {
  std::vector<Line> lines;
  ZuSubString line;
  // The guard caps the loop at 10000 reads, so a reader that never reports end of file fails the
  // test instead of hanging.
  for (int guard = 0; guard < 10000; ++guard) {
    // Every call must return 0, the final end-of-file one included.
    EXPECT_EQ(reader.getNextLine(line), 0);
    lines.push_back({text(line), reader.isComplete(), reader.isEof(), reader.getLineOffset()});
    // The end-of-file line is pushed before the break, so a finished read always ends with that
    // empty entry.
    if (reader.isEof()) break;
  }
  return lines;
}

// "a\nb" gives three entries: "a\n", then "b" at offset 2 with no break and not yet at the end,
// then an empty line flagged eof.
TEST(FileByLine, LastLineWithoutBreakThenEmptyAtEnd) {
  ScratchDir dir;
  std::string path = dir.write("ab.txt", "a\nb");
  ZuFileByLine reader;
  ASSERT_EQ(reader.openFile(path.c_str(), 2048), 0);
  std::vector<Line> lines = readAll(reader);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "a\n");
  EXPECT_FALSE(lines[0].eof);
  EXPECT_EQ(lines[1].text, "b");
  EXPECT_FALSE(lines[1].eof);
  EXPECT_EQ(lines[1].offset, 2);
  EXPECT_EQ(lines[2].text, "");
  EXPECT_TRUE(lines[2].eof);
  // The highest offset is 3, the byte count of the file.
  EXPECT_EQ(reader.getHighestOffset(), 3);
}

// A 5000-byte line read through a 2048-byte buffer comes as pieces of 2044 bytes, four fewer than
// the buffer size, and each is flagged incomplete. The third piece holds the remaining 5000 - 2 *
// 2044 = 912 bytes plus the break and is complete. That makes five entries: three pieces, "end\n"
// and the end-of-file line.
TEST(FileByLine, LongLineComesInPiecesCutBeforeTheBufferEnd) {
  ScratchDir dir;
  std::string longLine;
  for (int i = 0; i < 5000; ++i) longLine += static_cast<char>('a' + i % 26);
  std::string path = dir.write("long.txt", longLine + "\nend\n");
  ZuFileByLine reader;
  ASSERT_EQ(reader.openFile(path.c_str(), 2048), 0);
  std::vector<Line> lines = readAll(reader);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].text, longLine.substr(0, 2044));
  EXPECT_FALSE(lines[0].complete);
  EXPECT_EQ(lines[1].text, longLine.substr(2044, 2044));
  EXPECT_FALSE(lines[1].complete);
  // Offsets count bytes of the file, so the second piece starts at 2044.
  EXPECT_EQ(lines[1].offset, 2044);
  EXPECT_EQ(lines[2].text, longLine.substr(4088) + "\n");
  EXPECT_TRUE(lines[2].complete);
  EXPECT_EQ(lines[3].text, "end\n");
  EXPECT_TRUE(lines[4].eof);
}

// Small buffers make lines straddle refills; every buffer size must give
// the same lines, CR kept as part of the line.
TEST(FileByLine, LinesAcrossBufferBoundariesAndCrLf) {
  ScratchDir dir;
  std::string content = "first line\r\n\r\nx\nthird, longer line here\r\nlast";
  std::string path = dir.write("crlf.txt", content);
  // Sizes start at 5, the smallest openFile accepts, so lines straddle many refills; 64 holds the
  // whole 45-byte text.
  for (uint32_t size : {5u, 6u, 7u, 11u, 16u, 64u}) {
    SCOPED_TRACE(size);
    ZuFileByLine reader;
    ASSERT_EQ(reader.openFile(path.c_str(), size), 0);
    std::string joined;
    std::vector<Line> lines = readAll(reader);
    for (const Line& l : lines) joined += l.text;
    // Joining the pieces must rebuild the text byte for byte at every size, so nothing is lost or
    // repeated at a refill.
    EXPECT_EQ(joined, content);
    ASSERT_TRUE(lines.back().eof);
    // Only at 64 is no line split, giving five lines plus the end-of-file entry; the fourth line
    // starts at 12 + 2 + 2 = 16.
    if (size >= 64) {
      ASSERT_EQ(lines.size(), 6u);
      EXPECT_EQ(lines[0].text, "first line\r\n");
      EXPECT_EQ(lines[1].text, "\r\n");
      EXPECT_EQ(lines[3].offset, 16);
    }
  }
}

TEST(FileByLine, WithoutLineBreaksTheViewsEndBeforeTheBreak) {
  ScratchDir dir;
  std::string path = dir.write("nb.txt", "one\ntwo\n");
  ZuFileByLine reader;
  ASSERT_EQ(reader.openFile(path.c_str(), 64), 0);
  // Set after openFile; the views then stop before the "\n".
  reader.setKeepLineBreak(false);
  ZuSubString line;
  ASSERT_EQ(reader.getNextLine(line), 0);
  EXPECT_EQ(text(line), "one");
  ASSERT_EQ(reader.getNextLine(line), 0);
  EXPECT_EQ(text(line), "two");
}

// Push-back, both inside the buffered stretch and after the buffer moved on.
TEST(FileByLine, UngetDeliversTheLastLineAgain) {
  ScratchDir dir;
  std::string path = dir.write("unget.txt", "alpha\nbravo\ncharlie\ndelta\n");
  for (uint32_t size : {8u, 9u, 13u, 4096u}) {
    SCOPED_TRACE(size);
    ZuFileByLine reader;
    ASSERT_EQ(reader.openFile(path.c_str(), size), 0);
    ZuSubString line;
    ASSERT_EQ(reader.getNextLine(line), 0);
    ASSERT_EQ(reader.getNextLine(line), 0);
    EXPECT_EQ(text(line), "bravo\n");
    reader.ungetLine();
    // After ungetLine the next read starts again at 6, the length of "alpha\n".
    EXPECT_EQ(reader.getNextLineOffset(), 6);
    ASSERT_EQ(reader.getNextLine(line), 0);
    EXPECT_EQ(text(line), "bravo\n");
    ASSERT_EQ(reader.getNextLine(line), 0);
    EXPECT_EQ(text(line), "charlie\n");
    ASSERT_EQ(reader.getNextLine(line), 0);
    EXPECT_EQ(text(line), "delta\n");
    reader.ungetLine();
    ASSERT_EQ(reader.getNextLine(line), 0);
    EXPECT_EQ(text(line), "delta\n");
    ASSERT_EQ(reader.getNextLine(line), 0);
    EXPECT_TRUE(reader.isEof());
    // Ungetting the end-of-file entry yields it once more, again empty and flagged eof.
    reader.ungetLine();
    ASSERT_EQ(reader.getNextLine(line), 0);
    EXPECT_TRUE(reader.isEof());
    EXPECT_EQ(line.length, 0u);
  }
}

TEST(FileByLine, NonBlankSkipsWhiteLines) {
  ScratchDir dir;
  // Lines holding only spaces, tabs or a CR count as blank and are skipped.
  std::string path = dir.write("blank.txt", "\n  \t\n\r\nword\n \n");
  ZuFileByLine reader;
  ASSERT_EQ(reader.openFile(path.c_str(), 64), 0);
  ZuSubString line;
  ASSERT_EQ(reader.getNextNonBlankLine(line), 0);
  EXPECT_EQ(text(line), "word\n");
  // "word\n" begins at 1 + 4 + 2 = 7.
  EXPECT_EQ(reader.getLineOffset(), 7);
  // The trailing " \n" is blank too, so the next call lands on the end-of-file entry.
  ASSERT_EQ(reader.getNextNonBlankLine(line), 0);
  EXPECT_TRUE(reader.isEof());
  EXPECT_EQ(line.length, 0u);
}

TEST(FileByLine, ScrambledLinesAreDeciphered) {
  ScratchDir dir;
  std::string plain = "select *\nfrom t;\n";
  std::vector<unsigned char> bytes(plain.begin(), plain.end());
  // encrypt scrambles the bytes in place in line mode; checking that the result differs keeps the
  // test from passing on unchanged text.
  ASSERT_EQ(encrypt(bytes.data(), static_cast<uint32_t>(bytes.size()), ZU_SCRAMBLE_LINES, nullptr), 0);
  std::string scrambled(bytes.begin(), bytes.end());
  ASSERT_NE(scrambled, plain);
  std::string path = dir.write("enc.txt", scrambled);
  // A 6-byte buffer makes deciphering cross refills, while 2048 holds the whole file.
  for (uint32_t size : {6u, 2048u}) {
    ZuFileByLine reader;
    ASSERT_EQ(reader.openFile(path.c_str(), size), 0);
    reader.setDecryption(ZU_SCRAMBLE_LINES);
    std::string joined;
    for (const Line& l : readAll(reader)) joined += l.text;
    EXPECT_EQ(joined, plain);
    // Without the setting the bytes come as stored.
    ASSERT_EQ(reader.openFile(path.c_str(), size), 0);
    joined.clear();
    for (const Line& l : readAll(reader)) joined += l.text;
    EXPECT_EQ(joined, scrambled);
  }
}

TEST(FileByLine, OpenRefusesTinyBufferAndMissingFile) {
  ScratchDir dir;
  std::string path = dir.write("x.txt", "x\n");
  // ErrorListScope supplies lastNumber, the error number reported last while the scope is alive.
  ErrorListScope errors;
  ZuFileByLine reader;
  // Sizes 0, 1 and 4 are each refused with return 1 and ZU_ERR_LINE_BUFFER_SMALL, leaving no file
  // open; 5 is the first size accepted.
  for (uint32_t size : {0u, 1u, 4u}) {
    EXPECT_EQ(reader.openFile(path.c_str(), size), 1);
    EXPECT_EQ(errors.lastNumber(), ZU_ERR_LINE_BUFFER_SMALL);
    EXPECT_FALSE(reader.isOpen());
  }
  EXPECT_EQ(reader.openFile(path.c_str(), 5), 0);
  ZuSubString line;
  EXPECT_EQ(reader.getNextLine(line), 0);
  EXPECT_EQ(text(line), "x\n");
  EXPECT_EQ(reader.closeFile(), 0);
  // After closeFile, reading returns 1 instead of a line.
  EXPECT_EQ(reader.getNextLine(line), 1);
  // A missing path returns 1 and reports ZU_ERR_FILE_NOT_FOUND.
  EXPECT_EQ(reader.openFile(dir.file("missing").c_str(), 64), 1);
  EXPECT_EQ(errors.lastNumber(), ZU_ERR_FILE_NOT_FOUND);
}

// Reopening by the reader's own path, which the reopen frees, starts over
// on the same file.
TEST(FileByLine, ReopensByItsOwnPath) {
  ScratchDir dir;
  std::string path = dir.write("own.txt", "first\nsecond\n");
  ZuFileByLine reader;
  ASSERT_EQ(reader.openFile(path.c_str(), 64), 0);
  ZuSubString line;
  ASSERT_EQ(reader.getNextLine(line), 0);
  // The argument is the reader's own string. The equal path afterwards and the first line read
  // again show that the reopen handled it.
  ASSERT_EQ(reader.openFile(reader.getPath(), 64), 0);
  EXPECT_STREQ(reader.getPath(), path.c_str());
  ASSERT_EQ(reader.getNextLine(line), 0);
  EXPECT_EQ(text(line), "first\n");
}

}  // namespace
