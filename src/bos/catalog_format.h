// Catalog texts used as printf-style formats, filled by hand so that a
// catalog can never make the library read arguments it was not given.
#ifndef ZU_BOS_CATALOG_FORMAT_H
#define ZU_BOS_CATALOG_FORMAT_H

#include <cstdint>

// Fills format into out: "%s" takes the next of the count arguments, "%N$s"
// argument N (from 1), "%%" is "%"; anything else, a conversion without an
// argument included, is copied as it stands. Characters of the locale are
// never split; the result is cut to size - 1 bytes and terminated. Returns
// the bytes written. Null arguments are empty.
// REQUIRES: out holds size bytes (size > 0).
uint32_t zuFillCatalogFormat(char* out, uint32_t size, const char* format, const char* const* args,
                             uint32_t count);

#endif
