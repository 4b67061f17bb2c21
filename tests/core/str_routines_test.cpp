/*
 * Tests the character-level helpers: the size of a character and the step to the next one (by
 * UTF-8 code page and by locale), lead-byte and white-space checks, Java-style case mapping,
 * uppercasing, case-insensitive comparison, searching and right trimming. Cases that need the
 * UTF-8 locale set LC_CTYPE inside zutest::inChild, and the rest run in the C locale.
 */
#include "zu/core/str_routines.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "support/test_support.h"
#include "core/text_units.h"

namespace {

const unsigned char* U(const char* text) { return zuU(text); }

// Returns false when the C.utf8 locale is not available, so the CHILD_CHECK around it fails the
// child.
bool setUtf8Locale() { return setlocale(LC_CTYPE, "C.utf8") != nullptr; }

// The size comes from the first byte alone. Stray continuation bytes 0x80-0xBF count as 1, and
// every byte from 0xF0 up counts as 4.
TEST(ZuCharSize, Utf8SizesByFirstByte) {
  struct Case {
    unsigned char first;
    int size;
  } cases[] = {{0x41, 1}, {0x80, 1}, {0xBF, 1}, {0xC0, 2}, {0xDF, 2},
               {0xE0, 3}, {0xEF, 3}, {0xF0, 4}, {0xFF, 4}};
  for (const Case& c : cases) {
    unsigned char text[2] = {c.first, 0};
    EXPECT_EQ(c.size, zuCharSize(text, ZU_CP_UTF8)) << std::hex << int(c.first);
  }
}

// 0xE2 starts a 3-byte sequence, but the NUL at offset 2 stops the step there, so a walk never
// passes the terminator.
TEST(ZuCharNext, Utf8SequenceCutByNulStopsAtNul) {
  const unsigned char text[] = {0xE2, 0x82, 0x00, 'x', 0x00};
  EXPECT_EQ(text + 2, zuCharNext(text, ZU_CP_UTF8));
  const unsigned char whole[] = {0xE2, 0x82, 0xAC, 'x', 0x00};
  EXPECT_EQ(whole + 3, zuCharNext(whole, ZU_CP_UTF8));
}

TEST(ZuCharNext, LocaleCharactersInUtf8Locale) {
  int status = zutest::inChild([] {
    CHILD_CHECK(setUtf8Locale());
    // A lead byte starts a two-byte character, however long the locale's
    // character is; the continuation byte left over steps alone.
    const unsigned char* euro = U("\xE2\x82\xAC!");
    CHILD_CHECK(zuIsLeadByte(euro) == 1);
    CHILD_CHECK(zuCharSize(euro, ZU_CP_ANSI) == 2);
    CHILD_CHECK(zuCharNext(euro, ZU_CP_ANSI) == euro + 2);
    CHILD_CHECK(zuCharNext(euro + 2, ZU_CP_ANSI) == euro + 3);
    // The UTF-8 code page gives the euro its full 3 bytes, unlike the locale form above it.
    CHILD_CHECK(zuCharSize(euro, ZU_CP_UTF8) == 3);
    // Cut by the NUL: single bytes, and the walk ends on the NUL.
    const unsigned char* cut = U("\xE2\x82");
    CHILD_CHECK(zuIsLeadByte(cut) == 0);
    CHILD_CHECK(zuCharNext(cut, ZU_CP_ANSI) == cut + 1);
    CHILD_CHECK(zuCharNext(cut + 1, ZU_CP_ANSI) == cut + 2);
    // A stray continuation byte steps as one byte.
    CHILD_CHECK(zuCharSize(U("\x82x"), ZU_CP_ANSI) == 1);
    return 0;
  });
  EXPECT_EQ(0, status);
}

// The C locale has no multibyte characters, so 0xC3 is no lead byte and counts as a single byte.
TEST(ZuIsLeadByte, CLocaleHasNoLeadBytes) {
  EXPECT_EQ(0, zuIsLeadByte(U("\xC3\xA9")));
  EXPECT_EQ(0, zuIsLeadByte(U("")));
  EXPECT_EQ(1, zuCharSize(U("\xC3\xA9"), ZU_CP_ANSI));
}

TEST(ZuIsWhiteSpace, LocaleClassification) {
  EXPECT_EQ(1, zuIsWhiteSpace(U(" x")));
  EXPECT_EQ(1, zuIsWhiteSpace(U("\tx")));
  EXPECT_EQ(0, zuIsWhiteSpace(U("x ")));
  EXPECT_EQ(0, zuIsWhiteSpace(U("")));
  EXPECT_EQ(1, zuIsWhiteSpace(U("ab c"), 2));
  int status = zutest::inChild([] {
    CHILD_CHECK(setUtf8Locale());
    CHILD_CHECK(zuIsWhiteSpace(U("\xE3\x80\x80")) == 1);  // ideographic space
    CHILD_CHECK(zuWhiteSpaceSize(U("\xE3\x80\x80"), 3) == 3);
    CHILD_CHECK(zuWhiteSpaceSize(U("\xE3\x80\x80"), 2) == 0);  // cut: not a character
    CHILD_CHECK(zuIsWhiteSpace(U("\xC3\xA9")) == 0);
    return 0;
  });
  EXPECT_EQ(0, status);
}

// In the Latin-1 range, 0xF7 and 0xD7 map to each other like a letter pair, and 0xDF stays in both
// directions. 0xFF uppercases to 0x178, outside that range.
TEST(JavaCaseMapping, LatinRangeAndIcuAbove) {
  struct Case {
    uint32_t in, upper, lower;
  } cases[] = {
      {'a', 'A', 'a'},     {'Z', 'Z', 'z'},   {0xE0, 0xC0, 0xE0}, {0xC0, 0xC0, 0xE0},
      {0xF7, 0xD7, 0xF7},  {0xD7, 0xD7, 0xF7}, {0xDF, 0xDF, 0xDF}, {0xFE, 0xDE, 0xFE},
      {0xFF, 0x178, 0xFF}, {0x3B1, 0x391, 0x3B1}, {'1', '1', '1'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.upper, javaToUpper(c.in)) << std::hex << c.in;
    EXPECT_EQ(c.lower, javaToLower(c.in)) << std::hex << c.in;
  }
}

// In the C locale only ASCII letters change, so 0xE9 stays.
TEST(StrUpper, CLocaleFoldsAsciiOnly) {
  char text[] = "abc xyz \xE9!";
  strUpper(zuU(text));
  EXPECT_STREQ("ABC XYZ \xE9!", text);
  char part[] = "abcd";
  // A length of 2 uppercases only "ab".
  strUpper(zuU(part), 2);
  EXPECT_STREQ("ABcd", part);
  char untouched[] = "abc";
  strUpper(zuU(untouched), 0);
  // A null pointer with a nonzero length must leave everything alone and not crash.
  strUpper(static_cast<unsigned char*>(nullptr), 5);
  EXPECT_STREQ("abc", untouched);
}

TEST(StrUpper, Utf8LocaleKeepsEncodedLength) {
  int status = zutest::inChild([] {
    CHILD_CHECK(setUtf8Locale());
    // e-acute and y-diaeresis grow no longer; dotless i would shrink to
    // "I" and is left alone.
    char text[] = "a\xC3\xA9\xC3\xBF\xC4\xB1z";
    strUpper(zuU(text));
    CHILD_CHECK(strcmp(text, "A\xC3\x89\xC5\xB8\xC4\xB1Z") == 0);
    // A length that ends inside a character stops before it.
    char cut[] = "a\xC3\xA9";
    strUpper(zuU(cut), 2);
    CHILD_CHECK(strcmp(cut, "A\xC3\xA9") == 0);
    // Invalid bytes pass unchanged and do not stop the walk.
    char invalid[] = "\xFF" "a";
    strUpper(zuU(invalid));
    CHILD_CHECK(strcmp(invalid, "\xFF" "A") == 0);
    return 0;
  });
  EXPECT_EQ(0, status);
}

// Only letters fold, so '[' (0x5B) still sorts below '{' (0x7B). In ".odbc.ini" against
// "ODBC.INI", '.' (0x2E) comes before 'o', which gives -1.
TEST(StrCompareCi, TerminatedForm) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      {"abc", "ABC", 0}, {"abc", "abd", -1}, {"b", "A", 1},   {"ab", "abc", -1},
      {"abc", "ab", 1},  {"", "", 0},        {"[", "{", -1},  {"a[", "A{", -1},
      {".odbc.ini", "ODBC.INI", -1},         {".OdBc.InI", ".odbc.ini", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, strCompareCi(U(c.a), U(c.b))) << c.a << " vs " << c.b;
    EXPECT_EQ(c.expected == 0 ? 1 : 0, strEqualCi(U(c.a), U(c.b))) << c.a << " vs " << c.b;
  }
}

