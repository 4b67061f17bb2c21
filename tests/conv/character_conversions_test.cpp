// CharacterConverter's conversions by set number and by converter name,
// against ICU's one-call conversions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conv/conv_test_support.h"
#include "support/test_support.h"
#include "zu/conv/character_converter.h"
#include "zu/conv/conversions.h"
#include "zu/core/error.h"

namespace {

// Shared sample mixing ASCII, Japanese characters and an accented Latin letter.
std::u16string japanese() { return u"ASCII \u65e5\u672c\u8a9e\u30c6\u30ad\u30b9\u30c8 and caf\u00e9."; }

TEST(CharacterConversions, ByNumberAndByNameMatchIcu) {
  CharacterConverter converter;
  ASSERT_EQ(converter.initialize(4), 0);
  std::string eucjp = convtest::encode("EUC-JP", japanese());
  std::string expected = convtest::convertBytes("UTF-8", "EUC-JP", eucjp);
  std::vector<char> out(256);
  int32_t written = 0;
  int32_t consumed = 0;
  ASSERT_EQ(converter.vqCpgToCpg(out.data(), 256, eucjp.data(), static_cast<int32_t>(eucjp.size()), &written,
                                 &consumed, 18, 106),
            ZU_CONVERT_OK);
  EXPECT_EQ(std::string(out.data(), written), expected);
  EXPECT_EQ(consumed, static_cast<int32_t>(eucjp.size()));

  // written is reset so the call by name has to set it itself.
  written = 0;
  ASSERT_EQ(converter.vqCpgToCpg(out.data(), 256, eucjp.data(), static_cast<int32_t>(eucjp.size()), &written,
                                 &consumed, "EUC-JP", "UTF-8"),
            ZU_CONVERT_OK);
  EXPECT_EQ(std::string(out.data(), written), expected);

  std::vector<char16_t> units(64);
  // Into UTF-16 output, written counts units, so it compares directly to the sample's length.
  ASSERT_EQ(converter.vqAnsiToUCS2(units.data(), 64, eucjp.data(), static_cast<int32_t>(eucjp.size()), &written,
                                   &consumed, 18, 0),
            ZU_CONVERT_OK);
  EXPECT_EQ(std::u16string(units.data(), written), japanese());
}

// A character the target lacks is substituted: code 2 and warning 2736.
TEST(CharacterConversions, SubstitutionGivesCodeTwo) {
  zutest::ErrorListScope errors;
  CharacterConverter converter;
  ASSERT_EQ(converter.initialize(4), 0);
  std::string utf8 = convtest::encode("UTF-8", japanese());
  std::vector<char> out(256);
  int32_t written = 0;
  int32_t consumed = 0;
  // The Japanese characters have no windows-1252 bytes, so the result is ZU_CONVERT_SUBSTITUTED,
  // with the same substitute bytes ICU writes.
  EXPECT_EQ(converter.vqCpgToCpg(out.data(), 256, utf8.data(), static_cast<int32_t>(utf8.size()), &written,
                                 &consumed, 106, 2252),
            ZU_CONVERT_SUBSTITUTED);
  EXPECT_EQ(errors.lastNumber(), ZU_WARN_CONVERT_SUBSTITUTED);
  EXPECT_EQ(std::string(out.data(), written), convtest::convertBytes("windows-1252", "UTF-8", utf8));
  // The code belongs to each call: plain ASCII afterwards reports ZU_CONVERT_OK.
  EXPECT_EQ(converter.vqCpgToCpg(out.data(), 256, "plain", 5, &written, &consumed, 106, 2252), ZU_CONVERT_OK);
}

// UTF-8 to UTF-8 is a copy, cut to whole characters when the output is
// short; UTF-8 to another set is converted, not copied.
TEST(CharacterConversions, Utf8SourceCopiesOnlyIntoUtf8) {
  zutest::ErrorListScope errors;
  CharacterConverter converter;
  std::string utf8 = convtest::encode("UTF-8", u"ab\u65e5\u672c");  // 2 + 3 + 3 bytes
  std::vector<char> out(16, 'x');
  int32_t written = 0;
  int32_t consumed = 0;
  EXPECT_EQ(converter.vqAnsiToUTF8(out.data(), 16, utf8.data(), static_cast<int32_t>(utf8.size()), &written,
                                   &consumed, 106, 106),
            ZU_CONVERT_OK);
  EXPECT_EQ(std::string(out.data(), written), utf8);
  EXPECT_EQ(out[written], 0);

  // With 7 bytes, "ab" plus the first Japanese character use 5, and the next 3 would make 8, so
  // the copy stops at 5.
  EXPECT_EQ(converter.vqAnsiToUTF8(out.data(), 7, utf8.data(), static_cast<int32_t>(utf8.size()), &written,
                                   &consumed, 106, 106),
            ZU_CONVERT_TRUNCATED);
  EXPECT_EQ(written, 5);  // the second Japanese character does not fit whole
  EXPECT_EQ(consumed, 5);
  EXPECT_EQ(errors.lastNumber(), ZU_WARN_CONVERT_TRUNCATED);

  std::string latin = convtest::encode("UTF-8", u"caf\u00e9");
  // With a different target set, the text is converted to one byte per character rather than
  // copied.
  EXPECT_EQ(converter.vqAnsiToUTF8(out.data(), 16, latin.data(), static_cast<int32_t>(latin.size()), &written,
                                   &consumed, 106, 2252),
            ZU_CONVERT_OK);
  EXPECT_EQ(std::string(out.data(), written), "caf\xE9");
}

// UTF-16LE bytes at an odd address convert whole; the input consumed is
// counted in bytes.
TEST(CharacterConversions, Utf16SourceAtAnOddAddress) {
  CharacterConverter converter;
  std::u16string text = japanese();
  std::vector<char> in(text.size() * 2 + 1);
  // The copy starts one byte in, so the UTF-16 input sits at an odd address.
  memcpy(in.data() + 1, text.data(), text.size() * 2);
  std::vector<char> out(256);
  int32_t written = 0;
  int32_t consumed = 0;
  EXPECT_EQ(converter.vqAnsiToUTF8(out.data(), 256, in.data() + 1, static_cast<int32_t>(text.size() * 2),
                                   &written, &consumed, 1014, 106),
            ZU_CONVERT_OK);
  EXPECT_EQ(std::string(out.data(), written), convtest::encode("UTF-8", text));
  EXPECT_EQ(consumed, static_cast<int32_t>(text.size() * 2));
}

TEST(CharacterConversions, UnknownSetFailsWithItsNumber) {
  zutest::ErrorListScope errors;
  CharacterConverter converter;
  std::vector<char> out(16);
  int32_t written = 0;
  int32_t consumed = 0;
  // Set 1999999999 has no data, so the call fails with ZU_CONVERT_FAILED and records
  // ZU_ERR_CONVERT_NO_DATA.
  EXPECT_EQ(converter.vqCpgToCpg(out.data(), 16, "abc", 3, &written, &consumed, 106, 1999999999),
            ZU_CONVERT_FAILED);
  EXPECT_EQ(errors.lastNumber(), ZU_ERR_CONVERT_NO_DATA);
}

}  // namespace

