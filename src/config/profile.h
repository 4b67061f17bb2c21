// The profile functions: reading and writing configuration entries by file
// name (a short configuration name or any path) through the task's shared
// caches, through a cache obtained with an init function, or through a
// private cache of one call. Any thread may call them.
#ifndef ZU_CONFIG_PROFILE_H
#define ZU_CONFIG_PROFILE_H

#include <cstdint>

#include "config/ini_cache.h"

// ---- by file name, shared caches (a null entry or section lists) ----
// The rewrite's result: 1 rewritten, 0 not (also without a cache).
int zuWriteProfileString(const char* section, const char* entry, const char* value,
                         const char* fileName);
uint32_t zuGetProfileInt(const char* section, const char* entry, uint32_t defaultValue,
                         const char* fileName);
// The cache of the file, opened for writing and kept until
// zuPrivateProfileTerm; null when it cannot be opened.
ZuIniFileCache* zuProfileInit(const char* fileName);
ZuIniFileCache* zuPrivateProfileInit(const char* fileName);
void zuPrivateProfileTerm(ZuIniFileCache* cache);
int zuWritePrivateProfileString(const char* section, const char* entry, const char* value,
                                const char* fileName);
uint32_t zuGetPrivateProfileInt(const char* section, const char* entry, uint32_t defaultValue,
                                const char* fileName);
uint32_t zuGetPrivateProfileSection(const char* section, char* output, uint32_t size,
                                    const char* fileName);

// ---- through a cache from zuProfileInit / zuPrivateProfileInit ----
uint32_t zuGetPrivateProfileString(const char* section, const char* entry,
                                   const char* defaultValue, char* output, uint32_t size,
                                   ZuIniFileCache* cache, unsigned int caseFlag);
int zuWritePrivateProfileString(const char* section, const char* entry, const char* value,
                                ZuIniFileCache* cache);
uint32_t zuGetPrivateProfileInt(const char* section, const char* entry, uint32_t defaultValue,
                                ZuIniFileCache* cache);
// The UTF-16 lookup ignores the case flag: keys always match in any case.
int32_t zuGetPrivateProfileStringW(const char16_t* section, const char16_t* entry,
                                   const char16_t* defaultValue, char16_t* output, uint32_t size,
                                   ZuIniFileCache* cache, unsigned int caseFlag);
int zuWritePrivateProfileStringW(const char16_t* section, const char16_t* entry,
                                 const char16_t* value, ZuIniFileCache* cache);
uint32_t zuGetPrivateProfileIntW(const char16_t* section, const char16_t* entry,
                                 uint32_t defaultValue, ZuIniFileCache* cache);

// ---- UTF-16 by file name (arguments pass as ISO-8859-1) ----
// size in units; the result in units.
int32_t zuGetPrivateProfileStringW(const char16_t* section, const char16_t* entry,
                                   const char16_t* defaultValue, char16_t* output, uint32_t size,
                                   const char16_t* fileName);
int zuWritePrivateProfileStringW(const char16_t* section, const char16_t* entry,
                                 const char16_t* value, const char16_t* fileName);
uint32_t zuGetPrivateProfileIntW(const char16_t* section, const char16_t* entry,
                                 uint32_t defaultValue, const char16_t* fileName);

// ---- module names ----
// module + ".so" as UTF-16; the conversion's result.
int32_t zuGetModFileNameW(const char* module, int32_t size, char16_t* out);
// module as UTF-16 with ".so" when that fits below size. Returns the units
// the full name needs (its length + 3): below size it was delivered whole.
int32_t zuGetModName(const char* module, char16_t* out, int32_t size);

// ---- Windows-named, with a private cache for the one call ----
// A file that cannot be loaded delivers the default and its length.
uint32_t GetPrivateProfileString(const char* section, const char* entry, const char* defaultValue,
                                 char* output, uint32_t size, const char* fileName);
uint32_t GetPrivateProfileInt(const char* section, const char* entry, int32_t defaultValue,
                              const char* fileName);
// Non-zero when the file was rewritten, 0 when it was not.
int WritePrivateProfileString(const char* section, const char* entry, const char* value,
                              const char* fileName);

#endif
