// File attributes and existence, reading, closing, file date and size, the
// working directory and the thread id. Thin calls over POSIX; any thread.
#include <errno.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "zu/bos/bos.h"
#include "bos/name_status.h"
#include "zu/base/types.h"

namespace {

// The kind of file at name; a regular file's status is left in *status.
int kindOf(const char* name, struct stat* status) {
  if (name == nullptr) return BOS_ATTR_NOT_FOUND;
  if (strcmp(name, "..") == 0) return BOS_ATTR_DIRECTORY;
  if (stat(name, status) != 0) return errno == ENOENT ? BOS_ATTR_NOT_FOUND : BOS_ATTR_STAT_FAILED;
  if (S_ISDIR(status->st_mode)) return BOS_ATTR_DIRECTORY;
  if (!S_ISREG(status->st_mode)) return BOS_ATTR_OTHER;
  return BOS_ATTR_WRITABLE_FILE;
}

}  // namespace

int bosfattr(const char* name) {
  struct stat status;
  int kind = kindOf(name, &status);
  if (kind != BOS_ATTR_WRITABLE_FILE) return kind;
  // One write bit decides, chosen by the real ids as the owner, group or
  // other classes are (no capability override, even for root).
  mode_t bit = S_IWOTH;
  if (getuid() == status.st_uid) {
    bit = S_IWUSR;
  } else if (getgid() == status.st_gid) {
    bit = S_IWGRP;
  }
  return (status.st_mode & bit) ? BOS_ATTR_WRITABLE_FILE
                                : BOS_ATTR_WRITABLE_FILE | BOS_ATTR_READ_ONLY;
}

int bosexist(const char* name) { return bosexist(name, nullptr); }

int bosexist(const char* name, BosNameStatus* seen) {
  bool trace = BOS_RUNTIME_DEBUG.on(ZU_DEBUG_EXIST);
  if (trace) printf("bosexist: Name=%s ", name != nullptr ? name : "(null)");
  // Existence needs no write bit, so no question about the caller's ids.
  struct stat status;
  int exists = kindOf(name, &status) & 1;
  if (exists != 0 && seen != nullptr) {
    seen->status = status;
    seen->known = true;
  }
  if (trace) printf(" exists: %d\n", exists);
  return exists;
}

int bosFileClose(int descriptor) {
  if (descriptor <= 0) return 0;
  // Linux releases the descriptor even when close reports EINTR: no retry.
  if (close(descriptor) == 0) return 0;
  bosMapError(errno, static_cast<const char*>(nullptr));
  return 1;
}

int bosFileDateSize(const char* name, uint32_t* time, uint32_t* size) {
  struct stat status;
  if (name == nullptr || stat(name, &status) != 0) return 1;
  if (time != nullptr) *time = static_cast<uint32_t>(status.st_mtime);
  if (size != nullptr) *size = static_cast<uint32_t>(status.st_size);
  return 0;
}

int bosFileRead(int descriptor, int64_t offset, void* buffer, uint32_t count, uint32_t* countRead) {
  uint32_t ignored = 0;
  if (countRead == nullptr) countRead = &ignored;
  uint32_t failed = static_cast<uint32_t>(-1);
  if (buffer == nullptr && count != 0) {
    *countRead = failed;
    return 0;
  }
  if (offset != -1 && lseek(descriptor, static_cast<off_t>(offset), SEEK_SET) < 0) {
    *countRead = failed;
    return 0;
  }
  // A short read of a regular file is continued until the count or the
  // end. A pipe, socket or terminal gives what one read brings: asking
  // again would wait for bytes that may never come. The kind is looked up
  // only after a short read, so a full read costs one call.
  char* into = static_cast<char*>(buffer);
  uint32_t done = 0;
  bool regular = false;
  bool kindKnown = false;
  while (done < count) {
    ssize_t got = read(descriptor, into + done, count - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      *countRead = done > 0 ? done : failed;
      return 0;
    }
    if (got == 0) break;
    done += static_cast<uint32_t>(got);
    if (done == count) break;
    if (!kindKnown) {
      struct stat status;
      regular = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
      kindKnown = true;
    }
    if (!regular) break;
  }
  *countRead = done;
  return 0;
}

void bosgtcwd(char* buffer, uint16_t flag) {
  buffer[0] = 0;
  // With the flag one byte is kept back for the "/" it may add.
  if (getcwd(buffer, flag != 0 ? ZU_PATH_AREA - 1 : ZU_PATH_AREA) == nullptr) {
    buffer[0] = 0;
    return;
  }
  size_t length = strlen(buffer);
  if (flag != 0 && (length == 0 || buffer[length - 1] != '/')) {
    buffer[length] = '/';
    buffer[length + 1] = 0;
  }
}

uint32_t bosGetThreadID() { return static_cast<uint32_t>(syscall(SYS_gettid)); }
