/*
 * Tests the copy routines: bounded and exact copies in byte and UTF-16 forms, widening and
 * narrowing between them, byte-swapped copies, bracket removal, and quoting, unquoting and quote
 * removal. Each case writes into a local buffer, then checks both the returned pointer (the
 * position of the terminating NUL) and the text read back. The double-byte cases switch to a GBK
 * locale inside zutest::inChild, and the parent checks only the status that comes back.
 */
#include "zu/core/str_copy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "zu/core/str_routines.h"
#include "core/test_locales.h"
#include "support/test_support.h"

namespace {

const unsigned char* U(const char* text) { return zuU(text); }
// Reads a NUL-terminated result back as std::string, so a missing terminator shows up as extra
// characters in the failure message.
std::string S(const unsigned char* text) { return reinterpret_cast<const char*>(text); }

// Both argument orders take any integer type a caller may hold: (destination,
// size, source) is bounded, (destination, source, count) exact.
template <class To, class A, class B>
concept Copies = requires(To to, A a, B b) { strCopy(to, a, b); };
// These checks only need to compile: a failing one is a build error, not a failed test.
static_assert(Copies<unsigned char*, uint32_t, const unsigned char*>);
static_assert(Copies<unsigned char*, const unsigned char*, int>);
static_assert(Copies<unsigned char*, long, const unsigned char*>);
static_assert(Copies<char16_t*, size_t, const char16_t*>);
static_assert(Copies<char16_t*, const char16_t*, unsigned short>);

// The size counts the terminator: "abcdef" with size 4 gives "abc", and size 1 gives only the NUL.
// The '#' fill at out[size] proves nothing is written past the size.
TEST(StrCopy, ByteFormsStayWithinSize) {
  struct Case {
    const char* source;
    uint32_t size;
    const char* expected;
  } cases[] = {{"abcdef", 4, "abc"}, {"ab", 4, "ab"}, {"abc", 4, "abc"}, {"abc", 1, ""}};
  for (const Case& c : cases) {
    unsigned char out[8];
    memset(out, '#', sizeof out);
    unsigned char* end = strCopy(out, c.size, U(c.source));
    EXPECT_EQ(c.expected, S(out));
    EXPECT_EQ(out + strlen(c.expected), end);
    EXPECT_EQ('#', out[c.size]) << "wrote past size " << c.size;
  }
  unsigned char untouched[2] = {'#', '#'};
  // A size of 0 leaves room for nothing, not even a NUL, so the destination comes back untouched.
  EXPECT_EQ(untouched, strCopy(untouched, 0, U("abc"), 3));
  EXPECT_EQ('#', untouched[0]);

  unsigned char out[16];
  // With both a size and a count, the smaller one wins: size 3 keeps 2 of 6 bytes, and count 1
  // keeps 1 byte within size 8.
  EXPECT_EQ(out + 2, strCopy(out, 3, U("abcdef"), 6));
  EXPECT_EQ("ab", S(out));
  EXPECT_EQ(out + 1, strCopy(out, 8, U("abcdef"), 1));
  EXPECT_EQ("a", S(out));
  // The (destination, source, count) form copies exactly 4 units and still adds the NUL that S
  // relies on.
  EXPECT_EQ(out + 4, strCopy(out, U("wxyz!"), 4));
  EXPECT_EQ("wxyz", S(out));
  // strCat appends at the current NUL of "wxyz" and returns the new end, at offset 4 + 2 = 6.
  EXPECT_EQ(out + 6, strCat(out, U("12345"), 2));
  EXPECT_EQ("wxyz12", S(out));
}

// The source is 4 units: 'a', high half, low half, 'b'. Size 4 leaves room for 3 units, which
// takes the whole pair.
TEST(StrCopy, WideBoundedFormsNeverSplitAPair) {
  // "a", a pair, "b": a size of 3 fits two units, the second a high half.
  const char16_t* source = u"a\U0001F600b";
  char16_t out[8];
  EXPECT_EQ(out + 1, strCopy(out, 3, source));
  EXPECT_EQ(std::u16string(u"a"), std::u16string(out));
  EXPECT_EQ(out + 3, strCopy(out, 4, source));
  EXPECT_EQ(std::u16string(u"a\U0001F600"), std::u16string(out));
  EXPECT_EQ(out + 1, strCopy(out, 3, source, 4));
  EXPECT_EQ(out + 4, strCopy(out, 8, source, 4));
  // A counted source that itself ends in a high half is not cut.
  EXPECT_EQ(out + 2, strCopy(out, 8, source, 2));
  // Size 1 has room for the NUL only, so the result is empty and the pointer does not move.
  EXPECT_EQ(out, strCopy(out, 1, source));
  EXPECT_EQ(0, out[0]);
  out[0] = u'#';
  EXPECT_EQ(out, strCopy(out, 0, source));
  EXPECT_EQ(u'#', out[0]);
  // An uncut copy may end in a lone high surrogate: it is the source's.
  const char16_t lone[] = {u'a', 0xD83D, 0};
  EXPECT_EQ(out + 2, strCopy(out, 3, lone));
  // A cut after a high surrogate that no low one follows splits no pair.
  const char16_t loneThenX[] = {u'a', 0xD83D, u'x', 0};
  EXPECT_EQ(out + 2, strCopy(out, 3, loneThenX));
  EXPECT_EQ(out + 2, strCopy(out, 3, loneThenX, 3));
  // The unbounded form copies all 4 units, the pair included.
  EXPECT_EQ(out + 4, strCopy(out, source));
  // An exact count of 2 copies 'a' and the high half, then writes the NUL at out[2].
  EXPECT_EQ(out + 2, strCopy(out, source, 2));
  EXPECT_EQ(0, out[2]);
}

// Widening turns each byte into the unit of the same value (0xE9 becomes U+00E9), and narrowing
// keeps only the low byte (0x0141 becomes 0x41). No character decoding takes place.
TEST(StrCopy, WideningAndNarrowingKeepUnitValues) {
  char16_t wide[8];
  EXPECT_EQ(wide + 2, strCopy(wide, U("\xE9z")));
  EXPECT_EQ(std::u16string(u"\x00E9z"), std::u16string(wide));
  EXPECT_EQ(wide + 1, strCopy(wide, U("\xE9z"), 1));
  EXPECT_EQ(wide + 2, strCopy(wide, 3, U("abcd")));
  EXPECT_EQ(std::u16string(u"ab"), std::u16string(wide));

  unsigned char bytes[8];
  EXPECT_EQ(bytes + 2, strCopy(bytes, u"\x0141z"));
  EXPECT_EQ("\x41z", S(bytes));
  EXPECT_EQ(bytes + 1, strCopy(bytes, u"abc", 1));
  // Size 4 caps the 6-unit count at 3 bytes plus the NUL, and count 2 stays below the cap.
  EXPECT_EQ(bytes + 3, strCopy(bytes, 4, u"abcdef", 6));
  EXPECT_EQ("abc", S(bytes));
  EXPECT_EQ(bytes + 2, strCopy(bytes, 4, u"abcdef", 2));
}

TEST(StrCopy, SwappedAndUnbracketed) {
  char16_t out[16];
  // Each byte is widened and then byte-swapped: 'A' (0x41) becomes 0x4100. The wide form swaps the
  // existing units, so 0x1234 becomes 0x3412.
  EXPECT_EQ(out + 2, strCopyUTF16Swap(out, U("AB")));
  EXPECT_EQ(0x4100, out[0]);
  EXPECT_EQ(0x4200, out[1]);
  EXPECT_EQ(out + 2, strCopyUTF16Swap(out, u"\x1234\xABCD", 2));
  EXPECT_EQ(0x3412, out[0]);
  EXPECT_EQ(0xCDAB, out[1]);

  // The outer brackets are dropped only when both are present, and "]]" inside becomes "]". For
  // "[a]]]]]", the inside "a]]]]" becomes "a]]". A lone "[" or "]" stays as it is.
  struct Case {
    std::u16string source;
    std::u16string expected;
  } cases[] = {{u"[a]]b]", u"a]b"}, {u"[ab]", u"ab"}, {u"[]", u""}, {u"[a", u"[a"},
               {u"a]", u"a]"},      {u"]", u"]"},     {u"[a]]]]]", u"a]]"}};
  for (const Case& c : cases) {
    // The return value is the number of units written, not counting the NUL.
    uint32_t written = strCopyUnBracket(out, c.source.c_str(), static_cast<uint32_t>(c.source.size()));
    EXPECT_EQ(c.expected.size(), written);
    EXPECT_EQ(c.expected, std::u16string(out));
  }
}

// ---- quoting ----

TEST(StrCopyQuoted, DoublesTheQuoteAndRoundTrips) {
  unsigned char quoted[32];
  EXPECT_EQ(quoted + 7, strCopyQuoted(quoted, U("it's"), ZU_CP_ANSI, '\''));  // 8 bytes with the NUL
  EXPECT_EQ("'it''s'", S(quoted));
  unsigned char plain[32];
  // Unquoting reverses the quoting above and returns the end of the 4-byte result.
  EXPECT_EQ(plain + 4, strCopyUnquoted(plain, quoted));
  EXPECT_EQ("it's", S(plain));

  unsigned char appended[32] = "x=";
  // strCatQuoted appends the quoted text after the existing "x=", doubling the embedded '"'.
  strCatQuoted(appended, U("a\"b"), ZU_CP_ANSI, '"');
  EXPECT_EQ("x=\"a\"\"b\"", S(appended));
  // A count of 1 quotes only "c" from "cd".
  strCatQuoted(appended, U("cd"), 1, ZU_CP_ANSI, '"');
  EXPECT_EQ("x=\"a\"\"b\"\"c\"", S(appended));
  // A UTF-8 character cut by the length ends the copy.
  EXPECT_EQ(quoted + 3, strCopyQuoted(quoted, U("a\xE2\x82\xAC"), 3, ZU_CP_UTF8, '\''));
  EXPECT_EQ("'a'", S(quoted));
}

TEST(StrCopyQuoted, TrailBytesAreNeverQuotes) {
  int status = zutest::inChild([] {
    CHILD_CHECK(zutest::useGbkLocale());
    // 0x60 (back quote) is the trail byte of this character.
    unsigned char quoted[16];
    strCopyQuoted(quoted, zuU("\x81\x60"), ZU_CP_ANSI, '`');
    CHILD_CHECK_STR("`\x81\x60`", reinterpret_cast<char*>(quoted));
    unsigned char plain[16];
    strCopyUnquoted(plain, quoted);
    CHILD_CHECK_STR("\x81\x60", reinterpret_cast<char*>(plain));
    unsigned char text[] = "`\x81\x60``x`";
    // The outer quotes go and "``" becomes "`", leaving 0x81 0x60 '`' 'x': a length of 4.
    CHILD_CHECK(strRemoveQuotes(text, '`', ZU_CP_ANSI) == 4);
    CHILD_CHECK_STR("\x81\x60`x", reinterpret_cast<char*>(text));
    return 0;
  });
  EXPECT_EQ(0, status);
}

TEST(StrCopyUnquoted, ByteAndWideCases) {
  struct Case {
    const char* source;
    const char* expected;
  } cases[] = {
      {"'it''s'", "it's"}, {"'abc'", "abc"}, {"''", ""},   {"'", ""},    {"", ""},
      {"'a'b'", "ab"},     // a single quote inside drops and takes the byte after it
      {"'ab''", "ab"},     // a quote that is the last byte inside ends the copy
      {"\"x\"", "x"},
  };
  for (const Case& c : cases) {
    unsigned char out[16];
    strCopyUnquoted(out, U(c.source));
    EXPECT_EQ(c.expected, S(out)) << c.source;
  }
  // In place, as the string classes use it.
  unsigned char text[] = "'a''b'";
  // Source and destination are the same buffer, and the count of 6 covers the whole quoted text.
  strCopyUnquoted(text, text, 6);
  EXPECT_EQ("a'b", S(text));

  struct WideCase {
    std::u16string source;
    std::u16string expected;
  } wideCases[] = {
      {u"'it''s'", u"it's"},
      {u"'a'b'", u"a'"},  // the wide form keeps the quote and skips the unit after it
      {u"'ab''", u"ab"},
      {u"'\U0001F600'", u"\U0001F600"},
      {u"x", u""},
  };
  for (const WideCase& c : wideCases) {
    char16_t out[16];
    strCopyUnquoted(out, c.source.c_str());
    EXPECT_EQ(c.expected, std::u16string(out));
  }
  char16_t out[16];
  EXPECT_EQ(out + 2, strCopyQuoted(out, u"\U0001F600", 1, u'\''));  // a cut pair ends the copy
  EXPECT_EQ(std::u16string(u"''"), std::u16string(out));
  // A count of 5 covers 'a', the quote, the pair and 'b'. The quote is doubled, so the 8 units
  // are: quote, a, quote, quote, pair (2 units), b, quote.
  EXPECT_EQ(out + 8, strCopyQuoted(out, u"a'\U0001F600b", 5, u'\''));
  EXPECT_EQ(std::u16string(u"'a''\U0001F600b'"), std::u16string(out));
}

// The byte form removes quotes only when both outer quotes are there and every inner quote is
// doubled. Otherwise the text stays unchanged, as with "'a'b'" and "'''". "''''" becomes "'". The
// return value is the new length.
TEST(StrRemoveQuotes, ByteFormChecksTheDoubling) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"'a''b'", "a'b"}, {"'a'b'", "'a'b'"}, {"'ab''", "'ab''"}, {"'ab'''", "ab'"}, {"'ab", "'ab"},
      {"ab'", "ab'"},    {"'", "'"},         {"''", ""},         {"'''", "'''"},   {"''''", "'"},
  };
  for (const Case& c : cases) {
    unsigned char text[16];
    memcpy(text, c.text, strlen(c.text) + 1);
    uint32_t length = strRemoveQuotes(text, '\'', ZU_CP_ANSI);
    EXPECT_EQ(c.expected, S(text)) << c.text;
    EXPECT_EQ(strlen(c.expected), length) << c.text;
  }
  // The length form leaves the bytes behind the new length alone.
  unsigned char text[] = "'x''y'!";
  EXPECT_EQ(3u, strRemoveQuotes(text, 6, '\'', ZU_CP_ANSI));
  EXPECT_EQ(0, memcmp(text, "x'y", 3));
}

