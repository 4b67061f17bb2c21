#include "zu/parse/parser.h"

#include <cstring>

#include "parse/parse_text.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/mds/ram.h"
#include "zu/parse/lexer.h"
#include "zu/parse/scanner.h"

namespace {

// Deletes a chain of detached siblings (each with its subtree).
void deleteSiblings(ZuReduction* first) {
  while (first != nullptr) {
    ZuReduction* following = nullptr;
    first->getNextSibling(&following);
    first->setNextSibling(nullptr);
    if (following != nullptr) following->setPrevSibling(nullptr);
    delete first;
    first = following;
  }
}

}  // namespace

// ---- tree nodes

ZuReduction::ZuReduction(int16_t reduct, const unsigned char* text)
    : isTerminal(reduct != 0 && reduct < ZuGrammar::FIRST_PRODUCTION_NUMBER), number(reduct) {
  if (text != nullptr) string = zuCopyParseText(text);
}

// Deep trees (a long nesting of brackets) are taken apart in a loop: a
// node's children are spliced in front of the nodes still to delete, so no
// destructor ever recurses.
ZuReduction::~ZuReduction() {
  ramFreeC(string);
  if (prevSibling != nullptr) {
    prevSibling->nextSibling = nextSibling;
  } else if (parent != nullptr && parent->child == this) {
    parent->child = nextSibling;
  }
  if (nextSibling != nullptr) nextSibling->prevSibling = prevSibling;
  ZuReduction* pending = child;
  child = nullptr;
  while (pending != nullptr) {
    ZuReduction* rest = pending->nextSibling;
    if (pending->child != nullptr) {
      ZuReduction* last = pending->child;
      while (last->nextSibling != nullptr) last = last->nextSibling;
      last->nextSibling = rest;
      rest = pending->child;
    }
    pending->child = pending->nextSibling = pending->prevSibling = pending->parent = nullptr;
    delete pending;
    pending = rest;
  }
}

int ZuReduction::setString(const unsigned char* text) {
  unsigned char* copy = nullptr;
  if (text != nullptr && (copy = zuCopyParseText(text)) == nullptr) return 1;
  ramFreeC(string);
  string = copy;
  return 0;
}

ZuReduction* ZuReduction::getGoal() {
  ZuReduction* top = this;
  while (top->parent != nullptr) top = top->parent;
  return top;
}

void ZuReduction::addChild(ZuReduction* node) {
  if (node == nullptr) return;
  ZuReduction* last = child;
  if (last == nullptr) {
    child = node;
  } else {
    while (last->nextSibling != nullptr) last = last->nextSibling;
    last->nextSibling = node;
  }
  node->prevSibling = last;
  for (ZuReduction* n = node; n != nullptr; n = n->nextSibling) n->parent = this;
}

// ---- stack and positions

namespace {

// Deletes a chain linked through next one node at a time: each node's own
// destructor then finds no chain below it, so depth costs no stack.
template <class Node>
void deleteChain(Node* first) {
  while (first != nullptr) {
    Node* following = first->next;
    first->next = nullptr;
    delete first;
    first = following;
  }
}

}  // namespace

ZuParseStackNode::~ZuParseStackNode() {
  delete partialReduction;
  ZuParseStackNode* below = next;
  next = nullptr;
  deleteChain(below);
}

ZuParseStackNode* ZuParseStackNode::getNodeBefore(const ZuParseStackNode* node) {
  for (ZuParseStackNode* n = this; n != nullptr; n = n->next) {
    if (n->next == node) return n;
  }
  return nullptr;
}

void ZuBacktrackPosition::releaseOwn() {
  delete token;
  delete literalScanner;
  ramFreeC(tokenText);
  token = nullptr;
  literalScanner = nullptr;
  tokenText = nullptr;
}

ZuBacktrackPosition::~ZuBacktrackPosition() {
  releaseOwn();
  ZuBacktrackPosition* older = next;
  next = nullptr;
  deleteChain(older);
}

// ---- the parser

ZuParser::ZuParser(const void* productions, const void* keywords) { init(productions, keywords, ZU_CP_ANSI); }

ZuParser::ZuParser(const void* productions, const void* keywords, zuCPType cp) { init(productions, keywords, cp); }

