// Decimal text to numbers. One parser serves byte and UTF-16 text; the two
// differ only in what counts as white space and digits and in how signs and
// empty text are taken. Errors go to the calling thread's list.
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <cstring>
#include <limits>
#include <type_traits>

#include "zu/conv/number_text.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/core/str_routines.h"
#include "core/text_units.h"

namespace {

constexpr uint64_t kLastSafeValue = 1844674407370955161ULL;  // UINT64_MAX / 10
constexpr uint32_t kShownUnits = 256;

template <typename Rules>
uint32_t skipBlanks(const typename Rules::Unit* text, uint32_t pos, uint32_t length) {
  for (uint32_t size; pos < length && (size = Rules::blank(text, pos, length)) != 0;) pos += size;
  return pos;
}

// The text as the error's parameter; counted texts need not be terminated.
template <typename Unit>
void record(uint16_t number, const Unit* text, uint32_t length) {
  Unit shown[kShownUnits];
  uint32_t n = length < kShownUnits - 1 ? length : kShownUnits - 1;
  memcpy(shown, text, n * sizeof(Unit));
  shown[n] = 0;
  addError(number) << shown;
}

// Byte text: the locale's white space, ASCII digits, any number of "+"
// signs after the sign, blank text is 0.
struct ByteRules {
  using Unit = char;
  static constexpr bool kBlankIsError = false;
  static uint32_t blank(const Unit* text, uint32_t pos, uint32_t length) {
    return zuWhiteSpaceSize(zuU(text) + pos, length - pos);
  }
  static uint32_t leading(const Unit* text, uint32_t length) {
    return skipBlanks<ByteRules>(text, 0, length);
  }
  static uint32_t afterSign(const Unit* text, uint32_t pos, uint32_t length) {
    while (pos < length) {
      if (text[pos] == '+') {
        ++pos;
        continue;
      }
      uint32_t size = blank(text, pos, length);
      if (size == 0) break;
      pos += size;
    }
    return pos;
  }
  // Digit value at pos (its size in *size), or -1.
  static int digit(const Unit* text, uint32_t pos, uint32_t length, uint32_t* size) {
    *size = 1;
    return text[pos] >= '0' && text[pos] <= '9' ? text[pos] - '0' : -1;
  }
};

// UTF-16 text: ICU's white space and digits (any script), one "+" before
// the white space, blank text is not a number.
struct WideRules {
  using Unit = char16_t;
  static constexpr bool kBlankIsError = true;
  static UChar32 at(const Unit* text, uint32_t pos, uint32_t length, uint32_t* size) {
    UChar32 c = 0;
    int32_t next = static_cast<int32_t>(pos);
    U16_NEXT(text, next, static_cast<int32_t>(length), c);
    *size = static_cast<uint32_t>(next) - pos;
    return c;
  }
  static uint32_t blank(const Unit* text, uint32_t pos, uint32_t length) {
    uint32_t size = 0;
    return u_isWhitespace(at(text, pos, length, &size)) ? size : 0;
  }
  static uint32_t leading(const Unit* text, uint32_t length) {
    uint32_t pos = length > 0 && text[0] == u'+' ? 1 : 0;
    return skipBlanks<WideRules>(text, pos, length);
  }
  static uint32_t afterSign(const Unit* text, uint32_t pos, uint32_t length) { return pos; }
  static int digit(const Unit* text, uint32_t pos, uint32_t length, uint32_t* size) {
    UChar32 c = at(text, pos, length, size);
    return u_isdigit(c) ? u_charDigitValue(c) : -1;
  }
};

// Sign and magnitude of the text; 1 after recording the error.
template <typename Rules>
int parse(const typename Rules::Unit* text, uint32_t length, bool isSigned, bool* negative,
          uint64_t* magnitude) {
  uint32_t pos = Rules::leading(text, length);
  *negative = false;
  if (isSigned && pos < length && text[pos] == '-') {
    *negative = true;
    ++pos;
  }
  pos = Rules::afterSign(text, pos, length);
  uint64_t result = 0;
  bool anyDigit = false;
  while (pos < length) {
    uint32_t size = 0;
    int digit = Rules::digit(text, pos, length, &size);
    if (digit < 0) break;
    if (result > kLastSafeValue || (result == kLastSafeValue && digit > 5)) {
      record(ZU_ERR_NUMBER_OVERFLOW, text, length);
      return 1;
    }
    result = result * 10 + static_cast<unsigned>(digit);
    anyDigit = true;
    pos += size;
  }
  pos = skipBlanks<Rules>(text, pos, length);
  if (pos < length || (!anyDigit && Rules::kBlankIsError)) {
    record(ZU_ERR_NUMBER_INVALID, text, length);
    return 1;
  }
  *magnitude = result;
  return 0;
}

template <typename Rules, typename T>
int toNumber(const typename Rules::Unit* text, uint32_t length, T* value) {
  static const typename Rules::Unit kEmpty[1] = {0};
  if (text == nullptr) {
    text = kEmpty;
    length = 0;
  }
  bool negative = false;
  uint64_t magnitude = 0;
  if (parse<Rules>(text, length, std::is_signed_v<T>, &negative, &magnitude) != 0) return 1;
  using Limits = std::numeric_limits<T>;
  // The most negative value's magnitude is one more than the largest value.
  uint64_t limit = static_cast<uint64_t>(Limits::max()) + (negative ? 1 : 0);
  if (magnitude > limit) {
    record(ZU_ERR_NUMBER_OVERFLOW, text, length);
    return 1;
  }
  if (value == nullptr) return 0;
  if (negative) {
    *value = static_cast<T>(0 - magnitude);
  } else {
    *value = static_cast<T>(magnitude);
  }
  return 0;
}

uint32_t lengthOf(const char* text) { return text != nullptr ? static_cast<uint32_t>(strlen(text)) : 0; }
uint32_t lengthOf(const char16_t* text) {
  return text != nullptr ? static_cast<uint32_t>(u_strlen(text)) : 0;
}

}  // namespace

#define ZU_TEXT_TO_NUMBER(T)                                                                  \
  int convert(const char* text, T* value) { return toNumber<ByteRules>(text, lengthOf(text), value); } \
  int convert(const char* text, uint32_t length, T* value) {                                  \
    return toNumber<ByteRules>(text, length, value);                                          \
  }                                                                                           \
  int convert(const char16_t* text, T* value) {                                               \
    return toNumber<WideRules>(text, lengthOf(text), value);                                  \
  }                                                                                           \
  int convert(const char16_t* text, uint32_t length, T* value) {                              \
    return toNumber<WideRules>(text, length, value);                                          \
  }

ZU_TEXT_TO_NUMBER(uint64_t)
ZU_TEXT_TO_NUMBER(int64_t)
ZU_TEXT_TO_NUMBER(uint32_t)
ZU_TEXT_TO_NUMBER(int32_t)
ZU_TEXT_TO_NUMBER(uint16_t)
ZU_TEXT_TO_NUMBER(int16_t)
ZU_TEXT_TO_NUMBER(uint8_t)
ZU_TEXT_TO_NUMBER(int8_t)
