// UTF-8 <-> UTF-16 conversions, byte swapping, single characters and
// UTF-16 string utilities. No state is kept: any thread may call them.
//
// Result codes are ZuConvertReturn values (conv/conversions.h). A "swap"
// argument that is not 0 means the UTF-16 side is in the opposite byte
// order; a caller's UTF-16 input is never modified.
#ifndef ZU_CONV_UTF_CONVERSIONS_H
#define ZU_CONV_UTF_CONVERSIONS_H

#include "zu/base/export.h"

#include <unicode/utypes.h>

#include <cstdint>

// Streaming forms (length -1 or -3: NUL-terminated). *outLength receives
// the units or bytes written: 0 complete, 1 cut (never inside a character),
// 4 bad argument or invalid input. The output is terminated when there is
// room.
ZU_EXPORT int32_t vqUTF8ToUTF16(char16_t* out, int32_t size, const char* in, int32_t length,
                      int32_t* outLength, int swap);
ZU_EXPORT int32_t vqUTF16ToUTF8(char* out, int32_t size, const char16_t* in, int32_t length,
                      int32_t* outLength, int swap);

// Required-length forms (length -1: NUL-terminated). The output holds at
// most size - 1 units or bytes of whole characters and is terminated;
// *outLength receives the length the whole result needs. 1 when it was cut.
ZU_EXPORT int32_t vqUTF8ToUTF16ReqLen(char16_t* out, int32_t size, const char* in, int32_t length,
                            int32_t* outLength, int swap);
ZU_EXPORT int32_t vqUTF16ToUTF8ReqLen(char* out, int32_t size, const char16_t* in, int32_t length,
                            int32_t* outLength, int swap);

// Cursor forms for callers that stream in pieces. *out and *in advance past
// what was converted; *required receives the units (bytes) the whole input
// needs. An incomplete character at the very end of the input gives
// U_TRUNCATED_CHAR_FOUND and stays unread; other invalid input gives
// U_INVALID_CHAR_FOUND. Returns the output start, or null on failure.
extern "C" ZU_EXPORT char16_t* ConvUTF8ToUTF16(char16_t** out, int32_t capacity, int32_t* required,
                                     const char** in, int32_t length, UErrorCode* status);
extern "C" ZU_EXPORT char* ConvUTF16ToUTF8(char** out, int32_t capacity, int32_t* required,
                                 const char16_t** in, int32_t length, UErrorCode* status);

// Swaps the bytes of count units; destination may equal source.
ZU_EXPORT void vqUCS2Swap(char16_t* destination, const char16_t* source, int32_t count);

// One code point as UTF-16: one unit, or a pair packed as the high unit in
// the low 16 bits and the low unit in the high 16 bits; 0 above U+10FFFF.
ZU_EXPORT uint32_t UTF16CharFromUTF8Char(uint32_t codePoint);
// One code point as up to four UTF-8 bytes packed first byte lowest; 0
// above U+10FFFF.
ZU_EXPORT uint32_t UTF8CharFromUTF16Char(uint32_t codePoint);
// Writes the UTF-8 bytes of codePoint (nothing above U+10FFFF); returns the
// position after them. REQUIRES: room for 4 bytes.
ZU_EXPORT char* vqAppendUTF8(char* buffer, uint32_t codePoint);
// Upper-cases UTF-8 text in place (length -1: NUL-terminated). A character
// is replaced only when its upper case has the same encoded length.
ZU_EXPORT void vqUTF8Upper(char* text, int32_t length = -1);

// UTF-16 strings: lengths in units (0 for null), a heap copy (null after
// recording out-of-memory; release with free), a copy with terminator.
ZU_EXPORT int32_t vqUCS2Len(const char16_t* text);
ZU_EXPORT int32_t vqUnicodeLen(const char16_t* text);
ZU_EXPORT char16_t* vqUnicodeDup(const char16_t* text);
ZU_EXPORT char16_t* vqUnicodeCopy(char16_t* destination, const char16_t* source);
// Bytes an ASCII copy of the text takes: the given length when it is not
// negative, else the length up to the terminator.
ZU_EXPORT int32_t vqAsciiLenOfUnicodeStr(const char16_t* text);
ZU_EXPORT int32_t vqAsciiLenOfUnicodeStr(const char16_t* text, int32_t length);
ZU_EXPORT int32_t vqAsciiLenOfUnicodeStr(const char* text);
ZU_EXPORT int32_t vqAsciiLenOfUnicodeStr(const char* text, int32_t length);
ZU_EXPORT uint32_t leftRotate(uint32_t value, uint32_t bits);

#endif
