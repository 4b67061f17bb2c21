// Byte copy and fill over long ranges.
#ifndef ZU_STREAM_MEM_HUGE_H
#define ZU_STREAM_MEM_HUGE_H

#include "zu/base/export.h"

#include <cstdint>

// Copies forward, byte by byte: with the destination inside the source
// ahead of it, the first bytes repeat (a pattern fill), as callers expect.
ZU_EXPORT void memCopyHuge(void* destination, const void* source, uint32_t length);
ZU_EXPORT void memFillHuge(void* destination, unsigned char byte, uint32_t length);

#endif
