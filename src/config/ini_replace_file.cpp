// Putting a rewritten INI file in place. Writers of one file take turns
// under a lock file beside it and a lock on the file itself; the new
// contents go to a file created beside the target and replace it by rename,
// so a reader (or a crash) sees the old file or the new one, never a
// half-written one.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "zu/bos/bos.h"
#include "bos/file_internal.h"
#include "config/ini_rewrite.h"

int (*zuIniReserveSpace)(int descriptor, off_t offset, off_t length) = posix_fallocate;

namespace {

// A writer that finds the path naming another file after this many waits
// gives up rather than chase replacements for ever.
constexpr int kLockAttempts = 100;

constexpr char kLockSuffix[] = ".zulock";

// Temporary files are "." + the target's name + ".zu" + six characters.
constexpr char kTemporaryMark[] = ".zu";
constexpr size_t kTemporaryMarkLength = sizeof kTemporaryMark - 1;
constexpr size_t kTemporaryUniqueLength = 6;

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The time the new version carries: when it was written, but later than
// the version it replaces when both fall in one second, so that a reader
// comparing times sees the change even when the clock has not moved on or
// an inode number came back.
struct timespec versionTime(const struct stat& written, const ZuIniReplacement& r) {
  struct timespec time = written.st_mtim;
  if (static_cast<uint32_t>(time.tv_sec) != r.recordedTime) return time;
  if (static_cast<uint32_t>(time.tv_nsec) > r.recordedNanoseconds) return time;
  time.tv_nsec = static_cast<long>(r.recordedNanoseconds) + 1;
  if (time.tv_nsec == 1000000000L) {
    time.tv_nsec = 0;
    ++time.tv_sec;
  }
  return time;
}

// Readers that compare only whole seconds and size would miss a new
// version with the second and size of the one replaced: its size changes
// by one byte, a blank line at its end dropped or a line end added.
// *stamp receives the time the version is to carry.
int keepChangeVisible(int descriptor, const ZuIniReplacement& r, const char* name,
                      struct timespec* stamp) {
  struct stat status;
  if (fstat(descriptor, &status) != 0) {
    bosMapError(errno, name);
    return 1;
  }
  *stamp = versionTime(status, r);
  if (static_cast<uint32_t>(stamp->tv_sec) != r.recordedTime ||
      static_cast<uint32_t>(status.st_size) != r.recordedSize) {
    return 0;
  }
  if (r.endsInBlankLine && r.length > 0) {
    return bosFileTruncate(descriptor, static_cast<uint32_t>(r.length - 1));
  }
  return bosFileWrite(descriptor, static_cast<int64_t>(r.length), "\n", 1);
}

// Best effort: only the owner may set a time of its choice, and the size
// rule above already covers the whole second.
void stampVersion(int descriptor, const struct timespec& stamp) {
  struct timespec times[2] = {{0, UTIME_OMIT}, stamp};
  futimens(descriptor, times);
}

int flush(int descriptor, const char* name) {
  if (fsync(descriptor) == 0) return 0;
  bosMapError(errno, name);
  return 1;
}

int writeAll(int descriptor, const ZuIniReplacement& r) {
  return bosFileWrite(descriptor, 0, r.data, static_cast<uint32_t>(r.length));
}

// Space for the new contents and the byte that may keep the change
// visible, so that a full disk fails the rewrite before anything is written.
// A file system that cannot reserve gets the plain rewrite.
int reserve(int descriptor, const ZuIniReplacement& r, const char* name) {
  int reserved = zuIniReserveSpace(descriptor, 0, static_cast<off_t>(r.length) + 1);
  if (reserved == 0 || reserved == EOPNOTSUPP || reserved == ENOSYS) return 0;
  bosMapError(reserved, name);
  return 1;
}

// The descriptor's file, rewritten where it stands; the reservation keeps a
// full disk from leaving it cut short.
int rewriteInPlace(int held, const ZuIniReplacement& r, const char* name) {
  if (reserve(held, r, name) != 0) return 1;
  if (writeAll(held, r) != 0) return 1;
  if (bosFileTruncate(held, static_cast<uint32_t>(r.length)) != 0) return 1;
  struct timespec stamp;
  if (keepChangeVisible(held, r, name, &stamp) != 0) return 1;
  stampVersion(held, stamp);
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

// A name that mkostemp may have made for a temporary file of base.
bool isTemporaryOf(const char* name, const char* base, size_t baseLength) {
  if (name[0] != '.' || std::strncmp(name + 1, base, baseLength) != 0) return false;
  const char* tail = name + 1 + baseLength;
  if (std::strncmp(tail, kTemporaryMark, kTemporaryMarkLength) != 0) return false;
  tail += kTemporaryMarkLength;
  for (size_t i = 0; i < kTemporaryUniqueLength; ++i) {
    if (!std::isalnum(static_cast<unsigned char>(tail[i]))) return false;  // stops at the NUL
  }
  return tail[kTemporaryUniqueLength] == '\0';
}

// Removes the temporary files of base that writers killed between creating
// and renaming them left behind: copies that may hold passwords. REQUIRES:
// the caller holds the file's lock, so no live writer of it is between
// those two steps.
void removeLeftovers(const char* directory, const char* base) {
  DIR* listing = opendir(directory);
  if (listing == nullptr) return;
  int from = dirfd(listing);
  size_t baseLength = std::strlen(base);
  while (struct dirent* entry = readdir(listing)) {
    if (!isTemporaryOf(entry->d_name, base, baseLength)) continue;
    struct stat status;
    if (fstatat(from, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)) {
      continue;
    }
    unlinkat(from, entry->d_name, 0);
  }
  closedir(listing);
}

// Waits for the exclusive lock of the open file; 0, or -1 with errno.
int waitForLock(int descriptor) {
  int result;
  do {
    result = flock(descriptor, LOCK_EX);
  } while (result != 0 && errno == EINTR);
  return result;
}

// The lock file beside the file at path, made when missing; -1 where none
// can be had (a directory the user may not write, say). Read access is
// enough to lock it, so users who may change the file need no more.
int openCompanion(const char* path) {
  char resolved[PATH_MAX];
  if (realpath(path, resolved) == nullptr) return -1;
  char* slash = std::strrchr(resolved, '/');
  if (slash == nullptr) return -1;
  char name[PATH_MAX];
  int length = std::snprintf(name, sizeof name, "%.*s/.%s%s",
                             static_cast<int>(slash - resolved), resolved, slash + 1, kLockSuffix);
  if (length < 0 || static_cast<size_t>(length) >= sizeof name) return -1;
  // Never through a link or into a device or pipe someone put there.
  int descriptor = bosOpenDescriptor(name, O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (descriptor < 0) return -1;
  struct stat status;
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(descriptor);
    return -1;
  }
  return descriptor;
}

}  // namespace

int zuIniLockForRewrite(const char* path, ZuIniWriteLock* lock) {
  *lock = ZuIniWriteLock();
  lock->companion = openCompanion(path);
  if (lock->companion >= 0 && waitForLock(lock->companion) != 0) {
    close(lock->companion);  // a file system without locks: none to queue on
    lock->companion = -1;
  }
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    char area[ZU_PATH_AREA];
    if (std::snprintf(area, sizeof area, "%s", path) >= static_cast<int>(sizeof area)) {
      bosMapError(ENAMETOOLONG, path);
      break;
    }
    int opened = 0;
    if (bosFileOpen(area, BOS_OPEN_READWRITE, &opened) != 0 || opened == 0) break;
    if (waitForLock(opened) != 0) {
      int error = errno;
      if (error == ENOLCK || error == EOPNOTSUPP) {
        lock->held = opened;  // a file system without locks: written unlocked
        return 0;
      }
      bosFileClose(opened);
      bosMapError(error, path);
      break;
    }
    struct stat mine;
    struct stat named;
    if (fstat(opened, &mine) == 0 && stat(path, &named) == 0 && sameFile(mine, named)) {
      lock->held = opened;
      lock->locked = true;
      return 0;
    }
    bosFileClose(opened);  // replaced while we waited: lock the new file
    if (attempt + 1 == kLockAttempts) bosMapError(EAGAIN, path);
  }
  zuIniUnlock(lock);
  return 1;
}

