// Long-range byte copy and fill.
#include "zu/stream/mem_huge.h"

#include <cstring>

void memCopyHuge(void* destination, const void* source, uint32_t length) {
  unsigned char* to = static_cast<unsigned char*>(destination);
  const unsigned char* from = static_cast<const unsigned char*>(source);
  // Non-overlapping or behind the source: a forward byte copy is memmove.
  if (to <= from || to >= from + length) {
    memmove(to, from, length);
    return;
  }
  for (uint32_t i = 0; i < length; ++i) to[i] = from[i];
}

void memFillHuge(void* destination, unsigned char byte, uint32_t length) { memset(destination, byte, length); }