// The wide forms behave differently from the byte form. The terminated one drops a leading quote
// even without a closing one ("'ab" gives "ab") and keeps an undoubled inner quote ("'a'b" gives
// "a'b"). The counted one removes a single inner quote ("'a'b'" gives "a'b").
TEST(StrRemoveQuotes, WideForms) {
  struct Case {
    std::u16string text;
    std::u16string expected;
  } terminated[] = {{u"'a''b'", u"a'b"}, {u"'ab", u"ab"}, {u"ab''", u"ab''"}, {u"'a'b", u"a'b"}, {u"", u""}};
  for (const Case& c : terminated) {
    char16_t text[16];
    strCopy(text, c.text.c_str());
    EXPECT_EQ(c.expected.size(), strRemoveQuotes(text, u'\''));
    EXPECT_EQ(c.expected, std::u16string(text));
  }
  Case counted[] = {{u"'a''b'", u"a'b"}, {u"'a'b'", u"a'b"}, {u"'ab", u"'ab"}, {u"''", u""}, {u"'", u"'"}};
  for (const Case& c : counted) {
    char16_t text[16];
    strCopy(text, c.text.c_str());
    uint32_t length = strRemoveQuotes(text, static_cast<uint32_t>(c.text.size()), u'\'');
    EXPECT_EQ(c.expected, std::u16string(text, length));
  }
}

}  // namespace
