// Allocation functions that record the out-of-memory error on failure.
#ifndef ZU_MDS_RAM_H
#define ZU_MDS_RAM_H

#include <cstddef>
#include <cstdint>

void* ramAllocC(size_t size);     // size 0 allocates 1 byte
void ramFreeC(void* block);
void ramAddMemoryError();
char16_t* ramAllocStrW(const unsigned char* bytes, uint32_t count);
char16_t* ramAllocStrW(const unsigned char* bytes, int32_t count);
unsigned char* ramAllocStr(const char16_t* units, uint32_t count);
unsigned char* ramAllocStr(const char16_t* units, int32_t count);
int ramResizeZ(void** block, size_t size);  // 0/1
size_t ramSize(const void* block);

#endif
