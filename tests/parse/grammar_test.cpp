/*
 * Tests ZuGrammar, which compiles packed productions against a keyword list into a chain of
 * ZuProduction records. Each record has a FIRST set of token nodes and a parse table of
 * ZuParseState objects linked by ZuStateTransition. The constructor compiles at once and
 * isCompiled reports the result; getParseTable then yields the goal production, whose parseTop
 * state lists MOVE and CALL transitions. Token rules are checked on ZuStateTransition::match, and
 * the choice among alternatives on ZuParseState::nextState, using hand-built objects. As the cases
 * show, 2 is any word, 5 a number, 33, 32 and 9 the single, double and back quote, 40 any quote
 * and 41 literal contents.
 */
#include "zu/parse/grammar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "grammar_test_helpers.h"
#include "zu/parse/lexer.h"

namespace {

using zutest::bytes;
using zutest::packProductions;
using zutest::packTable;

// The values the fixture's list gives SELECT and FROM, so token types can be compared by name.
constexpr int16_t kSelect = 100;
constexpr int16_t kFrom = 101;

class GrammarTest : public ::testing::Test {
 protected:
  // keywordBytes is declared before keywords, and members initialise in declaration order, so the
  // packed bytes exist before the list is built from them.
  GrammarTest() : keywordBytes(packTable({{"SELECT", 100}, {"FROM", 101}})), keywords(keywordBytes.data()) {}

  std::string keywordBytes;
  ZuKeywordList keywords;
};

// The FIRST set of a production as sorted "type" or "type:text" items.
std::string firstOf(const ZuProduction* p) {
  // Sorting makes the string independent of the order in which the compiler links the FIRST nodes.
  std::vector<std::string> items;
  for (const ZuTokenNode* t = p->first; t != nullptr; t = t->next) {
    std::string item = std::to_string(t->tokenType);
    // Text is added only for tokens that carry one, such as ~word entries.
    if (t->tokenString != nullptr) item += std::string(":") + reinterpret_cast<const char*>(t->tokenString);
    items.push_back(item);
  }
  std::sort(items.begin(), items.end());
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : " ") + item;
  return out;
}

TEST_F(GrammarTest, CompilesOnlyWellFormedGrammars) {
  // 1200 nested brackets exceed the compiler's depth limit and 40 stay under it, so the two cases
  // fall on either side of the limit without fixing its value.
  std::string deep(1200, '[');
  deep = "goal ::= " + deep + " FROM " + std::string(1200, ']');
  std::string shallow = "goal ::= " + std::string(40, '[') + " FROM " + std::string(40, ']');
  struct Case {
    std::vector<const char*> productions;
    int compiles;
  } cases[] = {
      {{"goal ::= SELECT alphanum"}, 1},
      {{"goal ::= two-words", "two-words ::= alphanum"}, 1},
      {{"goal ::= [ SELECT ] { FROM | number }* { alphanum }+ \\* \\{ ~word literal-contents"}, 1},
      {{shallow.c_str()}, 1},
      {{"Goal ::= FROM"}, 0},                       // capitals in a name
      {{"goal2 ::= FROM"}, 0},                      // digits in a name
      {{"goal :: FROM"}, 0},                        // no equals sign
      {{"goal ::= [ FROM"}, 0},                     // unbalanced
      {{"goal ::= { FROM ]"}, 0},                   // mismatched
      {{"goal ::= FROM ]"}, 0},                     // stray closing bracket
      {{"goal ::= undefined-name"}, 0},             // no production of that name
      {{"goal ::= "}, 0},                           // empty body
      {{"goal ::= FROM |"}, 0},                     // empty alternative
      {{"goal ::= Mixed"}, 0},                      // neither lowercase nor a keyword
      {{"goal ::= goal FROM"}, 0},                  // left recursive
      {{"goal ::= a", "a ::= [ FROM ] b", "b ::= { goal }*"}, 0},  // a FIRST cycle through groups
      {{deep.c_str()}, 0},                          // nesting deeper than the compiler allows
  };
  // Each case is compiled twice, once by the constructor and again through compile on the same
  // bytes.
  for (const auto& c : cases) {
    std::string packed = packProductions(c.productions);
    ZuGrammar grammar(packed.data(), &keywords);
    EXPECT_EQ(c.compiles, grammar.isCompiled()) << c.productions[0];
    // compile returns 0 where the constructor succeeded and 1 where it failed, so both routes
    // agree.
    EXPECT_EQ(grammar.isCompiled() ? 0 : 1, grammar.compile(packed.data())) << c.productions[0];
  }
}

