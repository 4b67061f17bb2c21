// Text helpers shared by the parse sources.
#ifndef ZU_SRC_PARSE_PARSE_TEXT_H
#define ZU_SRC_PARSE_PARSE_TEXT_H

#include <cstdint>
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

// Whether count units of text spell name (ASCII, NUL-terminated) with
// ASCII letters folded: names the readers know are ASCII in any text form.
template <typename Unit>
bool zuEqualsAsciiCi(const Unit* text, uint32_t count, const char* name) {
  uint32_t i = 0;
  for (; i < count && name[i] != 0; ++i) {
    uint32_t a = text[i];
    uint32_t b = static_cast<unsigned char>(name[i]);
    if (a >= 'a' && a <= 'z') a -= 'a' - 'A';
    if (b >= 'a' && b <= 'z') b -= 'a' - 'A';
    if (a != b) return false;
  }
  return i == count && name[i] == 0;
}

#endif
