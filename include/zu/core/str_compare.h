// Comparison of byte and UTF-16 text. Results are -1, 0, 1 unless said
// otherwise; "then by length" means that after an equal common part the
// shorter text is less. Stateless: any thread may call these.
#ifndef ZU_CORE_STR_COMPARE_H
#define ZU_CORE_STR_COMPARE_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/base/types.h"

// Unsigned bytes over the common length, then by length.
ZU_EXPORT int strCompare(const unsigned char* a, uint32_t lengthA, const unsigned char* b, uint32_t lengthB);

// Character by character in the locale: where a is at a lead byte both
// bytes compare exactly; otherwise unequal bytes are each folded as
// strUpper folds them.
ZU_EXPORT int strCompareCi(const unsigned char* a, const unsigned char* b);
ZU_EXPORT int strCompareCi(const unsigned char* a, uint32_t lengthA, const unsigned char* b, uint32_t lengthB);
// 1 when equal by the same folding; texts of different lengths differ.
ZU_EXPORT int strEqualCi(const unsigned char* a, const unsigned char* b);
ZU_EXPORT int strEqualCi(const unsigned char* a, uint32_t lengthA, const unsigned char* b, uint32_t lengthB);

// By code point (pairs combined), then by length, so texts of different
// lengths never compare equal. A high surrogate without its low one counts
// as the lowest code point of its block. The
// case-insensitive forms fold differing code points with u_toupper.
// (a, count, b): a holds count units, b is NUL-terminated.
ZU_EXPORT int strCompare(const char16_t* a, const char16_t* b);
ZU_EXPORT int strCompare(const char16_t* a, uint32_t count, const char16_t* b);
ZU_EXPORT int strCompare(const char16_t* a, uint32_t countA, const char16_t* b, uint32_t countB);
ZU_EXPORT int strCompareCi(const char16_t* a, const char16_t* b);
ZU_EXPORT int strCompareCi(const char16_t* a, uint32_t count, const char16_t* b);
ZU_EXPORT int strCompareCi(const char16_t* a, uint32_t countA, const char16_t* b, uint32_t countB);

// Unit-exact equality, 1 when equal; a NUL-terminated side must end exactly
// where the counted side does.
ZU_EXPORT int strEqual(const char16_t* a, const char16_t* b);
ZU_EXPORT int strEqual(const char16_t* a, uint32_t count, const char16_t* b);
ZU_EXPORT int strEqual(const char16_t* a, const char16_t* b, uint32_t count);
ZU_EXPORT int strEqualSameLens(const char16_t* a, const char16_t* b, uint32_t count);
// Code-point equality after u_toupper, 1 when equal.
ZU_EXPORT int strEqualCi(const char16_t* a, const char16_t* b);
ZU_EXPORT int strEqualCi(const char16_t* a, uint32_t count, const char16_t* b);
ZU_EXPORT int strEqualCi(const char16_t* a, const char16_t* b, uint32_t count);
ZU_EXPORT int strEqualCi(const char16_t* a, uint32_t countA, const char16_t* b, uint32_t countB);

// UTF-16 a against UTF-8 b by code point. A sequence of b cut by its NUL
// makes b greater; a pair of a cut by its NUL makes a less.
ZU_EXPORT int strCompareUTF8(const char16_t* a, const unsigned char* b);

// Blank-padded: equal when the longer text goes on with blanks only.
ZU_EXPORT int strComparePad(const unsigned char* a, const unsigned char* b);

// The locale's collation. The length forms collate NUL-terminated copies
// (on the heap beyond 512 bytes) and give 0 after recording out-of-memory
// when a copy cannot be made.
ZU_EXPORT int strCompareIntl(const unsigned char* a, const unsigned char* b);
ZU_EXPORT int strCompareIntl(const unsigned char* a, uint32_t lengthA, const unsigned char* b, uint32_t lengthB);
// The same without case folding (the collation decides).
ZU_EXPORT int strCompareCiIntl(const unsigned char* a, const unsigned char* b);
ZU_EXPORT int strCompareCiIntl(const unsigned char* a, uint32_t lengthA, const unsigned char* b, uint32_t lengthB);
// ICU code-point order.
ZU_EXPORT int strCompareIntl(const char16_t* a, const char16_t* b);

ZU_EXPORT int strCompareWithMaxLength(const unsigned char* a, const unsigned char* b, uint32_t n);

// a and b are IEEE 754 doubles as 8 little-endian bytes; -0 is below +0.
ZU_EXPORT int floatCompare(const void* a, const void* b);

// One character each, 1 when equal: when b starts a two-byte character both
// bytes must match; otherwise equal bytes match and, unless exact, bytes
// that are equal after folding.
ZU_EXPORT int isCharEqual(const unsigned char* a, const unsigned char* b, int exact);
ZU_EXPORT int isCharEqual(const char16_t* a, const char16_t* b, int exact);

#endif
