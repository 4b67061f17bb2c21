/*
 * Tests for the view types ZuSubString and ZuSubStringW and the owning strings ZuString and
 * ZuStringW: finding, copying, quoting, replacing, removing comments, and joining or wrapping
 * lines. Most tests are tables whose byte cases are widened unit by unit and run again through the
 * UTF-16 form, so both forms must give the same result. Cases that switch to a GBK locale run
 * inside zutest::inChild, so the locale change stays in a forked process. Several checks edit a
 * string with text or views taken from that same string, while the string grows.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "zu/core/array.h"
#include "zu/core/sub_string.h"
#include "zu/core/zu_string.h"

#include "support/test_support.h"
#include "test_locales.h"

namespace {

// Copies exactly s.length bytes, so the comparison needs no terminator; the tests check the
// terminator on their own.
std::string text(const ZuString& s) { return std::string(reinterpret_cast<const char*>(s.data), s.length); }

TEST(SubStringFindTest, FindsOnCharacterBoundaries) {
  // When the byte is absent, findChar returns the view's length. For "abc" and 'x' that is 3, and
  // a start past the end gives 3 too, not 9. An empty view gives 0.
  struct Case { const char* view; char ch; uint32_t start; uint32_t at; } cases[] = {
      {"a;b;c", ';', 0, 1}, {"a;b;c", ';', 2, 3}, {"a;b;c", ';', 4, 5}, {"abc", 'x', 0, 3}, {"", 'a', 0, 0},
      {"abc", 'a', 9, 3}};
  for (const Case& c : cases) EXPECT_EQ(ZuSubString(c.view).findChar(c.ch, c.start), c.at) << c.view << c.start;

  // findSubString also reports "not found" as the view's length. A start of 1 on "fromfrom" skips
  // the first match and finds the second at 4. A pattern longer than the view gives 3 on "abc".
  struct Sub { const char* view; const char* pattern; uint32_t start; uint32_t at; } subs[] = {
      {"select from", "from", 0, 7}, {"fromfrom", "from", 1, 4}, {"abc", "abcd", 0, 3}, {"abc", "c", 2, 2},
      {"abc", "c", 3, 3}};
  for (const Sub& c : subs) EXPECT_EQ(ZuSubString(c.view).findSubString(c.pattern, c.start), c.at) << c.view;

  // A trail byte equal to the sought byte is never matched in UTF-8.
  ZuSubString utf8("\xC3\xBB;", ZU_CP_UTF8);  // U+00FB, then ';'
  // 0xBB is the trail byte of U+00FB, so it is not found and the result is the length, 3.
  EXPECT_EQ(utf8.findChar(0xBB, 0), 3u);
  // A start of 1 falls on the trail byte, and the ';' is still reported at 2.
  EXPECT_EQ(utf8.findChar(';', 1), 2u);
  EXPECT_EQ(ZuSubString("a;b;c").countChar(';'), 2);
  // The view is four bytes long, but the count is 1, so counting ends at the NUL at index 2.
  unsigned char withNul[] = {'a', ';', 0, ';'};
  EXPECT_EQ(ZuSubString(withNul, 4).countChar(';'), 1);

  ZuSubStringW wide(u"x\xD83D\xDE00;y");
  EXPECT_EQ(wide.findChar(u';', 0), 3u);
  EXPECT_EQ(wide.findChar(0xDE00, 0), 5u);  // the low half of a pair is no character
  EXPECT_EQ(wide.findSubString(u";y", 0), 3u);
}

TEST(SubStringFindTest, SetsAndBraces) {
  const char* names[] = {"DSN", "UID", "PWD"};
  // indexInSet returns the matching index, or the set's count (3 here) when no name matches. Only
  // the Ci forms ignore case, so "uid" misses.
  EXPECT_EQ(ZuSubString("UID").indexInSet(names, 3), 1);
  EXPECT_EQ(ZuSubString("uid").indexInSet(names, 3), 3);
  EXPECT_EQ(ZuSubString("pwd").indexInSetCi(names, 3), 2);
  const char16_t* wideNames[] = {u"Driver", u"Server"};
  EXPECT_EQ(ZuSubStringW(u"SERVER").indexInSetCi(wideNames, 2), 1);
  EXPECT_EQ(ZuSubStringW(u"SERVER").indexInSet(wideNames, 2), 2);

  EXPECT_EQ(ZuSubString("{a;b}").isEnclosedInBraces(), 1);
  EXPECT_EQ(ZuSubString("{a").isEnclosedInBraces(), 0);
  // A ';' anywhere or an unmatched leading '{' counts as special; an empty view has none.
  EXPECT_EQ(ZuSubString("a;b").hasSpecialChars(), 1);
  EXPECT_EQ(ZuSubString("{ab").hasSpecialChars(), 1);
  EXPECT_EQ(ZuSubString("ab").hasSpecialChars(), 0);
  EXPECT_EQ(ZuSubString("").hasSpecialChars(), 0);
}

// changeBytes(pos, oldCount, text, newCount) replaces oldCount bytes at pos. A newCount of 0 takes
// the text's own length, so "bye" puts in 3 bytes. A null text deletes, and "XYZ" with a count of
// 2 puts in only "XY".
TEST(StringEditTest, ChangeBytesGrowsShrinksAndReadsItsOwnText) {
  struct Case { const char* start; uint32_t pos, oldCount; const char* text; uint32_t newCount; const char* result; } cases[] = {
      {"hello world", 0, 5, "bye", 0, "bye world"},
      {"hello", 5, 0, " there", 0, "hello there"},
      {"hello", 1, 3, nullptr, 0, "ho"},
      {"abc", 1, 1, "XYZ", 2, "aXYc"},
  };
  for (const Case& c : cases) {
    ZuString s;
    ASSERT_EQ(s.initialize(c.start), 0);
    ASSERT_EQ(s.changeBytes(c.pos, c.oldCount, reinterpret_cast<const unsigned char*>(c.text), c.newCount), 0);
    EXPECT_EQ(text(s), c.result);
    // Each edit leaves a NUL just past the new length.
    EXPECT_EQ(s.data[s.length], 0);
  }
  ZuString self;
  ASSERT_EQ(self.initialize("abcdef"), 0);
  // The source points into the buffer being grown, and the result shows all six original bytes
  // copied intact.
  ASSERT_EQ(self.changeBytes(6, 0, self.data, 6), 0);  // its own bytes, while growing
  EXPECT_EQ(text(self), "abcdefabcdef");

  ZuStringW wide;
  ASSERT_EQ(wide.initialize(u"ab"), 0);
  // A count of 0 takes the length of u"--", here 2 units.
  ASSERT_EQ(wide.changeChars(1, 0, u"--", 0), 0);
  EXPECT_EQ(std::u16string(wide.getData(), wide.length), u"a--b");
}

TEST(StringEditTest, QuotingAndReplacing) {
  // addQuotes wraps the content in the quote and doubles each quote inside it. Two '"' therefore
  // become 2 + 2×2 = 6 quote characters.
  struct Case { const char* content; char quote; const char* quoted; } cases[] = {
      {"it's", '\'', "'it''s'"}, {"", '"', "\"\""}, {"\"\"", '"', "\"\"\"\"\"\""}, {"plain", '\'', "'plain'"}};
  for (const Case& c : cases) {
    ZuString s;
    ASSERT_EQ(s.initialize(c.content), 0);
    ASSERT_EQ(s.addQuotes(static_cast<unsigned char>(c.quote)), 0);
    EXPECT_EQ(text(s), c.quoted);
  }
  ZuString s;
  ASSERT_EQ(s.initialize("x="), 0);
  // The view covers the string's own first byte 'x'. addQuotedBytes appends it quoted, reading it
  // from the buffer it writes to.
  ZuSubString view(s.data, 1);  // a view into the string itself
  ASSERT_EQ(s.addQuotedBytes(view, '\''), 0);
  EXPECT_EQ(text(s), "x='x'");

  ASSERT_EQ(s.initialize("a-b-c"), 0);
  // Inserted text is not searched again, so "-" to "--" runs once per original dash. Replacing
  // "--" with null then removes them.
  ASSERT_EQ(s.replaceSubString("-", "--"), 0);
  EXPECT_EQ(text(s), "a--b--c");
  ASSERT_EQ(s.replaceSubString("--", nullptr), 0);
  EXPECT_EQ(text(s), "abc");

  ZuStringW w;
  ASSERT_EQ(w.initialize(u"o'k"), 0);
  ASSERT_EQ(w.addQuotes(u'\''), 0);
  EXPECT_EQ(std::u16string(w.getData(), w.length), u"'o''k'");
}

// The view copies: the quoted copy is always an apostrophe literal; the
// unquoted copy takes the first byte as the quote.
TEST(SubStringCopyTest, QuotedAndUnquotedCopies) {
  // getCopyUnquoted drops the first and last bytes and collapses doubled copies of the first byte.
  // "'it''s'" gives "it's", and "it's" gives "t'".
  struct Case { const char* view; char quote; const char* quoted; const char* unquoted; } cases[] = {
      {"it's", '\'', "'it''s'", "t'"},  // unquoted: 'i' taken as the quote
      {"it's", '"', "'it''s'", "t'"},
      {"'it''s'", '\'', "'''it''''s'''", "it's"},
      {"\"a\"\"b\"", '"', "'\"a\"\"b\"'", "a\"b"},
      {"", '\'', "''", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    ZuSubString view(c.view);
    unsigned char buffer[64];
    // The 0x55 fill makes EXPECT_STREQ fail unless each copy writes its own terminator.
    std::memset(buffer, 0x55, sizeof buffer);
    EXPECT_EQ(view.getCopyQuoted(buffer, static_cast<unsigned char>(c.quote)), buffer);
    EXPECT_STREQ(reinterpret_cast<char*>(buffer), c.quoted);
    EXPECT_EQ(view.getCopyUnquoted(buffer), buffer);
    EXPECT_STREQ(reinterpret_cast<char*>(buffer), c.unquoted);

    std::u16string wide(c.view, c.view + std::strlen(c.view));
    ZuSubStringW wview(wide.c_str());
    char16_t units[64];
    // With u'"' as the quote, the wide copy must still equal the byte table's apostrophe-quoted
    // text.
    wview.getCopyQuoted(units, u'"');
    std::string quoted(c.quoted);
    EXPECT_EQ(std::u16string(units), std::u16string(quoted.begin(), quoted.end()));
  }
  // A default-constructed view copies as empty, or as "''" when quoted.
  ZuSubString unset;
  unsigned char buffer[4] = {1, 1, 1, 1};
  EXPECT_STREQ(reinterpret_cast<char*>(unset.getCopyUnquoted(buffer)), "");
  EXPECT_STREQ(reinterpret_cast<char*>(unset.getCopyQuoted(buffer, '\'')), "''");
}

// A pattern matches only where a character starts: never at a GBK trail
// byte, never at the low half of a surrogate pair.
TEST(StringEditTest, ReplaceMatchesOnCharacterBoundariesOnly) {
  int status = zutest::inChild([] {
    CHILD_CHECK(zutest::useGbkLocale());
    ZuString s;
    // "\x81\x5C" and "\x81@" are each one GBK character. Only the lone '\' at index 2 is a match,
    // and '@' never is.
    CHILD_CHECK(s.initialize("\x81\x5C\\x\x81@") == 0);  // trail bytes "\" and "@"
    CHILD_CHECK(s.replaceSubString("\\", "/") == 0);
    CHILD_CHECK(s.replaceSubString("@", 1, "#", 1) == 0);
    CHILD_CHECK_STR("\x81\x5C/x\x81@", reinterpret_cast<const char*>(s.data));
    return 0;
  });
  EXPECT_EQ(status, 0);

  ZuStringW w;
  // Only the lone low surrogate at index 2 is replaced; the pair's low half stays.
  ASSERT_EQ(w.initialize(u"\U0001F600\xDE00"), 0);  // a pair, then a lone low surrogate
  const char16_t low[] = {0xDE00, 0};
  ASSERT_EQ(w.replaceSubString(low, u"?"), 0);
  EXPECT_EQ(std::u16string(w.getData(), w.length), u"\U0001F600?");
}

TEST(StringEditTest, ReplaceByCountsAndByView) {
  // The count form of replaceSubString takes a count of 0 as the text's own length. In "aaa", each
  // 'a' becomes "aa" once, giving six bytes, because output is not searched again.
  struct Case { const char* content; const char* pattern; uint32_t patternCount; const char* text; uint32_t textCount; const char* result; } cases[] = {
      {"a?b?c", "?", 1, "%s", 2, "a%sb%sc"},
      {"a?b?c", "?", 1, "xyz", 0, "axyzbxyzc"},  // count 0: the text's own length
      {"a??b", "??", 2, nullptr, 0, "ab"},
      {"aaa", "a", 1, "aa", 2, "aaaaaa"},  // what was put in is not searched again
      {"abc", "x", 1, "y", 1, "abc"},
      {"abc", "abcd", 4, "y", 1, "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    ZuString s;
    ASSERT_EQ(s.initialize(c.content), 0);
    ASSERT_EQ(s.replaceSubString(c.pattern, c.patternCount, c.text, c.textCount), 0);
    EXPECT_EQ(text(s), c.result);
    EXPECT_EQ(s.data[s.length], 0);

    std::u16string content(c.content, c.content + std::strlen(c.content));
    std::u16string pattern(c.pattern, c.pattern + std::strlen(c.pattern));
    // A null table text stays null in the wide call; the empty string only fills the unused value.
    std::u16string value = c.text != nullptr ? std::u16string(c.text, c.text + std::strlen(c.text)) : u"";
    ZuStringW w;
    ASSERT_EQ(w.initialize(content.c_str()), 0);
    ASSERT_EQ(w.replaceSubString(pattern.c_str(), c.patternCount, c.text != nullptr ? value.c_str() : nullptr,
                                 c.textCount),
              0);
    std::string result(c.result);
    EXPECT_EQ(std::u16string(w.getData(), w.length), std::u16string(result.begin(), result.end()));
  }

  // The scope collects reported errors so lastNumber can be read after a failed replace.
  zutest::ErrorListScope errors;
  ZuString s;
  ASSERT_EQ(s.initialize("select * from t"), 0);
  // Offset 7 of "select * from t" is '*', so the view covers just the star.
  ZuSubString star(s.data + 7, 1);
  ASSERT_EQ(s.replaceSubString(star, "a, b", 4), 0);
  EXPECT_EQ(text(s), "select a, b from t");
  // The view covers "select" (6 bytes) and is replaced by the 11 bytes from offset 7, "a, b from
  // t". Both the view and the text point into the string being grown.
  ZuSubString own(s.data, 6);  // replaced by a stretch of its own text, while growing
  ASSERT_EQ(s.replaceSubString(own, reinterpret_cast<const char*>(s.data) + 7, 11), 0);
  EXPECT_EQ(text(s), "a, b from t a, b from t");
  ZuSubString elsewhere("from");
  // A view that does not point into the string returns 1 and reports error 30041.
  EXPECT_EQ(s.replaceSubString(elsewhere, "x", 1), 1);
  EXPECT_EQ(errors.lastNumber(), 30041);
  ZuSubString pastEnd(s.data + s.length - 1, 2);
  // The view runs one byte past the end, so the replace returns 1 and the text stays unchanged.
  EXPECT_EQ(s.replaceSubString(pastEnd, "x", 1), 1);
  EXPECT_EQ(text(s), "a, b from t a, b from t");

  ZuStringW w;
  ASSERT_EQ(w.initialize(u"x = ?"), 0);
  // Offset 4 of u"x = ?" is the '?'.
  ZuSubStringW mark(w.data + 4, 1);
  ASSERT_EQ(w.replaceSubString(mark, u"'v'", 3), 0);
  EXPECT_EQ(std::u16string(w.getData(), w.length), u"x = 'v'");
  ASSERT_EQ(w.replaceSubString(u"'", u"\""), 0);
  EXPECT_EQ(std::u16string(w.getData(), w.length), u"x = \"v\"");
}

}  // namespace

namespace {

TEST(StringEditTest, CommentRemovalKeepsLiteralsWhole) {
  struct Case { const char* in; const char* out; } cases[] = {
      {"select 1 -- note\nfrom t", "select 1 \nfrom t"},
      {"a /* x", "a "},
      {"a /* x */b", "a b"},
      {"x -- end", "x "},
      {"select '--not' from t", "select '--not' from t"},
      {"select '/*' , x /* c */ from t", "select '/*' , x  from t"},
      {"select 'it''s -- x' -- y\nz", "select 'it''s -- x' \nz"},
      {"select \"a--b\", [c/*d] from t", "select \"a--b\", [c/*d] from t"},
      {"-- it's\nselect 1", "\nselect 1"},   // a quote inside a comment is inert
      {"/* 'x */ y", " y"},
      {"select 'open -- x", "select 'open -- x"},  // an open literal runs to the end
      {"a-b/c*d", "a-b/c*d"},
      {"", ""},
  };
  for (const Case& c : cases) {
    ZuString s;
    ASSERT_EQ(s.initialize(c.in), 0);
    // 0 is returned even when a comment or literal is left open.
    EXPECT_EQ(s.removeComments(), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.data), s.length), c.out) << c.in;
  }
  ZuStringW w;
  ASSERT_EQ(w.initialize(u"v = 'a--b' -- c\n/* d */e"), 0);
  w.removeComments();
  EXPECT_EQ(std::u16string(w.getData(), w.length), u"v = 'a--b' \ne");
}

}  // namespace

