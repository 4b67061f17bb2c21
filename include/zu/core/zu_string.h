// Owning strings: a view plus a growable heap buffer (or a caller's fixed
// buffer), in byte and UTF-16 form.
#ifndef ZU_CORE_ZU_STRING_H
#define ZU_CORE_ZU_STRING_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/base/integers.h"
#include "zu/core/sub_string.h"

struct UConverter;

// Owns its buffer when ownsBuffer is set (then resize grows it exactly to
// what is asked); a caller's buffer is used as is and never grows. Lengths
// never count the NUL, but every growth leaves room for one. One thread at a
// time.
class ZU_EXPORT ZuString : public ZuSubString {
 public:
  ZuString() = default;
  explicit ZuString(zuCPType cp) : ZuSubString(cp) {}
  ~ZuString() override;
  ZuString(const ZuString&) = delete;
  ZuString& operator=(const ZuString&) = delete;

  // Copies the text into a buffer of exactly length + 1 bytes and ends it
  // with a NUL; a buffer owned before is released. 0/1.
  int initialize(const char* text);
  int initialize(const char* text, zuCPType cp);
  int initialize(const unsigned char* text, uint32_t count);
  int initialize(const unsigned char* text, uint32_t count, zuCPType cp);
  // An empty string with room for capacity bytes and a NUL. 0/1.
  int initialize(uint32_t capacity);
  int initialize(uint32_t capacity, zuCPType cp);
  // The caller's buffer as is (not owned, never grown), or taken over.
  void initializeWithBuffer(unsigned char* buffer, uint32_t capacity, uint32_t count);
  void initializeWithBuffer(unsigned char* buffer, uint32_t capacity, zuCPType cp, uint32_t count);
  void initializeTakeBuffer(unsigned char* buffer, uint32_t capacity, zuCPType cp, uint32_t count);
  void unInitialize();

  // The buffer becomes n bytes; error 2716 for a buffer not owned. 0/1.
  virtual int resize(uint32_t n);
  // Grows to n bytes when the buffer is absent or smaller. 0/1.
  int ensureCapacity(uint32_t n);

  // Appends without writing a NUL (room for one stays). 0/1.
  int concat(unsigned char byte);
  int concat(char byte) { return concat(static_cast<unsigned char>(byte)); }  // a byte, not a number
  int concat(const char* text);
  int concat(const unsigned char* text, uint32_t count);
  // Appends the value in decimal and a NUL after it. 0/1.
  int concat(uint32_t value);
  int concat(int32_t value);
  int concat(uint64_t value);
  int concat(int64_t value);
  // Every other integer type reaches the overload of its width and
  // signedness (see zu/base/integers.h).
  template <typename T, ZuIfNumber<T> = 0>
  int concat(T value) {
    return concat(static_cast<ZuFormatInt<T>>(value));
  }

  // Replaces oldCount bytes at position by newCount bytes of text (0 with
  // a text: NUL-terminated; a null text opens a gap, or deletes), then
  // writes a NUL. 0/1.
  int changeBytes(uint32_t position, uint32_t oldCount, const unsigned char* text, uint32_t newCount);
  // Every occurrence, left to right; what was put in is never searched
  // again. A null text deletes; a text with textCount 0 is NUL-terminated.
  // 0/1.
  int replaceSubString(const char* pattern, const char* text);
  int replaceSubString(const char* pattern, uint32_t patternCount, const char* text, uint32_t textCount);
  // Replaces the bytes of view, which lies inside this string, by text as
  // changeBytes does. A view elsewhere is refused (EINVAL). 0/1.
  int replaceSubString(const ZuSubString& view, const char* text, uint32_t count);
  // The content becomes quote + content (inner quotes doubled) + quote.
  int addQuotes(unsigned char quote);
  // Appends the view as such a literal; the view may lie in this string.
  int addQuotedBytes(const ZuSubString& view, unsigned char quote);
  // Drops "--" comments (to the line break) and "/* */" comments (an open
  // one to the end) in one scan that keeps '...', "..." and [...] literals
  // whole, so nothing inside a literal is taken for a comment. Returns 0.
  int removeComments();
  // The reverse of addQuotes, in place: the first byte is the quote. 0.
  int removeQuotes();
  // Each run of line breaks (tabs; carriage returns and line feeds)
  // outside quotes becomes one blank, and a run at the end vanishes. Quotes
  // are tracked only when quote1 is not 0. Works in place by length. 0/1.
  int removeLineBreaks(unsigned char quote1, unsigned char quote2, unsigned char quote3);
  int removeTabs(unsigned char quote1, unsigned char quote2, unsigned char quote3);
  int removeLineFeeds(unsigned char quote1, unsigned char quote2, unsigned char quote3);
  // Appends line breaks until the text ends in at least count of them. 0/1.
  int forceEol(uint32_t count);
  // Breaks lines longer than width bytes at their last blank outside
  // quotes (the blank becomes the line break, so the length stays); a line
  // without such a blank stays whole. Returns 0.
  int insertLineBreaks(uint32_t width, unsigned char quote1, unsigned char quote2, unsigned char quote3);

