// The backtracking parser: walks a compiled grammar's network with an
// explicit call stack over the lexer's tokens and builds a tree of
// ZuReduction nodes through ReductProc. Drivers subclass it per language.
#ifndef ZU_PARSE_PARSER_H
#define ZU_PARSE_PARSER_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/base/object.h"
#include "zu/base/types.h"
#include "zu/parse/grammar.h"
#include "zu/parse/scanner.h"

class ZuKeywordList;

// One node of a parse tree: a token (terminal, number below 1000) or a
// production. Destroying a node destroys its subtree and unlinks it from
// its parent and siblings. One thread at a time.
class ZU_EXPORT ZuReduction : public ZuObject {
 public:
  ZuReduction() = default;
  ZuReduction(int16_t number, const unsigned char* text);  // copies text
  ZuReduction(const ZuReduction&) = delete;
  ZuReduction& operator=(const ZuReduction&) = delete;
  ~ZuReduction() override;

  int setString(const unsigned char* text);  // a copy; 0/1
  const unsigned char* getString() const { return string; }

  // Each gives 0 and the link (possibly null).
  int getChild(ZuReduction** out) const { return *out = child, 0; }
  int getNextSibling(ZuReduction** out) const { return *out = nextSibling, 0; }
  int getPrevSibling(ZuReduction** out) const { return *out = prevSibling, 0; }
  int getParent(ZuReduction** out) const { return *out = parent, 0; }
  // Leaves its argument alone: nodes are walked through the links above.
  int getNextReduction(ZuReduction** /*out*/) const { return 0; }
  ZuReduction* getGoal();  // the topmost ancestor

  void setChild(ZuReduction* node) { child = node; }
  void setNextSibling(ZuReduction* node) { nextSibling = node; }
  void setPrevSibling(ZuReduction* node) { prevSibling = node; }
  void setParent(ZuReduction* node) { parent = node; }
  // Appends node (and the siblings after it) as the last children; null is
  // ignored.
  void addChild(ZuReduction* node);

  int terminal() const { return isTerminal; }
  void setTerminal(int value) { isTerminal = value != 0; }
  int16_t reductNumber() const { return number; }
  void setReductNumber(int16_t value) { number = value; }

 private:
  uint8_t isTerminal = 0;
  int16_t number = 0;
  unsigned char* string = nullptr;  // owned, or null
  ZuReduction* parent = nullptr;
  ZuReduction* child = nullptr;
  ZuReduction* nextSibling = nullptr;
  ZuReduction* prevSibling = nullptr;
};

// A frame of the parser's call stack; owns its partial reduction and the
// frames below it (the callers).
class ZU_EXPORT ZuParseStackNode : public ZuObject {
 public:
  ZuParseStackNode(ZuParseState* returnTo, int16_t production, ZuReduction* collecting)
      : returnState(returnTo), productionNumber(production), partialReduction(collecting) {}
  ~ZuParseStackNode() override;  // the whole chain below, without recursion

  int16_t getReduction() const { return productionNumber; }
  // The frame (from this one down) whose next is node; null when none.
  ZuParseStackNode* getNodeBefore(const ZuParseStackNode* node);

  ZuParseState* returnState;
  int16_t productionNumber;
  ZuReduction* partialReduction;  // the caller's node collecting children
  ZuParseStackNode* next = nullptr;
};

// An open choice: where to come back to and the alternative taken there.
// Owns its lexer snapshot, its token text and the older positions.
class ZU_EXPORT ZuBacktrackPosition : public ZuObject {
 public:
  ZuBacktrackPosition() = default;
  ZuBacktrackPosition(const ZuBacktrackPosition&) = delete;
  ZuBacktrackPosition& operator=(const ZuBacktrackPosition&) = delete;
  ~ZuBacktrackPosition() override;  // the whole older chain, without recursion

  ZuToken* token = nullptr;
  int16_t splitIndex = 0;
  ZuScanner* literalScanner = nullptr;
  ZuToken literalToken;
  ZuParseStackNode* stackNode = nullptr;
  ZuParseState* parseState = nullptr;
  ZuReduction* reduction = nullptr;
  int16_t tokenType = 0;
  unsigned char* tokenText = nullptr;
  int16_t alternative = 0;
  ZuBacktrackPosition* next = nullptr;

