#include "zu/core/str_search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "zu/core/str_routines.h"
#include "core/test_locales.h"
#include "support/test_support.h"

namespace {

const unsigned char* U(const char* text) { return zuU(text); }

int offsetOf(const unsigned char* found, const char* text) {
  return found == nullptr ? -1 : static_cast<int>(found - U(text));
}

int offsetOf(const char16_t* found, const char16_t* text) {
  return found == nullptr ? -1 : static_cast<int>(found - text);
}

// Byte searches in a double-byte locale: a trail byte that equals the byte
// or pattern sought is no match. Each case runs in every code page that
// steps by the locale.
TEST(StrFind, DoubleByteLocaleSkipsTrailBytes) {
  int status = zutest::inChild([] {
    CHILD_CHECK(zutest::useGbkLocale());
    const char* text = "\x81\x5C" "a\\b\x81\x5C";
    for (zuCPType cp : {ZU_CP_ANSI, ZU_CP_UCS2, ZU_CP_SBCS}) {
      CHILD_CHECK(offsetOf(strFind(U(text), '\\', cp), text) == 3);
      CHILD_CHECK(offsetOf(strFindReverse(U(text), '\\', cp), text) == 3);
      CHILD_CHECK(offsetOf(strFindReverse(U(text), 0x81, cp), text) == 5);
      CHILD_CHECK(offsetOf(strFind(U(text), U("\\b"), cp), text) == 3);
      CHILD_CHECK(offsetOf(strFind(U(text), U("\x5C" "a"), cp), text) == -1);
      CHILD_CHECK(offsetOf(strFind(U(text), U("\x81\x5C"), cp), text) == 0);
      CHILD_CHECK(offsetOf(strFind(U(text), 7, U("b\x81\x5C"), 3, cp), text) == 4);
      CHILD_CHECK(offsetOf(strFind(U(text), 6, U("b\x81\x5C"), 3, cp), text) == -1);
    }
    CHILD_CHECK(offsetOf(strFindAnsi(U(text), '\\'), text) == 3);
    // A lead byte that cannot pair with "/" or "." is a byte of its own.
    const char* path = "d\x81/x\x81.";
    CHILD_CHECK(offsetOf(strFindExt(U(path), ZU_CP_ANSI), path) == 5);
    const char* named = "d\x81/x.c";
    CHILD_CHECK(offsetOf(strFindExt(U(named), ZU_CP_ANSI), named) == 4);
    // Folded searching leaves trail bytes as they are.
    CHILD_CHECK(offsetOf(strFindCi(U("\x81\x61" "A"), U("a"), ZU_CP_ANSI), "\x81\x61" "A") == 2);
    CHILD_CHECK(offsetOf(strFindCi(U("x\x81\x61"), U("\x81\x61"), ZU_CP_ANSI), "x\x81\x61") == 1);
    return 0;
  });
  EXPECT_EQ(0, status);
}

// In a UTF-8 locale a three-byte character steps as two bytes and one: its
// second byte is never a match, its third byte is a character of its own.
TEST(StrFind, Utf8LocaleStepsTwoBytesAtALeadByte) {
  int status = zutest::inChild([] {
    CHILD_CHECK(zutest::useUtf8Locale());
    const char* euro = "\xE2\x82\xAC\xE2\x82\xAC";
    CHILD_CHECK(strFind(U(euro), 0x82, ZU_CP_ANSI) == nullptr);
    CHILD_CHECK(offsetOf(strFind(U(euro), 0xAC, ZU_CP_ANSI), euro) == 2);
    CHILD_CHECK(offsetOf(strFindReverse(U(euro), 0xAC, ZU_CP_ANSI), euro) == 5);
    CHILD_CHECK(offsetOf(strFind(U(euro), 0xE2, ZU_CP_ANSI), euro) == 0);  // the memchr path
    CHILD_CHECK(offsetOf(strFind(U(euro), U("\xAC\xE2"), ZU_CP_ANSI), euro) == 2);
    // The UTF-8 code page steps the whole character.
    CHILD_CHECK(strFind(U(euro), 0xAC, ZU_CP_UTF8) == nullptr);
    return 0;
  });
  EXPECT_EQ(0, status);
}

TEST(StrFind, QuotedStretchesAreSkipped) {
  struct Case {
    const char* text;
    char byte;
    int offset;
  } cases[] = {
      {"a'b;c';d", ';', 6}, {"a\"';\";x", ';', 5}, {"[a;b];c", ';', -1}, {"'a;b", ';', -1},
      {"x;'y'", ';', 1},    {"'ab'", '\'', 0},     // the byte is tested before the quotes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.offset, offsetOf(strFind(U(c.text), static_cast<unsigned char>(c.byte), '\'', '"', '[',
                                         ZU_CP_ANSI), c.text))
        << c.text;
  }
  // "[" opens a stretch that only another "[" closes.
  const char* bracket = "[a;b[;c";
  EXPECT_EQ(5, offsetOf(strFind(U(bracket), ';', '[', 0, 0, ZU_CP_ANSI), bracket));
  const char16_t* wide = u"a'\U0001F600;';b;";
  EXPECT_EQ(6, offsetOf(strFind(wide, u';', u'\'', u'"', 0), wide));
}

