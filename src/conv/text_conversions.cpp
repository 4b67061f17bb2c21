// Whole-string conversions between ISO-8859-1, UTF-8 and UTF-16. The
// ISO-8859-1 converter comes from the calling thread's own pool, so any
// thread may call them.
#include <unicode/ucnv.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstring>

#include "zu/conv/code_pages.h"
#include "zu/conv/conversions.h"
#include "conv/thread_converters.h"

namespace {

constexpr int32_t kMaxSourceUnits = 1023;

int32_t refuseArguments() {
  checkICUreturn(U_ILLEGAL_ARGUMENT_ERROR);
  return -1;
}

}  // namespace

namespace {

// Converts count source units through the thread's ISO-8859-1 converter into
// out (size units, terminated); the number written, or -1 with the ICU error
// recorded. Convert is ucnv_fromUChars or ucnv_toUChars.
template <typename Out, typename In, typename Convert>
int32_t latin1Convert(const In* source, int32_t count, Out* out, int32_t size, Convert convert) {
  ZuThreadConverter converter(ZU_CS_ISO_8859_1);
  if (converter.get() == nullptr) return -1;
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = convert(converter.get(), out, size - 1, source, count, &status);
  if (U_FAILURE(status)) {
    out[0] = 0;
    checkICUreturn(status);
    return -1;
  }
  out[length] = 0;
  return length;
}

}  // namespace

int32_t zuGetANSIStrFromUTF16Str(const char16_t* source, char* out, int32_t size) {
  if (out == nullptr || size <= 0) return refuseArguments();
  out[0] = 0;
  if (source == nullptr) return 0;
  int32_t units = 0;
  while (units < kMaxSourceUnits && source[units] != 0) ++units;
  return latin1Convert(source, units, out, size, ucnv_fromUChars);
}

int32_t zuGetUTF16StrFromANSIStr(const char* source, char16_t* out, int32_t size) {
  if (out == nullptr || size <= 0) return refuseArguments();
  out[0] = 0;
  if (source == nullptr) return 0;
  int32_t bytes = static_cast<int32_t>(strnlen(source, static_cast<size_t>(size - 1)));
  return latin1Convert(source, bytes, out, size, ucnv_toUChars);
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
