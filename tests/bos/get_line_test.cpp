/*
 * Tests bosgetbl, which takes one logical line of a NUL-terminated text from *position, copies it
 * into line with a terminator, stores its length and moves the position past the line end. A line
 * feed inside single or double quotes stays in the line, a line starting with ';' comes back as
 * ";" alone, and a ctrl-z ends the text. A negative length marks end of text (-1) or a line longer
 * than the maximum (-2), and neither moves the position.
 */
#include <gtest/gtest.h>

#include <string>

#include "zu/bos/bos.h"

namespace {

struct LineCase {
  const char* name;
  std::string text;
  // Most characters the line may hold; the buffer needs one more byte for the terminator.
  uint16_t maximum;
  int16_t length;
  std::string line;
  uint16_t position;  // after the call
};

// Worked case: in "a'b\nc'd\ne" the quote opened at 1 closes at 5, so the line feed at 3 is kept
// and the first unquoted one, at 7, ends the line: length 7, position 8. A CR before LF is dropped
// and skipped, so "abc\r\n" moves the position to 5. Ctrl-z leaves the position on itself, so the
// next call gets -1.
TEST(Bosgetbl, OneLogicalLinePerCall) {
  const LineCase cases[] = {
      {"plain", "abc\ndef", 10, 3, "abc", 4},
      {"crlf", "abc\r\ndef", 10, 3, "abc", 5},
      {"last line without end", "abc", 10, 3, "abc", 3},
      {"empty line", "\nx", 10, 0, "", 1},
      {"single quotes hold a line feed", "a'b\nc'd\ne", 20, 7, "a'b\nc'd", 8},
      {"double quotes hold a line feed", "\"x\ny\"\n", 20, 5, "\"x\ny\"", 6},
      {"inner stretch inside outer", "'a\"b\"c\n'\nz", 20, 8, "'a\"b\"c\n'", 9},
      {"outer quote inside inner stretch", "\"a'b\"c'\nd", 20, 9, "\"a'b\"c'\nd", 9},
      {"comment with crlf", "; note\r\nnext", 20, 1, ";", 8},
      {"comment at end", ";note", 20, 1, ";", 5},
      {"stops before ctrl-z", "ab\x1a" "cd", 20, 2, "ab", 2},
      {"carriage return alone is kept", "a\rb\n", 20, 3, "a\rb", 4},
  };
  for (const LineCase& c : cases) {
    uint16_t position = 0;
    char line[64];
    int16_t length = 0;
    bosgetbl(c.text.c_str(), &position, line, c.maximum, &length);
    EXPECT_EQ(c.length, length) << c.name;
    EXPECT_EQ(c.line, std::string(line)) << c.name;
    EXPECT_EQ(c.position, position) << c.name;
  }
}

TEST(Bosgetbl, EndOfTextAndOverlongLines) {
  char line[8] = "keep";
  int16_t length = 0;
  uint16_t position = 0;
  // Ctrl-z at the position gives -1, leaves the position at 0 and does not touch the line buffer.
  bosgetbl("\x1a" "abc", &position, line, 5, &length);
  EXPECT_EQ(-1, length);
  EXPECT_EQ(0, position);
  EXPECT_STREQ("keep", line);

  position = 4;
  bosgetbl("abc\n", &position, line, 5, &length);
  EXPECT_EQ(-1, length);  // the terminating NUL

  position = 0;
  // Eight characters against a maximum of 5 give -2. The first 5 are still copied and terminated,
  // which is why the buffer is larger than the maximum.
  bosgetbl("abcdefgh\n", &position, line, 5, &length);
  EXPECT_EQ(-2, length);
  EXPECT_STREQ("abcde", line);
  EXPECT_EQ(0, position);  // not updated

  position = 0;
  // A line of exactly the maximum is accepted, and the position moves past its line feed.
  bosgetbl("abcde\n", &position, line, 5, &length);  // exactly fits
  EXPECT_EQ(5, length);
  EXPECT_EQ(6, position);
}

TEST(Bosgetbl, WalksAllLines) {
  const char* text = "first\n;comment\n'multi\nline'\nlast";
  std::string seen;
  uint16_t position = 0;
  char line[64];
  int16_t length = 0;
  // Calls repeat until a negative length. A maximum of 63 leaves room for the terminator in the
  // 64-byte buffer.
  for (;;) {
    bosgetbl(text, &position, line, 63, &length);
    if (length < 0) break;
    seen += std::string(line) + "|";
  }
  EXPECT_EQ("first|;|'multi\nline'|last|", seen);
}

}  // namespace
