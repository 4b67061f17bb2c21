// Spill files of the data sources and sinks.
#include "stream/spill_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bos/file_internal.h"
#include "zu/bos/bos.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"

namespace {

// A regular file on the recorded device with the recorded inode is the one spillCreate made; a
// link, a directory or a replacement file fails the test.
bool sameFile(const struct stat& status, const SpillIdentity& identity) {
  return S_ISREG(status.st_mode) && status.st_dev == identity.device &&
         status.st_ino == identity.inode;
}

}  // namespace

int spillCreate(char* path, int* descriptor, SpillIdentity* identity) {
  // On success bosFileOpen has written the new file's name into path; on failure there is nothing
  // to undo.
  if (bosFileOpen(path, BOS_OPEN_READWRITE | BOS_OPEN_TEMP, descriptor) != 0) return 1;
  struct stat status;
  // Without device and inode the file could never pass the later checks, so it is closed and
  // deleted at once, and path is emptied so that no later spillDelete acts on the name.
  if (fstat(*descriptor, &status) != 0) {
    bosMapError(errno, path);
    bosFileClose(*descriptor);
    *descriptor = 0;
    bosFileDelete(path);
    path[0] = 0;
    return 1;
  }
  identity->device = status.st_dev;
  identity->inode = status.st_ino;
  return 0;
}

int spillReopen(const char* path, const SpillIdentity& identity, int* descriptor) {
  *descriptor = 0;
  // O_NOFOLLOW makes a symbolic link at the name fail with ELOOP, which is reported as a replaced
  // file rather than as a plain system error.
  int made = bosOpenDescriptor(path, O_RDWR | O_NOFOLLOW, 0);
  if (made < 0) {
    if (errno == ELOOP) {
      addError(ZU_ERR_SPILL_FILE_REPLACED) << path;
    } else {
      bosMapError(errno, path);
    }
    return 1;
  }
  struct stat status;
  // A failed fstat also counts as replaced, because the identity cannot be confirmed; the
  // descriptor is closed before returning.
  if (fstat(made, &status) != 0 || !sameFile(status, identity)) {
    close(made);
    addError(ZU_ERR_SPILL_FILE_REPLACED) << path;
    return 1;
  }
  *descriptor = made;
  return 0;
}

int spillTruncate(const char* path, const SpillIdentity& identity) {
  int descriptor = 0;
  if (spillReopen(path, identity, &descriptor) != 0) return 1;
  int failed = bosFileTruncate(descriptor, 0);
  // The close is tried even after a failed truncate; either failure gives 1.
  if (bosFileClose(descriptor) != 0) failed = 1;
  return failed;
}

void spillDelete(const char* path, const SpillIdentity& identity) {
  struct stat status;
  // lstat sees a link at the name as a link instead of following it, so a link is left alone; an
  // empty path means no file was made.
  if (path[0] == 0 || lstat(path, &status) != 0 || !sameFile(status, identity)) return;
  bosFileDelete(path);
}

int spillRead(int descriptor, const char* path, int64_t offset, void* buffer, uint32_t count) {
  uint32_t got = 0;
  // errno is cleared so that a stale value is not reported; when the failed read sets none, EIO is
  // reported.
  errno = 0;
  bosFileRead(descriptor, offset, buffer, count, &got);
  // A got of all ones marks a failed read.
  if (got == static_cast<uint32_t>(-1)) {
    bosMapError(errno != 0 ? errno : EIO, path);
    return 1;
  }
  // Any smaller count, including 0 at end of file, is an error carrying the path and the wanted
  // and obtained counts.
  if (got != count) {
    addError(ZU_ERR_SPILL_FILE_SHORT) << path << count << got;
    return 1;
  }
  return 0;
}

int spillRefuseBlockSize(const char* className) {
  addError(ZU_ERR_BLOCK_SIZE_ZERO) << className;
  return 1;
}