ZuParser::ZuParser(const resourceElement* productions, uint16_t productionCount, const resourceElement* keywords,
                   uint16_t keywordCount) {
  init(productions, productionCount, keywords, keywordCount, ZU_CP_ANSI);
}

ZuParser::ZuParser(const resourceElement* productions, uint16_t productionCount, const resourceElement* keywords,
                   uint16_t keywordCount, zuCPType cp) {
  init(productions, productionCount, keywords, keywordCount, cp);
}

ZuParser::~ZuParser() {
  releaseGrammar();
  ramFreeC(validFirstChars);
  ramFreeC(validMiddleChars);
  ramFreeC(validChars);
}

void ZuParser::releaseGrammar() {
  delete grammar;  // before the keyword list it refers to
  delete keywordList;
  grammar = nullptr;
  keywordList = nullptr;
  ready = 0;
}

int ZuParser::init(const void* productions, const void* keywords) {
  return init(productions, keywords, ZU_CP_ANSI);
}

int ZuParser::init(const void* productions, const void* keywords, zuCPType cp) {
  ZuKeywordList* list = new ZuKeywordList;
  if (list == nullptr) return 1;
  if (keywords != nullptr && list->init(keywords)) {
    delete list;
    return 1;
  }
  return install(list, productions, cp);
}

int ZuParser::init(const resourceElement* productions, uint16_t productionCount, const resourceElement* keywords,
                   uint16_t keywordCount) {
  return init(productions, productionCount, keywords, keywordCount, ZU_CP_ANSI);
}

int ZuParser::init(const resourceElement* productions, uint16_t productionCount, const resourceElement* keywords,
                   uint16_t keywordCount, zuCPType cp) {
  unsigned char* packedProductions = zuPackResourceElements(productions, productionCount);
  unsigned char* packedKeywords = zuPackResourceElements(keywords, keywordCount);
  int failed = 1;
  if (packedProductions != nullptr && packedKeywords != nullptr) {
    failed = init(packedProductions, packedKeywords, cp);
  }
  ramFreeC(packedProductions);
  ramFreeC(packedKeywords);
  return failed;
}

// The keyword list comes first: the grammar is read with it.
int ZuParser::install(ZuKeywordList* list, const void* productions, zuCPType cp) {
  ZuGrammar* compiled = new ZuGrammar(productions, list, cp);
  if (compiled == nullptr || !compiled->isCompiled()) {
    delete compiled;
    delete list;
    return 1;
  }
  releaseGrammar();
  grammar = compiled;
  keywordList = list;
  ready = 1;
  return 0;
}

void ZuParser::setLiteralQuoteChars(uint16_t first, uint16_t second, uint16_t third) {
  quoteChars[0] = first;
  quoteChars[1] = second;
  quoteChars[2] = third;
  quoteCharsSet = 1;
}

namespace {

int replaceText(unsigned char** slot, const unsigned char* chars) {
  unsigned char* copy = nullptr;
  if (chars != nullptr && (copy = zuCopyParseText(chars)) == nullptr) return 1;
  ramFreeC(*slot);
  *slot = copy;
  return 0;
}

}  // namespace

int ZuParser::setValidFirstChars(const unsigned char* chars) { return replaceText(&validFirstChars, chars); }
int ZuParser::setValidMiddleChars(const unsigned char* chars) { return replaceText(&validMiddleChars, chars); }
int ZuParser::setValidChars(const unsigned char* chars) { return replaceText(&validChars, chars); }

int ZuParser::changeGoal(const unsigned char* name) { return grammar == nullptr ? 1 : grammar->changeGoal(name); }

void ZuParser::setParseLimits(uint32_t maxSteps, uint32_t maxOpenPositions) {
  if (maxSteps != 0) stepLimit = maxSteps;
  if (maxOpenPositions != 0) positionLimit = maxOpenPositions;
}

ZuReduction* ZuParser::ReductProc(int16_t production, ZuReduction* first) {
  ZuReduction* node = new ZuReduction(production, nullptr);
  if (node == nullptr) {
    reductionFailed = 1;
    deleteSiblings(first);
    return nullptr;
  }
  node->addChild(first);
  return node;
}

