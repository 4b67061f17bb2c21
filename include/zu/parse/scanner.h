// Scanners that split byte text (in a zuCPType) or UTF-16 text into tokens:
// words, numbers, quoted literals, bracketed groups, comments, operators of
// one or two characters and single special characters; two search modes,
// delimited items for list parsing, phrase matching and in-place editing of
// a scanned string object.
#ifndef ZU_PARSE_SCANNER_H
#define ZU_PARSE_SCANNER_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/base/integers.h"
#include "zu/base/object.h"
#include "zu/base/types.h"
#include "zu/core/sub_string.h"
#include "zu/core/zu_string.h"

class ZuArray;

// Token types. An operator token's type is its value in the operator table
// (ZuScanner::Operators) instead.
enum ZuTokenType : int32_t {
  ZU_TT_NONE = 0,          // nothing read yet, or an empty delimited item
  ZU_TT_END = 1,           // end of text (empty token)
  ZU_TT_WORD = 2,
  ZU_TT_QUOTED = 3,        // quoted literal or bracketed group, delimiters included
  ZU_TT_UNTERMINATED = 4,  // a literal or group that reaches the end of text
  ZU_TT_NUMBER = 5,
  ZU_TT_RAW = 6,           // ZU_SEARCH_RAW run
  ZU_TT_NAME = 7,          // ZU_SEARCH_NAME name
  ZU_TT_DELIMITED = 8,     // getDelimitedToken item
  ZU_TT_DECIMAL = 9,       // decimal number that runs to the end of the text
  ZU_TT_SPECIAL = 10,      // a character that starts nothing else
  ZU_TT_COMMENT = 11,
  ZU_TT_OUTER_JOIN = 12,   // "(+)"
};

// What getToken looks for besides the normal tokens.
enum SearchType : int32_t {
  ZU_SEARCH_NORMAL = 0,
  // Runs of printable characters other than ",()|".
  ZU_SEARCH_RAW = 1,
  // Names that may hold "#" and "$" and start with a letter, "_" or "#".
  ZU_SEARCH_NAME = 2,
};

// Scanner flag bits (setFlag).
enum ZuScanFlags : uint8_t {
  ZU_SCAN_BRACE_GROUPS = 0x01,    // "{...}" is one token (type 3)
  ZU_SCAN_PAREN_GROUPS = 0x02,    // "(...)" is one token (type 3)
  ZU_SCAN_COMMENT_TOKENS = 0x04,  // comments are tokens (type 11)
  ZU_SCAN_SKIP_COMMENTS = 0x08,   // comments are skipped
  ZU_SCAN_DECIMALS = 0x10,        // numbers may hold a decimal point
  ZU_SCAN_AT_END = 0x20,          // the end of text was reached
};

// A token: a view of its text inside the scanned text, its type and the
// offset of its first byte there. Copying copies the view, not the text.
class ZU_EXPORT ZuToken : public ZuSubString {
 public:
  ZuToken() = default;
  ZuToken(const ZuToken& other) : ZuSubString(other.data, other.length, other.codePage) { copyFields(other); }
  ZuToken& operator=(const ZuToken& other) {
    if (this != &other) {
      initialize(other.data, other.length, other.codePage);
      copyFields(other);
    }
    return *this;
  }

  int32_t type = ZU_TT_NONE;
  uint32_t offset = 0;

 private:
  void copyFields(const ZuToken& other) {
    initialLength = other.initialLength;
    type = other.type;
    offset = other.offset;
  }
};

// The UTF-16 twin; offset counts units.
class ZU_EXPORT ZuTokenW : public ZuSubStringW {
 public:
  ZuTokenW() = default;
  ZuTokenW(const ZuTokenW& other) : ZuSubStringW(other.data, other.length), type(other.type), offset(other.offset) {}
  ZuTokenW& operator=(const ZuTokenW& other) {
    if (this != &other) {
      initialize(other.data, other.length);
      type = other.type;
      offset = other.offset;
    }
    return *this;
  }

  int32_t type = ZU_TT_NONE;
  uint32_t offset = 0;
};

struct ZuScanCore;

