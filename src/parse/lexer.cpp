// ZuKeywordList and ZuLexer: scanner tokens turned into the token numbers
// grammars are written in.
#include "zu/parse/lexer.h"

#include <cstring>

#include "core/text_units.h"
#include "parse/parse_text.h"
#include "zu/core/str_routines.h"
#include "zu/mds/ram.h"

// ---- ZuKeywordList ----

namespace {

// Bytes of a packed list up to and including its empty keyword.
size_t packedSize(const unsigned char* packed) {
  const unsigned char* p = packed;
  while (*p != 0) p += strlen(reinterpret_cast<const char*>(p)) + 3;
  return static_cast<size_t>(p - packed) + 1;
}

unsigned char* copyText(const unsigned char* text) { return text != nullptr ? zuCopyParseText(text) : nullptr; }

uint32_t textLength(const unsigned char* text) {
  return text != nullptr ? static_cast<uint32_t>(strlen(reinterpret_cast<const char*>(text))) : 0;
}

}  // namespace

ZuKeywordList::ZuKeywordList() = default;

ZuKeywordList::ZuKeywordList(const void* packed) { init(packed); }

ZuKeywordList::~ZuKeywordList() {
  ramFreeC(packed_);
  ramFreeC(index_);
}

int ZuKeywordList::init(const void* packed) {
  ramFreeC(packed_);
  ramFreeC(index_);
  packed_ = nullptr;
  index_ = nullptr;
  entries_ = 0;
  if (packed == nullptr) return 0;
  const auto* bytes = static_cast<const unsigned char*>(packed);
  size_t size = packedSize(bytes);
  // One zero byte more than the list: a reader that takes the end marker
  // for a keyword still finds a terminated value.
  packed_ = static_cast<unsigned char*>(ramAllocC(size + 1));
  if (packed_ == nullptr) return 1;
  memcpy(packed_, bytes, size);
  packed_[size] = 0;
  uint32_t count = 0;
  for (const unsigned char* p = packed_; *p != 0; p += textLength(p) + 3) ++count;
  if (count == 0) return 0;
  index_ = static_cast<uint32_t*>(ramAllocC(sizeof(uint32_t) * 2 * count));
  if (index_ == nullptr) {
    ramFreeC(packed_);
    packed_ = nullptr;
    return 1;
  }
  const unsigned char* p = packed_;
  for (uint32_t i = 0; i < count; ++i) {
    index_[2 * i] = static_cast<uint32_t>(p - packed_);
    index_[2 * i + 1] = textLength(p);
    p += index_[2 * i + 1] + 3;
  }
  entries_ = count;
  return 0;
}

int ZuKeywordList::lookup(const unsigned char* word, int16_t* value) const {
  return lookup(word, textLength(word), value);
}

int ZuKeywordList::lookup(const unsigned char* word, uint32_t length, int16_t* value) const {
  if (packed_ == nullptr || word == nullptr) return 1;
  // Texts of other lengths are never equal, and ASCII folds the same in
  // every locale, so most keywords are passed over without asking the
  // locale: every word of a statement is looked up here.
  const unsigned char first = length != 0 ? zutext::asciiUpper(word[0]) : 0;
  for (uint32_t i = 0; i < entries_; ++i) {
    if (index_[2 * i + 1] != length) continue;
    const unsigned char* p = packed_ + index_[2 * i];
    bool equal;
    if (caseSensitive_)
      equal = memcmp(p, word, length) == 0;
    else if ((p[0] | first) < 0x80 && zutext::asciiUpper(p[0]) != first)
      equal = false;
    else
      equal = strEqualCi(p, length, word, length) != 0;
    if (equal) {
      if (value != nullptr) *value = static_cast<int16_t>(p[length + 1] | p[length + 2] << 8);
      return 0;
    }
  }
  return 1;
}

// ---- ZuLexer ----

