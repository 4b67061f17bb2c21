// One private profile held open: entries read and written through the
// cache the task's list keeps for the file.
#ifndef ZU_CONFIG_ZU_INI_H
#define ZU_CONFIG_ZU_INI_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/config/ini_cache.h"

// Holds one use of a shared cache (released by close or the destructor) and
// a copy of the file name. One thread at a time.
class ZU_EXPORT ZuIni : public ZuObject {
 public:
  ZuIni() = default;
  ~ZuIni() override;
  ZuIni(const ZuIni&) = delete;
  ZuIni& operator=(const ZuIni&) = delete;

  virtual int open(const char* fileName);  // 0/1
  virtual int close();                     // 0

  // Without an open file each call records error 2717 and delivers its
  // default (copied within size); sizes above 65,535 count as 65,535.
  uint32_t getEntry(const char* section, const char* entry, char* output, uint32_t size,
                    const char* defaultValue, unsigned int caseFlag);
  uint32_t getEntryWithLen(const char* section, const char* entry, char* output, uint32_t size,
                           const char* defaultValue);
  int getEntry(const char* section, const char* entry, int16_t* output, int16_t defaultValue);
  // The section's key names, NUL-separated.
  uint32_t getSectionWithValues(const char* section, char* output, uint32_t size,
                                const char* defaultValue);
  int writeEntry(const char* section, const char* entry, const char* value);
  int deleteEntry(const char* section, const char* entry);
  int validState();  // 0 with an open file, else 1 after recording 2717

  ZuIniFileCache* cache = nullptr;
  char* fileName = nullptr;
};

#endif
