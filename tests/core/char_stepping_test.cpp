#include "zu/core/char_stepping.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/test_locales.h"
#include "zu/core/str_routines.h"
#include "support/test_support.h"

namespace {

const unsigned char* U(const char* text) { return zuU(text); }

// "a", a GBK character whose trail byte is "\", "b": the trail byte must
// never be taken for a character of its own.
const char kGbkText[] = "a\x81\x5C" "b";

TEST(CharStepping, DoubleByteLocaleStepsLeadAndTrail) {
  int status = zutest::inChild([] {
    CHILD_CHECK(zutest::useGbkLocale());
    const unsigned char* text = U(kGbkText);
    struct Case {
      int offset;
      int lead;
      int size;
      int second;  // zuIs2ndByte
    } cases[] = {{0, 0, 1, 0}, {1, 1, 2, 0}, {2, 0, 1, 1}, {3, 0, 1, 0}};
    for (const Case& c : cases) {
      CHILD_CHECK(zuIsLeadByte(text, c.offset) == c.lead);
      CHILD_CHECK(zuCharSize(text + c.offset, ZU_CP_ANSI) == c.size);
      CHILD_CHECK(zuIs2ndByte(text, text + c.offset) == c.second);
    }
    // Types 2 and 4 step as type 1.
    CHILD_CHECK(zuCharNext(text + 1, ZU_CP_SBCS) == text + 3);
    CHILD_CHECK(zuCharNext(text + 1, ZU_CP_UCS2) == text + 3);
    CHILD_CHECK(zuCharNext(text, 1, ZU_CP_ANSI) == 3);
    CHILD_CHECK(zuCharPrev(text, text + 3, ZU_CP_ANSI) == text + 1);
    CHILD_CHECK(zuCharPrev(text, 4, ZU_CP_ANSI) == 3);
    CHILD_CHECK(zuCharPrev(text, text, ZU_CP_ANSI) == text);
    const unsigned char* tail = U("a\x81\x5C");
    CHILD_CHECK(zuCharLast(tail, ZU_CP_ANSI) == tail + 1);
    CHILD_CHECK(zuCharLast(tail, 3, ZU_CP_ANSI) == 1);
    // A length that cuts the character leaves its lead byte alone.
    CHILD_CHECK(zuCharLast(tail, 2, ZU_CP_ANSI) == 1);
    CHILD_CHECK(zuCharLen(text, ZU_CP_ANSI) == 3);
    CHILD_CHECK(zuCharLen(text, 3, ZU_CP_ANSI) == 2);
    CHILD_CHECK(zuCharLen(text, 2, ZU_CP_ANSI) == 2);
    CHILD_CHECK(zuStrSBCSChar(text, text + 2, '\\') == 0);
    const unsigned char* slash = U("\x81\x5C\\");
    CHILD_CHECK(zuStrSBCSChar(slash, slash + 2, '\\') == 1);
    CHILD_CHECK(zuCharEqual(text, 1, U("\x81\x5C"), 0, ZU_CP_ANSI) == 1);
    CHILD_CHECK(zuCharEqual(text, 1, U("\x81\x5D"), 0, ZU_CP_ANSI) == 0);
    // A lead byte cut by the NUL, or followed by a byte that cannot trail,
    // is one byte, and the walk stops at the NUL.
    const unsigned char* cut = U("\x81");
    CHILD_CHECK(zuIsLeadByte(cut) == 0);
    CHILD_CHECK(zuCharNext(cut, ZU_CP_ANSI) == cut + 1);
    CHILD_CHECK(zuCharSize(U("\x81 "), ZU_CP_ANSI) == 1);
    CHILD_CHECK(zuCharSize(U("\x81\x5C"), 1, ZU_CP_ANSI) == 1);
    return 0;
  });
  EXPECT_EQ(0, status);
}

TEST(CharStepping, Utf8CodePageByFirstByteWhateverTheLocale) {
  struct Case {
    const char* text;
    int tableSize;
    int stepped;  // zuCharNext, stopping at the NUL
  } cases[] = {
      {"A", 1, 1},           {"\x80x", 1, 1},        {"\xBF", 1, 1},     {"\xC0\x80", 2, 2},
      {"\xDF", 2, 1},        {"\xE0\xA0\x80", 3, 3}, {"\xE2\x82", 3, 2}, {"\xF0\x9F\x98\x80", 4, 4},
      {"\xFF\x80\x80\x80", 4, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.tableSize, zuCharSize(U(c.text), ZU_CP_UTF8)) << c.text;
    EXPECT_EQ(c.stepped, zuCharNext(U(c.text), ZU_CP_UTF8) - U(c.text)) << c.text;
  }
  // Length forms never pass the length.
  EXPECT_EQ(2u, zuCharSize(U("\xE0\xA0\x80"), 2, ZU_CP_UTF8));
  EXPECT_EQ(0u, zuCharSize(U("a"), 0, ZU_CP_UTF8));
  EXPECT_EQ(3u, zuCharLen(U("a\xC3\xA9z"), ZU_CP_UTF8));
  EXPECT_EQ(3u, zuCharLast(U("a\xC3\xA9z"), 4, ZU_CP_UTF8));
  EXPECT_EQ(1u, zuCharLast(U("a\xC3\xA9z"), 3, ZU_CP_UTF8));
}

TEST(ZuUTF8CharLen, OwnTableAndCutCharacter) {
  struct Case {
    const char* text;
    uint32_t length;
    uint32_t characters;
  } cases[] = {
      {"abc", 3, 3},
      // 0x80-0xBF count as two-byte starts in this table.
      {"\x80" "a", 2, 1},
      {"\xC3\xA9" "a", 3, 2},
      {"\xE2\x82\xAC", 3, 1},
      {"\xE2\x82\xAC", 2, 0},  // cut: not counted
      {"a\xF0\x9F\x98", 4, 1},
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.characters, zuUTF8CharLen(U(c.text), c.length)) << c.text;
  }
}