TEST_F(GrammarTest, KeywordsAreLookedUpCaseSensitivelyWhileCompiling) {
  // "select" in lower case is a name, which no production defines.
  std::string packed = packProductions({"goal ::= select"});
  ZuGrammar grammar(packed.data(), &keywords);
  EXPECT_FALSE(grammar.isCompiled());
  // Once the grammar is built, the shared list compares ignoring case, even though this compile
  // failed.
  EXPECT_FALSE(keywords.isCaseSensitive());
}

TEST_F(GrammarTest, OnlyGroupsThatMayMatchNothingLetTheNextElementIntoFirst) {
  std::string packed = packProductions({
      "goal ::= [ SELECT ] FROM",
      "star ::= { SELECT }* FROM",
      "plus ::= { SELECT }+ FROM",
      "words ::= ~abc | alphanum | ~def | SELECT",
      "named ::= ~abc | ~ABC | ~def",
      "call ::= opt number",
      "opt ::= [ FROM ]",
      "quotes ::= \\' | literal-quote-char",
  });
  ZuGrammar grammar(packed.data(), &keywords);
  ASSERT_TRUE(grammar.isCompiled());
  auto first = [&](const char* name) { return firstOf(grammar.getNonTerminalProduction(bytes(name))); };
  // goal gets SELECT from the optional group and FROM because the optional group may be skipped.
  EXPECT_EQ("100 101", first("goal"));
  EXPECT_EQ("100 101", first("star"));
  // A plus group needs one SELECT, so FROM stays out.
  EXPECT_EQ("100", first("plus"));
  // Every word covers the single words; words differ by their text.
  EXPECT_EQ("100 2", first("words"));
  // ~abc and ~ABC become one entry because the text is compared ignoring case; with no alphanum
  // alternative, the named words stay separate.
  EXPECT_EQ("2:abc 2:def", first("named"));
  // A production that can match nothing gives its own set alone.
  EXPECT_EQ("101", first("call"));
  // The escaped single quote is 33 and literal-quote-char is 40, and the set keeps both.
  EXPECT_EQ("33 40", first("quotes"));
}

TEST_F(GrammarTest, AlternativesStartingAlikeAreMarkedDuplicateInEitherOrder) {
  struct Case {
    const char* production;
    int duplicates;  // listed transitions of the parse top marked duplicate
    int listed;
  } cases[] = {
      {"goal ::= SELECT alphanum | SELECT number", 2, 2},
      {"goal ::= SELECT alphanum | FROM number", 0, 2},
      {"goal ::= ~abc number | alphanum FROM", 2, 2},
      {"goal ::= alphanum FROM | ~abc number", 2, 2},
      {"goal ::= ~abc number | ~ABD FROM", 0, 2},
      {"goal ::= ~abc number | ~ABC FROM", 2, 2},
      {"goal ::= \\\" FROM | literal-quote-char number", 2, 2},
      {"goal ::= literal-contents | SELECT", 2, 2},
      // [x] x: the optional's element and the one after it.
      {"goal ::= [ SELECT ] SELECT FROM", 2, 2},
  };
  // Two alternatives are duplicates when one token could satisfy both. Any word covers ~abc; ~ABC
  // equals ~abc ignoring case; literal-quote-char covers the escaped double quote;
  // literal-contents covers everything. ~ABD differs from ~abc, so that pair stays unmarked.
  for (const auto& c : cases) {
    std::string packed = packProductions({c.production});
    ZuGrammar grammar(packed.data(), &keywords);
    ASSERT_TRUE(grammar.isCompiled()) << c.production;
    ZuProduction* goal = nullptr;
    ASSERT_EQ(0, grammar.getParseTable(&goal));
    int duplicates = 0;
    int listed = 0;
    // Only the listed transitions of the parse top are walked, not its default.
    for (ZuStateTransition* t = goal->parseTop->firstTransition; t != nullptr; t = t->next) {
      ++listed;
      duplicates += t->duplicate;
      // The first step of each of these alternatives is a MOVE.
      EXPECT_EQ(ZuStateTransition::MOVE, t->action);
    }
    EXPECT_EQ(c.duplicates, duplicates) << c.production;
    EXPECT_EQ(c.listed, listed) << c.production;
  }
}

