#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>

#include "conv/conversions.h"
#include "core/error.h"
#include "support/test_support.h"

namespace {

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
