// Comparison of byte and UTF-16 text. Results are -1, 0, 1 unless said
// otherwise; "then by length" means that after an equal common part the
// shorter text is less. Stateless: any thread may call these.
#ifndef ZU_CORE_STR_COMPARE_H
#define ZU_CORE_STR_COMPARE_H

#include <cstdint>

#include "core/zu_types.h"

// Unsigned bytes over the common length, then by length.
int strCompare(const unsigned char* a, uint32_t lengthA, const unsigned char* b, uint32_t lengthB);

// Character by character in the locale: where a is at a lead byte both
// bytes compare exactly; otherwise unequal bytes are each folded as
// strUpper folds them.
int strCompareCi(const unsigned char* a, const unsigned char* b);
int strCompareCi(const unsigned char* a, uint32_t lengthA, const unsigned char* b, uint32_t lengthB);
// 1 when equal by the same folding; texts of different lengths differ.
int strEqualCi(const unsigned char* a, const unsigned char* b);
int strEqualCi(const unsigned char* a, uint32_t lengthA, const unsigned char* b, uint32_t lengthB);

// By code point (pairs combined), then by length. A high surrogate without
// its low one counts as the lowest code point of its block. The
// case-insensitive forms fold differing code points with u_toupper.
// (a, count, b): a holds count units, b is NUL-terminated.
int strCompare(const char16_t* a, const char16_t* b);
int strCompare(const char16_t* a, uint32_t count, const char16_t* b);
int strCompare(const char16_t* a, uint32_t countA, const char16_t* b, uint32_t countB);
int strCompareCi(const char16_t* a, const char16_t* b);
int strCompareCi(const char16_t* a, uint32_t count, const char16_t* b);
int strCompareCi(const char16_t* a, uint32_t countA, const char16_t* b, uint32_t countB);

// Unit-exact equality, 1 when equal; a NUL-terminated side must end exactly
// where the counted side does.
int strEqual(const char16_t* a, const char16_t* b);
int strEqual(const char16_t* a, uint32_t count, const char16_t* b);
int strEqual(const char16_t* a, const char16_t* b, uint32_t count);
int strEqualSameLens(const char16_t* a, const char16_t* b, uint32_t count);
// Code-point equality after u_toupper, 1 when equal.
int strEqualCi(const char16_t* a, const char16_t* b);
int strEqualCi(const char16_t* a, uint32_t count, const char16_t* b);
int strEqualCi(const char16_t* a, const char16_t* b, uint32_t count);
int strEqualCi(const char16_t* a, uint32_t countA, const char16_t* b, uint32_t countB);

// UTF-16 a against UTF-8 b by code point. A sequence of b cut by its NUL
// makes b greater; a pair of a cut by its NUL makes a less.
int strCompareUTF8(const char16_t* a, const unsigned char* b);

// Blank-padded: equal when the longer text goes on with blanks only.
int strComparePad(const unsigned char* a, const unsigned char* b);

// The locale's collation. The length forms collate NUL-terminated copies
// (on the heap beyond 512 bytes) and give 0 after recording out-of-memory
// when a copy cannot be made.
int strCompareIntl(const unsigned char* a, const unsigned char* b);
int strCompareIntl(const unsigned char* a, uint32_t lengthA, const unsigned char* b, uint32_t lengthB);
// The same without case folding (the collation decides).
int strCompareCiIntl(const unsigned char* a, const unsigned char* b);
int strCompareCiIntl(const unsigned char* a, uint32_t lengthA, const unsigned char* b, uint32_t lengthB);
// ICU code-point order.
int strCompareIntl(const char16_t* a, const char16_t* b);

int strCompareWithMaxLength(const unsigned char* a, const unsigned char* b, uint32_t n);

// a and b are IEEE 754 doubles as 8 little-endian bytes; -0 is below +0.
int floatCompare(const void* a, const void* b);

// One character each, 1 when equal: when b starts a two-byte character both
// bytes must match; otherwise equal bytes match and, unless exact, bytes
// that are equal after folding.
int isCharEqual(const unsigned char* a, const unsigned char* b, int exact);
int isCharEqual(const char16_t* a, const char16_t* b, int exact);

#endif
