// The CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320) as an update
// step. Any thread may call it.
#ifndef ZU_SECURITY_CRC32_H
#define ZU_SECURITY_CRC32_H

#include "zu/base/export.h"

#include <cstdint>

// Runs length bytes through the register crc and returns it. No inversion
// before or after: the usual checksum is
// updateCRC32(0xFFFFFFFF, data, n) ^ 0xFFFFFFFF.
ZU_EXPORT uint32_t updateCRC32(uint32_t crc, const unsigned char* bytes, uint32_t length);

#endif
