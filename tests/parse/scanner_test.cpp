/*
 * Checks the byte scanner ZuScanner and its UTF-16 counterpart ZuScannerW against the same
 * expectations. A table of texts is scanned by both scanners, and each must print the same token
 * list. Separate tests cover end-of-text handling, views and explicit lengths, quote, word and
 * delimiter settings, multi-byte and surrogate stepping, delimited items and lists, multi-word
 * phrase matching, and in-place edits of a source string. The helpers widen each byte to one code
 * unit and print tokens as type@offset[text], so one expected string serves both scanners. Cases
 * that switch the locale run inside zutest::inChild and must return status 0.
 */
#include "zu/parse/scanner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "zu/core/array.h"
#include "zu/core/error_numbers.h"
#include "zu/core/str_routines.h"
#include "core/test_locales.h"
#include "support/test_support.h"

namespace {

// Maps each byte to the code unit of the same value. Texts therefore only mean the same in both
// forms when they are ASCII, and the shared tables use ASCII only.
std::u16string widen(const std::string& text) {
  std::u16string out;
  for (unsigned char c : text) out += static_cast<char16_t>(c);
  return out;
}

// Converts back for printing. Units below 0x80 are kept and any other unit prints as '?', so a
// wide token prints like its byte twin only for ASCII text.
std::string narrow(const char16_t* units, uint32_t count) {
  std::string out;
  for (uint32_t i = 0; i < count; ++i) out += units[i] < 0x80 ? static_cast<char>(units[i]) : '?';
  return out;
}

// Prints a byte token in the form the tables compare against. For example, a word "a" of type 2 at
// offset 0 prints as 2@0[a].
std::string show(const ZuToken& token) {
  return std::to_string(token.type) + "@" + std::to_string(token.offset) + "[" +
         std::string(reinterpret_cast<const char*>(token.data), token.length) + "]";
}

std::string show(const ZuTokenW& token) {
  return std::to_string(token.type) + "@" + std::to_string(token.offset) + "[" + narrow(token.data, token.length) +
         "]";
}

// Every token up to the end, as "type@offset[text]" separated by blanks.
template <class Scanner, class Token>
std::string scanAll(Scanner& scanner, SearchType search = ZU_SEARCH_NORMAL) {
  std::string out;
  Token token;
  // The guard gives up after 100 tokens so a scanner that never reports the end cannot hang the
  // test. The trailing " ..." then makes the comparison fail visibly.
  for (int guard = 0; guard < 100; ++guard) {
    if (scanner.getToken(token, search) == ZU_TT_END) {
      // Every end token must be empty; its offset is not checked here.
      EXPECT_EQ(0u, token.length);
      return out;
    }
    if (!out.empty()) out += " ";
    out += show(token);
  }
  return out + " ...";
}

// One table row: the text, the flag bits turned on and then off before scanning, the search mode,
// and the expected printed tokens.
struct ScanCase {
  const char* text;
  uint8_t flags;       // set after the text
  uint8_t clear;       // cleared after the text
  SearchType search;
  const char* expected;
};

// Single-character operators use their character code as type, so '<' is 60. A two-character
// operator puts its first character in the high byte: "<=" is 60*256+61 = 15421, the layout that
// the operator-table test at the end checks.
const ScanCase kScanCases[] = {
    // Operators of one and two characters.
    {"a<=b", 0, 0, ZU_SEARCH_NORMAL, "2@0[a] 15421@1[<=] 2@3[b]"},
    {"a=<b", 0, 0, ZU_SEARCH_NORMAL, "2@0[a] 15676@1[=<] 2@3[b]"},
    {"a<b", 0, 0, ZU_SEARCH_NORMAL, "2@0[a] 60@1[<] 2@2[b]"},
    {"== =* => ++ && || // ** *= >= <> != !< !>", 0, 0, ZU_SEARCH_NORMAL,
     "15677@0[==] 15658@3[=*] 15678@6[=>] 11051@9[++] 9766@12[&&] 31868@15[||] 12079@18[//] 10794@21[**] "
     "10813@24[*=] 15933@27[>=] 15422@30[<>] 8509@33[!=] 8508@36[!<] 8510@39[!>]"},
    {"?,().;:{}$#%@", 0, 0, ZU_SEARCH_NORMAL,
     "63@0[?] 44@1[,] 40@2[(] 41@3[)] 46@4[.] 59@5[;] 58@6[:] 123@7[{] 125@8[}] 36@9[$] 35@10[#] 37@11[%] 64@12[@]"},
    {"=>=", 0, 0, ZU_SEARCH_NORMAL, "15678@0[=>] 61@2[=]"},
    {"^ \\ ~ [", 0, 0, ZU_SEARCH_NORMAL, "10@0[^] 10@2[\\] 10@4[~] 10@6[[]"},
    {"x (+) y", 0, 0, ZU_SEARCH_NORMAL, "2@0[x] 12@2[(+)] 2@6[y]"},
    {"(+", 0, 0, ZU_SEARCH_NORMAL, "40@0[(] 43@1[+]"},
    // Words and numbers.
    {"  _a1 b_2\tc ", 0, 0, ZU_SEARCH_NORMAL, "2@2[_a1] 2@6[b_2] 2@10[c]"},
    {"12ab 7", 0, 0, ZU_SEARCH_NORMAL, "5@0[12] 2@2[ab] 5@5[7]"},
    {"1.5 ", 0, 0, ZU_SEARCH_NORMAL, "5@0[1.5]"},
    {"1.5", 0, 0, ZU_SEARCH_NORMAL, "9@0[1.5]"},
    {"1.5", 0, ZU_SCAN_DECIMALS, ZU_SEARCH_NORMAL, "5@0[1] 46@1[.] 5@2[5]"},
    {"1.2.3", 0, 0, ZU_SEARCH_NORMAL, "5@0[1.2] 9@3[.3]"},
    {".5x", 0, 0, ZU_SEARCH_NORMAL, "5@0[.5] 2@2[x]"},
    {".x", 0, 0, ZU_SEARCH_NORMAL, "46@0[.] 2@1[x]"},
    // Quotes: doubled quotes stay inside, a missing end gives type 4.
    {"'it''s' x", 0, 0, ZU_SEARCH_NORMAL, "3@0['it''s'] 2@8[x]"},
    {"'abc", 0, 0, ZU_SEARCH_NORMAL, "4@0['abc]"},
    {"\"a 'b\" `c\"`", 0, 0, ZU_SEARCH_NORMAL, "3@0[\"a 'b\"] 3@7[`c\"`]"},
    {"''''", 0, 0, ZU_SEARCH_NORMAL, "3@0['''']"},
    {"'a''", 0, 0, ZU_SEARCH_NORMAL, "4@0['a'']"},
    // Groups only with their flags; quotes inside are skipped whole.
    {"f(a, (b), ')')", ZU_SCAN_PAREN_GROUPS, 0, ZU_SEARCH_NORMAL, "2@0[f] 3@1[(a, (b), ')')]"},
    {"f(a", 0, 0, ZU_SEARCH_NORMAL, "2@0[f] 40@1[(] 2@2[a]"},
    {"(a (b)", ZU_SCAN_PAREN_GROUPS, 0, ZU_SEARCH_NORMAL, "4@0[(a (b)]"},
    {"(a ')", ZU_SCAN_PAREN_GROUPS, 0, ZU_SEARCH_NORMAL, "4@0[(a ')]"},
    {"{x {y}} z", ZU_SCAN_BRACE_GROUPS, 0, ZU_SEARCH_NORMAL, "3@0[{x {y}}] 2@8[z]"},
    {"(+)", ZU_SCAN_PAREN_GROUPS, 0, ZU_SEARCH_NORMAL, "3@0[(+)]"},
    // Comments: operators without flags, tokens or skipped with them.
    {"a -- note\nb", 0, 0, ZU_SEARCH_NORMAL, "2@0[a] 11565@2[--] 2@5[note] 2@10[b]"},
    {"a -- note\r\nb", ZU_SCAN_COMMENT_TOKENS, 0, ZU_SEARCH_NORMAL, "2@0[a] 11@2[-- note] 2@11[b]"},
    {"a /* x * / */b", ZU_SCAN_COMMENT_TOKENS, 0, ZU_SEARCH_NORMAL, "2@0[a] 11@2[/* x * / */] 2@13[b]"},
    {"a /* open", ZU_SCAN_COMMENT_TOKENS, 0, ZU_SEARCH_NORMAL, "2@0[a] 11@2[/* open]"},
    {"a --x", ZU_SCAN_COMMENT_TOKENS, 0, ZU_SEARCH_NORMAL, "2@0[a] 11@2[--x]"},
    {"a /* x */ b -- c\nd", ZU_SCAN_SKIP_COMMENTS, 0, ZU_SEARCH_NORMAL, "2@0[a] 2@10[b] 2@17[d]"},
    {"- -/", ZU_SCAN_COMMENT_TOKENS, 0, ZU_SEARCH_NORMAL, "45@0[-] 45@2[-] 47@3[/]"},
    // Search modes.
    {"a.b-c,d (e)|f", 0, 0, ZU_SEARCH_RAW, "6@0[a.b-c] 44@5[,] 6@6[d] 40@8[(] 6@9[e] 41@10[)] 124@11[|] 6@12[f]"},
    {"#tmp$1.x _y 2", 0, 0, ZU_SEARCH_NAME, "7@0[#tmp$1] 46@6[.] 7@7[x] 7@9[_y] 5@12[2]"},
    {"'q r' s", 0, 0, ZU_SEARCH_RAW, "3@0['q r'] 6@6[s]"},
};

class ScanTable : public ::testing::TestWithParam<ScanCase> {};

// Scans the row's text once as bytes and once widened to UTF-16. Both must print the same list,
// which keeps the byte and unit scanners in step.
TEST_P(ScanTable, BytesAndUnitsGiveTheSameTokens) {
  const ScanCase& c = GetParam();
  ZuScanner bytes(zuU(c.text));
  // The set mask is applied before the clear mask, which lets a row such as the one for "1.5"
  // switch ZU_SCAN_DECIMALS off.
  bytes.setFlag(c.flags, 1);
  bytes.setFlag(c.clear, 0);
  EXPECT_EQ(c.expected, (scanAll<ZuScanner, ZuToken>(bytes, c.search))) << c.text;

  std::u16string wide = widen(c.text);
  ZuScannerW units(wide.c_str());
  units.setFlag(c.flags, 1);
  units.setFlag(c.clear, 0);
  EXPECT_EQ(c.expected, (scanAll<ZuScannerW, ZuTokenW>(units, c.search))) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Scanner, ScanTable, ::testing::ValuesIn(kScanCases));

TEST(Scanner, EndOfTextRepeatsAndSetsTheEndFlag) {
  ZuScanner scanner(zuU("a "));
  ZuToken token;
  EXPECT_EQ(ZU_TT_WORD, scanner.getToken(token));
  // After the last word the end flag is still off. Reaching the end reports offset 2, the text
  // length, and asking again gives the end once more, after which the flag is set.
  EXPECT_EQ(0, scanner.getFlags() & ZU_SCAN_AT_END);
  EXPECT_EQ(ZU_TT_END, scanner.getToken(token));
  EXPECT_EQ(2u, token.offset);
  EXPECT_EQ(ZU_TT_END, scanner.getToken(token));
  EXPECT_NE(0, scanner.getFlags() & ZU_SCAN_AT_END);
  // Pushing a token back clears the flag and reads it again.
  ZuToken first;
  // With an offset and a length, getToken builds a token at that place instead of scanning. Offset
  // 0 and length 1 succeed with 0 and a token of type NONE.
  ASSERT_EQ(0, scanner.getToken(first, 0u, 1u));
  EXPECT_EQ(ZU_TT_NONE, first.type);
  // The next scan starts again at the pushed token's offset 0, so "a" is read a second time.
  scanner.unGetToken(first);
  EXPECT_EQ(0, scanner.getFlags() & ZU_SCAN_AT_END);
  EXPECT_EQ(ZU_TT_WORD, scanner.getToken(token));
  EXPECT_EQ("2@0[a]", show(token));
  // A made token is cut to the text; past it the call fails.
  EXPECT_EQ(0, scanner.getToken(token, 1u, 50u));
  EXPECT_EQ(1u, token.length);
  EXPECT_EQ(1, scanner.getToken(token, 3u, 1u));
  // An empty or absent text ends at once.
  ZuScanner empty(static_cast<const unsigned char*>(nullptr));
  EXPECT_EQ(ZU_TT_END, empty.getToken(token));
  ZuScannerW emptyW(static_cast<const char16_t*>(nullptr));
  ZuTokenW tokenW;
  EXPECT_EQ(ZU_TT_END, emptyW.getToken(tokenW));
}

TEST(Scanner, ViewsLendTheirTextAndCodePage) {
  ZuSubString view(zuU("ab cd"), 2, ZU_CP_UTF8);
  ZuScanner fromPointer(&view);
  EXPECT_EQ(ZU_CP_UTF8, fromPointer.getCodePage());
  // The view supplies only its text and code page; no source string is recorded.
  EXPECT_EQ(nullptr, fromPointer.getSourceString());
  // The view's length of 2 limits the scan to "ab" even though the bytes go on.
  EXPECT_EQ("2@0[ab]", (scanAll<ZuScanner, ZuToken>(fromPointer)));
  ZuScanner fromReference(view);
  EXPECT_EQ(2u, fromReference.getTextLength());
  // A new text starts at 0 with decimals back on and the end flag off.
  fromReference.setFlag(ZU_SCAN_DECIMALS, 0);
  ZuToken token;
  fromReference.getToken(token);
  fromReference.getToken(token);
  fromReference.setScanString(zuU("1.5"), 3);
  // The new text takes the default ANSI code page, not the view's UTF-8.
  EXPECT_EQ(ZU_CP_ANSI, fromReference.getCodePage());
  EXPECT_EQ(ZU_SCAN_DECIMALS, fromReference.getFlags() & (ZU_SCAN_DECIMALS | ZU_SCAN_AT_END));
  EXPECT_EQ(ZU_TT_DECIMAL, fromReference.getToken(token));

  ZuSubStringW wide(u"x y", 3);
  ZuScannerW fromWide(wide);
  EXPECT_EQ("2@0[x] 2@2[y]", (scanAll<ZuScannerW, ZuTokenW>(fromWide)));
}

TEST(Scanner, TextIsReadByLengthNotToItsNul) {
  // "ab" followed by bytes that belong to someone else.
  const unsigned char text[] = {'a', 'b', '=', '='};
  // The explicit length of 2 hides the "==" bytes that follow, so no operator token appears.
  ZuScanner scanner(text, 2);
  EXPECT_EQ("2@0[ab]", (scanAll<ZuScanner, ZuToken>(scanner)));
  // A NUL inside the length is a special character, not the end.
  const unsigned char nul[] = {'a', 0, 'b'};
  ZuScanner withNul(nul, 3);
  ZuToken token;
  withNul.getToken(token);
  // The NUL at offset 1 becomes a special token, and "b" is still scanned after it.
  EXPECT_EQ(ZU_TT_SPECIAL, withNul.getToken(token));
  EXPECT_EQ(ZU_TT_WORD, withNul.getToken(token));
}

TEST(Scanner, SetDefaultQuotesResetsQuotesBracketsAndGroupFlags) {
  ZuScanner scanner(zuU("[a] \"b\" 'c' (d)"));
  // Only the double quote stays a quote character. The single quote then scans as its own
  // operator, type 39, around the word "c".
  scanner.setQuoteChars('"', 0, 0);
  // The bracket pair acts as a quote pair, so "[a]" is one quoted token.
  scanner.setBrackets('[', ']');
  // With paren groups on, "(d)" is one type-3 token.
  scanner.setFlag(ZU_SCAN_PAREN_GROUPS, 1);
  scanner.setBraceMode(1);
  EXPECT_EQ("3@0[[a]] 3@4[\"b\"] 39@8['] 2@9[c] 39@10['] 3@12[(d)]", (scanAll<ZuScanner, ZuToken>(scanner)));
  // setDefaultQuotes brings back all three quotes and drops the bracket pair, the paren-group flag
  // and brace mode. The second list shows brackets and parentheses as separate tokens again.
  scanner.setDefaultQuotes();
  EXPECT_EQ(0, scanner.getBraceMode());
  // Rewinding is needed because the first scan left the scanner at its end.
  scanner.setPosition(0);
  EXPECT_EQ("10@0[[] 2@1[a] 10@2[]] 3@4[\"b\"] 3@8['c'] 40@12[(] 2@13[d] 41@14[)]",
            (scanAll<ZuScanner, ZuToken>(scanner)));
  // Quotes switched off scan as operators.
  scanner.setQuoteChars(0, 0, 0);
  ZuScanner quotes(zuU("\"'`"));
  quotes.setQuoteChars(0, 0, 0);
  // With no quote characters, each quote mark scans as an operator typed by its character code.
  EXPECT_EQ("34@0[\"] 39@1['] 96@2[`]", (scanAll<ZuScanner, ZuToken>(quotes)));
}

TEST(Scanner, ExtraWordCharactersAndDelimiters) {
  ZuScanner scanner(zuU("@v-1 x-y @"));
  // Each call returns 0 on success. '@' may now start a word and '-' may appear inside one, so
  // "@v-1" and "x-y" are single words and a lone '@' is a word too.
  EXPECT_EQ(0, scanner.addValidFirstChars(zuU("@")));
  EXPECT_EQ(0, scanner.addValidMiddleChars(zuU("-")));
  EXPECT_EQ("2@0[@v-1] 2@5[x-y] 2@9[@]", (scanAll<ZuScanner, ZuToken>(scanner)));
  // Replacing empties them.
  EXPECT_EQ(0, scanner.setValidFirstChars(nullptr));
  EXPECT_EQ(0, scanner.setValidMiddleChars(nullptr));
  scanner.setPosition(0);
  EXPECT_EQ("64@0[@] 2@1[v] 45@2[-] 5@3[1] 2@5[x] 45@6[-] 2@7[y] 64@9[@]", (scanAll<ZuScanner, ZuToken>(scanner)));

  // A valid first character is not skipped as white space.
  ZuScanner tabbed(zuU("\tab"));
  // Because tab may start a word, it is kept as the word's first character and the word begins at
  // offset 0.
  tabbed.addValidFirstChars(zuU("\t"));
  EXPECT_EQ("2@0[\tab]", (scanAll<ZuScanner, ZuToken>(tabbed)));

  // With delimiters a word is any run outside them; quotes still win.
  ZuScanner delimited(zuU("a b+c;'d;e' f"));
  // With ';' as the only delimiter, "a b+c" is one word ending at the ';' at offset 5, blank and
  // plus included. The quoted "'d;e'" at 6 keeps its ';', and "f" follows at 12.
  EXPECT_EQ(0, delimited.setDelimiters(zuU(";")));
  EXPECT_EQ("2@0[a b+c] 59@5[;] 3@6['d;e'] 2@12[f]", (scanAll<ZuScanner, ZuToken>(delimited)));
}

TEST(Scanner, UnitsStepSurrogatePairsAndClassifyByIcu) {
  // A supplementary letter inside a word, Arabic-Indic digits as a
  // number, an ideographic space as white space, a lone surrogate as a
  // special character.
  const char16_t text[] = u"a\U00020000b \u0661\u0662\u3000x \xD800";
  ZuScannerW scanner(text);
  ZuTokenW token;
  EXPECT_EQ(ZU_TT_WORD, scanner.getToken(token));
  // U+20000 takes two units, so "a", the surrogate pair and "b" give a word of length 4.
  EXPECT_EQ(4u, token.length);
  EXPECT_EQ(ZU_TT_NUMBER, scanner.getToken(token));
  // The number starts at 5: the 4 word units plus one blank.
  EXPECT_EQ(5u, token.offset);
  EXPECT_EQ(2u, token.length);
  EXPECT_EQ(ZU_TT_WORD, scanner.getToken(token));
  // U+3000 at offset 7 is skipped as white space, so "x" starts at 8.
  EXPECT_EQ(8u, token.offset);
  EXPECT_EQ(ZU_TT_SPECIAL, scanner.getToken(token));
  // The lone high surrogate is the last unit and forms a one-unit special token.
  EXPECT_EQ(1u, token.length);
  EXPECT_EQ(ZU_TT_END, scanner.getToken(token));
}

TEST(Scanner, Utf8CodePageStepsWholeCharacters) {
  // "é" (two bytes) and "€" (three) in a UTF-8 text. In the C locale they
  // are no letters: each is one special token, never split.
  const char* text = "x\xC3\xA9 \xE2\x82\xAC|";
  ZuScanner scanner(zuU(text), ZU_CP_UTF8);
  // Each type-10 token covers a whole multi-byte character: "é" spans offsets 1 to 2 and "€" spans
  // 4 to 6, so the bar lands at 7.
  EXPECT_EQ("2@0[x] 10@1[\xC3\xA9] 10@4[\xE2\x82\xAC] 124@7[|]", (scanAll<ZuScanner, ZuToken>(scanner)));
  // In a UTF-8 locale the letter joins the word.
  int status = zutest::inChild([&] {
    CHILD_CHECK(zutest::useUtf8Locale());
    ZuScanner utf8(zuU(text), ZU_CP_UTF8);
    CHILD_CHECK_STR("2@0[x\xC3\xA9] 10@4[\xE2\x82\xAC] 124@7[|]", (scanAll<ZuScanner, ZuToken>(utf8)));
    // A truncated sequence at the end is cut to the text.
    const unsigned char cut[] = {'a', ' ', 0xE2, 0x82};
    ZuScanner short_(cut, sizeof cut, ZU_CP_UTF8);
    // The lead byte 0xE2 begins a three-byte sequence but only two bytes remain, so the special
    // token stops at the text end with length 2.
    CHILD_CHECK_STR("2@0[a] 10@2[\xE2\x82]", (scanAll<ZuScanner, ZuToken>(short_)));
    return 0;
  });
  EXPECT_EQ(0, status);
}

TEST(Scanner, DoubleByteTrailBytesNeverActAlone) {
  int status = zutest::inChild([] {
    CHILD_CHECK(zutest::useGbkLocale());
    // Trail bytes "`", "|" and "{": the quote does not close on the trail
    // byte, the character is not the operator, the group is not opened.
    ZuScanner quoted(zuU("`\x81\x60` z"));
    // The backquote after lead byte 0x81 is a trail byte, so only the final backquote at offset 3
    // closes the quote and "z" follows at 5.
    CHILD_CHECK_STR("3@0[`\x81\x60`] 2@5[z]", (scanAll<ZuScanner, ZuToken>(quoted)));
    ZuScanner bar(zuU("\x81\x7C|"));
    ZuToken token;
    // 0x81 0x7C is one two-byte character rather than the '|' operator (type 124); the real '|'
    // follows at offset 2.
    CHILD_CHECK(bar.getToken(token) != 124);
    CHILD_CHECK(token.length == 2);
    CHILD_CHECK(bar.getToken(token) == 124);
    CHILD_CHECK(token.offset == 2);
    ZuScanner braced(zuU("{a\x81\x7D}b"));
    braced.setFlag(ZU_SCAN_BRACE_GROUPS, 1);
    // The 0x7D trail byte does not close the group; the real '}' at offset 4 does, so "b" starts
    // at 5.
    CHILD_CHECK_STR("3@0[{a\x81\x7D}] 2@5[b]", (scanAll<ZuScanner, ZuToken>(braced)));
    // The ideographic space separates words.
    ZuScanner spaced(zuU("a\xA1\xA1" "b"));
    // "a" takes offset 0, the two-byte space takes 1 to 2, and "b" starts at 3.
    CHILD_CHECK_STR("2@0[a] 2@3[b]", (scanAll<ZuScanner, ZuToken>(spaced)));
    // Delimited items do not stop at a trail byte equal to the delimiter.
    ZuScanner items(zuU("\x81\x7C|x"));
    ZuArray list;
    // Only the real '|' splits, giving 2 items, and the first item is the whole two-byte
    // character.
    CHILD_CHECK(items.parseList(&list, '|') == 0);
    CHILD_CHECK(list.getCount() == 2);
    CHILD_CHECK(static_cast<ZuSubString*>(list.at(0))->length == 2);
    return 0;
  });
  EXPECT_EQ(0, status);
}

// ---- delimited items and lists ----

std::string items(ZuArray& list) {
  std::string out;
  for (uint32_t i = 0; i < list.getCount(); ++i) {
    auto* item = static_cast<ZuSubString*>(list.at(i));
    out += '<';
    out.append(reinterpret_cast<const char*>(item->data), item->length);
    out += '>';
  }
  return out;
}

std::string itemsW(ZuArray& list) {
  std::string out;
  for (uint32_t i = 0; i < list.getCount(); ++i) {
    auto* item = static_cast<ZuSubStringW*>(list.at(i));
    out += '<';
    out += narrow(item->data, item->length);
    out += '>';
  }
  return out;
}

struct ListCase {
  const char* text;
  char delimiter;
  uint8_t flags;
  int32_t braceMode;
  const char* expected;
};

// Blanks around items are trimmed and an empty item between two delimiters is kept. A leading
// delimiter adds an empty first item, but a trailing one adds nothing. An unclosed quote runs to
// the end of its item, and groups keep their delimiters only while their flag is on.
const ListCase kListCases[] = {
    {"a, b  ,,d", ',', 0, 0, "<a><b><><d>"},
    {"  ", ',', 0, 0, ""},
    {"a,", ',', 0, 0, "<a>"},
    {",a", ',', 0, 0, "<><a>"},
    {"'x,y' z, w", ',', 0, 0, "<'x,y' z><w>"},
    {"'x,y", ',', 0, 0, "<'x,y>"},
    {"f(a,b),c", ',', ZU_SCAN_PAREN_GROUPS, 0, "<f(a,b)><c>"},
    {"f(a,b),c", ',', 0, 0, "<f(a><b)><c>"},
    {"{a;b};c", ';', ZU_SCAN_BRACE_GROUPS, 0, "<{a;b}><c>"},
    // Delimiters that form operators or comments when doubled.
    {"a||b", '|', 0, 0, "<a><><b>"},
    {"a--b", '-', 0, 0, "<a><><b>"},
    // Brace mode: the braced value alone, "}}" inside it.
    {"{a;b}}c};x", ';', 0, 1, "<{a;b}}c}><x>"},
    {"{a;b}}c};x", ';', 0, 0, "<{a><b}}c}><x>"},
    {"{a;b", ';', 0, 1, "<{a;b>"},
};

TEST(Scanner, ParseListTable) {
  for (const ListCase& c : kListCases) {
    ZuScanner scanner(zuU(c.text));
    scanner.setFlag(c.flags, 1);
    scanner.setBraceMode(c.braceMode);
    ZuArray list;
    // The delimiter goes in as an unsigned byte here and is widened to unsigned short for the unit
    // scanner below.
    ASSERT_EQ(0, scanner.parseList(&list, static_cast<unsigned char>(c.delimiter))) << c.text;
    EXPECT_EQ(c.expected, items(list)) << c.text;
    // The returned list must be marked as owning the item substrings it holds.
    EXPECT_NE(0, list.flags & ZuArray::OWNS_ELEMENTS);

    std::u16string wide = widen(c.text);
    ZuScannerW scannerW(wide.c_str());
    scannerW.setFlag(c.flags, 1);
    scannerW.setBraceMode(c.braceMode);
    ZuArray listW;
    ASSERT_EQ(0, scannerW.parseList(&listW, static_cast<unsigned short>(c.delimiter))) << c.text;
    EXPECT_EQ(c.expected, itemsW(listW)) << c.text;
  }
}

TEST(Scanner, BracedValueAfterAKeyword) {
  // The connection-string pattern: keyword, "=", then the value up to ";".
  ZuScanner scanner(zuU("PWD={a;b}}c};UID=x"));
  scanner.setBraceMode(1);
  ZuToken token;
  EXPECT_EQ(ZU_TT_WORD, scanner.getToken(token));
  EXPECT_EQ('=', scanner.getToken(token));
  // The delimited item starts after '='. In brace mode the braced value ends at a single '}',
  // while "}}" inside does not close it. The token therefore spans the 8 bytes from offset 4 and
  // stops before the ';' at 12.
  EXPECT_EQ(ZU_TT_DELIMITED, scanner.getDelimitedToken(token, ';'));
  EXPECT_EQ("8@4[{a;b}}c}]", show(token));
  // The delimiter itself is left for the next plain getToken.
  EXPECT_EQ(';', scanner.getToken(token));
  EXPECT_EQ(ZU_TT_WORD, scanner.getToken(token));
}

TEST(Scanner, DelimitedTokenTypes) {
  ZuScanner scanner(zuU(" a b  ;;{x"));
  ZuToken token;
  // Leading and trailing blanks are dropped, so the item is "a b" at offset 1 with length 3.
  EXPECT_EQ(ZU_TT_DELIMITED, scanner.getDelimitedToken(token, ';'));
  EXPECT_EQ("8@1[a b]", show(token));
  EXPECT_EQ(6u, scanner.getPosition());  // before the delimiter, blanks kept out of the item
  // Directly at a delimiter the result is NONE with an empty token at 6, and the position does not
  // move. The caller must consume the ';' itself.
  EXPECT_EQ(ZU_TT_NONE, scanner.getDelimitedToken(token, ';'));
  EXPECT_EQ(6u, token.offset);
  EXPECT_EQ(6u, scanner.getPosition());
  // Offset 8 is the '{' after both semicolons.
  scanner.setPosition(8);
  scanner.setBraceMode(1);
  // An open brace with no close gives an UNTERMINATED token that covers the rest of the text.
  EXPECT_EQ(ZU_TT_UNTERMINATED, scanner.getDelimitedToken(token, ';'));
  EXPECT_EQ("4@8[{x]", show(token));
  EXPECT_EQ(ZU_TT_END, scanner.getDelimitedToken(token, ';'));
}

TEST(Scanner, ParseListReplacesContentsAndCopiesOnRequest) {
  ZuArray list;
  ZuScanner first(zuU("x,y,z"));
  ASSERT_EQ(0, first.parseList(&list, ','));
  ASSERT_EQ(3u, list.getCount());
  unsigned char text[] = "p, q";
  ZuScanner second(text, 4);
  // parseListZuString replaces the three earlier items rather than adding to them, and copies each
  // item's text.
  ASSERT_EQ(0, second.parseListZuString(&list, ','));
  EXPECT_EQ("<p><q>", items(list));
  // The copies outlive the text.
  text[0] = 'X';
  EXPECT_EQ("<p><q>", items(list));
  // A null list is refused with 1.
  EXPECT_EQ(1, first.parseList(nullptr, ','));
}

// ---- phrases ----

TEST(Scanner, PhrasesMatchFollowingTokens) {
  ZuScanner scanner(zuU("Order  BY x"));
  ZuToken token;
  scanner.getToken(token);
  // isEqual is case-sensitive, so "Order" fails against "order by". A failed match leaves the
  // position at 5, just after the first word.
  EXPECT_EQ(0, scanner.isEqual(token, zuU("order by")));
  EXPECT_EQ(5u, scanner.getPosition());
  // Compared case-blind, the third word "x" still differs from "y".
  EXPECT_EQ(0, scanner.isEqualCi(token, zuU("order by y")));
  EXPECT_EQ(5u, scanner.getPosition());
  EXPECT_EQ(0, scanner.isEqualCi(token, zuU("order by x z")));  // the text ends first
  EXPECT_EQ(5u, scanner.getPosition());
  // A look-ahead that ran into the end of the text must not leave the end flag set.
  EXPECT_EQ(0, scanner.getFlags() & ZU_SCAN_AT_END);
  // On a match the token grows to cover the phrase, including the two blanks inside, and scanning
  // moves past it.
  EXPECT_EQ(1, scanner.isEqualCi(token, zuU("order by")));
  EXPECT_EQ("2@0[Order  BY]", show(token));
  EXPECT_EQ(ZU_TT_WORD, scanner.getToken(token));
  EXPECT_EQ(1, scanner.isEqual(token, zuU("x")));
  EXPECT_EQ(0, scanner.isEqual(token, zuU("X")));

  ZuScanner set(zuU("group by a"));
  set.getToken(token);
  // The set is a run of NUL-terminated phrases closed by an empty one. The phrase that matches
  // case-blind extends the token.
  EXPECT_EQ(1, set.isInSetCi(token, zuU("order by\0GROUP BY\0")));
  EXPECT_EQ("2@0[group by]", show(token));
  EXPECT_EQ(0, set.isInSet(token, zuU("b\0c\0")));

  const char16_t wide[] = u"Left Outer join";
  ZuScannerW scannerW(wide);
  ZuTokenW tokenW;
  scannerW.getToken(tokenW);
  // The length 10 limits the phrase to "LEFT OUTER", so "xyz" is never compared and the token
  // becomes 10 units long.
  EXPECT_EQ(1, scannerW.isEqualCi(tokenW, u"LEFT OUTER xyz", 10));
  EXPECT_EQ(10u, tokenW.length);
  scannerW.getToken(tokenW);
  EXPECT_EQ(1, scannerW.isEqual(tokenW, u"join"));
  EXPECT_EQ(1, scannerW.isInSetCi(tokenW, u"a\0JOIN\0"));
}

// ---- editing ----

TEST(Scanner, ChangeAndInsertEditTheSourceString) {
  ZuString source;
  ASSERT_EQ(0, source.initialize("select a from t"));
  // The scanner works on the string's own buffer, so edits through it rewrite the source.
  ZuScanner scanner(&source);
  ZuToken token;
  scanner.getToken(token);
  scanner.getToken(token);  // a
  ZuSubString longer(zuU("alpha, beta"), 11);
  // Replacing "a" (1 byte) with 11 bytes grows the source by 10 and moves the position on by the
  // same amount. "from", at 9 before, is then found at 19.
  ASSERT_EQ(0, scanner.changeToken(&token, longer));
  EXPECT_EQ("select alpha, beta from t", std::string(reinterpret_cast<char*>(source.data), source.length));
  EXPECT_EQ(ZU_TT_WORD, scanner.getToken(token));
  EXPECT_EQ("2@19[from]", show(token));
  // Shrinking moves the position back.
  ZuSubString shorter(zuU("in"), 2);
  // "from" (4 bytes) becomes "in" (2 bytes), so "t" moves from 24 back to 22.
  ASSERT_EQ(0, scanner.changeToken(&token, shorter));
  scanner.getToken(token);
  EXPECT_EQ("2@22[t]", show(token));
  // Inserting before the current token moves it and the position on.
  ZuSubString prefix(zuU("dbo."), 4);
  // The 4 bytes inserted before "t" move it to 26, and the token's own offset is updated in place.
  ASSERT_EQ(0, scanner.insertToken(&token, prefix));
  EXPECT_EQ("2@26[t]", show(token));
  EXPECT_EQ("select alpha, beta in dbo.t", std::string(reinterpret_cast<char*>(source.data), source.length));
  EXPECT_EQ(ZU_TT_END, scanner.getToken(token));
  // An empty replacement deletes.
  scanner.setPosition(0);
  scanner.getToken(token);
  ZuSubString nothing(zuU(""), 0);
  // Deleting "select" (6 bytes) at 0 leaves the leading blank and pulls the position back from 6
  // to 0.
  ASSERT_EQ(0, scanner.changeToken(&token, nothing));
  EXPECT_EQ(" alpha, beta in dbo.t", std::string(reinterpret_cast<char*>(source.data), source.length));
  EXPECT_EQ(0u, scanner.getPosition());
}

TEST(Scanner, EditingNeedsASourceAndATokenInsideIt) {
  zutest::ErrorListScope errors;
  ZuScanner plain(zuU("a b"));
  ZuToken token;
  plain.getToken(token);
  ZuSubString text(zuU("x"), 1);
  // A scanner over a bare pointer has no source string, so both edits return 1.
  EXPECT_EQ(1, plain.changeToken(&token, text));
  EXPECT_EQ(ZU_ERR_SCAN_NO_SOURCE, errors.lastNumber());
  EXPECT_EQ(1, plain.insertToken(&token, text));

  ZuString source;
  ASSERT_EQ(0, source.initialize("abc"));
  ZuScanner edited(&source);
  ZuToken outside;
  // Offset 2 plus length 5 reaches past the end of the 3-byte source.
  outside.offset = 2;
  outside.length = 5;
  EXPECT_EQ(1, edited.changeToken(&outside, text));
  EXPECT_EQ(ZU_ERR_SCAN_TOKEN_OUTSIDE, errors.lastNumber());
  EXPECT_EQ(1, edited.changeToken(nullptr, text));
  // None of the refused calls changed the text.
  EXPECT_EQ("abc", std::string(reinterpret_cast<char*>(source.data), source.length));
}

TEST(Scanner, WideEditingFollowsTheBuffer) {
  ZuStringW source;
  ASSERT_EQ(0, source.initialize(u"x = y"));
  ZuScannerW scanner(&source);
  ZuTokenW token;
  scanner.getToken(token);
  // A long insert makes the string move its buffer; the scanner follows.
  std::u16string big(300, u'z');
  ZuSubStringW prefix(big.c_str(), static_cast<uint32_t>(big.size()));
  // Inserting 300 units before "x" moves it to offset 300. token.data must point into the string's
  // current buffer after it grows.
  ASSERT_EQ(0, scanner.insertToken(&token, prefix));
  EXPECT_EQ(300u, token.offset);
  EXPECT_EQ(u'x', token.data[0]);
  // "=" sits at 302, after "x" and one blank.
  EXPECT_EQ('=', scanner.getToken(token));
  EXPECT_EQ(302u, token.offset);
  ZuSubStringW value(u"yes", 3);
  scanner.getToken(token);
  ASSERT_EQ(0, scanner.changeToken(&token, value));
  // "y" was at 304 and has been replaced by "yes" in the source.
  EXPECT_EQ(u"yes", std::u16string(source.data + 304, 3));
  EXPECT_EQ(ZU_TT_END, scanner.getToken(token));
}

TEST(Scanner, OperatorTableLayout) {
  // Two-character entries follow their first character's entry.
  uint32_t lastSingle = 0;
  // The last entry is a zero terminator, so the loop stops before it. A two-character entry must
  // carry the most recent single-character value in its high byte.
  for (uint32_t i = 0; i + 1 < ZuScanner::OperatorCount; ++i) {
    uint32_t value = ZuScanner::Operators[i].value;
    if (ZuScanner::Operators[i].getOpLen() == 1) {
      lastSingle = value;
    } else {
      EXPECT_EQ(lastSingle, value >> 8) << i;
    }
  }
  EXPECT_EQ(0u, ZuScanner::Operators[ZuScanner::OperatorCount - 1].value);
  // The byte and unit scanners share one operator table.
  EXPECT_EQ(&ZuScanner::Operators[0], &ZuScannerW::Operators[0]);
}

}  // namespace
