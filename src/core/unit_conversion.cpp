/*
 * Converts between byte text in a code page and NUL-terminated UTF-16 units. Into units,
 * zuBytesToUnits picks one of three readers: locale multibyte, raw UTF-16, or UTF-8 through ICU.
 * Each reader allocates with allocUnits and hands the block over through adopt, and the lenient
 * forms fall back to the locale and then to a fixed "<unknown>". Out of units, zuUnitsToBytes
 * walks code points with nextCodePoint and writes each one through wcrtomb or encodeUtf8. It stops
 * before the first character that would overflow the buffer.
 */
#include "core/unit_conversion.h"

#include <unicode/ustring.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "core/text_units.h"
#include "zu/mds/ram.h"

namespace {

// Allocates count units plus the terminator; counts of UINT32_MAX or more are refused as
// out-of-memory, so count + 1 fits in 32 bits.
char16_t* allocUnits(uint64_t count) {
  if (count >= UINT32_MAX) {
    ramAddMemoryError();
    return nullptr;
  }
  return static_cast<char16_t*>(ramAllocC((static_cast<size_t>(count) + 1) * sizeof(char16_t)));
}

// Every reader allocated at least written + 1 units, so the terminator always has room; ownership
// of the block passes to the caller here.
ZuTextResult adopt(char16_t* out, uint32_t written, char16_t** units, uint32_t* count) {
  out[written] = 0;
  *units = out;
  *count = written;
  return ZU_TEXT_OK;
}

// The locale's multibyte text, one character at a time with a local state so
// any thread may convert. Code points above 0xFFFF become surrogate pairs.
ZuTextResult localeToUnits(const unsigned char* bytes, uint32_t length, char16_t** units,
                           uint32_t* count) {
  // No byte sequence yields more than two units per byte consumed, so 2 * length units suffice.
  char16_t* out = allocUnits(2 * uint64_t{length});
  if (out == nullptr) return ZU_TEXT_NO_MEMORY;
  std::mbstate_t state{};
  uint32_t written = 0;
  uint32_t at = 0;
  while (at < length) {
    if (bytes[at] < 0x80) {  // every locale of the system is ASCII-compatible
      out[written++] = bytes[at++];
      continue;
    }
    wchar_t wide = 0;
    // mbrtowc returns 0 for a decoded NUL, -1 for an invalid sequence and -2 for one cut off by
    // the end of input; each of these, like a value beyond Unicode, rejects the whole text.
    size_t used = std::mbrtowc(&wide, reinterpret_cast<const char*>(bytes + at), length - at, &state);
    auto codePoint = static_cast<uint32_t>(wide);
    if (used == 0 || used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2) ||
        codePoint > 0x10FFFF) {
      std::free(out);
      return ZU_TEXT_INVALID;
    }
    // Example: U+1F600 less 0x10000 is 0xF600; its top ten bits 0x3D and low ten bits 0x200 give
    // the pair 0xD83D 0xDE00.
    if (codePoint > 0xFFFF) {
      codePoint -= 0x10000;
      out[written++] = static_cast<char16_t>(0xD800 + (codePoint >> 10));
      out[written++] = static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
    } else {
      out[written++] = static_cast<char16_t>(codePoint);
    }
    at += static_cast<uint32_t>(used);
  }
  return adopt(out, written, units, count);
}

ZuTextResult utf8ToUnits(const unsigned char* bytes, uint32_t length, char16_t** units,
                         uint32_t* count) {
  // ICU takes int32_t lengths, and the capacity length + 1 must fit too.
  if (length >= INT32_MAX) return ZU_TEXT_INVALID;
  // UTF-8 never needs more units than bytes.
  char16_t* out = allocUnits(length);
  if (out == nullptr) return ZU_TEXT_NO_MEMORY;
  UErrorCode status = U_ZERO_ERROR;
  int32_t written = 0;
  u_strFromUTF8(reinterpret_cast<UChar*>(out), static_cast<int32_t>(length) + 1, &written,
                reinterpret_cast<const char*>(bytes), static_cast<int32_t>(length), &status);
  if (U_FAILURE(status)) {
    std::free(out);
    return ZU_TEXT_INVALID;
  }
  return adopt(out, static_cast<uint32_t>(written), units, count);
}

ZuTextResult unitsToUnits(const unsigned char* bytes, uint32_t length, char16_t** units,
                          uint32_t* count) {
  // With an odd byte count the last byte is dropped, e.g. 5 bytes give 2 units.
  uint32_t n = length / 2;
  char16_t* out = allocUnits(n);
  if (out == nullptr) return ZU_TEXT_NO_MEMORY;
  if (n != 0) std::memcpy(out, bytes, size_t{n} * sizeof(char16_t));
  return adopt(out, n, units, count);
}

ZuTextResult unknownText(char16_t** units, uint32_t* count) {
  static const char16_t kUnknown[] = u"<unknown>";
  // Nine units without the terminator; the memcpy below copies the terminator as well, filling all
  // kLength + 1 allocated units.
  constexpr uint32_t kLength = sizeof kUnknown / sizeof kUnknown[0] - 1;
  char16_t* out = allocUnits(kLength);
  if (out == nullptr) return ZU_TEXT_NO_MEMORY;
  std::memcpy(out, kUnknown, sizeof kUnknown);
  return adopt(out, kLength, units, count);
}

uint32_t byteLength(const char* text, zuCPType cp) {
  if (cp != ZU_CP_UCS2) return static_cast<uint32_t>(std::strlen(text));
  return 2 * zuUnitLength(reinterpret_cast<const char16_t*>(text));
}

