/*
 * Tests the convert overloads between integers and text in both directions, for char and char16_t
 * text. Parsing tolerates blanks and plus signs around the number, reads counted or terminated
 * input, and leaves the target untouched on failure. It records 2701 for a value past the target's
 * own range and 2702 for other bad text. Narrow and wide parsing differ on empty text and repeated
 * plus signs. Formatting writes into sized buffers and returns the length, or 0 when the text does
 * not fit. A fixed-width form pads with blanks or fills with stars.
 */
#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <variant>

#include "zu/conv/conversions.h"
#include "zu/core/error.h"
#include "support/test_support.h"
#include "support/integer_extremes.h"

namespace {

// Empty or blank narrow text succeeds with 0, unlike the wide overload below. Any minus sign is
// refused for an unsigned target, even -0, and so is a sign after the digits.
TEST(ConvertToUnsigned32, TableOfTexts) {
  struct Case {
    const char* text;
    int result;
    uint16_t error;  // 0: none
    uint32_t value;
  } cases[] = {
      {"0", 0, 0, 0},
      {"7", 0, 0, 7},
      {" + 7 ", 0, 0, 7},
      {"++\t42\n", 0, 0, 42},
      {"4294967295", 0, 0, 4294967295u},
      {"000000000000000000000012", 0, 0, 12},
      {"", 0, 0, 0},
      {"   ", 0, 0, 0},
      {"4294967296", 1, 2701, 0},
      {"18446744073709551615", 1, 2701, 0},   // fits 64 bits, not 32
      {"18446744073709551616", 1, 2701, 0},   // past 64 bits
      {"99999999999999999999999", 1, 2701, 0},
      {"12a", 1, 2702, 0},
      {"1 2", 1, 2702, 0},
      {"-1", 1, 2702, 0},
      {" -0", 1, 2702, 0},
      {"x", 1, 2702, 0},
      {"7+", 1, 2702, 0},
  };
  for (const Case& c : cases) {
    zutest::ErrorListScope scope;
    // The 12345 sentinel shows that a failure leaves the target unchanged.
    uint32_t value = 12345;
    EXPECT_EQ(c.result, convert(c.text, &value)) << '"' << c.text << '"';
    EXPECT_EQ(c.error, scope.lastNumber()) << '"' << c.text << '"';
    if (c.result == 0) {
      EXPECT_EQ(c.value, value) << '"' << c.text << '"';
    } else {
      EXPECT_EQ(12345u, value) << '"' << c.text << '"';
    }
  }
}

// Length 3 makes "12 x" read as "12 ", whose trailing blank is allowed. Length 4 reaches the x and
// fails with 2702.
TEST(ConvertToUnsigned32, CountedTextEndsAtLength) {
  zutest::ErrorListScope scope;
  uint32_t value = 0;
  EXPECT_EQ(0, convert("123456", 3, &value));
  EXPECT_EQ(123u, value);
  EXPECT_EQ(0, convert("12 x", 3, &value));
  EXPECT_EQ(12u, value);
  EXPECT_EQ(1, convert("12 x", 4, &value));
  EXPECT_EQ(2702, scope.lastNumber());
}

// setlocale affects the whole process, so it runs in a child. A missing C.utf8 returns 2, which
// fails the status check.
TEST(ConvertToUnsigned32, MultibyteWhiteSpaceInUtf8Locale) {
  int status = zutest::inChild([] {
    if (setlocale(LC_CTYPE, "C.utf8") == nullptr) return 2;
    uint32_t value = 0;
    // Ideographic spaces around the digits.
    if (convert("\xE3\x80\x80" "15\xE3\x80\x80", &value) != 0) return 3;
    return value == 15 ? 0 : 4;
  });
  EXPECT_EQ(0, status);
}

}  // namespace

