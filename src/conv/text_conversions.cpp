// Whole-string conversions between ISO-8859-1, UTF-8 and UTF-16. Each call
// opens what it needs and keeps no state, so any thread may call them.
#include <unicode/ucnv.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstring>
#include <memory>

#include "conv/conversions.h"

namespace {

constexpr int32_t kMaxSourceUnits = 1023;

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterHandle = std::unique_ptr<UConverter, ConverterCloser>;

// Opens the ISO-8859-1 converter; records the ICU error and yields null.
ConverterHandle openLatin1() {
  UErrorCode status = U_ZERO_ERROR;
  ConverterHandle converter(ucnv_open("ISO-8859-1", &status));
  if (U_FAILURE(status)) {
    checkICUreturn(status);
    return nullptr;
  }
  return converter;
}

int32_t refuseArguments() {
  checkICUreturn(U_ILLEGAL_ARGUMENT_ERROR);
  return -1;
}

}  // namespace

int32_t zuGetANSIStrFromUTF16Str(const char16_t* source, char* out, int32_t size) {
  if (out == nullptr || size <= 0) return refuseArguments();
  out[0] = 0;
  if (source == nullptr) return 0;
  int32_t units = 0;
  while (units < kMaxSourceUnits && source[units] != 0) ++units;
  ConverterHandle converter = openLatin1();
  if (converter == nullptr) return -1;
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = ucnv_fromUChars(converter.get(), out, size - 1, source, units, &status);
  if (U_FAILURE(status)) {
    out[0] = 0;
    checkICUreturn(status);
    return -1;
  }
  out[length] = 0;
  return length;
}

int32_t zuGetUTF16StrFromANSIStr(const char* source, char16_t* out, int32_t size) {
  if (out == nullptr || size <= 0) return refuseArguments();
  out[0] = 0;
  if (source == nullptr) return 0;
  int32_t bytes = static_cast<int32_t>(strnlen(source, static_cast<size_t>(size - 1)));
  ConverterHandle converter = openLatin1();
  if (converter == nullptr) return -1;
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = ucnv_toUChars(converter.get(), out, size - 1, source, bytes, &status);
  if (U_FAILURE(status)) {
    out[0] = 0;
    checkICUreturn(status);
    return -1;
  }
  out[length] = 0;
  return length;
}

int32_t zuGetUTF8StrFromUTF16Str(const char16_t* source, char* out, int32_t size) {
  if (out == nullptr || size <= 0) return refuseArguments();
  out[0] = 0;
  if (source == nullptr) return 0;
  // Measure first: this also rejects unpaired surrogates anywhere.
  UErrorCode status = U_ZERO_ERROR;
  int32_t needed = 0;
  u_strToUTF8(nullptr, 0, &needed, source, -1, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) status = U_ZERO_ERROR;
  if (U_FAILURE(status)) {
    checkICUreturn(status);
    return -1;
  }
  if (needed < size) {
    int32_t length = 0;
    u_strToUTF8(out, size, &length, source, -1, &status);
    if (U_FAILURE(status)) {
      out[0] = 0;
      checkICUreturn(status);
      return -1;
    }
    out[length] = 0;
    return length;
  }
  // Too long: keep whole characters only, so the cut text stays UTF-8.
  int32_t limit = size - 1;
  int32_t in = 0;
  int32_t length = 0;
  while (source[in] != 0) {
    UChar32 c = 0;
    int32_t next = in;
    U16_NEXT_UNSAFE(source, next, c);
    int32_t bytes = U8_LENGTH(c);
    if (length + bytes > limit) break;
    U8_APPEND_UNSAFE(reinterpret_cast<uint8_t*>(out), length, c);
    in = next;
  }
  out[length] = 0;
  return length;
}

int32_t vqUTF8ToUTF16(char16_t* out, int32_t size, const char* in, int32_t length,
                      int32_t* outLength, int swap) {
  if (outLength != nullptr) *outLength = 0;
  if (length == -3) length = -1;
  if (out == nullptr || size <= 0 || in == nullptr || length < -1) return ZU_CONVERT_FAILED;
  UErrorCode status = U_ZERO_ERROR;
  int32_t required = 0;
  u_strFromUTF8(out, size, &required, in, length, &status);
  int32_t code = mapICUreturn(status);
  if (code != ZU_CONVERT_OK && code != ZU_CONVERT_TRUNCATED) {
    out[0] = 0;
    return code;
  }
  int32_t written = required < size ? required : size;
  // A cut between the halves of a pair would leave a lone high surrogate.
  if (code == ZU_CONVERT_TRUNCATED && written > 0 && U16_IS_LEAD(out[written - 1])) --written;
  if (written < size) out[written] = 0;
  if (swap != 0) {
    for (int32_t i = 0; i < written; ++i) {
      out[i] = static_cast<char16_t>((out[i] << 8) | (out[i] >> 8));
    }
  }
  if (outLength != nullptr) *outLength = written;
  return code;
}