int16_t ZuLexer::numberOf(uint32_t character) {
  switch (character) {
    case '~': return 8;
    case '`': return 9;
    case '!': return 10;
    case '@': return 11;
    case '#': return 12;
    case '$': return 13;
    case '%': return 14;
    case '^': return 15;
    case '&': return 16;
    case '*': return 17;
    case '(': return 18;
    case ')': return 19;
    case '-': return 20;
    case '_': return 21;
    case '+': return 22;
    case '=': return 23;
    case '|': return 24;
    case '\\': return 25;
    case '{': return 26;
    case '[': return 27;
    case '}': return 28;
    case ']': return 29;
    case ':': return 30;
    case ';': return 31;
    case '"': return 32;
    case '\'': return 33;
    case '<': return 34;
    case ',': return 35;
    case '>': return 36;
    case '.': return 37;
    case '?': return 38;
    case '/': return 39;
    default: return 0;
  }
}

ZuLexer::ZuLexer() : current_(&main_) { main_.setFlag(ZU_SCAN_DECIMALS, 0); }

ZuLexer::ZuLexer(const unsigned char* text, ZuKeywordList* keywords) : ZuLexer(text, ZU_CP_ANSI, keywords) {}

ZuLexer::ZuLexer(const unsigned char* text, zuCPType cp, ZuKeywordList* keywords)
    : current_(&main_), keywords_(keywords) {
  newString(text, cp);
}

ZuLexer::~ZuLexer() {
  delete literal_;
  ramFreeC(text_);
  ramFreeC(validFirst_);
  ramFreeC(validMiddle_);
  ramFreeC(validBoth_);
}

void ZuLexer::dropLiteral() {
  delete literal_;
  literal_ = nullptr;
  current_ = &main_;
}

void ZuLexer::newString(const unsigned char* text) { newString(text, codePage_); }

void ZuLexer::newString(const unsigned char* text, zuCPType cp) {
  dropLiteral();
  codePage_ = cp;
  main_.setScanString(text, textLength(text), cp);
  // A full stop between digits is a token of its own for grammars.
  main_.setFlag(ZU_SCAN_DECIMALS, 0);
  main_.getToken(token_, 0u, 0u);
  literalToken_ = token_;
  split_ = 0;
}

int ZuLexer::setText(const unsigned char* bytes, uint32_t count, unsigned char** text) {
  if (count + 1 > textCapacity_) {
    uint32_t capacity = (count + 64) & ~uint32_t{63};
    auto* grown = static_cast<unsigned char*>(ramAllocC(capacity));
    if (grown == nullptr) return 1;
    ramFreeC(text_);
    text_ = grown;
    textCapacity_ = capacity;
  }
  if (count != 0) memcpy(text_, bytes, count);
  text_[count] = 0;
  if (text != nullptr) *text = text_;
  return 0;
}

int ZuLexer::fail(int16_t* number, unsigned char** text) {
  if (number != nullptr) *number = 0;
  setText(token_.data, token_.length, text);
  return 1;
}

int ZuLexer::isOpenableQuote(const ZuToken& token) const {
  if (token.type != ZU_TT_QUOTED || token.length < 2) return 0;
  unsigned char first = token.data[0];
  for (int i = 0; i < 3; ++i) {
    if (main_.getQuoteChar(i) != 0 && main_.getQuoteChar(i) == first) return 1;
  }
  return 0;
}

ZuScanner* ZuLexer::newLiteralScanner() const {
  // The inside, both quotes left out (a quoted token holds at least both).
  uint32_t inside = literalToken_.length >= 2 ? literalToken_.length - 2 : 0;
  auto* scanner = new ZuScanner(inside != 0 ? literalToken_.data + 1 : nullptr, inside, codePage_);
  if (scanner == nullptr) return nullptr;
  scanner->setQuoteChars(0, 0, 0);
  scanner->setFlag(ZU_SCAN_DECIMALS, 0);
  if (scanner->addValidFirstChars(validFirst_) != 0 || scanner->addValidFirstChars(validBoth_) != 0 ||
      scanner->addValidMiddleChars(validMiddle_) != 0 || scanner->addValidMiddleChars(validBoth_) != 0) {
    delete scanner;
    return nullptr;
  }
  return scanner;
}