// Scans byte text in a code page; characters are stepped whole, so a trail
// byte never starts or ends a token. The text is not copied: it must outlive
// the scanner and the tokens. One thread at a time.
class ZU_EXPORT ZuScanner : public ZuObject {
 public:
  // One operator: a character code, or first * 256 + second for two.
  struct OperatorInfo {
    uint32_t value;
    constexpr int getOpLen() const { return value >= 256 ? 2 : 1; }
  };
  static constexpr uint32_t OperatorCount = 44;
  // Each one-character operator is followed by the two-character operators
  // that begin with it; a zero entry ends the table.
  static constexpr OperatorInfo Operators[OperatorCount] = {
      {'?'},   {','},   {'('},   {')'},   {'.'},   {'='},   {15677}, {15658}, {15676}, {15678}, {'+'},
      {11051}, {'&'},   {9766},  {'|'},   {31868}, {'-'},   {11565}, {'/'},   {12079}, {'*'},   {10794},
      {10813}, {'>'},   {15933}, {'<'},   {15421}, {15422}, {'!'},   {8509},  {8508},  {8510},  {';'},
      {':'},   {'{'},   {'}'},   {'$'},   {'#'},   {'%'},   {'@'},   {'"'},   {'\''},  {'`'},   {0}};
  // No custom opening bracket.
  static constexpr uint16_t NoBracket = 0xFFFF;

  ZuScanner();
  explicit ZuScanner(zuCPType cp);
  ZuScanner(const unsigned char* text, uint32_t length);
  ZuScanner(const unsigned char* text, uint32_t length, zuCPType cp);
  explicit ZuScanner(const unsigned char* text);  // NUL-terminated; null is empty
  ZuScanner(const unsigned char* text, zuCPType cp);
  explicit ZuScanner(const ZuSubString* view);  // the view's code page
  explicit ZuScanner(const ZuSubString& view);
  // The string's text and code page; changeToken and insertToken edit it.
  explicit ZuScanner(ZuString* source);
  ~ZuScanner() override;
  ZuScanner(const ZuScanner&) = delete;
  ZuScanner& operator=(const ZuScanner&) = delete;

  // New text from position 0 (the first form in ZU_CP_ANSI); decimal
  // numbers are switched on and the end flag cleared.
  void setScanString(const unsigned char* text, uint32_t length);
  void setScanString(const unsigned char* text, uint32_t length, zuCPType cp);
  void setScanString(const ZuSubString& view);
  void setScanString(ZuString* source);

  // The next token; returns its type. At the end of the text the token is
  // empty with type 1 (ZU_TT_END), however often it is asked for.
  int32_t getToken(ZuToken& token, SearchType search = ZU_SEARCH_NORMAL);
  template <typename T, ZuIfNumber<T> = 0>
  int32_t getToken(ZuToken& token, T search) {
    return getToken(token, static_cast<SearchType>(search));
  }
  // A type-0 token over length bytes at offset, cut to the text. 0, or 1
  // when offset lies past the text.
  int getToken(ZuToken& token, uint32_t offset, uint32_t length);
  // The next token is read again from token's offset.
  void unGetToken(const ZuToken& token);

  // Replace token's bytes in the source string by text, or insert text
  // before token (token's offset and view move behind it); the position
  // moves along when it lies behind the change. Need a source string
  // (ZuScanner(ZuString*)); 0, or 1 after recording the error.
  int changeToken(const ZuToken* token, const ZuSubString& text);
  int insertToken(ZuToken* token, const ZuSubString& text);

  // The next item up to the delimiter (not consumed): type 8, trailing
  // white space removed; type 0 (empty) when the delimiter comes first;
  // type 1 at the end. Quoted literals, and groups whose flags are set,
  // may hold the delimiter. In brace mode 1 an item that starts with "{"
  // ends at its "}" ("}}" inside stands for one); type 4 without one.
  int32_t getDelimitedToken(ZuToken& token, uint16_t delimiter);
  // Empties array, makes it own its items and adds one ZuSubString (or
  // ZuString copy) per delimited item. 0, or 1 on memory failure.
  int parseList(ZuArray* array, unsigned char delimiter);
  int parseListZuString(ZuArray* array, unsigned char delimiter);

  // 1 when token and the tokens after it equal the words of phrase (words
  // separated by single blanks): token then covers them all. Otherwise 0
  // and the position is where it was.
  int isEqual(ZuToken& token, const unsigned char* phrase);
  int isEqualCi(ZuToken& token, const unsigned char* phrase);
  // set: NUL-terminated phrases ended by an empty one; 1 when one matches.
  int isInSet(ZuToken& token, const unsigned char* set);
  int isInSetCi(ZuToken& token, const unsigned char* set);

