// Owned copies of the byte texts the grammar and the parser keep.
#ifndef ZU_SRC_PARSE_PARSE_TEXT_H
#define ZU_SRC_PARSE_PARSE_TEXT_H

#include <cstring>

#include "zu/mds/ram.h"

// A malloc'd copy of a NUL-terminated text (freed with ramFreeC); null
// after recording out-of-memory.
inline unsigned char* zuCopyParseText(const unsigned char* text) {
  size_t size = strlen(reinterpret_cast<const char*>(text)) + 1;
  unsigned char* copy = static_cast<unsigned char*>(ramAllocC(size));
  if (copy != nullptr) memcpy(copy, text, size);
  return copy;
}

#endif
