/* The example SQL grammar (examples/sql/sql_grammar.h) for bison: the same
   language, one tree node per production as ZuParser builds it. */
%define api.pure full
%define api.prefix {sqlpeer}
%define api.value.type {struct PeerNode*}
%lex-param {void* scanner}
%parse-param {void* scanner} {struct PeerNode** result}

%code requires {
#include "sql_peer.h"
}

%code {
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
int sqlpeerlex(struct PeerNode** value, void* scanner);
static void sqlpeererror(void* scanner, struct PeerNode** result, const char* message) {
  (void)scanner;
  (void)result;
  (void)message;
}
#define N(kind, ...) peerNode((kind), __VA_ARGS__)
}

%destructor { peerFree($$); } <>

%token SELECT ALL DISTINCT FROM WHERE GROUP BY HAVING ORDER ASC DESC AND OR NOT NULL_ IS IN LIKE ESCAPE
%token BETWEEN EXISTS INSERT INTO VALUES UPDATE SET DELETE CREATE TABLE DROP AS ON LEFT RIGHT FULL OUTER
%token INNER JOIN CHAR CHARACTER VARCHAR INTEGER INT SMALLINT DECIMAL NUMERIC REAL FLOAT DOUBLE PRECISION
%token DATE TIME TIMESTAMP COUNT SUM AVG MIN MAX UNION ANY SOME PRIMARY KEY UNIQUE DEFAULT USER
%token IDENT NUMBER STRING FN OJ ESC_D ESC_T ESC_TS BAD

%%

goal: statement { *result = N(1000, 1, $1); $$ = NULL; }
    | statement ';' { *result = N(1000, 2, $1, $2); $$ = NULL; }
    ;
statement: select_statement { $$ = N(1001, 1, $1); }
    | insert_statement { $$ = N(1001, 1, $1); }
    | update_statement { $$ = N(1001, 1, $1); }
    | delete_statement { $$ = N(1001, 1, $1); }
    | create_table_statement { $$ = N(1001, 1, $1); }
    | drop_table_statement { $$ = N(1001, 1, $1); }
    ;
create_table_statement: CREATE TABLE table_name '(' table_elements ')'
      { $$ = N(1002, 5, $1, $2, $3, $4, $5); peerAdd($$, 1, $6); }
    ;
table_elements: table_element { $$ = N(0, 1, $1); }
    | table_elements ',' table_element { $$ = peerAdd($1, 2, $2, $3); }
    ;
table_element: column_definition { $$ = N(1003, 1, $1); }
    | table_constraint { $$ = N(1003, 1, $1); }
    ;
column_definition: column_name data_type opt_default column_constraints { $$ = N(1004, 4, $1, $2, $3, $4); }
    ;
opt_default: %empty { $$ = NULL; }
    | DEFAULT default_value { $$ = N(0, 2, $1, $2); }
    ;
default_value: literal { $$ = N(1005, 1, $1); }
    | NULL_ { $$ = N(1005, 1, $1); }
    | USER { $$ = N(1005, 1, $1); }
    ;
column_constraints: %empty { $$ = NULL; }
    | column_constraints column_constraint { $$ = $1 ? peerAdd($1, 1, $2) : N(0, 1, $2); }
    ;
column_constraint: NOT NULL_ { $$ = N(1006, 2, $1, $2); }
    | UNIQUE { $$ = N(1006, 1, $1); }
    | PRIMARY KEY { $$ = N(1006, 2, $1, $2); }
    ;
table_constraint: UNIQUE '(' column_list ')' { $$ = N(1007, 4, $1, $2, $3, $4); }
    | PRIMARY KEY '(' column_list ')' { $$ = N(1007, 5, $1, $2, $3, $4, $5); }
    ;
column_list: column_name { $$ = N(1008, 1, $1); }
    | column_list ',' column_name { $$ = peerAdd($1, 2, $2, $3); }
    ;
data_type: char_kind opt_length { $$ = N(1009, 2, $1, $2); }
    | VARCHAR '(' NUMBER ')' { $$ = N(1009, 4, $1, $2, $3, $4); }
    | decimal_kind opt_precision { $$ = N(1009, 2, $1, $2); }
    | INTEGER { $$ = N(1009, 1, $1); }
    | INT { $$ = N(1009, 1, $1); }
    | SMALLINT { $$ = N(1009, 1, $1); }
    | REAL { $$ = N(1009, 1, $1); }
    | FLOAT opt_length { $$ = N(1009, 2, $1, $2); }
    | DOUBLE PRECISION { $$ = N(1009, 2, $1, $2); }
    | DATE { $$ = N(1009, 1, $1); }
    | TIME { $$ = N(1009, 1, $1); }
    | TIMESTAMP { $$ = N(1009, 1, $1); }
    ;