int ZuParser::FailProc(int16_t, const unsigned char*, int16_t, const unsigned char*, ZuStateTransition*) { return 1; }

// Names are looked up from the head of the production list, so that every
// production on the stack is reported with its name wherever the goal is.
void ZuParser::parseFailed(int16_t tokenType, const unsigned char* tokenText, ZuParseStackNode* stack,
                           ZuBacktrackPosition* position, ZuStateTransition* transitions) {
  const ZuParseStackNode* stop = position != nullptr ? position->stackNode : nullptr;
  uint32_t count = 0;
  for (ZuParseStackNode* n = stack; n != nullptr && n != stop; n = n->next) ++count;
  if (count == 0) return;
  const ZuProduction* names = grammar != nullptr ? grammar->getProductions() : nullptr;
  // Bottom up: the frames are linked top down, so they are listed first.
  ZuParseStackNode** frames = static_cast<ZuParseStackNode**>(ramAllocC(count * sizeof(ZuParseStackNode*)));
  ZuParseStackNode* n = stack;
  for (uint32_t i = count; i > 0 && frames != nullptr; --i, n = n->next) frames[i - 1] = n;
  const ZuParseStackNode* above = stop;
  for (uint32_t i = 0; i < count; ++i) {
    // Without memory for the list, each frame is found again from the top.
    ZuParseStackNode* frame = frames != nullptr ? frames[i] : stack->getNodeBefore(above);
    above = frame;
    const unsigned char* name = names != nullptr ? names->numberToName(frame->productionNumber) : nullptr;
    if (FailProc(tokenType, tokenText, frame->productionNumber, name, transitions) != 0) break;
  }
  ramFreeC(frames);
}

namespace {

// One parse: the lexer, the stack, the open choices and the tree so far.
class ParseRun {
 public:
  ParseRun(const unsigned char* text, zuCPType cp, ZuKeywordList* keywords) : lexer(text, cp, keywords) {}
  ~ParseRun() {
    delete positions;
    delete stack;
    delete reduction;
    while (pooled > 0) delete pool[--pooled];
    delete spareFrames;
    ramFreeC(textCopy);
  }

  // The empty nodes that collect a called production's children live only
  // as long as the call: they are kept for the next call, not freed.
  ZuReduction* newCollector() { return pooled > 0 ? pool[--pooled] : new ZuReduction; }
  // Frames likewise: popped ones wait for the next call.
  ZuParseStackNode* newFrame(ZuParseState* returnTo, int16_t production, ZuReduction* collecting) {
    ZuParseStackNode* frame = spareFrames;
    if (frame == nullptr) return new ZuParseStackNode(returnTo, production, collecting);
    spareFrames = frame->next;
    frame->next = nullptr;
    frame->returnState = returnTo;
    frame->productionNumber = production;
    frame->partialReduction = collecting;
    return frame;
  }
  // REQUIRES: frame is unlinked and holds no partial reduction.
  void recycle(ZuParseStackNode* frame) {
    frame->next = spareFrames;
    spareFrames = frame;
  }
  void recycle(ZuReduction* node) {
    ZuReduction* child = nullptr;
    if (node != nullptr && pooled < kPoolSize && (node->getChild(&child), child == nullptr)) {
      pool[pooled++] = node;
    } else {
      delete node;
    }
  }

  // A token the lexer cannot number fails the next lookup.
  void readToken() {
    unsigned char* text = nullptr;
    lexFailed = lexer.nextToken(&tokenType, &text) != 0;
    tokenText = text;
  }

  // Takes the text of a restored token: the position may go away.
  int takeText(const unsigned char* text) {
    ramFreeC(textCopy);
    textCopy = nullptr;
    tokenText = nullptr;
    if (text != nullptr && (textCopy = zuCopyParseText(text)) == nullptr) return 1;
    tokenText = textCopy;
    return 0;
  }

  int record() {
    ZuBacktrackPosition* p = new ZuBacktrackPosition;
    if (p == nullptr) return 1;
    p->next = positions;
    positions = p;
    ++openPositions;
    if (lexer.getPosition(&p->token, &p->splitIndex, &p->literalScanner, &p->literalToken) != 0) return 1;
    if (tokenText != nullptr && (p->tokenText = zuCopyParseText(tokenText)) == nullptr) return 1;
    p->stackNode = stack;
    p->parseState = state;
    p->reduction = reduction;
    p->tokenType = tokenType;
    return 0;
  }

