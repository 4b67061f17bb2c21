// UTF-16 text with numbered placeholders (%s1 ... %s9, %sx10 ...; %d1 ...)
// that parameters fill in order of arrival. Error messages are built so.
#ifndef ZU_CORE_PARAM_STRING_H
#define ZU_CORE_PARAM_STRING_H

#include <cstdint>

#include "core/object.h"

// Writes value in decimal with a terminator; returns the digits written.
// REQUIRES: out holds 11 units.
uint32_t zuDecimalW(char16_t* out, uint32_t value);

// Owns its heap buffer. One thread at a time.
class ZuStringW : public ZuObject {
 public:
  ZuStringW() = default;
  ~ZuStringW() override;
  ZuStringW(const ZuStringW&) = delete;
  ZuStringW& operator=(const ZuStringW&) = delete;

  int initialize(const char16_t* text);                  // 0/1; null empties
  int initialize(const char16_t* text, uint32_t count);  // 0/1
  int append(const char16_t* text, uint32_t count);      // 0/1
  int append(const char16_t* text);                      // 0/1
  // Replaces every occurrence of pattern by value; 0/1.
  int replaceSubString(const char16_t* pattern, uint32_t patternCount,
                       const char16_t* value, uint32_t valueCount);
  void unInitialize();

  const char16_t* getData() const { return data ? data : u""; }
  uint32_t getLength() const { return length; }

  char16_t* data = nullptr;
  uint32_t length = 0;
  uint32_t capacity = 0;  // units, not counting the terminator
};

// Fills placeholders only in template text: a value set earlier is never
// searched for later placeholders. Owns its buffer and the table of value
// stretches. One thread at a time.
class ZuParamStringW : public ZuStringW {
 public:
  ZuParamStringW() = default;
  ~ZuParamStringW() override;

  int initialize(const char16_t* text);  // resets the counter
  int setParam(const char16_t* text);    // null deletes the placeholders
  int setParam(uint32_t value);
  int setParam(int32_t value);
  ZuParamStringW& operator<<(const char16_t* text);
  ZuParamStringW& operator<<(uint32_t value);
  ZuParamStringW& operator<<(int32_t value);

  int hasError() const { return (paramFlags & 1) != 0; }

  // Builds "%" kind ["x"] number into buf (room for 16 units); returns the
  // number of digits.
  static uint32_t buildMatchString(char16_t* buf, char16_t kind, uint32_t number);

  uint16_t paramCounter = 0;
  uint8_t paramFlags = 0;  // bit 0: sticky error

  // Where parameter values stand in the text: pairs (start, length) in
  // units, ascending and disjoint. Text appended later is template text.
  uint32_t* valueRanges = nullptr;
  uint32_t rangeCount = 0;

 private:
  int fill(char16_t kind, const char16_t* value, uint32_t valueCount);
  void dropRanges();
};

#endif