TEST(CharStepping, Ucs2CountsUnits) {
  const unsigned char units[] = {'a', 0, 0, 'b', 0x3D, 0xD8, 0, 0};
  EXPECT_EQ(3u, zuCharLen(units, ZU_CP_UCS2));
  EXPECT_EQ(3u, zuCharLen(units, 7, ZU_CP_UCS2));
}

TEST(CharStepping, SingleByteLocaleHasNoLeadBytes) {
  int status = zutest::inChild([] {
    CHILD_CHECK(zutest::useLatin1Locale());
    const unsigned char* text = U("\xE9\xC3\xA9");
    CHILD_CHECK(zuIsLeadByte(text) == 0);
    CHILD_CHECK(zuCharLen(text, ZU_CP_ANSI) == 3);
    CHILD_CHECK(zuCharPrev(text, text + 3, ZU_CP_ANSI) == text + 2);
    CHILD_CHECK(zuIs2ndByte(text, text + 1) == 0);
    CHILD_CHECK(zuIsAlpha(text, ZU_CP_ANSI) == 1);          // e-acute
    CHILD_CHECK(zuIsAlphaNumeric(U("\xD7"), ZU_CP_ANSI) == 0);  // multiplication sign
    CHILD_CHECK(zuIsWhiteSpace(U("\xA0")) == 0);            // no-break space is no space
    return 0;
  });
  EXPECT_EQ(0, status);
}

