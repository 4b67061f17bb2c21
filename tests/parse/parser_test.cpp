/*
 * Tests ZuParser, which compiles packed productions and keywords, lexes the text and matches it
 * against the goal production with backtracking. It builds a ZuReduction tree through ReductProc
 * and reports failures through FailProc. RecordingParser builds every parser from productions
 * numbered from 1000 and the keywords SELECT and FROM, and records each FailProc call; run returns
 * the tree as showTree text, or "fail". The tests cover choosing and settling alternatives,
 * groups, literals, split operators, failure reports, budgets, deep trees, subclass hooks and
 * reinitialising.
 */
#include "zu/parse/parser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "grammar_test_helpers.h"
#include "support/test_support.h"
#include "zu/core/error_numbers.h"

namespace {

using zutest::bytes;
using zutest::packProductions;
using zutest::packTable;

const std::string& keywordBytes() {
  // The static holds one packed copy for every parser, so its data pointer stays valid for the
  // whole run.
  static const std::string packed = packTable({{"SELECT", 100}, {"FROM", 101}});
  return packed;
}

// A parser over productions numbered from 1000 and the keywords SELECT and
// FROM, which records what FailProc receives.
class RecordingParser : public ZuParser {
 public:
  // stopAfterFirst is what FailProc returns: 1 by default, or 0 to hear every production on the
  // stack.
  explicit RecordingParser(const std::vector<const char*>& productions, int stopAfterFirst = 1)
      : ZuParser(packProductions(productions).data(), keywordBytes().data()), stop(stopAfterFirst) {}

  int FailProc(int16_t tokenType, const unsigned char* tokenText, int16_t production,
               const unsigned char* name, ZuStateTransition*) override {
    // Each call is recorded as "type:text in name/number", with "(null)" when no name is passed.
    failures.push_back(std::to_string(tokenType) + ":" + (tokenText ? reinterpret_cast<const char*>(tokenText) : "") +
                       " in " + (name ? reinterpret_cast<const char*>(name) : "(null)") + "/" +
                       std::to_string(production));
    // Returning 1 stops the reports after the outermost production, while 0 lets all of them
    // through, as the failure test shows.
    return stop;
  }

  // The tree as text, "fail" when the parse failed.
  std::string run(const char* text) {
    ZuReduction* tree = nullptr;
    // A failed parse must leave the tree null.
    if (parse(bytes(text), &tree, ZU_CP_ANSI) != 0) {
      EXPECT_EQ(nullptr, tree);
      return "fail";
    }
    // Names are looked up from the head of the production chain, so every number finds its name.
    std::string shown = zutest::showTree(tree, getGrammar()->getProductions());
    // Deleting the root frees the whole tree.
    delete tree;
    return shown;
  }

