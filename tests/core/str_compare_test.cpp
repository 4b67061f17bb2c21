#include "zu/core/str_compare.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "zu/core/str_routines.h"
#include "core/test_locales.h"
#include "support/test_support.h"

namespace {

const unsigned char* U(const char* text) { return zuU(text); }

TEST(StrCompare, BytesThenLength) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {{"abc", "abd", -1}, {"ab", "abc", -1}, {"abc", "ab", 1}, {"", "", 0}, {"\xFF", "a", 1}, {"x", "x", 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, strCompare(U(c.a), strlen(c.a), U(c.b), strlen(c.b))) << c.a << " / " << c.b;
  }
}

TEST(StrCompareCi, DoubleByteCharactersCompareExactly) {
  int status = zutest::inChild([] {
    CHILD_CHECK(zutest::useGbkLocale());
    struct Case {
      const char* a;
      const char* b;
      int expected;
    } cases[] = {
        // The trail bytes "a" and "A" are no letters: no folding.
        {"\x81\x61", "\x81\x41", 1},
        {"x\x81\x61y", "X\x81\x61Y", 0},
        // Fullwidth letters differ too: both bytes compare exactly.
        {"\xA3\xE1", "\xA3\xC1", 1},
        {"\x81\x61", "\x81", 1},
        // A character on one side only ("\xA9z" is one, "\xA9_" is not):
        // both bytes compare exactly, whichever text comes first.
        {"\xA9z", "\xA9_", 1},
        {"{\xA9z\xEC#", "{\xA9_t", 1},
    };
    for (const Case& c : cases) {
      CHILD_CHECK(strCompareCi(U(c.a), U(c.b)) == c.expected);
      CHILD_CHECK(strCompareCi(U(c.a), strlen(c.a), U(c.b), strlen(c.b)) == c.expected);
      // Swapping the texts swaps the sign.
      CHILD_CHECK(strCompareCi(U(c.b), U(c.a)) == -c.expected);
      CHILD_CHECK(strCompareCi(U(c.b), strlen(c.b), U(c.a), strlen(c.a)) == -c.expected);
    }
    // A lead byte cut by the length compares as a byte.
    CHILD_CHECK(strCompareCi(U("\x81\x61"), 1, U("\x81\x41"), 1) == 0);
    return 0;
  });
  EXPECT_EQ(0, status);
}

TEST(StrCompareCi, SingleByteLocaleFoldsLatin1Letters) {
  int status = zutest::inChild([] {
    CHILD_CHECK(zutest::useLatin1Locale());
    CHILD_CHECK(strCompareCi(U("caf\xE9"), U("CAF\xC9")) == 0);
    CHILD_CHECK(strEqualCi(U("\xF7"), U("\xD7")) == 1);  // mapped like letters
    CHILD_CHECK(strCompareCi(U("\xE9"), U("f")) == 1);
    return 0;
  });
  EXPECT_EQ(0, status);
  // The C locale folds ASCII only.
  EXPECT_EQ(1, strCompareCi(U("\xE9"), U("\xC9")));
}

TEST(StrEqualCi, LengthFormDiffersForDifferentLengths) {
  EXPECT_EQ(1, strEqualCi(U("abc"), 3, U("ABC"), 3));
  EXPECT_EQ(0, strEqualCi(U("abc"), 3, U("ABCD"), 4));
  EXPECT_EQ(0, strEqualCi(U("abc"), 3, U("ABD"), 3));
}

TEST(WideCompare, ByCodePointThenLength) {
  struct Case {
    std::u16string a;
    std::u16string b;
    int exact;
    int folded;
  } cases[] = {
      {u"abc", u"abc", 0, 0},
      {u"abc", u"ABC", 1, 0},
      {u"ab", u"abc", -1, -1},
      // A pair is above every BMP unit, even one above the surrogates.
      {u"\U00010000", u"\xFFFD", 1, 1},
      {u"\x00E9", u"\x00C9", 1, 0},
      {u"\U00010428", u"\U00010400", 1, 0},
      {u"a", u"", 1, 1},
  };
  for (const Case& c : cases) {
    const char16_t* a = c.a.c_str();
    const char16_t* b = c.b.c_str();
    auto na = static_cast<uint32_t>(c.a.size());
    auto nb = static_cast<uint32_t>(c.b.size());
    EXPECT_EQ(c.exact, strCompare(a, b));
    EXPECT_EQ(c.exact, strCompare(a, na, b));
    EXPECT_EQ(c.exact, strCompare(a, na, b, nb));
    EXPECT_EQ(c.folded, strCompareCi(a, b));
    EXPECT_EQ(c.folded, strCompareCi(a, na, b));
    EXPECT_EQ(c.folded, strCompareCi(a, na, b, nb));
    EXPECT_EQ(c.folded == 0 ? 1 : 0, strEqualCi(a, b));
    EXPECT_EQ(c.folded == 0 ? 1 : 0, strEqualCi(a, na, b));
    EXPECT_EQ(c.folded == 0 ? 1 : 0, strEqualCi(a, b, nb));
    EXPECT_EQ(c.folded == 0 ? 1 : 0, strEqualCi(a, na, b, nb));
  }
}