char_kind: CHAR | CHARACTER ;
decimal_kind: DECIMAL | NUMERIC ;
opt_length: %empty { $$ = NULL; }
    | '(' NUMBER ')' { $$ = N(0, 3, $1, $2, $3); }
    ;
opt_precision: %empty { $$ = NULL; }
    | '(' NUMBER ')' { $$ = N(0, 3, $1, $2, $3); }
    | '(' NUMBER ',' NUMBER ')' { $$ = N(0, 5, $1, $2, $3, $4, $5); }
    ;
drop_table_statement: DROP TABLE table_name { $$ = N(1010, 3, $1, $2, $3); }
    ;
delete_statement: DELETE FROM table_name opt_where { $$ = N(1011, 4, $1, $2, $3, $4); }
    ;
opt_where: %empty { $$ = NULL; }
    | WHERE search_condition { $$ = N(0, 2, $1, $2); }
    ;
insert_statement: INSERT INTO table_name opt_column_list insert_source { $$ = N(1012, 5, $1, $2, $3, $4, $5); }
    ;
opt_column_list: %empty { $$ = NULL; }
    | '(' column_list ')' { $$ = N(0, 3, $1, $2, $3); }
    ;
insert_source: VALUES '(' insert_values ')' { $$ = N(0, 4, $1, $2, $3, $4); }
    | query_block
    ;
insert_values: insert_value { $$ = N(0, 1, $1); }
    | insert_values ',' insert_value { $$ = peerAdd($1, 2, $2, $3); }
    ;
insert_value: expression { $$ = N(1013, 1, $1); }
    | NULL_ { $$ = N(1013, 1, $1); }
    ;
update_statement: UPDATE table_name SET set_clauses opt_where { $$ = N(1014, 5, $1, $2, $3, $4, $5); }
    ;
set_clauses: set_clause { $$ = N(0, 1, $1); }
    | set_clauses ',' set_clause { $$ = peerAdd($1, 2, $2, $3); }
    ;
set_clause: column_name '=' insert_value { $$ = N(1015, 3, $1, $2, $3); }
    ;
select_statement: query_block unions opt_order { $$ = N(1016, 3, $1, $2, $3); }
    ;
unions: %empty { $$ = NULL; }
    | unions UNION opt_all query_block { $$ = $1 ? peerAdd($1, 3, $2, $3, $4) : N(0, 3, $2, $3, $4); }
    ;
opt_all: %empty { $$ = NULL; }
    | ALL
    ;
opt_order: %empty { $$ = NULL; }
    | ORDER BY sort_list { $$ = N(0, 3, $1, $2, $3); }
    ;
sort_list: sort_key { $$ = N(0, 1, $1); }
    | sort_list ',' sort_key { $$ = peerAdd($1, 2, $2, $3); }
    ;
sort_key: NUMBER opt_direction { $$ = N(1038, 2, $1, $2); }
    | column_reference opt_direction { $$ = N(1038, 2, $1, $2); }
    ;
opt_direction: %empty { $$ = NULL; }
    | ASC
    | DESC
    ;
query_block: SELECT opt_quantifier select_list FROM table_references opt_where opt_group opt_having
      { $$ = N(1017, 8, $1, $2, $3, $4, $5, $6, $7, $8); }
    ;
opt_quantifier: %empty { $$ = NULL; }
    | ALL
    | DISTINCT
    ;
select_list: '*' { $$ = N(1018, 1, $1); }
    | select_sublists { $$ = N(1018, 1, $1); }
    ;
select_sublists: select_sublist { $$ = N(0, 1, $1); }
    | select_sublists ',' select_sublist { $$ = peerAdd($1, 2, $2, $3); }
    ;
select_sublist: expression opt_alias { $$ = N(1019, 2, $1, $2); }
    | qualified_star { $$ = N(1019, 1, $1); }
    ;
qualified_star: IDENT '.' '*' { $$ = N(1020, 3, $1, $2, $3); }
    ;
opt_alias: %empty { $$ = NULL; }
    | IDENT { $$ = N(1021, 1, $1); }
    | AS IDENT { $$ = N(0, 2, $1, N(1021, 1, $2)); }
    ;
table_references: table_reference { $$ = N(0, 1, $1); }
    | table_references ',' table_reference { $$ = peerAdd($1, 2, $2, $3); }
    ;
table_reference: table_name opt_correlation { $$ = N(1022, 2, $1, $2); }
    | '{' OJ outer_join '}' { $$ = N(1022, 4, $1, $2, $3, $4); }
    ;
outer_join: join_table joins { $$ = N(1023, 2, $1, $2); }
    ;
joins: join { $$ = N(0, 1, $1); }
    | joins join { $$ = peerAdd($1, 1, $2); }
    ;