TEST(StrCompareCi, LengthForm) {
  EXPECT_EQ(0, strCompareCi(U("abcX"), 3, U("ABCy"), 3));
  EXPECT_EQ(-1, strCompareCi(U("ab"), 2, U("ABC"), 3));
  EXPECT_EQ(1, strCompareCi(U("abc"), 3, U("AB"), 2));
  // Two zero lengths compare equal, whatever the texts hold.
  EXPECT_EQ(0, strCompareCi(U(""), 0, U("x"), 0));
  EXPECT_EQ(-1, strCompareCi(U("abc"), 3, U("abd"), 3));
}

TEST(StrCompareCi, MultibyteCharactersCompareExactly) {
  int status = zutest::inChild([] {
    CHILD_CHECK(setUtf8Locale());
    // e-acute against E-acute: the bytes differ and no folding applies.
    CHILD_CHECK(strCompareCi(U("\xC3\xA9"), U("\xC3\x89")) == 1);
    CHILD_CHECK(strCompareCi(U("x\xC3\xA9y"), U("X\xC3\xA9Y")) == 0);
    // With equal leading bytes, the longer text sorts higher.
    CHILD_CHECK(strCompareCi(U("\xC3\xA9"), U("\xC3")) == 1);
    CHILD_CHECK(strCompareCi(U("\xC3\xA9"), 2, U("\xC3\x89"), 2) == 1);
    return 0;
  });
  EXPECT_EQ(0, status);
}

