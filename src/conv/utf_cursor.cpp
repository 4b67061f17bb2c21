// Cursor-advancing UTF-8 <-> UTF-16 conversion for callers that stream text
// in pieces: a character cut off at the end of a piece is left for the next
// piece instead of being reported as invalid. One loop serves both
// directions.
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <climits>
#include <cstring>

#include "zu/conv/utf_conversions.h"

namespace {

enum class Decoded { kChar, kIncomplete, kInvalid };

// The second byte's range depends on the lead (no overlongs, surrogates or
// values above U+10FFFF).
bool validSecondByte(uint8_t lead, uint8_t second) {
  switch (lead) {
    case 0xE0:
      return second >= 0xA0 && second <= 0xBF;
    case 0xED:
      return second >= 0x80 && second <= 0x9F;
    case 0xF0:
      return second >= 0x90 && second <= 0xBF;
    case 0xF4:
      return second >= 0x80 && second <= 0x8F;
    default:
      return U8_IS_TRAIL(second);
  }
}

// True when the n bytes are the valid start of a longer character.
bool isIncompleteUtf8(const uint8_t* bytes, int32_t n) {
  uint8_t lead = bytes[0];
  if (lead < 0xC2 || lead > 0xF4) return false;
  int32_t needed = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (n >= needed) return false;
  for (int32_t i = 1; i < n; ++i) {
    bool valid = i == 1 ? validSecondByte(lead, bytes[1]) : U8_IS_TRAIL(bytes[i]);
    if (!valid) return false;
  }
  return true;
}

struct FromUtf8 {
  using In = uint8_t;
  using Out = char16_t;
  static int32_t length(const In* in) { return static_cast<int32_t>(strlen(reinterpret_cast<const char*>(in))); }
  static Decoded next(const In* in, int32_t* i, int32_t n, UChar32* c) {
    int32_t start = *i;
    if (in[start] < 0x80) {
      *c = in[start];
      ++*i;
      return Decoded::kChar;
    }
    U8_NEXT(in, *i, n, *c);
    if (*c >= 0) return Decoded::kChar;
    *i = start;
    return isIncompleteUtf8(in + start, n - start) ? Decoded::kIncomplete : Decoded::kInvalid;
  }
  static int32_t size(UChar32 c) { return U16_LENGTH(c); }
  static void put(Out* out, int32_t* at, UChar32 c) { U16_APPEND_UNSAFE(out, *at, c); }
};

struct FromUtf16 {
  using In = char16_t;
  using Out = uint8_t;
  static int32_t length(const In* in) { return u_strlen(in); }
  static Decoded next(const In* in, int32_t* i, int32_t n, UChar32* c) {
    UChar unit = in[*i];
    if (!U16_IS_SURROGATE(unit)) {
      *c = unit;
      ++*i;
      return Decoded::kChar;
    }
    if (U16_IS_SURROGATE_TRAIL(unit)) return Decoded::kInvalid;
    if (*i + 1 == n) return Decoded::kIncomplete;
    if (!U16_IS_TRAIL(in[*i + 1])) return Decoded::kInvalid;
    *c = U16_GET_SUPPLEMENTARY(unit, in[*i + 1]);
    *i += 2;
    return Decoded::kChar;
  }
  static int32_t size(UChar32 c) { return U8_LENGTH(c); }
  static void put(Out* out, int32_t* at, UChar32 c) { U8_APPEND_UNSAFE(out, *at, c); }
};

// ICU's termination rule: a NUL when there is room; exactly full is the
// not-terminated warning, more than full the overflow error.
template <typename Unit>
void terminate(Unit* out, int32_t capacity, int32_t length, UErrorCode* status) {
  if (length < capacity) {
    out[length] = 0;
    if (*status == U_STRING_NOT_TERMINATED_WARNING) *status = U_ZERO_ERROR;
  } else if (length == capacity) {
    *status = U_STRING_NOT_TERMINATED_WARNING;
  } else {
    *status = U_BUFFER_OVERFLOW_ERROR;
  }
}

template <typename Dir>
typename Dir::Out* convertAtCursor(typename Dir::Out** out, int32_t capacity, int32_t* required,
                                   const typename Dir::In** in, int32_t length,
                                   UErrorCode* status) {
  if (status == nullptr || U_FAILURE(*status)) return nullptr;
  if (in == nullptr || *in == nullptr || length < -1 || capacity < 0 || out == nullptr ||
      (*out == nullptr && capacity != 0)) {
    *status = U_ILLEGAL_ARGUMENT_ERROR;
    return nullptr;
  }
  const typename Dir::In* source = *in;
  typename Dir::Out* start = *out;
  if (length == -1) length = Dir::length(source);
  int32_t written = 0;
  int64_t needed = 0;
  int32_t converted = 0;  // input read for what is in the output
  bool full = false;
  for (int32_t i = 0; i < length;) {
    UChar32 c = 0;
    Decoded result = Dir::next(source, &i, length, &c);
    if (result != Decoded::kChar) {
      *status = result == Decoded::kIncomplete ? U_TRUNCATED_CHAR_FOUND : U_INVALID_CHAR_FOUND;
      break;
    }
    int32_t size = Dir::size(c);
    if (!full && written + size <= capacity) {
      Dir::put(start, &written, c);
      converted = i;
    } else {
      full = true;  // from here on only counted
    }
    needed += size;
  }
  int32_t requiredLength = needed > INT32_MAX ? INT32_MAX : static_cast<int32_t>(needed);
  if (required != nullptr) *required = requiredLength;
  *in = source + converted;
  *out = start + written;
  if (U_FAILURE(*status)) return nullptr;
  terminate(start, capacity, requiredLength, status);
  return start;
}

}  // namespace

extern "C" char16_t* ConvUTF8ToUTF16(char16_t** out, int32_t capacity, int32_t* required,
                                     const char** in, int32_t length, UErrorCode* status) {
  return convertAtCursor<FromUtf8>(out, capacity, required, reinterpret_cast<const uint8_t**>(in),
                                   length, status);
}

extern "C" char* ConvUTF16ToUTF8(char** out, int32_t capacity, int32_t* required,
                                 const char16_t** in, int32_t length, UErrorCode* status) {
  return reinterpret_cast<char*>(convertAtCursor<FromUtf16>(
      reinterpret_cast<uint8_t**>(out), capacity, required, in, length, status));
}
