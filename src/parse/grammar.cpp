/*
 * Compiles a packed BNF grammar into networks of parse states. compGoal reads each packed entry
 * into a production whose body is a tree of elements: alternatives, sequences, and bracket or
 * brace groups with * or +. resolveNonTerminals then links lowercase names to productions, and
 * createParseTree computes FIRST sets and builds each production's chain of states with CONSUME,
 * CALL, MOVE and RETURN transitions before indexing them. Any failure releases everything built so
 * far, while a successful compile sets compiled so that later calls do nothing. The goal
 * production is looked up by name, "goal" unless changeGoal sets another.
 */
#include "zu/parse/grammar.h"

#include <cstring>

#include "parse/parse_text.h"
#include "zu/core/str_compare.h"
#include "zu/mds/ram.h"
#include "zu/parse/lexer.h"

namespace {

// Lexer numbers of the grammar's own punctuation.
constexpr int16_t kTilde = 8;
constexpr int16_t kAsterisk = 17;
constexpr int16_t kPlus = 22;
constexpr int16_t kEquals = 23;
constexpr int16_t kBar = 24;
constexpr int16_t kBackslash = 25;
constexpr int16_t kOpenBrace = 26;
constexpr int16_t kOpenBracket = 27;
constexpr int16_t kCloseBrace = 28;
constexpr int16_t kCloseBracket = 29;
constexpr int16_t kColon = 30;

// Groups nest and FIRST sets call each other no deeper than this, so a
// hostile grammar cannot exhaust the stack of the compiler.
constexpr uint32_t kMaxDepth = 1000;

// A lowercase name starts with a to z and continues with a to z or hyphens: "goal-list" passes,
// while "Goal" and "a1" fail.
bool isLowerName(const unsigned char* text) {
  if (text == nullptr || *text < 'a' || *text > 'z') return false;
  for (; *text != 0; ++text) {
    if ((*text < 'a' || *text > 'z') && *text != '-') return false;
  }
  return true;
}

// Only the first character is tested: a letter, an underscore or any byte of 0x80 and above.
bool startsWord(const unsigned char* text) {
  return text != nullptr && ((*text >= 'a' && *text <= 'z') || (*text >= 'A' && *text <= 'Z') || *text == '_' ||
                             *text >= 0x80);
}

// The lexer number of a quote character as an input token gives it.
int16_t quoteNumber(const unsigned char* text) {
  // The quote character itself picks the token; anything else gives -1, which matches no
  // transition type.
  if (text == nullptr) return -1;
  switch (*text) {
    case '`': return ZuGrammar::TOKEN_BACK_QUOTE;
    case '"': return ZuGrammar::TOKEN_DOUBLE_QUOTE;
    case '\'': return ZuGrammar::TOKEN_SINGLE_QUOTE;
    default: return -1;
  }
}

bool isQuoteNumber(int16_t type) {
  return type == ZuGrammar::TOKEN_BACK_QUOTE || type == ZuGrammar::TOKEN_DOUBLE_QUOTE ||
         type == ZuGrammar::TOKEN_SINGLE_QUOTE;
}

// Two transitions overlap when some input token takes both; tested both
// ways, so that the order in which they were added does not matter.
bool overlaps(const ZuStateTransition* a, const ZuStateTransition* b) {
  // A literal-contents transition takes any token, so it overlaps everything.
  if (a->tokenType == ZuGrammar::TOKEN_LITERAL_CONTENTS || b->tokenType == ZuGrammar::TOKEN_LITERAL_CONTENTS) {
    return true;
  }
  if (a->tokenType == b->tokenType) {
    // Equal types overlap unless both are words with their own texts, which then overlap only when
    // equal ignoring case.
    if (a->tokenType != ZuGrammar::TOKEN_WORD || a->tokenString == nullptr || b->tokenString == nullptr) return true;
    return strEqualCi(a->tokenString, b->tokenString) != 0;
  }
  // A literal-quote-char transition overlaps each of the three quote tokens.
  if (a->tokenType == ZuGrammar::TOKEN_LITERAL_QUOTE) return isQuoteNumber(b->tokenType);
  if (b->tokenType == ZuGrammar::TOKEN_LITERAL_QUOTE) return isQuoteNumber(a->tokenType);
  return false;
}

// Adds (type, text) to a FIRST list. Words are told apart by their text
// (a word without text stands for every word); other tokens by type alone.
int addFirstToken(ZuTokenNode** list, int16_t type, const unsigned char* text) {
  // Non-word tokens drop their text, so each of them appears at most once per list.
  if (type != ZuGrammar::TOKEN_WORD) text = nullptr;
  ZuTokenNode** link = list;
  while (*link != nullptr) {
    ZuTokenNode* node = *link;
    if (node->tokenType == type) {
      // An existing entry without text already stands for every word, so nothing is added.
      if (node->tokenString == nullptr) return 0;
      if (text != nullptr && strEqualCi(node->tokenString, text)) return 0;
      if (text == nullptr) {  // every word: the single words are covered
        *link = node->next;
        node->next = nullptr;
        delete node;
        continue;
      }
    }
    link = &node->next;
  }
  ZuTokenNode* added = new ZuTokenNode(type, text);
  if (added == nullptr) return 1;
  // The node exists but copying the text failed.
  if (text != nullptr && added->tokenString == nullptr) {
    delete added;
    return 1;
  }
  *link = added;
  return 0;
}

// Text is copied, so the caller keeps ownership of its own string.
ZuStateTransition* newTransition(int16_t type, const unsigned char* text, ZuStateTransition::ActionType action,
                                 ZuParseState* next) {
  ZuStateTransition* t = new ZuStateTransition;
  if (t == nullptr) return nullptr;
  if (text != nullptr && (t->tokenString = zuCopyParseText(text)) == nullptr) {
    delete t;
    return nullptr;
  }
  t->tokenType = type;
  t->action = action;
  t->nextParseState = next;
  return t;
}

}  // namespace

