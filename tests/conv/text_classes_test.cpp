/*
 * Tests ZuError and ZuErrorList taking message text in a given character set. The text is
 * converted and kept as UTF-8, with codePage set to ZU_CP_UTF8, then read back as UTF-16 or UTF-8.
 * The allocError overloads of the list convert the same way, and add counts errors and warnings
 * apart by the severity passed.
 */
#include <gtest/gtest.h>

#include <string>

#include "zu/conv/code_pages.h"
#include "conv_test_support.h"
#include "zu/core/error.h"
#include "support/test_support.h"

namespace {

using convtest::Converter;

TEST(ZuErrorFromCharacterSet, TextIsKeptAsUtf8) {
  Converter latin1("ISO-8859-1");
  ZuError byConverter(2737, "caf\xE9", latin1.get(), ZU_WARNING, 2, 0);
  EXPECT_EQ(std::u16string(u"caf\u00e9"), std::u16string(byConverter.getErrorTextW()));
  EXPECT_EQ(ZU_CP_UTF8, byConverter.codePage);
  EXPECT_EQ(1, byConverter.isWarning());
  char bytes[16];
  // getErrorText returns the stored UTF-8 bytes, with é as two bytes.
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
  // The two adds give one error and one warning, by the ZU_ERROR and ZU_WARNING passed to
  // allocError.
  EXPECT_EQ(1, list.getErrorCount());
  EXPECT_EQ(1, list.getWarningCount());
}

}  // namespace