  std::vector<std::string> failures;
  int stop;
};

struct Case {
  const char* text;
  const char* tree;  // "fail" when the text must not parse
};

void expectParses(const std::vector<const char*>& productions, const std::vector<Case>& cases) {
  RecordingParser parser(productions);
  ASSERT_TRUE(parser.isReady()) << productions[0];
  for (const auto& c : cases) EXPECT_EQ(c.tree, parser.run(c.text)) << productions[0] << " / " << c.text;
}

TEST(ParserTest, KeywordFollowedByAnyWord) {
  // Keywords match in any case, and the goal succeeds only when the whole text is used, so a
  // trailing word fails.
  expectParses({"goal ::= SELECT alphanum"}, {
                                                 {"select anything", "goal(select anything)"},
                                                 {"SeLeCt x1", "goal(SeLeCt x1)"},
                                                 {"select from", "fail"},
                                                 {"select", "fail"},
                                                 {"select a b", "fail"},  // the goal returns only at the end
                                                 {"", "fail"},
                                             });
}

TEST(ParserTest, SecondAlternativeIsTriedFromTheSavedToken) {
  // When first-try fails at "5", the parser returns to the token saved before the choice and tries
  // second-try from "select".
  expectParses({"goal ::= first-try | second-try", "first-try ::= SELECT alphanum FROM",
                "second-try ::= SELECT alphanum number"},
               {
                   {"select a from", "goal(first-try(select a from))"},
                   {"select a 5", "goal(second-try(select a 5))"},
                   {"select a", "fail"},
               });
  // Inside one production as well; only the successful path is in the tree.
  expectParses({"goal ::= SELECT alphanum FROM | SELECT alphanum number | SELECT alphanum alphanum"},
               {
                   {"select a 5", "goal(select a 5)"},
                   {"select a b", "goal(select a b)"},
               });
}

// In "select x y z", item takes only "x" and returns. When number fails at "y", the goal's second
// alternative is still tried, but item's "x y" way is gone, so neither goal alternative can
// finish.
TEST(ParserTest, ChoiceInsideACalledProductionIsSettledWhenItReturns) {
  expectParses({"goal ::= item ~z", "item ::= ~x | ~x ~z"}, {
                                                               {"x z", "goal(item(x) z)"},
                                                               // item took "x" alone and returned; the
                                                               // caller's failure does not reopen it
                                                               {"x z z", "fail"},
                                                           });
  // The caller's own open choice outlives the called production's return;
  // the callee's does not, even when the caller then fails.
  expectParses({"goal ::= SELECT item number | SELECT item ~z", "item ::= ~x | ~x ~y"},
               {
                   {"select x 5", "goal(select item(x) 5)"},
                   {"select x z", "goal(select item(x) z)"},
                   {"select x y z", "fail"},
               });
}

TEST(ParserTest, EmptyTextParsesOnlyWhenTheGoalAcceptsTheEnd) {
  // An optional goal accepts the empty text, and so does a group whose every part is optional.
  expectParses({"goal ::= [ SELECT ]"}, {{"", "goal()"}, {"select", "goal(select)"}, {"from", "fail"}});
  expectParses({"goal ::= { [ SELECT ] [ FROM ] }"}, {{"", "goal()"}, {"from", "goal(from)"}});
  // A required token, even one after an optional group, makes the empty text fail.
  expectParses({"goal ::= SELECT"}, {{"", "fail"}});
  expectParses({"goal ::= [ SELECT ] FROM"}, {{"", "fail"}});
}

TEST(ParserTest, GroupsRepeatAsTheirClosureSays) {
  // A mandatory group whose alternative may be empty may end the production.
  expectParses({"goal ::= SELECT { [ FROM ] | number }"}, {
                                                            {"select", "goal(select)"},
                                                            {"select from", "goal(select from)"},
                                                            {"select 5", "goal(select 5)"},
                                                        });
  // A plus group needs at least one SELECT, so "from" alone fails.
  expectParses({"goal ::= { SELECT }+ FROM"}, {
                                                 {"select select from", "goal(select select from)"},
                                                 {"from", "fail"},
                                             });
  // A repeated group that may match nothing loops back without copying its
  // own state into itself.
  expectParses({"goal ::= { [ SELECT ] }* FROM"}, {
                                                     {"from", "goal(from)"},
                                                     {"select select from", "goal(select select from)"},
                                                 });
  // For "select from" the optional group is skipped and the required SELECT takes the word; with
  // two SELECTs the optional group takes the first.
  expectParses({"goal ::= [ SELECT ] SELECT FROM"}, {
                                                        {"select from", "goal(select from)"},
                                                        {"select select from", "goal(select select from)"},
                                                    });
}

TEST(ParserTest, ProductionThatMayMatchNothingIsEnteredOnlyByItsFirstTokens) {
  // opt may match nothing, yet "from" fails: opt is entered only on its FIRST token SELECT, and
  // FROM is not in that set.
  expectParses({"goal ::= opt FROM", "opt ::= [ SELECT ]"}, {
                                                                {"select from", "goal(opt(select) from)"},
                                                                {"from", "fail"},
                                                            });
}

TEST(ParserTest, EscapedPunctuationAndWordsInAnyCase) {
  // Escaped braces, bar and star are plain punctuation tokens. The starred "| number" group may be
  // empty, but the closing "*" is still required.
  expectParses({"goal ::= \\{ alphanum \\} { \\| number }* \\*"}, {
                                                                    {"{ a } | 1 | 2 *", "goal({ a } | 1 | 2 *)"},
                                                                    {"{ a }", "fail"},
                                                                });
  // ~hello matches the word in any case.
  expectParses({"goal ::= ~hello alphanum"}, {{"HeLLo world", "goal(HeLLo world)"}, {"bye world", "fail"}});
}

TEST(ParserTest, LiteralsAreTakenWholeOrTokenByToken) {
  // literal-contents takes the whole text between the quotes as one token: "two words" becomes one
  // child, and "''" gives an empty child between the quotes.
  expectParses({"goal ::= \\' literal-contents \\'"}, {
                                                          {"'two words'", "goal(' two words ')"},
                                                          {"''", "goal('  ')"},  // an empty text between the quotes
                                                          {"two", "fail"},
                                                      });
  // literal-quote-char accepts the double quote and the backquote alike.
  expectParses({"goal ::= literal-quote-char literal-contents literal-quote-char"},
               {{"\"a b\"", "goal(\" a b \")"}, {"`x`", "goal(` x `)"}});
  // A choice inside a literal comes back to the token inside it.
  expectParses({"goal ::= \\' inner \\'", "inner ::= alphanum alphanum | alphanum number"},
               {
                   {"'ab cd'", "goal(' inner(ab cd) ')"},
                   {"'ab 5'", "goal(' inner(ab 5) ')"},
                   {"'ab'", "fail"},
               });
}

TEST(ParserTest, ChoiceInsideASplitOperatorComesBackToItsCharacter) {
  // "<=" is split into "<" and "=". When rest's first way fails at "b", the retry starts again at
  // the "=" inside the split token, and "< =" written apart parses the same.
  expectParses({"goal ::= alphanum \\< rest", "rest ::= \\= number | \\= alphanum | \\> alphanum"},
               {
                   {"a <= 5", "goal(a < rest(= 5))"},
                   {"a <= b", "goal(a < rest(= b))"},
                   {"a <> b", "goal(a < rest(> b))"},
                   {"a < = b", "goal(a < rest(= b))"},
                   {"a <=", "fail"},
               });
}

TEST(ParserTest, FailProcHearsEveryProductionOnTheStackOutermostFirst) {
  // "inner" comes before the goal in the list: it is reported by name too.
  std::vector<const char*> productions = {"inner ::= SELECT number", "goal ::= FROM middle", "middle ::= inner"};
  // With FailProc returning 0, the failure at "x" is reported once for each production open on the
  // stack, outermost first. The names resolve even though inner precedes goal in the chain.
  RecordingParser all(productions, 0);
  EXPECT_EQ("fail", all.run("from select x"));
  EXPECT_EQ((std::vector<std::string>{"2:x in goal/1001", "2:x in middle/1002", "2:x in inner/1000"}),
            all.failures);

  // Returning 1 stops after the outermost report.
  RecordingParser outermost(productions, 1);
  EXPECT_EQ("fail", outermost.run("from select x"));
  EXPECT_EQ((std::vector<std::string>{"2:x in goal/1001"}), outermost.failures);

  // A valid goal followed by more text is reported at the extra token.
  RecordingParser trailing(productions, 1);
  // The goal completes at "5", so the extra "6" is the failing token, reported in goal.
  EXPECT_EQ("fail", trailing.run("from select 5 6"));
  EXPECT_EQ((std::vector<std::string>{"5:6 in goal/1001"}), trailing.failures);
}

TEST(ParserTest, ExponentialBacktrackingStopsAtTheBudgetWithItsOwnError) {
  // Each x is one or half of two: failing at the end tries every split.
  std::vector<const char*> productions = {"goal ::= { ~x | ~x ~x }* ~y"};
  std::string many;
  for (int i = 0; i < 60; ++i) many += "x ";
  {
    RecordingParser parser(productions);
    EXPECT_EQ("goal(x x x x x x y)", parser.run("x x x x x x y"));
    EXPECT_EQ("fail", parser.run("x x x x x z"));
    EXPECT_EQ(1u, parser.failures.size());
  }
  RecordingParser parser(productions);
  // The number of ways to split 60 x's into ones and twos grows like the Fibonacci numbers, so
  // trying them all is out of reach; the limit ends the search instead.
  parser.setParseLimits(200000, 0);
  zutest::ErrorListScope errors;
  EXPECT_EQ("fail", parser.run((many + "z").c_str()));
  EXPECT_EQ(ZU_ERR_PARSE_LIMIT, errors.lastNumber());
  // A stop at the budget is not reported through FailProc.
  EXPECT_TRUE(parser.failures.empty());
  // The same text without the bad end parses within the budget.
  EXPECT_NE("fail", parser.run((many + "y").c_str()));
}

TEST(ParserTest, LoopOverAProductionEndingWithoutATokenStopsAtTheBudget) {
  // Backtracking into item's last way on returns it empty at the same
  // token, and the loop calls it again: only the budget ends this.
  RecordingParser parser({"goal ::= { item }* ~z", "item ::= [ ~x ~y | ~x ~w ]"});
  // Each item takes a whole pair, so the loop sees two items before z.
  EXPECT_EQ("goal(item(x y) item(x w) z)", parser.run("x y x w z"));
  parser.setParseLimits(100000, 0);
  zutest::ErrorListScope errors;
  EXPECT_EQ("fail", parser.run("x q"));
  EXPECT_EQ(ZU_ERR_PARSE_LIMIT, errors.lastNumber());
}

TEST(ParserTest, OpenChoiceBudgetStopsALongChainAndFreesIt) {
  std::vector<const char*> productions = {"goal ::= { ~x | ~x ~w }* ~y"};
  std::string text;
  // DEFAULT_POSITION_LIMIT + 1000 x's leave one open choice per x, more than the limit allows, so
  // a text ending in a valid y still fails.
  for (uint32_t i = 0; i < ZuParser::DEFAULT_POSITION_LIMIT + 1000; ++i) text += "x ";
  text += "y";
  RecordingParser parser(productions);
  zutest::ErrorListScope errors;
  EXPECT_EQ("fail", parser.run(text.c_str()));
  EXPECT_EQ(ZU_ERR_PARSE_LIMIT, errors.lastNumber());
  // As with the step budget, FailProc receives nothing.
  EXPECT_TRUE(parser.failures.empty());
}

TEST(ParserTest, DeepNestingParsesAndIsFreedWithoutRecursion) {
  constexpr int kDepth = 200000;
  // The nesting is 200000 parentheses deep and is parsed with the default limits.
  std::string nested = std::string(kDepth, '(') + "a" + std::string(kDepth, ')');
  RecordingParser parser({"goal ::= e", "e ::= \\( e \\) | alphanum"});
  ZuReduction* tree = nullptr;
  ASSERT_EQ(0, parser.parse(bytes(nested), &tree, ZU_CP_ANSI));
  int depth = 0;
  // The walk is a loop rather than a recursion. From goal it steps into e, and from each e it goes
  // through "(" to its sibling, the inner e.
  for (ZuReduction* node = tree; node != nullptr; ++depth) {
    ZuReduction* child = nullptr;
    node->getChild(&child);
    // e's children are "(", e, ")": follow the middle one.
    if (child != nullptr && !child->terminal()) {
      node = child;
    } else if (child != nullptr) {
      child->getNextSibling(&node);
    } else {
      // At the innermost e the only child is "a", whose sibling is null, which ends the walk.
      node = nullptr;
    }
  }
  // goal plus 200001 nested e nodes exceed kDepth.
  EXPECT_GT(depth, kDepth);
  // This delete has to release all 200000 levels.
  delete tree;
  // Unclosed: the whole stack goes with the failure.
  EXPECT_EQ("fail", parser.run((std::string(kDepth, '(') + "a").c_str()));
}

TEST(ParserTest, ReductionsLinkAndFreeDeepChains) {
  ZuReduction* root = new ZuReduction(1000, nullptr);
  ZuReduction* node = root;
  for (int i = 0; i < 1000000; ++i) {
    // Types alternate between 1001 and 5, and each node is the only child of the one before,
    // giving a chain a million nodes deep.
    ZuReduction* child = new ZuReduction(static_cast<int16_t>(i % 2 ? 5 : 1001), bytes("t"));
    node->addChild(child);
    node = child;
  }
  // getGoal climbs from the deepest node back to the root.
  EXPECT_EQ(root, node->getGoal());
  // The last node has type 5 and is a terminal; the root, type 1000, is not.
  EXPECT_TRUE(node->terminal());
  EXPECT_FALSE(root->terminal());
  delete root;

  // Deleting a child unlinks it from its parent and siblings.
  ZuReduction parent(1000, nullptr);
  ZuReduction* a = new ZuReduction(2, bytes("a"));
  ZuReduction* b = new ZuReduction(2, bytes("b"));
  ZuReduction* c = new ZuReduction(2, bytes("c"));
  parent.addChild(a);
  parent.addChild(b);
  parent.addChild(c);
  // Deleting b leaves a and c linked as siblings.
  delete b;
  EXPECT_EQ("1000(a c)", zutest::showTree(&parent, nullptr));
  delete a;
  EXPECT_EQ("1000(c)", zutest::showTree(&parent, nullptr));
  ZuReduction* out = &parent;
  EXPECT_EQ(0, parent.getNextReduction(&out));
  EXPECT_EQ(&parent, out);
}

TEST(ParserTest, SubclassReductProcShapesTheTree) {
  // Drops the goal's node and keeps its children under a node of its own.
  class Flattening : public RecordingParser {
   public:
    using RecordingParser::RecordingParser;
    // ReductProc is called with the production's number and its first child. For item, 1001, it
    // wraps the children under a new node numbered 1001; every other production gets the default.
    ZuReduction* ReductProc(int16_t production, ZuReduction* first) override {
      if (production != 1001) return ZuParser::ReductProc(production, first);
      ZuReduction* node = new ZuReduction(1001, bytes("item"));
      node->addChild(first);
      return node;
    }
  };
  Flattening parser({"goal ::= { item }+", "item ::= alphanum"});
  EXPECT_EQ("goal(item(a) item(b))", parser.run("a b"));
}

TEST(ParserTest, InitKeepsTheWorkingGrammarWhenTheNewOneFails) {
  RecordingParser parser({"goal ::= SELECT"});
  std::string bad = packProductions({"goal ::= [ SELECT"});
  // A failing init returns 1 and keeps the old grammar ready.
  EXPECT_EQ(1, parser.init(bad.data(), keywordBytes().data()));
  EXPECT_TRUE(parser.isReady());
  EXPECT_EQ("goal(select)", parser.run("select"));
  std::string good = packProductions({"goal ::= FROM"});
  // A good init replaces the grammar.
  EXPECT_EQ(0, parser.init(good.data(), keywordBytes().data()));
  EXPECT_EQ("goal(from)", parser.run("from"));
  EXPECT_EQ(0, parser.changeGoal(bytes("goal")));

  ZuParser unready;
  // tree starts as a non-null pointer so the test can see parse reset it to null.
  ZuReduction* tree = reinterpret_cast<ZuReduction*>(&parser);
  // A default-constructed parser has no grammar, so parse returns 1.
  EXPECT_EQ(1, unready.parse(bytes("select"), &tree, ZU_CP_ANSI));
  EXPECT_EQ(nullptr, tree);
}

TEST(ParserTest, ValidCharactersAndQuotesReachTheLexer) {
  RecordingParser parser({"goal ::= alphanum number"});
  // "$" normally splits "a$b", so the goal fails; once it is a valid middle character, it stays
  // inside one word.
  EXPECT_EQ("fail", parser.run("a$b 1"));
  ASSERT_EQ(0, parser.setValidMiddleChars(bytes("$")));
  EXPECT_EQ("goal(a$b 1)", parser.run("a$b 1"));

  RecordingParser quoted({"goal ::= \\' literal-contents \\'"});
  EXPECT_EQ("goal(' a b ')", quoted.run("'a b'"));
  // With no quote characters, literal-contents has no literal to take.
  quoted.setLiteralQuoteChars(0, 0, 0);  // quotes become plain punctuation
  EXPECT_EQ("fail", quoted.run("'a b'"));
}

}  // namespace
