// The scanning rules, written once over the unit type: ZuScanner (bytes in
// a code page) and ZuScannerW (UTF-16) each instantiate them with the
// traits that step and classify their characters.
#ifndef ZU_PARSE_SCAN_CORE_H
#define ZU_PARSE_SCAN_CORE_H

#include <unicode/uchar.h>

#include <cstdint>
#include <cstring>

#include "core/text_units.h"
#include "zu/core/array.h"
#include "zu/core/error.h"
#include "zu/core/str_routines.h"
#include "zu/parse/scanner.h"

namespace zuscan {

// A character that is not one unit of its own: never equal to a quote,
// a bracket, a delimiter or any ASCII character the rules look for.
constexpr uint32_t kWide = 0xFFFFFFFFu;

// ASCII classes, the same in every locale.
inline bool asciiAlpha(uint32_t c) { return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); }
inline bool asciiDigit(uint32_t c) { return c >= '0' && c <= '9'; }
// The range from '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage return;
// the space itself is the only other character taken.
inline bool asciiSpace(uint32_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Declared without a body: a scanner type works with ZuScanCore once a specialization supplies
// these members for it.
template <class Scanner>
struct Traits;

// Bytes in a code page: a character may span several bytes. Any character above one byte gets the
// code kWide, so it never matches the ASCII punctuation the rules compare against.
template <>
struct Traits<ZuScanner> {
  using Unit = unsigned char;
  using Token = ZuToken;
  using View = ZuSubString;
  using String = ZuString;

  // REQUIRES: pos < s.length_ (the caller checks).
  static uint32_t sizeAt(const Unit* text, uint32_t available, zuCPType cp) {
    // A byte under 0x80 is taken as a one-byte character without asking zuCharSize.
    return *text < 0x80 ? 1 : zuCharSize(text, available, cp);
  }
  // The character as a code for comparisons: its byte when it is one byte.
  static uint32_t codeOf(const Unit* text, uint32_t size) { return size == 1 ? *text : kWide; }
  // White space by the locale, taken only when the locale's character is
  // the code page's character, so skipping never lands inside one.
  static uint32_t spaceSize(const Unit* text, uint32_t available, uint32_t size) {
    if (*text < 0x80) return asciiSpace(*text) ? 1 : 0;
    // The character is skipped only when the locale's white space is exactly this character. A
    // longer or shorter match gives 0, which stops skipSpace.
    return zuWhiteSpaceSize(text, available) == size ? size : 0;
  }
  static bool isAlpha(const Unit* text, uint32_t size, zuCPType cp) {
    if (*text < 0x80) return asciiAlpha(*text);
    // zuIsAlpha reads up to a NUL: hand it the character alone, since the
    // scanned text need not be terminated.
    unsigned char one[8];
    // The length is capped at 7 so the terminating NUL still fits in the 8-byte buffer. For
    // example, a 2-byte character gives n = 2 and one[2] = 0.
    uint32_t n = size < sizeof one - 1 ? size : static_cast<uint32_t>(sizeof one - 1);
    memcpy(one, text, n);
    one[n] = 0;
    return zuIsAlpha(one, cp) != 0;
  }
  // The character's first byte as a code point, as ICU sees it.
  static bool isDigit(const Unit* text, uint32_t /*size*/) {
    return *text < 0x80 ? asciiDigit(*text) : u_isdigit(static_cast<UChar32>(*text)) != 0;
  }
  static void setView(Token& token, const Unit* data, uint32_t count, zuCPType cp) {
    token.initialize(data, count, cp);
  }
  // The result is used as the item's length in delimited, so trailing characters the trim removes
  // are left out of the token.
  static uint32_t rightTrim(const Unit* text, uint32_t count, zuCPType cp) {
    return strRightTrim(text, count, cp);
  }
  // ci chooses the case-insensitive comparison; isEqual treats 0 as equal.
  static int compare(const Unit* a, uint32_t na, const Unit* b, uint32_t nb, bool ci) {
    return ci ? strCompareCi(a, na, b, nb) : strCompare(a, na, b, nb);
  }
  // The number of units before the terminator. copyChars uses it when given a count of 0, and
  // isInSet uses it to step through its phrase list.
  static uint32_t measure(const Unit* text) { return zutext::unitLength(text); }
  // Replaces oldCount units at `at` with count units of text; a nonzero result is failure.
  static int change(String& s, uint32_t at, uint32_t oldCount, const Unit* text, uint32_t count) {
    return s.changeBytes(at, oldCount, text, count);
  }
  static int assign(String& s, const Unit* text, uint32_t count, zuCPType cp) {
    return s.initialize(text, count, cp);
  }
  static ZuObject* newView(const Unit* data, uint32_t count, zuCPType cp) {
    return new ZuSubString(data, count, cp);
  }
  // On a failed initialize the copy is deleted and nullptr is returned, which parseList reports as
  // failure.
  static ZuObject* newCopy(const Unit* data, uint32_t count, zuCPType cp) {
    auto* copy = new ZuString(cp);
    if (copy != nullptr && copy->initialize(data, count, cp) != 0) {
      delete copy;
      return nullptr;
    }
    return copy;
  }
};

// UTF-16: a surrogate pair is one character of size 2, and the ICU classes below see the full code
// point.
template <>
struct Traits<ZuScannerW> {
  using Unit = char16_t;
  using Token = ZuTokenW;
  using View = ZuSubStringW;
  using String = ZuStringW;

  static uint32_t sizeAt(const Unit* text, uint32_t available, zuCPType) {
    return zutext::wideCharSize(text, available);
  }
  static uint32_t codeOf(const Unit* text, uint32_t size) {
    // A pair combines into one code point above 0xFFFF, so it never equals an ASCII character the
    // rules look for.
    return size == 1 ? *text : zutext::combinePair(text[0], text[1]);
  }
  static uint32_t spaceSize(const Unit* text, uint32_t, uint32_t size) {
    uint32_t c = codeOf(text, size);
    if (c < 0x80) return asciiSpace(c) ? 1 : 0;
    return u_isWhitespace(static_cast<UChar32>(c)) ? size : 0;
  }
  static bool isAlpha(const Unit* text, uint32_t size, zuCPType) {
    uint32_t c = codeOf(text, size);
    return c < 0x80 ? asciiAlpha(c) : u_isalpha(static_cast<UChar32>(c)) != 0;
  }
  static bool isDigit(const Unit* text, uint32_t size) {
    uint32_t c = codeOf(text, size);
    return c < 0x80 ? asciiDigit(c) : u_isdigit(static_cast<UChar32>(c)) != 0;
  }
  // UTF-16 views and strings take no code page; the cp argument is ignored.
  static void setView(Token& token, const Unit* data, uint32_t count, zuCPType) { token.initialize(data, count); }
  static uint32_t rightTrim(const Unit* text, uint32_t count, zuCPType) { return strRightTrim(text, count); }
  static int compare(const Unit* a, uint32_t na, const Unit* b, uint32_t nb, bool ci) {
    return ci ? strCompareCi(a, na, b, nb) : strCompare(a, na, b, nb);
  }
  static uint32_t measure(const Unit* text) { return zutext::unitLength(text); }
  static int change(String& s, uint32_t at, uint32_t oldCount, const Unit* text, uint32_t count) {
    return s.changeChars(at, oldCount, text, count);
  }
  static int assign(String& s, const Unit* text, uint32_t count, zuCPType) { return s.initialize(text, count); }
  static ZuObject* newView(const Unit* data, uint32_t count, zuCPType) { return new ZuSubStringW(data, count); }
  static ZuObject* newCopy(const Unit* data, uint32_t count, zuCPType) {
    auto* copy = new ZuStringW();
    if (copy != nullptr && copy->initialize(data, count) != 0) {
      delete copy;
      return nullptr;
    }
    return copy;
  }
};

}  // namespace zuscan