// Each element becomes its text, a zero byte and the number as low then high byte; a final zero
// ends the list. {"goal", 5} packs to g o a l 0 5 0, then 0: eight bytes.
unsigned char* zuPackResourceElements(const resourceElement* elements, uint16_t count) {
  size_t size = 1;
  for (uint16_t i = 0; i < count; ++i) size += (elements[i].text ? strlen(elements[i].text) : 0) + 3;
  unsigned char* packed = static_cast<unsigned char*>(ramAllocC(size));
  if (packed == nullptr) return nullptr;
  unsigned char* at = packed;
  for (uint16_t i = 0; i < count; ++i) {
    size_t length = elements[i].text ? strlen(elements[i].text) : 0;
    if (length == 0) continue;  // an empty text would end the list early
    memcpy(at, elements[i].text, length);
    at += length;
    *at++ = 0;
    *at++ = static_cast<unsigned char>(elements[i].number & 0xFF);
    *at++ = static_cast<unsigned char>(elements[i].number >> 8);
  }
  *at = 0;
  return packed;
}

// ---- nodes

ZuTokenNode::ZuTokenNode(int16_t type, const unsigned char* text) : tokenType(type) {
  // A failed copy leaves tokenString null; addFirstToken checks for that.
  if (text != nullptr) tokenString = zuCopyParseText(text);
}

ZuTokenNode::~ZuTokenNode() {
  ramFreeC(tokenString);
  // The rest of a list goes with its head, one node at a time.
  ZuTokenNode* rest = next;
  while (rest != nullptr) {
    ZuTokenNode* following = rest->next;
    // Cutting each node loose before deleting it keeps the nested destructor from walking the
    // rest, so a long list never recurses deeply.
    rest->next = nullptr;
    delete rest;
    rest = following;
  }
}

ZuBNFElement::~ZuBNFElement() { ramFreeC(tokenString); }

ZuStateTransition::~ZuStateTransition() { ramFreeC(tokenString); }

// Returns 0 on a match and 1 otherwise.
int ZuStateTransition::match(int16_t type, const unsigned char* text) const {
  if (tokenType == ZuGrammar::TOKEN_LITERAL_CONTENTS) return 0;
  if (type == ZuGrammar::TOKEN_LITERAL_QUOTE) {
    // "literal-quote-char" takes any quote; a quote's own token only itself.
    if (tokenType == ZuGrammar::TOKEN_LITERAL_QUOTE) return 0;
    return tokenType == quoteNumber(text) ? 0 : 1;
  }
  if (type != tokenType) return 1;
  // A word transition without text takes any word.
  if (type == ZuGrammar::TOKEN_WORD && tokenString != nullptr) {
    return text != nullptr && strEqualCi(tokenString, text) ? 0 : 1;
  }
  return 0;
}

