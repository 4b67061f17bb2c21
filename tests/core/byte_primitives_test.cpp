/*
 * Exercises the byte-level primitives: copies whose direction decides how overlaps come out, area
 * and element swaps, fills and zeroing, lengths, comparisons reduced to a sign, text copy and
 * append, and hexadecimal encoding and decoding. Each test calls the routines directly on stack or
 * heap buffers and checks the results through the helpers below. The dehexify tests open an
 * ErrorListScope first, so a rejected digit's error lands in a list the test can read back.
 */
#include "zu/core/byte_primitives.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "zu/core/error_numbers.h"
#include "zu/core/hexify.h"
#include "zu/core/str_routines.h"
#include "support/test_support.h"

namespace {

const unsigned char* U(const char* text) { return zuU(text); }

// Builds the string with an explicit length, so embedded NUL bytes and buffers that are not
// terminated still compare by content.
std::string bytes(const unsigned char* data, size_t n) { return std::string(reinterpret_cast<const char*>(data), n); }

TEST(ByteCopies, DirectionDecidesOverlaps) {
  unsigned char up[16] = "0123456789";
  // Copying upward by 5 over an overlap still gives a true move: digits 0 to 9 end up at offset 5
  // behind the untouched "01234".
  BUTMMCPD(up + 5, up, 10);
  EXPECT_EQ("012340123456789", bytes(up, 15));
  unsigned char down[16] = "abcde0123456789";
  BUTMEMCP(down, down + 5, 10);
  EXPECT_EQ("0123456789", bytes(down, 10));
  // The forward copy moving up repeats the leading bytes, as it always did;
  // the backward copy moving down repeats the trailing ones.
  unsigned char pattern[8] = "ab";
  // Each byte written at offset 2 is read again two bytes later, so "ab" is repeated: a, b, a, b.
  BUTMEMCP(pattern + 2, pattern, 4);
  EXPECT_EQ("ababab", bytes(pattern, 6));
  unsigned char tail[8] = "abcdef";
  // Going from the end: tail[3]='f', tail[2]='e', then tail[1] rereads the new tail[3] ('f') and
  // tail[0] rereads tail[2] ('e'), giving "efef".
  BUTMMCPD(tail, tail + 2, 4);
  EXPECT_EQ("efef", bytes(tail, 4));
  unsigned char apart[4] = {};
  BUTMEMCP(apart, U("abc"), 3);
  EXPECT_EQ("abc", bytes(apart, 3));
}

TEST(ByteSwaps, AreasAndElements) {
  // Longer than the 512-byte stack chunk, so the swap runs in pieces.
  std::string a(1300, 'a');
  std::string b(1300, 'b');
  a[1299] = 'A';
  // 1300 is two full 512-byte pieces plus 276 more, so the 'A' at index 1299 checks that the last
  // partial piece is swapped too.
  BUTMMSWP(a.data(), b.data(), 1300);
  EXPECT_EQ(std::string(1299, 'a') + "A", b);
  EXPECT_EQ(std::string(1300, 'b'), a);

  uint32_t elements[4] = {10, 20, 30, 40};
  // Swaps elements 0 and 3 by element size and returns 0.
  EXPECT_EQ(0, butswap(elements, 0, 3, sizeof elements[0]));
  EXPECT_EQ(40u, elements[0]);
  EXPECT_EQ(10u, elements[3]);
  // Swapping an element with itself leaves it unchanged.
  EXPECT_EQ(0, butswap(elements, 1, 1, sizeof elements[0]));
  EXPECT_EQ(20u, elements[1]);
}

TEST(ByteFills, ZeroAndFill) {
  unsigned char area[40];
  // The fill reports -1 even with zero length; the check on area[39] shows the first call reached
  // the last byte.
  EXPECT_EQ(-1, BUTU8FIL(area, 0x5A, sizeof area));
  EXPECT_EQ(-1, BUTU8FIL(area, 0, 0));
  EXPECT_EQ(0x5A, area[39]);
  // Clears bytes 3 to 15 inclusive; the checks on bytes 2 and 16 show the edges are kept.
  memZero(area + 3, 13);  // unaligned start and length
  EXPECT_EQ(0x5A, area[2]);
  EXPECT_EQ(0, area[3]);
  EXPECT_EQ(0, area[15]);
  EXPECT_EQ(0x5A, area[16]);
  // The count is in four-byte units: 3 units clear bytes 20 to 31, and byte 32 keeps 0x5A.
  memZero4Byte(area + 20, 3);
  EXPECT_EQ(0, area[31]);
  EXPECT_EQ(0x5A, area[32]);
  unsigned char copy[40];
  fastMemCopy(copy, area, 37);
  EXPECT_EQ(0, memcmp(copy, area, 37));
  memCopyAligned(copy, U("0123456789abcdefghi"), 19);
  EXPECT_EQ("0123456789abcdefghi", bytes(copy, 19));
}

// Heap texts of every length up to 40 end exactly at their NUL, so a length
// routine that read whole words past it would be caught by the sanitizer.
TEST(BUTSTLEN, ExactLengthsAtEveryAlignment) {
  for (size_t length = 0; length < 40; ++length) {
    std::unique_ptr<unsigned char[]> text(new unsigned char[length + 1]);
    memset(text.get(), 'x', length);
    text[length] = 0;
    EXPECT_EQ(length, BUTSTLEN(text.get()));
    if (length > 0) {
      // Starting one byte in shifts the alignment of the same text.
      EXPECT_EQ(length - 1, BUTSTLEN(text.get() + 1));
    }
  }
}

TEST(ByteComparisons, ReducedToSign) {
  EXPECT_EQ(1, BUTSTCMP(U("b"), U("a")));
  EXPECT_EQ(-1, BUTSTCMP(U("a"), U("ab")));
  EXPECT_EQ(0, BUTSTCMP(U("x"), U("x")));
  // 0xFF is above 'a' only when bytes compare as unsigned.
  EXPECT_EQ(1, BUTSTCMP(U("\xFF"), U("a")));  // unsigned
  EXPECT_EQ(-1, BUTMMCMP("abc", "abd", 3));
  EXPECT_EQ(0, BUTMMCMP("abc", "abd", 2));
  // A zero length compares equal whatever the bytes.
  EXPECT_EQ(0, BUTMMCMP("a", "b", 0));
  EXPECT_EQ(1, memCompareHuge("\x80", "\x7F", 1));
  EXPECT_EQ(1, memEqual("abcdefgh", "abcdefgh", 8));
  EXPECT_EQ(0, memEqual("abcdefgh", "abcdefgX", 8));
  EXPECT_EQ(1, memEqual("a", "b", 0));
  // Each byte of the first text must match the upper or the lower form at its position; 'd' in
  // "aBd" matches neither 'C' nor 'c'.
  EXPECT_EQ(1, memEqualCi(U("aBc"), U("ABC"), U("abc"), 3));
  EXPECT_EQ(0, memEqualCi(U("aBd"), U("ABC"), U("abc"), 3));
}

TEST(ByteTextCopies, CopyAndAppend) {
  unsigned char text[16];
  // Both return a pointer to the NUL they wrote, so 3 bytes copied give text+3 and 2 appended give
  // text+5.
  EXPECT_EQ(text + 3, BUTSTCPY(text, U("abc")));
  EXPECT_EQ(text + 5, BUTSTCAT(text, U("de")));
  EXPECT_EQ("abcde", std::string(reinterpret_cast<char*>(text)));
}

// ---- hexadecimal ----

TEST(Hexify, ValueAndBytes) {
  // Width 0 gives the fewest digits, a width that is too small is exceeded ("ABC" for width 2),
  // and the return value is the digit count, with a terminating NUL written.
  struct Case {
    uint32_t value;
    uint32_t width;
    const char* expected;
  } cases[] = {{0x1A, 4, "001A"}, {0, 0, "0"}, {0, 3, "000"}, {0xFFFFFFFF, 0, "FFFFFFFF"}, {0xABC, 2, "ABC"}};
  for (const Case& c : cases) {
    unsigned char out[16];
    EXPECT_EQ(strlen(c.expected), hexify(out, c.value, c.width));
    EXPECT_EQ(c.expected, std::string(reinterpret_cast<char*>(out)));
  }
  unsigned char out[16] = {};
  // Two uppercase digits per byte, so 3 bytes give 6 digits.
  EXPECT_EQ(6u, hexify(out, U("\x01\xAB\xF0"), 3));
  EXPECT_EQ("01ABF0", bytes(out, 6));
  EXPECT_EQ(6u, hexify_lowercase(out, U("\x01\xAB\xF0"), 3));
  EXPECT_EQ("01abf0", bytes(out, 6));
  EXPECT_EQ(4u, hexifyHuge(out, U("\xFF\x00"), 2));
  EXPECT_EQ("FF00", bytes(out, 4));
  // In place: the bytes themselves become their digits.
  unsigned char inPlace[8] = {0xDE, 0xAD, 0xBE, 0xEF};
  EXPECT_EQ(8u, hexify(inPlace, inPlace, 4));
  EXPECT_EQ("DEADBEEF", bytes(inPlace, 8));
  char16_t wide[8];
  EXPECT_EQ(8u, wideHexify(wide, U("\x0F\xA0"), 2));
  EXPECT_EQ(std::u16string(u"0FA0"), std::u16string(wide, 4));
}

TEST(Dehexify, PairsOddDigitAndErrors) {
  zutest::ErrorListScope errors;
  unsigned char out[8] = {};
  // An odd digit count decodes the last digit as a high nibble: "1a2" gives 0x1A, then 0x20. The
  // return value 0 means success.
  EXPECT_EQ(0, dehexify(out, U("1a2"), 3));
  EXPECT_EQ(0x1A, out[0]);
  EXPECT_EQ(0x20, out[1]);
  EXPECT_EQ(0, dehexifyHuge(out, U("FfeE"), 4));
  EXPECT_EQ(0xFF, out[0]);
  EXPECT_EQ(0xEE, out[1]);
  EXPECT_EQ(0, errors.list().getErrorCount());

  memset(out, 0, sizeof out);
  // The return value 1 marks a bad digit, and the error number is recorded in the scope's list.
  EXPECT_EQ(1, dehexify(out, U("12zz"), 4));
  EXPECT_EQ(0x12, out[0]);  // decoded before the bad digit: kept
  EXPECT_EQ(ZU_ERR_INVALID_HEX, errors.lastNumber());
  EXPECT_EQ(0, dehexify(out, U("1"), 1));
  EXPECT_EQ(0x10, out[0]);
  EXPECT_EQ(1, dehexify(out, U("g"), 1));

  EXPECT_EQ(0, wideDehexify(out, u"c3A9", 4));
  EXPECT_EQ(0xC3, out[0]);
  EXPECT_EQ(0xA9, out[1]);
  EXPECT_EQ(1, wideDehexify(out, u"\x0661" "0", 2));  // Arabic-Indic one is no hex digit

  uint32_t written = 0;
  // Pairs 27, 41, 27 and the lone 2 (0x20) decode to quote, 'A', quote, space. Each quote is
  // written twice, giving 6 bytes.
  EXPECT_EQ(0, dehexify(out, U("2741272"), 7, '\'', &written));
  EXPECT_EQ(6u, written);
  EXPECT_EQ("''A'' ", bytes(out, 6));
}

TEST(Dehexify, InvalidHexadecimalMarksTheError) {
  zutest::ErrorListScope errors;
  unsigned char out[2];
  ASSERT_EQ(1, dehexify(out, U("x1"), 2));
  // Marks the last error with state id 41, whose effective state is read back below.
  setInvalidHexadecimal();
  ZuError* error = errors.list().getLastError();
  ASSERT_NE(nullptr, error);
  char16_t state[6];
  error->getEffectiveState(state);
  EXPECT_EQ(std::u16string(u"22018"), std::u16string(state));
  EXPECT_EQ(41, error->stateId);
}

TEST(IsHexString, EveryByteAHexDigit) {
  EXPECT_EQ(1, isHexString(U("09afAF"), 6));
  // Zero length counts as all hex digits, and only the first length bytes are checked ("0g" with
  // length 1 passes).
  EXPECT_EQ(1, isHexString(U(""), 0));
  EXPECT_EQ(0, isHexString(U("0g"), 2));
  EXPECT_EQ(1, isHexString(U("0g"), 1));
}

}  // namespace