// Friend of both scanners: the rules over their fields.
struct ZuScanCore {
  template <class S>
  using T = zuscan::Traits<S>;

  static zuCPType cp(const ZuScanner& s) { return s.codePage_; }
  // The wide scanner always reports ZU_CP_UCS2 and has no code page field.
  static zuCPType cp(const ZuScannerW&) { return ZU_CP_UCS2; }

  // ---- characters ----

  // Size of the character at pos (0 at the end), remembered as the last
  // character read.
  template <class S>
  static uint32_t sizeAt(S& s, uint32_t pos) {
    // At or past the end this returns 0 and leaves lastCharSize_ at its previous value.
    if (pos >= s.length_) return 0;
    // The remaining unit count is passed so a multi-unit character is never measured past the
    // text.
    uint32_t size = T<S>::sizeAt(s.text_ + pos, s.length_ - pos, cp(s));
    // Every call records its size here, lookaheads and peeks included, so lastCharSize_ holds the
    // last character measured, not the last one consumed.
    s.lastCharSize_ = size;
    return size;
  }
  template <class S>
  static uint32_t codeAt(const S& s, uint32_t pos, uint32_t size) {
    // The end gives 0, which isQuote never matches because zero quote slots are skipped.
    return pos < s.length_ ? T<S>::codeOf(s.text_ + pos, size) : 0;
  }
  // The code of the character at pos, 0 at the end.
  template <class S>
  static uint32_t peek(S& s, uint32_t pos) {
    // Goes through sizeAt, so a peek also updates lastCharSize_.
    uint32_t size = sizeAt(s, pos);
    return size == 0 ? 0 : T<S>::codeOf(s.text_ + pos, size);
  }
  template <class S>
  static bool isQuote(const S& s, uint32_t c) {
    // A zero slot disables that quote, so setting quotes_[i] to 0 turns off one of the three quote
    // characters.
    return (s.quotes_[0] != 0 && c == s.quotes_[0]) || (s.quotes_[1] != 0 && c == s.quotes_[1]) ||
           (s.quotes_[2] != 0 && c == s.quotes_[2]);
  }
  // 1 when the character of size units at pos is one of the characters of
  // set (stepped the same way).
  template <class S, class String>
  static bool inSet(const S& s, const String& set, uint32_t pos, uint32_t size) {
    // The set is stepped with the same trait as the text, and each of its characters is compared
    // unit for unit. An empty set never matches.
    const auto* chars = set.data;
    for (uint32_t i = 0; i < set.length;) {
      uint32_t n = T<S>::sizeAt(chars + i, set.length - i, cp(s));
      if (n == size && memcmp(chars + i, s.text_ + pos, size * sizeof(*chars)) == 0) return true;
      i += n;
    }
    return false;
  }
  template <class S>
  static bool isAlpha(const S& s, uint32_t pos, uint32_t size) {
    return T<S>::isAlpha(s.text_ + pos, size, cp(s));
  }
  template <class S>
  static bool isDigit(const S& s, uint32_t pos, uint32_t size) {
    return T<S>::isDigit(s.text_ + pos, size);
  }
  template <class S>
  static bool wordGoesOn(const S& s, uint32_t pos, uint32_t size, uint32_t c) {
    // With delimiters set, any character that is not a delimiter continues the word. Otherwise
    // only '_', letters, digits and validMiddle_ do, so "a-b" reads as one word only when '-' is
    // in validMiddle_.
    if (s.delimiters_.length != 0) return !inSet(s, s.delimiters_, pos, size);
    return c == '_' || isAlpha(s, pos, size) || isDigit(s, pos, size) || inSet(s, s.validMiddle_, pos, size);
  }

