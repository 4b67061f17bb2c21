/*
 * Checks vqUCS2ToAnsi and vqAnsiToUCS2 against the reference encoder and decoder in
 * conv_test_support, once for each character-set name in kSets, through a parameterized suite.
 * Each direction is run over the whole sample in both byte orders (swap 0 or 1), and then piece by
 * piece through small output areas, where each call's consumed count becomes the next input offset
 * until a call returns 0. Two call shapes appear: one reports written and consumed counts, and the
 * other reports only the required length, returning 1 when the area is too small. Further tests
 * pin surrogate pairs at the end of a short area, argument errors returning 4, and that
 * required-length calls stay inside their area.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "zu/conv/byte_conversions.h"
#include "zu/conv/conversions.h"
#include "conv_test_support.h"

namespace {

using convtest::Converter;
using convtest::kSets;

// Exchanges the two bytes of every unit to give the opposite byte order, e.g. 0x1234 becomes
// 0x3412; the string is taken by value, so the caller's copy is left alone.
std::u16string swapped(std::u16string units) {
  for (char16_t& u : units) u = static_cast<char16_t>((u << 8) | (u >> 8));
  return units;
}

// The parameter is a character-set name; the names come from kSets through the instantiation
// below.
class EverySet : public ::testing::TestWithParam<const char*> {};

TEST_P(EverySet, UnitsToBytesMatchesIcu) {
  const char* set = GetParam();
  std::u16string text = convtest::sampleText();
  std::string expected = convtest::encode(set, text);
  Converter converter(set);
  for (int swap : {0, 1}) {
    std::u16string in = swap != 0 ? swapped(text) : text;
    // Kept so the tests can show that a swapped read leaves the caller's units as they were.
    const std::u16string original = in;
    // One byte more than the expected text, pre-filled with 'x', so a return of 0 means the whole
    // text fit with room to spare.
    std::vector<char> out(expected.size() + 1, 'x');
    int32_t written = 0;
    int32_t consumed = 0;
    // The eight-argument form returns 0 once all input is converted, with written counted in bytes
    // and consumed in input units.
    EXPECT_EQ(0, vqUCS2ToAnsi(out.data(), static_cast<int32_t>(out.size()), in.data(),
                              static_cast<int32_t>(in.size()), &written, &consumed,
                              converter.get(), swap));
    EXPECT_EQ(expected, std::string(out.data(), static_cast<size_t>(written))) << swap;
    EXPECT_EQ(static_cast<int32_t>(in.size()), consumed);
    EXPECT_EQ(original, in) << "the caller's input must stay as it was";
    int32_t required = 0;
    // The seven-argument form is given only 50 bytes; the test expects 1 for a cut output, while
    // required still counts the full encoded length.
    EXPECT_EQ(1, vqUCS2ToAnsi(out.data(), 50, in.data(), static_cast<int32_t>(in.size()),
                              &required, converter.get(), swap));
    EXPECT_EQ(static_cast<int32_t>(expected.size()), required);
    EXPECT_EQ(original, in);
  }
}

TEST_P(EverySet, UnitsToBytesInSmallPieces) {
  const char* set = GetParam();
  std::u16string text = convtest::sampleText().substr(0, 300);
  std::string expected = convtest::encode(set, text);
  Converter converter(set);
  // Sizes 8 and 11 force many calls over 300 units, and 100 forces fewer.
  for (int32_t size : {8, 11, 100}) {
    std::string result;
    size_t pos = 0;
    std::vector<char> out(static_cast<size_t>(size));
    // Starts at 1 to enter the loop: 1 means stopped with input left, and 0 means the rest was
    // converted.
    int32_t code = 1;
    while (code == 1) {
      int32_t written = 0;
      int32_t consumed = 0;
      code = vqUCS2ToAnsi(out.data(), size, text.data() + pos, static_cast<int32_t>(text.size() - pos),
                          &written, &consumed, converter.get(), 0);
      // A call returning 1 that consumed nothing would make the loop spin, so progress is asserted
      // on every partial call.
      ASSERT_TRUE(code == 0 || (code == 1 && consumed > 0));
      result.append(out.data(), static_cast<size_t>(written));
      pos += static_cast<size_t>(consumed);
    }
    EXPECT_EQ(expected, result) << size;
  }
}

TEST_P(EverySet, BytesToUnitsMatchesIcu) {
  const char* set = GetParam();
  std::string in = convtest::encode(set, convtest::sampleText());
  std::u16string expected = convtest::decode(set, in);
  Converter converter(set);
  for (int swap : {0, 1}) {
    // One unit beyond the expected text, filled with u'x', so the terminator check below sees a
    // real write.
    std::vector<char16_t> out(expected.size() + 1, u'x');
    int32_t written = 0;
    int32_t consumed = 0;
    EXPECT_EQ(0, vqAnsiToUCS2(out.data(), static_cast<int32_t>(out.size()), in.data(),
                              static_cast<int32_t>(in.size()), &written, &consumed,
                              converter.get(), swap));
    std::u16string got(out.data(), static_cast<size_t>(written));
    EXPECT_EQ(swap != 0 ? swapped(expected) : expected, got);
    EXPECT_EQ(static_cast<int32_t>(in.size()), consumed);
    // On success the call writes a NUL right after the last unit.
    EXPECT_EQ(0, out[static_cast<size_t>(written)]);
    std::vector<char16_t> small(40, u'x');
    int32_t required = 0;
    EXPECT_EQ(1, vqAnsiToUCS2(small.data(), 40, in.data(), static_cast<int32_t>(in.size()),
                              &required, converter.get(), swap));
    EXPECT_EQ(static_cast<int32_t>(expected.size()), required);
    // kept is read up to the first NUL, so this also checks the cut output was terminated; at most
    // 39 units fit beside the terminator in 40.
    std::u16string kept(small.data());
    EXPECT_LE(kept.size(), 39u);
    std::u16string wanted = expected.substr(0, kept.size());
    EXPECT_EQ(swap != 0 ? swapped(wanted) : wanted, kept);
  }
}

TEST_P(EverySet, BytesToUnitsInSmallPieces) {
  const char* set = GetParam();
  std::string in = convtest::encode(set, convtest::sampleText().substr(0, 300));
  std::u16string expected = convtest::decode(set, in);
  Converter converter(set);
  // Size 1 can never hold a surrogate pair, which is why the retry below exists.
  for (int32_t size : {1, 2, 3, 7, 64}) {
    std::u16string result;
    size_t pos = 0;
    // At least two units, so the size-1 retry can pass 2 on the same buffer.
    std::vector<char16_t> out(static_cast<size_t>(size < 2 ? 2 : size));
    int32_t code = 1;
    while (code == 1) {
      int32_t written = 0;
      int32_t consumed = 0;
      code = vqAnsiToUCS2(out.data(), size, in.data() + pos, static_cast<int32_t>(in.size() - pos),
                          &written, &consumed, converter.get(), 0);
      if (size == 1 && code == 1 && consumed == 0) {
        // A pair never fits into one unit: take it with a larger area.
        code = vqAnsiToUCS2(out.data(), 2, in.data() + pos, static_cast<int32_t>(in.size() - pos),
                            &written, &consumed, converter.get(), 0);
      }
      ASSERT_TRUE(code == 0 || (code == 1 && consumed > 0)) << size << " at " << pos;
      result.append(out.data(), static_cast<size_t>(written));
      pos += static_cast<size_t>(consumed);
    }
    EXPECT_EQ(expected, result) << size;
  }
}

// Runs every EverySet test once for each name in kSets.
INSTANTIATE_TEST_SUITE_P(Sets, EverySet, ::testing::ValuesIn(kSets));

TEST(VqAnsiToUCS2, APairNeverSplitsAtTheEnd) {
  Converter converter("UTF-8");
  // "ab" followed by a four-byte sequence that decodes to a surrogate pair: 4 units in all.
  const char in[] = "ab\xF0\x9F\x98\x80";
  char16_t out[3] = {u'x', u'x', u'x'};
  int32_t written = 0;
  int32_t consumed = 0;
  // Three units hold "ab" and a NUL but not the pair, so the call stops after 2 units and 2 bytes
  // and terminates at out[2].
  EXPECT_EQ(1, vqAnsiToUCS2(out, 3, in, 6, &written, &consumed, converter.get(), 0));
  EXPECT_EQ(2, written);
  EXPECT_EQ(2, consumed);
  EXPECT_EQ(0, out[2]);
  int32_t required = 0;
  // Four units still leave no room for the pair plus a NUL (2 + 2 + 1 = 5), so only "ab" is kept
  // while required reports all 4.
  EXPECT_EQ(1, vqAnsiToUCS2(out, 4, in, 6, &required, converter.get(), 0));
  EXPECT_EQ(4, required);
  EXPECT_EQ(std::u16string(u"ab"), std::u16string(out));
}

TEST(UCS2Conversions, BadArgumentsGiveFour) {
  Converter converter("UTF-8");
  char bytes[4];
  char16_t units[4];
  // n starts at 9 and serves as every count, so the final check shows the last failing call still
  // reset it to 0.
  int32_t n = 9;
  // Each call has one bad argument: a null output, a null converter, a zero output size, then a
  // null input.
  EXPECT_EQ(4, vqUCS2ToAnsi(nullptr, 4, u"a", 1, &n, &n, converter.get(), 0));
  EXPECT_EQ(4, vqUCS2ToAnsi(bytes, 4, u"a", 1, &n, &n, nullptr, 0));
  EXPECT_EQ(4, vqAnsiToUCS2(units, 0, "a", 1, &n, &n, converter.get(), 0));
  EXPECT_EQ(4, vqAnsiToUCS2(units, 4, nullptr, 1, &n, converter.get(), 0));
  EXPECT_EQ(0, n);
}

}  // namespace

namespace {

// Required-length forms with the smallest areas write only inside them.
TEST(RequiredLength, NeverTouchesBytesOutsideTheArea) {
  // Two euro signs need 6 UTF-8 bytes; sizes 1 to 3 keep at most size - 1 bytes, too few for one
  // three-byte character.
  Converter converter("UTF-8");
  for (int32_t size : {1, 2, 3}) {
    // The output window starts at bytes + 8 inside 16 bytes of '#', so any write before it or past
    // size bytes changes a sentinel.
    char bytes[16];
    memset(bytes, '#', sizeof bytes);
    int32_t required = 0;
    EXPECT_EQ(1, vqUCS2ToAnsi(bytes + 8, size, u"\u20ac\u20ac", 2, &required, converter.get(), 0));
    EXPECT_EQ(6, required);
    EXPECT_EQ(std::string(8, '#'), std::string(bytes, 8)) << size;
    EXPECT_EQ(std::string(static_cast<size_t>(8 - size), '#'), std::string(bytes + 8 + size, bytes + 16));
    EXPECT_EQ(0, bytes[8]);  // no whole character fits
    memset(bytes, '#', sizeof bytes);
    EXPECT_EQ(1, vqUTF16ToUTF8ReqLen(bytes + 8, size, u"\u20ac\u20ac", 2, &required, 0));
    EXPECT_EQ(std::string(8, '#'), std::string(bytes, 8)) << size;
    EXPECT_EQ(std::string(static_cast<size_t>(8 - size), '#'), std::string(bytes + 8 + size, bytes + 16));
    char16_t units[8];
    for (char16_t& u : units) u = u'#';
    // Length -1 reads to the terminator; the four-byte character needs 2 units, more than sizes 1
    // to 3 can keep beside a NUL.
    EXPECT_EQ(1, vqUTF8ToUTF16ReqLen(units + 4, size, "\xF0\x9F\x98\x80z", -1, &required, 0));
    EXPECT_EQ(std::u16string(4, u'#'), std::u16string(units, 4)) << size;
    EXPECT_EQ(std::u16string(static_cast<size_t>(4 - size), u'#'), std::u16string(units + 4 + size, units + 8));
  }
}

}  // namespace