// match returns 0 when the transition accepts the token and 1 otherwise. Type 2 with the text
// "abc" accepts "ABC" but not "abd" or "abcd", so the whole word must be equal ignoring case; type
// 2 with no text takes any word.
TEST_F(GrammarTest, MatchFollowsTheTokenRules) {
  struct Case {
    int16_t transitionType;
    const char* transitionText;
    int16_t inputType;
    const char* inputText;
    int result;
  } cases[] = {
      {41, nullptr, 5, "12", 0},      // literal contents take anything
      {41, nullptr, 1, "", 0},
      {2, nullptr, 2, "abc", 0},      // any word
      {2, "abc", 2, "ABC", 0},        // a word ignoring case
      {2, "abc", 2, "abd", 1},
      {2, "abc", 2, "abcd", 1},
      {5, nullptr, 5, "7", 0},
      {5, nullptr, 2, "seven", 1},
      {100, nullptr, 100, "select", 0},
      {33, nullptr, 40, "'", 0},      // a quote matches its own character's token
      {32, nullptr, 40, "\"", 0},
      {9, nullptr, 40, "`", 0},
      {32, nullptr, 40, "'", 1},
      {40, nullptr, 40, "\"", 0},     // "literal-quote-char": any quote
      {40, nullptr, 33, "'", 1},
  };
  // 33, 32 and 9 each accept a type-40 token only when its text is their own quote character. 40
  // takes any type-40 quote but refuses the type-33 token.
  for (const auto& c : cases) {
    ZuStateTransition t;
    t.tokenType = c.transitionType;
    // strdup gives the writable unsigned char text the field expects; a null text leaves only the
    // type to compare.
    t.tokenString = c.transitionText ? reinterpret_cast<unsigned char*>(strdup(c.transitionText)) : nullptr;
    EXPECT_EQ(c.result, t.match(c.inputType, bytes(c.inputText)))
        << c.transitionType << " " << (c.transitionText ? c.transitionText : "") << " / " << c.inputType << " "
        << c.inputText;
  }
}

TEST_F(GrammarTest, NextStateCountsMatchesAndTheDefaultAfterThem) {
  ZuParseState state;
  ZuStateTransition* a = new ZuStateTransition;
  a->tokenType = 5;
  ZuStateTransition* b = new ZuStateTransition;
  b->tokenType = 2;
  b->tokenString = reinterpret_cast<unsigned char*>(strdup("x"));
  ZuStateTransition* c = new ZuStateTransition;
  c->tokenType = 5;
  // Appending c, a second plain number like a, marks both as duplicates; b, with its word text,
  // shares no token with them.
  state.appendTransition(a);
  state.appendTransition(b);
  state.appendTransition(c);
  EXPECT_TRUE(a->duplicate && c->duplicate);
  EXPECT_FALSE(b->duplicate);

  ZuStateTransition* found = nullptr;
  // Without a default, a token that matches nothing returns 1.
  EXPECT_EQ(1, state.nextState(7, bytes("?"), &found, 0));  // no default yet
  ZuStateTransition* d = new ZuStateTransition;
  state.defaultTransition = d;
  // n picks among the alternatives: the n-th matching listed transition in list order, then the
  // default as the next one, and past that a return of 1. For a number, a is at 0, c at 1, d at 2
  // and nothing at 3. "X" matches b ignoring case at 0, with d following at 1. "y" and "?" match
  // nothing, so the default is already at 0.
  struct Case {
    int16_t type;
    const char* text;
    int16_t n;
    ZuStateTransition* expected;  // null: no such alternative
  } cases[] = {
      {5, "1", 0, a}, {5, "1", 1, c}, {5, "1", 2, d}, {5, "1", 3, nullptr},
      {2, "X", 0, b}, {2, "X", 1, d}, {2, "y", 0, d}, {7, "?", 0, d}, {7, "?", 1, nullptr},
  };
  for (const auto& k : cases) {
    found = nullptr;
    int result = state.nextState(k.type, bytes(k.text), &found, k.n);
    EXPECT_EQ(k.expected == nullptr ? 1 : 0, result) << k.type << " " << k.n;
    if (k.expected != nullptr) {
      EXPECT_EQ(k.expected, found) << k.type << " " << k.n;
    }
  }

  // With no listed transitions, the default answers for every n, even 1 and 5, unlike the state
  // above, where the step past the default fails.
  ZuParseState onlyDefault;
  onlyDefault.defaultTransition = new ZuStateTransition;
  for (int16_t n : {0, 1, 5}) {
    ASSERT_EQ(0, onlyDefault.nextState(5, bytes("1"), &found, n));
    EXPECT_EQ(onlyDefault.defaultTransition, found);
  }
}

