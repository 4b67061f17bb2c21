// Maps of possible lead bytes and the character and byte counts built on
// them. A map has 256 entries, one per byte value: 1 when that byte alone is
// an incomplete character of the set (a character of two bytes starts with
// it), else 0. Maps are cached per character-set number.
#ifndef ZU_CONV_LEAD_BYTES_H
#define ZU_CONV_LEAD_BYTES_H

#include "zu/base/export.h"

#include <unicode/ucnv.h>

#include <cstdint>

class ZuPCU8Cache;
struct ZuICUHandleCache;

constexpr int ZU_LEAD_BYTE_MAP_SIZE = 256;

// A new map for the converter's set (release with free); 1 after recording
// out-of-memory. The converter is left reset.
ZU_EXPORT int generateLeadByteMap(UConverter* converter, unsigned char** map);
// The cached map, else one generated with a converter from the pool (the
// thread's own when converters is null) and cached. 0/1; the map stays the
// cache's.
ZU_EXPORT int getPossibleLeadByteMap(ZuPCU8Cache* maps, ZuICUHandleCache* converters, int32_t characterSet,
                           unsigned char** map);

// The functions below take the converter for a missing map from the
// calling thread's own pool. Results 0/1.
ZU_EXPORT int isPossibleLeadByte(ZuPCU8Cache* maps, int32_t characterSet, unsigned char byte, int* flag);
// Characters in the text; an incomplete last character counts.
ZU_EXPORT int getCountOfChars(ZuPCU8Cache* maps, int32_t characterSet, const char* text, int32_t length,
                    int32_t* chars);
// Bytes of the text's complete characters.
ZU_EXPORT int getCountOfBytes(ZuPCU8Cache* maps, int32_t characterSet, const char* text, int32_t length,
                    int32_t* bytes);
ZU_EXPORT int getCounts(ZuPCU8Cache* maps, int32_t characterSet, const char* text, int32_t length,
              int32_t* bytes, int32_t* chars);
// Bytes of the complete characters, decided by the converter itself (any
// character length); the converter is left reset.
ZU_EXPORT int getCountOfBytes(UConverter* converter, const char* text, int32_t length, int32_t* bytes);
// 0 when the UTF-8 text ends in a high byte that does not complete a
// character begun by a lead byte of the right length, else length.
ZU_EXPORT int32_t getCountOfUTF8Bytes(const char* text, int32_t length);

#endif