ZuParseState::~ZuParseState() {
  ramFreeC(indexTypes);
  ramFreeC(indexTransitions);
  ZuStateTransition* t = firstTransition;
  while (t != nullptr) {
    ZuStateTransition* following = t->next;
    delete t;
    t = following;
  }
  delete defaultTransition;
}

// Copies the list into parallel arrays of types and transitions in list order; counts above 0xFFFF
// stay on the list because indexCount is 16 bits.
int ZuParseState::buildIndex() {
  uint32_t count = 0;
  for (ZuStateTransition* t = firstTransition; t != nullptr; t = t->next) ++count;
  if (count == 0 || count > 0xFFFF) return 0;  // the list serves
  indexTypes = static_cast<int16_t*>(ramAllocC(count * sizeof(int16_t)));
  indexTransitions = static_cast<ZuStateTransition**>(ramAllocC(count * sizeof(ZuStateTransition*)));
  // Partly allocated arrays stay attached and are freed by the destructor.
  if (indexTypes == nullptr || indexTransitions == nullptr) return 1;
  uint32_t i = 0;
  for (ZuStateTransition* t = firstTransition; t != nullptr; t = t->next, ++i) {
    indexTypes[i] = t->tokenType;
    indexTransitions[i] = t;
  }
  indexCount = static_cast<uint16_t>(count);
  return 0;
}

// Finds the n-th matching transition, counting from 0, so a caller can try overlapping choices one
// after another. The default comes after all matches: with two matches, n = 2 yields the default
// and n = 3 fails.
int ZuParseState::nextState(int16_t type, const unsigned char* text, ZuStateTransition** found,
                            int16_t n) const {
  int16_t matches = 0;
  if (indexCount != 0) {
    const bool quote = type == ZuGrammar::TOKEN_LITERAL_QUOTE;
    for (uint16_t i = 0; i < indexCount; ++i) {
      int16_t listed = indexTypes[i];
      // A quote token skips the type filter, since transitions of a specific quote type can match
      // it.
      if (listed != type && listed != ZuGrammar::TOKEN_LITERAL_CONTENTS && !quote) continue;
      if (indexTransitions[i]->match(type, text) != 0) continue;
      if (matches == n) {
        *found = indexTransitions[i];
        return 0;
      }
      ++matches;
    }
    if (defaultTransition != nullptr && matches == n) {
      *found = defaultTransition;
      return 0;
    }
    return 1;
  }
  // Most transitions differ in type: only those that may match are asked.
  const bool quote = type == ZuGrammar::TOKEN_LITERAL_QUOTE;
  for (ZuStateTransition* t = firstTransition; t != nullptr; t = t->next) {
    if (t->tokenType != type && t->tokenType != ZuGrammar::TOKEN_LITERAL_CONTENTS && !quote) continue;
    if (t->match(type, text) != 0) continue;
    if (matches == n) {
      *found = t;
      return 0;
    }
    ++matches;
  }
  if (defaultTransition != nullptr && (matches == n || firstTransition == nullptr)) {
    *found = defaultTransition;
    return 0;
  }
  return 1;
}

// Overlapping transitions are both flagged duplicate, so states with several matching ways on stay
// recognisable; appending at the tail keeps the order nextState counts in.
void ZuParseState::appendTransition(ZuStateTransition* t) {
  for (ZuStateTransition* x = firstTransition; x != nullptr; x = x->next) {
    if (overlaps(x, t)) x->duplicate = t->duplicate = 1;
  }
  t->prev = lastTransition;
  t->next = nullptr;
  if (lastTransition != nullptr) {
    lastTransition->next = t;
  } else {
    firstTransition = t;
  }
  lastTransition = t;
}

// The top state is also the last one, so newState chains the first new state after it.
ZuProduction::ZuProduction() : parseTop(new ZuParseState), lastState(parseTop) {}

// Every state newState makes is linked through nextInChain from parseTop, so this walk frees them
// all.
ZuProduction::~ZuProduction() {
  ramFreeC(name);
  delete first;
  ZuParseState* s = parseTop;
  while (s != nullptr) {
    ZuParseState* following = s->nextInChain;
    delete s;
    s = following;
  }
}

// Searches this production and those after it on the next chain.
const unsigned char* ZuProduction::numberToName(int16_t wanted) const {
  for (const ZuProduction* p = this; p != nullptr; p = p->next) {
    if (p->number == wanted) return p->name;
  }
  return nullptr;
}

// ---- the grammar

