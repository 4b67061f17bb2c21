// Decimal text to numbers and numbers to decimal text, for byte and UTF-16
// text. No state is kept: any thread may call them. Numbers to text are
// core's (zu/core/number_format.h), included here.
#ifndef ZU_CONV_NUMBER_TEXT_H
#define ZU_CONV_NUMBER_TEXT_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/core/number_format.h"

// Text to number: 0 success, 1 with error 2701 (out of range for the
// target) or 2702 (not a number) recorded, the text as its parameter; the
// target is left alone on failure. Byte text: white space and "+" signs may
// lead, white space may trail; signed targets take a "-" after the leading
// white space; an empty or blank text is 0. UTF-16 text: one "+" and white
// space may lead (any Unicode digits count), white space may trail; an
// empty or blank text is error 2702. Lengths count bytes or units; the
// forms without a length read up to the terminator.
ZU_EXPORT int convert(const char* text, uint64_t* value);
ZU_EXPORT int convert(const char* text, int64_t* value);
ZU_EXPORT int convert(const char* text, uint32_t* value);
ZU_EXPORT int convert(const char* text, int32_t* value);
ZU_EXPORT int convert(const char* text, uint16_t* value);
ZU_EXPORT int convert(const char* text, int16_t* value);
ZU_EXPORT int convert(const char* text, uint8_t* value);
ZU_EXPORT int convert(const char* text, int8_t* value);
ZU_EXPORT int convert(const char* text, uint32_t length, uint64_t* value);
ZU_EXPORT int convert(const char* text, uint32_t length, int64_t* value);
ZU_EXPORT int convert(const char* text, uint32_t length, uint32_t* value);
ZU_EXPORT int convert(const char* text, uint32_t length, int32_t* value);
ZU_EXPORT int convert(const char* text, uint32_t length, uint16_t* value);
ZU_EXPORT int convert(const char* text, uint32_t length, int16_t* value);
ZU_EXPORT int convert(const char* text, uint32_t length, uint8_t* value);
ZU_EXPORT int convert(const char* text, uint32_t length, int8_t* value);
ZU_EXPORT int convert(const char16_t* text, uint64_t* value);
ZU_EXPORT int convert(const char16_t* text, int64_t* value);
ZU_EXPORT int convert(const char16_t* text, uint32_t* value);
ZU_EXPORT int convert(const char16_t* text, int32_t* value);
ZU_EXPORT int convert(const char16_t* text, uint16_t* value);
ZU_EXPORT int convert(const char16_t* text, int16_t* value);
ZU_EXPORT int convert(const char16_t* text, uint8_t* value);
ZU_EXPORT int convert(const char16_t* text, int8_t* value);
ZU_EXPORT int convert(const char16_t* text, uint32_t length, uint64_t* value);
ZU_EXPORT int convert(const char16_t* text, uint32_t length, int64_t* value);
ZU_EXPORT int convert(const char16_t* text, uint32_t length, uint32_t* value);
ZU_EXPORT int convert(const char16_t* text, uint32_t length, int32_t* value);
ZU_EXPORT int convert(const char16_t* text, uint32_t length, uint16_t* value);
ZU_EXPORT int convert(const char16_t* text, uint32_t length, int16_t* value);
ZU_EXPORT int convert(const char16_t* text, uint32_t length, uint8_t* value);
ZU_EXPORT int convert(const char16_t* text, uint32_t length, int8_t* value);

// Every other integer type (long long and unsigned long long here; see
// zu/base/integers.h) reaches the overload of its width and signedness.
template <typename Text, typename T, ZuIfTextUnit<Text> = 0, ZuIfNumber<T> = 0>
int convert(const Text* text, T* value) {
  ZuSameWidthInt<T> fixed;
  int result = convert(text, &fixed);
  if (result == 0) *value = static_cast<T>(fixed);
  return result;
}
template <typename Text, typename T, ZuIfTextUnit<Text> = 0, ZuIfNumber<T> = 0>
int convert(const Text* text, uint32_t length, T* value) {
  ZuSameWidthInt<T> fixed;
  int result = convert(text, length, &fixed);
  if (result == 0) *value = static_cast<T>(fixed);
  return result;
}

#endif