  // Back to p: the lexer, the stack (frames above p's are dropped with
  // their partial trees), the tree node, the state and the token.
  int restore(ZuBacktrackPosition* p) {
    if (reduction != p->reduction) recycle(reduction);
    reduction = p->reduction;
    while (stack != p->stackNode && stack != nullptr) {
      ZuParseStackNode* top = stack;
      stack = top->next;
      top->next = nullptr;
      if (top->partialReduction != p->reduction) recycle(top->partialReduction);
      top->partialReduction = nullptr;
      recycle(top);
    }
    state = p->parseState;
    tokenType = p->tokenType;
    lexFailed = false;
    if (lexer.setPosition(p->token, p->splitIndex, p->literalScanner, &p->literalToken) != 0) return 1;
    return takeText(p->tokenText);
  }

  void dropNewest() {
    ZuBacktrackPosition* p = positions;
    positions = p->next;
    p->next = nullptr;
    delete p;
    --openPositions;
  }

  bool viable(const ZuStateTransition* t) const {
    // The goal returns only at the end of the input.
    return t->action != ZuStateTransition::RETURN || stack == nullptr || stack->next != nullptr ||
           tokenType == ZuGrammar::TOKEN_END;
  }

  // The next alternative of the newest choice that still has one; 0 with
  // *t, or 1 when every choice is exhausted (the lexer and stack then
  // stand at the oldest).
  int backtrack(ZuStateTransition** t, int* memoryFailed) {
    while (positions != nullptr) {
      ZuBacktrackPosition* p = positions;
      if (restore(p)) {
        *memoryFailed = 1;
        return 1;
      }
      while (++p->alternative > 0 && state->nextState(tokenType, tokenText, t, p->alternative) == 0) {
        if (viable(*t)) return 0;
      }
      dropNewest();
    }
    return 1;
  }

  ZuLexer lexer;
  ZuParseState* state = nullptr;
  ZuParseStackNode* stack = nullptr;
  ZuReduction* reduction = nullptr;
  ZuBacktrackPosition* positions = nullptr;
  uint32_t openPositions = 0;
  int16_t tokenType = 0;
  const unsigned char* tokenText = nullptr;
  unsigned char* textCopy = nullptr;
  bool lexFailed = false;

 private:
  static constexpr int kPoolSize = 64;
  ZuReduction* pool[kPoolSize];
  int pooled = 0;
  ZuParseStackNode* spareFrames = nullptr;  // their partial reductions are null
};

}  // namespace