TEST(CharClasses, LocaleClassification) {
  struct Case {
    const char* text;
    int space, alpha, alnum;
  } cases[] = {
      {" ", 1, 0, 0}, {"\t", 1, 0, 0}, {"\v", 1, 0, 0}, {"x", 0, 1, 1},
      {"7", 0, 0, 1}, {"_", 0, 0, 0},  {"", 0, 0, 0},   {"\xE9", 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.space, zuIsWhiteSpace(U(c.text))) << c.text;
    EXPECT_EQ(c.alpha, zuIsAlpha(U(c.text), ZU_CP_ANSI)) << c.text;
    EXPECT_EQ(c.alnum, zuIsAlphaNumeric(U(c.text), ZU_CP_UTF8)) << c.text;
  }
  EXPECT_EQ(1, zuIsAlpha(U("1a"), 1, ZU_CP_ANSI));
  EXPECT_EQ(0, zuIsAlphaNumeric(U("1 "), 1, ZU_CP_ANSI));
  int status = zutest::inChild([] {
    CHILD_CHECK(zutest::useUtf8Locale());
    CHILD_CHECK(zuIsAlpha(U("\xC3\xA9"), ZU_CP_ANSI) == 1);
    CHILD_CHECK(zuIsAlphaNumeric(U("\xD9\xA3"), ZU_CP_ANSI) == 1);  // Arabic-Indic three
    CHILD_CHECK(zuIsWhiteSpace(U("\xE3\x80\x80")) == 1);
    return 0;
  });
  EXPECT_EQ(0, status);
}

TEST(ZuSkipBlanks, PassesWholeWhiteSpaceCharacters) {
  EXPECT_EQ(nullptr, zuSkipBlanks(static_cast<const unsigned char*>(nullptr), ZU_CP_ANSI));
  const unsigned char* text = U(" \t x");
  EXPECT_EQ(text + 3, zuSkipBlanks(text, ZU_CP_ANSI));
  const unsigned char* blank = U("  ");
  EXPECT_EQ(blank + 2, zuSkipBlanks(blank, ZU_CP_ANSI));
  int status = zutest::inChild([] {
    CHILD_CHECK(zutest::useUtf8Locale());
    // The ideographic space is three bytes: the result is the "x" after it.
    const unsigned char* wide = U("\xE3\x80\x80x");
    CHILD_CHECK(zuSkipBlanks(wide, ZU_CP_ANSI) == wide + 3);
    return 0;
  });
  EXPECT_EQ(0, status);
  int gbk = zutest::inChild([] {
    CHILD_CHECK(zutest::useGbkLocale());
    const unsigned char* wide = U("\xA1\xA1 x");
    CHILD_CHECK(zuSkipBlanks(wide, ZU_CP_ANSI) == wide + 3);
    return 0;
  });
  EXPECT_EQ(0, gbk);
}

// ---- UTF-16 ----

const char16_t kPairs[] = u"a\U0001F600b\xD83D";  // a, pair, b, lone high

TEST(WideStepping, PairsStepTogetherLoneSurrogatesAlone) {
  const char16_t* text = kPairs;
  EXPECT_EQ(text + 1, zuCharNext(text));
  EXPECT_EQ(text + 3, zuCharNext(text + 1));
  EXPECT_EQ(5u, zuCharNext(text, 4));  // the lone high before the NUL: one unit
  EXPECT_EQ(4u, zuCharLen(text));
  EXPECT_EQ(1u, zuCharPrev(text, 3));
  EXPECT_EQ(0u, zuCharPrev(text, 0u));
  EXPECT_EQ(text + 3, zuCharPrev(text, text + 4));
  EXPECT_EQ(4u, zuCharLast(text, 5));
  EXPECT_EQ(1u, zuCharLast(text, 3));
  // A low surrogate after something other than a high one is alone.
  const char16_t lone[] = {u'a', 0xDE00, 0};
  EXPECT_EQ(1u, zuCharPrev(lone, 2));
  EXPECT_EQ(2u, zuCharLen(lone));
  // A high surrogate followed by a non-surrogate is alone too.
  const char16_t highThenA[] = {0xD83D, u'a', 0};
  EXPECT_EQ(highThenA + 1, zuCharNext(highThenA));
}