  template <class S>
  static void setToken(S& s, typename T<S>::Token& token, uint32_t start, uint32_t count, int32_t type) {
    // A scanner with no text gets a null view, not a pointer offset from null.
    T<S>::setView(token, s.text_ != nullptr ? s.text_ + start : nullptr, count, cp(s));
    token.type = type;
    // The offset counts units from the start of the scanned text; the edit methods use it.
    token.offset = start;
  }

  // ---- text ----

  template <class S>
  static void setText(S& s, const typename T<S>::Unit* text, uint32_t count) {
    s.text_ = text;
    // Null text always gives length 0 whatever count says.
    s.length_ = text != nullptr ? count : 0;
    s.position_ = 0;
    // A new text restarts at 0, turns decimal scanning back on and clears the end flag. Quote,
    // bracket and delimiter settings are kept.
    s.flags_ = static_cast<uint8_t>((s.flags_ | ZU_SCAN_DECIMALS) & ~ZU_SCAN_AT_END);
  }
  template <class S>
  static void setDefaultQuotes(S& s) {
    // The default set is single quote, double quote and backquote.
    s.quotes_[0] = '\'';
    s.quotes_[1] = '"';
    s.quotes_[2] = '`';
    s.openBracket_ = S::NoBracket;
    s.closeBracket_ = 0;
    // Turns off both kinds of groups and all comment handling, and clears braceMode_ as well as
    // the bracket.
    s.flags_ = static_cast<uint8_t>(s.flags_ & ~(ZU_SCAN_BRACE_GROUPS | ZU_SCAN_PAREN_GROUPS |
                                                 ZU_SCAN_COMMENT_TOKENS | ZU_SCAN_SKIP_COMMENTS));
    s.braceMode_ = 0;
  }
  template <class S>
  static void setPosition(S& s, uint32_t offset) {
    // An offset past the end is clamped to the length. The end flag is cleared so the next read
    // reports the end again.
    s.position_ = offset < s.length_ ? offset : s.length_;
    s.flags_ = static_cast<uint8_t>(s.flags_ & ~ZU_SCAN_AT_END);
  }
  template <class S, class String>
  static int copyChars(S& s, String& target, const typename T<S>::Unit* chars, uint32_t count, bool append) {
    // A count of 0 with real text means "measure to the terminator", so only a null pointer gives
    // an empty copy.
    if (chars != nullptr && count == 0) count = T<S>::measure(chars);
    if (!append) {
      // Unless appending, the target is emptied first, so a null or empty source leaves it empty.
      target.length = 0;
      if (target.data != nullptr) target.data[0] = 0;
    }
    if (chars == nullptr || count == 0) return 0;
    // A target with no buffer yet is initialized with the scanner's code page; one that has a
    // buffer is appended to.
    if (target.data == nullptr && !append) return T<S>::assign(target, chars, count, cp(s));
    return target.concat(chars, count);
  }

