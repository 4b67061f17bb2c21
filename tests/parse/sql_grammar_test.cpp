// The example SQL grammar: every statement of its corpus parses, a few
// trees are checked whole, and broken statements fail.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "grammar_test_helpers.h"
#include "sql/sql_grammar.h"
#include "zu/parse/parser.h"

namespace {

using zutest::bytes;

// Builds one parser from the example grammar's productions and keywords. tree() prints a parse as
// nested name(children) text, or returns "fail" when parse reports non-zero.
class SqlGrammarTest : public ::testing::Test {
 protected:
  SqlGrammarTest() : parser(zusql::kProductions, zusql::kProductionCount, zusql::kKeywords, zusql::kKeywordCount) {}

  std::string tree(const std::string& text) {
    ZuReduction* root = nullptr;
    if (parser.parse(bytes(text), &root, ZU_CP_ANSI) != 0) return "fail";
    std::string shown = zutest::showTree(root, parser.getGrammar()->getProductions());
    // The caller owns the root reduction and deletes it once it has been printed.
    delete root;
    return shown;
  }

  ZuParser parser;
};

// Reads the non-empty lines of the file named by ZU_SQL_CORPUS, one statement per line. A file
// that cannot be read yields no lines.
std::vector<std::string> corpus() {
  std::vector<std::string> lines;
  std::ifstream in(ZU_SQL_CORPUS);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

TEST_F(SqlGrammarTest, EveryCorpusStatementParses) {
  ASSERT_TRUE(parser.isReady());
  std::vector<std::string> statements = corpus();
  // Requiring at least 40 statements makes a missing or truncated corpus fail instead of passing
  // with nothing checked.
  ASSERT_GE(statements.size(), 40u);
  for (const auto& statement : statements) EXPECT_NE("fail", tree(statement)) << statement;
}

TEST_F(SqlGrammarTest, MutatedCorpusStatementsFail) {
  for (std::string statement : corpus()) {
    // Each statement must contain a blank so it splits into a verb and the rest, for example "DROP
    // TABLE people" into "DROP" and " TABLE people".
    size_t firstSpace = statement.find(' ');
    ASSERT_NE(std::string::npos, firstSpace) << statement;
    std::string verb = statement.substr(0, firstSpace);
    std::string rest = statement.substr(firstSpace);
    EXPECT_EQ("fail", tree(statement + " )")) << statement;         // a stray closing parenthesis
    EXPECT_EQ("fail", tree("selekt" + rest)) << statement;          // a misspelt verb
    EXPECT_EQ("fail", tree(verb + " " + verb + rest)) << statement;  // a doubled verb
  }
}

TEST_F(SqlGrammarTest, TreesOfChosenStatements) {
  struct Case {
    const char* statement;
    const char* tree;
  } cases[] = {
      {"DROP TABLE people", "goal(statement(drop-table-statement(DROP TABLE table-name(people))))"},
      {"delete from t where a = 1;",
       "goal(statement(delete-statement(delete from table-name(t) where search-condition(boolean-term("
       "boolean-factor(boolean-primary(predicate(expression(term(factor(primary(column-reference(a)))))"
       " predicate-tail(comparison-operator(=) expression(term(factor(primary(literal(unsigned-number(1)))"
       "))))))))))) ;)"},
      // t.* is tried as an expression first, then as a qualified star.
      {"SELECT t.* FROM t",
       "goal(statement(select-statement(query-block(SELECT select-list(select-sublist("
       "qualified-star(t . *))) FROM table-reference(table-name(t))))))"},
      {"SELECT {fn UCASE(n)} FROM {oj a LEFT OUTER JOIN b ON x = y}",
       "goal(statement(select-statement(query-block(SELECT select-list(select-sublist(expression(term("
       "factor(primary(function-escape({ fn function-call(function-name(UCASE) ( expression(term(factor(primary("
       "column-reference(n))))) )) }))))))) FROM table-reference({ oj outer-join(join-table(table-name(a)) "
       "join-type(LEFT OUTER) JOIN join-table(table-name(b)) ON search-condition(boolean-term(boolean-factor("
       "boolean-primary(predicate(expression(term(factor(primary(column-reference(x))))) predicate-tail("
       "comparison-operator(=) expression(term(factor(primary(column-reference(y)))))))))))) })))))"},
      {"INSERT INTO t VALUES ({d '2024-01-31'}, 'it''s')",
       "goal(statement(insert-statement(INSERT INTO table-name(t) VALUES ( insert-value(expression(term(factor("
       "primary(literal(datetime-escape({ d string-literal(' 2024-01-31 ') }))))))) , insert-value(expression("
       "term(factor(primary(literal(string-literal(' it''s '))))))) ))))"},
  };
  // Each tree must match exactly, so any change in how a rule reduces shows up here.
  for (const auto& c : cases) EXPECT_EQ(c.tree, tree(c.statement)) << c.statement;
}

// Both statements open with '(' after WHERE. The first must parse as a parenthesised search
// condition, the second as a parenthesised expression on the left of a comparison.
TEST_F(SqlGrammarTest, ParenthesisedConditionsAndExpressionsAreToldApart) {
  std::string condition = tree("SELECT a FROM t WHERE (a = 1)");
  std::string expression = tree("SELECT a FROM t WHERE (a) = 1");
  EXPECT_NE(std::string::npos, condition.find("boolean-primary(( search-condition(")) << condition;
  EXPECT_NE(std::string::npos, expression.find("primary(( expression(")) << expression;
  // The expression form must not also appear as a parenthesised condition.
  EXPECT_EQ(std::string::npos, expression.find("search-condition(boolean-term(boolean-factor(boolean-primary(("))
      << expression;
}

TEST_F(SqlGrammarTest, BrokenStatementsFail) {
  const char* broken[] = {
      "SELECT FROM t",                       // no select list
      "SELECT a FROM",                       // no table
      "SELECT a FROM t WHERE",               // no condition
      "SELECT a, FROM t",                    // dangling comma
      "SELECT a FROM t WHERE a = = 1",       // doubled operator
      "SELECT a FROM t WHERE (a = 1",        // unclosed
      "SELECT a FROM t ORDER a",             // ORDER without BY
      "SELECT a FROM t extra tokens",        // trailing words
      "SELECT a FROM t; SELECT b FROM u",    // two statements
      "INSERT INTO t VALUES 1, 2",           // no parentheses
      "UPDATE t SET a 1",                    // no equals sign
      "DELETE t",                            // no FROM
      "CREATE TABLE t (a VARCHAR)",          // VARCHAR needs a length
      "CREATE TABLE t ()",                   // no columns
      "SELECT {fn UCASE(a) FROM t",          // unclosed escape
      "SELECT * FROM {oj a LEFT JOIN b}",    // join without ON
      "SELECT * FROM t WHERE d = {x '1'}",   // unknown escape
      "SELECT 'open FROM t",                 // unterminated literal
      "",
  };
  // Every entry, the empty statement included, must fail to parse.
  for (const char* statement : broken) EXPECT_EQ("fail", tree(statement)) << statement;
}

}  // namespace
