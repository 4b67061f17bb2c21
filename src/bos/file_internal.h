// Helpers shared by the file-opening and path services of the
// operating-system layer. Internal to src/bos; stateless, any thread.
#ifndef ZU_BOS_FILE_INTERNAL_H
#define ZU_BOS_FILE_INTERNAL_H

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

// An environment value, or null when the variable is unset or empty (an
// empty directory or path would silently mean the root or the working
// directory).
const char* bosEnvValue(const char* variable);

// Copies text into out when it fits with its NUL; 0, else ENAMETOOLONG
// with out emptied.
int bosCopyName(char* out, size_t size, const char* text);
// out = first + "/" + second, with no "/" doubled at the join; 0 or
// ENAMETOOLONG (out emptied).
int bosJoinPath(char* out, size_t size, const char* first, const char* second);
// Pointer just behind the last "/" of path (stepping locale characters),
// or path itself when there is none.
char* bosFilePart(char* path);

// open() with O_CLOEXEC, retried on EINTR. The descriptor is never 0, 1 or
// 2: 0 means "no file" to every caller, and a file on 1 or 2 would receive
// the diagnostic output. -1 with errno on failure.
int bosOpenDescriptor(const char* path, int flags, mode_t mode);
// Moves a descriptor below 3 to the lowest free one from 3 on (closing
// the original); -1 with errno when that fails (the original is closed).
int bosKeepAboveStdio(int descriptor);
// A record lock of one byte at offset 1, without waiting; 0 or -1/errno.
int bosLockByteOne(int descriptor, short type);

// Creates directory + "/zu" + ten unique characters exclusively, mode
// 0600, close-on-exec; writes the name into out. 0, or the errno value.
int bosCreateUniqueFile(const char* directory, char* out, size_t size, int* descriptor);
// "ZU_TMPDIR" when set; else "TMPDIR" when it names a writable directory;
// else "/tmp".
const char* bosTempDirectory();

// The kinds of configuration-file names that bosFileOpen recognises.
enum BosConfigKind { BOS_CONFIG_NONE, BOS_CONFIG_ODBC, BOS_CONFIG_ODBCINST,
                     BOS_CONFIG_ZULIB, BOS_CONFIG_SYSTEM };
BosConfigKind bosConfigKind(const char* name);
// "HOME" (with a "/" added unless it ends in one) followed by name; name
// alone when "HOME" is unset or empty. 0 or ENAMETOOLONG.
int bosHomeName(char* out, size_t size, const char* name);
// Applies the override variables of kind to the working name; 0, or the
// errno value that explains why the required file is not usable. The
// status of a file that had to exist goes to *seen (when given).
struct BosNameStatus;
int bosApplyOverride(BosConfigKind kind, char* working, size_t size, BosNameStatus* seen = nullptr);

// A UTF-16 name as ISO-8859-1 bytes in a 1,024-byte area: 0, ENAMETOOLONG
// when it does not fit (rather than being cut to another name), or -1 when
// the conversion fails (recorded).
int bosNameToBytes(const char16_t* name, char* out);

#endif
