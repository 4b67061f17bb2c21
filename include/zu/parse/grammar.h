// Grammars compiled at run time: productions in an extended BNF become a
// network of parse states joined by token-labelled transitions, which the
// parser walks with a token stream from the lexer.
#ifndef ZU_PARSE_GRAMMAR_H
#define ZU_PARSE_GRAMMAR_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/base/object.h"
#include "zu/base/types.h"

class ZuKeywordList;
class ZuLexer;
class ZuProduction;
class ZuParseState;

// One entry of a production or keyword table; packed into the byte form
// (text, NUL, 16-bit little-endian number; an empty text ends the list).
struct resourceElement {
  const char* text;
  uint16_t number;
};

// Packs count entries into a new buffer (malloc'd, the caller frees it);
// null after recording out-of-memory.
ZU_EXPORT unsigned char* zuPackResourceElements(const resourceElement* elements, uint16_t count);

// A set of FIRST tokens, or the tokens a transition list holds.
class ZU_EXPORT ZuTokenNode : public ZuObject {
 public:
  ZuTokenNode(int16_t type, const unsigned char* text);  // copies text
  ~ZuTokenNode() override;

  int16_t tokenType;
  unsigned char* tokenString = nullptr;  // owned, or null
  ZuTokenNode* next = nullptr;
};

// A node of a compiled production: a term, or a group whose alternatives
// hang below it. Owned by the grammar, which frees them all.
class ZU_EXPORT ZuBNFElement : public ZuObject {
 public:
  enum BracketType : uint8_t { NONE = 0, OPTIONAL = 1, BRACES = 2 };
  enum ClosureType : uint8_t { ONCE = 0, ZERO_OR_MORE = 1, ONE_OR_MORE = 2 };

  ZuBNFElement() = default;
  ~ZuBNFElement() override;

  BracketType bracket = NONE;
  ClosureType closure = ONCE;
  int16_t tokenType = 0;
  uint8_t literal = 0;                   // a ~word or \token: never a name
  unsigned char* tokenString = nullptr;  // owned, or null
  ZuBNFElement* prevAlternation = nullptr;
  ZuBNFElement* nextAlternation = nullptr;
  ZuBNFElement* prevSequential = nullptr;
  ZuBNFElement* nextSequential = nullptr;
  ZuBNFElement* contained = nullptr;   // a group's first alternative
  ZuBNFElement* containing = nullptr;  // the group this element is inside
  ZuProduction* nonTerminal = nullptr;
  ZuBNFElement* allocatedNext = nullptr;  // the grammar's ownership chain
};

// One edge of the network. A new transition moves on (action 3) with
// token type 0.
class ZU_EXPORT ZuStateTransition : public ZuObject {
 public:
  enum ActionType : uint8_t { CALL = 0, RETURN = 1, CONSUME = 2, MOVE = 3, ACCEPT = 4 };

  ZuStateTransition() = default;
  ~ZuStateTransition() override;

  // 0 when the input token (type, text) takes this transition.
  int match(int16_t type, const unsigned char* text) const;

  int16_t tokenType = 0;
  unsigned char* tokenString = nullptr;  // owned, or null
  ZuParseState* nextParseState = nullptr;
  ActionType action = MOVE;
  ZuParseState* pushState = nullptr;  // where a call continues
  int16_t productionNumber = 0;
  uint8_t duplicate = 0;
  ZuStateTransition* prev = nullptr;
  ZuStateTransition* next = nullptr;
};

// A node of the network. Owns its transitions; chained from its
// production's parse top, which owns the chain.
class ZU_EXPORT ZuParseState : public ZuObject {
 public:
  ZuParseState() = default;
  ~ZuParseState() override;

  // The n-th transition (from 0, in list order) that the token takes; the
  // default transition is one alternative after the listed matches.
  // 0 and *found, or 1 when there is no such alternative.
  int nextState(int16_t type, const unsigned char* text, ZuStateTransition** found, int16_t n) const;
  // Appends t, marking it and every listed transition that takes the same
  // tokens as duplicates.
  void appendTransition(ZuStateTransition* t);

  ZuStateTransition* firstTransition = nullptr;
  ZuStateTransition* lastTransition = nullptr;
  ZuStateTransition* defaultTransition = nullptr;  // owned
  // Made once the network is complete: the listed transitions and their
  // types side by side, so that a lookup reads one short array.
  int buildIndex();

  ZuParseState* prevState = nullptr;  // the production's chain of states
  ZuParseState* nextInChain = nullptr;
  uint32_t visited = 0;  // compilation's mark while following moves
  uint16_t indexCount = 0;
  int16_t* indexTypes = nullptr;                // owned
  ZuStateTransition** indexTransitions = nullptr;  // owned array
};

// One production: its body as read, its FIRST tokens and its network.
class ZU_EXPORT ZuProduction : public ZuObject {
 public:
  ZuProduction();
  ~ZuProduction() override;

  // The name of the production numbered number, searched from this one
  // along the chain; null when none has it.
  const unsigned char* numberToName(int16_t number) const;