 private:
  void releaseOwn();
};

// Owns its grammar and keyword list; each parse makes and frees its own
// lexer, stack and positions. One thread at a time.
class ZU_EXPORT ZuParser : public ZuObject {
 public:
  // A parse gives up after this many steps or this many open choices: no
  // input can make it run for exponential time.
  static constexpr uint32_t DEFAULT_STEP_LIMIT = 10000000;
  static constexpr uint32_t DEFAULT_POSITION_LIMIT = 100000;

  ZuParser() = default;
  ZuParser(const void* productions, const void* keywords);
  ZuParser(const void* productions, const void* keywords, zuCPType cp);
  ZuParser(const resourceElement* productions, uint16_t productionCount, const resourceElement* keywords,
           uint16_t keywordCount);
  ZuParser(const resourceElement* productions, uint16_t productionCount, const resourceElement* keywords,
           uint16_t keywordCount, zuCPType cp);
  ZuParser(const ZuParser&) = delete;
  ZuParser& operator=(const ZuParser&) = delete;
  ~ZuParser() override;

  // Replace grammar and keyword list: 0 when the new grammar compiled;
  // otherwise the parser keeps its old ones and returns 1.
  int init(const void* productions, const void* keywords);
  int init(const void* productions, const void* keywords, zuCPType cp);
  int init(const resourceElement* productions, uint16_t productionCount, const resourceElement* keywords,
           uint16_t keywordCount);
  int init(const resourceElement* productions, uint16_t productionCount, const resourceElement* keywords,
           uint16_t keywordCount, zuCPType cp);

  // 0 and the tree's root in *result (the caller's), or 1 and null.
  int parse(const unsigned char* text, ZuReduction** result, zuCPType cp);

  void setLiteralQuoteChars(uint16_t first, uint16_t second, uint16_t third);
  int setValidFirstChars(const unsigned char* chars);   // 0/1
  int setValidMiddleChars(const unsigned char* chars);  // 0/1
  int setValidChars(const unsigned char* chars);        // 0/1
  int changeGoal(const unsigned char* name);
  // The budget of each later parse; 0 keeps a limit as it is.
  void setParseLimits(uint32_t maxSteps, uint32_t maxOpenPositions);

  int isReady() const { return ready; }
  ZuGrammar* getGrammar() const { return grammar; }
  ZuKeywordList* getKeywordList() const { return keywordList; }

  // Makes the node that stands for a completed production from its
  // children (siblings from first); null for none. The base makes a
  // ZuReduction numbered production holding them.
  virtual ZuReduction* ReductProc(int16_t production, ZuReduction* first);
  // Reports a syntax error inside production; non-zero stops the reports
  // for the productions above it. The base returns 1.
  virtual int FailProc(int16_t tokenType, const unsigned char* tokenText, int16_t production,
                       const unsigned char* productionName, ZuStateTransition* transitions);

  // Calls FailProc for the frames from the bottom of stack up (above
  // position's frame when one is given), until it returns non-zero.
  void parseFailed(int16_t tokenType, const unsigned char* tokenText, ZuParseStackNode* stack,
                   ZuBacktrackPosition* position, ZuStateTransition* transitions);

 private:
  int install(ZuKeywordList* keywords, const void* productions, zuCPType cp);
  int installTables(const resourceElement* productions, uint16_t productionCount,
                    const resourceElement* keywords, uint16_t keywordCount, zuCPType cp);
  void releaseGrammar();

  uint8_t ready = 0;
  ZuGrammar* grammar = nullptr;
  ZuKeywordList* keywordList = nullptr;
  uint8_t quoteCharsSet = 0;
  uint16_t quoteChars[3] = {};
  unsigned char* validFirstChars = nullptr;
  unsigned char* validMiddleChars = nullptr;
  unsigned char* validChars = nullptr;
  uint32_t stepLimit = DEFAULT_STEP_LIMIT;
  uint32_t positionLimit = DEFAULT_POSITION_LIMIT;

 protected:
  // Set by the base ReductProc when it could not make a node; the parse
  // then fails.
  uint8_t reductionFailed = 0;
};

#endif
