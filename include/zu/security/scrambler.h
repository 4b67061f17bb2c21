// The file scrambler of query files and line files: obfuscation that keeps
// casual readers out, not encryption. Anyone holding the library can undo
// it; protect secrets with a cipher.
//
// Units are bytes or UTF-16 units, scrambled in place:
//   type 1: every unit inverted;
//   type 2: every unit but the line feed inverted, so a scrambled text keeps
//           its lines;
//   type 3: a keyed pair mixer (32 rounds over pairs of units; the last
//           unit of an odd count pairs with the first).
// Any other type leaves the units as they are. Each type's decrypt undoes
// its encrypt with the same key. Any thread may call these.
#ifndef ZU_SECURITY_SCRAMBLER_H
#define ZU_SECURITY_SCRAMBLER_H

#include "zu/base/export.h"

#include <cstdint>

enum ZuScrambleType : uint16_t {
  ZU_SCRAMBLE_INVERT = 1,
  ZU_SCRAMBLE_LINES = 2,
  ZU_SCRAMBLE_MIX = 3,
};

// Type 3's key area of 16 units starts as this key (each byte one unit for
// UTF-16), or as the key given to zuSetScramblerKey. A caller's key is then
// copied over its start (at most 15 units, terminated), and units 0 to 3
// take part.
inline constexpr unsigned char ZU_SCRAMBLER_DEFAULT_KEY[16] = {
    0x3A, 0x7D, 0xC1, 0x59, 0xE4, 0x28, 0x96, 0x0F, 0xB2, 0x6B, 0x14, 0xD8, 0x83, 0x4E, 0xA7, 0x35};

// Replaces the default key of both directions for the whole process; null
// brings back ZU_SCRAMBLER_DEFAULT_KEY. Files scrambled under one default
// read back only under the same one. REQUIRES: key holds 16 bytes.
ZU_EXPORT void zuSetScramblerKey(const unsigned char* key);

// 0, or 1 with nothing changed when type 2 could not restore the text: a
// unit that it would turn into a line feed or a NUL (byte 0xF5 or 0xFF;
// unit 0xFFF5 or 0xFFFF) is refused with ZU_ERR_SCRAMBLE_UNRESTORABLE.
// key: a NUL-terminated text or null.
ZU_EXPORT int encrypt(unsigned char* units, uint32_t count, uint16_t type, const unsigned char* key);
ZU_EXPORT int encrypt(char16_t* units, uint32_t count, uint16_t type, const char16_t* key);
ZU_EXPORT void decrypt(unsigned char* units, uint32_t count, uint16_t type, const unsigned char* key);
ZU_EXPORT void decrypt(char16_t* units, uint32_t count, uint16_t type, const char16_t* key);

#endif
