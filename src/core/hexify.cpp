/*
 * Turns bytes into pairs of hex digits and back, in bytes or UTF-16 units, and can tag the current
 * error with SQLSTATE 22018. Encoding writes no terminator and works backwards so it can run in
 * place. Decoding accepts either letter case and records an error at the first bad digit. The
 * bytes decoded before that digit stay in place.
 */
#include "zu/core/hexify.h"

#include "zu/core/error.h"
#include "zu/core/error_numbers.h"

const char HEXDIGIT[17] = "0123456789ABCDEF";
const char HEXLOWERDIGIT[17] = "0123456789abcdef";
const char16_t SQLSTATE_22018[6] = u"22018";

namespace {

// From the end backwards, so destination may be the bytes themselves.
template <class Unit>
void encodePairs(Unit* destination, const unsigned char* bytes, uint32_t length, const char* digits) {
  // Byte i lands at 2i and 2i+1, never before i, and is read before its slot is overwritten.
  // Example: 0xA7 becomes 'A', '7'.
  for (uint32_t i = length; i > 0; --i) {
    unsigned char byte = bytes[i - 1];
    destination[2 * i - 1] = static_cast<Unit>(digits[byte & 0x0F]);
    destination[2 * i - 2] = static_cast<Unit>(digits[byte >> 4]);
  }
}

int nibble(uint32_t unit) {
  if (unit >= '0' && unit <= '9') return static_cast<int>(unit - '0');
  if (unit >= 'A' && unit <= 'F') return static_cast<int>(unit - 'A' + 10);
  if (unit >= 'a' && unit <= 'f') return static_cast<int>(unit - 'a' + 10);
  return -1;
}

// Decodes count digits; each byte goes through put. 0, or 1 after error 2708.
template <class Unit, class Put>
int decodePairs(const Unit* digits, uint32_t count, Put put) {
  for (uint32_t i = 0; i < count; i += 2) {
    int high = nibble(digits[i]);
    // An odd count takes 0 as the last low digit: "ABC" gives 0xAB, 0xC0.
    int low = i + 1 < count ? nibble(digits[i + 1]) : 0;
    if (high < 0 || low < 0) {
      addError(ZU_ERR_INVALID_HEX);
      return 1;
    }
    put(static_cast<unsigned char>(high << 4 | low));
  }
  return 0;
}

}  // namespace

uint32_t hexify(unsigned char* destination, uint32_t value, uint32_t width) {
  // Example: value 0x1F with width 4 gives "001F" and returns 4; destination needs the digits plus
  // a terminator.
  uint32_t digits = 1;
  for (uint32_t rest = value >> 4; rest != 0; rest >>= 4) ++digits;
  if (digits < width) digits = width;
  destination[digits] = 0;
  for (uint32_t i = digits; i > 0; --i, value >>= 4) destination[i - 1] = HEXDIGIT[value & 0x0F];
  return digits;
}

uint32_t hexify(unsigned char* destination, const unsigned char* bytes, uint32_t length) {
  encodePairs(destination, bytes, length, HEXDIGIT);
  // Two digits per byte, no terminator.
  return 2 * length;
}

uint32_t hexify_lowercase(unsigned char* destination, const unsigned char* bytes, uint32_t length) {
  encodePairs(destination, bytes, length, HEXLOWERDIGIT);
  return 2 * length;
}

uint32_t hexifyHuge(unsigned char* destination, const unsigned char* bytes, uint32_t length) {
  return hexify(destination, bytes, length);
}

uint32_t wideHexify(char16_t* destination, const unsigned char* bytes, uint32_t length) {
  encodePairs(destination, bytes, length, HEXDIGIT);
  // The result is in bytes: each input byte makes two units of two bytes.
  return 4 * length;
}

int dehexify(unsigned char* destination, const unsigned char* digits, uint32_t length) {
  return decodePairs(digits, length, [&destination](unsigned char byte) { *destination++ = byte; });
}

int dehexifyHuge(unsigned char* destination, const unsigned char* digits, uint32_t length) {
  return dehexify(destination, digits, length);
}

int wideDehexify(unsigned char* destination, const char16_t* digits, uint32_t count) {
  return decodePairs(digits, count, [&destination](unsigned char byte) { *destination++ = byte; });
}

int dehexify(unsigned char* destination, const unsigned char* digits, uint32_t length,
             unsigned char escape, uint32_t* outLength) {
  uint32_t written = 0;
  int result = decodePairs(digits, length, [&](unsigned char byte) {
    destination[written++] = byte;
    // A decoded byte equal to escape is written twice, so destination needs room for the doubling.
    if (byte == escape) destination[written++] = byte;
  });
  // Set even after a failure, counting the bytes written before the bad digit.
  if (outLength != nullptr) *outLength = written;
  return result;
}

int isHexString(const unsigned char* text, uint32_t length) {
  // Empty text counts as hex, and an odd length is not checked.
  for (uint32_t i = 0; i < length; ++i) {
    if (nibble(text[i]) < 0) return 0;
  }
  return 1;
}

void setInvalidHexadecimal() {
  ZuError* error = ZuErrorKeeper::getLastError();
  // The shared static errors belong to no single failure.
  if (error == nullptr || (error->flags & ZuError::STATIC) != 0) return;
  error->setSqlState(SQLSTATE_22018, ZU_STATE_ID_22018);
}
