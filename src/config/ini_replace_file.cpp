// Putting a rewritten INI file in place. The new contents go to a file
// created beside the target and replace it by rename, so a reader (or a
// crash) sees the old file or the new one, never a half-written one.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "zu/bos/bos.h"
#include "bos/file_internal.h"
#include "config/ini_rewrite.h"

namespace {

// Other processes notice a change only by time and size. When the new file
// shows the same second and size as the one loaded, its size is changed by
// one byte: a blank line at its end dropped, or a line end added.
int keepChangeVisible(int descriptor, const ZuIniReplacement& r, const char* name) {
  struct stat status;
  if (fstat(descriptor, &status) != 0) {
    bosMapError(errno, name);
    return 1;
  }
  if (static_cast<uint32_t>(status.st_mtime) != r.recordedTime ||
      static_cast<uint32_t>(status.st_size) != r.recordedSize) {
    return 0;
  }
  if (r.endsInBlankLine && r.length > 0) {
    return bosFileTruncate(descriptor, static_cast<uint32_t>(r.length - 1));
  }
  return bosFileWrite(descriptor, static_cast<int64_t>(r.length), "\n", 1);
}

int flush(int descriptor, const char* name) {
  if (fsync(descriptor) == 0) return 0;
  bosMapError(errno, name);
  return 1;
}

int writeAll(int descriptor, const ZuIniReplacement& r) {
  // bosFileWrite takes a 32-bit count; INI files are loaded only below 4 GiB.
  if (r.length > UINT32_MAX - 1) {
    bosMapError(EFBIG, static_cast<const char*>(nullptr));
    return 1;
  }
  return bosFileWrite(descriptor, 0, r.data, static_cast<uint32_t>(r.length));
}

// The descriptor's file, rewritten where it stands.
int rewriteInPlace(int held, const ZuIniReplacement& r, const char* name) {
  if (writeAll(held, r) != 0) return 1;
  if (bosFileTruncate(held, static_cast<uint32_t>(r.length)) != 0) return 1;
  if (keepChangeVisible(held, r, name) != 0) return 1;
  return flush(held, name);
}

// The new file takes the target's permissions, and its owner and group
// where the system lets this process give them.
void copyOwnership(int made, int held) {
  struct stat target;
  if (fstat(held, &target) != 0) return;
  mode_t mode = target.st_mode & 07777;
  struct stat own;
  if (fstat(made, &own) == 0 && (own.st_uid != target.st_uid || own.st_gid != target.st_gid)) {
    if (fchown(made, target.st_uid, target.st_gid) != 0) {
      // Not the target's owner: no set-id bits on a file of another owner.
      mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
      if (fchown(made, static_cast<uid_t>(-1), target.st_gid) != 0) mode &= ~S_IRWXG;
    }
  }
  fchmod(made, mode);
}

void syncDirectory(const char* directory) {
  int descriptor = bosOpenDescriptor(directory, O_RDONLY | O_DIRECTORY, 0);
  if (descriptor < 0) return;
  fsync(descriptor);
  close(descriptor);
}

}  // namespace

int zuIniReplaceFile(const char* target, int held, const ZuIniReplacement& r) {
  // The rename must replace the file itself, not a symbolic link to it.
  char resolved[PATH_MAX];
  if (realpath(target, resolved) == nullptr) return rewriteInPlace(held, r, target);
  char* slash = std::strrchr(resolved, '/');
  if (slash == nullptr) return rewriteInPlace(held, r, target);

  char directory[PATH_MAX];
  size_t directoryLength = slash == resolved ? 1 : static_cast<size_t>(slash - resolved);
  std::memcpy(directory, resolved, directoryLength);
  directory[directoryLength] = 0;
  char temporary[PATH_MAX];
  int length = std::snprintf(temporary, sizeof temporary, "%s/.%s.zuXXXXXX",
                             directoryLength == 1 ? "" : directory, slash + 1);
  if (length < 0 || static_cast<size_t>(length) >= sizeof temporary) {
    return rewriteInPlace(held, r, target);
  }
  int made = mkostemp(temporary, O_CLOEXEC);
  if (made >= 0) made = bosKeepAboveStdio(made);
  // No file can be made beside the target (a directory the user may not
  // write, say): the target is rewritten where it stands.
  if (made < 0) return rewriteInPlace(held, r, target);

  copyOwnership(made, held);
  int failed = writeAll(made, r);
  if (failed == 0) failed = keepChangeVisible(made, r, temporary);
  if (failed == 0) failed = flush(made, temporary);
  if (failed == 0 && rename(temporary, resolved) != 0) {
    bosMapError(errno, resolved);
    failed = 1;
  }
  close(made);
  if (failed != 0) {
    unlink(temporary);
    return 1;
  }
  syncDirectory(directory);
  return 0;
}
