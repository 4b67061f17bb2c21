#include "zu/core/param_string.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "support/test_support.h"

namespace {

using Param = std::variant<const char16_t*, uint32_t, int32_t>;

std::u16string fill(const char16_t* templ, const std::vector<Param>& params) {
  ZuParamStringW text;
  EXPECT_EQ(text.initialize(templ), 0);
  for (const Param& p : params) {
    std::visit([&](auto value) { EXPECT_EQ(text.setParam(value), 0); }, p);
  }
  return std::u16string(text.getData(), text.getLength());
}

struct Case {
  const char16_t* templ;
  std::vector<Param> params;
  const char16_t* expected;
};

TEST(ZuParamStringW, FillsNumberedPlaceholdersInOrder) {
  const Case cases[] = {
      {u"%s1 of %d2", {u"row", 5u}, u"row of 5"},
      // The kind must match: a number first fills %d1, absent here.
      {u"%s1 of %d2", {5u, u"row"}, u"%s1 of %d2"},
      {u"%s1 and %s1", {u"x"}, u"x and x"},
      {u"%d1/%d2", {int32_t{-42}, int32_t{INT32_MIN}}, u"-42/-2147483648"},
      {u"%d1", {uint32_t{4294967295u}}, u"4294967295"},
      {u"a%s1b%s2c", {static_cast<const char16_t*>(nullptr), u""}, u"abc"},
      {u"%sx10|%s1|%s9", {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j"}, u"j|a|i"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(fill(c.templ, c.params), std::u16string(c.expected)) << "case " << i;
  }
}

// A value set earlier is text of its own: later placeholders are never
// looked for inside it, nor across its edge with the template.
TEST(ZuParamStringW, ValuesAreNeverSearchedForPlaceholders) {
  const Case cases[] = {
      {u"%s1 and %s2", {u"%s2", u"x"}, u"%s2 and x"},
      {u"%s1 %s1 %s2", {u"[%s2]", u"y"}, u"[%s2] [%s2] y"},
      {u"%s12", {u"%s", u"X"}, u"%s2"},         // value "%s" + template "2"
      {u"%s2%s1", {u"s2", u"Z"}, u"Zs2"},       // a placeholder beside a value is still filled
      {u"%d1%s2", {7u, u"%d1"}, u"7%d1"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(fill(c.templ, c.params), std::u16string(c.expected)) << "case " << i;
  }
}

TEST(ZuParamStringW, BuildMatchStringMarksTwoDigitNumbers) {
  char16_t buf[16];
  EXPECT_EQ(ZuParamStringW::buildMatchString(buf, u's', 1), 1u);
  EXPECT_EQ(std::u16string(buf), u"%s1");
  EXPECT_EQ(ZuParamStringW::buildMatchString(buf, u'd', 10), 2u);
  EXPECT_EQ(std::u16string(buf), u"%dx10");
  EXPECT_EQ(ZuParamStringW::buildMatchString(buf, u's', 123), 3u);
  EXPECT_EQ(std::u16string(buf), u"%sx123");
}

// A result of more than 2^32 units cannot be made: the fill fails, records
// out-of-memory and sticks, so the rest of a chain changes nothing until the
// next initialize.
TEST(ZuParamStringW, FailedFillIsSticky) {
  zutest::ErrorListScope errors;
  std::u16string templ;
  for (int i = 0; i < 1000; ++i) templ += u"%s1";
  templ += u"%s2";
  std::u16string huge(5u * 1000 * 1000, u'v');

  ZuParamStringW text;
  ASSERT_EQ(text.initialize(templ.c_str()), 0);
  text << huge.c_str() << u"second";
  EXPECT_TRUE(text.hasError());
  EXPECT_EQ(std::u16string(text.getData()), templ);
  EXPECT_EQ(errors.lastNumber(), 30190);

  ASSERT_EQ(text.initialize(u"%s1"), 0);
  EXPECT_FALSE(text.hasError());
  text << u"ok";
  EXPECT_EQ(std::u16string(text.getData()), u"ok");
}

TEST(ZuParamStringW, QuotedParametersBecomeLiterals) {
  ZuParamStringW p;
  ASSERT_EQ(p.initialize(u"[%s1] [%s2]"), 0);
  ASSERT_EQ(p.setQuotedParam(u"a\"b %s2", u'"'), 0);
  ASSERT_EQ(p.setQuotedParam(u"\U0001F600'", u'\''), 0);
  EXPECT_EQ(std::u16string(p.getData(), p.length), u"[\"a\"\"b %s2\"] ['\U0001F600''']");
  EXPECT_EQ(p.hasError(), 0);
}

// Every initialize form starts the template afresh: the counter and the
// sticky error flag go, whatever the string held before.
TEST(ZuParamStringW, EveryInitializeFormRestarts) {
  struct Form {
    const char* name;
    int (*apply)(ZuParamStringW& p);
    const char16_t* text;  // before the template is completed
  };
  const Form forms[] = {
      {"text", [](ZuParamStringW& p) { return p.initialize(u"x%s1"); }, u"x%s1"},
      {"text, count", [](ZuParamStringW& p) { return p.initialize(u"x%s1 cut", 4); }, u"x%s1"},
      {"capacity", [](ZuParamStringW& p) { return p.initialize(40u); }, u""},
      {"bytes, code page", [](ZuParamStringW& p) { return p.initialize("x%s1", 4, ZU_CP_UTF8); }, u"x%s1"},
  };
  zutest::ErrorListScope errors;
  for (const Form& f : forms) {
    char16_t buffer[8] = u"%s1%s2";
    ZuParamStringW p;
    p.initializeWithBuffer(buffer, 8, 6);
    p << u"a" << u"far too long for the buffer";
    ASSERT_TRUE(p.hasError()) << f.name;
    ASSERT_EQ(p.paramCounter, 2u) << f.name;

    ASSERT_EQ(f.apply(p), 0) << f.name;
    EXPECT_FALSE(p.hasError()) << f.name;
    EXPECT_EQ(p.paramCounter, 0u) << f.name;
    EXPECT_EQ(std::u16string(p.getData(), p.getLength()), f.text) << f.name;
    if (f.text[0] == 0) {
      EXPECT_GE(p.getCapacity(), 41u) << f.name;
      ASSERT_EQ(p.concat(u"x%s1"), 0) << f.name;
    }
    p << u"1";  // fills placeholder 1 again
    EXPECT_EQ(std::u16string(p.getData(), p.getLength()), u"x1") << f.name;
  }
}

TEST(ZuStringW, ReplaceAndConcat) {
  ZuStringW s;
  ASSERT_EQ(s.initialize(u"aXbXc"), 0);
  ASSERT_EQ(s.replaceSubString(u"X", 1, u"XX", 2), 0);  // never searches what it put in
  EXPECT_EQ(std::u16string(s.getData()), u"aXXbXXc");
  ASSERT_EQ(s.concat(s.getData(), 2), 0);                // from its own buffer
  EXPECT_EQ(std::u16string(s.getData()), u"aXXbXXcaX");
  ASSERT_EQ(s.replaceSubString(u"XX", 2, nullptr, 0), 0);
  EXPECT_EQ(std::u16string(s.getData(), s.getLength()), u"abcaX");
  ASSERT_EQ(s.initialize(nullptr), 0);
  EXPECT_EQ(s.getLength(), 0u);
  EXPECT_EQ(std::u16string(s.getData()), u"");
}

}  // namespace