ZuGrammar::ZuGrammar() = default;

// Compiling happens in the constructor; a failure leaves no goal, which getParseTable reports.
ZuGrammar::ZuGrammar(const void* packed, ZuKeywordList* keywords) { construct(packed, keywords, ZU_CP_ANSI); }

ZuGrammar::ZuGrammar(const void* packed, ZuKeywordList* keywords, zuCPType cp) { construct(packed, keywords, cp); }

ZuGrammar::ZuGrammar(const resourceElement* table, uint16_t count, ZuKeywordList* keywords)
    : ZuGrammar(table, count, keywords, ZU_CP_ANSI) {}

ZuGrammar::ZuGrammar(const resourceElement* table, uint16_t count, ZuKeywordList* keywords, zuCPType cp) {
  // The table is packed first; the packed copy is freed after compiling, since productions keep
  // their own copies of texts.
  unsigned char* packed = zuPackResourceElements(table, count);
  if (packed == nullptr) return;
  construct(packed, keywords, cp);
  ramFreeC(packed);
}

ZuGrammar::~ZuGrammar() {
  release();
  ramFreeC(goalName);
}

int ZuGrammar::construct(const void* packed, ZuKeywordList* keywords, zuCPType cp) {
  keywordList = keywords;
  codePage = cp;
  return compile(packed);
}

// Elements are freed through allocatedNext, which links every element newElement made whatever the
// tree shape; goalName is kept for the next compile.
void ZuGrammar::release() {
  ZuProduction* p = productions;
  while (p != nullptr) {
    ZuProduction* following = p->next;
    delete p;
    p = following;
  }
  productions = lastProduction = goalProduction = nullptr;
  ZuBNFElement* e = elements;
  while (e != nullptr) {
    ZuBNFElement* following = e->allocatedNext;
    delete e;
    e = following;
  }
  elements = nullptr;
  compiled = 0;
}

int ZuGrammar::compile(const void* packed) {
  if (compiled) return 0;
  release();
  depth = 0;
  if (packed == nullptr) return 1;
  // Case-sensitive keyword comparison is on only while the grammar text is read.
  if (keywordList != nullptr) keywordList->setCaseSensitiveCompare(1);
  int failed = compGoal(static_cast<const unsigned char*>(packed));
  if (keywordList != nullptr) keywordList->setCaseSensitiveCompare(0);
  // The || stops at the first failing step.
  if (!failed) failed = resolveNonTerminals() || createParseTree();
  if (failed) {
    release();
    return 1;
  }
  // A missing goal production still counts as compiled; getParseTable then returns 1.
  findGoal(&goalProduction);
  compiled = 1;
  return 0;
}

int ZuGrammar::getParseTable(ZuProduction** goal) const {
  *goal = goalProduction;
  return goalProduction == nullptr ? 1 : 0;
}

// A null name goes back to the default goal. The copy is made before the old name is freed, so a
// failed copy keeps the old one.
int ZuGrammar::changeGoal(const unsigned char* name) {
  unsigned char* copy = nullptr;
  if (name != nullptr && (copy = zuCopyParseText(name)) == nullptr) return 1;
  ramFreeC(goalName);
  goalName = copy;
  return findGoal(&goalProduction);
}

int ZuGrammar::findGoal(ZuProduction** goal) const {
  static const unsigned char kDefaultGoal[] = "goal";
  *goal = getNonTerminalProduction(goalName != nullptr ? goalName : kDefaultGoal);
  return *goal == nullptr ? 1 : 0;
}

ZuProduction* ZuGrammar::getNonTerminalProduction(const unsigned char* name) const {
  for (ZuProduction* p = productions; p != nullptr; p = p->next) {
    // Names compare exactly, and the first of several productions with the same name wins.
    if (p->name != nullptr && strcmp(reinterpret_cast<const char*>(p->name), reinterpret_cast<const char*>(name)) == 0) {
      return p;
    }
  }
  return nullptr;
}

// Each new element is pushed on the allocated list so release can find it.
ZuBNFElement* ZuGrammar::newElement() {
  ZuBNFElement* e = new ZuBNFElement;
  if (e == nullptr) return nullptr;
  e->allocatedNext = elements;
  elements = e;
  return e;
}

// The new state follows the production's last state in its chain, with prevState linking back.
ZuParseState* ZuGrammar::newState(ZuProduction* p) {
  ZuParseState* s = new ZuParseState;
  if (s == nullptr) return nullptr;
  s->prevState = p->lastState;
  p->lastState->nextInChain = s;
  p->lastState = s;
  return s;
}