  // ---- the token rules ----

  // Skips white space; a valid first character is never skipped.
  template <class S>
  static void skipSpace(S& s) {
    while (s.position_ < s.length_) {
      uint32_t size = sizeAt(s, s.position_);
      // validFirst_ is checked before the space test, so a listed character that is also white
      // space is left for getToken.
      if (s.validFirst_.length != 0 && inSet(s, s.validFirst_, s.position_, size)) return;
      uint32_t space = T<S>::spaceSize(s.text_ + s.position_, s.length_ - s.position_, size);
      if (space == 0) return;
      s.position_ += space;
    }
  }

  template <class S>
  static int32_t endToken(S& s, typename T<S>::Token& token) {
    // The end token is empty and placed at the length. It also sets ZU_SCAN_AT_END.
    setToken(s, token, s.length_, 0, ZU_TT_END);
    s.flags_ |= ZU_SCAN_AT_END;
    return ZU_TT_END;
  }

  // Moves pos over the quoted literal that starts there (its quote
  // character included); a doubled quote stays inside. False when the text
  // ends first (pos at the end).
  template <class S>
  static bool skipQuoted(S& s, uint32_t& pos) {
    // The opening character's code is the closing code, so a literal opened with '"' closes only
    // at '"'. Tracing 'a''b': at the second quote, peek sees a third, so both are stepped over;
    // the final quote then ends the literal with pos just past it.
    uint32_t size = sizeAt(s, pos);
    uint32_t quote = codeAt(s, pos, size);
    pos += size;
    while (pos < s.length_) {
      size = sizeAt(s, pos);
      uint32_t c = codeAt(s, pos, size);
      pos += size;
      if (c != quote) continue;
      if (peek(s, pos) != quote) return true;
      pos += sizeAt(s, pos);
    }
    return false;
  }

  // Moves pos over the group that starts there with open; quoted literals
  // inside are skipped whole. False when the text ends first.
  template <class S>
  static bool skipGroup(S& s, uint32_t& pos, uint32_t open, uint32_t close) {
    // The character at pos is taken as the opener and depth starts at 1. In "(a(b)c)" depth goes
    // 1, 2, 1, 0 and pos ends just past the last ')'.
    pos += sizeAt(s, pos);
    uint32_t depth = 1;
    while (pos < s.length_) {
      uint32_t size = sizeAt(s, pos);
      uint32_t c = codeAt(s, pos, size);
      // A quoted literal inside is skipped whole, so a bracket inside quotes never changes the
      // depth; an unterminated literal fails the whole group.
      if (isQuote(s, c)) {
        if (!skipQuoted(s, pos)) return false;
        continue;
      }
      pos += size;
      // The closing bracket first: a pair of equal brackets then closes.
      if (c == close) {
        if (--depth == 0) return true;
      } else if (c == open) {
        ++depth;
      }
    }
    return false;
  }

  template <class S>
  static int32_t quoted(S& s, typename T<S>::Token& token) {
    if (s.position_ >= s.length_) return endToken(s, token);
    uint32_t start = s.position_;
    // The token runs from the opening quote to the closing one, both included. When the literal is
    // unterminated it runs to the end of the text and is typed ZU_TT_UNTERMINATED.
    int32_t type = skipQuoted(s, s.position_) ? ZU_TT_QUOTED : ZU_TT_UNTERMINATED;
    setToken(s, token, start, s.position_ - start, type);
    return type;
  }

