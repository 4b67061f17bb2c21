/*
 * Tests ZuLexer, which reads tokens from a ZuScanner and numbers each one: punctuation by
 * character, words as 2, numbers as 5, and keywords from an optional ZuKeywordList. A quoted
 * literal comes as an opening 40, the tokens inside it, and a closing 40. getLiteralContents,
 * backup, thisToken and the getPosition/setPosition pair move within that stream. step renders one
 * token as "number:text", or as "FAIL:text" when nextToken refuses it, and lexRest joins tokens
 * until the end token "1:".
 */
#include "zu/parse/lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zu/core/str_routines.h"
#include "core/test_locales.h"
#include "support/test_support.h"

namespace {

// A packed keyword list: keyword, NUL, value low byte, value high byte.
std::string packed(const std::vector<std::pair<std::string, int>>& entries) {
  // Each value is split into two bytes, low byte first, so entries hold 16-bit values; a final NUL
  // ends the list.
  std::string out;
  for (const auto& [word, value] : entries) {
    out += word;
    out += '\0';
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
  }
  out += '\0';
  return out;
}

std::string step(ZuLexer& lexer) {
  int16_t number = -1;
  unsigned char* text = nullptr;
  // On failure the text still shows the characters that were refused.
  int result = lexer.nextToken(&number, &text);
  std::string shown = reinterpret_cast<const char*>(text);
  if (result != 0) return "FAIL:" + shown;
  return std::to_string(number) + ":" + shown;
}

// Tokens up to the end (not shown) or the first failure.
std::string lexRest(ZuLexer& lexer) {
  std::string out;
  // The end of the text comes as number 1 with empty text and is left out. The 200-token guard
  // ends a runaway with " ...", so the mismatch shows in the result.
  for (int guard = 0; guard < 200; ++guard) {
    std::string token = step(lexer);
    if (token == "1:") return out;
    if (!out.empty()) out += " ";
    out += token;
    // rfind at position 0 tests for the "FAIL:" prefix, so lexing stops at the first refused
    // token.
    if (token.rfind("FAIL:", 0) == 0) return out;
  }
  return out + " ...";
}

std::string lex(const char* text, ZuKeywordList* keywords = nullptr) {
  ZuLexer lexer(zuU(text), keywords);
  return lexRest(lexer);
}

struct LexCase {
  const char* text;
  const char* expected;
};

// Operators come as single characters, so "<=" is 34 then 23, and "1.5" is two numbers around a
// dot. Inside quotes the text is lexed normally between two 40 tokens. A doubled quote inside
// gives two 33 tokens, a double quote inside a single-quoted literal is 32, and an unclosed
// literal is one token 4 carrying its text.
const LexCase kLexCases[] = {
    {"a<=b", "2:a 34:< 23:= 2:b"},
    {"x(+)", "2:x 18:( 22:+ 19:)"},
    {"a != b", "2:a 10:! 23:= 2:b"},
    {"! @ # $ % & * - + = | { } : ; < , > . ? /",
     "10:! 11:@ 12:# 13:$ 14:% 16:& 17:* 20:- 22:+ 23:= 24:| 26:{ 28:} 30:: 31:; 34:< 35:, 36:> 37:. 38:? 39:/"},
    {"^ ~ [x] \\", "15:^ 8:~ 27:[ 2:x 29:] 25:\\"},
    {"_ _a", "2:_ 2:_a"},
    {"1.5", "5:1 37:. 5:5"},
    {"12 3x", "5:12 5:3 2:x"},
    {"a--b", "2:a 20:- 20:- 2:b"},
    {"'two words'", "40:' 2:two 2:words 40:'"},
    {"''", "40:' 2: 40:'"},
    {"' ' z", "40:' 2:  40:' 2:z"},
    {"\"d\" `b`", "40:\" 2:d 40:\" 40:` 2:b 40:`"},
    {"'a<=b'", "40:' 2:a 34:< 23:= 2:b 40:'"},
    {"'it''s'", "40:' 2:it 33:' 33:' 2:s 40:'"},
    {"'x \"y\"'", "40:' 2:x 32:\" 2:y 32:\" 40:'"},
    {"'1.5'", "40:' 5:1 37:. 5:5 40:'"},
    {"'abc", "4:'abc"},
    {"", ""},
    // No number: an unlisted special character, alone or inside a literal.
    {"a \x01 b", "2:a FAIL:\x01"},
    {"a \xA7", "2:a FAIL:\xA7"},
    {"'\x7F'", "40:' FAIL:\x7F"},
};

TEST(Lexer, TokenNumbersTable) {
  for (const LexCase& c : kLexCases) EXPECT_EQ(c.expected, lex(c.text)) << c.text;
}

TEST(Lexer, CommentsAndDecimalNumbersHaveNoNumber) {
  // With ZU_SCAN_COMMENT_TOKENS set, the scanner returns "-- note" as one token, and the lexer has
  // no number for it, so it fails with that text. ZU_SCAN_DECIMALS does the same to "1.5".
  ZuLexer comments(zuU("a -- note"), nullptr);
  comments.getScanner()->setFlag(ZU_SCAN_COMMENT_TOKENS, 1);
  EXPECT_EQ("2:a FAIL:-- note", lexRest(comments));

  ZuLexer decimals(zuU("x 1.5"), nullptr);
  decimals.getScanner()->setFlag(ZU_SCAN_DECIMALS, 1);
  EXPECT_EQ("2:x FAIL:1.5", lexRest(decimals));
}

TEST(Lexer, KeywordsFollowTheListsCaseRule) {
  std::string list = packed({{"SELECT", 100}, {"from", 101}, {"Big", 900}});
  ZuKeywordList keywords(list.data());
  // A new list compares exactly, as a grammar compiles.
  EXPECT_EQ(1, keywords.isCaseSensitive());
  // While comparing exactly, "select" is a plain word and "FROM" misses the lower-case entry.
  EXPECT_EQ("2:select 100:SELECT 101:from 2:FROM", lex("select SELECT from FROM", &keywords));
  keywords.setCaseSensitiveCompare(0);
  // After setCaseSensitiveCompare(0) every spelling matches, and "bIG" finds "Big".
  EXPECT_EQ("100:select 100:SELECT 101:FROM 900:bIG 2:x", lex("select SELECT FROM bIG x", &keywords));
  // Keywords inside literals too; numbers and quotes never.
  EXPECT_EQ("40:' 100:Select 40:' 5:100", lex("'Select' 100", &keywords));

  int16_t value = 0;
  // lookup returns 0 and sets the value only for a whole-word match; a prefix, a longer word and
  // the empty word all return 1.
  EXPECT_EQ(0, keywords.lookup(zuU("big"), &value));
  EXPECT_EQ(900, value);
  EXPECT_EQ(1, keywords.lookup(zuU("bi"), &value));
  EXPECT_EQ(1, keywords.lookup(zuU("bigger"), &value));
  EXPECT_EQ(1, keywords.lookup(zuU(""), &value));

  // The first equal entry gives the value, whichever rule decides equality.
  std::string twins = packed({{"ORDER", 110}, {"order", 111}, {"_x", 112}});
  ZuKeywordList ordered(twins.data());
  // Comparing exactly skips "ORDER" and stops at "order", giving 111; ignoring case, the earlier
  // "ORDER" wins with 110.
  EXPECT_EQ(0, ordered.lookup(zuU("order"), &value));
  EXPECT_EQ(111, value);
  ordered.setCaseSensitiveCompare(0);
  EXPECT_EQ(0, ordered.lookup(zuU("order"), &value));
  EXPECT_EQ(110, value);
  EXPECT_EQ(0, ordered.lookup(zuU("_X"), &value));
  EXPECT_EQ(112, value);
  EXPECT_EQ(1, ordered.lookup(zuU("_Y"), &value));

  // A default-constructed list has no entries.
  ZuKeywordList empty;
  EXPECT_EQ(1, empty.lookup(zuU("SELECT"), &value));
  // A replaced list forgets the old entries.
  std::string other = packed({{"WHERE", 102}});
  ASSERT_EQ(0, keywords.init(other.data()));
  EXPECT_EQ(1, keywords.lookup(zuU("SELECT"), &value));
  EXPECT_EQ(0, keywords.lookup(zuU("WHERE"), &value));
  EXPECT_EQ(102, value);
  // The copy does not depend on the caller's bytes.
  other[0] = 'X';
  EXPECT_EQ(0, keywords.lookup(zuU("WHERE"), &value));
}

TEST(Lexer, LiteralContentsSkipToTheClosingQuote) {
  ZuLexer lexer(zuU("' a b ' c"), nullptr);
  // tokenIsLiteral becomes 1 once the opening quote is read and returns to 0 after the closing
  // one.
  EXPECT_EQ(0, lexer.tokenIsLiteral());
  EXPECT_EQ("40:'", step(lexer));
  EXPECT_EQ(1, lexer.tokenIsLiteral());
  unsigned char* contents = nullptr;
  // getLiteralContents returns the raw text between the quotes, spaces kept, and moves past it, so
  // the next token is the closing quote rather than "a".
  ASSERT_EQ(0, lexer.getLiteralContents(&contents));
  EXPECT_STREQ(" a b ", reinterpret_cast<char*>(contents));
  EXPECT_EQ("40:'", step(lexer));
  EXPECT_EQ(0, lexer.tokenIsLiteral());
  // Outside a literal it returns 1.
  EXPECT_EQ(1, lexer.getLiteralContents(&contents));
  EXPECT_EQ("2:c", step(lexer));

  // After a token inside the literal the contents are still the whole.
  ZuLexer later(zuU("'p q'"), nullptr);
  EXPECT_EQ("40:'", step(later));
  EXPECT_EQ("2:p", step(later));
  ASSERT_EQ(0, later.getLiteralContents(&contents));
  EXPECT_STREQ("p q", reinterpret_cast<char*>(contents));
  EXPECT_EQ("40:'", step(later));
  EXPECT_EQ("1:", step(later));

  // An empty literal's contents are empty.
  ZuLexer empty(zuU("''"), nullptr);
  step(empty);
  ASSERT_EQ(0, empty.getLiteralContents(&contents));
  EXPECT_STREQ("", reinterpret_cast<char*>(contents));
  // Here too the contents call skips the empty word that lexing would give and goes straight to
  // the closing quote.
  EXPECT_EQ("40:'", step(empty));
}

TEST(Lexer, BackupStepsBackOneToken) {
  ZuLexer lexer(zuU("a<=b 'x' '' y"), nullptr);
  std::vector<std::string> seen;
  // Every token, each read a second time after a backup.
  for (int guard = 0; guard < 40; ++guard) {
    std::string token = step(lexer);
    // Backup works after every token, the end token included, and the reread must equal the first
    // read.
    ASSERT_EQ(0, lexer.backup());
    EXPECT_EQ(token, step(lexer)) << "after " << guard << " tokens";
    if (token == "1:") break;
    seen.push_back(token);
  }
  std::string joined;
  for (const auto& token : seen) joined += token + " ";
  // "''" reads as two quotes around an empty word.
  EXPECT_EQ("2:a 34:< 23:= 2:b 40:' 2:x 40:' 40:' 2: 40:' 2:y ", joined);
}

TEST(Lexer, ThisTokenMapsWithoutReading) {
  ZuLexer lexer(zuU("<= x"), nullptr);
  int16_t number = 0;
  unsigned char* text = nullptr;
  EXPECT_EQ("34:<", step(lexer));
  // The character at the split index, kept there with advance 0.
  ASSERT_EQ(0, lexer.thisToken(&number, &text, 0));
  EXPECT_EQ(23, number);
  EXPECT_EQ("23:=", step(lexer));
  ASSERT_EQ(0, lexer.thisToken(&number, &text, 0));
  // Reading "=" leaves the call reporting "=" again.
  EXPECT_EQ(23, number);
  EXPECT_EQ("2:x", step(lexer));
  // After a whole word, the call reports that word and its text.
  ASSERT_EQ(0, lexer.thisToken(&number, &text, 0));
  EXPECT_EQ(2, number);
  EXPECT_STREQ("x", reinterpret_cast<char*>(text));
}

// Saving after each token and restoring later (twice, from a state further
// on) gives the same remaining tokens as reading on directly.
TEST(Lexer, PositionRoundTripsInsideOperatorsAndLiterals) {
  // The texts mix split operators, literals with doubled or empty quotes, and a keyword compared
  // ignoring case, so saved positions fall inside each kind.
  const char* texts[] = {"a<=b (+) 'p q<>r' '' ' ' x 'it''s' \"k\" =>", "'a' || ''", "(+)"};
  std::string list = packed({{"P", 300}});
  ZuKeywordList keywords(list.data());
  keywords.setCaseSensitiveCompare(0);
  for (const char* text : texts) {
    for (int k = 0; k < 30; ++k) {
      ZuLexer lexer(zuU(text), &keywords);
      std::string before;
      // k tokens are read first, so across the loop the save is taken at every point of the
      // stream.
      for (int i = 0; i < k; ++i) before += step(lexer) + " ";
      ZuToken* token = nullptr;
      int16_t split = -1;
      ZuScanner* literal = nullptr;
      ZuToken literalToken;
      // getPosition hands back a token, the split index within it, and a scanner and token for an
      // open literal. The test deletes the token and the scanner itself, so they belong to the
      // caller.
      ASSERT_EQ(0, lexer.getPosition(&token, &split, &literal, &literalToken));
      ASSERT_NE(nullptr, token);
      // The literal scanner is present exactly when the lexer is inside a literal.
      EXPECT_EQ(lexer.tokenIsLiteral() != 0, literal != nullptr);
      std::string rest = lexRest(lexer);
      for (int again = 0; again < 2; ++again) {
        ASSERT_EQ(0, lexer.setPosition(token, split, literal, &literalToken));
        EXPECT_EQ(rest, lexRest(lexer)) << text << " after " << before;
      }
      delete token;
      delete literal;
      // Once the save lies at the end, there is nothing further to test for this text.
      if (rest.empty()) break;
    }
  }
}

TEST(Lexer, LongLiteralsCloseOnce) {
  // Longer than a split index can count.
  std::string text = "'" + std::string(40000, 'a') + "' x";
  ZuLexer lexer(zuU(text.c_str()), nullptr);
  EXPECT_EQ("40:'", step(lexer));
  // Subtracting the two characters of "2:" leaves the word's length.
  EXPECT_EQ(40000u, step(lexer).size() - 2);
  EXPECT_EQ("40:'", step(lexer));
  // Backing up over the closing quote returns that quote again without reopening the literal, and
  // x follows.
  ASSERT_EQ(0, lexer.backup());
  EXPECT_EQ("40:'", step(lexer));
  EXPECT_EQ("2:x", step(lexer));
  EXPECT_EQ("1:", step(lexer));
}

TEST(Lexer, RestoringWithoutATokenRewinds) {
  ZuLexer lexer(zuU("a b"), nullptr);
  EXPECT_EQ("2:a", step(lexer));
  EXPECT_EQ("2:b", step(lexer));
  // A null token with split 0 and no literal rewinds to the first token.
  ASSERT_EQ(0, lexer.setPosition(nullptr, 0, nullptr, nullptr));
  EXPECT_EQ("2:a 2:b", lexRest(lexer));
}

TEST(Lexer, ValidCharsAndQuotesReachEveryScanner) {
  ZuLexer lexer(zuU("@a-b '@c-d' x#"), nullptr);
  // With these three sets, "@a-b" and "x#" stay single words, inside the literal as well.
  ASSERT_EQ(0, lexer.setValidChars(zuU("@"), zuU("-"), zuU("#")));
  EXPECT_EQ("2:@a-b 40:' 2:@c-d 40:' 2:x#", lexRest(lexer));

  ZuLexer quotes(zuU("'a' \"b\""), nullptr);
  // With only the double quote as a literal quote, the single quote becomes the plain token 33.
  quotes.setLiteralQuoteChars('"', 0, 0);
  EXPECT_EQ("33:' 2:a 33:' 40:\" 2:b 40:\"", lexRest(quotes));

  // A new text starts afresh, even from inside a literal.
  ZuLexer fresh(zuU("'a b'"), nullptr);
  step(fresh);
  step(fresh);
  // newString drops the open literal, so tokenIsLiteral is 0 and lexing starts plain.
  fresh.newString(zuU("c<d"));
  EXPECT_EQ(0, fresh.tokenIsLiteral());
  EXPECT_EQ("2:c 34:< 2:d", lexRest(fresh));
}

TEST(Lexer, LiteralsAreScannedInTheLexersCodePage) {
  // inChild runs the lambda and returns its status; 0 means every CHILD_CHECK held under the UTF-8
  // locale.
  int status = zutest::inChild([] {
    CHILD_CHECK(zutest::useUtf8Locale());
    ZuLexer lexer(zuU("'caf\xC3\xA9 x' y"), ZU_CP_UTF8, nullptr);
    // In ZU_CP_UTF8 the two bytes of the accented letter stay inside the word within the literal.
    CHILD_CHECK_STR("40:' 2:caf\xC3\xA9 2:x 40:' 2:y", lexRest(lexer));
    return 0;
  });
  EXPECT_EQ(0, status);
}

}  // namespace
