// The extremes of every integer type a driver may hold, with their decimal
// text, for the tests that check each type keeps its full value.
#ifndef ZU_TESTS_SUPPORT_INTEGER_EXTREMES_H
#define ZU_TESTS_SUPPORT_INTEGER_EXTREMES_H

#include <climits>
#include <cstring>
#include <string>
#include <variant>

namespace zutest {

using AnyInteger = std::variant<short, unsigned short, int, unsigned, long, unsigned long, long long,
                                unsigned long long, signed char, unsigned char>;

struct IntegerCase {
  AnyInteger value;
  const char* text;
};

// signed char and unsigned char (int8_t, uint8_t) are numbers; plain char
// is a character and is not here.
inline const IntegerCase kIntegerExtremes[] = {
    {short{SHRT_MIN}, "-32768"},
    {static_cast<unsigned short>(USHRT_MAX), "65535"},
    {INT_MIN, "-2147483648"},
    {UINT_MAX, "4294967295"},
    {LONG_MIN, "-9223372036854775808"},
    {ULONG_MAX, "18446744073709551615"},
    {LLONG_MIN, "-9223372036854775808"},
    {LLONG_MAX, "9223372036854775807"},
    {ULLONG_MAX, "18446744073709551615"},
    {static_cast<signed char>(SCHAR_MIN), "-128"},
    {static_cast<unsigned char>(UCHAR_MAX), "255"},
    {static_cast<signed char>(-1), "-1"},
    {0L, "0"},
};

inline std::u16string widenAscii(const char* ascii) {
  return std::u16string(ascii, ascii + std::strlen(ascii));
}

}  // namespace zutest

#endif
