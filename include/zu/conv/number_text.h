// Decimal text to numbers and numbers to decimal text, for byte and UTF-16
// text. No state is kept: any thread may call them.
#ifndef ZU_CONV_NUMBER_TEXT_H
#define ZU_CONV_NUMBER_TEXT_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/base/integers.h"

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

// Number to text in a buffer of size characters: decimal digits, "-" for
// negative values, no terminator. Returns the characters written, or 0 when
// they do not fit (the buffer's contents are then unspecified).
ZU_EXPORT int32_t convert(char* buffer, uint32_t size, uint64_t value);
ZU_EXPORT int32_t convert(char* buffer, uint32_t size, int64_t value);
ZU_EXPORT int32_t convert(char* buffer, uint32_t size, uint32_t value);
ZU_EXPORT int32_t convert(char* buffer, uint32_t size, int32_t value);
ZU_EXPORT int32_t convert(char16_t* buffer, uint32_t size, uint64_t value);
ZU_EXPORT int32_t convert(char16_t* buffer, uint32_t size, int64_t value);
ZU_EXPORT int32_t convert(char16_t* buffer, uint32_t size, uint32_t value);
ZU_EXPORT int32_t convert(char16_t* buffer, uint32_t size, int32_t value);
// The same as byte-swapped UTF-16.
ZU_EXPORT int32_t convertUTF16Swap(char16_t* buffer, uint32_t size, uint64_t value);
ZU_EXPORT int32_t convertUTF16Swap(char16_t* buffer, uint32_t size, int64_t value);
ZU_EXPORT int32_t convertUTF16Swap(char16_t* buffer, uint32_t size, uint32_t value);
ZU_EXPORT int32_t convertUTF16Swap(char16_t* buffer, uint32_t size, int32_t value);

// Into a 32-character buffer, terminated; returns the characters before
// the terminator.
constexpr uint32_t ZU_NUMBER_TEXT_SIZE = 32;
ZU_EXPORT int32_t convert(uint64_t value, char* buffer);
ZU_EXPORT int32_t convert(int64_t value, char* buffer);
ZU_EXPORT int32_t convert(uint32_t value, char* buffer);
ZU_EXPORT int32_t convert(int32_t value, char* buffer);
ZU_EXPORT int32_t convert(uint64_t value, char16_t* buffer);
ZU_EXPORT int32_t convert(int64_t value, char16_t* buffer);
ZU_EXPORT int32_t convert(uint32_t value, char16_t* buffer);
ZU_EXPORT int32_t convert(int32_t value, char16_t* buffer);

// Fixed width: fills width columns with spaces and terminates them, then
// writes the value into a field of at most 10 columns at the right end
// (digits right-aligned), or at the left edge with leftAlign (a "-" in the
// first column). A value whose sign and digits do not fit fills the field
// with "*". REQUIRES: buffer holds width + 1 characters. Returns width.
ZU_EXPORT int32_t convert(char* buffer, uint32_t width, int32_t value, int leftAlign);
ZU_EXPORT int32_t convert(char16_t* buffer, uint32_t width, int32_t value, int leftAlign);

// Every other integer type (long long and unsigned long long here; see
// zu/base/integers.h) reaches the overload of its width and signedness.
template <typename Text>
using ZuIfTextUnit = std::enable_if_t<std::is_same<Text, char>::value || std::is_same<Text, char16_t>::value, int>;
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
template <typename Text, typename T, ZuIfTextUnit<Text> = 0, ZuIfNumber<T> = 0>
int32_t convert(Text* buffer, uint32_t size, T value) {
  return convert(buffer, size, static_cast<ZuFormatInt<T>>(value));
}
template <typename T, ZuIfNumber<T> = 0>
int32_t convertUTF16Swap(char16_t* buffer, uint32_t size, T value) {
  return convertUTF16Swap(buffer, size, static_cast<ZuFormatInt<T>>(value));
}
template <typename Text, typename T, ZuIfTextUnit<Text> = 0, ZuIfNumber<T> = 0>
int32_t convert(T value, Text* buffer) {
  return convert(static_cast<ZuFormatInt<T>>(value), buffer);
}

#endif
