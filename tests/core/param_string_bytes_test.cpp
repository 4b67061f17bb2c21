/*
 * Tests ZuParamString, the byte form of a template whose numbered placeholders, %sN for text and
 * %dN for numbers, are filled by successive << or setParam calls. Each call takes the next number
 * and fills only a placeholder of its own kind. Inserted values are not searched for later
 * placeholders. A fill that does not fit a fixed buffer sets an error flag that stops the rest of
 * the chain, and each initialize form clears that flag and the parameter counter.
 */
#include "zu/core/param_string.h"

#include <gtest/gtest.h>

#include <string>

#include "zu/core/error_numbers.h"

#include "support/test_support.h"

namespace {

std::string text(const ZuParamString& s) { return std::string(reinterpret_cast<const char*>(s.data), s.length); }

TEST(ParamStringBytesTest, FillsNumberedPlaceholdersInOrder) {
  ZuParamString p;
  ASSERT_EQ(p.initialize("%s1 of %d2"), 0);
  p << "row" << 5u;
  EXPECT_EQ(text(p), "row of 5");

  // 5u takes number 1 but there is no %d1, and "row" takes number 2 but there is no %s2, so
  // nothing changes.
  ASSERT_EQ(p.initialize("%s1 of %d2"), 0);  // a number first fills %d1
  p << 5u << "row";
  EXPECT_EQ(text(p), "%s1 of %d2");

  // A two-digit number is written %sx10; the loop passes numbers for 3 through 9, which match
  // nothing, so "ten" reaches parameter 10.
  ASSERT_EQ(p.initialize("[%sx10|%s1|%d2]"), 0);
  p << "one" << int32_t{-42};
  for (uint32_t i = 3; i <= 9; ++i) p << i;
  p << "ten";
  EXPECT_EQ(text(p), "[ten|one|-42]");
  EXPECT_EQ(p.hasError(), 0);
}

TEST(ParamStringBytesTest, ValuesAreNeverSearchedForLaterPlaceholders) {
  ZuParamString p;
  ASSERT_EQ(p.initialize("a=%s1 b=%s2"), 0);
  // The value's "%s2" is not searched, so "B" fills the template's own %s2.
  ZuSubString sneaky("%s2");
  p << sneaky << "B";
  EXPECT_EQ(text(p), "a=%s2 b=B");
  ASSERT_EQ(p.initialize("x%s1y%s1"), 0);
  // A null text fills both %s1 with nothing.
  p.setParam(static_cast<const char*>(nullptr));
  EXPECT_EQ(text(p), "xy");
}

TEST(ParamStringBytesTest, FailureIsStickyUntilInitialize) {
  zutest::ErrorListScope errors;
  unsigned char buffer[8] = "<%s1>";
  ZuParamString p;
  // The buffer holds 8 bytes with the 5-byte template in it, so the long value cannot fit and the
  // fill fails with ZU_ERR_FIXED_BUFFER.
  p.initializeWithBuffer(buffer, sizeof buffer, 5);
  p << "far too long for the buffer";
  EXPECT_EQ(p.hasError(), 1);
  EXPECT_EQ(errors.lastNumber(), ZU_ERR_FIXED_BUFFER);
  p << "x";
  // The counter stayed at 1, showing that "x" was ignored.
  EXPECT_EQ(p.paramCounter, 1u);  // the chain stopped
  ASSERT_EQ(p.initialize("%d1"), 0);
  EXPECT_EQ(p.hasError(), 0);
  p << 7u;
  EXPECT_EQ(text(p), "7");
}

// A quoted value becomes a literal in the template's code page, and like
// every value it is never searched for later placeholders.
TEST(ParamStringBytesTest, QuotedParametersBecomeLiterals) {
  ZuParamString p;
  ASSERT_EQ(p.initialize("name = %s1 and note = %s2 and id = %d3"), 0);
  // The value is wrapped in the quote character and each quote inside is doubled; its %s2 stays
  // literal, and null gives an empty pair of quotes.
  ASSERT_EQ(p.setQuotedParam("O'Brien %s2", '\''), 0);
  ASSERT_EQ(p.setQuotedParam(nullptr, '"'), 0);
  p << 12u;
  EXPECT_EQ(text(p), "name = 'O''Brien %s2' and note = \"\" and id = 12");

  // The literal is built in the template's code page, character by character.
  ASSERT_EQ(p.initialize("v=%s1", ZU_CP_UTF8), 0);
  // The two-byte character is copied whole and the trailing quote is doubled.
  ASSERT_EQ(p.setQuotedParam("caf\xc3\xa9'", '\''), 0);
  EXPECT_EQ(text(p), "v='caf\xc3\xa9'''");

  zutest::ErrorListScope errors;
  unsigned char buffer[8] = "%s1";
  ZuParamString fixed;
  fixed.initializeWithBuffer(buffer, sizeof buffer, 3);
  // A quoted fill that overflows a fixed buffer fails the same way as a plain one.
  EXPECT_EQ(fixed.setQuotedParam("too long for it", '\''), 1);
  EXPECT_EQ(fixed.hasError(), 1);
  EXPECT_EQ(errors.lastNumber(), ZU_ERR_FIXED_BUFFER);
}

// Every initialize form starts the template afresh: the counter and the
// sticky error flag go, whatever the string held before.
TEST(ParamStringBytesTest, EveryInitializeFormRestarts) {
  struct Form {
    const char* name;
    int (*apply)(ZuParamString& p);
    const char* text;  // before the template is completed
    zuCPType codePage;
  };
  const Form forms[] = {
      {"text", [](ZuParamString& p) { return p.initialize("x%s1"); }, "x%s1", ZU_CP_ANSI},
      {"text, code page", [](ZuParamString& p) { return p.initialize("x%s1", ZU_CP_UTF8); }, "x%s1", ZU_CP_UTF8},
      {"data, length",
       [](ZuParamString& p) { return p.initialize(reinterpret_cast<const unsigned char*>("x%s1 cut"), 4); }, "x%s1",
       ZU_CP_ANSI},
      {"data, length, code page",
       [](ZuParamString& p) { return p.initialize(reinterpret_cast<const unsigned char*>("x%s1"), 4, ZU_CP_SBCS); },
       "x%s1", ZU_CP_SBCS},
      {"capacity", [](ZuParamString& p) { return p.initialize(40u); }, "", ZU_CP_ANSI},
      {"capacity, code page", [](ZuParamString& p) { return p.initialize(40u, ZU_CP_UTF8); }, "", ZU_CP_UTF8},
  };
  zutest::ErrorListScope errors;
  for (const Form& f : forms) {
    unsigned char buffer[8] = "%s1%s2";
    ZuParamString p;
    // "a" fills %s1 and the long value overflows the 8-byte buffer, leaving the error set with the
    // counter at 2.
    p.initializeWithBuffer(buffer, sizeof buffer, ZU_CP_UTF8, 6);
    p << "a" << "far too long for the buffer";
    ASSERT_EQ(p.hasError(), 1) << f.name;
    ASSERT_EQ(p.paramCounter, 2u) << f.name;

    ASSERT_EQ(f.apply(p), 0) << f.name;
    EXPECT_EQ(p.hasError(), 0) << f.name;
    EXPECT_EQ(p.paramCounter, 0u) << f.name;
    // Forms without a code page fall back to ANSI.
    EXPECT_EQ(p.codePage, f.codePage) << f.name;
    EXPECT_EQ(text(p), f.text) << f.name;
    // The capacity forms leave empty text with room for at least 40 bytes and a NUL, so the
    // template is appended before it is filled.
    if (f.text[0] == 0) {
      EXPECT_GE(p.getCapacity(), 41u) << f.name;
      ASSERT_EQ(p.concat("x%s1"), 0) << f.name;
    }
    p << "1";  // fills placeholder 1 again
    EXPECT_EQ(text(p), "x1") << f.name;
  }
}

}  // namespace