namespace {

// A high surrogate pairs only with a low one: before any other unit it is a
// character alone, so the unit after it keeps its meaning (a quote to
// double, a quote that opens a literal, an escape, a sought unit).
TEST(StringEditTest, LoneHighSurrogateStepsOneUnit) {
  constexpr char16_t kHigh = 0xD800;
  constexpr char16_t kLow = 0xDC00;
  // In the first case the lone high is followed by a quote, and that quote is still doubled. In
  // the second, a real pair comes before the quote. In the third, a high is the last unit and is
  // copied as is.
  struct Quote { std::u16string in; std::u16string out; } quotes[] = {
      {{kHigh, u'\'', u'x'}, {u'\'', kHigh, u'\'', u'\'', u'x', u'\''}},
      {{kHigh, kLow, u'\''}, {u'\'', kHigh, kLow, u'\'', u'\'', u'\''}},
      {{u'a', kHigh}, {u'\'', u'a', kHigh, u'\''}},
  };
  for (const Quote& c : quotes) {
    ZuStringW w;
    ASSERT_EQ(w.initialize(c.in.c_str()), 0);
    ASSERT_EQ(w.addQuotes(u'\''), 0);
    EXPECT_EQ(std::u16string(w.getData(), w.length), c.out) << c.in.size();
  }

  struct Comment { std::u16string in; std::u16string out; } comments[] = {
      {{kHigh, u'\'', u'-', u'-', u'k', u'\'', u'z'}, {kHigh, u'\'', u'-', u'-', u'k', u'\'', u'z'}},
      {{kHigh, u'-', u'-', u'k'}, {kHigh}},
      {{kHigh, u'/', u'*', u'k', u'*', u'/', u'z'}, {kHigh, u'z'}},
  };
  for (const Comment& c : comments) {
    ZuStringW w;
    ASSERT_EQ(w.initialize(c.in.c_str()), 0);
    ASSERT_EQ(w.removeComments(), 0);
    EXPECT_EQ(std::u16string(w.getData(), w.length), c.out) << c.in.size();
  }

  // The ';' after the lone high is found at 2, so the high does not swallow the unit after it.
  const char16_t found[] = {u'x', kHigh, u';', 0};
  EXPECT_EQ(ZuSubStringW(found).findChar(u';', 0), 2u);
  EXPECT_EQ(ZuSubStringW(found).findSubString(u";", 0), 2u);

  // copySpecialStr drops the first unit and turns an escape plus the next unit into that unit.
  // Here the backslash is removed, 'x' is kept, and the closing '"' stays.
  const char16_t escaped[] = {u'"', kHigh, u'\\', u'x', u'"', 0};
  ZuStringW out;
  ASSERT_EQ(ZuSubStringW(escaped).copySpecialStr(out, u'\\'), 0);
  EXPECT_EQ(std::u16string(out.getData(), out.length), (std::u16string{kHigh, u'x', u'"'}));
}

TEST(StringEditTest, JoiningLinesTable) {
  enum Op { TABS, FEEDS, BREAKS };
  // Tabs, line feeds or line breaks outside a q1-quoted stretch collapse so that each run becomes
  // one space. Trailing ones vanish, so "a\nb\n\n" gives "a b" and "\n\r" gives "". Inside quotes
  // they are kept.
  struct Case { Op op; char q1; const char* in; const char* out; } cases[] = {
      {TABS, 0, "a\t\tb\t", "a b"},
      {FEEDS, 0, "a\r\nb", "a b"},
      {TABS, '\'', "x '\t' \ty", "x '\t'  y"},
      {BREAKS, 0, "a\nb\n\n", "a b"},
      {BREAKS, '"', "\"a\nb\"\nc", "\"a\nb\" c"},
      {TABS, 0, "no triggers", "no triggers"},
      {FEEDS, 0, "\n\r", ""},
  };
  for (const Case& c : cases) {
    ZuString s;
    ASSERT_EQ(s.initialize(c.in), 0);
    unsigned char q = static_cast<unsigned char>(c.q1);
    int result = c.op == TABS ? s.removeTabs(q, 0, 0) : c.op == FEEDS ? s.removeLineFeeds(q, 0, 0) : s.removeLineBreaks(q, 0, 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.data), s.length), c.out) << c.in;
  }
  // A string over a caller's buffer that is exactly full: nothing is
  // written at or past its capacity.
  unsigned char buffer[5] = {'a', '\t', 'b', '\t', '!'};
  ZuString fixed;
  // The string covers the first four bytes, "a\tb\t". Its trailing tab is dropped, which leaves "a
  // b" with length 3.
  fixed.initializeWithBuffer(buffer, 4, 4);
  ASSERT_EQ(fixed.removeTabs(0, 0, 0), 0);
  EXPECT_EQ(fixed.length, 3u);
  EXPECT_EQ(buffer[4], '!');

  ZuStringW w;
  ASSERT_EQ(w.initialize(u"a\tb"), 0);
  ASSERT_EQ(w.removeTabs(0, 0, 0), 0);
  EXPECT_EQ(std::u16string(w.getData(), w.length), u"a b");
}