TEST(WideClasses, ByCodePoint) {
  EXPECT_EQ(1, zuIsWhiteSpace(u"\x3000"));
  EXPECT_EQ(1, zuIsWhiteSpace(u" x"));
  EXPECT_EQ(0, zuIsWhiteSpace(u"x"));
  EXPECT_EQ(1, zuIsAlpha(u"\x00E9"));
  EXPECT_EQ(1, zuIsAlpha(u"\U00010400"));  // a Deseret letter, a pair
  EXPECT_EQ(0, zuIsAlpha(u"\xD801"));      // its high half alone is no letter
  EXPECT_EQ(1, zuIsAlphaNumeric(u"7"));
  EXPECT_EQ(1, zuIsAlphaNumeric(u"\x0663"));
  EXPECT_EQ(0, zuIsAlphaNumeric(u"-"));
  const char16_t swappedSpace[] = {0x2000, 0};  // " " byte-swapped
  EXPECT_EQ(1, zuIsWhiteSpaceUTF16Swap(swappedSpace));
  const char16_t swappedA[] = {0x4100, 0};
  EXPECT_EQ(0, zuIsWhiteSpaceUTF16Swap(swappedA));
  const char16_t* bare = u"x";
  EXPECT_EQ(bare, zuSkipBlanks(bare));
  const char16_t* spaced = u" \x3000y";
  EXPECT_EQ(spaced + 2, zuSkipBlanks(spaced));
}

// ---- case mapping ----

TEST(StrCase, ByteFormsInEachLocale) {
  int latin1 = zutest::inChild([] {
    CHILD_CHECK(zutest::useLatin1Locale());
    // 0xF7 (division sign) maps like a letter; 0xFF has no Latin-1 upper
    // case (its upper case needs two bytes elsewhere) and stays.
    char upper[] = "abc\xE9\xF7\xFF";
    strUpper(zuU(upper));
    CHILD_CHECK_STR("ABC\xC9\xD7\xFF", upper);
    char lower[] = "ABC\xC9\xD7\xDE";
    strLower(zuU(lower));
    CHILD_CHECK_STR("abc\xE9\xF7\xFE", lower);
    return 0;
  });
  EXPECT_EQ(0, latin1);
  int gbk = zutest::inChild([] {
    CHILD_CHECK(zutest::useGbkLocale());
    // The trail byte "a" of a double-byte character is not a letter of its
    // own; fullwidth a upper-cases to fullwidth A (same length).
    char text[] = "a\x81\x61" "b\xA3\xE1";
    strUpper(zuU(text));
    CHILD_CHECK_STR("A\x81\x61" "B\xA3\xC1", text);
    strLower(zuU(text));
    CHILD_CHECK_STR("a\x81\x61" "b\xA3\xE1", text);
    // A length that cuts the character stops before it.
    char cut[] = "a\xA3\xE1";
    strUpper(zuU(cut), 2);
    CHILD_CHECK_STR("A\xA3\xE1", cut);
    return 0;
  });
  EXPECT_EQ(0, gbk);
  char ascii[] = "MiXeD 1";
  strLower(zuU(ascii), 3);
  EXPECT_STREQ("mixeD 1", ascii);
}

TEST(StrCase, WideFormsKeepPairsWhole) {
  char16_t text[] = u"ab\x00E9\U00010428z";  // Deseret small long i
  strUpper(text);
  EXPECT_EQ(std::u16string(u"AB\x00C9\U00010400Z"), std::u16string(text));
  strLower(text, 3);
  EXPECT_EQ(std::u16string(u"ab\x00E9\U00010400Z"), std::u16string(text));
  strLower(text);
  EXPECT_EQ(std::u16string(u"ab\x00E9\U00010428z"), std::u16string(text));
  // A count that cuts a pair leaves both halves alone.
  char16_t cut[] = u"a\U00010428";
  strUpper(cut, 2);
  EXPECT_EQ(std::u16string(u"A\U00010428"), std::u16string(cut));
}

}  // namespace
