// The start-up snapshot of the two ODBC files, read once during static
// start-up for the code-page module, and the lookups over it. The snapshot
// is never refreshed; lookups take no lock (it is only read after start-up).
#ifndef ZU_CONFIG_UCNV_INI_H
#define ZU_CONFIG_UCNV_INI_H

#include "zu/base/export.h"

#include <cstdint>

// Each a NUL-terminated copy of the whole file and its size plus one; null
// and 0 when the file was not read.
extern ZU_EXPORT char* XKSYS_UCNV_INI_Buf;
extern ZU_EXPORT uint32_t XKSYS_UCNV_INI_BufSize;
extern ZU_EXPORT char* XKSYS_UCNV_INST_Buf;
extern ZU_EXPORT uint32_t XKSYS_UCNV_INST_BufSize;

// Fills the snapshot on construction and releases it on destruction; one
// static instance exists.
class ZU_EXPORT IniInitialize {
 public:
  IniInitialize();
  ~IniInitialize();
  IniInitialize(const IniInitialize&) = delete;
  IniInitialize& operator=(const IniInitialize&) = delete;
};

// The data-source file's (and the driver file's) value, or the default; the
// length delivered.
ZU_EXPORT int32_t ucnvGetProfileString(const char* section, const char* entry, const char* defaultValue,
                             char* output, uint32_t size);
ZU_EXPORT int32_t ucnvGetProfileStringInst(const char* section, const char* entry, const char* defaultValue,
                                 char* output, uint32_t size);
// A value's leading decimal number, negative after "-"; the default for a
// missing entry or a value starting with "&".
ZU_EXPORT int32_t ucnvGetProfileInt(const char* section, const char* entry, int32_t defaultValue);
ZU_EXPORT int32_t ucnvGetProfileIntInst(const char* section, const char* entry, int32_t defaultValue);
// The value lookup over one buffer of bufferSize bytes (its NUL included).
ZU_EXPORT int32_t ucnvNWGetProfileString(const char* buffer, uint32_t bufferSize, const char* section,
                               const char* entry, const char* defaultValue, char* output,
                               uint32_t size);

#endif
