#include "zu/core/str_like.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "zu/core/str_routines.h"
#include "core/test_locales.h"
#include "support/test_support.h"

namespace {

const unsigned char* U(const char* text) { return zuU(text); }

struct LikeCase {
  const char* text;
  const char* pattern;
  int exact;
  int padded;
  int expected;
};

// "%" any run, "_" one character, "\" the escape.
const LikeCase kLikeCases[] = {
    {"ABC", "a%", 0, 0, 1},
    {"ABC", "a%", 1, 0, 0},
    {"abc ", "abc", 0, 0, 1},
    {"abc ", "abc", 0, 1, 0},
    {"abc", "abc ", 0, 1, 0},
    {"100%", "100\\%", 0, 0, 1},
    {"1000", "100\\%", 0, 0, 0},
    {"100", "100\\", 0, 0, 0},  // an escape at the very end
    {"a_c", "a\\_c", 1, 0, 1},
    {"abc", "a\\_c", 1, 0, 0},
    {"abc", "a_", 0, 0, 0},
    {"abc", "a__", 0, 0, 1},
    {"", "%", 0, 0, 1},
    {"", "_", 0, 0, 0},
    {"", "", 0, 0, 1},
    {"x", "", 0, 0, 0},
    {"abc", "%%%", 0, 0, 1},
    // Resumption: the "%" run retries one character further on.
    {"abcbcd", "a%bcd", 1, 0, 1},
    {"abcbce", "a%bcd", 1, 0, 0},
    {"aXbXc", "%b%c", 1, 0, 1},
    {"mississippi", "%iss%pi", 1, 0, 1},
    {"mississippi", "%iss%ppx", 1, 0, 0},
    // "_" right after "%" takes a character before the resume point.
    {"ab", "%_b", 1, 0, 1},
    {"b", "%_b", 1, 0, 0},
    {"abc", "%_", 1, 0, 1},
    {"a", "%__", 1, 0, 0},
    {"abcd", "_%_%_%_", 1, 0, 1},
    {"abc", "_%_%_%_", 1, 0, 0},
    {"a%b", "a\\%%", 1, 0, 1},
};

TEST(StrLike, TableOfCases) {
  for (const LikeCase& c : kLikeCases) {
    EXPECT_EQ(c.expected, strLike(U(c.text), U(c.pattern), '%', '_', '\\', c.exact, c.padded, ZU_CP_ANSI))
        << '"' << c.text << "\" like \"" << c.pattern << '"';
    std::u16string text(c.text, c.text + strlen(c.text));
    std::u16string pattern(c.pattern, c.pattern + strlen(c.pattern));
    EXPECT_EQ(c.expected, strLike(text.c_str(), static_cast<uint32_t>(text.size()), pattern.c_str(),
                                  static_cast<uint32_t>(pattern.size()), u'%', u'_', u'\\', c.exact, c.padded))
        << "wide \"" << c.text << "\" like \"" << c.pattern << '"';
  }
}

TEST(StrLike, LengthFormAndEscapeSwitchedOff) {
  EXPECT_EQ(1, strLike(U("abcdef"), 3, U("a%cXYZ"), 3, '%', '_', 0, 1, 1, ZU_CP_ANSI));
  EXPECT_EQ(0, strLike(U("a\\b"), U("a\\b"), '%', '_', '\\', 1, 0, ZU_CP_ANSI));
  EXPECT_EQ(1, strLike(U("a\\b"), U("a\\b"), '%', '_', 0, 1, 0, ZU_CP_ANSI));
  // Other wildcard characters.
  EXPECT_EQ(1, strLike(U("file.txt"), U("*.t?t"), '*', '?', 0, 1, 0, ZU_CP_ANSI));
}

TEST(StrLike, WideCharactersArePairs) {
  const char16_t* text = u"a\U0001F600b";
  EXPECT_EQ(1, strLike(text, 4, u"a_b", 3, u'%', u'_', 0, 1, 0));
  EXPECT_EQ(0, strLike(text, 4, u"a__b", 4, u'%', u'_', 0, 1, 0));
  EXPECT_EQ(1, strLike(u"\x00E9T\U00010428", 4, u"\x00C9t\U00010400", 4, u'%', u'_', 0, 0, 0));
  EXPECT_EQ(0, strLike(u"\x00E9", 1, u"\x00C9", 1, u'%', u'_', 0, 1, 0));
  // A lone high surrogate is a character of its own.
  const char16_t lone[] = {0xD83D, u'x', 0};
  EXPECT_EQ(1, strLike(lone, 2, u"_x", 2, u'%', u'_', 0, 1, 0));
  // Trailing ideographic space is white space.
  EXPECT_EQ(1, strLike(u"ab\x3000", 3, u"ab", 2, u'%', u'_', 0, 1, 0));
}

TEST(StrLike, DoubleByteCharactersAreOneCharacter) {
  int status = zutest::inChild([] {
    CHILD_CHECK(zutest::useGbkLocale());
    // One double-byte character whose trail byte is "_".
    const char* underscore = "\x81\x5F";
    CHILD_CHECK(strLike(U("\x81\x61"), U("_"), '%', '_', 0, 1, 0, ZU_CP_ANSI) == 1);
    CHILD_CHECK(strLike(U("\x81\x61"), U("__"), '%', '_', 0, 1, 0, ZU_CP_ANSI) == 0);
    CHILD_CHECK(strLike(U(underscore), U(underscore), '%', '_', 0, 1, 0, ZU_CP_ANSI) == 1);
    // Its trail byte is no wildcard: another character does not match it.
    CHILD_CHECK(strLike(U("\x81\x60"), U(underscore), '%', '_', 0, 1, 0, ZU_CP_ANSI) == 0);
    // The trail byte "\" is no escape; the trail byte "a" is no letter.
    CHILD_CHECK(strLike(U("\x81\x5C%"), U("\x81\x5C%"), '%', '_', '\\', 1, 0, ZU_CP_ANSI) == 1);
    CHILD_CHECK(strLike(U("\x81\x41"), U("\x81\x61"), '%', '_', 0, 0, 0, ZU_CP_ANSI) == 0);
    CHILD_CHECK(strLike(U("x\x81\x61y\x81\x61z"), U("%\x81\x61z"), '%', '_', 0, 1, 0, ZU_CP_ANSI) == 1);
    // Trailing ideographic space (double-byte) is trimmed unless padded.
    CHILD_CHECK(strLike(U("ab\xA1\xA1"), U("ab"), '%', '_', 0, 1, 0, ZU_CP_ANSI) == 1);
    CHILD_CHECK(strLike(U("ab\xA1\xA1"), U("ab"), '%', '_', 0, 1, 1, ZU_CP_ANSI) == 0);
    return 0;
  });
  EXPECT_EQ(0, status);
}

// In UTF-8 the locale's characters step two bytes: "_" takes a two-byte
// character whole; the UTF-8 code page takes every character whole.
TEST(StrLike, Utf8LocaleAndCodePage) {
  int status = zutest::inChild([] {
    CHILD_CHECK(zutest::useUtf8Locale());
    CHILD_CHECK(strLike(U("a\xC3\xA9z"), U("a_z"), '%', '_', 0, 1, 0, ZU_CP_ANSI) == 1);
    CHILD_CHECK(strLike(U("a\xE2\x82\xACz"), U("a_z"), '%', '_', 0, 1, 0, ZU_CP_UTF8) == 1);
    CHILD_CHECK(strLike(U("a\xE2\x82\xACz"), U("a%z"), '%', '_', 0, 1, 0, ZU_CP_ANSI) == 1);
    return 0;
  });
  EXPECT_EQ(0, status);
}

// ---- trimming ----

TEST(StrRightTrim, BlanksOnlyAndInPlace) {
  struct Case {
    const char* text;
    uint32_t trimmed;
    uint32_t blanksTrimmed;
  } cases[] = {{"ab \t ", 2, 4}, {"   ", 0, 0}, {"", 0, 0}, {"a b", 3, 3}, {"ab\n", 2, 3}};
  for (const Case& c : cases) {
    auto length = static_cast<uint32_t>(strlen(c.text));
    for (zuCPType cp : {ZU_CP_ANSI, ZU_CP_UTF8, ZU_CP_SBCS}) {
      EXPECT_EQ(c.trimmed, strRightTrim(U(c.text), length, cp)) << '"' << c.text << '"';
      EXPECT_EQ(c.blanksTrimmed, strRightTrimBlanks(U(c.text), length, cp)) << '"' << c.text << '"';
    }
  }
  char text[] = "x  ";
  EXPECT_EQ(1u, strRightTrimBlanks(zuU(text), ZU_CP_ANSI));
  EXPECT_STREQ("x", text);
  int status = zutest::inChild([] {
    CHILD_CHECK(zutest::useGbkLocale());
    // The trail byte 0x20 is not possible, but 0x40-0x7E are: a character
    // ending in "@" stays, a blank after it goes.
    CHILD_CHECK(strRightTrimBlanks(U("\x81\x40 "), 3, ZU_CP_ANSI) == 2);
    CHILD_CHECK(strRightTrim(U("x\xA1\xA1 "), 4, ZU_CP_ANSI) == 1);
    CHILD_CHECK(strRightTrim(U("x\xA1\xA1 "), 2, ZU_CP_ANSI) == 2);  // a cut character is no space
    return 0;
  });
  EXPECT_EQ(0, status);
  int latin1 = zutest::inChild([] {
    CHILD_CHECK(zutest::useLatin1Locale());
    CHILD_CHECK(strRightTrim(U("\xE9 \t"), 3, ZU_CP_ANSI) == 1);
    return 0;
  });
  EXPECT_EQ(0, latin1);
}

TEST(StrRightTrim, WideFormsJudgePairsWhole) {
  EXPECT_EQ(2u, strRightTrim(u"ab \x3000\t", 5));
  EXPECT_EQ(3u, strRightTrim(u"a\U0001F600 ", 4));
  EXPECT_EQ(0u, strRightTrim(u"  ", 2));
  char16_t text[] = u"xy\x2003 ";
  EXPECT_EQ(2u, strRightTrim(text));
  EXPECT_EQ(std::u16string(u"xy"), std::u16string(text));
  const char16_t swapped[] = {0x6100, 0x2000, 0x0930, 0};  // "a", " ", U+3009 (no space) swapped
  EXPECT_EQ(3u, strRightTrimUTF16Swap(swapped, 3));
  const char16_t swappedSpace[] = {0x6100, 0x0030, 0x2000, 0};  // "a", U+3000, " "
  EXPECT_EQ(1u, strRightTrimUTF16Swap(swappedSpace, 3));
}

}  // namespace
