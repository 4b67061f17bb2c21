/*
 * Tests the byte-to-byte conversion routines against ICU's own conversions for every ordered pair
 * of sets in kSets. The streaming forms report bytes written and input consumed, and can be called
 * again from where they stopped. The required-length forms report the full output size even when
 * the buffer is short. vqCpgToCpg2 also reports the peak use of its pivot. Further tests cover the
 * ASCII shortcut, argument checks, substitution modes, vqMaxCharSize and zuBytesToNewUnits, whose
 * failures leave numbered entries in the error list.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "zu/conv/byte_conversions.h"
#include "zu/conv/conversions.h"
#include "zu/conv/substitution.h"
#include "conv/conv_internal.h"
#include "conv_test_support.h"
#include "support/test_support.h"

namespace {

using convtest::Converter;
using convtest::kSets;

using StreamFn = int32_t (*)(char*, int32_t, const char*, int32_t, int32_t*, int32_t*,
                             UConverter*, UConverter*);
using RequiredFn = int32_t (*)(char*, int32_t, const char*, int32_t, int32_t*, UConverter*,
                               UConverter*);

// vqCpgToCpg and vqAnsiToUTF8 are overloaded, and the pointer's type picks the form: written and
// consumed for streaming, a single required count otherwise.
StreamFn streamAnsiToUtf8 = vqAnsiToUTF8;
StreamFn streamCpgToCpg = vqCpgToCpg;
RequiredFn requiredCpgToCpg = vqCpgToCpg;
RequiredFn requiredAnsiToUtf8 = vqAnsiToUTF8;

// Calls the streaming form with an output of size bytes until the input is
// used up, gluing the pieces; fails the test when a call makes no progress.
std::string inPieces(StreamFn fn, const std::string& in, int32_t size, UConverter* source,
                     UConverter* target) {
  std::string result;
  std::vector<char> out(static_cast<size_t>(size));
  size_t pos = 0;
  for (;;) {
    int32_t written = -1;
    int32_t consumed = -1;
    // Each call starts at pos, the first byte not yet consumed, with only the rest of the input as
    // its length.
    int32_t code = fn(out.data(), size, in.data() + pos, static_cast<int32_t>(in.size() - pos),
                      &written, &consumed, source, target);
    // Code 1 means the output filled before the input ran out, so the loop calls again; 0 ends the
    // loop.
    EXPECT_TRUE(code == 0 || code == 1) << code;
    result.append(out.data(), static_cast<size_t>(written));
    pos += static_cast<size_t>(consumed);
    if (code != 1) break;
    // A call that neither writes nor consumes would repeat forever, so the loop stops and fails.
    if (written == 0 && consumed == 0) {
      ADD_FAILURE() << "no progress at " << pos;
      break;
    }
  }
  // The pieces must have used every input byte, not just produced matching output.
  EXPECT_EQ(in.size(), pos);
  return result;
}

class EverySetPair : public ::testing::TestWithParam<std::tuple<const char*, const char*>> {};

TEST_P(EverySetPair, StreamingMatchesIcu) {
  auto [from, to] = GetParam();
  std::string in = convtest::encode(from, convtest::sampleText());
  std::string expected = convtest::convertBytes(to, from, in);
  Converter source(from);
  Converter target(to);
  ASSERT_NE(nullptr, source.get());
  ASSERT_NE(nullptr, target.get());
  for (StreamFn fn : {streamAnsiToUtf8, streamCpgToCpg}) {
    std::vector<char> out(expected.size() + 8, 'x');
    int32_t written = 0;
    int32_t consumed = 0;
    EXPECT_EQ(0, fn(out.data(), static_cast<int32_t>(out.size()), in.data(),
                    static_cast<int32_t>(in.size()), &written, &consumed, source.get(), target.get()));
    EXPECT_EQ(expected, std::string(out.data(), static_cast<size_t>(written)));
    EXPECT_EQ(static_cast<int32_t>(in.size()), consumed);
    EXPECT_EQ(0, out[static_cast<size_t>(written)]);
  }
  int32_t written = 0;
  int32_t consumed = 0;
  int32_t peak = 0;
  // One byte beyond the expected size leaves room for the terminator.
  std::vector<char> out(expected.size() + 1);
  EXPECT_EQ(0, vqCpgToCpg2(out.data(), static_cast<int32_t>(out.size()), in.data(),
                           static_cast<int32_t>(in.size()), &written, &consumed, source.get(),
                           target.get(), &peak));
  EXPECT_EQ(expected, std::string(out.data(), static_cast<size_t>(written)));
  EXPECT_GT(peak, 1000);  // the sample fills the 2,000-unit pivot more than once
  EXPECT_LE(peak, 2001);
}

// Small outputs: every piece ends between characters and reports exactly
// the input it used, so the pieces add up to ICU's result.
TEST_P(EverySetPair, StreamingInSmallPiecesResumes) {
  auto [from, to] = GetParam();
  std::string in = convtest::encode(from, convtest::sampleText().substr(0, 400));
  std::string expected = convtest::convertBytes(to, from, in);
  Converter source(from);
  Converter target(to);
  // Sizes 8 and 13 force many resumptions, each of which must end between characters.
  for (int32_t size : {8, 13, 64, 2001}) {
    EXPECT_EQ(expected, inPieces(streamAnsiToUtf8, in, size, source.get(), target.get())) << size;
    EXPECT_EQ(expected, inPieces(streamCpgToCpg, in, size, source.get(), target.get())) << size;
  }
}

TEST_P(EverySetPair, RequiredLengthCountsOnAndKeepsWholeCharacters) {
  auto [from, to] = GetParam();
  std::string in = convtest::encode(from, convtest::sampleText());
  std::string expected = convtest::convertBytes(to, from, in);
  Converter source(from);
  Converter target(to);
  for (RequiredFn fn : {requiredCpgToCpg, requiredAnsiToUtf8}) {
    std::vector<char> out(expected.size() + 1, 'x');
    int32_t required = 0;
    EXPECT_EQ(0, fn(out.data(), static_cast<int32_t>(out.size()), in.data(),
                    static_cast<int32_t>(in.size()), &required, source.get(), target.get()));
    // With room for everything plus a terminator, the code is 0 and required is the exact output
    // size.
    EXPECT_EQ(static_cast<int32_t>(expected.size()), required);
    EXPECT_EQ(expected, std::string(out.data(), expected.size()));
    EXPECT_EQ(0, out[expected.size()]);

    std::vector<char> small(101, 'x');
    // With 101 bytes the code is 1, yet required still counts the whole output.
    EXPECT_EQ(1, fn(small.data(), 101, in.data(), static_cast<int32_t>(in.size()), &required,
                    source.get(), target.get()));
    EXPECT_EQ(static_cast<int32_t>(expected.size()), required);
    // It keeps what the streaming form puts into size - 1 bytes.
    std::vector<char> streamed(100);
    int32_t written = 0;
    int32_t consumed = 0;
    // The streaming form given 100 bytes fills the same prefix, so the required form keeps one
    // byte for its terminator.
    EXPECT_EQ(1, vqCpgToCpg(streamed.data(), 100, in.data(), static_cast<int32_t>(in.size()),
                            &written, &consumed, source.get(), target.get()));
    EXPECT_EQ(std::string(streamed.data(), static_cast<size_t>(written)),
              std::string(small.data(), static_cast<size_t>(written)));
    EXPECT_EQ(0, small[static_cast<size_t>(written)]);
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, EverySetPair,
                         ::testing::Combine(::testing::ValuesIn(kSets), ::testing::ValuesIn(kSets)));

TEST(VqUTF8ToAnsi, MatchesIcuFromUtf8) {
  std::string in = convtest::encode("UTF-8", convtest::sampleText());
  Converter utf8("UTF-8");
  for (const char* to : kSets) {
    Converter target(to);
    std::string expected = convtest::convertBytes(to, "UTF-8", in);
    std::vector<char> out(expected.size() + 1);
    int32_t written = 0;
    int32_t consumed = 0;
    // A length of -1 reads the input up to its terminator.
    EXPECT_EQ(0, vqUTF8ToAnsi(out.data(), static_cast<int32_t>(out.size()), in.data(), -1,
                              &written, &consumed, utf8.get(), target.get()));
    EXPECT_EQ(expected, std::string(out.data(), static_cast<size_t>(written))) << to;
    int32_t required = 0;
    // A 10-byte output gives code 1 but still the full required size.
    EXPECT_EQ(1, vqUTF8ToAnsi(out.data(), 10, in.data(), static_cast<int32_t>(in.size()),
                              &required, utf8.get(), target.get()));
    EXPECT_EQ(static_cast<int32_t>(expected.size()), required) << to;
  }
}

TEST(AsciiShortcut, AllAsciiIntoSmallerOutputFillsItExactly) {
  Converter source("windows-1252");
  Converter target("UTF-8");
  const char in[] = "abcdefghijklmnopqrstuvwxyz";
  char out[10];
  memset(out, 'x', sizeof out);
  int32_t written = 0;
  int32_t consumed = 0;
  // On the shortcut, a full output is filled byte for byte with no terminator, 10 written for 10
  // consumed, and code 1 reports the input left over.
  EXPECT_EQ(1, vqAnsiToUTF8(out, 10, in, 26, &written, &consumed, source.get(), target.get()));
  EXPECT_EQ(10, written);
  EXPECT_EQ(10, consumed);
  EXPECT_EQ(0, memcmp(out, in, 10));
  char fits[27];
  // With 27 bytes all 26 letters fit with a terminator, and the code is 0.
  EXPECT_EQ(0, vqAnsiToUTF8(fits, 27, in, 26, &written, &consumed, source.get(), target.get()));
  EXPECT_STREQ(in, fits);
}

// Bytes below 0x80 are not ASCII in EBCDIC and ISO-2022 text: they must go
// through the converters.
TEST(AsciiShortcut, NeverTakenForEbcdicOrShiftingSets) {
  struct Case {
    const char* from;
    const char* to;
    std::string in;
  } cases[] = {
      {"IBM037", "UTF-8", "\x40\x4B\x5B\x7C\xC1"},
      {"UTF-8", "IBM037", "A .$@"},
      {"ISO-2022-JP", "UTF-8", convtest::encode("ISO-2022-JP", u"x\u65e5\u672cy")},
      {"UTF-8", "ISO-2022-JP", "ab\xE6\x97\xA5" "cd"},
      {"UTF-16LE", "UTF-8", std::string("a\0b\0", 4)},
  };
  for (const Case& c : cases) {
    Converter source(c.from);
    Converter target(c.to);
    std::string expected = convtest::convertBytes(c.to, c.from, c.in);
    char out[64];
    int32_t written = 0;
    int32_t consumed = 0;
    // Whatever the target set, the routine converts with the converters it is given, so the output
    // must match ICU's conversion between the two sets.
    EXPECT_EQ(0, vqAnsiToUTF8(out, 64, c.in.data(), static_cast<int32_t>(c.in.size()), &written,
                              &consumed, source.get(), target.get()));
    EXPECT_EQ(expected, std::string(out, static_cast<size_t>(written))) << c.from << "->" << c.to;
  }
}

TEST(ByteConversions, BadArgumentsGiveFour) {
  Converter a("UTF-8");
  Converter b("windows-1252");
  char out[8];
  int32_t written = 7;
  int32_t consumed = 7;
  // A null output, a zero size, a null input and a length below -1 each give 4.
  EXPECT_EQ(4, vqCpgToCpg(nullptr, 8, "a", 1, &written, &consumed, a.get(), b.get()));
  EXPECT_EQ(4, vqCpgToCpg(out, 0, "a", 1, &written, &consumed, a.get(), b.get()));
  EXPECT_EQ(4, vqCpgToCpg(out, 8, nullptr, 1, &written, &consumed, a.get(), b.get()));
  EXPECT_EQ(4, vqCpgToCpg(out, 8, "a", -2, &written, &consumed, a.get(), b.get()));
  EXPECT_EQ(4, vqAnsiToUTF8(out, 8, "a", 1, &written, nullptr, b.get()));
  // On code 4 the counts that were passed in are reset to 0.
  EXPECT_EQ(0, written);
  EXPECT_EQ(0, consumed);
}

TEST(ByteConversions, SubstitutionModes) {
  Converter source("UTF-8");
  const std::string in = "a\xE2\x82\xAC" "b";  // the euro sign has no ISO-8859-1 byte
  struct Case {
    int32_t mode;
    int32_t code;
    int32_t flag;
  } cases[] = {{ZU_SUBSTITUTE_SILENTLY, 0, 0}, {ZU_SUBSTITUTE_NOTE, 0, 1}, {ZU_SUBSTITUTE_FAIL, 4, 0}};
  for (const Case& c : cases) {
    // A fresh target per case keeps one mode's installed substitution from carrying into the next.
    Converter target("ISO-8859-1");
    ICUSubstitutionErrorInfo info;
    info.mode = c.mode;
    ASSERT_EQ(U_ZERO_ERROR, zuInstallSubstitution(target.get(), &info));
    char out[16];
    int32_t written = 0;
    int32_t consumed = 0;
    EXPECT_EQ(c.code, vqCpgToCpg(out, 16, in.data(), static_cast<int32_t>(in.size()), &written,
                                 &consumed, source.get(), target.get()))
        << c.mode;
    // Only the noting mode sets info.substituted; the failing mode returns 4 without it.
    EXPECT_EQ(c.flag, info.substituted) << c.mode;
    if (c.code == 0) {
      // Where the conversion succeeds, the unmappable character becomes a single substitute byte
      // between 'a' and 'b'.
      EXPECT_EQ(std::string("a\x1A" "b"), std::string(out, static_cast<size_t>(written)));
    }
  }
}

TEST(VqMaxCharSize, ByNumber) {
  EXPECT_EQ(1, vqMaxCharSize(4));
  EXPECT_EQ(3, vqMaxCharSize(106));
  EXPECT_EQ(2, vqMaxCharSize(2024));
  EXPECT_EQ(2, vqMaxCharSize(17));  // through the registry's name
  EXPECT_EQ(0, vqMaxCharSize(2000002024));  // no converter in this ICU
  EXPECT_EQ(0, vqMaxCharSize(123456));  // no such set
}

}  // namespace

namespace {

TEST(BytesToNewUnits, ByConverterAndByNumber) {
  zutest::ErrorListScope scope;
  char16_t* units = nullptr;
  uint32_t count = 99;
  Converter ebcdic("IBM037");
  // The overload taking a converter decodes through it: three bytes give three units, and count
  // excludes the terminator.
  ASSERT_EQ(0, zuBytesToNewUnits("\xC8\x89\x5A", 3, ebcdic.get(), &units, &count));
  EXPECT_EQ(3u, count);
  EXPECT_EQ(std::u16string(u"Hi!"), std::u16string(units));
  free(units);
  // This overload takes a set number instead of a converter.
  ASSERT_EQ(0, zuBytesToNewUnits("caf\xE9\x80", 5, 2252, &units, &count));
  EXPECT_EQ(std::u16string(u"caf\u00e9\u20ac"), std::u16string(units));
  free(units);
  ASSERT_EQ(0, zuBytesToNewUnits("", 0, 106, &units, &count));
  EXPECT_EQ(0u, count);
  // Empty input still yields an allocated buffer holding only the terminator.
  EXPECT_EQ(0, units[0]);
  free(units);
  // A null input with a nonzero length fails with 1 and records error 2737.
  EXPECT_EQ(1, zuBytesToNewUnits(nullptr, 3, 106, &units, &count));
  EXPECT_EQ(2737, scope.lastNumber());
}

// Numbers whose table name this ICU lacks, or that only the library's own
// numbering knows, convert with the set's converter; a number without one
// fails rather than converting with ICU's default converter.
TEST(BytesToNewUnits, EveryNumberConvertsWithItsOwnSet) {
  struct Case {
    int32_t id;
    const char* bytes;
    std::u16string text;
  } cases[] = {
      {2000000939, "\xC1\xC2", u"AB"},            // EBCDIC, from "IBM-939" and "IBM-5035"
      {2000001025, "\xC1\xC2", u"AB"},
      {2000000862, "\x80\x99", u"\u05D0\u05E9"},  // Hebrew PC code page
      {17, "\x82\xA0", u"\u3042"},                // Shift_JIS
      {36, "\xB0\xA1", u"\uAC00"},                // KS C 5601
  };
  for (const Case& c : cases) {
    zutest::ErrorListScope scope;
    char16_t* units = nullptr;
    uint32_t count = 0;
    ASSERT_EQ(0, zuBytesToNewUnits(c.bytes, static_cast<uint32_t>(strlen(c.bytes)), c.id, &units,
                                   &count)) << c.id;
    EXPECT_EQ(c.text, std::u16string(units, count)) << c.id;
    free(units);
  }
  // For a number with no converter, the call returns 1, leaves units null, records error 2739, and
  // ends the error text with a space and the number.
  for (int32_t id : {123456, 2000004396, 2000002024}) {
    zutest::ErrorListScope scope;
    char16_t* units = nullptr;
    uint32_t count = 0;
    EXPECT_EQ(1, zuBytesToNewUnits("abc", 3, id, &units, &count)) << id;
    EXPECT_EQ(nullptr, units);
    ASSERT_EQ(2739, scope.lastNumber()) << id;
    // The ASCII digits are widened unit by unit to compare with the UTF-16 error text.
    std::string digits = " " + std::to_string(id);
    std::u16string number(digits.begin(), digits.end());
    std::u16string text = ZuErrorKeeper::getLastError()->getErrorTextW();
    ASSERT_GE(text.size(), number.size());
    EXPECT_EQ(number, text.substr(text.size() - number.size())) << id;
  }
}

}  // namespace