TEST(StringEditTest, ForceEol) {
  // forceEol(count) adds newlines until at least count end the text and never removes any.
  // "x\n\n\n" keeps all three, and a count of 0 changes nothing.
  struct Case { const char* in; uint32_t count; const char* out; } cases[] = {
      {"x\n", 2, "x\n\n"}, {"x\n\n\n", 2, "x\n\n\n"}, {"", 1, "\n"}, {"x", 0, "x"}};
  for (const Case& c : cases) {
    ZuString s;
    ASSERT_EQ(s.initialize(c.in), 0);
    ASSERT_EQ(s.forceEol(c.count), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.data), s.length), c.out);
  }
  ZuStringW w;
  ASSERT_EQ(w.initialize(u"y"), 0);
  ASSERT_EQ(w.forceEol(1), 0);
  EXPECT_EQ(std::u16string(w.getData(), w.length), u"y\n");
}

}  // namespace

namespace {

TEST(SubStringCopyTest, BracesEscapesAndTrim) {
  // The result replaces the earlier content of out. Unmatched braces give an empty string but
  // still return 0.
  struct Braces { const char* view; const char* out; } braces[] = {{"{a;b}", "a;b"}, {"{}", ""}, {"{a", ""}, {"a}", ""}};
  for (const Braces& c : braces) {
    ZuString out;
    ASSERT_EQ(out.initialize("old"), 0);
    ASSERT_EQ(ZuSubString(c.view).removeEnclosingBracesStr(out), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data), out.length), c.out) << c.view;
  }

  // The first unit is dropped and an escape yields the unit after it. A trailing lone escape is
  // dropped, and a closing quote is kept, as in "a'b'".
  struct Special { const char* view; const char* out; } specials[] = {
      {"'a\\'b'", "a'b'"}, {"'ab\\", "ab"}, {"'", ""}, {"'\\\\x", "\\x"}};
  for (const Special& c : specials) {
    ZuString out;
    ASSERT_EQ(out.initialize("previous text"), 0);
    ASSERT_EQ(ZuSubString(c.view).copySpecialStr(out, '\\'), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data), out.length), c.out) << c.view;
  }
  // A high surrogate as the last unit of the view: the unit behind the
  // view's end is never read.
  const char16_t text[] = {u'"', u'a', 0xD83D, 0xDE00};
  // The view ends at the pair's high half. The output is 'a' and that high, 2 units, after the
  // leading '"' is dropped.
  ZuSubStringW cut(text, 3);
  ZuStringW out;
  ASSERT_EQ(cut.copySpecialStr(out, u'\\'), 0);
  EXPECT_EQ(out.length, 2u);
  EXPECT_EQ(out.getData()[1], 0xD83D);

  // rightBlankTrim drops trailing spaces, tabs and newlines, and an all-blank view trims to length
  // 0.
  ZuSubString padded("abc \t\n");
  padded.rightBlankTrim();
  EXPECT_EQ(padded.getLength(), 3u);
  ZuSubStringW widePadded(u"  ");
  widePadded.rightBlankTrim();
  EXPECT_EQ(widePadded.getLength(), 0u);
}

}  // namespace

