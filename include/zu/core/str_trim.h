// Right trimming of byte and UTF-16 text. Stateless: any thread may call
// these.
#ifndef ZU_CORE_STR_TRIM_H
#define ZU_CORE_STR_TRIM_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/base/types.h"

// Length without trailing white space (the locale's), stepping characters
// from the start; never above length.
ZU_EXPORT uint32_t strRightTrim(const unsigned char* text, uint32_t length, zuCPType cp);
// In place, cutting with a NUL; returns the new length.
ZU_EXPORT uint32_t strRightTrim(unsigned char* text, zuCPType cp);
// The same for blanks (" ") only.
ZU_EXPORT uint32_t strRightTrimBlanks(const unsigned char* text, uint32_t length, zuCPType cp);
ZU_EXPORT uint32_t strRightTrimBlanks(unsigned char* text, zuCPType cp);

// Trailing white space by ICU; a surrogate pair is judged as one character.
ZU_EXPORT uint32_t strRightTrim(const char16_t* text, uint32_t count);
ZU_EXPORT uint32_t strRightTrim(char16_t* text);
// The same on byte-swapped units.
ZU_EXPORT uint32_t strRightTrimUTF16Swap(const char16_t* text, uint32_t count);

#endif
