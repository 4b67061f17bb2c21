// Reference conversions with ICU called directly, and the sample texts the
// conversion tests share.
#ifndef ZU_TESTS_CONV_CONV_TEST_SUPPORT_H
#define ZU_TESTS_CONV_CONV_TEST_SUPPORT_H

#include <unicode/ucnv.h>

#include <string>

namespace convtest {

// An ICU converter for one test; closed at the end of the scope.
class Converter {
 public:
  explicit Converter(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    converter_ = ucnv_open(name, &status);
    if (U_FAILURE(status)) converter_ = nullptr;
  }
  ~Converter() {
    if (converter_ != nullptr) ucnv_close(converter_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  UConverter* get() const { return converter_; }

 private:
  UConverter* converter_;
};

// sampleText: ASCII, Latin-1, euro sign, Japanese, Chinese, an emoji, and
// a long ASCII run so that conversions need several pivot fills. encode,
// decode and convertBytes are ICU's own one-call conversions.

// The sets the conversions are checked on.
inline const char* const kSets[8] = {"UTF-8",     "UTF-16LE", "UTF-16BE", "windows-1252",
                                     "Shift_JIS", "EUC-JP",   "GB18030",  "IBM037"};

inline std::u16string sampleText() {
  std::u16string piece =
      u"Plain ASCII, then Latin-1 \u00e4\u00f6\u00fc\u00df, the euro \u20ac, "
      u"Japanese \u65e5\u672c\u8a9e\u30c6\u30ad\u30b9\u30c8, Chinese \u4e2d\u6587, "
      u"an emoji \U0001F600 and ~\\ done.\n";
  std::u16string text;
  for (int i = 0; i < 40; ++i) text += piece;
  text += std::u16string(3000, u'a');
  text += piece;
  return text;
}

// Runs an ICU one-call conversion twice: to measure, then to fill.
template <typename Out, typename Call>
Out preflighted(Call call) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = call(nullptr, 0, &status);
  Out result(static_cast<size_t>(length) + 1, 0);
  status = U_ZERO_ERROR;
  call(result.data(), length + 1, &status);
  result.resize(static_cast<size_t>(length));
  return result;
}

inline std::string encode(const char* set, const std::u16string& text) {
  Converter converter(set);
  return preflighted<std::string>([&](char* out, int32_t room, UErrorCode* status) {
    return ucnv_fromUChars(converter.get(), out, room, text.data(),
                           static_cast<int32_t>(text.size()), status);
  });
}

inline std::u16string decode(const char* set, const std::string& bytes) {
  Converter converter(set);
  return preflighted<std::u16string>([&](char16_t* out, int32_t room, UErrorCode* status) {
    return ucnv_toUChars(converter.get(), out, room, bytes.data(),
                         static_cast<int32_t>(bytes.size()), status);
  });
}

inline std::string convertBytes(const char* to, const char* from, const std::string& bytes) {
  return preflighted<std::string>([&](char* out, int32_t room, UErrorCode* status) {
    return ucnv_convert(to, from, out, room, bytes.data(), static_cast<int32_t>(bytes.size()),
                        status);
  });
}

}  // namespace convtest

#endif