// A counted string cut after a high surrogate ends in the lowest code point
// of that surrogate's block: above every BMP character, at the bottom of
// the pairs that share the high half.
TEST(WideCompare, LoneHighSurrogateAtTheEnd) {
  const char16_t pair[] = u"\U0001F600";
  EXPECT_EQ(1, strCompare(pair, 1, u"\xFFFF", 1));
  EXPECT_EQ(-1, strCompare(pair, 1, pair, 2));
  const char16_t lowest[] = {0xD83D, 0xDC00, 0};
  EXPECT_EQ(-1, strCompare(pair, 1, lowest, 2));
}

// A lone high surrogate reads as the same code point as a pair of its
// block, yet the texts differ in length: every shape orders them by length
// and none calls them equal.
TEST(WideCompare, LoneHighSurrogateNeverEqualsAPair) {
  struct Case {
    std::u16string a;
    std::u16string b;
    int order;
  } cases[] = {
      {{u'a', 0xD801}, {u'a', 0xD801, 0xDC00}, -1},
      {{u'a', 0xD801, 0xDC00}, {u'a', 0xD801}, 1},
      {{0xD801}, {0xD801, 0xDC28}, -1},  // u_toupper(U+10428) is U+10400
      {{0xD801, 0xDC28}, {0xD801}, 1},
  };
  for (const Case& c : cases) {
    const char16_t* a = c.a.c_str();
    const char16_t* b = c.b.c_str();
    auto na = static_cast<uint32_t>(c.a.size());
    auto nb = static_cast<uint32_t>(c.b.size());
    SCOPED_TRACE(testing::Message() << na << " against " << nb << " units");
    EXPECT_EQ(c.order, strCompare(a, na, b, nb));
    EXPECT_EQ(c.order, strCompare(a, na, b));
    EXPECT_EQ(c.order, strCompare(a, b));
    EXPECT_EQ(c.order, strCompareCi(a, na, b, nb));
    EXPECT_EQ(c.order, strCompareCi(a, na, b));
    EXPECT_EQ(c.order, strCompareCi(a, b));
    EXPECT_EQ(0, strEqualCi(a, na, b, nb));
    EXPECT_EQ(0, strEqualCi(a, na, b));
    EXPECT_EQ(0, strEqualCi(a, b, nb));
    EXPECT_EQ(0, strEqualCi(a, b));
  }
}

TEST(WideEqual, ShapesNeedTheTerminatedSideToEnd) {
  const char16_t* abc = u"abc";
  EXPECT_EQ(1, strEqual(abc, u"abc"));
  EXPECT_EQ(0, strEqual(abc, u"ab"));
  EXPECT_EQ(1, strEqual(abc, 2, u"ab"));
  EXPECT_EQ(0, strEqual(abc, 2, u"abc"));  // the terminated side goes on
  EXPECT_EQ(0, strEqual(abc, 3, u"ab"));
  EXPECT_EQ(1, strEqual(u"ab", abc, 2));
  EXPECT_EQ(0, strEqual(u"abc", abc, 2));
  EXPECT_EQ(1, strEqualSameLens(abc, u"abX", 2));
  EXPECT_EQ(0, strEqualSameLens(abc, u"aBc", 3));
}

