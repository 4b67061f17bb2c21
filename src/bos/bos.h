// The operating-system layer: files, paths, environment, installation
// directory and shared libraries. Results are 0 success, 1 failure unless
// said otherwise; failures add errors to the calling thread's error list.
#ifndef ZU_BOS_BOS_H
#define ZU_BOS_BOS_H

#include <cstdint>

#include "bos/runtime_debug.h"
#include "core/zu_types.h"

// ---- bosFileOpen flags ----
enum : uint32_t {
  BOS_OPEN_CREATE = 0x0001,
  BOS_OPEN_READWRITE = 0x0002,
  BOS_OPEN_CREATE_MISSING = 0x0004,
  BOS_OPEN_HOME = 0x0008,
  BOS_OPEN_SEARCH = 0x0010,
  BOS_OPEN_EXCLUSIVE = 0x0020,
  BOS_OPEN_TEMP = 0x0040,
  BOS_OPEN_NAME_ONLY = 0x0100,
  BOS_OPEN_CONFIG = 0x0200,
  BOS_OPEN_NOLOCK = 0x0400,
  BOS_OPEN_SHARED_LOCK = 0x0800,
  BOS_OPEN_EXCLUSIVE_LOCK = 0x1000,
  BOS_OPEN_TRUNCATE = 0x2000,
  BOS_OPEN_APPEND = 0x4000,
};

// ---- bosLocateFile search set ----
enum : uint16_t {
  BOS_LOCATE_PATH = 0x01,
  BOS_LOCATE_HOME = 0x02,
  BOS_LOCATE_ZUDIRS = 0x04,
  BOS_LOCATE_LIBDIRS = 0x08,
  BOS_LOCATE_CWD = 0x10,
  BOS_LOCATE_INSTALLDIR = 0x20,
};

// ---- bosfattr result codes ----
enum : int {
  BOS_ATTR_WRITABLE_FILE = 1,
  BOS_ATTR_DIRECTORY = 2,
  BOS_ATTR_READ_ONLY = 4,  // added to 1 for a file the caller may not write
  BOS_ATTR_NOT_FOUND = 8,
  BOS_ATTR_STAT_FAILED = 16,
  BOS_ATTR_OTHER = 32,
};

// ---- installation directory and libraries ----
// Defined by the host program (optional: the name is empty without it).
extern const char* BASEHINST __attribute__((weak));
extern char* BZUHINST;
extern char InstallDirLocation[1025];

int bosSetInstallDir(const char* directory);
// REQUIRES: result (when given) holds 1,024 bytes.
int bosLocateFile(char* result, const char* name, uint16_t searchSet);
// Returns a new heap list "list item:" and frees list; null item keeps list.
char* appendPath(char* list, const char* item);
void* bosLoadLibrary(const char* name, unsigned char versionSuffix);
void* bosLoadLibrary(const char16_t* name, unsigned char versionSuffix);
// REQUIRES: name has room for two more bytes.
void bosdllname(char* name);

// ---- configuration and temporary file naming ----
// REQUIRES: name holds 1,024 bytes; the resolved or invented name is
// written back into it.
int bosFileOpen(char* name, uint32_t flags, int* descriptor);
int bosFileOpen(const char16_t* name, uint32_t flags, int* descriptor);
const char* bosGetEnv(const char* variable);
char16_t* bosGetEnv(const char16_t* variable, char16_t* out, uint32_t size);
void bosfpath(char* path, int ignored = 0);   // REQUIRES: path holds 1,024 bytes
void boshpath(char* name);                    // REQUIRES: name holds 1,024 bytes
// REQUIRES: result holds 1,024 bytes (units); it is emptied when the path
// does not fit.
void bospath(char* result, const char* directory, const char* name, const char* defaultExt);
int32_t bospath(char16_t* result, const char16_t* directory, const char16_t* name,
                const char16_t* defaultExt);
void bosmpath(char* path);
// REQUIRES: name holds 129 bytes, ext 4 bytes.
int bosParseName(char* path, char* name, char* ext, int report);
int bosParseName(char16_t* path, char16_t* name, char16_t* ext, int report);
int bosftest(const char* path);

// ---- file services ----
int bosfattr(const char* name);
int bosexist(const char* name);
int bosFileClose(int descriptor);
int bosFileDateSize(const char* name, uint32_t* time, uint32_t* size);
// Always 0; *countRead receives what was read (0 at end, (uint32_t)-1 on failure).
int bosFileRead(int descriptor, int64_t offset, void* buffer, uint32_t count, uint32_t* countRead);
// REQUIRES: buffer holds 1,024 bytes. With flag set, ends with "/".
void bosgtcwd(char* buffer, uint16_t flag);
uint32_t bosGetThreadID();
void bosMapError(int systemError, const char* name);
void bosMapError(int systemError, const char16_t* name);

#endif
