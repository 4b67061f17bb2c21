// Catalog texts as UTF-16, through ICU's default converter (the one that
// matches the process locale's encoding, which is the catalog's).
#include <unicode/ucnv.h>

#include "zu/bos/catalog.h"

namespace {

constexpr int kWideLimit = 4096;

int failed(char16_t* out, int size) {
  static const char16_t kFailed[] = u"Failed!";
  int n = 0;
  for (; n < 7 && n < size - 1; ++n) out[n] = kFailed[n];
  out[n] = 0;
  return n;
}

}  // namespace

int LoadStringW(const char* module, int id, char16_t* out, int size) {
  if (out == nullptr || size <= 0) return 0;
  if (size > kWideLimit) size = kWideLimit;
  char bytes[kWideLimit];
  int length = LoadString(module, id, bytes, size);
  if (length <= 0) {
    out[0] = 0;
    return length;
  }
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(nullptr, &status);
  if (U_FAILURE(status)) return failed(out, size);
  int32_t units = ucnv_toUChars(converter, reinterpret_cast<UChar*>(out), size - 1, bytes, length,
                                &status);
  ucnv_close(converter);
  // Filling every unit only warns: the terminator has its own room.
  if (U_FAILURE(status)) return failed(out, size);
  out[units] = 0;
  return units;
}
