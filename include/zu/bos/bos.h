// The operating-system layer: files, paths, environment, installation
// directory and shared libraries. Results are 0 success, 1 failure unless
// said otherwise; failures add errors to the calling thread's error list.
#ifndef ZU_BOS_BOS_H
#define ZU_BOS_BOS_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/bos/runtime_debug.h"
#include "zu/base/types.h"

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
extern ZU_EXPORT const char* BASEHINST __attribute__((weak));
extern ZU_EXPORT char* BZUHINST;
extern ZU_EXPORT char InstallDirLocation[1025];

ZU_EXPORT int bosSetInstallDir(const char* directory);
// REQUIRES: result (when given) holds 1,024 bytes.
ZU_EXPORT int bosLocateFile(char* result, const char* name, uint16_t searchSet);
// Returns a new heap list "list item:" and frees list; null item keeps list.
ZU_EXPORT char* appendPath(char* list, const char* item);
ZU_EXPORT void* bosLoadLibrary(const char* name, unsigned char versionSuffix);
ZU_EXPORT void* bosLoadLibrary(const char16_t* name, unsigned char versionSuffix);
// REQUIRES: name has room for two more bytes.
ZU_EXPORT void bosdllname(char* name);

// ---- configuration and temporary file naming ----
// REQUIRES: name holds 1,024 bytes; the resolved or invented name is
// written back into it.
ZU_EXPORT int bosFileOpen(char* name, uint32_t flags, int* descriptor);
ZU_EXPORT int bosFileOpen(const char16_t* name, uint32_t flags, int* descriptor);
ZU_EXPORT const char* bosGetEnv(const char* variable);
ZU_EXPORT char16_t* bosGetEnv(const char16_t* variable, char16_t* out, uint32_t size);
ZU_EXPORT void bosfpath(char* path, int ignored = 0);   // REQUIRES: path holds 1,024 bytes
ZU_EXPORT void boshpath(char* name);                    // REQUIRES: name holds 1,024 bytes
// REQUIRES: result holds 1,024 bytes (units); it is emptied when the path
// does not fit.
ZU_EXPORT void bospath(char* result, const char* directory, const char* name, const char* defaultExt);
ZU_EXPORT int32_t bospath(char16_t* result, const char16_t* directory, const char16_t* name,
                const char16_t* defaultExt);
ZU_EXPORT void bosmpath(char* path);
// REQUIRES: name holds 129 bytes, ext 4 bytes.
ZU_EXPORT int bosParseName(char* path, char* name, char* ext, int report);
ZU_EXPORT int bosParseName(char16_t* path, char16_t* name, char16_t* ext, int report);
ZU_EXPORT int bosftest(const char* path);

// ---- file services ----
ZU_EXPORT int bosfattr(const char* name);
ZU_EXPORT int bosexist(const char* name);
ZU_EXPORT int bosFileClose(int descriptor);
ZU_EXPORT int bosFileDateSize(const char* name, uint32_t* time, uint32_t* size);
// Always 0; *countRead receives what was read (0 at end, (uint32_t)-1 on failure).
ZU_EXPORT int bosFileRead(int descriptor, int64_t offset, void* buffer, uint32_t count, uint32_t* countRead);
// REQUIRES: buffer holds 1,024 bytes. With flag set, ends with "/".
ZU_EXPORT void bosgtcwd(char* buffer, uint16_t flag);
ZU_EXPORT uint32_t bosGetThreadID();
ZU_EXPORT void bosMapError(int systemError, const char* name);
ZU_EXPORT void bosMapError(int systemError, const char16_t* name);

// UTF-16 forms take names as ISO-8859-1 (at most 1,023 units) and return 1
// when a name cannot be converted.
ZU_EXPORT int bosfattr(const char16_t* name);
ZU_EXPORT int bosexist(const char16_t* name);
ZU_EXPORT int bosFileDateSize(const char16_t* name, uint32_t* time, uint32_t* size);
// 0 also when the name does not exist; else error 1502 (name), 1.
ZU_EXPORT int bosFileDelete(const char* name);
ZU_EXPORT int bosFileDelete(const char16_t* name);
// Sets the size of an open file (truncating or extending); 1 on failure,
// nothing recorded.
ZU_EXPORT int bosFileSize(int descriptor, int64_t size);
// The full size of a named file; 1 on failure, nothing recorded.
ZU_EXPORT int bosFileSize(const char16_t* name, int64_t* size);
// origin: 0 start, 1 current, 2 end. The new position, or -1.
ZU_EXPORT int64_t bosFileSeek(int descriptor, int64_t offset, uint16_t origin);
ZU_EXPORT int bosFileTruncate(int descriptor, uint32_t length);
ZU_EXPORT int bosFileTruncate(const char* name, uint32_t length);
ZU_EXPORT int bosFileTruncate(const char16_t* name, uint32_t length);
// One write at offset (-1: the current position); a short write records
// 30041 with 616, a write of nothing 1506.
ZU_EXPORT int bosFileWrite(int descriptor, int64_t offset, const void* data, uint32_t count);
// convert 0: count bytes of data unchanged; otherwise the terminated text as
// UTF-8 (count bounds the text's units).
ZU_EXPORT int bosFileWrite(int descriptor, int64_t offset, const char16_t* data, uint32_t count,
                 int convert);
