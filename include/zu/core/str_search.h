// Searching byte and UTF-16 text. Byte searches step characters in the
// given code page and look only at the first byte of each character; UTF-16
// searches never match half of a surrogate pair. Each returns a pointer to
// the match or null. Stateless: any thread may call these.
#ifndef ZU_CORE_STR_SEARCH_H
#define ZU_CORE_STR_SEARCH_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/base/types.h"

// ---- byte text ----

// First character starting with byte.
ZU_EXPORT const unsigned char* strFind(const unsigned char* text, unsigned char byte, zuCPType cp);
ZU_EXPORT const unsigned char* strFindAnsi(const unsigned char* text, unsigned char byte);
// Last character starting with byte.
ZU_EXPORT const unsigned char* strFindReverse(const unsigned char* text, unsigned char byte, zuCPType cp);
// First character starting with byte outside quoted stretches: a character
// equal to one of the quote bytes opens a stretch that the same byte
// closes. The byte itself is tested first, so it is found even when it is
// also a quote byte. A quote byte of 0 is not used.
ZU_EXPORT const unsigned char* strFind(const unsigned char* text, unsigned char byte, unsigned char quote1,
                             unsigned char quote2, unsigned char quote3, zuCPType cp);
// First occurrence of pattern starting on a character boundary; null for an
// empty pattern or one longer than the text.
ZU_EXPORT const unsigned char* strFind(const unsigned char* text, const unsigned char* pattern, zuCPType cp);
ZU_EXPORT const unsigned char* strFind(const unsigned char* text, uint32_t length, const unsigned char* pattern,
                             uint32_t patternLength, zuCPType cp);

// Case-insensitive: text and pattern are folded into heap copies (strUpper)
// and searched; the match is given in the caller's text. Null, after
// recording out-of-memory, when a copy cannot be made.
ZU_EXPORT const unsigned char* strFindCi(const unsigned char* text, const unsigned char* pattern, zuCPType cp);
ZU_EXPORT const unsigned char* strFindCi(const unsigned char* text, uint32_t length, const unsigned char* pattern,
                               zuCPType cp);
ZU_EXPORT const unsigned char* strFindCi(const unsigned char* text, uint32_t length, const unsigned char* pattern,
                               uint32_t patternLength, zuCPType cp);
// Without copies, for a caller that folds the pattern once: at each
// single-byte character (each byte in ZU_CP_SBCS) every text byte must equal
// the upper- or the lower-case pattern byte at its place.
ZU_EXPORT const unsigned char* strFindCi(const unsigned char* text, uint32_t length, const unsigned char* upper,
                               const unsigned char* lower, uint32_t patternLength, zuCPType cp);

// The dot of a file extension: the last single-byte "." behind the last "/".
ZU_EXPORT const unsigned char* strFindExt(const unsigned char* text, uint32_t length, zuCPType cp);
ZU_EXPORT const unsigned char* strFindExt(const unsigned char* text, zuCPType cp);

// Character classes for strContains and strDoesNotContain.
enum : uint32_t { ZU_CLASS_LOWER = 0x1, ZU_CLASS_UPPER = 0x2, ZU_CLASS_DIGIT = 0x4 };
// 1 when every character's first byte is in the NUL-terminated set (may be
// null) or in one of the classes.
ZU_EXPORT int strContains(const unsigned char* text, uint32_t length, const unsigned char* set, uint32_t classes,
                zuCPType cp);
// 1 when no character's first byte is.
ZU_EXPORT int strDoesNotContain(const unsigned char* text, uint32_t length, const unsigned char* set, uint32_t classes,
                      zuCPType cp);

// ---- UTF-16 text ----

ZU_EXPORT const char16_t* strFind(const char16_t* text, char16_t unit);
ZU_EXPORT const char16_t* strFind(const char16_t* text, uint32_t count, char16_t unit);
ZU_EXPORT const char16_t* strFind(const char16_t* text, const char16_t* pattern, uint32_t patternCount);
ZU_EXPORT const char16_t* strFind(const char16_t* text, uint32_t count, const char16_t* pattern, uint32_t patternCount);
// A character matches when it equals the pattern's first character exactly
// or after u_toupper; the rest must be equal in the same way.
ZU_EXPORT const char16_t* strFindCi(const char16_t* text, char16_t unit);
ZU_EXPORT const char16_t* strFindCi(const char16_t* text, uint32_t count, char16_t unit);
ZU_EXPORT const char16_t* strFindCi(const char16_t* text, const char16_t* pattern, uint32_t patternCount);
ZU_EXPORT const char16_t* strFindCi(const char16_t* text, uint32_t count, const char16_t* pattern,
                          uint32_t patternCount);
ZU_EXPORT const char16_t* strFindReverse(const char16_t* text, uint32_t count, char16_t unit);
// First character whose (first) unit is in the NUL-terminated set.
ZU_EXPORT const char16_t* strFindAnyChar(const char16_t* text, uint32_t count, const char16_t* set);
ZU_EXPORT const char16_t* strFindAnyChar(const char16_t* text, uint32_t count, const unsigned char* set);
ZU_EXPORT const char16_t* strFind(const char16_t* text, char16_t unit, char16_t quote1, char16_t quote2,
                        char16_t quote3);
// The last "." with no "/" behind it.
ZU_EXPORT const char16_t* strFindExt(const char16_t* text, uint32_t count);
ZU_EXPORT const char16_t* strFindExt(const char16_t* text);
ZU_EXPORT uint32_t strLen(const char16_t* text);

#endif