TEST_F(GrammarTest, CallsExistForTheFirstTokensOfTheCalledProduction) {
  std::string packed = packProductions({"goal ::= item FROM", "item ::= SELECT | number"});
  ZuGrammar grammar(packed.data(), &keywords);
  ASSERT_TRUE(grammar.isCompiled());
  ZuProduction* goal = nullptr;
  ASSERT_EQ(0, grammar.getParseTable(&goal));
  ZuProduction* item = grammar.getNonTerminalProduction(bytes("item"));
  // The parse top moves to the alternative's state, which holds the calls.
  ZuStateTransition* move = goal->parseTop->firstTransition;
  ASSERT_NE(nullptr, move);
  ZuParseState* alternative = move->nextParseState;
  std::vector<int16_t> called;
  // Each CALL on the alternative's state enters item's parse top, carries item's number, and
  // pushes a state to resume in after item returns.
  for (ZuStateTransition* t = alternative->firstTransition; t != nullptr; t = t->next) {
    EXPECT_EQ(ZuStateTransition::CALL, t->action);
    EXPECT_EQ(item->parseTop, t->nextParseState);
    EXPECT_EQ(item->number, t->productionNumber);
    ASSERT_NE(nullptr, t->pushState);
    ZuStateTransition* after = nullptr;
    // That pushed state consumes FROM, the element that follows item in goal.
    EXPECT_EQ(0, t->pushState->nextState(kFrom, bytes("from"), &after, 0));
    EXPECT_EQ(ZuStateTransition::CONSUME, after->action);
    called.push_back(t->tokenType);
  }
  std::sort(called.begin(), called.end());
  // item's FIRST tokens, number 5 and SELECT, each get their own call.
  EXPECT_EQ((std::vector<int16_t>{5, kSelect}), called);
}

TEST_F(GrammarTest, NamesByNumberAndChangingTheGoal) {
  // Numbers follow list order, so first is 1000, goal 1001 and last 1002; the goal is the
  // production named goal, not the first one listed.
  std::string packed = packProductions({"first ::= SELECT", "goal ::= first", "last ::= FROM"});
  ZuGrammar grammar(packed.data(), &keywords);
  ASSERT_TRUE(grammar.isCompiled());
  ZuProduction* goal = nullptr;
  ASSERT_EQ(0, grammar.getParseTable(&goal));
  EXPECT_STREQ("goal", reinterpret_cast<const char*>(goal->name));
  // From a production on along the chain: the one before it is not found.
  EXPECT_EQ(nullptr, goal->numberToName(1000));
  EXPECT_STREQ("last", reinterpret_cast<const char*>(goal->numberToName(1002)));
  EXPECT_STREQ("first", reinterpret_cast<const char*>(grammar.getProductions()->numberToName(1000)));
  // From the head of the chain 1000 is found, and 999 matches nothing.
  EXPECT_EQ(nullptr, grammar.getProductions()->numberToName(999));

  // changeGoal selects the production of that name, and getParseTable then returns it.
  EXPECT_EQ(0, grammar.changeGoal(bytes("last")));
  ASSERT_EQ(0, grammar.getParseTable(&goal));
  EXPECT_EQ(1002, goal->number);
  // An unknown name returns 1 and leaves no goal at all, so getParseTable fails afterwards instead
  // of keeping last.
  EXPECT_EQ(1, grammar.changeGoal(bytes("missing")));
  EXPECT_EQ(1, grammar.getParseTable(&goal));
}

TEST_F(GrammarTest, TablesPackAndCompileLikeTheByteForm) {
  const resourceElement table[] = {{"goal ::= SELECT item", 1000}, {"item ::= alphanum", 1001}};
  // The table constructor takes the elements and their count, and the numbers come from the table
  // itself.
  ZuGrammar grammar(table, 2, &keywords);
  ASSERT_TRUE(grammar.isCompiled());
  EXPECT_EQ(1001, grammar.getNonTerminalProduction(bytes("item"))->number);

  unsigned char* packed = zuPackResourceElements(table, 2);
  // Each element packs as its text, a NUL, and the number low byte first: 1000 is 0x03E8, giving
  // E8 03, and 1001 gives E9 03. The literal's own terminating NUL, counted by sizeof, checks the
  // NUL that ends the packed list.
  const unsigned char expected[] = "goal ::= SELECT item\0\xE8\x03item ::= alphanum\0\xE9\x03";
  EXPECT_EQ(0, memcmp(expected, packed, sizeof expected));
  // The packed buffer belongs to the caller and is released with free.
  free(packed);
}

}  // namespace
