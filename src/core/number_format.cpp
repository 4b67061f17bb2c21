// Numbers to decimal text in byte, UTF-16 and byte-swapped UTF-16 form.
#include <cstring>

#include "zu/core/number_format.h"

namespace {

// At most this many columns hold a fixed-width number; the rest of a wider field stays blank.
constexpr uint32_t kFixedFieldColumns = 10;

// Decimal digits of value into digits (most significant first); the count.
uint32_t digitsOf(uint64_t value, char digits[20]) {
  // Twenty places cover the largest 64-bit value, 18446744073709551615.
  char reversed[20];
  uint32_t count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (uint32_t i = 0; i < count; ++i) digits[i] = reversed[count - 1 - i];
  return count;
}

uint64_t magnitudeOf(int64_t value) {
  // Negating in unsigned arithmetic gives INT64_MIN its magnitude 9223372036854775808 without
  // signed overflow.
  return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

template <typename Unit>
Unit unitOf(char c, bool swapped) {
  auto unit = static_cast<Unit>(static_cast<unsigned char>(c));
  // Byte-swapped UTF-16 carries the ASCII code in the high byte: '5' (0x35) becomes 0x3500.
  if (sizeof(Unit) == 2 && swapped) unit = static_cast<Unit>(unit << 8);
  return unit;
}

// Sign and digits into buffer when they fit into size; the count or 0.
template <typename Unit>
int32_t write(Unit* buffer, uint32_t size, bool negative, uint64_t magnitude, bool swapped) {
  char digits[20];
  uint32_t count = digitsOf(magnitude, digits);
  uint32_t total = count + (negative ? 1 : 0);
  // Nothing is written and no terminator added when the text does not fit: -42 into size 2 needs 3
  // and gives 0.
  if (buffer == nullptr || total > size) return 0;
  Unit* at = buffer;
  if (negative) *at++ = unitOf<Unit>('-', swapped);
  for (uint32_t i = 0; i < count; ++i) *at++ = unitOf<Unit>(digits[i], swapped);
  return static_cast<int32_t>(total);
}

template <typename Unit>
int32_t writeTerminated(Unit* buffer, bool negative, uint64_t magnitude) {
  // One slot is kept for the terminator, which is written even when the number did not fit and 0
  // came back.
  int32_t count = write(buffer, ZU_NUMBER_TEXT_SIZE - 1, negative, magnitude, false);
  if (buffer != nullptr) buffer[count] = 0;
  return count;
}

template <typename Unit>
int32_t writeFixed(Unit* buffer, uint32_t width, int32_t value, int leftAlign) {
  if (buffer == nullptr) return 0;
  // buffer needs width + 1 units; it is blanked and terminated first.
  for (uint32_t i = 0; i < width; ++i) buffer[i] = ' ';
  buffer[width] = 0;
  uint32_t field = width < kFixedFieldColumns ? width : kFixedFieldColumns;
  Unit* start = leftAlign != 0 ? buffer : buffer + (width - field);
  bool negative = value < 0;
  char digits[20];
  uint32_t count = digitsOf(magnitudeOf(value), digits);
  uint32_t needed = count + (negative ? 1 : 0);
  // A number too wide for its field fills the field with stars: width 3 and 1234 give "***".
  if (needed > field) {
    for (uint32_t i = 0; i < field; ++i) start[i] = '*';
    return static_cast<int32_t>(width);
  }
  // Example: width 6, value -42, right-aligned: the field starts at 0 and needs 3, giving "
  // -42". With width 12 and value 5, the field starts at 2 and the digit lands in the last column.
  Unit* at = leftAlign != 0 ? start : start + (field - needed);
  if (negative) *at++ = '-';
  for (uint32_t i = 0; i < count; ++i) *at++ = static_cast<Unit>(digits[i]);
  return static_cast<int32_t>(width);
}

}  // namespace

// Each integer type gets the same five functions; NEGATIVE and MAGNITUDE are expressions in value,
// evaluated inside each body.
#define ZU_NUMBER_TO_TEXT(T, NEGATIVE, MAGNITUDE)                                  \
  int32_t convert(char* buffer, uint32_t size, T value) {                          \
    return write(buffer, size, NEGATIVE, MAGNITUDE, false);                        \
  }                                                                                \
  int32_t convert(char16_t* buffer, uint32_t size, T value) {                      \
    return write(buffer, size, NEGATIVE, MAGNITUDE, false);                        \
  }                                                                                \
  int32_t convertUTF16Swap(char16_t* buffer, uint32_t size, T value) {             \
    return write(buffer, size, NEGATIVE, MAGNITUDE, true);                         \
  }                                                                                \
  int32_t convert(T value, char* buffer) { return writeTerminated(buffer, NEGATIVE, MAGNITUDE); } \
  int32_t convert(T value, char16_t* buffer) { return writeTerminated(buffer, NEGATIVE, MAGNITUDE); }

ZU_NUMBER_TO_TEXT(uint64_t, false, value)
ZU_NUMBER_TO_TEXT(uint32_t, false, value)
ZU_NUMBER_TO_TEXT(int64_t, value < 0, magnitudeOf(value))
ZU_NUMBER_TO_TEXT(int32_t, value < 0, magnitudeOf(value))

int32_t convert(char* buffer, uint32_t width, int32_t value, int leftAlign) {
  return writeFixed(buffer, width, value, leftAlign);
}

int32_t convert(char16_t* buffer, uint32_t width, int32_t value, int leftAlign) {
  return writeFixed(buffer, width, value, leftAlign);
}
