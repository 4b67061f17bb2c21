// Code-page-aware stepping, classification, comparison, searching and
// trimming of byte text (see zuCPType).
//
// Byte characters are read with the restartable multibyte functions and a
// local conversion state, so every routine may run on any thread. A byte
// that does not start a valid, complete character of the locale steps as
// one byte, and no walker steps over a terminating NUL, even one that cuts
// a multibyte sequence short.
#ifndef ZU_CORE_STR_ROUTINES_H
#define ZU_CORE_STR_ROUTINES_H

#include <cstddef>
#include <cstdint>

#include "core/zu_types.h"

int zuIsLeadByte(const unsigned char* text);
int zuCharSize(const unsigned char* text, zuCPType cp);
const unsigned char* zuCharNext(const unsigned char* text, zuCPType cp);
int zuIsWhiteSpace(const unsigned char* text);
int zuIsWhiteSpace(const unsigned char* base, uint32_t offset);

// Size in bytes of the character at text when the locale calls it white
// space, else 0. Reads at most available bytes (the length forms use it).
uint32_t zuWhiteSpaceSize(const unsigned char* text, uint32_t available);

// Size of the character at text in the code page, never more than the
// bytes available and at least 1 when available is not 0.
uint32_t zuCharSize(const unsigned char* text, uint32_t available, zuCPType cp);

// Java's case mapping: Latin-1 letters (and 0xD7/0xF7) by offset 32, code
// points from 0xFF on by ICU.
uint32_t javaToUpper(uint32_t codePoint);
uint32_t javaToLower(uint32_t codePoint);

// Upper-cases in place, stopping at the NUL or when length would be passed.
// A character is replaced only when its upper case has the same encoded
// length, so the text never grows or shrinks.
void strUpper(unsigned char* text, uint32_t length);
void strUpper(unsigned char* text);

// -1, 0, 1, folding case character by character in the locale.
int strCompareCi(const unsigned char* a, const unsigned char* b);
int strCompareCi(const unsigned char* a, uint32_t lengthA, const unsigned char* b, uint32_t lengthB);
int strEqualCi(const unsigned char* a, const unsigned char* b);

// First character starting with byte, or null.
const unsigned char* strFind(const unsigned char* text, unsigned char byte, zuCPType cp);
// First occurrence of pattern starting on a character boundary, or null
// (also for an empty pattern or one longer than the text).
const unsigned char* strFind(const unsigned char* text, const unsigned char* pattern, zuCPType cp);
const unsigned char* strFind(const unsigned char* text, uint32_t length,
                             const unsigned char* pattern, uint32_t patternLength, zuCPType cp);

// Length of text without trailing white space (never above length).
uint32_t strRightTrim(const unsigned char* text, uint32_t length, zuCPType cp);
// In place, cutting with a NUL.
void strRightTrim(unsigned char* text, zuCPType cp);

// char views of the same routines, for callers holding plain char text.
inline const unsigned char* zuU(const char* text) {
  return reinterpret_cast<const unsigned char*>(text);
}
inline unsigned char* zuU(char* text) { return reinterpret_cast<unsigned char*>(text); }

#endif
