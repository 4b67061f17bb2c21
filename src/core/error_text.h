// Conversions between the byte text of an error (in a zuCPType) and its
// UTF-16 text. Used by the error classes only.
#ifndef ZU_CORE_ERROR_TEXT_H
#define ZU_CORE_ERROR_TEXT_H

#include <cstdint>

#include "core/zu_types.h"

enum ZuTextResult : int { ZU_TEXT_OK = 0, ZU_TEXT_INVALID = 1, ZU_TEXT_NO_MEMORY = 2 };

// NUL-terminated byte text to a new NUL-terminated UTF-16 block (ramAllocC;
// the caller frees it). Type 1 is the locale's multibyte encoding, type 2
// UTF-16 units, anything else UTF-8. Records nothing but out-of-memory.
ZuTextResult zuTextToUnits(const char* text, zuCPType cp, char16_t** units, uint32_t* count);

// Parameter rule: UTF-8 that does not convert is tried again as type 1, and
// text that converts in neither is "<unknown>".
ZuTextResult zuTextToUnitsLenient(const char* text, zuCPType cp, char16_t** units, uint32_t* count);

// UTF-16 to bytes in the code page, cut on a character boundary to fit
// size - 1 bytes and terminated; an unpaired surrogate or a character the
// locale cannot write becomes "?". Returns the bytes before the terminator.
// REQUIRES: out holds size bytes (size > 0).
uint32_t zuUnitsToText(const char16_t* units, zuCPType cp, char* out, uint32_t size);

#endif