TEST(StrFindCi, CopiesAndTwoPatternForm) {
  struct Case {
    const char* text;
    const char* pattern;
    int offset;
  } cases[] = {{"Hello World", "WORLD", 6}, {"abc", "ABCD", -1}, {"abc", "", -1}, {"xAbAB", "ab", 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.offset, offsetOf(strFindCi(U(c.text), U(c.pattern), ZU_CP_ANSI), c.text)) << c.text;
  }
  const char* text = "abcABC";
  EXPECT_EQ(-1, offsetOf(strFindCi(U(text), 2, U("bc"), ZU_CP_ANSI), text));
  EXPECT_EQ(1, offsetOf(strFindCi(U(text), 3, U("BCx"), 2, ZU_CP_ANSI), text));
  // The caller folds the pattern once.
  EXPECT_EQ(2, offsetOf(strFindCi(U(text) + 1, 5, U("CA"), U("ca"), 2, ZU_CP_ANSI), text));
  EXPECT_EQ(-1, offsetOf(strFindCi(U(text), 6, U("CX"), U("cx"), 2, ZU_CP_ANSI), text));
  EXPECT_EQ(-1, offsetOf(strFindCi(U(text), 1, U("A"), U("a"), 2, ZU_CP_ANSI), text));
  // In a UTF-8 locale only single-byte characters are candidates, unless
  // the code page says every byte is a character.
  int status = zutest::inChild([] {
    CHILD_CHECK(zutest::useUtf8Locale());
    const char* accented = "\xC3\xA9" "e";
    const unsigned char upper[] = {0xA9, 'E'};
    const unsigned char lower[] = {0xA9, 'e'};
    CHILD_CHECK(strFindCi(U(accented), 3, upper, lower, 2, ZU_CP_ANSI) == nullptr);
    CHILD_CHECK(offsetOf(strFindCi(U(accented), 3, upper, lower, 2, ZU_CP_SBCS), accented) == 1);
    return 0;
  });
  EXPECT_EQ(0, status);
}

TEST(StrFindExt, LastDotBehindLastSlash) {
  struct Case {
    const char* text;
    int offset;
  } cases[] = {{"dir.x/file", -1}, {"dir/file.tar.gz", 12}, {"file.", 4}, {"", -1}, {".profile", 0}, {"a/b.c/d", -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.offset, offsetOf(strFindExt(U(c.text), ZU_CP_ANSI), c.text)) << c.text;
    EXPECT_EQ(c.offset, offsetOf(strFindExt(U(c.text), static_cast<uint32_t>(strlen(c.text)), ZU_CP_UTF8), c.text))
        << c.text;
    std::u16string wide(c.text, c.text + strlen(c.text));
    EXPECT_EQ(c.offset, offsetOf(strFindExt(wide.c_str()), wide.c_str())) << c.text;
  }
}