// ---- reading

int ZuGrammar::nextToken() {
  tokenText = nullptr;
  return lexer->nextToken(&tokenType, &tokenText);
}

int ZuGrammar::compGoal(const unsigned char* packed) {
  static const unsigned char kHyphen[] = "-";
  const unsigned char* entry = packed;
  while (*entry != 0) {
    size_t length = strlen(reinterpret_cast<const char*>(entry));
    // The number follows the text's zero, low byte first: bytes 0x05 then 0x01 give 261.
    uint16_t number = static_cast<uint16_t>(entry[length + 1] | (entry[length + 2] << 8));
    ZuProduction* p = new ZuProduction;
    if (p == nullptr) return 1;
    if (lastProduction != nullptr) {
      lastProduction->next = p;
    } else {
      productions = p;
    }
    lastProduction = p;
    // Checked after linking, so release frees the production even when its top state is missing.
    if (p->parseTop == nullptr) return 1;

    ZuLexer* entryLexer = new ZuLexer(entry, codePage, keywordList);
    if (entryLexer == nullptr) return 1;
    lexer = entryLexer;
    // No quote characters, and hyphen counts as a word character so names such as
    // "literal-contents" lex as one word.
    lexer->setLiteralQuoteChars(0, 0, 0);
    // Names are lowercase words joined by hyphens.
    int failed = lexer->setValidChars(nullptr, kHyphen, nullptr) || nextToken() || compReduct(p);
    // The member is cleared before the lexer is deleted so no dangling pointer stays behind.
    lexer = nullptr;
    tokenText = nullptr;
    delete entryLexer;
    if (failed) return 1;
    p->number = static_cast<int16_t>(number);
    entry += length + 3;
  }
  return 0;
}

int ZuGrammar::compReduct(ZuProduction* p) {
  // An entry has the form "name ::= body".
  if (compReductName(p) || compValidateToken(kColon) || compValidateToken(kColon) || compValidateToken(kEquals)) {
    return 1;
  }
  if (compAlternatives(&p->body, nullptr)) return 1;
  // The body must run to the end of the entry text.
  return tokenType == TOKEN_END ? 0 : 1;
}

int ZuGrammar::compAlternatives(ZuBNFElement** first, ZuBNFElement* containing) {
  ZuBNFElement* last = nullptr;
  for (;;) {
    ZuBNFElement* alternative = nullptr;
    if (compReductElement(&alternative, containing)) return 1;
    if (last == nullptr) {
      *first = alternative;
    } else {
      last->nextAlternation = alternative;
      alternative->prevAlternation = last;
    }
    last = alternative;
    // A bar separates alternatives; anything else ends the list for the caller to check.
    if (tokenType != kBar) return 0;
    if (nextToken()) return 1;
  }
}

int ZuGrammar::compReductName(ZuProduction* p) {
  if (tokenType != TOKEN_WORD || !isLowerName(tokenText)) return 1;
  if ((p->name = zuCopyParseText(tokenText)) == nullptr) return 1;
  return nextToken();
}

int ZuGrammar::compValidateToken(int16_t expected) {
  if (tokenType != expected) return 1;
  return nextToken();
}

// These tokens open, close or separate structure, or end the text, so they are never terms.
int ZuGrammar::isLegalReductTerm(int16_t type) const {
  switch (type) {
    case kOpenBracket:
    case kCloseBracket:
    case kOpenBrace:
    case kCloseBrace:
    case kBar:
    case TOKEN_END:
    case TOKEN_UNTERMINATED:
      return 0;
    default:
      return 1;
  }
}