// The quoted token just read from the main scanner becomes the literal; the
// literal scanner starts with a type-0 token, which marks that nothing has
// been read from it yet.
int ZuLexer::openLiteral(int16_t* number, unsigned char** text) {
  literalToken_ = token_;
  ZuScanner* scanner = newLiteralScanner();
  if (scanner == nullptr) return 1;
  delete literal_;
  literal_ = scanner;
  current_ = literal_;
  literal_->getToken(token_, 0u, 0u);
  split_ = 0;
  if (number != nullptr) *number = ZU_LEX_LITERAL_QUOTE;
  return setText(literalToken_.data, 1, text);
}

int ZuLexer::closeLiteral(int16_t* number, unsigned char** text) {
  dropLiteral();
  token_ = literalToken_;
  // Handed out: the next call reads on, however long the literal was.
  split_ = 1;
  if (number != nullptr) *number = ZU_LEX_LITERAL_QUOTE;
  return setText(literalToken_.data + literalToken_.length - 1, 1, text);
}

namespace {

// Tokens handed out one character per call.
bool isSplit(const ZuToken& token) { return token.type == ZU_TT_SPECIAL || token.type >= ZU_TT_OUTER_JOIN; }

}  // namespace

int ZuLexer::nextToken(int16_t* number, unsigned char** text) {
  if (split_ == 0 || !isSplit(token_) || static_cast<uint32_t>(split_) >= token_.length) {
    split_ = 0;
    bool inLiteral = tokenIsLiteral() != 0;
    bool firstRead = inLiteral && token_.type == ZU_TT_NONE;
    current_->getToken(token_);
    if (inLiteral && token_.type == ZU_TT_END) {
      if (!firstRead) return closeLiteral(number, text);
      // An empty literal (or one of blanks) still gives grammars one word.
      if (number != nullptr) *number = ZU_LEX_WORD;
      return setText(literalToken_.data + 1, literalToken_.length - 2, text);
    }
    if (!inLiteral && isOpenableQuote(token_)) return openLiteral(number, text);
  }
  return thisToken(number, text, 1);
}

int ZuLexer::thisToken(int16_t* number, unsigned char** text, int advance) {
  int16_t mapped = 0;
  switch (token_.type) {
    case ZU_TT_NONE:
    case ZU_TT_END:
    case ZU_TT_QUOTED:
    case ZU_TT_UNTERMINATED:
    case ZU_TT_NUMBER:
      mapped = static_cast<int16_t>(token_.type);
      break;
    case ZU_TT_WORD:
      if (setText(token_.data, token_.length, text) != 0) return 1;
      if (number != nullptr) {
        *number = ZU_LEX_WORD;
        if (keywords_ != nullptr) keywords_->lookup(text_, token_.length, number);
      }
      return 0;
    case ZU_TT_RAW:
    case ZU_TT_NAME:
    case ZU_TT_DELIMITED:
    case ZU_TT_DECIMAL:
    case ZU_TT_COMMENT:
      return fail(number, text);
    default: {
      // Operators, the outer-join marker and special characters: one
      // character per call.
      if (token_.length == 0) return fail(number, text);
      if (token_.type == ZU_TT_SPECIAL && token_.length != 1) return fail(number, text);
      uint32_t at = static_cast<uint32_t>(split_);
      if (at >= token_.length) at = token_.length - 1;
      mapped = numberOf(token_.data[at]);
      if (mapped == 0) return fail(number, text);
      if (advance != 0 && split_ < 0x7FFF) ++split_;
      if (number != nullptr) *number = mapped;
      return setText(token_.data + at, 1, text);
    }
  }
  if (number != nullptr) *number = mapped;
  return setText(token_.data, token_.length, text);
}

int ZuLexer::backup() {
  if (split_ > 1 && isSplit(token_)) {
    --split_;
    return 0;
  }
  if (tokenIsLiteral()) {
    if (token_.type == ZU_TT_NONE) {
      // Back over the opening quote: the quoted token is read again.
      dropLiteral();
      main_.unGetToken(literalToken_);
      token_ = literalToken_;
    } else if (token_.type == ZU_TT_END) {
      // Back over the contents handed out whole (or the word of an empty
      // literal): the literal starts again behind its opening quote.
      literal_->setPosition(0);
      literal_->getToken(token_, 0u, 0u);
    } else {
      literal_->unGetToken(token_);
    }
    split_ = 0;
    return 0;
  }
  if (split_ > 0 && isOpenableQuote(token_)) {
    // Back over a closing quote: the literal opens again at its end, so the
    // closing quote comes out next.
    ZuScanner* scanner = newLiteralScanner();
    if (scanner == nullptr) return 1;
    literal_ = scanner;
    current_ = literal_;
    literal_->setPosition(literal_->getTextLength());
    literal_->getToken(token_);
    split_ = 0;
    return 0;
  }
  current_->unGetToken(token_);
  split_ = 0;
  return 0;
}