  template <class S>
  static int32_t group(S& s, typename T<S>::Token& token, uint32_t open, uint32_t close) {
    if (s.position_ >= s.length_) return endToken(s, token);
    uint32_t start = s.position_;
    // A closed bracket group is typed ZU_TT_QUOTED, the same as a quoted literal, with both
    // brackets included.
    int32_t type = skipGroup(s, s.position_, open, close) ? ZU_TT_QUOTED : ZU_TT_UNTERMINATED;
    setToken(s, token, start, s.position_ - start, type);
    return type;
  }

  template <class S>
  static bool commentAt(S& s, uint32_t pos) {
    uint32_t c = peek(s, pos);
    if (c != '-' && c != '/') return false;
    // c is '-' or '/', one unit in both scanners, so pos + 1 is the next character.
    uint32_t next = peek(s, pos + 1);
    return (c == '-' && next == '-') || (c == '/' && next == '*');
  }

  // "--" runs to the end of its line, the line break left out; "/*" runs
  // to its "*/" included. Either may end with the text.
  template <class S>
  static int32_t comment(S& s, typename T<S>::Token& token) {
    // Called where no comment starts, it reads the character as an operator or special instead.
    if (!commentAt(s, s.position_)) return special(s, token);
    uint32_t start = s.position_;
    bool line = peek(s, start) == '-';
    uint32_t pos = start + 2;
    while (pos < s.length_) {
      uint32_t size = sizeAt(s, pos);
      uint32_t c = codeAt(s, pos, size);
      // The line break is left in place for skipSpace.
      if (line && (c == '\n' || c == '\r')) break;
      pos += size;
      if (!line && c == '*' && peek(s, pos) == '/') {
        // '/' is one unit, so +1 steps over it. An unclosed block runs to the end and is still
        // typed ZU_TT_COMMENT.
        pos += 1;
        break;
      }
    }
    s.position_ = pos;
    setToken(s, token, start, pos - start, ZU_TT_COMMENT);
    return ZU_TT_COMMENT;
  }

  // The outer-join marker, an operator (the longest entry that matches) or
  // one special character.
  template <class S>
  static int32_t special(S& s, typename T<S>::Token& token) {
    if (s.position_ >= s.length_) return endToken(s, token);
    uint32_t start = s.position_;
    uint32_t size = sizeAt(s, start);
    uint32_t c = codeAt(s, start, size);
    // "(+)" is tested before the operator table, so its '(' is not read as a single character.
    if (c == '(' && peek(s, start + 1) == '+' && peek(s, start + 2) == ')') {
      s.position_ = start + 3;
      setToken(s, token, start, 3, ZU_TT_OUTER_JOIN);
      return ZU_TT_OUTER_JOIN;
    }
    // The byte scanner's table serves both scanners; an entry with value 0 ends it.
    const auto& table = ZuScanner::Operators;
    for (uint32_t i = 0; c != 0 && table[i].value != 0; ++i) {
      if (table[i].value != c) continue;
      uint32_t next = peek(s, start + 1);
      int32_t type = static_cast<int32_t>(c);
      uint32_t count = 1;
      // A two-character entry follows its one-character entry, with the first character in the
      // high byte and the second in the low byte. The search stops at the first entry that is not
      // such a follower, so it relies on the table's order. A match makes the type the combined
      // value.
      for (uint32_t j = i + 1; table[j].getOpLen() == 2 && table[j].value >> 8 == c; ++j) {
        if ((table[j].value & 0xFF) == next) {
          type = static_cast<int32_t>(table[j].value);
          count = 2;
          break;
        }
      }
      s.position_ = start + count;
      setToken(s, token, start, count, type);
      return type;
    }
    // Anything the table lacks becomes one character of ZU_TT_SPECIAL, multi-unit characters
    // whole.
    s.position_ = start + size;
    setToken(s, token, start, size, ZU_TT_SPECIAL);
    return ZU_TT_SPECIAL;
  }

