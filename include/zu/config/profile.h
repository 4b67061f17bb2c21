// The profile functions: reading and writing configuration entries by file
// name (a short configuration name or any path) through the task's shared
// caches, through a cache obtained with an init function, or through a
// private cache of one call. Any thread may call them.
#ifndef ZU_CONFIG_PROFILE_H
#define ZU_CONFIG_PROFILE_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/config/ini_cache.h"

// ---- by file name, shared caches (a null entry or section lists) ----
// The rewrite's result: 1 rewritten, 0 not (also without a cache).
ZU_EXPORT int zuWriteProfileString(const char* section, const char* entry, const char* value,
                         const char* fileName);
ZU_EXPORT uint32_t zuGetProfileInt(const char* section, const char* entry, uint32_t defaultValue,
                         const char* fileName);
// The cache of the file, opened for writing and kept until
// zuPrivateProfileTerm; null when it cannot be opened.
ZU_EXPORT ZuIniFileCache* zuProfileInit(const char* fileName);
ZU_EXPORT ZuIniFileCache* zuPrivateProfileInit(const char* fileName);
ZU_EXPORT void zuPrivateProfileTerm(ZuIniFileCache* cache);
ZU_EXPORT int zuWritePrivateProfileString(const char* section, const char* entry, const char* value,
                                const char* fileName);
ZU_EXPORT uint32_t zuGetPrivateProfileInt(const char* section, const char* entry, uint32_t defaultValue,
                                const char* fileName);
ZU_EXPORT uint32_t zuGetPrivateProfileSection(const char* section, char* output, uint32_t size,
                                    const char* fileName);

// ---- through a cache from zuProfileInit / zuPrivateProfileInit ----
ZU_EXPORT uint32_t zuGetPrivateProfileString(const char* section, const char* entry,
                                   const char* defaultValue, char* output, uint32_t size,
                                   ZuIniFileCache* cache, unsigned int caseFlag);
ZU_EXPORT int zuWritePrivateProfileString(const char* section, const char* entry, const char* value,
                                ZuIniFileCache* cache);
ZU_EXPORT uint32_t zuGetPrivateProfileInt(const char* section, const char* entry, uint32_t defaultValue,
                                ZuIniFileCache* cache);
// The UTF-16 lookup ignores the case flag: keys always match in any case.
ZU_EXPORT int32_t zuGetPrivateProfileStringW(const char16_t* section, const char16_t* entry,
                                   const char16_t* defaultValue, char16_t* output, uint32_t size,
                                   ZuIniFileCache* cache, unsigned int caseFlag);
ZU_EXPORT int zuWritePrivateProfileStringW(const char16_t* section, const char16_t* entry,
                                 const char16_t* value, ZuIniFileCache* cache);
ZU_EXPORT uint32_t zuGetPrivateProfileIntW(const char16_t* section, const char16_t* entry,
                                 uint32_t defaultValue, ZuIniFileCache* cache);

// ---- UTF-16 by file name (arguments pass as ISO-8859-1) ----
// size in units; the result in units.
ZU_EXPORT int32_t zuGetPrivateProfileStringW(const char16_t* section, const char16_t* entry,
                                   const char16_t* defaultValue, char16_t* output, uint32_t size,
                                   const char16_t* fileName);
ZU_EXPORT int zuWritePrivateProfileStringW(const char16_t* section, const char16_t* entry,
                                 const char16_t* value, const char16_t* fileName);
ZU_EXPORT uint32_t zuGetPrivateProfileIntW(const char16_t* section, const char16_t* entry,
                                 uint32_t defaultValue, const char16_t* fileName);

// ---- module names ----
// module + ".so" as UTF-16; the conversion's result.
ZU_EXPORT int32_t zuGetModFileNameW(const char* module, int32_t size, char16_t* out);
// module as UTF-16 with ".so" when that fits below size. Returns the units
// the full name needs (its length + 3): below size it was delivered whole.
ZU_EXPORT int32_t zuGetModName(const char* module, char16_t* out, int32_t size);

// ---- Windows-named, with a private cache for the one call ----
// A file that cannot be loaded delivers the default and its length.
ZU_EXPORT uint32_t GetPrivateProfileString(const char* section, const char* entry, const char* defaultValue,
                                 char* output, uint32_t size, const char* fileName);
ZU_EXPORT uint32_t GetPrivateProfileInt(const char* section, const char* entry, int32_t defaultValue,
                              const char* fileName);
// Non-zero when the file was rewritten, 0 when it was not.
ZU_EXPORT int WritePrivateProfileString(const char* section, const char* entry, const char* value,
                              const char* fileName);

#endif