void zuIniUnlock(ZuIniWriteLock* lock) {
  if (lock->held != 0) bosFileClose(lock->held);
  if (lock->companion >= 0) close(lock->companion);
  *lock = ZuIniWriteLock();
}

int zuIniReplaceFile(const char* target, int held, const ZuIniReplacement& r) {
  // bosFileWrite takes a 32-bit count; INI files are loaded only below 4 GiB.
  if (r.length > UINT32_MAX - 1) {
    bosMapError(EFBIG, target);
    return 1;
  }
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
  int length = std::snprintf(temporary, sizeof temporary, "%s/.%s%sXXXXXX",
                             directoryLength == 1 ? "" : directory, slash + 1, kTemporaryMark);
  if (length < 0 || static_cast<size_t>(length) >= sizeof temporary) {
    return rewriteInPlace(held, r, target);
  }
  if (r.locked) removeLeftovers(directory, slash + 1);
  // Made with mode 0600: the copy stays private while it is written.
  int made = mkostemp(temporary, O_CLOEXEC);
  if (made >= 0) made = bosKeepAboveStdio(made);
  // No file can be made beside the target (a directory the user may not
  // write, say): the target is rewritten where it stands.
  if (made < 0) return rewriteInPlace(held, r, target);

  int failed = reserve(made, r, temporary);
  if (failed == 0) failed = writeAll(made, r);
  if (failed == 0) failed = bosFileTruncate(made, static_cast<uint32_t>(r.length));
  struct timespec stamp;
  if (failed == 0) failed = keepChangeVisible(made, r, temporary, &stamp);
  if (failed == 0) failed = flush(made, temporary);
  if (failed == 0) {
    // The target's mode and owner only now, just before it takes its place.
    copyOwnership(made, held);
    stampVersion(made, stamp);
  }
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
