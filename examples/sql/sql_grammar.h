// A grammar of the minimum ODBC SQL statements with the escape clauses for
// scalar functions ({fn ...}), outer joins ({oj ...}) and date, time and
// timestamp literals ({d '...'}, {t '...'}, {ts '...'}), written for
// ZuParser. Keywords match in any letter case; escape words (~fn ...) are
// plain words so that they stay usable as names elsewhere.
#ifndef ZU_EXAMPLES_SQL_SQL_GRAMMAR_H
#define ZU_EXAMPLES_SQL_SQL_GRAMMAR_H

#include "zu/parse/grammar.h"

namespace zusql {

// Keyword values run from 100 to 165 and productions start at 1000, so the two ranges never
// overlap.
enum Keyword : uint16_t {
  // NULL_ has a trailing underscore because NULL is a macro in C and C++; kKeywords still spells
  // it NULL.
  SELECT = 100, ALL, DISTINCT, FROM, WHERE, GROUP, BY, HAVING, ORDER, ASC, DESC, AND, OR, NOT, NULL_, IS, IN,
  LIKE, ESCAPE, BETWEEN, EXISTS, INSERT, INTO, VALUES, UPDATE, SET, DELETE, CREATE, TABLE, DROP, AS, ON, LEFT,
  // CHAR, INSERT, LEFT and RIGHT are keywords, yet function-name lists them by name, so {fn
  // LEFT(...)} and the like still parse as function calls.
  RIGHT, FULL, OUTER, INNER, JOIN, CHAR, CHARACTER, VARCHAR, INTEGER, INT, SMALLINT, DECIMAL, NUMERIC, REAL,
  // COUNT, SUM, AVG, MIN and MAX are used only in set-function, where COUNT alone also accepts *
  // and the others may take ALL or DISTINCT.
  FLOAT, DOUBLE, PRECISION, DATE, TIME, TIMESTAMP, COUNT, SUM, AVG, MIN, MAX, UNION, ANY, SOME, PRIMARY, KEY,
  // USER stands as a value in default-value, pattern and primary, and as a function name inside
  // {fn ...}.
  UNIQUE, DEFAULT, USER,
};

// Each entry pairs a spelling with the enumerator of the same name, except NULL, which maps to
// NULL_.
inline const resourceElement kKeywords[] = {
    {"SELECT", SELECT}, {"ALL", ALL}, {"DISTINCT", DISTINCT}, {"FROM", FROM}, {"WHERE", WHERE},
    {"GROUP", GROUP}, {"BY", BY}, {"HAVING", HAVING}, {"ORDER", ORDER}, {"ASC", ASC}, {"DESC", DESC},
    {"AND", AND}, {"OR", OR}, {"NOT", NOT}, {"NULL", NULL_}, {"IS", IS}, {"IN", IN}, {"LIKE", LIKE},
    {"ESCAPE", ESCAPE}, {"BETWEEN", BETWEEN}, {"EXISTS", EXISTS}, {"INSERT", INSERT}, {"INTO", INTO},
    {"VALUES", VALUES}, {"UPDATE", UPDATE}, {"SET", SET}, {"DELETE", DELETE}, {"CREATE", CREATE},
    {"TABLE", TABLE}, {"DROP", DROP}, {"AS", AS}, {"ON", ON}, {"LEFT", LEFT}, {"RIGHT", RIGHT},
    {"FULL", FULL}, {"OUTER", OUTER}, {"INNER", INNER}, {"JOIN", JOIN}, {"CHAR", CHAR},
    {"CHARACTER", CHARACTER}, {"VARCHAR", VARCHAR}, {"INTEGER", INTEGER}, {"INT", INT},
    {"SMALLINT", SMALLINT}, {"DECIMAL", DECIMAL}, {"NUMERIC", NUMERIC}, {"REAL", REAL}, {"FLOAT", FLOAT},
    {"DOUBLE", DOUBLE}, {"PRECISION", PRECISION}, {"DATE", DATE}, {"TIME", TIME},
    {"TIMESTAMP", TIMESTAMP}, {"COUNT", COUNT}, {"SUM", SUM}, {"AVG", AVG}, {"MIN", MIN}, {"MAX", MAX},
    {"UNION", UNION}, {"ANY", ANY}, {"SOME", SOME}, {"PRIMARY", PRIMARY}, {"KEY", KEY},
    {"UNIQUE", UNIQUE}, {"DEFAULT", DEFAULT}, {"USER", USER},
};

// The enumerators run from 1000 to 1051 in the same order as the 52 entries of kProductions, which
// pairs each rule text with its value. In those texts, ::= separates a rule's name from its body,
// | separates alternatives, [ ] marks an optional part and { } groups, with * or + after it for
// repetition.
enum Production : uint16_t {
  // goal is one statement with an optional trailing semicolon, and statement picks among the six
  // statement kinds; for example, SELECT a FROM t goes through select-statement and query-block to
  // select-list a and table-reference t.
  GOAL = 1000, STATEMENT, CREATE_TABLE_STATEMENT, TABLE_ELEMENT, COLUMN_DEFINITION, DEFAULT_VALUE,
  // data-type requires PRECISION after DOUBLE and a length after VARCHAR; CHAR, DECIMAL, NUMERIC
  // and FLOAT take a parenthesised size only optionally.
  COLUMN_CONSTRAINT, TABLE_CONSTRAINT, COLUMN_LIST, DATA_TYPE, DROP_TABLE_STATEMENT, DELETE_STATEMENT,
  INSERT_STATEMENT, INSERT_VALUE, UPDATE_STATEMENT, SET_CLAUSE, SELECT_STATEMENT, QUERY_BLOCK,
  // A table-reference is either a plain table or an {oj ...} escape whose outer-join chains one or
  // more joins, each with its own ON condition.
  SELECT_LIST, SELECT_SUBLIST, QUALIFIED_STAR, COLUMN_ALIAS, TABLE_REFERENCE, OUTER_JOIN, JOIN_TABLE,
  // SEARCH_CONDITION, BOOLEAN_TERM, BOOLEAN_FACTOR and BOOLEAN_PRIMARY are layered so that AND
  // binds tighter than OR and NOT tighter than AND: a OR b AND NOT c groups as a OR (b AND (NOT
  // c)), and parentheses re-enter at search-condition.
  JOIN_TYPE, CORRELATION_NAME, TABLE_NAME, COLUMN_NAME, SEARCH_CONDITION, BOOLEAN_TERM, BOOLEAN_FACTOR,
  // comparison-operator builds every operator from one- and two-character tokens, accepting =, <,
  // <=, <>, >, >= and !=.
  BOOLEAN_PRIMARY, PREDICATE, PREDICATE_TAIL, COMPARISON_OPERATOR, PATTERN, VALUE_LIST, SORT_KEY,
  // EXPRESSION, TERM and FACTOR give * and / precedence over + and - and the concatenation
  // operator ||. PRIMARY_ has its underscore because both enums are unscoped in one namespace,
  // where PRIMARY is already a keyword.
  EXPRESSION, TERM, FACTOR, PRIMARY_, COLUMN_REFERENCE, SET_FUNCTION, FUNCTION_ESCAPE, FUNCTION_CALL,
  // unsigned-number accepts 12, 12., 12.5 and .5 but no sign, which factor supplies; a
  // datetime-escape wraps a string-literal after d, t or ts.
  FUNCTION_NAME, LITERAL, STRING_LITERAL, UNSIGNED_NUMBER, DATETIME_ESCAPE,
};

// The grammar's own punctuation ({ } [ ] | * +) and the quote are escaped
// with a backslash where they stand for themselves; the others are
// escaped too, for the reader.
inline const resourceElement kProductions[] = {
    {"goal ::= statement [ \\; ]", GOAL},
    {"statement ::= select-statement | insert-statement | update-statement | delete-statement"
     " | create-table-statement | drop-table-statement",
     STATEMENT},
    {"create-table-statement ::= CREATE TABLE table-name \\( table-element { \\, table-element }* \\)",
     CREATE_TABLE_STATEMENT},
    {"table-element ::= column-definition | table-constraint", TABLE_ELEMENT},
    {"column-definition ::= column-name data-type [ DEFAULT default-value ] { column-constraint }*",
     COLUMN_DEFINITION},
    {"default-value ::= literal | NULL | USER", DEFAULT_VALUE},
    {"column-constraint ::= NOT NULL | UNIQUE | PRIMARY KEY", COLUMN_CONSTRAINT},
    {"table-constraint ::= UNIQUE \\( column-list \\) | PRIMARY KEY \\( column-list \\)", TABLE_CONSTRAINT},
    {"column-list ::= column-name { \\, column-name }*", COLUMN_LIST},
    {"data-type ::= { CHAR | CHARACTER } [ \\( number \\) ] | VARCHAR \\( number \\)"
     " | { DECIMAL | NUMERIC } [ \\( number [ \\, number ] \\) ] | INTEGER | INT | SMALLINT | REAL"
     " | FLOAT [ \\( number \\) ] | DOUBLE PRECISION | DATE | TIME | TIMESTAMP",
     DATA_TYPE},
    {"drop-table-statement ::= DROP TABLE table-name", DROP_TABLE_STATEMENT},
    {"delete-statement ::= DELETE FROM table-name [ WHERE search-condition ]", DELETE_STATEMENT},
    {"insert-statement ::= INSERT INTO table-name [ \\( column-list \\) ]"
     " { VALUES \\( insert-value { \\, insert-value }* \\) | query-block }",
     INSERT_STATEMENT},
    {"insert-value ::= expression | NULL", INSERT_VALUE},
    {"update-statement ::= UPDATE table-name SET set-clause { \\, set-clause }* [ WHERE search-condition ]",
     UPDATE_STATEMENT},
    {"set-clause ::= column-name \\= insert-value", SET_CLAUSE},
    {"select-statement ::= query-block { UNION [ ALL ] query-block }*"
     " [ ORDER BY sort-key { \\, sort-key }* ]",
     SELECT_STATEMENT},
    {"query-block ::= SELECT [ ALL | DISTINCT ] select-list"
     " FROM table-reference { \\, table-reference }* [ WHERE search-condition ]"
     " [ GROUP BY column-reference { \\, column-reference }* ] [ HAVING search-condition ]",
     QUERY_BLOCK},
    {"select-list ::= \\* | select-sublist { \\, select-sublist }*", SELECT_LIST},
    {"select-sublist ::= expression [ [ AS ] column-alias ] | qualified-star", SELECT_SUBLIST},
    {"qualified-star ::= alphanum \\. \\*", QUALIFIED_STAR},
    {"column-alias ::= alphanum", COLUMN_ALIAS},
    {"table-reference ::= table-name [ [ AS ] correlation-name ] | \\{ ~oj outer-join \\}", TABLE_REFERENCE},
    {"outer-join ::= join-table { join-type JOIN join-table ON search-condition }+", OUTER_JOIN},
    {"join-table ::= table-name [ [ AS ] correlation-name ]", JOIN_TABLE},
    {"join-type ::= LEFT [ OUTER ] | RIGHT [ OUTER ] | FULL [ OUTER ] | INNER", JOIN_TYPE},
    {"correlation-name ::= alphanum", CORRELATION_NAME},
    {"table-name ::= alphanum [ \\. alphanum ]", TABLE_NAME},
    {"column-name ::= alphanum", COLUMN_NAME},
    {"search-condition ::= boolean-term { OR boolean-term }*", SEARCH_CONDITION},
    {"boolean-term ::= boolean-factor { AND boolean-factor }*", BOOLEAN_TERM},
    {"boolean-factor ::= [ NOT ] boolean-primary", BOOLEAN_FACTOR},
    {"boolean-primary ::= predicate | \\( search-condition \\)", BOOLEAN_PRIMARY},
    {"predicate ::= EXISTS \\( query-block \\) | expression predicate-tail", PREDICATE},
    {"predicate-tail ::= comparison-operator { expression | [ ALL | ANY | SOME ] \\( query-block \\) }"
     " | [ NOT ] { LIKE pattern [ ESCAPE pattern ] | IN \\( { query-block | value-list } \\)"
     " | BETWEEN expression AND expression } | IS [ NOT ] NULL",
     PREDICATE_TAIL},
    {"comparison-operator ::= \\= | \\< [ \\= | \\> ] | \\> [ \\= ] | \\! \\=", COMPARISON_OPERATOR},
    {"pattern ::= string-literal | \\? | USER", PATTERN},
    {"value-list ::= expression { \\, expression }*", VALUE_LIST},
    {"sort-key ::= { number | column-reference } [ ASC | DESC ]", SORT_KEY},
    {"expression ::= term { { \\+ | \\- | \\| \\| } term }*", EXPRESSION},
    {"term ::= factor { { \\* | \\/ } factor }*", TERM},
    {"factor ::= [ \\+ | \\- ] primary", FACTOR},
    {"primary ::= column-reference | literal | \\? | USER | set-function | function-escape"
     " | \\( expression \\)",
     PRIMARY_},
    {"column-reference ::= alphanum [ \\. alphanum [ \\. alphanum ] ]", COLUMN_REFERENCE},
    {"set-function ::= COUNT \\( { \\* | [ DISTINCT ] expression } \\)"
     " | { AVG | MAX | MIN | SUM } \\( [ ALL | DISTINCT ] expression \\)",
     SET_FUNCTION},
    {"function-escape ::= \\{ ~fn function-call \\}", FUNCTION_ESCAPE},
    {"function-call ::= function-name \\( [ expression { \\, expression }* ] \\)", FUNCTION_CALL},
    {"function-name ::= alphanum | LEFT | RIGHT | INSERT | USER | CHAR", FUNCTION_NAME},
    {"literal ::= string-literal | unsigned-number | datetime-escape", LITERAL},
    {"string-literal ::= \\' literal-contents \\'", STRING_LITERAL},
    {"unsigned-number ::= number [ \\. [ number ] ] | \\. number", UNSIGNED_NUMBER},
    {"datetime-escape ::= \\{ { ~d | ~t | ~ts } string-literal \\}", DATETIME_ESCAPE},
};

// Both counts are taken from the arrays themselves, so they follow any entry added; 66 keywords
// and 52 productions fit uint16_t easily.
inline constexpr uint16_t kKeywordCount = sizeof(kKeywords) / sizeof(kKeywords[0]);
inline constexpr uint16_t kProductionCount = sizeof(kProductions) / sizeof(kProductions[0]);

}  // namespace zusql

#endif