TEST(StrFind, ByteOnCharacterBoundaries) {
  const unsigned char* text = U("\xC3\xA9/\xA9");
  EXPECT_EQ(text + 2, strFind(text, '/', ZU_CP_UTF8));
  // 0xA9 inside the two-byte character is skipped; the stray one is found.
  EXPECT_EQ(text + 3, strFind(text, 0xA9, ZU_CP_UTF8));
  // SBCS steps byte by byte, so it finds the 0xA9 inside the two-byte character at offset 1.
  EXPECT_EQ(text + 1, strFind(text, 0xA9, ZU_CP_SBCS));
  EXPECT_EQ(nullptr, strFind(text, 'q', ZU_CP_UTF8));
}

// An empty pattern counts as not found. For "aaab", the match at offset 2 needs a retry after the
// partial match "aa".
TEST(StrFind, Pattern) {
  struct Case {
    const char* text;
    const char* pattern;
    int offset;  // -1: not found
  } cases[] = {
      {"abcabc", "ca", 2}, {"abc", "abc", 0}, {"abc", "", -1},  {"ab", "abc", -1},
      {"abc", "x", -1},    {"aaab", "ab", 2}, {"", "a", -1},
  };
  for (const Case& c : cases) {
    const unsigned char* found = strFind(U(c.text), U(c.pattern), ZU_CP_ANSI);
    EXPECT_EQ(c.offset, found == nullptr ? -1 : static_cast<int>(found - U(c.text)))
        << c.text << " / " << c.pattern;
  }
}