// One alternative: a sequence of groups and terms, up to a bar, a closing
// bracket or the end. An empty alternative is an error.
int ZuGrammar::compReductElement(ZuBNFElement** first, ZuBNFElement* containing) {
  *first = nullptr;
  ZuBNFElement* last = nullptr;
  for (;;) {
    ZuBNFElement* head = nullptr;
    ZuBNFElement* tail = nullptr;
    if (tokenType == kOpenBracket || tokenType == kOpenBrace) {
      ZuBNFElement* group = newElement();
      if (group == nullptr) return 1;
      // Brackets make an optional group; braces make a group that * repeats zero or more times and
      // + one or more times.
      int16_t closing = tokenType == kOpenBracket ? kCloseBracket : kCloseBrace;
      group->bracket = tokenType == kOpenBracket ? ZuBNFElement::OPTIONAL : ZuBNFElement::BRACES;
      group->containing = containing;
      if (nextToken() || compBraceContents(group) || compValidateToken(closing)) return 1;
      if (closing == kCloseBrace && (tokenType == kAsterisk || tokenType == kPlus)) {
        group->closure = tokenType == kAsterisk ? ZuBNFElement::ZERO_OR_MORE : ZuBNFElement::ONE_OR_MORE;
        if (nextToken()) return 1;
      }
      head = tail = group;
    } else if (isLegalReductTerm(tokenType)) {
      if (compReductTerm(&head, &tail, containing)) return 1;
    } else {
      break;
    }
    if (last == nullptr) {
      *first = head;
    } else {
      last->nextSequential = head;
      head->prevSequential = last;
    }
    last = tail;
  }
  // An alternative with no element is an error.
  return *first == nullptr ? 1 : 0;
}

int ZuGrammar::compBraceContents(ZuBNFElement* group) {
  // depth counts nesting; a failed compile leaves it raised, which compile's reset covers.
  if (++depth > kMaxDepth || compAlternatives(&group->contained, group)) return 1;
  --depth;
  return 0;
}

// Reads a run of terms. A backslash makes the next token literal by type, and a tilde makes the
// next word literal with its text. A plain word is one of the four class names or a lowercase
// name; any other token keeps its own type.
int ZuGrammar::compReductTerm(ZuBNFElement** first, ZuBNFElement** last, ZuBNFElement* containing) {
  static const struct {
    const char* name;
    int16_t type;
  } kClasses[] = {{"alphanum", TOKEN_WORD},
                  {"number", TOKEN_NUMBER},
                  {"literal-contents", TOKEN_LITERAL_CONTENTS},
                  {"literal-quote-char", TOKEN_LITERAL_QUOTE}};
  *first = *last = nullptr;
  while (isLegalReductTerm(tokenType)) {
    ZuBNFElement* e = newElement();
    if (e == nullptr) return 1;
    e->containing = containing;
    const unsigned char* text = nullptr;
    if (tokenType == kBackslash) {
      if (nextToken() || tokenType == TOKEN_END || tokenType == TOKEN_UNTERMINATED) return 1;
      e->tokenType = tokenType;
      e->literal = 1;
    } else if (tokenType == kTilde) {
      if (nextToken() || !startsWord(tokenText)) return 1;
      e->tokenType = TOKEN_WORD;
      e->literal = 1;
      text = tokenText;
    } else if (tokenType == TOKEN_WORD) {
      e->tokenType = TOKEN_WORD;
      text = tokenText;
      for (const auto& c : kClasses) {
        if (strcmp(reinterpret_cast<const char*>(tokenText), c.name) == 0) {
          e->tokenType = c.type;
          text = nullptr;
          break;
        }
      }
      // A plain word that is no class name must be a lowercase name.
      if (text != nullptr && !isLowerName(text)) return 1;
    } else {
      // A keyword (its value) or punctuation (its own number).
      e->tokenType = tokenType;
    }
    if (text != nullptr && (e->tokenString = zuCopyParseText(text)) == nullptr) return 1;
    if (*last == nullptr) {
      *first = e;
    } else {
      (*last)->nextSequential = e;
      e->prevSequential = *last;
    }
    *last = e;
    if (nextToken()) return 1;
  }
  return 0;
}

int ZuGrammar::resolveNonTerminals() {
  for (ZuBNFElement* e = elements; e != nullptr; e = e->allocatedNext) {
    if (resolve(e)) return 1;
  }
  return 0;
}

int ZuGrammar::resolve(ZuBNFElement* e) {
  // Only plain, non-literal words starting with a to z name productions, and each must exist or
  // the grammar is refused.
  if (e->bracket != ZuBNFElement::NONE || e->tokenType != TOKEN_WORD || e->tokenString == nullptr || e->literal ||
      e->tokenString[0] < 'a' || e->tokenString[0] > 'z') {
    return 0;
  }
  e->nonTerminal = getNonTerminalProduction(e->tokenString);
  return e->nonTerminal == nullptr ? 1 : 0;
}

// ---- FIRST sets and networks

