/*
 * Tests length, capacity, code page and error handling of the sub-string views and of the owning
 * narrow and UTF-16 strings. bytesOf copies exactly length bytes, so checks do not depend on a
 * terminating NUL. Cases that use a caller's buffer run under ErrorListScope and read the last
 * error number. Conversions that depend on the locale run through zutest::inChild, so a setlocale
 * call there does not carry over into other tests.
 */
#include "zu/core/zu_string.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "support/test_support.h"

namespace {

// Built from data and length, so embedded NULs are kept and a missing terminator is not read past.
std::string bytesOf(const ZuString& s) { return std::string(reinterpret_cast<char*>(s.data), s.length); }

TEST(ZuSubString, InitializeSetsLengthsAndCodePage) {
  const unsigned char text[] = "abcdef";
  ZuSubString view(text, 3, ZU_CP_UTF8);
  EXPECT_EQ(view.getCodePage(), ZU_CP_UTF8);
  // Re-initializing without a code page resets it to ZU_CP_ANSI, even though the view was built as
  // UTF-8.
  view.initialize(text + 1, 4);
  EXPECT_EQ(view.getCodePage(), ZU_CP_ANSI);
  EXPECT_EQ(view.length, 4u);
  EXPECT_EQ(view.initialLength, 4u);
  EXPECT_EQ(view.getData(), text + 1);

  ZuSubString fromText("xyz");
  EXPECT_EQ(fromText.length, 3u);
  // A null text yields an empty view rather than a failure.
  ZuSubString none(static_cast<const char*>(nullptr));
  EXPECT_EQ(none.length, 0u);
  ZuSubStringW wide(u"wide");
  EXPECT_EQ(wide.getLength(), 4u);
}

TEST(ZuSubString, CompareIgnoresCaseOverBothLengths) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {{"Select", "SELECT", 0}, {"abc", "abd", -1}, {"abcd", "ABC", 1}, {"", "a", -1}, {"", "", 0}};
  for (const Case& c : cases) {
    ZuSubString a(c.a);
    ZuSubString b(c.b);
    int result = a.compare(&b);
    // Folds compare's result to -1, 0 or 1, since only its sign is checked; "abcd" against "ABC"
    // matches over three characters, and the longer one is greater, giving 1.
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " " << c.b;
  }
}

TEST(ZuSubStringW, CompareIgnoresCaseByCodePointOverBothLengths) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    int sign;
  } cases[] = {{u"Stra\u00dfe", u"STRA\u00dfE", 0},
               {u"\u00e9t\u00e9", u"\u00c9T\u00c9", 0},
               {u"abc", u"abd", -1},
               {u"abcd", u"ABC", 1},
               {u"\U0001F600", u"\uFFFF", 1},  // a pair orders by its code point
               {u"", u"", 0}};
  for (const Case& c : cases) {
    ZuSubStringW a(c.a);
    ZuSubStringW b(c.b);
    // For U+1F600 against U+FFFF, the first UTF-16 unit 0xD83D is below 0xFFFF, so a unit-wise
    // compare would give -1; the expected 1 requires comparing code points.
    int result = a.compare(&b);
    EXPECT_EQ((result > 0) - (result < 0), c.sign);
  }
}

// Growth is exact: each append grows the buffer to what it needs plus the
// NUL's room, nothing more.
TEST(ZuString, GrowsExactlyAndKeepsRoomForTheNul) {
  ZuString s;
  ASSERT_EQ(s.initialize("ab"), 0);
  // Capacity is the two characters plus one byte for the NUL.
  EXPECT_EQ(s.getCapacity(), 3u);
  EXPECT_EQ(s.initialLength, 2u);
  ASSERT_EQ(s.concat("cde"), 0);
  // 2 + 3 characters + NUL = 6; the growth is exact, with no slack.
  EXPECT_EQ(s.getCapacity(), 6u);
  ASSERT_EQ(s.concat(static_cast<unsigned char>('f')), 0);
  EXPECT_EQ(s.getCapacity(), 7u);
  // The source points into the buffer being reallocated, so its three bytes must still be read
  // correctly; 6 + 3 + NUL gives capacity 10.
  ASSERT_EQ(s.concat(s.data, 3), 0);  // from its own buffer, which moves
  EXPECT_EQ(bytesOf(s), "abcdefabc");
  EXPECT_EQ(s.getCapacity(), 10u);
  // initialLength keeps the length given at initialize through every append.
  EXPECT_EQ(s.initialLength, 2u);
  s.unInitialize();
  EXPECT_EQ(s.data, nullptr);
  EXPECT_EQ(s.length + s.initialLength + s.getCapacity(), 0u);

  // Initializing with a number reserves room: 10 units + NUL = 11, so the ten digits that follow
  // fit without growing.
  ASSERT_EQ(s.initialize(uint32_t{10}, ZU_CP_UTF8), 0);
  EXPECT_EQ(s.getCapacity(), 11u);
  EXPECT_EQ(s.codePage, ZU_CP_UTF8);
  ASSERT_EQ(s.concat("0123456789"), 0);
  EXPECT_EQ(s.getCapacity(), 11u);  // fitted: no growth
}