// The code point at units[i] (i < count) and the number of units it takes;
// an unpaired surrogate reads as 0xFFFFFFFF.
uint32_t nextCodePoint(const char16_t* units, uint32_t count, uint32_t i, uint32_t* width) {
  uint32_t unit = units[i];
  *width = zutext::wideCharSize(units + i, count - i);
  if (*width == 2) return zutext::combinePair(unit, units[i + 1]);
  // A lone high or low surrogate has width 1 and maps to UINT32_MAX, which zuUnitsToBytes writes
  // as '?'.
  return zutext::isHighSurrogate(unit) || zutext::isLowSurrogate(unit) ? UINT32_MAX : unit;
}

uint32_t encodeUtf8(uint32_t codePoint, char* out) {
  if (codePoint < 0x80) {
    out[0] = static_cast<char>(codePoint);
    return 1;
  }
  // Example: U+00E9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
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
  out[0] = static_cast<char>(0xF0 | (codePoint >> 18));
  out[1] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (codePoint & 0x3F));
  return 4;
}

}  // namespace

uint32_t zuUnitLength(const char16_t* units) {
  uint32_t n = 0;
  while (units[n] != 0) ++n;
  return n;
}

ZuTextResult zuBytesToUnits(const unsigned char* bytes, uint32_t length, zuCPType cp,
                            char16_t** units, uint32_t* count) {
  *units = nullptr;
  *count = 0;
  // A null input is read as zero bytes.
  if (bytes == nullptr) length = 0;
  if (cp == ZU_CP_ANSI) return localeToUnits(bytes, length, units, count);
  if (cp == ZU_CP_UCS2) return unitsToUnits(bytes, length, units, count);
  return utf8ToUnits(bytes, length, units, count);
}

ZuTextResult zuBytesToUnitsLenient(const unsigned char* bytes, uint32_t length, zuCPType cp,
                                   char16_t** units, uint32_t* count) {
  ZuTextResult result = zuBytesToUnits(bytes, length, cp, units, count);
  // Only UTF-8 gets the second try as locale text; out-of-memory results pass through unchanged
  // and are never replaced by "<unknown>".
  if (result == ZU_TEXT_INVALID && cp != ZU_CP_ANSI && cp != ZU_CP_UCS2) {
    result = zuBytesToUnits(bytes, length, ZU_CP_ANSI, units, count);
  }
  if (result != ZU_TEXT_INVALID) return result;
  return unknownText(units, count);
}

ZuTextResult zuTextToUnits(const char* text, zuCPType cp, char16_t** units, uint32_t* count) {
  if (text == nullptr) return zuBytesToUnits(nullptr, 0, cp, units, count);
  return zuBytesToUnits(reinterpret_cast<const unsigned char*>(text), byteLength(text, cp), cp,
                        units, count);
}

ZuTextResult zuTextToUnitsLenient(const char* text, zuCPType cp, char16_t** units, uint32_t* count) {
  if (text == nullptr) return zuBytesToUnits(nullptr, 0, cp, units, count);
  return zuBytesToUnitsLenient(reinterpret_cast<const unsigned char*>(text), byteLength(text, cp),
                               cp, units, count);
}

uint32_t zuUnitsToBytes(const char16_t* units, uint32_t count, zuCPType cp, char* out,
                        uint32_t size) {
  // size must be at least 1: limit keeps a byte for the terminator that is written at out[written]
  // in both branches.
  uint32_t limit = size - 1;
  uint32_t written = 0;
  if (cp == ZU_CP_UCS2) {
    // The "bytes" are UTF-16 units; whole units only, two zero bytes after.
    uint32_t room = size >= 2 ? (size - 2) / 2 : 0;
    uint32_t n = count < room ? count : room;
    if (n != 0) std::memcpy(out, units, size_t{n} * sizeof(char16_t));
    written = n * 2;
    out[written] = 0;
    if (written + 1 < size) out[written + 1] = 0;
    return written;
  }
  std::mbstate_t state{};
  uint32_t i = 0;
  while (i < count) {
    uint32_t width = 1;
    uint32_t codePoint = nextCodePoint(units, count, i, &width);
    char encoded[MB_LEN_MAX > 4 ? MB_LEN_MAX : 4];
    size_t n;
    if (codePoint == UINT32_MAX) {
      encoded[0] = '?';
      n = 1;
    } else if (cp == ZU_CP_ANSI && codePoint >= 0x80) {
      n = std::wcrtomb(encoded, static_cast<wchar_t>(codePoint), &state);
      if (n == static_cast<size_t>(-1)) {
        // After a failed wcrtomb the shift state is unspecified, so it is reset before '?' is
        // written.
        state = std::mbstate_t{};
        encoded[0] = '?';
        n = 1;
      }
    } else {
      n = encodeUtf8(codePoint, encoded);
    }
    // A character that does not fit ends the output, so no partial multibyte sequence is written.
    if (written + n > limit) break;
    std::memcpy(out + written, encoded, n);
    written += static_cast<uint32_t>(n);
    // A surrogate pair advances two units; any other unit, paired or not, advances one.
    i += width;
  }
  out[written] = 0;
  return written;
}

uint32_t zuUnitsToText(const char16_t* units, zuCPType cp, char* out, uint32_t size) {
  return zuUnitsToBytes(units, zuUnitLength(units), cp, out, size);
}