namespace {

// count holds what each routine reports: input consumed, required length or pivot peak.
struct Result {
  int32_t code;
  std::string out;
  int32_t count;
  bool operator==(const Result& other) const {
    return code == other.code && out == other.out && count == other.count;
  }
};

// Each routine by set numbers and by converter names gives the same
// result; outputs of 9 bytes (or units) make the required-length forms
// count past the end.
TEST(CharacterConversions, NamesAndNumbersAgree) {
  zutest::ErrorListScope errors;
  CharacterConverter converter;
  std::string eucjp = convtest::encode("EUC-JP", japanese());
  std::string utf8 = convtest::encode("UTF-8", japanese());
  std::u16string units = japanese();
  using Call = Result (*)(CharacterConverter&, const std::string&, const std::string&, const std::u16string&,
                          bool byName);
  // Captureless lambdas convert to Call pointers; each runs one routine either by numbers or by
  // names.
  const Call calls[] = {
      [](CharacterConverter& c, const std::string& e, const std::string&, const std::u16string&, bool byName) {
        std::vector<char> out(256);
        int32_t w = 0, used = 0;
        int32_t code = byName ? c.vqAnsiToUTF8(out.data(), 256, e.data(), static_cast<int32_t>(e.size()), &w,
                                               &used, "EUC-JP", "UTF-8")
                              : c.vqAnsiToUTF8(out.data(), 256, e.data(), static_cast<int32_t>(e.size()), &w,
                                               &used, 18, 106);
        return Result{code, std::string(out.data(), w), used};
      },
      [](CharacterConverter& c, const std::string& e, const std::string&, const std::u16string&, bool byName) {
        std::vector<char> out(9);
        int32_t required = 0;
        int32_t code = byName ? c.vqAnsiToUTF8(out.data(), 9, e.data(), static_cast<int32_t>(e.size()), &required,
                                               "EUC-JP", "UTF-8")
                              : c.vqAnsiToUTF8(out.data(), 9, e.data(), static_cast<int32_t>(e.size()), &required,
                                               18, 106);
        // Building the string up to the first NUL relies on the required-length form terminating
        // within its 9 bytes.
        return Result{code, std::string(out.data()), required};
      },
      [](CharacterConverter& c, const std::string& e, const std::string&, const std::u16string&, bool byName) {
        std::vector<char> out(256);
        int32_t w = 0, used = 0, peak = 0;
        int32_t code = byName ? c.vqCpgToCpg2(out.data(), 256, e.data(), static_cast<int32_t>(e.size()), &w, &used,
                                              "EUC-JP", "UTF-8", &peak)
                              : c.vqCpgToCpg2(out.data(), 256, e.data(), static_cast<int32_t>(e.size()), &w, &used,
                                              18, 106, &peak);
        // For vqCpgToCpg2 the pivot peak, not the input consumed, is compared.
        return Result{code, std::string(out.data(), w), peak};
      },
      [](CharacterConverter& c, const std::string&, const std::string& u, const std::u16string&, bool byName) {
        std::vector<char> out(256);
        int32_t w = 0, used = 0;
        int32_t code = byName ? c.vqUTF8ToAnsi(out.data(), 256, u.data(), static_cast<int32_t>(u.size()), &w,
                                               &used, "UTF-8", "windows-1252")
                              : c.vqUTF8ToAnsi(out.data(), 256, u.data(), static_cast<int32_t>(u.size()), &w,
                                               &used, 106, 2252);
        return Result{code, std::string(out.data(), w), used};
      },
      [](CharacterConverter& c, const std::string&, const std::string& u, const std::u16string&, bool byName) {
        std::vector<char> out(9);
        int32_t required = 0;
        int32_t code = byName ? c.vqUTF8ToAnsi(out.data(), 9, u.data(), static_cast<int32_t>(u.size()), &required,
                                               "UTF-8", "EUC-JP")
                              : c.vqUTF8ToAnsi(out.data(), 9, u.data(), static_cast<int32_t>(u.size()), &required,
                                               106, 18);
        return Result{code, std::string(out.data()), required};
      },
      [](CharacterConverter& c, const std::string&, const std::string&, const std::u16string& t, bool byName) {
        std::vector<char> out(9);
        int32_t required = 0;
        int32_t code = byName ? c.vqUCS2ToAnsi(out.data(), 9, t.data(), static_cast<int32_t>(t.size()), &required,
                                               "EUC-JP", 0)
                              : c.vqUCS2ToAnsi(out.data(), 9, t.data(), static_cast<int32_t>(t.size()), &required,
                                               18, 0);
        return Result{code, std::string(out.data()), required};
      },
      [](CharacterConverter& c, const std::string& e, const std::string&, const std::u16string&, bool byName) {
        std::vector<char16_t> out(9);
        int32_t required = 0;
        int32_t code = byName ? c.vqAnsiToUCS2(out.data(), 9, e.data(), static_cast<int32_t>(e.size()), &required,
                                               "EUC-JP", 0)
                              : c.vqAnsiToUCS2(out.data(), 9, e.data(), static_cast<int32_t>(e.size()), &required,
                                               18, 0);
        std::u16string text(out.data());
        // The UTF-16 units are viewed as bytes so the same Result comparison covers them.
        return Result{code, std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2), required};
      },
  };
  for (size_t i = 0; i < std::size(calls); ++i) {
    Result byNumber = calls[i](converter, eucjp, utf8, units, false);
    Result byName = calls[i](converter, eucjp, utf8, units, true);
    EXPECT_TRUE(byNumber == byName) << "routine " << i << ": " << byNumber.code << " " << byName.code;
    // Checking the code bound and non-empty output keeps two equal failures from passing as
    // agreement.
    EXPECT_LE(byNumber.code, ZU_CONVERT_SUBSTITUTED) << "routine " << i;
    EXPECT_FALSE(byNumber.out.empty()) << "routine " << i;
  }
}

}  // namespace