int ZuGrammar::createParseTree() {
  // All FIRST sets come before any states, since CALL transitions follow the callee's FIRST list;
  // indexes come last because they copy the finished transition lists.
  for (ZuProduction* p = productions; p != nullptr; p = p->next) {
    if (calculateFirst(p)) return 1;
  }
  for (ZuProduction* p = productions; p != nullptr; p = p->next) {
    if (createParseStates(p)) return 1;
  }
  for (ZuProduction* p = productions; p != nullptr; p = p->next) {
    for (ZuParseState* s = p->parseTop; s != nullptr; s = s->nextInChain) {
      if (s->buildIndex()) return 1;
    }
  }
  return 0;
}

// A production met again while its own set is being computed is left
// recursive (or part of a FIRST cycle): the grammar is refused.
int ZuGrammar::calculateFirst(ZuProduction* p) {
  // firstState is 0 before, 1 during and 2 after the computation.
  if (p->firstState == 2) return 0;
  if (p->firstState == 1 || ++depth > kMaxDepth) return 1;
  p->firstState = 1;
  if (firstOfElements(p->body, &p->first)) return 1;
  p->firstState = 2;
  --depth;
  return 0;
}

// For each alternative, walks its sequence until an element that must consume a token. For "[a] b
// | c" the list is a, b, c.
int ZuGrammar::firstOfElements(ZuBNFElement* e, ZuTokenNode** list) {
  for (ZuBNFElement* alternative = e; alternative != nullptr; alternative = alternative->nextAlternation) {
    for (ZuBNFElement* x = alternative; x != nullptr; x = x->nextSequential) {
      if (x->bracket != ZuBNFElement::NONE) {
        if (++depth > kMaxDepth || firstOfElements(x->contained, list)) return 1;
        --depth;
        // Only a group that may match nothing lets the next element in.
        if (x->bracket == ZuBNFElement::OPTIONAL || x->closure == ZuBNFElement::ZERO_OR_MORE) continue;
      } else if (x->nonTerminal != nullptr) {
        if (calculateFirst(x->nonTerminal)) return 1;
        for (ZuTokenNode* t = x->nonTerminal->first; t != nullptr; t = t->next) {
          if (addFirstToken(list, t->tokenType, t->tokenString)) return 1;
        }
      } else if (addFirstToken(list, x->tokenType, x->tokenString)) {
        return 1;
      }
      break;
    }
  }
  return 0;
}

int ZuGrammar::createParseStates(ZuProduction* p) {
  if (p->parseTop == nullptr) return 1;
  // The body is mandatory, does not repeat, and ends in RETURN because there is no continuation.
  return processTopLevel(p, p->parseTop, p->body, nullptr, 1, 0);
}

