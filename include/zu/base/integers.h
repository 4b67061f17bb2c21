// Which types the library takes as numbers, and the fixed-width type that
// carries each one, so that every integer type a driver holds reaches the
// overloads with its full value. C++17.
#ifndef ZU_BASE_INTEGERS_H
#define ZU_BASE_INTEGERS_H

#include <cstdint>
#include <type_traits>

// char16_t, char32_t, wchar_t (and char8_t) name characters: they are not
// taken as numbers, and the number overloads refuse them rather than print
// a code.
template <typename T>
struct ZuIsWideCharacter
    : std::bool_constant<std::is_same<T, char16_t>::value || std::is_same<T, char32_t>::value ||
                         std::is_same<T, wchar_t>::value
#if defined(__cpp_char8_t)
                         || std::is_same<T, char8_t>::value
#endif
                         > {};

// Every integer type up to 64 bits but bool and the character types is a
// number. Plain
// char is a character, one byte of text, as ZuString::concat(char) appends
// it; signed char and unsigned char (int8_t, uint8_t) are numbers.
template <typename T>
struct ZuIsNumber
    : std::bool_constant<std::is_integral<T>::value && !std::is_same<T, bool>::value &&
                         !std::is_same<T, char>::value && !ZuIsWideCharacter<T>::value &&
                         sizeof(T) <= sizeof(int64_t)> {};

// The fixed-width type of T's size and signedness: the same range, so a
// value passes through it unchanged.
template <typename T>
using ZuSameWidthInt = std::conditional_t<
    std::is_signed<T>::value,
    std::conditional_t<sizeof(T) == 1, int8_t,
                       std::conditional_t<sizeof(T) == 2, int16_t,
                                          std::conditional_t<sizeof(T) == 4, int32_t, int64_t>>>,
    std::conditional_t<sizeof(T) == 1, uint8_t,
                       std::conditional_t<sizeof(T) == 2, uint16_t,
                                          std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>>;

// The 32-bit type of T's signedness when T fits in 32 bits, else the 64-bit
// one: what the formatting overloads take.
template <typename T>
using ZuFormatInt = std::conditional_t<std::is_signed<T>::value,
                                       std::conditional_t<(sizeof(T) <= 4), int32_t, int64_t>,
                                       std::conditional_t<(sizeof(T) <= 4), uint32_t, uint64_t>>;

// Enables a template for the numbers only.
template <typename T>
using ZuIfNumber = std::enable_if_t<ZuIsNumber<T>::value, int>;
template <typename T>
using ZuIfWideCharacter = std::enable_if_t<ZuIsWideCharacter<T>::value, int>;

#endif
