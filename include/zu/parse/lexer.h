// The lexer that grammars are written against: scanner tokens become small
// token numbers, multi-character operators come out one character at a
// time, listed keywords get their values, and quoted literals are opened so
// that the quote, the tokens inside and the closing quote come out apart.
#ifndef ZU_PARSE_LEXER_H
#define ZU_PARSE_LEXER_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/base/object.h"
#include "zu/base/types.h"
#include "zu/parse/scanner.h"

// Token numbers of the lexer below 41 that have a meaning of their own; a
// punctuation character's number is listed with ZuLexer::numberOf.
enum ZuLexNumber : int16_t {
  ZU_LEX_NONE = 0,
  ZU_LEX_END = 1,
  ZU_LEX_WORD = 2,
  ZU_LEX_GROUP = 3,          // bracketed text (quoted literals are opened)
  ZU_LEX_UNTERMINATED = 4,
  ZU_LEX_NUMBER = 5,
  ZU_LEX_BACK_QUOTE = 9,
  ZU_LEX_DOUBLE_QUOTE = 32,
  ZU_LEX_SINGLE_QUOTE = 33,
  ZU_LEX_LITERAL_QUOTE = 40,     // a quote opening or closing a literal
  ZU_LEX_LITERAL_CONTENTS = 41,  // a literal's whole inside (grammars only)
};

// Keywords with their values, from a packed list: entries of a
// NUL-terminated keyword followed by its value as two little-endian bytes,
// ended by an empty keyword. One thread at a time.
class ZU_EXPORT ZuKeywordList : public ZuObject {
 public:
  ZuKeywordList();  // empty
  explicit ZuKeywordList(const void* packed);
  ~ZuKeywordList() override;
  ZuKeywordList(const ZuKeywordList&) = delete;
  ZuKeywordList& operator=(const ZuKeywordList&) = delete;

  // Copies a packed list (null empties). 0, or 1 after recording
  // out-of-memory (the list is then empty).
  int init(const void* packed);
  // The value of the first entry equal to word (bytes exactly while case
  // sensitive, else ignoring case): 0 and *value; 1 when none.
  int lookup(const unsigned char* word, int16_t* value) const;
  int lookup(const unsigned char* word, uint32_t length, int16_t* value) const;
  // A new list compares case-sensitively.
  void setCaseSensitiveCompare(int on) { caseSensitive_ = on != 0 ? 1 : 0; }
  int isCaseSensitive() const { return caseSensitive_; }

 private:
  unsigned char* packed_ = nullptr;  // owned; ends with an empty keyword and a zero byte
  // Each keyword's offset in packed_ and its length, in list order: a
  // lookup runs for every word of a statement and should not measure them.
  uint32_t* index_ = nullptr;
  uint32_t entries_ = 0;
  int32_t caseSensitive_ = 1;
};

// Hands out the token numbers of one text. The keyword list is the
// caller's and must outlive the lexer. One thread at a time.
class ZU_EXPORT ZuLexer : public ZuObject {
 public:
  ZuLexer();
  ZuLexer(const unsigned char* text, ZuKeywordList* keywords);  // ZU_CP_ANSI
  ZuLexer(const unsigned char* text, zuCPType cp, ZuKeywordList* keywords);
  ~ZuLexer() override;
  ZuLexer(const ZuLexer&) = delete;
  ZuLexer& operator=(const ZuLexer&) = delete;

  // Scans a new NUL-terminated text (null is empty) from its start.
  void newString(const unsigned char* text);
  void newString(const unsigned char* text, zuCPType cp);
  void setKeywordList(ZuKeywordList* keywords) { keywords_ = keywords; }
  // The current scanner: the literal scanner inside a literal, else the
  // main one.
  ZuScanner* getScanner() { return current_; }

  // The next token's number and text (owned by the lexer, valid until the
  // next call). 0, or 1 for a token that has no number (comments, search
  // mode tokens, decimal numbers, unlisted special characters): *number is
  // then 0 and *text the token's text.
  int nextToken(int16_t* number, unsigned char** text);
  // Maps the current scanner token without reading: inside a split
  // operator the character at the split index (the last one once all are
  // out). advance 1 moves the split index on, as nextToken does; advance 0
  // keeps it, so the same character comes out next time.
  int thisToken(int16_t* number, unsigned char** text, int advance);
  // Steps back one token: inside a split operator one character, else the
  // current token comes out again from the next call. 0, or 1 on memory
  // failure.
  int backup();

  // The current scanner's quote characters (0 switches one off).
  void setLiteralQuoteChars(uint16_t quote1, uint16_t quote2, uint16_t quote3);
  // Copies of the three strings (any may be null): first and both are added
  // to the valid first characters of words, middle and both to the valid
  // middle characters, of the main scanner and every literal scanner. 0,
  // or 1 on memory failure.
  int setValidChars(const unsigned char* first, const unsigned char* middle, const unsigned char* both);

  // 1 while the tokens come from inside a literal.
  int tokenIsLiteral() const { return literal_ != nullptr && current_ == literal_ ? 1 : 0; }
  // The current literal's text without its quotes (owned by the lexer,
  // valid until the next call); the rest of the literal is skipped, so the
  // next token is the closing quote. 0, or 1 outside a literal.
  int getLiteralContents(unsigned char** contents);

  // Saves the position: *token receives a new copy of the current token,
  // *split the split index, *literalScanner a new scanner positioned like
  // the literal scanner (null outside a literal) and *literalToken the
  // literal's whole token. The caller owns and deletes *token and
  // *literalScanner. 0, or 1 after recording out-of-memory.
  int getPosition(ZuToken** token, int16_t* split, ZuScanner** literalScanner, ZuToken* literalToken);
  // Restores a saved position; takes nothing over, so one saved position
  // may be restored any number of times. A null token rewinds the current
  // scanner to its start. 0, or 1 on memory failure.
  int setPosition(const ZuToken* token, int16_t split, const ZuScanner* literalScanner,
                  const ZuToken* literalToken);

  // The number of a punctuation or special character, 0 when it has none.
  static int16_t numberOf(uint32_t character);

 private:
  int setText(const unsigned char* bytes, uint32_t count, unsigned char** text);
  int fail(int16_t* number, unsigned char** text);
  int openLiteral(int16_t* number, unsigned char** text);
  int closeLiteral(int16_t* number, unsigned char** text);
  ZuScanner* newLiteralScanner() const;
  void dropLiteral();
  int isOpenableQuote(const ZuToken& token) const;

  ZuScanner* current_ = nullptr;
  ZuScanner main_;
  ZuScanner* literal_ = nullptr;  // owned; inside a literal only
  ZuToken token_;
  ZuToken literalToken_;
  zuCPType codePage_ = ZU_CP_ANSI;
  unsigned char* text_ = nullptr;  // owned
  uint32_t textCapacity_ = 0;
  int16_t split_ = 0;
  ZuKeywordList* keywords_ = nullptr;
  unsigned char* validFirst_ = nullptr;   // owned copies
  unsigned char* validMiddle_ = nullptr;
  unsigned char* validBoth_ = nullptr;
};

#endif