join: join_type JOIN join_table ON search_condition { $$ = N(0, 5, $1, $2, $3, $4, $5); }
    ;
join_table: table_name opt_correlation { $$ = N(1024, 2, $1, $2); }
    ;
join_type: LEFT opt_outer { $$ = N(1025, 2, $1, $2); }
    | RIGHT opt_outer { $$ = N(1025, 2, $1, $2); }
    | FULL opt_outer { $$ = N(1025, 2, $1, $2); }
    | INNER { $$ = N(1025, 1, $1); }
    ;
opt_outer: %empty { $$ = NULL; }
    | OUTER
    ;
opt_correlation: %empty { $$ = NULL; }
    | IDENT { $$ = N(1026, 1, $1); }
    | AS IDENT { $$ = N(0, 2, $1, N(1026, 1, $2)); }
    ;
table_name: IDENT { $$ = N(1027, 1, $1); }
    | IDENT '.' IDENT { $$ = N(1027, 3, $1, $2, $3); }
    ;
column_name: IDENT { $$ = N(1028, 1, $1); }
    ;
opt_group: %empty { $$ = NULL; }
    | GROUP BY column_references { $$ = N(0, 3, $1, $2, $3); }
    ;
column_references: column_reference { $$ = N(0, 1, $1); }
    | column_references ',' column_reference { $$ = peerAdd($1, 2, $2, $3); }
    ;
opt_having: %empty { $$ = NULL; }
    | HAVING search_condition { $$ = N(0, 2, $1, $2); }
    ;
search_condition: boolean_term { $$ = N(1029, 1, $1); }
    | search_condition OR boolean_term { $$ = peerAdd($1, 2, $2, $3); }
    ;
boolean_term: boolean_factor { $$ = N(1030, 1, $1); }
    | boolean_term AND boolean_factor { $$ = peerAdd($1, 2, $2, $3); }
    ;
boolean_factor: boolean_primary { $$ = N(1031, 1, $1); }
    | NOT boolean_primary { $$ = N(1031, 2, $1, $2); }
    ;
boolean_primary: predicate { $$ = N(1032, 1, $1); }
    | '(' search_condition ')' { $$ = N(1032, 3, $1, $2, $3); }
    ;
predicate: EXISTS '(' query_block ')' { $$ = N(1033, 4, $1, $2, $3, $4); }
    | expression predicate_tail { $$ = N(1033, 2, $1, $2); }
    ;
predicate_tail: comparison_operator expression { $$ = N(1034, 2, $1, $2); }
    | comparison_operator quantifier '(' query_block ')' { $$ = N(1034, 5, $1, $2, $3, $4, $5); }
    | comparison_operator '(' query_block ')' { $$ = N(1034, 4, $1, $2, $3, $4); }
    | opt_not LIKE pattern opt_escape { $$ = N(1034, 4, $1, $2, $3, $4); }
    | opt_not IN '(' query_block ')' { $$ = N(1034, 5, $1, $2, $3, $4, $5); }
    | opt_not IN '(' value_list ')' { $$ = N(1034, 5, $1, $2, $3, $4, $5); }
    | opt_not BETWEEN expression AND expression { $$ = N(1034, 5, $1, $2, $3, $4, $5); }
    | IS NULL_ { $$ = N(1034, 2, $1, $2); }
    | IS NOT NULL_ { $$ = N(1034, 3, $1, $2, $3); }
    ;
quantifier: ALL | ANY | SOME ;
opt_not: %empty { $$ = NULL; }
    | NOT
    ;
opt_escape: %empty { $$ = NULL; }
    | ESCAPE pattern { $$ = N(0, 2, $1, $2); }
    ;
comparison_operator: '=' { $$ = N(1035, 1, $1); }
    | '<' { $$ = N(1035, 1, $1); }
    | '<' '=' { $$ = N(1035, 2, $1, $2); }
    | '<' '>' { $$ = N(1035, 2, $1, $2); }
    | '>' { $$ = N(1035, 1, $1); }
    | '>' '=' { $$ = N(1035, 2, $1, $2); }
    | '!' '=' { $$ = N(1035, 2, $1, $2); }
    ;
pattern: string_literal { $$ = N(1036, 1, $1); }
    | '?' { $$ = N(1036, 1, $1); }
    | USER { $$ = N(1036, 1, $1); }
    ;
value_list: expression { $$ = N(1037, 1, $1); }
    | value_list ',' expression { $$ = peerAdd($1, 2, $2, $3); }
    ;
expression: term { $$ = N(1039, 1, $1); }
    | expression '+' term { $$ = peerAdd($1, 2, $2, $3); }
    | expression '-' term { $$ = peerAdd($1, 2, $2, $3); }
    | expression '|' '|' term { $$ = peerAdd($1, 3, $2, $3, $4); }
    ;
