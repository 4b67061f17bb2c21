#include <gtest/gtest.h>

#include <string>

#include "conv/code_pages.h"
#include "conv_test_support.h"
#include "core/error.h"
#include "core/param_string.h"
#include "core/zu_string.h"
#include "support/test_support.h"

namespace {

using convtest::Converter;

std::u16string textOf(const ZuSubStringW& string) {
  return std::u16string(string.getData(), string.getLength());
}

TEST(ZuStringWFromCharacterSet, ByConverterAndByNumber) {
  zutest::ErrorListScope scope;
  Converter ebcdic("IBM037");
  ZuStringW string;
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
  EXPECT_EQ(1, string.initialize("abc", 3, 17));
  EXPECT_EQ(2739, scope.lastNumber());
  std::u16string text = ZuErrorKeeper::getLastError()->getErrorTextW();
  EXPECT_EQ(u" 17", text.substr(text.size() - 3));
  EXPECT_EQ(u"kept", textOf(string));
}

TEST(ZuParamStringWFromCharacterSet, TemplateInTheSetTakesParameters) {
  ZuParamStringW message;
  ASSERT_EQ(0, message.initialize("Table %s1 has %d2 rows", 22, ZU_CS_ISO_8859_1));
  message << u"t\u00e4" << 5;
  EXPECT_EQ(u"Table t\u00e4 has 5 rows", textOf(message));
  EXPECT_EQ(0, message.hasError());
  EXPECT_EQ(1, message.initialize("x", 1, 17));
  EXPECT_EQ(1, message.hasError());
}

TEST(ZuErrorFromCharacterSet, TextIsKeptAsUtf8) {
  Converter latin1("ISO-8859-1");
  ZuError byConverter(2737, "caf\xE9", latin1.get(), ZU_WARNING, 2, 0);
  EXPECT_EQ(std::u16string(u"caf\u00e9"), std::u16string(byConverter.getErrorTextW()));
  EXPECT_EQ(ZU_CP_UTF8, byConverter.codePage);
  EXPECT_EQ(1, byConverter.isWarning());
  char bytes[16];
  byConverter.getErrorText(bytes, sizeof bytes);
  EXPECT_STREQ("caf\xC3\xA9", bytes);
  ZuError byNumber(2737, "\xC1\xC2", 2028, ZU_ERROR, 60, 7);  // IBM037
  EXPECT_EQ(std::u16string(u"AB"), std::u16string(byNumber.getErrorTextW()));
  EXPECT_EQ(7, byNumber.getNativeError());
}

TEST(ZuErrorListFromCharacterSet, AllocErrorOverloads) {
  ZuErrorList list(nullptr, 1);
  Converter latin1("ISO-8859-1");
  ZuError* byNumber = list.allocError(2737, "\xE4", ZU_CS_ISO_8859_1, ZU_ERROR, 60, 0);
  ZuError* byConverter = list.allocError(2736, "\xF6", latin1.get(), ZU_WARNING, 2, 0);
  ASSERT_NE(nullptr, byNumber);
  ASSERT_NE(nullptr, byConverter);
  EXPECT_EQ(std::u16string(u"\u00e4"), std::u16string(byNumber->getErrorTextW()));
  EXPECT_EQ(std::u16string(u"\u00f6"), std::u16string(byConverter->getErrorTextW()));
  EXPECT_EQ(0, list.add(byNumber));
  EXPECT_EQ(0, list.add(byConverter));
  EXPECT_EQ(1, list.getErrorCount());
  EXPECT_EQ(1, list.getWarningCount());
}

}  // namespace
