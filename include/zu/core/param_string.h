// UTF-16 text with numbered placeholders (%s1 ... %s9, %sx10 ...; %d1 ...)
// that parameters fill in order of arrival. Error messages are built so.
#ifndef ZU_CORE_PARAM_STRING_H
#define ZU_CORE_PARAM_STRING_H

#include "zu/base/export.h"
#include "zu/base/integers.h"

#include <cstdint>

#include "zu/core/zu_string.h"

// Fills placeholders only in template text: a value set earlier is never
// searched for later placeholders, while text appended later is template
// text. Owns its buffer and the table of value stretches. One thread at a
// time.
class ZU_EXPORT ZuParamStringW : public ZuStringW {
 public:
  ZuParamStringW() = default;
  ~ZuParamStringW() override;

  // Each frees the current text, resets the counter and sets or clears the
  // sticky error flag by the outcome. 0/1.
  int initialize(const char16_t* text);
  int initialize(const char16_t* text, uint32_t count);
  int initialize(uint32_t capacity);  // empty, with room for capacity units
  int initialize(const char* bytes, uint32_t count, zuCPType cp);
  int initialize(const char* bytes, uint32_t count, UConverter* converter);
  int initialize(const char* bytes, uint32_t count, int32_t characterSet);

  // Each increments the counter and replaces every placeholder of the new
  // number ("s" for text and views, "d" for numbers) by the value. 0/1; a
  // failure sets the sticky error flag.
  int setParam(const char16_t* text);  // null deletes the placeholders
  int setParam(const ZuSubStringW& view);
  int setParam(uint32_t value);
  int setParam(int32_t value);
  int setParam(uint64_t value);
  int setParam(int64_t value);
  // Every other integer type with its full value (zu/base/integers.h); a
  // char is one unit of text, as ZuStringW::concat(char) appends it.
  template <typename T, ZuIfNumber<T> = 0>
  int setParam(T value) { return setParam(static_cast<ZuFormatInt<T>>(value)); }
  int setParam(char c) { return setParam(oneUnit(c).units); }
  template <typename T, ZuIfWideCharacter<T> = 0>
  int setParam(T) = delete;
  // Sets text as a literal: quote + text with inner quotes doubled + quote.
  int setQuotedParam(const char16_t* text, char16_t quote);
  // Fill only while the error flag is clear, so a chain stops at a failure.
  ZuParamStringW& operator<<(const char16_t* text);
  ZuParamStringW& operator<<(const ZuSubStringW& view);
  ZuParamStringW& operator<<(uint32_t value);
  ZuParamStringW& operator<<(int32_t value);
  ZuParamStringW& operator<<(uint64_t value);
  ZuParamStringW& operator<<(int64_t value);
  template <typename T, ZuIfNumber<T> = 0>
  ZuParamStringW& operator<<(T value) { return *this << static_cast<ZuFormatInt<T>>(value); }
  ZuParamStringW& operator<<(char c) { return *this << oneUnit(c).units; }
  template <typename T, ZuIfWideCharacter<T> = 0>
  ZuParamStringW& operator<<(T) = delete;

  int hasError() const { return (paramFlags & 1) != 0; }
  // Makes text appended from now on take parameters from number 1 again.
  void restartParameters() { paramCounter = 0; }

  // Builds "%" kind ["x"] number into buf (room for 16 units); returns the
  // number of digits.
  static uint32_t buildMatchString(char16_t* buf, char16_t kind, uint32_t number);

  uint16_t paramCounter = 0;
  uint8_t paramFlags = 0;  // bit 0: sticky error

  // Where parameter values stand in the text: pairs (start, length) in
  // units, ascending and disjoint.
  uint32_t* valueRanges = nullptr;
  uint32_t rangeCount = 0;

 private:
  struct OneUnit {
    char16_t units[2];
  };
  static OneUnit oneUnit(char c) { return {{static_cast<char16_t>(static_cast<unsigned char>(c)), 0}}; }
  int fill(char16_t kind, const char16_t* value, uint32_t valueCount);
  void dropRanges();
  int settle(int result);
};

// The byte twin: the same placeholders and rules over text in the string's
// code page. Owns its buffer and the table of value stretches. One thread
// at a time.
class ZU_EXPORT ZuParamString : public ZuString {
 public:
  ZuParamString() = default;
  ~ZuParamString() override;

  // As ZuParamStringW's: each frees the current text, resets the counter
  // and sets or clears the sticky error flag by the outcome. 0/1.
  int initialize(const char* text);
  int initialize(const char* text, zuCPType cp);
  int initialize(const unsigned char* text, uint32_t count);  // ZU_CP_ANSI
  int initialize(const unsigned char* text, uint32_t count, zuCPType cp);
  int initialize(uint32_t capacity);  // empty, with room for capacity bytes; ZU_CP_ANSI
  int initialize(uint32_t capacity, zuCPType cp);

  int setParam(const char* text);  // null deletes the placeholders
  int setParam(const ZuSubString& view);
  int setParam(uint32_t value);
  int setParam(int32_t value);
  int setParam(uint64_t value);
  int setParam(int64_t value);
  // Every other integer type with its full value (zu/base/integers.h); a
  // char is one byte of text, as ZuString::concat(char) appends it.
  template <typename T, ZuIfNumber<T> = 0>
  int setParam(T value) { return setParam(static_cast<ZuFormatInt<T>>(value)); }
  int setParam(char c) {
    const char text[2] = {c, 0};
    return setParam(text);
  }
  template <typename T, ZuIfWideCharacter<T> = 0>
  int setParam(T) = delete;
  int setQuotedParam(const char* text, unsigned char quote);  // in the template's code page
  ZuParamString& operator<<(const char* text);
  ZuParamString& operator<<(const ZuSubString& view);
  ZuParamString& operator<<(uint32_t value);
  ZuParamString& operator<<(int32_t value);
  ZuParamString& operator<<(uint64_t value);
  ZuParamString& operator<<(int64_t value);
  template <typename T, ZuIfNumber<T> = 0>
  ZuParamString& operator<<(T value) { return *this << static_cast<ZuFormatInt<T>>(value); }
  ZuParamString& operator<<(char c) {
    const char text[2] = {c, 0};
    return *this << text;
  }
  template <typename T, ZuIfWideCharacter<T> = 0>
  ZuParamString& operator<<(T) = delete;

  int hasError() const { return (paramFlags & 1) != 0; }
  void restartParameters() { paramCounter = 0; }
  static uint32_t buildMatchString(unsigned char* buf, unsigned char kind, uint32_t number);

  uint16_t paramCounter = 0;
  uint8_t paramFlags = 0;  // bit 0: sticky error
  uint32_t* valueRanges = nullptr;
  uint32_t rangeCount = 0;
};

#endif