  uint32_t getCapacity() const { return capacity; }

  uint32_t capacity = 0;
  int32_t ownsBuffer = 1;
  int32_t wipes = 0;  // set by ZuStringEx: every release wipes first
};

// The UTF-16 twin. Also owns the byte copy last made by asCStr. One thread
// at a time.
class ZU_EXPORT ZuStringW : public ZuSubStringW {
 public:
  ZuStringW() = default;
  ~ZuStringW() override;
  ZuStringW(const ZuStringW&) = delete;
  ZuStringW& operator=(const ZuStringW&) = delete;

  // Copies (null empties); a buffer owned before is released. 0/1.
  int initialize(const char16_t* text);
  int initialize(const char16_t* text, uint32_t count);
  // count bytes in a code page: type 2 takes count UTF-16 units, type 1 the
  // locale's encoding, anything else UTF-8. Text that does not convert adds
  // error 2737 with state "01004". 0/1.
  int initialize(const char* bytes, uint32_t count, zuCPType cp);
  // count bytes in the converter's or the numbered character set. 0/1.
  int initialize(const char* bytes, uint32_t count, UConverter* converter);
  int initialize(const char* bytes, uint32_t count, int32_t characterSet);
  int initialize(uint32_t capacity);
  void initializeWithBuffer(char16_t* buffer, uint32_t capacity, uint32_t count);
  void initializeTakeBuffer(char16_t* buffer, uint32_t capacity, uint32_t count);
  void unInitialize();

  virtual int resize(uint32_t n);  // n units; error 2716 for a buffer not owned
  int ensureCapacity(uint32_t n);

  // Appends and keeps a NUL after the text. 0/1.
  int concat(char16_t unit);
  int concat(char byte) { return concat(static_cast<char16_t>(static_cast<unsigned char>(byte))); }
  int concat(const char16_t* text, uint32_t count);
  int concat(const char16_t* text);
  // Each byte becomes one unit of the same value (no conversion).
  int concat(const unsigned char* bytes, uint32_t count);
  int concat(uint32_t value);  // decimal
  int concat(int32_t value);
  int concat(uint64_t value);
  int concat(int64_t value);
  // Every other integer type reaches the overload of its width and
  // signedness (see zu/base/integers.h).
  template <typename T, ZuIfNumber<T> = 0>
  int concat(T value) {
    return concat(static_cast<ZuFormatInt<T>>(value));
  }
  // Replaces every occurrence of pattern by text, left to right; what was
  // put in is never searched again. A null text deletes; a text with
  // textCount 0 is NUL-terminated. 0/1.
  int replaceSubString(const char16_t* pattern, uint32_t patternCount, const char16_t* text,
                       uint32_t textCount);
  int replaceSubString(const char16_t* pattern, const char16_t* text);
  // As the byte form: view lies inside this string.
  int replaceSubString(const ZuSubStringW& view, const char16_t* text, uint32_t count);
  int changeChars(uint32_t position, uint32_t oldCount, const char16_t* text, uint32_t newCount);
  int addQuotes(char16_t quote);
  int addQuotedChars(const ZuSubStringW& view, char16_t quote);
  int removeComments();  // as ZuString::removeComments
  int removeQuotes();
  int removeLineBreaks(char16_t quote1, char16_t quote2, char16_t quote3);
  int removeTabs(char16_t quote1, char16_t quote2, char16_t quote3);
  int removeLineFeeds(char16_t quote1, char16_t quote2, char16_t quote3);
  int forceEol(uint32_t count);
  int insertLineBreaks(uint32_t width, char16_t quote1, char16_t quote2, char16_t quote3);

  // A NUL-terminated byte copy, owned by the string until the next call:
  // UTF-8 for ZU_CP_UTF8, the locale's encoding otherwise. "Out Of Memory"
  // when the copy cannot be made.
  const char* asCStr(zuCPType cp);

  const char16_t* getData() const { return data != nullptr ? data : u""; }
  uint32_t getCapacity() const { return capacity; }

  uint32_t capacity = 0;         // units, room for the NUL included
  char* narrowCopy = nullptr;
  int32_t ownsBuffer = 1;
  int32_t wipes = 0;  // set by ZuStringWEx: every release wipes first
};

// A byte string for passwords and keys: its storage is wiped on every
// release (resize, unInitialize through any pointer, destruction).
class ZU_EXPORT ZuStringEx : public ZuString {
 public:
  ZuStringEx() { wipes = 1; }
  explicit ZuStringEx(zuCPType cp) : ZuString(cp) { wipes = 1; }
};

// The UTF-16 twin of ZuStringEx; the narrow copy of asCStr is wiped too.
class ZU_EXPORT ZuStringWEx : public ZuStringW {
 public:
  ZuStringWEx() { wipes = 1; }
};

#endif
