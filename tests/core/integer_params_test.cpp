// Every integer type a driver holds fills a number placeholder of the
// template strings and the errors with its full value. Compiling this file
// is half the test: with 32-bit forms only, long and long long are
// ambiguous there.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

#include "support/integer_extremes.h"
#include "support/test_support.h"
#include "zu/core/error.h"
#include "zu/core/param_string.h"
#include "zu/core/zu_string.h"

namespace {

using zutest::kIntegerExtremes;
const auto widen = zutest::widenAscii;

std::string bytesOf(const ZuParamString& p) { return std::string(reinterpret_cast<const char*>(p.data), p.length); }
std::u16string unitsOf(const ZuParamStringW& p) { return std::u16string(p.data, p.length); }

TEST(IntegerParameters, EveryIntegerTypeFillsItsFullValue) {
  zutest::ErrorListScope scope(1);
  for (const zutest::IntegerCase& c : kIntegerExtremes) {
    std::visit(
        [&](auto value) {
          ZuParamString bytes;
          ASSERT_EQ(bytes.initialize("<%d1|%d2>"), 0);
          bytes << value;
          EXPECT_EQ(bytes.setParam(value), 0);
          EXPECT_EQ(bytesOf(bytes), std::string("<") + c.text + "|" + c.text + ">");

          ZuParamStringW units;
          ASSERT_EQ(units.initialize(u"<%d1|%d2>"), 0);
          units << value;
          EXPECT_EQ(units.setParam(value), 0);
          EXPECT_EQ(unitsOf(units), u"<" + widen(c.text) + u"|" + widen(c.text) + u">");

          addError(1, u"[%d1] [%d2]") << value << value;
          EXPECT_EQ(std::u16string(ZuErrorKeeper::getLastError()->getErrorTextW()),
                    u"[" + widen(c.text) + u"] [" + widen(c.text) + u"]");
        },
        c.value);
  }
}

// The owning strings append any integer type as its decimal text, except
// that ZuString::concat(unsigned char) appends that byte.
TEST(IntegerParameters, StringsAppendEveryIntegerTypeInFull) {
  zutest::ErrorListScope scope(1);
  for (const zutest::IntegerCase& c : kIntegerExtremes) {
    std::visit(
        [&](auto value) {
          ZuStringW units;
          ASSERT_EQ(units.initialize(u"="), 0);
          ASSERT_EQ(units.concat(value), 0);
          EXPECT_EQ(std::u16string(units.data, units.length), u"=" + widen(c.text));
          if constexpr (!std::is_same_v<decltype(value), unsigned char>) {
            ZuString bytes;
            ASSERT_EQ(bytes.initialize("="), 0);
            ASSERT_EQ(bytes.concat(value), 0);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data), bytes.length),
                      std::string("=") + c.text);
          }
        },
        c.value);
  }
  ZuString bytes;
  ASSERT_EQ(bytes.initialize("="), 0);
  ASSERT_EQ(bytes.concat(static_cast<unsigned char>('x')), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data), bytes.length), "=x");
}

// A char is one character of text, as ZuString::concat(char) appends it: it
// fills a text placeholder and leaves number placeholders alone.
TEST(IntegerParameters, CharIsACharacter) {
  zutest::ErrorListScope scope(1);
  ZuParamString bytes;
  ASSERT_EQ(bytes.initialize("%d1 %s1 %s2"), 0);
  bytes << 'A' << '\0';
  EXPECT_EQ(bytesOf(bytes), "%d1 A ");

  ZuParamStringW units;
  ASSERT_EQ(units.initialize(u"%d1 %s1 %s2"), 0);
  units << 'A';
  EXPECT_EQ(units.setParam('\xe9'), 0);  // a byte above 0x7f is the unit of the same value
  EXPECT_EQ(unitsOf(units), u"%d1 A \u00e9");

  addError(1, u"%d1 %s1") << 'Z';
  EXPECT_EQ(std::u16string(ZuErrorKeeper::getLastError()->getErrorTextW()), u"%d1 Z");
}

// The wide character types name characters, not numbers: they are refused
// at compile time instead of printing a code.
template <typename Sink, typename T, typename = void>
struct Accepts : std::false_type {};
template <typename Sink, typename T>
struct Accepts<Sink, T, std::void_t<decltype(std::declval<Sink&>() << std::declval<T>())>> : std::true_type {};

static_assert(!Accepts<ZuParamString, char16_t>::value);
static_assert(!Accepts<ZuParamStringW, char32_t>::value);
static_assert(!Accepts<ZuError, wchar_t>::value);
static_assert(Accepts<ZuError, unsigned long long>::value);
static_assert(Accepts<ZuParamString, char>::value);

}  // namespace
