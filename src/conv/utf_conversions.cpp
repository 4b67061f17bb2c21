// Whole-string UTF-8 <-> UTF-16 conversions on ICU's UTF functions. A cut
// never falls inside a character; byte-swapped UTF-16 input is swapped
// piece by piece into a local buffer, never in the caller's.
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <climits>

#include "zu/conv/conversions.h"

namespace {

constexpr int32_t kPieceUnits = 2000;

void report(int32_t* out, int64_t value) {
  if (out != nullptr) *out = value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

// UTF-8 bytes of the leading whole characters of units that fit into room
// (ICU writes just those when the output overflows).
int32_t fittingUtf8(const UChar* units, int32_t n, int32_t room) {
  int32_t bytes = 0;
  for (int32_t i = 0; i < n;) {
    UChar32 c = 0;
    U16_NEXT(units, i, n, c);
    int32_t size = U8_LENGTH(c);
    if (bytes + size > room) break;
    bytes += size;
  }
  return bytes;
}

// UTF-16 to UTF-8 into out[0, area). Streaming stops at the first piece that
// does not fit; counting goes on measuring. *used: bytes in the area,
// *total: bytes the whole text needs. 0, 1 (cut) or 4.
int32_t utf16ToUtf8(char* out, int32_t area, const char16_t* in, int32_t length, bool swap,
                    bool counting, int32_t* used, int64_t* total) {
  *used = 0;
  *total = 0;
  UChar swapped[kPieceUnits];
  bool cut = false;
  for (int32_t at = 0; at < length || length == 0;) {
    int32_t n = length - at;
    const UChar* piece = in + at;
    if (swap) {
      n = n < kPieceUnits ? n : kPieceUnits;
      vqUCS2Swap(swapped, piece, n);
      if (at + n < length && n > 1 && U16_IS_LEAD(swapped[n - 1])) --n;  // keep the pair together
      piece = swapped;
    }
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = 0;
    if (cut) {
      u_strToUTF8(nullptr, 0, &needed, piece, n, &status);
    } else {
      u_strToUTF8(out + *used, area - *used, &needed, piece, n, &status);
    }
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      if (!cut) *used += fittingUtf8(piece, n, area - *used);
      cut = true;
      status = U_ZERO_ERROR;
    } else if (!cut) {
      *used += needed;
    }
    if (U_FAILURE(status)) return mapICUreturn(status);
    *total += needed;
    if ((cut && !counting) || length == 0) break;
    at += n;
  }
  return cut ? ZU_CONVERT_TRUNCATED : ZU_CONVERT_OK;
}

// UTF-8 to UTF-16 into out[0, area): the code, the units kept (a cut never
// leaves half a pair, swapped when asked) and the units the whole text
// needs. exactFitIsComplete: the caller keeps a slot for the terminator.
int32_t utf8ToUtf16(char16_t* out, int32_t area, const char* in, int32_t length, int swap,
                    bool exactFitIsComplete, int32_t* kept, int32_t* required) {
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8(out, area, required, in, length, &status);
  if (exactFitIsComplete && status == U_STRING_NOT_TERMINATED_WARNING) status = U_ZERO_ERROR;
  int32_t code = mapICUreturn(status);
  if (code != ZU_CONVERT_OK && code != ZU_CONVERT_TRUNCATED) {
    out[0] = 0;
    return code;
  }
  int32_t written = *required < area ? *required : area;
  if (code == ZU_CONVERT_TRUNCATED && written > 0 && U16_IS_LEAD(out[written - 1])) --written;
  if (swap != 0) vqUCS2Swap(out, out, written);
  *kept = written;
  return code;
}

int32_t resolveUnits(const char16_t* in, int32_t length) { return length == -1 ? u_strlen(in) : length; }

}  // namespace

int32_t vqUTF8ToUTF16(char16_t* out, int32_t size, const char* in, int32_t length,
                      int32_t* outLength, int swap) {
  report(outLength, 0);
  if (length == -3) length = -1;
  if (out == nullptr || size <= 0 || in == nullptr || length < -1) return ZU_CONVERT_FAILED;
  int32_t kept = 0;
  int32_t required = 0;
  int32_t code = utf8ToUtf16(out, size, in, length, swap, false, &kept, &required);
  if (code != ZU_CONVERT_OK && code != ZU_CONVERT_TRUNCATED) return code;
  if (kept < size) out[kept] = 0;
  report(outLength, kept);
  return code;
}

int32_t vqUTF8ToUTF16ReqLen(char16_t* out, int32_t size, const char* in, int32_t length,
                            int32_t* outLength, int swap) {
  report(outLength, 0);
  if (out == nullptr || size <= 0 || in == nullptr || length < -1) return ZU_CONVERT_FAILED;
  int32_t kept = 0;
  int32_t required = 0;
  int32_t code = utf8ToUtf16(out, size - 1, in, length, swap, true, &kept, &required);
  if (code != ZU_CONVERT_OK && code != ZU_CONVERT_TRUNCATED) return code;
  out[kept] = 0;
  report(outLength, required);
  return code;
}

int32_t vqUTF16ToUTF8(char* out, int32_t size, const char16_t* in, int32_t length,
                      int32_t* outLength, int swap) {
  report(outLength, 0);
  if (length == -3) length = -1;
  if (out == nullptr || size <= 0 || in == nullptr || length < -1) return ZU_CONVERT_FAILED;
  int32_t used = 0;
  int64_t total = 0;
  int32_t code = utf16ToUtf8(out, size, in, resolveUnits(in, length), swap != 0, false, &used, &total);
  if (code != ZU_CONVERT_OK && code != ZU_CONVERT_TRUNCATED) {
    out[0] = 0;
    return code;
  }
  // A text that fills the output leaves no room for its terminator: cut.
  if (used < size) {
    out[used] = 0;
  } else {
    code = ZU_CONVERT_TRUNCATED;
  }
  report(outLength, used);
  return code;
}

int32_t vqUTF16ToUTF8ReqLen(char* out, int32_t size, const char16_t* in, int32_t length,
                            int32_t* outLength, int swap) {
  report(outLength, 0);
  if (out == nullptr || size <= 0 || in == nullptr || length < -1) return ZU_CONVERT_FAILED;
  int32_t used = 0;
  int64_t total = 0;
  int32_t code =
      utf16ToUtf8(out, size - 1, in, resolveUnits(in, length), swap != 0, true, &used, &total);
  if (code != ZU_CONVERT_OK && code != ZU_CONVERT_TRUNCATED) {
    out[0] = 0;
    return code;
  }
  out[used] = 0;
  report(outLength, total);
  return code;
}

void vqUCS2Swap(char16_t* destination, const char16_t* source, int32_t count) {
  if (destination == nullptr || source == nullptr) return;
  for (int32_t i = 0; i < count; ++i) {
    char16_t unit = source[i];
    destination[i] = static_cast<char16_t>((unit << 8) | (unit >> 8));
  }
}