TEST(StrContains, SetAndClasses) {
  struct Case {
    const char* text;
    const char* set;
    uint32_t classes;
    int contains;
    int doesNotContain;
  } cases[] = {
      {"abc", nullptr, ZU_CLASS_LOWER, 1, 0},
      {"abC", nullptr, ZU_CLASS_LOWER, 0, 0},
      {"abC", nullptr, ZU_CLASS_LOWER | ZU_CLASS_UPPER, 1, 0},
      {"a_1", "_", ZU_CLASS_LOWER | ZU_CLASS_DIGIT, 1, 0},
      {"XYZ", "_", ZU_CLASS_LOWER | ZU_CLASS_DIGIT, 0, 1},
      {"", nullptr, 0, 1, 1},
  };
  for (const Case& c : cases) {
    auto length = static_cast<uint32_t>(strlen(c.text));
    const unsigned char* set = c.set != nullptr ? U(c.set) : nullptr;
    EXPECT_EQ(c.contains, strContains(U(c.text), length, set, c.classes, ZU_CP_ANSI)) << c.text;
    EXPECT_EQ(c.doesNotContain, strDoesNotContain(U(c.text), length, set, c.classes, ZU_CP_ANSI)) << c.text;
  }
  // Only the first byte of a character counts.
  EXPECT_EQ(0, strDoesNotContain(U("\xC3\x41"), 2, U("A"), 0, ZU_CP_SBCS));
  EXPECT_EQ(1, strDoesNotContain(U("\xC3\x41"), 2, U("A"), 0, ZU_CP_UTF8));
}

TEST(WideFind, PairsAreNeverMatchedByHalves) {
  const char16_t* text = u"a\U0001F600b\xDE00.";  // a, pair, b, lone low, dot
  auto count = static_cast<uint32_t>(std::u16string(text).size());
  EXPECT_EQ(1, offsetOf(strFind(text, char16_t{0xD83D}), text));
  EXPECT_EQ(4, offsetOf(strFind(text, char16_t{0xDE00}), text));  // the lone one, not the pair's half
  EXPECT_EQ(4, offsetOf(strFind(text, count, char16_t{0xDE00}), text));
  EXPECT_EQ(-1, offsetOf(strFind(text, 3, char16_t{0xDE00}), text));
  EXPECT_EQ(6, offsetOf(strFind(text, char16_t{0}), text));
  EXPECT_EQ(4, offsetOf(strFindReverse(text, count, char16_t{0xDE00}), text));
  EXPECT_EQ(3, offsetOf(strFindReverse(text, count, u'b'), text));
  EXPECT_EQ(-1, offsetOf(strFind(text, u"\xDE00" "b", 2), text));
  EXPECT_EQ(1, offsetOf(strFind(text, u"\U0001F600b", 3), text));
  // A pattern ending in a high half does not match the start of a pair.
  EXPECT_EQ(-1, offsetOf(strFind(text, count, u"a\xD83D", 2), text));
  EXPECT_EQ(-1, offsetOf(strFind(text, u"", 0), text));
  EXPECT_EQ(1, offsetOf(strFindAnyChar(text, count, u"b\xD83D"), text));
  EXPECT_EQ(3, offsetOf(strFindAnyChar(text, count, U("b.")), text));
  EXPECT_EQ(-1, offsetOf(strFindAnyChar(text, count, U("xyz")), text));
  EXPECT_EQ(6u, strLen(text));
}

TEST(WideFind, CaseInsensitive) {
  const char16_t* text = u"x\x00E9t\x00C9T\U00010428";
  auto count = static_cast<uint32_t>(std::u16string(text).size());
  EXPECT_EQ(1, offsetOf(strFindCi(text, u"\x00C9T", 2), text));
  EXPECT_EQ(3, offsetOf(strFindCi(text + 2, u"\x00E9t", 2), text));
  EXPECT_EQ(5, offsetOf(strFindCi(text, count, u"\U00010400", 2), text));
  EXPECT_EQ(1, offsetOf(strFindCi(text, char16_t{0x00C9}), text));
  EXPECT_EQ(2, offsetOf(strFindCi(text, count, u'T'), text));
  EXPECT_EQ(-1, offsetOf(strFindCi(text, 2, u"\x00E9T", 2), text));
}

}  // namespace