namespace {

// Parses text into every target and reports the outcome per target.
template <typename T>
struct Parse {
  // Return of convert, where 0 means success.
  int result;
  // The target as convert left it, starting from 0.
  T value;
  // Number of the last error the scope saw, or 0 when none was recorded.
  uint16_t error;
};

// One scope per call keeps each parse's error separate, and Text selects the narrow or wide
// convert overload.
template <typename T, typename Text>
Parse<T> parse(const Text* text) {
  zutest::ErrorListScope scope;
  T value = 0;
  int result = convert(text, &value);
  return {result, value, scope.lastNumber()};
}

TEST(ConvertToUnsigned64, Limits) {
  auto max = parse<uint64_t>("18446744073709551615");
  EXPECT_EQ(0, max.result);
  EXPECT_EQ(UINT64_MAX, max.value);
  EXPECT_EQ(2701, parse<uint64_t>("18446744073709551616").error);
  // This has the same twenty digits as the limit yet fails with 2701, so range is judged by value
  // and not by digit count.
  EXPECT_EQ(2701, parse<uint64_t>("99999999999999999990").error);
  EXPECT_EQ(2702, parse<uint64_t>("12a").error);
  auto seven = parse<uint64_t>(" + 7 ");
  EXPECT_EQ(0, seven.result);
  EXPECT_EQ(7u, seven.value);
}

// Each width has its own bounds. -129 overflows int8_t as 2701, while -1 for uint8_t is bad text,
// 2702. A doubled minus is bad text, but "- +5" gives -5.
TEST(ConvertToSigned, RangesPerTarget) {
  EXPECT_EQ(INT64_MIN, parse<int64_t>("-9223372036854775808").value);
  EXPECT_EQ(2701, parse<int64_t>("-9223372036854775809").error);
  EXPECT_EQ(INT64_MAX, parse<int64_t>("9223372036854775807").value);
  EXPECT_EQ(2701, parse<int64_t>("9223372036854775808").error);
  EXPECT_EQ(-5, parse<int64_t>("  - +5 ").value);
  EXPECT_EQ(INT32_MIN, parse<int32_t>("-2147483648").value);
  EXPECT_EQ(2701, parse<int32_t>("2147483648").error);
  EXPECT_EQ(-32768, parse<int16_t>("-32768").value);
  EXPECT_EQ(2701, parse<int16_t>("32768").error);
  EXPECT_EQ(65535, parse<uint16_t>("65535").value);
  EXPECT_EQ(2701, parse<uint16_t>("65536").error);
  EXPECT_EQ(-128, parse<int8_t>("-128").value);
  EXPECT_EQ(2701, parse<int8_t>("-129").error);
  EXPECT_EQ(255, parse<uint8_t>("255").value);
  EXPECT_EQ(2701, parse<uint8_t>("256").error);
  EXPECT_EQ(2702, parse<uint8_t>("-1").error);
  EXPECT_EQ(2702, parse<int32_t>("--1").error);
  EXPECT_EQ(0, parse<int32_t>("").result);
}

// Wide parsing accepts one plus sign with blanks, but two plus signs, empty text and blank text
// are 2702. Decimal digits from other scripts count by their value, so the digit outside the BMP
// gives 0.
TEST(ConvertWide, OnePlusUnicodeDigitsAndBlankIsNoNumber) {
  struct Case {
    const char16_t* text;
    int result;
    uint16_t error;
    int64_t value;
  } cases[] = {
      {u"42", 0, 0, 42},
      {u"+ 42 ", 0, 0, 42},
      {u"\u3000\u0664\u0662\u3000", 0, 0, 42},  // Arabic-Indic digits, ideographic spaces
      {u"\U0001D7D8", 0, 0, 0},                  // a digit outside the BMP
      {u"-42", 0, 0, -42},
      {u"++42", 1, 2702, 0},
      {u"", 1, 2702, 0},
      {u"   ", 1, 2702, 0},
      {u"4x", 1, 2702, 0},
      {u"9223372036854775808", 1, 2701, 0},
  };
  for (const Case& c : cases) {
    auto parsed = parse<int64_t>(c.text);
    EXPECT_EQ(c.result, parsed.result) << c.value;
    EXPECT_EQ(c.error, parsed.error) << c.value;
    if (c.result == 0) {
      EXPECT_EQ(c.value, parsed.value);
    }
  }
  zutest::ErrorListScope scope;
  uint32_t value = 0;
  // The counted wide form stops at the length just as the narrow one does.
  EXPECT_EQ(0, convert(u"123456", 3, &value));
  EXPECT_EQ(123u, value);
  EXPECT_EQ(1, convert(u"12 x", 4, &value));
  EXPECT_EQ(2702, scope.lastNumber());
}

// Sized buffers get no terminator. The return is the character count, or 0 when the text does not
// fit: 19 units for UINT64_MAX give 0, and -123 needs all 4 units for the minus and three digits.
TEST(NumberToText, SizedBuffers) {
  char buffer[32];
  EXPECT_EQ(1, convert(buffer, 1u, static_cast<uint32_t>(0)));
  EXPECT_EQ('0', buffer[0]);
  EXPECT_EQ(20, convert(buffer, 20u, UINT64_MAX));
  EXPECT_EQ("18446744073709551615", std::string(buffer, 20));
  EXPECT_EQ(0, convert(buffer, 19u, UINT64_MAX));
  EXPECT_EQ(20, convert(buffer, 20u, INT64_MIN));
  EXPECT_EQ("-9223372036854775808", std::string(buffer, 20));
  EXPECT_EQ(0, convert(buffer, 3u, static_cast<int32_t>(-123)));
  EXPECT_EQ(4, convert(buffer, 4u, static_cast<int32_t>(-123)));
  EXPECT_EQ("-123", std::string(buffer, 4));
  char16_t wide[32];
  EXPECT_EQ(11, convert(wide, 32u, INT32_MIN));
  EXPECT_EQ(u"-2147483648", std::u16string(wide, 11));
  // convertUTF16Swap byte-swaps each digit unit, so 905 becomes 0x3900 0x3000 0x3500.
  EXPECT_EQ(3, convertUTF16Swap(wide, 32u, static_cast<uint32_t>(905)));
  EXPECT_EQ(std::u16string(u"\x3900\x3000\x3500"), std::u16string(wide, 3));
  // The overloads taking the number first write a terminated string, as EXPECT_STREQ relies on.
  EXPECT_EQ(10, convert(UINT32_MAX, buffer));
  EXPECT_STREQ("4294967295", buffer);
  EXPECT_EQ(2, convert(static_cast<int64_t>(-7), wide));
  EXPECT_EQ(std::u16string(u"-7"), std::u16string(wide));
}

// A field too narrow for the text is filled with stars, counting the minus: -1234 needs five
// columns, so width 4 gives four stars. left 1 pads on the right. The return is always the width.
TEST(NumberToText, FixedWidth) {
  struct Case {
    uint32_t width;
    int32_t value;
    int left;
    const char* text;
  } cases[] = {
      {4, 123456, 0, "****"},
      {4, 1234, 0, "1234"},
      {6, 42, 0, "    42"},
      {6, -42, 0, "   -42"},
      {6, -42, 1, "-42   "},
      {6, 42, 1, "42    "},
      {4, -123, 0, "-123"},
      {4, -1234, 0, "****"},
      {12, 7, 0, "           7"},
      {12, 2147483647, 0, "  2147483647"},
      {12, -2147483647, 0, "  **********"},  // eleven characters for a ten-column field
      {12, 12345, 1, "12345       "},
      {0, 5, 0, ""},
  };
  for (const Case& c : cases) {
    char buffer[16];
    // Filling with x makes a missing terminator or a stray write show up in STREQ.
    memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(static_cast<int32_t>(c.width), convert(buffer, c.width, c.value, c.left));
    EXPECT_STREQ(c.text, buffer) << c.value;
    char16_t wide[16];
    // The wide overload must produce the same columns.
    convert(wide, c.width, c.value, c.left);
    EXPECT_EQ(std::u16string(c.text, c.text + strlen(c.text)), std::u16string(wide)) << c.value;
  }
}

}  // namespace

