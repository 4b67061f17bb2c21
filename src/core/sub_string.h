// Views: a stretch of byte text (in a zuCPType) or of UTF-16 text that the
// view names but does not own.
#ifndef ZU_CORE_SUB_STRING_H
#define ZU_CORE_SUB_STRING_H

#include <cstdint>

#include "core/object.h"
#include "core/zu_types.h"

// Names length bytes at data; owns nothing and is valid only while the text
// lives. One thread at a time.
class ZuSubString : public ZuObject {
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

  uint32_t getLength() const { return length; }
  const unsigned char* getData() const { return data; }
  zuCPType getCodePage() const { return codePage; }

  uint32_t length = 0;
  uint32_t initialLength = 0;
  unsigned char* data = nullptr;
  zuCPType codePage = ZU_CP_ANSI;
};

// Names length UTF-16 units at data; owns nothing. One thread at a time.
class ZuSubStringW : public ZuObject {
 public:
  ZuSubStringW() = default;
  ZuSubStringW(const char16_t* text, uint32_t count) { initialize(text, count); }
  explicit ZuSubStringW(const char16_t* text);  // NUL-terminated; null is empty
  ZuSubStringW(const ZuSubStringW&) = delete;
  ZuSubStringW& operator=(const ZuSubStringW&) = delete;

  void initialize(const char16_t* text, uint32_t count);

  uint32_t getLength() const { return length; }
  const char16_t* getData() const { return data; }

  uint32_t length = 0;
  char16_t* data = nullptr;
};

#endif