  unsigned char* name = nullptr;  // owned
  int16_t number = 0;
  ZuBNFElement* body = nullptr;  // the first alternative's first element
  ZuTokenNode* first = nullptr;
  ZuProduction* next = nullptr;
  ZuParseState* parseTop = nullptr;  // owned with every state chained from it
  ZuParseState* lastState = nullptr;
  uint8_t firstState = 0;  // 0 not computed, 1 being computed, 2 done
};

// Compiled once at construction; one thread at a time. Owns everything it
// builds; the keyword list belongs to its creator.
class ZU_EXPORT ZuGrammar : public ZuObject {
 public:
  // Token numbers the grammar itself gives meaning to. Below 1000 are
  // terminals (the lexer's numbers and keyword values); production numbers
  // are 1000 and above.
  static constexpr int16_t TOKEN_END = 1;               // end of the text
  static constexpr int16_t TOKEN_WORD = 2;              // any word: "alphanum"
  static constexpr int16_t TOKEN_UNTERMINATED = 4;      // a group open at the end
  static constexpr int16_t TOKEN_NUMBER = 5;            // "number"
  static constexpr int16_t TOKEN_BACK_QUOTE = 9;
  static constexpr int16_t TOKEN_DOUBLE_QUOTE = 32;
  static constexpr int16_t TOKEN_SINGLE_QUOTE = 33;
  static constexpr int16_t TOKEN_LITERAL_QUOTE = 40;    // "literal-quote-char"
  static constexpr int16_t TOKEN_LITERAL_CONTENTS = 41; // "literal-contents"
  static constexpr int16_t FIRST_PRODUCTION_NUMBER = 1000;

  ZuGrammar();
  ZuGrammar(const void* productions, ZuKeywordList* keywords);
  ZuGrammar(const void* productions, ZuKeywordList* keywords, zuCPType cp);
  ZuGrammar(const resourceElement* productions, uint16_t count, ZuKeywordList* keywords);
  ZuGrammar(const resourceElement* productions, uint16_t count, ZuKeywordList* keywords, zuCPType cp);
  ZuGrammar(const ZuGrammar&) = delete;
  ZuGrammar& operator=(const ZuGrammar&) = delete;
  ~ZuGrammar() override;

  // Reads the packed productions and builds FIRST sets and networks. 0/1;
  // a grammar that already compiled is not compiled again.
  int compile(const void* productions);
  int isCompiled() const { return compiled; }
  // The goal production (where parsing starts). 0/1.
  int getParseTable(ZuProduction** goal) const;
  // Makes name the start production. 1 when no production has the name.
  int changeGoal(const unsigned char* name);
  ZuProduction* getProductions() const { return productions; }
  ZuKeywordList* getKeywordList() const { return keywordList; }
  zuCPType getCodePage() const { return codePage; }

  // The production a name refers to (exact comparison); null when none.
  ZuProduction* getNonTerminalProduction(const unsigned char* name) const;
  int findGoal(ZuProduction** goal) const;

 protected:
  // Reading (0/1; each leaves the next unread token in the current token).
  int compGoal(const unsigned char* packed);
  int compReduct(ZuProduction* production);
  int compReductName(ZuProduction* production);
  int compReductElement(ZuBNFElement** first, ZuBNFElement* containing);
  int compBraceContents(ZuBNFElement* group);
  // Alternatives separated by bars, chained both ways from *first.
  int compAlternatives(ZuBNFElement** first, ZuBNFElement* containing);
  int compReductTerm(ZuBNFElement** first, ZuBNFElement** last, ZuBNFElement* containing);
  int compValidateToken(int16_t expected);
  int isLegalReductTerm(int16_t type) const;
  int resolveNonTerminals();
  int resolve(ZuBNFElement* element);

  // FIRST sets and networks.
  int createParseTree();
  int calculateFirst(ZuProduction* production);
  int firstOfElements(ZuBNFElement* element, ZuTokenNode** list);
  int createParseStates(ZuProduction* production);
  int processTopLevel(ZuProduction* p, ZuParseState* s, ZuBNFElement* alternatives, ZuParseState* c,
                      int mandatory, int repeat);
  int processAlternation(ZuProduction* p, ZuParseState* s, ZuBNFElement* sequence, ZuParseState* end);
  int processSequentialElement(ZuProduction* p, ZuParseState* s, ZuBNFElement* element, ZuParseState* c);

 private:
  int construct(const void* productions, ZuKeywordList* keywords, zuCPType cp);
  int nextToken();
  ZuBNFElement* newElement();
  ZuParseState* newState(ZuProduction* p);
  void release();

  uint8_t compiled = 0;
  zuCPType codePage = ZU_CP_ANSI;
  ZuProduction* productions = nullptr;
  ZuProduction* lastProduction = nullptr;
  ZuProduction* goalProduction = nullptr;
  unsigned char* goalName = nullptr;  // owned; null means "goal"
  ZuKeywordList* keywordList = nullptr;
  ZuBNFElement* elements = nullptr;  // every element, for freeing

  // While compiling: the entry's lexer and its current token.
  ZuLexer* lexer = nullptr;
  int16_t tokenType = 0;
  unsigned char* tokenText = nullptr;  // the lexer's
  uint32_t depth = 0;                  // nesting of groups and FIRST calls
  uint32_t visitGeneration = 0;
};

#endif
