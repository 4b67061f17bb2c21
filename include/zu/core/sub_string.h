// Views: a stretch of byte text (in a zuCPType) or of UTF-16 text that the
// view names but does not own.
#ifndef ZU_CORE_SUB_STRING_H
#define ZU_CORE_SUB_STRING_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/base/object.h"
#include "zu/base/types.h"

class ZuArray;
class ZuString;
class ZuStringW;

// Names length bytes at data; owns nothing and is valid only while the text
// lives. One thread at a time.
class ZU_EXPORT ZuSubString : public ZuObject {
 public:
  ZuSubString() = default;
  ZuSubString(const unsigned char* text, uint32_t count) { initialize(text, count); }
  explicit ZuSubString(const char* text);  // NUL-terminated; null is empty
  explicit ZuSubString(zuCPType cp) : codePage(cp) {}
  ZuSubString(const unsigned char* text, uint32_t count, zuCPType cp) { initialize(text, count, cp); }
  ZuSubString(const char* text, zuCPType cp);
  ZuSubString(const ZuSubString&) = delete;
  ZuSubString& operator=(const ZuSubString&) = delete;

  // Both set the initial length to the length; the first form sets the code
  // page back to ZU_CP_ANSI.
  void initialize(const unsigned char* text, uint32_t count);
  void initialize(const unsigned char* text, uint32_t count, zuCPType cp);

  // Case-insensitive in the locale over both lengths; the other object is a
  // byte view too.
  int compare(const ZuObject* other) const override;

  // The sum of the first five bytes upper-cased: equal ignoring case hashes
  // alike. Empty hashes to 0.
  uint32_t hash() const;

  // Offsets are in bytes; characters are stepped in the code page, so a
  // trail byte never matches. length when not found.
  uint32_t findChar(unsigned char ch, uint32_t start) const;
  uint32_t findSubString(const char* pattern, uint32_t start) const;  // exact bytes
  uint16_t countChar(unsigned char ch) const;  // stops at a NUL byte too
  // The first name (NUL-terminated) equal to the view; count when none.
  uint16_t indexInSet(const char* const* names, uint16_t count) const;
  uint16_t indexInSetCi(const char* const* names, uint16_t count) const;
  int isEnclosedInBraces() const;
  int hasSpecialChars() const;  // a leading "{" or any ";"
  // Shortens the view while its last byte is white space.
  void rightBlankTrim();
  // buffer receives the text without its enclosing quotes (the first byte
  // is the quote), doubled quotes collapsed, NUL-terminated. REQUIRES:
  // buffer holds length + 1 bytes. Returns buffer.
  unsigned char* getCopyUnquoted(unsigned char* buffer) const;
  // buffer receives the text as an apostrophe literal, inner apostrophes
  // doubled and NUL-terminated, whatever quote is: callers build SQL
  // literals with it. REQUIRES: buffer holds 2 * length + 3 bytes.
  unsigned char* getCopyQuoted(unsigned char* buffer, unsigned char quote) const;
  // out becomes the text between enclosing braces, or empty without them.
  int removeEnclosingBracesStr(ZuString& out) const;
  // out becomes the view without its first byte (an opening delimiter),
  // an escape byte dropped and the byte after it taken literally, a lead
  // byte taken with its trail byte (alone when it is the last). Never
  // reads past the view. 0/1.
  int copySpecialStr(ZuString& out, unsigned char escape) const;
  // Appends to array a new ZuString (in the view's code page) for each
  // non-empty line; the text is scanned by length and never written. 0/1.
  int getLines(ZuArray& array) const;

  uint32_t getLength() const { return length; }
  const unsigned char* getData() const { return data; }
  zuCPType getCodePage() const { return codePage; }

  uint32_t length = 0;
  uint32_t initialLength = 0;
  unsigned char* data = nullptr;
  zuCPType codePage = ZU_CP_ANSI;
};

// Names length UTF-16 units at data; owns nothing. One thread at a time.
class ZU_EXPORT ZuSubStringW : public ZuObject {
 public:
  ZuSubStringW() = default;
  ZuSubStringW(const char16_t* text, uint32_t count) { initialize(text, count); }
  explicit ZuSubStringW(const char16_t* text);  // NUL-terminated; null is empty
  ZuSubStringW(const ZuSubStringW&) = delete;
  ZuSubStringW& operator=(const ZuSubStringW&) = delete;

  void initialize(const char16_t* text, uint32_t count);

  // Case-insensitive by code point over both lengths; the other object is a
  // UTF-16 view too.
  int compare(const ZuObject* other) const override;

  // The first six units upper-cased, unit i shifted left by 3 * i bits.
  uint32_t hash() const;

  // As the byte forms, in units; a surrogate pair is one character.
  uint32_t findChar(char16_t ch, uint32_t start) const;
  uint32_t findSubString(const char16_t* pattern, uint32_t start) const;
  uint16_t countChar(char16_t ch) const;
  uint16_t indexInSet(const char16_t* const* names, uint16_t count) const;
  uint16_t indexInSetCi(const char16_t* const* names, uint16_t count) const;
  int isEnclosedInBraces() const;
  int hasSpecialChars() const;
  void rightBlankTrim();
  char16_t* getCopyUnquoted(char16_t* buffer) const;  // REQUIRES: length + 1 units
  char16_t* getCopyQuoted(char16_t* buffer, char16_t quote) const;  // REQUIRES: 2 * length + 3 units
  int removeEnclosingBracesStr(ZuStringW& out) const;
  int copySpecialStr(ZuStringW& out, char16_t escape) const;  // a pair stays whole
  int getLines(ZuArray& array) const;  // lines become ZuStringW objects

  uint32_t getLength() const { return length; }
  const char16_t* getData() const { return data; }

  uint32_t length = 0;
  char16_t* data = nullptr;
};

#endif