int ZuGrammar::processTopLevel(ZuProduction* p, ZuParseState* s, ZuBNFElement* alternatives, ZuParseState* c,
                               int mandatory, int repeat) {
  // An optional group may be skipped: the default moves to the continuation or returns.
  if (!mandatory) {
    s->defaultTransition = c != nullptr ? newTransition(0, nullptr, ZuStateTransition::MOVE, c)
                                        : newTransition(0, nullptr, ZuStateTransition::RETURN, nullptr);
    if (s->defaultTransition == nullptr) return 1;
  }
  ZuParseState* loop = c;
  // A one-or-more group gets its own loop state; a zero-or-more group loops back to s, whose
  // default already leaves.
  if (repeat) loop = mandatory ? newState(p) : s;
  if (loop == nullptr && repeat) return 1;

  bool mayEnd = false;
  for (ZuBNFElement* alternative = alternatives; alternative != nullptr; alternative = alternative->nextAlternation) {
    // Each alternative is built from its own state n; s receives MOVE copies of n's transitions,
    // so a token at s moves to n and n then handles it.
    ZuParseState* n = newState(p);
    if (n == nullptr || processAlternation(p, n, alternative, loop)) return 1;
    for (ZuStateTransition* t = n->firstTransition; t != nullptr; t = t->next) {
      ZuStateTransition* copy = newTransition(t->tokenType, t->tokenString, ZuStateTransition::MOVE, n);
      if (copy == nullptr) return 1;
      s->appendTransition(copy);
    }
    // What may follow an alternative that can match nothing starts it too.
    // The chain of moves may lead back to s (a loop) or round in a circle:
    // each state is copied at most once and never into itself.
    if (n->defaultTransition != nullptr && n->defaultTransition->action == ZuStateTransition::RETURN) {
      mayEnd = true;
      continue;
    }
    if (n->defaultTransition == nullptr || n->defaultTransition->action != ZuStateTransition::MOVE) continue;
    ZuParseState* target = n->defaultTransition->nextParseState;
    // A fresh generation number marks visited states, so the walk stops at cycles without clearing
    // old marks.
    uint32_t mark = ++visitGeneration;
    n->visited = mark;
    for (ZuParseState* x = target; x != nullptr && x != s && x->visited != mark;) {
      x->visited = mark;
      for (ZuStateTransition* t = x->firstTransition; t != nullptr; t = t->next) {
        ZuStateTransition* copy = newTransition(t->tokenType, t->tokenString, ZuStateTransition::MOVE, target);
        if (copy == nullptr) return 1;
        s->appendTransition(copy);
      }
      ZuStateTransition* d = x->defaultTransition;
      if (d != nullptr && d->action == ZuStateTransition::RETURN) mayEnd = true;
      x = d != nullptr && d->action == ZuStateTransition::MOVE ? d->nextParseState : nullptr;
    }
  }
  // An alternative that can end the production without a token makes
  // ending it one of s's ways on, though the group is mandatory: without
  // this, "x ::= b { [ a ] | c }" would refuse a lone b.
  if (mayEnd && s->defaultTransition == nullptr &&
      (s->defaultTransition = newTransition(0, nullptr, ZuStateTransition::RETURN, nullptr)) == nullptr) {
    return 1;
  }

  // After one mandatory pass, the loop state offers every way in again plus its own default out.
  if (repeat && mandatory) {
    for (ZuStateTransition* t = s->firstTransition; t != nullptr; t = t->next) {
      ZuStateTransition* copy = newTransition(t->tokenType, t->tokenString, t->action, t->nextParseState);
      if (copy == nullptr) return 1;
      copy->pushState = t->pushState;
      copy->productionNumber = t->productionNumber;
      loop->appendTransition(copy);
    }
    loop->defaultTransition = c != nullptr ? newTransition(0, nullptr, ZuStateTransition::MOVE, c)
                                           : newTransition(0, nullptr, ZuStateTransition::RETURN, nullptr);
    if (loop->defaultTransition == nullptr) return 1;
  }
  return 0;
}

// Chains the elements through fresh states; the last element continues to end.
int ZuGrammar::processAlternation(ZuProduction* p, ZuParseState* s, ZuBNFElement* sequence, ZuParseState* end) {
  ZuParseState* current = s;
  for (ZuBNFElement* e = sequence; e != nullptr; e = e->nextSequential) {
    ZuParseState* continuation = end;
    // The last element keeps end as its continuation.
    if (e->nextSequential != nullptr && (continuation = newState(p)) == nullptr) return 1;
    if (processSequentialElement(p, current, e, continuation)) return 1;
    current = continuation;
  }
  return 0;
}

int ZuGrammar::processSequentialElement(ZuProduction* p, ZuParseState* s, ZuBNFElement* e, ZuParseState* c) {
  if (e->bracket == ZuBNFElement::OPTIONAL) return processTopLevel(p, s, e->contained, c, 0, 0);
  if (e->bracket == ZuBNFElement::BRACES) {
    return processTopLevel(p, s, e->contained, c, e->closure != ZuBNFElement::ZERO_OR_MORE,
                           e->closure != ZuBNFElement::ONCE);
  }
  // The end of a production is a fresh state whose only way on is RETURN.
  if (c == nullptr) {  // the production ends here
    if ((c = newState(p)) == nullptr) return 1;
    if ((c->defaultTransition = newTransition(0, nullptr, ZuStateTransition::RETURN, nullptr)) == nullptr) return 1;
  }
  if (e->nonTerminal == nullptr) {
    ZuStateTransition* t = newTransition(e->tokenType, e->tokenString, ZuStateTransition::CONSUME, c);
    if (t == nullptr) return 1;
    s->appendTransition(t);
    return 0;
  }
  ZuProduction* callee = e->nonTerminal;
  // One CALL per FIRST token of the callee, each pushing c as the state to resume in and recording
  // the callee's number.
  for (ZuTokenNode* token = callee->first; token != nullptr; token = token->next) {
    ZuStateTransition* t = newTransition(token->tokenType, token->tokenString, ZuStateTransition::CALL, callee->parseTop);
    if (t == nullptr) return 1;
    t->pushState = c;
    t->productionNumber = callee->number;
    s->appendTransition(t);
  }
  return 0;
}