  template <class S>
  static int32_t getToken(S& s, typename T<S>::Token& token, SearchType search) {
    // The loop repeats only when a skipped comment is followed by more text.
    for (;;) {
      skipSpace(s);
      if (s.position_ >= s.length_) return endToken(s, token);
      uint32_t start = s.position_;
      uint32_t size = sizeAt(s, start);
      uint32_t c = codeAt(s, start, size);
      // The order matters: quotes, then groups, then comments come before the character classes,
      // so a quote or bracket never starts a word.
      if (isQuote(s, c)) return quoted(s, token);
      if (c == '(' && (s.flags_ & ZU_SCAN_PAREN_GROUPS)) return group(s, token, '(', ')');
      if (c == '{' && (s.flags_ & ZU_SCAN_BRACE_GROUPS)) return group(s, token, '{', '}');
      if (s.openBracket_ != S::NoBracket && c == s.openBracket_) return group(s, token, s.openBracket_, s.closeBracket_);
      if (commentAt(s, start)) {
        if (s.flags_ & ZU_SCAN_COMMENT_TOKENS) return comment(s, token);
        if (s.flags_ & ZU_SCAN_SKIP_COMMENTS) {
          // The comment is read into token only to move past it; the next pass overwrites it.
          comment(s, token);
          continue;
        }
      }
      int32_t type;
      // In raw search anything but the four separators starts a token; quotes, groups and comments
      // were already taken above.
      if (search == ZU_SEARCH_RAW && c != ',' && c != '(' && c != ')' && c != '|') {
        type = ZU_TT_RAW;
      } else if (search == ZU_SEARCH_NAME && (c == '_' || c == '#' || isAlpha(s, start, size))) {
        type = ZU_TT_NAME;
      } else if (s.delimiters_.length != 0 && !inSet(s, s.delimiters_, start, size)) {
        type = ZU_TT_WORD;
      } else if (c == '_' || isAlpha(s, start, size) || inSet(s, s.validFirst_, start, size)) {
        type = ZU_TT_WORD;
      } else if (isDigit(s, start, size)) {
        type = ZU_TT_NUMBER;
      } else if (c == '.' && (s.flags_ & ZU_SCAN_DECIMALS) && start + 1 < s.length_ &&
                 isDigit(s, start + 1, sizeAt(s, start + 1))) {
        type = ZU_TT_DECIMAL;
      } else {
        return special(s, token);
      }
      // The first character is consumed here; readOn then extends the token from the next one.
      s.position_ = start + size;
      type = readOn(s, type);
      setToken(s, token, start, s.position_ - start, type);
      return type;
    }
  }

  // Takes the characters that belong to a token of the type; returns the
  // final type.
  template <class S>
  static int32_t readOn(S& s, int32_t type) {
    while (s.position_ < s.length_) {
      uint32_t pos = s.position_;
      uint32_t size = sizeAt(s, pos);
      uint32_t c = codeAt(s, pos, size);
      switch (type) {
        case ZU_TT_NUMBER:
          // '.' switches to decimal without looking at the character after it: "12." at the end of
          // the text reads as a decimal, while "12.+" gives the number "12.".
          if (c == '.' && (s.flags_ & ZU_SCAN_DECIMALS)) {
            type = ZU_TT_DECIMAL;
          } else if (!isDigit(s, pos, size)) {
            return ZU_TT_NUMBER;
          }
          break;
        case ZU_TT_DECIMAL:
          // Only a decimal cut off by the end of the text keeps its type.
          if (!isDigit(s, pos, size)) return ZU_TT_NUMBER;
          break;
        case ZU_TT_RAW:
          // Stops at the space and control codes below '!' and at the separators. kWide is large,
          // so a character of more than one unit goes on.
          if (c < '!' || c == ',' || c == '(' || c == ')' || c == '|') return type;
          break;
        case ZU_TT_NAME:
          // A name also runs on through '#' and '$'.
          if (c != '#' && c != '$' && !wordGoesOn(s, pos, size, c)) return type;
          break;
        default:
          if (!wordGoesOn(s, pos, size, c)) return type;
          break;
      }
      s.position_ = pos + size;
    }
    return type;
  }

  template <class S>
  static int makeToken(S& s, typename T<S>::Token& token, uint32_t offset, uint32_t count) {
    // An offset past the end gives an empty token at the end and returns 1.
    if (offset > s.length_) {
      setToken(s, token, s.length_, 0, ZU_TT_NONE);
      return 1;
    }
    // The count is clamped to the text: with length 10, offset 8 and count 5 the token holds 2
    // units.
    if (count > s.length_ - offset) count = s.length_ - offset;
    setToken(s, token, offset, count, ZU_TT_NONE);
    return 0;
  }

  // ---- delimited items ----

