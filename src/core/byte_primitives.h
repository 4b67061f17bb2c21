// The library's own byte and memory primitives: copies, fills, swaps,
// lengths and byte comparisons. Stateless: any thread may call them.
//
// Every primitive stays inside the objects it is given: word-at-a-time work
// is left to the system library, which knows how to do it without reading
// past the end of a text or an area.
#ifndef ZU_CORE_BYTE_PRIMITIVES_H
#define ZU_CORE_BYTE_PRIMITIVES_H

#include <cstddef>
#include <cstdint>

// Forward byte copy. Where the areas overlap with the destination above the
// source, the copy repeats the leading bytes, as a forward copy does.
void BUTMEMCP(void* destination, const void* source, uint32_t length);
// Backward byte copy, from the last byte down: safe for moving data up.
void BUTMMCPD(void* destination, const void* source, uint32_t length);
// Swaps two areas of length bytes through a fixed 512-byte stack buffer.
void BUTMMSWP(void* a, void* b, uint32_t length);
// Swaps elements i and j of an array of size-byte elements; 0/1 (1 after
// recording out-of-memory).
int butswap(void* base, uint16_t i, uint16_t j, uint16_t size);
// Fills length bytes; always returns -1.
int BUTU8FIL(void* buffer, unsigned char byte, uint32_t length);
// Length of a NUL-terminated text.
uint32_t BUTSTLEN(const unsigned char* text);

void memZero(void* buffer, uint32_t length);
void memZero4Byte(void* buffer, uint32_t count);  // count 4-byte words
// Forward copies of non-overlapping areas.
void memCopyAligned(void* destination, const void* source, uint32_t length);
void fastMemCopy(void* destination, const void* source, uint32_t length);

// -1, 0, 1.
int BUTSTCMP(const unsigned char* a, const unsigned char* b);
int BUTMMCMP(const void* a, const void* b, uint32_t length);
int memCompareHuge(const void* a, const void* b, uint32_t length);
// 1 when equal.
int memEqual(const void* a, const void* b, uint32_t length);
// 1 when every data byte equals the upper- or the lower-case pattern byte
// at its place.
int memEqualCi(const unsigned char* data, const unsigned char* upper, const unsigned char* lower,
               uint32_t length);

// Copy / append a NUL-terminated text; both return a pointer to the NUL.
// REQUIRES: destination has room for the result and its NUL.
unsigned char* BUTSTCPY(unsigned char* destination, const unsigned char* source);
unsigned char* BUTSTCAT(unsigned char* destination, const unsigned char* source);

#endif