  // The steps of getToken, each reading from the position: a quoted
  // literal (the position is at its quote), a bracketed group, an operator
  // or special character, a comment ("--" or "/*"). Return the type.
  int32_t getQuotedToken(ZuToken& token);
  int32_t getMatchingSymbols(ZuToken& token, uint16_t open, uint16_t close);
  int32_t getSpecialToken(ZuToken& token);
  int32_t getComment(ZuToken& token);

  // Extra characters that start words (and are then not skipped as white
  // space) and extra characters allowed inside words. The set forms copy
  // (null empties), the add forms append count bytes (0: NUL-terminated).
  // 0, or 1 on memory failure.
  int setValidFirstChars(const ZuString* chars);
  int setValidMiddleChars(const ZuString* chars);
  int addValidFirstChars(const unsigned char* chars, uint32_t count = 0);
  int addValidMiddleChars(const unsigned char* chars, uint32_t count = 0);
  const ZuString& getValidFirstChars() const { return validFirst_; }
  const ZuString& getValidMiddleChars() const { return validMiddle_; }
  // When not empty, a word is any run of characters outside this set.
  int setDelimiters(const unsigned char* chars, uint32_t count = 0);
  const ZuString& getDelimiters() const { return delimiters_; }

  // Quote characters (0 switches one off); the defaults are "'", "\"" and
  // "`". setDefaultQuotes also drops the custom bracket, clears the group
  // and comment flags and sets brace mode 0.
  void setDefaultQuotes();
  void setQuoteChars(uint16_t quote1, uint16_t quote2, uint16_t quote3);
  uint16_t getQuoteChar(int index) const { return index >= 0 && index < 3 ? quotes_[index] : 0; }
  // A custom bracket pair that forms groups (type 3); NoBracket: none.
  void setBrackets(uint16_t open, uint16_t close);
  void setBraceMode(int32_t mode) { braceMode_ = mode; }
  int32_t getBraceMode() const { return braceMode_; }
  // Sets or clears ZuScanFlags bits.
  void setFlag(uint8_t flag, int on) { flags_ = static_cast<uint8_t>(on ? flags_ | flag : flags_ & ~flag); }
  uint8_t getFlags() const { return flags_; }

  uint32_t getPosition() const { return position_; }
  // Moves to offset (cut to the text) and clears the end flag.
  void setPosition(uint32_t offset);
  const unsigned char* getText() const { return text_; }
  uint32_t getTextLength() const { return length_; }
  zuCPType getCodePage() const { return codePage_; }
  void setCodePage(zuCPType cp) { codePage_ = cp; }
  ZuString* getSourceString() const { return source_; }
  // Size of the last character stepped over.
  uint32_t getLastCharSize() const { return lastCharSize_; }

 private:
  friend struct ZuScanCore;

  const unsigned char* text_ = nullptr;
  uint32_t length_ = 0;
  uint16_t quotes_[3] = {'\'', '"', '`'};
  uint32_t position_ = 0;
  ZuString* source_ = nullptr;
  ZuString validFirst_;
  ZuString validMiddle_;
  ZuString delimiters_;
  zuCPType codePage_ = ZU_CP_ANSI;
  uint16_t openBracket_ = NoBracket;
  uint16_t closeBracket_ = 0;
  uint32_t lastCharSize_ = 0;
  uint8_t flags_ = ZU_SCAN_DECIMALS;
  int32_t braceMode_ = 0;
};

// The UTF-16 twin: the same tokens over units, a surrogate pair stepped as
// one character. One thread at a time.
class ZU_EXPORT ZuScannerW : public ZuObject {
 public:
  using OperatorInfo = ZuScanner::OperatorInfo;
  static constexpr uint32_t OperatorCount = ZuScanner::OperatorCount;
  static constexpr const OperatorInfo (&Operators)[OperatorCount] = ZuScanner::Operators;
  static constexpr uint16_t NoBracket = ZuScanner::NoBracket;

