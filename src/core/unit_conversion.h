// Conversions between byte text in a zuCPType and UTF-16 units, for the
// string classes and the error texts. They record nothing but
// out-of-memory, so an error can be built without adding another one.
#ifndef ZU_CORE_UNIT_CONVERSION_H
#define ZU_CORE_UNIT_CONVERSION_H

#include <cstdint>

#include "zu/base/types.h"

enum ZuTextResult : int { ZU_TEXT_OK = 0, ZU_TEXT_INVALID = 1, ZU_TEXT_NO_MEMORY = 2 };

// length bytes in code page cp to a new NUL-terminated UTF-16 block
// (ramAllocC; the caller frees it). Type 1 is the locale's multibyte
// encoding, type 2 UTF-16 units in machine order (length counts bytes; an
// odd last byte is dropped), anything else UTF-8. Text that is not valid in
// the code page is ZU_TEXT_INVALID.
ZuTextResult zuBytesToUnits(const unsigned char* bytes, uint32_t length, zuCPType cp,
                            char16_t** units, uint32_t* count);

// The parameter rule of errors: UTF-8 that does not convert is tried again
// as type 1, and text that converts in neither becomes "<unknown>".
ZuTextResult zuBytesToUnitsLenient(const unsigned char* bytes, uint32_t length, zuCPType cp,
                                   char16_t** units, uint32_t* count);

// NUL-terminated forms (type 2: up to the first 0 unit). A null text is "".
ZuTextResult zuTextToUnits(const char* text, zuCPType cp, char16_t** units, uint32_t* count);
ZuTextResult zuTextToUnitsLenient(const char* text, zuCPType cp, char16_t** units, uint32_t* count);

// count UTF-16 units to bytes in the code page, cut on a character boundary
// to fit size - 1 bytes and terminated; an unpaired surrogate or a character
// the locale cannot write becomes "?". Type 2 writes whole units and two
// zero bytes (when they fit). Returns the bytes before the terminator.
// REQUIRES: out holds size bytes (size > 0).
uint32_t zuUnitsToBytes(const char16_t* units, uint32_t count, zuCPType cp, char* out,
                        uint32_t size);
// The same for NUL-terminated units.
uint32_t zuUnitsToText(const char16_t* units, zuCPType cp, char* out, uint32_t size);

// Number of units before the terminating 0.
uint32_t zuUnitLength(const char16_t* units);

#endif
