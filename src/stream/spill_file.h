// The temporary files that sinks and sources spill to. A spill file is
// created exclusively (mode 0600) and remembered by device and inode; every
// later use by name refuses a link or a file that is not the one created.
// Internal to src/stream; stateless, any thread.
#ifndef ZU_STREAM_SPILL_FILE_H
#define ZU_STREAM_SPILL_FILE_H

#include <sys/types.h>

#include <cstdint>

struct SpillIdentity {
  dev_t device = 0;
  ino_t inode = 0;
};

// REQUIRES: path holds 1,024 bytes; receives the new file's name.
int spillCreate(char* path, int* descriptor, SpillIdentity* identity);
// Opens the named file read-write without following a link; 1 when that
// fails or the file is no longer the one created.
int spillReopen(const char* path, const SpillIdentity& identity, int* descriptor);
// Cuts the named file to nothing, under spillReopen's checks.
int spillTruncate(const char* path, const SpillIdentity& identity);
// Deletes the name only while it still is the file created; otherwise the
// name is left to whoever put something else there.
void spillDelete(const char* path, const SpillIdentity& identity);
// Reads exactly count bytes at offset; a failed or short read is an error.
int spillRead(int descriptor, const char* path, int64_t offset, void* buffer, uint32_t count);
// Records that a block size of 0 was refused by the named class; 1.
int spillRefuseBlockSize(const char* className);

#endif
