// The table-driven CRC-32 step on its own, which updateCRC32 uses where the
// processor cannot fold; tests compare it with the folding path.
#ifndef ZU_SECURITY_CRC32_TABLES_H
#define ZU_SECURITY_CRC32_TABLES_H

#include <cstddef>
#include <cstdint>

uint32_t zuCRC32ByTables(uint32_t crc, const unsigned char* bytes, size_t length);

#endif
