/*
 * Tests building ZuStringW and ZuParamStringW from bytes in a given character set, named either by
 * an ICU converter or by a code page number. Conversion reads only the given byte length and
 * leaves the data terminated. A code page without a converter returns 1, records 2739 with the
 * number appended to the text, and keeps the string's previous contents.
 */
#include <gtest/gtest.h>

#include <string>

#include "zu/conv/code_pages.h"
#include "conv_test_support.h"
#include "zu/core/error.h"
#include "zu/core/param_string.h"
#include "zu/core/zu_string.h"
#include "support/test_support.h"

namespace {

using convtest::Converter;

// Copies exactly getLength units, so the terminator is checked separately.
std::u16string textOf(const ZuSubStringW& string) {
  return std::u16string(string.getData(), string.getLength());
}

TEST(ZuStringWFromCharacterSet, ByConverterAndByNumber) {
  zutest::ErrorListScope scope;
  Converter ebcdic("IBM037");
  ZuStringW string;
  // Only the first 3 of the 5 bytes are converted, so the last two never enter the string.
  ASSERT_EQ(0, string.initialize("\xC8\x89\x5A\x40\x40", 3, ebcdic.get()));
  EXPECT_EQ(u"Hi!", textOf(string));
  EXPECT_EQ(0, string.getData()[3]);
  ASSERT_EQ(0, string.initialize("D\xC3\xA4t\xC3\xA4", 6, ZU_CS_UTF8));
  EXPECT_EQ(u"D\u00e4t\u00e4", textOf(string));
  ASSERT_EQ(0, string.initialize("\x82\xa0\x82\xa2", 4, 2024));  // Windows-31J
  EXPECT_EQ(u"\u3042\u3044", textOf(string));
  EXPECT_EQ(0, scope.lastNumber());
}

TEST(ZuStringWFromCharacterSet, UnavailableSetLeavesTheStringAlone) {
  zutest::ErrorListScope scope;
  ZuStringW string;
  ASSERT_EQ(0, string.initialize(u"kept"));
  EXPECT_EQ(1, string.initialize("abc", 3, 2000002024));
  EXPECT_EQ(2739, scope.lastNumber());
  std::u16string text = ZuErrorKeeper::getLastError()->getErrorTextW();
  EXPECT_EQ(u" 2000002024", text.substr(text.size() - 11));
  EXPECT_EQ(u"kept", textOf(string));
}

TEST(ZuParamStringWFromCharacterSet, TemplateInTheSetTakesParameters) {
  ZuParamStringW message;
  // 22 is the template's byte count, and %s1 and %d2 are filled by the two << operations in order.
  ASSERT_EQ(0, message.initialize("Table %s1 has %d2 rows", 22, ZU_CS_ISO_8859_1));
  message << u"t\u00e4" << 5;
  EXPECT_EQ(u"Table t\u00e4 has 5 rows", textOf(message));
  EXPECT_EQ(0, message.hasError());
  // A failed initialize sets hasError on the message.
  EXPECT_EQ(1, message.initialize("x", 1, 2000002024));  // no converter in this ICU
  EXPECT_EQ(1, message.hasError());
}

}  // namespace
