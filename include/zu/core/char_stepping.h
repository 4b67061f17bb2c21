// How the units of a text form characters (see zuCPType), how characters
// are classified, and case mapping, for byte and UTF-16 text.
//
// Byte text in ZU_CP_ANSI (and in ZU_CP_UCS2 and ZU_CP_SBCS, which step the
// same way) follows the process locale: a byte starts a two-byte character
// when the locale reads a complete character of two or more bytes there
// (zuIsLeadByte); any other byte, including one that starts an invalid or
// incomplete sequence, is a character of its own. ZU_CP_UTF8 sizes each
// character by its first byte alone. The locale is read with the
// restartable functions and a local state, so every routine may run on any
// thread, and it is consulted on each call, so a locale change is seen.
//
// UTF-16 text steps a high surrogate followed by a low surrogate as one
// character; every other unit, a lone surrogate included, is one character.
// No walker over NUL-terminated text steps over its NUL.
#ifndef ZU_CORE_CHAR_STEPPING_H
#define ZU_CORE_CHAR_STEPPING_H

#include "zu/base/export.h"

#include <cstddef>
#include <cstdint>

#include "zu/base/types.h"

// ---- byte text ----

// Size of the character at text by the code page's rule; for ZU_CP_UTF8 the
// first byte's table size even when the text ends sooner.
ZU_EXPORT int zuCharSize(const unsigned char* text, zuCPType cp);
// Size of the character at text, never more than the bytes available and at
// least 1 when available is not 0.
ZU_EXPORT uint32_t zuCharSize(const unsigned char* text, uint32_t available, zuCPType cp);
// Number of UTF-8 characters in length bytes, each sized by its first byte
// (below 0x80 one, to 0xDF two, to 0xEF three, else four); a character that
// would pass length is not counted.
ZU_EXPORT uint32_t zuUTF8CharLen(const unsigned char* text, uint32_t length);

ZU_EXPORT int zuIsLeadByte(const unsigned char* text);
ZU_EXPORT int zuIsLeadByte(const unsigned char* base, uint32_t offset);

ZU_EXPORT const unsigned char* zuCharNext(const unsigned char* text, zuCPType cp);
inline unsigned char* zuCharNext(unsigned char* text, zuCPType cp) {
  return const_cast<unsigned char*>(zuCharNext(static_cast<const unsigned char*>(text), cp));
}
ZU_EXPORT uint32_t zuCharNext(const unsigned char* base, uint32_t offset, zuCPType cp);
// Start of the character that ends at position; start itself at start.
ZU_EXPORT const unsigned char* zuCharPrev(const unsigned char* start, const unsigned char* position, zuCPType cp);
ZU_EXPORT uint32_t zuCharPrev(const unsigned char* base, uint32_t offset, zuCPType cp);
// Last character of a NUL-terminated text (text itself when empty).
ZU_EXPORT const unsigned char* zuCharLast(const unsigned char* text, zuCPType cp);
// Offset of the last character that starts before length (0 for short texts).
ZU_EXPORT uint32_t zuCharLast(const unsigned char* base, uint32_t length, zuCPType cp);
// 1 when both characters have the same size and the same bytes.
ZU_EXPORT int zuCharEqual(const unsigned char* a, const unsigned char* b, zuCPType cp);
ZU_EXPORT int zuCharEqual(const unsigned char* baseA, uint32_t offsetA, const unsigned char* baseB,
                uint32_t offsetB, zuCPType cp);
// Characters; for ZU_CP_UCS2 the number of 16-bit units.
ZU_EXPORT uint32_t zuCharLen(const unsigned char* text, zuCPType cp);
ZU_EXPORT uint32_t zuCharLen(const unsigned char* base, uint32_t length, zuCPType cp);

// Classification in the process locale, whatever code page the caller names.
ZU_EXPORT int zuIsWhiteSpace(const unsigned char* text);
ZU_EXPORT int zuIsWhiteSpace(const unsigned char* base, uint32_t offset);
ZU_EXPORT int zuIsAlpha(const unsigned char* text, zuCPType cp);
ZU_EXPORT int zuIsAlpha(const unsigned char* base, uint32_t offset, zuCPType cp);
ZU_EXPORT int zuIsAlphaNumeric(const unsigned char* text, zuCPType cp);
ZU_EXPORT int zuIsAlphaNumeric(const unsigned char* base, uint32_t offset, zuCPType cp);

// 1 when position is the second byte of a two-byte character, stepping from
// start by zuIsLeadByte.
ZU_EXPORT int zuIs2ndByte(const unsigned char* start, const unsigned char* position);
// 1 when the byte at position is byte and no second byte of a character.
ZU_EXPORT int zuStrSBCSChar(const unsigned char* start, const unsigned char* position, unsigned char byte);
// First position that is not white space; null stays null.
ZU_EXPORT const unsigned char* zuSkipBlanks(const unsigned char* text, zuCPType cp);

// ---- UTF-16 text ----

ZU_EXPORT const char16_t* zuCharNext(const char16_t* text);
ZU_EXPORT uint32_t zuCharNext(const char16_t* base, uint32_t index);
// Back over a surrogate pair or one unit, never below the start.
ZU_EXPORT uint32_t zuCharPrev(const char16_t* base, uint32_t index);
ZU_EXPORT const char16_t* zuCharPrev(const char16_t* start, const char16_t* position);
ZU_EXPORT uint32_t zuCharLast(const char16_t* base, uint32_t length);
ZU_EXPORT uint32_t zuCharLen(const char16_t* text);
ZU_EXPORT int zuIsWhiteSpace(const char16_t* text);
ZU_EXPORT int zuIsAlpha(const char16_t* text);
ZU_EXPORT int zuIsAlphaNumeric(const char16_t* text);
// The same on byte-swapped units.
ZU_EXPORT int zuIsWhiteSpaceUTF16Swap(const char16_t* text);
ZU_EXPORT const char16_t* zuSkipBlanks(const char16_t* text);

// ---- case mapping ----

// Latin-1 letters (and 0xD7/0xF7) by offset 32, code points from 0xFF on by
// ICU.
ZU_EXPORT uint32_t javaToUpper(uint32_t codePoint);
ZU_EXPORT uint32_t javaToLower(uint32_t codePoint);

// In place, character by character in the locale, stopping at the NUL or
// before a character that would pass length. A character is replaced only
// when its mapping has the same encoded length, so the text never grows or
// shrinks and nothing is written past it.
ZU_EXPORT void strUpper(unsigned char* text, uint32_t length);
ZU_EXPORT void strUpper(unsigned char* text);
ZU_EXPORT void strLower(unsigned char* text, uint32_t length);
ZU_EXPORT void strLower(unsigned char* text);
// In place by code point; a pair is written back only as a pair.
ZU_EXPORT void strUpper(char16_t* text);
ZU_EXPORT void strUpper(char16_t* text, uint32_t count);
ZU_EXPORT void strLower(char16_t* text);
ZU_EXPORT void strLower(char16_t* text, uint32_t count);

#endif
