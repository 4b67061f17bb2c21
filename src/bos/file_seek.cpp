// Positioning and sizing open and named files.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include "zu/bos/bos.h"
#include "bos/file_internal.h"
#include "zu/base/types.h"

namespace {

// Runs a size change until a signal no longer interrupts it; 0 or errno.
template <typename Change>
int sizeChange(Change change) {
  for (;;) {
    if (change() == 0) return 0;
    // Any error but EINTR ends the loop, and its errno becomes the result, so the caller learns
    // why the size could not change.
    if (errno != EINTR) return errno;
  }
}

// A failure mapped without a name.
int reported(int failure) {
  if (failure == 0) return 0;
  // The cast picks the byte-name overload of bosMapError, which also takes UTF-16 names.
  bosMapError(failure, static_cast<const char*>(nullptr));
  return 1;
}

}  // namespace

int64_t bosFileSeek(int descriptor, int64_t offset, uint16_t origin) {
  static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  // origin indexes kWhence (0 start, 1 current position, 2 end); anything larger fails before
  // lseek runs.
  if (origin > 2) return -1;
  off_t position = lseek(descriptor, static_cast<off_t>(offset), kWhence[origin]);
  return position < 0 ? -1 : static_cast<int64_t>(position);
}

int bosFileSize(int descriptor, int64_t size) {
  // A negative size is refused before ftruncate, and failures here are not mapped to errors,
  // unlike bosFileTruncate; only 1 is returned.
  if (size < 0) return 1;
  return sizeChange([&] { return ftruncate(descriptor, static_cast<off_t>(size)); }) == 0 ? 0 : 1;
}

int bosFileSize(const char16_t* name, int64_t* size) {
  char bytes[ZU_PATH_AREA];
  // A name that cannot be turned into bytes fails, and size is left untouched.
  if (name == nullptr || bosNameToBytes(name, bytes) != 0) return 1;
  struct stat status;
  if (stat(bytes, &status) != 0) return 1;
  if (size != nullptr) *size = static_cast<int64_t>(status.st_size);
  return 0;
}

int bosFileTruncate(int descriptor, uint32_t length) {
  return reported(sizeChange([&] { return ftruncate(descriptor, static_cast<off_t>(length)); }));
}

int bosFileTruncate(const char* name, uint32_t length) {
  if (name == nullptr) return reported(ENOENT);
  return reported(sizeChange([&] { return truncate(name, static_cast<off_t>(length)); }));
}

int bosFileTruncate(const char16_t* name, uint32_t length) {
  char bytes[ZU_PATH_AREA];
  if (name == nullptr || bosNameToBytes(name, bytes) != 0) return 1;
  return bosFileTruncate(bytes, length);
}