TEST(StrCompareUTF8, CodePointsAndCutSequences) {
  struct Case {
    std::u16string a;
    const char* b;
    int expected;
  } cases[] = {
      {u"abc", "abc", 0},
      {u"\x00E9", "\xC3\xA9", 0},
      {u"\x20AC", "\xE2\x82\xAC", 0},
      {u"\U0001F600", "\xF0\x9F\x98\x80", 0},
      {u"\x20AC", "\xE2\x82", -1},      // b's sequence cut by its NUL
      {u"a", "ab", -1},
      {u"ab", "a", 1},
      {u"\x00E9", "\xC3\xA8", 1},
      {u"\U0001F600", "\xEF\xBF\xBF", 1},  // a pair is above any BMP character
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, strCompareUTF8(c.a.c_str(), U(c.b))) << c.b;
  }
  const char16_t cutPair[] = {u'a', 0xD83D, 0};
  EXPECT_EQ(-1, strCompareUTF8(cutPair, U("a\xF0\x9F\x98\x80")));
  EXPECT_EQ(-1, strCompareUTF8(cutPair, U("ab")));
  EXPECT_EQ(1, strCompareUTF8(cutPair, U("a")));  // b ends first
}

TEST(StrComparePad, TrailingBlanksOnly) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {{"ab", "ab  ", 0}, {"ab  ", "ab", 0}, {"ab", "ab c", -1}, {"ab c", "ab", 1},
               {"ab", "ab\t", -1}, {"abc", "abd", -1}, {"", "   ", 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, strComparePad(U(c.a), U(c.b))) << '"' << c.a << "\" / \"" << c.b << '"';
  }
}

TEST(StrCompareIntl, CollationReducedToSign) {
  int status = zutest::inChild([] {
    CHILD_CHECK(setlocale(LC_ALL, "C.utf8") != nullptr);
    CHILD_CHECK(strCompareIntl(U("a"), U("b")) == -1);
    CHILD_CHECK(strCompareIntl(U("b"), U("a")) == 1);
    CHILD_CHECK(strCompareIntl(U("abc"), 2, U("abd"), 2) == 0);
    // Far apart code points: a raw difference that does not fit 16 bits
    // (0x10000 here) must still come out as its sign.
    CHILD_CHECK(strCompareCiIntl(U("\xF0\x90\x80\x80"), U("\x01")) == 1);
    CHILD_CHECK(strCompareCiIntl(U("\x01"), U("\xF0\x90\x80\x80")) == -1);
    // Copies longer than the stack area go to the heap.
    std::string longA(2000, 'x');
    std::string longB = longA;
    longB[1999] = 'y';
    CHILD_CHECK(strCompareIntl(U(longA.c_str()), 2000, U(longB.c_str()), 2000) == -1);
    CHILD_CHECK(strCompareCiIntl(U(longA.c_str()), 1999, U(longB.c_str()), 1999) == 0);
    return 0;
  });
  EXPECT_EQ(0, status);
  EXPECT_EQ(-1, strCompareIntl(u"\xFFFF", u"\U00010000"));  // code-point order, not units
  EXPECT_EQ(1, strCompareWithMaxLength(U("abz"), U("aby"), 3));
  EXPECT_EQ(0, strCompareWithMaxLength(U("abz"), U("aby"), 2));
}

TEST(FloatCompare, SignThenMagnitudeFromTheTop) {
  struct Case {
    double a;
    double b;
    int expected;
  } cases[] = {{-1.0, -2.0, 1}, {-0.0, 0.0, -1}, {0.0, -0.0, 1}, {1.5, 1.5, 0},  {2.0, 1.0, 1},
               {1.0, 2.0, -1},  {-3.0, 3.0, -1}, {1e300, 1e-300, 1}, {-1e-300, -1e300, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, floatCompare(&c.a, &c.b)) << c.a << " vs " << c.b;
  }
}

TEST(IsCharEqual, ExactAndFolded) {
  EXPECT_EQ(1, isCharEqual(U("a"), U("A"), 0));
  EXPECT_EQ(0, isCharEqual(U("a"), U("A"), 1));
  EXPECT_EQ(1, isCharEqual(U("%"), U("%"), 1));
  EXPECT_EQ(1, isCharEqual(u"\x00E9", u"\x00C9", 0));
  EXPECT_EQ(0, isCharEqual(u"\x00E9", u"\x00C9", 1));
  EXPECT_EQ(1, isCharEqual(u"\U00010428", u"\U00010400", 0));
  int status = zutest::inChild([] {
    CHILD_CHECK(zutest::useGbkLocale());
    CHILD_CHECK(isCharEqual(U("\x81\x61"), U("\x81\x61"), 1) == 1);
    CHILD_CHECK(isCharEqual(U("\x81\x61"), U("\x81\x41"), 0) == 0);
    return 0;
  });
  EXPECT_EQ(0, status);
}

}  // namespace
