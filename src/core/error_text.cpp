/*
 * Converts error text between byte encodings and UTF-16. The locale's multibyte encoding goes
 * through the C library's restartable calls, UTF-8 goes through ICU, and UTF-16 units are copied
 * as they are. Each inbound path allocates a terminated block sized for its worst case. It hands
 * the block back only on success and frees it on any invalid input. The outbound path walks the
 * text one code point at a time and encodes each in the target page. It stops before a character
 * that would not fit, so output is never cut in the middle of a character.
 */
#include "core/error_text.h"

#include <unicode/ustring.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "mds/ram.h"

namespace {

// Room for count units plus the terminator; callers pass the worst case their encoding can need.
char16_t* allocUnits(size_t count) {
  return static_cast<char16_t*>(ramAllocC((count + 1) * sizeof(char16_t)));
}

// The locale's multibyte text, one character at a time with a local state so
// any thread may convert. Code points above 0xFFFF become surrogate pairs.
ZuTextResult localeToUnits(const char* text, char16_t** units, uint32_t* count) {
  size_t available = std::strlen(text);
  // Each character takes at least one byte and yields at most two units, so twice the byte count
  // always suffices.
  char16_t* out = allocUnits(2 * available);
  if (out == nullptr) return ZU_TEXT_NO_MEMORY;
  std::mbstate_t state{};
  size_t written = 0;
  while (available != 0) {
    wchar_t wide = 0;
    size_t used = std::mbrtowc(&wide, text, available, &state);
    // A converted null character ends the text early.
    if (used == 0) break;
    auto codePoint = static_cast<uint32_t>(wide);
    // -1 is an invalid sequence and -2 an incomplete one at the end; a wide value beyond the
    // Unicode range, including a negative one cast to unsigned, is rejected too.
    if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2) || codePoint > 0x10FFFF) {
      std::free(out);
      return ZU_TEXT_INVALID;
    }
    // Example: U+1F600 less 0x10000 is 0xF600, giving the pair 0xD83D, 0xDE00.
    if (codePoint > 0xFFFF) {
      codePoint -= 0x10000;
      out[written++] = static_cast<char16_t>(0xD800 + (codePoint >> 10));
      out[written++] = static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
    } else {
      out[written++] = static_cast<char16_t>(codePoint);
    }
    text += used;
    available -= used;
  }
  out[written] = 0;
  *units = out;
  *count = static_cast<uint32_t>(written);
  return ZU_TEXT_OK;
}

ZuTextResult utf8ToUnits(const char* text, char16_t** units, uint32_t* count) {
  size_t available = std::strlen(text);
  // ICU takes int32_t lengths and the capacity adds one, so longer text cannot be described to it.
  if (available >= INT32_MAX) return ZU_TEXT_INVALID;
  // UTF-8 never needs more units than bytes.
  char16_t* out = allocUnits(available);
  if (out == nullptr) return ZU_TEXT_NO_MEMORY;
  UErrorCode status = U_ZERO_ERROR;
  int32_t written = 0;
  // The capacity includes the terminator slot, which is then set explicitly.
  u_strFromUTF8(reinterpret_cast<UChar*>(out), static_cast<int32_t>(available) + 1, &written, text,
                static_cast<int32_t>(available), &status);
  if (U_FAILURE(status)) {
    std::free(out);
    return ZU_TEXT_INVALID;
  }
  out[written] = 0;
  *units = out;
  *count = static_cast<uint32_t>(written);
  return ZU_TEXT_OK;
}

ZuTextResult unitsToUnits(const char* text, char16_t** units, uint32_t* count) {
  // The bytes are read as UTF-16 units ending at the first zero unit, not at the first zero byte.
  const auto* in = reinterpret_cast<const char16_t*>(text);
  size_t n = 0;
  while (in[n] != 0) ++n;
  char16_t* out = allocUnits(n);
  if (out == nullptr) return ZU_TEXT_NO_MEMORY;
  std::memcpy(out, in, n * sizeof(char16_t));
  out[n] = 0;
  *units = out;
  *count = static_cast<uint32_t>(n);
  return ZU_TEXT_OK;
}