// Links newName to oldName's file, then removes oldName: newName must not
// exist and both must be on one file system.
ZU_EXPORT int bosrname(const char* oldName, const char* newName);
ZU_EXPORT int bosrname(const char16_t* oldName, const char16_t* newName);
// Exclusive byte-range lock without waiting (length 0: to the end of the
// file and beyond), counted per thread in a process-wide table so that two
// threads of the process cannot hold overlapping ranges either.
ZU_EXPORT int bosRegionLock(int descriptor, uint16_t unlock, int64_t start, uint32_t length);

// ---- enumerations: *cursor is null before the first call and null again
// when the listing has ended (its state is freed then) ----
// REQUIRES: name holds 1,024 bytes; on the first call it holds the pattern.
ZU_EXPORT int bosFindFiles(void** cursor, char* name);
// Subdirectories of the working directory. REQUIRES: name holds 1,024 bytes.
ZU_EXPORT int bosGetDirectoryNames(void** cursor, char* name);
// Mount points. REQUIRES: name holds 1,024 bytes.
ZU_EXPORT int bosGetFileSystems(void** cursor, char* name);

// One logical line of text from *position (quotes may hold line feeds).
// *length: bytes kept, -1 at the end of the text, -2 when the line did not
// fit (cut to maximum, position unchanged). REQUIRES: line holds maximum + 1.
ZU_EXPORT void bosgetbl(const char* text, uint16_t* position, char* line, uint16_t maximum,
              int16_t* length);

// ---- working directory, host, user, process ----
ZU_EXPORT int bosstcwd(const char* directory, int ignored = 0);
ZU_EXPORT int bosstcwd(const char16_t* directory, int ignored = 0);
// REQUIRES: buffer holds length + 1 bytes (units).
ZU_EXPORT int bosGetMachineName(char* buffer, uint32_t length);
ZU_EXPORT int bosGetMachineName(char16_t* buffer, uint32_t length);
ZU_EXPORT int bosGetFullMachineName(char* buffer, uint32_t length);
ZU_EXPORT int bosGetFullMachineName(char16_t* buffer, uint32_t length);
ZU_EXPORT int bosGetHostUser(char* buffer, uint32_t length);
ZU_EXPORT int bosGetHostUser(char16_t* buffer, uint32_t length);
// The process's command name as the process-status command reports it;
// returns that command's exit status, 0 when it cannot be started.
ZU_EXPORT int bosGetCommand(void* ignored, char* buffer, uint32_t size);
ZU_EXPORT int32_t bosGetLogicalProcessorCount();

// ---- date, sleeping, threads ----
// The local date and time in seven 16-bit fields.
struct ZU_EXPORT os_time {
  uint16_t day;       // 1 to 31
  uint16_t month;     // 1 to 12
  uint16_t year;      // four digits
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
  uint16_t millisec;
};
ZU_EXPORT void bosdate(os_time* now);
ZU_EXPORT void bossleep(uint16_t milliseconds);

typedef void* (*UtlThreadStart)(void* argument);
ZU_EXPORT uint32_t UtlThreadGetId();
// The system call's result (0 success); *id receives the new thread.
ZU_EXPORT int UtlThreadCreate(UtlThreadStart start, void* argument, uint64_t* id);
[[noreturn]] ZU_EXPORT void UtlThreadExit(void* result);
// 0 for code 0; otherwise error 2810 (HY000) with the reason, 1.
ZU_EXPORT int UtlThreadCreateFail(int code);
ZU_EXPORT int bosCreateThread(void* start, void* argument, void* stack, uint32_t stackSize,
                    uint32_t priority, void* id);  // not supported: 1
ZU_EXPORT void bosYieldThread();
ZU_EXPORT void boscreth();
ZU_EXPORT void winCenterBox(void* window);
ZU_EXPORT void BosLibMain();
ZU_EXPORT int bosabort();

// Case change of the first length bytes in place, stopping at a NUL, by the
// C library's classification.
ZU_EXPORT void UpperText(char* buffer, uint32_t length);
ZU_EXPORT void LowerText(char* buffer, uint32_t length);

#endif
