// Conversions of byte text between character sets (through a UTF-16 pivot)
// and between byte text and UTF-16, with converters the caller opened
// (normally lent by a converter cache). A converter serves one thread at a
// time; the routines keep no state of their own.
//
// Results are ZuConvertReturn codes: 0 complete, 1 the output was full, 4 a
// bad argument (null output or input, size 0) or another ICU failure, 5 and
// 6 converter table problems. Output is never cut inside a character.
// Streaming forms terminate the output when there is room and report what
// was written and how much input that used, so a caller can go on from
// there. Required-length forms terminate within size and report the length
// the whole result needs, counting on after the output is full. An input
// length of -1 means NUL-terminated.
#ifndef ZU_CONV_BYTE_CONVERSIONS_H
#define ZU_CONV_BYTE_CONVERSIONS_H

#include "zu/base/export.h"

#include <unicode/ucnv.h>

#include <cstdint>

// Streaming, copying leading ASCII directly when both sets allow it.
ZU_EXPORT int32_t vqAnsiToUTF8(char* out, int32_t size, const char* in, int32_t length, int32_t* written,
                     int32_t* consumed, UConverter* source, UConverter* target);
ZU_EXPORT int32_t vqAnsiToUTF8(char* out, int32_t size, const char* in, int32_t length, int32_t* required,
                     UConverter* source, UConverter* target);
ZU_EXPORT int32_t vqCpgToCpg(char* out, int32_t size, const char* in, int32_t length, int32_t* written,
                   int32_t* consumed, UConverter* source, UConverter* target);
// As vqCpgToCpg; *pivotPeak receives the largest number of pivot units held.
ZU_EXPORT int32_t vqCpgToCpg2(char* out, int32_t size, const char* in, int32_t length, int32_t* written,
                    int32_t* consumed, UConverter* source, UConverter* target,
                    int32_t* pivotPeak);
ZU_EXPORT int32_t vqCpgToCpg(char* out, int32_t size, const char* in, int32_t length, int32_t* required,
                   UConverter* source, UConverter* target);
// The source converter is a UTF-8 one.
ZU_EXPORT int32_t vqUTF8ToAnsi(char* out, int32_t size, const char* in, int32_t length, int32_t* written,
                     int32_t* consumed, UConverter* source, UConverter* target);
ZU_EXPORT int32_t vqUTF8ToAnsi(char* out, int32_t size, const char* in, int32_t length, int32_t* required,
                     UConverter* source, UConverter* target);

// UTF-16 (length in units) to bytes; swap: the input is byte-swapped.
ZU_EXPORT int32_t vqUCS2ToAnsi(char* out, int32_t size, const char16_t* in, int32_t length,
                     int32_t* written, int32_t* consumedUnits, UConverter* converter, int swap);
ZU_EXPORT int32_t vqUCS2ToAnsi(char* out, int32_t size, const char16_t* in, int32_t length,
                     int32_t* required, UConverter* converter, int swap);
// Bytes to UTF-16 (size in units); swap: write byte-swapped units.
ZU_EXPORT int32_t vqAnsiToUCS2(char16_t* out, int32_t size, const char* in, int32_t length,
                     int32_t* written, int32_t* consumed, UConverter* converter, int swap);
ZU_EXPORT int32_t vqAnsiToUCS2(char16_t* out, int32_t size, const char* in, int32_t length,
                     int32_t* required, UConverter* converter, int swap);

// The most bytes one character of the set takes; 0 when no converter
// opens for it.
ZU_EXPORT int32_t vqMaxCharSize(int32_t characterSet);

#endif