namespace {

TEST(SubStringCopyTest, GetLinesSkipsEmptyLinesAndNeverWritesTheView) {
  const char text[] = "a\n\nbc\nd!";
  // getLines splits at '\n', skips the empty line, and keeps a last line that has no newline.
  // text[7] staying '!' shows no terminator was written into the view.
  ZuSubString view(reinterpret_cast<const unsigned char*>(text), 7);  // "d" last, "!" outside
  ZuArray lines;
  lines.flags |= ZuArray::OWNS_ELEMENTS;
  ASSERT_EQ(view.getLines(lines), 0);
  ASSERT_EQ(lines.getCount(), 3u);
  const char* expected[] = {"a", "bc", "d"};
  for (uint32_t i = 0; i < 3; ++i) {
    auto* line = static_cast<ZuString*>(lines.at(i));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(line->data), line->length), expected[i]);
  }
  EXPECT_EQ(text[7], '!');

  ZuArray wide;
  wide.flags |= ZuArray::OWNS_ELEMENTS;
  ASSERT_EQ(ZuSubStringW(u"x\ny\n").getLines(wide), 0);
  ASSERT_EQ(wide.getCount(), 2u);
  EXPECT_EQ(static_cast<ZuStringW*>(wide.at(1))->getData()[0], u'y');
}

}  // namespace

