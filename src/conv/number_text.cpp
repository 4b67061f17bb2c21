// Decimal text to numbers. Errors are recorded in the calling thread's list.
#include <cstring>

#include "conv/conversions.h"
#include "core/error.h"
#include "core/error_numbers.h"
#include "core/str_routines.h"

namespace {

constexpr uint64_t kLastSafeValue = 1844674407370955161ULL;  // UINT64_MAX / 10

// The text as an error parameter; counted texts need not be terminated.
int recordFailure(uint16_t number, const unsigned char* text, uint32_t length) {
  char shown[256];
  uint32_t n = length < sizeof shown - 1 ? length : static_cast<uint32_t>(sizeof shown - 1);
  memcpy(shown, text, n);
  shown[n] = 0;
  addError(number) << shown;
  return 1;
}

// Unsigned 64-bit parse: blanks and "+" signs, digits, trailing blanks.
int parseUnsigned(const unsigned char* text, uint32_t length, uint64_t* value) {
  uint32_t pos = 0;
  while (pos < length) {
    if (text[pos] == '+') {
      ++pos;
      continue;
    }
    uint32_t blank = zuWhiteSpaceSize(text + pos, length - pos);
    if (blank == 0) break;
    pos += blank;
  }
  uint64_t result = 0;
  for (; pos < length && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    unsigned digit = text[pos] - '0';
    if (result > kLastSafeValue || (result == kLastSafeValue && digit > 5)) {
      return recordFailure(ZU_ERR_NUMBER_OVERFLOW, text, length);
    }
    result = result * 10 + digit;
  }
  while (pos < length) {
    uint32_t blank = zuWhiteSpaceSize(text + pos, length - pos);
    if (blank == 0) return recordFailure(ZU_ERR_NUMBER_INVALID, text, length);
    pos += blank;
  }
  *value = result;
  return 0;
}

}  // namespace

int convert(const char* text, uint32_t length, uint32_t* value) {
  const unsigned char* bytes = zuU(text != nullptr ? text : "");
  if (text == nullptr) length = 0;
  // A minus sign after the leading blanks is no unsigned number.
  uint32_t pos = 0;
  while (pos < length) {
    uint32_t blank = zuWhiteSpaceSize(bytes + pos, length - pos);
    if (blank == 0) break;
    pos += blank;
  }
  if (pos < length && bytes[pos] == '-') return recordFailure(ZU_ERR_NUMBER_INVALID, bytes, length);
  uint64_t wide = 0;
  if (parseUnsigned(bytes, length, &wide) != 0) return 1;
  if (wide > UINT32_MAX) return recordFailure(ZU_ERR_NUMBER_OVERFLOW, bytes, length);
  if (value != nullptr) *value = static_cast<uint32_t>(wide);
  return 0;
}

int convert(const char* text, uint32_t* value) {
  uint32_t length = text != nullptr ? static_cast<uint32_t>(strlen(text)) : 0;
  return convert(text, length, value);
}