  template <class S>
  static int32_t delimited(S& s, typename T<S>::Token& token, uint32_t delimiter) {
    skipSpace(s);
    if (s.position_ >= s.length_) return endToken(s, token);
    uint32_t start = s.position_;
    uint32_t pos = start;
    uint32_t size = sizeAt(s, pos);
    uint32_t c = codeAt(s, pos, size);
    // A delimiter right at the start gives an empty ZU_TT_NONE item without moving; the caller
    // steps over it.
    if (c == delimiter) {
      setToken(s, token, start, 0, ZU_TT_NONE);
      return ZU_TT_NONE;
    }
    int32_t type = ZU_TT_DELIMITED;
    // In brace mode 1 an item opening with '{' ends at the first lone '}', even past delimiters.
    // "{a}}b}" is one item with both outer braces, and it is not trimmed.
    if (s.braceMode_ == 1 && c == '{') {
      // Only the braced text: "}}" stands for a "}" of the value.
      type = ZU_TT_UNTERMINATED;
      pos += size;
      while (pos < s.length_) {
        size = sizeAt(s, pos);
        c = codeAt(s, pos, size);
        pos += size;
        if (c != '}') continue;
        if (peek(s, pos) != '}') {
          type = ZU_TT_DELIMITED;
          break;
        }
        // '}' is one unit, so +1 steps over the second of the pair.
        pos += 1;
      }
      s.position_ = pos;
      setToken(s, token, start, pos - start, type);
      return type;
    }
    while (pos < s.length_) {
      size = sizeAt(s, pos);
      c = codeAt(s, pos, size);
      if (c == delimiter) break;
      bool closed = true;
      // Quoted literals and enabled groups are skipped whole, so a delimiter inside them does not
      // end the item.
      if (isQuote(s, c)) {
        closed = skipQuoted(s, pos);
      } else if (c == '(' && (s.flags_ & ZU_SCAN_PAREN_GROUPS)) {
        closed = skipGroup(s, pos, '(', ')');
      } else if (c == '{' && (s.flags_ & ZU_SCAN_BRACE_GROUPS)) {
        closed = skipGroup(s, pos, '{', '}');
      } else {
        pos += size;
      }
      // One unclosed literal or group marks the whole item unterminated; its skip has already run
      // to the end of the text.
      if (!closed) type = ZU_TT_UNTERMINATED;
    }
    s.position_ = pos;
    // Trailing white space is dropped from the item's length, while the position stays on the
    // delimiter.
    uint32_t count = T<S>::rightTrim(s.text_ + start, pos - start, cp(s));
    setToken(s, token, start, count, type);
    return type;
  }

  static void emptyArray(ZuArray* array) {
    // An owning array deletes its elements; otherwise they are removed from the end without being
    // deleted.
    if (array->flags & ZuArray::OWNS_ELEMENTS) {
      array->deleteContents();
    } else {
      // Items the array does not own belong to someone else: drop them only.
      while (array->getCount() != 0) array->removeAtIndex(array->getCount() - 1);
    }
  }

  template <class S>
  static int parseList(S& s, ZuArray* array, uint32_t delimiter, bool copies) {
    if (array == nullptr) return 1;
    emptyArray(array);
    // Each element added below is allocated here, so the array is marked as owning them.
    array->flags |= ZuArray::OWNS_ELEMENTS;
    typename T<S>::Token item;
    for (;;) {
      // The list ends only when nothing but white space is left. An empty item before the end is
      // kept, but none is added after a final delimiter: "a," gives one item and ",," gives two.
      if (delimited(s, item, delimiter) == ZU_TT_END) return 0;
      ZuObject* element = copies ? T<S>::newCopy(item.data, item.length, cp(s))
                                 : T<S>::newView(item.data, item.length, cp(s));
      // On failure the items already added stay in the array.
      if (element == nullptr) return 1;
      if (array->add(element) != 0) {
        delete element;
        return 1;
      }
      // Over the delimiter alone: read as a token it might join the next
      // character ("||") and lose the empty item between them.
      uint32_t size = sizeAt(s, s.position_);
      if (size != 0 && codeAt(s, s.position_, size) == delimiter) {
        s.position_ += size;
        continue;
      }
      typename T<S>::Token next;
      // Reached when the character after the item is not the delimiter, as after a braced item.
      // For "{a} ,b" the space is skipped and ',' is read as a token, so the next item starts at
      // "b".
      if (getToken(s, next, ZU_SEARCH_NORMAL) == ZU_TT_END) return 0;
    }
  }

  // ---- phrases ----

