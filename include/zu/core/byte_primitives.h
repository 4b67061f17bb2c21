// The library's own byte and memory primitives: copies, fills, swaps,
// lengths and byte comparisons. Stateless: any thread may call them.
//
// Every primitive stays inside the objects it is given: word-at-a-time work
// is left to the system library, which knows how to do it without reading
// past the end of a text or an area.
#ifndef ZU_CORE_BYTE_PRIMITIVES_H
#define ZU_CORE_BYTE_PRIMITIVES_H

#include "zu/base/export.h"

#include <cstddef>
#include <cstdint>

// Forward byte copy. Where the areas overlap with the destination above the
// source, the copy repeats the leading bytes, as a forward copy does.
ZU_EXPORT void BUTMEMCP(void* destination, const void* source, uint32_t length);
// Backward byte copy, from the last byte down: safe for moving data up.
ZU_EXPORT void BUTMMCPD(void* destination, const void* source, uint32_t length);
// Swaps two areas of length bytes through a fixed 512-byte stack buffer.
ZU_EXPORT void BUTMMSWP(void* a, void* b, uint32_t length);
// Swaps elements i and j of an array of size-byte elements; 0/1 (1 after
// recording out-of-memory).
ZU_EXPORT int butswap(void* base, uint16_t i, uint16_t j, uint16_t size);
// Fills length bytes; always returns -1.
ZU_EXPORT int BUTU8FIL(void* buffer, unsigned char byte, uint32_t length);
// Length of a NUL-terminated text.
ZU_EXPORT uint32_t BUTSTLEN(const unsigned char* text);

ZU_EXPORT void memZero(void* buffer, uint32_t length);
ZU_EXPORT void memZero4Byte(void* buffer, uint32_t count);  // count 4-byte words
// Forward copies of non-overlapping areas.
ZU_EXPORT void memCopyAligned(void* destination, const void* source, uint32_t length);
ZU_EXPORT void fastMemCopy(void* destination, const void* source, uint32_t length);

// -1, 0, 1.
ZU_EXPORT int BUTSTCMP(const unsigned char* a, const unsigned char* b);
ZU_EXPORT int BUTMMCMP(const void* a, const void* b, uint32_t length);
ZU_EXPORT int memCompareHuge(const void* a, const void* b, uint32_t length);
// 1 when equal.
ZU_EXPORT int memEqual(const void* a, const void* b, uint32_t length);
// 1 when every data byte equals the upper- or the lower-case pattern byte
// at its place.
ZU_EXPORT int memEqualCi(const unsigned char* data, const unsigned char* upper, const unsigned char* lower,
               uint32_t length);

// Copy / append a NUL-terminated text; both return a pointer to the NUL.
// REQUIRES: destination has room for the result and its NUL.
ZU_EXPORT unsigned char* BUTSTCPY(unsigned char* destination, const unsigned char* source);
ZU_EXPORT unsigned char* BUTSTCAT(unsigned char* destination, const unsigned char* source);

#endif
