// Owning strings: a view plus a growable heap buffer (or a caller's fixed
// buffer), in byte and UTF-16 form.
#ifndef ZU_CORE_ZU_STRING_H
#define ZU_CORE_ZU_STRING_H

#include <cstdint>

#include "core/sub_string.h"

// Owns its buffer when ownsBuffer is set (then resize grows it exactly to
// what is asked); a caller's buffer is used as is and never grows. Lengths
// never count the NUL, but every growth leaves room for one. One thread at a
// time.
class ZuString : public ZuSubString {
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
  int concat(const char* text);
  int concat(const unsigned char* text, uint32_t count);

  uint32_t getCapacity() const { return capacity; }

  uint32_t capacity = 0;
  int32_t ownsBuffer = 1;
};

// The UTF-16 twin. Also owns the byte copy last made by asCStr. One thread
// at a time.
class ZuStringW : public ZuSubStringW {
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
  int initialize(uint32_t capacity);
  void initializeWithBuffer(char16_t* buffer, uint32_t capacity, uint32_t count);
  void initializeTakeBuffer(char16_t* buffer, uint32_t capacity, uint32_t count);
  void unInitialize();

  virtual int resize(uint32_t n);  // n units; error 2716 for a buffer not owned
  int ensureCapacity(uint32_t n);

  int concat(const char16_t* text, uint32_t count);
  int concat(const char16_t* text);
  // Replaces every occurrence of pattern by text, left to right; what was
  // put in is never searched again. A null text deletes. 0/1.
  int replaceSubString(const char16_t* pattern, uint32_t patternCount, const char16_t* text,
                       uint32_t textCount);

  // A NUL-terminated byte copy, owned by the string until the next call:
  // UTF-8 for ZU_CP_UTF8, the locale's encoding otherwise. "Out Of Memory"
  // when the copy cannot be made.
  const char* asCStr(zuCPType cp);

  const char16_t* getData() const { return data != nullptr ? data : u""; }
  uint32_t getCapacity() const { return capacity; }

  uint32_t capacity = 0;         // units, room for the NUL included
  char* narrowCopy = nullptr;
  int32_t ownsBuffer = 1;
};

#endif