  template <class S>
  static int isEqual(S& s, typename T<S>::Token& token, const typename T<S>::Unit* phrase, uint32_t count,
                     bool ci) {
    // The phrase's words are separated by single spaces. The first word is compared with the
    // current token, and each later word with a newly read token.
    if (phrase == nullptr) return 0;
    uint32_t savedPosition = s.position_;
    uint8_t savedFlags = s.flags_;
    uint32_t end = 0;
    uint32_t word = 0;
    bool first = true;
    for (;;) {
      uint32_t stop = word;
      while (stop < count && phrase[stop] != ' ') ++stop;
      const typename T<S>::Unit* text;
      uint32_t length;
      typename T<S>::Token next;
      if (first) {
        text = token.data;
        length = token.length;
      } else {
        // Running out of text before the phrase ends counts as no match.
        if (getToken(s, next, ZU_SEARCH_NORMAL) == ZU_TT_END) break;
        text = next.data;
        length = next.length;
      }
      if (text == nullptr || T<S>::compare(text, length, phrase + word, stop - word, ci) != 0) break;
      end = first ? token.offset + token.length : next.offset + next.length;
      first = false;
      if (stop >= count) {
        // On a full match the token keeps its start, offset and type, and its length grows to the
        // end of the last matched token. "order  by" matching "ORDER BY" with ci covers both words
        // and the spaces between; the scanner stays after "by".
        T<S>::setView(token, token.data, end - token.offset, cp(s));
        return 1;
      }
      word = stop + 1;
    }
    // On any mismatch the position and flags go back to where they were, so a failed test consumes
    // nothing.
    s.position_ = savedPosition;
    s.flags_ = savedFlags;
    return 0;
  }

  template <class S>
  static int isInSet(S& s, typename T<S>::Token& token, const typename T<S>::Unit* set, bool ci) {
    if (set == nullptr) return 0;
    // The set is a run of NUL-terminated phrases ended by an empty one. The first phrase that
    // matches wins and widens the token through isEqual.
    for (const auto* phrase = set; *phrase != 0; phrase += T<S>::measure(phrase) + 1) {
      if (isEqual(s, token, phrase, T<S>::measure(phrase), ci)) return 1;
    }
    return 0;
  }

  // ---- editing ----

  template <class S>
  static int checkEdit(const S& s, const void* token, uint32_t offset, uint32_t count) {
    // Edits go to source_, the string the scanner was given, not to text_ alone.
    if (s.source_ == nullptr) {
      addError(ZU_ERR_SCAN_NO_SOURCE);
      return 1;
    }
    // count is compared with length - offset instead of offset + count, which cannot overflow.
    if (token == nullptr || offset > s.source_->length || count > s.source_->length - offset) {
      addError(ZU_ERR_SCAN_TOKEN_OUTSIDE) << offset << count;
      return 1;
    }
    return 0;
  }
  template <class S>
  static void followSource(S& s) {
    // The edit may have moved the source's buffer, so text_ and length_ are read from it again.
    s.text_ = s.source_->data;
    s.length_ = s.source_->length;
  }

  template <class S, class View>
  static int change(S& s, const typename T<S>::Token* token, const View& text) {
    if (checkEdit(s, token, token ? token->offset : 0, token ? token->length : 0) != 0) return 1;
    uint32_t at = token->offset;
    uint32_t oldCount = token->length;
    uint32_t newCount = text.data != nullptr ? text.length : 0;
    // A null text with no count deletes; a text with count 0 would be read
    // up to its NUL.
    if (T<S>::change(*s.source_, at, oldCount, newCount != 0 ? text.data : nullptr, newCount) != 0) return 1;
    followSource(s);
    // With a token at offset 4 of length 3 replaced by 5 units, a position of 10 becomes 12, a
    // position of 5 inside the token moves to 9, and a position of 4 or less is unchanged.
    if (s.position_ >= at + oldCount) {
      s.position_ = s.position_ - oldCount + newCount;
    } else if (s.position_ > at) {
      s.position_ = at + newCount;
    }
    if (s.position_ > s.length_) s.position_ = s.length_;
    return 0;
  }

  template <class S, class View>
  static int insert(S& s, typename T<S>::Token* token, const View& text) {
    // Insertion goes in front of the token, so only its offset has to lie inside the source.
    if (checkEdit(s, token, token ? token->offset : 0, 0) != 0) return 1;
    uint32_t count = text.data != nullptr ? text.length : 0;
    if (count == 0) return 0;
    uint32_t at = token->offset;
    if (T<S>::change(*s.source_, at, 0, text.data, count) != 0) return 1;
    followSource(s);
    // A position at the token's start also moves, so the inserted text is not scanned again.
    if (s.position_ >= at) s.position_ += count;
    // The token shifts to stay on its own text: with offset 4 and 2 units inserted it moves to 6.
    // Its length is clamped and its view is re-pointed into the new buffer.
    token->offset = at + count;
    uint32_t length = token->length;
    if (length > s.length_ - token->offset) length = s.length_ - token->offset;
    T<S>::setView(*token, s.text_ + token->offset, length, cp(s));
    return 0;
  }
};

#endif