term: factor { $$ = N(1040, 1, $1); }
    | term '*' factor { $$ = peerAdd($1, 2, $2, $3); }
    | term '/' factor { $$ = peerAdd($1, 2, $2, $3); }
    ;
factor: primary { $$ = N(1041, 1, $1); }
    | '+' primary { $$ = N(1041, 2, $1, $2); }
    | '-' primary { $$ = N(1041, 2, $1, $2); }
    ;
primary: column_reference { $$ = N(1042, 1, $1); }
    | literal { $$ = N(1042, 1, $1); }
    | '?' { $$ = N(1042, 1, $1); }
    | USER { $$ = N(1042, 1, $1); }
    | set_function { $$ = N(1042, 1, $1); }
    | function_escape { $$ = N(1042, 1, $1); }
    | '(' expression ')' { $$ = N(1042, 3, $1, $2, $3); }
    ;
column_reference: IDENT { $$ = N(1043, 1, $1); }
    | IDENT '.' IDENT { $$ = N(1043, 3, $1, $2, $3); }
    | IDENT '.' IDENT '.' IDENT { $$ = N(1043, 5, $1, $2, $3, $4, $5); }
    ;
set_function: COUNT '(' '*' ')' { $$ = N(1044, 4, $1, $2, $3, $4); }
    | COUNT '(' expression ')' { $$ = N(1044, 4, $1, $2, $3, $4); }
    | COUNT '(' DISTINCT expression ')' { $$ = N(1044, 5, $1, $2, $3, $4, $5); }
    | aggregate '(' opt_quantifier expression ')' { $$ = N(1044, 5, $1, $2, $3, $4, $5); }
    ;
aggregate: AVG | MAX | MIN | SUM ;
function_escape: '{' FN function_call '}' { $$ = N(1045, 4, $1, $2, $3, $4); }
    ;
function_call: function_name '(' opt_arguments ')' { $$ = N(1046, 4, $1, $2, $3, $4); }
    ;
opt_arguments: %empty { $$ = NULL; }
    | arguments
    ;
arguments: expression { $$ = N(0, 1, $1); }
    | arguments ',' expression { $$ = peerAdd($1, 2, $2, $3); }
    ;
function_name: IDENT { $$ = N(1047, 1, $1); }
    | LEFT { $$ = N(1047, 1, $1); }
    | RIGHT { $$ = N(1047, 1, $1); }
    | INSERT { $$ = N(1047, 1, $1); }
    | USER { $$ = N(1047, 1, $1); }
    | CHAR { $$ = N(1047, 1, $1); }
    ;
literal: string_literal { $$ = N(1048, 1, $1); }
    | unsigned_number { $$ = N(1048, 1, $1); }
    | datetime_escape { $$ = N(1048, 1, $1); }
    ;
string_literal: STRING { $$ = N(1049, 1, $1); }
    ;
unsigned_number: NUMBER { $$ = N(1050, 1, $1); }
    | NUMBER '.' { $$ = N(1050, 2, $1, $2); }
    | NUMBER '.' NUMBER { $$ = N(1050, 3, $1, $2, $3); }
    | '.' NUMBER { $$ = N(1050, 2, $1, $2); }
    ;
datetime_escape: '{' datetime_kind string_literal '}' { $$ = N(1051, 4, $1, $2, $3, $4); }
    ;
datetime_kind: ESC_D | ESC_T | ESC_TS ;

%%

struct PeerNode* peerLeaf(int kind, const char* text) {
  struct PeerNode* node = (struct PeerNode*)calloc(1, sizeof(struct PeerNode));
  if (node != NULL) {
    node->kind = kind;
    node->text = strdup(text);
  }
  return node;
}

static void addList(struct PeerNode* node, int count, va_list children) {
  for (int i = 0; i < count; ++i) {
    struct PeerNode* child = va_arg(children, struct PeerNode*);
    if (child == NULL) continue;
    if (node->last != NULL) {
      node->last->next = child;
    } else {
      node->child = child;
    }
    node->last = child;
  }
}

struct PeerNode* peerNode(int kind, int count, ...) {
  struct PeerNode* node = (struct PeerNode*)calloc(1, sizeof(struct PeerNode));
  if (node == NULL) return NULL;
  node->kind = kind;
  va_list children;
  va_start(children, count);
  addList(node, count, children);
  va_end(children);
  return node;
}

struct PeerNode* peerAdd(struct PeerNode* node, int count, ...) {
  va_list children;
  va_start(children, count);
  addList(node, count, children);
  va_end(children);
  return node;
}

void peerFree(struct PeerNode* node) {
  while (node != NULL) {
    struct PeerNode* next = node->next;
    peerFree(node->child);
    free(node->text);
    free(node);
    node = next;
  }
}