int ZuParser::parse(const unsigned char* text, ZuReduction** result, zuCPType cp) {
  *result = nullptr;
  reductionFailed = 0;
  ZuProduction* goal = nullptr;
  if (!ready || grammar->getParseTable(&goal) != 0 || goal->parseTop == nullptr) return 1;

  ZuParseState finalState;
  finalState.defaultTransition = new ZuStateTransition;
  if (finalState.defaultTransition == nullptr) return 1;
  finalState.defaultTransition->action = ZuStateTransition::ACCEPT;

  ParseRun run(text, cp, keywordList);
  if (quoteCharsSet) run.lexer.setLiteralQuoteChars(quoteChars[0], quoteChars[1], quoteChars[2]);
  if ((validFirstChars != nullptr || validMiddleChars != nullptr || validChars != nullptr) &&
      run.lexer.setValidChars(validFirstChars, validMiddleChars, validChars) != 0) {
    return 1;
  }
  run.stack = new ZuParseStackNode(&finalState, goal->number, nullptr);
  run.reduction = new ZuReduction;
  if (run.stack == nullptr || run.reduction == nullptr) return 1;
  run.state = goal->parseTop;
  run.readToken();

  uint32_t steps = 0;
  ZuStateTransition* t = nullptr;
  bool chosen = false;  // t came from a restored choice: record none for it
  for (;;) {
    if (++steps > stepLimit || run.openPositions > positionLimit) {
      addError(ZU_ERR_PARSE_LIMIT) << stepLimit << positionLimit;
      return 1;
    }
    if (!chosen) {
      bool failed = run.lexFailed || run.state->nextState(run.tokenType, run.tokenText, &t, 0) != 0 || !run.viable(t);
      if (failed) {
        int memoryFailed = 0;
        if (run.backtrack(&t, &memoryFailed) != 0) {
          if (!memoryFailed) {
            parseFailed(run.lexFailed ? 0 : run.tokenType, run.tokenText, run.stack, nullptr,
                        run.state->firstTransition);
          }
          return 1;
        }
        chosen = true;
      }
    }

    if (t->tokenType == ZuGrammar::TOKEN_LITERAL_CONTENTS) {
      unsigned char* contents = nullptr;
      if (!run.lexer.tokenIsLiteral() || run.lexer.getLiteralContents(&contents) != 0) return 1;
      run.tokenType = ZuGrammar::TOKEN_LITERAL_CONTENTS;
      run.tokenText = contents;
    } else if (t->duplicate && !chosen && run.record() != 0) {
      return 1;
    }
    chosen = false;

    switch (t->action) {
      case ZuStateTransition::CALL: {
        ZuParseStackNode* frame = run.newFrame(t->pushState, t->productionNumber, run.reduction);
        if (frame == nullptr) return 1;
        frame->next = run.stack;
        run.stack = frame;
        run.reduction = run.newCollector();
        if (run.reduction == nullptr) return 1;
        run.state = t->nextParseState;
        break;
      }

      case ZuStateTransition::RETURN: {
        ZuParseStackNode* top = run.stack;
        if (top == nullptr) return 1;
        if (run.positions != nullptr && run.positions->stackNode == top) {
          // The choices made in this production are settled. Every one of
          // them goes (a choice left open would outlive its frame); when
          // older ones remain the production completes without a tree,
          // otherwise the parse replays from the oldest of them, building.
          ZuBacktrackPosition* oldest = run.positions;
          run.positions = oldest->next;
          oldest->next = nullptr;
          --run.openPositions;
          while (run.positions != nullptr && run.positions->stackNode == top) {
            ZuBacktrackPosition* older = run.positions;
            run.positions = older->next;
            older->next = nullptr;
            --run.openPositions;
            delete oldest;
            oldest = older;
          }
          if (run.positions == nullptr) {
            int16_t alternative = oldest->alternative;
            int failed = run.restore(oldest);
            delete oldest;
            if (failed || run.state->nextState(run.tokenType, run.tokenText, &t, alternative) != 0) return 1;
            chosen = true;
            continue;
          }
          delete oldest;
        }
        ZuReduction* node = nullptr;
        if (run.positions == nullptr) {
          ZuReduction* children = nullptr;
          run.reduction->getChild(&children);
          run.reduction->setChild(nullptr);
          for (ZuReduction* c = children; c != nullptr; c->getNextSibling(&c)) c->setParent(nullptr);
          node = ReductProc(top->productionNumber, children);
          if (reductionFailed) return 1;
        }
        run.state = top->returnState;
        run.stack = top->next;
        ZuReduction* caller = top->partialReduction;
        top->partialReduction = nullptr;
        top->next = nullptr;
        run.recycle(top);
        if (run.reduction != caller) run.recycle(run.reduction);
        run.reduction = caller;
        if (run.stack == nullptr) {
          run.reduction = node;
        } else if (run.reduction != nullptr) {
          run.reduction->addChild(node);
        } else {
          delete node;
        }
        break;
      }

      case ZuStateTransition::CONSUME:
        if (run.positions == nullptr) {
          ZuReduction* leaf = new ZuReduction(run.tokenType, run.tokenText);
          if (leaf == nullptr || (run.tokenText != nullptr && leaf->getString() == nullptr)) {
            delete leaf;
            return 1;
          }
          run.reduction->addChild(leaf);
        }
        run.readToken();
        run.state = t->nextParseState;
        break;

      case ZuStateTransition::MOVE:
        run.state = t->nextParseState;
        break;

      case ZuStateTransition::ACCEPT:
        *result = run.reduction;
        run.reduction = nullptr;
        return 0;
    }
  }
}
