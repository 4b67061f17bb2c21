// Numbers to decimal text, for byte, UTF-16 and byte-swapped UTF-16 text.
// No state is kept: any thread may call them. zu/conv/number_text.h adds
// text to numbers.
#ifndef ZU_CORE_NUMBER_FORMAT_H
#define ZU_CORE_NUMBER_FORMAT_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/base/integers.h"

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