TEST(ZuString, CallersBufferNeverGrows) {
  zutest::ErrorListScope errors;
  unsigned char fixed[8] = "abc";
  ZuString s;
  s.initializeWithBuffer(fixed, sizeof fixed, 3);
  // 3 + 4 bytes + NUL fills the 8-byte buffer exactly.
  ASSERT_EQ(s.concat("defg"), 0);  // fits with the NUL's room
  EXPECT_EQ(s.data, fixed);
  // One more byte would need 9 bytes, so the append is refused with error 2716 and the contents
  // stay as they were.
  EXPECT_EQ(s.concat("h"), 1);
  EXPECT_EQ(errors.lastNumber(), 2716);
  EXPECT_EQ(bytesOf(s), "abcdefg");
  EXPECT_EQ(s.resize(2), 1);  // even shrinking

  ZuStringW w;
  char16_t units[4] = u"ab";
  w.initializeWithBuffer(units, 4, 2);
  // Clears the narrow string's error, so the next check sees only the one from the wide string.
  errors.list().clearLastError();
  EXPECT_EQ(w.concat(u"cde"), 1);
  EXPECT_EQ(errors.lastNumber(), 2716);
  EXPECT_EQ(w.replaceSubString(u"b", 1, u"B", 1), 0);  // same length: in place
  EXPECT_EQ(std::u16string(units), u"aB");
  // "aBBBB" plus NUL would need 6 units in a 4-unit buffer, so the call fails and the text is
  // unchanged.
  EXPECT_EQ(w.replaceSubString(u"B", 1, u"BBBB", 4), 1);
  EXPECT_EQ(std::u16string(w.getData()), u"aB");

  // A taken buffer is the string's own: it grows and is freed.
  auto* taken = static_cast<unsigned char*>(malloc(2));
  taken[0] = 'x';
  // The malloc'd block of 2 holding 1 byte becomes the string's own; "xyz" plus NUL needs 4 bytes,
  // so it is reallocated.
  s.initializeTakeBuffer(taken, 2, ZU_CP_ANSI, 1);
  ASSERT_EQ(s.concat("yz"), 0);
  EXPECT_EQ(bytesOf(s), "xyz");
}

// Numbers append their decimal text and a NUL after making 16 units free;
// a char literal stays a byte, not a number.
TEST(ZuString, NumericConcat) {
  struct Case { int64_t value; bool isSigned; const char* text; } cases[] = {
      {0, false, "0"}, {4294967295, false, "4294967295"}, {-2147483648LL, true, "-2147483648"},
      {-1, true, "-1"}, {2147483647, true, "2147483647"}, {42, false, "42"}};
  for (const Case& c : cases) {
    ZuString s;
    ZuStringW w;
    if (c.isSigned) {
      ASSERT_EQ(s.concat(static_cast<int32_t>(c.value)), 0);
      ASSERT_EQ(w.concat(static_cast<int32_t>(c.value)), 0);
    } else {
      ASSERT_EQ(s.concat(static_cast<uint32_t>(c.value)), 0);
      ASSERT_EQ(w.concat(static_cast<uint32_t>(c.value)), 0);
    }
    EXPECT_EQ(bytesOf(s), c.text);
    EXPECT_EQ(s.data[s.length], 0);
    // An empty string gets exactly 16 units for the number, whatever its digit count.
    EXPECT_EQ(s.getCapacity(), 16u);  // exact: length 0 + 16
    std::u16string expected(c.text, c.text + std::strlen(c.text));
    EXPECT_EQ(std::u16string(w.getData(), w.length), expected);
    EXPECT_EQ(w.data[w.length], 0);
  }

  ZuString s;
  ASSERT_EQ(s.initialize("n="), 0);
  ASSERT_EQ(s.concat('7'), 0);  // the byte '7', not 55
  ASSERT_EQ(s.concat(int32_t{-5}), 0);
  EXPECT_EQ(bytesOf(s), "n=7-5");
  // "n=7" is 3 bytes long when the number comes, so capacity is 3 + 16 = 19, although "-5" needs
  // only 2 bytes.
  EXPECT_EQ(s.getCapacity(), 3u + 16u);  // the length before the number + 16
  ZuStringW w;
  ASSERT_EQ(w.concat('a'), 0);
  ASSERT_EQ(w.concat(u'\u00e9'), 0);
  ASSERT_EQ(w.concat(uint32_t{9}), 0);
  EXPECT_EQ(std::u16string(w.getData(), w.length), u"a\u00e99");

  // A caller's buffer without 16 free bytes refuses the number.
  zutest::ErrorListScope errors;
  unsigned char fixed[12] = "x";
  ZuString f;
  f.initializeWithBuffer(fixed, sizeof fixed, 1);
  // The 12-byte buffer holding 1 byte has 11 free, fewer than the 16 required, so even "1" is
  // refused.
  EXPECT_EQ(f.concat(uint32_t{1}), 1);
  EXPECT_EQ(errors.lastNumber(), 2716);
  EXPECT_EQ(bytesOf(f), "x");
}

