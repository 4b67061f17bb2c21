// bosFileOpen: turns a short name into a path (configuration names,
// temporary names) and opens it with the mode, creation and lock that the
// flags ask for. Keeps no state; any thread may call it.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "zu/bos/bos.h"
#include "bos/file_internal.h"
#include "bos/name_status.h"
#include "zu/core/error.h"
#include "zu/base/types.h"

namespace {

// Records the system error for name (when the thread keeps errors) and
// leaves the caller with descriptor 0, "no file".
int fail(int systemError, const char* name, int* descriptor) {
  if (ZuErrorKeeper::getErrorList() != nullptr) bosMapError(systemError & 0xFFFF, name);
  *descriptor = 0;
  return 1;
}

int openTemporary(char* name, int* descriptor) {
  const char* directory = bosTempDirectory();
  char path[ZU_PATH_AREA];
  int made = 0;
  int result = bosCreateUniqueFile(directory, path, sizeof path, &made);
  if (result != 0) return fail(result, directory, descriptor);
  memcpy(name, path, strlen(path) + 1);
  if (BOS_RUNTIME_DEBUG.on(ZU_DEBUG_FILE_OPEN)) printf("bosfopen: Temp File %s ", name);
  bosLockByteOne(made, F_RDLCK);  // advisory only; the outcome does not matter
  *descriptor = made;
  return 0;
}

int openCreating(const char* path, const char* name, uint32_t flags, int* descriptor) {
  int mode = O_RDWR | O_CREAT;
  if (flags & BOS_OPEN_EXCLUSIVE) mode |= O_EXCL;
  if (flags & BOS_OPEN_TRUNCATE) mode |= O_TRUNC;
  errno = 0;
  int made = bosOpenDescriptor(path, mode, 0666);
  if (made < 0) return fail(errno, name, descriptor);
  bosLockByteOne(made, F_RDLCK);  // advisory only; the outcome does not matter
  *descriptor = made;
  return 0;
}

// Takes the lock the flags ask for; false (with errno) when it is held.
bool lockAsAsked(int made, uint32_t flags) {
  if ((flags & BOS_OPEN_EXCLUSIVE_LOCK) && (flags & BOS_OPEN_READWRITE)) {
    return bosLockByteOne(made, F_WRLCK) == 0;
  }
  if ((flags & BOS_OPEN_SHARED_LOCK) && !(flags & BOS_OPEN_NOLOCK)) {
    return bosLockByteOne(made, F_RDLCK) == 0;
  }
  return true;
}

int openExisting(const char* path, char* name, uint32_t flags, int* descriptor) {
  char found[ZU_PATH_AREA];
  for (;;) {
    int mode = (flags & BOS_OPEN_READWRITE) ? O_RDWR : O_RDONLY;
    if ((flags & BOS_OPEN_CREATE_MISSING) && !bosexist(path)) mode |= O_CREAT;
    if (flags & BOS_OPEN_APPEND) mode |= O_APPEND;
    errno = 0;
    if (flags & BOS_OPEN_NAME_ONLY) {
      *descriptor = 0;
      return 0;
    }
    int made = bosOpenDescriptor(path, mode, 0666);
    if (made >= 0) {
      if (!lockAsAsked(made, flags)) {
        int held = errno;
        close(made);
        return fail(held, name, descriptor);
      }
      *descriptor = made;
      return 0;
    }
    int openError = errno;
    if (!(flags & BOS_OPEN_SEARCH)) return fail(openError, name, descriptor);
    flags &= ~static_cast<uint32_t>(BOS_OPEN_SEARCH);
    if (bosLocateFile(found, name, BOS_LOCATE_PATH) != 0) return fail(openError, name, descriptor);
    path = found;
  }
}

}  // namespace

int bosFileOpen(char* name, uint32_t flags, int* descriptor) { return bosFileOpen(name, flags, descriptor, nullptr); }

int bosFileOpen(char* name, uint32_t flags, int* descriptor, BosNameStatus* seen) {
  int ignored = 0;
  if (descriptor == nullptr) descriptor = &ignored;
  if (name == nullptr) return fail(EINVAL, "", descriptor);
  // A name without a NUL inside the area is refused; this copy stands in
  // for it in traces and errors.
  char given[ZU_PATH_AREA];
  bool fits = bosCopyName(given, sizeof given, name) == 0;
  if (!fits) {
    memcpy(given, name, sizeof given - 1);
    given[sizeof given - 1] = 0;
  }
  if (BOS_RUNTIME_DEBUG.on(ZU_DEBUG_FILE_OPEN)) printf("bosfopen - File:%s\n", given);
  if (flags & BOS_OPEN_TEMP) return openTemporary(name, descriptor);
  if (!fits) return fail(ENAMETOOLONG, given, descriptor);

  BosConfigKind kind = BOS_CONFIG_NONE;
  if (flags & BOS_OPEN_CONFIG) {
    kind = bosConfigKind(name);
    if (kind != BOS_CONFIG_NONE) flags |= BOS_OPEN_HOME;
  }
  char working[ZU_PATH_AREA];
  if (flags & BOS_OPEN_HOME) {
    int result = bosHomeName(working, sizeof working, name);
    if (result != 0) return fail(result, name, descriptor);
    if (BOS_RUNTIME_DEBUG.on(ZU_DEBUG_FILE_OPEN)) printf("bosfopen: Replacing %s ", given);
    result = bosApplyOverride(kind, working, sizeof working, seen);
    if (result != 0) return fail(result, name, descriptor);
    if (BOS_RUNTIME_DEBUG.on(ZU_DEBUG_FILE_OPEN)) printf("with %s\n", working);
    memcpy(name, working, strlen(working) + 1);
  } else {
    memcpy(working, name, strlen(name) + 1);
  }

  if (flags & BOS_OPEN_CREATE) return openCreating(working, name, flags, descriptor);
  return openExisting(working, name, flags, descriptor);
}

int bosFileOpen(const char16_t* name, uint32_t flags, int* descriptor) {
  int ignored = 0;
  if (descriptor == nullptr) descriptor = &ignored;
  if (name == nullptr) return fail(EINVAL, "", descriptor);
  char area[ZU_PATH_AREA];
  int result = bosNameToBytes(name, area);
  if (result == ENAMETOOLONG) {
    if (ZuErrorKeeper::getErrorList() != nullptr) bosMapError(ENAMETOOLONG, name);
    *descriptor = 0;
    return 1;
  }
  if (result != 0) {
    *descriptor = 0;
    return 1;
  }
  return bosFileOpen(area, flags, descriptor);
}