// Every integer type a driver holds reaches the overload of its width and
// signedness, both ways, with its full value. With only the fixed-width
// forms, long long and unsigned long long match nothing (a pointer) or
// several (a value), so this test does not compile.
namespace {

using zutest::IntegerCase;
using zutest::kIntegerExtremes;
// Widens the ASCII expectations for comparing char16_t output.
const auto widen = zutest::widenAscii;

// Each case holds its value as a variant of its exact type, so the generic lambda in std::visit
// calls each overload with that type.
TEST(ConvertIntegerTypes, EveryTypeBothWaysWithItsFullValue) {
  zutest::ErrorListScope scope(1);
  for (const IntegerCase& c : kIntegerExtremes) {
    std::visit(
        [&](auto value) {
          using T = decltype(value);
          char bytes[ZU_NUMBER_TEXT_SIZE];
          EXPECT_EQ(convert(value, bytes), static_cast<int32_t>(std::strlen(c.text)));
          EXPECT_STREQ(bytes, c.text);
          char16_t units[ZU_NUMBER_TEXT_SIZE];
          convert(value, units);
          EXPECT_EQ(std::u16string(units), widen(c.text));

          // Twenty chars hold the longest extreme, the twenty digits of UINT64_MAX or a minus with
          // nineteen digits for INT64_MIN, so the sized forms always fit.
          char sized[20];
          int32_t n = convert(sized, sizeof sized, value);
          EXPECT_EQ(std::string(sized, n), c.text);
          n = convert(units, 20, value);
          EXPECT_EQ(std::u16string(units, n), widen(c.text));
          n = convertUTF16Swap(units, 20, value);
          ASSERT_EQ(n, static_cast<int32_t>(std::strlen(c.text)));
          // Swapped output puts the first ASCII character in the high byte of the unit.
          EXPECT_EQ(units[0], static_cast<char16_t>(c.text[0] << 8));

          T parsed = 0;
          EXPECT_EQ(convert(c.text, &parsed), 0);
          EXPECT_EQ(parsed, value);
          parsed = 0;
          // The trailing 99 lies past the given length and must be ignored, or the value would
          // change or overflow.
          std::string padded = std::string(c.text) + "99";
          EXPECT_EQ(convert(padded.c_str(), static_cast<uint32_t>(std::strlen(c.text)), &parsed), 0);
          EXPECT_EQ(parsed, value);
          parsed = 0;
          EXPECT_EQ(convert(widen(c.text).c_str(), &parsed), 0);
          EXPECT_EQ(parsed, value);
        },
        c.value);
  }
  // No conversion in the whole loop may record an error.
  EXPECT_EQ(scope.list().getErrorCount(), 0);
}

// Out of range for the target's own width, not for 64 bits: the target is
// left alone and error 2701 is recorded.
TEST(ConvertIntegerTypes, RangeIsTheTargetsOwn) {
  // 9223372036854775808 fits unsigned 64 bits but not long long, so it is 2701 for long long. A
  // minus is refused for unsigned long long, and both targets keep 7.
  zutest::ErrorListScope scope(1);
  long long value = 7;
  EXPECT_EQ(convert("9223372036854775808", &value), 1);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(scope.lastNumber(), 2701);
  unsigned long long big = 7;
  EXPECT_EQ(convert(u"-1", &big), 1);
  EXPECT_EQ(big, 7u);
}

}  // namespace
