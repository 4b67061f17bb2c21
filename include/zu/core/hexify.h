// Hexadecimal encoders and decoders for binary values. Stateless: any
// thread may call them; decoding failures go to the calling thread's
// error list.
#ifndef ZU_CORE_HEXIFY_H
#define ZU_CORE_HEXIFY_H

#include "zu/base/export.h"

#include <cstdint>

extern ZU_EXPORT const char HEXDIGIT[17];
extern ZU_EXPORT const char HEXLOWERDIGIT[17];
extern ZU_EXPORT const char16_t SQLSTATE_22018[6];

// value in upper-case digits, at least width of them (zero-padded); "0"
// for 0 with width 0. NUL-terminated; returns the number of digits.
// REQUIRES: destination holds max(width, 8) + 1 bytes.
ZU_EXPORT uint32_t hexify(unsigned char* destination, uint32_t value, uint32_t width);
inline uint32_t hexify(unsigned char* destination, int value, uint32_t width) {
  return hexify(destination, static_cast<uint32_t>(value), width);
}

// Two digits per byte, high nibble first, no NUL; returns 2 * length.
// destination may be bytes itself: the conversion runs from the end.
// REQUIRES: destination holds 2 * length bytes and does not start below
// bytes when the two overlap.
ZU_EXPORT uint32_t hexify(unsigned char* destination, const unsigned char* bytes, uint32_t length);
ZU_EXPORT uint32_t hexify_lowercase(unsigned char* destination, const unsigned char* bytes, uint32_t length);
ZU_EXPORT uint32_t hexifyHuge(unsigned char* destination, const unsigned char* bytes, uint32_t length);
// The same into 16-bit units; returns the bytes written (4 * length).
ZU_EXPORT uint32_t wideHexify(char16_t* destination, const unsigned char* bytes, uint32_t length);

// Pairs of digits (either case) become bytes; an odd last digit becomes the
// high nibble of a last byte. Any other character records error 2708 and
// gives 1; the bytes decoded before it stay. 0 on success.
// REQUIRES: destination holds (length + 1) / 2 bytes.
ZU_EXPORT int dehexify(unsigned char* destination, const unsigned char* digits, uint32_t length);
ZU_EXPORT int dehexifyHuge(unsigned char* destination, const unsigned char* digits, uint32_t length);
ZU_EXPORT int wideDehexify(unsigned char* destination, const char16_t* digits, uint32_t count);
// As dehexify, writing every decoded byte equal to escape twice;
// *outLength receives the number of bytes written.
// REQUIRES: destination holds length + 1 bytes.
ZU_EXPORT int dehexify(unsigned char* destination, const unsigned char* digits, uint32_t length,
             unsigned char escape, uint32_t* outLength);

// 1 when every byte is a hex digit of either case (1 for length 0).
ZU_EXPORT int isHexString(const unsigned char* text, uint32_t length);

// Gives the calling thread's most recent error the state "22018" (invalid
// character value), for a failed decoding of application data.
ZU_EXPORT void setInvalidHexadecimal();

#endif
