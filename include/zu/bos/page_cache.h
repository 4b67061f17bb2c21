// A read cache of 8192-byte pages in front of files opened with the file
// services: one per task, shared by all its files and counted across
// bvmInit and bvmTerm. Reads fill the cache; writes go to the file and
// update pages already cached. Safe for concurrent use: each operation holds
// the cache's lock.
#ifndef ZU_BOS_PAGE_CACHE_H
#define ZU_BOS_PAGE_CACHE_H

#include "zu/base/export.h"

#include <cstdint>

enum VmHintType : int32_t {
  VM_HINT_NORMAL = 0,
  VM_HINT_NO_EVICT = 1,  // a read of an uncached page may not displace another
};

// The most chunks (8 pages each) one cache may have: descriptor numbers
// are 16-bit and 0xFFFF ends a chain.
constexpr uint16_t VM_MAX_CHUNKS = 8191;

// The task's cache, made on first use with room for chunks × 8 pages (0:
// nothing is cached), else the existing one with one more reference. Null
// after recording why (no memory, or more than VM_MAX_CHUNKS chunks).
ZU_EXPORT void* bvmInit(uint16_t chunks);
// Drops a reference; the last one frees the cache.
ZU_EXPORT void bvmTerm(void* cache);
// Reads count bytes at offset into buffer; *countRead receives the bytes
// read, fewer at the end of the file. 0, or 1 after recording the error.
ZU_EXPORT int bvmFileRead(void* cache, int descriptor, int64_t offset, void* buffer, uint32_t count,
                          uint32_t* countRead, VmHintType hint);
// Writes to the file, then into pages of it already cached. 0, or 1 when
// the file write fails (the cache is untouched then).
ZU_EXPORT int bvmFileWrite(void* cache, int descriptor, int64_t offset, const void* data, uint32_t count);
// Releases every cached page of the descriptor. 0.
ZU_EXPORT int bvmFlush(void* cache, int descriptor);
// Flushes and closes the descriptor (0 is left alone); the close's result.
ZU_EXPORT int bvmFileClose(void* cache, int descriptor);

#endif