TEST(StrFind, CountedPatternStaysWithinLength) {
  const unsigned char* text = U("abcdef");
  // Length 3 ends before 'd', so "cd" does not fit. Length 4 takes it in.
  EXPECT_EQ(nullptr, strFind(text, 3, U("cd"), 2, ZU_CP_ANSI));
  EXPECT_EQ(text + 2, strFind(text, 4, U("cd"), 2, ZU_CP_ANSI));
  // UTF-8: the match at offset 1 is inside a character and does not count.
  const unsigned char* bytes = U("\xC3\xA9\xA9x");
  EXPECT_EQ(nullptr, strFind(bytes, 4, U("\xA9\xA9"), 2, ZU_CP_UTF8));
  EXPECT_EQ(bytes + 2, strFind(bytes, 4, U("\xA9x"), 2, ZU_CP_UTF8));
}

// Space, tab and newline are all trimmed, while a leading blank stays. With length 4, "ab  cd" is
// judged as "ab  ", which trims to 2.
TEST(StrRightTrim, LengthAndInPlaceForms) {
  struct Case {
    const char* text;
    uint32_t length;
    uint32_t expected;
  } cases[] = {
      {"ab  \t\n", 6, 2}, {"   ", 3, 0}, {"", 0, 0}, {"ab  cd", 4, 2}, {"a b", 3, 3}, {" a", 2, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, strRightTrim(U(c.text), c.length, ZU_CP_ANSI)) << '"' << c.text << '"';
  }
  char text[] = "name \t ";
  // The in-place form writes a NUL at the trimmed end.
  strRightTrim(zuU(text), ZU_CP_ANSI);
  EXPECT_STREQ("name", text);
}

TEST(StrRightTrim, MultibyteWhiteSpace) {
  int status = zutest::inChild([] {
    CHILD_CHECK(setUtf8Locale());
    char text[] = "x\xE3\x80\x80 ";
    // The 3-byte ideographic space and the blank after it are both trimmed, in locale mode and in
    // UTF-8 mode alike.
    CHILD_CHECK(strRightTrim(U(text), 5, ZU_CP_ANSI) == 1);
    CHILD_CHECK(strRightTrim(U(text), 5, ZU_CP_UTF8) == 1);
    // A cut ideographic space is no white space.
    CHILD_CHECK(strRightTrim(U(text), 3, ZU_CP_ANSI) == 3);
    return 0;
  });
  EXPECT_EQ(0, status);
}

}  // namespace

namespace {

// Searches in a UTF-8 locale take byte shortcuts only where a match is
// always on a character boundary.
TEST(StrFind, Utf8LocaleMatchesOnlyOnCharacterBoundaries) {
  int status = zutest::inChild([] {
    CHILD_CHECK(setUtf8Locale());
    // "\xC3\x82" is one character; the later "\x82" stands alone.
    const unsigned char* text = U("\xC3\x82x\x82x[y");
    CHILD_CHECK(strFind(text, U("\x82x"), ZU_CP_ANSI) == text + 3);
    CHILD_CHECK(strFind(text, 0x82, ZU_CP_ANSI) == text + 3);
    CHILD_CHECK(strFind(text, '[', ZU_CP_ANSI) == text + 5);
    CHILD_CHECK(strFind(text, U("x[y"), ZU_CP_ANSI) == text + 4);
    CHILD_CHECK(strFind(text, U("\xC3\x82"), ZU_CP_ANSI) == text);
    // Searching for 0 finds the terminator at offset 7.
    CHILD_CHECK(strFind(text, static_cast<unsigned char>(0), ZU_CP_ANSI) == text + 7);
    CHILD_CHECK(strFind(text, 'q', ZU_CP_ANSI) == nullptr);
    // The ASCII letters fold around the unchanged multibyte character, so these compare equal.
    CHILD_CHECK(strCompareCi(U("[Dsn\xC3\x82]"), U("[dSN\xC3\x82]")) == 0);
    CHILD_CHECK(strCompareCi(U("[dsn1]"), U("[DSN2]")) == -1);
    return 0;
  });
  EXPECT_EQ(0, status);
}

}  // namespace
