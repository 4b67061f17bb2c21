// Opening descriptors and the byte-one record lock.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "bos/file_internal.h"

// F_DUPFD_CLOEXEC takes the lowest free descriptor from 3 up and keeps close-on-exec; errno is
// saved across close so a failed copy reports its own cause.
int bosKeepAboveStdio(int descriptor) {
  if (descriptor < 0 || descriptor > 2) return descriptor;
  int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
  int saved = errno;
  close(descriptor);
  errno = saved;
  return moved;
}

int bosOpenDescriptor(const char* path, int flags, mode_t mode) {
  int descriptor;
  do {
    descriptor = open(path, flags | O_CLOEXEC, mode);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return -1;
  return bosKeepAboveStdio(descriptor);
}

int bosLockByteOne(int descriptor, short type) {
  struct flock range = {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  // SEEK_SET with start 1 and length 1 covers only the second byte of the file.
  range.l_start = 1;
  range.l_len = 1;
  return fcntl(descriptor, F_SETLK, &range) == 0 ? 0 : -1;
}
