// Allocation functions that record the out-of-memory error on failure.
#ifndef ZU_MDS_RAM_H
#define ZU_MDS_RAM_H

#include "zu/base/export.h"

#include <cstddef>
#include <cstdint>

ZU_EXPORT void* ramAllocC(size_t size);     // size 0 allocates 1 byte
ZU_EXPORT void ramFreeC(void* block);
ZU_EXPORT void ramAddMemoryError();
// Each conversion comes in uint32_t and int32_t count forms, so a 32-bit count of either
// signedness, a plain int literal included, matches one overload exactly rather than being
// ambiguous.
ZU_EXPORT char16_t* ramAllocStrW(const unsigned char* bytes, uint32_t count);
ZU_EXPORT char16_t* ramAllocStrW(const unsigned char* bytes, int32_t count);
ZU_EXPORT unsigned char* ramAllocStr(const char16_t* units, uint32_t count);
ZU_EXPORT unsigned char* ramAllocStr(const char16_t* units, int32_t count);
// Takes the block through its address, so the caller's pointer can be replaced when the block is
// resized.
ZU_EXPORT int ramResizeZ(void** block, size_t size);  // 0/1
ZU_EXPORT size_t ramSize(const void* block);

#endif