  ZuScannerW();
  ZuScannerW(const char16_t* text, uint32_t count);
  explicit ZuScannerW(const char16_t* text);  // NUL-terminated; null is empty
  explicit ZuScannerW(const ZuSubStringW* view);
  explicit ZuScannerW(const ZuSubStringW& view);
  explicit ZuScannerW(ZuStringW* source);
  ~ZuScannerW() override;
  ZuScannerW(const ZuScannerW&) = delete;
  ZuScannerW& operator=(const ZuScannerW&) = delete;

  void setScanString(const char16_t* text, uint32_t count);
  void setScanString(const ZuSubStringW& view);
  void setScanString(ZuStringW* source);

  int32_t getToken(ZuTokenW& token, SearchType search = ZU_SEARCH_NORMAL);
  template <typename T, ZuIfNumber<T> = 0>
  int32_t getToken(ZuTokenW& token, T search) {
    return getToken(token, static_cast<SearchType>(search));
  }
  int getToken(ZuTokenW& token, uint32_t offset, uint32_t count);
  void unGetToken(const ZuTokenW& token);

  int changeToken(const ZuTokenW* token, const ZuSubStringW& text);
  int insertToken(ZuTokenW* token, const ZuSubStringW& text);

  int32_t getDelimitedToken(ZuTokenW& token, uint16_t delimiter);
  int parseList(ZuArray* array, unsigned short delimiter);  // ZuSubStringW items
  int parseListZuString(ZuArray* array, unsigned short delimiter);  // ZuStringW copies

  int isEqual(ZuTokenW& token, const char16_t* phrase);
  int isEqual(ZuTokenW& token, const char16_t* phrase, uint32_t count);
  int isEqualCi(ZuTokenW& token, const char16_t* phrase);
  int isEqualCi(ZuTokenW& token, const char16_t* phrase, uint32_t count);
  int isInSet(ZuTokenW& token, const char16_t* set);
  int isInSetCi(ZuTokenW& token, const char16_t* set);

  int32_t getQuotedToken(ZuTokenW& token);
  int32_t getMatchingSymbols(ZuTokenW& token, uint16_t open, uint16_t close);
  int32_t getSpecialToken(ZuTokenW& token);
  int32_t getComment(ZuTokenW& token);

  int setValidFirstChars(const ZuStringW* chars);
  int setValidMiddleChars(const ZuStringW* chars);
  int addValidFirstChars(const char16_t* chars, uint32_t count = 0);
  int addValidMiddleChars(const char16_t* chars, uint32_t count = 0);
  const ZuStringW& getValidFirstChars() const { return validFirst_; }
  const ZuStringW& getValidMiddleChars() const { return validMiddle_; }
  int setDelimiters(const char16_t* chars, uint32_t count = 0);
  const ZuStringW& getDelimiters() const { return delimiters_; }

  void setDefaultQuotes();
  void setQuoteChars(uint16_t quote1, uint16_t quote2, uint16_t quote3);
  uint16_t getQuoteChar(int index) const { return index >= 0 && index < 3 ? quotes_[index] : 0; }
  void setBrackets(uint16_t open, uint16_t close);
  void setBraceMode(int32_t mode) { braceMode_ = mode; }
  int32_t getBraceMode() const { return braceMode_; }
  void setFlag(uint8_t flag, int on) { flags_ = static_cast<uint8_t>(on ? flags_ | flag : flags_ & ~flag); }
  uint8_t getFlags() const { return flags_; }

  uint32_t getPosition() const { return position_; }
  void setPosition(uint32_t offset);
  const char16_t* getText() const { return text_; }
  uint32_t getTextLength() const { return length_; }
  ZuStringW* getSourceString() const { return source_; }
  uint32_t getLastCharSize() const { return lastCharSize_; }

 private:
  friend struct ZuScanCore;

  const char16_t* text_ = nullptr;
  uint32_t length_ = 0;
  uint16_t quotes_[3] = {'\'', '"', '`'};
  uint32_t position_ = 0;
  ZuStringW* source_ = nullptr;
  ZuStringW validFirst_;
  ZuStringW validMiddle_;
  ZuStringW delimiters_;
  uint16_t openBracket_ = NoBracket;
  uint16_t closeBracket_ = 0;
  uint32_t lastCharSize_ = 0;
  uint8_t flags_ = ZU_SCAN_DECIMALS;
  int32_t braceMode_ = 0;
};

#endif
