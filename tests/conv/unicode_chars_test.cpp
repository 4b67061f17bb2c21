/*
 * Checks the single-character packing helpers, in-place UTF-8 upper-casing and small UTF-16 string
 * utilities. UTF16CharFromUTF8Char packs a surrogate pair with the high unit in the low 16 bits,
 * UTF8CharFromUTF16Char packs UTF-8 bytes first byte lowest, and both give 0 above U+10FFFF.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "zu/conv/conversions.h"

namespace {

TEST(SingleCharacters, PackedForms) {
  EXPECT_EQ(0x41u, UTF16CharFromUTF8Char(0x41));
  EXPECT_EQ(0xFFFDu, UTF16CharFromUTF8Char(0xFFFD));
  EXPECT_EQ(0xD83Du | (0xDE00u << 16), UTF16CharFromUTF8Char(0x1F600));
  EXPECT_EQ(0u, UTF16CharFromUTF8Char(0x110000));
  EXPECT_EQ(0x41u, UTF8CharFromUTF16Char(0x41));
  EXPECT_EQ(0xE2u | (0x82u << 8) | (0xACu << 16), UTF8CharFromUTF16Char(0x20AC));
  EXPECT_EQ(0xF0u | (0x9Fu << 8) | (0x98u << 16) | (0x80u << 24), UTF8CharFromUTF16Char(0x1F600));
  EXPECT_EQ(0u, UTF8CharFromUTF16Char(0x110000));
  char buffer[8] = {};
  // Returns the position just past the bytes it appended, so calls chain.
  char* end = vqAppendUTF8(buffer, 0xE9);
  end = vqAppendUTF8(end, 0x1F600);
  // A code point above U+10FFFF writes nothing and returns the pointer unchanged.
  EXPECT_EQ(vqAppendUTF8(end, 0x110000), end);
  EXPECT_EQ(std::string("\xC3\xA9\xF0\x9F\x98\x80"), std::string(buffer, end));
}

TEST(VqUTF8Upper, SameLengthReplacementsOnly) {
  // e-acute and y-diaeresis keep their length in upper case; dotless i
  // (to "I") and U+0250 (to U+2C6F) would not, so they stay.
  char text[] = "abc \xC3\xA9 \xC3\xBF \xC4\xB1 \xC9\x90 \xFF z";
  // The lone 0xFF byte is not valid UTF-8 and is left as it is.
  vqUTF8Upper(text);
  EXPECT_STREQ("ABC \xC3\x89 \xC5\xB8 \xC4\xB1 \xC9\x90 \xFF Z", text);
  char part[] = "abcd";
  // The count limits the bytes handled: 2 upper-cases only "ab".
  vqUTF8Upper(part, 2);
  EXPECT_STREQ("ABcd", part);
}

TEST(UnicodeStrings, LengthsCopiesAndRotation) {
  EXPECT_EQ(3, vqUCS2Len(u"abc"));
  EXPECT_EQ(0, vqUnicodeLen(nullptr));
  char16_t* copy = vqUnicodeDup(u"h\u00e9");
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(std::u16string(u"h\u00e9"), std::u16string(copy));
  free(copy);
  char16_t target[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_EQ(target, vqUnicodeCopy(target, u"ab"));
  EXPECT_EQ(std::u16string(u"ab"), std::u16string(target));
  EXPECT_EQ(2, vqAsciiLenOfUnicodeStr(u"ab"));
  // The checks expect a given non-negative length back as is, even past the terminator; -1
  // measures up to it.
  EXPECT_EQ(5, vqAsciiLenOfUnicodeStr(u"ab", 5));
  EXPECT_EQ(3, vqAsciiLenOfUnicodeStr("abc", -1));
  EXPECT_EQ(1, vqAsciiLenOfUnicodeStr("abc", 1));
  // The top bit wraps round to bit 0; a count of 32 leaves the value unchanged.
  EXPECT_EQ(0x00000003u, leftRotate(0x80000001u, 1));
  EXPECT_EQ(0x12345678u, leftRotate(0x12345678u, 32));
  char16_t units[3] = {0x1234, 0xABCD, 0};
  // Source and destination may be the same buffer; only the first two units are swapped.
  vqUCS2Swap(units, units, 2);
  EXPECT_EQ(0x3412, units[0]);
  EXPECT_EQ(0xCDAB, units[1]);
}

}  // namespace