void ZuLexer::setLiteralQuoteChars(uint16_t quote1, uint16_t quote2, uint16_t quote3) {
  current_->setQuoteChars(quote1, quote2, quote3);
}

int ZuLexer::setValidChars(const unsigned char* first, const unsigned char* middle, const unsigned char* both) {
  unsigned char* firstCopy = copyText(first);
  unsigned char* middleCopy = copyText(middle);
  unsigned char* bothCopy = copyText(both);
  if ((first != nullptr && firstCopy == nullptr) || (middle != nullptr && middleCopy == nullptr) ||
      (both != nullptr && bothCopy == nullptr)) {
    ramFreeC(firstCopy);
    ramFreeC(middleCopy);
    ramFreeC(bothCopy);
    return 1;
  }
  ramFreeC(validFirst_);
  ramFreeC(validMiddle_);
  ramFreeC(validBoth_);
  validFirst_ = firstCopy;
  validMiddle_ = middleCopy;
  validBoth_ = bothCopy;
  if (main_.addValidFirstChars(first) != 0 || main_.addValidFirstChars(both) != 0 ||
      main_.addValidMiddleChars(middle) != 0 || main_.addValidMiddleChars(both) != 0) {
    return 1;
  }
  return 0;
}

int ZuLexer::getLiteralContents(unsigned char** contents) {
  if (!tokenIsLiteral()) return 1;
  if (setText(literalToken_.data + 1, literalToken_.length - 2, contents) != 0) return 1;
  // The rest of the literal is passed over: the closing quote comes next.
  literal_->setPosition(literal_->getTextLength());
  literal_->getToken(token_);
  split_ = 0;
  return 0;
}

int ZuLexer::getPosition(ZuToken** token, int16_t* split, ZuScanner** literalScanner, ZuToken* literalToken) {
  ZuScanner* scanner = nullptr;
  if (tokenIsLiteral()) {
    scanner = newLiteralScanner();
    if (scanner == nullptr) return 1;
    scanner->setPosition(literal_->getPosition());
  }
  auto* copy = new ZuToken(token_);
  if (copy == nullptr) {
    delete scanner;
    return 1;
  }
  if (token != nullptr) {
    *token = copy;
  } else {
    delete copy;
  }
  if (split != nullptr) *split = split_;
  if (literalScanner != nullptr) {
    *literalScanner = scanner;
  } else {
    delete scanner;
  }
  if (literalToken != nullptr) *literalToken = literalToken_;
  return 0;
}

int ZuLexer::setPosition(const ZuToken* token, int16_t split, const ZuScanner* literalScanner,
                         const ZuToken* literalToken) {
  dropLiteral();
  if (literalScanner != nullptr && literalToken != nullptr && isOpenableQuote(*literalToken)) {
    // The main scanner goes on behind the literal; a new literal scanner
    // takes the saved one's place, so the caller keeps what it saved.
    literalToken_ = *literalToken;
    ZuToken again;
    main_.unGetToken(literalToken_);
    main_.getToken(again);
    literal_ = newLiteralScanner();
    if (literal_ == nullptr) return 1;
    current_ = literal_;
  }
  split_ = 0;
  if (token == nullptr) {
    current_->setPosition(0);
    current_->getToken(token_, 0u, 0u);
    return 0;
  }
  if (token->type == ZU_TT_NONE) {
    // Nothing was read at the saved point: the scanner waits before it.
    current_->setPosition(token->offset);
    token_ = *token;
  } else {
    current_->unGetToken(*token);
    current_->getToken(token_);
  }
  split_ = split > 0 ? split : 0;
  return 0;
}