namespace {

TEST(StringEditTest, RemoveQuotesUndoesAddQuotes) {
  // Quoting and then unquoting gives the original back, including "" and "''", which quotes to six
  // apostrophes.
  const char* contents[] = {"it's", "", "''", "plain"};
  for (const char* c : contents) {
    ZuString s;
    ASSERT_EQ(s.initialize(c), 0);
    ASSERT_EQ(s.addQuotes('\''), 0);
    ASSERT_EQ(s.removeQuotes(), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.data), s.length), c);
  }
  ZuStringW w;
  ASSERT_EQ(w.initialize(u"'a''b'"), 0);
  ASSERT_EQ(w.removeQuotes(), 0);
  EXPECT_EQ(std::u16string(w.getData(), w.length), u"a'b");
}

}  // namespace

namespace {

TEST(StringEditTest, InsertLineBreaksTable) {
  // insertLineBreaks turns a space into '\n' where the next word would pass the width. "aa bb"
  // fills 5 exactly, so the break comes before "cc". A word longer than the width is left whole,
  // and a q1-quoted stretch is never split.
  struct Case { uint32_t width; char q1; const char* in; const char* out; } cases[] = {
      {10, 0, "aaaa bbbb cccc dddd", "aaaa bbbb\ncccc dddd"},
      {10, 0, "abcdefghijklmnopqrstuvwxyz0123", "abcdefghijklmnopqrstuvwxyz0123"},
      {40, 0, "short text", "short text"},
      {5, 0, "aa bb cc dd", "aa bb\ncc dd"},
      {6, '\'', "x 'a b c d' y", "x\n'a b c d'\ny"},
  };
  for (const Case& c : cases) {
    ZuString s;
    ASSERT_EQ(s.initialize(c.in), 0);
    ASSERT_EQ(s.insertLineBreaks(c.width, static_cast<unsigned char>(c.q1), 0, 0), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.data), s.length), c.out) << c.in;
  }
  ZuStringW w;
  ASSERT_EQ(w.initialize(u"ab cd ef"), 0);
  ASSERT_EQ(w.insertLineBreaks(5, 0, 0, 0), 0);
  EXPECT_EQ(std::u16string(w.getData(), w.length), u"ab cd\nef");
}

}  // namespace