// Bytes appended to a UTF-16 string keep their values unit for unit.
TEST(ZuStringW, ConcatBytesWidensEachByte) {
  ZuStringW w;
  ASSERT_EQ(w.initialize(u"<"), 0);
  // Each byte becomes one unit without decoding: the UTF-8 pair 0xC3 0xA9 stays two units instead
  // of becoming U+00E9.
  const unsigned char bytes[] = {'a', 0xE9, 0xC3, 0xA9};
  ASSERT_EQ(w.concat(bytes, 4), 0);
  const char16_t expected[] = {u'<', u'a', 0x00E9, 0x00C3, 0x00A9};
  EXPECT_EQ(std::u16string(w.getData(), w.length), std::u16string(expected, 5));
  EXPECT_EQ(w.data[w.length], 0);
  // 1 + 4 units + NUL = 6.
  EXPECT_EQ(w.getCapacity(), 6u);
}

TEST(ZuStringW, InitializeFromBytes) {
  zutest::ErrorListScope errors;
  ZuStringW s;
  // With ZU_CP_UTF8 the two bytes are decoded into the single unit 0x00E9, and the result is
  // NUL-terminated.
  ASSERT_EQ(s.initialize("\xc3\xa9", 2, ZU_CP_UTF8), 0);
  EXPECT_EQ(s.getLength(), 1u);
  EXPECT_EQ(s.getData()[0], 0x00E9);
  EXPECT_EQ(s.getData()[1], 0);

  const char16_t units[] = u"uv";
  ASSERT_EQ(s.initialize(reinterpret_cast<const char*>(units), 2, ZU_CP_UCS2), 0);
  EXPECT_EQ(std::u16string(s.getData()), u"uv");

  // 0xFF cannot occur in UTF-8, so the conversion fails and records error 2737 with state "01004".
  EXPECT_EQ(s.initialize("\xff", 1, ZU_CP_UTF8), 1);
  ZuError* error = errors.list().getLastError();
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->getErrorNumber(), 2737);
  EXPECT_EQ(std::u16string(error->state), u"01004");
  EXPECT_EQ(error->stateId, 4);  // error type 4: the state's catalog id
  EXPECT_FALSE(error->isWarning());
}

TEST(ZuStringW, AsCStr) {
  ZuStringW s;
  ASSERT_EQ(s.initialize(u"d\u00e9j\u00e0 \U0001F600"), 0);
  EXPECT_STREQ(s.asCStr(ZU_CP_UTF8), "d\xc3\xa9j\xc3\xa0 \xf0\x9f\x98\x80");
  // Not UTF-16 (a lone surrogate): narrowed unit by unit.
  const char16_t lone[] = {u'a', 0xD800, u'b', 0x0141, 0};
  ASSERT_EQ(s.initialize(lone), 0);
  // A lone surrogate makes the text invalid UTF-16, so each unit is narrowed on its own: 0xD800
  // becomes a 0 byte and 0x0141 becomes 0x41, 'A'.
  const char* narrowed = s.asCStr(ZU_CP_UTF8);
  EXPECT_EQ(std::string(narrowed, 4), std::string("a\0bA", 4));

  // The child's return value becomes status, so returning 2 when "C.UTF-8" is unavailable still
  // makes the test fail.
  int status = zutest::inChild([] {
    ZuStringW text;
    CHILD_CHECK(text.initialize(u"caf\u00e9") == 0);
    CHILD_CHECK_STR("caf?", text.asCStr(ZU_CP_ANSI));  // the "C" locale has no e-acute
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) return 2;
    // Under a UTF-8 locale, ZU_CP_ANSI output follows the locale and keeps e-acute as its two
    // UTF-8 bytes.
    CHILD_CHECK_STR("caf\xc3\xa9", text.asCStr(ZU_CP_ANSI));
    return 0;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