// The code point at units[i] and the number of units it takes; an unpaired
// surrogate reads as 0xFFFFFFFF.
uint32_t nextCodePoint(const char16_t* units, size_t i, size_t* width) {
  uint32_t unit = units[i];
  *width = 1;
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    // At the last unit this reads the terminator, which is no low surrogate, so the high one
    // counts as unpaired.
    uint32_t low = units[i + 1];
    if (low >= 0xDC00 && low <= 0xDFFF) {
      *width = 2;
      // Example: 0xD83D, 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    return UINT32_MAX;
  }
  if (unit >= 0xDC00 && unit <= 0xDFFF) return UINT32_MAX;
  return unit;
}

uint32_t encodeUtf8(uint32_t codePoint, char* out) {
  // Example: 0xE9 falls in the two-byte case and becomes 0xC3, 0xA9.
  if (codePoint < 0x80) {
    out[0] = static_cast<char>(codePoint);
    return 1;
  }
  if (codePoint < 0x800) {
    out[0] = static_cast<char>(0xC0 | (codePoint >> 6));
    out[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 2;
  }
  if (codePoint < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (codePoint >> 12));
    out[1] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 3;
  }
  // Four bytes for 0x10000 and up; nextCodePoint never yields more than 0x10FFFF.
  out[0] = static_cast<char>(0xF0 | (codePoint >> 18));
  out[1] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (codePoint & 0x3F));
  return 4;
}

}  // namespace

// Outputs are cleared first so every failure leaves a null block and a zero count; null text
// converts as empty.
ZuTextResult zuTextToUnits(const char* text, zuCPType cp, char16_t** units, uint32_t* count) {
  *units = nullptr;
  *count = 0;
  if (text == nullptr) text = "";
  if (cp == ZU_CP_ANSI) return localeToUnits(text, units, count);
  if (cp == ZU_CP_UCS2) return unitsToUnits(text, units, count);
  return utf8ToUnits(text, units, count);
}

ZuTextResult zuTextToUnitsLenient(const char* text, zuCPType cp, char16_t** units, uint32_t* count) {
  ZuTextResult result = zuTextToUnits(text, cp, units, count);
  // Only UTF-8 input gets the second try; the UTF-16 copy never reports invalid text.
  if (result == ZU_TEXT_INVALID && cp != ZU_CP_ANSI && cp != ZU_CP_UCS2) {
    result = zuTextToUnits(text, ZU_CP_ANSI, units, count);
  }
  if (result != ZU_TEXT_INVALID) return result;
  static const char16_t kUnknown[] = u"<unknown>";
  char16_t* out = allocUnits(9);
  if (out == nullptr) return ZU_TEXT_NO_MEMORY;
  // kUnknown holds nine units and its terminator, filling the ten-unit block exactly.
  std::memcpy(out, kUnknown, sizeof kUnknown);
  *units = out;
  *count = 9;
  return ZU_TEXT_OK;
}

uint32_t zuUnitsToText(const char16_t* units, zuCPType cp, char* out, uint32_t size) {
  uint32_t limit = size - 1;
  uint32_t written = 0;
  if (cp == ZU_CP_UCS2) {
    // The "bytes" are UTF-16 units; whole units only, two zero bytes after.
    uint32_t room = size >= 2 ? (size - 2) / 2 : 0;
    uint32_t n = 0;
    while (n < room && units[n] != 0) ++n;
    std::memcpy(out, units, n * sizeof(char16_t));
    written = n * 2;
    out[written] = 0;
    if (written + 1 < size) out[written + 1] = 0;
    return written;
  }
  // One shift state spans the whole text, so stateful locale encodings carry over between
  // characters.
  std::mbstate_t state{};
  size_t i = 0;
  while (units[i] != 0) {
    size_t width = 1;
    uint32_t codePoint = nextCodePoint(units, i, &width);
    char encoded[MB_LEN_MAX > 4 ? MB_LEN_MAX : 4];
    size_t n;
    if (codePoint == UINT32_MAX) {
      encoded[0] = '?';
      n = 1;
    } else if (cp == ZU_CP_ANSI) {
      n = std::wcrtomb(encoded, static_cast<wchar_t>(codePoint), &state);
      if (n == static_cast<size_t>(-1)) {
        // wcrtomb leaves the state unspecified after a failure, so it is reset before the '?' goes
        // out.
        state = std::mbstate_t{};
        encoded[0] = '?';
        n = 1;
      }
    } else {
      n = encodeUtf8(codePoint, encoded);
    }
    // A character that would pass size - 1 ends the output, so no partial sequence is written.
    if (written + n > limit) break;
    std::memcpy(out + written, encoded, n);
    written += static_cast<uint32_t>(n);
    i += width;
  }
  out[written] = 0;
  return written;
}
